#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "Runtime/Objects/BatchDelete.h"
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

    int m_Order = 0;
    bool m_IsGate = false;
};

std::binary_semaphore s_GateOpen{0};
std::mutex s_DestroyedMutex;
std::vector<int> s_Destroyed;
std::vector<std::thread::id> s_DestroyingThreads;

DeletionProbe::~DeletionProbe()
{
    if (m_IsGate)
        s_GateOpen.acquire();
    std::lock_guard<std::mutex> lock(s_DestroyedMutex);
    s_Destroyed.push_back(m_Order);
    s_DestroyingThreads.push_back(std::this_thread::get_id());
}

void RegisterProbe(TypeRegistry& registry)
{
    RegisterObjectClass<DeletionProbe>(registry, {93201, "DeletionProbe"});
}
const ObjectTestClassRegistration s_Registration(&RegisterProbe);

struct ObserverLog
{
    std::vector<int> events;
    std::vector<bool> resolvedAtEvent;
    std::vector<std::thread::id> threads;
};

void Observe(void* userData, Object* object, int eventType)
{
    ObserverLog* log = static_cast<ObserverLog*>(userData);
    log->events.push_back(eventType);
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
    void TearDown() override { ShutdownBatchDeleteThread(); }

    static std::vector<int> Destroyed()
    {
        std::lock_guard<std::mutex> lock(s_DestroyedMutex);
        return s_Destroyed;
    }
};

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

    s_GateOpen.release();
    ShutdownBatchDeleteThread();
    EXPECT_EQ(Destroyed(), (std::vector<int>{0, 1, 2}));
    for (std::thread::id thread : s_DestroyingThreads)
        EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(Object::FindByInstanceID(outsider->GetInstanceID()), outsider);
    DestroyObjectInstance(outsider);
}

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
    for (int32_t id : ids)
        EXPECT_EQ(Object::FindByInstanceID(id), nullptr);

    ShutdownBatchDeleteThread();
    std::vector<int> expected;
    for (int i = 0; i < 100; ++i)
        expected.push_back(i);
    expected.push_back(1000);
    EXPECT_EQ(Destroyed(), expected);
}

TEST_F(BatchDeleteConcurrencyTest, WithoutTheThreadACommitDeletesAtOnce)
{
    ShutdownBatchDeleteThread();
    BatchDelete empty;
    CreateBatchDelete(empty, 0);
    EXPECT_EQ(empty.reservedCount, 0u);
    CommitBatchDelete(empty);

    BatchDelete batch;
    CreateBatchDelete(batch, 1000);
    ASSERT_EQ(batch.reservedCount, 256u);
    AddToBatchDelete(batch, MakeProbe(7));
    AddToBatchDelete(batch, nullptr);
    CommitBatchDelete(batch);
    EXPECT_EQ(Destroyed(), std::vector<int>{7});
    EXPECT_EQ(s_DestroyingThreads, std::vector<std::thread::id>{std::this_thread::get_id()});
}
} // namespace
