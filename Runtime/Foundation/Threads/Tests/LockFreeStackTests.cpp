#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Runtime/Foundation/Threads/LockFreeStack.h"
#include "Runtime/Foundation/Threads/Tests/ThreadGroup.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
struct TestNode : LockFreeNode
{
    int value = 0;
    std::atomic<int> holders{0}; // threads that hold the node right now
    uintptr_t hints[LockFreeStack::kPrefetchHints] = {};
};

size_t HintOffset()
{
    TestNode probe;
    return static_cast<size_t>(reinterpret_cast<char*>(&probe.hints) -
                               reinterpret_cast<char*>(static_cast<LockFreeNode*>(&probe)));
}

class LockFreeStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stack = LockFreeStack::Create();
        ASSERT_NE(stack, nullptr);
        for (int i = 0; i < 4; ++i)
            nodes[i].value = i;
    }
    void TearDown() override { LockFreeStack::Destroy(stack); }

    uint32_t Tag() const { return stack->GetHead().tag; }

    LockFreeStack* stack = nullptr;
    TestNode nodes[4];
};
} // namespace

TEST_F(LockFreeStackTest, EmptyPopsReturnNullAndLeaveTheTag)
{
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->PopAll(), nullptr);
    EXPECT_EQ(Tag(), 0u);
}

TEST_F(LockFreeStackTest, EachChangeAddsOneToTheTagAndOrderIsLastInFirstOut)
{
    stack->Push(&nodes[0]);
    stack->Push(&nodes[1]);
    EXPECT_EQ(Tag(), 2u);
    EXPECT_EQ(stack->Pop(), &nodes[1]);
    EXPECT_EQ(Tag(), 3u);
    stack->Push(&nodes[2]);
    EXPECT_FALSE(stack->IsEmpty());
    LockFreeNode* chain = stack->PopAll();
    EXPECT_EQ(Tag(), 5u);
    EXPECT_TRUE(stack->IsEmpty());
    ASSERT_EQ(chain, &nodes[2]);
    EXPECT_EQ(chain->GetNext(), &nodes[0]);
    EXPECT_EQ(chain->GetNext()->GetNext(), nullptr);
}

TEST_F(LockFreeStackTest, PushRangeAddsAWholeChainInOneStep)
{
    stack->Push(&nodes[3]);
    nodes[0].SetNext(&nodes[1]);
    nodes[1].SetNext(&nodes[2]);
    stack->PushRange(&nodes[0], &nodes[2]);
    EXPECT_EQ(Tag(), 2u);
    for (int expected : {0, 1, 2, 3})
        EXPECT_EQ(static_cast<TestNode*>(stack->Pop())->value, expected);
    EXPECT_EQ(stack->Pop(), nullptr);
}

TEST_F(LockFreeStackTest, PopChainTakesUpToTheCountFromTheTopAndCutsTheLink)
{
    for (int i = 3; i >= 0; --i)
        stack->Push(&nodes[i]); // top: 0 1 2 3
    // Prefetch hints are guesses only: stale ones change nothing.
    nodes[0].hints[0] = reinterpret_cast<uintptr_t>(&nodes[3]);
    nodes[1].hints[2] = reinterpret_cast<uintptr_t>(&nodes[0]);
    int count = -1;
    LockFreeNode* chain = stack->PopChain(3, count, HintOffset());
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Tag(), 5u);
    ASSERT_EQ(chain, &nodes[0]);
    EXPECT_EQ(chain->GetNext(), &nodes[1]);
    EXPECT_EQ(nodes[2].GetNext(), nullptr);
    // Fewer left than asked for: the rest, and then nothing.
    EXPECT_EQ(stack->PopChain(8, count), &nodes[3]);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(nodes[3].GetNext(), nullptr);
    EXPECT_EQ(stack->PopChain(8, count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Tag(), 6u);
}

TEST(TaggedPointerTest, FailedCompareExchangeReportsTheCurrentValue)
{
    int a, b;
    AtomicTaggedPointer head(TaggedPointer{&a, 0xffffffffu});
    TaggedPointer stale{&a, 7};
    EXPECT_FALSE(head.CompareExchange(stale, TaggedPointer{&b, 8}));
    EXPECT_EQ(stale, (TaggedPointer{&a, 0xffffffffu}));
    // The tag wraps within its 32 bits without touching the pointer half.
    EXPECT_TRUE(head.CompareExchange(stale, TaggedPointer{&b, stale.tag + 1}));
    EXPECT_EQ(head.Load(), (TaggedPointer{&b, 0}));
    head.Store(TaggedPointer{nullptr, 9});
    EXPECT_TRUE(head.IsEmpty()); // whatever the tag
    EXPECT_EQ(head.LoadTag(), 9u);
    head.Clear();
    EXPECT_EQ(head.Load(), (TaggedPointer{nullptr, 0}));
}

