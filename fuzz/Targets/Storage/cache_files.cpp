// The two text files of the download cache: a cache folder's index and a
// version folder's version file. The first byte picks which one is read
// (odd: the index).

#include <cstring>
#include <vector>

#include "Runtime/Shell/Caching/CacheFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    if (data[0] & 1)
    {
        uint64_t expiration = 0;
        ParseCacheIndexText(text, length, expiration);
        return 0;
    }
    uint64_t time = 0;
    std::vector<String> names;
    const bool listed = ParseVersionFileText(text, length, &time, &names);
    // Without a list the reading is never stricter.
    if (listed && !ParseVersionFileText(text, length, nullptr, nullptr))
        __builtin_trap();
    // A list that was read writes back as a version file that reads the same
    // (an empty list does not: the reader wants a line after the count).
    if (listed && !names.empty())
    {
        bool plainNames = true;
        for (const String& name : names)
            plainNames &= name.Find('\n') == String::npos && !name.Empty();
        const String written = FormatVersionFileText(names, time);
        std::vector<String> again;
        uint64_t timeAgain = 0;
        if (plainNames && (!ParseVersionFileText(written.CStr(), written.Length(), &timeAgain, &again) ||
                           again.size() != names.size() || timeAgain != time))
            __builtin_trap();
    }
    return 0;
}
