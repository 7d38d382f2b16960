#include "Runtime/WebRequest/WWWCurl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <strings.h>

#include <curl/curl.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Memory/SystemMemory.h"
#include "Runtime/Foundation/StaticInit/StartupGlobals.h"
#include "Runtime/WebRequest/CurlTransfer.h"
#include "Runtime/WebRequest/DownloadBundleStream.h"
#include "Runtime/WebRequest/HttpHeaderMap.h"
#include "Runtime/WebRequest/WebRequestResults.h"

SORVI_DEFINE_SEAM(DownloadClockSeam, DownloadClockInterface, NullDownloadClockInterface, WebRequest, NullInPlayer)

double NullDownloadClockInterface::Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace
{
constexpr const char kUserAgent[] = "SorviPlayer/5.6.0b4 (https://sorvi.invalid/player)";

char* CopyText(const char* text)
{
    const size_t length = strlen(text);
    char* copy = static_cast<char*>(LabelAlloc(length + 1, 16, kMemWebRequest, 0, __FILE__, __LINE__));
    memcpy(copy, text, length + 1);
    return copy;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix != 0; ++text, ++prefix)
    {
        char a = *text, b = *prefix;
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

void SetHeader(WWWHeaders& headers, const char* name, const char* value)
{
    for (auto& header : headers)
    {
        if (strcmp(header.first.CStr(), name) == 0)
        {
            header.second = value;
            return;
        }
    }
    headers.emplace_back(String(name, kMemWebRequest), String(value, kMemWebRequest));
}

void RemoveHeader(WWWHeaders& headers, const char* name)
{
    headers.erase(std::remove_if(headers.begin(), headers.end(),
                                 [name](const auto& header) { return strcasecmp(header.first.CStr(), name) == 0; }),
                  headers.end());
}

bool IsFollowableRedirect(int32_t code)
{
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// Proxy settings: the engine's environment variables first. Linux keeps no
// per-user browser proxy store to ask after them, so without
// "SORVI_PROXYSERVER" libcurl's own proxy variables (http_proxy,
// https_proxy, no_proxy) apply.
void SetUpProxy(CURL* curl, const char* url)
{
    if (StartsWithNoCase(url, "file://"))
        return;
    if (const char* noProxy = getenv("SORVI_NOPROXY"))
    {
        printf("Setting up noproxy from SORVI_NOPROXY environment variable. Setting to: %s\n", noProxy);
        curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxy);
    }
    if (const char* proxy = getenv("SORVI_PROXYSERVER"))
    {
        printf("Setting up proxyserver from SORVI_PROXYSERVER environment variable. Setting to: %s\n",
               ProxyTextForLog(proxy).CStr());
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy);
    }
}

// A header's name or value with a byte that would end its line (CR, LF) or
// cut it short (NUL) could carry other header lines into the request.
bool BreaksHeaderLine(const String& text)
{
    for (size_t i = 0; i < text.Length(); ++i)
        if (text.CStr()[i] == '\r' || text.CStr()[i] == '\n' || text.CStr()[i] == '\0')
            return true;
    return false;
}

// The refusal of the first header that would break its line or whose name a
// web request's SetRequestHeader refuses (a colon, a space), or null.
const char* RefusedHeaderText(const WWWHeaders& headers)
{
    for (const auto& [name, value] : headers)
    {
        if (name.Empty() || !IsValidHeaderName(name.CStr(), name.Size()))
            return GetWebRequestResultMessage(kWebRequestResultInvalidHeaderName);
        if (BreaksHeaderLine(value))
            return GetWebRequestResultMessage(kWebRequestResultInvalidHeaderValue);
    }
    return nullptr;
}

// The longest body kept: the most bytes a script's array holds.
constexpr size_t kMaxBodyLength = 0x7FFFFFFF;
constexpr const char kBodyTooLong[] = "Out of memory: the body is longer than 2147483647 bytes";

// The value of a "Content-Length" header line (its name in any case, as
// HTTP/2 sends it in lower case): digits only, false for any other line.
bool ReadContentLength(const char* line, uint64_t& length)
{
    if (strncasecmp(line, "Content-Length:", 15) != 0)
        return false;
    const char* value = line + 15 + strspn(line + 15, " \t");
    if (*value < '0' || *value > '9')
        return false;
    // Past the largest number: the largest (a body longer than any kept).
    length = strtoull(value, nullptr, 10);
    return true;
}

// The capacity a body of size bytes grows to for n more: the target (the
// announced length, else the bundle's estimate) when it holds them, else
// half as much again plus n; never past the longest body kept.
size_t GrownCapacity(size_t capacity, size_t n, size_t target)
{
    const double grown = capacity + n <= target ? double(target) : double(capacity) * 1.5 + double(n);
    return grown < double(kMaxBodyLength) ? static_cast<size_t>(grown) : kMaxBodyLength;
}

// libcurl reports progress in whole bytes; the download's callback takes them as doubles.
int TransferProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                     curl_off_t uploaded)
{
    return WWWCurl::ProgressCallback(self, static_cast<double>(downloadTotal), static_cast<double>(downloaded),
                                     static_cast<double>(uploadTotal), static_cast<double>(uploaded));
}
} // namespace

