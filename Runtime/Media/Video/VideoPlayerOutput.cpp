// Where a video player's picture goes: the output texture, the quad over a
// camera or into a render texture, and the material override.
#include <algorithm>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Media/Video/VideoDecodeMaterial.h"
#include "Runtime/Media/Video/VideoPlayback.h"
#include "Runtime/Media/Video/VideoPlayer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/DeviceScopes.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

namespace
{
// Builds the id in one expression, which lets a static constant be initialised from it.
FastPropertyName PropertyId(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}
} // namespace

void VideoPlayer::EnsureOutputTexture()
{
    // Until the playback knows its size there is nothing to allocate, and the present texture, if
    // there is one, is kept.
    if (!IsActiveAndEnabled() || !HasUsableSource() || m_Playback == nullptr || m_Playback->GetWidth() == 0 ||
        m_Playback->GetHeight() == 0)
        return;
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return;
    // The old texture goes back before the new one is requested, so the pool is free to hand out
    // the same one again when the size has not changed.
    if (m_OutputTexture != nullptr)
        pool->ReleaseTemporary(m_OutputTexture);
    m_OutputTexture = pool->GetTemporary(int(m_Playback->GetWidth()), int(m_Playback->GetHeight()), 0, 0, 0, 2, 0, 1);
}

void VideoPlayer::BindCamera(int32_t mode)
{
    // The old callback goes first, with the same function, user and event it was added under;
    // otherwise a second bind would make the player draw twice. If the camera no longer resolves,
    // there is nothing to remove.
    if (Camera* bound = m_BoundCamera.Resolve())
        bound->RemoveRenderCallback(&OnCameraDraw, this, m_BoundCameraEvent);
    m_BoundCamera = nullptr;
    m_BoundCameraEvent = kNoCameraEvent;
    Camera* camera = m_TargetCamera.Resolve();
    if (camera == nullptr || (mode != 0 && mode != 1))
        return;
    // Mode 0 registers for event 0. Mode 1 depends on the alpha: 1.0 gives event 1, while 0.5
    // gives event 2.
    const int event = mode == 0 ? 0 : (m_TargetCameraAlpha < 1.0f ? 2 : 1);
    camera->AddRenderCallback(&OnCameraDraw, this, event);
    m_BoundCamera = camera;
    m_BoundCameraEvent = event;
}

void VideoPlayer::OnCameraDraw(Camera& camera, void* user)
{
    // user is the player that BindCamera passed along with the callback.
    VideoPlayer& player = *static_cast<VideoPlayer*>(user);
    // The callback stays on the camera while the player is inactive, so the state is tested at
    // each draw.
    if (!player.IsActiveAndEnabled() || !IsPlayModeActive())
        return;
    const Rectf rect = camera.GetPixelRect();
    player.RenderToTarget(rect.x, rect.y, rect.width, rect.height);
}

void VideoPlayer::ComputePictureSize(int32_t aspectRatio, uint32_t videoWidth, uint32_t videoHeight, float targetWidth,
                                     float targetHeight, float& width, float& height)
{
    const float vw = float(videoWidth), vh = float(videoHeight);
    // A zero height is replaced by 1 as the divisor, so a video whose size is still unknown gives
    // no division by zero.
    const float videoAspect = vw / (videoHeight == 0 ? 1.0f : vh);
    const float targetAspect = targetWidth / (targetHeight == 0.0f ? 1.0f : targetHeight);
    // Mode 3 becomes the fit that keeps the whole picture inside the target. A 1920x1080 video in
    // a 1000x1000 target has aspect 1.78 against 1.0, so it becomes mode 2 and gives 1000 x 562.5.
    if (aspectRatio == 3)
        aspectRatio = targetAspect > videoAspect ? 1 : 2;
    else if (aspectRatio == 4)
        aspectRatio = videoAspect > targetAspect ? 2 : 1;
    switch (aspectRatio)
    {
    case 0:
        width = vw;
        height = vh;
        return;
    case 1:
    {
        // Fits the height; the width may pass the target's. The same 1920x1080 video in 1000x1000
        // gets scale 0.926 and is about 1778 wide.
        const float s = targetHeight / (videoHeight == 0 ? 1.0f : vh);
        width = vw * s;
        height = targetHeight;
        return;
    }
    case 2:
    {
        const float s = targetWidth / (videoWidth == 0 ? 1.0f : vw);
        width = targetWidth;
        height = vh * s;
        return;
    }
    default:
        // A value with no rule of its own stretches the picture over the whole target.
        width = targetWidth;
        height = targetHeight;
    }
}

