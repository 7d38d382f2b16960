#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/vkloader/VKIncludes.h"

// The format tables of the Vulkan device: engine texture and render-texture
// formats to VkFormat, the block layout of every core VkFormat (0 to 184) and
// the driver's features of each, asked once per process.

constexpr int kVKTextureFormatCount = 62;
constexpr int kVKRenderTextureFormatCount = 24;
constexpr int kVKCoreFormatCount = 185;

// Kind bits of a VkFormat.
enum VkFormatKindBits : uint8_t
{
    kVkFormatKindDepth = 1,
    kVkFormatKindStencil = 2,
    kVkFormatKindCompressed = 4,
};

// One row of the VkFormat table; 20 bytes.
struct VkFormatInfo
{
    uint8_t blockWidth;
    uint8_t blockHeight;
    uint8_t bytesPerBlock;
    uint8_t componentCount;
    uint8_t kind;
    uint8_t reserved0;
    // 1 sRGB, 2 UNORM, 4 SNORM, 8 UINT, 16 SINT, 32 UFLOAT, 64 SFLOAT, 128 USCALED, 0 SSCALED.
    uint8_t numericType;
    uint8_t reserved1;
    // The driver's answer, zero until InitFormatProperties.
    VkFormatProperties properties;
};
static_assert(sizeof(VkFormatInfo) == 20, "one table row is 20 bytes");

// The row of a VkFormat; formats outside the core range answer the empty row.
const VkFormatInfo& GetVkFormatInfo(VkFormat format);

// Asks the driver for the features of every core format, once per process.
void InitFormatProperties(VkPhysicalDevice physicalDevice);
// Forgets the driver's answers, so that the next InitFormatProperties asks
// again (tests that fill the table from substitute properties).
void ResetFormatProperties();

struct VKTextureFormat
{
    VkFormat format;
    // All members 0 (identity) when the row has no swizzle.
    VkComponentMapping swizzle;
};

// The sRGB column when srgb is set, else the linear one, with the row's
// swizzle when it has one and the format is not none.
VKTextureFormat GetTextureFormatInfo(int textureFormat, bool srgb);
// Walks the chain from textureFormat to the first format whose VkFormat has
// every required feature bit in the given tiling's features; 0 when none.
// Without allowSwizzle, rows that need a swizzle are passed over.
int FindSupportedTextureFormat(int textureFormat, bool srgb, VkImageTiling tiling, VkFormatFeatureFlags required,
                               bool allowSwizzle);
// Format 1 answers the device's depth-stencil format; 7 and 9 answer none.
VkFormat GetRenderTextureVkFormat(int renderTextureFormat, bool srgb);

struct VKBlockSize
{
    uint32_t width;
    uint32_t height;
};
VKBlockSize GetFormatBlockSize(VkFormat format);
// The alignment of buffer offsets for copies into images of the format: the
// least common multiple of 4 and the bytes per block.
uint32_t GetCopyAlignment(VkFormat format);
// Whether the driver can blit from one format into the other with optimal tiling.
bool CanBlitFormats(VkFormat source, VkFormat destination);
// Depth and stencil aspects from the kind bits, else colour.
VkImageAspectFlags GetFormatAspect(VkFormat format);

// The format in which a texture of engine data is created.
struct VKResolvedTextureFormat
{
    // The chosen engine format; 0 when the texture is refused.
    int textureFormat;
    bool srgb;
    VkImageUsageFlags usage;
    VkFormat format;
    VkComponentMapping swizzle;
};
// Clears sRGB for the formats without an sRGB form, completes the usage and
// walks the fall-back chain; a refused format is reported.
VKResolvedTextureFormat ResolveTextureFormat(int textureFormat, bool srgb, VkImageUsageFlags usage);
