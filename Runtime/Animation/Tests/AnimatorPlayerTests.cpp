#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/AnimationEvaluation/ClipValues.h"
#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/Testing/PlayerRunSupport.h"
#include "Tools/Testing/ProgramPlacement.h"

// The player itself, started on a composed data folder: an Animator runs a
// controller asset whose looping state moves and turns its cube by a clip,
// and a script's trigger leads to a second state.
namespace
{
namespace fs = std::filesystem;

std::vector<std::string> Words(const std::string& line);

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* const kGame = R"(
product Animated
animation-clip Bob loop
animation-curve Bob . localPosition.x 0 1 2 1
animation-curve Bob . localPosition.y 0 0 0.5 1 1 -0.5 2 0
animation-curve Bob . localEulerAngles.y 0 10 2 370
animation-clip Still loop
animation-curve Still . localPosition.y 0 4 1 4
animator-controller Mover
animator-parameter Mover Rest trigger
animator-state Mover Bob Bob
animator-state Mover Rest Still
animator-transition Mover Bob Rest trigger Rest
animator-behaviour Mover Bob WrongShape
animator-behaviour Mover Bob StateLogger
animator-behaviour Mover Bob SharedLogger
animator-behaviour Mover Rest StateLogger
scene Assets/Scenes/Animator.sorvi
object Cube position 0 0 0 script AnimatorProbe animator Mover components Animator
)";

struct Report
{
    float time = 0.0f;
    float values[7] = {};
    std::string state;
};

// The numbers after "position" and "rotation" of one report line, and its state.
bool ParseReport(const std::string& line, Report& report)
{
    const size_t at = line.find(" at "), position = line.find("position "), rotation = line.find("rotation ");
    if (position == std::string::npos || rotation == std::string::npos)
        return false;
    if (at != std::string::npos)
        report.time = std::strtof(line.c_str() + at + 4, nullptr);
    char* next = const_cast<char*>(line.c_str() + position + 9);
    for (int i = 0; i < 3; ++i)
        report.values[i] = std::strtof(next, &next);
    next = const_cast<char*>(line.c_str() + rotation + 9);
    for (int i = 3; i < 7; ++i)
        report.values[i] = std::strtof(next, &next);
    const size_t state = line.find("state ");
    if (state != std::string::npos)
        report.state = line.substr(state + 6, line.find(' ', state + 6) - state - 6);
    return true;
}

// The curve of a composed clip that animates the attribute of the root.
const AnimationCurve* FindCurve(const ComposedAnimatorClip& clip, const char* attribute)
{
    for (const ComposedClipCurve& curve : clip.curves)
        if (curve.path.empty() && curve.attribute == attribute)
            return &curve.curve;
    return nullptr;
}

float ValueAt(const ComposedAnimatorClip& clip, const char* attribute, float time, float rest)
{
    const AnimationCurve* curve = FindCurve(clip, attribute);
    return curve != nullptr ? curve->EvaluateClamp(time) : rest;
}

// A reported pose is the clip's at the reported time, wrapped into its
// length; rotations only about the vertical axis.
void ExpectPoseOfClip(const Report& report, const ComposedAnimatorClip& clip, float length)
{
    SCOPED_TRACE(report.time);
    const float t = std::fmod(report.time, length);
    EXPECT_NEAR(report.values[0], ValueAt(clip, "localPosition.x", t, 0.0f), 1e-5f);
    EXPECT_NEAR(report.values[1], ValueAt(clip, "localPosition.y", t, 0.0f), 1e-5f);
    EXPECT_NEAR(report.values[2], ValueAt(clip, "localPosition.z", t, 0.0f), 1e-5f);
    const float4 q = EulerDegreesToQuaternion(float3{0.0f, ValueAt(clip, "localEulerAngles.y", t, 0.0f), 0.0f}, 4);
    const float sign = report.values[4] * q.y + report.values[6] * q.w < 0.0f ? -1.0f : 1.0f;
    const float expected[4] = {q.x, q.y, q.z, q.w};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(report.values[3 + i] * sign, expected[i], 1e-5f) << i;
}

