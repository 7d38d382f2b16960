#include "Runtime/Rendering/Shaders/DefaultPrimitiveMaterial.h"

#include <cstring>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"

namespace
{
PPtr<Material> s_DefaultMaterial;

Shader* FindLoadedShader(const char* name)
{
    DynamicArray<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Shader>(), shaders, true);
    for (Object* shader : shaders)
        if (std::strcmp(shader->GetName(), name) == 0)
            return static_cast<Shader*>(shader);
    return nullptr;
}
} // namespace

Material* GetDefaultPrimitiveMaterial()
{
    if (Material* material = s_DefaultMaterial.Resolve())
        return material;
    Shader* shader = FindLoadedShader("Standard");
    if (shader == nullptr)
        return nullptr;
    Material* material = Object::Produce<Material>();
    if (material == nullptr)
        return nullptr;
    material->Reset();
    material->OnCreatedOrLoaded(kAwakeModeDefault);
    s_DefaultMaterial = PPtr<Material>(material);
    return material;
}
