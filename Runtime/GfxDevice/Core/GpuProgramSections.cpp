// Splitting a combined program text into the sections of its stages.
#include <algorithm>

#include "Runtime/GfxDevice/Core/GpuProgram.h"

namespace
{
bool IsSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

} // namespace

// Collects the bodies of the closed "#ifdef name" blocks in result and the text around them in
// remaining, both in source order. Without a closed block the result is empty and remaining equals
// source.
String ExtractIfdefSections(const char* name, const String& source, String& remaining)
{
    String opening("#ifdef ");
    opening += name;
    String result;
    remaining.Clear();
    size_t search = 0;
    size_t outsideStart = 0;
    bool completed = false;
    for (;;)
    {
        size_t tag = source.Find(opening.CStr(), search);
        if (tag == String::npos)
            break;
        const size_t bodyStart = tag + opening.Length();
        if (bodyStart >= source.Length() || !IsSpace(source[bodyStart]))
        {
            // A longer name that begins with the searched one.
            search = bodyStart;
            continue;
        }
        int depth = 1;
        size_t position = bodyStart;
        size_t closing = String::npos;
        while (depth > 0)
        {
            const size_t endif = source.Find("#endif", position);
            if (endif == String::npos)
                break;
            // "#if" also matches "#ifdef" and "#ifndef" but not "#endif", so one search finds each
            // kind of nested opening. For "#ifdef A", "#if B", "#endif", "#endif" the depth goes
            // 1, 2, 1, 0, and only the last "#endif" becomes closing.
            const size_t nested = source.Find("#if", position);
            if (nested != String::npos && nested < endif)
            {
                ++depth;
                position = nested + 1;
                continue;
            }
            --depth;
            position = endif + 1;
            if (depth == 0)
                closing = endif;
        }
        // An unclosed block ends the scan. Blocks finished earlier stay extracted, and the tail
        // copy after the loop carries the unclosed text, its "#ifdef" included, into remaining.
        if (closing == String::npos)
            break;
        result.AppendRange(source.begin() + bodyStart, source.begin() + closing);
        if (outsideStart < tag)
            remaining.AppendRange(source.begin() + outsideStart, source.begin() + tag);
        // The "#endif" and the one character after it are dropped.
        outsideStart = std::min(closing + 7, source.Length());
        search = closing + 1;
        completed = true;
    }
    if (!completed)
    {
        remaining = source;
        return result;
    }
    if (outsideStart < source.Length())
        remaining.AppendRange(source.begin() + outsideStart, source.end());
    return result;
}
