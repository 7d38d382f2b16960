// End-to-end runs of the player executable on composed data folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Tests/ShellTestProcesses.h"
#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/Testing/ProgramPlacement.h"
#include "Tools/Testing/StoredObjectPatching.h"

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
    // workingFolder: the folder the player starts in; empty keeps this one.
    PlayerRun(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& workingFolder = "")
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
            if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0)
                _exit(126);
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
    // Hands each line to the function (without keeping it) until it returns
    // true; false at the end of the output.
    template <class Take> bool ReadLinesUntil(Take take)
    {
        char line[4096];
        while (m_Output != nullptr && fgets(line, sizeof line, m_Output) != nullptr)
            if (take(std::string_view(line)))
                return true;
        return false;
    }
    void Signal(int signal) { kill(m_Pid, signal); }
    pid_t Pid() const { return m_Pid; }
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

// The player placed as "MyGame" in a fresh folder.
class PlayerProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(BuiltPlayerPath())) << BuiltPlayerPath();
        m_Player = (fs::path(m_Folder.Path()) / "MyGame").string();
        PlaceProgram(BuiltPlayerPath(), m_Player);
    }

    std::string DataFolder() const { return m_Player + "_Data"; }

    void Compose(DataFolderDescription description)
    {
        std::string error;
        ASSERT_TRUE(ComposeDataFolder(description, DataFolder(), error)) << error;
    }

public:
    static DataFolderDescription Game()
    {
        DataFolderDescription description;
        description.product = "Test Game";
        ComposedScene scene;
        scene.path = "Assets/Scenes/Test.sorvi";
        ComposedObject camera;
        camera.name = "Main Camera";
        camera.components = {"Camera"};
        scene.objects.push_back(camera);
        description.scenes.push_back(scene);
        return description;
    }
    // The game with the camera carrying the script, from the probe assembly
    // compiled beside the player.
    static DataFolderDescription ScriptedGame(const char* script)
    {
        const fs::path built = fs::path(BuiltPlayerPath()).parent_path();
        DataFolderDescription description = Game();
        description.scriptAssembly = "PlayerProbe.dll";
        description.assemblies = {(built.parent_path() / "Managed" / "SorviEngine.dll").string(),
                                  (built / "PlayerProbe.dll").string()};
        description.scenes[0].objects[0].scripts = {script};
        return description;
    }

