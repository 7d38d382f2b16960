#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/Testing/PlayerRunSupport.h"

// The player itself, started on a folder the composer program made from a
// description: its scene holds a ParticleSystem, which wakes playing, and
// the probe script on it stops and plays it.
namespace
{
namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The composer program's complaint about the description (empty when it
// composed the folder).
std::string Compose(const std::string& description, const fs::path& folder, const fs::path& built)
{
    const fs::path file = folder.string() + ".game", log = folder.string() + ".compose.txt";
    std::ofstream(file) << description;
    const std::string command = "'" + (built / "Tools" / "sorvi-compose").string() + "' '" + file.string() + "' '" +
                                folder.string() + "' '" + (built / "Managed" / "SorviEngine.dll").string() + "' '" +
                                (built / "Player" / "ParticleProbe" / "Assembly-CSharp.dll").string() + "' > '" +
                                log.string() + "' 2>&1";
    if (std::system(command.c_str()) == 0)
        return "";
    const std::string complaint = ReadText(log);
    return complaint.empty() ? "sorvi-compose failed" : complaint;
}

// Composes the game for the player placed in a fresh folder and runs it
// in batch mode; its log (empty after a failure, which is reported).
std::string PlayGame(const char* game, const char* folderName)
{
    const fs::path built = TestBuildFolder();
    if (!fs::exists(built / "Player" / "ParticleProbe" / "Assembly-CSharp.dll"))
    {
        ADD_FAILURE() << "the probe assembly is not built";
        return "";
    }
    TemporaryFolder folder(folderName);
    const std::string player = CopyPlayerInto(folder, "Particles");
    if (player.empty())
    {
        ADD_FAILURE() << "the player could not be placed";
        return "";
    }
    const std::string complaint = Compose(game, player + "_Data", built);
    if (!complaint.empty())
    {
        ADD_FAILURE() << complaint;
        return "";
    }
    return RunPlayerInBatchMode(player);
}

const char* const kGame = R"(
product Particles
scene Assets/Scenes/Particles.sorvi
object Emitter script ParticleProbe components ParticleSystem
)";

// A one-second system that does not loop, with no rate and one burst of 25
// at time 0, each particle living one second.
const char* const kBurstGame = R"(
product Particles
scene Assets/Scenes/Burst.sorvi
object Emitter script ParticleBurstProbe particles 1 0 0 1 0 25 components ParticleSystem
)";

// The burst system again, its start colour and size by speed set by script.
const char* const kModuleGame = R"(
product Particles
scene Assets/Scenes/Modules.sorvi
object Emitter script ParticleModuleProbe particles 1 0 0 1 0 25 components ParticleSystem
)";

// A burst of 10 falling from an emitter that points down, colliding with
// the world, onto a box collider; both objects log their collisions.
const char* const kCollisionGame = R"(
product Particles
scene Assets/Scenes/Collision.sorvi
object Ground script ParticleCollisionProbe position 0 -0.5 0 collider-size 40 1 40 components BoxCollider
object Emitter script ParticleCollisionProbe position 0 2 0 rotation 90 0 0 particles 1 0 0 3 0 10 particle-world-collision components ParticleSystem
)";

// A looping five-second system emitting 10 a second for one second each,
// and a system without rate whose particles live 10 s; a script simulates
// the first by the largest float time and drives the rate of the second.
const char* const kJumpGame = R"(
product Particles
scene Assets/Scenes/Jumps.sorvi
object Looping script ParticleJumpProbe particles 5 1 10 1 0 0 components ParticleSystem
object Rate script ParticleJumpProbe particles 5 1 0 10 0 0 components ParticleSystem
)";

// A spray of small particles falling onto a terrain whose ground rises from
// 0 to 10 over x from -10 to 10 (the plane 2y = x + 10), colliding with the
// world; the emitter's probe logs where the collisions meet the terrain.
const char* const kTerrainGame = R"(
product Particles
scene Assets/Scenes/TerrainSpray.sorvi
object Ground position -10 0 -10 terrain-slope 33 20 10 components TerrainCollider
object Emitter script ParticleTerrainProbe position 0 8 0 rotation 90 0 0 particles 2 1 40 3 0 0 particle-start 5 0.2 1 1 1 1 1 1000 1 particle-world-collision components ParticleSystem
)";

