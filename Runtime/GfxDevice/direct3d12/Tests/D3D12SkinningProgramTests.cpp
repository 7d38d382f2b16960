#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/direct3d/bytecode/DXBCContainer.h"
#include "Runtime/GfxDevice/direct3d12/D3D12SkinningPrograms.h"

TEST(D3D12SkinningProgramTest, EachEntryHoldsItsFormatAndBoneProgramWithItsStride)
{
    const GpuSkinningPrograms programs;
    const uint32_t strides[kSkinningFormatCount] = {12, 24, 40, 28};
    for (int variant = 0; variant < kSkinningBoneVariantCount; ++variant)
        for (int format = 0; format < kSkinningFormatCount; ++format)
        {
            const GpuSkinningProgram& entry = programs.GetEntry(4 * variant + format);
            const std::vector<uint8_t> expected = WriteSkinningVertexProgram(format, variant);
            ASSERT_EQ(entry.size, expected.size());
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), entry.bytecode));
            EXPECT_EQ(entry.stride, strides[format]);
            EXPECT_TRUE(DXBCChecksumMatches(entry.bytecode, entry.size));
        }
}

TEST(D3D12SkinningProgramTest, ChannelMasksPickTheFormatAndOthersLogAndTakePositionOnly)
{
    const GpuSkinningPrograms programs;
    struct MaskCase
    {
        uint32_t mask;
        int bones;
        int entry;
        size_t logged;
    };
    const MaskCase cases[] = {
        {1, 1, 0, 0}, {3, 2, 5, 0}, {131, 4, 10, 0}, {129, 2, 7, 0}, {5, 4, 8, 1}, {0x83 | 4, 1, 0, 1},
    };
    for (const MaskCase& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(&programs.Get(c.mask, c.bones), &programs.GetEntry(c.entry)) << c.mask;
        EXPECT_EQ(log.Count("Unsupported vertex format for GPU skinning."), c.logged) << c.mask;
    }
}
