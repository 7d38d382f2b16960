// The camera fields the VR layer reads and sets while it drives a camera, and
// the render textures and drawing of its eye textures and mirror view.
#include "Runtime/Devices/VR/VRCameraInterface.h"
#include "Runtime/Devices/VR/VRRenderingInterface.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Camera/GraphicsBlit.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Textures/TextureCopy.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
// Holds no state of its own: a call goes to the camera passed in, or to the camera registry for
// the current camera and the list of cameras.
class CameraVRAccess final : public VRCameraInterface
{
public:
    Matrix4x4f GetWorldToCameraMatrix(Camera& camera) override { return camera.GetStereoBaseWorldToCameraMatrix(); }
    float GetStereoSeparation(Camera& camera) override { return camera.GetEffectiveStereoSeparation(); }
    float GetNear(Camera& camera) override { return camera.GetNear(); }
    float GetFar(Camera& camera) override { return camera.GetFar(); }
    float GetFieldOfView(Camera& camera) override { return camera.GetFov(); }
    float GetAspect(Camera& camera) override { return camera.GetAspect(); }
    Rectf GetNormalizedViewportRect(Camera& camera) override { return camera.GetNormalizedViewportRect(); }
    void SetNormalizedViewportRect(Camera& camera, const Rectf& rect) override
    {
        camera.SetNormalizedViewportRect(rect);
    }
    Transform* GetTransform(Camera& camera) override { return camera.GetTransform(); }
    bool GetStereoMirrorMode(Camera& camera) override { return camera.GetStereoMirrorMode(); }
    bool CheckStereoTarget(Camera& camera) override { return camera.CheckStereoTarget(); }
    // Null both when there is no registry and when the registry has no current camera.
    Camera* GetCurrentCamera() override
    {
        CameraRegistry* registry = GetCameraRegistry();
        return registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    }
    // The stereo flag: the camera renders its eyes with the device, or into
    // the eye textures the device gave it.
    void GetHeadFollowingCameras(std::vector<Camera*>& cameras) override
    {
        // Emptied before anything can return, so without a registry the caller gets an empty list
        // and not its old contents.
        cameras.clear();
        CameraRegistry* registry = GetCameraRegistry();
        if (registry == nullptr)
            return;
        for (Camera* camera : registry->GetAllCameras())
        {
            // A camera with target eye 0 stays out, even if its stereo flag is on or it draws into
            // an eye texture.
            if (camera == nullptr || camera->GetTargetEye() == 0)
                continue;
            // A camera pointed at an eye texture, as SetCameraTarget does, is still listed when
            // IsStereoEnabled answers false.
            const RenderTexture* target = camera->GetTargetTexture();
            if (camera->IsStereoEnabled() || (target != nullptr && target->GetEyeTexture()))
                cameras.push_back(camera);
        }
    }
};

// Eye textures travel as their instance ids, so that a handle outliving its
// texture (destroyed with every object at exit) resolves to nothing.
void* AsHandle(RenderTexture* texture)
{
    // The pointer is a number in disguise and must not be dereferenced. Widening through intptr_t
    // keeps the sign, so a negative id such as -12 comes back as -12 when AsTexture narrows it to
    // 32 bits. The texture must not be null.
    return reinterpret_cast<void*>(static_cast<intptr_t>(texture->GetInstanceID()));
}

// The way back from AsHandle. The id is looked up at each use, so callers have to expect null for
// a handle they were once given.
RenderTexture* AsTexture(void* handle)
{
    if (handle == nullptr)
        return nullptr;
    return ObjectCast<RenderTexture>(Object::FindByInstanceID(int32_t(reinterpret_cast<intptr_t>(handle))));
}

// Without player settings the answer is 0, which the methods below treat as neither path 1 nor
// path 2.
int StereoRenderingPath()
{
    const PlayerSettings* player = GetPlayerSettings();
    return player != nullptr ? player->m_StereoRenderingPath : 0;
}