// Every report line that starts with marker; each must parse.
std::vector<Report> Reports(const std::string& output, const std::string& marker)
{
    std::vector<Report> reports;
    for (size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1))
    {
        Report report;
        const std::string line = output.substr(at, output.find('\n', at) - at);
        EXPECT_TRUE(ParseReport(line, report)) << line;
        reports.push_back(report);
    }
    return reports;
}

// The player placed in the scratch folder as product, run in batch mode
// on the composed game with the probe scripts; its output.
void PlayProbeGame(const char* game, const TemporaryFolder& folder, const char* product, std::string& output)
{
    const fs::path built = fs::read_symlink("/proc/self/exe").parent_path();
    ASSERT_FALSE(folder.Path().empty());
    const std::string player = folder / product;
    PlaceProgram(built / "Player" / "SorviPlayer", player);
    ASSERT_EQ(ComposeGameFor(player, game, built / "Player" / "AnimatorProbe" / "Assembly-CSharp.dll"), "");
    output = RunPlayerInBatchMode(player);
}

TEST(AnimatorPlayerTest, ACubeMovesByItsControllersClipAndATriggerChangesItsState)
{
    const fs::path built = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path playerProgram = built / "Player" / "SorviPlayer";
    ASSERT_TRUE(fs::exists(playerProgram)) << playerProgram;
    ASSERT_TRUE(fs::exists(built / "Player" / "AnimatorProbe" / "Assembly-CSharp.dll"));
    TemporaryFolder folder("sorvi-animator");
    ASSERT_FALSE(folder.Path().empty());
    const std::string player = folder / "Animated";
    PlaceProgram(playerProgram, player);
    ASSERT_EQ(ComposeGameFor(player, kGame, built / "Player" / "AnimatorProbe" / "Assembly-CSharp.dll"), "");
    const std::string output = RunPlayerInBatchMode(player);

    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescription(kGame, "", description, error)) << error;
    const std::vector<Report> reports = Reports(output, "AnimatorProbe: at ");
    EXPECT_EQ(reports.size(), 3u) << output;
    for (const Report& report : reports)
    {
        ExpectPoseOfClip(report, description.animatorClips[0], 2.0f);
        EXPECT_EQ(report.state, "Bob");
    }

    EXPECT_NE(output.find("AnimatorProbe: controller Mover"), std::string::npos) << output;
    EXPECT_NE(output.find("AnimatorProbe: before the trigger state Bob"), std::string::npos) << output;
    const std::vector<Report> after = Reports(output, "AnimatorProbe: after the trigger state ");
    ASSERT_EQ(after.size(), 1u) << output;
    EXPECT_EQ(after[0].state, "Rest");
    EXPECT_NEAR(after[0].values[1], 4.0f, 1e-5f);

    // The states' behaviours: Bob entered once, then left for Rest around
    // the trigger, in that order. The Animator calls its own copies (hide
    // flags 61) except of the shared class; a method of another shape is not
    // called, and a throwing behaviour does not hold up the next one.
    const size_t enterBob = output.find("StateLogger: enter Bob layer 0 flags 61 found True all 4");
    const size_t exitBob = output.find("StateLogger: exit Bob layer 0");
    const size_t enterRest = output.find("StateLogger: enter Rest layer 0 flags 61 found True all 4");
    EXPECT_NE(output.find("SharedLogger: enter Bob flags 0"), std::string::npos) << output;
    EXPECT_EQ(output.find("WrongShape: called"), std::string::npos) << output;
    EXPECT_NE(output.find("WrongShape: thrown"), std::string::npos) << output;
    EXPECT_NE(output.find("StateLogger: update Bob"), std::string::npos) << output;
    ASSERT_NE(enterBob, std::string::npos) << output;
    EXPECT_EQ(output.find("StateLogger: enter Bob", enterBob + 1), std::string::npos) << output;
    const size_t trigger = output.find("AnimatorProbe: before the trigger state Bob");
    EXPECT_LT(enterBob, trigger);
    EXPECT_GT(exitBob, trigger);
    EXPECT_LT(exitBob, enterRest) << output;
    EXPECT_NE(enterRest, std::string::npos) << output;
    EXPECT_EQ(output.find("StateLogger: exit Rest"), std::string::npos) << output;
}