protected:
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
            for (int i = 0; i < 60000 && ReadFileText(logFile).find(kReady) == std::string::npos; ++i)
                usleep(10000);
        run.Signal(SIGTERM);
        const int code = run.Finish();
        if (output != nullptr)
            *output = run.Output();
        return code;
    }

    // The outputs of two batch runs to their end (each exiting with 0) that
    // share a configuration folder of their own: the preferences the first
    // stores reach the second, and go with the folder. Each run's end folds
    // the changes it made into the values files: no journal is left.
    std::vector<std::string> RunTwiceWithOwnPreferences()
    {
        TemporaryFolder config;
        ScopedEnvironment configHome("XDG_CONFIG_HOME", config.Path().c_str());
        std::vector<std::string> outputs;
        for (int i = 0; i < 2; ++i)
        {
            PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
            EXPECT_EQ(run.Finish(), 0);
            outputs.push_back(run.Output());
            for (const auto& entry : fs::recursive_directory_iterator(config.Path()))
                EXPECT_NE(entry.path().filename(), "%journal") << entry.path();
        }
        return outputs;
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

    // A folder named on the command line is not looked for next to the
    // executable: the message names the file it lacks.
    const std::string empty = m_Folder.Path() + "/Empty";
    fs::create_directory(empty);
    PlayerRun named(m_Player, {"-batchmode", "-nographics", "-datafolder", empty});
    EXPECT_EQ(named.Finish(), 1);
    EXPECT_NE(named.Output().find("The data file '" + empty + "/globalgamemanagers' was not found"), std::string::npos)
        << named.Output();
    EXPECT_EQ(named.Output().find("There should be"), std::string::npos) << named.Output();
    fs::remove(empty);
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

// A missing manager, and a broken entry that makes the whole file unreadable:
// the text names that manager, not the first one the player looked for.
TEST_F(PlayerProcessTest, AMissingOrBrokenManagerIsNamedInTheCorruptDataText)
{
    struct Case
    {
        bool broken;
        const char* className;
        int slot;
    };
    for (const Case& c : {Case{false, "InputManager", 1}, Case{true, "BuildSettings", 10}})
    {
        SCOPED_TRACE(c.className);
        DataFolderDescription description = Game();
        (c.broken ? description.brokenManagers : description.omittedManagers) = {c.className};
        Compose(description);
        PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
        EXPECT_EQ(run.Finish(), 1);
        const std::string text = std::string("Failed to load ") + c.className + " (internal index #" +
                                 std::to_string(c.slot) +
                                 ").\r\nMost likely data file is corrupted, or built with mismatching\r\neditor "
                                 "and platform support versions.";
        EXPECT_NE(run.Output().find(text), std::string::npos) << run.Output();
        EXPECT_NE(run.Output().find("Failed to initialize player"), std::string::npos);
    }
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

// SIGTERM and SIGINT at any time of start-up quit the player the normal way
// (the request is taken at the first frame), never kill it.
TEST_F(PlayerProcessTest, QuitSignalsDuringStartUpQuitThePlayer)
{
    Compose(Game());
    // The moment the player loads the scripting runtime, well before its
    // window exists and its first frame runs.
    const auto waitForMono = [](pid_t pid)
    {
        // Until the player maps the runtime or ends (ten minutes at most).
        for (int i = 0; i < 1200000 && kill(pid, 0) == 0; ++i)
        {
            if (ReadFileText("/proc/" + std::to_string(pid) + "/maps").find("libmonosgen") != std::string::npos)
                return true;
            usleep(500);
        }
        return false;
    };
    for (const int signal : {SIGTERM, SIGINT})
    {
        PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
        EXPECT_TRUE(waitForMono(run.Pid()));
        run.Signal(signal);
        EXPECT_EQ(run.Finish(), 0) << "signal " << signal << "\n" << run.Output();
    }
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

// After the player's own start-up every slot it wrote was written by the
// area the owner table names, every required row is filled and the check
// reports nothing.
TEST_F(PlayerProcessTest, StartUpWritesEveryPlayerLoopSlotFromItsOwner)
{
    Compose(Game());
    const std::string logFile = m_Folder.Path() + "/player.log";
    ScopedEnvironment logLoop("SORVI_LOG_PLAYER_LOOP", "1");
    EXPECT_EQ(RunAndTerminate({"-logfile", logFile}, nullptr, logFile), 0);
    const std::string log = ReadFileText(logFile);
    std::vector<bool> phaseWritten(kPlayerLoopPhaseCount, false);
    int written = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        int number = -1;
        char kind[8] = {};
        char name[64] = {};
        char writer[64] = {};
        if (sscanf(line.c_str(), "Player loop %7s %d (%63[^)]) written by %63s", kind, &number, name, writer) != 4)
            continue;
        const bool phase = strcmp(kind, "phase") == 0;
        ASSERT_TRUE(phase ? number >= 0 && number < kPlayerLoopPhaseCount
                          : number >= 1 && number <= kPlayerLoopHookCount)
            << line;
        const PlayerLoopSlotRow& row = phase ? kPlayerLoopPhaseRows[number] : kPlayerLoopHookRows[number - 1];
        EXPECT_STREQ(name, row.name) << line;
        EXPECT_STREQ(writer, row.owner) << line;
        EXPECT_NE(row.need, PlayerLoopSlotNeed::kEmpty) << line;
        if (phase)
            phaseWritten[number] = true;
        ++written;
    }
    for (const PlayerLoopSlotRow& row : kPlayerLoopPhaseRows)
        EXPECT_TRUE(row.need != PlayerLoopSlotNeed::kRequired || phaseWritten[row.number])
            << row.name << " was not filled";
    EXPECT_GE(written, 60) << log;
    EXPECT_EQ(log.find("belongs to"), std::string::npos) << log;
    EXPECT_EQ(log.find("is empty although"), std::string::npos) << log;
    EXPECT_EQ(log.find("is listed as not filled"), std::string::npos) << log;
}

// A FIFO in the default log's place does not hold the start-up until a
// reader comes: the log goes to the standard output, with the reason.
TEST_F(PlayerProcessTest, AFifoInTheLogsPlaceIsNotWaitedOn)
{
    Compose(Game());
    const std::string log = DataFolder() + "/output_log.txt";
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    PlayerRun run(m_Player, {"-batchmode", "-nographics"});
    EXPECT_TRUE(run.WaitForLine("Initialize engine version")) << run.Output();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_NE(run.Output().find("The log file '" + log +
                                "' could not be written (No such device or address); the log goes to standard output "
                                "instead."),
              std::string::npos)
        << run.Output();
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

    // A log file that cannot be opened, or not written, is named once and the
    // log goes to standard output instead.
    for (const std::string& unwritable : {m_Folder.Path() + "/missing/player.log", std::string("/dev/full")})
    {
        EXPECT_EQ(RunAndTerminate({"-logfile", unwritable}, &output), 0) << output;
        const std::string said = "The log file '" + unwritable + "' could not be written";
        const size_t at = output.find(said);
        EXPECT_NE(at, std::string::npos) << output;
        EXPECT_EQ(output.find(said, at + 1), std::string::npos) << output;
        EXPECT_NE(output.find("Initialize engine version"), std::string::npos) << output;
    }
}

// A game whose camera carries the probe behaviour and whose light listens
// for the quit; the scripts come compiled beside the player.
DataFolderDescription ProbeAndListenerGame()
{
    DataFolderDescription description = PlayerProcessTest::ScriptedGame("PlayerProbe");
    ComposedObject light;
    light.name = "Light";
    light.scripts = {"QuitListener"};
    description.scenes[0].objects.push_back(light);
    return description;
}

TEST_F(PlayerProcessTest, ScriptedGameRunsItsUpdatesAndQuitsThroughTheQuitSequence)
{
    Compose(ProbeAndListenerGame());

    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
    EXPECT_EQ(run.Finish(), 0);
    const std::string& output = run.Output();
    EXPECT_EQ(output.find("is not derived from MonoBehaviour"), std::string::npos) << output;
    // The registry list assembled the whole engine: every core class is
    // registered and every required seam has its implementation.
    EXPECT_EQ(output.find("is not registered"), std::string::npos) << output;
    EXPECT_EQ(output.find("Required seam"), std::string::npos) << output;
    // The start-up scene reaches the scripts as a single load.
    EXPECT_NE(output.find("Probe: scene loaded with mode 0"), std::string::npos) << output;
    // One Update a frame, then the quit sequence reaches both active objects.
    const size_t updates = output.find("Probe: 30 updates over 30 frames");
    ASSERT_NE(updates, std::string::npos) << output;
    EXPECT_NE(output.find("Probe: OnApplicationQuit after 30 updates", updates), std::string::npos);
    EXPECT_NE(output.find("Listener: OnApplicationQuit", updates), std::string::npos);
}

// A script's preference set that would make the store's file larger than it
// reads is refused (the script's exception, one message) and loses nothing:
// the values stored before read back in that run and in the next. The large
// text is written once, in a configuration folder of the test's own.
TEST_F(PlayerProcessTest, APreferenceSetPastTheStoresLimitIsRefusedAndLosesNothing)
{
    Compose(ScriptedGame("PrefsLimitProbe"));
    const std::vector<std::string> outputs = RunTwiceWithOwnPreferences();
    const std::string kRead = " reads 0 11 22 33 44 55 66 77 88 99, large True, larger False";
    EXPECT_NE(outputs[0].find("PrefsLimitProbe: refused with PlayerPrefsException: Could not store preference value"),
              std::string::npos)
        << outputs[0];
    EXPECT_NE(outputs[0].find("PrefsLimitProbe: run 0" + kRead), std::string::npos) << outputs[0];
    EXPECT_NE(outputs[1].find("PrefsLimitProbe: run 1" + kRead), std::string::npos) << outputs[1];
    size_t refusals = 0;
    for (size_t at = 0; (at = outputs[0].find("Preference 'Larger_h", at)) != std::string::npos; ++at)
        ++refusals;
    EXPECT_EQ(refusals, 1u) << outputs[0];
}

// Texts reach the store whole: a zero character stays, an unpaired surrogate
// becomes U+FFFD (in an object's name too), and a name with a zero character
// is a name of its own, beside the plain name it starts with. The second run
// reads the same from the stored file.
TEST_F(PlayerProcessTest, PreferenceTextsAndNamesAreKeptWhole)
{
    Compose(ScriptedGame("PrefsTextProbe"));
    const std::vector<std::string> outputs = RunTwiceWithOwnPreferences();
    const std::string kRead = " reads v \"abc\\u0000def\", a \"plain\", a\\0b \"zero\", w \"x\\uFFFDy\", name "
                              "\"ab\\uFFFDcd\"";
    for (int run = 0; run < 2; ++run)
    {
        const std::string& output = outputs[size_t(run)];
        const size_t at = output.find("PrefsTextProbe: run " + std::to_string(run) + kRead);
        EXPECT_NE(at, std::string::npos) << output;
        EXPECT_EQ(output.find("PrefsTextProbe: refused"), std::string::npos) << output;
        if (at != std::string::npos)
            std::printf("%s\n", output.substr(at, output.find('\n', at) - at).c_str());
    }
}

// A script's preferences outlive its run: the second run finds what the
// first stored. A quit taken back in the same frame leaves the player running
// until the script asks again.
TEST_F(PlayerProcessTest, ScriptPreferencesAndClocksAcrossTwoRuns)
{
    Compose(ScriptedGame("ServicesProbe"));
    const std::vector<std::string> outputs = RunTwiceWithOwnPreferences();
    EXPECT_NE(outputs[0].find("ServicesProbe: run 0 found \"nothing\""), std::string::npos) << outputs[0];
    EXPECT_NE(outputs[1].find("ServicesProbe: run 1 found \"run 0\""), std::string::npos) << outputs[1];
    for (const std::string& output : outputs)
    {
        EXPECT_NE(output.find("processors, engine 5.6.0b4, batch"), std::string::npos) << output;
        const size_t asked = output.find("ServicesProbe: asking to quit at frame ");
        ASSERT_NE(asked, std::string::npos) << output;
        EXPECT_GE(std::stoi(output.substr(asked + std::strlen("ServicesProbe: asking to quit at frame "))), 10);
        EXPECT_NE(output.find("ServicesProbe: quitting after 10 updates", asked), std::string::npos) << output;
    }
}

// A script that instantiates itself after setting a field, and a data object
// made from its class alone: each copy carries the script and the field's
// value.
TEST_F(PlayerProcessTest, AnInstantiatedScriptComponentCarriesItsFieldValues)
{
    DataFolderDescription description = ScriptedGame("CloneProbe");
    Compose(description);

    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_NE(run.Output().find("CloneProbe: the clone's value is 42"), std::string::npos) << run.Output();
    EXPECT_NE(run.Output().find("CloneProbe: the copied data's value is 7"), std::string::npos) << run.Output();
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
    // Each part of the sample says once that it has done its thing.
    for (const char* line : {"Sample: Ball landed on Ground", "Sample: Crate landed on Ledge",
                             "Sample: Walker arrived at ", "Sample: bundle props gave Crate", "Sample: chime fetched, ",
                             "Sample: video loop point", "Sample: the canvas shows \"Sorvi Player: overlay canvas\"",
                             "Sample: drops hit Ground at ", "Sample: 6 of 6 trees stand on Hills"})
    {
        const size_t at = output.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << output;
        EXPECT_EQ(output.find(line, at + 1), std::string::npos) << line << "\n" << output;
    }
    // The drops go on splashing: more collisions than the first.
    const std::string collided = "Sample: drops collided ";
    const size_t drops = output.find(collided);
    ASSERT_NE(drops, std::string::npos) << output;
    EXPECT_GT(std::atoi(output.c_str() + drops + collided.size()), 10) << output;
    // The player's own start-up installed every seam it needs.
    EXPECT_EQ(output.find("Required seam"), std::string::npos) << output;
    // The trees' material is of a tree shader, with the billboard shader the far trees need.
    EXPECT_EQ(output.find("must use the Nature/Soft Occlusion shader"), std::string::npos) << output;
    // Its sound plays without a failing kit call (a 2D tone still takes its
    // source's 3D position every frame).
    EXPECT_EQ(output.find("Error executing"), std::string::npos) << output;
}

// The sample fetches its chime from its streaming assets with WWW and plays
// it after the camera's 440 Hz tone: in the mixed output, past the tone's
// second, the first sound is the 660 Hz chime, a quarter of a second long.
TEST_F(PlayerProcessTest, TheSampleChimeFetchedWithWWWIsHeardAfterTheTone)
{
    const std::string sample = (fs::path(BuiltPlayerPath()).parent_path() / "SorviPlayer_Data").string();
    TemporaryFolder scratch;
    const std::string wav = scratch.Path() + "/mixed.wav";
    PlayerRun run(m_Player,
                  {"-batchmode", "-nographics", "-logfile", "-", "-datafolder", sample, "-audio-output", "wav", wav});
    EXPECT_EQ(run.Finish(), 0);
    ASSERT_NE(run.Output().find("Sample: chime fetched, 48044 bytes"), std::string::npos) << run.Output();
    std::ifstream in(wav, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u);
    uint32_t rate = 0;
    std::memcpy(&rate, bytes.data() + 24, 4);
    ASSERT_GT(rate, 0u);
    std::vector<int16_t> left((bytes.size() - 44) / 4);
    for (size_t i = 0; i < left.size(); ++i)
        std::memcpy(&left[i], bytes.data() + 44 + i * 4, 2);
    // The tone: one second from where the sound starts; then a gap, then the chime.
    size_t toneStart = 0;
    while (toneStart < left.size() && std::abs(left[toneStart]) < 100)
        ++toneStart;
    size_t chimeStart = toneStart + rate + rate / 50;
    while (chimeStart < left.size() && std::abs(left[chimeStart]) < 100)
        ++chimeStart;
    const size_t window = rate / 5;
    ASSERT_LT(chimeStart + window, left.size()) << "no sound after the tone";
    int crossings = 0;
    for (size_t i = chimeStart + 1; i < chimeStart + window; ++i)
        crossings += (left[i - 1] < 0) != (left[i] < 0) ? 1 : 0;
    EXPECT_NEAR(crossings, 2 * 660 / 5, 6) << "crossings in 0.2 s after frame " << chimeStart;
}

// The sample's ball falls onto its ground: the collision reaches the ball's
// script once, and two seconds in the ball rests its radius above the
// ground's top face.
TEST_F(PlayerProcessTest, TheSampleBallLandsOnTheGroundAndRests)
{
    const std::string sample = (fs::path(BuiltPlayerPath()).parent_path() / "SorviPlayer_Data").string();
    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-", "-datafolder", sample});
    EXPECT_EQ(run.Finish(), 0);
    const std::string& output = run.Output();
    const std::string landed = "Sample: Ball landed on Ground";
    const size_t first = output.find(landed);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(landed, first + landed.size()), std::string::npos) << output;
    const std::string height = "Sample: Ball height after 2 s: ";
    const size_t at = output.find(height);
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_NEAR(std::strtof(output.c_str() + at + height.size(), nullptr), -0.5f, 0.02f) << output;
}

// The sample's walker crosses the ground on the floor the composer baked
// from it: its script reports its arrival once, within 3 s of game time, on
// the floor beside its destination (3, -1, -2), sets out back for its start,
// and nothing of the navigation complains on the way.
TEST_F(PlayerProcessTest, TheSampleWalkerCrossesItsBakedFloorToItsDestination)
{
    const std::string sample = (fs::path(BuiltPlayerPath()).parent_path() / "SorviPlayer_Data").string();
    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-", "-datafolder", sample});
    EXPECT_EQ(run.Finish(), 0);
    const std::string& output = run.Output();
    const std::string arrived = "Sample: Walker arrived at ";
    const size_t at = output.find(arrived);
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find(arrived, at + 1), std::string::npos) << output;
    float time = 0, x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + at + arrived.size(), "%f s at %f %f %f", &time, &x, &y, &z), 4) << output;
    EXPECT_GT(time, 0.0f);
    EXPECT_LE(time, 3.0f);
    // Within 0.1 of the destination along the floor (what the remaining
    // distance measures), standing on the baked floor over the ground's top.
    EXPECT_LT(std::hypot(x - 3.0f, z + 2.0f), 0.1f) << output;
    EXPECT_NEAR(y, -1.0f, 0.05f) << output;
    for (const char* complaint : {"NavMesh", "Failed to create agent"})
        EXPECT_EQ(output.find(complaint), std::string::npos) << complaint << "\n" << output;
    // Arrived, it turns back for its start (which it reaches after the run).
    EXPECT_EQ(output.find("Sample: Walker has no way"), std::string::npos) << output;
}

