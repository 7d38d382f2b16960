/*
 * Maps texture and render-texture format numbers to Vulkan formats and answers questions about
 * block size, aspect, copy alignment and blitting. Fixed tables hold the mappings and block
 * layouts, while the feature flags in s_FormatInfo stay zero until InitFormatProperties asks the
 * driver. That call must come before ResolveTextureFormat, FindSupportedTextureFormat and
 * CanBlitFormats, because with zero flags a search that requires a feature finds nothing and blits
 * are refused. ResolveTextureFormat joins the parts: it settles sRGB and usage, walks the fallback
 * chain to a format the device can sample, and returns it with its swizzle.
 */
#include "Runtime/GfxDevice/vulkan/VKFormats.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"

using namespace VulkanEntryPoints;

namespace
{
// One texture format's Vulkan equivalents, plus the format to try when the device or the intended
// use rules this one out.
struct TextureFormatRow
{
    // UNDEFINED here means that no Vulkan format matches, so a search passes straight on to next.
    VkFormat linear;
    // UNDEFINED where the table offers no sRGB variant. An sRGB search then skips the row even if
    // its linear format is supported: format 7 (R5G6B5) asked for as sRGB ends at format 4,
    // R8G8B8A8_SRGB.
    VkFormat srgb;
    // Index of the fallback row in the same table; 0 ends the chain.
    int next;
    // Applied when the texture is sampled, to move the stored channels to where shaders expect
    // them. Format 1 keeps its single channel in red and maps it to alpha, so a sample reads (0,
    // 0, 0, red).
    VkComponentMapping swizzle;
};

// All zeros, which is VK_COMPONENT_SWIZZLE_IDENTITY in each channel.
constexpr VkComponentMapping kNoSwizzle = {};

// Takes the sources in the order of the result: the first argument names the stored channel that a
// shader reads as red, the last the one it reads as alpha.
constexpr VkComponentMapping Swizzle(VkComponentSwizzle r, VkComponentSwizzle g, VkComponentSwizzle b,
                                     VkComponentSwizzle a)
{
    return VkComponentMapping{r, g, b, a};
}

// Tells whether a row needs a remap, by looking for a value other than IDENTITY (0). A mapping
// that spells out R, G, B still counts as a swizzle, so format 3 (R, G, B, ONE) is one, and a
// search that forbids swizzles goes past it to format 4.
bool HasSwizzle(const TextureFormatRow& row)
{
    return row.swizzle.r != 0 || row.swizzle.g != 0 || row.swizzle.b != 0 || row.swizzle.a != 0;
}

// Indexed directly by texture format number, so the order of the rows matters and a new row must
// sit at its own number. The next column forms fallback chains: the BC, ETC2 and ASTC colour
// formats with sRGB variants go to format 4 (R8G8B8A8), while 18 goes to 15, then 16, then 17,
// gaining channels at half precision. Changing a next value must not create a loop, as a search
// would then run until its step bound.
const TextureFormatRow kTextureFormats[kVKTextureFormatCount] = {
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, 4, kNoSwizzle}, // 0
    {VK_FORMAT_R8_UNORM, VK_FORMAT_UNDEFINED, 4,
     Swizzle(VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO,
             VK_COMPONENT_SWIZZLE_R)}, // 1
    {VK_FORMAT_R4G4B4A4_UNORM_PACK16, VK_FORMAT_UNDEFINED, 4,
     Swizzle(VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B, VK_COMPONENT_SWIZZLE_A, VK_COMPONENT_SWIZZLE_R)}, // 2
    {VK_FORMAT_R8G8B8_UNORM, VK_FORMAT_R8G8B8_SRGB, 4,
     Swizzle(VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B, VK_COMPONENT_SWIZZLE_ONE)}, // 3
    {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_SRGB, 0, kNoSwizzle},                                          // 4
    {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_SRGB, 4,
     Swizzle(VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B, VK_COMPONENT_SWIZZLE_A, VK_COMPONENT_SWIZZLE_R)}, // 5
    {VK_FORMAT_R32G32B32A32_SFLOAT, VK_FORMAT_UNDEFINED, 20,
     Swizzle(VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B, VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_A)}, // 6
    {VK_FORMAT_R5G6B5_UNORM_PACK16, VK_FORMAT_UNDEFINED, 4, kNoSwizzle},                                       // 7
    {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_UNDEFINED, 4,
     Swizzle(VK_COMPONENT_SWIZZLE_B, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_ONE)}, // 8
    {VK_FORMAT_R16_UNORM, VK_FORMAT_UNDEFINED, 18,
     Swizzle(VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_R)}, // 9
    {VK_FORMAT_BC1_RGB_UNORM_BLOCK, VK_FORMAT_BC1_RGB_SRGB_BLOCK, 4, kNoSwizzle},                              // 10
    {VK_FORMAT_BC2_UNORM_BLOCK, VK_FORMAT_BC2_SRGB_BLOCK, 4, kNoSwizzle},                                      // 11
    {VK_FORMAT_BC3_UNORM_BLOCK, VK_FORMAT_BC3_SRGB_BLOCK, 4, kNoSwizzle},                                      // 12
    {VK_FORMAT_R4G4B4A4_UNORM_PACK16, VK_FORMAT_UNDEFINED, 4, kNoSwizzle},                                     // 13
    {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_SRGB, 4,
     Swizzle(VK_COMPONENT_SWIZZLE_B, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_A)}, // 14
    {VK_FORMAT_R16_SFLOAT, VK_FORMAT_UNDEFINED, 16, kNoSwizzle},                                               // 15
    {VK_FORMAT_R16G16_SFLOAT, VK_FORMAT_UNDEFINED, 17, kNoSwizzle},                                            // 16
    {VK_FORMAT_R16G16B16A16_SFLOAT, VK_FORMAT_UNDEFINED, 0, kNoSwizzle},                                       // 17
    {VK_FORMAT_R32_SFLOAT, VK_FORMAT_UNDEFINED, 15, kNoSwizzle},                                               // 18
    {VK_FORMAT_R32G32_SFLOAT, VK_FORMAT_UNDEFINED, 16, kNoSwizzle},                                            // 19
    {VK_FORMAT_R32G32B32A32_SFLOAT, VK_FORMAT_UNDEFINED, 17, kNoSwizzle},                                      // 20
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, 0, kNoSwizzle},                                                 // 21
    {VK_FORMAT_E5B9G9R9_UFLOAT_PACK32, VK_FORMAT_UNDEFINED, 0, kNoSwizzle},                                    // 22
    {VK_FORMAT_R32G32B32_SFLOAT, VK_FORMAT_UNDEFINED, 20, kNoSwizzle},                                         // 23
    {VK_FORMAT_BC6H_UFLOAT_BLOCK, VK_FORMAT_UNDEFINED, 16, kNoSwizzle},                                        // 24
    {VK_FORMAT_BC7_UNORM_BLOCK, VK_FORMAT_BC7_SRGB_BLOCK, 4, kNoSwizzle},                                      // 25
    {VK_FORMAT_BC4_UNORM_BLOCK, VK_FORMAT_UNDEFINED, 4, kNoSwizzle},                                           // 26
    {VK_FORMAT_BC5_UNORM_BLOCK, VK_FORMAT_UNDEFINED, 4, kNoSwizzle},                                           // 27
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, 4, kNoSwizzle},                                                 // 28
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, 4, kNoSwizzle},                                                 // 29
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, 4, kNoSwizzle},                                                 // 30
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, 4, kNoSwizzle},                                                 // 31
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, 4, kNoSwizzle},                                                 // 32
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, 4, kNoSwizzle},                                                 // 33
    {VK_FORMAT_ETC2_R8G8B8_UNORM_BLOCK, VK_FORMAT_ETC2_R8G8B8_SRGB_BLOCK, 4, kNoSwizzle},                      // 34
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, 4, kNoSwizzle},                                                 // 35
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, 4, kNoSwizzle},                                                 // 36
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, 0, kNoSwizzle},                                                 // 37
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, 0, kNoSwizzle},                                                 // 38
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, 0, kNoSwizzle},                                                 // 39
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, 0, kNoSwizzle},                                                 // 40
    {VK_FORMAT_EAC_R11_UNORM_BLOCK, VK_FORMAT_UNDEFINED, 15, kNoSwizzle},                                      // 41
    {VK_FORMAT_EAC_R11_SNORM_BLOCK, VK_FORMAT_UNDEFINED, 15, kNoSwizzle},                                      // 42
    {VK_FORMAT_EAC_R11G11_UNORM_BLOCK, VK_FORMAT_UNDEFINED, 16, kNoSwizzle},                                   // 43
    {VK_FORMAT_EAC_R11G11_SNORM_BLOCK, VK_FORMAT_UNDEFINED, 16, kNoSwizzle},                                   // 44
    {VK_FORMAT_ETC2_R8G8B8_UNORM_BLOCK, VK_FORMAT_ETC2_R8G8B8_SRGB_BLOCK, 4, kNoSwizzle},                      // 45
    {VK_FORMAT_ETC2_R8G8B8A1_UNORM_BLOCK, VK_FORMAT_ETC2_R8G8B8A1_SRGB_BLOCK, 4, kNoSwizzle},                  // 46
    {VK_FORMAT_ETC2_R8G8B8A8_UNORM_BLOCK, VK_FORMAT_ETC2_R8G8B8A8_SRGB_BLOCK, 4, kNoSwizzle},                  // 47
    {VK_FORMAT_ASTC_4x4_UNORM_BLOCK, VK_FORMAT_ASTC_4x4_SRGB_BLOCK, 4, kNoSwizzle},                            // 48
    {VK_FORMAT_ASTC_5x5_UNORM_BLOCK, VK_FORMAT_ASTC_5x5_SRGB_BLOCK, 4, kNoSwizzle},                            // 49
    {VK_FORMAT_ASTC_6x6_UNORM_BLOCK, VK_FORMAT_ASTC_6x6_SRGB_BLOCK, 4, kNoSwizzle},                            // 50
    {VK_FORMAT_ASTC_8x8_UNORM_BLOCK, VK_FORMAT_ASTC_8x8_SRGB_BLOCK, 4, kNoSwizzle},                            // 51
    {VK_FORMAT_ASTC_10x10_UNORM_BLOCK, VK_FORMAT_ASTC_10x10_SRGB_BLOCK, 4, kNoSwizzle},                        // 52
    {VK_FORMAT_ASTC_12x12_UNORM_BLOCK, VK_FORMAT_ASTC_12x12_SRGB_BLOCK, 4, kNoSwizzle},                        // 53
    {VK_FORMAT_ASTC_4x4_UNORM_BLOCK, VK_FORMAT_ASTC_4x4_SRGB_BLOCK, 4, kNoSwizzle},                            // 54
    {VK_FORMAT_ASTC_5x5_UNORM_BLOCK, VK_FORMAT_ASTC_5x5_SRGB_BLOCK, 4, kNoSwizzle},                            // 55
    {VK_FORMAT_ASTC_6x6_UNORM_BLOCK, VK_FORMAT_ASTC_6x6_SRGB_BLOCK, 4, kNoSwizzle},                            // 56
    {VK_FORMAT_ASTC_8x8_UNORM_BLOCK, VK_FORMAT_ASTC_8x8_SRGB_BLOCK, 4, kNoSwizzle},                            // 57
    {VK_FORMAT_ASTC_10x10_UNORM_BLOCK, VK_FORMAT_ASTC_10x10_SRGB_BLOCK, 4, kNoSwizzle},                        // 58
    {VK_FORMAT_ASTC_12x12_UNORM_BLOCK, VK_FORMAT_ASTC_12x12_SRGB_BLOCK, 4, kNoSwizzle},                        // 59
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, 4, kNoSwizzle},                                                 // 60
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED, 4, kNoSwizzle},                                                 // 61
};