// The player on a composed folder whose clip walks its object forward by
// root motion (2 units a second): the Animator applies it until a script
// that handles OnAnimatorMove joins and lifts the object by the motion
// instead.
TEST(AnimatorPlayerTest, RootMotionMovesTheObjectUntilAnOnAnimatorMoveScriptTakesItOver)
{
    const char* const game = R"(
product Walking
animation-clip Walk loop
animation-curve Walk . MotionT.z 0 0 1 2
animator-controller Walker
animator-state Walker Walk Walk
scene Assets/Scenes/Walk.sorvi
object Walker position 0 0 0 script RootMotionProbe animator Walker components Animator
)";
    TemporaryFolder folder("sorvi-root-motion");
    std::string output;
    ASSERT_NO_FATAL_FAILURE(PlayProbeGame(game, folder, "Walking", output));

    const std::vector<Report> builtIn = Reports(output, "RootMotionProbe: built in at ");
    const std::vector<Report> takenOver = Reports(output, "RootMotionProbe: taken over at ");
    ASSERT_EQ(builtIn.size(), 1u) << output;
    ASSERT_EQ(takenOver.size(), 1u) << output;
    // Forward by the clip's motion (within a frame), not up.
    EXPECT_NEAR(builtIn[0].values[2], 2.0f * builtIn[0].time, 0.1f + 1e-3f) << output;
    EXPECT_GT(builtIn[0].values[2], 1.0f);
    EXPECT_EQ(builtIn[0].values[1], 0.0f);
    // Once the script takes the motion the object no longer walks forward
    // but rises by as much.
    EXPECT_NEAR(takenOver[0].values[2], builtIn[0].values[2], 1e-4f);
    EXPECT_NEAR(takenOver[0].values[1], 2.0f * (takenOver[0].time - builtIn[0].time), 0.1f + 1e-3f);
    EXPECT_GT(takenOver[0].values[1], 1.0f);
}

// The player on a composed folder whose generic avatar names the child
// "Hips" as its root-motion bone, and whose clip strides the bone forward (2
// units a second) at a height of 1: the object walks by the bone's stride
// while the bone keeps its height and stays over the object.
TEST(AnimatorPlayerTest, AGenericAvatarsRootBoneWalksTheObject)
{
    const char* const game = R"(
product Striding
animation-clip Stride loop
animation-curve Stride Hips localPosition.z 0 0 1 2
animation-curve Stride Hips localPosition.y 0 1 1 1
animator-controller Strider
animator-state Strider Stride Stride
scene Assets/Scenes/Stride.sorvi
object Walker position 0 0 0 script RootBoneProbe animator Strider avatar root-motion-bone Hips components Animator
object Hips position 0 1 0 parent Walker
)";
    TemporaryFolder folder("sorvi-root-bone");
    std::string output;
    ASSERT_NO_FATAL_FAILURE(PlayProbeGame(game, folder, "Striding", output));

    const std::vector<Report> reports = Reports(output, "RootBoneProbe: at ");
    ASSERT_EQ(reports.size(), 1u) << output;
    const Report& report = reports[0];
    const size_t at = output.find(" hips ", output.find("RootBoneProbe: at "));
    ASSERT_NE(at, std::string::npos) << output;
    char* next = const_cast<char*>(output.c_str() + at + 6);
    float hips[3];
    for (float& value : hips)
        value = std::strtof(next, &next);
    // Forward by the stride (within a frame) across the loop's end, on the
    // ground and not turned.
    EXPECT_NEAR(report.values[2], 2.0f * report.time, 0.1f + 1e-3f) << output;
    EXPECT_GT(report.values[2], 2.5f);
    EXPECT_NEAR(report.values[0], 0.0f, 1e-4f);
    EXPECT_NEAR(report.values[1], 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(report.values[6]), 1.0f, 1e-5f);
    // The bone keeps its height over the object, its stride taken out.
    EXPECT_NEAR(hips[0], 0.0f, 1e-4f);
    EXPECT_NEAR(hips[1], 1.0f, 1e-4f);
    EXPECT_NEAR(hips[2], 0.0f, 1e-4f);
}

