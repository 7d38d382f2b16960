#include "Runtime/Rendering/Shaders/Material.h"

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Rendering/Shaders/Shader.h"

Shader* Material::GetShader() const
{
    return m_ShaderID != 0 ? ObjectCast<Shader>(Object::FindByInstanceID(m_ShaderID)) : nullptr;
}

void Material::SetShader(Shader* shader)
{
    m_ShaderID = shader != nullptr ? shader->GetInstanceID() : 0;
}

void Material::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<Material>(registry, {21, "Material"});
}

namespace
{
[[maybe_unused]] const int s_Provided = (ProvideCoreClassRegistration(kCoreClassMaterial, &Material::RegisterClass), 0);
} // namespace
