#include <algorithm>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Containers/OpenHashMap.h"
#include "Runtime/Foundation/Memory/SystemHeapBlocks.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Loading/AwakeFromLoadQueue.h"
#include "Runtime/Persistence/Loading/PendingObjectTable.h"
#include "Runtime/Persistence/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"
#include "Runtime/Persistence/Serialize/LoadingScriptInterface.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
// The scripting layer's loading answers, one function each; a null one
// answers as without a scripting layer.
struct TestScriptHooks final : LoadingScriptInterface
{
    int (*awakeQueueOverride)(const TypeDescriptor* type) = nullptr;
    int (*executionOrder)(Object* object) = nullptr;
    int AwakeQueueOverride(const TypeDescriptor* type) override
    {
        return awakeQueueOverride != nullptr ? awakeQueueOverride(type)
                                             : LoadingScriptSeam().GetNullImplementation().AwakeQueueOverride(type);
    }
    int ExecutionOrder(Object* object) override
    {
        return executionOrder != nullptr ? executionOrder(object)
                                         : LoadingScriptSeam().GetNullImplementation().ExecutionOrder(object);
    }
    // The rest answers as while nothing is installed.
    void BindBehaviourScript(Object*, int32_t, Object*) override {}
    bool ScriptFullClassName(Object*, String&) override { return false; }
};

// The pending table's layout as described, one insert at a time: Jenkins
// hash, probes +1, +3, +6, ..., a rebuild past half full (doubling unless
// mostly deleted) that walks the old buckets in order.
struct PendingTableModel
{
    std::vector<int32_t> keys = std::vector<int32_t>(32, -1);
    size_t used = 0, live = 0;
    static void Put(std::vector<int32_t>& into, int32_t key, size_t& counted)
    {
        const size_t mask = into.size() - 1;
        size_t i = JenkinsIntegerHash(static_cast<uint32_t>(key)) & mask;
        for (size_t probe = 1; into[i] != -1 && into[i] != -2; ++probe)
            i = (i + probe) & mask;
        counted += into[i] == -1 ? 1 : 0;
        into[i] = key;
    }
    void Insert(int32_t key)
    {
        if ((used + 1) * 2 > keys.size())
        {
            std::vector<int32_t> grown((live + 1) * 2 > keys.size() ? keys.size() * 2 : keys.size(), -1);
            used = 0;
            for (int32_t k : keys)
                if (k != -1 && k != -2)
                    Put(grown, k, used);
            keys.swap(grown);
        }
        Put(keys, key, used);
        ++live;
    }
    void Erase(int32_t key)
    {
        *std::find(keys.begin(), keys.end(), key) = -2;
        --live;
    }
    std::vector<int32_t> Walk() const
    {
        std::vector<int32_t> walked;
        for (int32_t k : keys)
            if (k != -1 && k != -2)
                walked.push_back(k);
        return walked;
    }
};

LoadTestThing* Thing(int32_t instanceID)
{
    return dynamic_cast<LoadTestThing*>(Object::FindByInstanceID(instanceID));
}
} // namespace

TEST(ObjectLoadingTest, ObjectsOfAWrittenFileGetIdsFromTwo)
{
    ScopedRegistry scope;
    ObjectLoader& loader = GetObjectLoader();
    const std::string path = WriteMemoryFile("loading/three.assets", ThingsFile(3));
    ASSERT_EQ(loader.LoadFileCompletely(path.c_str()), 0);
    for (int32_t id : {2, 4, 6})
    {
        LoadTestThing* thing = Thing(id);
        ASSERT_NE(thing, nullptr) << id;
        EXPECT_EQ(thing->m_Value, id * 5);
        EXPECT_TRUE(thing->IsPersistent());
        EXPECT_EQ(thing->threadedAwakeCalls, 1);
    }
    const std::vector<std::pair<int32_t, int32_t>> awakened = {{2, 3}, {4, 3}, {6, 3}};
    EXPECT_EQ(AwakeLog(), awakened);

    // A second complete load finds everything in memory and makes nothing new.
    AwakeLog().clear();
    LoadProgress progress;
    DynamicArray<int64_t> pathIDs(kMemTest);
    DynamicArray<int32_t> ids(kMemTest);
    ASSERT_EQ(loader.LoadFileCompletely(path.c_str(), pathIDs, ids, -1, false, progress), 0);
    ASSERT_EQ(ids.Size(), 3u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0), 3);
    loader.IntegratePendingObjects();
    EXPECT_TRUE(AwakeLog().empty());
    EXPECT_EQ(loader.LoadFileCompletely("mem:/loading/none.assets"), 1);
}

