// The built player's command line as a user meets it: its help and the
// screenshot option given more than once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>

#include "Runtime/Foundation/CommandLine/CommandLineHelp.h"
#include "Runtime/Shell/Tests/ShellTestProcesses.h"

namespace fs = std::filesystem;

namespace
{
std::string BuiltPlayerPath()
{
    return (fs::path(GetTestProgramPath()).parent_path() / "Player" / "SorviPlayer").string();
}

// Standard output of a shell command; status its raw wait status.
std::string RunCommand(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, read);
    status = pclose(pipe);
    return output;
}

// The help lists exactly the options of the table the player reads them
// through: every option line's name is a row, and every row has its line.
TEST(PlayerOptionsTest, TheHelpListsEveryOptionThePlayerReadsAndNoOther)
{
    int status = 0;
    const std::string help = RunCommand(BuiltPlayerPath() + " --help", status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << help;

    std::set<std::string> listed;
    size_t start = 0;
    while (start < help.size())
    {
        const size_t end = help.find('\n', start);
        const std::string line = help.substr(start, end - start);
        start = end == std::string::npos ? help.size() : end + 1;
        if (line.rfind("  -", 0) != 0)
            continue;
        const size_t nameEnd = line.find(' ', 3);
        ASSERT_NE(nameEnd, std::string::npos) << "an option line without its help: " << line;
        EXPECT_TRUE(listed.insert(line.substr(3, nameEnd - 3)).second) << "listed twice: " << line;
    }

    size_t count = 0;
    const CommandLineOptionRow* rows = GetCommandLineOptionRows(count);
    std::set<std::string> table;
    for (size_t i = 0; i < count; ++i)
    {
        table.insert(rows[i].name);
        EXPECT_STREQ(rows[i].name, GetCommandLineOptionName(rows[i].option));
    }
    EXPECT_EQ(listed, table);

    // What a user looks for first, by group.
    for (const char* wanted :
         {"datafolder", "logfile", "force-glcore", "force-gles", "force-vulkan", "force-d3d9", "force-d3d11",
          "force-d3d12", "screen-width", "screen-height", "screen-fullscreen", "batchmode", "nographics", "screenshot",
          "audio-output", "vrmode", "server", "client", "nscreenid"})
        EXPECT_EQ(listed.count(wanted), 1u) << wanted;
    for (const char* group : {"\nData and logs:\n", "\nGraphics devices:\n", "\nScreen and window:\n",
                              "\nBatch and headless runs:\n", "\nAudio:\n", "\nVR:\n", "\nCluster rendering:\n"})
        EXPECT_NE(help.find(group), std::string::npos) << group;
}

// A screenshot asked for past the run's end is named by its frame, each on
// its own line, and the run ends with the screenshot's exit code.
TEST(PlayerOptionsTest, AScreenshotThatWasNotWrittenIsNamedByItsFrame)
{
    TemporaryFolder folder;
    const std::string sample = (fs::path(BuiltPlayerPath()).parent_path() / "SorviPlayer_Data").string();
    const std::string command = "XDG_CONFIG_HOME=" + folder.Path() + "/config timeout -k 10 120 " + BuiltPlayerPath() +
                                " -batchmode -nographics -datafolder " + sample + " -nolog -screenshot 1 " +
                                folder.Path() + "/a.png -screenshot 3 " + folder.Path() + "/b.png 2>&1";
    int status = 0;
    const std::string output = RunCommand(command, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << output;
    for (const char* line : {"SorviPlayer: the screenshot of frame 1 was not written: batch mode renders no frames\n",
                             "SorviPlayer: the screenshot of frame 3 was not written: batch mode renders no frames\n"})
        EXPECT_NE(output.find(line), std::string::npos) << output;
}
} // namespace
