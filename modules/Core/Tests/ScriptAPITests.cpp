// The engine assembly's value types and helpers as a game script uses them:
// the cases of a script compiled against the built assembly, run under the
// real scripting runtime with the engine's bindings, and a composed game
// using them played by the player.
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

// On the OpenGL device without a display (EGL surfaceless), where OnGUI
// repaints and draws the probe's box.
TEST(ScriptAPIPlayerTest, OnTheOpenGLDeviceTheGameAlsoDrawsItsGUIBox)
{
    TemporaryFolder folder("sorvi-script-api-gl");
    const std::string player = CopyPlayerInto(folder, "ScriptAPI");
    ASSERT_FALSE(player.empty());
    const fs::path scripts = TestBuildFolder() / "Player" / "ScriptAPIProbe" / "Assembly-CSharp.dll";
    ASSERT_TRUE(fs::exists(scripts)) << scripts;
    ASSERT_EQ(ComposeGameFor(player, kGame, scripts), "");
    const std::string log =
        RunPlayer(player, "-screen-width 160 -screen-height 120 -screen-fullscreen 0",
                  "DISPLAY= EGL_PLATFORM=surfaceless XDG_CONFIG_HOME='" + (folder / "config") + "'");
    EXPECT_NE(log.find("Script API: 7 cases held, box drawn"), std::string::npos) << log;
}
} // namespace
