#include "Runtime/Audio/ScriptAudioBufferPool.h"

#include <cstdint>

#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"

namespace
{
// The runtime keeps an array's element count in the word just before its
// elements; a reused array shows fewer elements by lowering that word.
uintptr_t* LengthWord(ScriptingArrayPtr array)
{
    return reinterpret_cast<uintptr_t*>(ScriptingArrayElementPtr(array, 0, sizeof(float))) - 1;
}

// Whether the length word is where it is looked for: it holds the count the
// runtime reports, and a changed word changes the reported count.
bool LengthWordIsKnown(ScriptingArrayPtr array, uintptr_t length)
{
    if (length == 0 || ScriptingArrayLength(array) != length || *LengthWord(array) != length)
        return false;
    *LengthWord(array) = length - 1;
    const bool follows = ScriptingArrayLength(array) == length - 1;
    *LengthWord(array) = length;
    return follows;
}
} // namespace

ScriptAudioBufferPool::ScriptAudioBufferPool(size_t filterCapacity)
{
    Recreate(filterCapacity);
}

ScriptAudioBufferPool::~ScriptAudioBufferPool()
{
    m_Reader.handle.Release();
    m_Filter.handle.Release();
}

void ScriptAudioBufferPool::Recreate(size_t filterCapacity)
{
    m_Reader.lock.Lock();
    m_Filter.lock.Lock();
    Allocate(m_Reader, kReaderCapacity);
    Allocate(m_Filter, filterCapacity);
    m_Filter.lock.Unlock();
    m_Reader.lock.Unlock();
}

void ScriptAudioBufferPool::Allocate(Buffer& buffer, size_t capacity)
{
    buffer.handle.Release();
    buffer.capacity = 0;
    const ScriptingClassCache* classes = GetScriptingClassCache();
    if (classes == nullptr || classes->Single == nullptr || capacity == 0)
        return;
    ScriptingArrayPtr array = ScriptingArrayNew(classes->Single, capacity);
    if (array == nullptr || !LengthWordIsKnown(array, capacity))
        return;
    buffer.handle.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(array));
    if (!buffer.handle.IsEmpty())
        buffer.capacity = capacity;
}

ScriptingArrayPtr ScriptAudioBufferPool::Take(Buffer& buffer, size_t count)
{
    if (count == 0 || count > buffer.capacity)
        return nullptr;
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(buffer.handle.GetTarget());
    if (array != nullptr)
        *LengthWord(array) = count;
    return array;
}

ScopedScriptThreadAttach::ScopedScriptThreadAttach(ScriptingDomainPtr domain)
{
    if (domain != nullptr && !CurrentThread::IsMainThread() && !ScriptingHasCurrentDomain())
        m_Thread = ScriptingThreadAttach(domain);
}

ScopedScriptThreadAttach::~ScopedScriptThreadAttach()
{
    if (m_Thread != nullptr)
        ScriptingThreadDetach(m_Thread);
}
