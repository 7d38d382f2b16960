// What a cloud request reads from a finished download: the response header
// text and, when the first byte is odd, an error text (the input after the
// first NUL) whose leading digits give the code.

#include <cstring>

#include "Runtime/OnlineServices/Cloud/CloudResponseHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    size_t length = size - 1;
    String error(kMemString);
    if ((data[0] & 1) != 0)
    {
        const char* nul = static_cast<const char*>(memchr(text, '\0', length));
        if (nul != nullptr)
        {
            error = String(nul + 1, length - size_t(nul + 1 - text), kMemString);
            length = size_t(nul - text);
        }
    }
    CloudHeaderMap headers;
    const int code = ParseCloudResponse(text, length, error.Empty() ? nullptr : error.CStr(), headers);
    if (code < 0)
        __builtin_trap();
    for (const auto& [name, value] : headers)
        if (memchr(value.CStr(), '\n', value.Length()) != nullptr || ToUpperAscii(name.CStr(), name.Length()) != name)
            __builtin_trap();
    return 0;
}