TEST(ObjectLoadingTest, ALargeFilesObjectsShareBlocksThatGoWithTheirLastObject)
{
    // A file with more than 64 KB of objects is carved from blocks of the
    // file's label; a small one is not.
    ScopedRegistry scope;
    ObjectLoader& loader = GetObjectLoader();
    constexpr int kCount = 2000;
    const std::string large = WriteMemoryFile("loading/large.assets", ThingsFile(kCount));
    const std::string small = WriteMemoryFile("loading/small.assets", ThingsFile(3));
    ASSERT_EQ(loader.LoadFileCompletely(large.c_str()), 0);
    std::vector<Object*> loaded;
    for (int32_t local = 1; local <= kCount; ++local)
    {
        LoadTestThing* thing = Thing(2 * local);
        ASSERT_NE(thing, nullptr) << local;
        EXPECT_EQ(thing->m_Value, 10 * local);
        EXPECT_EQ((thing->GetFlags() & Object::kLoadBlockBit) != 0, !IsServedOnSystemHeap(thing->GetMemoryLabel()))
            << local;
        loaded.push_back(thing);
    }
    ASSERT_EQ(loader.LoadFileCompletely(small.c_str()), 0);
    LoadTestThing* alone = Thing(2 * kCount + 2);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->GetFlags() & Object::kLoadBlockBit, 0u);
    // Every object but the first goes; the first, in the same block, is
    // still whole (the blocks' own life is checked in ObjectLoadBlocksTest).
    for (size_t i = 1; i < loaded.size(); ++i)
        DestroyObjectInstance(loaded[i]);
    EXPECT_EQ(static_cast<LoadTestThing*>(loaded[0])->m_Value, 10);
    EXPECT_EQ(Thing(2), loaded[0]);
    DestroyObjectInstance(loaded[0]);
    DestroyObjectInstance(alone);
}

TEST(ObjectLoadingTest, ClassesWithoutAFactoryCannotBeProduced)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    SerializedFileWriter writer;
    writer.GetOptions().typeTreesPresent = false;
    writer.AddObject(1, writer.AddType(kUnregisteredClassID), {0, 0, 0, 0});
    const std::string path = WriteMemoryFile("loading/unknown.assets", writer);
    const int32_t id = registry.GetInstanceIDFromPathAndFileID(path.c_str(), 1);
    LogCapture log;
    EXPECT_EQ(Object::FindByInstanceID(id), nullptr);
    EXPECT_EQ(log.Count("Could not produce class with ID 9299."), 1u);
    EXPECT_FALSE(registry.IsObjectAvailable(id));
}

TEST(ObjectLoadingTest, IntegrationAwakensByClassBucketThenInstanceId)
{
    ScopedRegistry scope;
    ObjectLoader& loader = GetObjectLoader();
    // Objects of five buckets in mixed order: behaviour (15), thing (7),
    // component (12), manager (0), texture (3), and a second behaviour.
    TestScriptHooks hooks;
    hooks.awakeQueueOverride = &TestBehaviourAwakeQueue;
    ScopedSeamInstall<LoadingScriptInterface> install(LoadingScriptSeam(), &hooks);
    std::vector<Object*> made = {Object::Produce<LoadTestBehaviour>(), Object::Produce<LoadTestThing>(),
                                 Object::Produce<LoadTestComponent>(), Object::Produce<LoadTestManager>(),
                                 Object::Produce<LoadTestTexture>(),   Object::Produce<LoadTestBehaviour>()};
    SerializedFileWriter writer;
    for (size_t i = 0; i < made.size(); ++i)
        writer.AddEngineObject(*made[i], static_cast<int64_t>(i + 1));
    for (Object* object : made)
        DestroyObjectInstance(object);
    const std::string path = WriteMemoryFile("loading/buckets.assets", writer);
    ASSERT_EQ(loader.LoadFileCompletely(path.c_str()), 0);

    // Local id i has instance id 2i.
    const std::vector<std::pair<int32_t, int32_t>> order = {{8, 3}, {10, 3}, {4, 3}, {6, 3}, {2, 3}, {12, 3}};
    EXPECT_EQ(AwakeLog(), order);
}

TEST(ObjectLoadingTest, AwakeBucketsFollowTheClassRules)
{
    EXPECT_EQ(AwakeFromLoadQueue::BucketOf(TypeOf<LoadTestManager>()), 0);
    EXPECT_EQ(AwakeFromLoadQueue::BucketOf(TypeOf<GameObject>()), 1);
    EXPECT_EQ(AwakeFromLoadQueue::BucketOf(TypeOf<Transform>()), 2);
    EXPECT_EQ(AwakeFromLoadQueue::BucketOf(TypeOf<Texture>()), 3);
    EXPECT_EQ(AwakeFromLoadQueue::BucketOf(TypeOf<LoadTestTexture>()), 3);
    EXPECT_EQ(AwakeFromLoadQueue::BucketOf(TypeOf<Texture2D>()), 3);
    EXPECT_EQ(AwakeFromLoadQueue::BucketOf(TypeOf<Material>()), 5);
    EXPECT_EQ(AwakeFromLoadQueue::BucketOf(TypeOf<LoadTestThing>()), 7);
    EXPECT_EQ(AwakeFromLoadQueue::BucketOf(TypeOf<LoadTestComponent>()), 12);
    EXPECT_EQ(AwakeFromLoadQueue::BucketOf(TypeOf<MonoBehaviour>()), 15);
    // Only the engine's MonoBehaviour itself: a class derived from it is a
    // component like any other.
    EXPECT_EQ(AwakeFromLoadQueue::BucketOf(TypeOf<LoadTestBehaviour>()), 12);

    // The scripting layer's override comes first; 16 means none.
    TestScriptHooks hooks;
    hooks.awakeQueueOverride = [](const TypeDescriptor* type) { return type == TypeOf<LoadTestThing>() ? 4 : 16; };
    ScopedSeamInstall<LoadingScriptInterface> install(LoadingScriptSeam(), &hooks);
    EXPECT_EQ(AwakeFromLoadQueue::BucketOf(TypeOf<LoadTestThing>()), 4);
    EXPECT_EQ(AwakeFromLoadQueue::BucketOf(TypeOf<LoadTestComponent>()), 12);
}

