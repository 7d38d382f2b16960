/*
 * Groups enabled cameras that draw to the same place into stacks, decides where a stack renders
 * and hands out the temporary textures it needs. BuildCameraStacks turns camera ids into records,
 * and BeginStack loads one of them into a CameraStackState; InitForCamera instead fills a state
 * from a single camera. GetStackTarget then creates the intermediate texture on first use from the
 * kind and flags in the state, so those have to be set before it runs. ReleaseTextures hands
 * pooled textures back; the destructor only restores the registry's render state.
 */
#include "Runtime/Rendering/Camera/CameraStack.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/GraphicsBlit.h"
#include "Runtime/Rendering/Camera/GraphicsSettings.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"

namespace
{
Camera* ResolveCamera(int32_t id)
{
    return PPtr<Camera>::FromInstanceID(id).Resolve();
}

bool CameraNeedsIntermediate(const Camera& camera)
{
    return camera.HasImageEffects() || camera.GetForceIntoRT();
}

bool IsDeferredPath(int path)
{
    return path == 2 || path == 3;
}

bool TierAllowsHDR()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings != nullptr && settings->GetTierSettings().useHDR;
}

// The range test comes first because format indexes the capability table; a negative or too large
// value counts as not renderable.
bool IsRenderable(int format)
{
    return format >= 0 && format < kGraphicsCapsRenderTextureFormatCount &&
           GetGraphicsCaps().supportsRenderTextureFormat[format];
}
} // namespace

// The camera's surface array must hold at least eight entries; null slots are copied but not
// counted.
CameraTargetSnapshot CameraTargetSnapshot::Of(const Camera& camera)
{
    CameraTargetSnapshot s;
    s.viewport = camera.GetNormalizedViewportRect();
    s.targetTexture = camera.GetTargetTexture();
    RenderSurface* const* surfaces = camera.GetTargetColorSurfaces();
    for (int i = 0; i < 8; ++i)
    {
        s.colorSurfaces[i] = surfaces[i];
        s.colorSurfaceCount += surfaces[i] != nullptr ? 1 : 0;
    }
    s.depthSurface = camera.GetTargetDepthSurface();
    s.targetDisplay = camera.GetTargetDisplay();
    s.stereo = camera.IsStereoEnabled();
    s.stereoMode = camera.GetStereoRenderingMode();
    return s;
}

bool CameraTargetSnapshot::operator==(const CameraTargetSnapshot& o) const
{
    if (targetDisplay != o.targetDisplay || stereo != o.stereo || viewport != o.viewport ||
        targetTexture != o.targetTexture || depthSurface != o.depthSurface)
        return false;
    // Surfaces are compared by pointer and slot, so the same two surfaces in swapped slots make a
    // different target.
    return std::memcmp(colorSurfaces, o.colorSurfaces, sizeof(colorSurfaces)) == 0;
}

// The order of the tests is the priority: stereo wins even with a target texture set, and a target
// texture wins over HDR or MSAA. Bare colour surfaces count as a texture target only without
// deferred; with colorSurfaceCount 2 and deferred set, the result is kCameraStackIntermediate.
int ChooseCameraStackKind(const CameraTargetSnapshot& target, bool needsIntermediate, bool hdr, bool deferred,
                          bool msaa)
{
    if (target.stereo)
        return kCameraStackStereo;
    if (target.targetTexture != nullptr || (!deferred && target.colorSurfaceCount > 0))
        return kCameraStackTexture;
    if (needsIntermediate || hdr || deferred || msaa)
        return kCameraStackIntermediate;
    return kCameraStackDirect;
}

// ---------------------------------------------------------------------------
// Stack state

void CameraStackState::BeginStack(const CameraStackRecord& record)
{
    // Neither currentCamera nor the texture slots are touched here. Textures of the previous stack
    // have to be released first, while perEyeIntermediates still says which slots hold them.
    needsIntermediate = record.needsIntermediate;
    hdr = record.hdr;
    deferred = record.deferred;
    msaa = record.msaa;
    target = record.target;
    kind = ChooseCameraStackKind(target, needsIntermediate, hdr, deferred, msaa);
    firstCamera = record.cameras.empty() ? nullptr : ResolveCamera(record.cameras.front());
    lastCamera = record.cameras.empty() ? nullptr : ResolveCamera(record.cameras.back());
    perEyeIntermediates = kind == kCameraStackStereo && record.cameras.size() > 1;
}

// Acts only if the registry still holds this state, so a state that replaced it is not
// overwritten. The current camera is set again together with outerState, with id 0 if there is
// none.
CameraStackState::~CameraStackState()
{
    CameraRegistry* registry = madeCurrent ? GetCameraRegistry() : nullptr;
    if (registry != nullptr && registry->GetCurrentRenderState() == this)
    {
        Camera* current = registry->GetCurrentCamera();
        registry->SetCurrentCamera(current != nullptr ? current->GetInstanceID() : 0, outerState);
    }
}