// Unlike a texture row it carries no fallback and no swizzle: a render texture gets exactly this
// format or none.
struct RenderTextureFormatRow
{
    // UNDEFINED marks a number with no Vulkan format in the table.
    VkFormat linear;
    // Repeats the linear format where no separate sRGB format is offered, so that asking for sRGB
    // still yields a usable format instead of UNDEFINED.
    VkFormat srgb;
};

// Indexed by render texture format number. Rows 0 and 20 are the ones whose sRGB format differs
// from the linear one. Row 1 is a placeholder that GetRenderTextureVkFormat never reads, because
// it answers that number from the graphics caps.
const RenderTextureFormatRow kRenderTextureFormats[kVKRenderTextureFormatCount] = {
    {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_SRGB},                      // 0
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED},                               // 1 (the device depth format)
    {VK_FORMAT_R16G16B16A16_SFLOAT, VK_FORMAT_R16G16B16A16_SFLOAT},           // 2
    {VK_FORMAT_D16_UNORM, VK_FORMAT_D16_UNORM},                               // 3
    {VK_FORMAT_R5G6B5_UNORM_PACK16, VK_FORMAT_R5G6B5_UNORM_PACK16},           // 4
    {VK_FORMAT_R4G4B4A4_UNORM_PACK16, VK_FORMAT_R4G4B4A4_UNORM_PACK16},       // 5
    {VK_FORMAT_A1R5G5B5_UNORM_PACK16, VK_FORMAT_A1R5G5B5_UNORM_PACK16},       // 6
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED},                               // 7
    {VK_FORMAT_A2R10G10B10_UNORM_PACK32, VK_FORMAT_A2R10G10B10_UNORM_PACK32}, // 8
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED},                               // 9
    {VK_FORMAT_R16G16B16A16_UNORM, VK_FORMAT_R16G16B16A16_UNORM},             // 10
    {VK_FORMAT_R32G32B32A32_SFLOAT, VK_FORMAT_R32G32B32A32_SFLOAT},           // 11
    {VK_FORMAT_R32G32_SFLOAT, VK_FORMAT_R32G32_SFLOAT},                       // 12
    {VK_FORMAT_R16G16_SFLOAT, VK_FORMAT_R16G16_SFLOAT},                       // 13
    {VK_FORMAT_R32_SFLOAT, VK_FORMAT_R32_SFLOAT},                             // 14
    {VK_FORMAT_R16_SFLOAT, VK_FORMAT_R16_SFLOAT},                             // 15
    {VK_FORMAT_R8_UNORM, VK_FORMAT_R8_UNORM},                                 // 16
    {VK_FORMAT_R32G32B32A32_SINT, VK_FORMAT_R32G32B32A32_SINT},               // 17
    {VK_FORMAT_R32G32_SINT, VK_FORMAT_R32G32_SINT},                           // 18
    {VK_FORMAT_R32_SINT, VK_FORMAT_R32_SINT},                                 // 19
    {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_B8G8R8A8_SRGB},                      // 20
    {VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED},                               // 21
    {VK_FORMAT_B10G11R11_UFLOAT_PACK32, VK_FORMAT_B10G11R11_UFLOAT_PACK32},   // 22
    {VK_FORMAT_R16G16_UNORM, VK_FORMAT_R16G16_UNORM},                         // 23
};

