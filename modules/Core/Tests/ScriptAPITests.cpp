// The engine assembly's value types and helpers as a game script uses them:
// the cases of a script compiled against the built assembly, run under the
// real scripting runtime with the engine's bindings, a composed game using
// them played by the player, the everyday calls of a game script with their
// worked values, and what a game's kept references to destroyed, never-bound
// and live objects answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Runtime/MonoRuntimeHeaders.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Tools/Testing/PlayerRunSupport.h"
#include "modules/Core/Tests/ScriptCaseSupport.h"

namespace
{
namespace fs = std::filesystem;

// Every case of the script's case class (its methods without parameters) holds.
TEST(ScriptAPITest, TheValueTypesAndHelpersHaveTheirEverydayValues)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    ScriptingClassPtr klass = GetScriptingType("Game.dll", "GameCode", "ScriptAPICases");
    ASSERT_NE(klass, nullptr);
    int cases = 0;
    void* iterator = nullptr;
    while (MonoMethod* method = SORVI_MONO.mono_class_get_methods(klass, &iterator))
    {
        const char* name = SORVI_MONO.mono_method_get_name(method);
        if (name[0] == '.' || SORVI_MONO.mono_signature_get_param_count(SORVI_MONO.mono_method_signature(method)) != 0)
            continue;
        ++cases;
        RunScriptCase("ScriptAPICases", name);
    }
    EXPECT_GE(cases, 7);
}

// The game's probe runs the same cases inside the player, then turns, moves
// and looks through its transform, finds its children's components, sends
// them a value and draws a box; it logs one verdict.
const char* const kGame = R"(
product ScriptAPI
scene Assets/Scenes/ScriptAPI.sorvi
object "Main Camera" position 0 0 -5 components Camera
object Probe script ScriptAPIProbe
object Arm parent Probe position 1 0 0 script ScriptAPIReceiver
object Hand parent Arm position 2 0 0 script ScriptAPIReceiver
)";

// In batch mode with the null device (no GUI is drawn there).
TEST(ScriptAPIPlayerTest, AGameScriptUsingTheScriptAPICompilesAndPlays)
{
    const std::string log =
        PlayComposedGame("sorvi-script-api", "ScriptAPI", kGame, "Player/ScriptAPIProbe/Assembly-CSharp.dll");
    EXPECT_NE(log.find("Script API: 7 cases held"), std::string::npos) << log;
    EXPECT_EQ(log.find("Script API failed"), std::string::npos) << log;
}

// A composed game played on the OpenGL device without a display (EGL
// surfaceless) in a 160 x 120 window, where OnGUI repaints and the window's
// resolution can change: the player placed in a fresh folder as name, its
// data composed with the scripts (below the build folder). The log, or empty
// with a failed expectation; status receives the exit code.
std::string PlayOnSurfacelessOpenGL(const char* folderName, const std::string& name, const char* game,
                                    const fs::path& scripts, const std::string& extraArguments, int* status = nullptr)
{
    TemporaryFolder folder(folderName);
    const std::string player = CopyPlayerInto(folder, name);
    const fs::path assembly = TestBuildFolder() / scripts;
    EXPECT_TRUE(fs::exists(assembly)) << assembly;
    if (player.empty() || !fs::exists(assembly))
        return std::string();
    const std::string complaint = ComposeGameFor(player, game, assembly);
    EXPECT_EQ(complaint, "");
    if (!complaint.empty())
        return std::string();
    return RunPlayer(player, "-screen-width 160 -screen-height 120 -screen-fullscreen 0 " + extraArguments,
                     "DISPLAY= EGL_PLATFORM=surfaceless XDG_CONFIG_HOME='" + (folder / "config") + "'", status);
}

// There OnGUI also draws the probe's box.
TEST(ScriptAPIPlayerTest, OnTheOpenGLDeviceTheGameAlsoDrawsItsGUIBox)
{
    const std::string log = PlayOnSurfacelessOpenGL("sorvi-script-api-gl", "ScriptAPI", kGame,
                                                    "Player/ScriptAPIProbe/Assembly-CSharp.dll", "");
    EXPECT_NE(log.find("Script API: 7 cases held, box drawn"), std::string::npos) << log;
}

