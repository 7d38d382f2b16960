/*
 * Composes the built-in resource file: shaders, meshes, textures, a logo sprite, a GUI skin and a
 * font, each stored under a fixed local id. Shader texts pass through a sink that stores them and
 * collects a line for every listed graphics device whose programs they lack. Engine objects are
 * made in memory, paired with their local ids so that others can refer to them, and kept alive
 * until the writer has run. The file is written only when the font was read and no programs are
 * missing, and the objects are destroyed whatever the outcome.
 */
#include "Tools/DataFolder/BuiltinResourceFile.h"

#include "Tools/ShaderWriter/D3D9ProgramWriter.h"
#include "Tools/ShaderWriter/D3DProgramWriter.h"
#include "Tools/ShaderWriter/VulkanProgramWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tools/DataFolder/BuiltinGUISkin.h"
#include "Runtime/UserInterface/Text/Font.h"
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
    // Four bytes a texel: 32 * 32 * 4 = 4096, which is also what the loop below appends.
    texture.completeImageSize = kSoftSize * kSoftSize * 4;
    texture.imageData.reserve(size_t(texture.completeImageSize));
    const float half = kSoftSize * 0.5f;
    for (int y = 0; y < kSoftSize; ++y)
        for (int x = 0; x < kSoftSize; ++x)
        {
            // The half texel measures from texel centres, and dividing by half (16) makes 1 the
            // circle's radius. No texel centre lies exactly in the middle: at x = y = 16 the
            // offsets are 0.5, r is about 0.044 and the alpha comes out as 254.
            const float r = std::hypot(x + 0.5f - half, y + 0.5f - half) / half;
            // Corner texels lie outside the circle: at x = y = 0, r is about 1.37 and 1 - r is
            // negative. The clamp makes them fully clear and keeps the rounded alpha within a
            // byte.
            const float t = std::clamp(1.0f - r, 0.0f, 1.0f);
            const float alpha = t * t * (3.0f - 2.0f * t);
            texture.imageData.insert(texture.imageData.end(), {255, 255, 255, uint8_t(std::lround(alpha * 255.0f))});
        }
    return texture;
}
} // namespace

namespace
{
// The compiler platform whose programs each device reads.
struct DevicePlatform
{
    GraphicsApiKind api;
    uint32_t platform;
};
// MissingDevicePrograms searches this table, and an API without a row is reported as having no
// programs at all. Several APIs may share a platform, as the two Direct3D rows with
// kShaderPlatformD3D11 do.
constexpr DevicePlatform kDevicePlatforms[] = {
    {kGfxApiOpenGLCore, kShaderPlatformGLCore}, {kGfxApiOpenGLES3, kShaderPlatformGLES3},
    {kGfxApiOpenGLES2, kShaderPlatformGLES20},  {kGfxApiVulkan, kShaderPlatformVulkan},
    {kGfxApiD3D11, kShaderPlatformD3D11},       {kGfxApiD3D12, kShaderPlatformD3D11},
    {kGfxApiD3D9, kShaderPlatformD3D9}};

// A program of this type counts as missing, although the variant has an entry for the platform.
constexpr int32_t kTrivialProgramType = 0;
} // namespace

// Keeps the described APIs in their order and, only when the Vulkan compiler is available, appends
// those of the four below not yet listed. With it, {kGfxApiOpenGLCore} grows to five entries;
// without it, the list comes back as it was.
std::vector<int> ComposedGraphicsApis(const std::vector<int>& described)
{
    std::vector<int> apis = described;
    if (VulkanCompilerAvailable())
        for (GraphicsApiKind api : {kGfxApiVulkan, kGfxApiD3D11, kGfxApiD3D12, kGfxApiD3D9})
            if (std::find(apis.begin(), apis.end(), int(api)) == apis.end())
                apis.push_back(int(api));
    return apis;
}

