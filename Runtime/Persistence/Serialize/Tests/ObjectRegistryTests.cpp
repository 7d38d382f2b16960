/*
 * Checks that the map from ids to live objects and the registry's record of file identities stay
 * in step while objects are produced, registered, unloaded and destroyed. A ScopedRegistry comes
 * first in each test, before an id is asked for. File ids come from a path and a local id, and the
 * object is then produced under that id.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Persistence/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Persistence/Serialize/FileIdentifier.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"

// The object model's persistence calls as the serialized-file registry
// answers them.
namespace
{
// With the default id of 0 the caller reads the id from the object afterwards instead of choosing
// it.
LoadTestThing* MakeLoadThing(int32_t id = 0, ObjectCreationMode mode = kCreateObjectDefault)
{
    return static_cast<LoadTestThing*>(Object::ProduceFromType(TypeOf<LoadTestThing>(), id, kMemBaseObject, mode));
}
} // namespace

TEST(ObjectRegistryTest, ObjectProducedOnALoadingThreadStaysOutOfTheMapUntilRegistered)
{
    ScopedRegistry scope;
    const int32_t id = 4000002;
    LoadTestThing* thing = MakeLoadThing(id, kCreateObjectFromNonMainThread);
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->GetInstanceID(), id);
    EXPECT_EQ(thing->GetRuntimeTypeIndex(), TypeOf<LoadTestThing>()->runtimeIndex);
    EXPECT_EQ(Object::FindByInstanceID(id), nullptr);
    EXPECT_EQ(FindObjectDuringLoad(id, true), nullptr);
    // Between production and registration only the loader's list of loading objects can answer for
    // the id, and FindObjectDuringLoad consults it.
    GetObjectLoader().AddLoadingObject(thing);
    EXPECT_EQ(FindObjectDuringLoad(id, true), thing);
    // The order mirrors a load: the entry leaves the loading list, then the object enters the map.
    GetObjectLoader().RemoveLoadingObject(id);
    Object::RegisterInstanceWithID(thing);
    EXPECT_EQ(Object::FindByInstanceID(id), thing);
    EXPECT_EQ(ResolveInstanceID(id, true), thing);
    DestroyObjectInstance(thing);
    EXPECT_EQ(Object::FindByInstanceID(id), nullptr);
}

TEST(ObjectRegistryTest, UnloadAndClearLiveIds)
{
    ScopedRegistry scope;
    SerializedFileRegistry& files = GetSerializedFileRegistry();
    const int32_t fileId = files.GetInstanceIDFromPathAndFileID("assets/unload-test", 7);
    ASSERT_GT(fileId, 0);
    // The object is not in memory: unloading only drops the id's mapping.
    UnloadObjectByInstanceID(fileId);
    SerializedObjectIdentifier reference;
    EXPECT_FALSE(files.InstanceIDToSerializedObjectIdentifier(fileId, reference));
    EXPECT_EQ(Object::FindByInstanceID(fileId), nullptr);

    LoadTestThing* live = MakeLoadThing();
    LoadTestThing* dead = MakeLoadThing();
    const int32_t deadId = dead->GetInstanceID();
    DestroyObjectInstance(dead);
    // One live id, one id whose object is gone and a 0: only the live one is zeroed, the others
    // stay as they were.
    int32_t ids[] = {live->GetInstanceID(), deadId, 0};
    ClearLiveInstanceIDs(ids, 3);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], deadId);
    EXPECT_EQ(ids[2], 0);

    const int32_t liveId = live->GetInstanceID();
    UnloadObjectByInstanceID(liveId);
    EXPECT_EQ(Object::FindByInstanceID(liveId), nullptr);
}

TEST(ObjectRegistryTest, DestroyingAPersistentObjectForgetsItsFileIdentity)
{
    ScopedRegistry scope;
    SerializedFileRegistry& files = GetSerializedFileRegistry();
    const int32_t id = files.GetInstanceIDFromPathAndFileID("assets/destroy-test", 11);
    LoadTestThing* thing = MakeLoadThing(id);
    // Marks the object as stored in its file; destroying it then also records the identity as
    // destroyed there.
    thing->SetBelongsToFile(true);
    SerializedObjectIdentifier reference;
    // Taken before the destruction, since afterwards the id no longer leads to the identity that
    // IsDestroyedInFile needs.
    ASSERT_TRUE(files.InstanceIDToSerializedObjectIdentifier(id, reference));
    DestroyObjectInstance(thing);
    SerializedObjectIdentifier after;
    EXPECT_FALSE(files.InstanceIDToSerializedObjectIdentifier(id, after));
    EXPECT_TRUE(files.IsDestroyedInFile(reference));
    EXPECT_EQ(Object::FindByInstanceID(id), nullptr);
}
