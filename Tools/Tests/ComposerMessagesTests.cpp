// What the composer program says to someone writing a game description: the
// line of a faulty object, scripts its assemblies do not hold, a missing
// assembly, and nothing at all for a sound description.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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
    // The test looks for the composer itself, so a run whose folder is already the root of the
    // build keeps it. Started from /b/Tools there is no /b/Tools/Tools/sorvi-compose, and the
    // parent /b is returned. The parent is not checked in turn: if the composer is missing there
    // too, the shell that Compose starts ends with 127, which matches neither the 0 nor the 1 the
    // tests expect.
    return std::filesystem::exists(here / "Tools" / "sorvi-compose") ? here : here.parent_path();
}

// What one run of the composer leaves for a test to judge: how it ended and every word it printed.
struct ComposeRun
{
    // Stays below zero when the program did not end by itself. An exit code read from a wait
    // status lies between 0 and 255, so -1 cannot be mistaken for one.
    int exitCode = -1;
    std::string said; // standard output and error
};

// The composer program on the description, with the assemblies.
ComposeRun Compose(const TemporaryFolder& folder, const std::string& description,
                   const std::vector<std::string>& assemblies = {})
{
    // The composer reads its description from a file, so the text is written into the temporary
    // folder first and its path is passed on.
    const std::string file = folder.Write("game.txt", description);
    // The log lies beside Game_Data and not inside it, so a test that compares the composed folder
    // byte for byte does not meet it.
    const std::string log = folder / "compose.txt";
    // The arguments are the description file, then the data folder, then any assemblies. Each path
    // stands in single quotes so that spaces survive the shell; a path that holds a single quote
    // itself would end the quoting early and must not be used.
    std::string command = "'" + (BuildFolder() / "Tools" / "sorvi-compose").string() + "' '" + file + "' '" +
                          (folder / "Game_Data") + "'";
    // With an empty list nothing follows the data folder, which is how the tests reach the case of
    // a game without assemblies.
    for (const std::string& assembly : assemblies)
        command += " '" + assembly + "'";
    // The order of the redirections matters: standard output goes to the log first, and standard
    // error then follows it there. The other way round, errors would go where standard output
    // pointed before. The call waits for the composer to end, so the log is complete when it is
    // read below.
    const int status = std::system((command + " > '" + log + "' 2>&1").c_str());
    ComposeRun run;
    // The value from system is a wait status and not the exit code: on Linux an exit with 1
    // arrives as 256. A composer killed by a signal has no exit code and gives -1, so a crash
    // fails the tests that expect a refusal as well as those that expect success.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Reads the whole log in one expression. This needs an insertion into a temporary stream to
    // give back the string stream's own type, since a plain output stream has no str. An empty log
    // gives an empty string, which the tests for silence compare with.
    run.said = (std::stringstream() << std::ifstream(log).rdbuf()).str();
    return run;
}

// The sample's game assembly, built beside the player.
std::string SampleAssembly()
{
    // Only the path is put together here; nothing checks that the assembly has been built. Its
    // file name also appears in a complaint expected below, so the two have to change together.
    return (BuildFolder() / "Player" / "SorviPlayer_Data" / "Managed" / "Assembly-CSharp.dll").string();
}