// The probe's scene, a second scene it loads by name (whose script loads
// index 0 back), and the clip it plays at a point.
const char* const kEverydayGame = R"(
product Everyday
audio-clip Tick tone 440 amplitude 0.2 seconds 0.25
scene Assets/Scenes/First.sorvi
object "Main Camera" position 0 0 -5 components Camera
object Probe script EverydayCallsProbe clip Tick components BoxCollider SphereCollider AudioSource
object Hand parent Probe components BoxCollider
object Crate position 1 2 3
object Shelf position 10 0 0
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
    // Each component in the format; the text without one keeps one decimal.
    {"Vector3.ToString(format)", "(1.00, 0.50, -0.67) (1.000, 0.500, -0.667) (1.0, 0.5, -0.7)"},
    {"Vector2.ToString(format)", "(0.50, -0.33)"},
    {"Vector4.ToString(format)", "(1.000, 2.000, 3.000, 0.333)"},
    {"Quaternion.ToString(format)", "(0.00, 0.00, 0.00, 1.00)"},
    {"Color.ToString(format)", "RGBA(1.00, 0.50, 0.25, 1.00)"},
    {"Rect.ToString(format)", "(x:1.00, y:2.00, width:3.50, height:4.00)"},
    {"Bounds.ToString(format)",
     "Center: (1.00, 2.00, 3.00), Extents: (1.00, 2.00, 3.00) | Center: (1.0, 2.0, 3.0), Extents: (1.0, 2.0, 3.0)"},
    {"FindObjectOfType<T>()", "Main Camera none"},
    {"FindObjectOfType(Type)", "AudioSource on Probe"},
    // A typed array of the scene's three colliders.
    {"FindObjectsOfType<T>()", "Collider[] BoxCollider@Hand BoxCollider@Probe SphereCollider@Probe"},
    {"GetComponentInParent<T>()", "Probe Hand True True"},
    {"Transform.RotateAround",
     "(0.000, 0.000, -2.000) (1.000, 0.000, 0.000) (0.000, 0.000, 0.000) (-1.000, 0.000, 0.000)"},
    // The crate at (1, 2, 3) copied: placed where asked, or kept at its local
    // place under the shelf at (10, 0, 0), or at its world place with the flag.
    {"Instantiate(original, position, rotation)", "Crate(Clone) (4.000, 5.000, 6.000) under none"},
    {"Instantiate(original, parent)", "Crate(Clone) (11.000, 2.000, 3.000) under Shelf"},
    {"Instantiate(original, parent, true)", "Crate(Clone) (1.000, 2.000, 3.000) under Shelf"},
    {"Instantiate(original, position, rotation, parent)", "Crate(Clone) (4.000, 5.000, 6.000) under Shelf"},
    {"Instantiate(original, position, rotation, null)", "Crate(Clone) (4.000, 5.000, 6.000) under none"},
    {"Instantiate<Transform>", "Transform Crate(Clone) (4.000, 5.000, 6.000) under none"},
    {"Instantiate(Object, parent, false)", "GameObject Crate(Clone) (11.000, 2.000, 3.000) under Shelf"},
    // ==, == wider, != wider, != same, Equals same, Equals wider, Equals a string, hashes of equal rects.
    {"Rect ==", "True False True False True False False True"},
    {"Screen.SetResolution(w, h, fullscreen)", "200x100"},
    {"AudioSource.PlayClipAtPoint", "(1.000, 2.000, 3.000) Tick volume 0.500 blend 1.000"},
    {"AudioSource.PlayClipAtPoint over", "removed"},
    {"SceneManager.LoadScene(string)", "Second, 1 scene"},
    {"SceneManager.LoadScene(int)", "First, 1 scene"},
    {"GUI.Label(Rect, string, GUIStyle)", "drawn"},
};

// The rest of the log's first line that begins with head ("" when none does).
std::string LoggedAfter(const std::string& log, const std::string& head)
{
    const size_t at = log.find(head);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + head.size();
    return log.substr(start, log.find('\n', start) - start);
}

// The everyday calls of a game script (its probe logs what each answered)
// against the values worked out by hand above, on the OpenGL device.
TEST(ScriptAPIPlayerTest, TheEverydayCallsOfAGameScriptAnswerTheirWorkedValues)
{
    int status = -1;
    const std::string log =
        PlayOnSurfacelessOpenGL("sorvi-everyday-calls", "Everyday", kEverydayGame,
                                "Player/EverydayCallsProbe/Assembly-CSharp.dll", "-audio-output none", &status);
    EXPECT_EQ(status, 0) << log;
    for (const CallCase& c : kCases)
        EXPECT_EQ(LoggedAfter(log, "Call " + std::string(c.call) + " = "), c.value) << c.call;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
}

