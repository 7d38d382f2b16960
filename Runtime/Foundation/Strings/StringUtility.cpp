/*
 * Compares, parses, formats, joins and splits text held as NUL-terminated characters or as String.
 * The formatters print into a stack buffer and build a String from it; the single-value ones go
 * through FormatNumber, and AppendInt and AppendUnsigned append what those return. Joining,
 * trimming, replacing and splitting hand on the label of the source String, while the Concat
 * functions start from a default one. No state is kept between calls, so no order of calls is
 * needed.
 */
#include "Runtime/Foundation/Strings/StringUtility.h"

#include <vector>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// FormatString's stack buffer; longer output is cut.
constexpr size_t kFormatStringBuffer = 10240;
// Buffer of the single-value formatters (at most 255 characters).
constexpr size_t kNumberBuffer = 256;

// Declared apart from its definition because GCC rejects an attribute placed after the parameter
// list of a definition. The attribute makes the compiler check the arguments against the format.
String FormatNumber(const char* format, ...) __attribute__((format(printf, 1, 2)));
String FormatNumber(const char* format, ...)
{
    char buffer[kNumberBuffer];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return String(buffer);
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int StrCmp(const char* a, const char* b)
{
    // Bytes are compared unsigned, so those from 0x80 up sort after ASCII even where char is
    // signed. When one text ends first, its NUL decides: "ab" against "abc" gives 0 - 99 = -99.
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && *x == *y)
    {
        ++x;
        ++y;
    }
    return int(*x) - int(*y);
}

int CaseInsensitiveCompare(const char* a, const char* b)
{
    // The count is never the limit here; the comparison ends at the first difference or at the
    // common NUL.
    return StrNCaseCmp(a, b, SIZE_MAX);
}

int StrNCaseCmp(const char* a, const char* b, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const unsigned char x = static_cast<unsigned char>(ToLowerAscii(a[i]));
        const unsigned char y = static_cast<unsigned char>(ToLowerAscii(b[i]));
        // The difference is tested before the end: if just one text ends here, its NUL already
        // differs, so neither text is read past its terminator.
        if (x != y)
            return int(x) - int(y);
        if (x == 0)
            return 0;
    }
    return 0;
}

bool BeginsWith(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
    {
        // A text shorter than the prefix fails here, because its NUL can't equal a prefix
        // character that is not NUL. An empty prefix matches any text.
        if (*text != *prefix)
            return false;
    }
    return true;
}

bool BeginsWithCaseInsensitive(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
    {
        if (ToLowerAscii(*text) != ToLowerAscii(*prefix))
            return false;
    }
    return true;
}

bool EndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    // Without this test the subtraction below would give a position before the start of text.
    if (length < suffixLength)
        return false;
    return memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithCaseInsensitive(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    if (length < suffixLength)
        return false;
    const char* tail = text + length - suffixLength;
    for (size_t i = 0; i < suffixLength; ++i)
    {
        if (ToLowerAscii(tail[i]) != ToLowerAscii(suffix[i]))
            return false;
    }
    return true;
}

int StringToInt(const char* text)
{
    // Where long has 64 bits, strtol accepts values beyond int, so they are clamped afterwards:
    // "3000000000" gives 2147483647. Text without leading digits gives 0.
    const long value = strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

uint64_t StringToUInt64(const char* text)
{
    // A value too large for the type gives the largest unsigned long long, and text without digits
    // gives 0.
    return strtoull(text, nullptr, 10);
}

// Reads by hand, so the decimal point is '.' whatever the C locale is, and leading spaces are not
// skipped. "-1.5x" gives -1.5 with consumed 4; "1e5" stops at the 'e' and gives 1 with consumed 1.
// A consumed of 0 means that nothing was read.
float ParseFloat(const char* text, int* consumed)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
        value = value * 10.0 + (*p++ - '0');
    if (*p == '.')
    {
        ++p;
        double weight = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p++ - '0') * weight;
            weight *= 0.1;
        }
    }
    if (consumed)
        *consumed = static_cast<int>(p - text);
    return static_cast<float>(negative ? -value : value);
}

// Accepts a sign at index 0 only and a single ',' or '.', which may stand first or last. "12.5"
// gives {true, 4} and "1.2.3" gives {false, 3}. A text without a digit, such as "" or "+", is
// scanned to its end but is no number.
NumberTextCheck CheckNumberText(const char* text)
{
    bool digit = false;
    bool separator = false;
    size_t i = 0;
    for (; text[i]; ++i)
    {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if ((c == '+' || c == '-') && i == 0)
            continue;
        else if ((c == ',' || c == '.') && !separator)
            separator = true;
        else
            return {false, i};
    }
    return {digit, i};
}

