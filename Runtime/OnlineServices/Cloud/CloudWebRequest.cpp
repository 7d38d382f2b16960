#include "Runtime/OnlineServices/Cloud/CloudWebRequest.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Bundles/WebRequest/WWWCurl.h"

namespace
{
String ToUpperAscii(const char* text, size_t length)
{
    String upper(text, length, kMemString);
    char* data = upper.GetMutableData();
    for (size_t i = 0; i < length; ++i)
        if (data[i] >= 'a' && data[i] <= 'z')
            data[i] = static_cast<char>(data[i] - 'a' + 'A');
    return upper;
}

// The decimal number at the start, 0 without digits.
int LeadingNumber(const char* text, size_t length)
{
    int value = 0;
    for (size_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        if (value > 100000000)
            break;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The code of a status line "HTTP... <code> ...": the second space-separated part.
bool StatusLineCode(const char* line, size_t length, int& code)
{
    size_t i = 0;
    while (i < length && line[i] != ' ')
        ++i;
    while (i < length && line[i] == ' ')
        ++i;
    if (i >= length)
        return false;
    code = LeadingNumber(line + i, length - i);
    return true;
}
} // namespace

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

int CloudWebRequest::ParseResponse(const char* headerText, size_t headerLength, const char* errorText,
                                   CloudHeaderMap& headers)
{
    int code = 0;
    bool headerSeen = false;
    size_t start = 0;
    while (start < headerLength)
    {
        const char* end = static_cast<const char*>(std::memchr(headerText + start, '\n', headerLength - start));
        const size_t lineEnd = end != nullptr ? static_cast<size_t>(end - headerText) : headerLength;
        const char* line = headerText + start;
        size_t length = lineEnd - start;
        start = lineEnd + 1;
        // The download hands lines ended by CR LF; a kept CR would be part of every value.
        if (length > 0 && line[length - 1] == '\r')
            --length;
        if (!headerSeen && length >= 4 && std::memcmp(line, "HTTP", 4) == 0)
        {
            StatusLineCode(line, length, code);
            continue;
        }
        for (size_t i = 0; i + 1 < length; ++i)
        {
            if (line[i] == ':' && line[i + 1] == ' ')
            {
                headerSeen = true;
                headers[ToUpperAscii(line, i)] = String(line + i + 2, length - i - 2, kMemString);
                break;
            }
        }
    }
    if (errorText != nullptr && errorText[0] != '\0')
        code = LeadingNumber(errorText, std::strlen(errorText));
    else if (code == 0)
        code = 200;
    return code;
}

void CloudWebRequest::Finalize()
{
    if (m_Request == nullptr || m_Status != kPending || !m_Request->IsDone())
        return;
    const String error = m_Request->GetError();
    const String headerText = m_Request->GetResponseHeaders();
    m_ResponseCode = ParseResponse(headerText.CStr(), headerText.Length(), error.Empty() ? nullptr : error.CStr(),
                                   m_ResponseHeaders);
    m_Status = (m_ResponseCode >= 200 && m_ResponseCode <= 204) ? kSucceeded : kFailed;
}

void CloudWebRequest::Poll()
{
    if (m_Handler == nullptr || m_Request == nullptr)
        return;
    if (!m_Request->IsDone() && m_Request->GetError().Empty())
        return;
    Finalize();
    if (m_Status == kSucceeded)
    {
        const uint8_t* data = m_Request->GetData();
        const size_t size = m_Request->GetSize();
        m_Handler->SetContentLength(size);
        m_Handler->ReceiveData(data, size);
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
