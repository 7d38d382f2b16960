#include "Runtime/WebRequest/DownloadHandler.h"

namespace
{
// The last reference destroys the handler and frees it with label WebRequest.
template <class Handler> void ReleaseHandler(Handler* handler, std::atomic<int32_t>& references)
{
    if (references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    handler->~Handler();
    LabelFree(handler, kMemWebRequest);
}
} // namespace

void DownloadHandler::Release()
{
    ReleaseHandler(this, m_RefCount);
}

void UploadHandler::Release()
{
    ReleaseHandler(this, m_RefCount);
}
