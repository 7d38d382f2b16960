#include "Runtime/Rendering/Shaders/Material.h"

#include "Runtime/Objects/CoreClassRegistration.h"

void Material::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Material>(registry, {21, "Material"});
}

namespace
{
[[maybe_unused]] const int s_Provided = (ProvideCoreClassRegistration(kCoreClassMaterial, &Material::RegisterClass), 0);
} // namespace
