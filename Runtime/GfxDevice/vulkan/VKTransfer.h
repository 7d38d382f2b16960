#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"

class VKBuffer;
class VKBufferManager;
class VKCommandRecorder;
class VKImage;
class VKImageManager;

// Pixels moved between the engine and images: texture uploads through
// staging buffers, image-to-image copies, blits and resolves, the mip chain,
// and reads of images into host-visible buffers. Every helper leaves each
// image in the layout it tracks (an image never used is left in the transfer
// layout it was moved to).

// Bytes given for an upload: the pointer, the byte count and the layers they hold.
struct VKUploadData
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint32_t layers = 1;
};

// The extent of a mip in a format's blocks: each dimension shifted and kept
// at least one block.
VkExtent3D GetMipExtent(VkFormat format, VkExtent3D extent, uint32_t mip);
// Bytes of one mip of the format, depth slices included.
size_t GetMipByteSize(VkFormat format, VkExtent3D extent, uint32_t mip);

// The copy regions of a whole texture, layer-major and mip after mip inside a
// layer, each offset aligned to lcm(4, bytes per block); answers the staging
// size.
size_t BuildUploadRegions(VkFormat format, VkExtent3D extent, uint32_t layers, uint32_t mips,
                          DynamicArray<VkBufferImageCopy>& regions);
// Bytes the engine's data of one layer holds for the format's mip chain; 0
// when the image services cannot tell.
size_t GetEngineChainSize(int textureFormat, VkExtent3D extent, uint32_t mips);

// Fills a new or existing texture image with engine data of textureFormat,
// converted or decompressed into the image's format (chosenFormat, the
// engine format the image was made for). Ends in SHADER_READ_ONLY_OPTIMAL.
bool UploadTextureData(VKCommandRecorder* recorder, VKBufferManager* buffers, VKImage& image, int textureFormat,
                       int chosenFormat, const VKUploadData& data);
// Writes a region of one mip of layer 0 from bytes in the image's format and
// moves the image to SHADER_READ_ONLY_OPTIMAL.
bool UploadImageRegion(VKCommandRecorder* recorder, VKBufferManager* buffers, VKImage& image, const VKUploadData& data,
                       uint32_t mip, VkOffset3D offset, VkExtent3D extent);
// A new image like the source, with its contents; kept in TRANSFER_DST_OPTIMAL.
VKImage* DuplicateImage(VKCommandRecorder* recorder, VKImageManager* images, VKImage& source);

// A layer below 0 stands for every layer.
void CopyImageRegion(VKCommandRecorder* recorder, VKImage& source, int sourceLayer, uint32_t sourceMip,
                     VkOffset3D sourceOffset, VkExtent3D extent, VKImage& destination, int destinationLayer,
                     uint32_t destinationMip, VkOffset3D destinationOffset);
// Copies equal formats, blits formats that allow it; false (nothing recorded) otherwise.
bool CopyOrBlitImageRegion(VKCommandRecorder* recorder, VKImage& source, int sourceLayer, uint32_t sourceMip,
                           VkOffset3D sourceOffset, VkExtent3D extent, VKImage& destination, int destinationLayer,
                           uint32_t destinationMip, VkOffset3D destinationOffset);
void BlitImageRegion(VKCommandRecorder* recorder, VKImage& source, int sourceLayer, uint32_t sourceMip,
                     const VkOffset3D sourceCorners[2], VKImage& destination, int destinationLayer,
                     uint32_t destinationMip, const VkOffset3D destinationCorners[2]);
void ResolveImageMip(VKCommandRecorder* recorder, VKImage& source, VKImage& destination, int layer, uint32_t mip);
void ResolveImageRegion(VKCommandRecorder* recorder, VKImage& source, int sourceLayer, uint32_t sourceMip,
                        VkOffset3D sourceOffset, VkExtent3D extent, VKImage& destination, int destinationLayer,
                        uint32_t destinationMip, VkOffset3D destinationOffset);
// Every mip, every layer; answers the region count recorded.
uint32_t CopyWholeImage(VKCommandRecorder* recorder, VKImage& source, VKImage& destination);
bool CopyOrBlitWholeImage(VKCommandRecorder* recorder, VKImage& source, VKImage& destination);
void GenerateMipsByBlit(VKCommandRecorder* recorder, VKImage& image, int layer);

// A host-visible buffer the region is copied into; null (nothing recorded)
// when no buffer could be made.
VKBuffer* ReadImageRegionToBuffer(VKCommandRecorder* recorder, VKImage& image, VKBufferManager* buffers,
                                  VkOffset3D offset, VkExtent3D extent);
// The region of a render target in engine coordinates (rows counted from the
// bottom of the picture), resolved first when the target is multisampled.
// A top-down target (the back buffer) holds the picture's rows from the top;
// a render texture, drawn with the projection inverted, from the bottom.
VKBuffer* ReadRenderTargetRegion(VKCommandRecorder* recorder, VKImage& image, VKBufferManager* buffers,
                                 VKImageManager* images, int x, int y, int width, int height, bool topDown);
// The engine format of pixels read from an image of the format; 0 for none.
int GetReadbackTextureFormat(VkFormat format);