// The sample's 2D falls: the crate onto the ledge, and the bundle's copy of it
// onto the pallet on the ground. Each names what it landed on once, from the
// Collision2D its script receives, and rests on that top; no crate reports
// a rest it did not come to.
TEST_F(PlayerProcessTest, SampleCratesLandAndRestOnWhatIsUnderThem)
{
    const std::string sample = (fs::path(BuiltPlayerPath()).parent_path() / "SorviPlayer_Data").string();
    ASSERT_TRUE(fs::exists(sample + "/globalgamemanagers")) << sample;
    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-", "-datafolder", sample});
    EXPECT_EQ(run.Finish(), 0);
    const std::string& output = run.Output();
    struct Fall
    {
        const char* crate;
        const char* under;
        float height; // the top under it, plus half the crate and the contact skin
    };
    const Fall falls[] = {{"Crate", "Ledge", 2.5f + 0.5f + 0.015f}, {"Crate(Clone)", "Pallet", -0.8f + 0.5f + 0.015f}};
    for (const Fall& fall : falls)
    {
        const std::string landed = std::string("Sample: ") + fall.crate + " landed on ";
        const size_t first = output.find(landed);
        ASSERT_NE(first, std::string::npos) << fall.crate << "\n" << output;
        EXPECT_EQ(output.compare(first + landed.size(), std::strlen(fall.under), fall.under), 0) << output;
        EXPECT_EQ(output.find(landed, first + 1), std::string::npos) << output;
        const std::string rests = std::string("Sample: ") + fall.crate + " rests at height ";
        const size_t at = output.find(rests);
        ASSERT_NE(at, std::string::npos) << fall.crate << "\n" << output;
        EXPECT_NEAR(std::strtof(output.c_str() + at + rests.size(), nullptr), fall.height, 0.01f) << output;
    }
    EXPECT_EQ(output.find(" is still falling at height "), std::string::npos) << output;
}

