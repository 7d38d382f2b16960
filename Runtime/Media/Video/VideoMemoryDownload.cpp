// The download of a memory source, apart from its reads (which the fuzz
// targets take without the web request layer).
#include <chrono>
#include <thread>

#include "Runtime/Media/Video/VideoByteSource.h"
#include "Runtime/WebRequest/WWWCurl.h"

bool VideoMemorySource::Open(const char* path, uint64_t offset, uint64_t size)
{
    m_Bytes.clear();
    m_Position = 0;
    WWWCurl* download = WWWCurl::Create(path, nullptr, 0, WWWHeaders());
    if (download == nullptr)
        return false;
    // Waits for the whole download, giving up as soon as it passes the limit.
    bool tooLarge = false;
    while (!download->IsDone())
    {
        if (download->GetPartialSize() > GetMaximumDownloadSize())
        {
            tooLarge = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    bool opened = false;
    if (!tooLarge && download->GetSize() <= GetMaximumDownloadSize() && download->GetError().Empty())
        opened = OpenFromBytes(download->GetData(), download->GetSize(), offset, size);
    download->AbortAndRelease();
    return opened;
}
