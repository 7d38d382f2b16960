// One picture suite over every device: scenes a user's game has, composed
// and played by the built player on OpenGL core, Vulkan, Direct3D 12, 11 and
// 9 on the software rasterisers, in a window of a private X server and in
// batch mode without a display, each with a screenshot of a fixed frame. The
// reference is OpenGL's picture of the same data folder in the same output
// (so OpenGL's own row is a second run: the frame is fixed). Every run is
// compared with it and the differences are printed as a table: device,
// scene, output, the mean and largest channel difference, the share of
// pixels that differ by more than kThreshold in some channel, and the share
// of those away from the reference's edges. Each lit scene is played four
// times on every device in batch mode, and each play must draw the first
// one's picture exactly: at a fixed frame time a frame does not depend on
// which thread got somewhere first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Runtime/Shell/Linux/Tests/ScopedXvfb.h"
#include "Tools/Testing/PictureComparison.h"

using namespace DevicePlayer;

namespace
{
enum class Output
{
    kWindow,
    kBatch
};

std::string BuiltEngine()
{
    return (TestBuildFolder() / "Managed" / "SorviEngine.dll").string();
}

// The suite's own scripts: the canvas quad, the render texture screen and
// the fixed frame time of 1/30 s.
std::string SuiteAssemblies()
{
    return "assembly " + BuiltEngine() + "\nassembly " +
           (TestBuildFolder() / "Player" / "DevicePictures" / "Assembly-CSharp.dll").string() + "\n";
}

// The bundled sample game with its own scripts, its camera also fixing the
// frame time (the camera turns with game time).
std::string SampleScene()
{
    std::ifstream in(SORVI_SAMPLE_GAME);
    std::string text = (std::ostringstream() << in.rdbuf()).str();
    const std::string script = "script SampleStatus";
    const size_t at = text.find(script);
    if (at == std::string::npos)
        return "";
    text.insert(at + script.size(), " script FixedFrameTime");
    return text + "\nassembly " + BuiltEngine() + "\nassembly " +
           (TestBuildFolder() / "Player" / "SorviPlayer_Data" / "Managed" / "Assembly-CSharp.dll").string() + "\n";
}

// The Direct3D player tests' terrain game: a terrain with a tree and a lit
// ball.
std::string TerrainScene()
{
    return kTerrainGameDescription;
}

// The terrain game under a sun with hard shadows: the ball's and the tree's
// shadows fall on the terrain.
std::string TerrainShadowsScene()
{
    std::string text = kTerrainGameDescription;
    const std::string light = "light 1 components Light";
    const size_t at = text.find(light);
    return at == std::string::npos ? "" : text.replace(at, light.size(), "light 1 shadows 1 components Light");
}

// A lit floor under a sun with hard shadows, a ball casting its shadow on it
// and a cone of sparks from a fixed seed, at a fixed frame time.
std::string ParticlesScene()
{
    return "product Picture\n" + SuiteAssemblies() +
           "shader \"Sample/Lit Color\" lit\n"
           "shader \"Sample/Particle\" particle\n"
           "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
           "material Spark \"Sample/Particle\" color 1 0.55 0.1 1\n"
           "scene Assets/Scenes/Picture.sorvi\n"
           "object \"Main Camera\" position 0 2 -6 rotation 15 0 0 clear 2 msaa 0 script FixedFrameTime "
           "components Camera\n"
           "object \"Directional Light\" rotation 40 -30 0 light 1 shadows 1 components Light\n"
           "object Floor position 0 -0.6 0 scale 8 0.2 8 mesh Cube material Grey components MeshFilter "
           "MeshRenderer\n"
           "object Ball position 1 0.4 0 scale 1.6 1.6 1.6 mesh Sphere material Grey components MeshFilter "
           "MeshRenderer\n"
           "object Sparks position -1 0 0 rotation -90 0 0 particles 5 1 30 2 0 0 particle-start 1.5 0.2 1 1 1 1 0 "
           "100 0 particle-shape 4 25 0.2 particle-seed 12345 material Spark components ParticleSystem\n";
}

// An overlay canvas whose script gives its renderer a 200 x 100 quad at the
// screen's centre, partly over a lit ball. Batch mode renders the cameras
// directly, not the screen's displays: there the picture has no overlay.
std::string CanvasScene()
{
    return "product Picture\n" + SuiteAssemblies() +
           "shader \"Sample/Lit Color\" lit\n"
           "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
           "scene Assets/Scenes/Picture.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
           "object \"Directional Light\" rotation 50 -30 0 light 1 components Light\n"
           "object Ball position -1.5 1.1 0 mesh Sphere material Grey components MeshFilter MeshRenderer\n"
           "object Canvas canvas-mode 0 components Canvas\n"
           "object Quad parent Canvas script CanvasQuad components CanvasRenderer\n";
}

// A second camera renders a checkered cube into a render texture with mips
// that a script makes; a small cube shows it, sampled from its lower levels.
std::string RenderTextureScene()
{
    return "product Picture\n" + SuiteAssemblies() +
           "shader \"Sample/Unlit Texture\" unlit-texture\n"
           "material Checker \"Sample/Unlit Texture\" procedural-checker 5 7\n"
           "material Screen \"Sample/Unlit Texture\"\n"
           "scene Assets/Scenes/Picture.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
           "object \"Texture Camera\" position 100 0 -3 clear 2 background 0.9 0.9 0.2 1 msaa 0 components Camera\n"
           "object Subject position 100 0 0 rotation 25 35 0 mesh Cube material Checker components MeshFilter "
           "MeshRenderer\n"
           "object Screen position 0 0 0 rotation 0 20 0 scale 1.6 1.6 1.6 mesh Cube material Screen script "
           "MipScreen components MeshFilter MeshRenderer\n";
}

// The opaque geometry of the lit scene that the render loop makes each
// frame: a line, a trail behind an object its script moves (TrailMover) and
// a particle system, in an unlit colour brighter than anything else of the
// picture, low in front of the ball and the box, so that their shadows fall
// on the floor in view. Their vertices have no normals.
const char kUnlitRibbons[] =
    "object \"Unlit Line\" material Flat line-points 2 -2.6 0.5 -2.8 0.2 0.7 -2.8 line-width 0.4 "
    "components LineRenderer\n"
    "object \"Unlit Trail\" position 0.8 0.6 -3 script TrailMover material Flat line-width 0.4 trail-time 1000 "
    "components TrailRenderer\n"
    "object \"Unlit Sparks\" position -1.8 0.2 -2 rotation -90 0 0 particles 5 1 30 2 0 0 particle-start 1.5 0.2 1 "
    "1 1 1 0 100 0 particle-shape 4 25 0.2 particle-seed 12345 material Flat components ParticleSystem\n";

// A lit floor, ball and box and the unlit ribbons under a sun with hard
// shadows, as one render setting (statements before the scene, words of the
// camera) changes them.
std::string LitScene(const std::string& settings, const std::string& camera, const std::string& lights,
                     const char* ribbons = kUnlitRibbons)
{
    return "product Picture\n" + SuiteAssemblies() + settings +
           "shader \"Sample/Lit Color\" lit\n"
           "shader \"Sample/Unlit\" unlit\n"
           "material Grey \"Sample/Lit Color\" color 0.8 0.8 0.8 1\n"
           "material Orange \"Sample/Lit Color\" color 1 0.5 0.2 1\n"
           "material Flat \"Sample/Unlit\" color 1 0.9 0.3 1\n"
           "scene Assets/Scenes/Picture.sorvi\n"
           "object \"Main Camera\" position 0 2 -6 rotation 15 0 0 clear 2 msaa 0 " +
           camera + " script FixedFrameTime components Camera\n" + lights +
           "object Floor position 0 -0.6 0 scale 8 0.2 8 mesh Cube material Grey components MeshFilter "
           "MeshRenderer\n"
           "object Ball position 1 0.4 0 scale 1.6 1.6 1.6 mesh Sphere material Grey components MeshFilter "
           "MeshRenderer\n"
           "object Box position -1.5 0 0.5 rotation 0 30 0 mesh Cube material Orange components MeshFilter "
           "MeshRenderer\n" +
           ribbons;
}

const char kShadowedSun[] = "object Sun rotation 40 -30 0 light 1 shadows 1 components Light\n";

std::string ForwardScene()
{
    return LitScene("", "", kShadowedSun);
}

std::string HDRScene()
{
    return LitScene("hdr-rendering\n", "", kShadowedSun);
}

std::string ScreenSpaceShadowsScene()
{
    return LitScene("screen-space-shadows\n", "", kShadowedSun);
}

std::string LinearScene()
{
    return LitScene("color-space linear\n", "", kShadowedSun);
}

// A point light without shadows, which the light pass adds, and the sun with it.
const char kLamp[] = "object Lamp position -1 1.5 -1 light 2 light-range 5 color 0.3 0.5 1 1 components Light\n";
const std::string kSunAndLamp = std::string(kShadowedSun) + kLamp;

std::string DeferredScene()
{
    return LitScene("", "rendering-path 3", kSunAndLamp);
}

std::string PrePassScene()
{
    return LitScene("", "rendering-path 2", kSunAndLamp);
}

// Two cameras side by side, each clearing its half to its own colour.
std::string TwoViewportsScene()
{
    return LitScene("", "viewport 0 0 0.5 1 background 0.6 0.2 0.2 1", kShadowedSun) +
           "object \"Right Camera\" position 0 4 -5 rotation 35 0 0 clear 2 background 0.2 0.3 0.6 1 msaa 0 "
           "viewport 0.5 0 0.5 1 components Camera\n";
}

// A point light casting the ball's and the box's shadows into its cube map.
std::string PointShadowsScene()
{
    return LitScene("", "",
                    "object Lamp position 0 2.5 -1 light 2 light-range 8 intensity 1.5 shadows 1 "
                    "components Light\n");
}

// A mirror ball reflecting a realtime probe's capture of the lit scene.
std::string ReflectionProbeScene()
{
    return LitScene(
               "realtime-reflection-probes\nshader \"Sample/Mirror\" reflective\nmaterial Mirror \"Sample/Mirror\"\n",
               "", kShadowedSun) +
           "object Mirror position -0.2 1.6 -1.5 scale 1.2 1.2 1.2 mesh Sphere material Mirror components MeshFilter "
           "MeshRenderer\n"
           "object Probe position -0.2 1.6 -1.5 probe-size 10 10 10 probe-realtime clear 2 background 0.3 0.6 0.4 1 "
           "components ReflectionProbe\n";
}

// A second camera renders a checkered cube into a 300 x 200 render texture
// that a script makes; a box shows it.
std::string SizedRenderTextureScene()
{
    return "product Picture\n" + SuiteAssemblies() +
           "shader \"Sample/Unlit Texture\" unlit-texture\n"
           "material Checker \"Sample/Unlit Texture\" procedural-checker 5 7\n"
           "material Screen \"Sample/Unlit Texture\"\n"
           "scene Assets/Scenes/Picture.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
           "object \"Texture Camera\" position 100 0 -3 clear 2 background 0.9 0.9 0.2 1 msaa 0 components Camera\n"
           "object Subject position 100 0 0 rotation 25 35 0 mesh Cube material Checker components MeshFilter "
           "MeshRenderer\n"
           "object Screen position 0 0 0 rotation 0 20 0 scale 2.4 1.6 0.1 mesh Cube material Screen script "
           "SizedScreen components MeshFilter MeshRenderer\n";
}

// A 100 x 60 video of one colour on a screen, played at the fixed frame time.
std::string VideoScene()
{
    return "product Picture\n" + SuiteAssemblies() +
           "shader \"Sample/Unlit Texture\" unlit-texture\n"
           "material Screen \"Sample/Unlit Texture\"\n"
           "video-clip Flat seconds 2 fps 30 size 100 60 color 40 160 220\n"
           "scene Assets/Scenes/Picture.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 script FixedFrameTime components Camera\n"
           "object Screen position 0 0 0 rotation 0 20 0 scale 2.5 1.5 0.05 mesh Cube material Screen "
           "video-clip Flat video-loop components MeshFilter MeshRenderer VideoPlayer\n";
}

// Geometry the render loop makes each frame beside the lit scene's meshes and
// ribbons: a line and a trail of vertex colours and a skinned box bent at its
// upper bone, in a frame of several passes (the camera's
// depth texture and the screen-space shadow mask, or the G-buffer, or the
// pre-pass's normals and depth, then forward).
std::string DynamicGeometryScene(const std::string& settings, const std::string& camera, const std::string& lights)
{
    return LitScene(settings + "shader \"Sample/Ribbon\" vertex-color\n"
                               "material Ribbon \"Sample/Ribbon\" color 1 0.5 0 1\n",
                    camera, lights) +
           "object Line material Ribbon line-points 2 -2.5 1.8 0 2.5 2.2 0 line-width 0.2 components LineRenderer\n"
           "object Trail position -2 1 -1 script TrailMover material Ribbon line-width 0.3 trail-time 1000 "
           "components TrailRenderer\n"
           "object LowerBone position 2.4 -0.5 -1\n"
           "object UpperBone position 2.4 0.5 -1 rotation 0 0 45\n"
           "object Skin skinned-box bones LowerBone UpperBone ; root-bone LowerBone material Orange "
           "components SkinnedMeshRenderer\n";
}

// The lit scene with the line, the trail and the skinned box under a sun with
// soft shadows and the lamp, in each rendering path.
const char kSoftSun[] = "object Sun rotation 40 -30 0 light 1 shadows 2 components Light\n";
const std::string kSoftSunAndLamp = std::string(kSoftSun) + kLamp;

std::string SoftForwardScene()
{
    return DynamicGeometryScene("", "", kSoftSunAndLamp);
}

std::string SoftScreenSpaceShadowsScene()
{
    return DynamicGeometryScene("screen-space-shadows\n", "", kSoftSunAndLamp);
}

std::string SoftDeferredScene()
{
    return DynamicGeometryScene("", "rendering-path 3", kSoftSunAndLamp);
}

std::string SoftPrePassScene()
{
    return DynamicGeometryScene("", "rendering-path 2", kSoftSunAndLamp);
}

struct Scene
{
    const char* name;
    std::string (*description)();
    int frame;
    // A line every run's log must hold ("" for none).
    const char* logLine = "";
    // Lit: played kPlays times on each device in batch mode, every play the
    // same picture as the first (the frame time is fixed).
    bool lit = false;
};

constexpr int kPlays = 4;

const Scene kScenes[] = {{"Sample", &SampleScene, 20},
                         {"Terrain", &TerrainScene, kFrame},
                         {"TerrainShadows", &TerrainShadowsScene, kFrame},
                         {"Particles", &ParticlesScene, 20},
                         {"Canvas", &CanvasScene, kFrame},
                         {"RenderTexture", &RenderTextureScene, kFrame},
                         {"Lit", &ForwardScene, kFrame, "", true},
                         {"HDR", &HDRScene, kFrame, "", true},
                         {"ScreenShadows", &ScreenSpaceShadowsScene, kFrame, "", true},
                         {"Linear", &LinearScene, kFrame, "", true},
                         {"Deferred", &DeferredScene, kFrame, "", true},
                         {"PrePass", &PrePassScene, kFrame, "", true},
                         {"SoftLit", &SoftForwardScene, kFrame, "", true},
                         {"SoftScreen", &SoftScreenSpaceShadowsScene, kFrame, "", true},
                         {"SoftDeferred", &SoftDeferredScene, kFrame, "", true},
                         {"SoftPrePass", &SoftPrePassScene, kFrame, "", true},
                         {"Viewports", &TwoViewportsScene, kFrame, "", true},
                         {"PointShadows", &PointShadowsScene, kFrame, "", true},
                         {"Probe", &ReflectionProbeScene, kFrame, "", true},
                         {"SizedTexture", &SizedRenderTextureScene, kFrame, "Sized screen: 300 x 200, created True"},
                         {"Video", &VideoScene, kFrame}};

// How far a run may be from the reference: the mean channel difference, the
// share of pixels over kThreshold, and the share of those away from the
// reference's edges (where rasterisers and resolves may place a pixel
// differently), which a missing shadow or a wrong texture level shows in.
struct Tolerance
{
    double mean = 0.5;
    double over = 0.005;
    double inside = 0.0005;
};

// The entries that differ from the default, with their reasons; an entry
// with a skip reason is not run.
struct Entry
{
    const char* device; // "" for every device
    const char* scene;  // "" for every scene
    const char* output; // "" for both
    Tolerance tolerance;
    const char* reason;
    bool skip = false;
};

// Where a device draws a scene differently from OpenGL today, or where a
// scene is held closer to OpenGL's than the default. The first entry that
// matches a case holds.
constexpr char kPointShadowEdges[] =
    "the device reports no half-float filtering, so the shadow map's comparisons are point-sampled: about a third "
    "of a percent of the pixels, all at shadow edges, differ";
constexpr char kFilteredShadowEdges[] =
    "held closer: the mask filters its shadow-map comparisons 2x2 as OpenGL's does, so its shadow edges match (a "
    "point-sampled comparison moves about a third of a percent of the pixels)";
constexpr char kPointSoftShadows[] =
    "the device reports no half-float filtering, so its shadow map is point-filtered: without cascades its soft "
    "shadows show the map's texels as blocks (the mask's four taps as a checker) where OpenGL's filtered comparisons "
    "blur them; the lit surfaces match";
const Entry kEntries[] = {
    {"", "Sample", "", {0.6, 0.02, 0.0005}, "the sample's camera renders with MSAA: edge pixels resolve differently"},
    {"D3D9", "SoftLit", "", {1.7, 0.030, 0.010}, kPointSoftShadows},
    {"D3D9", "SoftDeferred", "", {1.3, 0.015, 0.013}, kPointSoftShadows},
    {"D3D9", "SoftPrePass", "", {1.3, 0.015, 0.013}, kPointSoftShadows},
    {"D3D9", "ScreenShadows", "", {0.5, 0.005, 0.0005}, kPointShadowEdges},
    {"", "ScreenShadows", "", {0.5, 0.0005, 0.0005}, kFilteredShadowEdges},
};

bool Matches(const char* pattern, const std::string& value)
{
    return pattern[0] == '\0' || value == pattern;
}

const Entry* EntryFor(const std::string& device, const std::string& scene, const std::string& output)
{
    for (const Entry& entry : kEntries)
        if (Matches(entry.device, device) && Matches(entry.scene, scene) && Matches(entry.output, output))
            return &entry;
    return nullptr;
}

// The share of pixels that differ from the top-left one by more than
// kThreshold: a picture that shows more than its background.
double ShareOffTheCorner(const ForcedRun& run)
{
    size_t off = 0;
    const size_t pixels = size_t(run.width) * run.height;
    for (size_t p = 0; p < pixels; ++p)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(run.pixels[p * 3 + c]) - int(run.pixels[c])) > kThreshold)
            {
                ++off;
                break;
            }
    return pixels == 0 ? 0 : double(off) / double(pixels);
}

