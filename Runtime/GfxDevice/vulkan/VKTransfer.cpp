/*
 * Records image uploads, copies, blits, resolves, mip generation and readbacks, and works out the
 * buffer layouts they need. An image carries one tracked layout and access mask for all its
 * subresources, and the code here depends on that. Most operations clamp the region, bring the
 * images from the tracked layout into a transfer layout with EnterTransfer, record the command and
 * return with LeaveTransfer. Uploads and readbacks go through host-visible buffers. Since the work
 * is only recorded, buffers and images are marked used, and a returned buffer holds its data only
 * after the recording has executed.
 */
#include "Runtime/GfxDevice/vulkan/VKTransfer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/VKBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vulkan/VKFormats.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"

namespace
{
// Rounds up, so a partly covered block counts in full: 5 texels in blocks of 4 make 2. A block
// size of 0 counts texels.
uint32_t Blocks(uint32_t texels, uint32_t block)
{
    return block == 0 ? texels : (texels + block - 1) / block;
}

// Uses division rather than a bit mask, so the alignment need not be a power of two: 20 aligned to
// 12 gives 24. An alignment of 0 leaves the value as it is.
size_t AlignUp(size_t value, size_t alignment)
{
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

// Halves each side per mip and stops at 1: 100 x 30 x 1 gives 12 x 3 x 1 at mip 3 and 3 x 1 x 1 at
// mip 5.
VkExtent3D TexelExtent(VkExtent3D extent, uint32_t mip)
{
    return {std::max(extent.width >> mip, 1u), std::max(extent.height >> mip, 1u), std::max(extent.depth >> mip, 1u)};
}

// The aspect copies of the image use: depth alone for depth-stencil images.
VkImageAspectFlags CopyAspect(const VKImage& image)
{
    // Stencil is thus left out of the copies, blits and resolves that take their aspect from here.
    if ((image.aspect & VK_IMAGE_ASPECT_DEPTH_BIT) != 0)
        return VK_IMAGE_ASPECT_DEPTH_BIT;
    return image.aspect != 0 ? image.aspect : VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT);
}

// A negative layer selects all layers. So does a 3D image, whose slices are chosen by the z offset
// and not by an array layer. Otherwise one layer is taken, limited to the last: layer 9 of a
// 6-layer image becomes 5.
VkImageSubresourceLayers Subresource(const VKImage& image, int layer, uint32_t mip)
{
    const bool all = layer < 0 || image.dimension == kVKDimension3D;
    return {CopyAspect(image), mip, all ? 0u : uint32_t(std::min<int>(layer, int(image.layers) - 1)),
            all ? image.layers : 1u};
}

// Moves a subresource (a layer below 0: every layer; a mip below 0: every
// mip) from the tracked layout into a transfer layout. An image never used
// has nothing to keep: all of it goes to the transfer layout and stays.
void EnterTransfer(VKCommandRecorder* recorder, VKImage& image, VkImageLayout transfer, int layer, int mip)
{
    if (image.layout == VK_IMAGE_LAYOUT_UNDEFINED)
    {
        // The barrier covers the whole image even if one mip was asked for. The single tracked
        // layout could not describe an image with one mip in the transfer layout and the rest
        // undefined.
        image.access = ImageBarrier(recorder, image, 0, VK_IMAGE_LAYOUT_UNDEFINED, transfer,
                                    VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, -1, -1, -1);
        image.layout = transfer;
        return;
    }
    // The tracked layout is deliberately not updated on this path: LeaveTransfer reads it to know
    // where to return to.
    ImageBarrier(recorder, image, image.access, image.layout, transfer, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                 VK_PIPELINE_STAGE_TRANSFER_BIT, layer, layer, mip);
}

// Back to the tracked layout; later work of any stage waits for the transfer.
void LeaveTransfer(VKCommandRecorder* recorder, VKImage& image, VkImageLayout transfer, int layer, int mip)
{
    // After the first use of an image the tracked layout is the transfer layout itself. Old and
    // new layout are then equal, and the barrier merely makes later work wait for the transfer.
    image.access = ImageBarrier(recorder, image, GetLayoutAccess(transfer), transfer, image.layout,
                                VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, layer, layer, mip);
}

// Turns a subresource back into the layer argument of the barriers: the index for a single layer,
// -1 for several.
int SubresourceLayer(const VkImageSubresourceLayers& subresource)
{
    return subresource.layerCount == 1 ? int(subresource.baseArrayLayer) : -1;
}

// The part of [offset, offset + extent) inside a mip; false when nothing is left.
bool ClampToMip(const VKImage& image, uint32_t mip, VkOffset3D& offset, VkExtent3D& extent)
{
    // The offset must already lie inside the mip; it is checked, not moved. Only the extent
    // shrinks: at offset 60 in a mip 64 wide, a width of 16 becomes 4.
    if (mip >= image.mips || offset.x < 0 || offset.y < 0 || offset.z < 0)
        return false;
    const VkExtent3D size = TexelExtent(image.extent, mip);
    if (uint32_t(offset.x) >= size.width || uint32_t(offset.y) >= size.height || uint32_t(offset.z) >= size.depth)
        return false;
    extent.width = std::min(extent.width, size.width - uint32_t(offset.x));
    extent.height = std::min(extent.height, size.height - uint32_t(offset.y));
    // A depth of 0 counts as 1, so callers with flat regions may leave it unset. A width or height
    // of 0 makes the result false.
    extent.depth = std::min(std::max(extent.depth, 1u), size.depth - uint32_t(offset.z));
    return extent.width > 0 && extent.height > 0;
}

// A copy, blit or resolve region between one subresource of each image (the
// layer count the smaller of the two): the images move into their transfer
// layouts, record(region) records the command, and they move back.
template <class Region, class Record>
void RecordImageRegion(VKCommandRecorder* recorder, VKImage& source, int sourceLayer, uint32_t sourceMip,
                       VKImage& destination, int destinationLayer, uint32_t destinationMip, Region& region,
                       Record record)
{
    // Both sides must have the same layer count, so the smaller one wins: six layers against one
    // copies one, starting at the base layer of each side.
    region.srcSubresource = Subresource(source, sourceLayer, sourceMip);
    region.dstSubresource = Subresource(destination, destinationLayer, destinationMip);
    region.dstSubresource.layerCount = region.srcSubresource.layerCount =
        std::min(region.srcSubresource.layerCount, region.dstSubresource.layerCount);
    // Taken after the counts were made equal, so that the barriers cover the layers the command
    // touches.
    const int srcLayer = SubresourceLayer(region.srcSubresource), dstLayer = SubresourceLayer(region.dstSubresource);
    EnterTransfer(recorder, source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, srcLayer, int(sourceMip));
    EnterTransfer(recorder, destination, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, dstLayer, int(destinationMip));
    // The region is complete at this point, and both images are in the layouts that the recorded
    // command names.
    record(region);
    LeaveTransfer(recorder, destination, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, dstLayer, int(destinationMip));
    LeaveTransfer(recorder, source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, srcLayer, int(sourceMip));
    source.MarkUsed();
    destination.MarkUsed();
}

// A same-size region (a copy's or a resolve's), both sides clamped to their
// mips first; false when nothing of it is left.
template <class Region, class Record>
bool RecordSameSizeRegion(VKCommandRecorder* recorder, VKImage& source, int sourceLayer, uint32_t sourceMip,
                          VkOffset3D sourceOffset, VkExtent3D extent, VKImage& destination, int destinationLayer,
                          uint32_t destinationMip, VkOffset3D destinationOffset, Record record)
{
    // The extent is a local copy that both checks narrow in turn. If 32 texels are asked for, the
    // source has 20 left and the destination 12, then 12 are copied.
    if (recorder == nullptr || !ClampToMip(source, sourceMip, sourceOffset, extent) ||
        !ClampToMip(destination, destinationMip, destinationOffset, extent))
        return false;
    Region region = {};
    region.srcOffset = sourceOffset;
    region.dstOffset = destinationOffset;
    region.extent = extent;
    RecordImageRegion(recorder, source, sourceLayer, sourceMip, destination, destinationLayer, destinationMip, region,
                      record);
    return true;
}

// Takes two corners per side, so the regions may differ in size and the blit scales. Corners are
// passed on unclamped; callers see to it that they lie inside their mips.
void BlitRegion(VKCommandRecorder* recorder, VKImage& source, int sourceLayer, uint32_t sourceMip,
                const VkOffset3D sourceCorners[2], VKImage& destination, int destinationLayer, uint32_t destinationMip,
                const VkOffset3D destinationCorners[2], VkFilter filter)
{
    VkImageBlit region = {};
    region.srcOffsets[0] = sourceCorners[0];
    region.srcOffsets[1] = sourceCorners[1];
    region.dstOffsets[0] = destinationCorners[0];
    region.dstOffsets[1] = destinationCorners[1];
    // Depth and integer formats only blit unfiltered.
    const VkFormatFeatureFlags features = GetVkFormatInfo(source.format).properties.optimalTilingFeatures;
    // The caller's filter is a request. The source format decides, because filtering happens when
    // the source is read.
    if ((features & VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT) == 0 ||
        (GetVkFormatInfo(source.format).kind & (kVkFormatKindDepth | kVkFormatKindStencil)) != 0)
        filter = VK_FILTER_NEAREST;
    RecordImageRegion(recorder, source, sourceLayer, sourceMip, destination, destinationLayer, destinationMip, region,
                      [&](const VkImageBlit& blit)
                      {
                          recorder->BlitImage(source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, destination.image,
                                              VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, filter);
                      });
}
} // namespace

