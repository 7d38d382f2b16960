#include "Runtime/WebRequest/CurlTransfer.h"

#include <cstring>
#include <strings.h>
#include <mutex>
#include <string>

#include <curl/curl.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/WebRequestResults.h"

namespace
{
constexpr const char kUserAgent[] = "SorviPlayer/5.6.0b4 (SorviWebRequest/1.0, libcurl/7.46.0-DEV)";
constexpr const char kAllowedProtocols[] = "http,https";
constexpr const char kFirstHopProtocols[] = "http,https,file";

std::atomic<int32_t> s_CurlUsers{0};
std::mutex s_CurlGlobalLock;
std::once_flag s_CurlInitOnce;
bool s_CurlInitSucceeded = false;

bool InitializeCurlGlobal()
{
    if (curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK)
        return true;
    ErrorString("Unable to initialize curl");
    return false;
}

CURL* Easy(void* handle)
{
    return static_cast<CURL*>(handle);
}

CurlTransfer& Self(void* transfer)
{
    return *static_cast<CurlTransfer*>(transfer);
}
} // namespace

bool IsRedirectStatus(int32_t code)
{
    return code >= 300 && code <= 307 && code != 304 && code != 306;
}

bool WebRequestHop::IsFinal() const
{
    const int32_t code = GetResponseCode();
    return !(IsRedirectStatus(code) || code == 100 || code == 101);
}

bool WebRequestHop::IsRedirect() const
{
    return IsRedirectStatus(GetResponseCode());
}

namespace
{
// A URL's scheme, host and port as libcurl parses it; false when it does not.
bool ReadOrigin(const String& url, std::string& origin)
{
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
        return false;
    bool read = curl_url_set(parsed, CURLUPART_URL, url.CStr(), 0) == CURLUE_OK;
    for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT})
    {
        char* text = nullptr;
        read = read && curl_url_get(parsed, part, &text, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) == CURLUE_OK;
        if (read)
        {
            // Letter case never makes another scheme or host.
            for (const char* c = text; *c != 0; ++c)
                origin.push_back(*c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c);
            origin.push_back('\n');
        }
        curl_free(text);
    }
    curl_url_cleanup(parsed);
    return read;
}
} // namespace

bool IsHttpTransfer(void* easy)
{
    const char* scheme = nullptr;
    return curl_easy_getinfo(static_cast<CURL*>(easy), CURLINFO_SCHEME, &scheme) == CURLE_OK && scheme != nullptr &&
           (strcasecmp(scheme, "http") == 0 || strcasecmp(scheme, "https") == 0);
}

bool IsSameOrigin(const String& a, const String& b)
{
    // A URL with a NUL would be cut where libcurl reads it.
    if (strlen(a.CStr()) != a.Size() || strlen(b.CStr()) != b.Size())
        return false;
    std::string originA, originB;
    return ReadOrigin(a, originA) && ReadOrigin(b, originB) && originA == originB;
}

// libcurl counts its own global initialisations, so the legacy download's
// hold keeps it initialised across the count's clean-up.
void AcquireCurlGlobal()
{
    std::lock_guard<std::mutex> lock(s_CurlGlobalLock);
    if (s_CurlUsers.fetch_add(1, std::memory_order_acq_rel) == 0)
        InitializeCurlGlobal();
}

void ReleaseCurlGlobal()
{
    std::lock_guard<std::mutex> lock(s_CurlGlobalLock);
    if (s_CurlUsers.fetch_sub(1, std::memory_order_acq_rel) == 1)
        curl_global_cleanup();
}

int32_t GetCurlGlobalCount()
{
    return s_CurlUsers.load(std::memory_order_acquire);
}

bool CurlGlobalInit()
{
    std::call_once(s_CurlInitOnce,
                   []
                   {
                       std::lock_guard<std::mutex> lock(s_CurlGlobalLock);
                       s_CurlInitSucceeded = InitializeCurlGlobal();
                   });
    return s_CurlInitSucceeded;
}

CurlTransfer::CurlTransfer()
{
    AcquireCurlGlobal();
    m_Easy = curl_easy_init();
}

CurlTransfer::~CurlTransfer()
{
    FreeHeaderList();
    if (m_Easy != nullptr)
        curl_easy_cleanup(Easy(m_Easy));
    ReleaseCurlGlobal();
}

int32_t CurlTransfer::IsAborted() const
{
    return IsAbortSet() ? kWebRequestResultAborted : kWebRequestResultOK;
}

