#include "Runtime/Rendering/Shaders/DefaultPrimitiveMaterial.h"

#include <cstring>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"

namespace
{
// The built-in lit shader primitives draw with in a game without a
// "Standard" shader of its own.
constexpr char kFallbackShaderName[] = "Diffuse";
// Hidden, never saved and never unloaded as unused: the material is kept.
constexpr uint32_t kKeptHideFlags = 61;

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

Shader* FindFallbackShader()
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? mapper->FindShader(kFallbackShaderName) : nullptr;
}
} // namespace

Material* GetDefaultPrimitiveMaterial()
{
    if (Material* material = s_DefaultMaterial.Resolve())
        return material;
    Shader* shader = FindLoadedShader("Standard");
    if (shader == nullptr)
        shader = FindFallbackShader();
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kKeptHideFlags);
    s_DefaultMaterial = PPtr<Material>(material);
    return material;
}
