/*
 * Gives the shell's tests helper processes with piped input and output, folders and settings that
 * are undone at scope end, and small readers for files and text shapes. A helper is started with a
 * role, read through its output pipe, can be told to finish by closing its input, and is then
 * waited for. Environment and command line belong to the whole process, so the types that change
 * them put them back or clear them when destroyed.
 */
#include "Runtime/Shell/Tests/ShellTestProcesses.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Foundation/CommandLine/CommandLine.h"

extern char** environ;

namespace
{
void RemoveTree(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a link to a folder is removed itself and the folder it
    // points to is left alone.
    if (lstat(path.c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode))
    {
        // rmdir takes only empty folders, so the contents go first.
        for (const std::string& name : ListFolder(path))
            RemoveTree(path + "/" + name);
        rmdir(path.c_str());
    }
    else
        unlink(path.c_str());
}
} // namespace

std::string GetTestProgramPath()
{
    char path[4096];
    // readlink adds no end mark, so the length it returns bounds the text. A failure gives an
    // empty path.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

HelperProcess::~HelperProcess()
{
    CloseInput();
    if (m_Pid > 0 && !m_Ended)
    {
        // Waiting after the kill collects the child, which would otherwise stay as a zombie.
        kill(m_Pid, SIGKILL);
        Wait();
    }
    if (m_Output >= 0)
        close(m_Output);
}

bool HelperProcess::Start(const std::string& program, const std::string& role,
                          const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    int input[2], output[2];
    // Close-on-exec keeps the parent's pipe ends out of the child. With a copy of the write end of
    // its own input, the child would never see that input close.
    if (pipe2(input, O_CLOEXEC) != 0)
        return false;
    if (pipe2(output, O_CLOEXEC) != 0)
    {
        close(input[0]);
        close(input[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);

    // The helper finds its role in argv[2] and the first extra argument in argv[3]. The list is
    // complete before pointers into it are taken, as growing it would move the strings.
    std::vector<std::string> words = {program, kShellHelperOption, role};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The given variables come before the inherited ones, so a look-up that takes the first match
    // sees the test's value.
    std::vector<std::string> variables(environment);
    for (char** entry = environ; *entry; ++entry)
        variables.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const int error = posix_spawn(&m_Pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop the child's ends: while it held the write end of the output, reading
    // would never reach the end.
    close(input[0]);
    close(output[1]);
    m_Input = input[1];
    m_Output = output[0];
    // posix_spawn returns the error itself. The pid is reset so the destructor neither kills nor
    // waits, and the destructor closes the output end.
    if (error != 0)
    {
        m_Pid = -1;
        CloseInput();
        return false;
    }
    return true;
}

bool HelperProcess::ReadLine(std::string& line)
{
    for (;;)
    {
        // A read can bring more than one line: from "ready\nacti" this returns "ready" and keeps
        // "acti" for the next call.
        const size_t end = m_Pending.find('\n');
        if (end != std::string::npos)
        {
            line = m_Pending.substr(0, end);
            m_Pending.erase(0, end + 1);
            return true;
        }
        char chunk[4096];
        const ssize_t n = read(m_Output, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // At the end or on an error the last piece without a line break still counts as a
            // line; false means nothing was left.
            line = m_Pending;
            m_Pending.clear();
            return !line.empty();
        }
        m_Pending.append(chunk, size_t(n));
    }
}

std::string HelperProcess::ReadAll()
{
    std::string text;
    // Starts with what ReadLine read too far, so no output is lost between the two.
    text.swap(m_Pending);
    char chunk[4096];
    for (;;)
    {
        const ssize_t n = read(m_Output, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(chunk, size_t(n));
    }
}

void HelperProcess::CloseInput()
{
    if (m_Input >= 0)
        close(m_Input);
    // Makes a second call harmless, which the destructor relies on.
    m_Input = -1;
}

int HelperProcess::Wait()
{
    // The result is the raw waitpid status, to be taken apart with WIFEXITED and the like, or -1
    // when no process was started.
    int status = -1;
    if (m_Pid > 0)
    {
        while (waitpid(m_Pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        m_Ended = true;
    }
    return status;
}

TemporaryFolder::TemporaryFolder()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/sorvi-shell-XXXXXX";
    // mkdtemp fills in the X characters in place. On failure m_Path stays empty and the destructor
    // removes nothing.
    if (mkdtemp(pattern.data()))
        m_Path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    if (!m_Path.empty())
        RemoveTree(m_Path);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : m_Name(name)
{
    const char* saved = getenv(name);
    // Keeps an unset variable apart from an empty one, so the destructor restores the right state.
    m_Had = saved != nullptr;
    m_Saved = saved ? saved : "";
    value ? setenv(name, value, 1) : unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    m_Had ? setenv(m_Name.c_str(), m_Saved.c_str(), 1) : unsetenv(m_Name.c_str());
}

// Matches the whole text: %d takes one digit, %X and %x one upper- or lower-case hex digit, %+ one
// or more characters of any kind and %% a percent sign. "a%d" matches "a7" but not "a77".
bool HasShape(const char* text, const char* shape)
{
    for (; *shape; ++shape, ++text)
    {
        if (*shape != '%' || shape[1] == '%')
        {
            // For "%%" this steps onto the second sign, which is then compared like any plain
            // character.
            shape += *shape == '%' ? 1 : 0;
            if (*text != *shape)
                return false;
            continue;
        }
        const char kind = *++shape;
        const unsigned char c = static_cast<unsigned char>(*text);
        // Tries the shortest run first and tests the rest of the shape at each end: "%+b" on "ab"
        // gives "a" to the run and matches "b". An empty text fails at once.
        if (kind == '+')
        {
            // One character or more, then the rest of the shape.
            for (const char* end = text + 1; *(end - 1); ++end)
            {
                if (HasShape(end, shape + 1))
                    return true;
            }
            return false;
        }
        // The check below also fails when the text has ended, so the walk does not go past its end
        // mark.
        const bool digit = c >= '0' && c <= '9';
        if ((kind == 'd' && !digit) || (kind == 'X' && !digit && !(c >= 'A' && c <= 'F')) ||
            (kind == 'x' && !digit && !(c >= 'a' && c <= 'f')) || !c)
            return false;
    }
    return *text == '\0';
}

std::string ReadFileText(const std::string& path)
{
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    // A file that cannot be opened reads the same as an empty one.
    if (!file)
        return text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0)
        text.append(chunk, n);
    fclose(file);
    return text;
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(path.c_str()))
    {
        while (const dirent* entry = readdir(folder))
        {
            // RemoveTree walks into every name listed here, so "." and ".." would send it round in
            // circles or out of the folder.
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        }
        closedir(folder);
    }
    // readdir gives no fixed order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

TestCommandLine::~TestCommandLine()
{
    SetupCommandLine(0, nullptr);
}

void TestCommandLine::Set(const std::vector<std::string>& options)
{
    m_Arguments = {"SorviPlayer"};
    m_Arguments.insert(m_Arguments.end(), options.begin(), options.end());
    // Pointers are collected only once m_Arguments is complete. Both lists are members, so the
    // pointers stay valid after Set returns, until the next Set.
    m_Pointers.clear();
    for (const std::string& argument : m_Arguments)
        m_Pointers.push_back(argument.c_str());
    SetupCommandLine(static_cast<int>(m_Pointers.size()), m_Pointers.data());
}
