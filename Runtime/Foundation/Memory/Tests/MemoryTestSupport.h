#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemorySystem.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"

namespace MemoryTestSupport
{
// Blocks by the page or span (runBytes-aligned run) they lie in, in the
// order the runs were first seen, with each run's start.
struct BlocksByRun
{
    size_t runBytes;
    std::vector<std::vector<void*>> runs;
    std::vector<uintptr_t> starts;

    uintptr_t StartOf(const void* p) const { return reinterpret_cast<uintptr_t>(p) & ~uintptr_t(runBytes - 1); }
    void Add(void* p)
    {
        if (starts.empty() || starts.back() != StartOf(p))
        {
            starts.push_back(StartOf(p));
            runs.emplace_back();
        }
        runs.back().push_back(p);
    }
    // Frees the last block of a run.
    template <typename F> void FreeLast(size_t run, F release)
    {
        release(runs[run].back());
        runs[run].pop_back();
    }
};

// Records the log entries made while it lives (message and log type).
class MemoryLogRecorder
{
public:
    struct Entry
    {
        std::string message;
        int type;
    };

    MemoryLogRecorder() { GetGlobalCallbacks().logMessage.Register(nullptr, &Record, this); }
    ~MemoryLogRecorder() { GetGlobalCallbacks().logMessage.Unregister(&Record, this); }
    MemoryLogRecorder(const MemoryLogRecorder&) = delete;
    MemoryLogRecorder& operator=(const MemoryLogRecorder&) = delete;

    size_t Count() const { return m_Entries.size(); }
    const Entry& At(size_t i) const { return m_Entries[i]; }
    size_t CountContaining(const char* text) const
    {
        size_t n = 0;
        for (const Entry& e : m_Entries)
            n += e.message.find(text) != std::string::npos;
        return n;
    }

private:
    static void Record(const void* self, const char* message, const char*, int type, bool)
    {
        static_cast<MemoryLogRecorder*>(const_cast<void*>(self))->m_Entries.push_back({message ? message : "", type});
    }

    std::vector<Entry> m_Entries;
};

constexpr int kLogTypeErrorValue = 0;
constexpr int kLogTypeWarningValue = 2;

// A router of its own for a test, initialised on the calling thread (which
// becomes the main thread) and shut down when the object goes.
class TestRouter
{
public:
    explicit TestRouter(bool initialize = true)
    {
        CurrentThread::SetAsMainThread();
        m_Storage.reset(new unsigned char[sizeof(MemorySystem) + alignof(MemorySystem)]);
        void* aligned = m_Storage.get();
        size_t space = sizeof(MemorySystem) + alignof(MemorySystem);
        std::align(alignof(MemorySystem), sizeof(MemorySystem), aligned, space);
        m_System = new (aligned) MemorySystem();
        if (initialize)
            m_System->InitializeThread(MemorySystem::kMainThreadTempSize);
    }
    ~TestRouter() { m_System->~MemorySystem(); }
    TestRouter(const TestRouter&) = delete;
    TestRouter& operator=(const TestRouter&) = delete;

    MemorySystem& operator*() const { return *m_System; }
    MemorySystem* operator->() const { return m_System; }
    MemorySystem* get() const { return m_System; }

    // The allocator named name among the top-level ones, or null.
    LabelAllocator* Named(const char* name) const
    {
        for (int i = 0; i < m_System->GetAllocatorCount(); ++i)
        {
            if (strcmp(m_System->GetAllocator(i)->GetName(), name) == 0)
                return m_System->GetAllocator(i);
        }
        return nullptr;
    }

private:
    std::unique_ptr<unsigned char[]> m_Storage;
    MemorySystem* m_System;
};

// Replaces the large-block probe sleep for the lifetime of the object and
// records the requested sleeps.
class ProbeSleepRecorder final : public ProbeSleepInterface
{
public:
    void Sleep(double seconds) override { m_Sleeps.push_back(seconds); }
    const std::vector<double>& Sleeps() const { return m_Sleeps; }

private:
    std::vector<double> m_Sleeps;
    ScopedSeamInstall<ProbeSleepInterface> m_Install{ProbeSleepSeam(), this};
};

// A size no system can provide, yet below the router's overflow margin.
constexpr size_t kImpossibleSize = size_t(1) << 50;

inline void Fill(void* p, size_t size, unsigned char seed)
{
    unsigned char* c = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < size; ++i)
        c[i] = static_cast<unsigned char>(seed + i * 7);
}

inline bool HasPattern(const void* p, size_t size, unsigned char seed)
{
    const unsigned char* c = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < size; ++i)
    {
        if (c[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    }
    return true;
}

inline bool IsAligned(const void* p, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}
} // namespace MemoryTestSupport
