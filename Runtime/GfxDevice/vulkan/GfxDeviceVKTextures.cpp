// Texture uploads, copies between textures, and read-back of render targets
// through the Vulkan device.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"
#include "Runtime/GfxDevice/vulkan/VKBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKFormats.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"
#include "Runtime/GfxDevice/vulkan/VKTaskExecutor.h"
#include "Runtime/GfxDevice/vulkan/VKTransfer.h"

using namespace VulkanEntryPoints;

namespace
{
// Halves the longest side until it reaches 1 and counts the steps, so 256x64 gives 9 levels (256,
// 128, ... 1). Depth counts too, which is right for 3D textures; array layers must not be passed
// as depth.
uint32_t MaxMipCount(VkExtent3D extent)
{
    uint32_t size = std::max({extent.width, extent.height, extent.depth}), count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}

// The texture's image when it has one that can be used.
VKImage* UsableImage(VKTexture* texture)
{
    return texture != nullptr && texture->image != nullptr && texture->image->image != VK_NULL_HANDLE ? texture->image
                                                                                                      : nullptr;
}

// The sampler of the texture's current settings for an image of mips.
VKSampler* SamplerForMips(VKImageManager& images, const VKTexture& texture, uint32_t mips)
{
    // Only the mip count of the key is replaced; anisotropy, filter, comparison, clamp and bias
    // carry over from the sampler the texture already has. A texture without one gets the default
    // sampler, whatever its mip count.
    if (texture.sampler == nullptr)
        return images.GetDefaultSampler();
    const SamplerKey key = texture.sampler->key;
    return images.GetSampler(
        SamplerKey::Make(key.Anisotropy(), mips, key.Filter(), key.Comparison(), key.Clamp(), key.Bias()));
}
} // namespace

// Looks for the image in a fixed order: the surface's own image, then its swap chain, then its
// texture. The index matters only for a swap chain, and the result may be null, so callers have to
// test it.
VKImage* GetSurfaceImage(const RenderSurfaceVK* surface, int imageIndex)
{
    if (surface == nullptr)
        return nullptr;
    if (surface->ownImage != nullptr)
        return surface->ownImage;
    if (surface->swapChain != nullptr)
    {
        const DynamicArray<VKImage*>& images = surface->swapChain->images;
        // The sign is tested before the cast, since -1 as size_t would be a huge index. An index
        // outside the chain gives null instead of a read past the array.
        return imageIndex >= 0 && size_t(imageIndex) < images.Size() ? images[imageIndex] : nullptr;
    }
    VKImage* image = UsableImage(surface->texture);
    // Only the texture path marks the image as used; own images and swap-chain images have
    // returned before this point.
    if (image != nullptr)
        image->MarkUsed();
    return image;
}