// A parent whose burst of four dies after 0.5 s into a sub-emitter that
// emits a burst of three per death and keeps them for 5 s.
const char* const kSubEmitterGame = R"(
product Particles
scene Assets/Scenes/SubEmitter.sorvi
object Sub script ParticleSubEmitterProbe particles 5 1 0 5 0 3 components ParticleSystem
object Parent particles 1 0 0 0.5 0 4 death-sub-emitter Sub components ParticleSystem
)";

// A legacy emitter bursting 30 particles of one second's energy once, with
// its animator and renderer.
const char* const kLegacyGame = R"(
product Particles
scene Assets/Scenes/Legacy.sorvi
object Emitter script LegacyParticleProbe legacy-emitter 1 30 1 0.1 1 components EllipsoidParticleEmitter ParticleAnimator ParticleRenderer
)";

// One long-lived motionless particle 4 units in front of the camera; its
// probe carries the emitter out of the camera's view and back.
const char* const kCullingGame = R"(
product Particles
scene Assets/Scenes/Culling.sorvi
object "Main Camera" position 0 0 -4 components Camera
object Emitter script ParticleCullingProbe particles 10 0 0 10 0 1 particle-start 0 1 1 1 1 1 0 100 0 particle-shape -1 0 0 components ParticleSystem
)";

// The remaining lifetime the culling probe reported at a turn, and when.
struct CullingReport
{
    float at = -1, remaining = -1;
};

CullingReport ReportOf(const std::string& output, const std::string& turn)
{
    CullingReport report;
    const std::string head = "ParticleCullingProbe: " + turn + " at ";
    const size_t found = output.find(head);
    if (found != std::string::npos)
        std::sscanf(output.c_str() + found + head.size(), "%f remaining %f", &report.at, &report.remaining);
    return report;
}

// Each "<who> frame <n> with <other>" line of the probe: who by frame.
std::vector<std::pair<std::string, std::string>> CollisionLines(const std::string& output, const std::string& who)
{
    std::vector<std::pair<std::string, std::string>> lines;
    const std::string head = "ParticleCollisionProbe: " + who + " frame ";
    for (size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1))
    {
        const size_t end = output.find('\n', at);
        const std::string rest = output.substr(at + head.size(), end - at - head.size());
        const size_t with = rest.find(" with ");
        lines.emplace_back(rest.substr(0, with), with == std::string::npos ? "" : rest.substr(with + 6));
    }
    return lines;
}

TEST(ParticlePlayerTest, WorldCollisionMessagesReachBothObjects)
{
    const std::string output = PlayGame(kCollisionGame, "sorvi-particle-collision");
    for (const auto& [who, other] : {std::pair{"Emitter", "Ground"}, std::pair{"Ground", "Emitter"}})
    {
        const auto lines = CollisionLines(output, who);
        EXPECT_FALSE(lines.empty()) << who << "\n" << output;
        std::set<std::string> frames;
        for (const auto& [frame, name] : lines)
        {
            EXPECT_EQ(name, other) << output;
            EXPECT_TRUE(frames.insert(frame).second) << "twice in frame " << frame;
        }
    }
}

// A script's simulation of the largest float time returns with the cycle's
// phase (the time a whole number of cycles, 0 or 5) and one lifetime of
// particles, with and without a restart; an emission amount past the int
// range fills the maximum once and leaves the rate after it unharmed.
TEST(ParticlePlayerTest, HugeScriptTimesAndRatesKeepTheSystemWorking)
{
    const std::string output = PlayGame(kJumpGame, "sorvi-particle-jumps");
    for (const char* what : {"simulated", "restarted"})
    {
        const std::string head = std::string("ParticleJumpProbe: ") + what + " time ";
        const size_t at = output.find(head);
        ASSERT_NE(at, std::string::npos) << output;
        float time = -1;
        int particles = -1;
        char paused[8] = {};
        ASSERT_EQ(
            std::sscanf(output.c_str() + at + head.size(), "%f particles %d paused %7s", &time, &particles, paused), 3)
            << output;
        EXPECT_LT(std::min(time, 5 - time), 0.05f) << what;
        EXPECT_NEAR(particles, 10, 1) << what;
        EXPECT_STREQ(paused, "True") << what;
    }
    EXPECT_NE(output.find("ParticleJumpProbe: huge rate particles 100\n"), std::string::npos) << output;
    const std::string head = "ParticleJumpProbe: ordinary rate particles ";
    const size_t at = output.find(head);
    ASSERT_NE(at, std::string::npos) << output;
    // 10 more in 0.1 s, give or take the float clock's rounding of the steps.
    const int after = std::atoi(output.c_str() + at + head.size());
    EXPECT_GE(after, 108) << output;
    EXPECT_LE(after, 111) << output;
}