// The sample's capsule is moved by its legacy Animation: a clip that lifts it
// 1 unit over 2 s and plays back and forth. At each reported moment its
// height is the clip's curve at that game time.
TEST_F(PlayerProcessTest, TheSampleCapsuleFollowsItsLegacyAnimation)
{
    const std::string sample = (fs::path(BuiltPlayerPath()).parent_path() / "SorviPlayer_Data").string();
    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-", "-datafolder", sample});
    EXPECT_EQ(run.Finish(), 0);
    const std::string& output = run.Output();
    const std::string line = "Sample: Capsule at ";
    int reports = 0;
    for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1), ++reports)
    {
        char* end = nullptr;
        const float time = std::strtof(output.c_str() + at + line.size(), &end);
        const size_t height = output.find("height ", at);
        ASSERT_NE(height, std::string::npos) << output;
        const float y = std::strtof(output.c_str() + height + 7, nullptr);
        // Back and forth over [0, 2] s, 0.5 units per second.
        const float phase = std::fmod(time, 4.0f);
        const float expected = 0.5f * (phase <= 2.0f ? phase : 4.0f - phase);
        EXPECT_NEAR(y, expected, 0.02f) << time << "\n" << output;
    }
    EXPECT_EQ(reports, 3) << output;
}

// The frame count the sample's status line gives for a second of game time;
// -1 when the line is missing.
long SampleFrameAt(const std::string& output, int second)
{
    const std::string line = "Sample: " + std::to_string(second) + " s, frame ";
    const size_t at = output.find(line);
    return at == std::string::npos ? -1 : std::strtol(output.c_str() + at + line.size(), nullptr, 10);
}

// The quality level's vertical-sync count reaches the frame limiter: with a
// count of 2 on a 60 Hz screen (the rate taken without a display) the
// sample's script sees at most about 30 frames a second of game time.
TEST_F(PlayerProcessTest, TheQualityLevelsVSyncCountHoldsTheFrameRate)
{
    const fs::path built = fs::path(BuiltPlayerPath()).parent_path();
    DataFolderDescription description = Game();
    description.vSyncCount = 2;
    description.assemblies = {(built.parent_path() / "Managed" / "SorviEngine.dll").string(),
                              (built / "SorviPlayer_Data" / "Managed" / "Assembly-CSharp.dll").string()};
    description.scenes[0].objects[0].scripts = {"SampleStatus"};
    Compose(description);

    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
    EXPECT_EQ(run.Finish(), 0);
    const std::string& output = run.Output();
    const long first = SampleFrameAt(output, 1), second = SampleFrameAt(output, 2);
    ASSERT_GT(first, 0) << output;
    ASSERT_GT(second, first) << output;
    EXPECT_LE(second - first, 33) << output;
}