TEST(ObjectLoadingTest, SceneAwakeSortsBehavioursByExecutionOrder)
{
    ScopedRegistry scope;
    AwakeFromLoadQueue queue(kMemTest);
    TestScriptHooks hooks;
    hooks.awakeQueueOverride = &TestBehaviourAwakeQueue;
    ScopedSeamInstall<LoadingScriptInterface> install(LoadingScriptSeam(), &hooks);
    std::vector<Object*> behaviours;
    for (int i = 0; i < 4; ++i)
    {
        behaviours.push_back(Object::Produce<LoadTestBehaviour>());
        queue.Add(*behaviours.back());
    }
    // Execution orders 5, -1, 5 and 0 in creation order; equal orders go by
    // instance id, descending.
    static std::vector<std::pair<int32_t, int>> orders;
    orders = {{behaviours[0]->GetInstanceID(), 5},
              {behaviours[1]->GetInstanceID(), -1},
              {behaviours[2]->GetInstanceID(), 5},
              {behaviours[3]->GetInstanceID(), 0}};
    hooks.executionOrder = [](Object* object)
    {
        for (const auto& entry : orders)
            if (entry.first == object->GetInstanceID())
                return entry.second;
        return 0;
    };
    queue.AwakeFromLoad(0, false);

    const int32_t a = behaviours[0]->GetInstanceID();
    const int32_t c = behaviours[2]->GetInstanceID();
    const std::vector<std::pair<int32_t, int32_t>> expected = {{behaviours[1]->GetInstanceID(), 0},
                                                               {behaviours[3]->GetInstanceID(), 0},
                                                               {std::max(a, c), 0},
                                                               {std::min(a, c), 0}};
    EXPECT_EQ(AwakeLog(), expected);
    for (Object* object : behaviours)
        DestroyObjectInstance(object);
}

TEST(ObjectLoadingTest, PreallocatedIdsMakeNonPersistentObjects)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    const std::string path = WriteMemoryFile("loading/scene.assets", ThingsFile(3));
    EXPECT_EQ(registry.GetInstanceIDFromPathAndFileID("elsewhere", 1), 2);

    std::atomic<float> progressValue{-1.0f};
    LoadProgress progress;
    progress.progressOutput = &progressValue;
    progress.total = 2;
    static int callbacks = 0;
    callbacks = 0;
    progress.callbacks.emplace_back([](Object*, void*) { ++callbacks; }, nullptr);
    DynamicArray<int64_t> pathIDs(kMemTest);
    pathIDs.PushBack(3);
    pathIDs.PushBack(1);
    DynamicArray<int32_t> ids(kMemTest);
    ASSERT_EQ(GetObjectLoader().LoadFileCompletely(path.c_str(), pathIDs, ids, 2, true, progress), 0);
    // start = highest id + 2 = 4; ids start + 2 × path id.
    ASSERT_EQ(ids.Size(), 2u);
    EXPECT_EQ(ids[0], 10);
    EXPECT_EQ(ids[1], 6);
    EXPECT_EQ(progressValue.load(), 1.0f);
    EXPECT_EQ(callbacks, 2);
    EXPECT_NE(GetObjectLoader().GetReadyPendingObject(10), nullptr);
    GetObjectLoader().IntegratePendingObjects();
    ASSERT_NE(Thing(10), nullptr);
    EXPECT_EQ(Thing(10)->m_Value, 30);
    EXPECT_FALSE(Thing(10)->IsPersistent());
    // The range is gone, the counter kept: the next id comes after it.
    EXPECT_EQ(registry.GetInstanceIDFromPathAndFileID("elsewhere", 2), 12);
}

TEST(ObjectLoadingTest, AReadyObjectIsIntegratedAloneWhenDereferenced)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    const std::string path = WriteMemoryFile("loading/batch.assets", ThingsFile(2));
    const int32_t ids[] = {registry.GetInstanceIDFromPathAndFileID(path.c_str(), 1),
                           registry.GetInstanceIDFromPathAndFileID(path.c_str(), 2)};
    LoadProgress progress;
    GetObjectLoader().LoadObjects(ids, 2, progress);
    EXPECT_EQ(FindInstanceIDInMap(ids[0]), nullptr);
    EXPECT_NE(GetObjectLoader().GetPendingObject(ids[0]), nullptr);

    LoadTestThing* second = Thing(ids[1]);
    ASSERT_NE(second, nullptr);
    const std::vector<std::pair<int32_t, int32_t>> alone = {{ids[1], 3}};
    EXPECT_EQ(AwakeLog(), alone);
    EXPECT_EQ(GetObjectLoader().GetPendingObject(ids[1]), nullptr);
    EXPECT_NE(GetObjectLoader().GetPendingObject(ids[0]), nullptr);
    GetObjectLoader().IntegrateAllPendingObjects();
    EXPECT_NE(Thing(ids[0]), nullptr);
}

