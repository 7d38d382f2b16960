/*
 * Builds small shader blobs in memory, passes them to CreateD3D12GpuProgram and checks both the
 * program that comes back and the messages it logged. Each blob is a six-byte head followed by a
 * shader container, and the bad ones are made by damaging a good one. The log checks need their
 * LogCapture alive before the program is created. An unknown type gives null, while damaged bytes
 * still give a program, only an empty one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12GpuProgram.h"

namespace
{
// A blob of the pass-through vertex program with the given counts.
std::vector<uint8_t> Blob(uint8_t srvs, uint8_t cbvs, uint8_t samplers, uint8_t uavs = 0, uint8_t geometry = 0)
{
    // Byte 0 is the version, and the counts follow in this fixed order. The container therefore
    // starts at offset 6, which the tests below use as a literal.
    std::vector<uint8_t> blob = {1, srvs, cbvs, samplers, uavs, geometry};
    const std::vector<uint8_t> program = WritePassThroughVertexProgram();
    blob.insert(blob.end(), program.begin(), program.end());
    return blob;
}

// Takes ownership of the raw pointer. The default tier 3 accepts even counts of 255, so tests
// about other things get no binding messages.
std::unique_ptr<D3D12GpuProgram> Create(int32_t type, const std::vector<uint8_t>& blob, uint32_t tier = 3)
{
    return std::unique_ptr<D3D12GpuProgram>(CreateD3D12GpuProgram(type, blob.data(), blob.size(), tier));
}

// Counts messages that start with the prefix: rfind with position 0 can match only at the
// beginning.
size_t Logged(const LogCapture& log, const std::string& prefix)
{
    size_t count = 0;
    for (const std::string& m : const_cast<LogCapture&>(log).Messages())
        count += m.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}
} // namespace

TEST(D3D12GpuProgramTest, TypesGiveTheirStageAndLevelAndOthersNoProgram)
{
    struct TypeCase
    {
        int32_t type;
        int32_t stage;
        int32_t level;
    };
    const TypeCase cases[] = {{15, kShaderStageVertex, 4},   {16, kShaderStageVertex, 7},
                              {17, kShaderStageFragment, 4}, {18, kShaderStageFragment, 7},
                              {19, kShaderStageGeometry, 4}, {20, kShaderStageGeometry, 7},
                              {21, kShaderStageHull, 7},     {22, kShaderStageDomain, 7}};
    for (const TypeCase& c : cases)
    {
        LogCapture log;
        // The same vertex container serves every type, so the expected stage can come only from
        // the type number.
        const auto program = Create(c.type, Blob(0, 1, 0));
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->stage, c.stage) << c.type;
        EXPECT_EQ(program->level, c.level) << c.type;
        EXPECT_TRUE(log.Messages().empty()) << c.type;
    }
    // The nearest numbers outside the accepted range of 13 to 22.
    for (int32_t type : {12, 23})
    {
        LogCapture log;
        EXPECT_EQ(Create(type, Blob(0, 0, 0)), nullptr);
        EXPECT_EQ(log.Count("Unexpected shader GPU program type: " + std::to_string(type) + "."), 1u);
    }
    // Unlike the types above, these log a complaint but still give a program, at level 1.
    for (int32_t type : {13, 14})
    {
        LogCapture log;
        const auto program = Create(type, Blob(0, 0, 0));
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->level, 1);
        EXPECT_EQ(program->stage, type == 13 ? kShaderStageVertex : kShaderStageFragment);
        EXPECT_EQ(log.Count("Unsupported shader type " + std::to_string(type) + " found"), 1u);
    }
}

TEST(D3D12GpuProgramTest, AnAcceptedBlobGivesItsCountsAndTheContainer)
{
    // The four resource counts differ, so reading two of them in swapped order would fail.
    const std::vector<uint8_t> blob = Blob(2, 3, 4, 5, 3);
    const auto program = Create(20, blob);
    EXPECT_EQ(program->srvCount, 2);
    EXPECT_EQ(program->cbvCount, 3);
    EXPECT_EQ(program->samplerCount, 4);
    EXPECT_EQ(program->uavCount, 5);
    EXPECT_EQ(program->geometryInput, 3);
    // Stops the test on a wrong length, since std::equal below reads that many bytes from
    // bytecodeAddress.
    ASSERT_EQ(program->bytecodeLength, blob.size() - 6);
    EXPECT_EQ(program->bytecodeAddress, program->bytecode.Data());
    EXPECT_TRUE(std::equal(blob.begin() + 6, blob.end(), program->bytecodeAddress));

    // Bytes after the container are not part of the program.
    std::vector<uint8_t> padded = blob;
    // The length has to come from the container itself: ten extra bytes in the blob must not add
    // ten to bytecodeLength.
    padded.resize(blob.size() + 10, 0);
    const auto trimmed = Create(16, padded);
    EXPECT_EQ(trimmed->bytecodeLength, blob.size() - 6);
    EXPECT_EQ(trimmed->srvCount, 2);
}

TEST(D3D12GpuProgramTest, ABadBlobGivesAnEmptyProgram)
{
    const std::vector<uint8_t> good = Blob(1, 1, 1, 1);
    struct BlobCase
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<BlobCase> cases = {
        {"empty", {}}, {"head only short", {1, 1, 1, 1, 1}}, {"head only", {1, 1, 1, 1, 1, 0}}};
    cases.push_back({"version 2", good});
    cases.back().bytes[0] = 2;
    cases.push_back({"magic", good});
    cases.back().bytes[6] = 'X';
    cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    cases.push_back({"chunk offset past the end", good});
    // The container's header takes 32 bytes and the table of chunk offsets follows. Setting the
    // second byte of the first little-endian offset to 0x10 makes it at least 4096, beyond this
    // small container.
    cases.back().bytes[6 + 32 + 1] = 0x10;
    for (const BlobCase& c : cases)
    {
        const auto program = CreateD3D12GpuProgram(16, c.bytes.data(), c.bytes.size(), 3);
        ASSERT_NE(program, nullptr) << c.what;
        EXPECT_EQ(program->bytecodeLength, 0u) << c.what;
        // The "head only" case has counts of 1 in its head, yet must report 0: counts are kept
        // only when the container is accepted too.
        EXPECT_EQ(program->srvCount + program->cbvCount + program->samplerCount + program->uavCount, 0) << c.what;
        delete program;
    }
    // Passes null explicitly, because data() of the empty vector above need not be null.
    const auto none = CreateD3D12GpuProgram(16, nullptr, 0, 3);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->bytecodeLength, 0u);
    delete none;
}

TEST(D3D12GpuProgramTest, TheBindingTierLimitsEachStagesCounts)
{
    struct TierCase
    {
        uint32_t tier;
        std::vector<uint8_t> blob;
        const char* line; // null: nothing logged
    };
    // Each failing row breaks one limit and keeps the other counts within theirs, so exactly one
    // line is due. With tier 1, 128 SRVs, 14 CBVs and 16 samplers just pass; tier 2 still limits
    // CBVs but takes 255 SRVs and samplers.
    const TierCase cases[] = {
        {1, Blob(0, 15, 0), "Resource binding tier 1 only supports 14 CBVs per shader stage. Shader uses: 15."},
        {1, Blob(129, 14, 16), "Resource binding tier 1 only supports 128 SRVs per shader stage. Shader uses: 129."},
        {1, Blob(128, 14, 17), "Resource binding tier 1 only supports 16 samplers per shader stage. Shader uses: 17."},
        {1, Blob(128, 14, 16), nullptr},
        {2, Blob(255, 15, 255), "Resource binding tier 2 only supports 14 CBVs per shader stage. Shader uses: 15."},
        {3, Blob(255, 255, 255, 255), nullptr},
    };
    for (const TierCase& c : cases)
    {
        LogCapture log;
        // The program comes back either way.
        const auto program = Create(16, c.blob, c.tier);
        ASSERT_NE(program, nullptr);
        // Counting by prefix also catches an extra line about another limit, which the exact match
        // below would miss.
        EXPECT_EQ(Logged(log, "Resource binding tier"), c.line != nullptr ? 1u : 0u) << c.tier;
        if (c.line != nullptr)
        {
            EXPECT_EQ(log.Count(c.line), 1u) << c.line;
        }
        // Comes after the log counts, so nothing logged by this second check can change them.
        EXPECT_EQ(CheckBindingTier(*program, c.tier), c.line == nullptr);
    }
}