// Command-line words and data folder paths are bytes: ones that are not
// UTF-8 still reach a game that plays.
TEST_F(PlayerProcessTest, ArgumentsAndDataFoldersThatAreNotUTF8Play)
{
    const std::string folder = m_Folder.Path() + "/Game\xff\xfe_Data";
    std::string error;
    ASSERT_TRUE(ComposeDataFolder(ProbeAndListenerGame(), folder, error)) << error;
    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-", "-datafolder", folder, "-note",
                             "caf\xe9 \xc3\x28 \xed\xa0\x80"});
    EXPECT_EQ(run.Finish(), 0) << run.Output();
    EXPECT_NE(run.Output().find("Probe: 30 updates over 30 frames"), std::string::npos) << run.Output();
}

// The first scene's files, missing or there but unreadable (a folder in
// their place), are reported by name; the player goes on with an empty scene.
TEST_F(PlayerProcessTest, MissingOrUnreadableSceneFilesAreReported)
{
    const std::pair<const char*, const char*> files[] = {{"level0", "scene file"},
                                                         {"sharedassets0.assets", "shared assets file"}};
    enum Place
    {
        kMissing,
        kFolder,
        kFifo // opening it would wait for a writer
    };
    for (auto [file, what] : files)
        for (Place place : {kMissing, kFolder, kFifo})
        {
            const fs::path path = fs::path(DataFolder()) / file;
            fs::remove_all(DataFolder());
            Compose(Game());
            fs::remove(path);
            if (place == kFolder)
                fs::create_directory(path);
            if (place == kFifo)
            {
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            }
            const std::string expected = std::string("The ") + what + " '" + file + "' " +
                                         (place != kMissing ? "cannot be read." : "is missing.");
            PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
            EXPECT_TRUE(run.WaitForLine(expected)) << expected << "\n" << run.Output();
            run.Signal(SIGTERM);
            EXPECT_EQ(run.Finish(), 0);
        }
}

// A first file that cannot be read and a data folder path too long for the
// player's path buffers are reported as what they are, not as a missing
// folder or corrupt data.
TEST_F(PlayerProcessTest, AnUnreadableManagersFileAndATooLongPathAreReportedAsSuch)
{
    Compose(Game());
    const fs::path managers = fs::path(DataFolder()) / "globalgamemanagers";
    for (const bool fifo : {false, true})
    {
        fs::remove_all(managers);
        if (fifo)
        {
            ASSERT_EQ(mkfifo(managers.c_str(), 0600), 0);
        }
        else
            fs::create_directory(managers);
        PlayerRun unreadable(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
        EXPECT_EQ(unreadable.Finish(), 1);
        EXPECT_NE(unreadable.Output().find("The data file '" + managers.string() + "' cannot be read."),
                  std::string::npos)
            << unreadable.Output();
        EXPECT_EQ(unreadable.Output().find("Data folder not found"), std::string::npos);
        EXPECT_EQ(unreadable.Output().find("corrupted"), std::string::npos);
    }

    const std::string tooLong = m_Folder.Path() + "/" + std::string(1040, 'x');
    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-datafolder", tooLong});
    EXPECT_EQ(run.Finish(), 1);
    EXPECT_NE(run.Output().find("The data folder path is too long (" + std::to_string(tooLong.size()) +
                                " characters; at most 1039)"),
              std::string::npos)
        << run.Output();
    EXPECT_EQ(run.Output().find("Data folder not found"), std::string::npos);
}

// A script whose Update names a type of an assembly the folder lacks fails
// every frame: the failure is logged, the identical ones after it held back
// with a count, and the repeated failure keeps nothing. The player's own memory report ("-log-memory") gives its
// resident size every 10,000 frames, so the windows are counted in frames however fast or slow a loaded machine runs
// them; the typical window's growth is held, which a one-off step (the runtime's warm-up, an allocator arena) does not
// move.
TEST_F(PlayerProcessTest, AScriptThatCannotCompileFailsEachFrameWithoutGrowingThePlayer)
{
#if defined(SORVI_SANITIZER_BUILD)
    // The sanitizers keep freed memory in quarantine: the player's size says
    // nothing about what it keeps.
    GTEST_SKIP() << "resident size is not measured under a sanitizer";
#endif
    const fs::path built = fs::path(BuiltPlayerPath()).parent_path();
    DataFolderDescription description = Game();
    description.scriptAssembly = "BrokenReference.dll";
    description.assemblies = {(built.parent_path() / "Managed" / "SorviEngine.dll").string(),
                              (built / "BrokenReference.dll").string()};
    description.scenes[0].objects[0].scripts = {"BrokenReference"};
    // Unpaced frames, so that the failures pile up quickly.
    description.vSyncCount = 0;
    Compose(description);
    constexpr long kWindow = 10000, kWindows = 5, kLast = kWindow * (kWindows + 1);
    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-", "-log-memory", std::to_string(kWindow)});
    std::map<long, long> residentAt;
    long frame = -1;
    long failures = 0, counts = 0;
    const bool reached = run.ReadLinesUntil(
        [&](std::string_view line)
        {
            // An identical failure within a second of the last one logged is
            // held back: its count ("Log: {n} more ...") comes with the next
            // one logged.
            if (line.find("Could not load file or assembly 'MissingHelper") != std::string_view::npos)
                ++(line.rfind("Log: {", 0) == 0 ? counts : failures);
            constexpr std::string_view kFrame = "Memory at frame ", kResident = "[ process ] resident: ";
            if (line.rfind(kFrame, 0) == 0)
                frame = std::atol(std::string(line.substr(kFrame.size())).c_str());
            else if (line.rfind(kResident, 0) == 0)
                residentAt[frame] = std::atol(std::string(line.substr(kResident.size())).c_str());
            return residentAt.count(kLast) != 0;
        });
    run.Signal(SIGTERM);
    run.Finish();
    ASSERT_TRUE(reached) << "the player ended before frame " << kLast << "\n" << run.Output();
    // Logged, and then held back: a line or two a second, not one a frame.
    EXPECT_GE(failures, 1);
    EXPECT_LT(failures + counts, kLast / 100) << "the failure is logged every frame";
    // The windows after the first (the warm-up's).
    std::vector<long> growths;
    std::string figures;
    for (long end = 2 * kWindow; end <= kLast; end += kWindow)
    {
        growths.push_back(residentAt[end] - residentAt[end - kWindow]);
        figures += std::to_string(residentAt[end]) + " kB at frame " + std::to_string(end) + "\n";
    }
    std::sort(growths.begin(), growths.end());
    // Before the failure was remembered each failing frame kept about 100
    // bytes, 980 kB a window; now the player grows by about 25 bytes a frame
    // outside its own allocators, 245 kB a window.
    constexpr long kBoundBytesPerFrame = 60;
    EXPECT_LT(growths[growths.size() / 2], kBoundBytesPerFrame * kWindow / 1024) << figures;
}

TEST_F(PlayerProcessTest, DataFolderOption)
{
    DataFolderDescription description = Game();
    std::string error;
    const std::string elsewhere = m_Folder.Path() + "/Elsewhere";
    ASSERT_TRUE(ComposeDataFolder(description, elsewhere, error)) << error;
    EXPECT_EQ(RunAndTerminate({"-datafolder", elsewhere}, nullptr, elsewhere + "/output_log.txt"), 0);
    EXPECT_TRUE(fs::exists(elsewhere + "/output_log.txt"));

    // A relative folder is taken from the folder the player starts in.
    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-datafolder", "Elsewhere", "-logfile", "-"},
                  m_Folder.Path());
    ASSERT_TRUE(run.WaitForLine("Initialize engine version")) << run.Output();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Finish(), 0) << run.Output();
}
} // namespace