double WWWCurl::Now()
{
    return DownloadClockSeam()->Now();
}

WWWCurl* WWWCurl::Create(const char* url, const void* postData, int postLength, const WWWHeaders& headers,
                         bool cacheFlag, uint64_t hashLow, uint64_t hashHigh, uint32_t crc)
{
    // The legacy download holds no count of libcurl's users: once initialised, libcurl stays.
    CurlGlobalInit();
    WWWHeaders withVersion = headers;
    if (url != nullptr && strlen(url) > 3 && strncmp(url, "http", 4) == 0)
        SetHeader(withVersion, "X-Sorvi-Version", StartupGlobals::kEngineVersionText);
    return NewRefCounted<WWWCurl>(kMemWebRequest, url != nullptr ? url : "", postData, postLength, withVersion,
                                  cacheFlag, hashLow, hashHigh, crc);
}

WWWCurl::WWWCurl(MemoryLabel label, const char* url, const void* postData, int postLength, const WWWHeaders& headers,
                 bool cacheFlag, uint64_t hashLow, uint64_t hashHigh, uint32_t crc)
    : WWW(label, cacheFlag, hashLow, hashHigh, crc), m_StartTime(Now()), m_Url(CopyText(url))
{
    const char* refusal = nullptr;
    if (postData != nullptr && postLength == 0)
        refusal = "Error when creating request. POST request with a zero-sized post buffer is not supported.";
    else if (postData == nullptr && postLength >= 1)
        refusal = "Internal error when creating request. Post data is NULL but length is larger than 0";
    else
        refusal = RefusedHeaderText(headers);
    if (refusal != nullptr)
    {
        SetError(refusal);
        m_Result.store(-1, std::memory_order_release);
        m_Progress.store(1.0f, std::memory_order_relaxed);
        return;
    }
    m_RequestHeaders = headers;
    if (postData != nullptr && postLength >= 0)
    {
        m_PostData =
            static_cast<char*>(LabelAlloc(static_cast<size_t>(postLength), 16, kMemWebRequest, 0, __FILE__, __LINE__));
        memcpy(m_PostData, postData, static_cast<size_t>(postLength));
        m_PostLength = postLength;
    }
    m_Thread.SetName("WWWCurl");
    m_Thread.SetPriority(GetThreadPriority());
    m_Thread.Run(&WWWCurl::TransferThread, this);
}

WWWCurl::~WWWCurl()
{
    m_Abort.store(true, std::memory_order_relaxed);
    m_Thread.WaitForExit(true);
    ReleaseGrowableRange(m_Data, kMaxBodyLength);
    LabelFree(m_PostData, kMemWebRequest);
    LabelFree(m_Url, kMemWebRequest);
}

const uint8_t* WWWCurl::GetData()
{
    BlockUntilDone();
    return m_Data;
}

size_t WWWCurl::GetSize()
{
    BlockUntilDone();
    return m_Size;
}

float WWWCurl::GetEstimatedTimeRemaining() const
{
    return IsDone() ? 0.0f : m_TimeRemaining.load(std::memory_order_relaxed);
}

void WWWCurl::Cancel()
{
    SetError("WWW request was cancelled");
    if (!IsDownloadFinished())
        m_Abort.store(true, std::memory_order_relaxed);
}