// Block width, block height, bytes per block, components, kind, 0, numeric
// type, 0; the driver's features follow when asked.
VkFormatInfo s_FormatInfo[kVKCoreFormatCount] = {
    {0, 0, 0, 0, 0, 0, 0, 0, {}},    // 0 UNDEFINED
    {1, 1, 1, 2, 0, 0, 2, 0, {}},    // 1 R4G4_UNORM_PACK8
    {1, 1, 2, 4, 0, 0, 2, 0, {}},    // 2 R4G4B4A4_UNORM_PACK16
    {1, 1, 2, 4, 0, 0, 2, 0, {}},    // 3 B4G4R4A4_UNORM_PACK16
    {1, 1, 2, 3, 0, 0, 2, 0, {}},    // 4 R5G6B5_UNORM_PACK16
    {1, 1, 2, 3, 0, 0, 2, 0, {}},    // 5 B5G6R5_UNORM_PACK16
    {1, 1, 2, 4, 0, 0, 2, 0, {}},    // 6 R5G5B5A1_UNORM_PACK16
    {1, 1, 2, 4, 0, 0, 2, 0, {}},    // 7 B5G5R5A1_UNORM_PACK16
    {1, 1, 2, 4, 0, 0, 2, 0, {}},    // 8 A1R5G5B5_UNORM_PACK16
    {1, 1, 1, 1, 0, 0, 2, 0, {}},    // 9 R8_UNORM
    {1, 1, 1, 1, 0, 0, 4, 0, {}},    // 10 R8_SNORM
    {1, 1, 1, 1, 0, 0, 128, 0, {}},  // 11 R8_USCALED
    {1, 1, 1, 1, 0, 0, 0, 0, {}},    // 12 R8_SSCALED
    {1, 1, 1, 1, 0, 0, 8, 0, {}},    // 13 R8_UINT
    {1, 1, 1, 1, 0, 0, 16, 0, {}},   // 14 R8_SINT
    {1, 1, 1, 1, 0, 0, 1, 0, {}},    // 15 R8_SRGB
    {1, 1, 2, 2, 0, 0, 2, 0, {}},    // 16 R8G8_UNORM
    {1, 1, 2, 2, 0, 0, 4, 0, {}},    // 17 R8G8_SNORM
    {1, 1, 2, 2, 0, 0, 128, 0, {}},  // 18 R8G8_USCALED
    {1, 1, 2, 2, 0, 0, 0, 0, {}},    // 19 R8G8_SSCALED
    {1, 1, 2, 2, 0, 0, 8, 0, {}},    // 20 R8G8_UINT
    {1, 1, 2, 2, 0, 0, 16, 0, {}},   // 21 R8G8_SINT
    {1, 1, 2, 2, 0, 0, 1, 0, {}},    // 22 R8G8_SRGB
    {1, 1, 3, 3, 0, 0, 2, 0, {}},    // 23 R8G8B8_UNORM
    {1, 1, 3, 3, 0, 0, 4, 0, {}},    // 24 R8G8B8_SNORM
    {1, 1, 3, 3, 0, 0, 128, 0, {}},  // 25 R8G8B8_USCALED
    {1, 1, 3, 3, 0, 0, 0, 0, {}},    // 26 R8G8B8_SSCALED
    {1, 1, 3, 3, 0, 0, 8, 0, {}},    // 27 R8G8B8_UINT
    {1, 1, 3, 3, 0, 0, 16, 0, {}},   // 28 R8G8B8_SINT
    {1, 1, 3, 3, 0, 0, 1, 0, {}},    // 29 R8G8B8_SRGB
    {1, 1, 3, 3, 0, 0, 2, 0, {}},    // 30 B8G8R8_UNORM
    {1, 1, 3, 3, 0, 0, 4, 0, {}},    // 31 B8G8R8_SNORM
    {1, 1, 3, 3, 0, 0, 128, 0, {}},  // 32 B8G8R8_USCALED
    {1, 1, 3, 3, 0, 0, 0, 0, {}},    // 33 B8G8R8_SSCALED
    {1, 1, 3, 3, 0, 0, 8, 0, {}},    // 34 B8G8R8_UINT
    {1, 1, 3, 3, 0, 0, 16, 0, {}},   // 35 B8G8R8_SINT
    {1, 1, 3, 3, 0, 0, 1, 0, {}},    // 36 B8G8R8_SRGB
    {1, 1, 4, 4, 0, 0, 2, 0, {}},    // 37 R8G8B8A8_UNORM
    {1, 1, 4, 4, 0, 0, 4, 0, {}},    // 38 R8G8B8A8_SNORM
    {1, 1, 4, 4, 0, 0, 128, 0, {}},  // 39 R8G8B8A8_USCALED
    {1, 1, 4, 4, 0, 0, 0, 0, {}},    // 40 R8G8B8A8_SSCALED
    {1, 1, 4, 4, 0, 0, 8, 0, {}},    // 41 R8G8B8A8_UINT
    {1, 1, 4, 4, 0, 0, 16, 0, {}},   // 42 R8G8B8A8_SINT
    {1, 1, 4, 4, 0, 0, 1, 0, {}},    // 43 R8G8B8A8_SRGB
    {1, 1, 4, 4, 0, 0, 2, 0, {}},    // 44 B8G8R8A8_UNORM
    {1, 1, 4, 4, 0, 0, 4, 0, {}},    // 45 B8G8R8A8_SNORM
    {1, 1, 4, 4, 0, 0, 128, 0, {}},  // 46 B8G8R8A8_USCALED
    {1, 1, 4, 4, 0, 0, 0, 0, {}},    // 47 B8G8R8A8_SSCALED
    {1, 1, 4, 4, 0, 0, 8, 0, {}},    // 48 B8G8R8A8_UINT
    {1, 1, 4, 4, 0, 0, 16, 0, {}},   // 49 B8G8R8A8_SINT
    {1, 1, 4, 4, 0, 0, 1, 0, {}},    // 50 B8G8R8A8_SRGB
    {1, 1, 4, 4, 0, 0, 2, 0, {}},    // 51 A8B8G8R8_UNORM_PACK32
    {1, 1, 4, 4, 0, 0, 4, 0, {}},    // 52 A8B8G8R8_SNORM_PACK32
    {1, 1, 4, 4, 0, 0, 128, 0, {}},  // 53 A8B8G8R8_USCALED_PACK32
    {1, 1, 4, 4, 0, 0, 0, 0, {}},    // 54 A8B8G8R8_SSCALED_PACK32
    {1, 1, 4, 4, 0, 0, 8, 0, {}},    // 55 A8B8G8R8_UINT_PACK32
    {1, 1, 4, 4, 0, 0, 16, 0, {}},   // 56 A8B8G8R8_SINT_PACK32
    {1, 1, 4, 4, 0, 0, 1, 0, {}},    // 57 A8B8G8R8_SRGB_PACK32
    {1, 1, 4, 4, 0, 0, 2, 0, {}},    // 58 A2R10G10B10_UNORM_PACK32
    {1, 1, 4, 4, 0, 0, 4, 0, {}},    // 59 A2R10G10B10_SNORM_PACK32
    {1, 1, 4, 4, 0, 0, 128, 0, {}},  // 60 A2R10G10B10_USCALED_PACK32
    {1, 1, 4, 4, 0, 0, 0, 0, {}},    // 61 A2R10G10B10_SSCALED_PACK32
    {1, 1, 4, 4, 0, 0, 8, 0, {}},    // 62 A2R10G10B10_UINT_PACK32
    {1, 1, 4, 4, 0, 0, 16, 0, {}},   // 63 A2R10G10B10_SINT_PACK32
    {1, 1, 4, 4, 0, 0, 2, 0, {}},    // 64 A2B10G10R10_UNORM_PACK32
    {1, 1, 4, 4, 0, 0, 4, 0, {}},    // 65 A2B10G10R10_SNORM_PACK32
    {1, 1, 4, 4, 0, 0, 128, 0, {}},  // 66 A2B10G10R10_USCALED_PACK32
    {1, 1, 4, 4, 0, 0, 0, 0, {}},    // 67 A2B10G10R10_SSCALED_PACK32
    {1, 1, 4, 4, 0, 0, 8, 0, {}},    // 68 A2B10G10R10_UINT_PACK32
    {1, 1, 4, 4, 0, 0, 16, 0, {}},   // 69 A2B10G10R10_SINT_PACK32
    {1, 1, 2, 1, 0, 0, 2, 0, {}},    // 70 R16_UNORM
    {1, 1, 2, 1, 0, 0, 4, 0, {}},    // 71 R16_SNORM
    {1, 1, 2, 1, 0, 0, 128, 0, {}},  // 72 R16_USCALED
    {1, 1, 2, 1, 0, 0, 0, 0, {}},    // 73 R16_SSCALED
    {1, 1, 2, 1, 0, 0, 8, 0, {}},    // 74 R16_UINT
    {1, 1, 2, 1, 0, 0, 16, 0, {}},   // 75 R16_SINT
    {1, 1, 2, 1, 0, 0, 64, 0, {}},   // 76 R16_SFLOAT
    {1, 1, 4, 2, 0, 0, 2, 0, {}},    // 77 R16G16_UNORM
    {1, 1, 4, 2, 0, 0, 4, 0, {}},    // 78 R16G16_SNORM
    {1, 1, 4, 2, 0, 0, 128, 0, {}},  // 79 R16G16_USCALED
    {1, 1, 4, 2, 0, 0, 0, 0, {}},    // 80 R16G16_SSCALED
    {1, 1, 4, 2, 0, 0, 8, 0, {}},    // 81 R16G16_UINT
    {1, 1, 4, 2, 0, 0, 16, 0, {}},   // 82 R16G16_SINT
    {1, 1, 4, 2, 0, 0, 64, 0, {}},   // 83 R16G16_SFLOAT
    {1, 1, 6, 3, 0, 0, 2, 0, {}},    // 84 R16G16B16_UNORM
    {1, 1, 6, 3, 0, 0, 4, 0, {}},    // 85 R16G16B16_SNORM
    {1, 1, 6, 3, 0, 0, 128, 0, {}},  // 86 R16G16B16_USCALED
    {1, 1, 6, 3, 0, 0, 0, 0, {}},    // 87 R16G16B16_SSCALED
    {1, 1, 6, 3, 0, 0, 8, 0, {}},    // 88 R16G16B16_UINT
    {1, 1, 6, 3, 0, 0, 16, 0, {}},   // 89 R16G16B16_SINT
    {1, 1, 6, 3, 0, 0, 64, 0, {}},   // 90 R16G16B16_SFLOAT
    {1, 1, 8, 4, 0, 0, 2, 0, {}},    // 91 R16G16B16A16_UNORM
    {1, 1, 8, 4, 0, 0, 4, 0, {}},    // 92 R16G16B16A16_SNORM
    {1, 1, 8, 4, 0, 0, 128, 0, {}},  // 93 R16G16B16A16_USCALED
    {1, 1, 8, 4, 0, 0, 0, 0, {}},    // 94 R16G16B16A16_SSCALED
    {1, 1, 8, 4, 0, 0, 8, 0, {}},    // 95 R16G16B16A16_UINT
    {1, 1, 8, 4, 0, 0, 16, 0, {}},   // 96 R16G16B16A16_SINT
    {1, 1, 8, 4, 0, 0, 64, 0, {}},   // 97 R16G16B16A16_SFLOAT
    {1, 1, 4, 1, 0, 0, 8, 0, {}},    // 98 R32_UINT
    {1, 1, 4, 1, 0, 0, 16, 0, {}},   // 99 R32_SINT
    {1, 1, 4, 1, 0, 0, 64, 0, {}},   // 100 R32_SFLOAT
    {1, 1, 8, 2, 0, 0, 8, 0, {}},    // 101 R32G32_UINT
    {1, 1, 8, 2, 0, 0, 16, 0, {}},   // 102 R32G32_SINT
    {1, 1, 8, 2, 0, 0, 64, 0, {}},   // 103 R32G32_SFLOAT
    {1, 1, 12, 3, 0, 0, 8, 0, {}},   // 104 R32G32B32_UINT
    {1, 1, 12, 3, 0, 0, 16, 0, {}},  // 105 R32G32B32_SINT
    {1, 1, 12, 3, 0, 0, 64, 0, {}},  // 106 R32G32B32_SFLOAT
    {1, 1, 16, 4, 0, 0, 8, 0, {}},   // 107 R32G32B32A32_UINT
    {1, 1, 16, 4, 0, 0, 16, 0, {}},  // 108 R32G32B32A32_SINT
    {1, 1, 16, 4, 0, 0, 64, 0, {}},  // 109 R32G32B32A32_SFLOAT
    {1, 1, 8, 1, 0, 0, 8, 0, {}},    // 110 R64_UINT
    {1, 1, 8, 1, 0, 0, 16, 0, {}},   // 111 R64_SINT
    {1, 1, 8, 1, 0, 0, 64, 0, {}},   // 112 R64_SFLOAT
    {1, 1, 16, 2, 0, 0, 8, 0, {}},   // 113 R64G64_UINT
    {1, 1, 16, 2, 0, 0, 16, 0, {}},  // 114 R64G64_SINT
    {1, 1, 16, 2, 0, 0, 64, 0, {}},  // 115 R64G64_SFLOAT
    {1, 1, 24, 3, 0, 0, 8, 0, {}},   // 116 R64G64B64_UINT
    {1, 1, 24, 3, 0, 0, 16, 0, {}},  // 117 R64G64B64_SINT
    {1, 1, 24, 3, 0, 0, 64, 0, {}},  // 118 R64G64B64_SFLOAT
    {1, 1, 32, 4, 0, 0, 8, 0, {}},   // 119 R64G64B64A64_UINT
    {1, 1, 32, 4, 0, 0, 16, 0, {}},  // 120 R64G64B64A64_SINT
    {1, 1, 32, 4, 0, 0, 64, 0, {}},  // 121 R64G64B64A64_SFLOAT
    {1, 1, 4, 3, 0, 0, 32, 0, {}},   // 122 B10G11R11_UFLOAT_PACK32
    {1, 1, 4, 3, 0, 0, 32, 0, {}},   // 123 E5B9G9R9_UFLOAT_PACK32
    {1, 1, 2, 1, 1, 0, 2, 0, {}},    // 124 D16_UNORM
    {1, 1, 4, 1, 1, 0, 2, 0, {}},    // 125 X8_D24_UNORM_PACK32
    {1, 1, 4, 1, 1, 0, 64, 0, {}},   // 126 D32_SFLOAT
    {1, 1, 1, 1, 2, 0, 8, 0, {}},    // 127 S8_UINT
    {1, 1, 3, 2, 3, 0, 10, 0, {}},   // 128 D16_UNORM_S8_UINT
    {1, 1, 4, 2, 3, 0, 10, 0, {}},   // 129 D24_UNORM_S8_UINT
    {1, 1, 5, 2, 3, 0, 72, 0, {}},   // 130 D32_SFLOAT_S8_UINT
    {4, 4, 8, 3, 4, 0, 2, 0, {}},    // 131 BC1_RGB_UNORM_BLOCK
    {4, 4, 8, 3, 4, 0, 1, 0, {}},    // 132 BC1_RGB_SRGB_BLOCK
    {4, 4, 8, 4, 4, 0, 2, 0, {}},    // 133 BC1_RGBA_UNORM_BLOCK
    {4, 4, 8, 4, 4, 0, 1, 0, {}},    // 134 BC1_RGBA_SRGB_BLOCK
    {4, 4, 16, 4, 4, 0, 2, 0, {}},   // 135 BC2_UNORM_BLOCK
    {4, 4, 16, 4, 4, 0, 1, 0, {}},   // 136 BC2_SRGB_BLOCK
    {4, 4, 16, 4, 4, 0, 2, 0, {}},   // 137 BC3_UNORM_BLOCK
    {4, 4, 16, 4, 4, 0, 1, 0, {}},   // 138 BC3_SRGB_BLOCK
    {4, 4, 8, 1, 4, 0, 2, 0, {}},    // 139 BC4_UNORM_BLOCK
    {4, 4, 8, 1, 4, 0, 4, 0, {}},    // 140 BC4_SNORM_BLOCK
    {4, 4, 16, 2, 4, 0, 2, 0, {}},   // 141 BC5_UNORM_BLOCK
    {4, 4, 16, 2, 4, 0, 4, 0, {}},   // 142 BC5_SNORM_BLOCK
    {4, 4, 16, 3, 4, 0, 32, 0, {}},  // 143 BC6H_UFLOAT_BLOCK
    {4, 4, 16, 3, 4, 0, 64, 0, {}},  // 144 BC6H_SFLOAT_BLOCK
    {4, 4, 16, 4, 4, 0, 2, 0, {}},   // 145 BC7_UNORM_BLOCK
    {4, 4, 16, 4, 4, 0, 1, 0, {}},   // 146 BC7_SRGB_BLOCK
    {4, 4, 8, 3, 4, 0, 2, 0, {}},    // 147 ETC2_R8G8B8_UNORM_BLOCK
    {4, 4, 8, 3, 4, 0, 1, 0, {}},    // 148 ETC2_R8G8B8_SRGB_BLOCK
    {4, 4, 8, 4, 4, 0, 2, 0, {}},    // 149 ETC2_R8G8B8A1_UNORM_BLOCK
    {4, 4, 8, 4, 4, 0, 1, 0, {}},    // 150 ETC2_R8G8B8A1_SRGB_BLOCK
    {4, 4, 16, 4, 4, 0, 2, 0, {}},   // 151 ETC2_R8G8B8A8_UNORM_BLOCK
    {4, 4, 16, 4, 4, 0, 1, 0, {}},   // 152 ETC2_R8G8B8A8_SRGB_BLOCK
    {4, 4, 8, 1, 4, 0, 2, 0, {}},    // 153 EAC_R11_UNORM_BLOCK
    {4, 4, 8, 1, 4, 0, 4, 0, {}},    // 154 EAC_R11_SNORM_BLOCK
    {4, 4, 16, 2, 4, 0, 2, 0, {}},   // 155 EAC_R11G11_UNORM_BLOCK
    {4, 4, 16, 2, 4, 0, 4, 0, {}},   // 156 EAC_R11G11_SNORM_BLOCK
    {4, 4, 16, 4, 4, 0, 2, 0, {}},   // 157 ASTC_4x4_UNORM_BLOCK
    {4, 4, 16, 4, 4, 0, 1, 0, {}},   // 158 ASTC_4x4_SRGB_BLOCK
    {5, 4, 16, 4, 4, 0, 2, 0, {}},   // 159 ASTC_5x4_UNORM_BLOCK
    {5, 4, 16, 4, 4, 0, 1, 0, {}},   // 160 ASTC_5x4_SRGB_BLOCK
    {5, 5, 16, 4, 4, 0, 2, 0, {}},   // 161 ASTC_5x5_UNORM_BLOCK
    {5, 5, 16, 4, 4, 0, 1, 0, {}},   // 162 ASTC_5x5_SRGB_BLOCK
    {6, 5, 16, 4, 4, 0, 2, 0, {}},   // 163 ASTC_6x5_UNORM_BLOCK
    {6, 5, 16, 4, 4, 0, 1, 0, {}},   // 164 ASTC_6x5_SRGB_BLOCK
    {6, 6, 16, 4, 4, 0, 2, 0, {}},   // 165 ASTC_6x6_UNORM_BLOCK
    {6, 6, 16, 4, 4, 0, 1, 0, {}},   // 166 ASTC_6x6_SRGB_BLOCK
    {8, 5, 16, 4, 4, 0, 2, 0, {}},   // 167 ASTC_8x5_UNORM_BLOCK
    {8, 5, 16, 4, 4, 0, 1, 0, {}},   // 168 ASTC_8x5_SRGB_BLOCK
    {8, 6, 16, 4, 4, 0, 2, 0, {}},   // 169 ASTC_8x6_UNORM_BLOCK
    {8, 6, 16, 4, 4, 0, 1, 0, {}},   // 170 ASTC_8x6_SRGB_BLOCK
    {8, 8, 16, 4, 4, 0, 2, 0, {}},   // 171 ASTC_8x8_UNORM_BLOCK
    {8, 8, 16, 4, 4, 0, 1, 0, {}},   // 172 ASTC_8x8_SRGB_BLOCK
    {10, 5, 16, 4, 4, 0, 2, 0, {}},  // 173 ASTC_10x5_UNORM_BLOCK
    {10, 5, 16, 4, 4, 0, 1, 0, {}},  // 174 ASTC_10x5_SRGB_BLOCK
    {10, 6, 16, 4, 4, 0, 2, 0, {}},  // 175 ASTC_10x6_UNORM_BLOCK
    {10, 6, 16, 4, 4, 0, 1, 0, {}},  // 176 ASTC_10x6_SRGB_BLOCK
    {10, 8, 16, 4, 4, 0, 2, 0, {}},  // 177 ASTC_10x8_UNORM_BLOCK
    {10, 8, 16, 4, 4, 0, 1, 0, {}},  // 178 ASTC_10x8_SRGB_BLOCK
    {10, 10, 16, 4, 4, 0, 2, 0, {}}, // 179 ASTC_10x10_UNORM_BLOCK
    {10, 10, 16, 4, 4, 0, 1, 0, {}}, // 180 ASTC_10x10_SRGB_BLOCK
    {12, 10, 16, 4, 4, 0, 2, 0, {}}, // 181 ASTC_12x10_UNORM_BLOCK
    {12, 10, 16, 4, 4, 0, 1, 0, {}}, // 182 ASTC_12x10_SRGB_BLOCK
    {12, 12, 16, 4, 4, 0, 2, 0, {}}, // 183 ASTC_12x12_UNORM_BLOCK
    {12, 12, 16, 4, 4, 0, 1, 0, {}}, // 184 ASTC_12x12_SRGB_BLOCK
};

