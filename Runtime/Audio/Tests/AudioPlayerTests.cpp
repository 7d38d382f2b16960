// The player itself, started on a composed data folder: the audio manager of
// its project settings starts the kit at start-up (the kit's real-time mixer
// thread runs), and a folder without the manager runs without a kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/Testing/PlayerRunSupport.h"

namespace
{
namespace fs = std::filesystem;

bool HasThreadNamed(pid_t pid, const std::string& name)
{
    std::error_code error;
    for (const auto& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error))
    {
        std::ifstream comm(task.path() / "comm");
        std::string text;
        std::getline(comm, text);
        if (text == name)
            return true;
    }
    return false;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the player in batch mode with the null device, its output into
// `log`, with the extra arguments.
// fileSizeLimit: when not 0, the largest file the player may write (a full
// disk of that size for its WAV file; writes beyond it fail).
pid_t StartPlayer(const std::string& player, const fs::path& log, std::vector<const char*> extra,
                  rlim_t fileSizeLimit = 0)
{
    std::vector<const char*> arguments = {player.c_str(), "-batchmode", "-nographics", "-logfile", "-"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        if (fileSizeLimit != 0)
        {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(player.c_str(), const_cast<char* const*>(arguments.data()));
        _exit(127);
    }
    return pid;
}

// Runs the player in batch mode until its kit's mixer thread runs or it has
// played 300 frames without one (its memory report marks the frames, so a
// loaded machine only makes the wait longer; ten minutes guard against a
// hung player), then ends it with SIGTERM. The player's output goes to `log`.
bool PlayerRunsTheMixer(const std::string& player, const fs::path& log, int* exitStatus)
{
    const pid_t pid = StartPlayer(player, log, {"-log-memory", "300"});
    bool mixer = false;
    for (int i = 0; i < 60000 && !mixer; ++i)
    {
        mixer = HasThreadNamed(pid, "AudioKitMixer");
        if (!mixer && ReadText(log).find("Memory at frame 300:") != std::string::npos)
            break;
        int status = 0;
        if (!mixer && waitpid(pid, &status, WNOHANG) == pid)
        {
            *exitStatus = status;
            return false;
        }
        usleep(10000);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    *exitStatus = status;
    return mixer;
}

DataFolderDescription Game()
{
    DataFolderDescription description;
    description.product = "Sound";
    ComposedScene scene;
    scene.path = "Assets/Scenes/Sound.sorvi";
    ComposedObject camera;
    camera.name = "Main Camera";
    camera.components = {"Camera"};
    scene.objects.push_back(camera);
    description.scenes.push_back(scene);
    return description;
}
} // namespace

TEST(AudioPlayerTest, TheProjectsAudioManagerStartsTheKit)
{
    struct Case
    {
        const char* name;
        bool omitManager;
        bool disableAudio;
        bool mixer;
    };
    // A project that switches audio off starts no kit either.
    const Case cases[] = {
        {"WithAudio", false, false, true}, {"WithoutAudio", true, false, false}, {"AudioOff", false, true, false}};
    for (const Case& c : cases)
    {
        TemporaryFolder folder("sorvi-audio-player");
        const std::string player = CopyPlayerInto(folder, c.name);
        ASSERT_FALSE(player.empty());
        DataFolderDescription description = Game();
        if (c.omitManager)
            description.omittedManagers = {"AudioManager"};
        description.disableAudio = c.disableAudio;
        std::string error;
        ASSERT_TRUE(ComposeDataFolder(description, player + "_Data", error)) << error;
        int status = 0;
        const fs::path log = folder / "player.log";
        EXPECT_EQ(c.mixer, PlayerRunsTheMixer(player, log, &status)) << c.name << "\n" << ReadText(log);
        const std::string output = ReadText(log);
        EXPECT_EQ(std::string::npos, output.find("FMOD failed")) << output;
        // SIGTERM is a quit request: the player shuts the kit down and exits.
        EXPECT_TRUE(WIFEXITED(status)) << c.name << " status " << status << "\n" << output;
    }
}

namespace
{
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 16-bit values after a canonical 44-byte WAV header.
std::vector<int16_t> WavValues(const std::vector<uint8_t>& bytes)
{
    std::vector<int16_t> values;
    if (bytes.size() < 44)
        return values;
    values.resize((bytes.size() - 44) / 2);
    std::memcpy(values.data(), bytes.data() + 44, values.size() * 2);
    return values;
}

// Runs the player with the WAV output until the file holds `frames` stereo
// frames (ten minutes guard against a hung player), then quits it with
// SIGTERM.
int RunWithWavOutput(const std::string& player, const fs::path& wav, const fs::path& log, size_t frames)
{
    const pid_t pid = StartPlayer(player, log, {"-audio-output", "wav", wav.c_str()});
    for (int i = 0; i < 60000; ++i)
    {
        std::error_code error;
        const auto size = fs::file_size(wav, error);
        if (!error && size >= 44 + frames * 4)
            break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        usleep(10000);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

constexpr size_t kBlock = 1024;

// What the player wrote for the composed tone game: the clip's values, the
// file's values, the player's output and its exit status.
struct ToneRun
{
    std::vector<int16_t> clip, mixed;
    std::string output;
    int status = 0;
};

// The composed game's camera plays a 1 s stereo tone "Tone" on awake, 2D at
// volume 0.8; `adjust` changes the description before it is composed. The
// player runs until the file holds four blocks past the tone.
ToneRun RunToneGame(const char* name, const std::function<void(DataFolderDescription&, ComposedObject&)>& adjust)
{
    ToneRun run;
    TemporaryFolder folder("sorvi-audio-player");
    const std::string player = CopyPlayerInto(folder, name);
    if (player.empty())
        return run;
    DataFolderDescription description = Game();
    ComposedAudioClip tone;
    tone.name = "Tone";
    description.audioClips.push_back(tone);
    ComposedObject& camera = description.scenes[0].objects[0];
    camera.components = {"Camera", "AudioListener", "AudioSource"};
    camera.audioClip = "Tone";
    camera.audioVolume = 0.8f;
    camera.spatialBlend = 0.0f;
    adjust(description, camera);
    std::string error;
    EXPECT_TRUE(ComposeDataFolder(description, player + "_Data", error)) << error;
    const fs::path wav = folder / "out.wav";
    const fs::path log = folder / "player.log";
    run.status = RunWithWavOutput(player, wav, log, kBlock * 4 + size_t(tone.rate));
    run.output = ReadText(log);
    // The sound layer is reached from the main thread only.
    EXPECT_EQ(std::string::npos, run.output.find("may only be called from main thread")) << run.output;
    run.clip = WavValues(MakeSineWav(tone));
    run.mixed = WavValues(ReadBytes(wav));
    return run;
}
} // namespace

// The composed game's camera plays a 1 s stereo tone on awake, 2D at volume
// 0.8. Start-up mixes one 1024-frame block (the kit update of the reverb
// rerouting); the source, made paused as the scene loads, is started by the
// first frame's audio update, whose kit update mixes the next block. So the
// file's frames 0-1023 are silent, the tone starts at frame 1024, and each
// value is the clip's x 0.8 within one 16-bit step; after the tone: silence.
TEST(AudioPlayerTest, TheSampleToneIsWrittenByTheWavOutput)
{
    const ToneRun run = RunToneGame("Tone", [](DataFolderDescription&, ComposedObject&) {});
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Audio output: a WAV file")) << run.output;
    const size_t end = kBlock * 4 + run.clip.size() / 2;
    ASSERT_GE(run.mixed.size(), end * 2) << run.output;
    for (size_t i = 0; i < kBlock * 2; ++i)
        ASSERT_EQ(0, run.mixed[i]) << "value " << i << " before the tone";
    for (size_t i = 0; i < run.clip.size(); ++i)
        ASSERT_NEAR(double(run.clip[i]) * 0.8, double(run.mixed[kBlock * 2 + i]), 1.0)
            << "value " << i << " of the tone";
    for (size_t i = kBlock * 2 + run.clip.size(); i < end * 2; ++i)
        ASSERT_EQ(0, run.mixed[i]) << "value " << i << " after the tone";
}

// A WAV file that cannot be opened, or that fills its disk, ends the run with
// a message naming it and exit code 3; the header of a cut file states the
// frames that reached the disk.
TEST(AudioPlayerTest, AWavFileThatCannotBeWrittenEndsTheRun)
{
    TemporaryFolder scratch("sorvi-audio-player");
    const std::string player = CopyPlayerInto(scratch, "Full");
    ASSERT_FALSE(player.empty());
    const fs::path folder = scratch.Path();
    std::string error;
    ASSERT_TRUE(ComposeDataFolder(Game(), player + "_Data", error)) << error;
    const fs::path log = folder / "player.log";
    struct Case
    {
        fs::path wav;
        rlim_t limit;
        const char* what;
    };
    const Case cases[] = {{folder / "missing" / "out.wav", 0, "cannot be opened"},
                          {folder / "out.wav", 64 * 1024, "cannot be written"}};
    for (const Case& c : cases)
    {
        const pid_t pid = StartPlayer(player, log, {"-audio-output", "wav", c.wav.c_str()}, c.limit);
        int status = 0;
        for (int i = 0; i < 60000 && waitpid(pid, &status, WNOHANG) != pid; ++i)
            usleep(10000);
        if (kill(pid, 0) == 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        const std::string output = ReadText(log);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << c.what << " status " << status << "\n" << output;
        EXPECT_NE(std::string::npos, output.find("the WAV file '" + c.wav.string() + "' " + c.what)) << output;
        EXPECT_EQ(std::string::npos, output.find("attempting to initialize the null output")) << output;
        if (c.limit == 0)
            continue;
        const std::vector<uint8_t> bytes = ReadBytes(c.wav);
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_LE(bytes.size(), c.limit);
        uint32_t dataSize = 0, riffSize = 0;
        std::memcpy(&dataSize, bytes.data() + 40, 4);
        std::memcpy(&riffSize, bytes.data() + 4, 4);
        EXPECT_EQ(dataSize, bytes.size() - 44);
        EXPECT_EQ(riffSize, bytes.size() - 8);
        EXPECT_EQ(dataSize % 4, 0u);
    }
}

namespace
{
// The tone game with the camera's source outputting into group "Music" of
// mixer "Mixer" (Master and Music, one snapshot).
ToneRun RunToneIntoMixer(const char* name, float musicDecibels, bool musicMuted)
{
    return RunToneGame(name,
                       [&](DataFolderDescription& description, ComposedObject& camera)
                       {
                           ComposedMixer mixer;
                           mixer.name = "Mixer";
                           mixer.groups = {{"Master", -1, 0, 1}, {"Music", 0, 2, 1}};
                           mixer.groups[1].mute = musicMuted;
                           mixer.snapshots = {{"Snapshot", {0.0f, 1.0f, musicDecibels}, {}, {}}};
                           description.mixers.push_back(mixer);
                           camera.audioOutput = "Mixer/Music";
                       });
}
} // namespace

// The same tone played through the group "Music" of a mixer whose start
// snapshot sets Music to -6 dB: once the group's gain has ramped in over the
// tone's first block, every value is the clip's x 0.8 x 0.50105947.
TEST(AudioPlayerTest, ASnapshotAttenuatesTheSourcesMixerGroup)
{
    const ToneRun run = RunToneIntoMixer("Mixed", -6.0f, false);
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Mixer is not initialized")) << run.output;
    ASSERT_GE(run.mixed.size(), kBlock * 2 + run.clip.size()) << run.output;
    for (size_t i = 0; i < kBlock * 2; ++i)
        ASSERT_EQ(0, run.mixed[i]) << "value " << i << " before the tone";
    double loudest = 0.0;
    for (size_t i = kBlock * 2; i < run.clip.size(); ++i)
    {
        const double heard = double(run.mixed[kBlock * 2 + i]);
        ASSERT_NEAR(double(run.clip[i]) * 0.8 * 0.50105947, heard, 1.5) << "value " << i << "\n" << run.output;
        loudest = std::max(loudest, std::fabs(heard));
    }
    EXPECT_GT(loudest, 0.5 * 0.8 * 0.5 * 32767.0 * 0.9);
}

// A source whose output group is muted is attached under the mixer's muted
// group: the file stays silent.
TEST(AudioPlayerTest, ASourceIntoAMutedGroupIsSilent)
{
    const ToneRun run = RunToneIntoMixer("Muted", 0.0f, true);
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    ASSERT_GE(run.mixed.size(), kBlock * 2 + run.clip.size()) << run.output;
    for (size_t i = 0; i < kBlock * 2 + run.clip.size(); ++i)
        ASSERT_EQ(0, run.mixed[i]) << "value " << i;
}

namespace
{
// Takes the tone game's source off the camera, which keeps its listener, to
// a new object "Speaker" (2D, volume 0.8, no clip); the speaker, the last
// object of the scene (`camera` is not valid after).
ComposedObject& MoveSourceToSpeaker(DataFolderDescription& description, ComposedObject& camera)
{
    camera.components = {"Camera", "AudioListener"};
    camera.audioClip.clear();
    ComposedObject speaker;
    speaker.name = "Speaker";
    speaker.components = {"AudioSource"};
    speaker.audioVolume = 0.8f;
    speaker.spatialBlend = 0.0f;
    description.scenes[0].objects.push_back(speaker);
    return description.scenes[0].objects.back();
}
} // namespace

// The tone played in 3D by a speaker 4 units to the left of the camera's
// listener (logarithmic rolloff, minimum distance 1: a gain of 1/4): both
// of the clip's channels are heard in the left channel only, together at
// the power of two channels, so the left value is the sum of the clip's two
// x 0.8 x 0.25 / sqrt(2) and the right one is silent.
TEST(AudioPlayerTest, ASpeakerToTheLeftIsHeardOnTheLeft)
{
    const ToneRun run = RunToneGame("Left",
                                    [](DataFolderDescription& description, ComposedObject& camera)
                                    {
                                        ComposedObject& speaker = MoveSourceToSpeaker(description, camera);
                                        speaker.position[0] = -4.0f;
                                        speaker.audioClip = "Tone";
                                        speaker.spatialBlend = 1.0f;
                                    });
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    ASSERT_GE(run.mixed.size(), kBlock * 2 + run.clip.size()) << run.output;
    for (size_t i = 0; i < kBlock * 2; ++i)
        ASSERT_EQ(0, run.mixed[i]) << "value " << i << " before the tone";
    double loudest = 0.0;
    for (size_t f = 0; f < run.clip.size() / 2; ++f)
    {
        const double both = double(run.clip[2 * f]) + double(run.clip[2 * f + 1]);
        const double left = run.mixed[kBlock * 2 + 2 * f], right = run.mixed[kBlock * 2 + 2 * f + 1];
        ASSERT_NEAR(both * 0.8 * 0.25 / std::sqrt(2.0), left, 1.5) << "frame " << f << "\n" << run.output;
        ASSERT_NEAR(0.0, right, 1.0) << "frame " << f;
        loudest = std::max(loudest, std::fabs(left));
    }
    EXPECT_GT(loudest, 0.5 * 0.4 * 32767.0 * 0.9 / std::sqrt(2.0));
}

namespace
{
// The game's scripts come from the filter scripts compiled beside the player.
void UseFilterScripts(DataFolderDescription& description)
{
    const fs::path built = TestBuildFolder();
    EXPECT_TRUE(fs::exists(built / "Player" / "FilterProbe.dll"));
    description.scriptAssembly = "FilterProbe.dll";
    description.assemblies = {(built / "Managed" / "SorviEngine.dll").string(),
                              (built / "Player" / "FilterProbe.dll").string()};
}

// The tone game with its source moved to the speaker, a script beside it.
ToneRun RunSpeakerWithScript(const char* name, const char* script)
{
    return RunToneGame(name,
                       [script](DataFolderDescription& description, ComposedObject& camera)
                       {
                           UseFilterScripts(description);
                           MoveSourceToSpeaker(description, camera).scripts = {script};
                       });
}

// The tone game with a script beside the camera's source.
ToneRun RunToneWithScript(const char* name, const char* script)
{
    return RunToneGame(name,
                       [script](DataFolderDescription& description, ComposedObject& camera)
                       {
                           UseFilterScripts(description);
                           camera.scripts = {script};
                       });
}
} // namespace

// The tone game's camera loads a second scene, an empty camera, at its fifth
// frame: the scene change stops the 2D source before its objects go, so the
// tone is heard from frame 1024 and the file is silent from the load on,
// long before the 1 s tone would end.
TEST(AudioPlayerTest, ASceneLoadStopsTheSourcesOfThePreviousScene)
{
    const ToneRun run = RunToneGame("SceneChange",
                                    [](DataFolderDescription& description, ComposedObject& camera)
                                    {
                                        UseFilterScripts(description);
                                        camera.scripts = {"LoadSecondScene"};
                                        ComposedScene second;
                                        second.path = "Assets/Scenes/Quiet.sorvi";
                                        ComposedObject quietCamera;
                                        quietCamera.name = "Quiet Camera";
                                        quietCamera.components = {"Camera"};
                                        second.objects.push_back(quietCamera);
                                        description.scenes.push_back(second);
                                    });
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    const size_t end = kBlock * 4 + run.clip.size() / 2;
    ASSERT_GE(run.mixed.size(), end * 2) << run.output;
    size_t last = 0;
    for (size_t i = 0; i < end * 2; ++i)
        if (run.mixed[i] != 0)
            last = i;
    EXPECT_GT(last, kBlock * 2) << "the tone started";
    // The load comes a few frames in, some blocks past the start; the rest
    // of the tone is never mixed.
    EXPECT_LT(last, kBlock * 2 + run.clip.size() / 2) << run.output;
}

// A script beside the camera's source whose OnAudioFilterRead halves its
// samples: every value is the clip's x 0.8 x 0.5.
TEST(AudioPlayerTest, AScriptFilterHalvesTheSource)
{
    const ToneRun run = RunToneWithScript("Halved", "HalfVolume");
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    ASSERT_GE(run.mixed.size(), kBlock * 2 + run.clip.size()) << run.output;
    for (size_t i = 0; i < kBlock * 2; ++i)
        ASSERT_EQ(0, run.mixed[i]) << "value " << i << " before the tone";
    for (size_t i = 0; i < run.clip.size(); ++i)
        ASSERT_NEAR(double(run.clip[i]) * 0.8 * 0.5, double(run.mixed[kBlock * 2 + i]), 1.0) << "value " << i << "\n"
                                                                                             << run.output;
}

// A source without a clip plays the script filter beside it as its voice:
// the script's steady 0.25 / -0.25 at the source's volume 0.8, also when a
// built-in filter comes first (an echo, which adds nothing in its first
// half second). (Beside the camera's listener the listener would take the
// filter.)
TEST(AudioPlayerTest, ASourceWithoutAClipPlaysItsScriptFilter)
{
    for (const bool echoFirst : {false, true})
    {
        const ToneRun run = RunToneGame(echoFirst ? "EchoedSteady" : "Steady",
                                        [echoFirst](DataFolderDescription& description, ComposedObject& camera)
                                        {
                                            UseFilterScripts(description);
                                            ComposedObject& speaker = MoveSourceToSpeaker(description, camera);
                                            speaker.scripts = {"SteadyLevel"};
                                            if (echoFirst)
                                                speaker.components.push_back("AudioEchoFilter");
                                        });
        EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("Only custom filters can be played")) << run.output;
        ASSERT_GE(run.mixed.size(), kBlock * 8) << run.output;
        for (size_t f = kBlock * 2; f < kBlock * 4; ++f)
        {
            ASSERT_NEAR(0.25 * 0.8 * 32767.0, double(run.mixed[2 * f]), 1.0) << "frame " << f << "\n" << run.output;
            ASSERT_NEAR(-0.25 * 0.8 * 32767.0, double(run.mixed[2 * f + 1]), 1.0) << "frame " << f;
        }
    }
}

// A filter that throws from every block silences the source; the exception
// reaches the log.
TEST(AudioPlayerTest, AThrowingScriptFilterSilencesTheSource)
{
    const ToneRun run = RunToneWithScript("Throwing", "ThrowingFilter");
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("filter failed")) << run.output;
    ASSERT_GE(run.mixed.size(), kBlock * 2 + run.clip.size()) << run.output;
    for (size_t i = 0; i < kBlock * 2 + run.clip.size(); ++i)
        ASSERT_EQ(0, run.mixed[i]) << "value " << i;
}

// A script filter that disables itself before the first block is bypassed:
// the source is heard unchanged (clip x 0.8).
TEST(AudioPlayerTest, ADisabledScriptFilterPassesTheSource)
{
    const ToneRun run = RunToneWithScript("Disabled", "DisabledHalfVolume");
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    ASSERT_GE(run.mixed.size(), kBlock * 2 + run.clip.size()) << run.output;
    for (size_t i = 0; i < run.clip.size(); ++i)
        ASSERT_NEAR(double(run.clip[i]) * 0.8, double(run.mixed[kBlock * 2 + i]), 1.0) << "value " << i;
}

// A source playing its script filter as its voice stops when the script
// destroys itself (after its fourth frame): steady first, silent from then.
TEST(AudioPlayerTest, DestroyingAPlayedScriptFilterStopsItsSource)
{
    const ToneRun run = RunSpeakerWithScript("Brief", "BriefSteadyLevel");
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    ASSERT_GE(run.mixed.size(), kBlock * 2 * 16) << run.output;
    EXPECT_NEAR(0.25 * 0.8 * 32767.0, double(run.mixed[kBlock * 2]), 1.0) << run.output;
    for (size_t i = kBlock * 2 * 8; i < run.mixed.size(); ++i)
        ASSERT_EQ(0, run.mixed[i]) << "value " << i << "\n" << run.output;
}

// With the real-time output (the sound device, or the silent fallback) a
// listener's script filter runs on the kit's mixer thread, attached to the
// scripting domain for each block.
TEST(AudioPlayerTest, ScriptFiltersRunOnTheMixerThread)
{
    TemporaryFolder folder("sorvi-audio-player");
    const std::string player = CopyPlayerInto(folder, "Threads");
    ASSERT_FALSE(player.empty());
    DataFolderDescription description = Game();
    UseFilterScripts(description);
    ComposedObject& camera = description.scenes[0].objects[0];
    camera.components = {"Camera", "AudioListener"};
    camera.scripts = {"ThreadProbe"};
    std::string error;
    ASSERT_TRUE(ComposeDataFolder(description, player + "_Data", error)) << error;
    const fs::path log = folder / "player.log";
    const pid_t pid = StartPlayer(player, log, {});
    int status = 0;
    bool exited = false;
    for (int i = 0; i < 60000 && !exited; ++i)
    {
        exited = waitpid(pid, &status, WNOHANG) == pid;
        if (!exited)
            usleep(10000);
    }
    if (!exited)
    {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    const std::string output = ReadText(log);
    EXPECT_TRUE(exited) << output;
    EXPECT_NE(std::string::npos, output.find("ThreadProbe: another thread")) << output;
}

// A script reaches the mixer of its source's output group: SetFloat on the
// exposed "MusicVolume" (the Music group's volume) takes it to -6 dB, GetFloat
// reads that back at once, an unknown name is refused; after the group's
// gain ramped over the tone's first block every value is the clip's x 0.8 x
// 0.50105947.
TEST(AudioPlayerTest, AScriptSetsAnExposedMixerParameter)
{
    const ToneRun run = RunToneGame("MixerScript",
                                    [](DataFolderDescription& description, ComposedObject& camera)
                                    {
                                        UseFilterScripts(description);
                                        ComposedMixer mixer;
                                        mixer.name = "Mixer";
                                        mixer.groups = {{"Master", -1, 0, 1}, {"Music", 0, 2, 1}};
                                        mixer.snapshots = {{"Snapshot", {0.0f, 1.0f, 0.0f}, {}, {}}};
                                        mixer.exposed = {{"MusicVolume", 2}};
                                        description.mixers.push_back(mixer);
                                        camera.audioOutput = "Mixer/Music";
                                        camera.scripts = {"MixerProbe"};
                                    });
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("MixerProbe: set True got True -6.0 unknown False snapshot True "
                                                 "groups 1 playing True"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Exposed name does not exist: NoSuchName")) << run.output;
    EXPECT_NE(std::string::npos,
              run.output.find("MixerProbe: refused Number of items in name and weight lists don't match!"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("MixerProbe: snapshot of the mixer True")) << run.output;
    ASSERT_GE(run.mixed.size(), kBlock * 2 + run.clip.size()) << run.output;
    for (size_t i = kBlock * 2; i < run.clip.size(); ++i)
        ASSERT_NEAR(double(run.clip[i]) * 0.8 * 0.50105947, double(run.mixed[kBlock * 2 + i]), 1.5) << "value " << i;
}

// A script stops the camera's source in its first frame and plays it again
// with the deprecated delay of 44100 samples (one second): the source's
// setters keep their ranges, bad pitches are refused, and the tone starts
// 48000 frames after the first frame's block.
TEST(AudioPlayerTest, AScriptRestartsTheSourceOneSecondLate)
{
    const ToneRun run = RunToneWithScript("Restart", "SourceProbe");
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("SourceProbe: stopped True pitch 1.0 spread 360.0 mix 1.10 withdrawn "
                                                 "0.0 playing True clip Tone"))
        << run.output;
    for (const char* message :
         {"Attempt to set pitch to infinite value from script ignored!",
          "Attempt to set pitch to NaN value from "
          "script ignored!",
          "minVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.",
          "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"})
        EXPECT_NE(std::string::npos, run.output.find(message)) << message;
    const size_t start = kBlock + 48000;
    ASSERT_GE(run.mixed.size(), (start + kBlock) * 2) << run.output;
    for (size_t i = 0; i < start * 2; ++i)
        ASSERT_EQ(0, run.mixed[i]) << "value " << i << " before the tone";
    for (size_t i = 0; i < kBlock * 2; ++i)
        ASSERT_NEAR(double(run.clip[i]) * 0.8, double(run.mixed[start * 2 + i]), 1.0) << "value " << i;
}

// A script sets the camera's low-pass and echo filters and a reverb zone
// through their script classes: the cutoff reads back, the echo keeps whole
// milliseconds, the zone clamps what it is given; an unknown microphone
// neither records nor moves.
TEST(AudioPlayerTest, AScriptSetsFiltersAndAReverbZone)
{
    const ToneRun run =
        RunToneGame("Effects",
                    [](DataFolderDescription& description, ComposedObject& camera)
                    {
                        UseFilterScripts(description);
                        camera.components.insert(camera.components.end(),
                                                 {"AudioLowPassFilter", "AudioEchoFilter", "AudioReverbZone"});
                        camera.scripts = {"EffectProbe"};
                    });
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("EffectProbe: cutoff 5000 keys 1 delay 3 max 10 room 0 recording "
                                                 "False position 0"))
        << run.output;
}

// A reverb zone (the GENERIC preset) around the camera's listener: the tone
// rings on in the room after it ends (without a zone the file is silent
// there, as the plain tone run shows).
TEST(AudioPlayerTest, AReverbZoneAroundTheListenerRingsOn)
{
    const ToneRun run = RunToneGame("Reverb", [](DataFolderDescription&, ComposedObject& camera)
                                    { camera.components.push_back("AudioReverbZone"); });
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    const size_t end = kBlock * 2 + run.clip.size();
    ASSERT_GE(run.mixed.size(), end + kBlock * 2) << run.output;
    for (size_t i = 0; i < kBlock * 2; ++i)
        ASSERT_EQ(0, run.mixed[i]) << "value " << i << " before the tone";
    int loudest = 0;
    for (size_t i = end; i < end + kBlock * 2; ++i)
        loudest = std::max(loudest, std::abs(int(run.mixed[i])));
    EXPECT_GT(loudest, 50) << "the block after the tone";
}

// A script makes a streamed stereo clip whose reader callback (run on the
// kit's stream thread) gives a steady 0.25 / -0.25 and plays it on the
// speaker's source at volume 0.8.
TEST(AudioPlayerTest, AScriptMadeClipPlaysWhatItsReaderGives)
{
    const ToneRun run = RunSpeakerWithScript("Made", "ScriptClip");
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("ScriptClip: Made 2 48000 48000")) << run.output;
    // A clip without samples, channels or rate is refused before it is made.
    EXPECT_NE(std::string::npos,
              run.output.find("ScriptClip refused: [Length of created clip must be larger than 0] [Number of channels "
                              "in created clip must be greater than 0] [Frequency in created clip must be greater "
                              "than 0]"))
        << run.output;
    ASSERT_GE(run.mixed.size(), kBlock * 2 * 16) << run.output;
    for (size_t f = kBlock * 8; f < kBlock * 16; ++f)
    {
        ASSERT_NEAR(0.25 * 0.8 * 32767.0, double(run.mixed[2 * f]), 1.0) << "frame " << f << "\n" << run.output;
        ASSERT_NEAR(-0.25 * 0.8 * 32767.0, double(run.mixed[2 * f + 1]), 1.0) << "frame " << f;
    }
}

// A script destroys its streamed clip at its fourth frame while the clip
// plays: the reader is not called once the clip is gone, nothing is logged as
// an error, the game runs on and the source falls silent.
TEST(AudioPlayerTest, AScriptsStreamedClipDestroyedWhileItPlaysEndsQuietly)
{
    const ToneRun run = RunSpeakerWithScript("Doomed", "DestroyedScriptClip");
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("DestroyedScriptClip: reads went on False clip gone True frame 30"))
        << run.output;
    for (const char* fault : {"rror", "xception", "Trying to call"})
        EXPECT_EQ(std::string::npos, run.output.find(fault)) << fault << "\n" << run.output;
    ASSERT_GE(run.mixed.size(), kBlock * 2 * 40) << run.output;
    EXPECT_NEAR(0.25 * 0.8 * 32767.0, double(run.mixed[kBlock * 2 * 2]), 1.0) << run.output;
    for (size_t i = kBlock * 2 * 12; i < run.mixed.size(); ++i)
        ASSERT_EQ(0, run.mixed[i]) << "value " << i << "\n" << run.output;
}

// A script filter beside the camera's listener filters the whole mix: the
// speaker's tone comes out halved.
TEST(AudioPlayerTest, AListenersScriptFilterFiltersTheMix)
{
    const ToneRun run = RunToneGame("ListenerFilter",
                                    [](DataFolderDescription& description, ComposedObject& camera)
                                    {
                                        UseFilterScripts(description);
                                        camera.scripts = {"HalfVolume"};
                                        MoveSourceToSpeaker(description, camera).audioClip = "Tone";
                                    });
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    ASSERT_GE(run.mixed.size(), kBlock * 2 + run.clip.size()) << run.output;
    for (size_t i = 0; i < run.clip.size(); ++i)
        ASSERT_NEAR(double(run.clip[i]) * 0.8 * 0.5, double(run.mixed[kBlock * 2 + i]), 1.0) << "value " << i;
}

// A source without a clip beside a listener that took the script filter
// first is refused with its error; the listener keeps the filter, whose
// steady 0.25 / -0.25 is heard through it.
TEST(AudioPlayerTest, AListenersScriptFilterIsNotPlayedByASource)
{
    const ToneRun run = RunToneGame("SharedFilter",
                                    [](DataFolderDescription& description, ComposedObject& camera)
                                    {
                                        UseFilterScripts(description);
                                        camera.audioClip.clear();
                                        camera.scripts = {"SteadyLevel"};
                                    });
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("GameObject has both an AudioSource and an AudioListener attached."))
        << run.output;
    ASSERT_GE(run.mixed.size(), kBlock * 2 * 8) << run.output;
    for (size_t f = kBlock * 2; f < kBlock * 4; ++f)
    {
        ASSERT_NEAR(0.25 * 32767.0, double(run.mixed[2 * f]), 1.0) << "frame " << f;
        ASSERT_NEAR(-0.25 * 32767.0, double(run.mixed[2 * f + 1]), 1.0) << "frame " << f;
    }
}

// A script resets the audio system with the configuration it reads: the
// reset succeeds, the scene's clip is read again from its file with its
// sound, and the script's handler hears of it (no device change).
TEST(AudioPlayerTest, ScriptsHearOfAConfigurationChange)
{
    const ToneRun run = RunToneWithScript("Config", "ConfigProbe");
    EXPECT_TRUE(WIFEXITED(run.status)) << run.status << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find("ConfigProbe: reset True rate 48000 buffer 1024")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("ConfigProbe: changed False")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("ConfigProbe: clip Loaded 48000 True")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Trying to reload asset")) << run.output;
}
