// The built player on a composed data folder whose game assembly has bits
// flipped: a refused assembly is reported as an image that cannot be opened
// and the player plays on without it; no corruption aborts the player.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Mono/Runtime/AssemblyImageValidator.h"
#include "Tools/Testing/PlayerRunSupport.h"
#include "Tools/Testing/ProgramPlacement.h"

namespace fs = std::filesystem;

namespace
{
fs::path BuiltProgram(const char* relative)
{
    return fs::read_symlink("/proc/self/exe").parent_path() / relative;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The player's output (standard output and error) and how it ended.
struct PlayerEnd
{
    std::string output;
    int status = 0;
};

// Runs the player in batch mode with its log on the standard output. Once
// the first scene has loaded (or after the patience runs out) it gets a
// moment to play its first frames, then SIGTERM, as a user closing it.
// waitFor: a line the run must reach before it is ended (else half a
// second after the first scene loaded).
PlayerEnd Play(const fs::path& player, const char* waitFor = nullptr)
{
    PlayerEnd end;
    int readEnd = -1;
    const pid_t pid = StartBatchModePlayer(player.string(), readEnd);
    if (pid < 0)
        return end;
    using Clock = std::chrono::steady_clock;
    // Guards against a hung player, far above what a loaded machine needs.
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(600);
    bool loaded = false;
    bool signalled = false;
    for (;;)
    {
        if (!loaded && end.output.find("UnloadTime: ") != std::string::npos &&
            (waitFor == nullptr || end.output.find(waitFor) != std::string::npos))
        {
            loaded = true;
            deadline = std::min(deadline, Clock::now() + std::chrono::milliseconds(500));
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 && !signalled)
        {
            kill(pid, SIGTERM);
            signalled = true;
            deadline = Clock::now() + std::chrono::seconds(600);
            continue;
        }
        if (left <= 0)
        {
            kill(pid, SIGKILL);
            end.output += "\n[the player did not end after SIGTERM]\n";
            break;
        }
        pollfd wait{readEnd, POLLIN, 0};
        if (poll(&wait, 1, int(left)) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(readEnd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        end.output.append(buffer, size_t(got));
    }
    close(readEnd);
    waitpid(pid, &end.status, 0);
    return end;
}

class CorruptAssemblyPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/sorvi-corrupt-assembly-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        // The composer binds scripts to the game's script assembly by name.
        const fs::path script = m_Folder / "Assembly-CSharp.dll";
        fs::copy_file(fs::path(SORVI_TEST_FIXTURE_DIR) / "ImageProbe.dll", script);
        ASSERT_EQ(ComposeFolder("product \"Image Probe\"\n"
                                "scene Assets/Scenes/Probe.sorvi\n"
                                "object \"Main Camera\" script ImageProbe components Camera\n",
                                DataFolder().string(), {SORVI_TEST_ENGINE_DLL, script.string()}),
                  "");
        m_Player = m_Folder / "Probe";
        PlaceProgram(BuiltProgram("Player/SorviPlayer"), m_Player);
        fs::permissions(m_Player, fs::perms::owner_all);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }
    fs::path DataFolder() const { return m_Folder / "Probe_Data"; }
    fs::path GameAssembly() const { return DataFolder() / "Managed" / "Assembly-CSharp.dll"; }

    fs::path m_Folder;
    fs::path m_Player;
};

// Exited with 0, or ended by the test's own SIGTERM before the player
// installed its handler (a slow start-up under a sanitizer): neither aborted
// nor crashed.
bool EndedCleanly(const PlayerEnd& end)
{
    return (WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) ||
           (WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGTERM);
}

TEST_F(CorruptAssemblyPlayerTest, FlippedBitsAreRefusedOrPlayedWithoutAnAbort)
{
    const std::string intact = ReadBytes(GameAssembly());
    ASSERT_TRUE(IsAssemblyImageSound(reinterpret_cast<const uint8_t*>(intact.data()), intact.size()));
    {
        const PlayerEnd end = Play(m_Player, "Probe: image intact");
        EXPECT_TRUE(EndedCleanly(end)) << end.output;
        EXPECT_NE(end.output.find("Probe: image intact"), std::string::npos) << end.output;
    }
    const std::string refusal = "Failed loading assembly Managed/Assembly-CSharp.dll\n";
    int refused = 0;
    for (uint32_t seed = 1; seed <= 16; ++seed)
    {
        std::string image = intact;
        std::mt19937 random(seed);
        for (int flip = 0; flip < 8; ++flip)
            image[random() % image.size()] ^= char(1 << (random() % 8));
        WriteBytes(GameAssembly(), image);
        const bool sound = IsAssemblyImageSound(reinterpret_cast<const uint8_t*>(image.data()), image.size());
        const PlayerEnd end = Play(m_Player);
        EXPECT_TRUE(EndedCleanly(end)) << "seed " << seed << ", status " << end.status << "\n" << end.output;
        if (!sound)
        {
            ++refused;
            EXPECT_NE(end.output.find(refusal), std::string::npos) << "seed " << seed << "\n" << end.output;
            // As for a missing assembly: the load reports the failure and
            // the first scene plays.
            EXPECT_NE(end.output.find("Loading script assembly \"Managed/Assembly-CSharp.dll\" failed!"),
                      std::string::npos)
                << "seed " << seed;
            EXPECT_NE(end.output.find("UnloadTime: "), std::string::npos) << "seed " << seed;
        }
    }
    EXPECT_GE(refused, 8) << "most of these corruptions reach what the check covers";
}
} // namespace
