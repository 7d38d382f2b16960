#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"

// OpenGL tests that need a real driver run in a child process: the test
// program runs again with a gtest filter selecting one scenario test, which
// reads what to do from the environment and prints "@@ key=value" lines.
// The driver's start-up options (Mesa's version overrides, the window
// system) are environment variables read once per process, so each case gets
// a fresh one.
struct GLChildResult
{
    int exitCode = -1;
    std::string output;
    std::map<std::string, std::string> values;

    bool Has(const std::string& key) const { return values.count(key) != 0; }
    std::string Get(const std::string& key) const
    {
        auto found = values.find(key);
        return found != values.end() ? found->second : std::string();
    }
    int GetInt(const std::string& key) const { return std::stoi(Get(key).empty() ? "-999" : Get(key)); }
};

// Runs the test named filter of this program with the extra environment
// entries ("NAME=value").
GLChildResult RunGLChildTest(const std::string& filter, const std::vector<std::string>& environment);

// Sets the child's command line to "player" and the words of SORVI_GL_ARGS.
void SetupGLChildCommandLine();

// Prints one result line of a child scenario.
void ReportGLChildValue(const char* key, const std::string& value);
void ReportGLChildValue(const char* key, long long value);
