/*
 * Appends player events under the queue's lock, so several threads can push at once, and registers
 * the queue's deferred start-up row.
 */
#include "Runtime/Media/VideoPlayerCallbackQueue.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"

namespace
{
DeferredStaticRecord s_Record = MakeDeferredStaticRecord(kMemInput);
[[maybe_unused]] const int s_Row = RegisterDeferredStaticRecord<VideoPlayerCallbackQueue>(s_Record);
} // namespace

void VideoPlayerCallbackQueue::Push(const Entry& entry)
{
    CriticalSection::AutoLock lock(m_Lock);
    m_Entries.PushBack(entry);
}