TEST(ObjectLoadingTest, DereferencingWhileReadingIsRefused)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    SerializedFileWriter writer;
    const int32_t type = AddThingType(writer);
    writer.AddObject(1, type, ThingData("reader", 1, 0, 2));
    writer.AddObject(2, type, ThingData("target", 2));
    const std::string path = WriteMemoryFile("loading/recursive.assets", writer);
    const int32_t id = registry.GetInstanceIDFromPathAndFileID(path.c_str(), 1);

    LogCapture log;
    LoadTestThing::s_ResolveWhileReading = true;
    LoadTestThing* thing = Thing(id);
    LoadTestThing::s_ResolveWhileReading = false;
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(log.Count("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                        "(Constructors of C# classes may not load objects either. See stacktrace.)"),
              1u);
    EXPECT_EQ(registry.GetFileBeingRead(), -1);
}

TEST(PendingObjectTableTest, GrowsPastHalfFullAndReusesDeletedBuckets)
{
    PendingObjectTable table;
    EXPECT_EQ(table.BucketCount(), 32u);
    PendingObjectEntry entry;
    for (int32_t id = 2; id <= 34; id += 2)
        ASSERT_NE(table.Insert(id, entry), nullptr);
    EXPECT_EQ(table.Size(), 17u);
    EXPECT_EQ(table.BucketCount(), 64u);
    for (int32_t id = 2; id <= 34; id += 2)
        EXPECT_NE(table.Find(id), nullptr) << id;
    EXPECT_EQ(table.Find(3), nullptr);
    EXPECT_EQ(table.Insert(-1, entry), nullptr);
    EXPECT_EQ(table.Insert(-2, entry), nullptr);

    for (int32_t id = 2; id <= 30; id += 2)
        EXPECT_TRUE(table.Erase(id));
    EXPECT_FALSE(table.Erase(2));
    for (int32_t id = 100; id < 140; id += 2)
        ASSERT_NE(table.Insert(id, entry), nullptr);
    EXPECT_EQ(table.Size(), 22u);
    EXPECT_NE(table.Find(32), nullptr);
    EXPECT_NE(table.Find(138), nullptr);
    size_t visited = 0;
    table.ForEach([&](int32_t, PendingObjectEntry&) { ++visited; });
    EXPECT_EQ(visited, 22u);
}

// The walk order (the integration order of a load) is the layout of the
// table as described: Jenkins hash, probes +1, +3, +6, ..., a rebuild past
// half full that walks the old buckets in order. A model of it built here
// and the table get the same inserts (negative ids, ids in and out of a
// window, past several rebuilds) and erasures; their walks agree.
TEST(PendingObjectTableTest, TheWalkOrderIsTheLayoutOneByOneInsertsGive)
{
    for (const bool window : {false, true})
    {
        SCOPED_TRACE(window ? "with a window" : "without a window");
        PendingTableModel model;
        PendingObjectTable table;
        if (window)
        {
            ASSERT_TRUE(table.OpenIdWindow(1000, 600));
        }
        std::vector<int32_t> inserted;
        const auto insert = [&](int32_t id)
        {
            ASSERT_NE(table.Insert(id, PendingObjectEntry{}), nullptr) << id;
            model.Insert(id);
            inserted.push_back(id);
        };
        for (int32_t id = -3; id > -200; id -= 5)
            insert(id);
        for (int32_t id = 1000; id < 2000; id += 2)
            insert(id);
        for (size_t i = 0; i < inserted.size(); i += 3)
        {
            ASSERT_TRUE(table.Erase(inserted[i]));
            model.Erase(inserted[i]);
        }
        for (int32_t id = 5001; id < 5400; id += 2)
            insert(id);
        table.CloseIdWindow();
        std::vector<int32_t> walked;
        table.ForEach(
            [&](int32_t id, PendingObjectEntry& entry)
            {
                EXPECT_EQ(entry.instanceID, id);
                walked.push_back(id);
            });
        std::vector<int32_t> expected;
        for (int32_t k : model.keys)
            if (k != -1 && k != -2)
                expected.push_back(k);
        EXPECT_EQ(table.BucketCount(), model.keys.size());
        EXPECT_EQ(walked, expected);
    }
}

// A window's entries wait for their buckets until it closes, then go in by
// runs that each fill the table up to the point where one-by-one inserts
// rebuild it. Each case ends in the layout (walk order and bucket count) of
// the same inserts made one by one: large loads past many rebuilds, buckets
// already taken when the window opened, ids made out of order (placeholders
// made before their turn) and loads that stop exactly at a rebuild point.
TEST(PendingObjectTableTest, AWindowsCloseEndsInTheLayoutOfOneByOneInserts)
{
    constexpr int32_t kFirst = 1000;
    struct Case
    {
        const char* name;
        int32_t before;    // ids outside the window inserted before it opens
        size_t count;      // window ids inserted while it is open
        size_t aheadEvery; // every so many ids, the one 40 ids later is made first
        bool insertAfter;  // one more id outside the window after the close
    };
    const Case cases[] = {
        {"a fresh table past many rebuilds", 0, 70000, 0, false},
        {"buckets taken before the window opened", 5000, 30000, 0, false},
        {"placeholders made before their turn", 40, 40000, 7, false},
        // 16384 entries leave 32768 buckets exactly half used: the next
        // insert doubles them, the last of the run must not.
        {"a load that ends at a rebuild point", 0, 16384, 0, true},
        {"a load one past a rebuild point", 0, 16385, 0, true},
        {"a load one short of a rebuild point", 100, 16283, 3, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PendingTableModel model;
        PendingObjectTable table;
        const auto insert = [&](int32_t id)
        {
            if (table.Find(id) != nullptr)
                return;
            ASSERT_NE(table.InsertObject(id, reinterpret_cast<Object*>(static_cast<uintptr_t>(id) * 16), true), nullptr)
                << id;
            model.Insert(id);
        };
        for (int32_t id = 0; id < c.before; ++id)
            insert(-3 - 7 * id);
        ASSERT_TRUE(table.OpenIdWindow(kFirst, 4 * c.count + 1024));
        for (size_t i = 0; i < c.count; ++i)
        {
            if (c.aheadEvery != 0 && i % c.aheadEvery == 0 && i + 40 < c.count)
                insert(kFirst + 2 * static_cast<int32_t>(i + 40));
            insert(kFirst + 2 * static_cast<int32_t>(i));
        }
        ASSERT_EQ(table.Size(), model.live);
        table.CloseIdWindow();
        const auto sameLayout = [&]
        {
            EXPECT_EQ(table.BucketCount(), model.keys.size());
            std::vector<int32_t> walked;
            table.ForEach(
                [&](int32_t id, PendingObjectEntry& entry)
                {
                    walked.push_back(id);
                    EXPECT_EQ(entry.instanceID, id);
                    EXPECT_EQ(entry.object, reinterpret_cast<Object*>(static_cast<uintptr_t>(id) * 16)) << id;
                });
            EXPECT_TRUE(walked == model.Walk());
        };
        sameLayout();
        if (c.insertAfter)
        {
            insert(7);
            sameLayout();
        }
        for (size_t i = 0; i < c.count; i += 97)
            EXPECT_NE(table.Find(kFirst + 2 * static_cast<int32_t>(i)), nullptr) << i;
        EXPECT_EQ(table.Find(kFirst + 1), nullptr);
    }
}

// Most entries erased (as the main thread takes ready objects during a load),
// then a rebuild: the dense array is packed, and every id keeps its own entry
// (packing in bucket order wrote entries over others not yet moved).
TEST(PendingObjectTableTest, ARebuildThatPacksTheEntriesKeepsEachIdsOwnEntry)
{
    const auto objectOf = [](int32_t id) { return reinterpret_cast<Object*>(static_cast<uintptr_t>(id) * 16); };
    for (const bool window : {false, true})
    {
        SCOPED_TRACE(window ? "with an id window" : "without an id window");
        PendingObjectTable table;
        if (window)
        {
            ASSERT_TRUE(table.OpenIdWindow(2, 1024));
        }
        std::set<int32_t> live;
        for (int32_t id = 2; id <= 400; id += 2)
        {
            ASSERT_NE(table.InsertObject(id, objectOf(id), false), nullptr);
            live.insert(id);
        }
        for (int32_t id = 2; id <= 400; id += 2)
            if (id % 10 != 0)
            {
                ASSERT_TRUE(table.Erase(id));
                live.erase(id);
            }
        // Inserts until the table rebuilds past the deleted buckets.
        for (int32_t id = 402; id <= 1000; id += 2)
        {
            ASSERT_NE(table.InsertObject(id, objectOf(id), false), nullptr);
            live.insert(id);
        }
        for (int32_t id : live)
        {
            const PendingObjectEntry* entry = table.Find(id);
            ASSERT_NE(entry, nullptr) << id;
            EXPECT_EQ(entry->object, objectOf(id)) << id;
            EXPECT_EQ(entry->instanceID, id);
        }
        std::set<int32_t> visited;
        table.ForEach(
            [&](int32_t id, PendingObjectEntry& entry)
            {
                EXPECT_EQ(entry.object, objectOf(id)) << id;
                visited.insert(id);
            });
        EXPECT_EQ(visited, live);
        table.CloseIdWindow();
    }
}

TEST(PendingObjectTableTest, AnIdWindowChangesNeitherTheBucketsNorWhatIsFound)
{
    // The same changes to a table with and one without a window: inserts
    // inside and outside the window over several rebuilds, erasures, a
    // re-insert and a clear.
    PendingObjectTable plain;
    PendingObjectTable windowed;
    ASSERT_TRUE(windowed.OpenIdWindow(100, 64));
    EXPECT_FALSE(windowed.OpenIdWindow(400, 8));
    auto entryOf = [](int32_t id)
    {
        PendingObjectEntry entry;
        entry.object = reinterpret_cast<Object*>(static_cast<uintptr_t>(id) * 16);
        return entry;
    };
    auto apply = [&](auto&& change)
    {
        change(plain);
        change(windowed);
    };
    auto same = [&]
    {
        std::vector<std::pair<int32_t, Object*>> a, b;
        plain.ForEach([&](int32_t id, PendingObjectEntry& entry) { a.emplace_back(id, entry.object); });
        windowed.ForEach([&](int32_t id, PendingObjectEntry& entry) { b.emplace_back(id, entry.object); });
        EXPECT_EQ(a, b);
        for (int32_t id = -4; id < 400; ++id)
        {
            const PendingObjectEntry* x = plain.Find(id);
            const PendingObjectEntry* y = windowed.Find(id);
            ASSERT_EQ(x == nullptr, y == nullptr) << id;
            if (x != nullptr)
            {
                EXPECT_EQ(x->object, y->object) << id;
            }
        }
    };
    for (int32_t id : {2, 7, 300})
        apply([&](PendingObjectTable& t) { t.Insert(id, entryOf(id)); });
    for (int32_t id = 100; id < 260; id += 2)
        apply([&](PendingObjectTable& t) { t.Insert(id, entryOf(id)); });
    same();
    for (int32_t id = 100; id < 200; id += 6)
        apply([&](PendingObjectTable& t) { t.Erase(id); });
    apply([&](PendingObjectTable& t) { t.Insert(106, entryOf(999)); });
    same();
    // A window opened over entries that are there already.
    windowed.CloseIdWindow();
    ASSERT_TRUE(windowed.OpenIdWindow(150, 100));
    same();
    // Mostly erased, then filled until a rebuild packs the dense entries
    // again: the window follows the entries it indexes.
    for (int32_t id = 100; id < 260; id += 2)
        if (id % 50 != 0)
            apply([&](PendingObjectTable& t) { t.Erase(id); });
    const size_t buckets = plain.BucketCount();
    for (int32_t id = 262; id < 400; id += 2)
        apply([&](PendingObjectTable& t) { t.InsertObject(id, entryOf(id).object, id % 4 == 0); });
    EXPECT_EQ(plain.BucketCount(), buckets);
    same();
    const PendingObjectEntry* made = windowed.Find(264);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->readRequested, 1);
    EXPECT_EQ(made->ready, 0);
    EXPECT_EQ(made->oldTypeTree, nullptr);
    apply([](PendingObjectTable& t) { t.Clear(); });
    apply([&](PendingObjectTable& t) { t.Insert(152, entryOf(152)); });
    same();
}

TEST(PendingObjectTableTest, EntriesWaitingForBucketsEndInTheBucketsOneByOneInsertsGive)
{
    // A window's entries go into their buckets only when something reads or
    // changes the buckets. Each case runs the same changes on a table
    // without a window and one with: entries outside the window first (so
    // that the late placement meets occupied buckets), then window ids over
    // several rebuilds, found before anything places them, then the change
    // that places them; the buckets' order and count must be the same.
    constexpr int32_t kFirst = 1000;
    constexpr size_t kWindowIds = 700;
    auto entryOf = [](int32_t id)
    {
        PendingObjectEntry entry;
        entry.object = reinterpret_cast<Object*>(static_cast<uintptr_t>(id) * 16);
        return entry;
    };
    struct Case
    {
        const char* name;
        void (*change)(PendingObjectTable& table);
    };
    const Case cases[] = {
        {"a walk", [](PendingObjectTable&) {}},
        {"an insert outside the window", [](PendingObjectTable& t) { t.Insert(7, PendingObjectEntry{}); }},
        {"an insert inside the window after an erasure",
         [](PendingObjectTable& t)
         {
             t.Erase(kFirst + 2);
             t.Insert(kFirst + 2 * 800, PendingObjectEntry{});
         }},
        {"an erasure of a waiting entry", [](PendingObjectTable& t) { t.Erase(kFirst + 40); }},
        {"an erasure outside the window", [](PendingObjectTable& t) { t.Erase(3); }},
        {"a clear and inserts",
         [](PendingObjectTable& t)
         {
             t.Clear();
             for (int32_t id = 2; id < 200; id += 4)
                 t.Insert(id, PendingObjectEntry{});
         }},
        {"the window's closing", [](PendingObjectTable& t) { t.CloseIdWindow(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PendingObjectTable plain;
        PendingObjectTable windowed;
        for (PendingObjectTable* table : {&plain, &windowed})
            for (int32_t id = 3; id < 120; id += 2)
                table->Insert(id, entryOf(id));
        ASSERT_TRUE(windowed.OpenIdWindow(kFirst, 1024));
        for (size_t i = 0; i < kWindowIds; ++i)
        {
            // Every third id of the window is first made as a placeholder and
            // asked for again later, as references to later objects are.
            const int32_t id = kFirst + static_cast<int32_t>(2 * i);
            for (PendingObjectTable* table : {&plain, &windowed})
            {
                PendingObjectEntry* entry = table->InsertObject(id, entryOf(id).object, i % 3 != 0);
                ASSERT_NE(entry, nullptr);
                if (i % 3 == 0 && i >= 3)
                    table->Find(id - 6)->readRequested = 1;
            }
            const PendingObjectEntry* found = windowed.Find(id);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->object, entryOf(id).object);
        }
        EXPECT_EQ(windowed.Find(kFirst + 1), nullptr);
        EXPECT_EQ(windowed.Find(kFirst + 2 * static_cast<int32_t>(kWindowIds)), nullptr);
        EXPECT_TRUE(windowed.AnyEntry([](const PendingObjectEntry& e) { return e.readRequested == 0; }));
        c.change(plain);
        c.change(windowed);
        std::vector<std::pair<int32_t, Object*>> a, b;
        plain.ForEach([&](int32_t id, PendingObjectEntry& entry) { a.emplace_back(id, entry.object); });
        windowed.ForEach([&](int32_t id, PendingObjectEntry& entry) { b.emplace_back(id, entry.object); });
        EXPECT_EQ(a, b);
        EXPECT_EQ(plain.BucketCount(), windowed.BucketCount());
        EXPECT_EQ(plain.Size(), windowed.Size());
        for (int32_t id = 0; id < kFirst + 2 * 1024; ++id)
            ASSERT_EQ(plain.Find(id) == nullptr, windowed.Find(id) == nullptr) << id;
    }
}

TEST(ObjectLoadingTest, PointersBetweenFilesResolveThroughExternals)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    SerializedFileWriter targets;
    const int32_t targetType = AddThingType(targets);
    targets.AddObject(7, targetType, ThingData("target", 70));
    const std::string targetPath = WriteMemoryFile("loading/targets.assets", targets);

    SerializedFileWriter writer;
    const int32_t type = AddThingType(writer);
    writer.AddExternal(targetPath);
    writer.AddObject(1, type, ThingData("outward", 1, 1, 7));
    writer.AddObject(2, type, ThingData("inward", 2, 0, 1));
    const std::string path = WriteMemoryFile("loading/pointers.assets", writer);

    LoadTestThing* inward = Thing(registry.GetInstanceIDFromPathAndFileID(path.c_str(), 2));
    ASSERT_NE(inward, nullptr);
    LoadTestThing* outward = dynamic_cast<LoadTestThing*>(inward->m_Target.Resolve());
    ASSERT_NE(outward, nullptr);
    EXPECT_EQ(outward->m_Value, 1);
    LoadTestThing* target = dynamic_cast<LoadTestThing*>(outward->m_Target.Resolve());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->m_Value, 70);
    EXPECT_EQ(target->GetInstanceID(), registry.GetInstanceIDFromPathAndFileID(targetPath.c_str(), 7));
}

TEST(ObjectLoadingTest, PlaceholdersMadeWhileLoadingAreReadBeforeIntegration)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    const std::string path = WriteMemoryFile("loading/placeholders.assets", ThingsFile(3));
    const int32_t first = registry.GetInstanceIDFromPathAndFileID(path.c_str(), 1);
    const int32_t third = registry.GetInstanceIDFromPathAndFileID(path.c_str(), 3);

    registry.LockLoad();
    Object* placeholder = GetObjectLoader().FindOrCreateObjectThreaded(third);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(GetObjectLoader().FindOrCreateObjectThreaded(third), placeholder);
    EXPECT_EQ(GetObjectLoader().GetReadyPendingObject(third), nullptr); // not read yet
    EXPECT_EQ(GetObjectLoader().FindOrCreateObjectThreaded(registry.GetInstanceIDFromPathAndFileID(path.c_str(), 9)),
              nullptr);
    LoadProgress progress;
    GetObjectLoader().LoadObjects(&first, 1, progress);
    registry.UnlockLoad();
    EXPECT_EQ(GetObjectLoader().GetReadyPendingObject(third), placeholder);
    EXPECT_EQ(static_cast<LoadTestThing*>(placeholder)->m_Value, 30);

    // Pending objects are queued for integration in awake-bucket order.
    DynamicArray<int32_t> queue(kMemTest);
    GetObjectLoader().QueueAllPendingForIntegration(queue);
    EXPECT_EQ(queue.Size(), 2u);
    GetObjectLoader().IntegrateAllPendingObjects();
    EXPECT_EQ(FindInstanceIDInMap(third), placeholder);
    EXPECT_EQ(FindInstanceIDInMap(first), Thing(first));
}

