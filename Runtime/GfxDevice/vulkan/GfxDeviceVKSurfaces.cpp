// Render surfaces of the Vulkan device: the images render textures and the
// back buffer render into, resolves, and the mip chains of render textures.
#include <algorithm>

#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"
#include "Runtime/GfxDevice/vulkan/VKTransfer.h"

using namespace VulkanEntryPoints;

namespace
{
// Bits tested against RenderSurface::flags. They combine freely: 0x82, for instance, has both
// kSurfaceMipMaps and kSurfaceRegenerateMips set.
constexpr int32_t kSurfaceMipMaps = 0x2;
constexpr int32_t kSurfaceSRGB = 0x4;
constexpr int32_t kSurfaceShadowMap = 0x8;
constexpr int32_t kSurfaceRandomWrite = 0x10;
constexpr int32_t kSurfaceRegenerateMips = 0x80;
// Marked for VR use: the VR device's runtime takes the image for its eye.
constexpr int32_t kSurfaceVR = 0x400;

// The VR device learns the image of an eye texture's colour surface (the
// runtime submits it; the device keeps the image as its own). True when the
// VR device was told.
bool TellVRDeviceOfEyeImage(RenderSurface& surface, VkImage image)
{
    // Without a VR device, or without the VR bit, nothing is sent and the caller gets false, so
    // the surface stays out of the runtime list.
    VRDeviceInterface* vr = GetVRDeviceInterface();
    if (vr == nullptr || (surface.flags & kSurfaceVR) == 0)
        return false;
    VREyeSurfaceDescription description;
    description.textureId = surface.textureID.m_ID;
    description.width = surface.width;
    description.height = surface.height;
    // The record may hold 0 for depth or samples. The VR device is given at least 1 for both.
    description.slices = surface.depth < 1 ? 1 : surface.depth;
    description.samples = surface.samples < 1 ? 1 : surface.samples;
    description.flags = uint32_t(surface.flags);
    bool flag = false;
    // A VkImage is a pointer or a 64-bit integer depending on the platform. Going through uint64_t
    // lets the same cast to void* compile for both.
    vr->CreateEyeSurface(nullptr, &surface, description, &flag, reinterpret_cast<void*>(uint64_t(image)));
    return true;
}

// Depth and layers are kept apart because Vulkan does: a 3D image has a deep extent and one layer,
// while arrays and cubes have an extent depth of 1 and several layers.
struct SurfaceShape
{
    int dimension;
    VkExtent3D extent;
    uint32_t layers;
    uint32_t mips;
};

// Counts the full chain down to a single texel by halving the largest side, rounding down.
// 1024x512 is halved ten times and gives 11 mips; 300 goes 150, 75, 37, 18, 9, 4, 2, 1 and gives
// 9. A largest side of 1 gives 1.
uint32_t MipCount(VkExtent3D extent)
{
    uint32_t size = std::max({extent.width, extent.height, extent.depth}), count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}

// Turns the record's size into what image creation takes, raising sizes below 1 to 1 because
// Vulkan rejects empty extents. The record's depth means slices, layers or cubes depending on the
// dimension, and is ignored for plain 2D and single cubes.
SurfaceShape ShapeOf(const RenderSurface& surface)
{
    SurfaceShape shape = {
        kVKDimension2D, {uint32_t(std::max(surface.width, 1)), uint32_t(std::max(surface.height, 1)), 1}, 1, 1};
    const uint32_t depth = uint32_t(std::max(surface.depth, 1));
    switch (surface.dim)
    {
    case kVKDimension3D:
        shape.dimension = kVKDimension3D;
        shape.extent.depth = depth;
        break;
    case kVKDimensionCube:
        shape.dimension = kVKDimensionCube;
        shape.layers = 6;
        break;
    case kVKDimension2DArray:
        shape.dimension = kVKDimension2DArray;
        shape.layers = depth;
        break;
    case kVKDimensionCubeArray:
        shape.dimension = kVKDimensionCubeArray;
        // Here depth counts cubes, so a depth of 2 gives 12 layers.
        shape.layers = depth * 6;
        break;
    default:
        break;
    }
    // Counted after the switch, since a 3D surface's depth is part of its extent by then:
    // 64x64x128 has 8 mips, not 7. Array layers do not add mips, so 256x256 with 4 layers has 9.
    if ((surface.flags & kSurfaceMipMaps) != 0)
        shape.mips = MipCount(shape.extent);
    return shape;
}

// The single-sampled image a resolve or copy writes into.
VKImage* ResolveTarget(const RenderSurfaceVK* surface, int imageIndex)
{
    // The texture's image comes first because that is the one shaders sample; a multisampled
    // surface may hold its own image beside it. Without a texture the surface's image serves if it
    // has one sample, and otherwise the result is null, which callers must test.
    if (surface->texture != nullptr && surface->texture->image != nullptr)
        return surface->texture->image;
    VKImage* image = GetSurfaceImage(surface, imageIndex);
    return image != nullptr && image->samples == 1 ? image : nullptr;
}

// Compares by record address, so an alias that shares the same image under another record does not
// count as bound. Color slots from colorCount on are not looked at.
bool IsBound(const VKRenderTargetBinding& binding, const RenderSurfaceVK* surface)
{
    if (binding.depth == surface)
        return true;
    for (int i = 0; i < binding.colorCount; ++i)
        if (binding.color[i] == surface)
            return true;
    return false;
}
} // namespace

