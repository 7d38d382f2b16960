#include <gtest/gtest.h>

#include <string>

#include "Tools/Testing/PlayerRunSupport.h"

// Scenes as a game script sees them in the real player: the modes its
// scene-loaded handler is given, and the scene of a game object marked to
// survive scene loads.
namespace
{
const char* const kGame = "scene Assets/Scenes/Hall.sorvi\n"
                          "object Keeper script SceneKeeper\n"
                          "scene Assets/Scenes/Annex.sorvi\n"
                          "object Post script ScenePost\n";

// The first scene comes as a single load; then an additive load and a single
// one of the second scene. The keeper and the lamp under it are in the
// survivors' scene throughout, and the post in its own.
TEST(ScenePlayerTest, SceneLoadedModesAndTheSurvivorsSceneAsAScriptSeesThem)
{
    const std::string log =
        PlayComposedGame("sorvi-scene-loads", "Scenes", kGame, "Player/SceneLoadProbe/Assembly-CSharp.dll");
    for (const char* line :
         {"SceneProbe: load 1 Hall Single single True", "SceneProbe: load 2 Annex Additive single False",
          "SceneProbe: load 3 Annex Single single True"})
        EXPECT_EQ(CountInLog(log, line), 1u) << line << "\n" << log;
    EXPECT_EQ(CountInLog(log, "SceneProbe: load "), 3u) << log;
    for (const char* name : {"Keeper", "Lamp"})
        EXPECT_EQ(CountInLog(log, std::string("SceneProbe: ") + name +
                                      " in 'DontDestroyOnLoad' valid True loaded True index -1"),
                  3u)
            << name << "\n"
            << log;
    EXPECT_EQ(CountInLog(log, "SceneProbe: post in 'Annex'"), 2u) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
}
} // namespace
