// What a game maker composes, as the built player draws it on OpenGL core,
// Vulkan, Direct3D 12, 11 and 9 (software rasterisers, in batch mode without
// a display, or for the GUI in a window of a private X server): sprites and
// a world-space canvas in front of a farther wall, sprites by their sorting
// layer and order before their distance, a screen-camera canvas in front of
// the wall too, cubes in the scene's fog, the far ones taking its
// colour, in each fog mode, and the built-in GUI skin's toggles, window and
// box. Each picture is probed where its objects are and compared with
// OpenGL's; the figures of every device are printed as a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <functional>
#include <memory>

#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"
#include "Tools/Testing/PictureComparison.h"

using namespace DevicePlayer;

namespace
{
struct Colour
{
    int r, g, b;
};

// A place of the picture (window pixels from the top left) and the colour
// expected there.
struct Probe
{
    const char* what;
    uint32_t x, y;
    Colour expected;
};

struct Scene
{
    const char* name;
    std::string description;
    std::vector<Probe> probes;
    int frame = 4;
    // Drawn over the cameras' pictures (the GUI): in a window.
    bool window = false;
    // More of the picture to check, its figures added to the row.
    std::function<void(const ForcedRun&, const std::string& device, std::string& row)> check = nullptr;
};

Colour At(const ForcedRun& run, uint32_t x, uint32_t y)
{
    const size_t at = (size_t(y) * run.width + x) * 3;
    if (at + 2 >= run.pixels.size())
        return {-1, -1, -1};
    return {run.pixels[at], run.pixels[at + 1], run.pixels[at + 2]};
}

// How far a probe may be from its colour.
constexpr int kProbeTolerance = 8;

std::string SuiteAssemblies()
{
    return "assembly " + (TestBuildFolder() / "Managed" / "SorviEngine.dll").string() + "\nassembly " +
           (TestBuildFolder() / "Player" / "ComposerPictures" / "Assembly-CSharp.dll").string() + "\n";
}

int Byte(float value)
{
    return int(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

constexpr Colour kWall = {77, 77, 77};    // 0.3 grey
constexpr Colour kCanvas = {0, 128, 255}; // the canvas quad's (0, 0.5, 1)
constexpr Colour kRed = {255, 0, 0};
constexpr Colour kGreen = {0, 255, 0};
constexpr Colour kBlue = {0, 0, 255};
constexpr Colour kYellow = {255, 255, 0};

// A 2 x 2 sprite of one colour, 2 units a side.
std::string SolidSprite(const char* rgba)
{
    std::string words = "sprite 1";
    for (int i = 0; i < 4; ++i)
        words += std::string(" ") + rgba;
    return words;
}

// A grey wall 10 units before the camera, written after what stands before
// it; a red sprite 5 units away partly under a green one 4 units away, and a
// world-space canvas's quad (2 x 1 units) 5 units away on the right.
Scene SpritesScene()
{
    return {"SpritesAndWorldCanvas",
            "product Picture\n" + SuiteAssemblies() +
                "shader \"Picture/Unlit\" unlit\n"
                "material Wall \"Picture/Unlit\" color 0.3 0.3 0.3 1\n"
                "scene Assets/Scenes/Picture.sorvi\n"
                "object \"Main Camera\" position 0 0 -5 clear 2 background 0 0 0 1 msaa 0 components Camera\n"
                "object Red position -2 0 0 " +
                SolidSprite("1 0 0 1") +
                " components SpriteRenderer\n"
                "object Green position -1.4 0.6 -1 " +
                SolidSprite("0 1 0 1") +
                " components SpriteRenderer\n"
                "object Board position 2 0 0 scale 0.01 0.01 0.01 canvas-mode 2 components Canvas\n"
                "object Quad parent Board position 2 0 0 scale 0.01 0.01 0.01 script CanvasQuad components "
                "CanvasRenderer\n"
                "object Wall position 0 0 5 scale 30 30 0.2 mesh Cube material Wall components MeshFilter "
                "MeshRenderer\n",
            {{"red sprite", 100, 155, kRed},
             {"green sprite", 120, 60, kGreen},
             {"green over red", 80, 120, kGreen},
             {"world canvas", 243, 120, kCanvas},
             {"wall", 300, 20, kWall}}};
}

// Sprites drawn by sorting layer and order before distance: on the left a
// red sprite 6 units away with order 1 over a green one 5 units away with
// order 0; on the right a blue sprite 6 units away on the later layer
// "Front" (order -5) over a yellow one 5 units away on "Default" (order 10).
// By distance alone the nearer ones would cover the overlaps.
Scene SortingScene()
{
    return {"SpritesBySortingLayerAndOrder",
            "product Picture\n" + SuiteAssemblies() +
                "shader \"Picture/Unlit\" unlit\n"
                "material Wall \"Picture/Unlit\" color 0.3 0.3 0.3 1\n"
                "sorting-layers Back Default Front\n"
                "scene Assets/Scenes/Picture.sorvi\n"
                "object \"Main Camera\" position 0 0 -5 clear 2 background 0 0 0 1 msaa 0 components Camera\n"
                "object Red position -1.5 0 1 sorting-order 1 " +
                SolidSprite("1 0 0 1") +
                " components SpriteRenderer\n"
                "object Green position -1 0.6 0 " +
                SolidSprite("0 1 0 1") +
                " components SpriteRenderer\n"
                "object Blue position 1.5 0 1 sorting-layer Front sorting-order -5 " +
                SolidSprite("0 0 1 1") +
                " components SpriteRenderer\n"
                "object Yellow position 1 0.6 0 sorting-layer Default sorting-order 10 " +
                SolidSprite("1 1 0 1") +
                " components SpriteRenderer\n"
                "object Wall position 0 0 5 scale 30 30 0.2 mesh Cube material Wall components MeshFilter "
                "MeshRenderer\n",
            {{"farther red of the higher order over green", 110, 110, kRed},
             {"red alone", 110, 148, kRed},
             {"green alone", 120, 65, kGreen},
             {"farther blue of the later layer over yellow", 210, 110, kBlue},
             {"blue alone", 210, 148, kBlue},
             {"yellow alone", 200, 65, kYellow},
             {"wall", 300, 20, kWall}}};
}

// The same wall behind a screen-camera canvas 3 units before the camera,
// whose quad (200 x 100 pixels) lies at the screen's centre.
Scene CameraCanvasScene()
{
    return {"CameraCanvas",
            "product Picture\n" + SuiteAssemblies() +
                "shader \"Picture/Unlit\" unlit\n"
                "material Wall \"Picture/Unlit\" color 0.3 0.3 0.3 1\n"
                "scene Assets/Scenes/Picture.sorvi\n"
                "object \"Main Camera\" position 0 0 -5 clear 2 background 0 0 0 1 msaa 0 components Camera\n"
                "object Hud canvas-mode 1 canvas-camera \"Main Camera\" plane-distance 3 components Canvas\n"
                "object Quad parent Hud script CanvasQuad components CanvasRenderer\n"
                "object Wall position 0 0 5 scale 30 30 0.2 mesh Cube material Wall components MeshFilter "
                "MeshRenderer\n",
            {{"camera canvas", 160, 120, kCanvas}, {"wall", 20, 20, kWall}}};
}

// Fog of the colour (0.2, 0.6, 0.9) over white cubes: an unlit one whose
// face lies 3.5 units before the camera (low on the left), and far ones 37
// units away, unlit on the right and lit on the left, that take the fog's
// colour, as do a burst of particles 40 units away (above the middle) and
// the terrain below them. The near face keeps the share of its colour that
// the mode gives.
Scene FogScene(const char* mode, const std::string& words, float nearFactor)
{
    const float fog[3] = {0.2f, 0.6f, 0.9f};
    const Colour fogColour = {Byte(fog[0]), Byte(fog[1]), Byte(fog[2])};
    const Colour nearColour = {Byte(fog[0] + (1.0f - fog[0]) * nearFactor), Byte(fog[1] + (1.0f - fog[1]) * nearFactor),
                               Byte(fog[2] + (1.0f - fog[2]) * nearFactor)};
    return {mode,
            "product Picture\n" + SuiteAssemblies() +
                "shader \"Picture/Unlit\" unlit\n"
                "shader \"Picture/Lit\" lit\n"
                "shader \"Picture/Particle\" particle\n"
                "material White \"Picture/Unlit\" color 1 1 1 1\n"
                "material Lit \"Picture/Lit\" color 1 1 1 1\n"
                "material Puff \"Picture/Particle\" color 1 1 1 1\n"
                "terrain Far resolution 33 size 40 1 40\n"
                "terrain-layer Far color 1 1 1 1 tile 10 10\n"
                "scene Assets/Scenes/Picture.sorvi\n"
                "fog " +
                words +
                " color 0.2 0.6 0.9 1\n"
                "object \"Main Camera\" position 0 0 0 clear 2 background 0 0 0 1 msaa 0 components Camera\n"
                "object Sun rotation 30 20 0 light 1 components Light\n"
                "object Near position -1.5 -1 4 mesh Cube material White components MeshFilter MeshRenderer\n"
                "object FarUnlit position 10 0 40 scale 6 6 6 mesh Cube material White components MeshFilter "
                "MeshRenderer\n"
                "object FarLit position -10 0 40 scale 6 6 6 mesh Cube material Lit components MeshFilter "
                "MeshRenderer\n"
                "object Puffs position 0 6 40 particles duration 5 loop rate 0 lifetime 100 burst-time 0 burst-count "
                "10 particle-start speed 0 size 4 particle-shape -1 0 0 particle-seed 7 material Puff components "
                "ParticleSystem\n"
                "object FarGround position -20 -8 30 terrain-data Far components Terrain\n",
            {{"near cube", 82, 175, nearColour},
             {"far unlit cube", 212, 120, fogColour},
             {"far lit cube", 108, 120, fogColour},
             {"far particles", 160, 89, fogColour},
             {"far terrain", 160, 165, fogColour},
             {"background", 300, 20, {0, 0, 0}}}};
}

// The built-in skin over a black camera picture: the off toggle's check box
// dark, the on one's lit; the window's title bar lighter than its body, the
// title's white text in the bar and none in the body; the box's grey.
Scene SkinScene()
{
    Scene scene{"GUISkin",
                "product Picture\n" + SuiteAssemblies() +
                    "scene Assets/Scenes/Picture.sorvi\n"
                    "object \"Main Camera\" position 0 0 -5 clear 2 background 0 0 0 1 msaa 0 script GUISkinProbe "
                    "components Camera\n",
                {{"off toggle", 27, 30, {51, 51, 51}},
                 {"on toggle", 27, 60, {230, 230, 230}},
                 {"title bar", 180, 24, {80, 80, 80}},
                 {"window body", 230, 90, {34, 34, 34}},
                 {"box", 70, 150, {31, 31, 31}}},
                10,
                true};
    // The title's text: white pixels in the bar above the content, none below.
    scene.check = [](const ForcedRun& run, const std::string& device, std::string& row)
    {
        int inBar = 0, inBody = 0;
        for (uint32_t y = 21; y < 119; ++y)
            for (uint32_t x = 161; x < 299; ++x)
            {
                const Colour c = At(run, x, y);
                if (c.r > 200 && c.g > 200 && c.b > 200)
                    ++(y < 38 ? inBar : inBody);
            }
        EXPECT_GT(inBar, 5) << device << ": the title's text in the title bar";
        EXPECT_EQ(inBody, 0) << device << ": the title's text over the window's content";
        row += " title text " + std::to_string(inBar) + " in the bar, " + std::to_string(inBody) + " below;";
    };
    return scene;
}

std::vector<Scene> Scenes()
{
    // The near face's share of its own colour: linear from 5 to 20 units
    // keeps all of it, exponential exp(-0.15 * 3.5), squared exp(-(0.1 * 3.5)^2).
    return {SpritesScene(),
            SortingScene(),
            CameraCanvasScene(),
            FogScene("FogLinear", "linear start 5 end 20", 1.0f),
            FogScene("FogExp", "exp density 0.15", std::exp(-0.15f * 3.5f)),
            FogScene("FogExp2", "exp2 density 0.1", std::exp(-(0.1f * 3.5f) * (0.1f * 3.5f))),
            SkinScene()};
}

int Distance(Colour a, Colour b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

class ComposerPictureTest : public testing::TestWithParam<size_t>
{
public:
    static void TearDownTestSuite()
    {
        if (Rows().empty())
            return;
        std::printf("\nComposed pictures per device (probes as r g b; differing pixels against OpenGL's, over %d):\n",
                    kThreshold);
        for (const std::string& row : Rows())
            std::printf("%s\n", row.c_str());
        Rows().clear();
    }

protected:
    static std::vector<std::string>& Rows()
    {
        static std::vector<std::string> rows;
        return rows;
    }
};

TEST_P(ComposerPictureTest, ThePictureShowsWhatWasComposedOnEveryDevice)
{
    const Scene scene = Scenes()[GetParam()];
    TemporaryFolder folder("sorvi-composer-picture");
    const std::string player = CopyPlayerInto(folder, "Picture");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeFolder(scene.description, player + "_Data"), "");
    std::unique_ptr<ScopedXvfb> xvfb;
    if (scene.window)
    {
        xvfb = std::make_unique<ScopedXvfb>();
        if (xvfb->Display().empty())
            GTEST_SKIP() << "Xvfb is not available: the GUI is drawn over a window's picture";
    }
    ForcedRun reference;
    for (const PictureDevice& device : kPictureDevices)
    {
        if (std::string(device.api) != "glcore" && !D3D12LavapipeInstalled())
        {
            Rows().push_back(std::string(scene.name) + " " + device.name + ": skipped (no lavapipe)");
            continue;
        }
        RunRequest request;
        request.options = std::string(scene.window ? "" : "-batchmode ") + "-force-" + device.api;
        request.environment = scene.window ? "" : "EGL_PLATFORM=surfaceless";
        request.display = xvfb != nullptr ? xvfb->Display() : "";
        request.frame = scene.frame;
        request.name = device.api;
        const ForcedRun run = RunPlayer(folder, player, request);
        ASSERT_FALSE(run.pixels.empty()) << device.name << "\n" << run.log << run.printed;
        EXPECT_EQ(run.log.find("Error creating GPU program"), std::string::npos) << device.name << run.log;
        if (reference.pixels.empty())
            reference = run;
        char row[160];
        std::string line = std::string(scene.name) + " " + device.name + ":";
        for (const Probe& probe : scene.probes)
        {
            const Colour seen = At(run, probe.x, probe.y);
            EXPECT_LE(Distance(seen, probe.expected), kProbeTolerance)
                << scene.name << " on " << device.name << ", " << probe.what << ": " << seen.r << " " << seen.g << " "
                << seen.b << ", expected " << probe.expected.r << " " << probe.expected.g << " " << probe.expected.b;
            std::snprintf(row, sizeof(row), " %s %d %d %d;", probe.what, seen.r, seen.g, seen.b);
            line += row;
        }
        if (scene.check)
            scene.check(run, device.name, line);
        const double different = ComparePictures(run, reference).over;
        std::snprintf(row, sizeof(row), " differing %.3f%%", different * 100.0);
        line += row;
        Rows().push_back(line);
        // Edges aside, every device draws the picture OpenGL draws.
        EXPECT_LE(different, 0.01) << scene.name << " on " << device.name;
    }
}

std::string SceneName(const testing::TestParamInfo<size_t>& info)
{
    return Scenes()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(Scenes, ComposerPictureTest, testing::Range<size_t>(0, Scenes().size()), SceneName);
} // namespace