// Pads small mips to one block: with 4 x 4 blocks, mip 3 of a 16 x 16 image has 2 x 2 texels but
// gives 4 x 4 here. Larger sizes are not rounded to whole blocks; Blocks does that when bytes are
// counted. Depth is not padded.
VkExtent3D GetMipExtent(VkFormat format, VkExtent3D extent, uint32_t mip)
{
    const VKBlockSize block = GetFormatBlockSize(format);
    const VkExtent3D texels = TexelExtent(extent, mip);
    return {std::max(texels.width, std::max(block.width, 1u)), std::max(texels.height, std::max(block.height, 1u)),
            texels.depth};
}

// Bytes of one mip of one layer, with its depth slices. With 4 x 4 blocks of 16 bytes, 10 x 6
// texels take 3 * 2 blocks, so 96 bytes per slice.
size_t GetMipByteSize(VkFormat format, VkExtent3D extent, uint32_t mip)
{
    const VkFormatInfo& info = GetVkFormatInfo(format);
    const VkExtent3D size = GetMipExtent(format, extent, mip);
    return size_t(Blocks(size.width, info.blockWidth)) * Blocks(size.height, info.blockHeight) * info.bytesPerBlock *
           size.depth;
}

// Lays the image out in a buffer layer by layer, with the mips of a layer from large to small;
// UploadTextureData expects its source in the same order. Offsets are aligned: with an alignment
// of 16, a first mip of 100 bytes puts the second at 112. The result is the buffer size needed.
// Row length and image height stay 0, which tells Vulkan that rows are tightly packed.
size_t BuildUploadRegions(VkFormat format, VkExtent3D extent, uint32_t layers, uint32_t mips,
                          DynamicArray<VkBufferImageCopy>& regions)
{
    const size_t alignment = GetCopyAlignment(format);
    // A region of a buffer copy may name one aspect only, so a depth-stencil format uploads its
    // depth.
    const VkImageAspectFlags aspect = GetFormatAspect(format) & VK_IMAGE_ASPECT_DEPTH_BIT
                                          ? VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT)
                                          : GetFormatAspect(format);
    size_t offset = 0;
    regions.Clear();
    regions.Reserve(size_t(layers) * mips);
    for (uint32_t layer = 0; layer < layers; ++layer)
        for (uint32_t mip = 0; mip < mips; ++mip)
        {
            offset = AlignUp(offset, alignment);
            VkBufferImageCopy region = {};
            region.bufferOffset = offset;
            region.imageSubresource = {aspect, mip, layer, 1};
            // The texels of the mip; its bytes are counted in whole blocks.
            region.imageExtent = TexelExtent(extent, mip);
            regions.PushBack(region);
            offset += GetMipByteSize(format, extent, mip);
        }
    return AlignUp(offset, alignment);
}

