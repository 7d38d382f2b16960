/*
 * Runs the concrete preload operations through the shared PreloadQueue: resource loads, the unload
 * of unused assets and scene unloads. Small serialized files written for the tests and seams
 * installed for their duration supply the resources, upload fences and scenes. A test queues an
 * operation, lets the queue's thread do the threaded part and then drives the main-thread part by
 * waiting, stepping or time slices. Two further tests exercise the chunked queue on its own, first
 * from one thread and then with a producer and a consumer.
 */
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Persistence/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Persistence/Preload/LoadObjectsOperation.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"
#include "Runtime/Persistence/Preload/Tests/PreloadTestSupport.h"
#include "Runtime/Persistence/Preload/UnloadOperations.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Tools/SerializedFile/ByteWriter.h"

namespace
{
// Looks only in the map of objects in memory and loads nothing, unlike Object::FindByInstanceID,
// which brings an unloaded asset back.
bool IsLoaded(int32_t instanceID)
{
    return FindInstanceIDInMap(instanceID) != nullptr;
}

// thing (1), texture (2), thing (3).
std::string WriteMixedFile()
{
    SerializedFileWriter writer;
    const int32_t thingType = AddThingType(writer);
    // This instance serves only to generate the type tree and is destroyed before the file is
    // written.
    Object* texture = Object::Produce<LoadTestTexture>();
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*texture, tree, 0);
    DestroyObjectInstance(texture);
    const int32_t textureType = writer.AddType(LoadTestTexture::kClassID, &tree);
    ByteWriter textureData;
    textureData.WriteAlignedString("texture");
    // The tests expect local ids 1, 2 and 3 to become instance ids 2, 4 and 6; the texture is
    // therefore id 4.
    writer.AddObject(1, thingType, ThingData("first", 10));
    writer.AddObject(2, textureType, textureData.TakeBytes());
    writer.AddObject(3, thingType, ThingData("third", 30));
    return WriteMemoryFile("preload/mixed.assets", writer);
}

// Set by SetUp, and kept at namespace scope so that the free function below can read it.
std::string s_ResourcePath;

// The resource list of the tests: the three objects of the mixed file under
// the path "all", nothing under any other path.
bool GatherTestResources(const String& path, DynamicArray<int32_t>& out)
{
    // Returning false makes LoadObjectsAsync hand back an operation that is already done.
    if (std::string(path.CStr()) != "all")
        return false;
    for (int64_t localID : {1, 2, 3})
        out.PushBack(GetSerializedFileRegistry().GetInstanceIDFromPathAndFileID(s_ResourcePath.c_str(), localID));
    return true;
}

// Upload fences for textures: fence 77, done once the test says so.
std::atomic<bool> s_UploadDone{false};
// Fence 0 means no pending upload, so of the three objects only the texture has something to wait
// for.
uint64_t TextureFence(Object* object)
{
    return object->Is<LoadTestTexture>() ? 77 : 0;
}
// A fence other than 77 is never reported done, so asking about a wrong one would keep the load
// from finishing.
bool IsFenceDone(uint64_t fence)
{
    return fence == 77 && s_UploadDone.load();
}

// Members are built before SetUp and destroyed after TearDown, so the registry scope and the clock
// outlive the queue and its thread.
class PreloadOperationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_ResourcePath = WriteMixedFile();
        // Install returns the interface it replaces, which TearDown puts back.
        m_PreviousResources = GatherResourceInstanceIDsSeam().Install(&m_TestResources);
    }
    void TearDown() override
    {
        // The queue goes first: its thread has ended before the resource list is exchanged.
        DestroyPreloadQueue();
        GatherResourceInstanceIDsSeam().Install(m_PreviousResources);
    }

    struct TestResources final : GatherResourceInstanceIDsInterface
    {
        bool GatherResourceInstanceIDs(const String& path, DynamicArray<int32_t>& out) override
        {
            return GatherTestResources(path, out);
        }
    } m_TestResources;
    GatherResourceInstanceIDsInterface* m_PreviousResources = nullptr;

    ScopedRegistry m_Scope;
    ManualPreloadClock m_Clock;
};
} // namespace

// Nothing is stepped by hand here: the wait starts the thread, lets it read the objects and
// integrates them on the calling thread.
TEST_F(PreloadOperationsTest, ResourceLoadReadsOnThePreloadThreadAndIntegratesOnTheMainThread)
{
    AsyncOperation* operation = LoadObjectsAsync("all");
    ASSERT_NE(operation, nullptr);
    EXPECT_FALSE(operation->IsDone());
    PreloadQueue& queue = GetPreloadQueue();
    EXPECT_TRUE(queue.IsLoadingAnything());
    queue.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    for (int32_t id : {2, 4, 6})
        EXPECT_TRUE(IsLoaded(id)) << id;
    // The order of awakening is not under test, so the log is sorted; comparing the whole list
    // also catches an object awakened twice.
    std::vector<std::pair<int32_t, int32_t>> awakened = AwakeLog();
    std::sort(awakened.begin(), awakened.end());
    EXPECT_EQ(awakened, (std::vector<std::pair<int32_t, int32_t>>{{2, 3}, {4, 3}, {6, 3}}));
    // LoadObjectsAsync gives the caller a reference of its own, which outlasts the queue's.
    operation->Release();
}