TEST(ComposerMessagesTest, FaultyObjectsAreRefusedWithTheirLine)
{
    const struct
    {
        const char* description;
        // Set for the row about a missing script class, because that complaint can only be made
        // when there is an assembly to look in. The other rows are refused without one.
        bool withAssembly;
        const char* complaint;
    } cases[] = {
        {"scene S\n\nobject Box mesh Torus components MeshFilter\n", false,
         "line 3: 'Box': unknown mesh 'Torus' (Cube, Sphere or Capsule)"},
        {"scene S\nobject Box material Missing components MeshRenderer\n", false,
         "line 2: 'Box': unknown material 'Missing'"},
        {"scene S\nobject Box components MeshFilter Bogus\n", false, "line 2: 'Box': unknown component class 'Bogus'"},
        {"sorting-layers Back Front\nscene S\nobject Dot sorting-layer Middle components SpriteRenderer\n", false,
         "line 3: 'Dot': unknown sorting layer 'Middle' (Default or one the 'sorting-layers' line names)"},
        {"scene S\nobject Cam components Camera scene T\n", false,
         "line 2: 'components' ends the object line: 'scene' is a statement and takes a line of its own"},
        {"scene S\nobject Cam components Camera position 0 1 0\n", false,
         "line 2: 'components' ends the object line: 'position' is no component class; put object words before "
         "'components'"},
        {"scene S\nobject Cam\nobject Mover script NoSuchBehaviour components Camera\n", true,
         "line 3: 'Mover': script class 'NoSuchBehaviour' is not in Assembly-CSharp.dll among the given assemblies"},
    };
    // The rows do not depend on each other, and the expectations do not stop the loop, so one run
    // shows every row that fails.
    for (const auto& c : cases)
    {
        // A new folder for each row, so neither the log nor a data folder of an earlier row can be
        // taken for this one's.
        TemporaryFolder folder;
        const ComposeRun run =
            Compose(folder, c.description,
                    c.withAssembly ? std::vector<std::string>{SampleAssembly()} : std::vector<std::string>{});
        // Exactly 1 is asked for and not just any failure: a crash gives -1 and a program the
        // shell cannot find gives 127, and neither counts as a refusal.
        EXPECT_EQ(run.exitCode, 1) << c.description << run.said;
        // The complaint is searched for within the output, so the composer may print more around
        // it. The description and the full output are shown on failure, as the loop gives no other
        // hint which row it was.
        EXPECT_NE(run.said.find(c.complaint), std::string::npos) << c.description << run.said;
    }
}