bool WWWCurl::IsDone() const
{
    if (GetBundleStream() == nullptr)
        return IsDownloadFinished();
    // A transfer that failed or was aborted never feeds the last block.
    return GetBundleStream()->IsDone() || (GetBundleStream()->IsAborted() && IsDownloadFinished());
}

void WWWCurl::BlockUntilDone()
{
    m_Thread.WaitForExit();
    if (GetBundleStream() != nullptr)
        GetBundleStream()->WaitUntilComplete();
}

void WWWCurl::FeedBundleStream(bool final)
{
    CriticalSection::AutoLock lock(m_DataLock);
    FeedBundleStreamBytes(m_Data, m_Size, final);
}

String WWWCurl::GetError()
{
    String error = WWW::GetError();
    if (error.Empty() && IsDone())
    {
        error = m_CurlError;
        // libcurl leaves its buffer empty for some failures (a malformed URL,
        // a header line too long): its result's own text says what failed.
        if (error.Empty() && GetResult() > 0)
            error = curl_easy_strerror(static_cast<CURLcode>(GetResult()));
    }
    return error;
}

void WWWCurl::SetThreadPriority(int priority)
{
    WWW::SetThreadPriority(priority);
    m_Thread.SetPriority(priority);
}

String WWWCurl::GetResponseHeaders()
{
    CriticalSection::AutoLock lock(m_DataLock);
    return m_ResponseHeaders;
}

void* WWWCurl::TransferThread(void* self)
{
    static_cast<WWWCurl*>(self)->Transfer();
    return nullptr;
}

void WWWCurl::Transfer()
{
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
    {
        m_Result.store(1, std::memory_order_release);
        return;
    }
    curl_easy_setopt(curl, CURLOPT_URL, m_Url);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WWWCurl::WriteCallback);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "identity");
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    WWWHeaders headers = m_RequestHeaders;
    if (m_PostLength >= 0)
    {
        m_PostOffset = 0;
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_PostLength));
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &WWWCurl::ReadCallback);
        // A 307 or 308 sends the body again from its start.
        curl_easy_setopt(curl, CURLOPT_SEEKDATA, this);
        curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, &WWWCurl::SeekCallback);
        // libcurl announces the body's length itself, and only while it sends
        // the body: the GET that follows a 301, 302 or 303 carries none.
        RemoveHeader(headers, "Content-Length");
        SetHeader(headers, "Expect", "");
    }
    // libcurl drops the caller's Authorization and Cookie when a redirect
    // leaves the origin, but would send a Proxy-Authorization on to any
    // server: it goes to proxies only.
    curl_slist* headerList = nullptr;
    curl_slist* proxyHeaderList = nullptr;
    for (const auto& header : headers)
    {
        String line(header.first, kMemWebRequest);
        line.Append(": ");
        line.Append(header.second);
        curl_slist*& list = strcasecmp(header.first.CStr(), "Proxy-Authorization") == 0 ? proxyHeaderList : headerList;
        list = curl_slist_append(list, line.CStr());
    }
    curl_easy_setopt(curl, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
    if (headerList != nullptr)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    if (proxyHeaderList != nullptr)
        curl_easy_setopt(curl, CURLOPT_PROXYHEADER, proxyHeaderList);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TransferProgress);
    // Redirects stay on the web: at most 32 hops, each to http or https.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 32L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_CurlError);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WWWCurl::HeaderCallback);
    SetUpProxy(curl, m_Url);
    const CURLcode result = curl_easy_perform(curl);
    const ContentDecoder::Status decoded = m_Decoder.Finish();
    bool headersComplete;
    {
        CriticalSection::AutoLock lock(m_DataLock);
        headersComplete = m_HeadersComplete;
    }
    // A body cut inside its compressed stream, or a response cut inside its
    // headers (which libcurl ends without an error), did not arrive whole.
    if (result == CURLE_OK && (decoded == ContentDecoder::kDecoding || (!headersComplete && IsHttpTransfer(curl))))
        SetError(GetWebRequestResultMessage(kWebRequestResultReceiveError));
    else if (result == CURLE_WRITE_ERROR && decoded == ContentDecoder::kCorrupt)
        SetError(GetWebRequestResultMessage(kWebRequestResultContentEncoding));
    long finalCode = 0;
    if (result == CURLE_OK && curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &finalCode) == CURLE_OK &&
        IsFollowableRedirect(static_cast<int32_t>(finalCode)))
    {
        // libcurl follows every redirect with a target: one left unfollowed
        // had an empty or no Location.
        SetError(GetWebRequestResultMessage(kWebRequestResultInvalidRedirect));
    }
    curl_easy_cleanup(curl);
    curl_slist_free_all(headerList);
    curl_slist_free_all(proxyHeaderList);
    m_Progress.store(1.0f, std::memory_order_relaxed);
    m_UploadProgress.store(1.0f, std::memory_order_relaxed);
    m_TimeRemaining.store(0.0f, std::memory_order_relaxed);
    // Only a transfer that ended without an error or an abort completes the
    // bundle stream; any other leaves it aborted.
    if (!m_Abort.load(std::memory_order_relaxed) && result == CURLE_OK && WWW::GetError().Empty())
        FeedBundleStream(true);
    else if (GetBundleStream() != nullptr)
        GetBundleStream()->Abort();
    m_Result.store(static_cast<int>(result), std::memory_order_release);
}

