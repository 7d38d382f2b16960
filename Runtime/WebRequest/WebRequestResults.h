#pragma once

#include <cstdint>

// Result codes a request reports; 0 and 1 are successes, every other value is
// an error with a fixed message.
enum WebRequestResult : int32_t
{
#define WEB_REQUEST_RESULT(code, Name, message) kWebRequestResult##Name = code,
#include "Runtime/WebRequest/WebRequestResults.def"
};

inline bool IsWebRequestSuccess(int32_t result)
{
    return result == kWebRequestResultOK || result == kWebRequestResultOKWithoutTransfer;
}

// The message of an error code; null for the successes and unknown codes.
const char* GetWebRequestResultMessage(int32_t result);

// A libcurl result (CURLcode) as a request result code.
int32_t CurlResultToWebError(int curlResult);