// Size of one layer's mips in the engine's format, packed without the alignment gaps that
// BuildUploadRegions leaves. Gives 0 when no image services are installed.
size_t GetEngineChainSize(int textureFormat, VkExtent3D extent, uint32_t mips)
{
    GfxImageServicesInterface* services = GfxImageServicesSeam().Installed();
    if (services == nullptr)
        return 0;
    size_t chain = 0;
    for (uint32_t mip = 0; mip < mips; ++mip)
    {
        const VkExtent3D size = TexelExtent(extent, mip);
        chain += size_t(services->CalculateImageSize(int(size.width), int(size.height), textureFormat)) * size.depth;
    }
    return chain;
}

// Fills a staging buffer with the whole image, converting where the formats differ, and then
// records one copy for all layers and mips. Nothing is recorded unless every region was filled, so
// after a failure the image keeps its contents and its tracked layout.
bool UploadTextureData(VKCommandRecorder* recorder, VKBufferManager* buffers, VKImage& image, int textureFormat,
                       int chosenFormat, const VKUploadData& data)
{
    GfxImageServicesInterface* services = GfxImageServicesSeam().Installed();
    if (recorder == nullptr || buffers == nullptr || data.data == nullptr || services == nullptr)
        return false;
    DynamicArray<VkBufferImageCopy> regions(kMemTempAlloc);
    const size_t size = BuildUploadRegions(image.format, image.extent, image.layers, image.mips, regions);
    VKBuffer* staging =
        buffers->CreateBuffer(uint32_t(size), VK_BUFFER_USAGE_TRANSFER_SRC_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    if (staging == nullptr)
        return false;
    uint8_t* mapped = static_cast<uint8_t*>(staging->Map(kMemoryMapWriteOnly));
    if (mapped == nullptr)
    {
        staging->Release(false);
        return false;
    }
    // Equal formats are copied as bytes. Different ones are decompressed if the source is
    // compressed, and otherwise converted row by row using the row sizes of both formats.
    const bool convert = chosenFormat != textureFormat;
    const bool decompress = convert && services->IsCompressedFormat(textureFormat);
    const uint8_t* source = data.data;
    const uint8_t* end = data.data + data.size;
    bool ok = true;
    for (const VkBufferImageCopy& region : regions)
    {
        const uint32_t mip = region.imageSubresource.mipLevel;
        const VkExtent3D texels = region.imageExtent;
        // The source is measured in the engine's format and the destination in the image's, so the
        // two sides advance by different amounts.
        const size_t slice = services->CalculateImageSize(int(texels.width), int(texels.height), textureFormat);
        const size_t sourceBytes = slice * texels.depth;
        const size_t destinationBytes = GetMipByteSize(image.format, image.extent, mip);
        uint8_t* destination = mapped + region.bufferOffset;
        // Data that ends too early abandons the upload as a whole instead of leaving some mips
        // unfilled. Bytes beyond the last region are ignored.
        if (source + sourceBytes > end)
        {
            ok = false;
            break;
        }
        // Slices lie one after another on both sides, but their sizes can differ, so each side has
        // its own step.
        const size_t destinationSlice = destinationBytes / std::max(texels.depth, 1u);
        for (uint32_t z = 0; z < texels.depth; ++z)
        {
            const uint8_t* from = source + slice * z;
            uint8_t* to = destination + destinationSlice * z;
            // The smaller size limits the copy, so neither the source slice is overread nor the
            // destination slice overrun. A failed conversion below does not end the loop, but it
            // does keep the copy from being recorded.
            if (!convert)
                memcpy(to, from, std::min(slice, destinationSlice));
            else if (decompress)
                ok &=
                    services->Decompress(textureFormat, chosenFormat, int(texels.width), int(texels.height), from, to);
            else
                ok &= services->ConvertPixels(textureFormat, from, services->RowBytes(int(texels.width), textureFormat),
                                              chosenFormat, to, services->RowBytes(int(texels.width), chosenFormat),
                                              int(texels.width), int(texels.height));
        }
        // The source is packed tightly; only the staging side follows the aligned offsets of the
        // regions.
        source += sourceBytes;
    }
    // In memory that is not coherent the device sees host writes only after a flush, which has to
    // come while the memory is still mapped.
    if ((staging->memoryFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) == 0)
        staging->Flush();
    staging->Unmap(kMemoryMapWriteOnly);
    if (ok)
    {
        // The whole image is written: what it held before is not kept.
        const VkImageLayout from = image.layout;
        // A first use has no earlier work to wait for, hence the top of the pipe; otherwise
        // earlier graphics work must finish with the image first.
        ImageBarrier(recorder, image, image.access, from, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                     from == VK_IMAGE_LAYOUT_UNDEFINED ? VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT
                                                       : VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                     VK_PIPELINE_STAGE_TRANSFER_BIT, -1, -1, -1);
        recorder->CopyBufferToImage(staging->buffer, image.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                    uint32_t(regions.Size()), regions.Data());
        // Whatever layout the image had before, it ends up readable by shaders, and the tracked
        // state is updated to match.
        image.access = ImageBarrier(recorder, image, VK_ACCESS_TRANSFER_WRITE_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                    VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, -1, -1, -1);
        image.layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
        staging->MarkUsed();
        image.MarkUsed();
    }
    // The recorded copy runs after this function has let go of the buffer, which is why MarkUsed
    // comes before Release.
    staging->Release(false);
    return ok;
}

bool UploadImageRegion(VKCommandRecorder* recorder, VKBufferManager* buffers, VKImage& image, const VKUploadData& data,
                       uint32_t mip, VkOffset3D offset, VkExtent3D extent)
{
    if (recorder == nullptr || buffers == nullptr || data.data == nullptr || data.size == 0)
        return false;
    // Narrows the region to the mip before anything is created, so a region that lies outside
    // costs no staging buffer.
    if (!ClampToMip(image, mip, offset, extent))
        return false;
    const size_t size = data.size * std::max(data.layers, 1u);
    VKBuffer* staging =
        buffers->CreateBuffer(uint32_t(size), VK_BUFFER_USAGE_TRANSFER_SRC_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    if (staging == nullptr)
        return false;
    // When the staging buffer cannot be filled, the function leaves before the first barrier, and
    // the image's state is untouched.
    if (!staging->Update(data.data, uint32_t(size), 0, nullptr, nullptr))
    {
        staging->Release(false);
        return false;
    }
    if ((staging->memoryFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) == 0)
        staging->Flush();
    // The whole image is moved, not just the mip, because the transition at the end also works on
    // the single tracked layout.
    EnterTransfer(recorder, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, -1, -1);
    VkBufferImageCopy region = {};
    region.imageSubresource = {CopyAspect(image), mip, 0, 1};
    region.imageOffset = offset;
    region.imageExtent = extent;
    recorder->CopyBufferToImage(staging->buffer, image.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    staging->MarkUsed();
    staging->Release(false);
    // If the tracked layout is already the transfer layout, as after a first use, there is nothing
    // to return to, and the transition below starts from there.
    if (image.layout != VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL)
        LeaveTransfer(recorder, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, -1, -1);
    image.TransitionTo(recorder, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                       VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    image.MarkUsed();
    return true;
}

// Creates an image with the source's parameters and records a copy of its contents. The new image
// is not released here, so it is the caller's to release; null means that it could not be created.
VKImage* DuplicateImage(VKCommandRecorder* recorder, VKImageManager* images, VKImage& source)
{
    if (recorder == nullptr || images == nullptr)
        return nullptr;
    VKImage* copy = images->CreateImage(source.dimension, source.layers, source.extent, source.format, source.mips,
                                        source.usage, source.samples, source.linearTiling, source.viewFormat);
    if (copy == nullptr)
        return nullptr;
    // The views follow the source's component mapping and storage format, so the duplicate can be
    // bound in the same way.
    copy->CreateViews(source.components, source.storageViewFormat);
    CopyWholeImage(recorder, source, *copy);
    return copy;
}

// Records nothing, and reports nothing, when clamping leaves no texels.
void CopyImageRegion(VKCommandRecorder* recorder, VKImage& source, int sourceLayer, uint32_t sourceMip,
                     VkOffset3D sourceOffset, VkExtent3D extent, VKImage& destination, int destinationLayer,
                     uint32_t destinationMip, VkOffset3D destinationOffset)
{
    RecordSameSizeRegion<VkImageCopy>(recorder, source, sourceLayer, sourceMip, sourceOffset, extent, destination,
                                      destinationLayer, destinationMip, destinationOffset,
                                      [&](const VkImageCopy& region)
                                      {
                                          recorder->CopyImage(source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                                              destination.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                                              1, &region);
                                      });
}

// Blits only when the formats differ, because a plain copy moves bits without converting them.
// With equal formats, true says that the copy path was taken, not that texels were left after
// clamping.
bool CopyOrBlitImageRegion(VKCommandRecorder* recorder, VKImage& source, int sourceLayer, uint32_t sourceMip,
                           VkOffset3D sourceOffset, VkExtent3D extent, VKImage& destination, int destinationLayer,
                           uint32_t destinationMip, VkOffset3D destinationOffset)
{
    if (source.format == destination.format)
    {
        CopyImageRegion(recorder, source, sourceLayer, sourceMip, sourceOffset, extent, destination, destinationLayer,
                        destinationMip, destinationOffset);
        return true;
    }
    if (!CanBlitFormats(source.format, destination.format) || recorder == nullptr ||
        !ClampToMip(source, sourceMip, sourceOffset, extent) ||
        !ClampToMip(destination, destinationMip, destinationOffset, extent))
        return false;
    // A blit wants two opposite corners instead of offset and extent: offset 8, 0, 0 with extent
    // 16 x 16 x 1 has its far corner at 24, 16, 1. Both boxes have the same size, so nearest
    // filtering takes the texels one to one.
    const VkOffset3D from[2] = {sourceOffset,
                                {sourceOffset.x + int32_t(extent.width), sourceOffset.y + int32_t(extent.height),
                                 sourceOffset.z + int32_t(extent.depth)}};
    const VkOffset3D to[2] = {destinationOffset,
                              {destinationOffset.x + int32_t(extent.width),
                               destinationOffset.y + int32_t(extent.height),
                               destinationOffset.z + int32_t(extent.depth)}};
    BlitRegion(recorder, source, sourceLayer, sourceMip, from, destination, destinationLayer, destinationMip, to,
               VK_FILTER_NEAREST);
    return true;
}

// Scales between boxes of different size, with linear filtering where the source format allows it.
// Only the recorder and the mip indices are checked here; the corners and the pair of formats must
// suit a blit.
void BlitImageRegion(VKCommandRecorder* recorder, VKImage& source, int sourceLayer, uint32_t sourceMip,
                     const VkOffset3D sourceCorners[2], VKImage& destination, int destinationLayer,
                     uint32_t destinationMip, const VkOffset3D destinationCorners[2])
{
    if (recorder == nullptr || sourceMip >= source.mips || destinationMip >= destination.mips)
        return;
    BlitRegion(recorder, source, sourceLayer, sourceMip, sourceCorners, destination, destinationLayer, destinationMip,
               destinationCorners, VK_FILTER_LINEAR);
}

// Vulkan requires a multisampled source and a single-sampled destination for this command. As with
// a copy, a region clamped to nothing records nothing.
void ResolveImageRegion(VKCommandRecorder* recorder, VKImage& source, int sourceLayer, uint32_t sourceMip,
                        VkOffset3D sourceOffset, VkExtent3D extent, VKImage& destination, int destinationLayer,
                        uint32_t destinationMip, VkOffset3D destinationOffset)
{
    RecordSameSizeRegion<VkImageResolve>(recorder, source, sourceLayer, sourceMip, sourceOffset, extent, destination,
                                         destinationLayer, destinationMip, destinationOffset,
                                         [&](const VkImageResolve& region)
                                         {
                                             recorder->ResolveImage(source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                                                    destination.image,
                                                                    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
                                         });
}

// Resolves a full mip to the same layer and mip of the destination. The size is the source's and
// is then clamped to the destination.
void ResolveImageMip(VKCommandRecorder* recorder, VKImage& source, VKImage& destination, int layer, uint32_t mip)
{
    ResolveImageRegion(recorder, source, layer, mip, {0, 0, 0}, TexelExtent(source.extent, mip), destination, layer,
                       mip, {0, 0, 0});
}

// Copies the part that both images share and returns the number of mips. With 10 mips against 7 it
// copies 7, and in each mip the smaller width, height and depth count. Nothing is scaled, so a
// larger destination keeps its remaining texels.
uint32_t CopyWholeImage(VKCommandRecorder* recorder, VKImage& source, VKImage& destination)
{
    if (recorder == nullptr)
        return 0;
    const uint32_t mips = std::min(source.mips, destination.mips);
    const uint32_t layers = std::min(source.layers, destination.layers);
    DynamicArray<VkImageCopy> regions(kMemTempAlloc);
    regions.Reserve(mips);
    for (uint32_t mip = 0; mip < mips; ++mip)
    {
        VkImageCopy region = {};
        region.srcSubresource = {CopyAspect(source), mip, 0, layers};
        region.dstSubresource = {CopyAspect(destination), mip, 0, layers};
        const VkExtent3D a = TexelExtent(source.extent, mip), b = TexelExtent(destination.extent, mip);
        region.extent = {std::min(a.width, b.width), std::min(a.height, b.height), std::min(a.depth, b.depth)};
        regions.PushBack(region);
    }
    // The barriers cover both images entirely, including mips and layers that are not copied, so
    // the tracked layouts hold for the whole image again afterwards.
    EnterTransfer(recorder, source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, -1, -1);
    EnterTransfer(recorder, destination, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, -1, -1);
    recorder->CopyImage(source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, destination.image,
                        VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, mips, regions.Data());
    LeaveTransfer(recorder, destination, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, -1, -1);
    LeaveTransfer(recorder, source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, -1, -1);
    source.MarkUsed();
    destination.MarkUsed();
    return mips;
}

// The two paths treat different sizes differently: equal formats copy the common part, while
// different formats stretch each source mip over the full destination mip.
bool CopyOrBlitWholeImage(VKCommandRecorder* recorder, VKImage& source, VKImage& destination)
{
    if (source.format == destination.format)
        return CopyWholeImage(recorder, source, destination) > 0;
    if (recorder == nullptr || !CanBlitFormats(source.format, destination.format))
        return false;
    const uint32_t mips = std::min(source.mips, destination.mips);
    for (uint32_t mip = 0; mip < mips; ++mip)
    {
        const VkExtent3D a = TexelExtent(source.extent, mip), b = TexelExtent(destination.extent, mip);
        const VkOffset3D from[2] = {{0, 0, 0}, {int32_t(a.width), int32_t(a.height), int32_t(a.depth)}};
        const VkOffset3D to[2] = {{0, 0, 0}, {int32_t(b.width), int32_t(b.height), int32_t(b.depth)}};
        // Layer -1 blits all layers in one command. The images enter and leave their transfer
        // layouts again for each mip.
        BlitRegion(recorder, source, -1, mip, from, destination, -1, mip, to, VK_FILTER_NEAREST);
    }
    return true;
}

// Builds each mip from the one above, so 8 x 8 gives 4 x 4, then 2 x 2 and 1 x 1. Mip 0 must hold
// its contents beforehand. A negative layer handles all layers. Images with one mip, and formats
// that cannot be blitted to themselves, are left alone.
void GenerateMipsByBlit(VKCommandRecorder* recorder, VKImage& image, int layer)
{
    if (recorder == nullptr || image.mips < 2 || !CanBlitFormats(image.format, image.format))
        return;
    const bool undefined = image.layout == VK_IMAGE_LAYOUT_UNDEFINED;
    // The general layout allows reading and writing, so neighbouring mips of one image can be
    // source and destination without changing layouts at each step. An undefined image is moved as
    // a whole, since its tracked layout changes below.
    ImageBarrier(recorder, image, image.access, image.layout, VK_IMAGE_LAYOUT_GENERAL,
                 undefined ? VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT : VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                 VK_PIPELINE_STAGE_TRANSFER_BIT, undefined ? -1 : layer, undefined ? -1 : layer, -1);
    const bool linear = (GetVkFormatInfo(image.format).properties.optimalTilingFeatures &
                         VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT) != 0 &&
                        (GetVkFormatInfo(image.format).kind & (kVkFormatKindDepth | kVkFormatKindStencil)) == 0;
    for (uint32_t level = 1; level < image.mips; ++level)
    {
        const VkExtent3D a = TexelExtent(image.extent, level - 1), b = TexelExtent(image.extent, level);
        VkImageBlit region = {};
        region.srcSubresource = Subresource(image, layer, level - 1);
        region.dstSubresource = Subresource(image, layer, level);
        // The near corners stay at zero from the initialisation, so each blit covers both mips in
        // full.
        region.srcOffsets[1] = {int32_t(a.width), int32_t(a.height), int32_t(a.depth)};
        region.dstOffsets[1] = {int32_t(b.width), int32_t(b.height), int32_t(b.depth)};
        recorder->BlitImage(image.image, VK_IMAGE_LAYOUT_GENERAL, image.image, VK_IMAGE_LAYOUT_GENERAL, 1, &region,
                            linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST);
        // The next level reads the one just written.
        ImageBarrier(recorder, image, VK_ACCESS_TRANSFER_WRITE_BIT, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_GENERAL,
                     VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, layer, layer, int(level));
    }
    // An image cannot be moved back into the undefined layout, so one that started there stays in
    // the general layout and is tracked as such.
    if (undefined)
    {
        image.layout = VK_IMAGE_LAYOUT_GENERAL;
        image.access = GetLayoutAccess(VK_IMAGE_LAYOUT_GENERAL);
    }
    else
        image.access = ImageBarrier(recorder, image, GetLayoutAccess(VK_IMAGE_LAYOUT_GENERAL), VK_IMAGE_LAYOUT_GENERAL,
                                    image.layout, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                                    layer, layer, -1);
    image.MarkUsed();
}

// Reads from mip 0 of layer 0. The buffer is sized for the clamped region, tightly packed: 10 x 5
// texels of 4 bytes take 200 bytes. The caller receives the buffer and has to let the recording
// complete before reading it.
VKBuffer* ReadImageRegionToBuffer(VKCommandRecorder* recorder, VKImage& image, VKBufferManager* buffers,
                                  VkOffset3D offset, VkExtent3D extent)
{
    if (recorder == nullptr || buffers == nullptr || !ClampToMip(image, 0, offset, extent))
        return nullptr;
    const VkFormatInfo& info = GetVkFormatInfo(image.format);
    const size_t size = size_t(Blocks(extent.height, info.blockHeight)) * Blocks(extent.width, info.blockWidth) *
                        info.bytesPerBlock * extent.depth;
    VKBuffer* buffer =
        size == 0 ? nullptr
                  : buffers->CreateBuffer(uint32_t(size), VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                          VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (buffer == nullptr)
        return nullptr;
    EnterTransfer(recorder, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, 0, 0);
    VkBufferImageCopy region = {};
    region.imageSubresource = {CopyAspect(image), 0, 0, 1};
    region.imageOffset = offset;
    region.imageExtent = extent;
    recorder->CopyImageToBuffer(image.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer->buffer, 1, &region);
    buffer->MarkUsed();
    // Skipped when the image is tracked in the transfer source layout, be it from a first use or
    // from earlier.
    if (image.layout != VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL)
        LeaveTransfer(recorder, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, 0, 0);
    // The host reads the buffer once the recording has completed.
    VkBufferMemoryBarrier barrier = {};
    // Coherent memory still needs this dependency; coherence only spares the host the explicit
    // invalidate.
    barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.buffer = buffer->buffer;
    barrier.size = VK_WHOLE_SIZE;
    recorder->BufferBarriers(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 1, &barrier);
    image.MarkUsed();
    return buffer;
}

// Reads a rectangle of mip 0, layer 0, through up to two temporary images: one to resolve
// multisampling, one to bring the rectangle to the origin. Returns null when the rectangle is
// empty or begins outside the image, or when a needed image or buffer cannot be created.
VKBuffer* ReadRenderTargetRegion(VKCommandRecorder* recorder, VKImage& image, VKBufferManager* buffers,
                                 VKImageManager* images, int x, int y, int width, int height, bool topDown)
{
    if (recorder == nullptr || image.image == VK_NULL_HANDLE || width <= 0 || height <= 0)
        return nullptr;
    image.MarkUsed();
    VKImage* source = &image;
    VKImage* resolved = nullptr;
    if (image.samples > 1)
    {
        // A multisampled image cannot be copied to a buffer, so it is resolved into a temporary
        // first and the rest of the function reads from that.
        resolved = images != nullptr
                       ? images->CreateCopyImage(image, {image.extent.width, image.extent.height, 1}, false)
                       : nullptr;
        if (resolved == nullptr)
            return nullptr;
        resolved->TransitionTo(recorder, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                               VK_PIPELINE_STAGE_TRANSFER_BIT);
        ResolveImageMip(recorder, image, *resolved, 0, 0);
        resolved->MarkUsed();
        source = resolved;
    }
    // With topDown the row is counted from the opposite edge: in an image 100 high, y 10 with
    // height 20 starts at row 70.
    const VkOffset3D offset = {x, topDown ? int32_t(source->extent.height) - y - height : y, 0};
    const VkExtent3D extent = {uint32_t(width), uint32_t(height), 1};
    VKBuffer* buffer = nullptr;
    // With this capability set, a rectangle away from the origin is first copied to an image of
    // its own size and read from 0, 0. If that image cannot be created, the result is null; the
    // direct read is not tried.
    if (GetGraphicsCaps().vk.readbackThroughCopy && (offset.x != 0 || offset.y != 0) && images != nullptr)
    {
        VKImage* region = images->CreateImage(kVKDimension2D, 1, extent, source->format, 1,
                                              VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT, 1,
                                              false, VK_FORMAT_UNDEFINED);
        if (region != nullptr)
        {
            region->TransitionTo(recorder, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                 VK_PIPELINE_STAGE_TRANSFER_BIT);
            CopyImageRegion(recorder, *source, 0, 0, offset, extent, *region, 0, 0, {0, 0, 0});
            buffer = ReadImageRegionToBuffer(recorder, *region, buffers, {0, 0, 0}, extent);
            region->MarkUsed();
            // Both temporaries are released only after the commands that read them have been
            // recorded.
            region->Release(false);
        }
    }
    else
        buffer = ReadImageRegionToBuffer(recorder, *source, buffers, offset, extent);
    if (resolved != nullptr)
        resolved->Release(false);
    return buffer;
}

// The UNORM and SRGB forms share a result because their bytes are laid out alike. Formats outside
// the list give 0, so callers must be ready for that value.
int GetReadbackTextureFormat(VkFormat format)
{
    switch (format)
    {
    case VK_FORMAT_R8G8B8A8_UNORM:
    case VK_FORMAT_R8G8B8A8_SRGB:
        return 4;
    case VK_FORMAT_B8G8R8A8_UNORM:
    case VK_FORMAT_B8G8R8A8_SRGB:
        return 14;
    case VK_FORMAT_R16G16B16A16_SFLOAT:
        return 17;
    case VK_FORMAT_R32G32B32A32_SFLOAT:
        return 20;
    default:
        return 0;
    }
}