TEST(ObjectLoadingTest, AWholeFileLoadReadsEachObjectOnceAndResolvesItsPointers)
{
    struct Case
    {
        bool preallocate;
        bool callbacks;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}})
    {
        SCOPED_TRACE(testing::Message() << "preallocate " << c.preallocate << ", callbacks " << c.callbacks);
        ScopedRegistry scope;
        ObjectLoader& loader = GetObjectLoader();
        const std::string path = WriteMemoryFile("loading/chain.assets", ChainFile());
        ReadLog().clear();
        LoadProgress progress;
        int loadedCalls = 0;
        if (c.callbacks)
            progress.callbacks.emplace_back([](Object*, void* calls) { ++*static_cast<int*>(calls); }, &loadedCalls);
        DynamicArray<int64_t> pathIDs(kMemTest);
        DynamicArray<int32_t> ids(kMemTest);
        LoadTestThing::s_ResolveThreadedWhileReading = true;
        const int result = loader.LoadFileCompletely(path.c_str(), pathIDs, ids, -1, c.preallocate, progress);
        LoadTestThing::s_ResolveThreadedWhileReading = false;
        ASSERT_EQ(result, 0);
        ASSERT_EQ(ids.Size(), static_cast<size_t>(kChainCount));
        // Read once each, in the file's order, placeholders in their own turn.
        EXPECT_EQ(ReadLog(), std::vector<int32_t>(ids.begin(), ids.end()));
        EXPECT_EQ(loadedCalls, c.callbacks ? kChainCount : 0);
        loader.IntegratePendingObjects();
        ExpectChainIntegrated(pathIDs, ids);
    }
}