// Shared path of the five public uploads. It checks all sizes first, then creates the image,
// attaches it to the texture and records the pixels, so a refused request leaves the texture as it
// was. Here layers counts faces as well as slices: 6 for a cube, 12 for an array of two cubes.
void GfxDeviceVK::UploadTexture(DeviceTextureId id, int dimension, const uint8_t* data, size_t dataSize,
                                VkExtent3D extent, uint32_t layers, int format, int mipCount, int colorSpace)
{
    if (extent.width == 0 || extent.height == 0 || extent.depth == 0 || layers == 0 || mipCount <= 0 ||
        m_ImageManager == nullptr)
        return;
    // A request for more levels than the size allows is cut down: 4x4 with a mipCount of 10 gets 3
    // levels. The byte check, the image and the sampler below all use this reduced count.
    const uint32_t mips = std::min(uint32_t(mipCount), MaxMipCount(extent));
    // 3D textures are never treated as sRGB, whatever colorSpace says. The outcome is kept in
    // texture->colorSpace, from which a later partial update creates its replacement image.
    const bool srgb = colorSpace != 0 && dimension != kVKDimension3D;
    // A format without a usable chain is reported as such, before its size is.
    if (ResolveTextureFormat(format, srgb, 0).format == VK_FORMAT_UNDEFINED)
        return;
    // Every layer's whole mip chain must be there before anything is made.
    const size_t chain = GetEngineChainSize(format, extent, mips);
    // Dividing the given bytes avoids the overflow that multiplying the chain by the layers could
    // cause. With a 100-byte chain and 6 layers, 599 bytes give 99 and are refused, while 600
    // pass. The layers are known to be non-zero from the first check.
    if (data == nullptr || chain == 0 || dataSize / layers < chain)
    {
        char text[160];
        snprintf(text, sizeof(text),
                 "Texture upload refused: %zu bytes given, the mip chain needs %zu bytes per face or slice", dataSize,
                 chain);
        ErrorString(text);
        return;
    }
    // Vulkan allows no buffer-to-image copies inside a render pass, so recording moves outside one
    // first. It has to come before m_CurrentRecorder is read below.
    EnsureRecording(kRecordingSecondaryOutsidePass);
    CriticalSection::AutoLock lock(m_ResourceLock);
    // Has to be asked before SetImage attaches the new image, because after that a first upload
    // could no longer be told from a replacement.
    const bool existing = UsableImage(m_ImageManager->FindTexture(id.m_ID)) != nullptr;
    VKTexture* texture = m_ImageManager->GetTexture(id.m_ID);
    if (texture == nullptr)
        return;
    // A new texture is filled by the upload recording, which runs before the
    // frame's recordings; a replaced one stays in order with the draws before it.
    VKCommandRecorder* recorder = existing ? m_CurrentRecorder : GetUploadRecorder();
    // Receives the format the image was really created with, which can differ from the requested
    // one. Both are stored in the texture, and UploadTextureSubData2D compares them to decide
    // whether incoming pixels need converting.
    int chosen = 0;
    VKImage* image = m_ImageManager->CreateTextureImage(format, srgb, dimension, layers, extent, mips, 0, &chosen);
    // The old image goes once the GPU is done with it.
    texture->SetImage(image);
    texture->format = format;
    texture->chosenFormat = chosen;
    texture->colorSpace = srgb ? 1 : 0;
    if (image == nullptr)
        return;
    texture->sampler = SamplerForMips(*m_ImageManager, *texture, mips);
    if (!UploadTextureData(recorder, m_BufferManager, *image, format, chosen, VKUploadData{data, dataSize, layers}))
    {
        // Nothing was recorded into the image: it is not kept.
        texture->SetImage(nullptr);
        ErrorString("Texture upload refused: the pixels could not be converted into the device's format");
    }
}

void GfxDeviceVK::UploadTexture2D(DeviceTextureId texture, int32_t, const uint8_t* data, size_t dataSize, int32_t width,
                                  int32_t height, int32_t format, int32_t mipCount, uint32_t, int32_t,
                                  int32_t colorSpace)
{
    // The signs are tested before the casts to unsigned: a width of -1 would otherwise become
    // 4294967295. Invalid sizes are ignored without a message.
    if (width > 0 && height > 0)
        UploadTexture(texture, kVKDimension2D, data, dataSize, {uint32_t(width), uint32_t(height), 1}, 1, format,
                      mipCount, colorSpace);
}

void GfxDeviceVK::UploadTextureCube(DeviceTextureId texture, const uint8_t* data, size_t dataSize, size_t,
                                    int32_t width, int32_t format, int32_t mipCount, uint32_t, int32_t colorSpace)
{
    // Faces are square, so width serves for both sides. dataSize has to cover all six faces
    // together, since UploadTexture divides it by the layer count.
    if (width > 0)
        UploadTexture(texture, kVKDimensionCube, data, dataSize, {uint32_t(width), uint32_t(width), 1}, 6, format,
                      mipCount, colorSpace);
}

void GfxDeviceVK::UploadTexture3D(DeviceTextureId texture, const uint8_t* data, size_t dataSize, int32_t width,
                                  int32_t height, int32_t depth, int32_t format, int32_t mipCount, uint32_t)
{
    // Depth goes into the extent and the layer count stays 1, so depth also takes part in the mip
    // count: 16x16x64 can have 7 levels.
    if (width > 0 && height > 0 && depth > 0)
        UploadTexture(texture, kVKDimension3D, data, dataSize, {uint32_t(width), uint32_t(height), uint32_t(depth)}, 1,
                      format, mipCount, 0);
}

