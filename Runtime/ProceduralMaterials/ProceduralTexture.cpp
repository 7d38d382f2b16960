#include "Runtime/ProceduralMaterials/ProceduralTexture.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void ProceduralTexture::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<ProceduralTexture>(registry, {186, "ProceduralTexture"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassProceduralTexture, &ProceduralTexture::RegisterClass), 0);
} // namespace