size_t WWWCurl::WriteCallback(char* data, size_t size, size_t count, void* self)
{
    WWWCurl& www = *static_cast<WWWCurl*>(self);
    if (www.m_Abort.load(std::memory_order_relaxed))
        return static_cast<size_t>(-1);
    const size_t length = size * count;
    const bool taken = www.m_Decoder.Feed(data, length, &WWWCurl::TakeDecodedBytes, &www);
    www.FeedBundleStream(false);
    return taken ? length : 0;
}

size_t WWWCurl::TakeDecodedBytes(const char* data, size_t size, void* self)
{
    return static_cast<WWWCurl*>(self)->AppendData(data, size);
}

void WWWCurl::DropBodyLocked(const char* text)
{
    ReleaseGrowableRange(m_Data, kMaxBodyLength);
    m_Data = nullptr;
    m_Size = 0;
    m_Capacity = 0;
    m_LostTheBody.store(true, std::memory_order_relaxed);
    SetError(text);
}

size_t WWWCurl::AppendData(const char* bytes, size_t n)
{
    CriticalSection::AutoLock lock(m_DataLock);
    if (m_LostTheBody.load(std::memory_order_relaxed))
        return 0;
    if (n > kMaxBodyLength - m_Size)
    {
        // No script could take the bytes as one array: an endless body or a
        // decompression bomb ends here, with nothing held.
        ErrorString("WWW: out of memory");
        DropBodyLocked(kBodyTooLong);
        return 0;
    }
    if (n == 0)
        return 0;
    if (m_Size + n > m_Capacity)
    {
        size_t target = m_ExpectedLength.load(std::memory_order_relaxed);
        if (target == 0 && GetBundleStream() != nullptr)
            target = size_t(std::min<uint64_t>(GetBundleStream()->GetEstimatedSize(), SIZE_MAX));
        m_Capacity = GrownCapacity(m_Capacity, n, target);
    }
    if (m_Data == nullptr)
    {
        m_Data = static_cast<uint8_t*>(ReserveGrowableRange(kMaxBodyLength));
        if (m_Data == nullptr)
        {
            ErrorString("WWW: out of memory");
            DropBodyLocked("Out of memory");
            return 0;
        }
    }
    memcpy(m_Data + m_Size, bytes, n);
    m_Size += n;
    return n;
}