void GfxDeviceVK::UploadTexture2DArray(DeviceTextureId texture, const uint8_t* data, size_t elementSize, int32_t width,
                                       int32_t height, int32_t elementCount, int32_t format, int32_t mipCount, uint32_t,
                                       int32_t colorSpace)
{
    // elementSize is the size of one slice with its mips, so the total is the product. Depth stays
    // 1, which keeps the slice count out of the mip calculation.
    if (width > 0 && height > 0 && elementCount > 0)
        UploadTexture(texture, kVKDimension2DArray, data, elementSize * size_t(elementCount),
                      {uint32_t(width), uint32_t(height), 1}, uint32_t(elementCount), format, mipCount, colorSpace);
}

void GfxDeviceVK::UploadTextureCubeArray(DeviceTextureId texture, const uint8_t* data, size_t faceSize, int32_t width,
                                         int32_t elementCount, int32_t format, int32_t mipCount, uint32_t,
                                         int32_t colorSpace)
{
    // faceSize is the size of a single face with its mips. Two cubes therefore mean 12 layers and
    // 12 times faceSize bytes.
    if (width > 0 && elementCount > 0)
        UploadTexture(texture, kVKDimensionCubeArray, data, faceSize * 6 * size_t(elementCount),
                      {uint32_t(width), uint32_t(width), 1}, 6 * uint32_t(elementCount), format, mipCount, colorSpace);
}

// Overwrites a rectangle in one mip level of an existing texture. The pixels are first brought
// into the image's actual format; then the target is chosen: the image itself if the GPU is done
// with it, otherwise a new image or a duplicate. Nothing is created for a texture that has no
// image yet.
void GfxDeviceVK::UploadTextureSubData2D(DeviceTextureId id, const uint8_t* data, size_t dataSize, int32_t mipLevel,
                                         int32_t x, int32_t y, int32_t width, int32_t height, int32_t, int32_t)
{
    if (data == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || mipLevel < 0 || m_ImageManager == nullptr)
        return;
    EnsureRecording(kRecordingSecondaryOutsidePass);
    CriticalSection::AutoLock lock(m_ResourceLock);
    VKTexture* texture = m_ImageManager->FindTexture(id.m_ID);
    VKImage* image = UsableImage(texture);
    if (image == nullptr || texture->format <= 0 || uint32_t(mipLevel) >= image->mips)
        return;
    GfxImageServicesInterface* services = GfxImageServicesSeam().Installed();
    // The region's bytes in the texture's own format, converted when its
    // image holds another one.
    const size_t given = services != nullptr ? services->CalculateImageSize(width, height, texture->format) : 0;
    // A missing service also ends here, because it leaves given at 0. The code below can therefore
    // use services without testing it again.
    if (given == 0 || dataSize < given)
        return;
    // Declared outside the branch because upload only points into it: the bytes have to stay alive
    // until the upload calls at the end of the function.
    std::vector<uint8_t> converted;
    // Holds the computed size instead of dataSize, so surplus bytes from the caller are left out.
    VKUploadData upload{data, given, 1};
    if (texture->chosenFormat != texture->format)
    {
        // Compressed pixels are not converted here. If such a texture got an image of another
        // format, the update is dropped and the image keeps its contents.
        if (services->IsCompressedFormat(texture->format))
            return;
        converted.resize(services->CalculateImageSize(width, height, texture->chosenFormat));
        if (converted.empty() ||
            !services->ConvertPixels(texture->format, data, services->RowBytes(width, texture->format),
                                     texture->chosenFormat, converted.data(),
                                     services->RowBytes(width, texture->chosenFormat), width, height))
            return;
        upload = VKUploadData{converted.data(), converted.size(), 1};
    }
    VKCommandRecorder* recorder = m_CurrentRecorder;
    const VkExtent3D extent = {uint32_t(width), uint32_t(height), 1};
    if (image->GetUsage().IsInFlight())
    {
        // The GPU may still read the image: it is never written. A whole
        // single-mip image is replaced; otherwise a copy takes the update.
        if (x == 0 && y == 0 && extent.width == image->extent.width && extent.height == image->extent.height &&
            image->mips == 1)
        {
            VKImage* fresh = m_ImageManager->CreateTextureImage(texture->chosenFormat, texture->colorSpace != 0,
                                                                kVKDimension2D, 1, image->extent, 1, 0);
            if (fresh == nullptr)
                return;
            // The sampler is held across SetImage and put back afterwards, so the replacement
            // keeps the texture's filter and clamp settings.
            VKSampler* sampler = texture->sampler;
            texture->SetImage(fresh);
            texture->sampler = sampler;
            // The pixels are already in the chosen format, so it is passed as both source and
            // image format.
            UploadTextureData(recorder, m_BufferManager, *fresh, texture->chosenFormat, texture->chosenFormat, upload);
            return;
        }
        // Needed when the update covers only part of the image: a 64x64 patch in a 256x256 texture
        // must leave the other pixels and mips intact. The duplicate goes through the same
        // recorder as the patch, so it comes first in the recording.
        VKImage* copy = DuplicateImage(recorder, m_ImageManager, *image);
        if (copy == nullptr)
            return;
        image->Release(false);
        // Only the image pointer changes; the texture's sampler and formats stay valid because the
        // duplicate stands for the same contents.
        texture->image = copy;
        image = copy;
    }
    UploadImageRegion(recorder, m_BufferManager, *image, upload, uint32_t(mipLevel), {x, y, 0}, extent);
}

