// Allocation through the memory labels against glibc malloc, mimalloc and
// jemalloc, each replaying the same precomputed sequence of sizes and slots.
//
// mimalloc and jemalloc replace malloc when they are linked, which would
// turn the glibc peer into one of them, so they are opened with dlopen
// (RTLD_LOCAL) and called through their own malloc and free.

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr size_t kSequenceLength = 1 << 16;

struct OurDefault
{
    void* Allocate(size_t size) const { return LabelAlloc(size, 16, kMemDefault, 0, __FILE__, __LINE__); }
    void Free(void* p) const { LabelFree(p, kMemDefault); }
};

struct OurTemp
{
    void* Allocate(size_t size) const { return LabelAlloc(size, 16, kMemTempAlloc, 0, __FILE__, __LINE__); }
    void Free(void* p) const { LabelFree(p, kMemTempAlloc); }
};

struct SystemMalloc
{
    void* Allocate(size_t size) const { return malloc(size); }
    void Free(void* p) const { free(p); }
};

// A malloc and free pair of a library opened on its own.
struct LoadedMalloc
{
    void* (*allocate)(size_t) = nullptr;
    void (*release)(void*) = nullptr;
    std::string error;

    void* Allocate(size_t size) const { return allocate(size); }
    void Free(void* p) const { release(p); }
};

LoadedMalloc LoadMalloc(const char* path)
{
    LoadedMalloc peer;
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        const char* error = dlerror();
        peer.error = error ? error : path;
        return peer;
    }
    peer.allocate = reinterpret_cast<void* (*)(size_t)>(dlsym(library, "malloc"));
    peer.release = reinterpret_cast<void (*)(void*)>(dlsym(library, "free"));
    if (!peer.allocate || !peer.release)
        peer.error = std::string("no malloc and free in ") + path;
    return peer;
}

// Loaded on first use, never closed.
const LoadedMalloc& Mimalloc()
{
    static const LoadedMalloc peer = LoadMalloc(SORVI_BENCH_MIMALLOC_PATH);
    return peer;
}

const LoadedMalloc& Jemalloc()
{
    static const LoadedMalloc peer = LoadMalloc(SORVI_BENCH_JEMALLOC_PATH);
    return peer;
}

// What every replay reads: block sizes and the slots they go into.
struct Sequence
{
    std::vector<size_t> sizes;
    std::vector<uint32_t> slots;
};

Sequence UniformSizes(size_t low, size_t high, uint64_t seed)
{
    Bench::Random random(seed);
    Sequence s;
    s.sizes.resize(kSequenceLength);
    for (size_t& size : s.sizes)
        size = random.Range(low, high);
    return s;
}

// A game-like mix: mostly small objects and strings, some buffers and a few
// large blocks, freed in no particular order (each step replaces a random
// slot, so lifetimes vary from one step to thousands). With regularKinds the
// kinds follow one fixed cycle of 100 steps in the same proportions (sizes
// and slots stay random): what the mix costs an allocator whose paths
// differ by kind, beyond the sizes themselves.
Sequence MixedPattern(size_t slotCount, uint64_t seed, bool regularKinds = false)
{
    Bench::Random random(seed);
    Sequence s;
    s.sizes.resize(kSequenceLength);
    s.slots.resize(kSequenceLength);
    for (size_t i = 0; i < kSequenceLength; ++i)
    {
        const size_t drawn = random.Range(0, 99);
        const size_t kind = regularKinds ? (i * 37) % 100 : drawn;
        if (kind < 60)
            s.sizes[i] = random.Range(16, 128);
        else if (kind < 85)
            s.sizes[i] = random.Range(129, 1024);
        else if (kind < 97)
            s.sizes[i] = random.Range(1025, 16 * 1024);
        else
            s.sizes[i] = random.Range(16 * 1024 + 1, 128 * 1024);
        s.slots[i] = static_cast<uint32_t>(random.Range(0, slotCount - 1));
    }
    return s;
}

void Touch(void* p, size_t i)
{
    static_cast<volatile char*>(p)[0] = static_cast<char>(i);
}

// Replaces the blocks of a ring of live blocks one after another: one free
// and one allocation per iteration.
template <class Allocator>
void Churn(benchmark::State& state, const Allocator& allocator, const Sequence& s, size_t liveCount)
{
    std::vector<void*> live(liveCount);
    for (size_t i = 0; i < liveCount; ++i)
        live[i] = allocator.Allocate(s.sizes[i]);
    size_t i = 0;
    for (auto _ : state)
    {
        const size_t slot = s.slots.empty() ? (i & (liveCount - 1)) : s.slots[i & (kSequenceLength - 1)];
        allocator.Free(live[slot]);
        void* p = allocator.Allocate(s.sizes[i & (kSequenceLength - 1)]);
        if (!p)
        {
            Bench::Fail(state, "allocation failed");
            break;
        }
        Touch(p, i);
        live[slot] = p;
        ++i;
    }
    for (void* p : live)
        allocator.Free(p);
    state.SetItemsProcessed(state.iterations());
}

