// Binding render textures, or the back buffer, as the device's render targets.

#include <algorithm>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Rendering/Image/TextureFormat.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderSurfaceOwnerMap.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"

namespace
{
// Binding flags.
constexpr uint32_t kBindColorDontCare = 1;
// These bits are numbered separately from the kSetActive flags, so a SetActive flag word can't be
// stored in a binding as it is; SetActiveTargets translates it.
constexpr uint32_t kBindDepthDontCare = 2;
constexpr uint32_t kBindResolveAlways = 8;
constexpr uint32_t kBindPassBit4 = 16;
constexpr uint32_t kBindSkipResolve = 32;
constexpr int32_t kLoadActionDontCare = 2;

// The validity test comes first because it guards the read through object; an invalid handle
// therefore doesn't count as the back buffer.
bool IsBackBuffer(RenderSurfaceHandle surface)
{
    return surface.IsValid() && surface.object->backBuffer != 0;
}

// Supplies the upper bound for the mip clamp in SetActiveTargets. The back buffer and invalid
// surfaces report 1, which leaves level 0 as their one allowed level.
int MipCountOf(RenderSurfaceHandle surface)
{
    if (!surface.IsValid() || IsBackBuffer(surface))
        return 1;
    return CalculateMipMapCount3D(std::max(surface.object->width, 1), std::max(surface.object->height, 1), 1);
}

// Resolves multisampled textures that are about to be unbound. It reads the outgoing set from the
// device, so BindTargets has to call it before SetRenderTargets replaces that set.
void ResolvePreviousTargets(GfxDevice& device, const RenderTargetBinding& binding)
{
    const int bound = std::min(device.GetActiveRenderTargetCount(), 8);
    for (int i = 0; i < bound; ++i)
    {
        const RenderSurfaceHandle color = device.GetActiveRenderColorSurface(i);
        bool staysBound = false;
        for (int j = 0; j < binding.colorCount && color.IsValid(); ++j)
            staysBound = staysBound || binding.color[j].object == color.object;
        // A surface that is also in the new set is still being drawn into, so its resolve waits
        // for a later bind that drops it, unless the caller asked for a resolve on every bind.
        if (staysBound && (binding.flags & kBindResolveAlways) == 0)
            continue;
        // A slot without a colour surface is looked up through the active depth surface, which is
        // how a depth-only target finds its texture.
        RenderTexture* owner = color.IsValid() ? RenderSurfaceOwnerMap::FindOwner(color)
                                               : RenderSurfaceOwnerMap::FindOwner(device.GetActiveRenderDepthSurface());
        if (owner != nullptr && owner->GetAntiAliasing() > 1 && owner->GetResolveSurface().IsValid())
            device.ResolveColorSurface(owner->GetColorSurface(), owner->GetResolveSurface());
    }
}

// Back buffer and eye textures take the pixel rectangle of a camera that is inside its render
// call, and otherwise their full size. Other surfaces take the size of the bound mip level.
RectInt ViewportFor(GfxDevice& device, const RenderTargetBinding& binding, const RenderTexture* first)
{
    const RenderSurfaceHandle color = binding.color[0];
    const bool eye = first != nullptr && first->GetEyeTexture();
    if (IsBackBuffer(color) || eye)
    {
        CurrentCameraInfo camera;
        if (GetCurrentCameraInfo(&camera) && camera.rendering)
            return camera.pixelRect;
        if (eye)
            return RectInt{0, 0, first->GetWidth(), first->GetHeight()};
        const RenderSurfaceHandle back = device.GetBackBufferColorSurface();
        return back.IsValid() ? RectInt{0, 0, back.object->width, back.object->height} : RectInt{};
    }
    if (!color.IsValid())
        return RectInt{};
    const int mip = binding.mipLevel;
    // Each level halves the size with a floor of 1: a 256x4 surface at level 3 gives 32x1, because
    // 4 >> 3 alone would be 0.
    return RectInt{0, 0, std::max(1, color.object->width >> mip), std::max(1, color.object->height >> mip)};
}
} // namespace

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    // Create has to run before the surfaces are read below, since it makes them on first use. If
    // it fails, the back buffer is bound in the texture's place.
    if (texture != nullptr && !texture->Create())
        texture = nullptr;
    RenderSurfaceHandle color = texture != nullptr ? texture->m_ColorSurface : device->GetBackBufferColorSurface();
    RenderSurfaceHandle depth = texture != nullptr ? texture->m_DepthSurface : device->GetBackBufferDepthSurface();
    if (texture == nullptr || !texture->HasMipMap())
        mipLevel = 0;
    RenderTexture* textures[1] = {texture};
    return SetActiveTargets(1, &color, depth, textures, mipLevel, cubeFace, depthSlice, flags);
}

