/*
 * Builds the GUI's clip texture and three materials and finds the built-in skin on first request,
 * remembering them by instance ID rather than by pointer. A later request resolves the stored
 * reference first, and one that no longer resolves leads to a new object or a new search. Making a
 * material also requests the clip texture, and a clip texture request binds the texture again as a
 * shader global.
 */
#include "Runtime/IMGUI/GUIResources.h"

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"

namespace
{
constexpr uint32_t kHideFlagsEngine = 61;
constexpr int kClipTextureSize = 16;
constexpr TextureFormat kAlpha8 = TextureFormat(1);

PPtr<Texture2D> s_ClipTexture;
PPtr<Material> s_Materials[3];
// Instance ID of the skin, 0 until it is found. A failed search stores 0 again, so the next
// request searches once more.
int32_t s_Skin = 0;

const char* const kShaderNames[3] = {"Hidden/Internal-GUITextureBlit", "Hidden/Internal-GUITextureClip",
                                     "Hidden/Internal-GUITextureClipText"};

Texture2D* MakeClipTexture()
{
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->Reset();
    texture->OnCreatedOrLoaded(4);
    texture->SetHideFlags(kHideFlagsEngine);
    texture->SetName("SorviGUIClip");
    if (texture->InitTexture(kClipTextureSize, kClipTextureSize, kAlpha8, 0, 1, -1))
    {
        uint8_t* pixels = texture->GetImageData()->GetData();
        // Rows are 16 bytes wide with one byte per texel, so the texel at x = 3, y = 2 lands at 2
        // * 16 + 3 = 35.
        for (int y = 0; y < kClipTextureSize; ++y)
            for (int x = 0; x < kClipTextureSize; ++x)
                pixels[y * kClipTextureSize + x] = GUIClipTexelAlpha(x, y);
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        texture->ApplySettings();
        texture->ApplyWithoutMipMaps();
    }
    return texture;
}

// The index picks both the stored reference and the shader name, so the two arrays must keep the
// same order. Without a script mapper the shader handed to CreateMaterial is null. A null material
// is stored as ID 0, which leaves the next request to try again.
Material* GetMaterial(int which)
{
    if (Material* material = s_Materials[which].Resolve())
        return material;
    Shader* shader = GetScriptMapper() != nullptr ? GetScriptMapper()->FindShader(kShaderNames[which]) : nullptr;
    Material* material = Material::CreateMaterial(shader, kHideFlagsEngine);
    s_Materials[which] = PPtr<Material>::FromInstanceID(material != nullptr ? material->GetInstanceID() : 0);
    // Called for its effect, not its answer: with a graphics device present, the clip texture
    // exists and is bound before a new material is handed out.
    GetGUIClipTexture();
    return material;
}
} // namespace

// Coordinates 0 and 15 form the border: (0, 7) gives 0 and (1, 14) gives 255. The range is not
// checked, so callers must stay within 0 to 15.
uint8_t GUIClipTexelAlpha(int x, int y)
{
    const auto inner = [](int v) { return v != 0 && v != kClipTextureSize - 1; };
    return inner(x) && inner(y) ? 255 : 0;
}

Texture2D* GetGUIClipTexture()
{
    Texture2D* texture = s_ClipTexture.Resolve();
    if (texture == nullptr && GetGfxDevice() != nullptr)
    {
        texture = MakeClipTexture();
        s_ClipTexture = PPtr<Texture2D>::FromInstanceID(texture->GetInstanceID());
    }
    // Runs for a texture that was found as well as for a new one, so a global replaced elsewhere
    // is set back on the next request.
    if (texture != nullptr)
        if (ShaderGlobalState* state = GetShaderGlobalState())
        {
            FastPropertyName name;
            name.Init("_GUIClipTexture");
            state->properties.SetTexture(name, texture);
        }
    return texture;
}

Material* GetGUIBlitMaterial()
{
    return GetMaterial(0);
}

Material* GetGUIClipMaterial()
{
    return GetMaterial(1);
}

Material* GetGUIClipTextMaterial()
{
    return GetMaterial(2);
}

Material* GetGUIClipTextMaterial(Texture* fontTexture)
{
    // This is the same material that the overload without arguments returns, so the colour and
    // texture set below stay on it for later users.
    Material* material = GetMaterial(2);
    if (material == nullptr)
        return nullptr;
    FastPropertyName color, mainTexture;
    color.Init("_Color");
    mainTexture.Init("_MainTex");
    material->SetColor(color, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    if (fontTexture != nullptr)
        material->SetTexture(mainTexture, fontTexture);
    return material;
}

Object* GetBuiltinGUISkin(int32_t index)
{
    if (index != 0)
        return nullptr;
    if (Object* skin = ResolvePPtr(s_Skin))
        return skin;
    const char* name = "GameSkin/GameSkin.guiskin";
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    const TypeDescriptor* type = TypeOf<MonoBehaviour>();
    // The skin's script first, so that the skin reads its styles with its class.
    if (resources.Find(TypeOf<MonoScript>(), "GUISkin") != 0)
        resources.GetResource(TypeOf<MonoScript>(), "GUISkin");
    // Find is asked first, so a skin that is absent gives null without GetResource being called.
    Object* skin = resources.Find(type, name) != 0 ? resources.GetResource(type, name) : nullptr;
    s_Skin = skin != nullptr ? skin->GetInstanceID() : 0;
    return skin;
}