// A scope of four temporary blocks taken and given back in reverse order.
template <class Allocator> void TemporaryScope(benchmark::State& state, const Allocator& allocator, const Sequence& s)
{
    size_t i = 0;
    for (auto _ : state)
    {
        const size_t at = (i * 4) & (kSequenceLength - 1);
        void* a = allocator.Allocate(s.sizes[at]);
        void* b = allocator.Allocate(s.sizes[at + 1]);
        void* c = allocator.Allocate(s.sizes[at + 2]);
        void* d = allocator.Allocate(s.sizes[at + 3]);
        if (!a || !b || !c || !d)
        {
            Bench::Fail(state, "allocation failed");
            break;
        }
        Touch(a, i);
        Touch(b, i);
        Touch(c, i);
        Touch(d, i);
        allocator.Free(d);
        allocator.Free(c);
        allocator.Free(b);
        allocator.Free(a);
        ++i;
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

// Registers one case for our allocator and the three peers; the glibc and
// mimalloc targets (if any) are what ours / that peer must meet.
template <class Ours, class Body>
void RegisterAllocationCase(const std::string& name, const Ours& ours, Body body, const std::string& glibcTarget,
                            int threads, const std::string& mimallocTarget = "")
{
    if (threads > 1)
        Bench::MarkParallel(name);
    auto withThreads = [threads](benchmark::internal::Benchmark* b)
    {
        if (threads > 1)
            b->Threads(threads);
    };
    withThreads(Bench::Register(name, Bench::kOurs, [ours, body](benchmark::State& state) { body(state, ours); }));
    withThreads(Bench::Register(
        name, "glibc malloc", [body](benchmark::State& state) { body(state, SystemMalloc()); }, glibcTarget));
    for (auto peer : {&Mimalloc, &Jemalloc})
    {
        const char* peerName = peer == &Mimalloc ? "mimalloc" : "jemalloc";
        withThreads(Bench::Register(
            name, peerName,
            [peer, body](benchmark::State& state)
            {
                const LoadedMalloc& loaded = peer();
                if (!loaded.error.empty())
                    return Bench::PeerUnavailable(state, loaded.error);
                body(state, loaded);
            },
            peer == &Mimalloc ? mimallocTarget : std::string()));
    }
}

const Sequence& SmallSizes()
{
    static const Sequence s = UniformSizes(16, 128, 1);
    return s;
}

const Sequence& MediumSizes()
{
    static const Sequence s = UniformSizes(1024, 64 * 1024, 2);
    return s;
}

constexpr size_t kMixedSlots = 4096;

const Sequence& Mixed()
{
    static const Sequence s = MixedPattern(kMixedSlots, 3);
    return s;
}

const Sequence& MixedInRegularOrder()
{
    static const Sequence s = MixedPattern(kMixedSlots, 3, true);
    return s;
}

const Sequence& TemporarySizes()
{
    static const Sequence s = UniformSizes(32, 4096, 4);
    return s;
}

template <class A> void SmallChurn(benchmark::State& state, const A& a)
{
    Churn(state, a, SmallSizes(), 1024);
}
template <class A> void MediumChurn(benchmark::State& state, const A& a)
{
    Churn(state, a, MediumSizes(), 64);
}
template <class A> void MixedChurn(benchmark::State& state, const A& a)
{
    Churn(state, a, Mixed(), kMixedSlots);
}
template <class A> void MixedRegularChurn(benchmark::State& state, const A& a)
{
    Churn(state, a, MixedInRegularOrder(), kMixedSlots);
}
template <class A> void Temporary(benchmark::State& state, const A& a)
{
    TemporaryScope(state, a, TemporarySizes());
}

// Generic lambdas so that every allocator type gets its own instantiation.
#define SORVI_ALLOCATION_BODY(function) [](benchmark::State& state, const auto& a) { function(state, a); }

const bool s_Registered = []
{
    RegisterAllocationCase("alloc: 16-128 B churn, 1 thread", OurDefault(), SORVI_ALLOCATION_BODY(SmallChurn), "<= 1.0",
                           1);
    RegisterAllocationCase("alloc: 16-128 B churn, 8 threads", OurDefault(), SORVI_ALLOCATION_BODY(SmallChurn),
                           "<= 1.5", 8, "<= 1.3");
    RegisterAllocationCase("alloc: 1-64 KB churn, 1 thread", OurDefault(), SORVI_ALLOCATION_BODY(MediumChurn), "", 1,
                           "<= 1.5");
    RegisterAllocationCase("alloc: mixed game pattern, 1 thread", OurDefault(), SORVI_ALLOCATION_BODY(MixedChurn), "",
                           1, "<= 1.6");
    RegisterAllocationCase("alloc: mixed game pattern, kinds in a fixed order, 1 thread", OurDefault(),
                           SORVI_ALLOCATION_BODY(MixedRegularChurn), "", 1);
    RegisterAllocationCase("alloc: temporary scope of 4 blocks", OurTemp(), SORVI_ALLOCATION_BODY(Temporary), "<= 0.25",
                           1);
    return true;
}();
} // namespace