void CameraStackState::InitForCamera(Camera& camera)
{
    if (CameraRegistry* registry = GetCameraRegistry())
    {
        // On a second call for a state that is already current, outerState keeps its value;
        // otherwise it would point at this object and the destructor would put back a state being
        // destroyed.
        if (!madeCurrent || registry->GetCurrentRenderState() != this)
            outerState = registry->GetCurrentRenderState();
        madeCurrent = true;
        registry->SetCurrentCamera(camera.GetInstanceID(), this);
    }
    CameraStacks::InitStackState(*this, camera);
}

void CameraStackState::ReleaseTextures()
{
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // The slot is set to null even without a pool, so calling ReleaseTextures twice does not
    // release a texture twice.
    auto release = [pool](RenderTexture*& texture)
    {
        if (texture != nullptr && pool != nullptr)
            pool->ReleaseTemporary(texture);
        texture = nullptr;
    };
    for (RenderTexture*& texture : builtinTextures)
        release(texture);
    if (lastIntermediate != nullptr)
    {
        if (perEyeIntermediates)
        {
            release(eyeIntermediates[0]);
            release(eyeIntermediates[1]);
        }
        else
            release(sharedIntermediate);
        lastIntermediate = nullptr;
    }
}

// A cached texture is returned without comparing size or format, so the first request for a type
// decides both until ReleaseTextures: 512x512 followed by 256x256 gives the 512x512 texture twice.
// A failed creation leaves the slot null, so the next request tries again.
RenderTexture* GetBuiltinTemporaryTexture(CameraStackState& state, int type, int width, int height, int depthFormat,
                                          int colorFormat, int poolFlags, int readWrite, int vrUsage, int antiAliasing)
{
    if (type == kBuiltinTextureActiveTarget)
        return RenderTexture::GetActive(0);
    if (type < 0 || type >= kBuiltinTextureTypeCount)
        return nullptr;
    if (state.builtinTextures[type] != nullptr)
        return state.builtinTextures[type];
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    RenderTexture* texture = pool != nullptr ? pool->GetTemporary(width, height, depthFormat, colorFormat, poolFlags,
                                                                  readWrite, vrUsage, antiAliasing)
                                             : nullptr;
    if (texture == nullptr)
        WarningString(FormatString("Failed to create temporary builtin render texture (type %i size %ix%i color "
                                   "format %i depth format %i)",
                                   type, width, height, colorFormat, depthFormat));
    state.builtinTextures[type] = texture;
    return texture;
}

// ---------------------------------------------------------------------------
// Stack decisions