// Path ids with gaps (a reference finds its target's id by its position in
// the load's table only where the ids run densely) and references ahead,
// behind, to itself and to a path id the file does not list: every pointer
// names its target's id, and the unlisted one no object.
TEST(ObjectLoadingTest, AWholeFileLoadOfSparsePathIDsResolvesEachReference)
{
    ScopedRegistry scope;
    ObjectLoader& loader = GetObjectLoader();
    const std::vector<std::pair<int64_t, int64_t>> links = {{1, 3}, {2, 9}, {3, 1}, {5, 4}, {8, 2}, {9, 5}, {12, 12}};
    SerializedFileWriter writer;
    const int32_t type = AddThingType(writer);
    for (const auto& [pathID, target] : links)
        writer.AddObject(pathID, type, ThingData("link", static_cast<int32_t>(pathID), 0, target));
    const std::string path = WriteMemoryFile("loading/sparse.assets", writer);
    LoadProgress progress;
    DynamicArray<int64_t> pathIDs(kMemTest);
    DynamicArray<int32_t> ids(kMemTest);
    LoadTestThing::s_ResolveThreadedWhileReading = true;
    const int result = loader.LoadFileCompletely(path.c_str(), pathIDs, ids, -1, false, progress);
    LoadTestThing::s_ResolveThreadedWhileReading = false;
    ASSERT_EQ(result, 0);
    loader.IntegratePendingObjects();
    ASSERT_EQ(ids.Size(), links.size());
    const auto idOf = [&](int64_t pathID)
    {
        const auto at = std::find(pathIDs.begin(), pathIDs.end(), pathID);
        return at == pathIDs.end() ? 0 : ids[static_cast<size_t>(at - pathIDs.begin())];
    };
    for (const auto& [pathID, target] : links)
    {
        SCOPED_TRACE(testing::Message() << "path id " << pathID);
        const LoadTestThing* thing = dynamic_cast<LoadTestThing*>(FindInstanceIDInMap(idOf(pathID)));
        ASSERT_NE(thing, nullptr);
        EXPECT_EQ(thing->m_Value, static_cast<int32_t>(pathID));
        if (target != 4)
            EXPECT_EQ(thing->m_Target.GetInstanceID(), idOf(target));
        else
        {
            EXPECT_NE(thing->m_Target.GetInstanceID(), 0);
            EXPECT_EQ(std::count(ids.begin(), ids.end(), thing->m_Target.GetInstanceID()), 0);
            EXPECT_EQ(FindInstanceIDInMap(thing->m_Target.GetInstanceID()), nullptr);
        }
    }
}