// Guards the driver queries: set by InitFormatProperties, cleared by ResetFormatProperties.
bool s_FormatPropertiesFilled = false;
// Stands in for formats beyond the table, such as extension formats, whose enum values start at
// 1000000000. Its zeros mean no block size, no bytes, no kind and no features, and the functions
// below rely on that.
const VkFormatInfo kEmptyFormatInfo = {};

// Gives a valid row for whatever number comes in: negative or too large numbers get row 0, whose
// formats are both UNDEFINED. Callers therefore see an unknown format as one without a Vulkan
// equivalent, not as a read outside the table.
const TextureFormatRow& TextureRow(int textureFormat)
{
    return kTextureFormats[textureFormat >= 0 && textureFormat < kVKTextureFormatCount ? textureFormat : 0];
}

// Returns the features the driver reported for the format in the given tiling. The result is 0
// before InitFormatProperties has run, after a reset, and for formats outside the table.
VkFormatFeatureFlags TilingFeatures(VkFormat format, VkImageTiling tiling)
{
    // The reference points into static storage, so it stays valid, but its contents change when
    // the properties are filled or reset.
    const VkFormatProperties& properties = GetVkFormatInfo(format).properties;
    // Any tiling other than LINEAR is answered with the optimal-tiling features.
    return tiling == VK_IMAGE_TILING_LINEAR ? properties.linearTilingFeatures : properties.optimalTilingFeatures;
}