// The probe keeps the victim and a serialized list of three targets.
const char* const kDestroyedObjectsGame = R"(
product DestroyedObjects
scene Assets/Scenes/DestroyedObjects.sorvi
object Victim components BoxCollider
object Target1
object Target2
object Target3
object Probe script DestroyedObjectProbe field targets Target1 Target2 Target3
)";

// Each kept reference's answers to == null, != null, Equals(null) and if (obj), and more.
const CallCase kObjectCases[] = {
    {"victim alive", "== null False, != null True, Equals(null) False, if True"},
    // Found by name and taken from the list: one engine object; the third target is another.
    {"same engine object", "True True True True, another False True"},
    // Destroy waits for the frame's end.
    {"victim after Destroy, same frame", "== null False, != null True, Equals(null) False, if True"},
    {"after DestroyImmediate",
     "== null True, != null False, Equals(null) True, if False, reference kept True, name NullReferenceException"},
    {"victim destroyed", "== null True, != null False, Equals(null) True, if False"},
    {"victim's transform", "== null True, != null False, Equals(null) True, if False"},
    {"victim kept",
     "reference True, name NullReferenceException, ToString null, hash kept True, removed from set True"},
    {"targets", "picked Target1 Target3, removed 1, left 2, true 2"},
    {"never bound",
     "== null True, != null False, Equals(null) True, if False, name NullReferenceException, equals itself True"},
    {"null reference", "== null True, != null False, Equals(null) -, if False, equals a destroyed one True True"},
    {"live one", "== null False, != null True, Equals(null) False, if True, Equals(a string) False"},
};

// A game that destroys things tests what it kept: destroyed and never-bound
// objects equal null and are false, live ones equal their engine object.
TEST(ScriptAPIPlayerTest, DestroyedAndNeverBoundObjectsEqualNullAndLiveOnesTheirEngineObject)
{
    const std::string log = PlayComposedGame("sorvi-destroyed-objects", "DestroyedObjects", kDestroyedObjectsGame,
                                             "Player/DestroyedObjectProbe/Assembly-CSharp.dll");
    for (const CallCase& c : kObjectCases)
        EXPECT_EQ(LoggedAfter(log, "Object " + std::string(c.call) + ": "), c.value) << c.call;
    EXPECT_EQ(log.find("Object probe failed"), std::string::npos) << log;
}
} // namespace

namespace
{
// Scripts in namespaces, named with theirs or, for the only Walker, without
// it; objects to hide and find, and one to destroy.
const char* const kNamespacedGame = R"(
product Namespaced
scene Assets/Scenes/Namespaced.sorvi
object Ns script MyGame.Mover field rate 4
object Walk script Walker field legs 6
object Pickup
object Shelf
object Book parent Shelf
object Lamp parent Shelf
object Cellar
object Barrel parent Cellar
object Doomed script MyGame.Mover
object Probe script MyGame.SearchProbe
)";

const char* const kDestroyedMessage = "has been destroyed but you are still trying to access it.";

const CallCase kSearchCases[] = {
    // GameObject.Find answers only objects active in their hierarchy, by name or path;
    // Transform.Find still finds an inactive child.
    {"hidden object", "none none"},
    {"hidden child", "none none, Transform.Find Book"},
    {"under a hidden parent", "none none, Transform.Find Barrel"},
    {"active ones", "Shelf Lamp Lamp"},
    {"shown again", "Pickup"},
    {"destroyed game object", "NullReferenceException 'The object of type 'GameObject' has been destroyed but you are "
                              "still trying to access it.'"},
    {"destroyed transform", "NullReferenceException 'The object of type 'Transform' has been destroyed but you are "
                            "still trying to access it.'"},
    {"destroyed script",
     "NullReferenceException 'The object of type 'Mover' has been destroyed but you are still trying to access it.'"},
    {"destroyed game object's component", "NullReferenceException 'The object of type 'GameObject' has been destroyed "
                                          "but you are still trying to access it.'"},
    // Made with new, it was never anything's: nothing to name.
    {"never bound", "NullReferenceException ''"},
};

