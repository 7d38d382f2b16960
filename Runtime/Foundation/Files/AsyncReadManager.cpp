/*
 * Serves file reads and close requests on one worker thread, which keeps recently used streams
 * open in a small cache. Request queues a pointer under the lock and wakes the thread; ThreadLoop
 * takes the whole queue, processes it unlocked and publishes each status under the lock.
 * WaitForRequest uses the same lock to agree with the worker on whether a wake-up is needed. The
 * functions at the end manage the one shared instance.
 */
#include "Runtime/Foundation/Files/AsyncReadManager.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"

AsyncReadManager::AsyncReadManager() : m_Pending(kMemFile)
{
    m_Pending.Reserve(16);
    m_Thread.SetName("AsyncReadManager");
}

AsyncReadManager::~AsyncReadManager()
{
    // The quit flag must be set before the wake-up: the thread tests it after each batch, and
    // woken too early it would go back to sleep. The slots are closed only after the thread has
    // ended, because it uses them without the lock.
    m_Thread.SignalQuit();
    m_Wake.Signal();
    m_Thread.WaitForExit();
    for (CacheSlot& slot : m_Cache)
        CloseSlot(slot);
}

bool AsyncReadManager::Start()
{
    return m_Thread.Run(&AsyncReadManager::ThreadEntry, this, 0, -1);
}

// Only the pointer is queued, so the request and its buffer must stay alive until the status is
// final.
void AsyncReadManager::Request(AsyncReadRequest* request)
{
    {
        CriticalSection::AutoLock lock(m_Lock);
        // Set before the worker can take the request; done later, it could overwrite a final
        // status.
        request->status.store(AsyncReadRequest::kStatusInProgress, std::memory_order_release);
        m_Pending.PushBack(request);
    }
    m_Wake.Signal();
}

void AsyncReadManager::WaitForRequest(AsyncReadRequest* request)
{
    if (request->status.load(std::memory_order_acquire) != AsyncReadRequest::kStatusInProgress)
        return;
    {
        CriticalSection::AutoLock lock(m_Lock);
        // Tested again under the lock: the worker publishes there, so either the final status is
        // seen here or the worker sees the waiting flag. Without this the signal could be missed
        // and the wait would never end.
        if (request->status.load(std::memory_order_acquire) != AsyncReadRequest::kStatusInProgress)
            return;
        request->waiting = true;
    }
    request->event.WaitForSignal();
    // Taking the lock holds the caller back until the worker has finished signalling the event,
    // which is part of the request.
    CriticalSection::AutoLock lock(m_Lock);
    request->waiting = false;
}

void AsyncReadManager::CloseFileSync(const char* path)
{
    // The request lives on this stack frame, so the wait must finish before returning. Called on
    // the worker thread itself, this would wait forever.
    AsyncReadRequest request;
    request.path.Assign(path ? path : "");
    request.kind = AsyncReadRequest::kKindCloseFile;
    Request(&request);
    WaitForRequest(&request);
}

void* AsyncReadManager::ThreadEntry(void* self)
{
    static_cast<AsyncReadManager*>(self)->ThreadLoop();
    return nullptr;
}

void AsyncReadManager::ThreadLoop()
{
    DynamicArray<AsyncReadRequest*> batch(kMemFile);
    for (;;)
    {
        m_Wake.WaitForSignal();
        {
            CriticalSection::AutoLock lock(m_Lock);
            // Copied out so that file access runs without the lock and new requests can queue
            // meanwhile.
            batch.Assign(m_Pending.Data(), m_Pending.Size());
            m_Pending.Clear();
        }
        for (AsyncReadRequest* request : batch)
        {
            const int32_t status = Process(*request);
            // The waiting flag is read before the status is published: a
            // requester that sees the final status may free the request at
            // once, while one that sleeps takes the lock again after waking.
            CriticalSection::AutoLock lock(m_Lock);
            const bool wake = request->waiting;
            request->status.store(status, std::memory_order_release);
            if (wake)
                request->event.Signal();
        }
        batch.Clear();
        // Tested after the batch, so requests already taken are still completed before the thread
        // ends.
        if (m_Thread.IsQuitSignaled())
            break;
    }
}

int32_t AsyncReadManager::Process(AsyncReadRequest& request)
{
    switch (request.kind)
    {
    case AsyncReadRequest::kKindCloseFile:
        for (CacheSlot& slot : m_Cache)
        {
            if (slot.stream.IsOpen() && slot.path == request.path)
                CloseSlot(slot);
        }
        return AsyncReadRequest::kStatusCompleted;
    case AsyncReadRequest::kKindCloseAllFiles:
        for (CacheSlot& slot : m_Cache)
            CloseSlot(slot);
        return AsyncReadRequest::kStatusCompleted;
    default:
    {
        FileStream* stream = GetCachedStream(request.path);
        if (!stream)
            return AsyncReadRequest::kStatusFailed;
        const uint64_t read = stream->ReadAt(request.offset, request.buffer, request.size);
        // A short read counts as failed: 100 bytes asked with 60 left in the file gives
        // kStatusFailed.
        return read == request.size ? AsyncReadRequest::kStatusCompleted : AsyncReadRequest::kStatusFailed;
    }
    }
}

FileStream* AsyncReadManager::GetCachedStream(const String& path)
{
    ++m_UseCounter;
    for (CacheSlot& slot : m_Cache)
    {
        if (slot.stream.IsOpen() && slot.path == path)
        {
            slot.stamp = m_UseCounter;
            return &slot.stream;
        }
    }
    // No slot has this file, so the one with the smallest stamp gives way. Closed slots carry
    // stamp 0 and go before those in use.
    CacheSlot* oldest = &m_Cache[0];
    for (CacheSlot& slot : m_Cache)
    {
        if (slot.stamp < oldest->stamp)
            oldest = &slot;
    }
    if (oldest->stream.IsOpen())
        oldest->stream.Close();
    if (oldest->stream.Open(path.CStr(), kFileOpenRead, 0))
    {
        oldest->stamp = m_UseCounter;
        oldest->path = path;
        return &oldest->stream;
    }
    ErrorString(FormatString("Could not open file %s for read", path.CStr()));
    // The previous stream is already closed, so the slot is marked free and will be picked first
    // next time.
    oldest->stamp = 0;
    oldest->path.Clear();
    return nullptr;
}

void AsyncReadManager::CloseSlot(CacheSlot& slot)
{
    slot.stream.Close();
    slot.path = String(kMemString);
    slot.stamp = 0;
}

// ---------------------------------------------------------------------------

namespace
{
AsyncReadManager* s_AsyncReadManager = nullptr;
}

AsyncReadManager* CreateAsyncReadManager()
{
    if (s_AsyncReadManager)
        return s_AsyncReadManager;
    AsyncReadManager* manager = NewLabelled<AsyncReadManager>(kMemFile);
    // Without its thread no request would ever finish, so such a manager is destroyed. Null is
    // then stored, and a later call tries again.
    if (manager && !manager->Start())
    {
        DeleteLabelled(manager, kMemFile);
        manager = nullptr;
    }
    s_AsyncReadManager = manager;
    return manager;
}

AsyncReadManager* GetAsyncReadManager()
{
    return s_AsyncReadManager;
}

void DestroyAsyncReadManager()
{
    DeleteLabelled(s_AsyncReadManager, kMemFile);
    s_AsyncReadManager = nullptr;
}