// The player on a composed folder whose Animator slides its cube (1 unit a
// second) and culls completely: while the camera looks away the cube stays
// where its first evaluation put it; once the camera turns to it the clip
// plays on from where it paused.
TEST(AnimatorPlayerTest, ACompletelyCulledAnimatorPausesWhileItsRendererIsNotSeen)
{
    const char* const game = R"(
product Culled
shader "Probe/Unlit" unlit
material Paint "Probe/Unlit" color 1 1 1 1
animation-clip Slide loop
animation-curve Slide . localPosition.x 0 0 4 4
animator-controller Slider
animator-state Slider Slide Slide
scene Assets/Scenes/Culled.sorvi
object "Main Camera" position 0 0 -10 rotation 0 180 0 components Camera
object Mover position 0 0 0 mesh Cube material Paint script CullingProbe animator Slider components MeshFilter MeshRenderer Animator
)";
    TemporaryFolder folder("sorvi-animator-culling");
    std::string output;
    ASSERT_NO_FATAL_FAILURE(PlayProbeGame(game, folder, "Culled", output));

    auto reported = [&](const std::string& when, float& time, float& x)
    {
        const std::string marker = "CullingProbe: " + when + " at ";
        const size_t at = output.find(marker);
        if (at == std::string::npos)
            return false;
        const std::vector<std::string> words =
            Words(output.substr(at + marker.size(), output.find('\n', at) - at - marker.size()));
        if (words.size() < 3)
            return false;
        time = std::strtof(words[0].c_str(), nullptr);
        x = std::strtof(words[2].c_str(), nullptr);
        return true;
    };
    float awayTime = 0, away = 0, seenTime = 0, seen = 0;
    ASSERT_TRUE(reported("away", awayTime, away)) << output;
    ASSERT_TRUE(reported("seen", seenTime, seen)) << output;
    // Unculled the cube would stand at 1 after a second.
    EXPECT_NEAR(awayTime, 1.0f, 1e-3f);
    EXPECT_LT(away, 0.06f) << output;
    // Seen again it moves on, by no more than the time since it was seen.
    EXPECT_GT(seen, 0.5f) << output;
    EXPECT_LE(seen, seenTime - awayTime + 0.1f) << output;
}

// The player on a composed folder whose Animator's clip drives its script's
// fields: the float follows the curve, the bool turns on above the
// threshold, and the int is no animatable field.
TEST(AnimatorPlayerTest, AClipDrivesTheFloatAndBoolFieldsOfAScript)
{
    const char* const game = R"(
product Fields
animation-clip Drive loop
animation-curve Drive . FieldProbe::speed 0 0 4 8
animation-curve Drive . FieldProbe::lit 0 0 4 1
animation-curve Drive . FieldProbe::count 0 0 4 8
animator-controller Driver
animator-state Driver Drive Drive
scene Assets/Scenes/Fields.sorvi
object Probe position 0 0 0 script FieldProbe animator Driver components Animator
)";
    TemporaryFolder folder("sorvi-animator-fields");
    std::string output;
    ASSERT_NO_FATAL_FAILURE(PlayProbeGame(game, folder, "Fields", output));

    const std::string marker = "FieldProbe: at ";
    const size_t at = output.find(marker);
    ASSERT_NE(at, std::string::npos) << output;
    // at T speed S lit L count C end
    const std::vector<std::string> words =
        Words(output.substr(at + marker.size(), output.find('\n', at) - at - marker.size()));
    ASSERT_GE(words.size(), 7u) << output;
    const float time = std::strtof(words[0].c_str(), nullptr);
    EXPECT_NEAR(std::strtof(words[2].c_str(), nullptr), 2.0f * time, 0.1f + 1e-3f) << output;
    EXPECT_GT(std::strtof(words[2].c_str(), nullptr), 1.5f) << output;
    EXPECT_EQ(words[4], "True") << output;
    EXPECT_EQ(words[6], "0") << output;
}