// Kinds the composer does not have and numbers out of their range are
// refused with their line, before any folder is written.
TEST(ComposerMessagesTest, UnknownKindsAndNumbersOutOfRangeAreRefusedWithTheirLine)
{
    // Many values lie just past a limit, to pin the limit itself: network-group 32 where 31 is the
    // last, procedural-checker with 100 cells where 64 is the most, and particle-seed 4294967296,
    // one more than 32 bits can hold. Others have the wrong sign, or a fraction where a whole
    // number is due, such as burst-count 2.5.
    const struct
    {
        const char* description;
        // Some of these hold only the beginning of a message, up to the allowed range, so the end
        // of the composer's sentence can change without touching the table. The line number and
        // the range are what a row holds fixed.
        const char* complaint;
    } cases[] = {
        {"scene S\nobject Sun light 7 components Light\n", "line 2: 'light' takes 0 to 2"},
        {"shader S glossy\n", "line 1: 'shader' takes a name and 'unlit', 'lit'"},
        {"scene S\nobject Cam clear 9 components Camera\n", "line 2: 'clear' takes 1 to 4"},
        {"scene S\nobject Cam background 0 0 2 1 components Camera\n", "line 2: 'background' takes 0 to 1"},
        {"scene S\nobject Speaker volume 1.5 components AudioSource\n", "line 2: 'volume' takes 0 to 1"},
        {"scene S\nobject Crate mass 0 components Rigidbody\n", "line 2: 'mass' takes more than 0"},
        {"scene S\nobject Lamp light 0 spot-angle 200 components Light\n", "line 2: 'spot-angle' takes 1 to 179"},
        {"scene S\nobject Lamp shadows 3 components Light\n", "line 2: 'shadows' takes 0 to 2"},
        {"scene S\nobject Ball collider-radius -1 components SphereCollider\n",
         "line 2: 'collider-radius' takes 0 or more"},
        {"scene S\nobject Box collider-trigger 2 components BoxCollider\n", "line 2: 'collider-trigger' takes 0 or 1"},
        {"scene S\nobject Box receive-shadows 0.5 components MeshRenderer\n", "line 2: 'receive-shadows' takes 0 or 1"},
        {"scene S\nobject Cam msaa 2 components Camera\n", "line 2: 'msaa' takes 0 or 1"},
        {"scene S\nobject Dot sprite 0 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 components SpriteRenderer\n",
         "line 2: 'sprite' takes a pixels-per-unit above 0"},
        {"scene S\nfog thick\n", "line 2: 'fog' takes a mode: linear, exp or exp2"},
        {"scene S\nfog linear start 10 end 5\n", "line 2: 'fog' takes an end past its start"},
        {"scene S\nfog exp density 2\n", "line 2: 'fog' takes a density from 0 to 1"},
        // Particles: named and positional values, shape, seed and renderer.
        {"scene S\nobject P particles rate -1 components ParticleSystem\n",
         "line 2: 'particles' takes a rate of 0 or more"},
        {"scene S\nobject P particles 5 1 10 0 0 0 components ParticleSystem\n",
         "line 2: 'particles' takes a lifetime above 0"},
        {"scene S\nobject P particles burst-count 2.5 components ParticleSystem\n",
         "line 2: 'particles' takes a whole burst-count from 0 to 1000000000"},
        {"scene S\nobject P particle-start color 1 2 1 1 components ParticleSystem\n",
         "line 2: 'particle-start' takes a color from 0 to 1"},
        {"scene S\nobject P particle-start max-particles -5 components ParticleSystem\n",
         "line 2: 'particle-start' takes a whole max-particles from 0 to 1000000000"},
        {"scene S\nobject P particle-shape 17 0 0 components ParticleSystem\n",
         "line 2: 'particle-shape' takes a whole kind of 16 or less"},
        {"scene S\nobject P particle-shape 4 95 1 components ParticleSystem\n",
         "line 2: 'particle-shape' takes an angle from 0 to 90"},
        {"scene S\nobject P particle-seed -3 components ParticleSystem\n",
         "line 2: 'particle-seed' takes a whole number from 0 to 4294967295"},
        {"scene S\nobject P particle-seed 4294967296 components ParticleSystem\n",
         "line 2: 'particle-seed' takes a whole number from 0 to 4294967295"},
        {"scene S\nobject P particle-render 0 4 0 components ParticleSystemRenderer\n",
         "line 2: 'particle-render' takes a whole sort mode from 0 to 3"},
        {"scene S\nobject P legacy-emitter 0 -20 2 0.3 0.5 components EllipsoidParticleEmitter\n",
         "line 2: 'legacy-emitter' takes an emission of 0 or more"},
        // Navigation: the agent, the obstacle and the bake.
        {"scene S\nobject A agent-speed -2 components NavMeshAgent\n", "line 2: 'agent-speed' takes 0 or more"},
        {"scene S\nobject A agent-radius 0 components NavMeshAgent\n", "line 2: 'agent-radius' takes more than 0"},
        {"scene S\nobject O obstacle-size 1 -2 1 components NavMeshObstacle\n",
         "line 2: 'obstacle-size' takes 0 or more"},
        {"scene S\nobject O obstacle-shape 2 components NavMeshObstacle\n",
         "line 2: 'obstacle-shape' takes a whole number from 0 to 1"},
        {"scene S\nobject F components MeshFilter\nnavmesh-bake F agent-slope 80\n",
         "line 3: 'agent-slope' takes 0 to 60"},
        {"scene S\nobject F components MeshFilter\nnavmesh-bake F cell-size 0\n",
         "line 3: 'cell-size' takes more than 0"},
        // Terrains: heights, colours, rectangles, tree prototypes and places.
        {"terrain T resolution 33 size 10 1 10\nterrain-tree T 0 0.5 0.5\n",
         "line 2: 'terrain-tree' names a prototype the terrain does not have (yet)"},
        {"terrain T resolution 33 size 10 1 10\nterrain-tree-prototype T Pine\nterrain-tree T 0 10 10\n",
         "line 3: 'terrain-tree' takes a place x z from 0 to 1 across the terrain"},
        {"terrain T resolution 33 size 10 1 10\nterrain-tree-prototype T Pine\nterrain-tree T 0 0.5 0.5 scale 0 1\n",
         "line 3: 'terrain-tree' takes a scale above 0"},
        {"terrain T resolution 33 size 10 1 10\nterrain-layer T color 1 1 3 1 tile 1 1\n",
         "line 2: 'color' takes colour values from 0 to 1"},
        {"terrain T resolution 33 size 10 1 10\nterrain-layer T color 1 1 1 1 tile 1 1\nterrain-paint T 0 0.5 0 0.2 "
         "1\n",
         "line 3: 'terrain-paint' takes a rectangle x0 z0 x1 z1 from 0 to 1"},
        {"scene S\nobject Hill terrain-slope 33 0 5 components TerrainCollider\n",
         "line 2: 'terrain-slope' takes a size above 0"},
        {"scene S\nobject Hill tree-distances 200 -1 5 components Terrain\n",
         "line 2: 'tree-distances' takes a billboard start of 0 or more"},
        // Sprites, sorting, cameras, level of detail and the network.
        {"scene S\nobject Dot sprite-mode 3 1 1 components SpriteRenderer\n",
         "line 2: 'sprite-mode' takes a whole mode from 0 to 2"},
        {"scene S\nobject Dot sprite-border 0 -1 0 0 components SpriteRenderer\n",
         "line 2: 'sprite-border' takes 0 or more"},
        {"scene S\nobject Dot sorting-order 40000 components SpriteRenderer\n",
         "line 2: 'sorting-order' takes -32768 to 32767"},
        {"sorting-layers Back Front Back\n", "line 1: 'sorting-layers' names 'Back' twice"},
        {"scene S\nobject Cam stereo-separation -0.1 components Camera\n",
         "line 2: 'stereo-separation' takes 0 or more"},
        {"scene S\nobject Oak lods Near 1.5 ; components LODGroup\n",
         "line 2: 'lods' takes screen heights from 0 to 1"},
        {"scene S\nobject Ship network-group 32 components NetworkView\n",
         "line 2: 'network-group' takes a number from 0 to 31"},
        // Settings and assets.
        {"shadow-quality 1 1 3 10\n", "line 1: 'shadow-quality' takes a cascade count of 1, 2 or 4"},
        {"shadow-quality 5 1 2 10\n", "line 1: 'shadow-quality' takes a whole resolution from 0 to 3"},
        {"shader U unlit\nmaterial M U procedural-checker 100 7\n",
         "line 2: 'procedural-checker' takes a whole cell count from 1 to 64"},
        {"shader U unlit\nmaterial M U color 0 0 0 2\n", "line 2: 'material' takes colour values from 0 to 1"},
        {"audio-clip A amplitude 3\n", "line 1: 'amplitude' takes 0 to 1"},
        {"movie M color 300 0 0\n", "line 1: 'movie' takes a whole number from 0 to 255"},
        {"animation-clip C\nanimator-controller K\nanimator-state K A C\nanimator-state K B C\n"
         "animator-transition K A B duration -1\n",
         "line 5: 'animator-transition' takes a duration of 0 or more"},
    };
    // None of these rows passes an assembly, so the refusals must come from the description alone.
    for (const auto& c : cases)
    {
        TemporaryFolder folder;
        const ComposeRun run = Compose(folder, c.description);
        EXPECT_EQ(run.exitCode, 1) << c.description << run.said;
        EXPECT_NE(run.said.find(c.complaint), std::string::npos) << c.description << run.said;
        // This file serves as the sign that composing has begun. Finding it after a refusal would
        // mean that a faulty description left a data folder behind which might be taken for a
        // finished one.
        EXPECT_FALSE(std::filesystem::exists(folder / "Game_Data/globalgamemanagers")) << c.description;
    }
}

