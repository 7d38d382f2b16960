/*
 * Draws a source texture into a render target by filling the unit square with a quad, once per
 * material pass and once per eye where the two eyes need separate draws. The Graphics functions
 * pick a material and flags, and BlitMaterialPasses binds the target, sets up stereo and draws;
 * BlitMultiTap runs its own loop because it emits one texture coordinate per tap. Both loops save
 * the device matrices before a BlitStereoScope exists and restore them after it has ended, since
 * the scope overwrites the projection and view. Per-blit values such as the source texture go into
 * a temporary property sheet that is applied on top of the material. The command buffer and script
 * entry points at the end forward here with the global shader state.
 */
#include "Runtime/Rendering/Camera/GraphicsBlit.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Image/RenderHelpers.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Renderers/CommandBufferBlits.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"

namespace
{
constexpr uint32_t kBuiltinMaterialHideFlags = 61;
constexpr int kQuadsPrimitive = 2;

// The built-in materials by instance id: one destroyed meanwhile (all
// objects are destroyed at shutdown) is made again rather than used.
int32_t s_CopyMaterial = 0;
// Each kind of material has a slot of its own, so alternating between array, depth and plain
// sources does not recreate materials.
int32_t s_CopyFromArrayMaterial = 0;
int32_t s_DepthCopyMaterial = 0;
int32_t s_ConvertMaterial = 0;

// The property ids the blits use, registered once (queued until the name
// registry exists).
struct BlitPropertyIds
{
    // Index i of depthST is the scale-offset vector of names[i] in the constructor; SetupEye
    // writes the same value to all four, so their order carries no meaning.
    FastPropertyName mainTex, blurOffsets, depthST[4];
    BlitPropertyIds()
    {
        mainTex.Init("_MainTex");
        blurOffsets.Init("_BlurOffsets");
        const char* const names[4] = {"_CameraDepthTexture_ST", "_CameraDepthNormalsTexture_ST",
                                      "_LastCameraDepthTexture_ST", "_LastCameraDepthNormalsTexture_ST"};
        for (int i = 0; i < 4; ++i)
            depthST[i].Init(names[i]);
    }
};

const BlitPropertyIds& Ids()
{
    // A function-local static is built on the first call, not during static initialisation, so no
    // start-up order between source files matters here.
    static const BlitPropertyIds ids;
    return ids;
}

// Returns the material remembered in the slot, or builds one from the named shader and remembers
// its id. A missing shader leaves the slot as it was, so a later call tries again once the shader
// can be found.
Material* GetBuiltinMaterial(int32_t& slot, const char* shaderName, const char* failure)
{
    // Id 0 means nothing was made yet. The lookup goes through the id, because a kept pointer
    // would dangle after the material was destroyed.
    if (slot != 0)
        if (Material* material = ObjectCast<Material>(Object::FindByInstanceID(slot)))
            return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
    {
        ErrorString(failure);
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
    // If creation fails, the slot goes back to 0, so a stale id is not looked up again.
    slot = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// The passes of the shader's active subshader.
RuntimeSubShader* ActiveSubShader(Shader* shader)
{
    ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    // Null covers a null shader, one without a parsed form and one without subshaders;
    // BlitMaterialPasses then returns false before it touches the device.
    if (form == nullptr || form->GetSubShaderCount() == 0)
        return nullptr;
    const int active = form->GetActiveSubShaderIndex();
    return active >= 0 && active < form->GetSubShaderCount() ? &form->GetSubShader(active) : nullptr;
}

// The single-pass stereo mode the device is in: 0 off, 1 double-wide, 2 instanced.
int DeviceStereoMode(GfxDevice& device)
{
    if (!device.GetSinglePassStereo())
        return 0;
    // The capability is read only while single-pass stereo is on. Kind 2 stays 2 and every other
    // kind counts as double-wide, which is the mode that needs halved texture scales.
    return GetGraphicsCaps().stereoRenderingKind == 2 ? 2 : 1;
}

// Mode 0 changes no keyword, so calling this with stereo off has no effect.
void SetStereoKeyword(ShaderGlobalState& context, int mode, bool on)
{
    if (mode == 1)
        on ? context.EnableKeyword("SORVI_SINGLE_PASS_STEREO") : context.DisableKeyword("SORVI_SINGLE_PASS_STEREO");
    else if (mode == 2)
        on ? context.EnableKeyword("STEREO_INSTANCING_ON") : context.DisableKeyword("STEREO_INSTANCING_ON");
}

// With no active render texture the answer is false. Callers ask before they rebind, because the
// answer describes the target that is about to be replaced.
bool IsMultisampledActive()
{
    RenderTexture* active = RenderTexture::GetActive(0);
    return active != nullptr && active->GetAntiAliasing() > 1;
}

// (0.5, 1, h, 0) into the sheet for the scale-offset vector of every texture
// of the material that has one (the main texture too unless the blit set it).
void HalveTextureScales(const PropertyValueSheet& material, bool skipMainTexture, float h, PropertyValueSheet& sheet)
{
    // The sheet keeps its properties in one index range per kind, with an exclusive end. A
    // texture's scaleOffsetIndex counts from the start of the vector range: with vectors at 4 to 6
    // (end 7), index 2 is entry 6, while index 3 gives 7 and is skipped.
    const int32_t vectorBegin = material.KindBegin(kShaderPropVector);
    const int32_t vectorEnd = material.KindEnd(kShaderPropVector);
    for (int32_t i = material.KindBegin(kShaderPropTexture); i < material.KindEnd(kShaderPropTexture); ++i)
    {
        TexturePropertyValue value;
        // The bytes are copied into a local value, so the sheet's storage needs no particular
        // alignment or type.
        memcpy(&value, material.GetValue(i), sizeof(value));
        if (value.scaleOffsetIndex < 0 || vectorBegin + value.scaleOffsetIndex >= vectorEnd ||
            (skipMainTexture && material.GetNameId(i) == Ids().mainTex.index))
            continue;
        FastPropertyName st;
        // The id is taken straight from the material's sheet, so no property name has to be built
        // or looked up.
        st.index = material.GetNameId(vectorBegin + value.scaleOffsetIndex);
        sheet.SetVector(st, Vector4f(0.5f, 1.0f, h, 0.0f));
    }
}

// Null when the material has no shared state; SetupEye then leaves out the halving of the
// material's own textures.
const PropertyValueSheet* GetMaterialSheet(const Material& material)
{
    const MaterialSharedState* state = material.GetSharedState();
    return state != nullptr ? &state->sheet : nullptr;
}

// The stereo state of one blit: switched on for a two-eye destination,
// off otherwise, and put back when the blit ends.
class BlitStereoScope
{
public:
    BlitStereoScope(GfxDevice& device, ShaderGlobalState& context, RenderTexture* destination)
        : m_Device(device), m_Context(context)
    {
        // Only the destination decides whether the blit is stereo. The back buffer (null) is
        // always drawn as a single view, even if the device was in stereo mode before.
        m_Stereo = destination != nullptr && destination->GetVRUsage() == 2;
        m_StartMode = DeviceStereoMode(device);
        if (m_Stereo && m_StartMode == 0)
            device.SetSinglePassStereo(GetGraphicsCaps().stereoRenderingKind);
        else if (!m_Stereo && m_StartMode != 0)
            device.SetSinglePassStereo(0);
        // Read again after the switch, because the mode now in force decides how many quads are
        // drawn and whether scales are halved.
        m_Mode = DeviceStereoMode(device);
        SetStereoKeyword(context, m_Mode, m_Stereo);
        // The save must come before LoadProjection, which overwrites the stereo matrices and the
        // world matrix.
        if (m_Stereo)
            device.SaveBuiltinParams();
        LoadProjection();
    }
    ~BlitStereoScope()
    {
        if (m_Stereo)
        {
            // The saved parameters go back while the blit's stereo mode is still on, before the
            // mode itself is switched below.
            m_Device.RestoreBuiltinParams();
            m_Device.SetStereoActiveEye(3);
        }
        // The device is switched only if the constructor really changed its mode.
        if (m_Mode != m_StartMode)
            m_Device.SetSinglePassStereo(m_StartMode);
        if (m_StartMode == 1 || m_StartMode == 2)
            SetStereoKeyword(m_Context, m_StartMode, true);
    }
    // Not copyable: a second destructor would restore the device state twice.
    BlitStereoScope(const BlitStereoScope&) = delete;
    BlitStereoScope& operator=(const BlitStereoScope&) = delete;

    bool IsStereo() const { return m_Stereo; }
    int GetMode() const { return m_Mode; }

    // Per eye: the device eye and, in double-wide mode, the halved scales:
    // the blit's main texture keeps its own scale and offset within the eye's
    // half; every other texture of the material, and the camera depth
    // textures, sample the eye's half whole.
    void SetupEye(int eye, PropertyValueSheet& sheet, const PropertyValueSheet* materialSheet, bool mainTextureSet,
                  const Vector2f& scale, const Vector2f& offset)
    {
        // The device counts eyes from 1 here, so the loop's eyes 0 and 1 become 1 and 2.
        if (m_Stereo)
            m_Device.SetStereoActiveEye(eye + 1);
        if (m_Mode != 1)
            return;
        // The left edge of the eye's half: 0 for eye 0 and 0.5 for eye 1. With scale 1 and offset
        // 0, eye 1 gets scale 0.5 and offset 0.5, so u from 0 to 1 samples 0.5 to 1. The same
        // sheet serves both eyes, and the second call overwrites the values of the first.
        const float h = float(eye) * 0.5f;
        if (mainTextureSet)
            sheet.SetTextureScaleAndOffset(Ids().mainTex, scale.x * 0.5f, scale.y, offset.x + h, offset.y);
        if (materialSheet != nullptr)
            HalveTextureScales(*materialSheet, mainTextureSet, h, sheet);
        for (const FastPropertyName& id : Ids().depthST)
            sheet.SetVector(id, Vector4f(0.5f, 1.0f, h, 0.0f));
    }

private:
    void LoadProjection()
    {
        Matrix4x4f ortho;
        // Maps the square from 0 to 1 onto the whole target, which is why the quads use corners of
        // 0 and 1. Their depth of 0.1 lies inside the -1 to 100 range.
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        Matrix4x4f identity;
        identity.SetIdentity();
        if (!m_Stereo)
        {
            // These two matrices are not put back by this class; the caller's SavedDeviceMatrices
            // does that once the scope has ended.
            m_Device.SetProjectionMatrix(&ortho);
            m_Device.SetViewMatrix(&identity);
            return;
        }
        m_Device.SetWorldMatrix(&identity);
        // Both eyes get the same matrices, so the quad fills each eye's view completely.
        for (int eye = 0; eye < 2; ++eye)
        {
            m_Device.SetStereoMatrix(eye, kStereoMatrixProjection, &ortho);
            m_Device.SetStereoMatrix(eye, kStereoMatrixView, &identity);
        }
    }

    // Held by reference for the destructor, so the device and the shader state must outlive the
    // scope.
    GfxDevice& m_Device;
    ShaderGlobalState& m_Context;
    bool m_Stereo = false;
    // The mode in force during the blit, as opposed to m_StartMode, the one found on entry and
    // restored at the end.
    int m_Mode = 0;
    int m_StartMode = 0;
};

// Draws the unit square with texture coordinates from the rectangle. A flip swaps the bottom and
// top v only: for y 0 and height 1, the bottom edge gets v 1 and the top edge v 0, while the
// positions stay the same.
void DrawTexturedQuad(GfxDevice& device, int channels, bool flip, const Rectf& rect)
{
    float vBottom = rect.y, vTop = rect.y + rect.height;
    if (flip)
        std::swap(vBottom, vTop);
    const float uLeft = rect.x, uRight = rect.x + rect.width;
    device.ImmediateBegin(kQuadsPrimitive, channels);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The corners run around the edge of the square, as a quad primitive expects; another order
    // could make its sides cross.
    const float corners[4][4] = {{0.0f, 0.0f, uLeft, vBottom},
                                 {0.0f, 1.0f, uLeft, vTop},
                                 {1.0f, 1.0f, uRight, vTop},
                                 {1.0f, 0.0f, uRight, vBottom}};
    for (const auto& c : corners)
    {
        // The coordinate is set before the vertex, since in immediate mode a vertex takes the
        // values current when it is issued.
        device.ImmediateTexCoordAll(c[2], c[3], 0.0f);
        device.ImmediateVertex(c[0], c[1], 0.1f);
    }
    device.ImmediateEnd();
}

// A negative texel height marks a texture stored upside down. A null source counts as not flipped.
bool IsFlipped(const Texture* source)
{
    return source != nullptr && source->GetTexelSize().y < 0.0f;
}

// Logs an error and returns null while there is no shader state; the callers check for null and
// skip the blit.
ShaderGlobalState* GlobalContext()
{
    ShaderGlobalState* context = GetShaderGlobalState();
    if (context == nullptr)
        ErrorString("Graphics.Blit needs the graphics start-up (no shader global state)");
    return context;
}
} // namespace

// ---------------------------------------------------------------------------
// Built-in materials

Material* GetBuiltinCopyMaterial(bool fromTextureArray)
{
    if (fromTextureArray)
        return GetBuiltinMaterial(s_CopyFromArrayMaterial, "Hidden/VR/BlitCopyFromTexArray",
                                  "Unable to use Blit from Texture Array. Shader is not yet initialized!");
    return GetBuiltinMaterial(s_CopyMaterial, "Hidden/BlitCopy", "Unable to use Blit. Shader is not yet initialized!");
}

Material* GetBuiltinDepthCopyMaterial()
{
    return GetBuiltinMaterial(s_DepthCopyMaterial, "Hidden/BlitCopyDepth",
                              "Unable to use Blit. Shader is not yet initialized!");
}

Material* GetBuiltinConvertMaterial()
{
    return GetBuiltinMaterial(s_ConvertMaterial, "Hidden/ConvertTexture",
                              "Unable to use Blit. Shader is not yet initialized!");
}

// ---------------------------------------------------------------------------
// Drawing

void BindBlitTarget(RenderTexture* destination, int targetFlags, int face)
{
    // The back buffer is used for a null destination and also when Create fails. In both cases the
    // texture entry stays null and only the surface handles name the target.
    RenderSurfaceHandle color, depth;
    RenderTexture* textures[1] = {nullptr};
    if (destination != nullptr && destination->Create())
    {
        color = destination->GetColorSurface();
        depth = destination->GetDepthSurface();
        textures[0] = destination;
    }
    else if (GfxDevice* device = GetGfxDevice())
    {
        color = device->GetBackBufferColorSurface();
        depth = device->GetBackBufferDepthSurface();
    }
    // An array destination passes slice -1, every other target slice 0; the face goes through
    // unchanged.
    const int slice = destination != nullptr && destination->GetDimension() == kTexDim2DArray ? -1 : 0;
    RenderTexture::SetActiveTargets(1, &color, depth, textures, 0, face, slice, uint32_t(targetFlags));
}

bool BlitMaterialPasses(ShaderGlobalState& context, Texture* source, RenderTexture* destination, Material& material,
                        const char* materialName, Shader* shader, int pass, int flags, int face, const Vector2f& scale,
                        const Vector2f& offset)
{
    // Checks its inputs before any device state is changed, so the early returns have nothing to
    // restore.
    GfxDevice* device = GetGfxDevice();
    RuntimeSubShader* subShader = ActiveSubShader(shader);
    if (device == nullptr || subShader == nullptr)
        return false;
    const int passCount = static_cast<int>(subShader->passes.size());
    int first = 0, end = passCount;
    if (pass != -1)
    {
        // With 3 passes, 0 to 2 select a single pass and -1 draws all three; 3 or -2 logs the
        // error and draws nothing.
        if (pass < 0 || pass >= passCount)
        {
            ErrorString(FormatString("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)",
                                     pass, materialName, passCount));
            return false;
        }
        first = pass;
        end = pass + 1;
    }

    SavedDeviceMatrices saved;
    saved.Save(*device);
    bool drawn = false;
    {
        // The inner block ends the stereo scope before saved.Restore() runs, so the original
        // matrices go back last, into the device's original stereo mode.
        BlitStereoScope stereo(*device, context, destination);
        // Must be read before BindBlitTarget, which changes the active render texture.
        const bool multisampled = IsMultisampledActive();
        // The destination is bound even without kBlitBindTarget when the active target is
        // multisampled or random-write targets are set, so leaving out the flag does not guarantee
        // that the current target stays bound.
        if ((flags & kBlitBindTarget) != 0 || multisampled || device->HasRandomWriteTargets())
            BindBlitTarget(destination, multisampled ? int(kSetActiveResolveAlways) : 0, face);
        const bool flip = IsFlipped(source);
        Rectf uv(0.0f, 0.0f, 1.0f, 1.0f);
        // When the stored image fills only part of the allocated texture, the quad samples that
        // part alone: data of 100 by 60 in a texture of 128 by 64 gives a width of 0.78125 and a
        // height of 0.9375. The size checks prevent a division by zero.
        if (source != nullptr && source->GetUsageMode() == 6 && source->GetGLWidth() > 0 && source->GetGLHeight() > 0)
        {
            uv.width = float(source->GetDataWidth()) / float(source->GetGLWidth());
            uv.height = float(source->GetDataHeight()) / float(source->GetGLHeight());
        }
        PropertyValueSheet sheet(kMemTempAlloc);
        const bool mainTextureSet = (flags & kBlitSetMainTexture) != 0 && source != nullptr;
        if (mainTextureSet)
        {
            sheet.SetTexture(Ids().mainTex, source);
            // In double-wide stereo, SetupEye replaces this scale and offset with the halved ones
            // for each eye.
            sheet.SetTextureScaleAndOffset(Ids().mainTex, scale.x, scale.y, offset.x, offset.y);
        }
        // Instanced stereo needs one draw for both eyes, double-wide needs one per eye, and a
        // plain blit needs one. Double-wide with three passes therefore draws six quads.
        const int eyes = stereo.GetMode() == 2 ? 1 : (stereo.IsStereo() ? 2 : 1);
        for (int eye = 0; eye < eyes; ++eye)
        {
            // Outside stereo this call changes nothing; in instanced mode it is left out because
            // no single eye is selected.
            if (stereo.GetMode() != 2)
                stereo.SetupEye(eye, sheet, GetMaterialSheet(material), mainTextureSet, scale, offset);
            for (int p = first; p < end; ++p)
            {
                const int channels = material.ApplyPass(subShader->passes[p], context, shader, p, false);
                // The sheet follows ApplyPass, so that the source texture and the eye's scales are
                // laid over what the pass set from the material.
                device->ApplyShaderProperties(&sheet);
                // A negative channel mask is passed on as 0.
                DrawTexturedQuad(*device, channels < 0 ? 0 : channels, flip, uv);
                drawn = true;
            }
        }
    }
    saved.Restore();
    return drawn;
}

namespace Graphics
{
// With a source, draws all passes of a built-in material; without one, copies pixels from the
// current target into the destination and draws no quad.
bool Blit(ShaderGlobalState& context, Texture* source, RenderTexture* destination)
{
    if (source != nullptr)
    {
        // Depth is tested first, so a depth texture takes the depth copy material whatever its
        // dimension.
        Material* material = source->IsDepthTexture()
                                 ? GetBuiltinDepthCopyMaterial()
                                 : GetBuiltinCopyMaterial(source->GetDimension() == kTexDim2DArray);
        if (material == nullptr)
            return false;
        const int flags = kBlitBindTarget | (material->HasProperty(Ids().mainTex) ? kBlitSetMainTexture : 0);
        return BlitMaterialPasses(context, source, destination, *material, material->GetName(), material->GetShader(),
                                  -1, flags, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    }
    if (destination == nullptr)
        return false;
    // The whole destination size is the fallback area; a current camera replaces it with its own
    // pixel rectangle.
    Rectf rect(0.0f, 0.0f, float(destination->GetWidth()), float(destination->GetHeight()));
    CameraRegistry* registry = GetCameraRegistry();
    if (Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr)
        rect = camera->GetPixelRect();
    const RectInt r = RectfToRectInt(rect);
    destination->GrabPixels(r.x, r.y, r.width, r.height);
    return true;
}

bool BlitMaterial(ShaderGlobalState& context, Texture* source, RenderTexture* destination, Material* material, int pass,
                  int flags, int face, const Vector2f& scale, const Vector2f& offset)
{
    if (material == nullptr)
        return false;
    // A material that declares the main texture property gets the source even if the caller did
    // not ask for it. The flag is only ever added here, never removed.
    if ((flags & kBlitSetMainTexture) == 0 && material->HasProperty(Ids().mainTex))
        flags |= kBlitSetMainTexture;
    return BlitMaterialPasses(context, source, destination, *material, material->GetName(), material->GetShader(), pass,
                              flags, face, scale, offset);
}

// Draws every pass with one texture coordinate set per tap, so the shader can sample the source at
// several offsets in one pass. It returns false for a missing device, material or tap array, or a
// tap count below 1, before it binds anything.
bool BlitMultiTap(ShaderGlobalState& context, Texture* source, RenderTexture* destination, Material* material,
                  int tapCount, const Vector2f* taps, int face)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || material == nullptr || taps == nullptr || tapCount < 1)
        return false;
    // The target is bound on every call here. The multisample test is evaluated as an argument, so
    // it still sees the previous target.
    BindBlitTarget(destination, IsMultisampledActive() ? int(kSetActiveResolveAlways) : 0, face);
    const FastPropertyName mainTex = Ids().mainTex;
    PropertyValueSheet sheet(kMemTempAlloc);
    const bool mainTextureSet = source != nullptr && material->HasProperty(mainTex);
    if (mainTextureSet)
        sheet.SetTexture(mainTex, source);
    const bool flip = IsFlipped(source);
    // The texel size turns taps given in texels into texture coordinates: a tap of 2 in a texture
    // 256 wide shifts u by 2/256 = 0.0078125. Without a usable source it stays 0, and all taps
    // fall on the corner's own coordinate.
    Vector2f texel(0.0f, 0.0f);
    if (source != nullptr && source->GetGLWidth() > 0 && source->GetGLHeight() > 0)
        texel = Vector2f(1.0f / float(source->GetGLWidth()), 1.0f / float(source->GetGLHeight()));

    SavedDeviceMatrices saved;
    saved.Save(*device);
    {
        BlitStereoScope stereo(*device, context, destination);
        // The properties are built before SetupEye reads the material's sheet.
        material->BuildProperties();
        const int passCount = material->GetPassCount();
        const int eyes = stereo.IsStereo() ? 2 : 1;
        for (int eye = 0; eye < eyes; ++eye)
        {
            stereo.SetupEye(eye, sheet, GetMaterialSheet(*material), mainTextureSet, Vector2f(1.0f, 1.0f),
                            Vector2f(0.0f, 0.0f));
            for (int p = 0; p < passCount; ++p)
            {
                // Set before SetPass, so that the pass is applied with it. It holds the first tap,
                // still in texels, and a last component of 1 for a flipped source.
                material->SetColor(Ids().blurOffsets, ColorRGBA(taps[0].x, taps[0].y, 0.0f, flip ? 1.0f : 0.0f));
                const int channels = material->SetPass(p, context);
                device->ApplyShaderProperties(&sheet);
                device->ImmediateBegin(kQuadsPrimitive, channels < 0 ? 0 : channels);
                const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
                for (const auto& c : corners)
                {
                    const float cu = c[0], cv = flip ? 1.0f - c[1] : c[1];
                    for (int i = 0; i < tapCount; ++i)
                    {
                        // With v mirrored, the vertical tap offset has to change sign too. For a
                        // flipped source, a tap of +1 at the bottom corner gives v = 1 - texel.y,
                        // which is still one texel into the image.
                        const float t = flip ? -taps[i].y : taps[i].y;
                        device->ImmediateTexCoord(i, cu + taps[i].x * texel.x, cv + t * texel.y, 0.0f);
                    }
                    device->ImmediateVertex(c[0], c[1], 0.1f);
                }
                device->ImmediateEnd();
            }
        }
        if (mainTextureSet)
            material->SetTexture(mainTex, nullptr);
    }
    saved.Restore();
    return true;
}

bool Blit(Texture* source, RenderTexture* destination)
{
    ShaderGlobalState* context = GlobalContext();
    return context != nullptr && Blit(*context, source, destination);
}

// Only this form replaces a null material with the convert material. If that cannot be made
// either, the call below receives null and returns false.
bool BlitMaterial(Texture* source, RenderTexture* destination, Material* material, int pass, int flags, int face)
{
    ShaderGlobalState* context = GlobalContext();
    if (context == nullptr)
        return false;
    if (material == nullptr)
        material = GetBuiltinConvertMaterial();
    return BlitMaterial(*context, source, destination, material, pass, flags, face, Vector2f(1.0f, 1.0f),
                        Vector2f(0.0f, 0.0f));
}
} // namespace Graphics

namespace
{
// Lets command buffers blit through an interface. Its methods return nothing, so the success
// results are dropped here.
class CommandBufferBlits final : public CommandBufferBlitsInterface
{
public:
    void Blit(Texture* source, RenderTexture* destination) override { Graphics::Blit(source, destination); }
    void BlitMaterial(Texture* source, RenderTexture* destination, Material* material, int pass, int flags,
                      int face) override
    {
        Graphics::BlitMaterial(source, destination, material, pass, flags, face);
    }
};

// A static object, because the seam is given its address and it has to exist for as long as
// command buffers may call it.
CommandBufferBlits s_CommandBufferBlits;
} // namespace

void InstallCommandBufferBlits()
{
    CommandBufferBlitsSeam().Install(&s_CommandBufferBlits);
}

namespace GraphicsBlitBindings
{
void Blit(Texture* source, RenderTexture* destination)
{
    Graphics::Blit(source, destination);
}

void Internal_BlitMaterial(Texture* source, RenderTexture* destination, Material* material, int pass, bool setRT)
{
    // A null material from script is an error; it does not fall back to the convert material as in
    // Graphics::BlitMaterial above.
    if (material == nullptr)
    {
        RaiseScriptArgumentException("material is null");
        return;
    }
    if (ShaderGlobalState* context = GlobalContext())
        Graphics::BlitMaterial(*context, source, destination, material, pass, setRT ? kBlitBindTarget : 0, -1,
                               Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void Internal_BlitMultiTap(Texture* source, RenderTexture* destination, Material* material, const Vector2f* offsets,
                           int offsetCount)
{
    if (material == nullptr)
    {
        RaiseScriptArgumentException("material is null");
        return;
    }
    if (offsets == nullptr)
    {
        RaiseScriptArgumentException("offsets is null");
        return;
    }
    // The count and the array change places in this call. A count below 1 raises no exception;
    // BlitMultiTap just returns false.
    if (ShaderGlobalState* context = GlobalContext())
        Graphics::BlitMultiTap(*context, source, destination, material, offsetCount, offsets, -1);
}
} // namespace GraphicsBlitBindings
