// The player itself, started on a composed data folder: a cube with a
// Rigidbody falls on a BoxCollider floor and a circle with a Rigidbody2D on
// an EdgeCollider2D; the script on each (through the 3D and 2D bindings)
// tells when its body sleeps and what a ray cast down from above it names.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/Testing/PlayerRunSupport.h"

namespace
{
namespace fs = std::filesystem;

ComposedObject Object(const char* name, float x, float y, std::vector<std::string> components)
{
    ComposedObject object;
    object.name = name;
    object.position[0] = x;
    object.position[1] = y;
    object.components = std::move(components);
    return object;
}

TEST(PhysicsBindingsPlayerTest, ScriptsSeeBothBodiesRestAndRaysNameThem)
{
    const fs::path built = TestBuildFolder();
    ASSERT_TRUE(fs::exists(built / "Player" / "RestProbe" / "RestProbe.dll"));
    TemporaryFolder folder("sorvi-physics-bindings");
    const std::string player = CopyPlayerInto(folder, "Rest");
    ASSERT_FALSE(player.empty());

    ComposedObject floor = Object("Floor", 0.0f, 0.0f, {"BoxCollider"});
    floor.scale[0] = floor.scale[2] = 10.0f;
    ComposedObject cube = Object("Cube", 0.0f, 2.0f, {"BoxCollider", "Rigidbody"});
    cube.scripts = {"RestProbe"};
    // The 2D pair stands apart (the worlds are separate anyway).
    ComposedObject ground = Object("Ground", 50.0f, 0.0f, {"EdgeCollider2D"});
    ground.scale[0] = 10.0f;
    ComposedObject circle = Object("Circle", 50.0f, 2.0f, {"Rigidbody2D", "CircleCollider2D"});
    circle.scripts = {"RestProbe"};

    DataFolderDescription description;
    description.product = "Rest";
    description.scriptAssembly = "RestProbe.dll";
    description.assemblies = {(built / "Managed" / "SorviEngine.dll").string(),
                              (built / "Player" / "RestProbe" / "RestProbe.dll").string()};
    ComposedScene scene;
    scene.path = "Assets/Scenes/Rest.sorvi";
    scene.objects = {floor, cube, ground, circle};
    description.scenes.push_back(scene);
    std::string error;
    ASSERT_TRUE(ComposeDataFolder(description, player + "_Data", error)) << error;
    const std::string output = RunPlayerInBatchMode(player);

    for (const char* line : {"Sample: cube rests", "Sample: circle rests", "Sample: ray above Cube names Cube",
                             "Sample: ray above Circle names Circle"})
    {
        const size_t at = output.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << output;
        // Once each.
        EXPECT_EQ(output.find(line, at + 1), std::string::npos) << line;
    }
}
} // namespace