void GfxDeviceVK::CopyTexture(DeviceTextureId source, DeviceTextureId destination)
{
    if (m_ImageManager == nullptr)
        return;
    VKImage* from = UsableImage(m_ImageManager->FindTexture(source.m_ID));
    VKImage* to = UsableImage(m_ImageManager->FindTexture(destination.m_ID));
    // Two ids that lead to the same image are also skipped, as there would be nothing to copy.
    if (from == nullptr || to == nullptr || from == to)
        return;
    EnsureRecording(kRecordingSecondaryOutsidePass);
    CopyOrBlitWholeImage(m_CurrentRecorder, *from, *to);
}

void GfxDeviceVK::CopyTextureRegion(DeviceTextureId source, int32_t sourceElement, int32_t sourceMip, int32_t,
                                    int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                                    DeviceTextureId destination, int32_t destinationElement, int32_t destinationMip,
                                    int32_t, int32_t destinationX, int32_t destinationY)
{
    if (m_ImageManager == nullptr || width <= 0 || height <= 0 || sourceMip < 0 || destinationMip < 0)
        return;
    VKImage* from = UsableImage(m_ImageManager->FindTexture(source.m_ID));
    VKImage* to = UsableImage(m_ImageManager->FindTexture(destination.m_ID));
    // Copies within one image are allowed only between different elements. Going from mip 0 to mip
    // 1 of the same element therefore returns without copying.
    if (from == nullptr || to == nullptr || (from == to && sourceElement == destinationElement))
        return;
    EnsureRecording(kRecordingSecondaryOutsidePass);
    CopyOrBlitImageRegion(m_CurrentRecorder, *from, sourceElement, uint32_t(sourceMip), {sourceX, sourceY, 0},
                          {uint32_t(width), uint32_t(height), 1}, *to, destinationElement, uint32_t(destinationMip),
                          {destinationX, destinationY, 0});
}

void GfxDeviceVK::CopyTextureElement(DeviceTextureId source, int32_t sourceElement, int32_t sourceMip,
                                     int32_t sourceMipCount, DeviceTextureId destination, int32_t destinationElement,
                                     int32_t destinationMip, int32_t destinationMipCount)
{
    // The source is looked up only to learn its size. CopyTextureRegion repeats the lookup and
    // makes the remaining checks, including those on the destination.
    VKImage* from = m_ImageManager != nullptr ? UsableImage(m_ImageManager->FindTexture(source.m_ID)) : nullptr;
    if (from == nullptr)
        return;
    CopyTextureRegion(source, sourceElement, sourceMip, sourceMipCount, 0, 0, int32_t(from->extent.width),
                      int32_t(from->extent.height), destination, destinationElement, destinationMip,
                      destinationMipCount, 0, 0);
}