// The player on a composed folder whose Animator's clip drives its light's
// intensity, a property the light's own binding kind serves: at one second
// the light stands where the curve (0 to 4 over 4 s) puts it.
TEST(AnimatorPlayerTest, AClipDrivesTheIntensityOfALight)
{
    const char* const game = R"(
product Lit
animation-clip Dim loop
animation-curve Dim . Light.m_Intensity 0 0 4 4
animator-controller Dimmer
animator-state Dimmer Dim Dim
scene Assets/Scenes/Lit.sorvi
object Lamp position 0 0 0 light 2 intensity 8 script LightProbe animator Dimmer components Light Animator
)";
    TemporaryFolder folder("sorvi-animator-light");
    std::string output;
    ASSERT_NO_FATAL_FAILURE(PlayProbeGame(game, folder, "Lit", output));

    const std::string marker = "LightProbe: at ";
    const size_t at = output.find(marker);
    ASSERT_NE(at, std::string::npos) << output;
    // at T intensity I end
    const std::vector<std::string> words =
        Words(output.substr(at + marker.size(), output.find('\n', at) - at - marker.size()));
    ASSERT_GE(words.size(), 3u) << output;
    const float time = std::strtof(words[0].c_str(), nullptr);
    const float intensity = std::strtof(words[2].c_str(), nullptr);
    EXPECT_NEAR(intensity, time, 0.05f + 1e-3f) << output;
    EXPECT_LT(intensity, 2.0f) << output;
}

// The player on a composed folder whose Animator's clip switches a script
// off (exactly 0 up to 0.3 s; the smoothed curve dips below 0 after that,
// which is on) and on again: the curve reaches the behaviour's enabled state
// and so its updates, not just its stored flag.
TEST(AnimatorPlayerTest, AClipSwitchesAScriptOffAndOnAgain)
{
    const char* const game = R"(
product Switch
animation-clip Blink
animation-curve Blink . Switched::m_Enabled 0 0 0.3 0 0.6 0 0.65 1 4 1
animator-controller Blinker
animator-state Blinker Blink Blink
scene Assets/Scenes/Switch.sorvi
object Probe position 0 0 0 script Switched script EnabledProbe animator Blinker components Animator
)";
    TemporaryFolder folder("sorvi-animator-enabled");
    std::string output;
    ASSERT_NO_FATAL_FAILURE(PlayProbeGame(game, folder, "Switch", output));

    const std::string marker = "EnabledProbe: at ";
    const size_t at = output.find(marker);
    ASSERT_NE(at, std::string::npos) << output;
    // at T enabled E seenOff S updates U end
    const std::vector<std::string> words =
        Words(output.substr(at + marker.size(), output.find('\n', at) - at - marker.size()));
    ASSERT_GE(words.size(), 7u) << output;
    EXPECT_EQ(words[2], "True") << output;
    EXPECT_EQ(words[4], "True") << output;
    // Not updated while off: some six frames of the twenty.
    const int updates = std::atoi(words[6].c_str());
    EXPECT_GE(updates, 9) << output;
    EXPECT_LE(updates, 16) << output;
}

// How many times the text stands in the output.
size_t Occurrences(const std::string& output, const std::string& text)
{
    size_t count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        ++count;
    return count;
}

