/*
 * Turns libcurl results into request result codes, and those codes into message texts. The two
 * steps are separate: CurlResultToWebError searches a table of pairs, while
 * GetWebRequestResultMessage uses the code itself as an index. Both tables are constant, so the
 * functions can be called from different threads without a lock.
 */
#include "Runtime/WebRequest/WebRequestResults.h"

#include <iterator>

#include <curl/curl.h>

namespace
{
// Only the message of each row is kept, not its code, so a message is found by its row's position.
// The rows of the .def file must therefore run in code order from 0 without gaps, or codes and
// messages drift apart.
constexpr const char* kMessages[] = {
#define WEB_REQUEST_RESULT(code, Name, message) message,
#include "Runtime/WebRequest/WebRequestResults.def"
};

// One row of the search table. Several libcurl results may share a request result, as the SSL
// engine failures do, so the mapping can't be reversed.
struct CurlResultMapping
{
    CURLcode curl;
    WebRequestResult result;
};

// libcurl results without a row here are reported as kWebRequestResultUnknown.
constexpr CurlResultMapping kCurlResults[] = {
    {CURLE_OK, kWebRequestResultOK},
    {CURLE_FAILED_INIT, kWebRequestResultBackendInitialization},
    {CURLE_UNSUPPORTED_PROTOCOL, kWebRequestResultUnsupportedProtocol},
    {CURLE_URL_MALFORMAT, kWebRequestResultMalformedUrl},
    {CURLE_COULDNT_RESOLVE_PROXY, kWebRequestResultCannotResolveProxy},
    {CURLE_COULDNT_RESOLVE_HOST, kWebRequestResultCannotResolveHost},
    {CURLE_COULDNT_CONNECT, kWebRequestResultCannotConnect},
    {CURLE_REMOTE_ACCESS_DENIED, kWebRequestResultAccessDenied},
    {CURLE_HTTP_RETURNED_ERROR, kWebRequestResultGenericHttpError},
    {CURLE_WRITE_ERROR, kWebRequestResultWriteError},
    {CURLE_READ_ERROR, kWebRequestResultReadError},
    {CURLE_OUT_OF_MEMORY, kWebRequestResultOutOfMemory},
    {CURLE_OPERATION_TIMEDOUT, kWebRequestResultTimeout},
    {CURLE_HTTP_POST_ERROR, kWebRequestResultHttpPostError},
    {CURLE_SSL_CONNECT_ERROR, kWebRequestResultSSLConnect},
    {CURLE_ABORTED_BY_CALLBACK, kWebRequestResultAborted},
    {CURLE_TOO_MANY_REDIRECTS, kWebRequestResultRedirectLimitExceeded},
    {CURLE_GOT_NOTHING, kWebRequestResultNoResponseData},
    {CURLE_SSL_ENGINE_NOTFOUND, kWebRequestResultSSLNotSupported},
    {CURLE_SSL_ENGINE_SETFAILED, kWebRequestResultSSLNotSupported},
    {CURLE_USE_SSL_FAILED, kWebRequestResultSSLNotSupported},
    {CURLE_SSL_ENGINE_INITFAILED, kWebRequestResultSSLNotSupported},
    {CURLE_SEND_ERROR, kWebRequestResultSendError},
    {CURLE_RECV_ERROR, kWebRequestResultReceiveError},
    {CURLE_SSL_CERTPROBLEM, kWebRequestResultSSLCertificate},
    {CURLE_SSL_CIPHER, kWebRequestResultSSLCipher},
    {CURLE_PEER_FAILED_VERIFICATION, kWebRequestResultSSLCACertificate},
    {CURLE_BAD_CONTENT_ENCODING, kWebRequestResultContentEncoding},
    {CURLE_LOGIN_DENIED, kWebRequestResultLoginFailed},
    {CURLE_SSL_SHUTDOWN_FAILED, kWebRequestResultSSLShutdown},
};
} // namespace

const char* GetWebRequestResultMessage(int32_t result)
{
    // The successes 0 and 1 pass this check, so a null for them has to come from their own rows.
    if (result < 0 || result >= static_cast<int32_t>(std::size(kMessages)))
        return nullptr;
    return kMessages[result];
}

int32_t CurlResultToWebError(int curlResult)
{
    for (const CurlResultMapping& mapping : kCurlResults)
        if (mapping.curl == curlResult)
            return mapping.result;
    // Also reached by numbers that are no CURLcode, such as -1.
    return kWebRequestResultUnknown;
}