// Makes up to two images. A surface with a texture id gets a single-sampled image that its texture
// samples; a surface without one, or with more than one sample, gets an image of its own to render
// into. With an id and 4 samples it has both, and ResolveColorSurface carries the pixels from the
// second to the first. True is returned even if no image could be made, and format then stays as
// it was.
bool GfxDeviceVK::CreateColorRenderSurfacePlatform(RenderSurface* record, int32_t format)
{
    RenderSurfaceVK* surface = static_cast<RenderSurfaceVK*>(record);
    // Depth formats (1 and 3) are made by the depth creation.
    if (surface == nullptr || format == 1 || format == 3 || (surface->flags & kSurfaceCreateNeverUsed) != 0)
        return true;
    // Held to the end of the method: the image manager, the upload recorder and the runtime
    // surface list are used below, and KeepRuntimeSurface expects the lock to be held.
    CriticalSection::AutoLock lock(m_ResourceLock);
    VKCommandRecorder* recorder = GetUploadRecorder();
    const SurfaceShape shape = ShapeOf(*surface);
    const bool srgb = (surface->flags & kSurfaceSRGB) != 0;
    const VkImageUsageFlags storage = (surface->flags & kSurfaceRandomWrite) != 0 ? VK_IMAGE_USAGE_STORAGE_BIT : 0;
    // The rounded count, not the requested one, decides below whether a separate multisampled
    // image is made.
    const int samples = int(RoundSampleCount(surface->samples));
    VKImage* target = nullptr;
    if (surface->textureID.m_ID != 0)
    {
        VKTexture* texture = m_ImageManager->GetTexture(surface->textureID.m_ID);
        VKImage* image =
            texture != nullptr
                ? m_ImageManager->CreateColorTargetImage(shape.dimension, shape.layers, shape.extent, format, srgb,
                                                         shape.mips, storage | VK_IMAGE_USAGE_SAMPLED_BIT, 1)
                : nullptr;
        if (image != nullptr)
        {
            // The texture may be sampled before anything is rendered into the surface, so its
            // image starts out in the shader-read layout.
            image->TransitionTo(recorder, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                                VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
            image->MarkUsed();
            texture->SetImage(image);
            texture->format = -1;
            surface->texture = texture;
            target = image;
            // Kept for the plug-in calls, which change the layout of these images around the
            // runtime's work. This comes after the texture has its image, since GetRuntimeImages
            // looks it up by texture id.
            if (TellVRDeviceOfEyeImage(*surface, image->image))
                KeepRuntimeSurface(surface);
        }
    }
    if (surface->textureID.m_ID == 0 || samples > 1)
    {
        // Multisampled images have one mip and no storage view.
        VKImage* own = m_ImageManager->CreateColorTargetImage(
            samples > 1 ? kVKDimension2D : shape.dimension, samples > 1 ? 1 : shape.layers, shape.extent, format, srgb,
            samples > 1 ? 1 : shape.mips, samples > 1 ? 0 : storage, samples);
        if (own != nullptr)
        {
            own->TransitionTo(recorder, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                              VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT);
            own->MarkUsed();
            // From here the surface holds the image's reference; ReleaseSurfaceImages gives it up.
            surface->ownImage = own;
            target = own;
        }
    }
    if (target != nullptr)
    {
        // A new image has undefined contents, so it starts as zeros. When both images were made,
        // target is the multisampled one and the clear goes there.
        target->ClearColor(recorder, VkClearColorValue{});
        // Shifted by one so that format 0 can still be told from a surface without images, which
        // ReleaseSurfaceImages marks with 0.
        surface->format = format + 1;
    }
    return true;
}

// Unlike color, a depth surface gets one image: the texture's if it has a texture id, otherwise
// its own. The sample count goes straight to that image, so a multisampled depth texture has no
// single-sampled partner. Format 0 asks for no depth and leaves the record untouched.
bool GfxDeviceVK::CreateDepthRenderSurfacePlatform(RenderSurface* record, int32_t format)
{
    RenderSurfaceVK* surface = static_cast<RenderSurfaceVK*>(record);
    if (surface == nullptr || format == 0 || (surface->flags & kSurfaceCreateNeverUsed) != 0)
        return true;
    CriticalSection::AutoLock lock(m_ResourceLock);
    VKCommandRecorder* recorder = GetUploadRecorder();
    const SurfaceShape shape = ShapeOf(*surface);
    VKImage* target = nullptr;
    if (surface->textureID.m_ID != 0)
    {
        VKTexture* texture = m_ImageManager->GetTexture(surface->textureID.m_ID);
        VKImage* image =
            texture != nullptr
                ? m_ImageManager->CreateDepthTargetImage(shape.dimension, shape.layers, shape.extent, format,
                                                         shape.mips, VK_IMAGE_USAGE_SAMPLED_BIT, surface->samples)
                : nullptr;
        if (image != nullptr)
        {
            image->TransitionTo(recorder, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                                VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
            texture->SetImage(image);
            texture->format = -1;
            // Shadow maps sample with a depth comparison.
            if ((surface->flags & kSurfaceShadowMap) != 0)
                texture->sampler = m_ImageManager->GetSampler(SamplerKey::Make(1, 1, 1, 0, true, 0.0f));
            surface->texture = texture;
            target = image;
        }
    }
    else
    {
        VKImage* own = m_ImageManager->CreateDepthTargetImage(shape.dimension, shape.layers, shape.extent, format,
                                                              shape.mips, 0, surface->samples);
        if (own != nullptr)
        {
            // An image without a texture is not sampled, so it goes straight to the attachment
            // layout.
            own->TransitionTo(recorder, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                              VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT);
            surface->ownImage = own;
            target = own;
        }
    }
    if (target != nullptr)
    {
        // 0.0 is the far plane of the reversed depth range.
        target->ClearDepthStencil(recorder, 0.0f, 0);
        target->MarkUsed();
        // Stored without the shift used for color, as format 0 was turned away at the top and 0
        // still means no image.
        surface->format = format;
    }
    return true;
}

// Drops what the surface holds and leaves the record empty, so a second call does nothing. Images
// are reference counted, so one shared with an alias outlives this surface.
void GfxDeviceVK::ReleaseSurfaceImages(RenderSurfaceVK& surface)
{
    if (surface.texture != nullptr)
    {
        // The id may by now belong to a different texture, or to none. Deleting by id without this
        // comparison could remove a texture that another owner has put there.
        if (m_ImageManager->FindTexture(surface.textureID.m_ID) == surface.texture)
            m_ImageManager->DeleteTexture(surface.textureID.m_ID);
        surface.texture = nullptr;
    }
    if (surface.ownImage != nullptr)
        surface.ownImage->Release(false);
    surface.ownImage = nullptr;
    surface.swapChain = nullptr;
    surface.format = 0;
}

// The order matters: the surface is first unbound, then the VR device is told, and the images are
// released last, when neither should still need them. The back buffer's records are skipped, as
// ResetBackBufferSurfaces rebuilds those in place.
void GfxDeviceVK::DestroyRenderSurfacePlatform(RenderSurface* record)
{
    RenderSurfaceVK* surface = static_cast<RenderSurfaceVK*>(record);
    if (surface == nullptr || surface->backBuffer != 0)
        return;
    // A surface being rendered into gives way to the back buffer first.
    if (IsBound(m_RenderPassManager->GetBinding(), surface))
    {
        RenderSurface* color = &m_BackColor;
        SetRenderTargetsFromSurfaces(*this, 1, &color, &m_BackDepth, 0, -1, -1, 0);
    }
    // The VR device gets the surface's address, the same key CreateEyeSurface was given, while the
    // record and its images are still whole.
    if ((surface->flags & kSurfaceVR) != 0)
        if (VRDeviceInterface* vr = GetVRDeviceInterface())
            vr->DestroyEyeSurface(surface);
    // Taken this late so that the target switch and the call into the VR device run without this
    // method holding the lock.
    CriticalSection::AutoLock lock(m_ResourceLock);
    // The runtime list holds the surface's address, which must not stay there once the record is
    // gone.
    ForgetRuntimeSurface(surface);
    ReleaseSurfaceImages(*surface);
}

// A copy of another surface's record (an alias under its own texture id)
// takes its own references on the images it shares.
void GfxDeviceVK::RegisterRenderSurfaceTexture(RenderSurface* record, int32_t previousTexture)
{
    RenderSurfaceVK* surface = static_cast<RenderSurfaceVK*>(record);
    if (surface == nullptr || surface->backBuffer != 0)
        return;
    CriticalSection::AutoLock lock(m_ResourceLock);
    // The copied record has the same pointer but was not counted. Without this, releasing both
    // records would drop one reference too many.
    if (surface->ownImage != nullptr)
        surface->ownImage->AddReference();
    VKTexture* shared = surface->texture;
    // The copied pointer names the original's texture. It is cleared first so that, on each early
    // way out, the alias does not claim a texture stored under another id.
    surface->texture = nullptr;
    if (shared == nullptr || shared->image == nullptr)
        return;
    VKImage* image = shared->image;
    const int32_t id = surface->textureID.m_ID;
    // An id equal to previousTexture means the copy got no new id. If 7 is copied and the alias
    // has 12, texture 12 is pointed at the shared image; if it still has 7 or has 0, the branch
    // below applies.
    if (id != 0 && id != previousTexture)
    {
        // The alias's texture id samples the same image.
        VKTexture* texture = m_ImageManager->GetTexture(id);
        image->AddReference();
        texture->SetImage(image);
        texture->format = shared->format;
        texture->chosenFormat = shared->chosenFormat;
        texture->colorSpace = shared->colorSpace;
        surface->texture = texture;
    }
    else if (surface->ownImage == nullptr)
    {
        // Without a texture id of its own the alias renders into the image
        // as its own image.
        image->AddReference();
        surface->ownImage = image;
    }
}

void GfxDeviceVK::ResolveColorSurface(RenderSurfaceHandle sourceHandle, RenderSurfaceHandle destinationHandle)
{
    RenderSurfaceVK* source = static_cast<RenderSurfaceVK*>(sourceHandle.object);
    RenderSurfaceVK* destination = static_cast<RenderSurfaceVK*>(destinationHandle.object);
    // A multisampled render texture resolves into its own texture: the two
    // may be one surface.
    if (source == nullptr || destination == nullptr || source->colorSurface == 0 || destination->colorSurface == 0)
        return;
    // Vulkan allows resolves, copies and blits only outside a render pass. This call comes before
    // the recorder is read because it may start a new recording.
    EnsureRecording(kRecordingSecondaryOutsidePass);
    VKImage* from = GetSurfaceImage(source, m_CurrentImageIndex);
    VKImage* to = ResolveTarget(destination, m_CurrentImageIndex);
    // A single-sampled surface resolved into itself yields the same image twice and needs no work.
    if (from == nullptr || to == nullptr || from == to || m_CurrentRecorder == nullptr)
        return;
    if (from->samples > 1)
    {
        // A Vulkan resolve cannot convert between formats, so images that differ are left alone.
        if (from->format != to->format)
            return;
        ResolveImageMip(m_CurrentRecorder, *from, *to, -1, 0);
        // Both bits are needed: flags of 0x82 rebuild the chain from the freshly resolved top mip,
        // while 0x02 leaves the lower mips as they were.
        if ((destination->flags & kSurfaceMipMaps) != 0 && (destination->flags & kSurfaceRegenerateMips) != 0)
            GenerateMipsByBlit(m_CurrentRecorder, *to, -1);
    }
    else
        CopyOrBlitWholeImage(m_CurrentRecorder, *from, *to);
}

// The first handle is ignored; the source is the depth surface active at the time of the call.
// Color surfaces, a missing surface and a copy onto itself are turned away before the open pass is
// ended.
void GfxDeviceVK::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle depthHandle)
{
    RenderSurfaceVK* destination = static_cast<RenderSurfaceVK*>(depthHandle.object);
    RenderSurfaceVK* active = static_cast<RenderSurfaceVK*>(GetActiveRenderDepthSurface().object);
    if (destination == nullptr || destination->colorSurface != 0 || active == nullptr || active->colorSurface != 0 ||
        active == destination)
        return;
    EnsureRecording(kRecordingSecondaryOutsidePass);
    VKImage* from = GetSurfaceImage(active, m_CurrentImageIndex);
    VKImage* to = ResolveTarget(destination, m_CurrentImageIndex);
    // Copies and blits do not resolve, so sample counts must match. A 4-sample depth buffer leaves
    // a single-sampled texture unchanged.
    if (from != nullptr && to != nullptr && from != to && from->samples == to->samples)
        CopyOrBlitWholeImage(m_CurrentRecorder, *from, *to);
}

void GfxDeviceVK::GenerateRenderSurfaceMips(RenderSurfaceHandle handle)
{
    RenderSurfaceVK* surface = static_cast<RenderSurfaceVK*>(handle.object);
    if (surface == nullptr)
        return;
    // Outside any pass: a pass rendering into the surface ends first.
    EnsureRecording(kRecordingSecondaryOutsidePass);
    // Null for a multisampled surface without a texture, which has no mip chain to fill.
    VKImage* image = ResolveTarget(surface, m_CurrentImageIndex);
    if (image != nullptr && m_CurrentRecorder != nullptr)
        GenerateMipsByBlit(m_CurrentRecorder, *image, -1);
}

// Rebuilds the back buffer's two records for the current swap chain. A window with 1 sample needs
// no color image of its own and uses the swap chain's; with 4 samples it gets a 4-sample image
// that ResolveBackBuffer later resolves. Headless, the own image is the back buffer. With neither
// a window nor a headless size, both records end up without images and with format 0.
void GfxDeviceVK::ResetBackBufferSurfaces(uint32_t samples, VkExtent2D headlessSize)
{
    const bool onWindow = m_SwapChain->GetImageCount() > 0;
    // Without a window (batch mode) the frames render into an image of the
    // device's own at the screen's size, single-sampled, which screenshots
    // read.
    const bool headless = !onWindow && headlessSize.width > 0 && headlessSize.height > 0;
    const VkExtent2D size = headless ? headlessSize : m_SwapChain->GetExtent();
    // Vulkan needs at least one texel per side, so the images are clamped to 1, while the records
    // below keep the reported size, even 0.
    const VkExtent3D extent = {std::max(size.width, 1u), std::max(size.height, 1u), 1};
    // The layout changes and the depth clear go into the current recording, not the upload
    // recorder that surface creation uses.
    VKCommandRecorder* recorder = m_CurrentRecorder;
    if (m_BackColor.ownImage != nullptr)
        m_BackColor.ownImage->Release(false);
    // Cleared before the new image is made, so a failed creation leaves null rather than the
    // released image.
    m_BackColor.ownImage = nullptr;
    m_BackColor.width = m_BackDepth.width = int32_t(size.width);
    m_BackColor.height = m_BackDepth.height = int32_t(size.height);
    m_BackColor.samples = m_BackDepth.samples = int32_t(samples);
    m_BackColor.format = onWindow || headless ? 1 : 0;
    if ((samples > 1 && onWindow) || headless)
    {
        // The multisampled image takes the swap chain's format because the resolve needs equal
        // formats. Headless there is nothing to match, so the active color space picks sRGB or
        // linear storage.
        const VkFormat format = onWindow                     ? m_SwapChain->GetFormat()
                                : GetActiveColorSpace() == 1 ? VK_FORMAT_B8G8R8A8_SRGB
                                                             : VK_FORMAT_B8G8R8A8_UNORM;
        VKImage* own = m_ImageManager->CreateImage(kVKDimension2D, 1, extent, format, 1,
                                                   VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                                       VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                                                   samples, false, VK_FORMAT_UNDEFINED);
        if (own != nullptr)
        {
            own->CreateViews(VkComponentMapping{}, format);
            own->TransitionTo(recorder, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                              VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT);
            own->MarkUsed();
            m_BackColor.ownImage = own;
        }
    }
    VKSwapChainTarget* swapChain = &m_SwapChain->GetTarget();
    // Also sets the depth record's format to 0, so it reads as empty if either return below is
    // taken.
    ReleaseSurfaceImages(m_BackDepth);
    m_BackColor.swapChain = swapChain;
    // No window and no own image means there is nothing to render into, so the color format set
    // above is taken back and no depth is made.
    if (!onWindow && m_BackColor.ownImage == nullptr)
    {
        m_BackColor.format = 0;
        return;
    }
    // The back buffer's depth: the device's depth-stencil format.
    VKImage* depth = m_ImageManager->CreateDepthTargetImage(kVKDimension2D, 1, extent, 2, 1, 0, int(samples));
    if (depth == nullptr)
        return;
    depth->TransitionTo(recorder, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                        VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT);
    depth->ClearDepthStencil(recorder, 0.0f, 0);
    depth->MarkUsed();
    m_BackDepth.ownImage = depth;
    m_BackDepth.format = 2;
}

// Does nothing when frames already render into the swap chain image, when there is no swap chain,
// as in headless runs, or while no image is acquired and the index is negative.
void GfxDeviceVK::ResolveBackBuffer()
{
    VKImage* own = m_BackColor.ownImage;
    VKImage* image = m_CurrentImageIndex >= 0 && m_SwapChain->GetHandle() != VK_NULL_HANDLE
                         ? m_SwapChain->GetImage(uint32_t(m_CurrentImageIndex))
                         : nullptr;
    if (own == nullptr || image == nullptr || own->samples <= 1)
        return;
    EnsureRecording(kRecordingSecondaryOutsidePass);
    ResolveImageMip(m_CurrentRecorder, *own, *image, 0, 0);
}

// Called under the resource lock.
void GfxDeviceVK::KeepRuntimeSurface(const RenderSurfaceVK* surface)
{
    // Removing first keeps one entry per surface, so a surface made again under a new texture id
    // replaces its old entry.
    ForgetRuntimeSurface(surface);
    // The id is copied, so GetRuntimeImages finds the image without reading through the surface
    // pointer.
    m_RuntimeSurfaces.push_back({surface, surface->textureID.m_ID});
}

void GfxDeviceVK::ForgetRuntimeSurface(const RenderSurfaceVK* surface)
{
    // Removes by address and does nothing if the surface was not kept, so it can be called for
    // surfaces that VR does not use.
    m_RuntimeSurfaces.erase(std::remove_if(m_RuntimeSurfaces.begin(), m_RuntimeSurfaces.end(),
                                           [surface](const RuntimeSurface& kept) { return kept.surface == surface; }),
                            m_RuntimeSurfaces.end());
}

// The images of the kept surfaces, found by their texture ids (a texture
// deleted on its own has none).
std::vector<VKImage*> GfxDeviceVK::GetRuntimeImages()
{
    std::vector<VKImage*> images;
    CriticalSection::AutoLock lock(m_ResourceLock);
    for (const RuntimeSurface& kept : m_RuntimeSurfaces)
    {
        VKTexture* texture = m_ImageManager->FindTexture(kept.textureId);
        // A kept texture may have lost its image since. Those entries are passed over but stay
        // listed until their surface is forgotten.
        if (texture != nullptr && texture->image != nullptr && texture->image->image != VK_NULL_HANDLE)
            images.push_back(texture->image);
    }
    return images;
}

// A plug-in (a VR runtime) uses the device's queue itself: the open render
// pass ends, the images a runtime takes move into the layout it reads them
// in (transfer source), and everything recorded so far is submitted, so the
// plug-in's work follows it on the queue.
void GfxDeviceVK::BeginNativePluginCall()
{
    EnsureRecording(kRecordingSecondaryOutsidePass);
    for (VKImage* image : GetRuntimeImages())
    {
        // An image already moved is in the transfer layout although its tracked layout says
        // otherwise. A second barrier from the tracked layout would name the wrong old layout.
        if (std::find(m_PluginImages.begin(), m_PluginImages.end(), image) != m_PluginImages.end())
            continue;
        // An image never used keeps the transfer layout as its own.
        const VkImageLayout from = image->layout;
        // The access this returns is dropped and image->layout is left alone on purpose: the
        // tracked values then still say where EndNativePluginCall has to bring the image back to.
        ImageBarrier(m_CurrentRecorder, *image, image->access, from, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                     VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, -1, -1, -1);
        image->MarkUsed();
        // Vulkan does not allow a change back to the undefined layout, so there is nothing to
        // restore. The tracked state is updated instead, and the image is not listed for the way
        // back.
        if (from == VK_IMAGE_LAYOUT_UNDEFINED)
        {
            image->layout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
            image->access = GetLayoutAccess(VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
            continue;
        }
        m_PluginImages.push_back(image);
    }
    // Comes after the barriers so that they are part of this submission and the images are in the
    // transfer layout when the plug-in's own work reaches the queue.
    Flush();
    GfxDeviceVKBase::BeginNativePluginCall();
}

// The images go back to their tracked layouts once the plug-in's work on
// the queue is done (the barrier waits for every earlier command).
void GfxDeviceVK::EndNativePluginCall()
{
    EnsureRecording(kRecordingSecondaryOutsidePass);
    for (VKImage* image : GetRuntimeImages())
    {
        // Only images moved by the begin call go back. One made during the call, or first used
        // there from the undefined layout, already matches its tracked layout.
        if (std::find(m_PluginImages.begin(), m_PluginImages.end(), image) == m_PluginImages.end())
            continue;
        // The source access is 0 because the transfer-source layout is for reading, which leaves
        // no writes to make visible. The returned access is stored this time, since the image is
        // back in its tracked layout.
        image->access =
            ImageBarrier(m_CurrentRecorder, *image, 0, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, image->layout,
                         VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, -1, -1, -1);
        image->MarkUsed();
    }
    // An image released during the call is no longer there to move back.
    m_PluginImages.clear();
    GfxDeviceVKBase::EndNativePluginCall();
}

// Hands out the raw handles without passing on ownership; they last as long as the device. The
// four handles are dispatchable, which in Vulkan means pointers, so they widen to 64 bits on every
// platform. The queue is the first in the context, and a null output gives false.
bool GfxDeviceVK::GetNativeDeviceHandles(GfxNativeDeviceHandles* outHandles)
{
    if (outHandles == nullptr)
        return false;
    outHandles->instance = uint64_t(reinterpret_cast<uintptr_t>(m_Context.instance));
    outHandles->physicalDevice = uint64_t(reinterpret_cast<uintptr_t>(m_Context.physicalDevice));
    outHandles->device = uint64_t(reinterpret_cast<uintptr_t>(m_Context.device));
    outHandles->queue = uint64_t(reinterpret_cast<uintptr_t>(m_Context.queues[0]));
    outHandles->queueFamilyIndex = m_Context.queueFamilyIndex;
    return true;
}