// An object word for a component the object does not have does nothing:
// the composer says so with the line, and composes the rest.
TEST(ComposerMessagesTest, ObjectWordsWithoutTheirComponentsAreWarnedOfWithTheirLine)
{
    TemporaryFolder folder;
    const ComposeRun run = Compose(folder, "shader U unlit\n"
                                           "material Red U color 1 0 0 1\n"
                                           "scene S\n"
                                           "object Bare mesh Cube material Red\n"
                                           "object Zone collider-trigger 1 components BoxCollider2D\n"
                                           "object Quiet volume 0.5 light 1 components Light\n");
    // A warning must not change the exit code: the description is still composed.
    EXPECT_EQ(run.exitCode, 0) << run.said;
    // Each warning is looked for by itself, so their order and any text between them are left
    // open.
    for (const char* warning :
         {"warning: line 4: 'Bare': 'mesh' is for the MeshFilter, MeshCollider or ParticleSystemRenderer, which the "
          "object does not have: it does nothing (name the component after 'components')",
          "warning: line 4: 'Bare': 'material' is for the renderer, which the object does not have",
          "warning: line 6: 'Quiet': 'volume' is for the AudioSource, which the object does not have"})
        EXPECT_NE(run.said.find(warning), std::string::npos) << warning << "\n" << run.said;
    // A 2D collider takes the collider words; a light its type.
    EXPECT_EQ(run.said.find("'Zone'"), std::string::npos) << run.said;
    // Quiet is rightly named in the warning about its volume, so searching for the object's name
    // would prove nothing here. The quoted word is searched for instead, in the form a warning
    // would use.
    EXPECT_EQ(run.said.find("'light'"), std::string::npos) << run.said;
}

