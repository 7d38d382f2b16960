// Shadows as a game shows them, through the built player on every device:
// a lit block and a tree on a flat terrain under a sun with hard shadows
// darken as much of the picture as the same block and a cube of the tree's
// size on a lit mesh floor whose top lies where the terrain does; a terrain
// casts its own shadow; every opaque shader kind of the composer casts one,
// and the lit and reflective kinds receive one; a line casts whichever side
// of it the sun lights. The shadow's share is the
// share of pixels the shadowed picture shows darker than the same scene with
// the sun's shadows off.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "Tools/Testing/DevicePlayerRun.h"
#include "Tools/Testing/PictureComparison.h"

using namespace DevicePlayer;

namespace
{
// What every scene here starts with: the lit grey material, the orange
// "Kind" material of a shader of the kind, the camera (its place and turn)
// and the sun (its turn) with or without hard shadows.
std::string SceneHead(const std::string& kind, const std::string& camera, const std::string& sun, int shadows)
{
    return "product Shade\n"
           "realtime-reflection-probes\n"
           "shader \"Sample/Lit Color\" lit\n"
           "shader \"Sample/Kind\" " +
           kind +
           "\n"
           "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
           "material Kind \"Sample/Kind\" color 1 0.5 0.2 1\n"
           "scene Assets/Scenes/Shade.sorvi\n"
           "object \"Main Camera\" " +
           camera + " clear 2 msaa 0 components Camera\nobject Sun rotation " + sun + " light 1 shadows " +
           std::to_string(shadows) + " components Light\n";
}

constexpr char kFloor[] =
    "object Floor position 0 -0.1 0 scale 20 0.2 20 mesh Cube material Grey components MeshFilter MeshRenderer\n";

// A lit block and the tree's prototype (a lit cube placed far away); the
// ground follows.
std::string ShadeScene(int shadows)
{
    return SceneHead("lit", "position 0 4 -7 rotation 30 0 0", "40 150 0", shadows) +
           "object Block position -2 0.75 0 scale 1.5 1.5 1.5 mesh Cube material Kind components MeshFilter "
           "MeshRenderer\n"
           "object Pine position 0 -50 0 mesh Cube material Grey components MeshFilter MeshRenderer\n";
}

// A 6 x 6 terrain held 3 above the floor, seen from below under a high sun:
// only its shadow shows.
std::string RoofScene(int shadows)
{
    return SceneHead("lit", "position 0 1 -6 rotation 5 0 0", "70 20 0", shadows) + kFloor +
           "terrain Roof resolution 33 size 6 1 6\n"
           "terrain-layer Roof color 0.8 0.8 0.8 1 tile 10 10\n"
           "object Ground position -3 3 -3 terrain-data Roof components Terrain\n";
}

// A 20 x 20 terrain of one grey layer at height 0 with one tree (the pine,
// 1.5 wide and 2 high) at (2, 0, 0).
std::string TerrainGround()
{
    return "terrain Field resolution 33 size 20 1 20\n"
           "terrain-layer Field color 0.8 0.8 0.8 1 tile 10 10\n"
           "terrain-tree-prototype Field Pine\n"
           "terrain-tree Field 0 0.6 0.5 scale 1.5 2\n"
           "object Ground position -10 0 -10 terrain-data Field components Terrain\n";
}

// The floor (its top at 0) and the tree as a cube of its size.
std::string MeshGround()
{
    return std::string(kFloor) +
           "object Tree position 2 0 0 scale 1.5 2 1.5 mesh Cube material Grey components MeshFilter "
           "MeshRenderer\n";
}

// A ball of the kind over the floor.
std::string CasterScene(const std::string& kind, int shadows)
{
    return SceneHead(kind, "position 0 3 -6 rotation 25 0 0", "40 150 0", shadows) + kFloor +
           "object Ball position 0 0.8 0 scale 1.6 1.6 1.6 mesh Sphere material Kind components MeshFilter "
           "MeshRenderer\n";
}

// A ball of the kind under a lit lid, against the background, in a
// realtime reflection probe that clears to green: only the ball can darken.
std::string ReceiverScene(const std::string& kind, int shadows)
{
    return SceneHead(kind, "position 0 1 -4 rotation 10 0 0", "80 0 0", shadows) +
           "object Lid position 0.5 2.5 0 scale 1 0.1 2 mesh Cube material Grey components MeshFilter MeshRenderer\n"
           "object Ball position 0 0 0 scale 1.6 1.6 1.6 mesh Sphere material Kind components MeshFilter "
           "MeshRenderer\n"
           "object Probe position 0 0 0 probe-size 10 10 10 probe-realtime clear 2 background 0.3 0.6 0.4 1 "
           "components ReflectionProbe\n";
}

// A wide line of the kind over the floor, across the picture, under a sun
// of the given turn.
std::string LineScene(const std::string& kind, const std::string& sun, int shadows)
{
    return SceneHead(kind, "position 0 3 -6 rotation 25 0 0", sun, shadows) + kFloor +
           "object Line material Kind line-points 2 -2.5 1.8 0 2.5 2.2 0 line-width 0.8 components LineRenderer\n";
}

struct ShadowDevice
{
    const char* name;
    const char* api;
};

const ShadowDevice kShadowDevices[] = {
    {"OpenGL", "glcore"}, {"Vulkan", "vulkan"}, {"D3D12", "d3d12"}, {"D3D11", "d3d11"}, {"D3D9", "d3d9"}};

// The share of pixels darker in the shadowed run by more than kThreshold
// over the three channels together.
double DarkerShare(const ForcedRun& shadowed, const ForcedRun& unshadowed)
{
    if (shadowed.pixels.size() != unshadowed.pixels.size() || shadowed.pixels.empty())
        return -1;
    size_t darker = 0;
    const size_t pixels = shadowed.pixels.size() / 3;
    for (size_t p = 0; p < pixels; ++p)
    {
        int drop = 0;
        for (int c = 0; c < 3; ++c)
            drop += int(unshadowed.pixels[p * 3 + c]) - int(shadowed.pixels[p * 3 + c]);
        darker += drop > kThreshold ? 1 : 0;
    }
    return double(darker) / double(pixels);
}

class ShadowSharePlayerTest : public testing::TestWithParam<size_t>
{
protected:
    // The shadow's share of the picture over the ground, from a run with
    // the sun's shadows and one without.
    double ShadowShare(const std::string& ground)
    {
        return ShadowShare([&ground](int shadows) { return ShadeScene(shadows) + ground; });
    }

