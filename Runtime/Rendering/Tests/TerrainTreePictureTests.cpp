// A terrain's trees in the player's picture: near ones drawn as their
// prefab's mesh, far ones as billboards showing the imposter atlas's picture
// of the prefab.

#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"

using namespace PlayerPictures;

namespace
{
// An unlit orange cube (2 units a side, its centre on the ground) as the
// only tree prototype; 50 trees in five rows of ten, 8 apart in x and 30 in
// z, on a flat terrain 200 x 200 whose near edge is 5 in front of the camera
// at (0, 2, -5), looking along +z. Trees nearer than 30 are meshes, those
// beyond 35 billboards, none beyond 200; a directional wind zone blows.
constexpr uint8_t kOrange[3] = {255, 128, 51};

// shader: the prototype material's shader statement; extra: more objects.
std::string ForestDescription(const std::string& shader = "shader \"Sample/Unlit Color\" unlit\n",
                              const std::string& extra = "")
{
    std::string text = "product Picture\n" + shader + "material Orange \"" + shader.substr(8, shader.find('"', 8) - 8) +
                       "\" color 1 0.5 0.2 1\n"
                       "scene Assets/Scenes/Forest.sorvi\n"
                       "object \"Main Camera\" position 0 2 -5 clear 2 msaa 0 components Camera\n"
                       "object Wind components WindZone\n" +
                       extra +
                       "object Pine position 0 -50 0 mesh Cube material Orange components MeshFilter MeshRenderer\n"
                       "terrain Forest resolution 33 size 200 1 200\n"
                       "terrain-tree-prototype Forest Pine\n";
    for (int i = 0; i < 50; ++i)
    {
        const float x = float(i % 10) * 8.0f - 36.0f, z = 5.0f + float(i / 10) * 30.0f;
        text += "terrain-tree Forest 0 " + std::to_string((x + 100.0f) / 200.0f) + " " + std::to_string(z / 200.0f) +
                " scale 2 2\n";
    }
    return text + "object Ground position -100 0 0 terrain-data Forest tree-distances 200 30 5 components Terrain\n";
}

// The pixel (from the bottom-left corner) a world point projects to.
std::pair<int, int> Project(double x, double y, double z)
{
    const double halfHeight = std::tan(30.0 * 3.14159265358979323846 / 180.0);
    const double aspect = double(kWidth) / double(kHeight);
    const double dx = x, dy = y - 2.0, dz = z + 5.0;
    return {int((dx / dz / (halfHeight * aspect) + 1.0) * 0.5 * kWidth),
            int((dy / dz / halfHeight + 1.0) * 0.5 * kHeight)};
}

// Pixels of the colour within the square of the given half size around a pixel.
int ColouredAround(const RGBImage& image, std::pair<int, int> at, int half, const uint8_t* colour)
{
    int count = 0;
    for (int y = at.second - half; y <= at.second + half; ++y)
        for (int x = at.first - half; x <= at.first + half; ++x)
        {
            if (x < 0 || x >= image.width || y < 0 || y >= image.height)
                continue;
            const uint8_t* pixel = image.At(x, image.height - 1 - y);
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same && std::abs(int(pixel[c]) - int(colour[c])) <= 3;
            count += same;
        }
    return count;
}

TEST_P(PlayerPictureTest, NearTreesAreTheirMeshAndFarTreesBillboardsOfTheImposter)
{
    // The composer builds the prototype's render record without a device:
    // its material copies find no supported subshader there, and the cube's
    // material is no tree shader. Nothing else may be said.
    const std::string folder = (m_Folder / "forest_Data").string();
    const std::string complaint = ComposeFolderFromDescription(ForestDescription(), folder);
    std::istringstream said(complaint);
    for (std::string line; std::getline(said, line);)
        ASSERT_TRUE(line.find_first_not_of(' ') == std::string::npos || line.rfind("(Filename:", 0) == 0 ||
                    line.rfind("ERROR: Shader Shader is not supported", 0) == 0 ||
                    line.rfind("WARNING: Shader Unsupported: 'Sample/Unlit Color'", 0) == 0 ||
                    line.rfind("The tree Pine must use the Nature/Soft Occlusion shader", 0) == 0)
            << complaint;
    const std::string png = (m_Folder / "forest.png").string();
    const std::string log = Play(png, "forest", {"-datafolder", folder});
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
        << log;
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png;
    EXPECT_EQ(log.find("Unable to find shaders used for the terrain engine"), std::string::npos) << log;
    // The two nearest trees (x = -4 and 4, 10 ahead): the cube's upper half,
    // solid orange around its projected middle.
    for (double x : {-4.0, 4.0})
        EXPECT_EQ(ColouredAround(image, Project(x, 0.5, 5.0), 3, kOrange), 49) << "the near tree at x " << x;
    // The far rows (65, 95 and 125 ahead of the terrain's edge): billboards of
    // the cube's picture, a few pixels wide, around each tree's middle.
    int farTrees = 0;
    for (double z : {65.0, 95.0, 125.0})
        for (double x : {-12.0, -4.0, 4.0, 12.0})
            farTrees += ColouredAround(image, Project(x, 0.0, z), 2, kOrange) > 0;
    EXPECT_EQ(farTrees, 12);
    // Between the rows, where no tree stands, the ground shows.
    EXPECT_EQ(ColouredAround(image, Project(0.0, 0.0, 80.0), 1, kOrange), 0);
}

// The same forest with the prototype's material of a tree shader, lit by a
// light along +z (straight onto the faces the camera sees): neither the
// composer nor the player says anything, and the far trees' billboards show
// the colour the near trees have.
TEST_P(PlayerPictureTest, TreesOfATreeShaderShowTheirLitColourNearAndAsBillboardsFar)
{
    const std::string folder = (m_Folder / "lit_forest_Data").string();
    const std::string complaint = ComposeFolderFromDescription(
        ForestDescription("shader \"Sample/Tree\" tree\n", "object Sun light 1 intensity 0.5 components Light\n"),
        folder);
    ASSERT_EQ(complaint, "");
    const std::string png = (m_Folder / "lit_forest.png").string();
    const std::string log = Play(png, "lit_forest", {"-datafolder", folder});
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png << log;
    EXPECT_EQ(log.find("must use the Nature/Soft Occlusion shader"), std::string::npos) << log;
    // The near tree's front face, lit: one colour, the light's half of the
    // orange and a little ambient on top (not the unlit orange).
    const std::pair<int, int> near = Project(-4.0, 0.5, 5.0);
    const uint8_t* lit = image.At(near.first, image.height - 1 - near.second);
    const uint8_t colour[3] = {lit[0], lit[1], lit[2]};
    EXPECT_EQ(ColouredAround(image, near, 3, colour), 49) << log;
    EXPECT_EQ(ColouredAround(image, near, 3, kOrange), 0);
    EXPECT_GT(int(colour[0]), 128);
    EXPECT_LT(int(colour[0]), 200);
    int farTrees = 0;
    for (double z : {65.0, 95.0, 125.0})
        for (double x : {-12.0, -4.0, 4.0, 12.0})
            farTrees += ColouredAround(image, Project(x, 0.0, z), 2, colour) > 0;
    EXPECT_EQ(farTrees, 12) << int(colour[0]) << " " << int(colour[1]) << " " << int(colour[2]);
}

// A LOD-group tree prototype: a red cube as level 0 (down to 3% of the screen
// height) and a blue one as level 1, both children of the group. One tree
// 10 ahead of the camera shows level 0, one 155 ahead level 1, whatever the
// quality level's LOD bias (0.3 to 2).
constexpr uint8_t kRed[3] = {255, 0, 0};
constexpr uint8_t kBlue[3] = {0, 0, 255};

TEST_P(PlayerPictureTest, LODGroupTreesDrawTheLevelOfTheirDistance)
{
    const std::string folder = (m_Folder / "grove_Data").string();
    const std::string complaint = ComposeFolderFromDescription(
        "product Picture\n"
        "shader \"Sample/Unlit Color\" unlit\n"
        "material Red \"Sample/Unlit Color\" color 1 0 0 1\n"
        "material Blue \"Sample/Unlit Color\" color 0 0 1 1\n"
        "scene Assets/Scenes/Grove.sorvi\n"
        "object \"Main Camera\" position 0 2 -5 clear 2 msaa 0 components Camera\n"
        "object Oak position 0 -50 0 lods OakNear 0.03 OakFar 0.001 ; components LODGroup\n"
        "object OakNear position 0 -50 0 parent Oak mesh Cube material Red components MeshFilter MeshRenderer\n"
        "object OakFar position 0 -50 0 parent Oak mesh Cube material Blue components MeshFilter MeshRenderer\n"
        "terrain Grove resolution 33 size 200 1 200\n"
        "terrain-tree-prototype Grove Oak\n"
        "terrain-tree Grove 0 0.49 0.025 scale 2 2\n"
        "terrain-tree Grove 0 0.53 0.75 scale 2 2\n"
        "object Ground position -100 0 0 terrain-data Grove tree-distances 200 30 5 components Terrain\n",
        folder);
    std::istringstream said(complaint);
    for (std::string line; std::getline(said, line);)
        ASSERT_TRUE(line.find_first_not_of(' ') == std::string::npos || line.rfind("(Filename:", 0) == 0 ||
                    line.rfind("ERROR: Shader Shader is not supported", 0) == 0 ||
                    line.rfind("WARNING: Shader Unsupported: 'Sample/Unlit Color'", 0) == 0)
            << complaint;
    const std::string png = (m_Folder / "grove.png").string();
    const std::string log = Play(png, "grove", {"-datafolder", folder});
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png << log;
    // The near tree (x -2, 5 ahead of the terrain's edge): level 0's upper half.
    EXPECT_EQ(ColouredAround(image, Project(-2.0, 0.5, 5.0), 3, kRed), 49) << log;
    EXPECT_EQ(ColouredAround(image, Project(-2.0, 0.5, 5.0), 3, kBlue), 0);
    // The far tree (x 6, 150 ahead): level 1, a few pixels around its middle.
    EXPECT_GT(ColouredAround(image, Project(6.0, 0.0, 150.0), 1, kBlue), 0);
    EXPECT_EQ(ColouredAround(image, Project(6.0, 0.0, 150.0), 2, kRed), 0);
}
// A tree kind in view (a unit cube centred 10 ahead) whose Tree names a
// composed wind asset (global height 10, exponent 2 by default), with a
// directional wind zone blowing: a frame after start the tree's script sees
// its wind asset and the wind the tree wrote into its renderer's property
// block before it drew (its material given a wind quality by the script).
TEST_P(PlayerPictureTest, ATreesScriptSeesItsWindAssetAndTheWindItsRendererDrawsWith)
{
    // The word's faults: no Tree to name the asset, a response below 0.
    const struct
    {
        const char* object;
        const char* complaint;
    } kFaults[] = {
        {"object Pine tree-wind 10 5 2.5 components MeshFilter\n", "'Pine': tree-wind needs a Tree component"},
        {"object Pine tree-wind 10 -1 2.5 components Tree\n",
         "line 3: 'tree-wind' takes a strength response of 0 or more"},
    };
    for (const auto& fault : kFaults)
        EXPECT_NE(ComposeFolderFromDescription(std::string("product Picture\nscene Assets/Scenes/Windy.sorvi\n") +
                                                   fault.object,
                                               (m_Folder / "faulty_Data").string())
                      .find(fault.complaint),
                  std::string::npos)
            << fault.object;
    const std::string folder = (m_Folder / "windy_Data").string();
    const std::string complaint = ComposeFolderFromDescription(
        "product Picture\n"
        "assembly " +
            BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " +
            BuiltProgramPath("Player/TreeWindProbe/Assembly-CSharp.dll") +
            "\n"
            "shader \"Sample/Unlit Color\" unlit\n"
            "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n"
            "scene Assets/Scenes/Windy.sorvi\n"
            "object \"Main Camera\" position 0 2 -5 clear 2 msaa 0 components Camera\n"
            "object Wind components WindZone\n"
            "object Pine position 0 0 5 mesh Cube material Orange tree-wind 10 5 2.5 script TreeWindProbe "
            "components MeshFilter MeshRenderer Tree\n",
        folder);
    const std::string png = (m_Folder / "windy.png").string();
    const std::string log = Play(png, "windy", {"-datafolder", folder});
    EXPECT_NE(log.find("TreeWindProbe: quality True wind True enabled 1 empty False global height 0.100 exponent 2.0"),
              std::string::npos)
        << complaint << log;
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png << log;
    EXPECT_EQ(ColouredAround(image, Project(0.0, 0.0, 5.0), 3, kOrange), 49) << log;
}
// A terrain described without layers, under a white sun straight above,
// seen from above: it draws with the neutral mid-grey layer, lit like a
// grey surface (grey, well above the ambient light alone), not black.
TEST_P(PlayerPictureTest, ATerrainWithoutLayersDrawsGrey)
{
    RGBImage image;
    ASSERT_TRUE(PlayDescription("product Picture\n"
                                "scene Assets/Scenes/Field.sorvi\n"
                                "object \"Main Camera\" position 0 10 0 rotation 90 0 0 clear 2 background 0 0 0 1 "
                                "msaa 0 components Camera\n"
                                "object Sun rotation 90 0 0 light 1 color 1 1 1 1 components Light\n"
                                "terrain Field resolution 33 size 40 1 40\n"
                                "object Ground position -20 0 -20 terrain-data Field components Terrain\n",
                                "terrain_without_layers", image));
    const uint8_t* centre = image.At(kWidth / 2, kHeight / 2);
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(int(centre[c]), 100) << "channel " << c;
    EXPECT_LT(std::abs(int(centre[0]) - int(centre[2])), 25)
        << int(centre[0]) << " " << int(centre[1]) << " " << int(centre[2]);
}
} // namespace