// The player needs the engine assembly even for a game without scripts: a
// folder composed without it gets the one of the composer's build.
TEST(ComposerMessagesTest, AFolderComposedWithoutAssembliesGetsTheEngines)
{
    TemporaryFolder folder;
    // No third argument, so the composer gets no assembly path at all and has to find the engine's
    // by itself.
    const ComposeRun run = Compose(folder, "scene S\nobject Cam components Camera\n");
    EXPECT_EQ(run.exitCode, 0) << run.said;
    // Only the presence of the file under Managed is checked, not its content. The composer's
    // output is shown on failure because it may say why the copy is missing.
    EXPECT_TRUE(std::filesystem::exists(folder / "Game_Data/Managed/SorviEngine.dll")) << run.said;
}

// A script of the given assembly composes; without assemblies the folder
// would have no scripts, which the composer says while it still composes.
TEST(ComposerMessagesTest, ScriptsAreCheckedAgainstTheGivenAssemblies)
{
    const char* const kDescription = "scene S\nobject Cam script SampleStatus components Camera\n";
    {
        // The block gives the first run a folder of its own, so nothing it composed can help the
        // second run, which has no assembly.
        TemporaryFolder folder;
        const ComposeRun run = Compose(folder, kDescription, {SampleAssembly()});
        EXPECT_EQ(run.exitCode, 0) << run.said;
        // Complete silence is expected, which is stricter than looking for the absence of the one
        // warning: any other remark about a script that does exist fails too.
        EXPECT_EQ(run.said, "");
    }
    TemporaryFolder folder;
    const ComposeRun run = Compose(folder, kDescription);
    EXPECT_EQ(run.exitCode, 0) << run.said;
    // The warning names the first thing that goes wanting, here the script on Cam, with its line.
    // The exit code above stays 0, so a missing assembly is reported but not refused, unlike a
    // script class that a given assembly does not hold.
    EXPECT_NE(run.said.find("warning: no assemblies given after the data folder, so the folder will have no "
                            "scripts: line 2: 'Cam' names the script 'SampleStatus'"),
              std::string::npos)
        << run.said;
}

