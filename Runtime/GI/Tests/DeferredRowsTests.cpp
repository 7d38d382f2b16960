/*
 * Checks that deferred start-up rows build their globals in the right order, once, and with the
 * expected first values. An observer row, registered during static initialisation, records what
 * exists while the order-0 rows run; one test later compares that snapshot with the finished
 * state. All tests but the last call RunDeferredCreates themselves, so each of those can run
 * alone. The globals live for the whole process and are shared by the tests, so what one test adds
 * or creates is still there for the next unless it is undone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleManager.h"
#include "Runtime/Bundles/AssetBundleStartupObjects.h"
#include "Runtime/Devices/DevicesStartupObjects.h"
#include "Runtime/Foundation/StaticInit/DeferredStartupObjects.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Foundation/Strings/CommonStrings.h"
#include "Runtime/Foundation/Utilities/SSLThreadLocks.h"
#include "Runtime/GI/GIStartupObjects.h"
#include "Runtime/GfxDevice/Core/GfxDeviceStartupObjects.h"
#include "Runtime/Landscape/LandscapeStartupObjects.h"
#include "Runtime/Mono/Scripts/MonoStartupObjects.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/PluginPreload.h"
#include "Runtime/OnlineServices/OnlineServicesStartupObjects.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"
#include "Runtime/Physics3D/Components/PhysicsStartupObjects.h"
#include "Runtime/Rendering/Lighting/CullingStartupObjects.h"
#include "Runtime/Rendering/Mesh/MeshVertexFormatManager.h"
#include "Runtime/Rendering/Mesh/UniqueIDGenerator.h"
#include "Runtime/Rendering/Renderers/RendererStartupObjects.h"
#include "Runtime/Rendering/Shaders/BuiltinPropertyNames.h"
#include "Runtime/Rendering/Shaders/ShaderStartupObjects.h"
#include "Runtime/Rendering/Textures/TextureCopy.h"
#include "Runtime/Shell/Crash/CrashHandlerEntries.h"
#include "Runtime/WebRequest/WebRequestLists.h"

namespace
{
// What an order-0 row of this unit saw when the first create pass ran it:
// every early row had run, no late row had.
struct NormalOrderObservation
{
    // Tells a real observation from the defaults: without it, a row that never ran would look like
    // one that found nothing built.
    bool ran = false;
    bool quadTreePoolReady = false;
    bool billboardBuilt = false;
    bool treeWindBuilt = false;
};
NormalOrderObservation s_Normal;

// Registration has to happen before any test starts, so it hangs on the initialiser of a static.
// The comma operator discards the call's result and gives the int its 0.
[[maybe_unused]] const int s_ObserverRow =
    (RegisterDeferredStaticFunction(
         [](void*)
         {
             s_Normal.ran = true;
             s_Normal.quadTreePoolReady = GetQuadTreeNodeRendererPool().IsInitialized();
             s_Normal.billboardBuilt = GetBillboardSharedState().faceCameraKeyword != nullptr;
             s_Normal.treeWindBuilt = GetTreeWindSharedState().localWinds.IsInitialized();
         },
         nullptr, kDeferredOrderNormal, nullptr),
     0);

// The order key of the table entry that carries the record.
int OrderOfRecordRow(const DeferredStaticRecord* record)
{
    const DeferredCreateDestroyTable& table = GetDeferredCreateDestroyTable();
    // Rows are matched by the address of their data, so the record itself has to be passed and not
    // a copy.
    for (int i = 0; i < table.count; ++i)
        if (table.entries[i].data == record)
            return table.entries[i].order;
    // Reached when no row carries the record. It differs from the order 0 expected of ordinary
    // records, so a missing row fails the comparison instead of passing unnoticed.
    return -100;
}

TEST(DeferredRowsTest, EveryRecordRowIsBuiltOnceUnderItsLabel)
{
    RunDeferredCreates();
    const DeferredStaticRecordList& list = GetDeferredStaticRecordList();
    // Keeps the loops below from passing on an empty or nearly empty list.
    ASSERT_GT(list.count, 10);
    std::vector<void*> instances;
    for (int i = 0; i < list.count; ++i)
    {
        const DeferredStaticRecord& record = *list.records[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(record.alignment, 16u);
        // A name of 31 characters passes and one of 32 fails.
        EXPECT_LT(strlen(record.areaName), 32u);
        EXPECT_LT(strlen(record.objectName), 32u);
        // Records that the create pass leaves to their module may still be null here, so only the
        // built ones must have an instance.
        if (list.builtByCreate[i])
        {
            ASSERT_NE(record.instance, nullptr) << record.areaName << "/" << record.objectName;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(record.instance) % 16, 0u);
        }
        // Null instances are stored too, which keeps the vector's index equal to the record's
        // index for the comparison after the second pass.
        instances.push_back(record.instance);
    }

    // A second pass builds nothing new.
    RunDeferredCreates();
    for (int i = 0; i < list.count; ++i)
        EXPECT_EQ(list.records[i]->instance, instances[i]) << i;
}

TEST(DeferredRowsTest, OnlyTheAssetBundleManagerRecordIsLate)
{
    RunDeferredCreates();
    const DeferredStaticRecordList& list = GetDeferredStaticRecordList();
    bool foundManager = false;
    for (int i = 0; i < list.count; ++i)
    {
        const DeferredStaticRecord* record = list.records[i];
        const bool isManager =
            strcmp(record->areaName, "AssetBundle") == 0 && strcmp(record->objectName, "AssetBundleManager") == 0;
        // Remembers a match across the whole loop. If the manager's record were missing, every
        // other record could still pass, and only the check after the loop would notice.
        foundManager |= isManager;
        // One expectation covers both directions: the manager must be late and every other record
        // must be normal.
        EXPECT_EQ(OrderOfRecordRow(record), isManager ? kDeferredOrderLate : kDeferredOrderNormal)
            << record->areaName << "/" << record->objectName;
        if (isManager)
        {
            EXPECT_EQ(record->label, kMemManager);
            // The record and the accessor must lead to the same object, not to two managers.
            EXPECT_EQ(record->instance, &GetAssetBundleManager());
        }
    }
    EXPECT_TRUE(foundManager);
}

TEST(DeferredRowsTest, EarlyAndLatePlainRowsRunAroundTheOrderZeroRows)
{
    RunDeferredCreates();
    // Has to come first, because the false defaults would satisfy the two EXPECT_FALSE lines even
    // if the observer had never run.
    ASSERT_TRUE(s_Normal.ran);
    EXPECT_TRUE(s_Normal.quadTreePoolReady);
    // The snapshot is from the first pass. If a later pass ran the observer again, it would find
    // the billboard and wind state already built and these two checks would fail.
    EXPECT_FALSE(s_Normal.billboardBuilt);
    EXPECT_FALSE(s_Normal.treeWindBuilt);

    // The late rows found what the order-0 rows build: the vertex-format
    // manager and the property-name table.
    const BillboardSharedState& billboard = GetBillboardSharedState();
    // Fatal, since the lines below read through these pointers and a null would crash the whole
    // test run.
    ASSERT_NE(billboard.block, nullptr);
    EXPECT_STREQ(billboard.faceCameraKeyword, "BILLBOARD_FACE_CAMERA_POS");
    ASSERT_NE(billboard.vertexFormat, nullptr);
    EXPECT_EQ(billboard.vertexFormat->stride, 28u); // position 12 + two coordinate pairs of 8
    // Compares addresses and not contents: asking the manager for the same layout again must
    // return the very object that the billboard state holds.
    EXPECT_EQ(billboard.vertexFormat,
              GetMeshVertexFormatManager()->GetVertexFormat(MeshVertexFormatManager::BuildChannelLayout(25)));

    const TreeWindSharedState& wind = GetTreeWindSharedState();
    EXPECT_EQ(wind.localWinds.GetBlockSize(), sizeof(SpeedTreeLocalWind));
    EXPECT_TRUE(wind.windObjects.empty());
    for (int i = 0; i < TreeWindSharedState::kPropertyCount; ++i)
    {
        // Both sides are found by name, so equal indices show that the wind state uses the
        // built-in entry and not a second one of the same name.
        const FastPropertyName* builtin = FindBuiltinPropertyId(TreeWindSharedState::kPropertyNames[i]);
        ASSERT_NE(builtin, nullptr) << TreeWindSharedState::kPropertyNames[i];
        EXPECT_TRUE(wind.propertyIds[i].IsValid());
        EXPECT_EQ(wind.propertyIds[i].index, builtin->index) << TreeWindSharedState::kPropertyNames[i];
    }
}

TEST(DeferredRowsTest, SecondCreatePassLeavesThePlainRowGlobals)
{
    RunDeferredCreates();
    // A lambda, so that each call reads the globals afresh; comparing its results before and after
    // a pass shows whether a pointer was replaced.
    const auto globals = []
    {
        // The order matters: the physics SDK is at index 4, and the last check of this test picks
        // it out by that number.
        return std::vector<const void*>{GetRendererModuleState(),
                                        GetLODGroupManager(),
                                        GetTextureCopyQueue(),
                                        GetTerrainRecordArray(),
                                        GetPhysicsSDK(),
                                        GetScriptClassCache(),
                                        GetSceneManagerPtr(),
                                        GetCrashHandlerEntryList(),
                                        GetBillboardSharedState().block,
                                        GetBillboardSharedState().vertexFormat};
    };
    const std::vector<const void*> first = globals();
    // Without this, globals that were never built would compare equal as null before and after.
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_NE(first[i], nullptr) << i;
    EXPECT_GT(GetSSLThreadLockCount(), 0);
    // The locks are compared by count, as no pointer to them is in the list above. A second pass
    // that made them again on top of the old ones would raise it.
    const int sslLocks = GetSSLThreadLockCount();

    RunDeferredCreates();
    EXPECT_EQ(globals(), first);
    EXPECT_EQ(GetSSLThreadLockCount(), sslLocks);
    // The module making its SDK object again keeps the one there is.
    EXPECT_EQ(CreatePhysicsSDK(), first[4]);
}

TEST(DeferredRowsTest, ModuleObjectsStartAsTheirModulesExpect)
{
    RunDeferredCreates();
    ASSERT_NE(GetTimeInputState(), nullptr);
    EXPECT_EQ(GetTimeInputState()->lastEventTime, -2.0);
    for (double value : GetTimeInputState()->values)
        EXPECT_EQ(value, 0.0);
    ASSERT_NE(GetRawInputTouchState(), nullptr);
    EXPECT_GE(GetRawInputTouchState()->eventHandle, 0);

    ASSERT_NE(GetWheelHitBuffer(), nullptr);
    EXPECT_EQ(GetWheelHitBuffer()->label, kMemDefault);
    // The buffer object exists but holds no memory yet: no data and a capacity of 0.
    EXPECT_EQ(GetWheelHitBuffer()->data, nullptr);
    EXPECT_EQ(GetWheelHitBuffer()->capacity, 0u);
    ASSERT_NE(GetWheelVehicleList(), nullptr);
    EXPECT_EQ(GetWheelVehicleList()->vehicles.Size(), 0u);
    ASSERT_NE(GetWheelQueryResultList(), nullptr);
    ASSERT_NE(GetWheelDirtyList(), nullptr);
    EXPECT_EQ(GetClothCallbackObject().value, 65535u);
    EXPECT_EQ(GetPhysicsManagerCallbackObject().others[2], 0u);

    // The renderers' record is left to the module.
    EXPECT_EQ(GetRendererOnDemandState(false), nullptr);
    // Passing true creates the object, and it outlives this test. The null expected just above
    // therefore holds only while nobody has asked with true, or after the on-demand test below has
    // destroyed the object.
    EXPECT_NE(GetRendererOnDemandState(true), nullptr);

    EXPECT_TRUE(GetRendererHashMap().empty());
    EXPECT_GT(GetRendererHashMap().bucket_count(), 0u);
    EXPECT_NE(GetLODGroupHandlePool().Allocate(), 0u); // entry 0 is reserved
    // Indices 0 and 1 have a list; 2 is the first one past the end and must give null rather than
    // read beyond them.
    ASSERT_NE(GetWebRequestList(1), nullptr);
    EXPECT_TRUE(GetWebRequestList(0)->empty());
    EXPECT_EQ(GetWebRequestList(2), nullptr);

    EXPECT_EQ(GetQuadTreeNodeRendererPool().GetBlockSize(), sizeof(QuadTreeNodeRendererRecord));
}

TEST(DeferredRowsTest, ScriptClassCacheEmptiesWithTheClassCaches)
{
    RunDeferredCreates();
    ScriptClassCache* cache = GetScriptClassCache();
    ASSERT_NE(cache, nullptr);
    // The address is made up and points to no class, so it can only serve as a map key.
    cache->scriptIDs[reinterpret_cast<ScriptingClassPtr>(uintptr_t(0x1000))] = -987654;
    // A class whose script is gone is asked for again; without a manager
    // there is none.
    EXPECT_EQ(FindCachedScriptClass(reinterpret_cast<ScriptingClassPtr>(uintptr_t(0x1000))), nullptr);
    // The failed lookup must also drop the stale entry, not just answer null.
    EXPECT_TRUE(cache->scriptIDs.empty());

    // A new entry under another key, so that the cache is not empty already and the clearing call
    // has something to remove.
    cache->scriptIDs[reinterpret_cast<ScriptingClassPtr>(uintptr_t(0x2000))] = -987655;
    ClearScriptingClassCaches();
    EXPECT_TRUE(cache->scriptIDs.empty());
}

TEST(DeferredRowsTest, CrashHandlerEntriesJoinTheList)
{
    RunDeferredCreates();
    // Other code may have registered handlers, and nothing here takes one out again, so the test
    // measures the difference. Starting from 3, the refused null leaves 3 and the lambda makes it
    // 4.
    const int before = GetCrashHandlerEntryCount();
    EXPECT_FALSE(RegisterCrashHandlerEntry(nullptr));
    // A lambda without captures owns no state, so it can stay in the list after the test has
    // ended.
    EXPECT_TRUE(RegisterCrashHandlerEntry([](const char*) {}));
    EXPECT_EQ(GetCrashHandlerEntryCount(), before + 1);
}

TEST(DeferredRowsTest, OnDemandRowsAreLeftToTheirModuleAndFreedByTheirDestroy)
{
    RunDeferredCreates();
    RendererOnDemandState* state = GetRendererOnDemandState(true);
    ASSERT_NE(state, nullptr);
    // Asking again must find the existing object and not build another.
    EXPECT_EQ(GetRendererOnDemandState(true), state);

    const DeferredStaticRecordList& list = GetDeferredStaticRecordList();
    for (int i = 0; i < list.count; ++i)
    {
        // The record is found through the object it holds, which works only because the object was
        // created above.
        if (list.records[i]->instance == state)
        {
            // Although the record has an instance by now, the flag must still say that the create
            // pass did not build it.
            EXPECT_FALSE(list.builtByCreate[i]);
            DestroyDeferredStaticRecord<RendererOnDemandState>(list.records[i]);
            DestroyDeferredStaticRecord<RendererOnDemandState>(list.records[i]); // a second destroy finds nothing
        }
    }
    // Also covers a search that found nothing: the loop would then have destroyed no object, and
    // this would still return one.
    EXPECT_EQ(GetRendererOnDemandState(false), nullptr);
}

TEST(DeferredRowsTest, PlainRowsBuildTheirGlobals)
{
    RunDeferredCreates();
    ASSERT_NE(GetShaderSystemLabelBlock(), nullptr);
    // Reads the value through the pointer, hence the fatal null check before it.
    EXPECT_EQ(*GetShaderSystemLabelBlock(), 20);
    EXPECT_NE(GetShaderSystemString(), nullptr);
    EXPECT_NE(GetCullingModuleArray(), nullptr);
    EXPECT_NE(GetCommonStringTable(), nullptr);
    EXPECT_TRUE(IsGIModuleStarted());
    ASSERT_NE(GetUniqueIDGenerator(), nullptr);
    // Takes an id for good, so a test that counts ids must not assume that the first one is still
    // free.
    EXPECT_NE(GetUniqueIDGenerator()->ids.Allocate(), 0u); // entry 0 is reserved
    ASSERT_NE(GetAnalyticsDispatchQueue(), nullptr);
    EXPECT_TRUE(GetAnalyticsDispatchQueue()->failed.empty());
    EXPECT_NE(GetD3D12DeviceState(), nullptr);
    EXPECT_NE(GetGLDeviceRecordMap(), nullptr);

    // The module glue's row registered the Direct3D 12 interfaces with the
    // registry that the early row installed.
    const PluginInterfaceGUID v1{(uint64_t(0x8446C745) << 32) | 0xEC39D2F1, (uint64_t(0x41D6B11F) << 32) | 0xB1A26266};
    // The GUID is two 64-bit halves, each joined from 32-bit pieces; the first is
    // 0x8446C745EC39D2F1. The pieces are widened before the shift, because shifting a 32-bit value
    // by 32 bits is undefined.
    EXPECT_NE(GetPluginInterfaceRegistry()->GetInterface(v1), nullptr);
}

TEST(DeferredRowsTest, GraphicsGlobalsHaveTheirFirstValues)
{
    // No create pass is called here, so the test asks for the values that the accessors give
    // without one.
    const ImmediateMatrixStacks& stacks = GetImmediateMatrixStacks();
    // Takes the three named stacks and two of the numbered ones as samples; the address-of keeps
    // the loop from copying the stacks.
    for (const MatrixStack* stack : {&stacks.world, &stacks.view, &stacks.projection, &stacks.more[0], &stacks.more[5]})
    {
        // A fresh stack already holds one matrix, the identity, so its top can be read before
        // anything has been pushed.
        EXPECT_EQ(stack->depth, 1);
        EXPECT_TRUE(stack->GetTop().IsIdentity(0.0f));
    }
    const ThreadedDeviceQueues& queues = GetThreadedDeviceQueues();
    // 131072 is 128 times 1024.
    EXPECT_EQ(queues.bufferSize, 131072u);
    ASSERT_NE(queues.freeBuffers, nullptr);
    EXPECT_TRUE(queues.freeBuffers->IsEmpty());
    EXPECT_TRUE(queues.queuedBuffers->IsEmpty());
    EXPECT_EQ(queues.queuedCount, 0);
}
} // namespace
