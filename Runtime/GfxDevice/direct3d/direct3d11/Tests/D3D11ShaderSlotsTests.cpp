// The slots the layer's root signatures hold for a shader, read from the
// declarations of programs written with our bytecode writer; whatever
// cannot be read stands for every slot.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11ShaderSlots.h"

namespace
{
// The fields are constants, views, samplers and unordered, in that order. This is both the limit
// handed to the scan and the answer expected for unreadable code. The readable programs below stay
// under it in each field, so a fallback cannot pass for a real count.
constexpr D3D11ShaderSlots kAll = {14, 128, 16, 8};

// A pixel program of the declarations `declare` makes (shader model 5.0
// unless `minor` says otherwise), its tokens passed through `edit`.
std::vector<uint8_t> Program(const std::function<void(DXBCTokenWriter&)>& declare,
                             const std::function<void(std::vector<uint32_t>&)>& edit = {}, uint32_t minor = 0)
{
    DXBCTokenWriter w(DXBCProgramType::Pixel, 5, minor);
    w.DeclareGlobalFlags(0);
    declare(w);
    w.DeclareOutput(0, 0xF);
    w.Instruction(DXBCOpcode::Ret, {});
    std::vector<uint32_t> tokens = w.Finish();
    if (edit)
        edit(tokens);
    // The second token holds the program's length in tokens. It is written again after `edit`, so
    // tokens a test inserts or appends count as part of the program and no case fails merely on a
    // stale length.
    tokens[1] = static_cast<uint32_t>(tokens.size());
    DXBCProgramParts parts;
    parts.tokens = &tokens;
    return WriteDXBCProgram(parts);
}

// Index of the first instruction of an opcode in a token stream.
size_t FindOpcode(const std::vector<uint32_t>& tokens, DXBCOpcode opcode)
{
    // Starts past the version and length tokens and steps by the instruction length in bits 24 to
    // 30. A length of 0 ends the walk, which would otherwise stay on that token for good, so the
    // index returned may then belong to another opcode.
    for (size_t at = 2; at < tokens.size(); at += (tokens[at] >> 24) & 0x7f)
        if ((tokens[at] & 0x7ff) == static_cast<uint32_t>(opcode) || ((tokens[at] >> 24) & 0x7f) == 0)
            return at;
    return tokens.size();
}

void ExpectSlots(const std::vector<uint8_t>& code, D3D11ShaderSlots expected, const char* what)
{
    const D3D11ShaderSlots found = ScanD3D11ShaderSlots(code.data(), code.size(), kAll);
    EXPECT_EQ(found.constants, expected.constants) << what;
    EXPECT_EQ(found.views, expected.views) << what;
    EXPECT_EQ(found.samplers, expected.samplers) << what;
    EXPECT_EQ(found.unordered, expected.unordered) << what;
}
} // namespace

TEST(D3D11ShaderSlotsTest, CountsOnePastTheHighestDeclaredRegisterOfEachKind)
{
    ExpectSlots(Program([](DXBCTokenWriter&) {}), {0, 0, 0, 0}, "no declarations");
    ExpectSlots(Program(
                    [](DXBCTokenWriter& w)
                    {
                        // Registers are declared out of order, so the result has to be the highest
                        // one and not the last or the number declared: buffers 8 and 1 give 9,
                        // views 3, 5 and 1 give 6, sampler 2 gives 3, and unordered-access views
                        // 2, 6 and 4 give 7.
                        w.DeclareConstantBuffer(8, 4);
                        w.DeclareConstantBuffer(1, 1, true);
                        w.DeclareResource(3, DXBCResourceDimension::Texture2D);
                        w.DeclareRawResource(5);
                        w.DeclareStructuredResource(1, 16);
                        w.DeclareSampler(2, true);
                        // Typed, raw and structured unordered-access views.
                        w.DeclareTypedUnorderedAccess(2, DXBCResourceDimension::Texture2D);
                        w.DeclareRawUnorderedAccess(6);
                        w.DeclareStructuredUnorderedAccess(4, 16);
                        w.DeclareTemps(2);
                    }),
                {9, 6, 3, 7}, "every kind");
    // A block of custom data (an immediate constant buffer) is stepped over
    // by its own length.
    ExpectSlots(Program([](DXBCTokenWriter& w) { w.DeclareSampler(0); },
                        [](std::vector<uint32_t>& tokens)
                        {
                            // The second token is the length of the whole block, 4 with its two
                            // header tokens. The payload words have 0 in their length bits, so a
                            // scan that took them for instructions would meet one of no length and
                            // answer kAll.
                            const uint32_t data[] = {53u | (3u << 11), 4, 0x59, 0x59};
                            // The block goes ahead of the sampler declaration, which is therefore
                            // found only if the block is skipped by the right amount.
                            tokens.insert(tokens.begin() + 2, std::begin(data), std::end(data));
                        }),
                {0, 0, 1, 0}, "custom data");
}

TEST(D3D11ShaderSlotsTest, WhatCannotBeReadStandsForEverySlot)
{
    // Unchanged, this program would read as {3, 0, 0, 0}, so an answer of kAll has to come from
    // what each case alters.
    const auto declareBuffer = [](DXBCTokenWriter& w) { w.DeclareConstantBuffer(2, 1); };
    const struct
    {
        const char* what;
        std::vector<uint8_t> code;
    } cases[] = {
        {"shader model 5.1 register ranges", Program(declareBuffer, {}, 1)},
        {"an instruction of no length",
         Program(declareBuffer, [](std::vector<uint32_t>& tokens)
                 { tokens[FindOpcode(tokens, DXBCOpcode::DclConstantBuffer)] &= ~0x7f000000u; })},
        {"an instruction past the stream's end", Program(declareBuffer,
                                                         [](std::vector<uint32_t>& tokens)
                                                         {
                                                             const size_t at = FindOpcode(tokens, DXBCOpcode::Ret);
                                                             // Ret is the last instruction written, so a length
                                                             // of 5 reaches beyond the final token.
                                                             tokens[at] = (tokens[at] & ~0x7f000000u) | (5u << 24);
                                                         })},
        {"a relative register index",
         Program(declareBuffer, [](std::vector<uint32_t>& tokens)
                 { tokens[FindOpcode(tokens, DXBCOpcode::DclConstantBuffer) + 1] |= 2u << 22; })},
        {"custom data running past the end", Program(declareBuffer,
                                                     [](std::vector<uint32_t>& tokens)
                                                     {
                                                         tokens.push_back(53u | (3u << 11));
                                                         // The block claims 100 tokens where two are left.
                                                         tokens.push_back(100);
                                                     })},
    };
    for (const auto& c : cases)
        ExpectSlots(c.code, kAll, c.what);
    // The four magic characters are right and the other 36 bytes are 0, so matching the magic is
    // not enough to be read as a container.
    const uint8_t notContainer[40] = {'D', 'X', 'B', 'X'};
    ExpectSlots(std::vector<uint8_t>(notContainer, notContainer + sizeof(notContainer)), kAll, "no container");
    ExpectSlots({}, kAll, "no bytes");
}
