/*
 * Registers two probe rows during static initialisation, then runs the deferred create pass and
 * checks what existed when each probe ran. The early probe must find the manager and property
 * names absent, and the late probe must find them present. The tests share process-wide state, so
 * those that need start-up objects call RunDeferredCreates themselves and rely on a repeated pass
 * creating nothing. Separate tests drive a local DeferredStaticRecord and a local format list,
 * which leaves the shared tables alone.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/StaticInit/DeferredStartupObjects.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Foundation/Utilities/Tests/TerminateCapture.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Mesh/MeshVertexFormatManager.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"

namespace
{
// What rows of this file saw when the first create pass ran them.
struct Observation
{
    // Counts runs as well as recording state, so a row that ran twice is noticed even if the flags
    // come out the same.
    int creates = 0;
    bool poolReady = false;
    bool managerReady = false;
    bool propertyNamesReady = false;
    bool typeRegistryReady = false;
};
// The member initialisers are constants, so both objects are ready before the dynamic initialiser
// of s_Rows registers callbacks that refer to them.
Observation s_Early;
Observation s_Late;

// Each flag is overwritten on every call, so it describes the latest run, while creates
// accumulates.
void Observe(Observation& o)
{
    ++o.creates;
    o.poolReady = GetIntermediateRendererPool(kMeshIntermediateRendererPool).IsInitialized();
    o.managerReady = GetMeshVertexFormatManager() != nullptr;
    o.propertyNamesReady = PropertyNameRegistryExists();
    o.typeRegistryReady = GetTypeRegistry() != nullptr;
}

// Registered ahead of the engine's rows of the same key in this file's unit;
// the sort puts the late row after every order-0 row and the early one first.
[[maybe_unused]] const int s_Rows =
    (RegisterDeferredStaticFunction([](void*) { Observe(s_Late); }, nullptr, kDeferredOrderLate, nullptr),
     RegisterDeferredStaticFunction([](void*) { Observe(s_Early); }, nullptr, kDeferredOrderEarly, nullptr), 0);

// Counts constructions and destructions so a test can tell a reused instance from a rebuilt one.
struct Counted
{
    static inline int constructed = 0;
    static inline int destroyed = 0;
    Counted() { ++constructed; }
    ~Counted() { ++destroyed; }
};

TEST(DeferredStartupObjectsTest, OrderKeysRunEarlyRowsFirstAndLateRowsLast)
{
    RunDeferredCreates();
    EXPECT_EQ(s_Early.creates, 1);
    // The early row has to run before the rows that build the manager and the name registry, so
    // both must still be missing here.
    EXPECT_FALSE(s_Early.managerReady);
    EXPECT_FALSE(s_Early.propertyNamesReady);

    EXPECT_EQ(s_Late.creates, 1);
    EXPECT_TRUE(s_Late.poolReady);
    EXPECT_TRUE(s_Late.managerReady);
    EXPECT_TRUE(s_Late.propertyNamesReady);
    EXPECT_TRUE(s_Late.typeRegistryReady);

    const DeferredCreateDestroyTable& table = GetDeferredCreateDestroyTable();
    // Compares neighbours, starting at 1 so that i - 1 stays in range. Equal keys are allowed,
    // since many rows may share one order.
    for (int i = 1; i < table.count; ++i)
        EXPECT_LE(table.entries[i - 1].order, table.entries[i].order) << i;
    // A row may have no create function. Such a row has nothing to run and is exempt from the
    // created check.
    for (int i = 0; i < table.count; ++i)
        EXPECT_TRUE(table.entries[i].create == nullptr || table.entries[i].created) << i;

    const FixedBlockPool& pool = GetIntermediateRendererPool(kCanvasBatchIntermediateRendererPool);
    EXPECT_EQ(pool.GetBlockSize(), 320u);
    ASSERT_NE(GetAudioLabelBlock(0), nullptr);
    EXPECT_EQ(*GetAudioLabelBlock(1), 26);
}

TEST(DeferredStartupObjectsTest, SecondCreatePassCreatesNothing)
{
    // Makes the test independent of the others: run alone, this call does the creating, and after
    // another test it is itself a repeated pass.
    RunDeferredCreates();
    MeshVertexFormatManager* manager = GetMeshVertexFormatManager();
    const int* audio = GetAudioLabelBlock(0);
    // The counts are compared with their values before the second pass, so nothing here depends on
    // how many passes ran earlier.
    const int early = s_Early.creates;
    const int late = s_Late.creates;
    RunDeferredCreates();
    EXPECT_EQ(GetMeshVertexFormatManager(), manager);
    EXPECT_EQ(GetAudioLabelBlock(0), audio);
    EXPECT_EQ(s_Early.creates, early);
    EXPECT_EQ(s_Late.creates, late);
}

TEST(DeferredStaticRecordTest, CreateBuildsOnceAndDestroyReleases)
{
    // The area name has 35 characters and comes back with its first 31, which drops the final
    // "-one".
    DeferredStaticRecord record = MakeDeferredStaticRecord(kMemManager, "An area name longer than thirty-one", "");
    EXPECT_STREQ(record.areaName, "An area name longer than thirty");
    EXPECT_STREQ(record.objectName, "");
    EXPECT_EQ(record.alignment, 16u);
    // The counters are static and outlive the test, so they are reset in case the test is repeated
    // in one process.
    Counted::constructed = Counted::destroyed = 0;
    CreateDeferredStaticRecord<Counted>(&record);
    void* first = record.instance;
    ASSERT_NE(first, nullptr);
    // The record already holds an instance, so this call must keep the pointer and construct
    // nothing.
    CreateDeferredStaticRecord<Counted>(&record);
    EXPECT_EQ(record.instance, first);
    EXPECT_EQ(Counted::constructed, 1);
    DestroyDeferredStaticRecord<Counted>(&record);
    // The first destroy clears the instance, which makes the second one a no-op and keeps the
    // destroyed count at 1.
    DestroyDeferredStaticRecord<Counted>(&record);
    EXPECT_EQ(record.instance, nullptr);
    EXPECT_EQ(Counted::destroyed, 1);
}

TEST(StaticVertexFormatsTest, RequestsOfOneMaskShareTheirFormat)
{
    // The manager comes out of the create pass, so the pass runs before the formats are resolved.
    RunDeferredCreates();
    ResolveStaticVertexFormats();
    const StaticVertexFormat& halos = GetStaticVertexFormat(kVertexFormatCameraHalos);
    const StaticVertexFormat& fonts = GetStaticVertexFormat(kVertexFormatFonts);
    const StaticVertexFormat& emitters = GetStaticVertexFormat(kVertexFormatLegacyParticleEmitters);
    const StaticVertexFormat& shaders = GetStaticVertexFormat(kVertexFormatShaders);
    ASSERT_NE(halos.vertexFormat, nullptr);
    // 13 is 1 + 4 + 8, which selects channels 0, 2 and 3: position, colour and uv0.
    EXPECT_EQ(halos.channelMask, 13u);
    EXPECT_EQ(halos.vertexFormat, fonts.vertexFormat);
    EXPECT_NE(halos.vertexFormat, emitters.vertexFormat);
    // position 12 + colour 4 + uv0 8; all six channels of 159: 12 + 12 + 4 + 8 + 8 + 16.
    EXPECT_EQ(halos.vertexFormat->stride, 24u);
    EXPECT_EQ(shaders.vertexFormat->stride, 60u);
    // Colour follows the 12 position bytes, and uv0 follows the 4 colour bytes at 16. Channel 1 is
    // not in the mask, so its dimension stays 0 and it takes no space.
    EXPECT_EQ(halos.vertexFormat->layout.channels[2].offset, 12u);
    EXPECT_EQ(halos.vertexFormat->layout.channels[3].offset, 16u);
    EXPECT_EQ(halos.vertexFormat->layout.channels[1].dimension, 0u);
    EXPECT_EQ(GetStaticVertexFormat(kVertexFormatMeshSkinning).vertexFormat->stride, 12u);
    EXPECT_EQ(GetStaticVertexFormatList().count, kStaticVertexFormatRequestCount);
    // Asking the manager for the same layout again gives the shared format.
    EXPECT_EQ(GetMeshVertexFormatManager()->GetVertexFormat(MeshVertexFormatManager::BuildChannelLayout(13)),
              halos.vertexFormat);
}

TEST(StaticVertexFormatsTest, OverflowStopsStartUp)
{
    static StaticVertexFormatList list; // zero-initialised, like the real one
    // One request more than the list holds, so the last one can be used for the failing append.
    static StaticVertexFormat requests[StaticVertexFormatList::kCapacity + 1];
    TerminateCapture terminate;
    for (int i = 0; i < StaticVertexFormatList::kCapacity; ++i)
        ASSERT_TRUE(list.Append(&requests[i]));
    // The capture lets the test continue after the terminate call. The refused append must request
    // exit code -1 once and leave the count at capacity.
    EXPECT_FALSE(list.Append(&requests[StaticVertexFormatList::kCapacity]));
    EXPECT_EQ(terminate.Calls(), 1);
    EXPECT_EQ(terminate.LastExitCode(), -1);
    EXPECT_EQ(list.count, StaticVertexFormatList::kCapacity);
}
} // namespace