// Collisions with a height field are found by the ray alone: each lies one
// particle radius (0.1) above the sloped ground, with the slope's normal, and
// the kit is never asked for a point distance it cannot give.
TEST(ParticlePlayerTest, ASprayCollidesWithATerrainWhereItMeetsTheGround)
{
    const std::string output = PlayGame(kTerrainGame, "sorvi-particle-terrain");
    EXPECT_EQ(output.find("pointDistance"), std::string::npos) << output;
    const std::string head = "ParticleTerrainProbe: hit Ground at ";
    int hits = 0;
    for (size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1), ++hits)
    {
        float x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = 0;
        ASSERT_EQ(std::sscanf(output.c_str() + at + head.size(), "%f %f %f normal %f %f %f", &x, &y, &z, &nx, &ny, &nz),
                  6)
            << output;
        const float root5 = std::sqrt(5.0f);
        EXPECT_NEAR((2 * y - x - 10) / root5, 0.1f, 0.01f) << "hit at " << x << " " << y << " " << z;
        EXPECT_NEAR(nx, -1 / root5, 0.01f);
        EXPECT_NEAR(ny, 2 / root5, 0.01f);
        EXPECT_NEAR(nz, 0.0f, 0.01f);
    }
    EXPECT_GT(hits, 10) << output;
}

TEST(ParticlePlayerTest, ABurstPlaysOutAndTheSystemStops)
{
    const std::string output = PlayGame(kBurstGame, "sorvi-particle-burst");
    const size_t count = output.find("ParticleBurstProbe: particles 25");
    const size_t stopped = output.find("ParticleBurstProbe: after 1.5 s playing False");
    EXPECT_NE(count, std::string::npos) << output;
    EXPECT_NE(stopped, std::string::npos) << output;
    EXPECT_LT(count, stopped) << output;
}

TEST(ParticlePlayerTest, AScriptSetsTheStartColourAndSizeBySpeed)
{
    const std::string output = PlayGame(kModuleGame, "sorvi-particle-modules");
    EXPECT_NE(output.find("ParticleModuleProbe: particles 25 colour TwoColors 0.5 size by speed True"),
              std::string::npos)
        << output;
}

TEST(ParticlePlayerTest, ALegacyBurstIsCountedThenDies)
{
    const std::string output = PlayGame(kLegacyGame, "sorvi-legacy-particles");
    const size_t count = output.find("LegacyParticleProbe: particles 30");
    const size_t gone = output.find("LegacyParticleProbe: after 1.5 s particles 0");
    EXPECT_NE(count, std::string::npos) << output;
    EXPECT_NE(gone, std::string::npos) << output;
    EXPECT_LT(count, gone) << output;
}

TEST(ParticlePlayerTest, EveryDyingParticleEmitsIntoTheDeathSubEmitter)
{
    const std::string output = PlayGame(kSubEmitterGame, "sorvi-particle-sub-emitter");
    EXPECT_NE(output.find("ParticleSubEmitterProbe: particles 12"), std::string::npos) << output;
}

// Out of view the system is culled: its particle keeps its remaining
// lifetime for the second it is unseen; seen again, it is caught up on the
// time it missed and stepped on.
TEST(ParticlePlayerTest, AnUnseenSystemIsCulledAndCaughtUpWhenSeen)
{
    const std::string output = PlayGame(kCullingGame, "sorvi-particle-culling");
    const CullingReport seen = ReportOf(output, "seen"), unseen = ReportOf(output, "unseen"),
                        again = ReportOf(output, "seen again");
    ASSERT_GT(seen.at, 0) << output;
    ASSERT_GT(unseen.at, 0) << output;
    ASSERT_GT(again.at, 0) << output;
    EXPECT_NEAR(seen.remaining, 10 - seen.at, 0.2) << output;
    EXPECT_GE(unseen.at - seen.at, 0.9) << output;
    EXPECT_GT(unseen.remaining, seen.remaining - 0.3) << output;
    EXPECT_NEAR(again.remaining, 10 - again.at, 0.2) << output;
}

