/*
 * Turns error codes into readable text, with a small formatter for numbered inserts at its centre.
 * FormatSystemMessage walks the template, ParseInsertFormat reads the part between exclamation
 * marks, and AppendInsert writes the chosen insert. The formatter works in UTF-16, so
 * DescribeSystemError widens the system's UTF-8 text, formats it and converts the result back. A
 * bad insert discards the whole message rather than leaving it half filled.
 */
#include "Runtime/Shell/Services/ErrorText.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Strings/UTF8.h"

// The converter gets one unit less than the capacity, which leaves room for the terminator. Null
// or empty text is a success and returns 1, so it can be told from the 0 of a failure; "ab"
// returns 3.
size_t Utf8ToWide(const char* text, char16_t* buffer, size_t capacity)
{
    if (!buffer || capacity == 0)
        return 0;
    const size_t length = text ? strlen(text) : 0;
    const size_t units = length ? SystemUtf8ToUtf16(text, length, buffer, capacity - 1) : 0;
    if (length && !units)
    {
        buffer[0] = 0;
        return 0;
    }
    buffer[units] = 0;
    return units + 1;
}

size_t Utf8ToWindowsPath(const char* text, char16_t* buffer, size_t capacity)
{
    const size_t written = Utf8ToWide(text, buffer, capacity);
    // Comparing i + 1 with written leaves the terminator alone and, when the conversion failed and
    // written is 0, avoids the wrap-around of written - 1.
    for (size_t i = 0; i + 1 < written; ++i)
    {
        if (buffer[i] == u'/')
            buffer[i] = u'\\';
    }
    return written;
}

// ---------------------------------------------------------------------------
// The message formatter

namespace
{
// Widths and precisions beyond this are cut: a message is a line or two.
constexpr int kMaxFieldWidth = 256;

// The defaults are what a plain %1 uses: a text without padding, where precision -1 means no
// limit.
struct InsertFormat
{
    std::string flags;
    int width = 0;
    int precision = -1;
    char conversion = 's';
};

// Parses a printf conversion such as "#x", "-10s", "08lu" or "I64d".
bool ParseInsertFormat(const std::u16string& text, InsertFormat& format)
{
    // The parts are read in printf order. "08lu" gives flag 0, width 8, a skipped l and conversion
    // u; the flag loop has to run first, or the leading zero would be lost in the width.
    size_t i = 0;
    while (i < text.size() && std::u16string(u"-+ #0").find(text[i]) != std::u16string::npos)
        format.flags += char(text[i++]);
    auto number = [&](int& value)
    {
        value = 0;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        {
            value = value * 10 + int(text[i++] - u'0');
            // Cutting after every digit also keeps a long run of digits from overflowing the int.
            if (value > kMaxFieldWidth)
                value = kMaxFieldWidth;
        }
    };
    number(format.width);
    if (i < text.size() && text[i] == u'.')
    {
        ++i;
        // The parser starts from 0, so a dot without digits means precision 0, not the -1 of no
        // precision.
        number(format.precision);
    }
    // Size prefixes change nothing: numbers are 64-bit, texts UTF-16.
    while (i < text.size() && std::u16string(u"hlLwIqjzt3264").find(text[i]) != std::u16string::npos)
        ++i;
    // Exactly one character must be left, so an empty format and trailing characters are both
    // refused.
    if (i + 1 != text.size())
        return false;
    const char16_t conversion = text[i];
    if (std::u16string(u"diouxXcsS").find(conversion) == std::u16string::npos)
        return false;
    format.conversion = conversion == u'S' ? 's' : char(conversion);
    return true;
}

// Pads texts and characters with spaces only, so a 0 flag has no effect on them; numbers get their
// padding from snprintf.
void AppendPadded(StdWString& out, const StdWString& field, const InsertFormat& format)
{
    const size_t width = size_t(format.width);
    const bool left = format.flags.find('-') != std::string::npos;
    if (!left && field.size() < width)
        out.append(width - field.size(), u' ');
    out += field;
    if (left && field.size() < width)
        out.append(width - field.size(), u' ');
}

bool AppendInsert(StdWString& out, const InsertFormat& format, const SystemMessageInsert& insert)
{
    if (format.conversion == 's')
    {
        if (!insert.IsText())
            return false;
        StdWString field(insert.GetText());
        if (format.precision >= 0 && field.size() > size_t(format.precision))
            field.resize(size_t(format.precision));
        AppendPadded(out, field, format);
        return true;
    }
    if (insert.IsText())
        return false;
    if (format.conversion == 'c')
    {
        AppendPadded(out, StdWString(1, char16_t(insert.GetNumber())), format);
        return true;
    }
    // Rebuilds the format for a 64-bit argument: "#x" becomes "%#llx", and 255 prints as 0xff.
    // Only parsed flags, cut numbers and a known conversion go in, so it takes exactly one
    // argument.
    std::string spec = "%" + format.flags;
    if (format.width)
        spec += std::to_string(format.width);
    if (format.precision >= 0)
        spec += "." + std::to_string(format.precision);
    spec += "ll";
    spec += format.conversion;
    // Width and precision are each at most 256, so a number with its sign or prefix fits.
    char text[2 * kMaxFieldWidth + 32];
    const bool isSigned = format.conversion == 'd' || format.conversion == 'i';
    int length = isSigned ? snprintf(text, sizeof(text), spec.c_str(), (long long)insert.GetNumber())
                          : snprintf(text, sizeof(text), spec.c_str(), (unsigned long long)insert.GetNumber());
    if (length < 0)
        return false;
    for (int i = 0; i < length && size_t(i) < sizeof(text) - 1; ++i)
        out += char16_t(text[i]);
    return true;
}
} // namespace

