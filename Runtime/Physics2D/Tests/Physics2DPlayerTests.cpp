#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Tools/DataFolder/DataFolderComposer.h"

// The player itself, started on a composed data folder: a body with a
// Rigidbody2D falls under the project's gravity, and a ball with a circle
// collider comes to rest on a box collider.
namespace
{
namespace fs = std::filesystem;

fs::path BuildFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// A unique folder under the temporary folder, removed with its contents.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "sorvi-physics2d-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            fs::remove_all(m_Path, ignored);
    }
    const fs::path& Path() const { return m_Path; }

private:
    fs::path m_Path;
};

std::string RunPlayer(const std::string& player)
{
    const std::string command = "timeout 120 '" + player + "' -batchmode -nographics -logfile - 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t count;
        while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, count);
        pclose(pipe);
    }
    return output;
}

TEST(Physics2DPlayerTest, ABodyFallsInAComposedScene)
{
    const fs::path built = BuildFolder();
    const fs::path playerProgram = built / "Player" / "SorviPlayer";
    ASSERT_TRUE(fs::exists(playerProgram)) << playerProgram;
    ASSERT_TRUE(fs::exists(built / "Player" / "FallProbe.dll"));
    ScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string player = (folder.Path() / "Fall").string();
    fs::copy_file(playerProgram, player);

    DataFolderDescription description;
    description.product = "Fall";
    description.scriptAssembly = "FallProbe.dll";
    description.assemblies = {(built / "Managed" / "SorviEngine.dll").string(),
                              (built / "Player" / "FallProbe.dll").string()};
    ComposedScene scene;
    scene.path = "Assets/Scenes/Fall.sorvi";
    ComposedObject falling;
    falling.name = "Falling";
    falling.position[1] = 5.0f;
    falling.components = {"Rigidbody2D"};
    falling.scripts = {"FallProbe"};
    scene.objects.push_back(falling);
    description.scenes.push_back(scene);
    std::string error;
    ASSERT_TRUE(ComposeDataFolder(description, player + "_Data", error)) << error;

    const std::string output = RunPlayer(player);
    EXPECT_NE(output.find("FallProbe: from 5.000 to "), std::string::npos) << output;
    EXPECT_NE(output.find(" fell"), std::string::npos) << output;
}

TEST(Physics2DPlayerTest, ABallRestsOnABoxInAComposedScene)
{
    const fs::path built = BuildFolder();
    const fs::path playerProgram = built / "Player" / "SorviPlayer";
    ASSERT_TRUE(fs::exists(playerProgram)) << playerProgram;
    ScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string player = (folder.Path() / "Rest").string();
    fs::copy_file(playerProgram, player);

    DataFolderDescription description;
    description.product = "Rest";
    description.scriptAssembly = "FallProbe.dll";
    description.assemblies = {(built / "Managed" / "SorviEngine.dll").string(),
                              (built / "Player" / "FallProbe.dll").string()};
    ComposedScene scene;
    scene.path = "Assets/Scenes/Rest.sorvi";
    ComposedObject ground;
    ground.name = "Ground";
    ground.scale[0] = 10.0f;
    ground.components = {"BoxCollider2D"};
    ComposedObject ball;
    ball.name = "Ball";
    ball.position[1] = 2.0f;
    ball.components = {"Rigidbody2D", "CircleCollider2D"};
    ball.scripts = {"FallProbe"};
    scene.objects = {ground, ball};
    description.scenes.push_back(scene);
    std::string error;
    ASSERT_TRUE(ComposeDataFolder(description, player + "_Data", error)) << error;

    const std::string output = RunPlayer(player);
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
    const fs::path built = BuildFolder();
    const fs::path playerProgram = built / "Player" / "SorviPlayer";
    ASSERT_TRUE(fs::exists(playerProgram)) << playerProgram;
    ScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string player = (folder.Path() / "Touch").string();
    fs::copy_file(playerProgram, player);

    DataFolderDescription description;
    description.product = "Touch";
    description.scriptAssembly = "FallProbe.dll";
    description.assemblies = {(built / "Managed" / "SorviEngine.dll").string(),
                              (built / "Player" / "FallProbe.dll").string()};
    ComposedScene scene;
    scene.path = "Assets/Scenes/Touch.sorvi";
    ComposedObject ground;
    ground.name = "Ground";
    ground.scale[0] = 10.0f;
    ground.components = {"BoxCollider2D"};
    ComposedObject ball;
    ball.name = "Ball";
    ball.position[1] = 1.5f;
    ball.components = {"Rigidbody2D", "CircleCollider2D"};
    ball.scripts = {"TouchProbe"};
    scene.objects = {ground, ball};
    description.scenes.push_back(scene);
    std::string error;
    ASSERT_TRUE(ComposeDataFolder(description, player + "_Data", error)) << error;

    const std::string output = RunPlayer(player);
    EXPECT_NE(output.find("TouchProbe: entered Ground with 1 points, normal y 1.00, receiver Ball"), std::string::npos)
        << output;
    EXPECT_NE(output.find("TouchProbe: touching True, layers True, ignored False"), std::string::npos) << output;
    EXPECT_NE(output.find("TouchProbe: effector -10.0 0.0001 2 True"), std::string::npos) << output;
}
} // namespace
