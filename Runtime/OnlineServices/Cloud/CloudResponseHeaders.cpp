/*
 * Splits raw response text into a status code and a header map. ParseCloudResponse walks the text
 * line by line, reads codes from status lines until a header has been seen, and lets an error text
 * override the result.
 */
#include "Runtime/OnlineServices/Cloud/CloudResponseHeaders.h"

#include <cstring>

String ToUpperAscii(const char* text, size_t length)
{
    String upper(text, length, kMemString);
    char* data = upper.GetMutableData();
    for (size_t i = 0; i < length; ++i)
        if (data[i] >= 'a' && data[i] <= 'z')
            data[i] = static_cast<char>(data[i] - 'a' + 'A');
    return upper;
}

namespace
{
// The decimal number at the start, 0 without digits.
int LeadingNumber(const char* text, size_t length)
{
    int value = 0;
    for (size_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        // Stops before int can overflow: 100000000 may still take one more digit, giving at most
        // 1000000009, and the digits after that are ignored.
        if (value > 100000000)
            break;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The code of a status line "HTTP... <code> ...": the second space-separated part.
bool StatusLineCode(const char* line, size_t length, int& code)
{
    // For "HTTP/1.1 404 Not Found" the first loop stops at the space after "1.1", the second at
    // the "4", and the code is 404.
    size_t i = 0;
    while (i < length && line[i] != ' ')
        ++i;
    while (i < length && line[i] == ' ')
        ++i;
    if (i >= length)
        return false;
    code = LeadingNumber(line + i, length - i);
    return true;
}
} // namespace

int ParseCloudResponse(const char* headerText, size_t headerLength, const char* errorText, CloudHeaderMap& headers)
{
    int code = 0;
    bool headerSeen = false;
    size_t start = 0;
    while (start < headerLength)
    {
        const char* end = static_cast<const char*>(std::memchr(headerText + start, '\n', headerLength - start));
        const size_t lineEnd = end != nullptr ? static_cast<size_t>(end - headerText) : headerLength;
        const char* line = headerText + start;
        size_t length = lineEnd - start;
        // A last line without a line feed puts start past headerLength, which ends the loop.
        start = lineEnd + 1;
        // The download hands lines ended by CR LF; a kept CR would be part of every value.
        if (length > 0 && line[length - 1] == '\r')
            --length;
        if (!headerSeen && length >= 4 && std::memcmp(line, "HTTP", 4) == 0)
        {
            // Of several status lines the later code replaces the earlier; a line without a second
            // part leaves code as it was.
            StatusLineCode(line, length, code);
            continue;
        }
        for (size_t i = 0; i + 1 < length; ++i)
        {
            if (line[i] == ':' && line[i + 1] == ' ')
            {
                headerSeen = true;
                // The first ": " splits the line, so later ones stay in the value. A repeated name
                // replaces the value stored before.
                headers[ToUpperAscii(line, i)] = String(line + i + 2, length - i - 2, kMemString);
                break;
            }
        }
    }
    if (errorText != nullptr && errorText[0] != '\0')
        code = LeadingNumber(errorText, std::strlen(errorText));
    else if (code == 0)
        code = 200;
    return code;
}
