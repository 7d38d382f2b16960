#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Persistence/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"

// A batch load on a second thread (as the preload thread runs it) while the
// main thread dereferences objects of the same file and of another one:
// every object ends up loaded once, under its own id, with its data.
TEST(ObjectLoadingConcurrencyTest, BatchLoadWhileTheMainThreadDereferences)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    constexpr int kCount = 40;
    const std::string batchPath = WriteMemoryFile("concurrency/batch.assets", ThingsFile(kCount));
    const std::string mainPath = WriteMemoryFile("concurrency/main.assets", ThingsFile(kCount));
    std::vector<int32_t> batchIDs, mainIDs;
    for (int i = 1; i <= kCount; ++i)
    {
        batchIDs.push_back(registry.GetInstanceIDFromPathAndFileID(batchPath.c_str(), i));
        mainIDs.push_back(registry.GetInstanceIDFromPathAndFileID(mainPath.c_str(), i));
    }

    std::atomic<bool> started{false};
    std::thread preload(
        [&]
        {
            started = true;
            for (int i = 0; i < kCount; i += 4)
            {
                LoadProgress progress;
                GetObjectLoader().LoadObjects(batchIDs.data() + i, 4, progress);
            }
        });
    while (!started)
        std::this_thread::yield();
    for (int i = 0; i < kCount; ++i)
    {
        LoadTestThing* mine = dynamic_cast<LoadTestThing*>(Object::FindByInstanceID(mainIDs[i]));
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->m_Value, (i + 1) * 10);
        // Objects of the batch: loaded here, or taken from the batch when ready.
        LoadTestThing* theirs = dynamic_cast<LoadTestThing*>(Object::FindByInstanceID(batchIDs[kCount - 1 - i]));
        ASSERT_NE(theirs, nullptr);
        EXPECT_EQ(theirs->m_Value, (kCount - i) * 10);
    }
    preload.join();
    GetObjectLoader().IntegrateAllPendingObjects();
    for (int32_t id : batchIDs)
        EXPECT_NE(FindInstanceIDInMap(id), nullptr) << id;
}

// A whole-file load on a second thread while the main thread asks for the
// file's objects (pending, found as the loading thread finds them, and taken
// and integrated once ready, as its time-sliced integration does): every
// object is read once, in the file's order, marked read once, and its pointer
// names the object it was written to name.
TEST(ObjectLoadingConcurrencyTest, AWholeFileLoadWhileTheMainThreadTakesItsReadyObjects)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    const std::string path = WriteMemoryFile("concurrency/chain.assets", ChainFile());
    ReadLog().clear();
    BackgroundWholeFileLoad load(registry, path);
    // A fresh registry hands the file's objects ids 2, 4, ... in order.
    for (int pass = 0; !load.Done() || pass < 2; ++pass)
        for (int32_t id = 2; id <= 2 * kChainCount; id += 2)
        {
            GetObjectLoader().GetPendingObject(id);
            Object* ready = nullptr;
            GetObjectLoader().TryTakeReadyObject(id, ready);
        }
    ASSERT_EQ(load.Finish(), 0);
    GetObjectLoader().IntegrateAllPendingObjects();
    const DynamicArray<int32_t>& ids = load.ids;
    ASSERT_EQ(ids.Size(), static_cast<size_t>(kChainCount));
    EXPECT_EQ(ReadLog(), std::vector<int32_t>(ids.begin(), ids.end()));
    for (size_t i = 0; i < ids.Size(); ++i)
        EXPECT_EQ(ids[i], static_cast<int32_t>(2 * (i + 1)));
    ExpectChainIntegrated(load.pathIDs, ids);
}