// The game's run-on-load methods run around the first scene: the "before"
// list before any of its objects wakes, the "after" list once it has
// loaded; a method that throws is logged and the next one still runs, and
// a method whose class is missing is skipped silently.
TEST_F(PlayerProcessTest, RunOnLoadMethodsRunAroundTheFirstScene)
{
    DataFolderDescription description = ScriptedGame("RunOnLoadAwake");
    description.runOnLoadMethods = {{"", "RunOnLoadProbe", "Throwing", true},
                                    {"", "NoSuchClass", "BeforeSceneAwake", true},
                                    {"", "RunOnLoadProbe", "BeforeSceneAwake", true},
                                    {"", "RunOnLoadProbe", "AfterSceneLoad", false}};
    Compose(description);

    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
    EXPECT_EQ(run.Finish(), 0);
    const std::string& output = run.Output();
    const size_t thrown = output.find("RunOnLoad: a failing method");
    const size_t before = output.find("RunOnLoad: before the scene wakes, 0 awake");
    const size_t after = output.find("RunOnLoad: after the scene loaded, 1 awake");
    ASSERT_NE(thrown, std::string::npos) << output;
    ASSERT_NE(before, std::string::npos) << output;
    ASSERT_NE(after, std::string::npos) << output;
    EXPECT_LT(thrown, before);
    EXPECT_LT(before, after);
    EXPECT_EQ(output.find("NoSuchClass"), std::string::npos) << output;
}

// A script adds a script component to its game object: the new behaviour
// wakes and GetComponent finds it; a type that is no engine type gives null.
TEST_F(PlayerProcessTest, ScriptsAddComponentsToTheirGameObjects)
{
    Compose(ScriptedGame("AddComponentProbe"));

    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
    EXPECT_EQ(run.Finish(), 0);
    const std::string& output = run.Output();
    const size_t awake = output.find("AddedBehaviour: Awake");
    ASSERT_NE(awake, std::string::npos) << output;
    EXPECT_NE(output.find("AddComponentProbe: added a script, found the same", awake), std::string::npos) << output;
    EXPECT_NE(output.find("AddComponentProbe: a non-component type gives null"), std::string::npos) << output;
}

// Each "-screenshot" writes its own frame: a second one neither replaces the
// first nor is refused. The composed game plays headless over EGL.
TEST_F(PlayerProcessTest, EveryScreenshotOptionWritesItsFrame)
{
    Compose(Game());
    TemporaryFolder config;
    ScopedEnvironment configHome("XDG_CONFIG_HOME", config.Path().c_str());
    ScopedEnvironment display("DISPLAY", nullptr);
    ScopedEnvironment surfaceless("EGL_PLATFORM", "surfaceless");
    const std::string first = m_Folder.Path() + "/first.png";
    const std::string second = m_Folder.Path() + "/second.png";
    PlayerRun run(m_Player, {"-logfile", "-", "-screenshot", "2", first, "-screenshot", "5", second});
    EXPECT_TRUE(run.WaitForLine("Screenshot of frame 5 written to " + second)) << run.Output();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Finish(), 0) << run.Output();
    EXPECT_NE(run.Output().find("Screenshot of frame 2 written to " + first), std::string::npos) << run.Output();
    for (const std::string& png : {first, second})
        EXPECT_EQ(ReadFileText(png).substr(1, 3), "PNG") << png;
}

