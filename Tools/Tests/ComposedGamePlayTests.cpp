// Composed games as the player plays them: the camera a description names
// "Main Camera" is the game's Camera.main, tags and layers reach the game
// objects, and 2D colliders composed as triggers tell scripts what enters.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "Tools/Testing/PlayerRunSupport.h"

namespace
{
// The build folder: this program runs from its Tools folder.
std::filesystem::path BuildFolder()
{
    const std::filesystem::path here = TestBuildFolder();
    return std::filesystem::exists(here / "Tools" / "sorvi-compose") ? here : here.parent_path();
}

// The game's one script: at start it logs the main camera's name (and
// whether it has the GUILayer that draws the scene's GUIText) and the
// tags and layers of the objects it names; a ball falls through the zone
// it is on, a 2D trigger, and its entry ends the game.
constexpr char kProbe[] = R"(using SorviEngine;

public class ComposedGameProbe : MonoBehaviour
{
    void Start()
    {
        Debug.Log("Main camera: " + (Camera.main != null ? Camera.main.name : "none") + ", GUI layer " +
                  (Camera.main != null && Camera.main.GetComponent<GUILayer>() != null));
        GameObject ball = GameObject.Find("Ball");
        Debug.Log("Ball: tag " + ball.tag + ", layer " + ball.layer);
        Debug.Log("Zone: tag " + gameObject.tag + ", trigger " + GetComponent<Collider2D>().isTrigger);
    }

    void OnTriggerEnter2D(Collider2D other)
    {
        Debug.Log("Zone entered by " + other.gameObject.name + " at " + Time.time.ToString("F1") + " s");
        Application.Quit();
    }

    void Update()
    {
        if (Time.frameCount > 600)
        {
            Debug.Log("Zone never entered");
            Application.Quit();
        }
    }
}
)";

constexpr char kGame[] = "product Composed\n"
                         "scene Assets/Scenes/Play.sorvi\n"
                         "object \"Main Camera\" position 0 0 -10 components Camera\n"
                         "object \"Other Camera\" position 0 0 -20 components Camera\n"
                         "object Title text Hello components GUIText\n"
                         "object Ball position 0 4 0 tag Player layer 9 collider-radius 0.25 components Rigidbody2D "
                         "CircleCollider2D\n"
                         "object Zone tag Goal collider-trigger 1 collider-size 4 1 1 collider-offset 0 -1 script "
                         "ComposedGameProbe components BoxCollider2D\n";

int RunCommand(const std::string& command, const TemporaryFolder& folder, std::string& said)
{
    const std::string log = folder / "said.txt";
    const int status = std::system((command + " > '" + log + "' 2>&1").c_str());
    said = (std::stringstream() << std::ifstream(log).rdbuf()).str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ComposedGamePlayTest, TheMainCameraTagsLayersAndA2DTriggerReachTheGame)
{
    TemporaryFolder folder("composed-game");
    std::ofstream(folder / "ComposedGameProbe.cs") << kProbe;
    std::ofstream(folder / "Play.game") << kGame;
    const std::string engine = (BuildFolder() / "Managed" / "SorviEngine.dll").string();
    const std::string scripts = folder / "Assembly-CSharp.dll";
    std::string said;
    ASSERT_EQ(RunCommand(std::string("'") + SORVI_MCS + "' -nologo -target:library -r:'" + engine + "' -out:'" +
                             scripts + "' '" + (folder / "ComposedGameProbe.cs") + "'",
                         folder, said),
              0)
        << said;
    // Only the game's assembly is given: the composer brings the engine's.
    const std::string data = folder / "Play_Data";
    ASSERT_EQ(RunCommand("'" + (BuildFolder() / "Tools" / "sorvi-compose").string() + "' '" + (folder / "Play.game") +
                             "' '" + data + "' '" + scripts + "'",
                         folder, said),
              0)
        << said;
    EXPECT_EQ(said, "");
    EXPECT_TRUE(std::filesystem::exists(data + "/Managed/SorviEngine.dll"));
    const std::string log =
        RunPlayerInBatchMode((BuildFolder() / "Player" / "SorviPlayer").string(), "-datafolder '" + data + "'");
    EXPECT_NE(log.find("Main camera: Main Camera, GUI layer True"), std::string::npos) << log;
    EXPECT_NE(log.find("Ball: tag Player, layer 9"), std::string::npos) << log;
    EXPECT_NE(log.find("Zone: tag Goal, trigger True"), std::string::npos) << log;
    EXPECT_NE(log.find("Zone entered by Ball"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unable to find"), std::string::npos) << log;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
}
} // namespace
