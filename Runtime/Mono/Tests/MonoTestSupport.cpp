/*
 * Prepares what the script tests run on: a temporary data folder with the managed assemblies, the
 * system's Mono started for that folder, and a manager that has loaded the assemblies.
 * GetMonoTestRuntime does these steps in that order on its first call and hands out the same
 * result afterwards. RunChild stands apart from this and runs the program again as a separate
 * process, collecting its output and exit code.
 */
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Mono/Scripts/MonoLoader.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Tools/Testing/TestApplicationFolders.h"

namespace
{
// Kept at file level because the folder seam takes a plain function, which can carry no state of
// its own.
std::string s_DataFolder;

String DataFolderPath()
{
    return String(s_DataFolder.c_str());
}

// The temporary folders this process made, removed when it ends (ctest runs
// each test in a process of its own; the shared runtime's folder lives as
// long as the runtime).
class MadeFolders
{
public:
    // Removal uses the error-code form, which reports failure without throwing. An exception
    // leaving a destructor would end the process.
    ~MadeFolders()
    {
        for (const std::string& folder : m_Folders)
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
    void Add(const std::string& folder)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Folders.push_back(folder);
    }

private:
    std::mutex m_Lock;
    std::vector<std::string> m_Folders;
};

// Built on first use and destroyed at normal process exit, which is when the folders go.
MadeFolders& GetMadeFolders()
{
    static MadeFolders folders;
    return folders;
}

// Reads until the other side has closed every write end (0) or a read fails (negative).
std::string ReadAll(int fd)
{
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0)
        output.append(buffer, static_cast<size_t>(n));
    return output;
}
} // namespace

ChildResult RunChild(const std::string& role, const std::vector<std::string>& arguments)
{
    ChildResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return result;
    const pid_t pid = fork();
    if (pid == 0)
    {
        // Both output streams go to the one pipe, so messages and errors arrive in the order in
        // which they were written to it.
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // The first string is only the program name the child sees; the option and the role follow
        // as arguments 1 and 2. The pointers in argv refer to these strings, so args must not
        // change after this.
        std::vector<std::string> args = {"/proc/self/exe", kMonoChildOption, role};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        // Reached only when execv failed. _exit skips the static destructors, which in this copy
        // of the process would delete the parent's temporary folders.
        _exit(127);
    }
    // The parent must close its own write end, or the read below would never see the end of the
    // output.
    close(pipeFds[1]);
    // Reading comes before waiting: a child with more output than the pipe holds would block on
    // writing while the parent waited for it to end.
    result.output = ReadAll(pipeFds[0]);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // An ended child gives its own code, a killed one 128 plus the signal: signal 11 becomes 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string MakeDataFolder(const std::vector<DataFile>& managedFiles)
{
    const char* temp = getenv("TMPDIR");
    std::string pattern = std::string(temp != nullptr ? temp : "/tmp") + "/sorvi-mono-XXXXXX";
    // mkdtemp writes the final name into pattern and returns a pointer to it, so made is valid
    // only as long as pattern is.
    char* made = mkdtemp(pattern.data());
    if (made == nullptr)
        return std::string();
    // The outer folder is recorded, not Game_Data, so that removal takes everything below it.
    GetMadeFolders().Add(made);
    const std::string folder = std::string(made) + "/Game_Data";
    const std::string managed = folder + "/Managed";
    CreateDirectoryRecursive(String(managed.c_str()));
    CreateDirectoryRecursive(String((folder + "/Mono").c_str()));
    for (const DataFile& file : managedFiles)
    {
        std::string bytes = file.bytes;
        if (!file.sourcePath.empty())
        {
            std::ifstream in(file.sourcePath, std::ios::binary);
            std::stringstream content;
            content << in.rdbuf();
            bytes = content.str();
        }
        std::ofstream out(managed + "/" + file.name, std::ios::binary);
        out << bytes;
    }
    return folder;
}

DataFile EngineAssembly()
{
    return {"SorviEngine.dll", SORVI_TEST_ENGINE_DLL, ""};
}

// The content is the same Game.dll fixture under whatever name is asked for.
DataFile GameAssembly(const char* name)
{
    return {name, std::string(SORVI_TEST_FIXTURE_DIR) + "/Game.dll", ""};
}

void UseDataFolder(const std::string& folder)
{
    s_DataFolder = folder;
    // The test runtime's data folder, for the rest of the program.
    static TestApplicationFolders s_Folders;
    // The function reads s_DataFolder when called, so a later UseDataFolder takes effect without
    // another object.
    s_Folders.dataFolderPath = &DataFolderPath;
    ApplicationFolderSeam().Install(&s_Folders);
    SetCurrentDirectory(String(folder.c_str()));
}

bool StartMono(const std::string& dataFolder)
{
    // The data folder has to be set before the paths are asked for, since they are worked out
    // after it.
    UseDataFolder(dataFolder);
    String library, runtimeFolder;
    GetMonoPaths(library, runtimeFolder);
    return LoadMono(GetMonoSearchPaths(runtimeFolder), GetMonoConfigFolder(runtimeFolder), library, nullptr, 0);
}

MonoManager* CreateMonoManager(const std::vector<String>& names, int* result)
{
    MonoManager* manager = Object::Produce<MonoManager>();
    // The manager goes into its slot before the reload, so code that looks it up there while
    // assemblies load finds it.
    GlobalManagerSlots::SetManager(kMonoManagerSlot, manager);
    manager->SetAssemblyNames(names);
    const int reload = manager->ReloadAllAssemblies();
    if (result != nullptr)
        *result = reload;
    return manager;
}

const MonoTestRuntime& GetMonoTestRuntime()
{
    // The initialiser runs once. A failed start is not tried again: manager stays null, and the
    // fixtures that assert on it stop there.
    static MonoTestRuntime runtime = []
    {
        MonoTestRuntime made;
        made.dataFolder = MakeDataFolder({EngineAssembly(), GameAssembly()});
        if (!StartMono(made.dataFolder))
        {
            ADD_FAILURE() << "the scripting runtime did not start";
            return made;
        }
        // The list holds an empty name and an Extra.dll that was not written to the folder, so the
        // reload meets both kinds of gap.
        made.manager = CreateMonoManager({"SorviEngine.dll", "", "Game.dll", "Extra.dll"}, &made.reloadResult);
        return made;
    }();
    return runtime;
}

int CountLines(const std::string& text, const std::string& line)
{
    std::istringstream in(text);
    std::string current;
    int count = 0;
    // Whole lines are compared: for "a", the text "a", "ab", "a" on three lines counts 2.
    while (std::getline(in, current))
        count += current == line ? 1 : 0;
    return count;
}

namespace
{
class MonoTypeSystemEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        for (const std::string& complaint : SetUpEngineTestTypeSystem())
            ADD_FAILURE() << complaint;
        // Slot types are filled after the type system has been set up, since they are taken from
        // it.
        GlobalManagerSlots::FillSlotTypes();
    }
};
} // namespace

void AddMonoTypeSystemEnvironment()
{
    // The test framework takes ownership of the environment and deletes it, so it must be made
    // with new.
    testing::AddGlobalTestEnvironment(new MonoTypeSystemEnvironment());
}

// An answer starting with "log:" stands for a case that must have logged something; otherwise the
// answer must be empty.
void ExpectCaseAnswer(const std::string& answer, size_t logCount, const char* caseName)
{
    if (answer.rfind("log:", 0) == 0)
        EXPECT_GE(logCount, 1u) << caseName << ": " << answer;
    else
        EXPECT_EQ(answer, "") << caseName;
}