TEST(ParticlePlayerTest, ASceneSystemPlaysOnAwakeAndFollowsItsScript)
{
    const std::string output = PlayGame(kGame, "sorvi-particles");
    EXPECT_NE(output.find("ParticleProbe: awake playing True, particles 0"), std::string::npos) << output;
    EXPECT_NE(output.find("ParticleProbe: stopped playing False"), std::string::npos) << output;
    EXPECT_NE(output.find("ParticleProbe: played playing True"), std::string::npos) << output;
    EXPECT_NE(output.find("ParticleProbe: after frames playing True"), std::string::npos) << output;
}
// A looping system of 400 live particles in view of a camera, and nothing
// else.
const char* const kLongRunGame = R"(
product Particles
shader "Sample/Particle" particle
material Spark "Sample/Particle" color 1 0.55 0.1 1
scene Assets/Scenes/LongRun.sorvi
object "Main Camera" position 0 1 -10 components Camera
object Sparks position 0 1 0 particles 5 1 200 2 0 0 material Spark components ParticleSystem
)";

// The player's resident memory (kB) at two frames of one batch-mode run with
// the arguments and environment (each frame's screenshot request, written or
// failed, marks it); -1 for a frame it did not get to.
std::pair<long, long> ResidentKilobytesAtFrames(const std::string& player, const std::string& scratch, int first,
                                                int last, const std::string& arguments, const std::string& environment)
{
    const std::string log = scratch + "/frames.log", rss = scratch + "/frames.rss";
    const auto wait = [&log](int frame)
    {
        return "for i in $(seq 30000); do grep -q 'Screenshot of frame " + std::to_string(frame) + " ' '" + log +
               "' 2>/dev/null && break; sleep 0.02; done; grep VmRSS /proc/$pid/status >> '";
    };
    std::remove(log.c_str());
    std::remove(rss.c_str());
    const std::string command =
        environment + " '" + player + "' -batchmode " + arguments + " -screenshot " + std::to_string(first) + " '" +
        scratch + "/first.png' -screenshot " + std::to_string(last) + " '" + scratch + "/last.png' -logfile '" + log +
        "' >/dev/null 2>&1 & pid=$!; " + wait(first) + rss + "'; " + wait(last) + rss + "'; kill $pid; wait $pid";
    std::system(command.c_str());
    std::istringstream lines(ReadText(rss));
    long values[2] = {-1, -1};
    std::string line;
    for (long& value : values)
        if (std::getline(lines, line) && line.find_first_of("0123456789") != std::string::npos)
            value = std::atol(line.c_str() + line.find_first_of("0123456789"));
    return {values[0], values[1]};
}

// Batch play keeps its memory flat from frame to frame, rendering or not:
// each frame's particle geometry and the buffers it was drawn from are let
// go, on the null device, on OpenGL headless (EGL), where no buffer swap
// ends the device's frames, and on Vulkan, whose constant data goes round
// pages the GPU is done with; and no frame makes script objects when no
// script render pipeline is installed.
TEST(ParticlePlayerTest, BatchPlayWithParticlesKeepsItsMemoryFlat)
{
#if defined(SORVI_ASAN)
    // The sanitizer's allocator keeps freed blocks in its quarantine, so
    // resident memory grows with every frame's freed geometry until the
    // quarantine is full: the bound holds in the regular build.
    GTEST_SKIP() << "resident memory is the sanitizer allocator's here";
#endif
    TemporaryFolder folder("sorvi-particles-long");
    const std::string player = CopyPlayerInto(folder, "Particles");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(Compose(kLongRunGame, player + "_Data", TestBuildFolder()), "");
    struct Case
    {
        const char* name;
        const char* arguments;
        double kilobytesPerFrame;
    };
    const char* const headless = "DISPLAY= EGL_PLATFORM=surfaceless";
    // The null device: well under the geometry of one frame's particles
    // (about 40 kB) a frame. Rendered: at most 0.2 kB a frame (a day of
    // frames at 60 a second: 1 GB).
    for (const Case& c : {Case{"null device", "-nographics", 2.0}, Case{"OpenGL", "", 0.2},
                          Case{"Vulkan", "-force-vulkan -force-gfx-without-build", 0.2}})
    {
        SCOPED_TRACE(c.name);
        constexpr int kFirst = 300, kLast = 1500;
        const auto [first, last] =
            ResidentKilobytesAtFrames(player, folder.Path(), kFirst, kLast, c.arguments, headless);
        ASSERT_GT(first, 0);
        ASSERT_GT(last, 0);
        EXPECT_LT(double(last - first) / double(kLast - kFirst), c.kilobytesPerFrame)
            << first << " kB at frame " << kFirst << ", " << last << " kB at frame " << kLast;
    }
}
} // namespace
