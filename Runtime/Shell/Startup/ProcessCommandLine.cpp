/*
 * Turns a command line into the argument list that the command-line queries read. SplitCommandLine
 * cuts one writable text in place, while ReadProcessCommandLine copies arguments that are already
 * separate and passes them to SetupCommandLine. Both put an empty string at index 0, so the
 * program path sits at index 1 and the options follow.
 */
#include "Runtime/Shell/Startup/ProcessCommandLine.h"

#include <cstring>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"

namespace
{
bool IsCommandLineSpace(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// Kept until the process ends: the command-line queries point into them.
std::vector<String>* s_ArgumentTexts = nullptr;
// Holds pointers into the strings of s_ArgumentTexts, so the two are rebuilt together.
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
            if (first && quoted && *p == '"')
            {
                // The move takes the terminator along. The next character slides into p, so p must
                // not advance or that character would go unchecked.
                memmove(p, p + 1, strlen(p + 1) + 1);
                quoted = false;
                continue;
            }
            // In a later token "a b" the space after a does not end it, but the space after the
            // closing quote does. The test p > start keeps the opening quote from counting as the
            // closing one when the quoted text begins with a space.
            if (IsCommandLineSpace(*p) && (!quoted || (p > start && p[-1] == '"')))
                break;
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
            if (wasQuoted && quoted)
                end[-1] = '\0';
            else if (*end)
                *end = '\0', ++p;
            arguments.push_back(start);
        }
        first = false;
    }
}

bool ReadProcessCommandLine(int argc, const char* const* argv)
{
    if (!s_ArgumentTexts)
    {
        s_ArgumentTexts = new std::vector<String>();
        s_Arguments = new std::vector<const char*>();
    }
    s_ArgumentTexts->clear();
    for (int i = 0; argv != nullptr && i < argc && argv[i] != nullptr; ++i)
        s_ArgumentTexts->emplace_back(argv[i], kMemString);
    s_Arguments->assign(1, "");
    // Pointers are taken only after the last string is added, since a growing vector relocates its
    // elements. Arguments game and -x give three entries: the empty string, game, -x.
    for (const String& argument : *s_ArgumentTexts)
        s_Arguments->push_back(argument.CStr());
    SetupCommandLine(int(s_Arguments->size()), s_Arguments->data());
    return !s_ArgumentTexts->empty();
}
