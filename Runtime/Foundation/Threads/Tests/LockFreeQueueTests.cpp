#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Threads/LockFreeQueue.h"
#include "Runtime/Foundation/Threads/Tests/ThreadGroup.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
LockFreeQueueNode* NodeWith(LockFreeQueueNode& node, uintptr_t a, uintptr_t b, uintptr_t c)
{
    node.SetPayload(0, a);
    node.SetPayload(1, b);
    node.SetPayload(2, c);
    return &node;
}

class LockFreeQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        queue = LockFreeQueue::Create();
        ASSERT_NE(queue, nullptr);
        dummy = static_cast<LockFreeQueueNode*>(queue->GetHead().pointer);
    }
    void TearDown() override { LockFreeQueue::Destroy(queue); }

    LockFreeQueue* queue = nullptr;
    LockFreeQueueNode* dummy = nullptr;
    LockFreeQueueNode a, b, c;
};
} // namespace

TEST_F(LockFreeQueueTest, DequeueOnlyTheDummyReturnsNull)
{
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);
    EXPECT_EQ(queue->GetHead().tag, 0u);
}

TEST_F(LockFreeQueueTest, EntriesComeOutInOrderOnCirculatingNodes)
{
    queue->Enqueue(NodeWith(a, 1, 2, 3));
    queue->Enqueue(NodeWith(b, 4, 5, 6));
    EXPECT_FALSE(queue->IsEmpty());

    // The returned node is the old dummy carrying A's payload; A becomes the dummy.
    LockFreeQueueNode* first = queue->Dequeue();
    ASSERT_EQ(first, dummy);
    EXPECT_EQ(first->GetPayload(0), 1u);
    EXPECT_EQ(first->GetPayload(1), 2u);
    EXPECT_EQ(first->GetPayload(2), 3u);
    EXPECT_EQ(queue->GetHead(), (TaggedPointer{&a, 1}));

    LockFreeQueueNode* second = queue->Dequeue();
    ASSERT_EQ(second, &a);
    EXPECT_EQ(second->GetPayload(0), 4u);
    EXPECT_EQ(queue->Dequeue(), nullptr);
    EXPECT_TRUE(queue->IsEmpty());
    // b is now the dummy that Destroy frees: hand the queue a heap dummy back.
    queue->Enqueue(dummy);
    EXPECT_EQ(queue->Dequeue(), &b);
}

