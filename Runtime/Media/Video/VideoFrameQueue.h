#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Rendering/Image/Image.h"

// One slot of a playback's decoded-frame queue: its planes (or RGBA
// picture), what the decoder said of it and its audio per track.
struct VideoFrame
{
    Image image; // the luma plane, or the RGBA picture on the CPU path
    Image firstChroma;
    Image secondChroma;
    int64_t frame = 0;
    double time = 0.0;
    bool ready = false; // decoded, waiting to be presented
    bool inUse = false; // taken by a decode thread or holding a decoded frame
    std::vector<DynamicArray<float>> audio;
    VideoFrame* prev = nullptr;
    VideoFrame* next = nullptr;
};

// A circular doubly linked list of frames under one lock. The head is the
// oldest slot; releasing a presented frame moves it to the tail, which in a
// ring is only the head stepping on.
class VideoFrameQueue
{
public:
    VideoFrameQueue() = default;
    ~VideoFrameQueue();
    VideoFrameQueue(const VideoFrameQueue&) = delete;
    VideoFrameQueue& operator=(const VideoFrameQueue&) = delete;

    // Appends a slot at the tail (before allocation is done; no lock).
    VideoFrame* Add();
    // Drops the slot added last.
    void RemoveLast();
    int GetFrameCount() const { return m_Count; }
    CriticalSection& GetLock() { return m_Lock; }
    VideoFrame* GetHead() const { return m_Head; }

    // The walks below take the lock themselves.
    int CountReady();
    // The first slot not in use, marked in use and not ready; null for none.
    VideoFrame* TakeFree();
    void MarkAllFree();
    // Clears every slot from the head up to and including the frame and moves
    // it to the tail.
    void ReleaseUpTo(const VideoFrame* frame);

private:
    CriticalSection m_Lock;
    VideoFrame* m_Head = nullptr;
    int m_Count = 0;
};