// The formats without an sRGB form: single-channel, floating-point and EAC formats.
bool HasNoSRGBForm(int textureFormat)
{
    // ResolveTextureFormat drops the sRGB request for these numbers instead of searching with it.
    // Otherwise format 9 would walk 18, 15, 16 and 17, find UNDEFINED in each sRGB column and
    // fail, and format 1 would turn into the four-channel format 4.
    return textureFormat == 1 || textureFormat == 9 || (textureFormat >= 15 && textureFormat <= 20) ||
           textureFormat == 23 || textureFormat == 24 || (textureFormat >= 41 && textureFormat <= 44);
}

// Euclid's algorithm: the pair is replaced by (b, a mod b) until b is 0. For (4, 6) it goes
// through (6, 4), (4, 2) and (2, 0) and returns 2. With b equal to 0 from the start it returns a.
uint32_t GreatestCommonDivisor(uint32_t a, uint32_t b)
{
    while (b != 0)
    {
        const uint32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}
} // namespace

// Looks up the static layout and the driver features of a format. It returns a reference that is
// never null: formats outside the core range share the all-zero entry, so callers have to expect a
// zero block size or byte count.
const VkFormatInfo& GetVkFormatInfo(VkFormat format)
{
    // Compared as a signed int so that a negative value fails the range test too.
    const int index = static_cast<int>(format);
    return index >= 0 && index < kVKCoreFormatCount ? s_FormatInfo[index] : kEmptyFormatInfo;
}