// The share of pixels that differ in any channel: two plays of one scene on
// one device at a fixed frame time draw the same picture exactly.
double ShareDiffering(const ForcedRun& run, const ForcedRun& other)
{
    size_t differing = 0;
    const size_t pixels = size_t(run.width) * run.height;
    for (size_t p = 0; p < pixels * 3; p += 3)
        differing += std::memcmp(&run.pixels[p], &other.pixels[p], 3) != 0 ? 1 : 0;
    return pixels == 0 ? 0 : double(differing) / double(pixels);
}

// A run that wrote its screenshot and logged nothing that no run may log.
void ExpectCleanLog(const std::string& log)
{
    EXPECT_NE(log.find("Screenshot of frame"), std::string::npos) << log;
    for (const char* line : {"Assertion", "Possible device removal", "ReadPixels outside", "Error creating GPU program",
                             "Shader Unsupported"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
}

using PictureCase = std::tuple<size_t, size_t, Output>;

void PrintTo(Output output, std::ostream* out)
{
    *out << (output == Output::kWindow ? "window" : "batch");
}

// The suite's table: each row is printed, kept for the table printed at the
// end of the suite, and appended to the file SORVI_PICTURE_TABLE names, where
// the cases run as processes of their own (ctest -j) gather the whole table.
std::vector<std::string>& TableRows()
{
    static std::vector<std::string> rows;
    return rows;
}

void ReportRow(const std::string& row)
{
    std::printf("%s\n", row.c_str());
    TableRows().push_back(row);
    if (const char* table = getenv("SORVI_PICTURE_TABLE"); table != nullptr && table[0] != '\0')
        std::ofstream(table, std::ios::app) << row + "\n" << std::flush;
}

void PrintTable()
{
    if (TableRows().empty())
        return;
    std::printf("\nPicture differences from OpenGL's in the same output (pixels over %d):\n", kThreshold);
    std::printf("%-8s %-14s %-7s %7s %4s %8s %8s   %s\n", "device", "scene", "output", "mean", "max", "over", "inside",
                "tolerance (mean, over, inside)");
    for (const std::string& row : TableRows())
        std::printf("%s\n", row.c_str());
    TableRows().clear();
}

// A compared run's row of the table.
std::string FormatRow(const std::string& device, const std::string& scene, const std::string& output,
                      const PictureDifference& difference, const Tolerance& tolerance, const Entry* entry)
{
    char row[400];
    std::snprintf(row, sizeof(row), "%-8s %-14s %-7s %7.3f %4d %7.3f%% %7.3f%%   %.2f, %.2f%%, %.2f%%%s%s",
                  device.c_str(), scene.c_str(), output.c_str(), difference.mean, difference.largest,
                  difference.over * 100.0, difference.inside * 100.0, tolerance.mean, tolerance.over * 100.0,
                  tolerance.inside * 100.0, entry != nullptr ? ": " : "", entry != nullptr ? entry->reason : "");
    return row;
}

void ExpectWithin(const PictureDifference& difference, const Tolerance& tolerance, const std::string& row)
{
    EXPECT_LE(difference.mean, tolerance.mean) << row;
    EXPECT_LE(difference.over, tolerance.over) << row;
    EXPECT_LE(difference.inside, tolerance.inside) << row;
}

// A picture run of the suite on a device in an output (in the X display, or
// none), its files under the name.
RunRequest PictureRequest(const char* api, Output output, const std::string& display, int frame,
                          const std::string& name)
{
    RunRequest request;
    request.options = std::string(output == Output::kBatch ? "-batchmode " : "") + "-force-" + api;
    request.environment = output == Output::kBatch ? "EGL_PLATFORM=surfaceless" : "";
    request.display = display;
    request.frame = frame;
    request.name = name;
    return request;
}

class DevicePictureTest : public testing::TestWithParam<PictureCase>
{
public:
    static void TearDownTestSuite() { PrintTable(); }
};

TEST_P(DevicePictureTest, ThePictureMatchesOpenGLs)
{
    const auto [sceneIndex, deviceIndex, output] = GetParam();
    const Scene& scene = kScenes[sceneIndex];
    const PictureDevice& device = kPictureDevices[deviceIndex];
    const std::string outputName = output == Output::kWindow ? "window" : "batch";
    const Entry* entry = EntryFor(device.name, scene.name, outputName);
    if (entry != nullptr && entry->skip)
    {
        char row[400];
        std::snprintf(row, sizeof(row), "%-8s %-14s %-7s %7s %4s %8s %8s   skipped: %s", device.name, scene.name,
                      outputName.c_str(), "-", "-", "-", "-", entry->reason);
        ReportRow(row);
        GTEST_SKIP() << entry->reason;
    }
    if (std::string(device.api) != "glcore")
        SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    std::unique_ptr<ScopedXvfb> xvfb;
    if (output == Output::kWindow)
    {
        xvfb = std::make_unique<ScopedXvfb>();
        if (xvfb->Display().empty())
        {
            if (getenv("SORVI_REQUIRE_DISPLAY") != nullptr)
                FAIL() << "Xvfb is required here but could not be started";
            GTEST_SKIP() << "Xvfb is not available: the windowed picture needs a display";
        }
    }
    const std::string description = scene.description();
    ASSERT_FALSE(description.empty()) << scene.name;
    TemporaryFolder folder("sorvi-device-picture");
    const std::string player = CopyPlayerInto(folder, "Picture");
    ASSERT_FALSE(player.empty());
    const std::string complaint = ComposeFolder(description, player + "_Data");
    ASSERT_EQ(complaint, "");

    // The runs on the device as a user starts it in this output.
    const std::string display = xvfb != nullptr ? xvfb->Display() : "";
    const RunRequest reference = PictureRequest("glcore", output, display, scene.frame, "reference");
    const ForcedRun gl = RunPlayer(folder, player, reference);
    ASSERT_FALSE(gl.pixels.empty()) << gl.log << gl.printed;
    ExpectCleanLog(gl.log);
    // The reference shows the scene, not only a background.
    EXPECT_GT(ShareOffTheCorner(gl), 0.02) << scene.name;

    const ForcedRun run = RunPlayer(folder, player,
                                    PictureRequest(device.api, output, display, scene.frame,
                                                   std::string(device.api) + "-" + std::to_string(int(output))));
    ASSERT_FALSE(run.pixels.empty()) << run.log << run.printed;
    ExpectCleanLog(run.log);
    for (const std::string* log : {&gl.log, &run.log})
        EXPECT_NE(log->find(scene.logLine), std::string::npos) << scene.logLine << "\n" << *log;
    EXPECT_NE(run.log.find(std::string("Forcing GfxDevice: ")), std::string::npos) << run.log;
    ASSERT_EQ(run.width, gl.width);
    ASSERT_EQ(run.height, gl.height);

    const PictureDifference difference = ComparePictures(run, gl);
    const Tolerance tolerance = entry != nullptr ? entry->tolerance : Tolerance();
    const std::string row = FormatRow(device.name, scene.name, outputName, difference, tolerance, entry);
    ReportRow(row);
    ExpectWithin(difference, tolerance, row);

    // A lit scene's further plays on the device draw the first one's picture
    // (OpenGL's reference is one of its plays).
    if (!scene.lit || output != Output::kBatch)
        return;
    const bool onOpenGL = std::string(device.api) == "glcore";
    double most = onOpenGL ? ShareDiffering(run, gl) : 0.0;
    EXPECT_EQ(most, 0.0) << device.name << " " << scene.name << ": the reference play differs from the second";
    for (int play = onOpenGL ? 3 : 2; play <= kPlays; ++play)
    {
        const ForcedRun again = RunPlayer(folder, player,
                                          PictureRequest(device.api, output, display, scene.frame,
                                                         std::string(device.api) + "-play" + std::to_string(play)));
        ASSERT_FALSE(again.pixels.empty()) << again.log << again.printed;
        ASSERT_EQ(again.width, run.width);
        ASSERT_EQ(again.height, run.height);
        const double share = ShareDiffering(again, run);
        EXPECT_EQ(share, 0.0) << device.name << " " << scene.name << ": play " << play << " differs from the first";
        most = std::max(most, share);
    }
    char plays[200];
    std::snprintf(plays, sizeof(plays), "%-8s %-14s %-7s plays %d: most pixels differing from the first %.3f%%",
                  device.name, scene.name, outputName.c_str(), kPlays, most * 100.0);
    ReportRow(plays);
}

std::string CaseName(const testing::TestParamInfo<PictureCase>& info)
{
    const auto [scene, device, output] = info.param;
    return std::string(kScenes[scene].name) + "_" + kPictureDevices[device].name + "_" +
           (output == Output::kWindow ? "Window" : "Batch");
}

INSTANTIATE_TEST_SUITE_P(Scenes, DevicePictureTest,
                         testing::Combine(testing::Range<size_t>(0, std::size(kScenes)),
                                          testing::Range<size_t>(0, std::size(kPictureDevices)),
                                          testing::Values(Output::kWindow, Output::kBatch)),
                         CaseName);
// The scenes of generated geometry on Vulkan (and, with graphics jobs, on
// Direct3D 12), each device run three times against one OpenGL reference:
// what the render loop writes for one pass of a frame is still there when a
// later pass draws it, in every run (which writer of the frame comes last may
// differ from run to run).
struct DynamicScene
{
    const char* name;
    const char* settings;
    const char* camera;
    bool lamp; // the point light beside the sun, which the light pass adds
    // What the device runs add: graphics jobs record the shadow casters on
    // workers that the submission thread runs after the pass has returned.
    const char* options = "";
    // The line, the trail and the skinned box beside the lit meshes.
    bool dynamicGeometry = true;
    // Direct3D 12 runs it too (its graphics jobs record on context devices).
    bool d3d12 = false;
};

const DynamicScene kDynamicScenes[] = {
    {"DynShadows", "screen-space-shadows\n", "", false},
    {"DynDeferred", "", "rendering-path 3", true},
    {"DynPrePass", "", "rendering-path 2", true},
    {"ShadowsGraphicsJobs", "screen-space-shadows\n", "", false, " -force-gfx-jobs", false},
    {"DynShadowsGraphicsJobs", "screen-space-shadows\n", "", false, " -force-gfx-jobs", true, true},
    {"DynForwardGraphicsJobs", "", "", true, " -force-gfx-jobs", true, true}};
constexpr int kRuns = 3;

class DynamicGeometryPictureTest : public testing::TestWithParam<size_t>
{
public:
    static void TearDownTestSuite() { PrintTable(); }
};

TEST_P(DynamicGeometryPictureTest, EveryRunMatchesOpenGLs)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const DynamicScene& scene = kDynamicScenes[GetParam()];
    TemporaryFolder folder("sorvi-dynamic-picture");
    const std::string player = CopyPlayerInto(folder, "Picture");
    ASSERT_FALSE(player.empty());
    const std::string lights = scene.lamp ? kSunAndLamp : kShadowedSun;
    const std::string description = scene.dynamicGeometry ? DynamicGeometryScene(scene.settings, scene.camera, lights)
                                                          : LitScene(scene.settings, scene.camera, lights);
    ASSERT_EQ(ComposeFolder(description, player + "_Data"), "");
    const ForcedRun gl = RunPlayer(folder, player, PictureRequest("glcore", Output::kBatch, "", kFrame, "reference"));
    ASSERT_FALSE(gl.pixels.empty()) << gl.log << gl.printed;
    ExpectCleanLog(gl.log);
    EXPECT_GT(ShareOffTheCorner(gl), 0.02) << scene.name;
    const PictureDevice vulkan{"Vulkan", "vulkan"};
    const PictureDevice d3d12{"D3D12", "d3d12"};
    for (const PictureDevice* device : {&vulkan, scene.d3d12 ? &d3d12 : nullptr})
        for (int n = 1; device != nullptr && n <= kRuns; ++n)
        {
            SCOPED_TRACE(std::string(device->name) + " run " + std::to_string(n));
            const std::string name = std::string(device->api) + "-" + std::to_string(n);
            RunRequest request = PictureRequest(device->api, Output::kBatch, "", kFrame, name);
            request.options += scene.options;
            const ForcedRun run = RunPlayer(folder, player, request);
            ASSERT_FALSE(run.pixels.empty()) << run.log << run.printed;
            ExpectCleanLog(run.log);
            const PictureDifference difference = ComparePictures(run, gl);
            const std::string row =
                FormatRow(device->name, scene.name, "batch#" + std::to_string(n), difference, Tolerance(), nullptr);
            ReportRow(row);
            ExpectWithin(difference, Tolerance(), row);
        }
}

INSTANTIATE_TEST_SUITE_P(Scenes, DynamicGeometryPictureTest, testing::Range<size_t>(0, std::size(kDynamicScenes)),
                         [](const testing::TestParamInfo<size_t>& info)
                         { return std::string(kDynamicScenes[info.param].name); });

// The share of pixels darker in every channel by more than kThreshold in the
// run than in the other: shadow, as the unlit ribbons are brighter than what
// they hide in some channel.
double ShareDarkened(const ForcedRun& run, const ForcedRun& other)
{
    size_t darker = 0;
    const size_t pixels = size_t(run.width) * run.height;
    for (size_t p = 0; p < pixels; ++p)
    {
        bool all = true;
        for (int c = 0; c < 3; ++c)
            all = all && int(other.pixels[p * 3 + c]) - int(run.pixels[p * 3 + c]) > kThreshold;
        darker += all ? 1 : 0;
    }
    return pixels == 0 ? 0 : double(darker) / double(pixels);
}

// The unlit line and trail cast their shadows in OpenGL's own picture, the
// reference of the suite, on the forward loop, with the screen-space mask and
// on the deferred and pre-pass paths: against the same scene without them,
// the floor under them is darkened (a reference that lost them would match
// every device that lost them too).
TEST(DevicePictureReferenceTest, TheUnlitRibbonsCastTheirShadowsInOpenGLsPicture)
{
    struct Setting
    {
        const char* name;
        const char* settings;
        const char* camera;
        const std::string& lights;
    };
    const std::string sun = kShadowedSun;
    const Setting settings[] = {{"forward", "", "", sun},
                                {"screen-space-shadows", "screen-space-shadows\n", "", sun},
                                {"deferred", "", "rendering-path 3", kSunAndLamp},
                                {"pre-pass", "", "rendering-path 2", kSunAndLamp}};
    for (const Setting& setting : settings)
    {
        SCOPED_TRACE(setting.name);
        TemporaryFolder folder("sorvi-ribbon-shadows");
        ForcedRun runs[2];
        for (int with = 0; with < 2; ++with)
        {
            const std::string name = with != 0 ? "Ribbons" : "Plain";
            const std::string player = CopyPlayerInto(folder, name);
            ASSERT_FALSE(player.empty());
            ASSERT_EQ(ComposeFolder(
                          LitScene(setting.settings, setting.camera, setting.lights, with != 0 ? kUnlitRibbons : ""),
                          player + "_Data"),
                      "");
            runs[with] = RunPlayer(folder, player, PictureRequest("glcore", Output::kBatch, "", kFrame, name));
            ASSERT_FALSE(runs[with].pixels.empty()) << runs[with].log << runs[with].printed;
            ExpectCleanLog(runs[with].log);
        }
        ASSERT_EQ(runs[0].width, runs[1].width);
        ASSERT_EQ(runs[0].height, runs[1].height);
        const double darkened = ShareDarkened(runs[1], runs[0]);
        std::printf("%-22s pixels darkened by the ribbons' shadows: %zu (%.3f%%)\n", setting.name,
                    size_t(darkened * runs[1].width * runs[1].height + 0.5), darkened * 100.0);
        EXPECT_GT(darkened, 0.01);
    }
}
} // namespace
