/*
 * Checks how property names turn into integer ids: the built-in globals filled in at runtime
 * start, names resolved by fixed tables, new names numbered in sequence, and the way back from an
 * id or a hash. The name table is process-wide and outlives a single test, so tests call
 * StartRuntime and accept a table that an earlier test has built. Ids from the fixed tables carry
 * their kind in the top two bits and a table index below; numbered ids have those bits clear.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Rendering/Shaders/ShaderTags.h"
#include "Runtime/Foundation/Utilities/Tests/TerminateCapture.h"
#include "Runtime/Rendering/Shaders/BuiltinPropertyNames.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"

namespace
{
// Answers -2 for a name without a built-in global, so that a missing global is not mistaken for
// -1, the unset id.
int32_t IdOfFirst(const char* name)
{
    const FastPropertyName* id = FindBuiltinPropertyId(name);
    return id != nullptr ? id->index : -2;
}

// Runtime start as the player runs it: the first create pass builds the table.
void StartRuntime()
{
    RunDeferredCreates();
}

TEST(BuiltinPropertyNamesTest, IdsAreUnsetBeforeRuntimeStartAndFixedAfter)
{
    // The unset state can be seen only while no earlier test in this process has built the table.
    // Otherwise this half is skipped and the fixed ids below are still checked.
    if (!PropertyNameRegistryExists())
    {
        for (int i = 0; i < kBuiltinPropertyNameCount; ++i)
            EXPECT_EQ(GetBuiltinPropertyIds()[i].index, -1) << GetBuiltinPropertyNameRegistrations()[i].name;
        EXPECT_EQ(GetPropertyIDFromString("_MainTex"), -1);
    }
    StartRuntime();
    ASSERT_TRUE(PropertyNameRegistryExists());

    EXPECT_EQ(IdOfFirst("_CameraDepthTexture"), 1);
    EXPECT_EQ(IdOfFirst("_CameraDepthNormalsTexture"), 2);
    EXPECT_EQ(IdOfFirst("_LastCameraDepthTexture"), 3);
    EXPECT_EQ(IdOfFirst("_MainTex"), 6);
    EXPECT_EQ(IdOfFirst("_TreeBillboardDistances"), 135);
    // The kind bits and the index are joined: 0x40000000 | 105 is 0x40000069, entry 105 of the
    // vector table.
    EXPECT_EQ(IdOfFirst("sorvi_BillboardNormal"), static_cast<int32_t>(0x40000000u | 105));
    EXPECT_EQ(IdOfFirst("sorvi_BillboardTangent"), static_cast<int32_t>(0x40000000u | 106));
    EXPECT_EQ(IdOfFirst("sorvi_BillboardCameraParams"), static_cast<int32_t>(0x40000000u | 107));

    // Every global of one name holds the same id; none received 0 or -1.
    int mainTexCount = 0;
    for (int i = 0; i < kBuiltinPropertyNameCount; ++i)
    {
        const char* name = GetBuiltinPropertyNameRegistrations()[i].name;
        const int32_t id = GetBuiltinPropertyIds()[i].index;
        EXPECT_EQ(id, IdOfFirst(name)) << name;
        EXPECT_NE(id, -1) << name;
        EXPECT_NE(id, 0) << name;
        EXPECT_STREQ(GetBuiltinPropertyIds()[i].GetName(), name);
        mainTexCount += strcmp(name, "_MainTex") == 0 ? 1 : 0;
    }
    // Nine globals share this name, so the equality check in the loop does cover duplicates.
    EXPECT_EQ(mainTexCount, 9);

    // The table lives on: a later name is numbered after the built-in ones.
    EXPECT_EQ(GetPropertyIDFromString(""), 0);
    EXPECT_EQ(GetPropertyIDFromString("_MainTex"), 6);
    // Creating the table also fixed the shader tag ids.
    EXPECT_EQ(GetShaderTagID(String("LightMode")), kShaderTagLightMode);
}

TEST(FastPropertyNameTest, BuiltinAndSpecialNamesResolveByTable)
{
    StartRuntime();
    struct Case
    {
        const char* name;
        uint32_t id;
    };
    const Case cases[] = {
        {"_Time", 0x40000000u | 73},
        {"sorvi_MatrixVP", 0x80000000u | 3},
        {"bump", 0xC0000000u | 7},
        {"sorvi LightIndicesOffsetAndCount", 0x40000000u | 112},
        {"sorvi_ProbeVolumeSH", 0xC0000000u | 22},
    };
    for (const Case& c : cases)
    {
        FastPropertyName id;
        id.Init(c.name);
        // Compared as unsigned because ids with the top bit set are negative in int32_t:
        // 0x80000003 is -2147483645.
        EXPECT_EQ(static_cast<uint32_t>(id.index), c.id) << c.name;
        EXPECT_TRUE(id.IsBuiltin());
        EXPECT_STREQ(id.GetName(), c.name);
    }
    FastPropertyName unset;
    unset.Init("<noninit>");
    EXPECT_EQ(unset.index, -1);
    EXPECT_STREQ(unset.GetName(), "<noninit>");
    // One past the last entry of each fixed table, and the highest numbered id. GetName has to
    // check the range of each kind and fall back to the unset text instead of reading past a
    // table.
    for (uint32_t past : {0x40000000u | 113, 0x80000000u | 19, 0xC0000000u | 23, 0x3FFFFFFFu})
    {
        FastPropertyName id;
        id.index = static_cast<int32_t>(past);
        EXPECT_STREQ(id.GetName(), "<noninit>") << past;
    }
}

TEST(FastPropertyNameTest, NameHashFindsTheRegisteredId)
{
    StartRuntime();
    const int32_t id = GetPropertyIDFromString("_HashLookupProbe");
    EXPECT_EQ(GetPropertyIDFromNameHash(GetPropertyNameHash("_HashLookupProbe")), id);
    // The top four bits of a name hash stay clear, which leaves 28 bits for the hash itself.
    EXPECT_EQ(GetPropertyNameHash("_HashLookupProbe") & 0xF0000000u, 0u);
    EXPECT_EQ(GetPropertyIDFromNameHash(GetPropertyNameHash("never registered name")), -1);
}

TEST(FastPropertyNameConcurrencyTest, OneIdPerNewNameAcrossThreads)
{
    StartRuntime();
    constexpr int kThreads = 4;
    int32_t ids[kThreads] = {};
    std::thread threads[kThreads];
    // The lambda takes t by value because the loop goes on changing it. Each thread writes its own
    // slot, and the joins come before the reads, so ids needs no lock.
    for (int t = 0; t < kThreads; ++t)
        threads[t] = std::thread([t, &ids] { ids[t] = GetPropertyIDFromString("_RaceName"); });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(ids[t], ids[0]);
    // Shows that the race used up one number only. Had two threads registered the name as, say,
    // 200 and 201, this name would get 202 and not ids[0] + 1 for at least one outcome.
    const int32_t next = GetPropertyIDFromString("_AfterRaceName");
    EXPECT_EQ(next, ids[0] + 1);
    FastPropertyName after;
    after.index = next;
    EXPECT_STREQ(after.GetName(), "_AfterRaceName");
}

TEST(PendingPropertyNamesTest, OverflowStopsStartUp)
{
    static PendingPropertyNames pending; // zero-initialised, like the real queue
    // One target more than the queue holds, so the append that overflows still has a valid address
    // to pass.
    static FastPropertyName targets[PendingPropertyNames::kCapacity + 1];
    TerminateCapture terminate;
    for (int i = 0; i < PendingPropertyNames::kCapacity; ++i)
        ASSERT_TRUE(pending.Append(&targets[i], "_Name"));
    EXPECT_EQ(terminate.Calls(), 0);
    EXPECT_FALSE(pending.Append(&targets[PendingPropertyNames::kCapacity], "_OneTooMany"));
    EXPECT_EQ(terminate.Calls(), 1);
    EXPECT_EQ(terminate.LastExitCode(), -1);
    // The refused entry is not counted, so count stays within the queue's capacity.
    EXPECT_EQ(pending.count, PendingPropertyNames::kCapacity);
}
} // namespace
