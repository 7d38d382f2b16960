/*
 * Builds the usage text from the same option table that gives the command line its names, so a new
 * row shows up in both. The table is expanded at compile time into kRows, which
 * GetCommandLineOptionRows hands out as it is. FormatCommandLineHelp walks it once, adding a
 * heading where the group changes and padding each option to the help column.
 */
#include "Runtime/Foundation/CommandLine/CommandLineHelp.h"

#include <algorithm>

namespace
{
using enum CommandLineOptionGroup;

constexpr CommandLineOptionRow kRows[] = {
#define COMMAND_LINE_OPTION(identifier, name, group, values, help)                                                     \
    {CommandLineOption::identifier, name, group, values, help},
#include "Runtime/Foundation/CommandLine/CommandLineOptions.def"
#undef COMMAND_LINE_OPTION
};

const char* GroupTitle(CommandLineOptionGroup group)
{
    switch (group)
    {
    case kData:
        return "Data and logs";
    case kGraphics:
        return "Graphics devices";
    case kScreen:
        return "Screen and window";
    case kBatch:
        return "Batch and headless runs";
    case kAudio:
        return "Audio";
    case kVR:
        return "VR";
    case kCluster:
        return "Cluster rendering";
    case kCrashes:
        return "Crashes and debugging";
    case kHelp:
        return "Help";
    }
    return "";
}

// The column the help lines start in; an option whose name and values are
// wider puts its help after two spaces.
constexpr size_t kHelpColumn = 32;
} // namespace

const CommandLineOptionRow* GetCommandLineOptionRows(size_t& count)
{
    count = sizeof(kRows) / sizeof(kRows[0]);
    return kRows;
}

std::string FormatCommandLineHelp(const char* program)
{
    std::string text = std::string("Usage: ") + program + " [options]\n" +
                       "Plays the game in \"<executable name>_Data\" next to the executable.\n";
    bool first = true;
    CommandLineOptionGroup current = kData;
    for (const CommandLineOptionRow& row : kRows)
    {
        // The first row needs its own test because current starts as kData and would hide the
        // heading of a first row in that group. Rows of one group must be adjacent in the table,
        // or their heading is printed again.
        if (first || row.group != current)
            text += std::string("\n") + GroupTitle(row.group) + ":\n";
        first = false;
        current = row.group;
        std::string head = std::string("  -") + row.name;
        if (row.values[0] != '\0')
            head += std::string(" ") + row.values;
        // A head of 8 characters, such as "  -width", gets 24 spaces; one of 31 gets 2, as 31 + 2
        // is past the column.
        head.append(head.size() + 2 <= kHelpColumn ? kHelpColumn - head.size() : 2, ' ');
        text += head + row.help + "\n";
    }
    return text;
}