// The engine's value types as a script makes and logs them: each with its
// constructor and its own text, never its type's name.
TEST_F(PlayerProcessTest, ValueTypesLogTheirComponents)
{
    Compose(ScriptedGame("ValueTextProbe"));

    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
    EXPECT_EQ(run.Finish(), 0);
    const std::string& output = run.Output();
    for (const char* line :
         {"ValueTextProbe: Vector2 (1.5, -2.0)\n", "ValueTextProbe: Vector3 (1.0, 2.0, 0.0)\n",
          "ValueTextProbe: Vector4 (1.0, 2.0, 3.0, 4.0)\n", "ValueTextProbe: Quaternion (0.0, 0.0, 0.0, 1.0)\n",
          "ValueTextProbe: Color RGBA(1.0, 0.5, 0.0, 1.0)\n",
          "ValueTextProbe: Rect (x:1.0, y:2.0, width:3.0, height:4.0)\n",
          "ValueTextProbe: Bounds Center: (0.0, 1.0, 0.0), Extents: (1.0, 1.0, 1.0)\n", "\n(0.5, 0.5)\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
    EXPECT_EQ(output.find("SorviEngine.Vector2"), std::string::npos) << output;
}

// The children of a canvas lay out in its rectangle: the composer gives them
// a RectTransform without the description naming one.
TEST_F(PlayerProcessTest, TheChildrenOfACanvasHaveARectTransform)
{
    DataFolderDescription description = ScriptedGame("RectProbe");
    description.scenes[0].objects[0].scripts.clear();
    ComposedObject canvas;
    canvas.name = "UI";
    canvas.components = {"Canvas"};
    ComposedObject label;
    label.name = "Label";
    label.parent = "UI";
    label.components = {"CanvasRenderer"};
    label.scripts = {"RectProbe"};
    description.scenes[0].objects.push_back(canvas);
    description.scenes[0].objects.push_back(label);
    Compose(description);

    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_NE(run.Output().find("RectProbe: Label has a RectTransform: True"), std::string::npos) << run.Output();
}

// The composer's bake walks on the walkable's own geometry: an agent on a
// baked terrain stands on the navigation mesh, as after a build at run time.
TEST_F(PlayerProcessTest, AnAgentOnABakedTerrainStandsOnTheNavMesh)
{
    DataFolderDescription description = ScriptedGame("NavProbe");
    description.scenes.clear();
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescription("scene Assets/Scenes/Terrain.sorvi\n"
                                           "terrain Hills resolution 33 size 40 6 40\n"
                                           "terrain-heights Hills formula \"0.3\"\n"
                                           "object Hills position -20 0 -20 terrain-data Hills "
                                           "components Terrain TerrainCollider\n"
                                           "object Walker position 4 1.8 3 script NavProbe components NavMeshAgent\n"
                                           "navmesh-bake Hills agent-radius 0.5 agent-height 2\n",
                                           ".", description, error))
        << error;
    Compose(description);

    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_NE(run.Output().find("NavProbe: on navmesh True"), std::string::npos) << run.Output();
}

namespace
{
// The transforms of the composed scene that have a father (a reference other
// than (0, 0) at the end of their bytes), with that father's local id.
std::vector<std::pair<StoredObjectPlace, int64_t>> ChildTransforms(const std::string& data)
{
    std::vector<std::pair<StoredObjectPlace, int64_t>> children;
    for (const StoredObjectPlace& place : FindStoredObjects(data, 4))
    {
        const std::vector<uint8_t> bytes = ReadStoredObjectBytes(place);
        if (bytes.size() < 12)
            continue;
        int64_t father = 0;
        std::memcpy(&father, bytes.data() + bytes.size() - 8, 8);
        if (father != 0)
            children.push_back({place, father});
    }
    return children;
}
} // namespace

// A stored hierarchy with a loop (a transform its own father, or a father and
// child each the other's father) is broken where it is read: the player
// names the transform it detached, plays its frames and quits by itself.
TEST_F(PlayerProcessTest, AStoredTransformCycleIsBrokenWithAMessage)
{
    for (const bool pair : {false, true})
    {
        SCOPED_TRACE(pair ? "pair" : "self");
        DataFolderDescription description = ScriptedGame("PlayerProbe");
        ComposedObject parent;
        parent.name = "Holder";
        ComposedObject child;
        child.name = "Held";
        child.parent = "Holder";
        description.scenes[0].objects.push_back(parent);
        description.scenes[0].objects.push_back(child);
        fs::remove_all(DataFolder());
        Compose(description);
        const auto children = ChildTransforms(DataFolder());
        ASSERT_EQ(children.size(), 1u);
        const auto& [held, holder] = children[0];
        if (pair)
        {
            bool patched = false;
            for (const StoredObjectPlace& place : FindStoredObjects(DataFolder(), 4))
                if (place.localID == holder)
                    patched = PatchStoredObject(place, place.size - 8, held.localID);
            ASSERT_TRUE(patched);
        }
        else
            ASSERT_TRUE(PatchStoredObject(held, held.size - 8, held.localID));

        PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
        EXPECT_EQ(run.Finish(), 0) << run.Output();
        const std::string& output = run.Output();
        EXPECT_NE(output.find("Probe: 30 updates over 30 frames"), std::string::npos) << output;
        const size_t named = output.find("is its own ancestor in the stored hierarchy; it is detached from its parent");
        ASSERT_NE(named, std::string::npos) << output;
        EXPECT_TRUE(output.rfind("Transform 'Held'", named) != std::string::npos ||
                    output.rfind("Transform 'Holder'", named) != std::string::npos)
            << output;
    }
}

// A first scene whose load never ends (a script's Awake that never returns):
// the first quit signal cannot be taken, a second one ends the player at
// once by that signal, and without a second one it ends 10 s after the first.
TEST_F(PlayerProcessTest, ASecondQuitSignalOrTenSecondsEndAPlayerThatCannotQuit)
{
    Compose(ScriptedGame("HangProbe"));
    for (const bool twice : {true, false})
    {
        SCOPED_TRACE(twice ? "second signal" : "time-out");
        PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
        ASSERT_TRUE(run.WaitForLine("HangProbe: awake"));
        const auto start = std::chrono::steady_clock::now();
        run.Signal(SIGTERM);
        usleep(500000);
        int status = 0;
        EXPECT_EQ(waitpid(run.Pid(), &status, WNOHANG), 0) << "ended by the first signal";
        if (twice)
            run.Signal(SIGTERM);
        EXPECT_EQ(run.Finish(), -1) << run.Output();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (twice)
        {
            // At once: well before the ten-second time-out, however loaded
            // the machine.
            EXPECT_LT(seconds, 9.0);
            EXPECT_NE(run.Output().find("Quit signal received again: ending at once."), std::string::npos)
                << run.Output();
        }
        else
        {
            // Not before the time-out; a loaded machine may take a while to
            // end the player after it.
            EXPECT_GT(seconds, 9.0);
            EXPECT_LT(seconds, 60.0);
            EXPECT_NE(run.Output().find("did not end the player in 10 seconds: ending at once."), std::string::npos)
                << run.Output();
        }
    }
}

// A tiny fixed step under time scale 100 and a maximum step of 10 or
// infinity, stored or set by a script, with a rigid body to step: the frames
// go on (at most 10,000 fixed steps each), and a quit signal ends the player
// the normal way (exit code 0 and the scripts' OnApplicationQuit), not by the
// ten-second backstop. A stored infinite maximum reads as 10; a script's is
// refused and the maximum keeps its value.
TEST_F(PlayerProcessTest, TimeValuesThatAskForMillionsOfFixedStepsDoNotHoldTheQuit)
{
    const struct
    {
        const char* object;
        float storedMaximum; // 0: the script sets the values
        const char* maximum; // the maximum step the script then reads
    } cases[] = {{"Stored", 10.0f, "10"},
                 {"Stored", std::numeric_limits<float>::infinity(), "10"},
                 {"Set 10", 0.0f, "10"},
                 {"Set Infinity", 0.0f, "0.3333333"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.object << " " << c.storedMaximum);
        fs::remove_all(DataFolder());
        DataFolderDescription description = ScriptedGame("TimeValuesProbe");
        description.scenes[0].objects[0].name = c.object;
        ComposedObject body;
        body.name = "Body";
        body.components = {"Rigidbody", "BoxCollider"};
        description.scenes[0].objects.push_back(body);
        Compose(description);
        if (c.storedMaximum > 0.0f)
        {
            // The time manager's stored fields: fixed step, maximum step, scale.
            const std::vector<StoredObjectPlace> places = FindStoredObjects(DataFolder(), 5);
            ASSERT_EQ(places.size(), 1u);
            ASSERT_TRUE(PatchStoredObject(places[0], 0, 0.0001f));
            ASSERT_TRUE(PatchStoredObject(places[0], 4, c.storedMaximum));
            ASSERT_TRUE(PatchStoredObject(places[0], 8, 100.0f));
        }
        PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
        ASSERT_TRUE(run.WaitForLine("TimeValuesProbe: frame 5")) << run.Output();
        EXPECT_NE(
            run.Output().find(std::string("fixed steps, fixed step 0.0001, maximum step ") + c.maximum + ", scale 100"),
            std::string::npos)
            << run.Output();
        const auto signalled = std::chrono::steady_clock::now();
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Finish(), 0) << run.Output();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
        EXPECT_NE(run.Output().find("TimeValuesProbe: quitting after"), std::string::npos) << run.Output();
        EXPECT_EQ(run.Output().find("did not end the player"), std::string::npos) << run.Output();
        std::printf("%s (stored maximum %g): %.2f s from the signal to the end\n", c.object, c.storedMaximum, seconds);
    }
}

