#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Tools/Testing/TemporaryFolder.h"
#include "Tools/Testing/ProgramPlacement.h"

// What the player-level tests of the areas share: the built player placed in
// a temporary folder (a hard link, or a copy across file systems: see
// PlaceProgram), its composed data folder beside it as "<player>_Data", and a
// run of it with its log.

// The folder of the running test program: the build folder.
inline std::filesystem::path TestBuildFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// The built player placed into the folder as name (PlaceProgram: a link where
// it can, else a copy); its path, or empty (and a failed expectation) when
// the folder or the built player is missing.
inline std::string CopyPlayerInto(const TemporaryFolder& folder, const std::string& name)
{
    const std::filesystem::path built = TestBuildFolder() / "Player" / "SorviPlayer";
    EXPECT_TRUE(std::filesystem::exists(built)) << built;
    EXPECT_FALSE(folder.Path().empty());
    if (folder.Path().empty() || !std::filesystem::exists(built))
        return std::string();
    const std::string player = folder / name;
    PlaceProgram(built, player);
    return player;
}

// The composer program (which registers every engine class) run on a game
// description (written beside the folder as "<folder>.game") into a data
// folder, with the given assemblies (none: the engine's classes only); empty
// when it composed the folder, else its complaint.
inline std::string ComposeFolder(const std::string& description, const std::string& data,
                                 std::initializer_list<std::string> assemblies = {})
{
    const std::string file = data + ".game", log = data + ".compose.txt";
    std::ofstream(file) << description;
    std::string command =
        "'" + (TestBuildFolder() / "Tools" / "sorvi-compose").string() + "' '" + file + "' '" + data + "'";
    for (const std::string& assembly : assemblies)
        command += " '" + assembly + "'";
    command += " > '" + log + "' 2>&1";
    if (std::system(command.c_str()) == 0)
        return std::string();
    const std::string complaint = (std::stringstream() << std::ifstream(log).rdbuf()).str();
    return complaint.empty() ? "the composer failed" : complaint;
}

// The engine's assembly as the build leaves it.
inline std::string BuiltEngineAssembly()
{
    return (TestBuildFolder() / "Managed" / "SorviEngine.dll").string();
}

// ComposeFolder for the player's data folder ("<player>_Data") with the
// engine's assembly and the game's scripts.
inline std::string ComposeGameFor(const std::string& player, const char* game, const std::filesystem::path& scripts)
{
    return ComposeFolder(game, player + "_Data", {BuiltEngineAssembly(), scripts.string()});
}

// The log of a run of the player with the arguments (log to standard
// output), cut off after ten minutes (and killed 10 s later if it does not
// stop): a guard against a hung player, far above what a loaded machine
// needs.
// The environment, shell assignments such as "XDG_CONFIG_HOME='/tmp/x'", is
// set for the run only. With exitStatus, it receives the exit code of the
// run, or -1 when a signal ended it.
inline std::string RunPlayer(const std::string& player, const std::string& arguments,
                             const std::string& environment = "", int* exitStatus = nullptr)
{
    const std::string command = environment + " timeout -k 10 600 '" + player + "' " + arguments + " -logfile - 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t count;
        while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, count);
        const int status = pclose(pipe);
        if (exitStatus != nullptr)
            *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return output;
}

// Starts the player in batch mode with the null device and its log on the
// standard output, both outputs going to a pipe whose read end it sets; the
// child's process id, or -1 when no pipe could be made. The caller reads the
// pipe, closes it and waits for the child.
inline pid_t StartBatchModePlayer(const std::string& player, int& readEnd)
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(ends[1], STDOUT_FILENO);
        dup2(ends[1], STDERR_FILENO);
        close(ends[0]);
        close(ends[1]);
        execl(player.c_str(), player.c_str(), "-batchmode", "-nographics", "-logfile", "-", nullptr);
        _exit(127);
    }
    close(ends[1]);
    readEnd = ends[0];
    return pid;
}

// The same in batch mode with the null device, with the extra arguments.
inline std::string RunPlayerInBatchMode(const std::string& player, const std::string& extraArguments = "",
                                        const std::string& environment = "", int* exitStatus = nullptr)
{
    return RunPlayer(player, "-batchmode -nographics " + extraArguments, environment, exitStatus);
}

// A composed game played once in batch mode: the player placed in a fresh
// temporary folder (removed afterwards) as name, its data folder composed
// from the description with the engine's assembly and the game's scripts
// (built at scripts, below the build folder). The run's log, or empty with a
// failed expectation when a step fails.
inline std::string PlayComposedGame(const char* folderName, const std::string& name, const char* game,
                                    const std::filesystem::path& scripts)
{
    const std::filesystem::path assembly = TestBuildFolder() / scripts;
    if (!std::filesystem::exists(assembly))
    {
        ADD_FAILURE() << assembly << " is not built";
        return std::string();
    }
    TemporaryFolder folder(folderName);
    const std::string player = CopyPlayerInto(folder, name);
    if (player.empty())
        return std::string();
    const std::string complaint = ComposeGameFor(player, game, assembly);
    if (!complaint.empty())
    {
        ADD_FAILURE() << complaint;
        return std::string();
    }
    return RunPlayerInBatchMode(player);
}

// How many times the text stands in a run's log.
inline size_t CountInLog(const std::string& log, const std::string& text)
{
    size_t count = 0;
    for (size_t at = log.find(text); !text.empty() && at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}
