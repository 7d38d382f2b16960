// The observable order of a whole-file load, pinned to the values the loader
// gave before its fast paths were added: the order in which objects (and the
// placeholders made while reading) are read, the instance ids handed out, the
// order of the integration queue and of awakening, and the messages. Any
// change to the loader's tables or loops must leave every line the same.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Loading/AwakeFromLoadQueue.h"
#include "Runtime/Persistence/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"

namespace
{
template <class T> std::string Text(const T& values)
{
    std::ostringstream out;
    for (const auto& value : values)
        out << value << ' ';
    return out.str();
}

std::string Text(const std::vector<std::pair<int32_t, int32_t>>& values)
{
    std::ostringstream out;
    for (const auto& value : values)
        out << value.first << ':' << value.second << ' ';
    return out.str();
}

std::string Text(const std::vector<std::string>& messages)
{
    std::string out;
    for (const std::string& message : messages)
        out += message + " | ";
    return out;
}

// Local ids of the scene file's things and where each one points.
struct ThingSpec
{
    int64_t localID;
    int32_t fileID;
    int64_t targetPathID;
};
const ThingSpec kSceneThings[] = {
    {2, 1, 40},  {4, 1, 3},    {11, 0, 77}, {12, 0, 2},  {13, 1, 9},      {30, 1, 100},  {31, 0, 0},
    {50, 1, 64}, {77, 0, 999}, {78, 1, 5},  {200, 1, 7}, {1000, 0, 1000}, {1001, 1, 65}, {1002, 0, 12},
};

// Targets: things at scattered local ids, one object of a class without a
// factory (its placeholder cannot be produced).
std::string WriteTargets()
{
    SerializedFileWriter writer;
    const int32_t type = AddThingType(writer);
    for (int64_t localID : {3, 5, 7, 40, 64, 65, 100})
        writer.AddObject(localID, type, ThingData("target", static_cast<int32_t>(localID)));
    writer.AddObject(9, writer.AddType(kUnregisteredClassID), {0, 0, 0, 0});
    return WriteMemoryFile("order/targets.assets", writer);
}

// The scene: things pointing inward, outward, forward, backward and nowhere,
// a manager, a component, a texture and two small hierarchies of game
// objects with transforms.
std::string WriteScene(const std::string& targets)
{
    SerializedFileWriter writer;
    writer.AddExternal(targets);
    const int32_t thingType = AddThingType(writer);
    for (const ThingSpec& thing : kSceneThings)
        writer.AddObject(thing.localID, thingType,
                         ThingData("thing", static_cast<int32_t>(thing.localID), thing.fileID, thing.targetPathID));

    std::vector<Object*> made = {Object::Produce<LoadTestManager>(), Object::Produce<LoadTestComponent>(),
                                 Object::Produce<LoadTestTexture>()};
    static const char* const kTransformOnly[] = {"Transform", nullptr};
    std::vector<GameObject*> roots;
    for (int group = 0; group < 2; ++group)
    {
        Transform* root = nullptr;
        for (int i = 0; i < 3; ++i)
        {
            GameObject* gameObject = CreateEngineGameObject("node", kTransformOnly);
            Transform* transform = gameObject->GetTransform();
            if (root == nullptr)
            {
                root = transform;
                roots.push_back(gameObject);
            }
            else
                transform->SetParent(root, false);
            made.push_back(gameObject);
            made.push_back(transform);
        }
    }
    // Local ids 500, 501, ... in an order that is not the objects' creation order.
    const int64_t kBase = 500;
    for (size_t i = 0; i < made.size(); ++i)
        writer.MapInstanceID(made[i]->GetInstanceID(), kBase + static_cast<int64_t>((i * 7) % made.size()));
    for (size_t i = 0; i < made.size(); ++i)
        writer.AddEngineObject(*made[i], kBase + static_cast<int64_t>((i * 7) % made.size()));
    for (GameObject* root : roots)
        DestroyObjectHierarchy(*root);
    for (size_t i = 0; i < 3; ++i)
        DestroyObjectInstance(made[i]);
    return WriteMemoryFile("order/scene.assets", writer);
}

// The scene loaded whole with placeholders made while reading, and the
// pending ids queued for integration afterwards.
struct WholeLoad
{
    DynamicArray<int64_t> pathIDs{kMemTest};
    DynamicArray<int32_t> ids{kMemTest};
    DynamicArray<int32_t> queued{kMemTest};

    bool Run(ObjectLoader& loader, const std::string& scene, bool preallocate)
    {
        LoadProgress progress;
        LoadTestThing::s_ResolveThreadedWhileReading = true;
        const int result = loader.LoadFileCompletely(scene.c_str(), pathIDs, ids, -1, preallocate, progress);
        LoadTestThing::s_ResolveThreadedWhileReading = false;
        loader.QueueAllPendingForIntegration(queued);
        return result == 0;
    }
};

std::string TargetsOfThings(SerializedFileRegistry& registry, const std::string& scene)
{
    std::vector<int32_t> targets;
    for (const ThingSpec& thing : kSceneThings)
    {
        const int32_t id = registry.GetInstanceIDFromPathAndFileID(scene.c_str(), thing.localID);
        const LoadTestThing* loaded = dynamic_cast<LoadTestThing*>(FindInstanceIDInMap(id));
        targets.push_back(loaded != nullptr ? loaded->m_Target.GetInstanceID() : -1);
    }
    return Text(targets);
}
} // namespace

