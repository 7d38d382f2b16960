#include "Runtime/Bundles/WebRequest/WWW.h"

#include <algorithm>

#include "Runtime/Foundation/Jobs/JobSystem.h"

WWW::WWW(MemoryLabel label, bool cacheFlag, uint64_t hashLow, uint64_t hashHigh, uint32_t crc)
    : RefCounted(label), m_Error(kMemWebRequest), m_CacheFlag(cacheFlag), m_BundleHash{hashLow, hashHigh}, m_CRC(crc),
      m_ResponseHeaders(kMemWebRequest)
{
}

WWW::~WWW() = default;

String WWW::GetError()
{
    CriticalSection::AutoLock lock(m_ErrorLock);
    return m_Error;
}

void WWW::SetError(const char* text)
{
    CriticalSection::AutoLock lock(m_ErrorLock);
    m_Error = text != nullptr ? text : "";
}

void WWW::SetThreadPriority(int priority)
{
    m_ThreadPriority.store(priority, std::memory_order_relaxed);
}

void WWW::ReleaseDeferred(bool defer)
{
    if (!defer)
    {
        Release();
        return;
    }
    JobGroupHandle fence;
    SubmitJob(
        fence, [](void* self) { static_cast<WWW*>(self)->AbortAndRelease(); }, this, kJobStartNow);
}

float EstimateDownloadTimeRemaining(double downloaded, double total, double startTime, double now)
{
    const double remaining = std::max(total - downloaded, 0.0);
    const double elapsed = std::max(now - startTime, 0.1);
    return static_cast<float>(remaining / (downloaded / elapsed));
}