TEST_F(LockFreeQueueTest, DequeueChainTakesTheOldestEntriesInOrderAndLeavesTheLastAsDummy)
{
    queue->Enqueue(NodeWith(a, 1, 0, 0));
    queue->Enqueue(NodeWith(b, 2, 0, 0));
    queue->Enqueue(NodeWith(c, 3, 0, 0));
    int count = 0;
    LockFreeQueueNode* chain = queue->DequeueChain(2, count);
    ASSERT_EQ(count, 2);
    // The old dummy and a carry the first two entries; b is the dummy now.
    ASSERT_EQ(chain, dummy);
    EXPECT_EQ(chain->GetPayload(0), 1u);
    ASSERT_EQ(chain->GetNextNode(), &a);
    EXPECT_EQ(a.GetPayload(0), 2u);
    EXPECT_EQ(a.GetNextNode(), nullptr);
    EXPECT_EQ(queue->GetHead(), (TaggedPointer{&b, 1}));
    // More asked for than queued: the one left.
    chain = queue->DequeueChain(LockFreeQueue::kMaxChain, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(chain, &b);
    EXPECT_EQ(b.GetPayload(0), 3u);
    EXPECT_EQ(queue->DequeueChain(4, count), nullptr);
    EXPECT_EQ(count, 0);
    // c is the dummy now; give the queue its heap dummy back for Destroy.
    queue->Enqueue(dummy);
    queue->Dequeue();
}

TEST_F(LockFreeQueueTest, EnqueueRangeAppendsAChainBehindExistingEntries)
{
    queue->Enqueue(NodeWith(a, 10, 0, 0));
    NodeWith(b, 11, 0, 0)->SetNext(NodeWith(c, 12, 0, 0));
    queue->EnqueueRange(&b, &c);
    std::vector<uintptr_t> out;
    LockFreeQueueNode* spare[3];
    for (LockFreeQueueNode*& node : spare)
    {
        node = queue->Dequeue();
        ASSERT_NE(node, nullptr);
        out.push_back(node->GetPayload(0));
    }
    EXPECT_EQ(out, (std::vector<uintptr_t>{10, 11, 12}));
    EXPECT_EQ(queue->Dequeue(), nullptr);
    // c is the dummy now; give the queue its heap dummy back for Destroy.
    queue->Enqueue(dummy);
    queue->Dequeue();
}

namespace
{
// Producers enqueue (producer, sequence) entries taking nodes from a shared
// free list; consumers dequeue and return the nodes they get to it.
struct Traffic
{
    LockFreeQueue* queue = nullptr;
    LockFreeStack* freeNodes = nullptr;
    int perProducer = 0;
    int producers = 0;
    std::atomic<int> producersDone{0};
    std::atomic<int> allocated{0};
    // seen[p][s]: how often entry s of producer p was dequeued.
    std::vector<std::vector<std::atomic<int>>> seen;
    std::atomic<int> orderViolations{0};
};

LockFreeQueueNode* TakeNode(Traffic* t)
{
    if (LockFreeNode* n = t->freeNodes->Pop())
        return static_cast<LockFreeQueueNode*>(n);
    t->allocated.fetch_add(1);
    void* block = LabelAlloc(sizeof(LockFreeQueueNode), 16, kMemThread, 0, __FILE__, __LINE__);
    return new (block) LockFreeQueueNode();
}

struct ProducerArgs
{
    Traffic* traffic;
    uintptr_t id;
};

void* Produce(void* data)
{
    ProducerArgs* args = static_cast<ProducerArgs*>(data);
    Traffic* t = args->traffic;
    for (int s = 0; s < t->perProducer; ++s)
    {
        LockFreeQueueNode* node = TakeNode(t);
        node->SetPayload(0, args->id);
        node->SetPayload(1, static_cast<uintptr_t>(s));
        node->SetPayload(2, args->id ^ static_cast<uintptr_t>(s));
        t->queue->Enqueue(node);
    }
    t->producersDone.fetch_add(1);
    return nullptr;
}

void* ConsumeTraffic(void* data)
{
    Traffic* t = static_cast<Traffic*>(data);
    std::vector<long> last(t->producers, -1);
    for (int round = 0;; ++round)
    {
        bool producing = t->producersDone.load() < t->producers;
        // Single entries and chains of up to five.
        const int wanted = 1 + round % 5;
        int count = 0;
        LockFreeQueueNode* node = t->queue->DequeueChain(wanted, count);
        if (!node)
        {
            if (!producing)
                return nullptr; // nothing left and nothing more coming
            ThreadSleep(0);
            continue;
        }
        if (count < 1 || count > wanted)
            t->orderViolations.fetch_add(1);
        for (int k = 0; k < count; ++k)
        {
            LockFreeQueueNode* next = node->GetNextNode();
            uintptr_t p = node->GetPayload(0), s = node->GetPayload(1);
            if (node->GetPayload(2) != (p ^ s) || p >= static_cast<uintptr_t>(t->producers))
                t->orderViolations.fetch_add(1); // torn payload
            else
            {
                // Each producer's entries reach any one consumer in order.
                if (static_cast<long>(s) <= last[p])
                    t->orderViolations.fetch_add(1);
                last[p] = static_cast<long>(s);
                t->seen[p][s].fetch_add(1);
            }
            t->freeNodes->Push(node);
            node = next;
        }
    }
}
} // namespace

TEST(LockFreeQueueConcurrencyTest, ManyProducersAndConsumersLoseAndDuplicateNothing)
{
    constexpr int kProducers = 4;
    constexpr int kConsumers = 3;
    Traffic traffic;
    traffic.queue = LockFreeQueue::Create();
    traffic.freeNodes = LockFreeStack::Create();
    traffic.perProducer = 10000;
    traffic.producers = kProducers;
    traffic.seen = std::vector<std::vector<std::atomic<int>>>(kProducers);
    for (auto& row : traffic.seen)
        row = std::vector<std::atomic<int>>(traffic.perProducer);

    ProducerArgs args[kProducers];
    Thread producers[kProducers];
    ThreadGroup<kConsumers> consumers(&ConsumeTraffic, &traffic);
    for (int i = 0; i < kProducers; ++i)
    {
        args[i] = ProducerArgs{&traffic, static_cast<uintptr_t>(i)};
        ASSERT_TRUE(producers[i].Run(&Produce, &args[i]));
    }
    for (Thread& t : producers)
        t.WaitForExit();
    consumers.Join();

    EXPECT_EQ(traffic.orderViolations.load(), 0);
    int missing = 0, duplicated = 0;
    for (auto& row : traffic.seen)
        for (auto& count : row)
        {
            missing += count.load() == 0;
            duplicated += count.load() > 1;
        }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(duplicated, 0);
    EXPECT_TRUE(traffic.queue->IsEmpty());

    // Every node is either on the free list or the queue's dummy.
    int freed = 0;
    while (LockFreeNode* n = traffic.freeNodes->Pop())
    {
        LabelFree(n, kMemThread);
        ++freed;
    }
    EXPECT_EQ(freed, traffic.allocated.load());
    LockFreeQueue::Destroy(traffic.queue);
    LockFreeStack::Destroy(traffic.freeNodes);
}