namespace CameraStacks
{
// Assigns a stack index to each usable camera first, then merges the cameras into their records.
// Targets A, B, A give stackOf 0, 1, 0 and so two records, the first holding cameras 0 and 2.
// Unresolved and disabled cameras drop out beforehand.
void BuildCameraStacks(const std::vector<int32_t>& ids, std::vector<CameraStackRecord>& out)
{
    out.clear();
    std::vector<Camera*> cameras;
    for (int32_t id : ids)
    {
        Camera* camera = ResolveCamera(id);
        if (camera != nullptr && camera->GetEnabled())
            cameras.push_back(camera);
    }
    std::vector<CameraTargetSnapshot> snapshots;
    snapshots.reserve(cameras.size());
    for (Camera* camera : cameras)
        snapshots.push_back(CameraTargetSnapshot::Of(*camera));

    std::vector<size_t> stackOf(cameras.size(), 0);
    for (size_t i = 0; i < cameras.size(); ++i)
    {
        size_t stack = out.size();
        for (size_t j = 0; j < i; ++j)
            if (snapshots[j] == snapshots[i])
            {
                stack = stackOf[j];
                break;
            }
        if (stack == out.size())
            out.emplace_back();
        stackOf[i] = stack;
    }
    for (size_t i = 0; i < cameras.size(); ++i)
    {
        CameraStackRecord& record = out[stackOf[i]];
        Camera& camera = *cameras[i];
        record.cameras.push_back(camera.GetInstanceID());
        // One camera that asks for a feature turns it on for the whole stack.
        record.needsIntermediate |= CameraNeedsIntermediate(camera);
        record.hdr |= camera.GetHDR();
        record.msaa |= camera.GetAllowMSAA();
        record.deferred |= IsDeferredPath(camera.GetRenderingPath());
        // The last camera's snapshot stays. Equal snapshots can still differ in stereoMode, so
        // that camera decides the mode for the stack.
        record.target = snapshots[i];
    }
    const bool hdrAllowed = TierAllowsHDR();
    for (CameraStackRecord& record : out)
    {
        // MSAA is settled only after the merge, since a later deferred camera cancels it for the
        // cameras before it too.
        if (record.deferred || !GetGraphicsCaps().hasMultiSample || GetMSAASampleCount() < 2)
            record.msaa = false;
        record.hdr = record.hdr && hdrAllowed;
    }
}

// Applies the rules of BuildCameraStacks to one camera. GetStackTarget reads the kind, flags and
// target, so it has to come last.
void InitStackState(CameraStackState& state, Camera& camera)
{
    state.needsIntermediate = CameraNeedsIntermediate(camera);
    state.hdr = camera.GetHDR() && TierAllowsHDR();
    state.deferred = IsDeferredPath(camera.GetRenderingPath());
    state.msaa = !state.deferred && camera.GetAllowMSAA() && GetMSAASampleCount() >= 2;
    state.target = CameraTargetSnapshot::Of(camera);
    state.currentCamera = state.firstCamera = state.lastCamera = &camera;
    state.perEyeIntermediates = false;
    state.kind = ChooseCameraStackKind(state.target, state.needsIntermediate, state.hdr, state.deferred, state.msaa);
    camera.SetCurrentTargetTexture(GetStackTarget(state));
}

// Stereo stacks take the intermediate path too. A texture stack that draws to bare colour surfaces
// has no targetTexture and gets null.
RenderTexture* GetStackTarget(CameraStackState& state)
{
    if (state.kind == kCameraStackDirect)
        return nullptr;
    if (state.kind == kCameraStackTexture)
        return state.target.targetTexture;
    RenderTexture** slot = &state.sharedIntermediate;
    if (state.perEyeIntermediates)
    {
        // Without a VR device the current eye is the left one.
        slot = &state.eyeIntermediates[0];
    }
    // If creation fails, the slot stays null and the next call tries again.
    if (*slot == nullptr)
        *slot = CreateIntermediateTarget(state);
    state.lastIntermediate = *slot;
    return *slot;
}

RenderTexture* CreateIntermediateTarget(CameraStackState& state)
{
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    const int samples = state.msaa ? GetMSAASampleCount() : 1;
    const int flags = state.target.stereoMode == 2 ? kTempRT2DArray : 0;
    RenderTexture* texture =
        pool->GetTemporaryDesc(-1, -1, kDepthFormat24, ChooseColorFormat(state.hdr, state.deferred, true), flags,
                               state.target.stereoMode == 2 ? 2 : 1, 0, 0, samples);
    if (texture != nullptr)
        texture->Create();
    return texture;
}

// HDR needs both the caller's flag and the tier's, and is dropped for deferred rendering on OpenGL
// ES 2. With hdrMode 2, format 22 is tried first, then 2, then the non-HDR choice.
int ChooseColorFormat(bool hdr, bool deferred, bool defaultAllowed)
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    const TierGraphicsSettings* tier = settings != nullptr ? &settings->GetTierSettings() : nullptr;
    bool hdrWanted = tier != nullptr && tier->useHDR && hdr;
    GfxDevice* device = GetGfxDevice();
    if (deferred && device != nullptr && device->GetRenderer() == kGfxApiOpenGLES2)
        hdrWanted = false;
    if (hdrWanted)
    {
        if (tier->hdrMode == 1 && IsRenderable(2))
            return 2;
        if (tier->hdrMode == 2 && IsRenderable(22))
            return 22;
        if (IsRenderable(2))
            return 2;
    }
    // The condition is the whole or-expression: 8 is returned only if the default is not allowed
    // and 8 is renderable.
    return defaultAllowed || !IsRenderable(8) ? kRTFormatDefault : 8;
}

int GetMSAASampleCount()
{
    if (!GetGraphicsCaps().hasMultiSample)
        return 1;
    const QualitySettings* quality = GetQualitySettings();
    const int samples = quality != nullptr ? quality->GetCurrent().antiAliasing : 1;
    // A quality setting of 0 becomes 1 and 16 becomes 8.
    return std::clamp(samples, 1, 8);
}

void GrabScreenIntoIntermediate(Camera& camera)
{
    RenderTexture* intermediate = camera.GetCurrentTargetTexture();
    RenderTexture* target = camera.GetTargetTexture();
    if (intermediate == nullptr || intermediate == target)
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const RectInt rect = camera.GetScreenViewportRect();
    int x = rect.x, y = rect.y;
    const bool flips = device->GetInvertProjectionMatrix();
    // Measures the rectangle from the opposite edge of the target: target height 1080, y 100 and
    // rectangle height 200 give 780.
    if (!flips && target != nullptr)
        y = target->GetHeight() - y - rect.height;
    RenderTexture* previous = RenderTexture::GetActive(0);
    RenderTexture::SetActive(target);
    // Without a target texture or an inverted projection, the pixels go through a temporary of the
    // rectangle's size and a blit. If no temporary can be had, the intermediate is left as it was.
    if (flips || target != nullptr)
        intermediate->GrabPixels(x, y, rect.width, rect.height);
    else if (RenderTexturePool* pool = GetTemporaryRenderTexturePool())
    {
        RenderTexture* temporary =
            pool->GetTemporary(rect.width, rect.height, 0, intermediate->GetColorFormat(), 0, 0, 0, 1);
        if (temporary != nullptr)
        {
            temporary->GrabPixels(x, y, rect.width, rect.height);
            Graphics::Blit(temporary, intermediate);
            pool->ReleaseTemporary(temporary);
        }
    }
    RenderTexture::SetActive(previous);
}
} // namespace CameraStacks
