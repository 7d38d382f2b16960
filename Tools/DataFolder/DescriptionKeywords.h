#pragma once

// The words of the description language, one row each: the statements that
// begin a line and the object words of an "object" line. The reader
// dispatches through these tables, "sorvi-compose --help" prints them, and
// docs/description-language.md documents each row (a test holds the two
// lists equal).
#include <span>
#include <string>
#include <vector>

#include "Tools/DataFolder/DataFolderComposer.h"

namespace DataFolderParsing
{
// What a statement reads into: the description so far, the folder the
// description file is in (assemblies are named relative to it) and the line.
struct StatementContext
{
    DataFolderDescription& description;
    const std::string& baseFolder;
    int line = 0;
};

struct DescriptionStatement
{
    const char* word;
    const char* arguments; // the argument shape, as the help shows it
    const char* sets;      // what in the data folder it sets
    const char* help;      // one line
    // Reads the whole line (words[0] is the statement); a fault goes into the
    // complaint.
    void (*read)(const std::vector<std::string>& words, StatementContext& context, std::string& complaint);
};

struct ObjectWord
{
    const char* word;
    const char* arguments;
    const char* sets;
    const char* help;
    // Reads the word at `at` and its values, leaving at on the last word
    // read; false with the error.
    bool (*read)(const std::vector<std::string>& words, size_t& at, ComposedObject& object, std::string& error);
};

std::span<const DescriptionStatement> DescriptionStatements();
std::span<const ObjectWord> ObjectWords();
const DescriptionStatement* FindDescriptionStatement(const std::string& word);
const ObjectWord* FindObjectWord(const std::string& word);

// Every statement and then every object word, one line each, for --help.
std::string DescriptionLanguageHelp();
} // namespace DataFolderParsing
