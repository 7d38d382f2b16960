/*
 * Exercises batched object deletion: what a destruction does on the calling thread and what is
 * left to the deletion thread. Probe components append their number and thread id to shared lists
 * from their destructors, so a test can read back order and thread afterwards. The fixture clears
 * those lists and starts the thread before each test; a test that needs the complete result stops
 * the thread first, since queued deletions have run once that call returns. Later tests install
 * observers through seams to see the raw commands, and use hooks to start one destruction from
 * inside another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
// Records which thread ran its destructor and in which order; a gate blocks
// its destructor until the test opens it.
class DeletionProbe : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(DeletionProbe, Component)

    DeletionProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    ~DeletionProbe() override;

    // Number appended to s_Destroyed by the destructor; tests compare the resulting sequence, so
    // probes of one test need distinct values to be told apart.
    int m_Order = 0;
    bool m_IsGate = false;
};

// Starts at zero, so a gate probe's destructor blocks until a test calls release(). One release
// lets one gate through.
std::binary_semaphore s_GateOpen{0};
// Guards the two lists below, which destructors fill from the deletion thread while the test
// thread may be reading.
std::mutex s_DestroyedMutex;
std::vector<int> s_Destroyed;
std::vector<std::thread::id> s_DestroyingThreads;

DeletionProbe::~DeletionProbe()
{
    // The wait comes before the lock. Waiting with the mutex held would block Destroyed(), which a
    // test calls while the gate is still closed.
    if (m_IsGate)
        s_GateOpen.acquire();
    std::lock_guard<std::mutex> lock(s_DestroyedMutex);
    s_Destroyed.push_back(m_Order);
    s_DestroyingThreads.push_back(std::this_thread::get_id());
}

// Runs a hook when its game object is about to be destroyed.
class DestroyHookComponent : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(DestroyHookComponent, Component)

    DestroyHookComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    void OnGameObjectWillBeDestroyed() override
    {
        // Calling an empty std::function throws std::bad_function_call, so a component without a
        // hook has to be skipped.
        if (onDestroy)
            onDestroy();
    }

    std::function<void()> onDestroy;
};

void RegisterProbe(TypeRegistry& registry)
{
    RegisterObjectClass<DeletionProbe>(registry, {93201, "DeletionProbe"});
    RegisterObjectClass<DestroyHookComponent>(registry, {93202, "DestroyHookComponent"});
}
// Constructed during static initialization, which puts RegisterProbe in place before a test body
// produces either class.
const ObjectTestClassRegistration s_Registration(&RegisterProbe);

struct ObserverLog
{
    std::vector<int> events;
    std::vector<bool> resolvedAtEvent;
    std::vector<std::thread::id> threads;
};

// Observer callback; userData must point to an ObserverLog that outlives the observed object's
// destruction notice. The three lists grow together, so equal indices describe the same event.
void Observe(void* userData, Object* object, int eventType)
{
    ObserverLog* log = static_cast<ObserverLog*>(userData);
    log->events.push_back(eventType);
    // Looks the object up by its own id to record whether it could still be found at the moment of
    // the event.
    log->resolvedAtEvent.push_back(Object::FindByInstanceID(object->GetInstanceID()) == object);
    log->threads.push_back(std::this_thread::get_id());
}

DeletionProbe* MakeProbe(int order, bool gate = false)
{
    DeletionProbe* probe = Object::Produce<DeletionProbe>();
    probe->m_Order = order;
    probe->m_IsGate = gate;
    return probe;
}

class BatchDeleteConcurrencyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> lock(s_DestroyedMutex);
        s_Destroyed.clear();
        s_DestroyingThreads.clear();
        InitBatchDeleteThread();
    }
    // Also runs after tests that stopped the thread themselves, so the shutdown call has to accept
    // a thread that is no longer running.
    void TearDown() override { ShutdownBatchDeleteThread(); }

    // Returns a copy made under the lock, so the caller can compare it while the deletion thread
    // goes on appending.
    static std::vector<int> Destroyed()
    {
        std::lock_guard<std::mutex> lock(s_DestroyedMutex);
        return s_Destroyed;
    }
};

// Separates the two halves of a commit. The gate sits in slot 0 and stops the deletion thread at
// its first object, so whatever is observed before the release must have happened inside
// CommitBatchDelete itself.
TEST_F(BatchDeleteConcurrencyTest, CommittedObjectsLeaveAtOnceAndAreFreedOnTheDeletionThread)
{
    ASSERT_TRUE(IsBatchDeleteThreadRunning());
    DeletionProbe* gate = MakeProbe(0, true);
    DeletionProbe* first = MakeProbe(1);
    DeletionProbe* second = MakeProbe(2);
    DeletionProbe* outsider = MakeProbe(3);
    const int32_t firstID = first->GetInstanceID();
    const int32_t secondID = second->GetInstanceID();
    ObserverLog log;
    first->AddObserver(&Observe, &log);

    BatchDelete batch;
    CreateBatchDelete(batch, 5);
    ASSERT_EQ(batch.reservedCount, 5u);
    ASSERT_EQ(batch.count, 0u);
    // Slots are written directly instead of through AddToBatchDelete, so the count has to be set
    // by hand below. It covers slots 0 to 3, including the null one, and leaves slot 4 outside.
    batch.objects[0] = gate;
    batch.objects[1] = first;
    batch.objects[2] = nullptr; // skipped by everyone
    batch.objects[3] = second;
    // Beyond the count: cleared by the commit, never deleted.
    batch.objects[4] = outsider;
    batch.count = 4;
    CommitBatchDelete(batch);

    // Gone for the object model at once, while the gate holds the thread.
    EXPECT_EQ(Object::FindByInstanceID(firstID), nullptr);
    EXPECT_EQ(Object::FindByInstanceID(secondID), nullptr);
    EXPECT_TRUE(Destroyed().empty());
    // The observer was told of the destruction on this thread, while the id
    // still resolved.
    EXPECT_EQ(log.events, std::vector<int>{kObjectEventWillBeDestroyed});
    EXPECT_EQ(log.resolvedAtEvent, std::vector<bool>{true});
    EXPECT_EQ(log.threads, std::vector<std::thread::id>{std::this_thread::get_id()});

    // The gate must open before the shutdown: the thread is blocked in the gate's destructor, and
    // a shutdown waiting for it would not return.
    s_GateOpen.release();
    ShutdownBatchDeleteThread();
    // Slot order is kept: 0, 1, 2. The null slot adds no entry and the outsider's 3 is absent.
    EXPECT_EQ(Destroyed(), (std::vector<int>{0, 1, 2}));
    // Read without the mutex, because the thread that appended to the list has finished by now.
    for (std::thread::id thread : s_DestroyingThreads)
        EXPECT_NE(thread, std::this_thread::get_id());
    // The commit did not take this object, so it still resolves and the test has to destroy it
    // itself.
    EXPECT_EQ(Object::FindByInstanceID(outsider->GetInstanceID()), outsider);
    DestroyObjectInstance(outsider);
}

// Uses more objects than the 256 slots one batch can reserve, so the destruction has to continue
// into a further batch without disturbing the order.
TEST_F(BatchDeleteConcurrencyTest, HierarchiesGoChildrenFirstThroughSeveralBatches)
{
    // A root with 100 children of three objects each: 302 objects in all.
    GameObject* root = MakeGameObject("root", nullptr, true, false);
    root->AttachComponent(*MakeProbe(1000));
    std::vector<int32_t> ids{root->GetInstanceID(), root->GetTransform()->GetInstanceID()};
    for (int i = 0; i < 100; ++i)
    {
        GameObject* child = MakeGameObject("child", root, true, false);
        child->AttachComponent(*MakeProbe(i));
        ids.push_back(child->GetInstanceID());
    }
    DestroyObjectHierarchy(*root);
    // Checked before the thread is stopped: ids must stop resolving within the destroying call,
    // whether or not the memory has been freed yet.
    for (int32_t id : ids)
        EXPECT_EQ(Object::FindByInstanceID(id), nullptr);

    ShutdownBatchDeleteThread();
    std::vector<int> expected;
    for (int i = 0; i < 100; ++i)
        expected.push_back(i);
    // The root's probe was attached first but must be destroyed after the probes of its 100
    // children, which go in sibling order 0 to 99.
    expected.push_back(1000);
    EXPECT_EQ(Destroyed(), expected);
}

TEST_F(BatchDeleteConcurrencyTest, WithoutTheThreadACommitDeletesAtOnce)
{
    // Stops the thread the fixture started, so the commits below take the path that deletes on the
    // calling thread.
    ShutdownBatchDeleteThread();
    BatchDelete empty;
    CreateBatchDelete(empty, 0);
    EXPECT_EQ(empty.reservedCount, 0u);
    CommitBatchDelete(empty);

    BatchDelete batch;
    CreateBatchDelete(batch, 1000);
    // A request for 1000 is cut to 256. Callers have to go by reservedCount rather than by the
    // number they asked for.
    ASSERT_EQ(batch.reservedCount, 256u);
    AddToBatchDelete(batch, MakeProbe(7));
    AddToBatchDelete(batch, nullptr);
    CommitBatchDelete(batch);
    // No shutdown is needed before reading: the probe's destructor ran inside the commit, on this
    // thread. The null entry added after it left no trace.
    EXPECT_EQ(Destroyed(), std::vector<int>{7});
    EXPECT_EQ(s_DestroyingThreads, std::vector<std::thread::id>{std::this_thread::get_id()});
}
// The commands the deletion thread read: each one's slots, null ones kept.
struct CommandLog final : BatchDeleteCommandObserverInterface
{
    // CommandRead is called as the deletion thread reads a command, so it locks; the tests read
    // the list without locking after stopping that thread.
    std::mutex mutex;
    std::vector<std::vector<const void*>> commands;

    void CommandRead(uint32_t count, Object* const* slots) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Copies the slot addresses, since the objects will be deleted afterwards. They are kept
        // as untyped pointers and serve only for comparison.
        commands.emplace_back(slots, slots + count);
    }
};

// A game object's address with those of its components and child game
// objects, taken before it is destroyed.
struct HierarchyEntry
{
    const void* gameObject;
    std::vector<const void*> components;
    std::vector<const void*> children;
};

// Walks the hierarchy depth first, adding a game object's entry ahead of those of its descendants.
// It must run before the destruction, as it follows live component and transform links.
void CollectHierarchy(GameObject& gameObject, std::vector<HierarchyEntry>& entries)
{
    // Built as a local and copied in, because the recursion below grows the vector and could
    // invalidate a reference to an element.
    HierarchyEntry entry{&gameObject, {}, {}};
    for (const ComponentPair& pair : gameObject.GetComponentList())
        entry.components.push_back(pair.component);
    Transform* transform = gameObject.GetTransform();
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        entry.children.push_back(transform->GetChild(i)->GetGameObject());
    entries.push_back(entry);
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        CollectHierarchy(*transform->GetChild(i)->GetGameObject(), entries);
}

TEST_F(BatchDeleteConcurrencyTest, ThreeHundredObjectsGoAsTwoFullSizedCommandsInHierarchyOrder)
{
    // A root, two children with a probe each and 73 grandchildren under each
    // child: 149 game objects with their transforms plus 2 probes.
    GameObject* root = MakeGameObject("root", nullptr, true, false);
    for (int c = 0; c < 2; ++c)
    {
        GameObject* child = MakeGameObject("child", root, true, false);
        child->AttachComponent(*MakeProbe(c));
        for (int g = 0; g < 73; ++g)
            MakeGameObject("grandchild", child, true, false);
    }
    std::vector<HierarchyEntry> hierarchy;
    CollectHierarchy(*root, hierarchy);
    size_t objectCount = 0;
    // The component list includes the transform, so an entry counts its components plus one for
    // the game object: 149 + 149 + 2 = 300.
    for (const HierarchyEntry& entry : hierarchy)
        objectCount += entry.components.size() + 1;
    ASSERT_EQ(objectCount, 300u);

    CommandLog log;
    {
        ScopedSeamInstall<BatchDeleteCommandObserverInterface> observe(BatchDeleteCommandObserverSeam(), &log);
        DestroyGameObjectHierarchy(*root);
        // Stopping the thread inside the scope keeps the observer installed until the last command
        // has been read.
        ShutdownBatchDeleteThread();
    }

    // 300 objects fill one command of 256 and leave 44 for the second. That one still has 256
    // slots, with the remaining 212 null and all of them at the end.
    ASSERT_EQ(log.commands.size(), 2u);
    EXPECT_EQ(log.commands[0].size(), 256u);
    EXPECT_EQ(log.commands[1].size(), 256u);
    std::vector<const void*> sent;
    for (const std::vector<const void*>& command : log.commands)
        for (const void* slot : command)
            if (slot != nullptr)
                sent.push_back(slot);
    EXPECT_EQ(std::count(log.commands[0].begin(), log.commands[0].end(), nullptr), 0);
    EXPECT_EQ(std::count(log.commands[1].begin(), log.commands[1].begin() + 44, nullptr), 0);
    EXPECT_EQ(std::count(log.commands[1].begin() + 44, log.commands[1].end(), nullptr), 212);
    ASSERT_EQ(sent.size(), 300u);

    // Components before their game object, children before their parent.
    std::map<const void*, size_t> position;
    for (size_t i = 0; i < sent.size(); ++i)
        position[sent[i]] = i;
    // The map is keyed by address, so 300 entries for 300 sent slots means that no object was sent
    // twice.
    ASSERT_EQ(position.size(), 300u);
    for (const HierarchyEntry& entry : hierarchy)
    {
        for (const void* component : entry.components)
            EXPECT_LT(position.at(component), position.at(entry.gameObject));
        // Compares with the parent's first component rather than the parent itself, which is
        // stricter: a child game object must be sent before its parent's components begin.
        for (const void* child : entry.children)
            EXPECT_LT(position.at(child), position.at(entry.components.front()));
    }
}

TEST_F(BatchDeleteConcurrencyTest, AGameObjectBeingDeactivatedIsKeptAndLeftWithoutDestroyedNeighbours)
{
    // root > busy > below: destroying the root from inside the deactivation
    // of busy destroys root and below, and leaves busy on its own.
    GameObject* root = MakeGameObject("root", nullptr, true, false);
    GameObject* busy = MakeGameObject("busy", root, true, true);
    GameObject* below = MakeGameObject("below", busy, true, true);
    const int32_t rootID = root->GetInstanceID();
    const int32_t belowID = below->GetInstanceID();
    const int32_t belowTransformID = below->GetTransform()->GetInstanceID();
    ObjectLogCapture capture;
    RecorderOf(*busy)->m_OnDeactivate = [&](RecorderComponent&)
    {
        // Drops what the deactivation recorded so far, so that the search below can only find
        // events from the destruction onwards.
        RecordedEvents().clear();
        DestroyGameObjectHierarchy(*root);
    };
    busy->SetActive(false);
    // The hook captures root, which no longer exists. Clearing it keeps a later deactivation of
    // busy from using that pointer.
    RecorderOf(*busy)->m_OnDeactivate = nullptr;
    // The game object below was told before it went.
    const std::vector<std::string>& events = RecordedEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "destroying:below"), events.end());

    EXPECT_EQ(Object::FindByInstanceID(rootID), nullptr);
    EXPECT_EQ(Object::FindByInstanceID(belowID), nullptr);
    EXPECT_EQ(Object::FindByInstanceID(belowTransformID), nullptr);
    ASSERT_EQ(Object::FindByInstanceID(busy->GetInstanceID()), busy);
    EXPECT_FALSE(busy->IsBeingDestroyed());
    EXPECT_EQ(busy->GetTransform()->GetParent(), nullptr);
    EXPECT_EQ(busy->GetTransform()->GetChildrenCount(), 0u);
    EXPECT_GE(capture.Count("Cannot destroy GameObject while it is being activated or deactivated."), 1u);
    // The refusal lasted only as long as the deactivation. Now that SetActive has returned, the
    // same call succeeds.
    DestroyGameObjectHierarchy(*busy);
    EXPECT_EQ(Object::FindByInstanceID(busy->GetInstanceID()), nullptr);
}

TEST_F(BatchDeleteConcurrencyTest, DestroyingMarksEveryGameObjectAndTellsTheHook)
{
    // Static because a local class cannot use the automatic variables of its enclosing function.
    // It outlives the test, hence the clear for repeated runs.
    static std::vector<std::string> hooked;
    hooked.clear();
    GameObject* root = MakeGameObject("root", nullptr, true, true);
    MakeGameObject("child", root, true, true);
    struct NameRecorder final : GameObjectDestroyInterface
    {
        void GameObjectDestroyed(GameObject& gameObject) override { hooked.push_back(gameObject.GetName()); }
    } recorder;
    RecordedEvents().clear();
    {
        ScopedSeamInstall<GameObjectDestroyInterface> install(GameObjectDestroySeam(), &recorder);
        DestroyGameObjectHierarchy(*root);
    }
    EXPECT_EQ(hooked, (std::vector<std::string>{"root", "child"}));
    // Deactivation first, then the removal notices, parents before children.
    const std::vector<std::string>& events = RecordedEvents();
    // Must be an ASSERT: with fewer than two events, the unsigned size() - 2 below would wrap to a
    // huge index.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "destroying:root");
    EXPECT_EQ(events.back(), "destroying:child");
}
TEST_F(BatchDeleteConcurrencyTest, ADestroyCallbackDestroyingAnAncestorLeavesTheMarkedPartToTheFirstDestruction)
{
    // parent > doomed > below: destroying doomed tells its hook, which
    // destroys parent. Each object goes exactly once.
    GameObject* parent = MakeGameObject("parent", nullptr, true, false);
    GameObject* doomed = MakeGameObject("doomed", parent, true, false);
    GameObject* below = MakeGameObject("below", doomed, true, false);
    DestroyHookComponent* hook = Object::Produce<DestroyHookComponent>();
    doomed->AttachComponent(*hook);
    // Runs in the middle of destroying doomed. The first call meets an object already marked and
    // is refused with a message; the second destroys parent but must pass over doomed and what
    // lies below it, which the outer call still handles.
    hook->onDestroy = [parent, doomed]
    {
        DestroyGameObjectHierarchy(*doomed); // refused: marked already
        DestroyGameObjectHierarchy(*parent);
    };
    // Ids are taken beforehand, since the pointers cannot be followed after the destruction.
    const int32_t ids[] = {parent->GetInstanceID(), doomed->GetInstanceID(), below->GetInstanceID(),
                           hook->GetInstanceID()};

    CommandLog log;
    ObjectLogCapture capture;
    {
        ScopedSeamInstall<BatchDeleteCommandObserverInterface> observe(BatchDeleteCommandObserverSeam(), &log);
        DestroyGameObjectHierarchy(*doomed);
        ShutdownBatchDeleteThread();
    }

    for (int32_t id : ids)
        EXPECT_EQ(Object::FindByInstanceID(id), nullptr);
    std::vector<const void*> sent;
    for (const std::vector<const void*>& command : log.commands)
        for (const void* slot : command)
            if (slot != nullptr)
                sent.push_back(slot);
    // parent with its transform, doomed with transform and hook, below with its transform.
    EXPECT_EQ(sent.size(), 7u);
    // Sorting puts equal addresses side by side, so adjacent_find reports any object that was sent
    // twice.
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(std::adjacent_find(sent.begin(), sent.end()), sent.end());
    // Exactly one message is expected, from the refused call on doomed. Skipping the marked part
    // while destroying parent must not log another.
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Destroying object multiple times. Don't use "
                                                           "DestroyImmediate on the same object in OnDisable or "
                                                           "OnDestroy."});
}
} // namespace
