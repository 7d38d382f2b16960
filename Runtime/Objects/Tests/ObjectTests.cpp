/*
 * Follows an engine object from construction through registration, lookup and observer calls to
 * destruction, and checks the id map that lookups rest on. Objects come from MakeThing or
 * Object::Produce, are found again by instance id, and leave through DestroyObjectInstance or
 * DeleteObjectLocked. The id map, the id counter and the installed scripting backend are shared by
 * the tests, so each test must destroy what it makes and put back what it replaces. The search
 * test, for one, expects exactly three TestThing objects and would fail if an earlier test left
 * one alive.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/ObjectInternals.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/TextAsset.h"

namespace
{
class TestThing : public EditorExtension
{
    SORVI_DECLARE_OBJECT_CLASS(TestThing, EditorExtension)

    TestThing(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    void BeforeDestroy() override { ++beforeDestroyCalls; }

    // Counts over the whole process and is never reset, so a test has to take the value before it
    // destroys something and compare the difference.
    static inline int beforeDestroyCalls = 0;
};

// Nothing refers to this object by name. Its construction during static initialisation hands over
// the function that registers TestThing, and ProduceFromType needs that registration to make one.
const ObjectTestClassRegistration s_Registration(
    [](TypeRegistry& registry) {
        RegisterObjectClass<TestThing>(registry, {9001, "TestThing"});
    });

// An id of 0 asks for a fresh run-time id, which is negative; another value, such as 4000010,
// becomes the object's id as given. The unchecked downcast holds because the type passed in is
// TestThing's own.
TestThing* MakeThing(int32_t id = 0, ObjectCreationMode mode = kCreateObjectDefault)
{
    return static_cast<TestThing*>(Object::ProduceFromType(TypeOf<TestThing>(), id, kMemBaseObject, mode));
}

TEST(ObjectTest, FirstRunTimeInstanceIdsAreMinus12ThenMinus14)
{
    EXPECT_EQ(GetFirstRunTimeInstanceID(0), -12);
    EXPECT_EQ(GetFirstRunTimeInstanceID(1), -14);
    // Later ids keep stepping by two downwards.
    const int32_t a = AllocateInstanceIDLockFree();
    // The exact step of two holds only while no other thread takes an id between the two calls.
    EXPECT_EQ(AllocateInstanceIDLockFree(), a - 2);
    EXPECT_EQ(a % 2, 0);
}

TEST(ObjectTest, ConstructionLeavesAllOnesTypeIndexUntilRegistered)
{
    // Placement new into local storage runs the constructor alone. ProduceFromType would also
    // register the object, and the unregistered state checked below could not be seen.
    alignas(16) unsigned char storage[sizeof(TestThing)];
    TestThing* thing = new (storage) TestThing(kMemTest, kCreateObjectDefault);
    // 2047 is 2^11 - 1, eleven bits all set. Until registration replaces it the object matches no
    // class, which is why IsKindOf fails even for Object.
    EXPECT_EQ(thing->GetRuntimeTypeIndex(), 2047u);
    EXPECT_EQ(thing->GetMemoryLabel(), kMemTest);
    EXPECT_EQ(thing->GetInstanceID(), 0);
    EXPECT_EQ(thing->InstanceId(), 0);
    EXPECT_FALSE(thing->IsKindOf(TypeOf<Object>()));
    EXPECT_TRUE(thing->GetScriptingHandle().IsEmpty());
    // Registration fills in both the type index and an instance id, so the class queries and the
    // id checks succeed from here on.
    Object::RegisterNewInstance(thing);
    EXPECT_EQ(thing->GetRuntimeTypeIndex(), TypeOf<TestThing>()->runtimeIndex);
    EXPECT_TRUE(thing->Is<EditorExtension>());
    EXPECT_STREQ(thing->GetTypeName(), "TestThing");
    EXPECT_NE(thing->InstanceId(), 0);
    EXPECT_EQ(thing->InstanceId(), thing->GetInstanceID());
    // The memory is a local array, so the object must not go through a call that frees it.
    // PrepareForDelete has to come first, while the object is still whole, and the explicit
    // destructor call ends its life.
    thing->PrepareForDelete();
    thing->~TestThing();
}

TEST(ObjectTest, HideFlagsTouchOnlyTheirSevenBits)
{
    TestThing* thing = MakeThing();
    // Seven bits hold 0 to 0x7F. 0x80 is the first bit above them, so it must be cut off rather
    // than spill into the neighbouring flag.
    thing->SetHideFlags(0x80);
    EXPECT_EQ(thing->GetHideFlags(), 0u);
    // Sets another flag in the same word, so that the comparison below would notice if
    // SetHideFlags overwrote it.
    thing->SetBelongsToFile(true);
    const uint32_t before = thing->GetFlags();
    thing->SetHideFlags(3);
    EXPECT_EQ(thing->GetHideFlags(), 3u);
    // The hide flags start at bit 13, so 3 becomes 0x6000. They were 0 when the word was taken,
    // which makes the plain OR the exact expected result.
    EXPECT_EQ(thing->GetFlags(), before | (3u << 13));
    EXPECT_EQ(thing->GetMemoryLabel(), kMemBaseObject);
    EXPECT_TRUE(thing->BelongsToFile());
    EXPECT_EQ(thing->GetRuntimeTypeIndex(), TypeOf<TestThing>()->runtimeIndex);
    thing->SetBelongsToFile(false);
    DestroyObjectInstance(thing);
}

TEST(ObjectTest, DefaultNameIsOneSharedEmptyText)
{
    TestThing* a = MakeThing();
    TestThing* b = MakeThing();
    ASSERT_NE(a->GetName(), nullptr);
    EXPECT_STREQ(a->GetName(), "");
    // Compares the pointers, not the text: unnamed objects share one string instead of each
    // holding its own.
    EXPECT_EQ(a->GetName(), b->GetName());
    DestroyObjectInstance(a);
    DestroyObjectInstance(b);
}

struct ObserverLog
{
    std::vector<int> events;
    Object* object = nullptr;
    // When set, Record removes this callback and user data pair from the object in the middle of
    // the notification, which lets a test change the observer list while it is being walked.
    ObjectEventCallback removeOnCall = nullptr;
    void* removeUserData = nullptr;
    int32_t idSeen = 0;
    Object* foundWhileDestroyed = nullptr;
};

void Record(void* userData, Object* object, int eventType)
{
    ObserverLog* log = static_cast<ObserverLog*>(userData);
    log->events.push_back(eventType);
    log->object = object;
    // Runs after the event is stored, so an observer that removes itself still has that one call
    // in its log.
    if (log->removeOnCall != nullptr)
        object->RemoveObserver(log->removeOnCall, log->removeUserData);
    // The lookup has to happen inside the callback, because the id stops resolving once
    // destruction is over.
    if (eventType == kObjectEventWillBeDestroyed)
    {
        log->idSeen = object->GetInstanceID();
        log->foundWhileDestroyed = Object::FindByInstanceID(object->GetInstanceID());
    }
}

// Does the same as Record but has its own address, so two observers on one object differ in their
// callback and not only in their user data.
void RecordOther(void* userData, Object* object, int eventType)
{
    Record(userData, object, eventType);
}

TEST(ObjectTest, ObserverRemovingItselfIsNotCalledAgain)
{
    TestThing* thing = MakeThing();
    ObserverLog self;
    self.removeOnCall = &Record;
    self.removeUserData = &self;
    thing->AddObserver(&Record, &self);
    thing->NotifyObservers(kObjectEventBecameVisible);
    EXPECT_EQ(self.events, (std::vector<int>{0}));
    EXPECT_FALSE(thing->HasObserver(&Record, &self));
    EXPECT_FALSE(thing->HasObservers());
    thing->NotifyObservers(kObjectEventBecameVisible);
    EXPECT_EQ(self.events.size(), 1u);
    DestroyObjectInstance(thing);
}

TEST(ObjectTest, ObserverRemovedBeforeTheWalkReachesItIsSkipped)
{
    TestThing* thing = MakeThing();
    ObserverLog later;
    ObserverLog first;
    // Prepended: "first" is walked before "later".
    thing->AddObserver(&RecordOther, &later);
    thing->AddObserver(&Record, &first);
    // Set only after both observers are added: the first one called now removes the one behind it,
    // which the walk has not reached yet.
    first.removeOnCall = &RecordOther;
    first.removeUserData = &later;
    thing->NotifyObservers(kObjectEventBecameInvisible);
    EXPECT_EQ(first.events, (std::vector<int>{1}));
    EXPECT_TRUE(later.events.empty());
    EXPECT_FALSE(thing->HasObserver(&RecordOther, &later));
    EXPECT_TRUE(thing->HasObserver(&Record, &first));
    // With the removal switched off, the second notification shows that the remaining observer is
    // still called and the removed one stays silent.
    first.removeOnCall = nullptr;
    thing->NotifyObservers(kObjectEventBecameInvisible);
    EXPECT_EQ(first.events.size(), 2u);
    EXPECT_TRUE(later.events.empty());
    DestroyObjectInstance(thing);
}

TEST(ObjectTest, ObserversSeeDestructionWhileTheIdStillResolves)
{
    TestThing* thing = MakeThing();
    const int32_t id = thing->GetInstanceID();
    ObserverLog a;
    ObserverLog b;
    thing->AddObserver(&Record, &a);
    thing->AddObserver(&RecordOther, &b);
    const int destroyedBefore = TestThing::beforeDestroyCalls;
    DestroyObjectInstance(thing);
    for (ObserverLog* log : {&a, &b})
    {
        EXPECT_EQ(log->events, (std::vector<int>{kObjectEventWillBeDestroyed}));
        EXPECT_EQ(log->idSeen, id);
        // The object is gone by now, so the two pointers are only compared and must not be
        // followed.
        EXPECT_EQ(log->foundWhileDestroyed, log->object);
    }
    EXPECT_EQ(TestThing::beforeDestroyCalls, destroyedBefore + 1);
    EXPECT_EQ(Object::FindByInstanceID(id), nullptr);
}

TEST(ObjectTest, ProduceFromTypeRefusesAbstractAndUnknownClasses)
{
    const size_t live = GetInstanceIDMap()->Size();
    EXPECT_EQ(Object::ProduceFromType(TypeOf<EditorExtension>(), 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::ProduceFromType(TypeOf<Object>(), 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::ProduceFromType(nullptr, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    // This type has a descriptor but no registered class behind it, so there is nothing to
    // construct from.
    EXPECT_EQ(Object::ProduceFromType(GetTypeRegistry()->FindOrCreateUnregisteredType(4242), 0, kMemBaseObject,
                                      kCreateObjectDefault),
              nullptr);
    // A refused call must not leave a half-made object in the id map, so the count has to be
    // unchanged.
    EXPECT_EQ(GetInstanceIDMap()->Size(), live);
}

TEST(ObjectTest, ProduceRegistersWithAndWithoutTheLock)
{
    // The NoLock creation mode leaves locking to the caller, so both objects are made between
    // LockObjects and UnlockObjects.
    LockObjects();
    TestThing* noLockNew = MakeThing(0, kCreateObjectDefaultNoLock);
    TestThing* noLockGiven = MakeThing(4000010, kCreateObjectDefaultNoLock);
    UnlockObjects();
    EXPECT_LT(noLockNew->GetInstanceID(), 0);
    EXPECT_EQ(Object::FindByInstanceID(noLockNew->GetInstanceID()), noLockNew);
    EXPECT_EQ(Object::FindByInstanceID(4000010), noLockGiven);
    DeleteObjectLocked(noLockNew);
    DeleteObjectLocked(noLockGiven);
    EXPECT_EQ(Object::FindByInstanceID(4000010), nullptr);
}

TEST(ObjectTest, FindObjectsOfTypeSortsByInstanceId)
{
    TestThing* persistent = MakeThing(4000020);
    TestThing* older = MakeThing();
    TestThing* newer = MakeThing();
    TextAsset* text = Object::Produce<TextAsset>();

    DynamicArray<Object*> things(kMemTest);
    Object::FindObjectsOfType(TypeOf<TestThing>(), things, true);
    ASSERT_EQ(things.Size(), 3u);
    // Run-time ids count downwards, so the newer object has the smaller id and sorts before the
    // older one. The positive id 4000020 comes last.
    EXPECT_EQ(things[0], newer);
    EXPECT_EQ(things[1], older);
    EXPECT_EQ(things[2], persistent);

    DynamicArray<Object*> all(kMemTest);
    Object::FindObjectsOfType(TypeOf<Object>(), all, false);
    // Every object is an Object, so the search must return as many entries as the id map holds,
    // including those this test did not make.
    EXPECT_EQ(all.Size(), GetInstanceIDMap()->Size());
    EXPECT_NE(std::find(all.begin(), all.end(), text), all.end());

    DynamicArray<Object*> none(kMemTest);
    Object::FindObjectsOfType(nullptr, none, true);
    EXPECT_TRUE(none.Empty());

    DynamicArray<int32_t> ids(kMemTest);
    FindAllDerivedInstanceIDs(TypeOf<TestThing>(), ids, true);
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()),
              (std::vector<int32_t>{newer->GetInstanceID(), older->GetInstanceID(), 4000020}));

    DynamicArray<int32_t> mixed(kMemTest);
    // The three things match through EditorExtension and the text asset through the first type,
    // which gives 4. An object that fits several of the listed types is still added once. The
    // typed null ends the list.
    FindAllDerivedInstanceIDsOfTypes(mixed, TypeOf<TextAsset>(), TypeOf<EditorExtension>(),
                                     static_cast<const TypeDescriptor*>(nullptr));
    EXPECT_EQ(mixed.Size(), 4u); // each object once
    DynamicArray<int32_t> empty(kMemTest);
    FindAllDerivedInstanceIDsOfTypes(empty, static_cast<const TypeDescriptor*>(nullptr));
    EXPECT_TRUE(empty.Empty());

    for (Object* o : {static_cast<Object*>(persistent), static_cast<Object*>(older), static_cast<Object*>(newer),
                      static_cast<Object*>(text)})
        DestroyObjectInstance(o);
}

// Backend of a pretend runtime that records detached wrappers.
class RecordingBackend : public NoRuntimeScriptingBackend
{
public:
    void SetNativeObjectPointer(ScriptingObjectPtr object, void* nativeObject) override
    {
        detached.push_back(object);
        (void)nativeObject;
    }
    std::vector<ScriptingObjectPtr> detached;
};

TEST(ObjectTest, ManagedWrapperIsHeldStronglyAndDetachedOnDestruction)
{
    RecordingBackend backend;
    // Install returns the backend that was active. It must be put back at the end, since the seam
    // would otherwise keep pointing at a local object.
    ScriptingBackend* previous = ScriptingBackendSeam().Install(&backend);
    // Only the address matters: it is stored and compared as a wrapper pointer.
    alignas(16) static unsigned char wrapperStorage[32];
    ScriptingObjectPtr wrapper = reinterpret_cast<ScriptingObjectPtr>(wrapperStorage);

    TestThing* thing = MakeThing();
    thing->SetManagedWrapper(nullptr); // empty handle: nothing
    EXPECT_TRUE(backend.detached.empty());
    thing->SetManagedWrapper(wrapper);
    EXPECT_EQ(thing->GetScriptingHandle().kind, ManagedHandle::kStrong);
    EXPECT_EQ(thing->GetScriptingHandle().GetTarget(), wrapper);
    // The wrapper costs one live handle. Destroying the object must first tell the backend to
    // detach the wrapper and must also release that handle, so the count returns to 0.
    EXPECT_EQ(backend.GetLiveHandleCount(), 1);
    DestroyObjectInstance(thing);
    EXPECT_EQ(backend.detached, (std::vector<ScriptingObjectPtr>{wrapper}));
    EXPECT_EQ(backend.GetLiveHandleCount(), 0);
    ScriptingBackendSeam().Install(previous);
}

TEST(ObjectTest, ActivityWordNestsThroughReturnedPreviousValue)
{
    const int outer = SetObjectActivityFlags(4);
    const int inner = SetObjectActivityFlags(1);
    // Each call returns the value it replaced: setting 1 over 4 gives back 4, and passing that 4
    // in again restores the outer state.
    EXPECT_EQ(inner, 4);
    EXPECT_EQ(GetObjectActivityFlags(), 1);
    SetObjectActivityFlags(inner);
    EXPECT_EQ(GetObjectActivityFlags(), 4);
    SetObjectActivityFlags(outer);
    EXPECT_TRUE(IsPlayModeActive());
}

TEST(InstanceIDMapTest, GrowsPastHalfAndShrinksWhenSparse)
{
    InstanceIDMap map(32);
    Object* const value = reinterpret_cast<Object*>(0x10);
    EXPECT_EQ(map.BucketCount(), 32u);
    for (int32_t i = 1; i <= 16; ++i)
        map.Insert(i * 2, value);
    EXPECT_EQ(map.BucketCount(), 32u); // half the buckets may be used
    // The 17th entry would use more than half of the 32 buckets, so the map doubles to 64 and must
    // carry the 16 earlier entries over.
    map.Insert(100, value);
    EXPECT_EQ(map.BucketCount(), 64u);
    for (int32_t i = 1; i <= 16; ++i)
        EXPECT_EQ(map.Find(i * 2), value);

    for (int32_t i = 1; i <= 16; ++i)
        map.Erase(i * 2);
    EXPECT_EQ(map.Size(), 1u);
    // Erasing 16 of the 17 entries leaves the table size alone. Only an insertion resizes it.
    EXPECT_EQ(map.BucketCount(), 64u);
    map.Insert(102, value); // first insertion after the erasures shrinks
    EXPECT_EQ(map.BucketCount(), 32u);
    EXPECT_EQ(map.Find(100), value);
    EXPECT_EQ(map.Find(102), value);
    EXPECT_EQ(map.Find(2), nullptr);
}

TEST(InstanceIDMapTest, ReservedKeysAreRefusedAndErasedBucketsReused)
{
    InstanceIDMap map(32);
    Object* const value = reinterpret_cast<Object*>(0x20);
    EXPECT_FALSE(map.Insert(InstanceIDMap::kEmptyKey, value));
    EXPECT_FALSE(map.Insert(InstanceIDMap::kErasedKey, value));
    EXPECT_EQ(map.Find(-1), nullptr);
    // The rounds use 1000 different keys, -12 down to -2010, in 32 buckets. If erased buckets were
    // not reclaimed, the table would fill up or grow although it never holds more than one entry.
    for (int round = 0; round < 1000; ++round)
    {
        ASSERT_TRUE(map.Insert(-12 - 2 * round, value));
        ASSERT_TRUE(map.Erase(-12 - 2 * round));
    }
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map.BucketCount(), 32u);
    EXPECT_EQ(InstanceIDMap().BucketCount(), 0x20000u);
}
} // namespace
