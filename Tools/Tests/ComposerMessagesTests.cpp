// What the composer program says to someone writing a game description: the
// line of a faulty object, scripts its assemblies do not hold, a missing
// assembly, and nothing at all for a sound description.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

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

struct ComposeRun
{
    int exitCode = -1;
    std::string said; // standard output and error
};

// The composer program on the description, with the assemblies.
ComposeRun Compose(const TemporaryFolder& folder, const std::string& description,
                   const std::vector<std::string>& assemblies = {})
{
    const std::string file = folder.Write("game.txt", description);
    const std::string log = folder / "compose.txt";
    std::string command = "'" + (BuildFolder() / "Tools" / "sorvi-compose").string() + "' '" + file + "' '" +
                          (folder / "Game_Data") + "'";
    for (const std::string& assembly : assemblies)
        command += " '" + assembly + "'";
    const int status = std::system((command + " > '" + log + "' 2>&1").c_str());
    ComposeRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.said = (std::stringstream() << std::ifstream(log).rdbuf()).str();
    return run;
}

// The sample's game assembly, built beside the player.
std::string SampleAssembly()
{
    return (BuildFolder() / "Player" / "SorviPlayer_Data" / "Managed" / "Assembly-CSharp.dll").string();
}

TEST(ComposerMessagesTest, FaultyObjectsAreRefusedWithTheirLine)
{
    const struct
    {
        const char* description;
        bool withAssembly;
        const char* complaint;
    } cases[] = {
        {"scene S\n\nobject Box mesh Torus components MeshFilter\n", false,
         "line 3: 'Box': unknown mesh 'Torus' (Cube, Sphere or Capsule)"},
        {"scene S\nobject Box material Missing components MeshRenderer\n", false,
         "line 2: 'Box': unknown material 'Missing'"},
        {"scene S\nobject Box components MeshFilter Bogus\n", false, "line 2: 'Box': unknown component class 'Bogus'"},
        {"scene S\nobject Cam components Camera scene T\n", false,
         "line 2: 'components' ends the object line: 'scene' is a statement and takes a line of its own"},
        {"scene S\nobject Cam components Camera position 0 1 0\n", false,
         "line 2: 'components' ends the object line: 'position' is no component class; put object words before "
         "'components'"},
        {"scene S\nobject Cam\nobject Mover script NoSuchBehaviour components Camera\n", true,
         "line 3: 'Mover': script class 'NoSuchBehaviour' is not in Assembly-CSharp.dll among the given assemblies"},
    };
    for (const auto& c : cases)
    {
        TemporaryFolder folder;
        const ComposeRun run =
            Compose(folder, c.description,
                    c.withAssembly ? std::vector<std::string>{SampleAssembly()} : std::vector<std::string>{});
        EXPECT_EQ(run.exitCode, 1) << c.description << run.said;
        EXPECT_NE(run.said.find(c.complaint), std::string::npos) << c.description << run.said;
    }
}

// A script of the given assembly composes; without assemblies the folder
// would have no scripts, which the composer says while it still composes.
TEST(ComposerMessagesTest, ScriptsAreCheckedAgainstTheGivenAssemblies)
{
    const char* const kDescription = "scene S\nobject Cam script SampleStatus components Camera\n";
    {
        TemporaryFolder folder;
        const ComposeRun run = Compose(folder, kDescription, {SampleAssembly()});
        EXPECT_EQ(run.exitCode, 0) << run.said;
        EXPECT_EQ(run.said, "");
    }
    TemporaryFolder folder;
    const ComposeRun run = Compose(folder, kDescription);
    EXPECT_EQ(run.exitCode, 0) << run.said;
    EXPECT_NE(run.said.find("warning: no assemblies given after the data folder, so the folder will have no "
                            "scripts: line 2: 'Cam' names the script 'SampleStatus'"),
              std::string::npos)
        << run.said;
}

// A lit material on a terrain's tree kind, a particle system listed with its
// renderer and a canvas with a child: none of it is worth a word.
TEST(ComposerMessagesTest, ASoundDescriptionComposesSilently)
{
    TemporaryFolder folder;
    const ComposeRun run = Compose(folder, "shader \"NG/Lit\" lit\n"
                                           "material Bark \"NG/Lit\" color 0.5 0.3 0.1 1\n"
                                           "scene Assets/Scenes/Main.sorvi\n"
                                           "object Cam position 0 1 -10 components Camera\n"
                                           "object Pine mesh Cube material Bark components MeshFilter MeshRenderer\n"
                                           "object Fire components ParticleSystem ParticleSystemRenderer\n"
                                           "object UI components Canvas\n"
                                           "object Label parent UI components CanvasRenderer\n"
                                           "terrain Hills resolution 33 size 40 6 40\n"
                                           "terrain-tree-prototype Hills Pine\n"
                                           "terrain-tree Hills 0 10 10\n"
                                           "object Hills terrain-data Hills components Terrain TerrainCollider\n");
    EXPECT_EQ(run.exitCode, 0) << run.said;
    EXPECT_EQ(run.said, "");
}
} // namespace
