#include "Runtime/Rendering/Lighting/Skybox.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/TypeRegistry.h"

void Skybox::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Skybox>(registry, {45, "Skybox"});
}

bool DrawSkyboxForCamera(Camera&, Material&)
{
    static bool s_Logged = false;
    if (!s_Logged)
    {
        s_Logged = true;
        WarningString("Skybox drawing is not available in this player; the skybox is not drawn.");
    }
    return false;
}