// The corners are worked out as fractions of the target, so only its width and height enter the
// calculation.
void VideoPlayer::RenderToTarget(float, float, float targetWidth, float targetHeight)
{
    GfxDevice* device = GetGfxDevice();
    // Returns before any device state is touched; every path beyond this point runs through the
    // restores at the end.
    if (m_Playback == nullptr || m_RenderMode == 4 || device == nullptr)
        return;
    RenderTexture* previous = RenderTexture::GetActive();
    RenderTexture* target = m_RenderMode == 2 ? m_TargetTexture.Resolve() : nullptr;
    if (target != nullptr)
    {
        RenderTexture::SetActive(target);
        targetWidth = float(target->GetWidth());
        targetHeight = float(target->GetHeight());
    }
    float w = 0.0f, h = 0.0f;
    ComputePictureSize(m_AspectRatio, m_Playback->GetWidth(), m_Playback->GetHeight(), targetWidth, targetHeight, w, h);
    // Centres the picture in units where the target spans 0 to 1. For 1000 x 562.5 in 1000x1000,
    // left is 0 and right 1, bottom is 437.5 / 2000 = 0.21875 and top 0.78125. A picture larger
    // than the target gets a negative left or bottom and reaches past the edge.
    const float left = (targetWidth - w) / (2.0f * targetWidth);
    const float bottom = (targetHeight - h) / (2.0f * targetHeight);
    const float right = left + w / targetWidth;
    const float top = bottom + h / targetHeight;
    SavedDeviceMatrices saved;
    saved.Save(*device);
    LoadOrthoProjection(-1.0f, 100.0f, *device);
    Material* material = GetVideoDecodeMaterial();
    ShaderGlobalState* global = GetShaderGlobalState();
    if (IsPrepared() && m_OutputTexture != nullptr)
    {
        // The picture may not cover the whole texture, so the last frame's pixels are wiped first.
        // A camera's image is not cleared, because it already holds what the camera has drawn.
        if (target != nullptr)
        {
            const ColorRGBA clear(0.0f, 0.0f, 0.0f, 0.0f);
            device->Clear(7, &clear, 1.0f, 0); // colour, depth and stencil
        }
        // -100 and 1 are the two ends of the -1 to 100 depth range set above, with the sign
        // turned, so modes 0 and 1 lie at opposite ends of it.
        const float depth = m_RenderMode == 0 ? -100.0f : m_RenderMode == 1 ? 1.0f : 0.0f;
        // The ids are looked up on the first prepared draw and reused by later ones.
        static const FastPropertyName mainTex = PropertyId("_MainTex");
        static const FastPropertyName alphaParam = PropertyId("_AlphaParam");
        int channels = -1;
        if (material != nullptr && global != nullptr)
        {
            material->SetTexture(mainTex, m_OutputTexture);
            material->SetFloat(alphaParam, m_TargetCameraAlpha);
            channels = material->SetPass(GetCompositePass(nullptr), *global);
        }
        device->ImmediateBegin(kTopologyQuads, channels);
        device->ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
        // Each corner is u, v, x, y, going round from bottom left over top left. The texture is
        // used whole, with v = 0 at the bottom edge.
        const float corners[4][4] = {
            {0.0f, 0.0f, left, bottom}, {0.0f, 1.0f, left, top}, {1.0f, 1.0f, right, top}, {1.0f, 0.0f, right, bottom}};
        for (const auto& c : corners)
        {
            device->ImmediateTexCoordAll(c[0], c[1], 0.0f);
            device->ImmediateVertex(c[2], c[3], depth);
        }
        device->ImmediateEnd();
        // The decode material is not the player's own and outlives this draw, so it must not keep
        // pointing at a pooled texture that may be released.
        if (material != nullptr)
            material->SetTexture(mainTex, nullptr);
    }
    RenderTexture::SetActive(previous);
    saved.Restore();
}

void VideoPlayer::BindMaterialOverride(int32_t mode)
{
    // The previous binding is cleared before the tests below, so leaving mode 3 or losing the
    // output texture also takes the texture off the material.
    if (Material* bound = m_BoundMaterial.Resolve())
    {
        FastPropertyName id;
        id.index = m_BoundProperty;
        bound->SetTexture(id, nullptr);
    }
    m_BoundMaterial = nullptr;
    m_BoundProperty = -1;
    if (m_OutputTexture == nullptr || mode != 3)
        return;
    Renderer* renderer = m_TargetMaterialRenderer.Resolve();
    if (renderer == nullptr)
        return;
    Material* material = nullptr;
    // Stops at the first match. Empty material slots are skipped, and an empty name accepts the
    // first material found.
    for (int i = 0; i < renderer->GetMaterialCount() && material == nullptr; ++i)
    {
        Material* candidate = renderer->GetMaterial(i).Resolve();
        if (candidate != nullptr && (m_TargetMaterialName.Empty() || m_TargetMaterialName == candidate->GetName()))
            material = candidate;
    }
    if (material == nullptr)
        return;
    const auto& textures = material->GetSavedProperties().m_TexEnvs;
    int32_t property = -1;
    if (m_TargetMaterialProperty.Empty())
        property = textures.empty() ? -1 : textures.begin()->first;
    else
    {
        const FastPropertyName wanted = PropertyId(m_TargetMaterialProperty.CStr());
        // The material must already hold this texture property; with an unknown name nothing is
        // bound and no new entry is made.
        if (textures.count(wanted.index) != 0)
            property = wanted.index;
    }
    if (property == -1)
        return;
    FastPropertyName id;
    id.index = property;
    material->SetTexture(id, m_OutputTexture);
    // Recorded only after the texture is set, so the next call clears exactly what this one
    // changed.
    m_BoundMaterial = material;
    m_BoundProperty = property;
}
