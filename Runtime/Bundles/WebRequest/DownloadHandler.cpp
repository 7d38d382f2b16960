/*
 * Drops references to download and upload handlers; the last one runs the destructor and frees the
 * memory under kMemWebRequest.
 */
#include "Runtime/Bundles/WebRequest/DownloadHandler.h"

void DownloadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~DownloadHandler();
    LabelFree(this, kMemWebRequest);
}

void UploadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~UploadHandler();
    LabelFree(this, kMemWebRequest);
}
