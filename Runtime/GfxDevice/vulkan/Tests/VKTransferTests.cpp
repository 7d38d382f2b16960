#include <gtest/gtest.h>

#include "Runtime/GfxDevice/vulkan/VKFormats.h"
#include "Runtime/GfxDevice/vulkan/VKTransfer.h"

namespace
{
struct RegionCase
{
    VkFormat format;
    VkExtent3D extent;
    uint32_t layers;
    uint32_t mips;
    uint32_t alignment;
    size_t size;
};
} // namespace

// Staging layouts of whole textures: one region per layer and mip, layer
// after layer, offsets at multiples of lcm(4, bytes per block).
TEST(VulkanUploadRegions, LayersHoldTheirMipChainsAtAlignedOffsets)
{
    const RegionCase cases[] = {
        // 256x256 RGBA8, 9 mips: 4 * (65536 + 16384 + ... + 1).
        {VK_FORMAT_R8G8B8A8_UNORM, {256, 256, 1}, 1, 9, 4, 4 * 87381},
        // BC1: 8-byte blocks, the last mips one block each.
        {VK_FORMAT_BC1_RGB_UNORM_BLOCK, {256, 256, 1}, 1, 9, 8, 8 * (4096 + 1024 + 256 + 64 + 16 + 4 + 1 + 1 + 1)},
        // 3-byte texels: offsets at multiples of 12.
        {VK_FORMAT_R8G8B8_UNORM, {5, 3, 1}, 1, 3, 12, 48 + 12 + 12},
        // A cube of 6 faces, 3 mips each.
        {VK_FORMAT_R8G8B8A8_UNORM, {4, 4, 1}, 6, 3, 4, 6 * (64 + 16 + 4)},
        // 3D: depth halves along the chain.
        {VK_FORMAT_R8G8B8A8_UNORM, {4, 4, 4}, 1, 3, 4, 256 + 32 + 4},
    };
    for (const RegionCase& test : cases)
    {
        SCOPED_TRACE(int(test.format));
        DynamicArray<VkBufferImageCopy> regions(kMemTempAlloc);
        EXPECT_EQ(BuildUploadRegions(test.format, test.extent, test.layers, test.mips, regions), test.size);
        ASSERT_EQ(regions.Size(), size_t(test.layers) * test.mips);
        EXPECT_EQ(GetCopyAlignment(test.format), test.alignment);
        for (size_t i = 0; i < regions.Size(); ++i)
        {
            const VkBufferImageCopy& region = regions[i];
            EXPECT_EQ(region.bufferOffset % test.alignment, 0u) << i;
            // Face-major: every mip of a layer before the next layer.
            EXPECT_EQ(region.imageSubresource.baseArrayLayer, i / test.mips) << i;
            EXPECT_EQ(region.imageSubresource.mipLevel, i % test.mips) << i;
            EXPECT_EQ(region.imageSubresource.layerCount, 1u);
            EXPECT_EQ(region.bufferRowLength, 0u);
            EXPECT_EQ(region.imageExtent.width, std::max(test.extent.width >> (i % test.mips), 1u));
            if (i > 0)
            {
                EXPECT_GT(region.bufferOffset, regions[i - 1].bufferOffset);
            }
        }
    }
}

TEST(VulkanUploadRegions, MipSizesCountWholeBlocks)
{
    EXPECT_EQ(GetMipByteSize(VK_FORMAT_BC1_RGB_UNORM_BLOCK, {6, 6, 1}, 0), 4u * 8u);
    EXPECT_EQ(GetMipByteSize(VK_FORMAT_BC1_RGB_UNORM_BLOCK, {6, 6, 1}, 2), 8u);
    EXPECT_EQ(GetMipByteSize(VK_FORMAT_R8G8B8A8_UNORM, {8, 2, 4}, 2), 2u * 1u * 4u * 1u);
    const VkExtent3D mip = GetMipExtent(VK_FORMAT_BC1_RGB_UNORM_BLOCK, {256, 256, 1}, 8);
    EXPECT_EQ(mip.width, 4u);
    EXPECT_EQ(mip.height, 4u);
}

TEST(VulkanUploadRegions, SixFormatsAreReadBack)
{
    const std::pair<VkFormat, int> cases[] = {
        {VK_FORMAT_R8G8B8A8_UNORM, 4}, {VK_FORMAT_R8G8B8A8_SRGB, 4},        {VK_FORMAT_B8G8R8A8_UNORM, 14},
        {VK_FORMAT_B8G8R8A8_SRGB, 14}, {VK_FORMAT_R16G16B16A16_SFLOAT, 17}, {VK_FORMAT_R32G32B32A32_SFLOAT, 20},
        {VK_FORMAT_R8_UNORM, 0},       {VK_FORMAT_D24_UNORM_S8_UINT, 0},
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(GetReadbackTextureFormat(format), expected) << int(format);
}
