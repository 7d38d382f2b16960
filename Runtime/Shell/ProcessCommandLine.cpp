/*
 * Builds the process's argument list in one of two ways: by cutting a single text in place, or by
 * reading the NUL-separated list the kernel keeps for the process and handing it to
 * SetupCommandLine. Both put an empty string at index 0, so the program name lands at index 1.
 */
#include "Runtime/Shell/ProcessCommandLine.h"

#include <cstring>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Shell/SystemInfo.h"

namespace
{
bool IsCommandLineSpace(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// Kept until the process ends: the command-line queries point into them.
String* s_CommandLineText = nullptr;
std::vector<const char*>* s_Arguments = nullptr;
} // namespace

void SplitCommandLine(char* text, std::vector<const char*>& arguments)
{
    arguments.clear();
    arguments.push_back("");
    bool first = true;
    char* p = text;
    while (p && *p)
    {
        while (IsCommandLineSpace(*p))
            ++p;
        if (!*p)
            break;
        bool quoted = false;
        if (*p == '"')
        {
            quoted = true;
            ++p;
            if (!*p)
                break;
        }
        const bool wasQuoted = quoted;
        char* start = p;
        while (*p)
        {
            // Only in the program name does a closing quote end the quoting without ending the
            // argument: "a b"c becomes a bc.
            if (first && quoted && *p == '"')
            {
                memmove(p, p + 1, strlen(p + 1) + 1);
                quoted = false;
                continue;
            }
            if (IsCommandLineSpace(*p) && (!quoted || (p > start && p[-1] == '"')))
                break;
            // An escaped quote does not close the argument, and its backslash stays in the text.
            if (quoted && !first && p[0] == '\\' && p[1] == '"')
            {
                p += 2;
                continue;
            }
            ++p;
        }
        char* end = p;
        if (end != start)
        {
            // A quoted argument loses its closing quote. Otherwise the separator becomes the
            // terminator, and p steps over it because the outer loop stops at a NUL.
            if (wasQuoted && quoted)
                end[-1] = '\0';
            else if (*end)
                *end = '\0', ++p;
            arguments.push_back(start);
        }
        first = false;
    }
}

bool ReadProcessCommandLine()
{
    const String text = ReadSystemFile("/proc/self/cmdline", size_t(-1));
    if (!s_CommandLineText)
    {
        s_CommandLineText = new String(kMemString);
        s_Arguments = new std::vector<const char*>();
    }
    *s_CommandLineText = text;
    s_Arguments->assign(1, "");
    const char* data = s_CommandLineText->CStr();
    // Stepping by length plus one keeps empty arguments as entries of their own.
    for (size_t at = 0; at < s_CommandLineText->Length(); at += strlen(data + at) + 1)
        s_Arguments->push_back(data + at);
    SetupCommandLine(int(s_Arguments->size()), s_Arguments->data());
    return !text.Empty();
}