// Gives one line for each shader platform with gaps, not one for each variant, and an empty list
// when every listed device has its programs. The APIs are plain ints, so values outside the device
// table can arrive and get a line of their own.
std::vector<std::string> MissingDevicePrograms(const ShaderText& text, const std::vector<int>& graphicsApis)
{
    std::vector<std::string> lines;
    std::vector<uint32_t> checked;
    for (int api : graphicsApis)
    {
        const DevicePlatform* device = nullptr;
        for (const DevicePlatform& entry : kDevicePlatforms)
            if (entry.api == api)
                device = &entry;
        // Leaves the loop turn before device is dereferenced below. These APIs never enter
        // checked, so one listed twice is reported twice.
        if (device == nullptr)
        {
            lines.push_back("built-in shader '" + text.name + "' has no programs for graphics API " +
                            std::to_string(api));
            continue;
        }
        // Direct3D 11 and 12 read the same programs: said once.
        if (std::find(checked.begin(), checked.end(), device->platform) != checked.end())
            continue;
        checked.push_back(device->platform);
        // The platform has to be declared in the text's own list as well as have programs. If it
        // is not declared, every variant counts as missing, whatever its program map holds.
        const bool listed =
            std::find(text.platforms.begin(), text.platforms.end(), device->platform) != text.platforms.end();
        int variants = 0, missing = 0;
        for (const ShaderSubShaderText& subShader : text.subShaders)
            for (const ShaderPassText& pass : subShader.passes)
                for (const std::vector<ShaderVariantText>& stage : pass.stages)
                    for (const ShaderVariantText& variant : stage)
                    {
                        ++variants;
                        const auto found = variant.programs.find(device->platform);
                        // Adds 0 or 1 for each variant. The order of the tests matters: found is
                        // dereferenced only once it is known not to be end().
                        missing += !listed || found == variant.programs.end() ||
                                   found->second.programType == kTrivialProgramType;
                    }
        // The second test catches a text without variants, where missing stays 0 although the
        // platform is not declared; the line then says "0 of 0 variants".
        if (missing != 0 || !listed)
        {
            // Named after every listed device that reads these programs.
            std::string names;
            // Goes back over the whole API list, since later devices with the same platform are
            // skipped above. If both Direct3D 11 and 12 are listed, their names are joined by "
            // and " in this one line.
            for (int other : graphicsApis)
                for (const DevicePlatform& entry : kDevicePlatforms)
                    if (entry.api == other && entry.platform == device->platform)
                        names += (names.empty() ? "" : " and ") + std::string(GetGraphicsApiName(other));
            lines.push_back("built-in shader '" + text.name + "' has no " + names + " programs (" +
                            std::to_string(missing) + " of " + std::to_string(variants) + " variants)");
        }
    }
    return lines;
}

// Gives the logo's shape: a 24 x 24 square covering 4 to 27 both ways, and to its right three bars
// of 28 x 6 texels with gaps of three rows. For example (40, 5) lies in the first bar and (40, 11)
// in the gap above it. The upper bounds are exclusive.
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
    // Every texel is white and the shape is carried by alpha alone.
    for (int y = 0; y < kSplashLogoHeight; ++y)
        for (int x = 0; x < kSplashLogoWidth; ++x)
            texture->SetPixel(0, x, y,
                              IsSplashLogoTexel(x, y) ? ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f)
                                                      : ColorRGBA(1.0f, 1.0f, 1.0f, 0.0f));
    texture->SetFilterMode(0);
    texture->SetWrapMode(kWrapClamp);
    // Pairs the texture's instance id with its local id before the sprite, which refers to the
    // texture, is added.
    writer.MapInstanceID(texture->GetInstanceID(), kSplashLogoTextureLocalID);
    writer.AddEngineObject(*texture, kSplashLogoTextureLocalID);
    sprite = Object::Produce<Sprite>();
    sprite->SetName("SorviSplash-cube");
    // The rectangle spans the whole texture and the pivot is its middle, given as a fraction of
    // the size.
    sprite->Initialize(texture, Rectf(0, 0, float(kSplashLogoWidth), float(kSplashLogoHeight)), Vector2f(0.5f, 0.5f),
                       100.0f, 0, 0, Vector4f(0, 0, 0, 0), 0, false);
    sprite->GetRenderData().GenerateUVs(true);
    writer.AddEngineObject(*sprite, kSplashLogoSpriteLocalID);
}
} // namespace

namespace
{
// The file's shaders, each checked for the programs of every listed device.
struct BuiltinShaderSink
{
    // The writer and the API list are held by reference, so both must outlive the sink. The lines
    // in missing pile up over all Add calls and are looked at once, at the end.
    SerializedFileWriter& writer;
    const std::vector<int>& graphicsApis;
    std::vector<std::string> missing;