size_t WWWCurl::HeaderCallback(char* line, size_t size, size_t count, void* self)
{
    WWWCurl& www = *static_cast<WWWCurl*>(self);
    if (www.m_Abort.load(std::memory_order_relaxed))
        return static_cast<size_t>(-1);
    const size_t length = size * count;
    String text(line, length, kMemWebRequest);
    uint64_t contentLength = 0;
    CriticalSection::AutoLock lock(www.m_DataLock);
    if (ReadContentLength(text.CStr(), contentLength))
    {
        // A body no script could take as one array is refused with its
        // headers, before a byte of it is read (a redirect's body is not
        // the download's).
        if (contentLength > kMaxBodyLength && !IsFollowableRedirect(www.m_StatusCode))
        {
            ErrorString("WWW: out of memory");
            www.DropBodyLocked(kBodyTooLong);
            return 0;
        }
        www.m_ExpectedLength.store(contentLength, std::memory_order_relaxed);
        if (contentLength > www.m_Capacity)
            www.m_Capacity = std::min<size_t>(contentLength, kMaxBodyLength);
    }
    // Each response of a followed redirect starts with its own status line,
    // and names its own coding.
    if (strncmp(text.CStr(), "HTTP", 4) == 0)
    {
        www.m_StatusLineOffset = www.m_ResponseHeaders.Length();
        www.m_ContentEncoding.Clear();
        www.m_HeadersComplete = false;
        if (sscanf(text.CStr(), "HTTP/%*s %d", &www.m_StatusCode) != 1)
            www.m_StatusCode = 0;
    }
    else if (length > 17 && strncasecmp(line, "Content-Encoding:", 17) == 0)
        www.m_ContentEncoding = String(line + 17, length - 17, kMemWebRequest);
    else if ((length == 2 && line[0] == '\r' && line[1] == '\n') || (length == 1 && line[0] == '\n'))
    {
        www.m_HeadersComplete = true;
        www.m_Decoder.Begin(www.m_ContentEncoding.Empty() ? nullptr : www.m_ContentEncoding.CStr());
    }
    www.m_ResponseHeaders.Append(text);
    www.m_ResponseHeaders.Append("\r\n");
    www.CheckHttpStatus();
    return length;
}

void WWWCurl::CheckHttpStatus()
{
    // The latest status line decides: after a followed redirect it is the
    // final response's. An error set by an earlier response's status goes
    // when a later one succeeds.
    const char* line = m_ResponseHeaders.CStr() + m_StatusLineOffset;
    const char* end = strchr(line, '\n');
    if (end == nullptr)
        end = m_ResponseHeaders.CStr() + m_ResponseHeaders.Length();
    String failure(kMemWebRequest);
    const HttpStatusLine status = ReadHttpStatusLine(line, end, failure);
    if (status == HttpStatusLine::kFailure)
    {
        SetError(failure.CStr());
        m_StatusError = true;
    }
    else if (status == HttpStatusLine::kSuccess && m_StatusError)
    {
        m_StatusError = false;
        SetError("");
    }
}

size_t WWWCurl::ReadCallback(char* buffer, size_t size, size_t count, void* self)
{
    WWWCurl& www = *static_cast<WWWCurl*>(self);
    if (www.m_Abort.load(std::memory_order_relaxed))
        return static_cast<size_t>(-1);
    const size_t left = www.m_PostLength > 0 ? static_cast<size_t>(www.m_PostLength) - www.m_PostOffset : 0;
    const size_t n = std::min(size * count, left);
    memcpy(buffer, www.m_PostData + www.m_PostOffset, n);
    www.m_PostOffset += n;
    return n;
}

int WWWCurl::SeekCallback(void* self, int64_t offset, int origin)
{
    WWWCurl& www = *static_cast<WWWCurl*>(self);
    if (origin != SEEK_SET || offset < 0 || offset > www.m_PostLength)
        return CURL_SEEKFUNC_CANTSEEK;
    www.m_PostOffset = static_cast<size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

int WWWCurl::ProgressCallback(void* self, double downloadTotal, double downloaded, double uploadTotal, double uploaded)
{
    WWWCurl& www = *static_cast<WWWCurl*>(self);
    if (www.m_Abort.load(std::memory_order_relaxed))
        return -1;
    if (downloadTotal > 0.0)
    {
        www.m_Progress.store(static_cast<float>(downloaded / downloadTotal), std::memory_order_relaxed);
        // libcurl's totals are 64-bit byte counts; anything larger is clamped.
        const size_t expected = downloadTotal < 18446744073709549568.0 ? static_cast<size_t>(downloadTotal) : SIZE_MAX;
        www.m_ExpectedLength.store(expected, std::memory_order_relaxed);
        // Byte counts rounded to the nearest integer, halves up.
        const double received = std::floor(downloaded + 0.5);
        const double total = std::floor(downloadTotal + 0.5);
        www.m_TimeRemaining.store(EstimateDownloadTimeRemaining(received, total, www.m_StartTime, Now()),
                                  std::memory_order_relaxed);
        www.m_UploadProgress.store(1.0f, std::memory_order_relaxed);
    }
    else if (uploadTotal > 0.0)
    {
        www.m_UploadProgress.store(static_cast<float>(uploaded / uploadTotal), std::memory_order_relaxed);
    }
    return 0;
}