bool RenderTexture::SetActiveTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                     RenderTexture* const* textures, int mipLevel, int cubeFace, int depthSlice,
                                     uint32_t flags)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    RenderTargetBinding binding;
    // At least one slot is filled: a count of 0 becomes 1, and that slot then takes the back
    // buffer's colour because i < count fails.
    binding.colorCount = std::clamp(count, 1, 8);
    for (int i = 0; i < binding.colorCount; ++i)
    {
        RenderSurfaceHandle color = colors != nullptr && i < count ? colors[i] : RenderSurfaceHandle{};
        binding.color[i] = color.IsValid() ? color : device->GetBackBufferColorSurface();
        // No device keeps pending actions in the common surface record: "load"
        // unless the caller does not need the contents.
        binding.colorLoad[i] = (flags & kSetActiveColorLoadDontCare) != 0 ? kLoadActionDontCare : 0;
        binding.colorStore[i] = 0;
    }
    binding.depth = depth.IsValid() ? depth : device->GetBackBufferDepthSurface();
    binding.depthLoad = (flags & kSetActiveDepthLoadDontCare) != 0 ? kLoadActionDontCare : 0;
    binding.depthStore = 0;
    // Colour 0 alone sets the allowed mip range, and a level beyond its chain is pulled back to
    // the last one.
    binding.mipLevel = std::clamp(mipLevel, 0, MipCountOf(binding.color[0]) - 1);
    binding.cubeFace = cubeFace;
    binding.depthSlice = depthSlice;
    // The two flag sets differ in value: 4 | 8 from the caller (colour and depth contents not
    // needed) becomes 1 | 2 here, and resolve-always moves from 2 to 8. Keep-viewport has no
    // binding bit and travels as the bool below.
    binding.flags = ((flags & kSetActiveResolveAlways) != 0 ? kBindResolveAlways : 0) |
                    ((flags & kSetActiveColorLoadDontCare) != 0 ? kBindColorDontCare : 0) |
                    ((flags & kSetActiveDepthLoadDontCare) != 0 ? kBindDepthDontCare : 0) |
                    ((flags & kSetActivePassBit4) != 0 ? kBindPassBit4 : 0) |
                    ((flags & kSetActiveSkipResolve) != 0 ? kBindSkipResolve : 0);
    binding.keepViewport = (flags & kSetActiveKeepViewport) != 0;
    BindTargets(binding, textures);
    return true;
}

void RenderTexture::BindTargets(const RenderTargetBinding& binding, RenderTexture* const* textures)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    if ((binding.flags & kBindSkipResolve) == 0)
        ResolvePreviousTargets(*device, binding);

    // The device record: colour 0's load and store, depth load and store, the flags.
    RenderTargetSetup setup{};
    for (int i = 0; i < 8; ++i)
        setup.color[i] = i < binding.colorCount ? binding.color[i].object : nullptr;
    setup.depth = binding.depth.object;
    setup.colorCount = binding.colorCount;
    setup.mipLevel = binding.mipLevel;
    setup.cubemapFace = binding.cubeFace;
    setup.depthSlice = binding.depthSlice;
    setup.extra[0] = binding.colorLoad[0];
    setup.extra[1] = binding.colorStore[0];
    setup.extra[2] = binding.depthLoad;
    setup.extra[3] = binding.depthStore;
    setup.extra[4] = int32_t(binding.flags);
    device->SetRenderTargets(&setup);

    RenderTexture* first = textures != nullptr ? textures[0] : nullptr;
    if (!binding.keepViewport)
    {
        const RectInt viewport = ViewportFor(*device, binding, first);
        device->SetViewport(&viewport);
    }
    // The null test also protects the call on the next line: with no first texture, the projection
    // is left uninverted, just as for the back buffer.
    const bool backBuffer = IsBackBuffer(binding.color[0]) || first == nullptr;
    device->SetInvertProjectionMatrix(backBuffer ? false : first->NeedsInvertedProjection());
}

RenderTexture* RenderTexture::GetActive(int index)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    const RenderSurfaceHandle color = device->GetActiveRenderColorSurface(index);
    if (color.IsValid())
        return RenderSurfaceOwnerMap::FindOwner(color);
    return RenderSurfaceOwnerMap::FindOwner(device->GetActiveRenderDepthSurface());
}
