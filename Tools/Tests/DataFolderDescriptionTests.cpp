// The readable description of data folders: the statements and object words
// for meshes, materials, shaders, cameras and lights, and the complaints about
// malformed lines. (Composing needs the engine's classes: the rendering tests
// compose through the composer program.)
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/DataFolder/DataFolderComposer.h"

namespace
{
// Parses the text and returns the description even when the parser refused it, so callers look at
// the error before they trust the fields. An empty error is their sign of success.
DataFolderDescription Parse(const std::string& text, std::string& error)
{
    DataFolderDescription description;
    // Callers reuse one string for several parses, so an old complaint has to go before the next
    // text is read.
    error.clear();
    if (!ParseDataFolderDescription(text, ".", description, error))
    {
        // A refusal without a complaint is a failure in itself, since the callers would take the
        // empty string for success.
        EXPECT_FALSE(error.empty());
    }
    return description;
}

TEST(DataFolderDescriptionTest, ReadsANavigationBakeAndTheAgentsFields)
{
    std::string error;
    // The bake and the walker both name an agent-radius, 0.4 and 0.25, so a value stored in the
    // wrong place would show.
    const DataFolderDescription d =
        Parse("scene Assets/Scenes/A.sorvi\n"
              "object Ground mesh Cube components MeshFilter\n"
              "object Walker agent-speed 2 agent-radius 0.25 obstacle-size 1 2 3 obstacle-carve 1 components "
              "NavMeshAgent\n"
              "navmesh-bake Ground agent-radius 0.4 agent-climb 0.3 cell-size 0.05\n",
              error);
    ASSERT_TRUE(error.empty()) << error;
    // The scene is taken with at(), which throws when none was read, where a plain index would
    // read past the end.
    const ComposedNavigation& bake = d.scenes.at(0).navigation;
    EXPECT_TRUE(bake.present);
    // The names before the first known word are the walkable objects; agent-radius ends that list,
    // here after one name.
    EXPECT_EQ(bake.walkables, (std::vector<std::string>{"Ground"}));
    // Exact comparison works as long as the parser rounds 0.4 to the same float as the literal
    // does.
    EXPECT_EQ(bake.agentRadius, 0.4f);
    EXPECT_EQ(bake.agentClimb, 0.3f);
    // The statement gives no agent height, so this is the default and shows that words left out
    // don't leave the value at zero.
    EXPECT_EQ(bake.agentHeight, 2.0f);
    EXPECT_EQ(bake.cellSize, 0.05f);
    const ComposedNavigationComponents& walker = d.scenes.at(0).objects.at(1).navigation;
    EXPECT_EQ(walker.agentSpeed, 2.0f);
    EXPECT_EQ(walker.agentRadius, 0.25f);
    // The word takes exactly three numbers, and the next word, obstacle-carve, is read as a word
    // again.
    EXPECT_EQ(walker.obstacleSize, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(walker.obstacleCarve, true);
}

TEST(DataFolderDescriptionTest, ReadsShadersMaterialsAndComponentFields)
{
    std::string error;
    // Puts most kinds of statement into one text, so that it also shows them side by side: project
    // settings stand before and between the objects, and the occlusion and GI lines at the end
    // still belong to the scene opened earlier.
    const DataFolderDescription d =
        Parse("color-space linear\n"
              "light-flags cct\n"
              "shader \"Sample/Unlit Color\" unlit\n"
              "shader Lit lit\n"
              "material Orange \"Sample/Unlit Color\" color 1 0.5 0.25 1\n"
              "material Plain Lit\n"
              "scene Assets/Scenes/A.sorvi\n"
              "object Camera clear 2 background 0.1 0.2 0.3 0 msaa 0 components Camera\n"
              "object Sun rotation 50 0 0 light 1 color 1 0.9 0.8 1 intensity 1.5 components Light\n"
              "object Box mesh Cube material Orange components MeshFilter MeshRenderer\n"
              "object Ball mass 2.5 collider-radius 0.25 collider-center 0 1 0 collider-size 1 2 3 components "
              "SphereCollider Rigidbody\n"
              "vr-devices split stereo\n"
              "object Eyes stereo-separation 0.5 viewport 0.5 0 0.5 1 components Camera\n"
              "occlusion-data cells 3 gates 20 version 17 static Box Ball\n"
              "realtime-gi Box face -z output 9 clusters 3 albedo 0.1 0.2 0.3 sky 0.5\n",
              error);
    ASSERT_TRUE(error.empty()) << error;
    const std::vector<ComposedGISurface>& surfaces = d.scenes.at(0).realtimeGI.surfaces;
    ASSERT_EQ(surfaces.size(), 1u);
    EXPECT_EQ(surfaces[0].object, "Box");
    // Faces are numbered from 0 in the order +x, -x, +y, -y, +z, -z, so -z, the sixth, is 5.
    EXPECT_EQ(surfaces[0].face, 5);
    EXPECT_EQ(surfaces[0].output, 9);
    EXPECT_EQ(surfaces[0].clusters, 3);
    // Copied into a vector, because comparing the array itself would compare addresses and not its
    // three numbers.
    EXPECT_EQ(std::vector<float>(surfaces[0].albedo, surfaces[0].albedo + 3), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(surfaces[0].sky, 0.5f);
    // The word is stored as a number: linear is 1.
    EXPECT_EQ(d.activeColorSpace, 1);
    EXPECT_TRUE(d.lightsUseCCT);
    // Each flag is on only if its word is given. The line names cct alone, so linear intensity
    // stays off.
    EXPECT_FALSE(d.lightsUseLinearIntensity);
    ASSERT_EQ(d.shaders.size(), 2u);
    // The quotes keep a name with a space together as one word and aren't part of the name.
    EXPECT_EQ(d.shaders[0].name, "Sample/Unlit Color");
    EXPECT_EQ(d.shaders[0].kind, "unlit");
    ASSERT_EQ(d.materials.size(), 2u);
    // The material refers to its shader by name, so both lines have to give the same text once
    // their quotes are gone.
    EXPECT_EQ(d.materials[0].shader, "Sample/Unlit Color");
    EXPECT_EQ(std::vector<float>(d.materials[0].color, d.materials[0].color + 4),
              (std::vector<float>{1, 0.5f, 0.25f, 1}));
    // The material gives no colour and so gets opaque white.
    EXPECT_EQ(std::vector<float>(d.materials[1].color, d.materials[1].color + 4), (std::vector<float>{1, 1, 1, 1}));
    const std::vector<ComposedObject>& objects = d.scenes.at(0).objects;
    // Camera, Sun, Box, Ball and Eyes, in the order of their lines; the checks below go by these
    // positions. Eyes follows the vr-devices line, which shows that a project setting doesn't
    // close the scene.
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(objects[0].clearFlags, 2);
    EXPECT_EQ(objects[0].background, (std::vector<float>{0.1f, 0.2f, 0.3f, 0}));
    EXPECT_EQ(objects[0].allowMSAA, false);
    // The class names come last on the line and run to its end, so none of the words before them
    // may show up here.
    EXPECT_EQ(objects[0].components, std::vector<std::string>{"Camera"});
    EXPECT_EQ(objects[1].lightType, 1);
    EXPECT_EQ(objects[1].lightColor, (std::vector<float>{1, 0.9f, 0.8f, 1}));
    EXPECT_EQ(objects[1].lightIntensity, 1.5f);
    EXPECT_EQ(objects[2].mesh, "Cube");
    EXPECT_EQ(objects[2].material, "Orange");
    // A word that wasn't given leaves its field empty, which can be told from a word given as 0.
    EXPECT_FALSE(objects[2].clearFlags.has_value());
    EXPECT_FALSE(objects[2].mass.has_value());
    EXPECT_EQ(objects[3].mass, 2.5f);
    EXPECT_EQ(objects[3].colliderRadius, 0.25f);
    EXPECT_EQ(objects[3].colliderCenter, (std::vector<float>{0, 1, 0}));
    // Collider words are stored whatever the classes are: Ball lists only a sphere collider and
    // still keeps its box size.
    EXPECT_EQ(objects[3].colliderSize, (std::vector<float>{1, 2, 3}));
    EXPECT_FALSE(objects[0].stereoSeparation.has_value());
    // Set on Eyes alone; the check on the first camera above shows that the value doesn't spread
    // to other objects.
    EXPECT_EQ(objects[4].stereoSeparation, 0.5f);
    EXPECT_FALSE(objects[0].viewport.has_value());
    EXPECT_EQ(objects[4].viewport, (std::vector<float>{0.5f, 0, 0.5f, 1}));
    // The devices are kept in the order they were written.
    EXPECT_EQ(d.enabledVRDevices, (std::vector<std::string>{"split", "stereo"}));
    const ComposedOcclusion& occlusion = d.scenes.at(0).occlusion;
    EXPECT_TRUE(occlusion.present);
    EXPECT_EQ(occlusion.cells, 3u);
    EXPECT_EQ(occlusion.gates, 20u);
    EXPECT_EQ(occlusion.version, 17);
    // The word static takes the rest of the line as object names, so it has to come after the
    // words with numbers.
    EXPECT_EQ(occlusion.staticObjects, (std::vector<std::string>{"Box", "Ball"}));
}

namespace
{
// Shared by the cases that break any part of the statement, as the parser answers all of them with
// its full form. The line number is part of the text, so it serves only where the statement is on
// the second line.
const char* const kRealtimeGIComplaint = "line 2: 'realtime-gi' takes face +x|-x|+y|-y|+z|-z, output <1..256>, "
                                         "clusters <1..32>, albedo r g b and sky <0..1>";
}

TEST(DataFolderDescriptionTest, MalformedLinesNameTheirLineAndFault)
{
    const struct
    {
        // The whole description, with a line break after each statement, since the parser is given
        // nothing else.
        const char* text;
        // Compared word for word, so whoever changes a message or adds a kind or word to a
        // statement's list has to change it here as well.
        const char* complaint;
    } cases[] = {
        {"shader Odd glossy\n", "line 1: 'shader' takes a name and 'unlit', 'lit', 'sky', 'six-sided-sky', "
                                "'vertex-color', 'billboard', 'reflective', "
                                "'particle', 'particle-layered', 'unlit-texture', 'image-effect' or 'tree'"},
        {"shader Lone\n", "line 1: 'shader' takes a name and 'unlit', 'lit', 'sky', 'six-sided-sky', 'vertex-color', "
                          "'billboard', 'reflective', "
                          "'particle', 'particle-layered', 'unlit-texture', 'image-effect' or 'tree'"},
        {"skybox Sky\n", "line 1: a skybox before any scene"},
        {"scene Assets/Scenes/A.sorvi\nskybox\n", "line 2: 'skybox' takes a material name"},
        {"material Orange\n", "line 1: 'material' takes a name and a shader name"},
        {"material Orange Lit colour 1 0 0 1\n",
         "line 1: 'material' takes a name, a shader name, 'color r g b a', "
         "'procedural-checker cells log2-size', 'tiles-input', 'loading-behavior n' and 'texture <movie>'"},
        {"material Orange Lit color 1 0 0\n", "line 1: 4 numbers expected after 'color'"},
        {"material Orange Lit color 1 0 0 1 9\n",
         "line 1: 'material' takes a name, a shader name, 'color r g b a', "
         "'procedural-checker cells log2-size', 'tiles-input', 'loading-behavior n' and 'texture <movie>'"},
        {"material Screen Textured texture\n", "line 1: a name expected after 'texture'"},
        {"movie Clip seconds 2\n",
         "line 1: 'movie' needs a colour, a positive length and frame rate, and a size of at least 16 x 16"},
        {"movie Clip size 8 8 color 255 0 0\n", "line 1: 'movie' takes a whole width from 16 to 4096"},
        {"movie Clip color 255 0 0 speed 2\n", "line 1: unknown movie word 'speed'"},
        {"movie Clip color 255 0\n", "line 1: 3 numbers expected after 'color'"},
        {"movie Clip color 255 0 0 sound 2\n", "line 1: 2 numbers expected after 'sound'"},
        {"movie Clip color 255 0 0 seconds\n", "line 1: 1 number expected after 'seconds'"},
        {"movie Clip color 255 0 0 size 32\n", "line 1: 2 numbers expected after 'size'"},
        {"video-clip Clip color 255 0 0 sound 2 44100\n", "line 1: unknown video-clip word 'sound'"},
        {"video-clip Clip color 255 0 0 sound 2 48000\n", "line 1: unknown video-clip word 'sound'"},
        {"scene S\nobject C clear two\n", "line 2: not a number: 'two'"},
        {"scene S\nobject C clear 1.5\n", "line 2: not a whole number: '1.5'"},
        {"scene S\nobject C msaa 2\n", "line 2: 'msaa' takes 0 or 1"},
        {"scene S\nobject C background 0 0 0\n", "line 2: 4 numbers expected after 'background'"},
        {"scene S\nobject C intensity\n", "line 2: 1 number expected after 'intensity'"},
        {"scene S\nobject C mesh\n", "line 2: a name expected after 'mesh'"},
        {"scene S\nobject B mass\n", "line 2: 1 number expected after 'mass'"},
        {"scene S\nobject B collider-size 1 1\n", "line 2: 3 numbers expected after 'collider-size'"},
        {"scene S\nobject L line-points -1\n", "line 2: 'line-points' takes a count of 0 or more"},
        {"scene S\nobject L line-points 2 0 0 0 1 1\n", "line 2: 'line-points' takes a count and x y z of each point"},
        {"scene S\nobject L line-width\n", "line 2: 1 number expected after 'line-width'"},
        {"color-space srgb\n", "line 1: 'color-space' takes 'gamma' or 'linear'"},
        {"color-space\n", "line 1: 'color-space' takes 'gamma' or 'linear'"},
        {"vr-devices\n", "line 1: 'vr-devices' takes one or more device names"},
        {"scene S\nobject C stereo-separation\n", "line 2: 1 number expected after 'stereo-separation'"},
        {"light-flags linear\n", "line 1: 'light-flags' takes 'linear-intensity' and 'cct'"},
        {"maximum-timestep 0\n", "line 1: 'maximum-timestep' takes a number of seconds above 0, at most 10"},
        {"maximum-timestep fast\n", "line 1: 'maximum-timestep' takes a number of seconds above 0, at most 10"},
        {"maximum-timestep\n", "line 1: 'maximum-timestep' takes a number of seconds above 0, at most 10"},
        {"anisotropic-textures 3\n", "line 1: 'anisotropic-textures' takes 0 (off), 1 (per texture) or 2 (forced on)"},
        {"anisotropic-textures\n", "line 1: 'anisotropic-textures' takes 0 (off), 1 (per texture) or 2 (forced on)"},
        {"scene S\nlegacy-curve C . Material _Color.a 0 1\n", "line 2: 'legacy-curve' names an unknown object 'C'"},
        {"scene S\nobject C\nlegacy-curve C . Material _Color.a 0\n",
         "line 3: 'legacy-curve' takes an object, a path, a class, an attribute and time value pairs"},
        // Non-finite numbers and absurd key times (a NaN key time once made
        // the clip writer loop until memory ran out).
        {"animation-clip Walk\nanimation-curve Walk . Animator.Speed 0 0 nan 1\n",
         "line 2: not a finite number: 'nan'"},
        {"animation-clip Walk\nanimation-curve Walk . Animator.Speed 0 0 1e30 1\n",
         "line 2: 'animation-curve' takes key times of at most 86400 s, not '1e30'"},
        {"scene S\nobject C\nlegacy-curve C . Material _Color.a 0 inf\n", "line 3: not a finite number: 'inf'"},
        {"scene S\nobject C position 0 1e39 0\n", "line 2: not a finite number: '1e39'"},
        {"animator-controller Walker\nanimator-parameter Walker Speed float nan\n",
         "line 2: not a finite number: 'nan'"},
        {"animator-controller Walker\nanimator-state Walker Idle Walk speed -inf\n",
         "line 2: not a finite number: '-inf'"},
        {"occlusion-data cells 2\n", "line 1: occlusion data before any scene"},
        {"scene S\nocclusion-data cells 0\n",
         "line 2: 'occlusion-data' takes cells <1..4096>, gates <0..65536>, version <v>, wall <x|y|z> <plane>, "
         "opening <a0> <b0> <a1> <b1> and static <object>..."},
        {"scene S\nocclusion-data gates 65537\n",
         "line 2: 'occlusion-data' takes cells <1..4096>, gates <0..65536>, version <v>, wall <x|y|z> <plane>, "
         "opening <a0> <b0> <a1> <b1> and static <object>..."},
        {"scene S\nocclusion-data wall w 0\n",
         "line 2: 'occlusion-data' takes cells <1..4096>, gates <0..65536>, version <v>, wall <x|y|z> <plane>, "
         "opening <a0> <b0> <a1> <b1> and static <object>..."},
        {"scene S\nocclusion-data wall z 0 opening 1 2 3\n",
         "line 2: 'occlusion-data' takes cells <1..4096>, gates <0..65536>, version <v>, wall <x|y|z> <plane>, "
         "opening <a0> <b0> <a1> <b1> and static <object>..."},
        {"scene S\nocclusion-data cells\n",
         "line 2: 'occlusion-data' takes cells <1..4096>, gates <0..65536>, version <v>, wall <x|y|z> <plane>, "
         "opening <a0> <b0> <a1> <b1> and static <object>..."},
        {"scene S\nocclusion-data\nocclusion-data\n", "line 3: a second 'occlusion-data' in the scene"},
        {"realtime-gi Floor\n", "line 1: realtime GI before any scene"},
        {"scene S\nrealtime-gi\n", "line 2: 'realtime-gi' names an object"},
        {"scene S\nrealtime-gi Floor face +w\n", kRealtimeGIComplaint},
        {"scene S\nrealtime-gi Floor output 0\n", kRealtimeGIComplaint},
        {"scene S\nrealtime-gi Floor albedo 0.5 0.5\n", kRealtimeGIComplaint},
        {"scene S\nrealtime-gi Floor sky 2\n", kRealtimeGIComplaint},
        {"navmesh-bake Ground\n", "line 1: a navigation bake before any scene"},
        {"scene S\nnavmesh-bake agent-radius 0.5\n", "line 2: 'navmesh-bake' names no walkable object"},
        {"scene S\nnavmesh-bake Ground agent-radius nan\n", "line 2: not a finite number: 'nan'"},
        {"scene S\nnavmesh-bake Ground cell-size\n", "line 2: 'cell-size' takes 1 number"},
        {"scene S\nnavmesh-bake Ground\nnavmesh-bake Ground\n", "line 3: a second 'navmesh-bake' in the scene"},
        {"scene S\nobject W obstacle-size 1 2\n", "line 2: 'obstacle-size' takes 3 numbers"},
        // Ranged words, statements read only in one shape, and the named
        // forms beside their positional ones.
        {"scene S\nobject U canvas-mode 3\n", "line 2: 'canvas-mode' takes 0 to 2"},
        {"scene S\nobject T text-anchor -1\n", "line 2: 'text-anchor' takes 0 to 8"},
        {"scene S\nobject C rendering-path 4\n", "line 2: 'rendering-path' takes -1 to 3"},
        {"company\n", "line 1: 'company' takes one value"},
        {"scene A B\n", "line 1: 'scene' takes one value"},
        {"connect-test-urls http://a\n", "line 1: unknown statement 'connect-test-urls'"},
        {"network-prefab -\n", "line 1: unknown statement 'network-prefab'"},
        {"animator-stat Walker Idle Walk\n", "line 1: 'animator-stat' is incomplete or names an unknown controller"},
        {"object C\n", "line 1: an object before any scene"},
        {"scene S\nobject C glow 1\n", "line 2: unknown object word 'glow'"},
        {"scene S\nobject C components Light scale 2\n",
         "line 2: 'components' ends the object line: 'scale' is no component class; put object words before "
         "'components'"},
        {"scene S\nobject P particles 5 1 20\n", "line 2: 6 numbers expected after 'particles'"},
        {"scene S\nobject P particles material Spark\n", "line 2: not a number: 'material'"},
        {"scene S\nobject P particles rate 20 rate 30\n", "line 2: 'particles' names 'rate' twice"},
        {"scene S\nobject P particles rate\n", "line 2: 1 number expected after 'rate'"},
        {"scene S\nobject P particle-start color 1 0 0\n", "line 2: 4 numbers expected after 'color'"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        // The returned description is dropped: for a refused text only the complaint matters.
        Parse(c.text, error);
        // The text is added to the failure message, as the complaint alone doesn't tell which row
        // failed. A text that was wrongly accepted shows up as an empty error.
        EXPECT_EQ(error, c.complaint) << c.text;
    }
}

// A blend tree state: its parameter, its clips by name and their
// thresholds; an event's argument goes to the field its form says.
TEST(DataFolderDescriptionTest, ReadsBlendTreeStatesAndClipEvents)
{
    // Used by both halves of the test; the helper clears it on each parse.
    std::string error;
    // Only Walk is declared as a clip. Run and Dash appear in the blend tree alone and the text is
    // still accepted, so the parser doesn't ask for clips to be declared before a tree names them.
    const DataFolderDescription description = Parse("animation-clip Walk loop\n"
                                                    "animator-controller Motion\n"
                                                    "animator-parameter Motion Speed float 0\n"
                                                    "animator-state Motion Idle Walk\n"
                                                    "animator-blend-tree Motion Move Speed Walk -1 Run 0.5 Dash 4\n",
                                                    error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(description.animatorControllers.size(), 1u);
    const ComposedAnimatorController& controller = description.animatorControllers[0];
    // States are added to the first layer in the order of their lines, so Idle is 0 and Move is 1.
    ASSERT_EQ(controller.controller.layers[0].states.size(), 2u);
    // A state that plays one clip has no blend children, which tells it from a blend tree.
    EXPECT_TRUE(controller.controller.layers[0].states[0].blendChildren.empty());
    const ComposedControllerState& move = controller.controller.layers[0].states[1];
    EXPECT_EQ(move.name, "Move");
    EXPECT_EQ(move.blendParameter, "Speed");
    // The words after the parameter are read in pairs of clip and threshold: Walk -1, Run 0.5 and
    // Dash 4 make three children.
    ASSERT_EQ(move.blendChildren.size(), 3u);
    EXPECT_EQ(move.blendChildren[0].threshold, -1.0f);
    EXPECT_EQ(move.blendChildren[1].threshold, 0.5f);
    EXPECT_EQ(move.blendChildren[2].threshold, 4.0f);
    // Runs parallel to the states, and within a state parallel to its blend children. Clip 1 of
    // state 1, Run, therefore belongs to threshold 0.5, and reordering one list without the other
    // would pair clips with the wrong thresholds.
    EXPECT_EQ(controller.stateClips, (std::vector<std::vector<std::string>>{{"Walk"}, {"Walk", "Run", "Dash"}}));

    // The way an argument is written picks its field. A whole value without a decimal point is an
    // integer, even as 2e3, which gives 2000; 1.0 has a point and goes to the float, as does 5e-1,
    // which is 0.5; what isn't a number is text. The last row is the largest 32-bit integer: a
    // float can't hold it and would round it to 2147483648, so a detour through one would show.
    const struct
    {
        // Put into the line as it stands, with its quotes, so that left foot reaches the parser as
        // one word.
        const char* argument;
        int32_t intValue;
        float floatValue;
        const char* text;
    } arguments[] = {
        {"", 0, 0.0f, ""},
        {"7", 7, 0.0f, ""},
        {"-2", -2, 0.0f, ""},
        {"2e3", 2000, 0.0f, ""},
        {"1.0", 0, 1.0f, ""},
        {"5e-1", 0, 0.5f, ""},
        {"-0.25", 0, -0.25f, ""},
        {"x7", 0, 0.0f, "x7"},
        {"\"left foot\"", 0, 0.0f, "left foot"},
        {"2147483647", 2147483647, 0.0f, ""},
    };
    for (const auto& a : arguments)
    {
        // With an empty argument the line ends in a space after the function name, which has to
        // read as no argument at all.
        const DataFolderDescription events =
            Parse(std::string("animation-clip Walk\nanimation-event Walk 0.5 Step ") + a.argument + "\n", error);
        ASSERT_EQ(error, "") << a.argument;
        // Asserted, because the event is taken by index just below.
        ASSERT_EQ(events.animatorClips[0].events.size(), 1u);
        const ComposedClipEvent& event = events.animatorClips[0].events[0];
        EXPECT_EQ(event.time, 0.5f);
        EXPECT_EQ(event.function, "Step");
        // All three fields are checked for each row, so a value that lands in the wrong field, or
        // in two, fails: 7 must leave the float at 0 and the text empty.
        EXPECT_EQ(event.intValue, a.intValue) << a.argument;
        EXPECT_EQ(event.floatValue, a.floatValue) << a.argument;
        EXPECT_EQ(event.text, a.text) << a.argument;
    }
}

TEST(DataFolderDescriptionTest, RefusesMalformedBlendTreesAndClipEvents)
{
    const std::string controller = "animator-controller M\nanimator-parameter M Speed float\n"
                                   "animator-parameter M Gear int\n";
    // One answer for three ways of being incomplete: a single clip, a clip without its threshold,
    // and no clip at all.
    const std::string shape = "line 4: 'animator-blend-tree' takes a controller, a state, a float parameter and at "
                              "least two clips, each with its threshold";
    const std::string clip = "animation-clip Walk\n";
    // Given both for a missing function and for a word too many after the argument.
    const std::string eventShape = "line 2: 'animation-event' takes a clip, a time, a function and [an argument]";
    // Thresholds must rise strictly: 1 after 1 is refused like 0.5 after 1. An integer parameter
    // gets the same complaint as an unknown one. The time 1e5 is 100000 s, above the limit of
    // 86400.
    const struct
    {
        // A string and not a pointer as in the table above, because the rows are joined from
        // pieces, and a pointer into such a temporary would dangle once the row is built.
        std::string text;
        std::string complaint;
    } cases[] = {
        {controller + "animator-blend-tree M Move Speed Walk 0\n", shape},
        {controller + "animator-blend-tree M Move Speed Walk 0 Run\n", shape},
        {controller + "animator-blend-tree M Move Speed\n", shape},
        {controller + "animator-blend-tree M Move Pace Walk 0 Run 1\n",
         "line 4: 'animator-blend-tree' names no float parameter 'Pace' of the controller"},
        {controller + "animator-blend-tree M Move Gear Walk 0 Run 1\n",
         "line 4: 'animator-blend-tree' names no float parameter 'Gear' of the controller"},
        {controller + "animator-blend-tree M Move Speed Walk 1 Run 0.5\n",
         "line 4: 'animator-blend-tree' takes thresholds in ascending order, not '0.5' after '1'"},
        {controller + "animator-blend-tree M Move Speed Walk 0 Run 1 Dash 1\n",
         "line 4: 'animator-blend-tree' takes thresholds in ascending order, not '1' after '1'"},
        {controller + "animator-blend-tree M Move Speed Walk slow Run 1\n", "line 4: not a number: 'slow'"},
        {controller + "animator-blend-tree M Move Speed Walk 0 Run inf\n", "line 4: not a finite number: 'inf'"},
        {"animator-blend-tree M Move Speed Walk 0 Run 1\n",
         "line 1: 'animator-blend-tree' is incomplete or names an unknown controller"},
        {"animation-event Walk 0.5 Step\n", "line 1: 'animation-event' names an unknown clip 'Walk'"},
        {clip + "animation-event Walk 0.5\n", eventShape},
        {clip + "animation-event Walk 0.5 Step 1 2\n", eventShape},
        {clip + "animation-event Walk -1 Step\n", "line 2: 'animation-event' takes a time from 0 to 86400 s, not '-1'"},
        {clip + "animation-event Walk 1e5 Step\n",
         "line 2: 'animation-event' takes a time from 0 to 86400 s, not '1e5'"},
        {clip + "animation-event Walk soon Step\n", "line 2: not a number: 'soon'"},
        {clip + "animation-event Walk 0.5 Step 1e40\n", "line 2: not a finite number: '1e40'"},
        {clip + "animation-event Walk 0.5 Step nan\n", "line 2: not a finite number: 'nan'"},
        {clip + "animation-event Walk 0.5 Step 3000000000\n",
         "line 2: 'animation-event' takes a whole argument from -2147483648 to 2147483647, not '3000000000'"},
    };
    // The row with 3000000000 shows that a whole number above 2147483647 is refused; it isn't
    // moved to the float field, though a float could take its size.
    for (const auto& c : cases)
    {
        std::string error;
        Parse(c.text, error);
        // Equality with the full text also proves the line number, so a complaint raised already
        // by the shared opening lines would fail here.
        EXPECT_EQ(error, c.complaint) << c.text;
    }
}

// The named forms give the values the positional ones do, in any order,
// with the engine's defaults for those left out.
TEST(DataFolderDescriptionTest, NamedParticleValuesMatchTheirPositions)
{
    // The first two rows must give the same lists, once by position and once by name in another
    // order. The third gives only a rate and a size, so the other numbers in its lists are the
    // defaults: a duration and a lifetime of 5, a start speed of 5, white, and at most 1000
    // particles.
    const struct
    {
        // Among the named words loop stands alone, without a number, while world takes one. In the
        // last row material isn't a particle word: it ends the named list and is read as a word of
        // the object again.
        const char* words;
        // The first list holds duration, loop, rate, lifetime, burst time and burst count; the
        // second holds speed, size, the four colour numbers, gravity, the particle limit and
        // world. Code that fills or reads them has to keep these positions.
        std::vector<float> particles, start;
    } cases[] = {
        {"particles 5 1 20 2 0.5 3 particle-start 1.5 0.2 1 0 0 1 0.5 100 1",
         {5, 1, 20, 2, 0.5f, 3},
         {1.5f, 0.2f, 1, 0, 0, 1, 0.5f, 100, 1}},
        {"particles burst-count 3 lifetime 2 loop rate 20 burst-time 0.5 duration 5 particle-start world 1 "
         "max-particles 100 gravity 0.5 color 1 0 0 1 size 0.2 speed 1.5",
         {5, 1, 20, 2, 0.5f, 3},
         {1.5f, 0.2f, 1, 0, 0, 1, 0.5f, 100, 1}},
        {"particles rate 20 particle-start size 0.2 material Spark",
         {5, 0, 20, 5, 0, 0},
         {5, 0.2f, 1, 1, 1, 1, 0, 1000, 0}},
    };
    for (const auto& c : cases)
    {
        std::string error;
        // The class list is added after the words of each row, so the row also shows that the
        // particle words stop where components begins.
        const DataFolderDescription d =
            Parse(std::string("scene S\nobject P ") + c.words + " components ParticleSystem\n", error);
        // Asserted, so that a refused text is reported with its complaint and not as an exception
        // from the at() calls below.
        ASSERT_TRUE(error.empty()) << c.words << ": " << error;
        const ComposedObject& object = d.scenes.at(0).objects.at(0);
        EXPECT_EQ(object.particles, c.particles) << c.words;
        EXPECT_EQ(object.particleStart, c.start) << c.words;
        // Shows that neither form swallowed the end of the line: had the particle words run on,
        // the class name would be missing.
        EXPECT_EQ(object.components, std::vector<std::string>{"ParticleSystem"}) << c.words;
    }
}
} // namespace
