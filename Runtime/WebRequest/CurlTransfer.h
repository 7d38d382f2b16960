#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/WebRequest/ContentDecoder.h"
#include "Runtime/WebRequest/HttpHeaderMap.h"

class CriticalSection;
class DownloadHandler;
class UploadHandler;
struct curl_slist;

// One exchange of a request: its response code (0 until known) and headers.
class WebRequestHop
{
public:
    virtual ~WebRequestHop() = default;
    virtual int32_t GetResponseCode() const { return m_ResponseCode; }
    virtual int32_t SetResponseCode(int32_t code)
    {
        m_ResponseCode = code;
        return 0;
    }
    virtual bool IsErrorStatus() const { return m_ResponseCode >= 400; }
    // False for the interim statuses and the redirects that another hop follows.
    virtual bool IsFinal() const;
    virtual bool IsRedirect() const;

    HttpHeaderMap& GetResponseHeaders() { return m_ResponseHeaders; }
    const HttpHeaderMap& GetResponseHeaders() const { return m_ResponseHeaders; }

private:
    int32_t m_ResponseCode = 0;
    HttpHeaderMap m_ResponseHeaders;
};

// Statuses 300 to 307 other than 304 and 306.
bool IsRedirectStatus(int32_t code);

// What one hop sends.
struct CurlHopRequest
{
    const String* url = nullptr;
    int32_t method = 0;
    const String* customMethod = nullptr;
    bool chunkedTransfer = true;
    bool useHttpContinue = true;
    const HttpHeaderMap* headers = nullptr;
    UploadHandler* upload = nullptr;
    DownloadHandler* download = nullptr;
    WebRequestHop* hop = nullptr;
    // The request's own URL (not a redirect's), which may also name a local file.
    bool firstHop = false;
    // Held while the hop's headers change; readers on other threads take it.
    CriticalSection* hopLock = nullptr;
};

// The libcurl side of a request: one easy handle kept for all its hops, and
// the four callbacks that connect a hop's transfer to its handlers. Only
// http and https are allowed, and "file" for the request's own URL (a server
// never redirects into local files); every hop speaks HTTP/1.1 and
// verifies TLS peers against the system's CA store, or the CA file given.
class CurlTransfer
{
public:
    CurlTransfer();
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Blocks until the hop's transfer ends; the request result code.
    int32_t ConfigureAndPerform(const CurlHopRequest& request);
    // The HTTP status of the last transfer, 0 when none was received.
    int32_t GetResponseCode() const;
    // 17 once aborted, else 0.
    int32_t IsAborted() const;
    bool IsAbortSet() const { return m_Abort.load(std::memory_order_acquire) != 0; }
    // Never cleared; any thread.
    void Abort() { m_Abort.store(1, std::memory_order_release); }
    int32_t FreeHeaderList();
    // A CA bundle file to verify TLS peers against instead of the system's.
    void SetCAFile(const String& path) { m_CAFile = path; }
    // What libcurl said of the last hop that ended in a result without a
    // code of its own ("Unknown Error"); empty otherwise.
    const String& GetUnknownErrorDetail() const { return m_UnknownErrorDetail; }

    static size_t OnCurlWrite(char* data, size_t size, size_t count, void* transfer);
    static size_t OnCurlHeader(char* data, size_t size, size_t count, void* transfer);
    static size_t OnCurlRead(char* buffer, size_t size, size_t count, void* transfer);
    static int OnCurlProgress(void* transfer, int64_t downloadTotal, int64_t downloadNow, int64_t uploadTotal,
                              int64_t uploadNow);

private:
    int32_t ConfigureMethod(const CurlHopRequest& request, int64_t& bodySize);
    void AppendHeaderLine(const char* line, bool toProxy = false);
    // The decoder's sink: the download handler of the hop.
    static size_t TakeDecodedBytes(const char* data, size_t size, void* transfer);

    std::atomic<uint8_t> m_Abort{0};
    void* m_Easy = nullptr;
    bool m_ContentLengthReported = false;
    // The current response's headers ended with their blank line.
    bool m_HeadersComplete = false;
    curl_slist* m_HeaderList = nullptr;
    // Proxy credentials, sent to a proxy only (never to the origin).
    curl_slist* m_ProxyHeaderList = nullptr;
    WebRequestHop* m_Hop = nullptr;
    CriticalSection* m_HopLock = nullptr;
    UploadHandler* m_Upload = nullptr;
    DownloadHandler* m_Download = nullptr;
    String m_CAFile;
    // The current response's Content-Encoding and the body's decoder.
    String m_ContentEncoding;
    ContentDecoder m_Decoder;
    char m_CurlError[256] = {};
    String m_UnknownErrorDetail;
};

// Whether the last transfer of a libcurl easy handle spoke HTTP (http or
// https), not a local file.
bool IsHttpTransfer(void* easy);

// Whether two absolute URLs name the same origin: scheme, host and port,
// the scheme's default port filled in, as libcurl reads them. False when
// either does not parse.
bool IsSameOrigin(const String& a, const String& b);

// The process-wide count of libcurl users: its first acquire runs libcurl's
// global initialisation, its last release the global clean-up.
void AcquireCurlGlobal();
void ReleaseCurlGlobal();
int32_t GetCurlGlobalCount();
// libcurl's global initialisation, once per process for the users that hold
// no count (the legacy download); logs "Unable to initialize curl" on failure.
bool CurlGlobalInit();
