// The "scene-bundle" statement: it carries the scene described last, under
// the scene path it registers, and is refused without a scene or with the
// wrong number of words.
#include <string>

#include <gtest/gtest.h>

#include "Tools/DataFolder/DataFolderComposer.h"

namespace
{
// Two scenes come before the bundle, so the test can tell the scene described last from the first
// one.
TEST(SceneBundleDescriptionTest, ABundleCarriesTheSceneDescribedBeforeIt)
{
    DataFolderDescription d;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescription("scene Assets/Scenes/Start.sorvi\n"
                                           "scene Assets/Source/ArenaSource.sorvi\nobject Greeter\n"
                                           "scene-bundle bundles/arena.sorvi3d arena Assets/Scenes/Arena.sorvi\n",
                                           ".", d, error))
        << error;
    ASSERT_EQ(d.bundles.size(), 1u);
    EXPECT_EQ(d.bundles[0].path, "bundles/arena.sorvi3d");
    EXPECT_EQ(d.bundles[0].name, "arena");
    EXPECT_EQ(d.bundles[0].scenePath, "Assets/Scenes/Arena.sorvi");
    // Levels count from zero: Start is 0 and ArenaSource is 1. The bundle keeps that index beside
    // the path it registers, Arena.sorvi, which differs from the described scene's own path.
    EXPECT_EQ(d.bundles[0].sceneLevel, 1);
}

TEST(SceneBundleDescriptionTest, MalformedStatementsAreRefusedWithTheirLine)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"scene-bundle bundles/a.sorvi3d a Assets/Scenes/A.sorvi\n",
         "line 1: 'scene-bundle' carries the scene described before it, and there is none"},
        {"scene Assets/Scenes/A.sorvi\nscene-bundle bundles/a.sorvi3d a\n",
         "line 2: 'scene-bundle' takes a path, a name and the scene path it registers"},
    };
    for (const auto& c : cases)
    {
        // A new description for each case, so no scene from an earlier text can be there for the
        // bundle to carry.
        DataFolderDescription d;
        std::string error;
        EXPECT_FALSE(ParseDataFolderDescription(c.text, ".", d, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}
} // namespace