// Asks the driver for the features of the table's formats. Only the first call does the work; a
// later call, even with another physical device, keeps the first device's answers until
// ResetFormatProperties is called. The Vulkan entry points must be loaded by then.
void InitFormatProperties(VkPhysicalDevice physicalDevice)
{
    if (s_FormatPropertiesFilled)
        return;
    // Set before the queries run, so it says that the fill has begun, not that it is complete. The
    // table has no lock, so the fill has to finish before another thread reads the features.
    s_FormatPropertiesFilled = true;
    // Starts at 1 because 0 is VK_FORMAT_UNDEFINED; its features stay zero, so it never passes a
    // test for a required feature.
    for (int format = 1; format < kVKCoreFormatCount; ++format)
        vkGetPhysicalDeviceFormatProperties(physicalDevice, static_cast<VkFormat>(format),
                                            &s_FormatInfo[format].properties);
}

// Forgets the driver's answers, so the next InitFormatProperties queries again, possibly for a
// different physical device. Until then, feature tests behave as if the device supported nothing.
void ResetFormatProperties()
{
    s_FormatPropertiesFilled = false;
    // Only the driver's part is cleared. The block sizes, byte counts and kinds are constants that
    // nothing would fill in again.
    for (VkFormatInfo& info : s_FormatInfo)
        info.properties = VkFormatProperties{};
}

