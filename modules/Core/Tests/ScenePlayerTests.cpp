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

size_t Count(const std::string& log, const std::string& line)
{
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        ++count;
    return count;
}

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
        EXPECT_EQ(Count(log, line), 1u) << line << "\n" << log;
    EXPECT_EQ(Count(log, "SceneProbe: load "), 3u) << log;
    for (const char* name : {"Keeper", "Lamp"})
        EXPECT_EQ(
            Count(log, std::string("SceneProbe: ") + name + " in 'DontDestroyOnLoad' valid True loaded True index -1"),
            3u)
            << name << "\n"
            << log;
    EXPECT_EQ(Count(log, "SceneProbe: post in 'Annex'"), 2u) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
}
} // namespace
