#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

// The video players' event callbacks raised on decoding threads wait here,
// under the queue's lock, for the main thread. Built by its deferred start-up
// row (label Input).
class VideoPlayerCallbackQueue
{
public:
    struct Entry
    {
        int32_t playerInstanceID;
        int32_t event;
    };

    void Push(const Entry& entry);
    // Moves every queued entry to the output, oldest first.
    void TakeAll(DynamicArray<Entry>& out);

private:
    CriticalSection m_Lock;
    DynamicArray<Entry> m_Entries{kMemInput};
};

// Null before the first create pass.
VideoPlayerCallbackQueue* GetVideoPlayerCallbackQueue();
