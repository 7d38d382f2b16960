#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Tests that need a second process run this test program again in a helper
// role: "<program> --sorvi-shell-helper <role> <arguments...>". TestMain
// sends such a run to RunShellTestHelper instead of the tests.
constexpr char kShellHelperOption[] = "--sorvi-shell-helper";
int RunShellTestHelper(int argc, char** argv);

// The running test program.
std::string GetTestProgramPath();

// A helper process with its standard input and output connected to pipes.
class HelperProcess
{
public:
    HelperProcess() = default;
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Starts program with kShellHelperOption, the role and the arguments;
    // extra environment entries ("NAME=value") are added to the test's own.
    bool Start(const std::string& program, const std::string& role, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment = {});
    // The next line of the helper's output without its line feed; false at
    // the end of the output.
    bool ReadLine(std::string& line);
    // Everything the helper writes until it closes its output.
    std::string ReadAll();
    // Closes the helper's standard input (its signal to finish).
    void CloseInput();
    // Waits for the end; the raw wait status.
    int Wait();

private:
    pid_t m_Pid = -1;
    int m_Input = -1;
    int m_Output = -1;
    std::string m_Pending;
    bool m_Ended = false;
};

// A fresh folder below the temporary folder, removed with everything in it.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

// Sets (or, with null, removes) an environment variable for its lifetime.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_Name;
    std::string m_Saved;
    bool m_Had;
};

// Whether text has the shape: "%d" stands for a decimal digit, "%X" and "%x"
// for an upper- and a lower-case hex digit, "%+" for one or more further
// characters of any kind, "%%" for '%'; everything else for itself.
bool HasShape(const char* text, const char* shape);
inline bool HasShape(const std::string& text, const char* shape)
{
    return HasShape(text.c_str(), shape);
}

// The process's command line for a test: "SorviPlayer" and the options,
// kept alive for the command-line store; emptied again at the end.
class TestCommandLine
{
public:
    TestCommandLine() = default;
    ~TestCommandLine();
    TestCommandLine(const TestCommandLine&) = delete;
    TestCommandLine& operator=(const TestCommandLine&) = delete;
    void Set(const std::vector<std::string>& options);

private:
    std::vector<std::string> m_Arguments;
    std::vector<const char*> m_Pointers;
};

std::string ReadFileText(const std::string& path);
std::vector<std::string> ListFolder(const std::string& path);