StdWString FormatSystemMessage(const char16_t* messageTemplate, std::initializer_list<SystemMessageInsert> inserts)
{
    StdWString out;
    const char16_t* p = messageTemplate ? messageTemplate : u"";
    while (*p)
    {
        if (*p != u'%')
        {
            out += *p++;
            continue;
        }
        // A lone percent sign at the end of the template is dropped.
        const char16_t c = *++p;
        if (c == 0)
            break;
        if (c >= u'1' && c <= u'9')
        {
            size_t number = size_t(c - u'0');
            ++p;
            // At most two digits are taken: "%123" is insert 12 followed by a 3.
            if (*p >= u'0' && *p <= u'9')
                number = number * 10 + size_t(*p++ - u'0');
            InsertFormat format;
            if (*p == u'!')
            {
                const char16_t* close = p + 1;
                while (*close && *close != u'!')
                    ++close;
                if (!*close || !ParseInsertFormat(std::u16string(p + 1, close), format))
                    return StdWString();
                p = close + 1;
            }
            // Inserts count from 1, so the range is checked before the index is lowered.
            if (number > inserts.size() || !AppendInsert(out, format, inserts.begin()[number - 1]))
                return StdWString();
            continue;
        }
        ++p;
        switch (c)
        {
        case u'0':
            return out;
        case u'n':
            out += u"\r\n";
            break;
        case u'r':
            out += u'\r';
            break;
        case u't':
            out += u'\t';
            break;
        default: // "%%", "% ", "%.", "%!" and any other character stand for themselves
            out += c;
            break;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Error texts

namespace
{
String WideToUtf8(const StdWString& text)
{
    String out(kMemString);
    // Four bytes per unit is more than UTF-8 needs; the second Resize cuts the text to the bytes
    // written.
    if (text.empty() || !out.Resize(text.size() * 4))
        return String();
    const size_t bytes =
        ConvertUTF16toUTF8Buffer(reinterpret_cast<const uint16_t*>(text.data()), text.size(), out.GetMutableData());
    out.Resize(bytes);
    return out;
}
} // namespace

String GetSystemErrorText(int code)
{
    // Returns null for a number the C library does not know.
    const char* description = strerrordesc_np(code);
    return String(description ? description : "");
}

String DescribeSystemError(int code)
{
    StdWString text;
    const String description = GetSystemErrorText(code);
    Utf8ToStdWString(description.CStr(), description.Length(), text);
    // The cast keeps a negative code at 32 bits: -1 prints as 0xffffffff, where a signed insert
    // would be widened to sixteen digits. Code 2 gives "Operation has failed with error 0x2: No
    // such file or directory".
    return WideToUtf8(
        FormatSystemMessage(u"Operation has failed with error %1!#x!: %2!s!", {unsigned(code), text.c_str()}));
}

String WinErrorToString(int code)
{
    String text = GetSystemErrorText(code);
    if (!text.Empty())
        return text;
    char unknown[100];
    FormatToBuffer(unknown, sizeof(unknown), "Unknown error [%i]", code);
    return String(unknown);
}
