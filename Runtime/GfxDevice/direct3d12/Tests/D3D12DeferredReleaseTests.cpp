/*
 * Tests how a D3D12FrameRecord holds back releases until it is drained, and how its lists share
 * nodes from a D3D12ReleaseNodePool. Destruction is observed through g_Destroyed, to which the
 * fake COM object and the test handlers append a kind number and a pointer. The last test skips
 * draining and pops the release list directly while several threads push to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/direct3d12/Memory/D3D12UploadMemory.h"

namespace
{
// The handlers are lambdas without captures, so they reach the running test's vector through this
// pointer. It must be set before anything is released.
std::vector<std::pair<int, void*>>* g_Destroyed = nullptr;

// Records each Release but never deletes itself, because the tests keep it on the stack and push
// the same object again.
class CountingObject final : public IUnknown
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        g_Destroyed->push_back({1, this});
        return --references;
    }
    ULONG references = 1;
};

// Replaces the process-wide handlers for one test and puts them back.
class ScopedReleaseHandlers
{
public:
    // The current handlers are copied in the initializer list, before the body overwrites them.
    explicit ScopedReleaseHandlers(const D3D12ReleaseHandlers& handlers) : m_Saved(GetD3D12ReleaseHandlers())
    {
        GetD3D12ReleaseHandlers() = handlers;
    }
    ~ScopedReleaseHandlers() { GetD3D12ReleaseHandlers() = m_Saved; }

private:
    D3D12ReleaseHandlers m_Saved;
};
} // namespace

TEST(D3D12DeferredReleaseTest, EachKindIsDestroyedByItsHandlerWhenTheFrameIsDrainedLastReleasedFirst)
{
    std::vector<std::pair<int, void*>> destroyed;
    g_Destroyed = &destroyed;
    int graphicsProgram = 0;
    int computeProgram = 0;
    CountingObject com;
    // The pool is declared ahead of the records that take nodes from it, so it is destroyed after
    // them.
    D3D12ReleaseNodePool nodes;
    D3D12FrameRecord frame(nodes);
    D3D12FrameRecord freeRecord(nodes);
    {
        // No handlers: the COM object is released, the programs are left alone.
        ScopedReleaseHandlers none(D3D12ReleaseHandlers{});
        frame.ReleaseLater(&graphicsProgram, kD3D12ReleaseGpuProgram);
        frame.PushRelease(&com);
        frame.ReleaseLater(&computeProgram, kD3D12ReleaseComputeProgram);
        frame.ReleaseLater(nullptr, kD3D12ReleaseGpuProgram);
        EXPECT_EQ(frame.releases.GetCount(), 3u); // the null object is ignored
        EXPECT_TRUE(destroyed.empty());           // nothing before the drain
        frame.Drain(freeRecord);
        // Only the COM entry shows up: without a handler the two program entries leave the list
        // with no call made.
        EXPECT_EQ(destroyed, (std::vector<std::pair<int, void*>>{{1, &com}}));
        EXPECT_EQ(frame.releases.GetCount(), 0u);
    }
    destroyed.clear();
    {
        D3D12ReleaseHandlers handlers;
        handlers.handlers[kD3D12ReleaseGpuProgram] = [](void* object) { g_Destroyed->push_back({0, object}); };
        handlers.handlers[kD3D12ReleaseComputeProgram] = [](void* object) { g_Destroyed->push_back({2, object}); };
        ScopedReleaseHandlers installed(handlers);
        frame.ReleaseLater(&computeProgram, kD3D12ReleaseComputeProgram);
        frame.ReleaseLater(&graphicsProgram, kD3D12ReleaseGpuProgram);
        frame.PushRelease(&com);
        frame.Drain(freeRecord);
        // The order is the reverse of the pushes: compute program, graphics program and COM object
        // went in, so the COM object comes out first.
        EXPECT_EQ(destroyed,
                  (std::vector<std::pair<int, void*>>{{1, &com}, {0, &graphicsProgram}, {2, &computeProgram}}));
    }
    // Leaving the scope has put the earlier, empty handlers back.
    EXPECT_EQ(GetD3D12ReleaseHandlers().handlers[kD3D12ReleaseGpuProgram], nullptr);
    // The vector is about to go out of scope, so the pointer must not keep referring to it.
    g_Destroyed = nullptr;
}

TEST(D3D12DeferredReleaseTest, ListsTakeTheirNodesFromThePoolAndGiveThemBackWhenDrained)
{
    D3D12ReleaseNodePool nodes;
    EXPECT_EQ(nodes.GetNodeCount(), D3D12ReleaseNodePool::kInitialNodeCount);
    D3D12ReleaseHandlers handlers;
    // The entries are plain ints with nothing to destroy; only the node count matters here.
    handlers.handlers[kD3D12ReleaseGpuProgram] = [](void*) {};
    ScopedReleaseHandlers installed(handlers);
    int programs[65] = {};
    D3D12FrameRecord frame(nodes);
    D3D12FrameRecord freeRecord(nodes);
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 64; ++i)
            frame.ReleaseLater(&programs[i], kD3D12ReleaseGpuProgram);
        // The 64 made with the pool serve the first 64 entries; one more is
        // made once, then reused with the rest.
        EXPECT_EQ(nodes.GetNodeCount(), round == 0 ? 64u : 65u) << round;
        frame.ReleaseLater(&programs[64], kD3D12ReleaseGpuProgram);
        // In the first round entry 65 finds no free node and one is made. In the second, the drain
        // has given back all 65, so the count does not move.
        EXPECT_EQ(nodes.GetNodeCount(), 65u) << round;
        frame.Drain(freeRecord);
        EXPECT_EQ(frame.releases.GetCount(), 0u);
    }
    // Items moving from a frame to the free record keep their nodes.
    D3D12CpuViewHeap heaps[2];
    frame.PushViewHeap(0, &heaps[0]);
    frame.PushViewHeap(1, &heaps[1]);
    frame.Drain(freeRecord);
    EXPECT_EQ(nodes.GetNodeCount(), 65u);
    // Each heap comes back under the index it was pushed with, and a list that has run empty
    // returns null.
    EXPECT_EQ(freeRecord.PopViewHeap(1), &heaps[1]);
    EXPECT_EQ(freeRecord.PopViewHeap(0), &heaps[0]);
    EXPECT_EQ(freeRecord.PopViewHeap(0), nullptr);
}

TEST(D3D12DeferredReleaseConcurrencyTest, ReleasesPushedFromSeveralThreadsAreEachDrainedOnce)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    D3D12ReleaseNodePool nodes;
    D3D12FrameRecord frame(nodes);
    // Sized up front so that element addresses stay fixed while the threads push them; each thread
    // covers its own range of 2000.
    std::vector<int> objects(kThreads * kPerThread);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&frame, &objects, t]()
            {
                for (int i = 0; i < kPerThread; ++i)
                    frame.ReleaseLater(&objects[t * kPerThread + i], kD3D12ReleaseGpuProgram);
            });
    // Pops race the pushes on the same list.
    std::vector<int*> seen;
    // A failed Pop just means the list is empty for the moment, so the loop tries again until all
    // 8000 entries have arrived.
    while (seen.size() < objects.size())
    {
        void* object = nullptr;
        uint32_t kind = 0;
        if (frame.releases.Pop(object, kind))
            seen.push_back(static_cast<int*>(object));
    }
    for (std::thread& thread : threads)
        thread.join();
    std::sort(seen.begin(), seen.end());
    // Sorting puts duplicates side by side. With 8000 distinct pointers whose lowest and highest
    // are the ends of an 8000-element array, every element was popped exactly once.
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen.front(), &objects.front());
    EXPECT_EQ(seen.back(), &objects.back());
    EXPECT_EQ(frame.releases.GetCount(), 0u);
}