// The player on a composed folder whose walker blends a walk (x at 1) and a
// run (x at 3) by its speed, thresholds 0.5 and 2, which its script holds
// below, between and above them for a second each; a second object's plain
// state plays a clip whose events call its script with an int, a float and
// a string. Events of the tree's clips fire only while their clip weighs.
TEST(AnimatorPlayerTest, ABlendTreeMixesItsClipsByTheParameterAndClipEventsCallScripts)
{
    const char* const game = R"(
product Blending
animation-clip Walk loop
animation-curve Walk . localPosition.x 0 1 1 1
animation-event Walk 0.25 Step 7
animation-clip Run loop
animation-curve Run . localPosition.x 0 3 1 3
animation-event Run 0.5 Stride 0.5
animation-clip Idle loop
animation-curve Idle . localPosition.y 0 0 1 0
animation-event Idle 0.6 Say "left foot"
animation-event Idle 0.2 Count -3
animation-event Idle 0.4 Scale 2.5
animator-controller Mover
animator-parameter Mover Speed float 0
animator-blend-tree Mover Move Speed Walk 0.5 Run 2
animator-controller Stand
animator-state Stand Idle Idle
scene Assets/Scenes/Blending.sorvi
object Walker position 0 0 0 script BlendProbe animator Mover components Animator
object Stander position 5 0 0 script EventProbe animator Stand components Animator
)";
    TemporaryFolder folder("sorvi-animator-blend");
    std::string output;
    ASSERT_NO_FATAL_FAILURE(PlayProbeGame(game, folder, "Blending", output));

    // At 1.5 the walk weighs (1.5 - 2) / (0.5 - 2) = 1/3 and the run 2/3.
    const struct
    {
        const char* speed;
        float x;
    } blends[] = {{"0", 1.0f}, {"1.5", 1.0f / 3.0f + 2.0f}, {"3", 3.0f}};
    for (const auto& blend : blends)
    {
        const std::string marker = std::string("BlendProbe: speed ") + blend.speed + " x ";
        const size_t at = output.find(marker);
        ASSERT_NE(at, std::string::npos) << marker << "\n" << output;
        EXPECT_NEAR(std::strtof(output.c_str() + at + marker.size(), nullptr), blend.x, 1e-5f) << blend.speed;
    }

    // Each clip is a second long; in three seconds the walk's event at 0.25
    // and the run's at 0.5 fire once a second while their clip weighs.
    const struct
    {
        const char* line;
        size_t count;
    } events[] = {
        {"BlendProbe: Step 7 at speed 0\n", 1},
        {"BlendProbe: Step 7 at speed 1.5\n", 1},
        {"BlendProbe: Step 7 at speed 3\n", 0},
        {"BlendProbe: Stride 0.5 at speed 0\n", 0},
        {"BlendProbe: Stride 0.5 at speed 1.5\n", 1},
        {"BlendProbe: Stride 0.5 at speed 3\n", 1},
        {"EventProbe: Count -3\n", 3},
        {"EventProbe: Scale 2.5\n", 3},
        {"EventProbe: Say left foot.\n", 3},
    };
    for (const auto& event : events)
        EXPECT_EQ(Occurrences(output, event.line), event.count) << event.line << output;
    // The plain state's events fire in time order, whatever the order of
    // their lines.
    EXPECT_LT(output.find("EventProbe: Count"), output.find("EventProbe: Scale")) << output;
    EXPECT_LT(output.find("EventProbe: Scale"), output.find("EventProbe: Say")) << output;
}

