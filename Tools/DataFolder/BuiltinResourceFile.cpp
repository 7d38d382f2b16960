#include "Tools/DataFolder/BuiltinResourceFile.h"

#include "Tools/ShaderWriter/VulkanProgramWriter.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tools/SerializedFile/BuiltinMeshes.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"
#include "Tools/SerializedFile/TextureWriter.h"
#include "Tools/ShaderWriter/DeferredShaders.h"
#include "Tools/ShaderWriter/SampleShaders.h"

namespace
{
constexpr int32_t kTexture2DClassID = 28;
constexpr int32_t kFormatRGBA32 = 4;
constexpr int32_t kWrapClamp = 1;
constexpr int kSoftSize = 32;

// White, with an alpha that eases from 1 at the centre to 0 at the circle
// touching the edges (smoothstep of the distance).
StoredTexture2D SoftTexture()
{
    StoredTexture2D texture;
    texture.name = "Soft";
    texture.width = texture.height = kSoftSize;
    texture.format = kFormatRGBA32;
    texture.wrapMode = kWrapClamp;
    texture.completeImageSize = kSoftSize * kSoftSize * 4;
    texture.imageData.reserve(size_t(texture.completeImageSize));
    const float half = kSoftSize * 0.5f;
    for (int y = 0; y < kSoftSize; ++y)
        for (int x = 0; x < kSoftSize; ++x)
        {
            const float r = std::hypot(x + 0.5f - half, y + 0.5f - half) / half;
            const float t = std::clamp(1.0f - r, 0.0f, 1.0f);
            const float alpha = t * t * (3.0f - 2.0f * t);
            texture.imageData.insert(texture.imageData.end(), {255, 255, 255, uint8_t(std::lround(alpha * 255.0f))});
        }
    return texture;
}
} // namespace

bool IsSplashLogoTexel(int x, int y)
{
    const bool face = x >= 4 && x < 28 && y >= 4 && y < 28;
    const bool bars = x >= 32 && x < 60 && ((y >= 4 && y < 10) || (y >= 13 && y < 19) || (y >= 22 && y < 28));
    return face || bars;
}

namespace
{
// The splash logo's texture and its full-rect sprite, both made in memory and
// written at their local ids (the caller destroys them).
void AddSplashLogo(SerializedFileWriter& writer, Texture2D*& texture, Sprite*& sprite)
{
    texture = Object::Produce<Texture2D>();
    texture->SetName("SorviSplash-cube");
    texture->InitTexture(kSplashLogoWidth, kSplashLogoHeight, kTexFormatRGBA32, 0, 1, 1);
    for (int y = 0; y < kSplashLogoHeight; ++y)
        for (int x = 0; x < kSplashLogoWidth; ++x)
            texture->SetPixel(0, x, y,
                              IsSplashLogoTexel(x, y) ? ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f)
                                                      : ColorRGBA(1.0f, 1.0f, 1.0f, 0.0f));
    texture->SetFilterMode(0);
    texture->SetWrapMode(kWrapClamp);
    writer.MapInstanceID(texture->GetInstanceID(), kSplashLogoTextureLocalID);
    writer.AddEngineObject(*texture, kSplashLogoTextureLocalID);
    sprite = Object::Produce<Sprite>();
    sprite->SetName("SorviSplash-cube");
    sprite->Initialize(texture, Rectf(0, 0, float(kSplashLogoWidth), float(kSplashLogoHeight)), Vector2f(0.5f, 0.5f),
                       100.0f, 0, 0, Vector4f(0, 0, 0, 0), 0, false);
    sprite->GetRenderData().GenerateUVs(true);
    writer.AddEngineObject(*sprite, kSplashLogoSpriteLocalID);
}
} // namespace

