/*
 * Orders two strings byte by byte and lets the length decide only when one is a prefix of the
 * other: "ab" against "abc" gives 2 - 3 = -1.
 */
#include "Runtime/Foundation/Strings/CompareStrings.h"

#include <algorithm>

#include "Runtime/Foundation/Strings/String.h"

int CompareStrings(const String& a, const String& b)
{
    const size_t n = std::min(a.Length(), b.Length());
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a.CStr());
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b.CStr());
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i])
            return int(x[i]) - int(y[i]);
    return int(a.Length()) - int(b.Length());
}