// With nothing to load the operation never enters the queue: its only reference is the caller's,
// and the queue stays idle.
TEST_F(PreloadOperationsTest, ResourceLoadOfAnUnknownPathIsDoneAtOnce)
{
    for (const char* path : {"nothing", ""})
    {
        AsyncOperation* operation = LoadObjectsAsync(path);
        EXPECT_TRUE(operation->IsDone()) << path;
        EXPECT_EQ(operation->GetProgress(), 1.0f);
        EXPECT_FALSE(GetPreloadQueue().IsLoadingAnything());
        EXPECT_EQ(operation->GetRefCount(), 1);
        operation->Release();
    }
}

// One unfinished upload holds back all three objects, including the two things that have no fence.
TEST_F(PreloadOperationsTest, ObjectsWaitingForAnUploadHoldTheIntegrationUntilItIsDone)
{
    struct TestUploads final : PreloadUploadInterface
    {
        uint64_t GetUploadFence(Object* object) override { return TextureFence(object); }
        bool IsUploadFenceDone(uint64_t fence) override { return IsFenceDone(fence); }

        // The rest answers as while nothing is installed.
        void ScheduleUploads() override {}
    } uploads;
    ScopedSeamInstall<PreloadUploadInterface> install(PreloadUploadSeam(), &uploads);
    // The flag is static, so a value left by an earlier run must be cleared before the load
    // starts.
    s_UploadDone = false;
    AsyncOperation* operation = LoadObjectsAsync("all");
    PreloadQueue& queue = GetPreloadQueue();
    // This step is what starts the thread; the wait after it makes sure that only the fence can
    // delay integration in the frames below.
    queue.UpdatePreloadingSingleStep(0, 10);
    WaitForThreadedPart(*operation);

    for (int frame = 0; frame < 3; ++frame)
        queue.UpdateTimeSlice();
    EXPECT_FALSE(operation->IsDone());
    for (int32_t id : {2, 4, 6})
        EXPECT_FALSE(IsLoaded(id)) << id;

    s_UploadDone = true;
    // A step without budget integrates nothing.
    EXPECT_FALSE(queue.UpdatePreloadingSingleStep(0, 0));
    EXPECT_FALSE(IsLoaded(4));
    // With the fence done and a normal budget, a single slice integrates all three objects and
    // completes the operation.
    queue.UpdateTimeSlice();
    EXPECT_TRUE(operation->IsDone());
    for (int32_t id : {2, 4, 6})
        EXPECT_TRUE(IsLoaded(id)) << id;
    operation->Release();
}

TEST(IntegrationQueueTest, ItemsComeBackInOrderAcrossChunks)
{
    // Three chunks of 1024 ids and a part of a fourth.
    ChunkedItemQueue queue(sizeof(int32_t), IntegrationQueue::kIntegrateLaterChunkBytes);
    EXPECT_TRUE(queue.IsEmpty());
    int32_t value = 0;
    // 3 x 1024 = 3072, so the last 428 ids land in the fourth chunk.
    for (int32_t i = 0; i < 3500; ++i)
        ASSERT_TRUE(queue.Push(&i));
    for (int32_t i = 0; i < 3500; ++i)
    {
        // Peek copies the front item and leaves it in place; only Pop moves on to the next.
        ASSERT_TRUE(queue.Peek(&value));
        ASSERT_EQ(value, i);
        queue.Pop();
    }
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.Peek(&value));
    // Usable again after its storage is freed.
    queue.FreeStorage();
    ASSERT_TRUE(queue.Push(&value));
    EXPECT_TRUE(queue.Peek(&value));

    // With a limit of 8, two ids of four bytes fit (2 x 4 = 8) and the third push is refused.
    ChunkedItemQueue bounded(sizeof(int32_t), 4096, 8);
    EXPECT_TRUE(bounded.Push(&value));
    EXPECT_TRUE(bounded.Push(&value));
    EXPECT_FALSE(bounded.Push(&value));
}

