/*
 * Checks the Vulkan format tables and the capability record without a real driver. Two groups of
 * tests exist: plain ones read constant per-format data, and fixture ones install fake entry
 * points that answer from a table held by the fixture. In the second group a test edits the table,
 * calls Fill to have the features and caps read again, and then checks the global caps record or
 * asks which format a request resolves to. The fakes reach the table through one global pointer,
 * which is valid between SetUp and TearDown.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/vulkan/Tests/VKTestSupport.h"
#include "Runtime/GfxDevice/vulkan/VKCaps.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKFormats.h"

namespace
{
// A driver that answers format features from a table the test fills, and
// image-format sample counts of 1 and 4.
struct FakeDeviceTables
{
    // Indexed by the numeric VkFormat value. Entries start at zero, so a format the test does not
    // fill supports nothing.
    VkFormatProperties formats[kVKCoreFormatCount] = {};
    VkPhysicalDeviceProperties properties = {};
    VkPhysicalDeviceFeatures features = {};
    VkPhysicalDeviceMemoryProperties memory = {};
};
// Vulkan entry points are plain function pointers without a user-data argument, so the fakes find
// the running test's tables through this pointer.
FakeDeviceTables* g_Tables = nullptr;

// The lookup uses the raw enum value as the index, so it must only be asked about formats below
// kVKCoreFormatCount.
void FakeFormatProperties(VkPhysicalDevice, VkFormat format, VkFormatProperties* properties)
{
    *properties = g_Tables->formats[format];
}
VkResult FakeImageFormatProperties(VkPhysicalDevice, VkFormat, VkImageType, VkImageTiling, VkImageUsageFlags,
                                   VkImageCreateFlags, VkImageFormatProperties* properties)
{
    *properties = {};
    // The answer is the same for each format and usage, which is why the caps test expects one
    // mask for both depth-stencil and colour.
    properties->sampleCounts = VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_4_BIT;
    return VK_SUCCESS;
}
void FakeProperties(VkPhysicalDevice, VkPhysicalDeviceProperties* properties)
{
    *properties = g_Tables->properties;
}
void FakeFeatures(VkPhysicalDevice, VkPhysicalDeviceFeatures* features)
{
    *features = g_Tables->features;
}
void FakeMemory(VkPhysicalDevice, VkPhysicalDeviceMemoryProperties* memory)
{
    *memory = g_Tables->memory;
}

constexpr VkFormatFeatureFlags kSampled = VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
constexpr VkFormatFeatureFlags kAllColor = VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT |
                                           VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT | VK_FORMAT_FEATURE_BLIT_SRC_BIT |
                                           VK_FORMAT_FEATURE_BLIT_DST_BIT | VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT;

// Injected device properties and format features; everything put back afterwards.
class VulkanTablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be set before anything queries the fakes, because they dereference it without a
        // check.
        g_Tables = &tables;
        using namespace VulkanEntryPoints;
        vkGetPhysicalDeviceFormatProperties = FakeFormatProperties;
        vkGetPhysicalDeviceImageFormatProperties = FakeImageFormatProperties;
        vkGetPhysicalDeviceProperties = FakeProperties;
        vkGetPhysicalDeviceFeatures = FakeFeatures;
        vkGetPhysicalDeviceMemoryProperties = FakeMemory;
        // Plain colour formats sample, render and blit; the usual depth formats attach.
        for (int f = 1; f < kVKCoreFormatCount; ++f)
        {
            // The loop starts at 1 to leave VK_FORMAT_UNDEFINED without features. Rows of a kind
            // other than 0, such as depth formats, are not given colour features here.
            const VkFormatInfo& info = GetVkFormatInfo(VkFormat(f));
            if (info.kind == 0)
                tables.formats[f].optimalTilingFeatures = kAllColor;
        }
        // These are assigned, not merged, so depth formats start without blit support; the blit
        // test adds it where it needs it.
        for (VkFormat f : {VK_FORMAT_D16_UNORM, VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D32_SFLOAT_S8_UINT})
            tables.formats[f].optimalTilingFeatures =
                VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
        tables.properties.apiVersion = VK_MAKE_VERSION(1, 3, 230);
        tables.properties.driverVersion = 1;
        tables.properties.vendorID = 0x10005;
        tables.properties.limits.maxImageDimension2D = 16384;
        tables.memory = {};
        tables.memory.memoryTypeCount = 1;
        // One memory type that is both device-local and host-visible but not host-cached: the caps
        // test expects neither discrete nor host-cached memory from it.
        tables.memory.memoryTypes[0] = {VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                            VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                        0};
        tables.memory.memoryHeapCount = 1;
        // 3 << 29 bytes is 3 * 512 MiB, the 1536 MB the caps tests expect as video memory.
        tables.memory.memoryHeaps[0] = {uint64_t(3) << 29, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
    }
    // After this the fakes must not be called, since they would dereference a null pointer.
    void TearDown() override { g_Tables = nullptr; }

    // Reads the injected tables into the global state under test. Edits to the tables show up in
    // the checks after another call, so tests call it once per configuration.
    void Fill()
    {
        // The features are dropped and read again before the caps, so that caps and format queries
        // both reflect the current tables.
        ResetFormatProperties();
        InitFormatProperties(VK_NULL_HANDLE);
        ReadVulkanCaps(GetGraphicsCaps(), context);
    }

    FakeDeviceTables tables;
    VKContext context;
    // Constructed before SetUp runs and destroyed after TearDown, so these two scopes enclose the
    // whole period in which the entry points and the caps are changed.
    ScopedVulkanEntryPoints m_Table;
    ScopedVulkanGlobals m_Globals;
};

// Compares the raw enum values: VK_COMPONENT_SWIZZLE_IDENTITY, which is 0, does not equal an
// explicit R in the red slot, although both read the same channel.
bool SameMapping(const VkComponentMapping& m, VkComponentSwizzle r, VkComponentSwizzle g, VkComponentSwizzle b,
                 VkComponentSwizzle a)
{
    return m.r == r && m.g == g && m.b == b && m.a == a;
}
} // namespace

TEST(VulkanFormatTableTest, RowsFollowTheFormatDefinitions)
{
    const struct
    {
        VkFormat format;
        // The first three numbers are block width, block height and bytes per block. ASTC 5x4
        // gives 5, 4, 16, and D32_SFLOAT_S8_UINT gives 1, 1, 5: four bytes of depth and one of
        // stencil.
        VkFormatInfo expected;
    } cases[] = {
        {VK_FORMAT_UNDEFINED, {0, 0, 0, 0, 0, 0, 0, 0, {}}},
        {VK_FORMAT_R8_UNORM, {1, 1, 1, 1, 0, 0, 2, 0, {}}},
        {VK_FORMAT_A1R5G5B5_UNORM_PACK16, {1, 1, 2, 4, 0, 0, 2, 0, {}}},
        {VK_FORMAT_B10G11R11_UFLOAT_PACK32, {1, 1, 4, 3, 0, 0, 32, 0, {}}},
        {VK_FORMAT_D32_SFLOAT_S8_UINT, {1, 1, 5, 2, 3, 0, 72, 0, {}}},
        {VK_FORMAT_D24_UNORM_S8_UINT, {1, 1, 4, 2, 3, 0, 10, 0, {}}},
        {VK_FORMAT_BC6H_UFLOAT_BLOCK, {4, 4, 16, 3, 4, 0, 32, 0, {}}},
        {VK_FORMAT_ASTC_5x4_UNORM_BLOCK, {5, 4, 16, 4, 4, 0, 2, 0, {}}},
        {VK_FORMAT_ASTC_12x12_SRGB_BLOCK, {12, 12, 16, 4, 4, 0, 1, 0, {}}},
        {VK_FORMAT_R16G16B16_SSCALED, {1, 1, 6, 3, 0, 0, 0, 0, {}}},
    };
    for (const auto& c : cases)
    {
        const VkFormatInfo& row = GetVkFormatInfo(c.format);
        // Only the first eight bytes are compared, so the last member, written as empty braces in
        // the cases, takes no part.
        EXPECT_EQ(memcmp(&row, &c.expected, 8), 0) << c.format;
    }
    // 184, ASTC 12x12 sRGB, is the last of the contiguous core formats. The next value must give a
    // row with zero bytes per block.
    EXPECT_EQ(GetVkFormatInfo(VkFormat(185)).bytesPerBlock, 0);
    EXPECT_EQ(GetFormatBlockSize(VK_FORMAT_ASTC_10x8_UNORM_BLOCK).width, 10u);
    EXPECT_EQ(GetFormatBlockSize(VK_FORMAT_ASTC_10x8_UNORM_BLOCK).height, 8u);
    EXPECT_EQ(GetFormatAspect(VK_FORMAT_D24_UNORM_S8_UINT),
              VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT));
    EXPECT_EQ(GetFormatAspect(VK_FORMAT_S8_UINT), VkImageAspectFlags(VK_IMAGE_ASPECT_STENCIL_BIT));
    EXPECT_EQ(GetFormatAspect(VK_FORMAT_BC1_RGB_UNORM_BLOCK), VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT));
}

TEST(VulkanFormatTableTest, CopyAlignmentIsTheCommonMultipleOfFourAndTheBlock)
{
    // Each value is the least common multiple of 4 and the block size. A 2-byte texel gives 4, an
    // 8-byte BC1 block 8, a 6-byte texel 12, and the 3 bytes of D16 with S8 also 12, so rounding
    // up to a power of two would not do.
    const struct
    {
        VkFormat format;
        uint32_t alignment;
    } cases[] = {{VK_FORMAT_R8_UNORM, 4},
                 {VK_FORMAT_R5G6B5_UNORM_PACK16, 4},
                 {VK_FORMAT_R8G8B8A8_UNORM, 4},
                 {VK_FORMAT_BC1_RGB_UNORM_BLOCK, 8},
                 {VK_FORMAT_R16G16B16A16_SFLOAT, 8},
                 {VK_FORMAT_BC7_UNORM_BLOCK, 16},
                 {VK_FORMAT_R32G32B32_SFLOAT, 12},
                 {VK_FORMAT_R16G16B16_UNORM, 12},
                 {VK_FORMAT_D16_UNORM_S8_UINT, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(GetCopyAlignment(c.format), c.alignment) << c.format;
}

TEST(VulkanFormatTableTest, TextureAndRenderTextureColumns)
{
    // Format 5 keeps alpha in the first byte. Uploaded as R8G8B8A8, alpha lands in R and red in G,
    // so the swizzle reads red from G, green from B, blue from A and alpha from R.
    const VKTextureFormat five = GetTextureFormatInfo(5, false);
    EXPECT_EQ(five.format, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_TRUE(SameMapping(five.swizzle, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B, VK_COMPONENT_SWIZZLE_A,
                            VK_COMPONENT_SWIZZLE_R));
    EXPECT_EQ(GetTextureFormatInfo(5, true).format, VK_FORMAT_R8G8B8A8_SRGB);
    // No sRGB column: none, and no swizzle for a none format.
    const VKTextureFormat oneSRGB = GetTextureFormatInfo(1, true);
    EXPECT_EQ(oneSRGB.format, VK_FORMAT_UNDEFINED);
    EXPECT_TRUE(SameMapping(oneSRGB.swizzle, VkComponentSwizzle(0), VkComponentSwizzle(0), VkComponentSwizzle(0),
                            VkComponentSwizzle(0)));
    // Indices below and above the table give no format.
    EXPECT_EQ(GetTextureFormatInfo(-3, false).format, VK_FORMAT_UNDEFINED);
    EXPECT_EQ(GetTextureFormatInfo(99, false).format, VK_FORMAT_UNDEFINED);

    ScopedVulkanGlobals globals;
    // Render texture format 1 is the depth target: it takes whatever format the caps hold and
    // ignores the sRGB flag, as the next two checks show.
    GetGraphicsCaps().vk.depthStencilFormat = VK_FORMAT_D32_SFLOAT_S8_UINT;
    EXPECT_EQ(GetRenderTextureVkFormat(1, false), VK_FORMAT_D32_SFLOAT_S8_UINT);
    EXPECT_EQ(GetRenderTextureVkFormat(1, true), VK_FORMAT_D32_SFLOAT_S8_UINT);
    EXPECT_EQ(GetRenderTextureVkFormat(20, true), VK_FORMAT_B8G8R8A8_SRGB);
    EXPECT_EQ(GetRenderTextureVkFormat(7, false), VK_FORMAT_UNDEFINED);
    EXPECT_EQ(GetRenderTextureVkFormat(9, false), VK_FORMAT_UNDEFINED);
    EXPECT_EQ(GetRenderTextureVkFormat(24, false), VK_FORMAT_UNDEFINED);
}

TEST_F(VulkanTablesTest, ResolvingWalksTheFallbackChain)
{
    Fill();
    // Sampling takes format 5 with its swizzle; a colour attachment cannot swizzle and falls to 4.
    VKResolvedTextureFormat sampled = ResolveTextureFormat(5, false, 0);
    EXPECT_EQ(sampled.textureFormat, 5);
    EXPECT_EQ(sampled.format, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_TRUE(SameMapping(sampled.swizzle, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_B, VK_COMPONENT_SWIZZLE_A,
                            VK_COMPONENT_SWIZZLE_R));
    // 7 is transfer source (1), transfer destination (2) and sampled (4), added although the
    // request asked for no usage.
    EXPECT_EQ(sampled.usage, VkImageUsageFlags(7));
    // Vulkan requires identity swizzles on framebuffer attachments, so a format that depends on a
    // swizzle cannot serve here.
    const VKResolvedTextureFormat attachment = ResolveTextureFormat(5, false, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
    EXPECT_EQ(attachment.textureFormat, 4);
    EXPECT_EQ(attachment.swizzle.r, VkComponentSwizzle(0));
    // Transient attachments get no transfer or sampled usage.
    EXPECT_EQ(ResolveTextureFormat(4, false, VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT).usage,
              VkImageUsageFlags(VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT));
    // Format 7 has no sRGB form: format 4 in sRGB.
    const VKResolvedTextureFormat sevenSRGB = ResolveTextureFormat(7, true, 0);
    EXPECT_EQ(sevenSRGB.textureFormat, 4);
    EXPECT_EQ(sevenSRGB.format, VK_FORMAT_R8G8B8A8_SRGB);
    // Format 1 drops the sRGB request.
    const VKResolvedTextureFormat oneSRGB = ResolveTextureFormat(1, true, 0);
    EXPECT_EQ(oneSRGB.format, VK_FORMAT_R8_UNORM);
    EXPECT_FALSE(oneSRGB.srgb);
    // The single channel is alpha: the shader sees zero colour and reads alpha from R.
    EXPECT_TRUE(SameMapping(oneSRGB.swizzle, VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO,
                            VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_R));

    // A driver without BC6H or R16 half floats: 24 falls to 16, then 17.
    tables.formats[VK_FORMAT_BC6H_UFLOAT_BLOCK] = {};
    tables.formats[VK_FORMAT_R16G16_SFLOAT] = {};
    // Not part of the chain from 24; it prepares the format 1 check below.
    tables.formats[VK_FORMAT_R8_UNORM] = {};
    Fill();
    // 16 needs the two-channel half float removed above, while 17 still has its four-channel
    // format.
    EXPECT_EQ(ResolveTextureFormat(24, false, 0).textureFormat, 17);
    // Format 1 without R8 falls back to format 4 in linear.
    EXPECT_EQ(ResolveTextureFormat(1, true, 0).format, VK_FORMAT_R8G8B8A8_UNORM);

    // A chain without a usable format is refused with the warning.
    tables.formats[VK_FORMAT_R16G16B16A16_SFLOAT] = {};
    Fill();
    // Created after Fill, so the messages logged while reading the caps are not captured.
    ConsoleCapture log;
    const VKResolvedTextureFormat refused = ResolveTextureFormat(24, false, 0);
    // Texture format 0 is how a refusal is reported; callers have to test for it.
    EXPECT_EQ(refused.textureFormat, 0);
    EXPECT_EQ(log.Count("Warning: Unsupported format 24 0, will likely crash!\n"), 1u);
    EXPECT_EQ(ResolveTextureFormat(21, false, 0).textureFormat, 0);
    EXPECT_EQ(ResolveTextureFormat(-1, false, 0).textureFormat, 0);
}

TEST_F(VulkanTablesTest, BlitsNeedFeaturesAndMatchingDepthFormats)
{
    tables.formats[VK_FORMAT_D32_SFLOAT].optimalTilingFeatures =
        VK_FORMAT_FEATURE_BLIT_SRC_BIT | VK_FORMAT_FEATURE_BLIT_DST_BIT;
    tables.formats[VK_FORMAT_D16_UNORM].optimalTilingFeatures |=
        VK_FORMAT_FEATURE_BLIT_SRC_BIT | VK_FORMAT_FEATURE_BLIT_DST_BIT;
    // Source only, so the same pair of formats passes in one direction and fails in the other.
    tables.formats[VK_FORMAT_R8G8_UNORM].optimalTilingFeatures = VK_FORMAT_FEATURE_BLIT_SRC_BIT;
    Fill();
    EXPECT_TRUE(CanBlitFormats(VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_B8G8R8A8_UNORM));
    EXPECT_TRUE(CanBlitFormats(VK_FORMAT_R8G8_UNORM, VK_FORMAT_R8G8B8A8_UNORM));
    EXPECT_FALSE(CanBlitFormats(VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8_UNORM));
    EXPECT_TRUE(CanBlitFormats(VK_FORMAT_D32_SFLOAT, VK_FORMAT_D32_SFLOAT));
    // Both formats have the blit features, but Vulkan allows depth blits only between identical
    // formats.
    EXPECT_FALSE(CanBlitFormats(VK_FORMAT_D32_SFLOAT, VK_FORMAT_D16_UNORM));
    EXPECT_FALSE(CanBlitFormats(VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_D16_UNORM));
}

TEST_F(VulkanTablesTest, CapsFromInjectedProperties)
{
    // 0x400000 is 1 << 22, the major version field alone, hence 1.0.0.
    tables.properties.apiVersion = 0x400000;
    tables.properties.driverVersion = 0x12345678;
    tables.properties.vendorID = 0x1234;
    tables.properties.deviceID = 0xab;
    strcpy(tables.properties.deviceName, "Test GPU");
    tables.properties.limits.maxPerStageDescriptorStorageBuffers = 16;
    tables.features.geometryShader = VK_TRUE;
    ConsoleCapture log;
    Fill();
    // A reference to the global record, so the checks after each later Fill see the new values.
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.fixedVersionString, "Vulkan 1.0.0 [0x12345678]");
    EXPECT_EQ(caps.vendorString, "Unknown (ID=1234)");
    EXPECT_EQ(caps.rendererString, "Test GPU");
    EXPECT_EQ(caps.rawVersionString, "0x12345678");
    EXPECT_TRUE(caps.driverVersionString.Empty());
    const std::vector<std::string> lines = {
        "Vulkan API version 1.0.0\n",
        "Vulkan vendor=[Unknown (ID=1234)] id=[1234]\n",
        "Vulkan renderer=[Test GPU] id=[ab]\n",
        "Vulkan device type 0\n",
        "Vulkan driverversion=[0x12345678] uint=[305419896]\n",
    };
    // The whole list is compared, so an extra message or a changed order during Fill fails the
    // test too.
    EXPECT_EQ(log.Messages(), lines);
    // The reported limit of 16 is raised to a floor of 65536. Below, 70000 passes through
    // unchanged, while 0xFFFFFFFF, which would be -1 as a signed int, also ends at the floor.
    EXPECT_EQ(caps.maxRandomWriteTargets, 65536);
    EXPECT_TRUE(caps.vk.hasGeometryShaders);
    EXPECT_FALSE(caps.vk.hasTessellationShaders);
    EXPECT_EQ(caps.vk.physicalDeviceLimits->maxPerStageDescriptorStorageBuffers, 16u);
    EXPECT_EQ(caps.vk.depthStencilFormat, uint32_t(VK_FORMAT_D24_UNORM_S8_UINT));
    // Counts 1 and 4 as engine bits 1 and 4.
    EXPECT_EQ(caps.vk.depthStencilSampleCounts, 0x12u);
    // 0x12 is (1 << 1) | (1 << 4): the bit position is the sample count, unlike Vulkan's flags,
    // where 1 and 4 samples together are 0x5.
    EXPECT_EQ(caps.renderTextureSampleMask[0], 0x12u);
    EXPECT_EQ(caps.vk.noDepthSampleCounts, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(caps.videoMemoryMB, 1536.0f);
    EXPECT_FALSE(caps.vk.discreteMemory);
    EXPECT_FALSE(caps.vk.hostCachedMemory);
    // The default formats answer what their rows do.
    for (int pair : {0, 2})
    {
        // Render texture formats 7 and 9 have no Vulkan format of their own, so their caps are
        // copied from rows 0 and 2.
        const int alias = pair == 0 ? 7 : 9;
        EXPECT_EQ(caps.supportsRenderTextureFormat[alias], caps.supportsRenderTextureFormat[pair]);
        EXPECT_EQ(caps.supportsRandomWriteFormat[alias], caps.supportsRandomWriteFormat[pair]);
        EXPECT_EQ(caps.renderTextureSampleMask[alias], caps.renderTextureSampleMask[pair]);
    }
    EXPECT_TRUE(caps.supportsRenderTextureFormat[7]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[21]);

    tables.properties.limits.maxPerStageDescriptorStorageBuffers = 0xFFFFFFFFu;
    Fill();
    EXPECT_EQ(caps.maxRandomWriteTargets, 65536);
    tables.properties.limits.maxPerStageDescriptorStorageBuffers = 70000;
    Fill();
    EXPECT_EQ(caps.maxRandomWriteTargets, 70000);
}

// Half-float textures and the depth and shadow-map render textures are
// filtered where the half-float format filters with optimal tiling: without
// it a shadow map falls back to point sampling and its comparison is not
// filtered.
TEST_F(VulkanTablesTest, HalfFloatFilteringFollowsTheHalfFloatFormatsOptimalFeatures)
{
    constexpr VkFormatFeatureFlags kLinear = VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT;
    const struct
    {
        VkFormatFeatureFlags optimal;
        VkFormatFeatureFlags linearTiling;
        // The last case offers the filter bit for linear tiling alone, which must not count.
        bool filtered;
    } cases[] = {{kAllColor | kLinear, 0, true}, {kAllColor, 0, false}, {kAllColor, kAllColor | kLinear, false}};
    for (const auto& c : cases)
    {
        tables.formats[VK_FORMAT_R16G16B16A16_SFLOAT].optimalTilingFeatures = c.optimal;
        tables.formats[VK_FORMAT_R16G16B16A16_SFLOAT].linearTilingFeatures = c.linearTiling;
        Fill();
        EXPECT_EQ(GetGraphicsCaps().hasHalfFloatFiltering, c.filtered) << c.optimal << " " << c.linearTiling;
    }
}

TEST_F(VulkanTablesTest, MemoryKindsAndVendorWorkarounds)
{
    tables.memory.memoryHeapCount = 2;
    // A second heap without the device-local flag. It turns discreteMemory on but adds nothing to
    // the video memory, which stays 1536 MB.
    tables.memory.memoryHeaps[1] = {uint64_t(1) << 30, 0};
    tables.memory.memoryTypeCount = 2;
    tables.memory.memoryTypes[1] = {VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_CACHED_BIT, 1};
    tables.properties.vendorID = 0x5143;
    Fill();
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_TRUE(caps.vk.discreteMemory);
    EXPECT_TRUE(caps.vk.hostCachedMemory);
    EXPECT_FLOAT_EQ(caps.videoMemoryMB, 1536.0f);
    EXPECT_EQ(caps.vendorString, "Qualcomm");
    EXPECT_TRUE(caps.vk.recreateCommandPools && caps.vk.readbackThroughCopy && caps.vk.keepFragmentStage);
    EXPECT_TRUE(caps.isTiledGPUFamily);
    EXPECT_FALSE(caps.vk.skipCacheHeaderVersion);
    EXPECT_EQ(caps.vk.pushConstantMode, 0);

    tables.properties.vendorID = 0x4144564E;
    Fill();
    EXPECT_EQ(caps.vendorString, "NVIDIA");
    EXPECT_EQ(caps.vk.pushConstantMode, 2);
    // Fill must also clear the workarounds of the previous vendor, because the same record is
    // filled again.
    EXPECT_FALSE(caps.vk.recreateCommandPools);
    tables.properties.vendorID = 0x13B5;
    Fill();
    EXPECT_EQ(caps.vk.pushConstantMode, 1);
    EXPECT_FLOAT_EQ(caps.vk.projectionEpsilon, 100.0f);
    EXPECT_TRUE(caps.vk.skipCacheHeaderVersion);

    // Without a depth-stencil format the record keeps 0 and says so.
    tables.formats[VK_FORMAT_D24_UNORM_S8_UINT] = {};
    tables.formats[VK_FORMAT_D32_SFLOAT_S8_UINT] = {};
    ConsoleCapture log;
    Fill();
    EXPECT_EQ(caps.vk.depthStencilFormat, 0u);
    EXPECT_EQ(log.Count("Can't find any supported Vulkan depth-stencil format"), 1u);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[1]);
    EXPECT_FALSE(caps.depthTextureHasStencil);
}
