#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Files/FileStream.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"

// One read (or close) for the read thread. The requester owns it and keeps
// it alive until it has left the in-progress state; it may then reuse it.
struct AsyncReadRequest
{
    enum Status
    {
        kStatusCompleted = 0,
        kStatusInProgress = 1,
        kStatusFailed = 2,
        kStatusNotQueued = 3,
    };
    enum Kind
    {
        kKindRead = 0,
        kKindCloseFile = 1,
        kKindCloseAllFiles = 2,
    };

    String path;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    // Written under the manager's lock; requesters may poll it.
    std::atomic<int32_t> status{kStatusNotQueued};
    int32_t kind = kKindRead;
    int32_t reserved = 0;
    bool waiting = false; // set, under the lock, while the requester sleeps
    Event event;          // signalled on completion while waiting is set
};

// The "AsyncReadManager" thread and its queue of read requests. The thread
// keeps up to kOpenFileCacheSize files open between requests and closes the
// least recently used one when it needs another.
class AsyncReadManager
{
public:
    static constexpr int kOpenFileCacheSize = 10;

    AsyncReadManager();
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Starts the read thread; false when the system refuses it.
    bool Start();

    // Queues the request (status 1) and wakes the read thread.
    void Request(AsyncReadRequest* request);
    // Sleeps until a queued request completes; returns at once otherwise.
    void WaitForRequest(AsyncReadRequest* request);
    // Makes the read thread close its open handle of the file, and waits.
    void CloseFileSync(const char* path);

private:
    struct CacheSlot
    {
        FileStream stream;
        String path{kMemString};
        uint64_t stamp = 0;
    };

    static void* ThreadEntry(void* self);
    void ThreadLoop();
    int32_t Process(AsyncReadRequest& request);
    FileStream* GetCachedStream(const String& path);
    void CloseSlot(CacheSlot& slot);

    DynamicArray<AsyncReadRequest*> m_Pending;
    CriticalSection m_Lock;
    Thread m_Thread;
    Semaphore m_Wake;
    CacheSlot m_Cache[kOpenFileCacheSize];
    uint64_t m_UseCounter = 0;
};

// The engine's one instance, made during start-up and destroyed at shutdown.
AsyncReadManager* CreateAsyncReadManager();
AsyncReadManager* GetAsyncReadManager();
void DestroyAsyncReadManager();