NumberTextCheck CheckNumberString(const String& text)
{
    // An embedded NUL ends the number like any other character.
    NumberTextCheck check = CheckNumberText(text.CStr());
    // The scan stops at the first NUL, so a shorter scanned length reveals an embedded one: the
    // four characters '1', '2', NUL, '3' give {false, 2}.
    if (check.isNumber && check.length != text.Length())
        return {false, check.length};
    return check;
}

bool HexToBytes(const char* text, size_t count, uint8_t* out)
{
    for (size_t i = 0; i < count; ++i)
    {
        // The high digit is checked before the low one is read, so a text that ends early stops at
        // its NUL. "1F" gives 1 << 4 | 15 = 31.
        const int high = HexDigitValue(text[2 * i]);
        if (high < 0)
            return false;
        const int low = HexDigitValue(text[2 * i + 1]);
        if (low < 0)
            return false;
        out[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

String FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    String result = FormatStringV(format, args);
    va_end(args);
    return result;
}

String FormatStringV(const char* format, va_list args)
{
    char buffer[kFormatStringBuffer];
    // Uses up args: the caller still has to call va_end and can't read further arguments from it.
    vsnprintf(buffer, sizeof(buffer), format, args);
    return String(buffer);
}

String FormatStringToBuffer(const char* format, ...)
{
    char buffer[kFormatStringBuffer];
    va_list args, again;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second pass needs a copy made beforehand. Each way
    // out must end that copy with va_end.
    va_copy(again, args);
    const int length = vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (length < 0)
    {
        va_end(again);
        return String();
    }
    // The returned length leaves out the NUL, so 10239 characters still fit, while 10240 need the
    // second pass with a buffer of 10241 bytes.
    if (size_t(length) < sizeof(buffer))
    {
        va_end(again);
        return String(buffer);
    }
    std::vector<char> large(size_t(length) + 1);
    vsnprintf(large.data(), large.size(), format, again);
    va_end(again);
    return String(large.data());
}

int FormatToBuffer(char* buffer, size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int count = VFormatToBuffer(buffer, capacity, format, args);
    va_end(args);
    return count;
}

int VFormatToBuffer(char* buffer, size_t capacity, const char* format, va_list args)
{
    // Returns the length the full text needs, not what was stored: a result of capacity or more
    // means the output was cut. With capacity 0 nothing is written.
    return vsnprintf(buffer, capacity, format, args);
}

String IntToString(int value)
{
    return FormatNumber("%i", value);
}

String UnsignedToString(unsigned value)
{
    return FormatNumber("%u", value);
}

String Int64ToString(int64_t value)
{
    return FormatNumber("%lli", static_cast<long long>(value));
}

String UInt64ToString(uint64_t value)
{
    return FormatNumber("%llu", static_cast<unsigned long long>(value));
}

String DoubleToString(double value)
{
    return FormatNumber("%f", value);
}

void BytesToHex(const void* data, size_t count, char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < count; ++i)
    {
        // The high half of the byte comes first, so 0xA5 becomes "a5".
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
}

String BytesToHexText(const void* data, size_t count)
{
    String result;
    // Keeps 2 * count from wrapping; a count this large gives an empty string.
    if (count > SIZE_MAX / 4)
        return result;
    // Up to 7 bytes make at most 14 digits and fit the inline storage; from 8 bytes on, a failed
    // allocation returns the still empty string.
    if (2 * count > String::kInlineCapacity && !result.Reserve(2 * count))
        return result;
    // The length has to be set first, since BytesToHex only overwrites characters and adds no NUL.
    if (!result.Resize(2 * count))
        return String();
    BytesToHex(data, count, result.GetMutableData());
    return result;
}

// Moves to the next unit at half of it: 511 gives "511 B", 512 gives "0.5 KB" and 524288 gives
// "0.5 MB". From 512 MB on, whole megabytes are taken before the last division, so 536870912 gives
// "0.50 GB".
String FormatBytes(int64_t bytes)
{
    if (bytes < 0)
        return String("Unknown");
    if (bytes < 512)
        return FormatNumber("%lld B", static_cast<long long>(bytes));
    if (bytes < 524288)
        return FormatNumber("%01.1f KB", bytes / 1024.0);
    const int64_t kilobytes = bytes / 1024;
    if (kilobytes <= 524287)
        return FormatNumber("%01.1f MB", kilobytes / 1024.0);
    return FormatNumber("%01.2f GB", (kilobytes / 1024) / 1024.0);
}

void AppendInt(String& builder, int value)
{
    builder.Append(IntToString(value));
}

void AppendUnsigned(String& builder, unsigned value)
{
    builder.Append(UnsignedToString(value));
}

String ConcatStrings(const String& a, const String& b)
{
    String result;
    const size_t total = a.Length() + b.Length();
    // Reserving the sum up front lets both appends fit without growing the storage in between.
    if (total > 14)
        result.Reserve(total);
    result.Append(a);
    result.Append(b);
    return result;
}

String ConcatStringAndText(const String& string, const char* text)
{
    const size_t n = strlen(text);
    String result;
    const size_t total = string.Length() + n;
    if (total > 14)
        result.Reserve(total);
    result.Append(string);
    result.Append(text, n);
    return result;
}

String JoinWithSeparator(const String& a, const char* separator, const String& b)
{
    // Built from the characters, since the copy constructor would borrow whenever a is a borrowed
    // string.
    String result(a.CStr(), a.Length(), a.GetLabel());
    if (!a.Empty() && !b.Empty())
        result.Append(separator);
    result.Append(b);
    return result;
}

String TrimString(const String& text, const char* characters)
{
    const size_t first = text.FindFirstNotOf(characters);
    // Nothing but trimmed characters, or an empty text. Past this point at least one character
    // stays, so the backward search below finds one too.
    if (first == String::npos)
        return String(text.GetLabel());
    const size_t last = text.FindLastNotOf(characters);
    return String(text.CStr() + first, last - first + 1, text.GetLabel());
}

void ReplaceAll(String& text, const char* find, const char* replaceWith, size_t start)
{
    const size_t findLength = strlen(find);
    if (findLength == 0)
        return;
    const size_t replaceLength = strlen(replaceWith);
    if (findLength == 1 && replaceLength == 1)
    {
        // Same length: replaced in place over the whole text.
        if (text.Find(find[0]) == String::npos)
            return;
        // Gives a borrowed string storage of its own, which is why the search above returns first
        // when there is nothing to replace.
        char* data = text.GetMutableData();
        if (!data)
            return;
        for (size_t i = 0; i < text.Length(); ++i)
        {
            if (data[i] == find[0])
                data[i] = replaceWith[0];
        }
        return;
    }
    if (start > text.Length())
        start = text.Length();
    size_t hit = text.Find(find, start, findLength);
    if (hit == String::npos)
        return;
    String result(text.CStr(), start, text.GetLabel());
    size_t from = start;
    // Searches the old text and writes to result, so inserted text is never searched again and
    // matches don't overlap: replacing "aa" by "b" in "aaa" gives "ba".
    for (; hit != String::npos; hit = text.Find(find, from, findLength))
    {
        result.Append(text.CStr() + from, hit - from);
        result.Append(replaceWith, replaceLength);
        from = hit + findLength;
    }
    result.Append(text.CStr() + from, text.Length() - from);
    text = result;
}

void SplitString(const String& text, char separator, std::vector<String>& outList, int maximumParts)
{
    const char* data = text.CStr();
    const size_t length = text.Length();
    int parts = 0;
    size_t position = 0;
    while (position < length)
    {
        // The last allowed piece takes the whole rest, separators included: "a,b,c" with a maximum
        // of 2 gives "a" and "b,c".
        if (maximumParts >= 1 && parts == maximumParts - 1)
        {
            outList.emplace_back(data + position, length - position, text.GetLabel());
            return;
        }
        size_t end = position;
        while (end < length && data[end] != separator)
            ++end;
        // Empty pieces are neither stored nor counted, so "a,,b" gives "a" and "b". Pieces are
        // added behind whatever outList already holds.
        if (end > position)
        {
            outList.emplace_back(data + position, end - position, text.GetLabel());
            ++parts;
        }
        position = end + 1;
    }
}

void FileTimeToTimestamp(uint64_t fileTime, FileTimestamp& out)
{
    constexpr uint64_t kTicksPerSecond = 10000000;
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;
    // Signed, because times before 1970 give negative seconds, which the casts below split as
    // two's complement. 116444736010000001 ticks give 1 second and 1 tick.
    const int64_t seconds = static_cast<int64_t>(fileTime / kTicksPerSecond) - kSecondsFrom1601To1970;
    const uint64_t ticks = fileTime % kTicksPerSecond;
    out.secondsHigh = static_cast<uint16_t>(static_cast<uint64_t>(seconds) >> 32);
    out.ticks = static_cast<uint16_t>(ticks);
    out.secondsLow = static_cast<uint32_t>(seconds);
}