int32_t CurlTransfer::FreeHeaderList()
{
    if (m_HeaderList != nullptr)
        curl_slist_free_all(m_HeaderList);
    m_HeaderList = nullptr;
    if (m_ProxyHeaderList != nullptr)
        curl_slist_free_all(m_ProxyHeaderList);
    m_ProxyHeaderList = nullptr;
    return 0;
}

int32_t CurlTransfer::GetResponseCode() const
{
    long code = 0;
    if (m_Easy == nullptr || curl_easy_getinfo(Easy(m_Easy), CURLINFO_RESPONSE_CODE, &code) != CURLE_OK)
        return 0;
    return static_cast<int32_t>(code);
}

void CurlTransfer::AppendHeaderLine(const char* line, bool toProxy)
{
    curl_slist*& headers = toProxy ? m_ProxyHeaderList : m_HeaderList;
    if (curl_slist* list = curl_slist_append(headers, line))
        headers = list;
}

// Method options start from a plain GET on every hop: the handle is reused,
// and a verb or body of an earlier hop must not leak into the next one.
int32_t CurlTransfer::ConfigureMethod(const CurlHopRequest& request, int64_t& bodySize)
{
    CURL* curl = Easy(m_Easy);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &CurlTransfer::OnCurlRead);
    curl_easy_setopt(curl, CURLOPT_READDATA, this);
    const int64_t remaining = request.upload != nullptr ? static_cast<int64_t>(request.upload->GetRemaining()) : 0;
    bodySize = 0;
    switch (request.method)
    {
    case 0: // GET
        return kWebRequestResultOK;
    case 1: // POST
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
        // An empty body is never announced as chunked: no chunk would end it.
        // Otherwise libcurl sends the Content-Length of the post size, as
        // HTTP/1.1 has no "identity" transfer coding.
        if (request.chunkedTransfer && remaining != 0)
            AppendHeaderLine("Transfer-Encoding: chunked");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(remaining));
        bodySize = remaining;
        return kWebRequestResultOK;
    case 3: // HEAD
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        return kWebRequestResultOK;
    case 4: // custom verb, sent as a PUT
        if (request.customMethod == nullptr || request.customMethod->Empty())
            return kWebRequestResultInvalidMethod;
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.customMethod->CStr());
        [[fallthrough]];
    case 2: // PUT
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(remaining));
        bodySize = remaining;
        return kWebRequestResultOK;
    default:
        return kWebRequestResultInvalidMethod;
    }
}

int32_t CurlTransfer::ConfigureAndPerform(const CurlHopRequest& request)
{
    if (IsAbortSet())
        return kWebRequestResultAborted;
    if (m_Easy == nullptr)
        return kWebRequestResultBackendInitialization;
    CURL* curl = Easy(m_Easy);
    m_Download = request.download;
    m_Upload = request.upload;
    m_ContentLengthReported = false;
    m_HeadersComplete = false;

    curl_easy_setopt(curl, CURLOPT_URL, request.url->CStr());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, request.firstHop ? kFirstHopProtocols : kAllowedProtocols);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnCurlProgress);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnCurlWrite);
    // The codings asked for are decoded here (ContentDecoder), not by libcurl.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    static_assert(sizeof(m_CurlError) >= CURL_ERROR_SIZE);
    m_CurlError[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_CurlError);
    m_UnknownErrorDetail.Clear();
    m_ContentEncoding.Clear();
    m_Decoder.Begin(nullptr);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_CAFile.Empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_CAFile.CStr());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnCurlHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);

    FreeHeaderList();
    int64_t bodySize = 0;
    if (const int32_t result = ConfigureMethod(request, bodySize); result != kWebRequestResultOK)
        return result;
    // libcurl announces 100-continue by itself only for large bodies, so the
    // line is written here whenever the request asks for it.
    AppendHeaderLine(request.useHttpContinue && bodySize != 0 ? "Expect: 100-continue" : "Expect:");
    for (const HttpHeaderMap::Entry& header : request.headers->Entries())
    {
        String line(header.first, kMemWebRequest);
        line += ": ";
        line += header.second;
        AppendHeaderLine(line.CStr(), strcasecmp(header.first.CStr(), "Proxy-Authorization") == 0);
    }
    // Proxy credentials go to a proxy alone: without one they are sent nowhere.
    curl_easy_setopt(curl, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_HeaderList);
    curl_easy_setopt(curl, CURLOPT_PROXYHEADER, m_ProxyHeaderList);
    if (IsAbortSet())
        return kWebRequestResultAborted;

    if (m_Download != nullptr)
        m_Download->BindTransferAbort(&m_Abort);
    m_Hop = request.hop;
    m_HopLock = request.hopLock;
    const CURLcode curlResult = curl_easy_perform(curl);
    m_Hop = nullptr;
    const int32_t result = CurlResultToWebError(curlResult);
    if (result == kWebRequestResultUnknown)
        m_UnknownErrorDetail =
            String(m_CurlError[0] != '\0' ? m_CurlError : curl_easy_strerror(curlResult), kMemWebRequest);
    if (result == kWebRequestResultWriteError && m_Download != nullptr && m_Download->RanOutOfMemory())
        return kWebRequestResultOutOfMemory;
    const ContentDecoder::Status decoded = m_Decoder.Finish();
    if (result == kWebRequestResultWriteError && decoded == ContentDecoder::kCorrupt)
        return kWebRequestResultContentEncoding;
    // A response cut inside its headers is no response, although libcurl
    // ends it without an error.
    if (result == kWebRequestResultOK && !m_HeadersComplete && IsHttpTransfer(curl))
        return kWebRequestResultReceiveError;
    // A body cut inside its compressed stream did not arrive whole.
    if (result == kWebRequestResultOK && decoded == ContentDecoder::kDecoding)
        return kWebRequestResultReceiveError;
    return result;
}