    // The shader is added to the writer even when programs are missing. Nothing stops at the first
    // gap, so one run can report the gaps of all shaders together.
    void Add(const ShaderText& text, int64_t localID)
    {
        const std::vector<std::string> lines = MissingDevicePrograms(text, graphicsApis);
        missing.insert(missing.end(), lines.begin(), lines.end());
        AddShaderObject(writer, text, localID);
    }
};

// The built-in font's objects, made in memory (the caller destroys them);
// false when the font file is missing.
struct BuiltinFontObjects
{
    Shader* shader = nullptr;
    Texture2D* texture = nullptr;
    Material* material = nullptr;
    Font* font = nullptr;
    // Users go before what they use: the font, its material, then the texture and shader. Null
    // members are skipped, so this also works after AddBuiltinFont returned early. The pointers
    // are not reset, so it may run only once.
    void Destroy()
    {
        // The casts give the braced list a single element type; without them the loop's range
        // could not be deduced from four different pointer types.
        for (Object* object : {static_cast<Object*>(font), static_cast<Object*>(material),
                               static_cast<Object*>(texture), static_cast<Object*>(shader)})
            if (object != nullptr)
                DestroyObjectInstance(object);
    }
};

// Reads the font's bytes before making anything, so a failure leaves all members of objects null
// and adds nothing to the writer. On success the objects belong to the caller, who has to keep
// them until the file is written.
bool AddBuiltinFont(BuiltinShaderSink& shaders, BuiltinFontObjects& objects, std::string& error)
{
    std::ifstream file(kBuiltinFontSourcePath, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened and an empty one both give no bytes and fail the
    // same way below.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty())
    {
        error = std::string("cannot read the built-in font's bytes from ") + kBuiltinFontSourcePath;
        return false;
    }
    SerializedFileWriter& writer = shaders.writer;
    // The shader's content comes from this text. The Shader object made next is never added to the
    // writer: it only gives the material something to point at, and its instance id is mapped to
    // the same local id.
    shaders.Add(WithVulkanPrograms(MakeFontShaderText()), kBuiltinFontShaderLocalID);
    objects.shader = Object::Produce<Shader>();
    writer.MapInstanceID(objects.shader->GetInstanceID(), kBuiltinFontShaderLocalID);
    objects.texture = Object::Produce<Texture2D>();
    objects.texture->SetName("Font Texture");
    objects.texture->InitTexture(256, 256, kTexFormatAlpha8, 0, 1, 1);
    writer.MapInstanceID(objects.texture->GetInstanceID(), kBuiltinFontTextureLocalID);
    writer.AddEngineObject(*objects.texture, kBuiltinFontTextureLocalID);
    objects.material = Material::CreateMaterial(objects.shader, 0);
    objects.material->SetName("Font Material");
    // The shader here is a stand-in without properties, so the material's
    // saved texture is written directly (SetTexture would keep nothing).
    objects.material->GetSavedProperties().m_TexEnvs[MainTexPropertyName().index].m_Texture =
        PPtr<Texture>(objects.texture);
    // Mapped before the font is added, because the font refers to this material as well as to the
    // texture mapped above.
    writer.MapInstanceID(objects.material->GetInstanceID(), kBuiltinFontMaterialLocalID);
    writer.AddEngineObject(*objects.material, kBuiltinFontMaterialLocalID);
    objects.font = Object::Produce<Font>();
    objects.font->SetName("Arial");
    objects.font->SetFontSize(16);
    FontImpl& impl = objects.font->GetImpl();
    impl.m_ConvertCase = kDynamicFontConvertCase;
    impl.m_FontNames = {String("Arial")};
    // The font file's bytes are handed to the font itself, so the resource file carries them.
    impl.SetFontData(bytes.data(), bytes.size());
    objects.font->SetTexture(objects.texture);
    objects.font->SetMaterial(objects.material);
    writer.AddEngineObject(*objects.font, kBuiltinFontLocalID);
    return true;
}
} // namespace

namespace
{
// The terrain shaders in local-id order from kFirstTerrainShaderLocalID.
struct TerrainShaderEntry
{
    // The name is also what kBuiltinNamedShaders lists for the row, through SORVI_TERRAIN_SHADER.
    const char* name;
    const char* addPass; // a splat first pass: its add pass and base map
    const char* baseMap;
    // Selects the maker in MakeTerrainShaderText. Rows of kind 0 must fill addPass and baseMap,
    // which are passed on for that kind alone; the other rows leave them null.
    int kind; // 0 splat first pass, 1 add pass, 2 diffuse, 3 detail, 4 billboard detail
};
// A row's index is its offset from kFirstTerrainShaderLocalID, so moving a row changes the local
// ids of shaders. The add passes and base maps named by the splat rows are rows here too:
// "Diffuse" at index 2 serves rows 0 and 3, and row 5 uses the base at index 7.
constexpr TerrainShaderEntry kTerrainShaders[kTerrainShaderCount] = {
    {"Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse", 0},
    {"Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", nullptr, nullptr, 1},
    {"Diffuse", nullptr, nullptr, 2},
    {"Nature/Terrain/Standard", "Hidden/TerrainEngine/Splatmap/Standard-AddPass", "Diffuse", 0},
    {"Hidden/TerrainEngine/Splatmap/Standard-AddPass", nullptr, nullptr, 1},
    {"Nature/Terrain/Specular", "Hidden/TerrainEngine/Splatmap/Specular-AddPass",
     "Hidden/TerrainEngine/Splatmap/Specular-Base", 0},
    {"Hidden/TerrainEngine/Splatmap/Specular-AddPass", nullptr, nullptr, 1},
    {"Hidden/TerrainEngine/Splatmap/Specular-Base", nullptr, nullptr, 2},
    {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass", nullptr, nullptr, 4},
    {"Hidden/TerrainEngine/Details/Vertexlit", nullptr, nullptr, 3},
    {"Hidden/TerrainEngine/Details/WavingDoublePass", nullptr, nullptr, 3}};

// Kinds 3 and 4 share the default branch and differ only in the flag, which is true for the
// billboard row.
ShaderText MakeTerrainShaderText(const TerrainShaderEntry& entry)
{
    switch (entry.kind)
    {
    case 0:
        return MakeTerrainSplatShaderText(entry.name, entry.addPass, entry.baseMap);
    case 1:
        return MakeTerrainAddPassShaderText(entry.name);
    case 2:
        return MakeDiffuseShaderText(entry.name);
    default:
        return MakeDetailShaderText(entry.name, entry.kind == 4);
    }
}
} // namespace

// Takes name and id from the same row, so these entries agree with what the terrain loop in
// WriteBuiltinResourceFile stores.
#define SORVI_TERRAIN_SHADER(i)                                                                                        \
    {                                                                                                                  \
        kTerrainShaders[i].name, kFirstTerrainShaderLocalID + i                                                        \
    }
// Pairs names with the local ids under which WriteBuiltinResourceFile adds the shaders; a changed
// id or name has to match on both sides. The size is spelled out: an extra entry would not
// compile, while a removed one would leave a null name at the end. The terrain rows 0 to 10 are
// listed by hand, so a new row needs an entry here and a larger size.
const BuiltinNamedShader kBuiltinNamedShaders[28] = {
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
    {kMotionVectorsShaderName, kMotionVectorsShaderLocalID},
    SORVI_TERRAIN_SHADER(0),
    SORVI_TERRAIN_SHADER(1),
    SORVI_TERRAIN_SHADER(2),
    SORVI_TERRAIN_SHADER(3),
    SORVI_TERRAIN_SHADER(4),
    SORVI_TERRAIN_SHADER(5),
    SORVI_TERRAIN_SHADER(6),
    SORVI_TERRAIN_SHADER(7),
    SORVI_TERRAIN_SHADER(8),
    SORVI_TERRAIN_SHADER(9),
    SORVI_TERRAIN_SHADER(10),
    {kBillboardTreeShaderName, kBillboardTreeShaderLocalID},
    {kVideoDecodeShaderName, kVideoDecodeShaderLocalID}};
#undef SORVI_TERRAIN_SHADER

// Indexed by the value of GUIShaderKind in AddBuiltinGUIShaders, so the entries have to stay in
// the order of that enum.
const BuiltinNamedShader kBuiltinGUIShaders[3] = {{"Hidden/Internal-GUITextureBlit", kGUIBlitShaderLocalID},
                                                  {"Hidden/Internal-GUITextureClip", kGUIClipShaderLocalID},
                                                  {"Hidden/Internal-GUITextureClipText", kGUIClipTextShaderLocalID}};

// WriteBuiltinResourceFile picks these by position: entry 0 gets the text made with false, entry 1
// the one made with true and entry 2 the unlit colour shader. Reordering them would put shaders
// under the wrong ids.
const BuiltinNamedShader kBuiltinGIDebugShaders[3] = {
    {"Hidden/GIDebug/TextureUV", kFirstGIDebugShaderLocalID},
    {"Hidden/GIDebug/UV1sAsPositions", kFirstGIDebugShaderLocalID + 1},
    {"Unlit/Color", kFirstGIDebugShaderLocalID + 2}};

// Both entries are built by the same maker, which receives the name from here.
const BuiltinNamedShader kBuiltinUIShaders[2] = {{"UI/Default", kUIDefaultShaderLocalID},
                                                 {"UI/DefaultETC1", kUIDefaultETC1ShaderLocalID}};

namespace
{
void AddBuiltinGUIShaders(BuiltinShaderSink& shaders)
{
    for (GUIShaderKind kind : {GUIShaderKind::kBlit, GUIShaderKind::kClip, GUIShaderKind::kClipText})
        shaders.Add(WithVulkanPrograms(MakeGUIShaderText(kind)), kBuiltinGUIShaders[int(kind)].localID);
}
} // namespace

// Asks for OpenGL core, plus the Vulkan and Direct3D devices if their programs can be compiled on
// this machine.
bool WriteBuiltinResourceFile(const std::string& path, std::string& error)
{
    return WriteBuiltinResourceFile(path, ComposedGraphicsApis({kGfxApiOpenGLCore}), error);
}

// Fills the writer first and decides at the end whether to write. Returns false with error set
// when the font's bytes cannot be read, when a listed device lacks programs or when the write
// fails.
bool WriteBuiltinResourceFile(const std::string& path, const std::vector<int>& graphicsApis, std::string& error)
{
    SerializedFileWriter writer;
    // The one sink for all shaders of the file, the font's included, so that missing covers them
    // all.
    BuiltinShaderSink shaders{writer, graphicsApis, {}};
    shaders.Add(WithD3DPrograms(WithVulkanPrograms(MakeErrorShaderText())), kBuiltinErrorShaderLocalID);
    shaders.Add(WithD3DPrograms(WithVulkanPrograms(MakeBlitCopyShaderText())), kBlitCopyLocalID);
    shaders.Add(WithVulkanPrograms(MakeVideoDecodeShaderText()), kVideoDecodeShaderLocalID);
    shaders.Add(WithVulkanPrograms(MakeGIDebugShaderText(false)), kBuiltinGIDebugShaders[0].localID);
    shaders.Add(WithVulkanPrograms(MakeGIDebugShaderText(true)), kBuiltinGIDebugShaders[1].localID);
    shaders.Add(WithVulkanPrograms(MakeUnlitColorShaderText("Unlit/Color")), kBuiltinGIDebugShaders[2].localID);
    shaders.Add(WithVulkanPrograms(MakeGUITextureShaderText()), kGUITextureShaderLocalID);
    AddBuiltinGUIShaders(shaders);
    for (const BuiltinNamedShader& named : kBuiltinUIShaders)
        shaders.Add(WithVulkanPrograms(MakeUIDefaultShaderText(named.name)), named.localID);
    shaders.Add(WithVulkanPrograms(MakeBillboardTreeShaderText(kBillboardTreeShaderName)), kBillboardTreeShaderLocalID);
    shaders.Add(WithVulkanPrograms(MakeHaloShaderText()), kHaloShaderLocalID);
    shaders.Add(WithVulkanPrograms(MakeLensFlareShaderText()), kLensFlareShaderLocalID);
    shaders.Add(WithVulkanPrograms(MakeSpriteShaderText()), kSpriteShaderLocalID);
    shaders.Add(WithVulkanPrograms(MakeScreenSpaceShadowsShaderText()), kScreenSpaceShadowsShaderLocalID);
    shaders.Add(WithVulkanPrograms(MakeDeferredShadingShaderText()), kDeferredShadingShaderLocalID);
    shaders.Add(WithVulkanPrograms(MakePrePassLightingShaderText()), kPrePassLightingShaderLocalID);
    shaders.Add(WithVulkanPrograms(MakeDeferredReflectionsShaderText()), kDeferredReflectionsShaderLocalID);
    shaders.Add(WithVulkanPrograms(MakeStencilWriteShaderText()), kStencilWriteShaderLocalID);
    shaders.Add(WithVulkanPrograms(MakeCombineDepthNormalsShaderText()), kCombineDepthNormalsShaderLocalID);
    shaders.Add(WithVulkanPrograms(MakeCubeBlendShaderText()), kCubeBlendShaderLocalID);
    shaders.Add(WithVulkanPrograms(MakeCubeBlurShaderText()), kCubeBlurShaderLocalID);
    shaders.Add(WithVulkanPrograms(MakeCubeCopyShaderText()), kCubeCopyShaderLocalID);
    shaders.Add(WithVulkanPrograms(MakeMotionVectorsShaderText()), kMotionVectorsShaderLocalID);
    // The loop index gives both the table row and the local id, the same pairing the name table
    // uses.
    for (int i = 0; i < kTerrainShaderCount; ++i)
        shaders.Add(WithVulkanPrograms(MakeTerrainShaderText(kTerrainShaders[i])), kFirstTerrainShaderLocalID + i);
    // The sprites' default material: its shader is the one above.
    Shader* spriteShader = Object::Produce<Shader>();
    // This Shader object is not added to the writer. Mapping it to kSpriteShaderLocalID ties the
    // material's shader reference to the sprite shader added above.
    writer.MapInstanceID(spriteShader->GetInstanceID(), kSpriteShaderLocalID);
    Material* spriteMaterial = Material::CreateMaterial(spriteShader, 0);
    spriteMaterial->SetName("Sprites-Default");
    writer.AddEngineObject(*spriteMaterial, kSpriteDefaultMaterialLocalID);
    TypeTreeBuilder tree("Texture2D");
    // This texture goes in as stored bytes with a type tree built here. No Texture2D is made in
    // memory for it, so there is nothing to destroy later.
    writer.AddObject(kBuiltinSoftTextureLocalID,
                     writer.FindOrAddType(kTexture2DClassID, &BuildTexture2DTypeTree(tree, false)),
                     WriteTexture2DStoredForm(SoftTexture(), false, false));
    shaders.Add(WithVulkanPrograms(MakeClearShaderText()), kBuiltinClearShaderLocalID);
    Texture2D* logoTexture = nullptr;
    Sprite* logoSprite = nullptr;
    AddSplashLogo(writer, logoTexture, logoSprite);
    AddBuiltinPrimitiveMeshes(writer);
    // Collects what AddBuiltinGUISkin makes: its textures, script and behaviour, which this
    // function has to destroy.
    std::vector<Object*> skinObjects;
    AddBuiltinGUISkin(writer, skinObjects);
    BuiltinFontObjects font;
    const bool fontAdded = AddBuiltinFont(shaders, font, error);
    // Read only after AddBuiltinFont, which still sends the font's shader through the sink; an
    // earlier test would overlook that shader's gaps.
    const bool whole = shaders.missing.empty();
    // The && chain stops before WriteToFile when the font or any program is missing, so a file
    // already at the path is then left alone.
    const bool written = fontAdded && whole && writer.WriteToFile(path);
    // All destruction comes after the write and before the first return, so the three failures and
    // success share it.
    font.Destroy();
    for (Object* object : skinObjects)
        DestroyObjectInstance(object);
    // The sprite goes before its texture, and the material before its shader.
    DestroyObjectInstance(logoSprite);
    DestroyObjectInstance(logoTexture);
    DestroyObjectInstance(spriteMaterial);
    DestroyObjectInstance(spriteShader);
    // AddBuiltinFont has already filled error. Returning here keeps its message, so a font failure
    // takes precedence over missing programs.
    if (!fontAdded)
        return false;
    if (!whole)
    {
        // Drops whatever the caller's string held, since the loop uses its emptiness to tell the
        // first line. Two lines become "a\nb", with no newline at the end.
        error.clear();
        for (const std::string& line : shaders.missing)
            error += (error.empty() ? "" : "\n") + line;
        return false;
    }
    if (!written)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