// A lit material on a terrain's tree kind, a particle system listed with its
// renderer, a canvas with a child and wheels under a car's Rigidbody: none of
// it is worth a word.
TEST(ComposerMessagesTest, ASoundDescriptionComposesSilently)
{
    TemporaryFolder folder;
    // Everything is declared above the line that uses it: Bark before Pine, Pine before the
    // prototype made from it, the UI before its Label and the Car before its Wheel. The tree's 0
    // is the index of the only prototype, and its place 0.5 0.5 is the middle of the terrain.
    const ComposeRun run = Compose(folder, "shader \"NG/Lit\" lit\n"
                                           "material Bark \"NG/Lit\" color 0.5 0.3 0.1 1\n"
                                           "scene Assets/Scenes/Main.sorvi\n"
                                           "object Cam position 0 1 -10 components Camera\n"
                                           "object Pine mesh Cube material Bark components MeshFilter MeshRenderer\n"
                                           "object Fire components ParticleSystem ParticleSystemRenderer\n"
                                           "object UI components Canvas\n"
                                           "object Label parent UI components CanvasRenderer\n"
                                           "object Car position 0 1 5 components BoxCollider Rigidbody\n"
                                           "object Wheel parent Car position 1 0.5 6 components WheelCollider\n"
                                           "terrain Hills resolution 33 size 40 6 40\n"
                                           "terrain-tree-prototype Hills Pine\n"
                                           "terrain-tree Hills 0 0.5 0.5\n"
                                           "object Hills terrain-data Hills components Terrain TerrainCollider\n");
    EXPECT_EQ(run.exitCode, 0) << run.said;
    // Compares the whole output, so a new warning that fires on any of these lines fails here and
    // shows its text.
    EXPECT_EQ(run.said, "");
}
// The compiled programs outlive the composer: a second folder takes them from
// the shader cache, and an entry whose key is not the program's (a hash that
// collides, a cut-off write) is compiled again, so both folders come out the
// same byte for byte.
TEST(ComposerShaderCacheTest, AFolderComposedAgainTakesTheCachedProgramsButNeverAForeignEntry)
{
    TemporaryFolder folder;
    // A cache of the test's own, so the first run starts with nothing stored and the user's cache
    // is neither read nor overwritten. It lies outside Game_Data and so stays out of the byte
    // comparison.
    const std::string cache = folder / "cache";
    const char* before = getenv("SORVI_SHADER_CACHE");
    // The text is copied because the pointer from getenv may no longer hold once setenv changes
    // the variable. The optional keeps a variable that was not set apart from one set to an empty
    // string, since the two are put back differently.
    const std::optional<std::string> kept = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    // The composer is a child process and inherits this environment, which is how it learns of the
    // cache without an argument.
    setenv("SORVI_SHADER_CACHE", cache.c_str(), 1);
    const std::filesystem::path data = folder / "Game_Data";
    // Takes a picture of the composed folder as pairs of relative path and content. Comparing two
    // of them finds a changed byte as well as a file that was added, lost or renamed.
    auto folderBytes = [&]()
    {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
            if (entry.is_regular_file())
                files.emplace_back(
                    entry.path().lexically_relative(data).string(),
                    (std::stringstream() << std::ifstream(entry.path(), std::ios::binary).rdbuf()).str());
        // Directory iteration has no fixed order, so without sorting two equal folders could
        // compare as different.
        std::sort(files.begin(), files.end());
        return files;
    };
    const char* description = "scene S\nobject Cam components Camera\n";
    const ComposeRun first = Compose(folder, description);
    ASSERT_EQ(first.exitCode, 0) << first.said;
    // The reference for both later runs: made while the cache was still empty, so these programs
    // were compiled and not taken from it.
    const auto composed = folderBytes();
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(cache))
        entries.push_back(entry.path());
    // Shows that the first run really filled the cache. Without this check the rest would pass
    // just as well if the composer ignored the variable and compiled everything each time.
    EXPECT_GT(entries.size(), 10u) << "the built-in programs are kept";

    // The same description into the same folder, now with a filled cache.
    const ComposeRun cached = Compose(folder, description);
    ASSERT_EQ(cached.exitCode, 0) << cached.said;
    EXPECT_EQ(folderBytes(), composed);

    // Spoils every entry, in two ways by turns. Even ones hold the number 5 and then text that
    // begins with the five letters of forge, so the number fits but the text is foreign. Odd ones
    // announce 99999 with only three characters after it, like a write that was cut off. Each
    // stream is a temporary that closes at the end of its statement, so the files are complete
    // before the composer reads them.
    for (size_t i = 0; i < entries.size(); ++i)
        std::ofstream(entries[i], std::ios::binary | std::ios::trunc)
            << (i % 2 == 0 ? std::string("5\nforgeABCDEFGH") : std::string("99999\ncut"));
    const ComposeRun forged = Compose(folder, description);
    // The variable is put back before the assertion below, because a failed ASSERT leaves the test
    // at once and later tests would then inherit this cache path.
    if (kept)
        setenv("SORVI_SHADER_CACHE", kept->c_str(), 1);
    else
        unsetenv("SORVI_SHADER_CACHE");
    ASSERT_EQ(forged.exitCode, 0) << forged.said;
    // If a spoiled entry were used as it is, its bytes would end up in the folder and differ from
    // the first run's.
    EXPECT_EQ(folderBytes(), composed);
}
} // namespace
