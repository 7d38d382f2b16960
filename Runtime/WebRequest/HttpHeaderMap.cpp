/*
 * Stores HTTP headers in a vector kept sorted by name without regard to letter case, and checks
 * names and values set by scripts. Each lookup and change goes through LowerBound, a binary search
 * that relies on the sort order. Script headers enter through SetChecked, received ones through
 * ParseHeaderLine and ParseHeaderBlock, and both ways end in SetRaw, the one place that inserts.
 */
#include "Runtime/WebRequest/HttpHeaderMap.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/WebRequest/WebRequestResults.h"

const char* const kSystemHeaders[19] = {"Accept-Charset",
                                        "Access-Control-Request-Headers",
                                        "Access-Control-Request-Method",
                                        "Connection",
                                        "Content-Length",
                                        "Date",
                                        "DNT",
                                        "Expect",
                                        "Host",
                                        "Keep-Alive",
                                        "Origin",
                                        "Referer",
                                        "TE",
                                        "Trailer",
                                        "Transfer-Encoding",
                                        "Upgrade",
                                        "User-Agent",
                                        "Via",
                                        "X-Sorvi-Version"};

namespace
{
char FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSystemHeader(const String& name)
{
    for (const char* system : kSystemHeaders)
        if (name == system)
            return true;
    return false;
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

// Inserting at the position LowerBound found keeps the vector sorted. Without replace, setting "a"
// and then "b" under one name leaves "a,b".
int32_t HttpHeaderMap::SetRaw(const String& name, const String& value, bool replace)
{
    const auto at = LowerBound(name.CStr());
    if (at != m_Entries.end() && CompareHeaderNames(at->first.CStr(), name.CStr()) == 0)
    {
        if (replace)
            at->second = value;
        else
        {
            at->second += ',';
            at->second += value;
        }
        return kWebRequestResultOK;
    }
    m_Entries.emplace(at, String(name, kMemWebRequest), String(value, kMemWebRequest));
    return kWebRequestResultOK;
}

int32_t HttpHeaderMap::SetChecked(const String& name, const String& value, bool replace)
{
    // IsValidHeaderName accepts an empty name, hence the separate test. The name is judged before
    // the value, so a header with both wrong reports the name.
    if (name.Empty() || !IsValidHeaderName(name.CStr(), name.Size()))
        return kWebRequestResultInvalidHeaderName;
    if (!IsValidHeaderValue(value.CStr(), value.Size(), false))
        return kWebRequestResultInvalidHeaderValue;
    if (IsSystemHeader(name))
        return kWebRequestResultSystemHeader;
    return SetRaw(name, value, replace);
}

const String* HttpHeaderMap::Find(const char* name) const
{
    // The cast only borrows the non-const search; nothing is changed. The pointer returned points
    // into the vector, so it holds until an entry is added or removed.
    const auto at = const_cast<HttpHeaderMap*>(this)->LowerBound(name);
    return at != m_Entries.end() && CompareHeaderNames(at->first.CStr(), name) == 0 ? &at->second : nullptr;
}

bool HttpHeaderMap::Remove(const char* name)
{
    const auto at = LowerBound(name);
    if (at == m_Entries.end() || CompareHeaderNames(at->first.CStr(), name) != 0)
        return false;
    m_Entries.erase(at);
    return true;
}

std::vector<HttpHeaderMap::Entry>::iterator HttpHeaderMap::LowerBound(const char* name)
{
    return std::lower_bound(m_Entries.begin(), m_Entries.end(), name,
                            [](const Entry& entry, const char* key)
                            { return CompareHeaderNames(entry.first.CStr(), key) < 0; });
}

int CompareHeaderNames(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // Compared as unsigned, so bytes above 127 sort after ASCII whether or not char is signed.
        // For "Host" and "Host-X" the fifth step compares 0 with '-' and gives -1.
        const unsigned char x = static_cast<unsigned char>(FoldCase(*a));
        const unsigned char y = static_cast<unsigned char>(FoldCase(*b));
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

void HttpHeaderMap::ParseHeaderLine(const char* line, size_t length)
{
    size_t i = 0;
    while (i < length && IsBlank(line[i]))
        ++i;
    if (i == length)
        return;
    ParseHeaderBlock(line, length);
}

// Splits the text at line ends and stores each line that has a colon. In "HTTP/1.1 200 OK" none is
// found, colon stays at length and the line is skipped.
void HttpHeaderMap::ParseHeaderBlock(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length)
    {
        const size_t lineStart = i;
        size_t colon = length;
        while (i < length && !IsLineEnd(text[i]))
        {
            if (colon == length && text[i] == ':')
                colon = i;
            ++i;
        }
        const size_t lineEnd = i;
        if (colon < lineEnd)
        {
            size_t valueStart = colon + 1;
            while (valueStart < lineEnd && (text[valueStart] == ' ' || text[valueStart] == '\t'))
                ++valueStart;
            const String name(text + lineStart, colon - lineStart, kMemWebRequest);
            const String value(text + valueStart, lineEnd - valueStart, kMemWebRequest);
            // A repeated header is joined with a comma, so "Via: a" and "Via: b" give "a,b". A
            // line with an empty value replaces what was stored instead, as appending would leave
            // a trailing comma.
            SetRaw(name, value, value.Empty());
        }
        while (i < length && IsLineEnd(text[i]))
            ++i;
    }
}

bool IsValidHeaderName(const char* name, size_t length)
{
    static constexpr char kSeparators[] = "()<>@,;:\\\"/[]?={}";
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 33 || c > 126 || memchr(kSeparators, c, sizeof(kSeparators) - 1) != nullptr)
            return false;
    }
    return true;
}

bool IsValidHeaderValue(const char* value, size_t length, bool allowComments)
{
    bool inQuotes = false;
    int commentDepth = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        // Allowed within quotes, where the byte after it is stepped over so that an escaped quote
        // does not close the string. A backslash as the last byte leaves the string open and fails
        // at the end.
        if (c == '\\')
        {
            if (!inQuotes)
                return false;
            ++i; // the escaped byte
            continue;
        }
        if (c == '"')
        {
            inQuotes = !inQuotes;
            continue;
        }
        // Comments nest: "(a(b))" takes the depth through 1, 2, 1 and 0. Parentheses inside quotes
        // are plain text.
        if (!inQuotes && c == '(')
        {
            if (!allowComments)
                return false;
            ++commentDepth;
            continue;
        }
        if (!inQuotes && c == ')')
        {
            if (commentDepth == 0)
                return false;
            --commentDepth;
            continue;
        }
        if (c == '\r')
        {
            // Only a folded line: CR LF and a blank.
            if (i + 2 >= length || value[i + 1] != '\n' || (value[i + 2] != ' ' && value[i + 2] != '\t'))
                return false;
            // The loop's own increment then moves past the blank. A line feed without the carriage
            // return before it fails the range check below.
            i += 2;
            continue;
        }
        if (c < 32 || c > 126)
            return false;
    }
    return !inQuotes && commentDepth == 0;
}