size_t CurlTransfer::OnCurlWrite(char* data, size_t size, size_t count, void* transfer)
{
    CurlTransfer& self = Self(transfer);
    const size_t bytes = size * count;
    if (self.IsAbortSet())
        return 0;
    if (IsRedirectStatus(self.GetResponseCode()) || self.m_Download == nullptr)
        return bytes;
    self.m_Download->SetReceiving();
    return self.m_Decoder.Feed(data, bytes, &CurlTransfer::TakeDecodedBytes, &self) ? bytes : 0;
}

size_t CurlTransfer::TakeDecodedBytes(const char* data, size_t size, void* transfer)
{
    return Self(transfer).m_Download->OnReceiveData(data, size);
}

size_t CurlTransfer::OnCurlHeader(char* data, size_t size, size_t count, void* transfer)
{
    CurlTransfer& self = Self(transfer);
    const size_t bytes = size * count;
    if (bytes == 0)
        return 0;
    if (self.m_Hop != nullptr)
    {
        CriticalSection::AutoLock lock(*self.m_HopLock);
        self.m_Hop->GetResponseHeaders().ParseHeaderLine(data, bytes);
    }
    // The blank line ends a response's headers: the body's announced length,
    // when there is one, is known now (a redirect's or an interim response's
    // is not the body's).
    const bool blank = (bytes == 2 && data[0] == '\r' && data[1] == '\n') || (bytes == 1 && data[0] == '\n');
    // Each response (an interim one, a redirect, the final one) names its
    // own coding; its body is decoded by it.
    if (bytes >= 5 && strncmp(data, "HTTP/", 5) == 0)
    {
        self.m_ContentEncoding.Clear();
        self.m_HeadersComplete = false;
    }
    else if (bytes > 17 && strncasecmp(data, "Content-Encoding:", 17) == 0)
        self.m_ContentEncoding = String(data + 17, bytes - 17, kMemWebRequest);
    if (blank)
        self.m_HeadersComplete = true;
    if (blank)
        self.m_Decoder.Begin(self.m_ContentEncoding.Empty() ? nullptr : self.m_ContentEncoding.CStr());
    const int32_t code = blank ? self.GetResponseCode() : 0;
    if (blank && !self.m_ContentLengthReported && self.m_Download != nullptr && code >= 200 && !IsRedirectStatus(code))
    {
        curl_off_t length = -1;
        if (curl_easy_getinfo(Easy(self.m_Easy), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length >= 0)
        {
            self.m_Download->OnReceiveContentLength(static_cast<uint64_t>(length));
            self.m_ContentLengthReported = true;
            // A handler that refuses the announced length ends the transfer
            // with the headers.
            if (self.m_Download->RanOutOfMemory())
                return 0;
        }
    }
    return bytes;
}

size_t CurlTransfer::OnCurlRead(char* buffer, size_t size, size_t count, void* transfer)
{
    CurlTransfer& self = Self(transfer);
    if (self.IsAbortSet() || self.m_Upload == nullptr)
        return CURL_READFUNC_ABORT;
    const int64_t read = self.m_Upload->Read(buffer, size, count);
    return read < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(read);
}

int CurlTransfer::OnCurlProgress(void* transfer, int64_t downloadTotal, int64_t downloadNow, int64_t uploadTotal,
                                 int64_t uploadNow)
{
    (void)downloadTotal, (void)downloadNow, (void)uploadTotal, (void)uploadNow;
    return Self(transfer).IsAbortSet() ? 1 : 0;
}
