/*
 * Tests how a shader program picks a variant for a set of enabled keywords and when the device
 * program behind that variant is made. A lookup scores the variants, makes the winner's device
 * program if needed, and caches the answer when that succeeds; a variant whose device program is
 * invalid is excluded from later scans. The scan count and the device's call count make caching
 * and lazy creation visible. The last test walks a table of program types against renderers and
 * feature levels.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/Rendering/Shaders/ShaderProgram.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Rendering/Shaders/Tests/ProgramTestDevice.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
// Registers names on first use, so the index of a keyword depends on what ran before; the tests
// compare sets and avoid literal indices.
KeywordBitSet Keywords(std::initializer_list<const char*> names)
{
    KeywordBitSet set;
    for (const char* name : names)
        set.Set(KeywordRegistry::GetOrCreate(name));
    return set;
}

SerializedSubProgram Variant(std::initializer_list<const char*> keywords, const char* code = "ok")
{
    SerializedSubProgram record;
    record.m_GpuProgramType = 2;
    record.m_Keywords = Keywords(keywords);
    // Copies the text without its terminating zero. The text "bad" stands for code whose device
    // program turns out invalid.
    record.m_Code.Assign(reinterpret_cast<const uint8_t*>(code), strlen(code));
    return record;
}

class ShaderProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunDeferredCreates();
        SetGfxDeviceForThread(&device);
    }
    void TearDown() override { SetGfxDeviceForThread(nullptr); }
    // The caller must Release the result. Variants keep the order of the list, but one excluded
    // during the build drops out and the later ones move down.
    ShaderProgram* Build(std::initializer_list<SerializedSubProgram> variants)
    {
        SerializedProgram program;
        for (const SerializedSubProgram& v : variants)
            program.m_SubPrograms.push_back(v);
        return CreateShaderProgram(program, kShaderStageVertex, 0, &names, nullptr);
    }
    ProgramTestDevice device;
    PropertyNameSet names;
};
} // namespace

TEST_F(ShaderProgramTest, ScoresPreferMatchesAndPunishExtraKeywords)
{
    const KeywordBitSet none, k1 = Keywords({"K1"}), k12 = Keywords({"K1", "K2"}), k2 = Keywords({"K2"}),
                              k123 = Keywords({"K1", "K2", "K3"});
    // K1 has one match and nothing extra. K1 K2 K3 has two matches but also K3, which was not
    // asked for, and that costs it more than the additional match gains.
    EXPECT_EQ(ShaderProgram::FindBestVariant(k12, {none, k1, k123}, {}), 1);
    // On equal scores the earlier variant wins, so the order of the variants matters.
    EXPECT_EQ(ShaderProgram::FindBestVariant(k1, {k1, k1}, {}), 0);
    EXPECT_EQ(ShaderProgram::FindBestVariant(none, {k1, k2}, {}), 0);
    // The last argument lists excluded keyword sets. With K1 out, the variant without keywords
    // beats K1 K2 K3: no match at all ranks above two matches with one extra.
    EXPECT_EQ(ShaderProgram::FindBestVariant(k12, {none, k1, k123}, {k1}), 0);
    // With no candidates the result is -1, which is not a usable index.
    EXPECT_EQ(ShaderProgram::FindBestVariant(none, {}, {}), -1);

    ShaderProgram* program = Build({Variant({}), Variant({"K1"}), Variant({"K1", "K2", "K3"})});
    ASSERT_EQ(program->GetVariantCount(), 3);
    VariantStatus status;
    EXPECT_EQ(program->GetMatchingSubProgram(k12, nullptr, &status), program->GetVariant(1));
    EXPECT_EQ(status, kVariantOk);
    EXPECT_EQ(program->GetScanCount(), 1);
    // The repeated lookup is a cache hit: no second scan.
    EXPECT_EQ(program->GetMatchingSubProgram(k12, nullptr, &status), program->GetVariant(1));
    EXPECT_EQ(program->GetScanCount(), 1);
    program->Release();
}

TEST_F(ShaderProgramTest, InvalidDeviceProgramsAreExcludedNotCached)
{
    // The first variant's device program is made at build time: an invalid
    // one is excluded there and then.
    ShaderProgram* program = Build({Variant({}, "bad"), Variant({"K1"}, "bad"), Variant({"K1", "K2"})});
    // Three variants went in, and the bad first one was dropped during the build. The K1 variant
    // is therefore at index 0 and K1 K2 at index 1.
    ASSERT_EQ(program->GetVariantCount(), 2);
    EXPECT_EQ(program->GetExcluded().size(), 1u);

    const KeywordBitSet k1 = Keywords({"K1"});
    KeywordBitSet failed;
    VariantStatus status;
    SubProgram* first = program->GetMatchingSubProgram(k1, &failed, &status);
    EXPECT_EQ(status, kVariantDeviceProgramFailed);
    // The chosen variant is returned even though its device program failed, so a caller must look
    // at the status and not just at the pointer. Its keywords are written to the failed set.
    EXPECT_EQ(first, program->GetVariant(0));
    EXPECT_TRUE(failed == k1);
    EXPECT_EQ(program->GetScanCount(), 1);
    // Not cached: the next lookup rescans and skips the excluded variant.
    SubProgram* second = program->GetMatchingSubProgram(Keywords({"K1", "K2"}), nullptr, &status);
    EXPECT_EQ(status, kVariantOk);
    EXPECT_EQ(second, program->GetVariant(1));
    // K1 is now excluded, so the same request falls back to K1 K2 in spite of the extra keyword.
    // The failed variant keeps its place in the list, which is why K1 K2 is still at index 1.
    EXPECT_EQ(program->GetMatchingSubProgram(k1, nullptr, &status), program->GetVariant(1));
    // Three lookups took three scans; the K1 request was scanned twice because its first result
    // had failed.
    EXPECT_EQ(program->GetScanCount(), 3);
    program->Release();
}

TEST_F(ShaderProgramTest, DeviceProgramsAreMadeOnceOnFirstUse)
{
    ShaderProgram* program = Build({Variant({}), Variant({"K1"})});
    // Building makes the device program of the first variant only; the others wait for their first
    // use.
    EXPECT_NE(program->GetVariant(0)->GetDeviceProgram(), nullptr);
    EXPECT_EQ(program->GetVariant(1)->GetDeviceProgram(), nullptr);
    const int before = device.CountCalls(kGfxOp_CreateGpuProgram);
    VariantStatus status;
    for (int i = 0; i < 2; ++i)
        program->GetVariant(1)->EnsureDeviceProgram();
    // The second call finds the program already made, so the device is asked just once.
    EXPECT_EQ(device.CountCalls(kGfxOp_CreateGpuProgram), before + 1);
    // The code bytes are released once the device program exists, so it could not be made again
    // from this variant.
    EXPECT_TRUE(program->GetVariant(1)->code.Empty());
    EXPECT_EQ(program->GetVariant(1)->GetDeviceProgram()->parameters, program->GetVariant(1)->parameters)
        << "the device program carries the parameters it is bound with";
    (void)status;

    // Hardware tiers below 3 serve only their own tier.
    SerializedSubProgram tiered = Variant({});
    tiered.m_ShaderHardwareTier = 1;
    EXPECT_EQ(CreateGpuProgram(tiered, nullptr, nullptr), nullptr);
    SerializedSubProgram vulkan = Variant({});
    // A program type that the current renderer cannot use gives null before there is any program
    // to release.
    vulkan.m_GpuProgramType = kGpuProgramVulkan;
    EXPECT_EQ(CreateGpuProgram(vulkan, nullptr, nullptr), nullptr);
    program->Release();
}

TEST(GpuProgramTypeTest, UsableTypesFollowTheRendererAndItsCapabilities)
{
    // One row of the table. Type 0 is accepted in both rows that have it, type 13 at D3D11 level 2
    // but not 3, type 15 the other way round, and the null renderer accepts type 1, which OpenGL
    // core refuses.
    struct Case
    {
        GraphicsApiKind api;
        int32_t featureLevel;
        int32_t type;
        bool usable;
    } cases[] = {
        {kGfxApiOpenGLCore, 0, 0, true}, {kGfxApiVulkan, 0, 0, true},       {kGfxApiOpenGLCore, 0, 1, false},
        {kGfxApiOpenGLCore, 0, 6, true}, {kGfxApiOpenGLCore, 0, 2, false},  {kGfxApiD3D11, 0, 6, false},
        {kGfxApiD3D9, 0, 9, true},       {kGfxApiD3D9, 0, 12, true},        {kGfxApiD3D11, 0, 9, false},
        {kGfxApiD3D11, 2, 13, true},     {kGfxApiD3D11, 3, 13, false},      {kGfxApiD3D11, 2, 15, false},
        {kGfxApiD3D11, 3, 15, true},     {kGfxApiD3D11, 5, 22, true},       {kGfxApiXboxOne, 0, 17, true},
        {kGfxApiD3D12, 0, 20, true},     {kGfxApiD3D12, 0, 14, false},      {kGfxApiOpenGLCore, 0, 23, false},
        {kGfxApiVulkan, 0, 25, true},    {kGfxApiOpenGLCore, 0, 25, false}, {kGfxApiOpenGLCore, 0, 26, true},
        {kGfxApiD3D11, 0, 99, true},     {kGfxApiNull, 0, 1, true},
    };
    // An OpenGL core device lists 6, 7 and 8 among its program types.
    ScopedGLProgramKinds kinds{6, 7, 8};
    GraphicsCaps& caps = GetGraphicsCaps();
    // The level and the thread's device are shared state that the loop overwrites, so both are
    // kept for the end.
    const int32_t savedLevel = caps.d3d11FeatureLevel;
    GfxDevice* saved = GetGfxDevice();
    for (const Case& c : cases)
    {
        ApiLoggingGfxDevice device(c.api);
        SetGfxDeviceForThread(&device);
        // Must be set before the check, since the D3D11 rows differ only by this level: type 15
        // fails at 2 and passes at 3.
        caps.d3d11FeatureLevel = c.featureLevel;
        EXPECT_EQ(CheckGpuProgramTypeUsable(c.type, nullptr), c.usable)
            << "api " << c.api << ", level " << c.featureLevel << ", type " << c.type;
    }
    // Each pass installed a device that lived only for that pass, so the thread must be given its
    // former one again.
    SetGfxDeviceForThread(saved);
    caps.d3d11FeatureLevel = savedLevel;
}
