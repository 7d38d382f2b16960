// Request header names and values a script may set: the first byte chooses
// whether comments are allowed, the rest up to the first NUL is the name and
// everything after it the value.

#include <cstring>

#include "Runtime/WebRequest/HttpHeaderMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool allowComments = (data[0] & 1) != 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    (void)IsValidHeaderValue(text, length, allowComments);
    const char* split = static_cast<const char*>(memchr(text, 0, length));
    const size_t nameLength = split != nullptr ? static_cast<size_t>(split - text) : length;
    (void)IsValidHeaderName(text, nameLength);
    if (split != nullptr)
    {
        HttpHeaderMap map;
        const String name(text, nameLength, kMemWebRequest);
        const String value(split + 1, length - nameLength - 1, kMemWebRequest);
        (void)map.SetChecked(name, value, false);
    }
    return 0;
}
