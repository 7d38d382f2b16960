#include "Runtime/Rendering/Shaders/ShaderVariantCollection.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void ShaderVariantCollection::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<ShaderVariantCollection>(registry, {200, "ShaderVariantCollection"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassShaderVariantCollection, &ShaderVariantCollection::RegisterClass), 0);
} // namespace