// Draws the source's part (normalised) into the pixel rectangle of the bound target.
void DrawTexturePart(ShaderGlobalState& context, GfxDevice& device, RenderTexture* source, int slice, const Rectf& part,
                     const RectInt& viewport)
{
    // A slice of 0 or more asks for the copy material that reads one slice of an array; -1 stands
    // for a plain texture.
    Material* material = GetBuiltinCopyMaterial(slice >= 0);
    if (material == nullptr)
        return;
    // The caller must have bound the target already. The blit below is not given kBlitBindTarget,
    // so it draws into that target and keeps to this viewport.
    device.SetViewport(&viewport);
    // The part becomes the scale and offset of the texture coordinates: the part (0.5, 0, 0.5, 1)
    // gives scale (0.5, 1) and offset (0.5, 0), the right half of the source.
    Graphics::BlitMaterial(context, source, nullptr, material, 0, kBlitSetMainTexture, slice,
                           Vector2f(part.width, part.height), Vector2f(part.x, part.y));
}

// Rounds the edges and takes the size from their difference, so rectangles that touch in
// normalised units also touch in pixels. At width 101, the halves [0, 0.5] and [0.5, 1] become 0
// to 51 and 51 to 101, 51 and 50 pixels wide, with no gap or overlap. The cast cuts towards zero,
// so this rounds to nearest for edges that are not negative.
RectInt PixelRect(const Rectf& r, int width, int height)
{
    const int x0 = int(r.x * float(width) + 0.5f), y0 = int(r.y * float(height) + 0.5f);
    const int x1 = int((r.x + r.width) * float(width) + 0.5f), y1 = int((r.y + r.height) * float(height) + 0.5f);
    return RectInt{x0, y0, x1 - x0, y1 - y0};
}