// Plain table lookup: it neither asks whether the device supports the format nor follows the
// fallback chain. Format 5 with sRGB gives R8G8B8A8_SRGB and the swizzle G, B, A, R; format 2 with
// sRGB gives UNDEFINED, as do numbers outside the table.
VKTextureFormat GetTextureFormatInfo(int textureFormat, bool srgb)
{
    const TextureFormatRow& row = TextureRow(textureFormat);
    // Starts with the identity swizzle, which stays in place when there is no format to apply a
    // swizzle to.
    VKTextureFormat result = {srgb ? row.srgb : row.linear, kNoSwizzle};
    if (result.format != VK_FORMAT_UNDEFINED && HasSwizzle(row))
        result.swizzle = row.swizzle;
    return result;
}

// Walks the fallback chain from textureFormat and returns the first format number whose Vulkan
// format has all the required features in the given tiling, or 0 if there is none. With swizzles
// forbidden, format 14 (B, G, R, A) is passed over and sRGB format 4 is tried next, giving
// R8G8B8A8_SRGB if the device supports it.
int FindSupportedTextureFormat(int textureFormat, bool srgb, VkImageTiling tiling, VkFormatFeatureFlags required,
                               bool allowSwizzle)
{
    // Numbers outside the table give the same answer as a chain without a supported format, so
    // callers have a single failure value to check.
    if (textureFormat < 0 || textureFormat >= kVKTextureFormatCount)
        return 0;
    // The chains end at formats 4, 17 or 0; the bound only guards the table.
    for (int steps = 0; textureFormat != 0 && steps < kVKTextureFormatCount; ++steps)
    {
        const TextureFormatRow& row = TextureRow(textureFormat);
        // Stays UNDEFINED when the row needs a swizzle that the caller cannot apply, which makes
        // the test below reject the row.
        VkFormat candidate = VK_FORMAT_UNDEFINED;
        if (allowSwizzle)
            candidate = GetTextureFormatInfo(textureFormat, srgb).format;
        else if (!HasSwizzle(row))
            candidate = srgb ? row.srgb : row.linear;
        // All required bits must be present, not just one of them. The separate UNDEFINED test
        // matters when required is 0, since the feature test would then accept a row without a
        // format.
        if (candidate != VK_FORMAT_UNDEFINED && (TilingFeatures(candidate, tiling) & required) == required)
            return textureFormat;
        // Keeps the caller's sRGB choice: the next row is read from the same column, so a fallback
        // does not change the colour space.
        textureFormat = row.next;
    }
    // Reached when the chain runs out, or at once for format 0. Row 0 has a next of 4, but the
    // loop stops at 0 before following it.
    return 0;
}