TEST(ObjectLoadingTest, ReloadUnloadAndForgetAFile)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    const std::string path = WriteMemoryFile("loading/reload.assets", ThingsFile(2));
    const int32_t id = registry.GetInstanceIDFromPathAndFileID(path.c_str(), 2);
    LoadTestThing* thing = Thing(id);
    ASSERT_NE(thing, nullptr);
    thing->m_Value = 99;
    AwakeLog().clear();
    ASSERT_TRUE(GetObjectLoader().ReloadFromDisk(thing));
    EXPECT_EQ(thing->m_Value, 20);
    EXPECT_EQ(AwakeLog(), (std::vector<std::pair<int32_t, int32_t>>{{id, 3}}));

    LogCapture log;
    LoadTestThing* loose = Object::Produce<LoadTestThing>();
    EXPECT_FALSE(GetObjectLoader().ReloadFromDisk(loose));
    EXPECT_EQ(log.Count("Trying to reload asset from disk that is not stored on disk"), 1u);
    DestroyObjectInstance(loose);

    std::set<int32_t> loaded;
    registry.GetLoadedInstanceIDsAtPath(path.c_str(), loaded);
    EXPECT_EQ(loaded, (std::set<int32_t>{id}));
    registry.UnloadUnusedSerializedFiles();
    EXPECT_FALSE(registry.IsStreamLoaded(path.c_str()));
    EXPECT_TRUE(registry.ForgetInstanceIDsOfFile(path.c_str()));
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(registry.InstanceIDToSerializedObjectIdentifier(id, identifier));
    EXPECT_FALSE(registry.ForgetInstanceIDsOfFile("mem:/loading/unknown.assets"));
}

// The object model's reference forms reach the registry: a loaded object's
// file and local id lead back to its instance id; an object of no file has none.
TEST(ObjectLoadingTest, SerializedReferencesRoundTripThroughTheObjectModel)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    const std::string path = WriteMemoryFile("loading/reference.assets", ThingsFile(2));
    const int32_t id = registry.GetInstanceIDFromPathAndFileID(path.c_str(), 2);
    ASSERT_NE(Thing(id), nullptr);
    SerializedObjectIdentifier reference;
    GetSerializedReference(Thing(id), reference);
    EXPECT_EQ(reference.localIdentifierInFile, 2);
    EXPECT_GE(reference.serializedFileIndex, 0);
    int32_t back = 0;
    InstanceIDFromSerializedReference(reference, back);
    EXPECT_EQ(back, id);
    InstanceIDFromSerializedReference(SerializedObjectIdentifier{reference.serializedFileIndex, 0}, back);
    EXPECT_EQ(back, 0) << "local id 0 is no object";

    Object* loose = Object::Produce<LoadTestThing>();
    GetSerializedReference(loose, reference);
    EXPECT_EQ(reference, SerializedObjectIdentifier());
    DestroyObjectInstance(loose);
}