TEST(WholeFileLoadOrderTest, PersistentLoadKeepsReadOrderIdsAndAwakeOrder)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    const std::string targets = WriteTargets();
    const std::string scene = WriteScene(targets);
    // Ids known before the load, in an order of their own, and one object
    // already in memory (the load skips it).
    registry.GetInstanceIDFromPathAndFileID(scene.c_str(), 50);
    registry.GetInstanceIDFromPathAndFileID(targets.c_str(), 64);
    registry.GetInstanceIDFromPathAndFileID(scene.c_str(), 12);
    ASSERT_NE(Object::FindByInstanceID(registry.GetInstanceIDFromPathAndFileID(scene.c_str(), 13)), nullptr);
    AwakeLog().clear();
    ReadLog().clear();

    LogCapture log;
    WholeLoad load;
    ASSERT_TRUE(load.Run(GetObjectLoader(), scene, false));
    const DynamicArray<int64_t>& pathIDs = load.pathIDs;
    const DynamicArray<int32_t>& ids = load.ids;
    const DynamicArray<int32_t>& queued = load.queued;
    GetObjectLoader().IntegratePendingObjects();

    EXPECT_EQ(
        Text(pathIDs),
        "2 4 11 12 13 30 31 50 77 78 200 500 501 502 503 504 505 506 507 508 509 510 511 512 513 514 1000 1001 1002 ");
    EXPECT_EQ(Text(ids), "12 14 16 6 0 18 20 2 22 24 26 28 30 32 34 36 38 40 42 44 46 48 50 52 54 56 58 60 62 ");
    EXPECT_EQ(Text(ReadLog()), "12 14 16 6 18 20 2 22 24 26 58 60 62 4 74 66 76 68 64 72 ");
    EXPECT_EQ(Text(queued),
              "28 34 32 36 38 40 30 52 46 50 54 44 48 56 16 20 18 4 74 6 66 58 60 76 2 24 68 64 14 62 72 12 22 26 42 ");
    EXPECT_EQ(Text(AwakeLog()), "28:3 56:3 2:3 4:3 6:3 12:3 14:3 16:3 18:3 20:3 22:3 24:3 26:3 58:3 60:3 62:3 64:3 "
                                "66:3 68:3 72:3 74:3 76:3 42:3 ");
    EXPECT_EQ(TargetsOfThings(registry, scene), "64 66 22 12 10 68 0 4 70 72 74 58 76 6 ");
    EXPECT_EQ(Text(log.Messages()), "");
}

TEST(WholeFileLoadOrderTest, PreallocatedSceneLoadKeepsReadOrderIdsAndAwakeOrder)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    const std::string targets = WriteTargets();
    const std::string scene = WriteScene(targets);
    registry.GetInstanceIDFromPathAndFileID(targets.c_str(), 65);

    LogCapture log;
    WholeLoad load;
    ASSERT_TRUE(load.Run(GetObjectLoader(), scene, true));
    const DynamicArray<int32_t>& ids = load.ids;
    const DynamicArray<int32_t>& queued = load.queued;
    // As a scene integrates: its own objects awakened through a queue in the
    // scene's mode, then whatever else is pending.
    AwakeFromLoadQueue queue(kMemTest);
    GetObjectLoader().MovePendingObjectsToAwakeQueue(ids.Data(), ids.Size(), queue);
    queue.RegisterObjects();
    queue.AwakeFromLoad(2, false);
    GetObjectLoader().IntegrateAllPendingObjects();

    EXPECT_EQ(Text(ids), "8 12 26 28 30 64 66 104 158 160 404 1004 1006 1008 1010 1012 1014 1016 1018 1020 1022 1024 "
                         "1026 1028 1030 1032 2004 2006 2008 ");
    EXPECT_EQ(Text(ReadLog()), "8 12 26 28 30 64 66 104 158 160 404 2004 2006 2008 2018 2016 2 2012 2020 2010 2022 ");
    EXPECT_EQ(Text(queued), "1004 1016 1008 1006 1012 1010 1014 1028 1022 1020 1024 1026 1030 1032 2006 104 28 160 "
                            "2008 2018 66 404 2016 2004 2 158 2012 64 12 2020 8 2010 2022 26 30 1018 ");
    EXPECT_EQ(Text(AwakeLog()), "1004:2 1032:2 8:2 12:2 26:2 28:2 30:2 64:2 66:2 104:2 158:2 160:2 404:2 2004:2 2006:2 "
                                "2008:2 1018:2 2:3 2010:3 2012:3 2016:3 2018:3 2020:3 2022:3 ");
    EXPECT_EQ(Text(log.Messages()), "Could not produce class with ID 9299. | ");
}
