#include "Runtime/Rendering/Lighting/Skybox.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void Skybox::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Skybox>(registry, {45, "Skybox"});
}

namespace
{
[[maybe_unused]] const int s_Provided = (ProvideCoreClassRegistration(kCoreClassSkybox, &Skybox::RegisterClass), 0);
} // namespace
