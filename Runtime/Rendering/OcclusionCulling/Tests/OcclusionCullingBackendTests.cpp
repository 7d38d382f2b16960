/*
 * Exercises the occlusion culling backend over a fake runtime: a test sets the answers the fake
 * should give, calls the backend, then compares the results and the arguments the fake recorded.
 * The fixture builds the module over the fake before a test and tears it down after the loaded
 * data is released. Later tests register the module in the shared callback lists and run the
 * camera query split over worker jobs, whose slices must merge into one list without losing or
 * repeating an object. Visibility buffers are not tracked by the fixture, so the test that creates
 * one must destroy it.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingJobs.h"
#include "Runtime/Rendering/OcclusionCulling/Tests/FakeOcclusionRuntime.h"

namespace
{
class OcclusionCullingBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateOcclusionCullingModule(m_Runtime);
        m_Backend = GetOcclusionCullingInterface();
        ASSERT_NE(m_Backend, nullptr);
    }
    // Data goes back through the backend before the module is destroyed and the interface becomes
    // null. The null check lets a test unload its data early, provided it also clears m_Data.
    void TearDown() override
    {
        if (m_Data != nullptr)
            m_Backend->UnloadData(m_Data);
        DestroyOcclusionCullingModule();
        EXPECT_EQ(GetOcclusionCullingInterface(), nullptr);
    }
    // The blob dies when this returns, so the handle must stay usable without it. A refused load
    // stores null in m_Data, which TearDown skips. A second successful call would overwrite the
    // first handle, so unload that one first.
    const void* Load(size_t size = 16)
    {
        const std::vector<uint8_t> blob = FakeOcclusionRuntime::MakeBlob(size);
        m_Data = m_Backend->LoadData(blob.data(), blob.size());
        return m_Data;
    }

    FakeOcclusionRuntime m_Runtime;
    OcclusionCullingBackend* m_Backend = nullptr;
    const void* m_Data = nullptr;
};

OcclusionIndexList* StaticList(OcclusionVisibilityBuffer* b)
{
    return b->staticList;
}
} // namespace

TEST_F(OcclusionCullingBackendTest, LoadingKeepsUsableDataAndRefusesTheRest)
{
    // One bad argument is enough for a refusal: first a null pointer with a size of 4, then a
    // valid pointer with a size of 0.
    EXPECT_EQ(m_Backend->LoadData(nullptr, 4), nullptr);
    const uint8_t one = 1;
    EXPECT_EQ(m_Backend->LoadData(&one, 0), nullptr);

    ASSERT_NE(Load(40), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m_Data) % 16, 0u);
    EXPECT_EQ(m_Backend->GetDataSize(m_Data), 40u);
    EXPECT_EQ(m_Backend->GetDataSize(nullptr), 0u);
    m_Backend->UnloadData(m_Data); // frees the whole allocation (checked by the sanitizers)
    // Without this, TearDown would unload the same handle again.
    m_Data = nullptr;
    m_Backend->UnloadData(nullptr);

    // The capture lives inside the loop, so a count of 1 means one warning for each refused status
    // and not one for the whole run.
    for (int status : {2, 3, 4, 5, 6})
    {
        m_Runtime.status = status;
        LogCapture log;
        EXPECT_EQ(Load(), nullptr) << status;
        EXPECT_EQ(log.Count("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion "
                            "culling data."),
                  1u);
    }

    // A released blob reports no size.
    std::vector<uint8_t> released = FakeOcclusionRuntime::MakeBlob(16);
    const uint32_t marker = 0xBAADC0DEu;
    memcpy(released.data(), &marker, 4);
    EXPECT_EQ(m_Backend->GetDataSize(released.data()), 0u);
}

TEST_F(OcclusionCullingBackendTest, PortalStatesChangeOnlyInsideTheData)
{
    m_Runtime.portalIDs = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                           17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};
    ASSERT_NE(Load(), nullptr);
    // 34 portals need two words. Index 33 lands in word 33 / 32 = 1 at bit 33 % 32 = 1, whose mask
    // is 2, so closing the portal clears that bit and opening it sets the bit again.
    uint32_t bits[2] = {~0u, ~0u};
    m_Backend->SetPortalState(m_Data, bits, 33, false);
    EXPECT_EQ(bits[1], ~0u ^ 2u);
    m_Backend->SetPortalState(m_Data, bits, 33, true);
    EXPECT_EQ(bits[1], ~0u);

    LogCapture log;
    // 34 is the first index past the table and -1 lies below it. Bit 34 would still fit in the 64
    // bits here, so the refusal has to come from the data's portal count and not from the size of
    // the array.
    for (int index : {34, -1})
        m_Backend->SetPortalState(m_Data, bits, index, false);
    EXPECT_EQ(log.Count("Invalid portal index"), 2u);
    EXPECT_EQ(bits[0], ~0u);
    EXPECT_EQ(bits[1], ~0u);
    m_Backend->SetPortalState(nullptr, bits, 0, false);
    EXPECT_EQ(bits[0], ~0u) << "no data, nothing to change";
}

TEST_F(OcclusionCullingBackendTest, VisibilityBuffersMergeWithoutRepeats)
{
    // These counts become the capacities of the static and cell lists, so they are set before the
    // buffers are created.
    m_Runtime.staticCount = 8;
    m_Runtime.cellCount = 6;
    ASSERT_NE(Load(), nullptr);
    int32_t own[8] = {};
    // The first buffer keeps its static indices in own, which belongs to the test; the other two
    // pass null and get storage from the backend. This decides the flag each is destroyed with
    // below.
    OcclusionVisibilityBuffer* b[3] = {m_Backend->CreateVisibilityBuffer(m_Data, own, kMemTempJobAlloc),
                                       m_Backend->CreateVisibilityBuffer(m_Data, nullptr, kMemTempJobAlloc),
                                       m_Backend->CreateVisibilityBuffer(m_Data, nullptr, kMemTempJobAlloc)};
    for (OcclusionVisibilityBuffer* buffer : b)
    {
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(StaticList(buffer)->capacity, 8);
        EXPECT_EQ(StaticList(buffer)->count, 0);
        EXPECT_EQ(buffer->cellList->capacity, 6);
        EXPECT_EQ(m_Backend->GetObjectVisibility(buffer), buffer->objectVisibility);
    }
    EXPECT_EQ(StaticList(b[0])->indices, own);

    auto fill = [](OcclusionIndexList* list, std::vector<int32_t> values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            list->indices[i] = values[i];
        list->count = static_cast<int32_t>(values.size());
    };
    fill(b[0]->staticList, {3, 1});
    fill(b[1]->staticList, {1, 5, 3, 0});
    fill(b[2]->staticList, {7});
    // Reading 20 entries would run past the eight allocated. Clamped to 8, the list reads 7, 5, 3,
    // 5, 3, 5, 3, 5, so 7 is the one new index it brings.
    b[2]->staticList->count = 20; // only the capacity counts
    // Every index up to the capacity is read: the rest repeat earlier ones.
    for (int i = 1; i < 8; ++i)
        b[2]->staticList->indices[i] = i % 2 == 1 ? 5 : 3;
    fill(b[0]->cellList, {2});
    fill(b[1]->cellList, {2, 4});
    fill(b[2]->cellList, {});

    OcclusionCullResult result;
    // The merge works in place on the first buffer: 3, 1 stay in front, the second list adds 5 and
    // 0, and the third adds 7, in the order first met. That is why the result points at own and
    // the first buffer's count becomes 5.
    m_Backend->MergeVisibilityBuffers(result, m_Data, b, 3);
    EXPECT_EQ(result.visibleStatic, own);
    ASSERT_EQ(result.count, 5);
    EXPECT_EQ(std::vector<int32_t>(own, own + 5), (std::vector<int32_t>{3, 1, 5, 0, 7}));
    EXPECT_EQ(b[0]->staticList->count, 5);
    EXPECT_EQ(std::vector<int32_t>(b[0]->cellList->indices, b[0]->cellList->indices + b[0]->cellList->count),
              (std::vector<int32_t>{2, 4}));
    // Three buffers take two merges, since the first one is the target.
    EXPECT_EQ(reinterpret_cast<FakeOcclusionRecord*>(b[0]->objectVisibility)->merges, 2);

    // One buffer: the result takes its list as it is.
    OcclusionCullResult single;
    // The second buffer still has its four entries, so merging it into the first did not alter its
    // count.
    m_Backend->MergeVisibilityBuffers(single, m_Data, b + 1, 1);
    EXPECT_EQ(single.count, 4);

    // False goes with the buffer whose indices are the stack array own, which must not be freed;
    // true goes with indices the backend allocated.
    m_Backend->DestroyVisibilityBuffer(b[0], false, kMemTempJobAlloc);
    for (int i = 1; i < 3; ++i)
        m_Backend->DestroyVisibilityBuffer(b[i], true, kMemTempJobAlloc);
    m_Backend->DestroyVisibilityBuffer(nullptr, true, kMemTempJobAlloc);
}

TEST_F(OcclusionCullingBackendTest, BoxAndSphereTestsKeepTheVisibleInOrder)
{
    // The fake hides a volume by its lowest x. From centre and extent, box 1 starts at 10 - 1 = 9
    // and box 3 at 20 - 1 = 19, so both are hidden. Box 2 shares box 3's centre but starts at 20 -
    // 2 = 18 and stays.
    m_Runtime.hiddenMinX = {9.0f, 19.0f};
    const AABB boxes[4] = {AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(10, 0, 0), Vector3f(1, 1, 1)),
                           AABB(Vector3f(20, 0, 0), Vector3f(2, 2, 2)), AABB(Vector3f(20, 0, 0), Vector3f(1, 1, 1))};
    int32_t indices[4] = {3, 2, 1, 0};
    OcclusionIndexList list{indices, 4, 4};
    // The list is compacted in place: 3, 2, 1, 0 loses 3 and 1 and leaves 2, 0 in their old order,
    // not sorted.
    m_Backend->FilterVisibleIndices(boxes, nullptr, list);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(indices[0], 2);
    EXPECT_EQ(indices[1], 0);
    int32_t hidden[1] = {1};
    OcclusionIndexList none{hidden, 1, 1};
    m_Backend->FilterVisibleIndices(boxes, nullptr, none);
    EXPECT_EQ(none.count, 0);

    // Centre minus radius gives 9, -1 and 19, so the middle sphere is the visible one.
    const float spheres[3][4] = {{10, 0, 0, 1}, {0, 0, 0, 1}, {20, 0, 0, 1}};
    uint8_t flags[3] = {0x81, 0x01, 0x80};
    // With the last argument false, the mask bit is set for visible spheres and left as it was for
    // hidden ones.
    m_Backend->MarkVisibleSpheres(spheres, nullptr, 0, 3, flags, 0x80, false);
    EXPECT_EQ(flags[0], 0x81) << "hidden, not cleared";
    EXPECT_EQ(flags[1], 0x81);
    // With true, a hidden sphere also loses the mask bit: 0x81 becomes 0x01, and the bit outside
    // the mask survives.
    m_Backend->MarkVisibleSpheres(spheres, nullptr, 0, 2, flags, 0x80, true);
    EXPECT_EQ(flags[0], 0x01);
    EXPECT_EQ(flags[2], 0x80) << "outside the range";
}

TEST_F(OcclusionCullingBackendTest, TheCameraQueryTakesTheExtraPlanesAndReportsFailure)
{
    ASSERT_NE(Load(), nullptr);
    uint32_t portals[1] = {~0u};
    SceneCullSetup setup;
    setup.occlusionData = m_Data;
    setup.portalStates = portals;
    setup.customCullingInput[0] = 4;
    // The runtime is handed just the planes after the first six. 8 planes give 2 extras, and
    // planes[6], marked with distance 42, must be the first of them; 6 planes give none.
    setup.camera.planeCount = 8;
    setup.camera.planes[6].distance = 42.0f;
    // True reports failure, not success: the fake's answer of 5 further down comes back as true.
    EXPECT_FALSE(m_Backend->QueryCameraVisibility(nullptr, setup, 1, 0, 1));
    EXPECT_EQ(m_Runtime.lastFlags, 3u);
    EXPECT_EQ(m_Runtime.lastMode, 4u);
    EXPECT_EQ(m_Runtime.lastPortalStates, portals);
    EXPECT_EQ(m_Runtime.lastPlaneCount, 2);
    EXPECT_EQ(m_Runtime.lastFirstExtraPlaneDistance, 42.0f);
    EXPECT_EQ(m_Runtime.liveStates, 0) << "the query state is cleaned up";

    setup.camera.planeCount = 6;
    m_Runtime.cameraAnswer = 5;
    EXPECT_TRUE(m_Backend->QueryCameraVisibility(nullptr, setup, 0, 0, 1));
    EXPECT_EQ(m_Runtime.lastPlaneCount, 0);

    void* workspace = m_Backend->CreateQueryWorkspace();
    ASSERT_NE(workspace, nullptr);
    // Reading byte 63 needs a block of at least 64 bytes, and the value shows that the block was
    // written to before it was handed out.
    EXPECT_EQ(static_cast<uint8_t*>(workspace)[63], 0x5A);
    m_Backend->DestroyQueryWorkspace(workspace);
}

TEST_F(OcclusionCullingBackendTest, LightAndCasterRangesKeepWhatTheQueriesKeep)
{
    m_Runtime.cellCount = 2;
    ASSERT_NE(Load(), nullptr);
    OcclusionVisibilityBuffer* buffer = m_Backend->CreateVisibilityBuffer(m_Data, nullptr, kMemTempJobAlloc);
    SceneCullSetup setup;
    setup.occlusionData = m_Data;
    OcclusionCullResult result;
    result.enabled = true;
    result.visibility = buffer;
    // Light 1 is hidden; lights 0 and 3 take part in the query, light 2 does not.
    const float spheres[4][4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {30, 0, 0, 1}, {40, 0, 0, 1}};
    const uint8_t query[4] = {1, 1, 0, 1};
    int32_t lights[5] = {7, 0, 1, 2, 3};
    // The kept count is stored at the range's first index, here counts[1]. lights[0] lies before
    // the range, so its 7 must survive.
    int32_t counts[5] = {};
    m_Runtime.hiddenMinX = {9.0f};
    // Light 1 starts at 10 - 1 = 9 and drops out. Lights 0 and 3 reach the query, which keeps one
    // of them, light 0. Light 2 has a zero query flag and is appended after it, so the range
    // becomes 0, 2 with a count of 2.
    m_Runtime.keepLights = 1;
    OcclusionLightCullJob job{&setup, &result, lights, query, spheres, counts};
    m_Backend->CullLights(job, {1, 4, 0});
    EXPECT_EQ(counts[1], 2);
    EXPECT_EQ(lights[1], 0);
    EXPECT_EQ(lights[2], 2) << "lights outside the query follow the kept ones";
    EXPECT_EQ(lights[0], 7);

    result.enabled = false;
    // A cull cannot produce -1, so an untouched count can be told from a count of zero.
    counts[1] = -1;
    m_Backend->CullLights(job, {1, 4, 0});
    EXPECT_EQ(counts[1], -1) << "occlusion off: nothing changes";

    // The boxes start at -1, 9 and 4, so box 1 is hidden and the output holds the indices 0 and 2.
    const AABB bounds[3] = {AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(10, 0, 0), Vector3f(1, 1, 1)),
                            AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1))};
    int32_t kept[3] = {};
    OcclusionShadowCasterJob casters{&setup, 1, bounds, kept, buffer->objectVisibility};
    EXPECT_EQ(m_Backend->CullShadowCasterRange(casters, {0, 3, 0}, 0), 2);
    EXPECT_EQ(kept[0], 0);
    EXPECT_EQ(kept[1], 2);
    casters.listIndex = 0; // the static list goes to the runtime's own query
    // The box tests would give 2 again, so 0 shows that this path takes its answer from elsewhere.
    EXPECT_EQ(m_Backend->CullShadowCasterRange(casters, {0, 3, 0}, 0), 0);
    EXPECT_EQ(m_Runtime.liveStates, 0);
    m_Backend->DestroyVisibilityBuffer(buffer, true, kMemTempJobAlloc);
}

namespace
{
// Counts repeats instead of stopping at the first match, since the module test has to tell one
// registration from two. The cast gives callbacks of different signatures one pointer type to
// compare.
template <class List, class Function> int EntryCount(const List& list, Function function)
{
    int count = 0;
    for (int i = 0; i < list.Count(); ++i)
        if (list.EntryAt(i).function == reinterpret_cast<GlobalCallbackListBase::AnyFunction>(function))
            ++count;
    return count;
}
} // namespace

TEST(OcclusionCullingModuleTest, RegistrationAddsTheSettingsClassAndTheLifecycleEntries)
{
    ModuleCallbacks& callbacks = GetModuleCallbacks();
    // The start-up added the module once, through the area's registration.
    EXPECT_EQ(EntryCount(callbacks.initialize, &InitializeOcclusionCullingModule), 1);
    EXPECT_EQ(EntryCount(callbacks.cleanup, &CleanupOcclusionCullingModule), 1);
    // The test program registered the settings class already; registering the
    // module again must not take its id twice.
    {
        LogCapture log;
        RegisterOcclusionCullingModule(*GetTypeRegistry());
        EXPECT_TRUE(log.Messages().empty());
    }
    const TypeDescriptor* settings = GetTypeRegistry()->FindByPersistentTypeID(29);
    ASSERT_NE(settings, nullptr);
    EXPECT_STREQ(settings->className, "OcclusionCullingSettings");
    EXPECT_GE(EntryCount(callbacks.scriptBindings, &RegisterOcclusionCullingBindings), 1);
    // The callback lists accept the same function again, so the second registration raises these
    // counts from 1 to 2.
    EXPECT_EQ(EntryCount(callbacks.initialize, &InitializeOcclusionCullingModule), 2);
    EXPECT_EQ(EntryCount(callbacks.cleanup, &CleanupOcclusionCullingModule), 2);

    // Start-up builds the backend over the runtime the area installed, or
    // over one a test puts in its place, until cleanup.
    ASSERT_NE(OcclusionRuntimeSeam().Installed(), nullptr);
    InitializeOcclusionCullingModule();
    EXPECT_NE(GetOcclusionCullingInterface(), nullptr);
    CleanupOcclusionCullingModule();
    EXPECT_EQ(GetOcclusionCullingInterface(), nullptr);
    {
        // Cleanup runs inside this scope, so the backend is gone before the runtime it was built
        // over. Locals die in reverse order, which ends the seam's scope before the fake is
        // destroyed.
        FakeOcclusionRuntime runtime;
        ScopedSeamInstall<OcclusionRuntimeInterface> installRuntime(OcclusionRuntimeSeam(), &runtime);
        InitializeOcclusionCullingModule();
        EXPECT_NE(GetOcclusionCullingInterface(), nullptr);
        CleanupOcclusionCullingModule();
        EXPECT_EQ(GetOcclusionCullingInterface(), nullptr);
    }

    // Left in place, the extra entries would make the opening expectations of one entry fail when
    // the test is repeated in the same process.
    callbacks.scriptBindings.Unregister(&RegisterOcclusionCullingBindings);
    callbacks.initialize.Unregister(&InitializeOcclusionCullingModule);
    callbacks.cleanup.Unregister(&CleanupOcclusionCullingModule);
}

namespace
{
// The query jobs run on the job system's workers.
class OcclusionCullingJobsConcurrencyTest : public OcclusionCullingBackendTest
{
};
} // namespace

TEST_F(OcclusionCullingJobsConcurrencyTest, CameraQueriesRunSlicedOverSixJobsWithThreeWorkersAndMerge)
{
    m_Runtime.staticCount = 20;
    ASSERT_NE(Load(), nullptr);
    SceneCullSetup scene;
    scene.occlusionData = m_Data;
    EXPECT_EQ(GetOcclusionCullingJobCount(scene), 1) << "no job system";

    // Splitting needs three workers and a first input of 0. Here 3 processors give 2 workers and
    // one job, 4 give 3 workers and six jobs, and a first input of 1 goes back to one job. In the
    // last row job 4 of the six reports failure.
    struct Case
    {
        int processors; // 1 + the worker count
        uint32_t firstInput;
        int failJob;
        int jobs;
    } cases[] = {{3, 0, -1, 1}, {4, 0, -1, 6}, {4, 1, -1, 1}, {4, 0, 4, 6}};
    for (const Case& c : cases)
    {
        InitializeJobSystem(c.processors);
        scene.customCullingInput[0] = c.firstInput;
        m_Runtime.failJob = c.failJob;
        m_Runtime.cameraQueries = 0;
        // The value -1 exposes slots no job has written. The vector backs the result's static
        // list, so it must outlive the buffer, which is destroyed with false for the same reason.
        std::vector<int32_t> indices(20, -1);
        OcclusionCullResult result;
        result.enabled = true;
        result.visibility = m_Backend->CreateVisibilityBuffer(m_Data, indices.data(), kMemTempJobAlloc);
        ASSERT_NE(result.visibility, nullptr);
        JobGroupHandle fence;
        ScheduleOcclusionCullingJobs(fence, *m_Backend, scene, result);
        // The result and the fake's counters are read after this wait, once the jobs have finished
        // with them.
        WaitForJobGroup(fence);
        ShutdownJobSystem();

        // A failing job does not stop the others: the last row still counts six queries.
        EXPECT_EQ(m_Runtime.cameraQueries, c.jobs) << c.processors << " " << c.firstInput;
        EXPECT_EQ(m_Runtime.lastJobCount, c.jobs);
        EXPECT_EQ(m_Runtime.liveStates, 0);
        // One failed slice switches occlusion off for the whole result, whose list is then not
        // examined.
        EXPECT_EQ(result.enabled, c.failJob < 0);
        if (c.failJob < 0)
        {
            // Every slice's objects once, the first job's first.
            ASSERT_EQ(result.count, 20);
            std::vector<int32_t> merged(result.visibleStatic, result.visibleStatic + result.count);
            // Slices are interleaved. With six jobs the first takes every sixth object, so its
            // second index is 6; a single job takes 0, 1, 2 and so on.
            EXPECT_EQ(merged[1], c.jobs == 1 ? 1 : 6);
            // Worker order may vary the rest of the list, so it is sorted first; matching 0 to 19
            // then rules out both lost and repeated objects.
            std::sort(merged.begin(), merged.end());
            for (int i = 0; i < 20; ++i)
                EXPECT_EQ(merged[static_cast<size_t>(i)], i);
            EXPECT_EQ(result.visibility->staticList->count, 20);
            EXPECT_EQ(reinterpret_cast<FakeOcclusionRecord*>(result.visibility->objectVisibility)->merges, c.jobs - 1);
        }
        m_Backend->DestroyVisibilityBuffer(result.visibility, false, kMemTempJobAlloc);
    }
}