// Blocks the calling thread until the GPU has finished everything recorded so far, which makes
// read-back slow but lets its buffer be read at once.
void GfxDeviceVK::SubmitAndWait()
{
    SubmitCurrentRecordings();
    m_Executor->Submit(AcquireFrameFence(m_Context.device));
    m_Executor->Sync();
    WaitForAllFrames(m_Context.device);
    // The idle wait covers only work the queue has already received, so the executor has to be
    // synced before it.
    vkQueueWaitIdle(m_Context.queues[0]);
    RecycleCompletedFrame();
    // The earlier recordings have been submitted, so a fresh one is opened for the commands that
    // callers record next.
    EnsureRecording(kRecordingSecondaryOutsidePass);
}

// Copies a rectangle of the active colour target into CPU memory. The copy into a buffer is
// recorded, submitted and waited for; then the rows are put in engine order and written in the
// destination's format. Returns false if any stage fails.
bool GfxDeviceVK::ReadbackImage(GfxImageDestination* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t destinationX, int32_t destinationY)
{
    // The whole rectangle has to fit in the destination; it is not clipped. A width of 50 at
    // destinationX 60 in a 100-pixel image needs 110 and is refused.
    if (destination == nullptr || destination->data == nullptr || width <= 0 || height <= 0 || destinationX < 0 ||
        destinationY < 0 || destinationX + width > destination->width || destinationY + height > destination->height)
        return false;
    RenderSurfaceVK* surface = static_cast<RenderSurfaceVK*>(GetActiveRenderColorSurface(0).object);
    if (surface == nullptr || surface->colorSurface == 0)
        return false;
    EnsureRecording(kRecordingSecondaryOutsidePass);
    VKImage* source = GetSurfaceImage(surface, m_CurrentImageIndex);
    if (source == nullptr)
        return false;
    const bool topDown = surface->backBuffer != 0;
    VKBuffer* buffer = ReadRenderTargetRegion(m_CurrentRecorder, *source, m_BufferManager, m_ImageManager, x, y, width,
                                              height, topDown);
    if (buffer == nullptr)
        return false;
    SubmitAndWait();
    const int format = GetReadbackTextureFormat(source->format);
    bool done = false;
    // Mapping has to follow SubmitAndWait, since before that the copy is merely recorded and the
    // buffer does not hold the pixels.
    const uint8_t* mapped = static_cast<const uint8_t*>(buffer->Map(kMemoryMapReadOnly));
    if (mapped != nullptr && format != 0)
    {
        // The engine's rows run from the bottom of the picture.
        const size_t rowBytes = size_t(width) * GetVkFormatInfo(source->format).bytesPerBlock;
        // Collects the rows tightly packed. With topDown and a height of 4, output row 0 comes
        // from mapped row 3 and row 3 from row 0; otherwise the order is unchanged.
        std::vector<uint8_t> flipped(rowBytes * size_t(height));
        for (int row = 0; row < height; ++row)
            memcpy(flipped.data() + size_t(row) * rowBytes,
                   mapped + size_t(topDown ? height - 1 - row : row) * rowBytes, rowBytes);
        GfxImageServicesInterface* services = GfxImageServicesSeam().Installed();
        if (destination->format == format)
        {
            // rowBytes / width gives back the bytes per pixel: a 10-pixel row of 40 bytes makes 4,
            // so a destinationX of 3 starts 12 bytes in. Rows then advance by the destination's
            // own pitch, which may be larger than rowBytes.
            uint8_t* to = destination->data + size_t(destinationY) * size_t(destination->rowBytes) +
                          size_t(destinationX) * (rowBytes / size_t(width));
            for (int row = 0; row < height; ++row)
                memcpy(to + size_t(row) * size_t(destination->rowBytes), flipped.data() + size_t(row) * rowBytes,
                       rowBytes);
            done = true;
        }
        else if (services != nullptr)
        {
            // Here the pixel size is that of the destination format, so the left offset is the
            // byte length of a row destinationX pixels wide.
            uint8_t* to = destination->data + size_t(destinationY) * size_t(destination->rowBytes) +
                          size_t(services->RowBytes(destinationX, destination->format));
            done = services->ConvertPixels(format, flipped.data(), int(rowBytes), destination->format, to,
                                           destination->rowBytes, width, height);
        }
        buffer->Unmap(kMemoryMapReadOnly);
    }
    // Also reached when mapping failed or the format has no engine counterpart, so the buffer is
    // given back on those paths too.
    buffer->Release(false);
    return done;
}

