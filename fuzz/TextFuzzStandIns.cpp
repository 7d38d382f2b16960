// What the fonts reach outside the fuzz runtime, for the fuzz programs: no
// material is drawn with (its textures and shader are not kept), no built-in
// resources exist, and objects made from code are not awoken.

#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"

Texture* Material::GetTexture(FastPropertyName)
{
    return nullptr;
}

void Material::SetTexture(FastPropertyName, Texture*) {}

void Material::SetShader(Shader*) {}

BuiltinResourceManager::BuiltinResourceManager() : m_Entries(kMemResource), m_Path(kMemResource) {}

Object* BuiltinResourceManager::GetResource(const TypeDescriptor*, const char*) const
{
    return nullptr;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    static BuiltinResourceManager s_Manager;
    return s_Manager;
}

void ResetAndAwakeObject(Object& object)
{
    object.Reset();
}
