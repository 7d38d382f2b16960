// The legacy download's response header lines, as libcurl hands them over one
// by one (the input cut at each LF, every piece kept with its LF): their
// recording, the content length and the status check. With the first byte
// odd the input is a system proxy string and a proxy setting to print instead.

#include <cstring>

#include "Runtime/Bundles/WebRequest/WWWCurl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    if ((data[0] & 1) != 0)
    {
        const String setting(text, length, kMemWebRequest);
        (void)ProxyFromSystemProxyString(setting.CStr());
        (void)ProxyTextForLog(setting.CStr());
        return 0;
    }
    // A refused request (post data missing) runs no transfer: the callbacks
    // are driven here alone.
    WWWCurl* www = WWWCurl::Create("http://127.0.0.1:9/", nullptr, 1, WWWHeaders());
    www->SetError(nullptr);
    size_t start = 0;
    while (start < length)
    {
        const char* end = static_cast<const char*>(memchr(text + start, '\n', length - start));
        const size_t piece = end != nullptr ? size_t(end - (text + start)) + 1 : length - start;
        char* line = const_cast<char*>(text + start);
        if (WWWCurl::HeaderCallback(line, 1, piece, www) != piece)
            break;
        start += piece;
    }
    (void)www->GetError();
    (void)www->GetResponseHeaders();
    www->Release();
    return 0;
}
