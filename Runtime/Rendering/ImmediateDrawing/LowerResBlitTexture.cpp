/*
 * Lets a texture draw itself through a blit material that it creates and owns. PrepareBlit comes
 * before a draw: it records the size, builds the material on first need and sets its pass.
 * BeforeDestroy ends the material's life with the texture's.
 */
#include "Runtime/Rendering/ImmediateDrawing/LowerResBlitTexture.h"

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

namespace
{
// Hidden, not saved, not editable.
constexpr uint32_t kBlitHideFlags = 61;
} // namespace

void LowerResBlitTexture::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<LowerResBlitTexture>(registry, {kLowerResBlitTexturePersistentID, "LowerResBlitTexture"});
}

LowerResBlitTexture* LowerResBlitTexture::Create()
{
    LowerResBlitTexture* texture = Object::Produce<LowerResBlitTexture>();
    if (texture == nullptr)
        return nullptr;
    texture->OnCreatedOrLoaded(kAwakeModeCloned);
    texture->SetHideFlags(kBlitHideFlags);
    return texture;
}

bool LowerResBlitTexture::PrepareBlit(int width, int height)
{
    m_BlitWidth = width;
    m_BlitHeight = height;
    // A 640-wide source gives a texel width of 1/640; a size of 0 or less gives 1, which avoids a
    // division by zero.
    m_TexelSize = Vector2f(width > 0 ? 1.0f / float(width) : 1.0f, height > 0 ? 1.0f / float(height) : 1.0f);
    // A missing shader leaves the material null, so a later call looks for it again.
    if (m_Material == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapper();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopy") : nullptr;
        if (shader == nullptr)
            return false;
        m_Material = Material::CreateMaterial(shader, kBlitHideFlags);
        if (m_Material == nullptr)
            return false;
        static FastPropertyName s_MainTex;
        [[maybe_unused]] static const bool s_Named = (s_MainTex.Init("_MainTex"), true);
        m_Material->SetTexture(s_MainTex, this);
    }
    ShaderGlobalState* globals = GetShaderGlobalState();
    return globals != nullptr && m_Material->SetPass(0, *globals) >= 0;
}

void LowerResBlitTexture::BeforeDestroy()
{
    if (m_Material != nullptr)
    {
        // The pointer is cleared afterwards so that GetBlitMaterial cannot hand out the destroyed
        // material.
        DestroyObjectInstance(m_Material);
        m_Material = nullptr;
    }
    Super::BeforeDestroy();
}
