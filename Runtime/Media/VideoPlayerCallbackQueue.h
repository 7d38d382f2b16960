#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

// A queue, under its own lock, for video player event callbacks raised on
// decoding threads and taken on the main thread. Built by its deferred
// start-up row (label Input).
// STAND-IN: VideoPlayerCallbackQueue: no video players raise callbacks and no main-thread pass drains the queue
class VideoPlayerCallbackQueue
{
public:
    struct Entry
    {
        int32_t playerInstanceID;
        int32_t event;
    };

    void Push(const Entry& entry);

private:
    CriticalSection m_Lock;
    DynamicArray<Entry> m_Entries{kMemInput};
};