namespace
{
// Threads pop nodes from a shared free list, hold them briefly and push them
// back, singly and in chains. A node handed to two threads at once, or lost,
// shows up in the holder counts or the final census.
struct Churn
{
    LockFreeStack* stack = nullptr;
    int rounds = 0;
    int nodeCount = 0;
    std::atomic<int> doubleHandouts{0};
    std::atomic<bool> corrupt{false}; // a chain longer than the node count: a cycle
};

void Hold(Churn* c, TestNode* n)
{
    if (n->holders.fetch_add(1) != 0)
        c->doubleHandouts.fetch_add(1);
    n->value += 1; // plain write: only the holder may touch the payload
}

void Release(TestNode* n)
{
    n->holders.fetch_sub(1);
}

void* ChurnBody(void* data)
{
    Churn* c = static_cast<Churn*>(data);
    for (int round = 0; round < c->rounds && !c->corrupt; ++round)
    {
        TestNode* a = static_cast<TestNode*>(c->stack->Pop());
        TestNode* b = static_cast<TestNode*>(c->stack->Pop());
        if (a)
            Hold(c, a);
        if (b)
            Hold(c, b);
        if (a && b && (round & 1))
        {
            Release(a);
            Release(b);
            a->SetNext(b);
            c->stack->PushRange(a, b);
            continue;
        }
        if (a)
        {
            Release(a);
            c->stack->Push(a);
        }
        if (b)
        {
            Release(b);
            c->stack->Push(b);
        }
        if (round % 8 == 3)
        {
            // A chain of up to three in one step, given back as a range.
            int taken = 0;
            LockFreeNode* first = c->stack->PopChain(3, taken);
            LockFreeNode* last = first;
            for (LockFreeNode* n = first; n; n = n->GetNext())
            {
                Hold(c, static_cast<TestNode*>(n));
                last = n;
                if (--taken < 0)
                    c->corrupt = true;
            }
            if (taken != 0)
                c->corrupt = true;
            for (LockFreeNode* n = first; n; n = n->GetNext())
                Release(static_cast<TestNode*>(n));
            if (first)
                c->stack->PushRange(first, last);
        }
        if (round % 64 == 0)
        {
            // Take everything at once and give it back node by node.
            LockFreeNode* all = c->stack->PopAll();
            for (int walked = 0; all; ++walked)
            {
                if (walked == c->nodeCount)
                {
                    c->corrupt = true;
                    return nullptr;
                }
                LockFreeNode* next = all->GetNext();
                c->stack->Push(all);
                all = next;
            }
        }
    }
    return nullptr;
}
} // namespace

TEST(LockFreeStackConcurrencyTest, NodesAreNeitherLostNorHandedOutTwice)
{
    constexpr int kNodes = 16;
    constexpr int kThreads = 6;
    Churn churn;
    churn.stack = LockFreeStack::Create();
    churn.rounds = 20000;
    churn.nodeCount = kNodes;
    std::vector<TestNode> nodes(kNodes);
    for (TestNode& n : nodes)
        churn.stack->Push(&n);

    ThreadGroup<kThreads>(&ChurnBody, &churn).Join();

    EXPECT_FALSE(churn.corrupt);
    EXPECT_EQ(churn.doubleHandouts.load(), 0);
    std::vector<int> seen(kNodes, 0);
    int count = 0;
    while (LockFreeNode* n = count <= kNodes ? churn.stack->Pop() : nullptr)
    {
        ++seen[static_cast<TestNode*>(n) - nodes.data()];
        ++count;
    }
    EXPECT_EQ(count, kNodes);
    for (int s : seen)
        EXPECT_EQ(s, 1);
    LockFreeStack::Destroy(churn.stack);
}

namespace
{
// Writers move a head through values whose pointer half is derived from the
// tag; a reader that ever sees a pointer of another tag read a torn pair.
struct TagWalk
{
    AtomicTaggedPointer head{TaggedPointer{reinterpret_cast<void*>(uintptr_t(0x1000)), 0}};
    std::atomic<int> writersLeft{2};
    std::atomic<int> torn{0};
};

void* PointerForTag(uint32_t tag)
{
    return reinterpret_cast<void*>(uintptr_t(0x1000) + (uintptr_t(tag) << 4));
}

void* TagWalkWriter(void* data)
{
    TagWalk* w = static_cast<TagWalk*>(data);
    for (int i = 0; i < 20000; ++i)
    {
        TaggedPointer seen = w->head.Load();
        while (!w->head.CompareExchange(seen, TaggedPointer{PointerForTag(seen.tag + 1), seen.tag + 1}))
        {
        }
    }
    w->writersLeft.fetch_sub(1);
    return nullptr;
}

void* TagWalkReader(void* data)
{
    TagWalk* w = static_cast<TagWalk*>(data);
    for (int i = 0; i < 40000 || w->writersLeft.load() > 0; ++i)
    {
        TaggedPointer seen = w->head.Load();
        if (seen.pointer != PointerForTag(seen.tag))
            w->torn.fetch_add(1);
        if (i > 4000000)
            break; // writers stalled: the census below still tells
    }
    return nullptr;
}
} // namespace

TEST(TaggedPointerConcurrencyTest, LoadsNeverMixTheHalvesOfTwoValues)
{
    TagWalk walk;
    {
        ThreadGroup<2> writers(&TagWalkWriter, &walk);
        ThreadGroup<3> readers(&TagWalkReader, &walk);
    }
    EXPECT_EQ(walk.torn.load(), 0);
    EXPECT_EQ(walk.head.Load(), (TaggedPointer{PointerForTag(40000), 40000}));
}