// At most 64 ids fit in a 256-byte chunk, so 100000 items make both threads cross chunk boundaries
// more than 1500 times.
TEST(IntegrationQueueConcurrencyTest, OneProducerOneConsumerSeeEveryItemOnce)
{
    ChunkedItemQueue queue(sizeof(int32_t), 256);
    constexpr int32_t kCount = 100000;
    Thread producer;
    // Run takes a plain function pointer, so the lambda captures nothing and receives the queue
    // through its data argument.
    producer.Run(
        [](void* data) -> void*
        {
            ChunkedItemQueue& q = *static_cast<ChunkedItemQueue*>(data);
            for (int32_t i = 0; i < kCount; ++i)
                q.Push(&i);
            return nullptr;
        },
        &queue);
    int32_t expected = 0;
    while (expected < kCount)
    {
        int32_t value;
        // An empty queue only means that the producer is behind, so the consumer polls again.
        if (!queue.Peek(&value))
            continue;
        ASSERT_EQ(value, expected);
        queue.Pop();
        ++expected;
    }
    producer.WaitForExit();
    EXPECT_TRUE(queue.IsEmpty());
}

namespace
{
// Instance id expected for the one object of one.assets. It can equal an id of the mixed file
// because each test builds its own ScopedRegistry.
constexpr int32_t kLoose = 2;

// Checks, on the preload thread, that the collection ran before it.
class AfterCollection : public AsyncOperation
{
public:
    explicit AfterCollection(MemoryLabel label) : AsyncOperation(label) {}
    void Perform() override { looseWasLoaded = IsLoaded(kLoose); }
    // Starts as true, so the test also fails if Perform never ran.
    std::atomic<bool> looseWasLoaded{true};
};
} // namespace

// The unload cannot proceed without integration, so the thread holds the next operation back until
// the main thread has collected. AfterCollection records from the thread what it finds at that
// moment.
TEST_F(PreloadOperationsTest, UnusedAssetUnloadCollectsBeforeTheNextOperationLoads)
{
    const std::string path = WriteMemoryFile("preload/one.assets", ThingsFile(1));
    ASSERT_EQ(GetObjectLoader().LoadFileCompletely(path.c_str()), 0);
    ASSERT_TRUE(IsLoaded(kLoose));
    AsyncOperation* unload = QueueUnloadUnusedAssets(false);
    EXPECT_FALSE(unload->CanProceedWithoutIntegration());
    AfterCollection* next = NewRefCounted<AfterCollection>(kMemTest);
    PreloadQueue& queue = GetPreloadQueue();
    queue.AddToQueue(next);
    queue.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(unload->IsDone());
    EXPECT_EQ(unload->GetProgress(), 1.0f);
    EXPECT_FALSE(next->looseWasLoaded);
    EXPECT_FALSE(IsLoaded(kLoose));
    // Its file was closed on the preload thread; the asset loads again.
    ASSERT_NE(Object::FindByInstanceID(kLoose), nullptr);
    unload->Release();
    next->Release();
}

namespace
{
// Logs the unload's calls; only handle -40 names a scene.
class SceneHookLog final : public SceneUnloadInterface
{
public:
    // The address of the scene member serves as an opaque record, so the later calls can be
    // checked for receiving what the lookup returned.
    void* FindSceneByHandle(int32_t handle) override
    {
        calls.push_back("find:" + std::to_string(handle));
        return handle == -40 ? &scene : nullptr;
    }
    void UnloadSceneInternal(void* record) override { calls.push_back(record == &scene ? "unload" : "unload:?"); }
    void RemoveScene(void* record) override { calls.push_back(record == &scene ? "remove" : "remove:?"); }

    std::vector<std::string> calls;
    int scene = 0;
};
} // namespace

// For handle -40 the found record is unloaded and then removed; for -42 the lookup gives null and
// neither call follows. Both operations complete and end with handle 0.
TEST(UnloadSceneOperationTest, IntegrationUnloadsAndRemovesAFoundScene)
{
    SceneHookLog log;
    ScopedSeamInstall<SceneUnloadInterface> install(SceneUnloadSeam(), &log);
    const std::vector<std::pair<int32_t, std::vector<std::string>>> cases = {
        {-40, {"find:-40", "unload", "remove"}},
        {-42, {"find:-42"}},
    };
    for (const auto& [handle, expected] : cases)
    {
        log.calls.clear();
        UnloadSceneOperation* operation = NewRefCounted<UnloadSceneOperation>(kMemTest, handle);
        GetPreloadQueue().AddToQueue(operation);
        GetPreloadQueue().WaitForAllAsyncOperationsToComplete();
        EXPECT_EQ(log.calls, expected) << handle;
        EXPECT_EQ(operation->GetSceneHandle(), 0);
        EXPECT_EQ(operation->GetProgress(), 1.0f);
        operation->Release();
    }
    // There is no fixture to do this, and it must happen while the log is still installed.
    DestroyPreloadQueue();
}
