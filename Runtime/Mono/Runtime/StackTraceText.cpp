/*
 * Pulls a source location out of managed stack trace text by testing one "(at file:line)" group
 * after another and stopping at the first that parses.
 */
#include "Runtime/Mono/Runtime/StackTraceText.h"

#include <cstdlib>
#include <cstring>

void ExtractFileAndLineFromStackTrace(const String& stackTrace, String& file, int32_t& line)
{
    const char* text = stackTrace.CStr();
    const char* end = text + stackTrace.Size();
    for (const char* at = strstr(text, "(at "); at != nullptr; at = strstr(at + 4, "(at "))
    {
        const char* start = at + 4;
        const char* close = static_cast<const char*>(memchr(start, ')', static_cast<size_t>(end - start)));
        if (close == nullptr)
            return;
        // The last colon is the separator, so a path with a colon of its own stays whole: "(at
        // C:/a.cs:12)" gives "C:/a.cs" and 12.
        const char* colon = static_cast<const char*>(memrchr(start, ':', static_cast<size_t>(close - start)));
        if (colon == nullptr || colon + 1 == close)
            continue;
        char* digitsEnd = nullptr;
        const long value = strtol(colon + 1, &digitsEnd, 10);
        // The digits must run right up to the parenthesis, so "12x)" is passed over and the search
        // goes on.
        if (digitsEnd != close || value < 0 || value > INT32_MAX)
            continue;
        file = String(start, static_cast<size_t>(colon - start), kMemString);
        line = static_cast<int32_t>(value);
        return;
    }
}
