#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/Testing/PlayerRunSupport.h"

// The player itself, started on a composed data folder: a body with a
// Rigidbody2D falls under the project's gravity, and a ball with a circle
// collider comes to rest on a box collider.
namespace
{
namespace fs = std::filesystem;

// Composes a folder of the objects for the player placed as name and
// runs it; its log.
std::string PlayScene(const std::vector<ComposedObject>& objects, const char* name)
{
    const fs::path built = TestBuildFolder();
    EXPECT_TRUE(fs::exists(built / "Player" / "FallProbe.dll"));
    TemporaryFolder folder("sorvi-physics2d");
    const std::string player = CopyPlayerInto(folder, name);
    if (player.empty())
        return std::string();

    DataFolderDescription description;
    description.product = name;
    description.scriptAssembly = "FallProbe.dll";
    description.assemblies = {(built / "Managed" / "SorviEngine.dll").string(),
                              (built / "Player" / "FallProbe.dll").string()};
    ComposedScene scene;
    scene.path = std::string("Assets/Scenes/") + name + ".sorvi";
    scene.objects = objects;
    description.scenes.push_back(scene);
    std::string error;
    EXPECT_TRUE(ComposeDataFolder(description, player + "_Data", error)) << error;
    return RunPlayerInBatchMode(player);
}

// The ground box and a ball over it, carrying the script given.
std::vector<ComposedObject> BallOverGround(float height, const char* script)
{
    ComposedObject ground;
    ground.name = "Ground";
    ground.scale[0] = 10.0f;
    ground.components = {"BoxCollider2D"};
    ComposedObject ball;
    ball.name = "Ball";
    ball.position[1] = height;
    ball.components = {"Rigidbody2D", "CircleCollider2D"};
    ball.scripts = {script};
    return {ground, ball};
}

TEST(Physics2DPlayerTest, ABodyFallsInAComposedScene)
{
    ComposedObject falling;
    falling.name = "Falling";
    falling.position[1] = 5.0f;
    falling.components = {"Rigidbody2D"};
    falling.scripts = {"FallProbe"};
    const std::string output = PlayScene({falling}, "Fall");
    EXPECT_NE(output.find("FallProbe: from 5.000 to "), std::string::npos) << output;
    EXPECT_NE(output.find(" fell"), std::string::npos) << output;
}

TEST(Physics2DPlayerTest, ABallRestsOnABoxInAComposedScene)
{
    const std::string output = PlayScene(BallOverGround(2.0f, "FallProbe"), "Rest");
    const size_t at = output.find("FallProbe: from 2.000 to ");
    ASSERT_NE(at, std::string::npos) << output;
    const float y = std::strtof(output.c_str() + at + std::string("FallProbe: from 2.000 to ").size(), nullptr);
    // The box's top is at 0.5 and the ball's radius 0.5 (with the skin).
    EXPECT_GE(y, 0.98f) << output;
    EXPECT_LE(y, 1.05f) << output;
}

// A script on the ball receives its Collision2D and asks the touching
// queries through the module's bindings.
TEST(Physics2DPlayerTest, AScriptReceivesTheCollisionAndAsksWhatItTouches)
{
    const std::string output = PlayScene(BallOverGround(1.5f, "TouchProbe"), "Touch");
    EXPECT_NE(output.find("TouchProbe: entered Ground with 1 points, normal y 1.00, receiver Ball"), std::string::npos)
        << output;
    EXPECT_NE(output.find("TouchProbe: touching True, layers True, ignored False"), std::string::npos) << output;
    EXPECT_NE(output.find("TouchProbe: effector -10.0 0.0001 2 True"), std::string::npos) << output;
    EXPECT_NE(output.find("TouchProbe: colours 0.5686,0.9569,0.5451,0.7529 0.5686,0.9569,0.5451,0.3608 "
                          "1.0000,0.0000,1.0000,0.6863 0.2500,0.5000,0.7500,1.0000 sleep True"),
              std::string::npos)
        << output;
}

// The description's mass word on a 2D body: an impulse of 8 on 4 kg gives 2
// units a second (the default 1 kg would move at 8).
TEST(Physics2DPlayerTest, AComposedMassWeighsTheBody)
{
    const std::string output = PlayComposedGame(
        "sorvi-physics2d-mass", "Mass",
        "scene Assets/Scenes/Mass.sorvi\nobject Heavy mass 4 script MassProbe components Rigidbody2D\n",
        "Player/MassProbe/Assembly-CSharp.dll");
    EXPECT_NE(output.find("MassProbe: mass 4.000, speed 2.000"), std::string::npos) << output;
}
} // namespace
