#pragma once

#include <cstddef>

#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// The two managed float arrays that script sample callbacks fill, reused
// from call to call: the reader buffer (4096 floats, for clips read by a
// script) and the filter buffer (for script filters), each behind its own
// lock. A caller holds the buffer's lock while it uses the array.
class ScriptAudioBufferPool
{
public:
    static constexpr size_t kReaderCapacity = 4096;

    explicit ScriptAudioBufferPool(size_t filterCapacity);
    ~ScriptAudioBufferPool();
    ScriptAudioBufferPool(const ScriptAudioBufferPool&) = delete;
    ScriptAudioBufferPool& operator=(const ScriptAudioBufferPool&) = delete;

    // Makes both arrays again (under both locks): after the script
    // assemblies were reloaded, or with a new filter capacity.
    void Recreate(size_t filterCapacity);

    // The array with its visible length set to `count`, which must not
    // exceed the buffer's capacity (null then, or without a runtime). Call
    // with the buffer's lock held.
    ScriptingArrayPtr GetReaderBuffer(size_t count) { return Take(m_Reader, count); }
    ScriptingArrayPtr GetFilterBuffer(size_t count) { return Take(m_Filter, count); }
    CriticalSection& GetReaderLock() { return m_Reader.lock; }
    CriticalSection& GetFilterLock() { return m_Filter.lock; }
    size_t GetReaderCapacity() const { return m_Reader.capacity; }
    size_t GetFilterCapacity() const { return m_Filter.capacity; }

private:
    struct Buffer
    {
        ManagedHandle handle;
        size_t capacity = 0;
        CriticalSection lock;
    };
    static void Allocate(Buffer& buffer, size_t capacity);
    static ScriptingArrayPtr Take(Buffer& buffer, size_t count);

    Buffer m_Reader;
    Buffer m_Filter;
};

// Attaches a kit thread (mixer or stream thread) to a scripting domain for
// one script callback, unless it is the main thread or attached already.
class ScopedScriptThreadAttach
{
public:
    explicit ScopedScriptThreadAttach(ScriptingDomainPtr domain);
    ~ScopedScriptThreadAttach();
    ScopedScriptThreadAttach(const ScopedScriptThreadAttach&) = delete;
    ScopedScriptThreadAttach& operator=(const ScopedScriptThreadAttach&) = delete;

private:
    void* m_Thread = nullptr;
};