#ifdef SORVI_SAMPLE_GAME
// The bundled sample, composed from its description with the sample's
// scripts and played with a fixed frame time: its cube stands where its
// Animator's clip puts it at each reported moment.
TEST(AnimatorPlayerTest, TheSampleCubeFollowsItsAnimatorsClip)
{
    const fs::path built = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path scripts = built / "Samples" / "Assembly-CSharp.dll";
    ASSERT_TRUE(fs::exists(scripts)) << scripts;
    std::string text = ReadText(SORVI_SAMPLE_GAME);
    const std::string cubeScript = "script CubeMotion";
    const size_t at = text.find(cubeScript);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + cubeScript.size(), " script FixedFrameTime");

    TemporaryFolder folder("sorvi-animator");
    ASSERT_FALSE(folder.Path().empty());
    const std::string player = folder / "Sample";
    PlaceProgram(built / "Player" / "SorviPlayer", player);
    ASSERT_EQ(ComposeGameFor(player, text.c_str(), scripts), "");
    const std::string output = RunPlayerInBatchMode(player);

    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescription(text, "", description, error)) << error;
    ASSERT_EQ(description.animatorClips.size(), 1u);
    const std::vector<Report> reports = Reports(output, "Sample: Cube at ");
    EXPECT_EQ(reports.size(), 3u) << output;
    for (const Report& report : reports)
        ExpectPoseOfClip(report, description.animatorClips[0], 4.0f);
    // The cube's script asks its Animator once for the clip it plays.
    const std::string clipLine = "Sample: clip CubeBob weight 1\n";
    const size_t first = output.find(clipLine);
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(clipLine, first + 1), std::string::npos) << output;
}
#endif
} // namespace

namespace
{
const char* const kLegacyGame = R"(
product Legacy
shader "Probe/Unlit" unlit
material Paint "Probe/Unlit" color 1 1 1 1
scene Assets/Scenes/Legacy.sorvi
object Mover position 0 0 0 mesh Cube material Paint legacy-move 1 0 0 2 script LegacyProbe components MeshFilter MeshRenderer Animation
object Lamp position 0 2 0 parent Mover
legacy-curve Mover . Material _Color.a 0 1 2 0
legacy-curve Mover Lamp GameObject m_IsActive 0 1 1 0
object Twin position 5 0 0 mesh Cube material Paint legacy-move 1 0 0 2 legacy-cull-renderers components MeshFilter MeshRenderer Animation
)";

// The values after the words of one report line, in order.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The player on a composed folder whose legacy Animation moves its object,
// fades its material and switches its child off by float curves; its twin
// animates only while one of its renderers is visible, which without a
// camera is never, so it stays where it was put.
TEST(AnimatorPlayerTest, ALegacyAnimationDrivesMaterialsAndActiveStateAndCullsByItsRenderers)
{
    const fs::path built = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path scripts = built / "Player" / "AnimatorProbe" / "Assembly-CSharp.dll";
    ASSERT_TRUE(fs::exists(scripts));
    TemporaryFolder folder("sorvi-legacy");
    ASSERT_FALSE(folder.Path().empty());
    const std::string player = folder / "Legacy";
    PlaceProgram(built / "Player" / "SorviPlayer", player);
    ASSERT_EQ(ComposeGameFor(player, kLegacyGame, scripts), "");
    const std::string output = RunPlayerInBatchMode(player);

    const AnimationCurve alpha = MakeComposedCurve({{0.0f, 1.0f}, {2.0f, 0.0f}});
    struct Case
    {
        float time;
        bool lampActive;
    };
    const std::string marker = "LegacyProbe: at ";
    size_t at = output.find(marker);
    for (const Case& c : {Case{0.5f, true}, Case{1.5f, false}})
    {
        SCOPED_TRACE(c.time);
        ASSERT_NE(at, std::string::npos) << output;
        // at T x X alpha A lamp L twin X2 end
        const std::vector<std::string> words =
            Words(output.substr(at + marker.size(), output.find('\n', at) - at - marker.size()));
        ASSERT_GE(words.size(), 10u) << output;
        const float time = std::strtof(words[0].c_str(), nullptr);
        EXPECT_NEAR(time, c.time, 1e-3f);
        EXPECT_NEAR(std::strtof(words[2].c_str(), nullptr), time / 2.0f, 1e-4f);
        EXPECT_NEAR(std::strtof(words[4].c_str(), nullptr), alpha.Evaluate(time), 1e-4f);
        EXPECT_EQ(words[6], c.lampActive ? "True" : "False");
        EXPECT_EQ(std::strtof(words[8].c_str(), nullptr), 5.0f);
        at = output.find(marker, at + 1);
    }
}
} // namespace