// A game of namespaced scripts: each is found, made and run with the fields
// its description sets; GameObject.Find leaves hidden objects out; a
// destroyed object's members say what it was.
TEST(ScriptAPIPlayerTest, NamespacedScriptsRunHiddenObjectsAreNotFoundAndDestroyedOnesSaySo)
{
    const std::string log = PlayComposedGame("sorvi-namespaced", "Namespaced", kNamespacedGame,
                                             "Player/GameLinesProbe/Assembly-CSharp.dll");
    EXPECT_NE(log.find("Namespaced MyGame.Mover on Ns: rate 4\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Namespaced MyGame.Enemies.Walker on Walk: legs 6\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("The referenced script"), std::string::npos) << log;
    for (const CallCase& c : kSearchCases)
        EXPECT_EQ(LoggedAfter(log, "Search " + std::string(c.call) + ": "), c.value) << c.call;
    EXPECT_EQ(CountInLog(log, kDestroyedMessage), 4u) << log;
}

// A class name two namespaces have is refused with the line that names it.
TEST(ScriptAPIPlayerTest, AClassNameOfTwoNamespacesIsRefusedWithItsLine)
{
    TemporaryFolder folder("sorvi-namespace-twins");
    const std::string complaint = ComposeFolder(
        "product Twins\nscene Assets/Scenes/Twins.sorvi\nobject Pair script Twin\n", folder / "Twins_Data",
        {BuiltEngineAssembly(), (TestBuildFolder() / "Player/GameLinesProbe/Assembly-CSharp.dll").string()});
    EXPECT_NE(complaint.find("line 3: 'Pair': script class 'Twin' is in 2 namespaces (Left.Twin, Right.Twin): name it "
                             "with its namespace"),
              std::string::npos)
        << complaint;
}

// The probe's children, a crate to find in a box and the camera.
const char* const kEverydayLinesGame = R"(
product EverydayLines
scene Assets/Scenes/EverydayLines.sorvi
object "Main Camera" position 0 0 -5 components Camera
object Probe script EverydayLinesProbe
object Hand parent Probe
object Foot parent Probe
object Crate position 5 0 0 components BoxCollider
)";

const CallCase kLineCases[] = {
    {"foreach (Transform c in transform)", "Hand Foot"},
    {"Component.tag", "Untagged Player True MainCamera"},
    {"Vector3.SignedAngle", "90.000 -45.000 45.000"},
    // (3, 4, 0) is 5 long: held to 2; the short one is kept.
    {"Vector3.ClampMagnitude", "(1.200, 1.600, 0.000) (0.300, 0.400, 0.000)"},
    {"Debug.LogFormat", "2 + 3 = 5"},
    {"Debug.LogFormat(context)", "said on Probe"},
    {"GetInstanceID()", "True True True kept after destroy True"},
    // The transform and the two components asked for.
    {"new GameObject(name, typeof(T))", "Made 3 True True"},
    {"SendMessageUpwards(name, value)", "5 on Probe"},
    {"Physics.OverlapBox(center, halfExtents)", "1 Crate"},
    {"Resources.FindObjectsOfTypeAll<T>()", "Camera[] 1 Main Camera"},
    {"WaitForSecondsRealtime", "at time scale 0: real seconds passed True, game time kept True"},
    {"WaitUntil", "after 3 frames"},
    {"WaitWhile", "after 2 frames"},
    {"GUI.DragWindow()", "called in window 7"},
};

// One script using the everyday lines, played on the OpenGL device (its
// window is drawn by OnGUI).
TEST(ScriptAPIPlayerTest, TheEverydayLinesOfAGameScriptCompileAndMeanWhatTheySay)
{
    int status = -1;
    const std::string log =
        PlayOnSurfacelessOpenGL("sorvi-everyday-lines", "EverydayLines", kEverydayLinesGame,
                                "Player/GameLinesProbe/Assembly-CSharp.dll", "-audio-output none", &status);
    EXPECT_EQ(status, 0) << log;
    for (const CallCase& c : kLineCases)
        EXPECT_EQ(LoggedAfter(log, "Line " + std::string(c.call) + " = "), c.value) << c.call;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    EXPECT_EQ(log.find("Dragwindow can only be called"), std::string::npos) << log;
}
} // namespace
