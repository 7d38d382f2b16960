/*
 * Checks the objects that the deferred start-up pass builds, through the record list and through
 * the accessors of their modules. The objects are global to the process, so the tests that depend
 * on the pass run it themselves and rely on a repeat being harmless. That lets a test run alone or
 * after the others.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/StaticInit/DeferredStartupObjects.h"
#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Foundation/Strings/CommonStrings.h"
#include "Runtime/GI/GIStartupObjects.h"
#include "Runtime/GfxDevice/GfxDeviceStartupObjects.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/PluginPreload.h"
#include "Runtime/OnlineServices/OnlineServicesStartupObjects.h"
#include "Runtime/Rendering/Meshes/UniqueIDGenerator.h"
#include "Runtime/Rendering/Occlusion/CullingStartupObjects.h"
#include "Runtime/Rendering/Shaders/ShaderStartupObjects.h"

namespace
{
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
        // At most 31 characters, so a name and its terminator fit in 32 bytes.
        EXPECT_LT(strlen(record.areaName), 32u);
        EXPECT_LT(strlen(record.objectName), 32u);
        // Rows not built by the pass may still have a null instance, so the pointer checks apply
        // to the built ones alone.
        if (list.builtByCreate[i])
        {
            ASSERT_NE(record.instance, nullptr) << record.areaName << "/" << record.objectName;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(record.instance) % 16, 0u);
        }
        // Null instances are stored too, which keeps the index equal to the record's index for the
        // comparison after the second pass.
        instances.push_back(record.instance);
    }

    // A second pass builds nothing new.
    RunDeferredCreates();
    // An object built again at another address would show as a changed pointer, and a row that was
    // null must still be null.
    for (int i = 0; i < list.count; ++i)
        EXPECT_EQ(list.records[i]->instance, instances[i]) << i;
}

TEST(DeferredRowsTest, OnDemandRowsAreLeftToTheirModuleAndFreedByTheirDestroy)
{
    RunDeferredCreates();
    // Passing false looks the state up without building it, and true builds it on first use. The
    // null result here needs a process in which nothing has built the state yet.
    EXPECT_EQ(GetGIOnDemandState(false), nullptr);
    GIOnDemandState* state = GetGIOnDemandState(true);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(GetGIOnDemandState(true), state);

    const DeferredStaticRecordList& list = GetDeferredStaticRecordList();
    for (int i = 0; i < list.count; ++i)
    {
        // The row is found by its instance pointer. After the destroy, state is no longer valid
        // and serves for address comparison only.
        if (list.records[i]->instance == state)
        {
            EXPECT_FALSE(list.builtByCreate[i]);
            DestroyDeferredStaticRecord<GIOnDemandState>(list.records[i]);
            DestroyDeferredStaticRecord<GIOnDemandState>(list.records[i]); // a second destroy finds nothing
        }
    }
    // This also fails if no row matched in the loop, since the state would then still exist.
    EXPECT_EQ(GetGIOnDemandState(false), nullptr);
}

TEST(DeferredRowsTest, PlainRowsBuildTheirGlobals)
{
    RunDeferredCreates();
    // An assertion rather than an expectation, because the next line dereferences the pointer.
    ASSERT_NE(GetShaderSystemLabelBlock(), nullptr);
    EXPECT_EQ(*GetShaderSystemLabelBlock(), 20);
    EXPECT_NE(GetShaderSystemString(), nullptr);
    EXPECT_NE(GetCullingModuleArray(), nullptr);
    EXPECT_NE(GetCommonStringTable(), nullptr);
    EXPECT_TRUE(IsGIModuleStarted());
    ASSERT_NE(GetUniqueIDGenerator(), nullptr);
    // Takes a real ID from the global generator, so the check is for a nonzero value and not for a
    // particular number.
    EXPECT_NE(GetUniqueIDGenerator()->ids.Allocate(), 0u); // entry 0 is reserved
    ASSERT_NE(GetAnalyticsDispatchQueue(), nullptr);
    EXPECT_TRUE(GetAnalyticsDispatchQueue()->failed.empty());
    EXPECT_NE(GetD3D12DeviceState(), nullptr);
    EXPECT_NE(GetGLDeviceRecordMap(), nullptr);

    // The module glue's row registered the Direct3D 12 interfaces with the
    // registry that the early row installed.
    const PluginInterfaceGUID v1{(uint64_t(0x8446C745) << 32) | 0xEC39D2F1, (uint64_t(0x41D6B11F) << 32) | 0xB1A26266};
    EXPECT_NE(GetPluginInterfaceRegistry()->GetInterface(v1), nullptr);
}

// Reads these globals without running the deferred pass first. A stack starts with depth 1, so its
// top is already a valid identity matrix before anything is pushed.
TEST(DeferredRowsTest, GraphicsGlobalsHaveTheirFirstValues)
{
    const ImmediateMatrixStacks& stacks = GetImmediateMatrixStacks();
    // Samples the three named stacks and two of the further ones, at indices 0 and 5.
    for (const MatrixStack* stack : {&stacks.world, &stacks.view, &stacks.projection, &stacks.more[0], &stacks.more[5]})
    {
        EXPECT_EQ(stack->depth, 1);
        EXPECT_TRUE(stack->Top().IsIdentity(0.0f));
    }
    const ThreadedDeviceQueues& queues = GetThreadedDeviceQueues();
    EXPECT_EQ(queues.bufferSize, 131072u);
    ASSERT_NE(queues.freeBuffers, nullptr);
    EXPECT_TRUE(queues.freeBuffers->IsEmpty());
    EXPECT_TRUE(queues.queuedBuffers->IsEmpty());
    EXPECT_EQ(queues.queuedCount, 0);
}
} // namespace