const BuiltinNamedShader kBuiltinNamedShaders[15] = {
    {"Hidden/BlitCopy", kBlitCopyLocalID},
    {"Hidden/Internal-GUITexture", kGUITextureShaderLocalID},
    {kHaloShaderName, kHaloShaderLocalID},
    {kLensFlareShaderName, kLensFlareShaderLocalID},
    {"Hidden/Internal-Sprite", kSpriteShaderLocalID},
    {kScreenSpaceShadowsShaderName, kScreenSpaceShadowsShaderLocalID},
    {kDeferredShadingShaderName, kDeferredShadingShaderLocalID},
    {kPrePassLightingShaderName, kPrePassLightingShaderLocalID},
    {kDeferredReflectionsShaderName, kDeferredReflectionsShaderLocalID},
    {"Hidden/Internal-StencilWrite", kStencilWriteShaderLocalID},
    {"Hidden/Internal-CombineDepthNormals", kCombineDepthNormalsShaderLocalID},
    {"Hidden/CubeBlend", kCubeBlendShaderLocalID},
    {"Hidden/CubeBlur", kCubeBlurShaderLocalID},
    {"Hidden/CubeCopy", kCubeCopyShaderLocalID},
    {kMotionVectorsShaderName, kMotionVectorsShaderLocalID}};

bool WriteBuiltinResourceFile(const std::string& path, std::string& error)
{
    SerializedFileWriter writer;
    AddShaderObject(writer, WithVulkanPrograms(MakeErrorShaderText()), kBuiltinErrorShaderLocalID);
    AddShaderObject(writer, WithVulkanPrograms(MakeBlitCopyShaderText()), kBlitCopyLocalID);
    AddShaderObject(writer, WithVulkanPrograms(MakeGUITextureShaderText()), kGUITextureShaderLocalID);
    AddShaderObject(writer, WithVulkanPrograms(MakeHaloShaderText()), kHaloShaderLocalID);
    AddShaderObject(writer, WithVulkanPrograms(MakeLensFlareShaderText()), kLensFlareShaderLocalID);
    AddShaderObject(writer, WithVulkanPrograms(MakeSpriteShaderText()), kSpriteShaderLocalID);
    AddShaderObject(writer, WithVulkanPrograms(MakeScreenSpaceShadowsShaderText()), kScreenSpaceShadowsShaderLocalID);
    AddShaderObject(writer, MakeDeferredShadingShaderText(), kDeferredShadingShaderLocalID);
    AddShaderObject(writer, MakePrePassLightingShaderText(), kPrePassLightingShaderLocalID);
    AddShaderObject(writer, MakeDeferredReflectionsShaderText(), kDeferredReflectionsShaderLocalID);
    AddShaderObject(writer, MakeStencilWriteShaderText(), kStencilWriteShaderLocalID);
    AddShaderObject(writer, MakeCombineDepthNormalsShaderText(), kCombineDepthNormalsShaderLocalID);
    AddShaderObject(writer, MakeCubeBlendShaderText(), kCubeBlendShaderLocalID);
    AddShaderObject(writer, MakeCubeBlurShaderText(), kCubeBlurShaderLocalID);
    AddShaderObject(writer, MakeCubeCopyShaderText(), kCubeCopyShaderLocalID);
    AddShaderObject(writer, MakeMotionVectorsShaderText(), kMotionVectorsShaderLocalID);
    // The sprites' default material: its shader is the one above.
    Shader* spriteShader = Object::Produce<Shader>();
    writer.MapInstanceID(spriteShader->GetInstanceID(), kSpriteShaderLocalID);
    Material* spriteMaterial = Material::CreateMaterial(spriteShader, 0);
    spriteMaterial->SetName("Sprites-Default");
    writer.AddEngineObject(*spriteMaterial, kSpriteDefaultMaterialLocalID);
    TypeTreeBuilder tree("Texture2D");
    writer.AddObject(kBuiltinSoftTextureLocalID,
                     writer.FindOrAddType(kTexture2DClassID, &BuildTexture2DTypeTree(tree, false)),
                     WriteTexture2DStoredForm(SoftTexture(), false, false));
    AddShaderObject(writer, WithVulkanPrograms(MakeClearShaderText()), kBuiltinClearShaderLocalID);
    Texture2D* logoTexture = nullptr;
    Sprite* logoSprite = nullptr;
    AddSplashLogo(writer, logoTexture, logoSprite);
    AddBuiltinPrimitiveMeshes(writer);
    const bool written = writer.WriteToFile(path);
    DestroyObjectInstance(logoSprite);
    DestroyObjectInstance(logoTexture);
    DestroyObjectInstance(spriteMaterial);
    DestroyObjectInstance(spriteShader);
    if (!written)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