// Gives the Vulkan format of a render texture, or UNDEFINED for numbers outside the table and for
// rows without a format. Device support is not tested here.
VkFormat GetRenderTextureVkFormat(int renderTextureFormat, bool srgb)
{
    if (renderTextureFormat < 0 || renderTextureFormat >= kVKRenderTextureFormatCount)
        return VK_FORMAT_UNDEFINED;
    // Depth is not a fixed format: the one recorded in the graphics caps is used, so the caps must
    // be filled in before this is called. The srgb argument has no effect on it.
    if (renderTextureFormat == 1)
        return static_cast<VkFormat>(GetGraphicsCaps().vk.depthStencilFormat);
    const RenderTextureFormatRow& row = kRenderTextureFormats[renderTextureFormat];
    return srgb ? row.srgb : row.linear;
}

// Gives the block's size in pixels: 1 x 1 for uncompressed formats, 4 x 4 for BC7, 8 x 5 for
// ASTC_8x5. UNDEFINED and formats outside the table give 0 x 0, so check before dividing by it.
VKBlockSize GetFormatBlockSize(VkFormat format)
{
    const VkFormatInfo& info = GetVkFormatInfo(format);
    return VKBlockSize{info.blockWidth, info.blockHeight};
}

// Returns the smallest offset step that is a multiple of both 4 and the block's byte count, for
// placing pixel data in a buffer. R8G8B8 (3 bytes) gives 12, R5G6B5 (2 bytes) gives 4, R16G16B16
// (6 bytes) gives 12 and BC7 (16 bytes) gives 16.
uint32_t GetCopyAlignment(VkFormat format)
{
    const uint32_t bytes = GetVkFormatInfo(format).bytesPerBlock;
    // Without a known block size the formula would yield 0, which cannot serve as an alignment, so
    // plain 4-byte alignment is used.
    if (bytes == 0)
        return 4;
    // Least common multiple. The division comes first and is exact, because the divisor divides 4:
    // for 6 bytes it is 4 / 2 * 6 = 12.
    return 4 / GreatestCommonDivisor(4, bytes) * bytes;
}

// Decides whether an image in one format may be blitted to another, with both images in optimal
// tiling. The source and destination features are separate bits, so a pair may be allowed in one
// direction and refused in the other.
bool CanBlitFormats(VkFormat source, VkFormat destination)
{
    if ((TilingFeatures(source, VK_IMAGE_TILING_OPTIMAL) & VK_FORMAT_FEATURE_BLIT_SRC_BIT) == 0 ||
        (TilingFeatures(destination, VK_IMAGE_TILING_OPTIMAL) & VK_FORMAT_FEATURE_BLIT_DST_BIT) == 0)
        return false;
    // Vulkan does not convert between formats when blitting depth or stencil data. As soon as
    // either side has such an aspect, the two formats must be identical.
    const uint8_t depthStencil = kVkFormatKindDepth | kVkFormatKindStencil;
    if (((GetVkFormatInfo(source).kind | GetVkFormatInfo(destination).kind) & depthStencil) != 0)
        return source == destination;
    return true;
}

// Derives the aspect bits for image views, barriers and copies from the format's kind. A combined
// format such as D24_UNORM_S8_UINT yields both the depth and the stencil bit.
VkImageAspectFlags GetFormatAspect(VkFormat format)
{
    const uint8_t kind = GetVkFormatInfo(format).kind;
    VkImageAspectFlags aspect = 0;
    if ((kind & kVkFormatKindDepth) != 0)
        aspect |= VK_IMAGE_ASPECT_DEPTH_BIT;
    if ((kind & kVkFormatKindStencil) != 0)
        aspect |= VK_IMAGE_ASPECT_STENCIL_BIT;
    // Neither bit set means colour. This covers block-compressed formats, and also UNDEFINED and
    // formats outside the table, whose kind is 0.
    return aspect != 0 ? aspect : VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT);
}

// Turns a requested texture format into what the image is really created with. If the device
// cannot sample format 3 (R8G8B8), the result is format 4 with the identity swizzle. The returned
// textureFormat can thus differ from the request, and pixel data laid out for the requested format
// then no longer matches the image.
VKResolvedTextureFormat ResolveTextureFormat(int textureFormat, bool srgb, VkImageUsageFlags usage)
{
    // Filled in as a failure first: format number 0 and UNDEFINED stay unless the search succeeds.
    // The sRGB flag is already the effective one, so format 15 requested as sRGB is reported as
    // linear.
    VKResolvedTextureFormat result = {0, srgb && !HasNoSRGBForm(textureFormat), usage, VK_FORMAT_UNDEFINED, kNoSwizzle};
    const bool transient = (usage & VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT) != 0;
    // Vulkan allows a transient attachment only attachment usages, so transfer and sampling are
    // added to the other images alone.
    if (!transient)
        result.usage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    // Vulkan requires attachment views to have the identity swizzle, so images that are rendered
    // to must use a row that stores its channels in their natural order.
    const bool allowSwizzle =
        (usage & (VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT)) == 0;
    // Passes the effective sRGB flag, not the requested one, so formats without an sRGB form are
    // searched in their linear column.
    const int chosen = FindSupportedTextureFormat(textureFormat, result.srgb, VK_IMAGE_TILING_OPTIMAL,
                                                  VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT, allowSwizzle);
    const VKTextureFormat format = GetTextureFormatInfo(chosen, result.srgb);
    // Both tests agree, since row 0 is UNDEFINED and the search returns other rows only when their
    // format is defined.
    if (chosen == 0 || format.format == VK_FORMAT_UNDEFINED)
    {
        PrintfConsole("Warning: Unsupported format %d %d, will likely crash!\n", textureFormat, result.srgb ? 1 : 0);
        // The failure is reported through the result, not by an error code: callers have to check
        // format for UNDEFINED. The usage bits and the sRGB flag are already adjusted in it.
        return result;
    }
    result.textureFormat = chosen;
    result.format = format.format;
    // A row passed over for its swizzle is never chosen, so the chosen row's
    // swizzle is the one to apply.
    result.swizzle = format.swizzle;
    return result;
}
