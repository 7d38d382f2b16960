// The everyday calls of a game script, played by the player on a composed
// game: its probe logs what each call answered and the test compares that
// with the values worked out by hand below.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tools/Testing/PlayerRunSupport.h"

namespace
{
namespace fs = std::filesystem;

// The probe's scene, a second scene it loads by name (whose script loads
// index 0 back), and the clip it plays at a point.
const char* const kGame = R"(
product Everyday
audio-clip Tick tone 440 amplitude 0.2 seconds 0.25
scene Assets/Scenes/First.sorvi
object "Main Camera" position 0 0 -5 components Camera
object Probe script EverydayCallsProbe clip Tick components BoxCollider SphereCollider AudioSource
scene Assets/Scenes/Second.sorvi
object Arrival script EverydayCallsSecond
)";

struct CallCase
{
    const char* call;
    const char* value;
};

// Floats with three decimals, vectors as (x, y, z).
const CallCase kCases[] = {
    // The direction (0, 0, 5) kept at length 1; two units along it from (1, 2, 3).
    {"new Ray(origin, direction)", "(1.000, 2.000, 3.000) (0.000, 0.000, 1.000)"},
    {"Ray.GetPoint", "(1.000, 2.000, 5.000)"},
    {"Matrix4x4.identity", "True (1.000, 2.000, 3.000)"},
    // Move by (1, 2, 3) after doubling: 2 + (1, 2, 3); doubling after the move: 2 * (2, 3, 4).
    {"Matrix4x4 * Matrix4x4", "(3.000, 4.000, 5.000) (4.000, 6.000, 8.000)"},
    {"Matrix4x4 * Vector4", "(2.000, 3.000, 4.000) 1.000"},
    // Right doubled to (2, 0, 0), turned 90 degrees about y to (0, 0, -2), moved by (1, 2, 3).
    {"MultiplyPoint3x4", "(1.000, 2.000, 1.000)"},
    {"MultiplyVector", "(0.000, 0.000, -2.000)"},
    // A 90-degree perspective (near 1, far 10) of (1, 1, -2): w = 2, z = (22 - 20) / 9 / 2.
    {"MultiplyPoint", "(0.500, 0.500, 0.111)"},
    // Rect (0, 0, 10, 5): (5, 2) inside, x = 10 is past its edge, a Vector3's z is ignored.
    {"Rect.Contains", "True False True"},
    // Bounds of centre (1, 2, 3) and size (2, 4, 6).
    {"Bounds.center", "(1.000, 2.000, 3.000)"},
    {"Bounds.size", "(2.000, 4.000, 6.000)"},
    {"Bounds.extents", "(1.000, 2.000, 3.000)"},
    {"Bounds.min", "(0.000, 0.000, 0.000)"},
    {"Bounds.max", "(2.000, 4.000, 6.000)"},
    {"Bounds.Contains", "True False"},
    // The minimum moved to (-2, 0, 0) with the maximum kept at (2, 4, 6).
    {"Bounds.min set", "(0.000, 2.000, 3.000) (4.000, 4.000, 6.000)"},
    // One step of 0.1 s towards (10, 0, 0), smooth time 1: omega 2, decay 1 / 1.22108;
    // 10 - 12 * decay = 0.173 and velocity 4 * decay = 3.276.
    {"Vector3.SmoothDamp", "(0.173, 0.000, 0.000) (3.276, 0.000, 0.000)"},
    // Held to 1 unit a second: 1 - 1.2 * decay.
    {"Vector3.SmoothDamp maxSpeed", "(0.017, 0.000, 0.000)"},
    {"Vector3.SmoothDamp 10 s", "(10.000, 0.000, 0.000) never past: True"},
    // On the ground plane, whatever the normal's length.
    {"Vector3.ProjectOnPlane", "(1.000, 0.000, 3.000) (1.000, 0.000, 3.000)"},
    {"Vector3.Reflect", "(1.000, 1.000, 0.000)"},
    // Hue 0 is red, hue 0.25 at value 0.5 is (0.25, 0.5, 0), hue 0.5 half saturated
    // is (0.5, 1, 1), and hue 1 comes round to red.
    {"Color.HSVToRGB", "(1.000, 0.000, 0.000, 1.000) (0.250, 0.500, 0.000, 1.000) (0.500, 1.000, 1.000, 1.000) (1.000, "
                       "0.000, 0.000, 1.000)"},
    // 0.299 + 0.587 * 0.5 + 0.114 * 0.25, and white's weights add up to 1.
    {"Color.grayscale", "0.621 1.000"},
    // Default (0) and Water (4): 1 + 16; Ignore Raycast (2) and an unknown name: 4; none: 0.
    {"LayerMask.GetMask", "17 4 0"},
    // 10 * (3 * 0.25^2 - 2 * 0.25^3) = 1.5625; halfway from 4 to 8; t held to 1.
    {"Mathf.SmoothStep", "1.563 6.000 10.000"},
    {"Vector2.SignedAngle", "90.000 -90.000 -135.000"},
    // Two colliders; five components with the Transform, the probe and the AudioSource; no Rigidbody.
    {"GetComponents<T>()", "2 5 0"},
    {"Screen.SetResolution(w, h, fullscreen)", "200x100"},
    {"AudioSource.PlayClipAtPoint", "(1.000, 2.000, 3.000) Tick volume 0.500 blend 1.000"},
    {"AudioSource.PlayClipAtPoint over", "removed"},
    {"SceneManager.LoadScene(string)", "Second, 1 scene"},
    {"SceneManager.LoadScene(int)", "First, 1 scene"},
    {"GUI.Label(Rect, string, GUIStyle)", "drawn"},
};

// What the probe logged for the call ("" when it logged nothing).
std::string Logged(const std::string& log, const std::string& call)
{
    const std::string head = "Call " + call + " = ";
    const size_t at = log.find(head);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + head.size();
    return log.substr(start, log.find('\n', start) - start);
}

// On the OpenGL device without a display (EGL surfaceless): the GUI repaints
// and the window's resolution can change.
TEST(EverydayCallsPlayerTest, TheEverydayCallsOfAGameScriptAnswerTheirWorkedValues)
{
    TemporaryFolder folder("sorvi-everyday-calls");
    const std::string player = CopyPlayerInto(folder, "Everyday");
    ASSERT_FALSE(player.empty());
    const fs::path scripts = TestBuildFolder() / "Player" / "EverydayCallsProbe" / "Assembly-CSharp.dll";
    ASSERT_TRUE(fs::exists(scripts)) << scripts;
    ASSERT_EQ(ComposeGameFor(player, kGame, scripts), "");
    int status = -1;
    const std::string log =
        RunPlayer(player, "-screen-width 160 -screen-height 120 -screen-fullscreen 0 -audio-output none",
                  "DISPLAY= EGL_PLATFORM=surfaceless XDG_CONFIG_HOME='" + (folder / "config") + "'", &status);
    EXPECT_EQ(status, 0) << log;
    for (const CallCase& c : kCases)
        EXPECT_EQ(Logged(log, c.call), c.value) << c.call;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
}
} // namespace