// Gives eye textures out as the handles of AsHandle and turns them back with AsTexture on entry. A
// handle whose texture is gone becomes null there, and the methods answer for it in their own way:
// nothing to destroy, no surfaces, a failed copy, or a size of 0.
class VRRenderingAccess final : public VRRenderingInterface
{
public:
    // Sets the description on a new texture, announces its id, then creates its surfaces. The
    // order matters: the settings must be in place before OnCreatedOrLoaded and Create. The caller
    // owns the result and gives it back through DestroyEyeTexture.
    void* CreateEyeTexture(const VREyeTextureDescription& d) override
    {
        RenderTexture* texture = Object::Produce<RenderTexture>();
        if (texture == nullptr)
            return nullptr;
        texture->SetHideFlags(61);
        texture->SetName(d.name);
        texture->SetWidth(d.width);
        texture->SetHeight(d.height);
        texture->SetColorFormat(d.colorFormat);
        texture->SetDepthFormat(d.depthFormat);
        texture->SetSRGBReadWrite(d.sRGB);
        texture->SetAntiAliasing(d.antiAliasing);
        texture->SetVRUsage(d.vrUsage);
        texture->SetEyeTexture(true);
        // Two slices in one texture; EstimateEyeTextureMemory counts the same two.
        if (d.isArray)
        {
            texture->SetDimension(kTexDim2DArray);
            texture->SetVolumeDepth(2);
        }
        texture->OnCreatedOrLoaded(kAwakeModeDefault);
        // The VR device learns which eye the texture is before the graphics
        // device makes its colour surface through it.
        if (d.textureIdKnown != nullptr)
            d.textureIdKnown(d.textureIdContext, texture->GetTextureID().m_ID);
        // A stage after the first renders into the first stage's surfaces
        // where they are given (its own texture still receives the resolve).
        const RenderSurfaceHandle sharedColor{static_cast<RenderSurface*>(d.sharedColorSurface)};
        // Null when the description gives no shared depth surface, just as for the colour above.
        // The two are independent, so one may be shared without the other.
        const RenderSurfaceHandle sharedDepth{static_cast<RenderSurface*>(d.sharedDepthSurface)};
        // On failure the texture is destroyed here, so the caller has nothing to release. The id
        // callback has already run by then, so a null result does not mean that no id was
        // announced.
        if (!texture->Create(sharedColor, sharedDepth))
        {
            DestroyObjectInstance(texture);
            return nullptr;
        }
        return AsHandle(texture);
    }
    void DestroyEyeTexture(void* texture) override
    {
        // A handle that no longer resolves is passed over, so destroying the same texture twice
        // does nothing the second time.
        if (RenderTexture* own = AsTexture(texture))
            DestroyObjectInstance(own);
    }
    // Both outputs are nulled before any check, so an early return leaves no stale pointers. Depth
    // may be given while colour stays null, which tells that there is no separate colour surface
    // to share. The surfaces still belong to the texture and last no longer than it does.
    void GetShareableEyeSurfaces(void* texture, void** color, void** depth) override
    {
        *color = *depth = nullptr;
        RenderTexture* own = AsTexture(texture);
        if (own == nullptr || !own->IsCreated())
            return;
        // With a resolve surface of its own the colour surface is a separate
        // multisampled one; otherwise it is the texture itself.
        if (own->GetResolveSurface().IsValid())
            *color = own->GetColorSurface().object;
        *depth = own->GetDepthSurface().object;
    }
    // The bytes of one sample per pixel times the sample count, where a count below 1 is taken as
    // 1. An array with 4 samples thus counts 2 slices times 4. A size that is not positive gives
    // 0.
    int64_t EstimateEyeTextureMemory(const VREyeTextureDescription& d) override
    {
        if (d.width <= 0 || d.height <= 0)
            return 0;
        return EstimateRenderTextureBytes(d.width, d.height, d.isArray ? 2 : 1, d.colorFormat, d.depthFormat,
                                          d.isArray ? kTexDim2DArray : kTexDim2D, false, false) *
               (d.antiAliasing < 1 ? 1 : d.antiAliasing);
    }
    void ClearEyeTextures(void* const* textures, int count) override
    {
        GfxDevice* device = GetGfxDevice();
        if (device == nullptr)
            return;
        // The active target is remembered here and set again after the loop, so the caller goes on
        // drawing where it was.
        RenderTexture* previous = RenderTexture::GetActive();
        const ColorRGBA black(0.0f, 0.0f, 0.0f, 0.0f);
        // The clear hangs on SetActive succeeding; otherwise it would wipe whatever target is
        // still bound.
        for (int i = 0; i < count; ++i)
            if (RenderTexture::SetActive(AsTexture(textures[i])))
                device->Clear(7, &black, 1.0f, 0);
        RenderTexture::SetActive(previous);
    }
    // Picks one of three copies. A width of 0 or more copies a region; otherwise two negative
    // slices copy the whole texture; otherwise one slice is copied, with a negative index on
    // either side read as slice 0. Source slice 1, destination slice -1 and width -1 thus copy
    // slice 1 into slice 0. Null on either side gives false.
    bool CopyEyeTexture(void* source, int sourceSlice, int sourceX, int width, void* destination,
                        int destinationSlice) override
    {
        RenderTexture* from = AsTexture(source);
        RenderTexture* to = AsTexture(destination);
        if (from == nullptr || to == nullptr)
            return false;
        // A strip of the source's full height, starting at sourceX, that lands at the
        // destination's left edge. In the other two cases sourceX has no effect.
        if (width >= 0)
            return CopyTexture_Region(from, sourceSlice < 0 ? 0 : sourceSlice, 0, sourceX, 0, width, from->GetHeight(),
                                      to, destinationSlice < 0 ? 0 : destinationSlice, 0, 0, 0);
        if (sourceSlice < 0 && destinationSlice < 0)
            return CopyTexture_Full(from, to);
        return CopyTexture_Slice(from, sourceSlice < 0 ? 0 : sourceSlice, 0, to,
                                 destinationSlice < 0 ? 0 : destinationSlice, 0);
    }
    // Unlike DrawTexturePart, this passes kBlitBindTarget, so the blit binds the destination
    // itself and no viewport is set here.
    bool BlitEyeTexture(void* source, void* destination, const Vector2f& scale, const Vector2f& offset) override
    {
        ShaderGlobalState* context = GetShaderGlobalState();
        Material* material = GetBuiltinCopyMaterial(false);
        if (context == nullptr || material == nullptr)
            return false;
        return Graphics::BlitMaterial(*context, AsTexture(source), AsTexture(destination), material, 0,
                                      kBlitBindTarget | kBlitSetMainTexture, -1, scale, offset);
    }
    bool DrawEyesIntoHalves(void* left, void* right, void* destination) override
    {
        ShaderGlobalState* context = GetShaderGlobalState();
        GfxDevice* device = GetGfxDevice();
        RenderTexture* target = AsTexture(destination);
        if (context == nullptr || device == nullptr || target == nullptr)
            return false;
        // Bound once for both halves; the two draws below differ just in source and viewport.
        BindBlitTarget(target, 0, -1);
        const int w = target->GetWidth(), h = target->GetHeight();
        DrawTexturePart(*context, *device, AsTexture(left), -1, Rectf(0, 0, 1, 1), RectInt{0, 0, w / 2, h});
        // The right half takes what the left one leaves, so an odd width loses no column: 101
        // splits into 50 and 51.
        DrawTexturePart(*context, *device, AsTexture(right), -1, Rectf(0, 0, 1, 1), RectInt{w / 2, 0, w - w / 2, h});
        return true;
    }
    // Draws onto the screen, which is bound as the null target. The quads are drawn in array
    // order, so a later one covers an earlier one where they overlap. Each target rectangle is a
    // part of the screen: (0.5, 0, 0.5, 1) on 1920 x 1080 becomes x 960, width 960, height 1080.
    void DrawDeviceView(const VRDeviceViewQuad* quads, int count) override
    {
        ShaderGlobalState* context = GetShaderGlobalState();
        GfxDevice* device = GetGfxDevice();
        WindowsScreenManager* screen = GetScreenManager();
        if (context == nullptr || device == nullptr || screen == nullptr)
            return;
        BindBlitTarget(nullptr, 0, -1);
        for (int i = 0; i < count; ++i)
            DrawTexturePart(*context, *device, AsTexture(quads[i].texture), quads[i].slice, quads[i].source,
                            PixelRect(quads[i].target, screen->GetWidth(), screen->GetHeight()));
    }
    // 0 for a handle that no longer resolves, as with the height below, so callers must not divide
    // by it unchecked.
    int GetTextureWidth(void* texture) override
    {
        RenderTexture* own = AsTexture(texture);
        return own != nullptr ? own->GetWidth() : 0;
    }
    int GetTextureHeight(void* texture) override
    {
        RenderTexture* own = AsTexture(texture);
        return own != nullptr ? own->GetHeight() : 0;
    }
    // A null handle takes the camera's target texture away. The camera also becomes the registry's
    // current one, by its id.
    void SetCameraTarget(Camera& camera, void* texture) override
    {
        camera.SetTargetTexture(AsTexture(texture));
        if (CameraRegistry* registry = GetCameraRegistry())
            registry->SetCurrentCameraOnly(camera.GetInstanceID());
    }
    // Path 1 takes the kind from the graphics capabilities. Path 2 gives 2 where instanced stereo
    // is supported and falls back to 0 where it is not. Any other path gives 0.
    int GetSinglePassStereoKind() override
    {
        const int path = StereoRenderingPath();
        if (path == 1)
            return GetGraphicsCaps().stereoRenderingKind;
        if (path == 2)
            return GetGraphicsCaps().hasInstancedStereo ? 2 : 0;
        return 0;
    }
    // The sample count of the current quality level, or 1 without quality settings, never below 1.
    // Rendering paths 2 and 3 force it to 1: a level with 4 samples gives 4 on path 1 and 1 on
    // path 3. Without graphics settings the path counts as 1, which leaves the level's value
    // alone.
    int GetEyeAntiAliasing() override
    {
        const QualitySettings* quality = GetQualitySettings();
        int samples = quality != nullptr && quality->GetLevelCount() > 0 ? quality->GetCurrent().antiAliasing : 1;
        const GraphicsSettings* graphics = GetGraphicsSettings();
        const int path = graphics != nullptr ? graphics->GetTierSettings().renderingPath : 1;
        if (samples < 1 || path == 2 || path == 3)
            samples = 1;
        return samples;
    }
    // The same condition under which GetSinglePassStereoKind answers 2 for path 2, so the two must
    // be changed together.
    bool UsesInstancedStereo() override { return StereoRenderingPath() == 2 && GetGraphicsCaps().hasInstancedStereo; }
    // Asks the device for its present state, where the two methods above go by the settings and
    // capabilities.
    bool IsDeviceSinglePassStereo() override
    {
        GfxDevice* device = GetGfxDevice();
        return device != nullptr && device->GetSinglePassStereo() != 0;
    }
    // Draws the mesh as triangles with the clear shader. The vertices are x, y pairs and count is
    // the number of indices, not of triangles. A negative stereoEye draws without touching any eye
    // state, and the viewport is then ignored too.
    void DrawOcclusionMesh(const float* vertices, const uint16_t* indices, int count, int stereoEye,
                           const Rectf* viewport) override
    {
        GfxDevice* device = GetGfxDevice();
        ShaderGlobalState* global = GetShaderGlobalState();
        Shader* shader = GetClearShader();
        ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
        if (device == nullptr || global == nullptr || form == nullptr || form->GetSubShaderCount() == 0)
            return;
        // The active index can be out of range and a subshader can have no passes. Both are ruled
        // out here because passes[0] is read below.
        const int active = form->GetActiveSubShaderIndex();
        if (active < 0 || active >= form->GetSubShaderCount() || form->GetSubShader(active).passes.empty())
            return;
        SavedDeviceMatrices saved;
        // Saved before the projection is replaced and restored at the end, so the caller's
        // matrices survive. All early returns lie above this point.
        saved.Save(*device);
        LoadOrthoProjection(-1.0f, 100.0f, *device);
        if (stereoEye >= 0)
        {
            // Eye 0 selects 1 and eye 1 selects 2. The choice is not undone in this method;
            // EndStereoOcclusion sets it to 3 afterwards.
            device->SetStereoActiveEye(stereoEye + 1);
            if (viewport != nullptr)
            {
                // The rectangle is normalised to the target bound at the moment, not to the
                // screen, so the size comes from the device.
                const int w = device->GetCurrentTargetWidth(), h = device->GetCurrentTargetHeight();
                const RectInt pixels = PixelRect(*viewport, w, h);
                device->SetViewport(&pixels);
            }
            Matrix4x4f identity;
            identity.SetIdentity();
            // Copies the orthographic projection loaded above into the eye's own matrix, with an
            // identity view. It must come after LoadOrthoProjection and before the pass is
            // applied, or the eye would draw with the matrices it had before.
            device->SetStereoMatrix(stereoEye, kStereoMatrixProjection, device->GetSourceProjectionMatrix());
            device->SetStereoMatrix(stereoEye, kStereoMatrixView, &identity);
        }
        // There is no material here, so the shader's default properties stand in for one.
        const int channels = form->GetSubShader(active).passes[0]->Apply(0, &form->GetDefaultProperties(), *global,
                                                                         shader, active, nullptr);
        // A negative result from Apply is turned into 0, no extra vertex channels, before it
        // reaches the device.
        device->ImmediateBegin(kTopologyTriangles, channels < 0 ? 0 : channels);
        device->ImmediateColor(0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
        {
            // Two floats a vertex: index 3 reads floats 6 and 7.
            const float* point = vertices + 2 * size_t(indices[i]);
            device->ImmediateVertex(point[0], point[1], -100.0f);
        }
        device->ImmediateEnd();
        saved.Restore();
    }
    // Clears the screen and then puts the previous target back. The alpha is 1 here, where
    // ClearEyeTextures uses 0.
    void ClearScreen() override
    {
        GfxDevice* device = GetGfxDevice();
        if (device == nullptr)
            return;
        RenderTexture* previous = RenderTexture::GetActive();
        BindBlitTarget(nullptr, 0, -1);
        const ColorRGBA black(0.0f, 0.0f, 0.0f, 1.0f);
        device->Clear(7, &black, 1.0f, 0);
        RenderTexture::SetActive(previous);
    }
    // To be called after the occlusion meshes of the eyes, as DrawOcclusionMesh leaves a single
    // eye selected.
    void EndStereoOcclusion() override
    {
        if (GfxDevice* device = GetGfxDevice())
            device->SetStereoActiveEye(3);
    }
};

CameraVRAccess s_CameraVRAccess;
VRRenderingAccess s_VRRenderingAccess;
} // namespace

// Both objects have static storage, so the pointers given to the seams stay valid until the
// program's static objects are destroyed.
void InstallVRCameraAccess()
{
    VRCameraSeam().Install(&s_CameraVRAccess);
    VRRenderingSeam().Install(&s_VRRenderingAccess);
}
