#pragma once

#include <string>

#include "Runtime/Foundation/CommandLine/CommandLine.h"

// The player's usage text, generated from CommandLineOptions.def: the
// options by group, each "-name values" with its one help line.

enum class CommandLineOptionGroup
{
    kData,
    kGraphics,
    kScreen,
    kBatch,
    kAudio,
    kVR,
    kCluster,
    kCrashes,
    kHelp
};

struct CommandLineOptionRow
{
    CommandLineOption option;
    const char* name;
    CommandLineOptionGroup group;
    const char* values; // "" for an option without values
    const char* help;
};

// Every row of the table, in its order.
const CommandLineOptionRow* GetCommandLineOptionRows(size_t& count);

// The whole usage text, program being the executable's name.
std::string FormatCommandLineHelp(const char* program);
