/*
 * Keeps decode slots in a ring and hands them out through two flags, inUse and ready. TakeFree
 * claims a slot, and ReleaseUpTo or MarkAllFree gives slots back. Walks are bounded by m_Count,
 * because a ring has no null end; the count must therefore match the links exactly.
 */
#include "Runtime/Media/Video/VideoFrameQueue.h"

#include "Runtime/Foundation/Memory/LabelledObject.h"

VideoFrameQueue::~VideoFrameQueue()
{
    while (m_Count > 0)
        RemoveLast();
}

VideoFrame* VideoFrameQueue::Add()
{
    VideoFrame* frame = NewLabelled<VideoFrame>(kMemVideo);
    if (m_Head == nullptr)
    {
        // A lone slot links to itself, so m_Head->prev is the tail for one slot as for many.
        frame->prev = frame->next = frame;
        m_Head = frame;
    }
    else
    {
        VideoFrame* tail = m_Head->prev;
        frame->prev = tail;
        frame->next = m_Head;
        tail->next = frame;
        m_Head->prev = frame;
    }
    ++m_Count;
    return frame;
}

void VideoFrameQueue::RemoveLast()
{
    if (m_Head == nullptr)
        return;
    VideoFrame* tail = m_Head->prev;
    if (tail == m_Head)
        m_Head = nullptr;
    else
    {
        tail->prev->next = m_Head;
        m_Head->prev = tail->prev;
    }
    DeleteLabelled(tail, kMemVideo);
    --m_Count;
}

int VideoFrameQueue::CountReady()
{
    CriticalSection::AutoLock lock(m_Lock);
    int ready = 0;
    VideoFrame* frame = m_Head;
    for (int i = 0; i < m_Count; ++i, frame = frame->next)
        ready += frame->ready ? 1 : 0;
    return ready;
}

VideoFrame* VideoFrameQueue::TakeFree()
{
    CriticalSection::AutoLock lock(m_Lock);
    VideoFrame* frame = m_Head;
    for (int i = 0; i < m_Count; ++i, frame = frame->next)
        if (!frame->inUse)
        {
            // Both flags change under the lock, so two threads cannot claim the same slot.
            frame->inUse = true;
            frame->ready = false;
            return frame;
        }
    return nullptr;
}

void VideoFrameQueue::MarkAllFree()
{
    CriticalSection::AutoLock lock(m_Lock);
    VideoFrame* frame = m_Head;
    for (int i = 0; i < m_Count; ++i, frame = frame->next)
        frame->ready = frame->inUse = false;
}

void VideoFrameQueue::ReleaseUpTo(const VideoFrame* last)
{
    CriticalSection::AutoLock lock(m_Lock);
    // With slots A, B, C and last = B, A and B are cleared and the order becomes C, A, B. A
    // pointer that matches no slot clears them all, and the head ends where it began.
    for (int i = 0; i < m_Count; ++i)
    {
        VideoFrame* frame = m_Head;
        frame->ready = frame->inUse = false;
        m_Head = frame->next;
        if (frame == last)
            break;
    }
}
