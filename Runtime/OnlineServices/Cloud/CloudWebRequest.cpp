/*
 * Runs one HTTP exchange at a time on top of a WWW download and passes the outcome to a handler.
 * Send starts the download, Poll waits for its end, and Finalize turns the raw header text into a
 * response code, a header map and a status. The getters for the answer call Finalize too, so they
 * work without Poll once the transfer has ended. The parsed answer outlives the download and stays
 * readable until Reset or the next Send.
 */
#include "Runtime/OnlineServices/Cloud/CloudWebRequest.h"

#include "Runtime/OnlineServices/Cloud/CloudResponseHeaders.h"
#include "Runtime/WebRequest/WWWCurl.h"

CloudWebRequest::~CloudWebRequest()
{
    m_RequestHeaders.clear();
    m_ResponseHeaders.clear();
    ReleaseDownload();
    if (m_Handler != nullptr)
        m_Handler->ClearDone();
}

void CloudWebRequest::ReleaseDownload()
{
    if (m_Request != nullptr)
        m_Request->Release();
    m_Request = nullptr;
}

void CloudWebRequest::Reset()
{
    m_ResponseCode = 0;
    m_Status = kPending;
    m_ResponseHeaders.clear();
    ReleaseDownload();
    if (m_Handler != nullptr)
        m_Handler->ClearDone();
}

bool CloudWebRequest::Send()
{
    Reset();
    WWWHeaders headers;
    for (const auto& [name, value] : m_RequestHeaders)
        headers.emplace_back(name, value);
    const bool post = m_UploadData != nullptr;
    m_Request = WWWCurl::Create(m_URL.CStr(), post ? m_UploadData : nullptr,
                                post ? static_cast<int>(m_UploadLength) : -1, headers);
    return m_Request != nullptr;
}

bool CloudWebRequest::IsDone() const
{
    return m_Request != nullptr && m_Request->IsDone();
}

void CloudWebRequest::Finalize()
{
    // The pending check lets the parse happen once per Send; later calls leave the stored code and
    // headers as they are.
    if (m_Request == nullptr || m_Status != kPending || !m_Request->IsDone())
        return;
    const String error = m_Request->GetError();
    const String headerText = m_Request->GetResponseHeaders();
    m_ResponseCode = ParseCloudResponse(headerText.CStr(), headerText.Length(), error.Empty() ? nullptr : error.CStr(),
                                        m_ResponseHeaders);
    // Codes 200 to 204 succeed; 206, 304 or a code of 0 counts as failed.
    m_Status = (m_ResponseCode >= 200 && m_ResponseCode <= 204) ? kSucceeded : kFailed;
}

void CloudWebRequest::Poll()
{
    if (m_Handler == nullptr || m_Request == nullptr)
        return;
    // An HTTP error status is reported while the transfer still runs; only
    // the finished transfer knows its response code (a 4xx counts as
    // delivered for the uploader), so an error waits for the end too.
    if (!m_Request->IsDone())
        return;
    Finalize();
    if (m_Status == kSucceeded)
    {
        const uint8_t* data = m_Request->GetData();
        const size_t size = m_Request->GetSize();
        m_Handler->SetContentLength(size);
        m_Handler->ReceiveData(data, size);
        // Releasing comes after ReceiveData, which takes the download's bytes, and before OnDone,
        // so that a listener calling Send from there does not get its new download released here.
        ReleaseDownload();
        m_Handler->OnDone();
        return;
    }
    ReleaseDownload();
    m_Handler->OnFailed();
}

int CloudWebRequest::GetResponseCode()
{
    Finalize();
    return m_ResponseCode;
}

const String* CloudWebRequest::GetRequestHeader(const String& name) const
{
    auto it = m_RequestHeaders.find(name);
    return it == m_RequestHeaders.end() ? nullptr : &it->second;
}

const String* CloudWebRequest::GetResponseHeader(const String& name)
{
    Finalize();
    auto it = m_ResponseHeaders.find(name);
    if (it == m_ResponseHeaders.end())
        it = m_ResponseHeaders.find(ToUpperAscii(name.CStr(), name.Length()));
    return it == m_ResponseHeaders.end() ? nullptr : &it->second;
}

CloudHeaderMap& CloudWebRequest::ResponseHeaders()
{
    Finalize();
    return m_ResponseHeaders;
}