    template <class Description> double ShadowShare(Description description)
    {
        const ShadowDevice& device = kShadowDevices[GetParam()];
        ForcedRun runs[2];
        for (int shadows : {0, 1})
        {
            TemporaryFolder folder("sorvi-terrain-shadow");
            const std::string player = CopyPlayerInto(folder, "Shade");
            EXPECT_FALSE(player.empty());
            EXPECT_EQ(ComposeFolder(description(shadows), player + "_Data"), "");
            RunRequest request;
            request.options = std::string("-batchmode -force-") + device.api;
            request.environment = "EGL_PLATFORM=surfaceless";
            request.name = device.api;
            runs[shadows] = RunPlayer(folder, player, request);
            EXPECT_NE(runs[shadows].log.find("Screenshot of frame"), std::string::npos) << runs[shadows].log;
        }
        return DarkerShare(runs[1], runs[0]);
    }
};

TEST_P(ShadowSharePlayerTest, ATerrainShowsTheShadowsAMeshFloorShows)
{
    const ShadowDevice& device = kShadowDevices[GetParam()];
    if (std::string(device.api) != "glcore")
        SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const double mesh = ShadowShare(MeshGround());
    const double terrain = ShadowShare(TerrainGround());
    std::printf("%s: the shadow's share of the picture on a terrain %.2f %%, on a mesh floor %.2f %%\n", device.name,
                terrain * 100.0, mesh * 100.0);
    // The block's and the tree's shadows on the floor cover a few per cent.
    EXPECT_GT(mesh, 0.01);
    EXPECT_NEAR(terrain, mesh, mesh * 0.1);
}

TEST_P(ShadowSharePlayerTest, ATerrainCastsItsShadow)
{
    if (std::string(kShadowDevices[GetParam()].api) != "glcore")
        SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    // The roof's shadow covers a band of the floor across the picture.
    EXPECT_GT(ShadowShare(&RoofScene), 0.05);
}

TEST_P(ShadowSharePlayerTest, EveryOpaqueKindCastsAndTheLitAndReflectiveKindsReceive)
{
    if (std::string(kShadowDevices[GetParam()].api) != "glcore")
        SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    for (const char* kind : {"unlit", "lit", "vertex-color", "reflective", "unlit-texture"})
    {
        SCOPED_TRACE(kind);
        EXPECT_GT(ShadowShare([kind](int shadows) { return CasterScene(kind, shadows); }), 0.01);
    }
    for (const char* kind : {"lit", "reflective"})
    {
        SCOPED_TRACE(kind);
        EXPECT_GT(ShadowShare([kind](int shadows) { return ReceiverScene(kind, shadows); }), 0.01);
    }
}

// A line faces the camera when it is drawn and the light when it casts: so
// the shadow of a line whose material culls back faces is the one a line
// that culls nothing casts, whether the sun shines from behind the camera or
// from in front of it.
TEST_P(ShadowSharePlayerTest, ALineCastsTheSameShadowWhicheverSideTheSunLights)
{
    if (std::string(kShadowDevices[GetParam()].api) != "glcore")
        SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    for (const char* sun : {"40 30 0", "40 150 0"})
    {
        SCOPED_TRACE(sun);
        const double culled = ShadowShare([sun](int shadows) { return LineScene("unlit", sun, shadows); });
        const double unculled = ShadowShare([sun](int shadows) { return LineScene("vertex-color", sun, shadows); });
        std::printf("%s, sun %s: the line's shadow %.2f %% of the picture (culling nothing %.2f %%)\n",
                    kShadowDevices[GetParam()].name, sun, culled * 100.0, unculled * 100.0);
        EXPECT_GT(culled, 0.01);
        EXPECT_NEAR(culled, unculled, 0.001);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, ShadowSharePlayerTest, testing::Range(size_t(0), std::size(kShadowDevices)),
                         [](const testing::TestParamInfo<size_t>& info)
                         { return std::string(kShadowDevices[info.param].name); });
} // namespace
