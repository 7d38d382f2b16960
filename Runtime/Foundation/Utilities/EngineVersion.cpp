/*
 * Turns version text into five numbers and orders two versions by comparing them. Parse drives a
 * small cursor-based parser whose steps each consume one piece of the text, so the order of the
 * calls is the order of the text. A step that starts at the end of the text succeeds, which lets
 * short versions through, while an unexpected character is logged and stops the parse.
 */
#include "Runtime/Foundation/Utilities/EngineVersion.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

#include <cstdio>

namespace
{
void ReportParseError(const char* expected, char got)
{
    char message[160];
    std::snprintf(message, sizeof(message), "Invalid version provided - %s or end of string expected, got %c", expected,
                  got);
    ErrorString(message);
}

class VersionParser
{
public:
    explicit VersionParser(const char* text) : m_Cursor(text) {}

    // Consecutive digits; no digit is accepted only at the end of the text.
    // A value beyond the 32-bit signed range is an error too; the field then
    // stays 0.
    bool Number(int32_t& field)
    {
        if (!IsDigit(*m_Cursor))
        {
            if (*m_Cursor == '\0')
                return true;
            ReportParseError("number digit(0 - 9)", *m_Cursor);
            return false;
        }
        // 64 bits leave room for the step past the limit: value is at most 2147483647 before it is
        // multiplied by 10, so the range check sees the true result.
        int64_t value = 0;
        for (; IsDigit(*m_Cursor); ++m_Cursor)
        {
            value = value * 10 + (*m_Cursor - '0');
            if (value > INT32_MAX)
            {
                // Earlier digits have already been stored in the field, so the partial number must
                // be wiped.
                field = 0;
                ReportParseError("number in range (0 - 2147483647)", *m_Cursor);
                return false;
            }
            field = static_cast<int32_t>(value);
        }
        return true;
    }

    bool Separator()
    {
        if (*m_Cursor == '.')
        {
            ++m_Cursor;
            return true;
        }
        if (*m_Cursor == '\0')
            return true;
        ReportParseError("separator (.)", *m_Cursor);
        return false;
    }

    bool ReleaseType(int32_t& field)
    {
        switch (ToLowerAscii(*m_Cursor))
        {
        case '\0':
            field = EngineVersion::kFinal;
            return true;
        case 'a':
            field = EngineVersion::kAlpha;
            break;
        case 'b':
            field = EngineVersion::kBeta;
            break;
        case 'f':
            field = EngineVersion::kFinal;
            break;
        case 'p':
            field = EngineVersion::kPatch;
            break;
        case 'x':
            field = EngineVersion::kExperimental;
            break;
        default:
            ReportParseError("release type(a|b|f|p|x)", *m_Cursor);
            return false;
        }
        ++m_Cursor;
        return true;
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    const char* m_Cursor;
};
} // namespace

bool EngineVersion::Parse(const char* text)
{
    *this = EngineVersion();
    if (text == nullptr)
        text = "";
    VersionParser p(text);
    // The chain stops at the first step that fails. "5.6" runs out after the minor number; the
    // remaining steps succeed at the end of the text and the result is 5, 6, 0, kFinal, 0.
    if (!p.Number(m_Major) || !p.Separator() || !p.Number(m_Minor) || !p.Separator() || !p.Number(m_Patch) ||
        !p.ReleaseType(m_ReleaseType))
        return false;
    // Whatever follows the x is left unread.
    if (m_ReleaseType == kExperimental)
        return true;
    return p.Number(m_ReleaseNumber);
}

bool EngineVersion::IsLess(const EngineVersion& other) const
{
    // Most significant field first: 5.6.0b4 gives {5, 6, 0, 1, 4} and 5.6.0f1 gives {5, 6, 0, 2,
    // 1}, so index 3 decides and the beta is less.
    const int32_t a[5] = {m_Major, m_Minor, m_Patch, m_ReleaseType, m_ReleaseNumber};
    const int32_t b[5] = {other.m_Major, other.m_Minor, other.m_Patch, other.m_ReleaseType, other.m_ReleaseNumber};
    for (int i = 0; i < 5; ++i)
        if (a[i] != b[i])
            return a[i] < b[i];
    return false;
}