// The monotonic clock stepped back under a running player (by a preloaded
// clock, 4 and 60 seconds) holds no wait of the quit: a quit signal after the
// step ends the player the normal way (exit code 0 and the scripts'
// OnApplicationQuit), not by the ten-second backstop.
TEST_F(PlayerProcessTest, AMonotonicClockSteppedBackDoesNotHoldTheQuit)
{
    const std::string shim = (fs::path(BuiltPlayerPath()).parent_path() / "ClockStepShim.so").string();
    ASSERT_TRUE(fs::exists(shim)) << shim;
    Compose(ScriptedGame("TimeValuesProbe"));
    const char* asan = getenv("ASAN_OPTIONS");
    // A sanitizer's runtime would otherwise refuse a library loaded before it.
    const std::string asanOptions = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    for (const char* seconds : {"4", "60"})
    {
        SCOPED_TRACE(seconds);
        const std::string trigger = m_Folder.Path() + "/step" + seconds;
        ScopedEnvironment preload("LD_PRELOAD", shim.c_str());
        ScopedEnvironment file("SORVI_TEST_CLOCK_STEP_FILE", trigger.c_str());
        ScopedEnvironment step("SORVI_TEST_CLOCK_STEP_SECONDS", seconds);
        ScopedEnvironment sanitizer("ASAN_OPTIONS", asanOptions.c_str());
        PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
        ASSERT_TRUE(run.WaitForLine("TimeValuesProbe: frame 5")) << run.Output();
        std::ofstream(trigger) << "step\n";
        ASSERT_TRUE(run.WaitForLine("Monotonic clock stepped back " + std::string(seconds) + " s")) << run.Output();
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Finish(), 0) << run.Output();
        EXPECT_NE(run.Output().find("TimeValuesProbe: quitting after"), std::string::npos) << run.Output();
        EXPECT_EQ(run.Output().find("did not end the player"), std::string::npos) << run.Output();
        fs::remove(trigger);
    }
}

// A quit signal during the first scene's load, whose script queues the
// build's second scene, quits once the first scene is in: the first scene's
// scripts get OnApplicationQuit and the queued load is not started. Without
// the signal the first load waits for the second scene as well.
TEST_F(PlayerProcessTest, AQuitSignalDuringTheFirstLoadLeavesTheLoadsItsScriptsQueued)
{
    DataFolderDescription description = ScriptedGame("LoadOnAwakeProbe");
    ComposedScene second;
    second.path = "Assets/Scenes/Second.sorvi";
    ComposedObject slow;
    slow.name = "Slow";
    slow.scripts = {"SlowAwakeProbe"};
    second.objects.push_back(slow);
    description.scenes.push_back(second);
    Compose(description);

    PlayerRun whole(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
    EXPECT_EQ(whole.Finish(), 0) << whole.Output();
    const size_t slowAwake = whole.Output().find("SlowAwakeProbe: awake");
    EXPECT_NE(slowAwake, std::string::npos) << whole.Output();
    EXPECT_NE(whole.Output().find("LoadOnAwakeProbe: first frame", slowAwake), std::string::npos) << whole.Output();

    PlayerRun quit(m_Player, {"-batchmode", "-nographics", "-logfile", "-"});
    ASSERT_TRUE(quit.WaitForLine("Initialize engine version"));
    const auto signalled = std::chrono::steady_clock::now();
    quit.Signal(SIGTERM);
    EXPECT_EQ(quit.Finish(), 0) << quit.Output();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    const std::string& output = quit.Output();
    EXPECT_NE(output.find("LoadOnAwakeProbe: awake"), std::string::npos) << output;
    EXPECT_NE(output.find("LoadOnAwakeProbe: OnApplicationQuit"), std::string::npos) << output;
    EXPECT_EQ(output.find("SlowAwakeProbe: awake"), std::string::npos) << output;
    EXPECT_EQ(output.find("LoadOnAwakeProbe: first frame"), std::string::npos) << output;
    // Well before the second scene's Awake (six seconds) could have ended.
    EXPECT_LT(seconds, 5.0) << output;
}

// "-log-memory <frames>" puts the allocators' figures into the log every that
// many frames, and the help names the option.
TEST_F(PlayerProcessTest, LogMemoryLogsTheAllocatorsFiguresEveryFewFrames)
{
    Compose(ScriptedGame("PlayerProbe"));
    PlayerRun run(m_Player, {"-batchmode", "-nographics", "-logfile", "-", "-log-memory", "10"});
    EXPECT_EQ(run.Finish(), 0) << run.Output();
    const std::string& output = run.Output();
    for (const char* text :
         {"Memory at frame 10:\n[ ", "Memory at frame 20:\n[ ", " ] used: ", "\n[ process ] resident: "})
        EXPECT_NE(output.find(text), std::string::npos) << text << "\n" << output;
    EXPECT_EQ(output.find("Memory at frame 15:"), std::string::npos);

    PlayerRun help(m_Player, {"--help"});
    EXPECT_EQ(help.Finish(), 0);
    EXPECT_NE(help.Output().find("-log-memory <frames>"), std::string::npos) << help.Output();
}
