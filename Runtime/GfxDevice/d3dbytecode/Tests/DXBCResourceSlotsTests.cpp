#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/DXBCContainer.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCResourceSlots.h"

namespace
{
// A compute program declaring t0 raw, t3 3D, t9 structured, u1 typed 2D
// array, u2 structured and u7 raw, s2 comparing and s5 plain, with a
// customised-data block between.
std::vector<uint8_t> DeclaringProgram()
{
    DXBCTokenWriter w(DXBCProgramType::Compute);
    w.DeclareGlobalFlags(0);
    w.DeclareRawResource(0);
    w.DeclareResource(3, DXBCResourceDimension::Texture3D);
    w.DeclareStructuredResource(9, 16);
    w.DeclareTypedUnorderedAccess(1, DXBCResourceDimension::Texture2DArray);
    w.DeclareStructuredUnorderedAccess(2, 8);
    w.DeclareRawUnorderedAccess(7);
    w.DeclareSampler(2, true);
    w.DeclareSampler(5);
    w.DeclareThreadGroup(1, 1, 1);
    w.Instruction(DXBCOpcode::Ret, {});
    std::vector<uint32_t> tokens = w.Finish();
    // A customised-data block of four words (its length in the second).
    const uint32_t custom[] = {53, 4, 0xAAAAAAAA, 0xBBBBBBBB};
    tokens.insert(tokens.begin() + 3, std::begin(custom), std::end(custom));
    tokens[1] = uint32_t(tokens.size());
    DXBCProgramParts parts;
    parts.tokens = &tokens;
    return WriteDXBCProgram(parts);
}
} // namespace

TEST(DXBCResourceSlotsTest, DeclarationsGiveEachRegistersDimension)
{
    const std::vector<uint8_t> program = DeclaringProgram();
    DXBCResourceSlots slots;
    ASSERT_TRUE(ReadDXBCResourceSlots(program.data(), program.size(), slots));
    EXPECT_EQ(slots.views[0], kDXBCRawBuffer);
    EXPECT_EQ(slots.views[3], uint8_t(DXBCResourceDimension::Texture3D));
    EXPECT_EQ(slots.views[9], kDXBCStructuredBuffer);
    EXPECT_EQ(slots.views[1], 0);
    EXPECT_EQ(slots.unordered[1], uint8_t(DXBCResourceDimension::Texture2DArray));
    EXPECT_EQ(slots.unordered[2], kDXBCStructuredBuffer);
    EXPECT_EQ(slots.unordered[7], kDXBCRawBuffer);
    EXPECT_EQ(slots.unordered[0], 0);
    EXPECT_EQ(slots.samplers[2], DXBCSamplerMode::Comparison);
    EXPECT_EQ(slots.samplers[5], DXBCSamplerMode::Default);
    EXPECT_EQ(slots.samplers[0], DXBCSamplerMode::None);
}

TEST(DXBCResourceSlotsTest, DamagedProgramsGiveWhatFitsOrNothing)
{
    std::vector<uint8_t> program = DeclaringProgram();
    DXBCResourceSlots slots;
    EXPECT_FALSE(ReadDXBCResourceSlots(program.data(), 20, slots));
    std::vector<DXBCChunk> chunks;
    ASSERT_TRUE(ReadDXBCContainer(program.data(), program.size(), chunks));
    const DXBCChunk* code = nullptr;
    for (const DXBCChunk& chunk : chunks)
        if (chunk.fourCC == kDXBCShaderModel5)
            code = &chunk;
    ASSERT_NE(code, nullptr);
    const size_t at = size_t(code->data - program.data());
    // A declaration claiming more words than the chunk holds ends the
    // reading before it: t0 and t3 were read, t9 was not.
    program[at + 4 * 3 + 4 * 4 + 4 * 3 + 4 * 4 + 3] = 0x7F;
    ASSERT_TRUE(ReadDXBCResourceSlots(program.data(), program.size(), slots));
    EXPECT_EQ(slots.views[3], uint8_t(DXBCResourceDimension::Texture3D));
    EXPECT_EQ(slots.views[9], 0);
    // A customised-data block of length 0 ends it at once.
    program[at + 4 * 4] = 0;
    ASSERT_TRUE(ReadDXBCResourceSlots(program.data(), program.size(), slots));
    EXPECT_EQ(slots.views[0], 0);
}