// Describes the caller's memory as a tightly packed image with 4 bytes per pixel and lets
// ReadbackImage fill it. outPixels must hold width * height * 4 bytes, 1228800 for 640x480, and
// receives the bottom row first.
bool GfxDeviceVK::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* outPixels)
{
    if (outPixels == nullptr || width <= 0 || height <= 0)
        return false;
    GfxImageDestination view;
    view.data = outPixels;
    view.width = width;
    view.height = height;
    view.rowBytes = width * 4;
    view.format = 4;
    return ReadbackImage(&view, x, y, width, height, 0, 0);
}

// Copies a region of the active colour target into a render texture. The
// rectangle's rows count from the bottom of the picture: the back buffer
// holds its rows from the top, a render texture (drawn with the projection
// inverted) from the bottom.
void GfxDeviceVKBase::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int32_t x, int32_t y,
                                            int32_t width, int32_t height)
{
    RenderSurfaceVK* target = static_cast<RenderSurfaceVK*>(color.object);
    // The back buffer is refused as a target, so the destination's rows run from the bottom and
    // need no flip.
    if (target == nullptr || target->backBuffer != 0 || width <= 0 || height <= 0 || m_RenderPassManager == nullptr)
        return;
    RenderSurfaceVK* active = static_cast<RenderSurfaceVK*>(GetActiveRenderColorSurface(0).object);
    if (active == nullptr || active == target)
        return;
    EnsureRecording(kRecordingSecondaryOutsidePass);
    VKImage* source = GetSurfaceImage(active, m_CurrentImageIndex);
    VKImage* destination = GetSurfaceImage(target, m_CurrentImageIndex);
    if (source == nullptr || destination == nullptr || m_CurrentRecorder == nullptr)
        return;
    // Turns a bottom-based y into the first row from the top. In a back buffer 1080 high, y 100
    // with height 200 gives 1080 - 100 - 200 = 780.
    const int32_t row = active->backBuffer != 0 ? int32_t(source->extent.height) - y - height : y;
    const VkOffset3D offset = {x, row, 0};
    const VkExtent3D extent = {uint32_t(width), uint32_t(height), 1};
    if (source->samples <= 1)
    {
        CopyOrBlitImageRegion(m_CurrentRecorder, *source, 0, 0, offset, extent, *destination, 0, 0, {0, 0, 0});
        return;
    }
    if (m_ImageManager == nullptr)
        return;
    // Vulkan can't blit a multisampled image, nor copy it to one with fewer samples, so the
    // samples are first resolved into a temporary image. That image is only as large as the
    // rectangle, which is why the second copy starts at 0, 0.
    VKImage* resolved = m_ImageManager->CreateCopyImage(*source, extent, false);
    if (resolved == nullptr)
        return;
    // A resolve needs its destination in a layout that accepts transfer writes, so this transition
    // has to be recorded first.
    resolved->TransitionTo(m_CurrentRecorder, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                           VK_PIPELINE_STAGE_TRANSFER_BIT);
    ResolveImageRegion(m_CurrentRecorder, *source, 0, 0, offset, extent, *resolved, 0, 0, {0, 0, 0});
    CopyOrBlitImageRegion(m_CurrentRecorder, *resolved, 0, 0, {0, 0, 0}, extent, *destination, 0, 0, {0, 0, 0});
    // The commands using the temporary image are recorded but have not run yet, so it is marked as
    // used before it is released.
    resolved->MarkUsed();
    resolved->Release(false);
}
