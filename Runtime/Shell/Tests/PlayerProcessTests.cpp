// End-to-end runs of the player executable on composed data folders.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Shell/Tests/ShellTestProcesses.h"
#include "Tools/DataFolder/DataFolderComposer.h"

namespace fs = std::filesystem;

namespace
{
// The player built beside this test program.
std::string BuiltPlayerPath()
{
    return (fs::path(GetTestProgramPath()).parent_path() / "Player" / "SorviPlayer").string();
}

// A run of the player: its output (standard output and error together) and
// exit status.
class PlayerRun
{
public:
    PlayerRun(const std::string& program, const std::vector<std::string>& arguments)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(pipeEnds[1], STDOUT_FILENO);
            dup2(pipeEnds[1], STDERR_FILENO);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            std::vector<char*> argv = {const_cast<char*>(program.c_str())};
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(pipeEnds[1]);
        m_Output = fdopen(pipeEnds[0], "r");
    }
    ~PlayerRun()
    {
        if (m_Pid > 0 && !m_Ended)
        {
            kill(m_Pid, SIGKILL);
            Wait();
        }
        if (m_Output != nullptr)
            fclose(m_Output);
    }

    // Reads until a line holding the text; false at the end of the output.
    bool WaitForLine(const std::string& text)
    {
        char line[4096];
        while (m_Output != nullptr && fgets(line, sizeof line, m_Output) != nullptr)
        {
            m_Text += line;
            if (std::string(line).find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    void Signal(int signal) { kill(m_Pid, signal); }
    // Reads the rest of the output, then the exit code (-1 for a signal).
    int Finish()
    {
        WaitForLine("\x01never\x01");
        return Wait();
    }
    const std::string& Output() const { return m_Text; }

private:
    int Wait()
    {
        int status = 0;
        waitpid(m_Pid, &status, 0);
        m_Ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t m_Pid = -1;
    FILE* m_Output = nullptr;
    std::string m_Text;
    bool m_Ended = false;
};

// A copy of the player named "MyGame" in a fresh folder.
class PlayerProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(BuiltPlayerPath())) << BuiltPlayerPath();
        m_Player = (fs::path(m_Folder.Path()) / "MyGame").string();
        fs::copy_file(BuiltPlayerPath(), m_Player);
        fs::permissions(m_Player, fs::perms::owner_all);
    }

    std::string DataFolder() const { return m_Player + "_Data"; }

    void Compose(DataFolderDescription description)
    {
        std::string error;
        ASSERT_TRUE(ComposeDataFolder(description, DataFolder(), error)) << error;
    }

    static DataFolderDescription Game()
    {
        DataFolderDescription description;
        description.product = "Test Game";
        ComposedScene scene;
        scene.path = "Assets/Scenes/Test.unity";
        ComposedObject camera;
        camera.name = "Main Camera";
        camera.components = {"Camera"};
        scene.objects.push_back(camera);
        description.scenes.push_back(scene);
        return description;
    }

    // Runs in batch mode until the engine reports its version (logged once
    // the quit signals are handled), then asks it to quit. The report is
    // looked for in the log file when one is given, else in the output.
    int RunAndTerminate(std::vector<std::string> arguments, std::string* output = nullptr,
                        const std::string& logFile = "")
    {
        arguments.insert(arguments.begin(), {"-batchmode", "-nographics"});
        PlayerRun run(m_Player, arguments);
        const char kReady[] = "Initialize engine version";
        if (logFile.empty())
            EXPECT_TRUE(run.WaitForLine(kReady));
        else
            for (int i = 0; i < 3000 && ReadFileText(logFile).find(kReady) == std::string::npos; ++i)
                usleep(10000);
        run.Signal(SIGTERM);
        const int code = run.Finish();
        if (output != nullptr)
            *output = run.Output();
        return code;
    }

    TemporaryFolder m_Folder;
    std::string m_Player;
};

TEST_F(PlayerProcessTest, NoGraphicsWithoutBatchModeIsABadCommandLine)
{
    PlayerRun run(m_Player, {"-nographics"});
    EXPECT_EQ(run.Finish(), 1);
    EXPECT_NE(run.Output().find("-nographics requires -batchmode"), std::string::npos) << run.Output();
    EXPECT_NE(run.Output().find("Bad command line arguments"), std::string::npos);
}

TEST_F(PlayerProcessTest, MissingDataFolderNamesTheExpectedFolder)
{
    PlayerRun run(m_Player, {"-batchmode", "-nographics"});
    EXPECT_EQ(run.Finish(), 1);
    EXPECT_NE(run.Output().find("There should be 'MyGame_Data'\r\nfolder next to the executable"), std::string::npos)
        << run.Output();
    EXPECT_NE(run.Output().find("Data folder not found"), std::string::npos);
    // No log file was made anywhere for a player without data.
    EXPECT_EQ(ListFolder(m_Folder.Path()).size(), 1u);
}

TEST_F(PlayerProcessTest, ArchiveWithoutGlobalGameManagersEndsStartUp)
{
    DataFolderDescription description = Game();
    description.omitGlobalGameManagers = true;
    description.packed = true;
    Compose(description);
    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
    EXPECT_EQ(run.Finish(), 1);
    const size_t missing = run.Output().find("No GlobalGameManagers file was found, quitting player!");
    ASSERT_NE(missing, std::string::npos) << run.Output();
    EXPECT_NE(run.Output().find("Failed to initialize player", missing), std::string::npos);
}

TEST_F(PlayerProcessTest, MissingInputManagerGivesTheCorruptDataText)
{
    DataFolderDescription description = Game();
    description.omittedManagers = {"InputManager"};
    Compose(description);
    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
    EXPECT_EQ(run.Finish(), 1);
    EXPECT_NE(run.Output().find("Failed to load InputManager (internal index #1).\r\nMost likely data file is "
                                "corrupted, or built with mismatching\r\neditor and platform support versions."),
              std::string::npos)
        << run.Output();
    EXPECT_NE(run.Output().find("Failed to initialize player"), std::string::npos);
}

TEST_F(PlayerProcessTest, PackedDataFolderRunsAndQuitsOnSigterm)
{
    DataFolderDescription description = Game();
    description.packed = true;
    Compose(description);
    EXPECT_TRUE(fs::exists(DataFolder() + "/data.sorvi3d"));
    EXPECT_FALSE(fs::exists(DataFolder() + "/globalgamemanagers"));
    // A log from an earlier run is replaced.
    std::ofstream(DataFolder() + "/output_log.txt") << "stale log\n";
    EXPECT_EQ(RunAndTerminate({}, nullptr, DataFolder() + "/output_log.txt"), 0);
    const std::string log = ReadFileText(DataFolder() + "/output_log.txt");
    EXPECT_EQ(log.find("stale log"), std::string::npos);
    EXPECT_NE(log.find("Initialize engine version: 5.6.0b4 (f8c731df0021)"), std::string::npos) << log;
}

// The player's own start-up installs every required seam: its check after
// start-up logs nothing.
TEST_F(PlayerProcessTest, StartUpInBatchModeLeavesNoRequiredSeamMissing)
{
    Compose(Game());
    const std::string logFile = m_Folder.Path() + "/player.log";
    // Exit code 0 comes only past the check, at the end of the run.
    EXPECT_EQ(RunAndTerminate({"-logfile", logFile}, nullptr, logFile), 0);
    const std::string log = ReadFileText(logFile);
    EXPECT_NE(log.find("Initialize engine version"), std::string::npos) << log;
    EXPECT_EQ(log.find("Required seam"), std::string::npos) << log;
}

TEST_F(PlayerProcessTest, LogFileOptions)
{
    Compose(Game());
    const std::string chosen = m_Folder.Path() + "/chosen.log";
    EXPECT_EQ(RunAndTerminate({"-logfile", chosen}, nullptr, chosen), 0);
    EXPECT_NE(ReadFileText(chosen).find("Initialize engine version"), std::string::npos);
    EXPECT_FALSE(fs::exists(DataFolder() + "/output_log.txt"));

    std::string output;
    EXPECT_EQ(RunAndTerminate({"-nolog"}, &output), 0);
    EXPECT_FALSE(fs::exists(DataFolder() + "/output_log.txt"));
    EXPECT_NE(output.find("Initialize engine version"), std::string::npos);
}

// A game whose camera carries the probe behaviour and whose light listens
// for the quit; the scripts come compiled beside the player.
TEST_F(PlayerProcessTest, ScriptedGameRunsItsUpdatesAndQuitsThroughTheQuitSequence)
{
    const fs::path built = fs::path(BuiltPlayerPath()).parent_path();
    DataFolderDescription description = Game();
    description.scriptAssembly = "PlayerProbe.dll";
    description.assemblies = {(built.parent_path() / "Managed" / "SorviEngine.dll").string(),
                              (built / "PlayerProbe.dll").string()};
    description.scenes[0].objects[0].scripts = {"PlayerProbe"};
    ComposedObject light;
    light.name = "Light";
    light.scripts = {"QuitListener"};
    description.scenes[0].objects.push_back(light);
    Compose(description);

    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
    EXPECT_EQ(run.Finish(), 0);
    const std::string& output = run.Output();
    EXPECT_EQ(output.find("is not derived from MonoBehaviour"), std::string::npos) << output;
    // The start-up scene's load mode reaches the scripts.
    EXPECT_NE(output.find("Probe: scene loaded with mode 2"), std::string::npos) << output;
    // One Update a frame, then the quit sequence reaches both active objects.
    const size_t updates = output.find("Probe: 30 updates over 30 frames");
    ASSERT_NE(updates, std::string::npos) << output;
    EXPECT_NE(output.find("Probe: OnApplicationQuit after 30 updates", updates), std::string::npos);
    EXPECT_NE(output.find("Listener: OnApplicationQuit", updates), std::string::npos);
}

// The bundled sample, as the build composes it beside the player.
TEST_F(PlayerProcessTest, SampleGameLogsItsStatusAndQuitsByItself)
{
    const std::string sample = (fs::path(BuiltPlayerPath()).parent_path() / "SorviPlayer_Data").string();
    ASSERT_TRUE(fs::exists(sample + "/globalgamemanagers")) << sample;
    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-", "-datafolder", sample});
    EXPECT_EQ(run.Finish(), 0);
    const std::string& output = run.Output();
    for (const char* line : {"Sample: 1 s, frame ", "Sample: 2 s, frame ", "Sample: 3 s, frame ", "Sample: quitting"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
}

TEST_F(PlayerProcessTest, DataFolderOption)
{
    DataFolderDescription description = Game();
    std::string error;
    const std::string elsewhere = m_Folder.Path() + "/Elsewhere";
    ASSERT_TRUE(ComposeDataFolder(description, elsewhere, error)) << error;
    EXPECT_EQ(RunAndTerminate({"-datafolder", elsewhere}, nullptr, elsewhere + "/output_log.txt"), 0);
    EXPECT_TRUE(fs::exists(elsewhere + "/output_log.txt"));
}
} // namespace
