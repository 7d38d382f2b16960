/*
 * Runs a chosen gtest filter in a child process of the same executable and brings back its exit
 * code, output and reported values. RunGLChildTest starts the child through Spawn, reads a pipe
 * until it closes, waits for the exit, then picks the "@@ key=value" lines out of the text. Inside
 * the child, SetupGLChildCommandLine builds the command line from an environment variable and
 * ReportGLChildValue prints those lines.
 */
#include "Runtime/GfxDevice/opengles/Tests/GLTestProcess.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace
{
std::string ProgramPath()
{
    char path[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

int Spawn(const std::vector<std::string>& words, const std::vector<std::string>& environment, int outputFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0)
    {
        // The duplicates lose close-on-exec, so the child keeps its output although the pipe ends
        // themselves are O_CLOEXEC.
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
    }
    else
    {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<std::string> owned(words);
    std::vector<char*> argv;
    for (std::string& word : owned)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The child's own entries win over inherited ones of the same name.
    std::vector<std::string> variables(environment);
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string inherited(*entry);
        const std::string name = inherited.substr(0, inherited.find('='));
        bool overridden = false;
        for (const std::string& own : environment)
            overridden = overridden || own.compare(0, name.size() + 1, name + "=") == 0;
        if (!overridden)
            variables.push_back(inherited);
    }
    // Pointers are taken only once the list is complete, since growing it could move the strings.
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}
} // namespace

GLChildResult RunGLChildTest(const std::string& filter, const std::vector<std::string>& environment)
{
    GLChildResult result;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    std::vector<std::string> variables(environment);
    // The driver keeps allocations for the life of the process.
    variables.push_back("ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1");
    const int pid =
        Spawn({ProgramPath(), "--gtest_filter=" + filter, "--gtest_also_run_disabled_tests"}, variables, pipeFds[1]);
    // The parent's write end must go first, or the read loop would never see the end of the
    // output.
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
        result.output.append(buffer, size_t(got));
    close(pipeFds[0]);
    int status = 0;
    // A child that failed to start or died from a signal leaves exitCode at its initial value.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.compare(0, 3, "@@ ") != 0)
            continue;
        // For "@@ size=3" the first "=" is at 7, so the key is the 4 characters from 3, "size",
        // and the value "3". A value may contain "=" itself.
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            result.values[line.substr(3, equals - 3)] = line.substr(equals + 1);
    }
    return result;
}

void ReportGLChildValue(const char* key, const std::string& value)
{
    printf("@@ %s=%s\n", key, value.c_str());
    // Output to a pipe is buffered, so without the flush a later crash would lose the value.
    fflush(stdout);
}

void SetupGLChildCommandLine()
{
    // Static, so the pointers passed on stay valid after the return.
    static std::vector<std::string> words;
    static std::vector<const char*> argv;
    words = {"player"};
    argv.clear();
    const char* text = getenv("SORVI_GL_ARGS");
    std::istringstream arguments(text != nullptr ? text : "");
    for (std::string word; arguments >> word;)
        words.push_back(word);
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    SetupCommandLine(int(argv.size()), argv.data());
}

void ReportGLChildValue(const char* key, long long value)
{
    ReportGLChildValue(key, std::to_string(value));
}
