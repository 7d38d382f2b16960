/*
 * Formats and parses the text of the cache's index and version files without touching the disk.
 * Each parser splits its text with SplitCacheLines and reads numbers through ParseCacheNumber,
 * whose refusal becomes either a false result or an unknown time.
 */
#include "Runtime/Shell/Caching/CacheFiles.h"

#include <cinttypes>
#include <climits>

#include "Runtime/Foundation/Strings/StringUtility.h"

bool ParseCacheNumber(const String& line, int64_t& value)
{
    const char* c = line.CStr();
    const char* end = c + line.Length();
    const bool negative = c != end && *c == '-';
    if (negative)
        ++c;
    if (c == end)
        return false;
    uint64_t magnitude = 0;
    // The negative range reaches one further than the positive one.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (; c != end; ++c)
    {
        if (*c < '0' || *c > '9')
            return false;
        const uint64_t digit = uint64_t(*c - '0');
        // Tested before multiplying, so the magnitude never passes the limit. For a positive
        // value, 922337203685477580 followed by 7 is just accepted, while followed by 8 the bound
        // drops to 922337203685477579 and the line is refused.
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    // Negating as unsigned also covers the smallest value, whose magnitude does not fit a signed
    // 64-bit number.
    value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}

void SplitCacheLines(const char* text, size_t size, std::vector<String>& lines)
{
    size_t start = 0;
    // Running one step past the last character closes a final line that has no line feed: "a\n\nb"
    // gives "a" and "b".
    for (size_t i = 0; i <= size; ++i)
    {
        if (i < size && text[i] != '\n')
            continue;
        if (i > start)
            lines.emplace_back(text + start, i - start, kMemString);
        start = i + 1;
    }
}

String FormatCacheIndexText(uint64_t expirationTime, uint64_t oldestEntryTime)
{
    return FormatString("%llu\n%d\n%llu\n", (unsigned long long)expirationTime, 1, (unsigned long long)oldestEntryTime);
}

namespace
{
// A time line: a non-negative decimal; anything else is an unknown time.
bool ParseTime(const String& line, uint64_t& time)
{
    int64_t value = 0;
    if (!ParseCacheNumber(line, value) || value < 0)
        return false;
    time = uint64_t(value);
    return true;
}
} // namespace

bool ParseCacheIndexText(const char* text, size_t size, uint64_t& expirationTime)
{
    std::vector<String> lines;
    SplitCacheLines(text, size, lines);
    return !lines.empty() && ParseTime(lines[0], expirationTime);
}

String FormatVersionFileText(const std::vector<String>& names, uint64_t time)
{
    String text = FormatString("-1\n%llu\n%llu\n", (unsigned long long)time, (unsigned long long)names.size());
    for (const String& name : names)
    {
        text.Append(name);
        text.Append('\n');
    }
    return text;
}

bool ParseVersionFileText(const char* text, size_t size, uint64_t* time, std::vector<String>* names)
{
    std::vector<String> lines;
    SplitCacheLines(text, size, lines);
    int64_t marker = 0;
    if (lines.empty() || !ParseCacheNumber(lines[0], marker) || marker >= 0)
        return false;
    if (lines.size() >= 2 && time)
    {
        *time = 0;
        // The result is ignored on purpose: a bad time line leaves the 0 set above and does not
        // make the file unreadable.
        ParseTime(lines[1], *time);
    }
    if (lines.size() < 3)
        return false;
    if (!names)
        return true;
    int64_t count = 0;
    if (!ParseCacheNumber(lines[2], count) || count < 0 || lines.size() == 3)
        return false;
    // Every name needs a line: a count the lines cannot hold fails before
    // anything is allocated for it.
    if (uint64_t(count) > lines.size() - 3)
        return false;
    names->assign(lines.begin() + 3, lines.begin() + 3 + size_t(count));
    return true;
}
