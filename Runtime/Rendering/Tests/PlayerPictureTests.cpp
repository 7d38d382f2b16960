// The first picture end to end: the built player plays a composed data folder
// (a camera clearing to its background colour, a directional light and a cube
// with the sample's unlit material) on the OpenGL device over Mesa's llvmpipe,
// in a window of a private Xvfb and headless over EGL, and writes one frame
// with its screenshot option. The PNG is compared with a reference the test
// computes from the camera and the cube it wrote.
#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/Tests/TemporaryFolder.h"
#include "Runtime/Shell/Settings/PlayerPrefs.h"
#include "Tools/Testing/TestApplicationFolders.h"

using namespace PlayerPictures;

namespace
{
TEST_P(PlayerPictureTest, ScreenshotShowsTheUnlitCubeOnTheBackgroundColourBesideALitSphere)
{
    ExpectTheScenePicture(Screenshot("frame.png"));
}

// The scene through the Vulkan device on Mesa's software device, with the
// validation layer: the analytic picture, the OpenGL screenshot within 2 per
// channel away from its edges, and no validation message over 100 frames.
TEST_P(PlayerPictureTest, TheVulkanDeviceDrawsTheOpenGLPicture)
{
    constexpr char kLavapipe[] = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    constexpr char kValidation[] = "/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json";
    if (GetParam() != PictureOutput::kWindow)
        GTEST_SKIP() << "the Vulkan device presents on the window";
    if (access(kLavapipe, R_OK) != 0 || access(kValidation, R_OK) != 0 || access("/usr/bin/glslangValidator", X_OK))
        GTEST_SKIP() << "lavapipe, the validation layer or glslangValidator is not installed";
    const RGBImage gl = Screenshot("opengl.png");
    m_Environment = {std::string("VK_ICD_FILENAMES=") + kLavapipe};
    const std::vector<std::string> vulkan = {"-force-vulkan", "-force-vulkan-layers"};
    const std::string png = (m_Folder / "vulkan.png").string();
    const std::string log = Play(png, "vulkan", vulkan);
    EXPECT_NE(log.find("Forcing GfxDevice: Vulkan"), std::string::npos) << log;
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << log;
    ExpectTheScenePicture(image);
    ASSERT_EQ(image.width, gl.width);
    ASSERT_EQ(image.height, gl.height);
    // A pixel whose neighbours differ in the OpenGL picture lies on an edge.
    auto onEdge = [&](int x, int y)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int nx = std::clamp(x + dx, 0, gl.width - 1), ny = std::clamp(y + dy, 0, gl.height - 1);
                for (int c = 0; c < 3; ++c)
                    if (std::abs(int(gl.At(nx, ny)[c]) - int(gl.At(x, y)[c])) > 2)
                        return true;
            }
        return false;
    };
    int different = 0;
    std::string first;
    for (int y = 0; y < gl.height; ++y)
        for (int x = 0; x < gl.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(image.At(x, y)[c]) - int(gl.At(x, y)[c])) > 2 && !onEdge(x, y) && different++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    EXPECT_EQ(different, 0) << "first differing pixel " << first;
    EXPECT_EQ(log.find("Validation Error"), std::string::npos) << log;

    const std::string later = Play((m_Folder / "vulkan100.png").string(), "vulkan100", vulkan, 0, 100);
    EXPECT_NE(later.find("Screenshot of frame 100"), std::string::npos) << later;
    EXPECT_EQ(later.find("Validation"), std::string::npos) << later;
    EXPECT_EQ(later.find("Error creating GPU program"), std::string::npos) << later;
}

// The build enables the split stereo display: the camera renders each eye
// into its half of the window, the left eye (its view moved by minus half the
// camera's eye separation) on the left and the right eye on the right.
constexpr double kSplitSeparation = 0.5;

// The picture scene with the camera's eyes kSplitSeparation apart, on the
// split stereo display.
std::string SplitStereoDescription()
{
    std::string description = PictureDescription();
    const std::string camera = "components Camera\n";
    description.replace(description.find(camera), camera.size(),
                        "stereo-separation " + std::to_string(kSplitSeparation) + " " + camera);
    return description + "vr-devices split\n";
}

void ExpectEachEyeInItsHalf(const RGBImage& image)
{
    {
        SCOPED_TRACE("left eye");
        ExpectTheScenePicture(image, EyeView{-kSplitSeparation / 2, 0, kWidth / 2});
    }
    {
        SCOPED_TRACE("right eye");
        ExpectTheScenePicture(image, EyeView{kSplitSeparation / 2, kWidth / 2, kWidth / 2});
    }
}

TEST_P(PlayerPictureTest, TheSplitStereoDisplayShowsEachEyeInItsHalf)
{
    RGBImage image;
    std::string log;
    ASSERT_TRUE(PlayDescription(SplitStereoDescription(), "split", image, &log));
    ExpectEachEyeInItsHalf(image);
}

// With the splash screen on, the split stereo display shows its own splash
// first: in each eye's half the grey (77/255) background of the splash
// camera and the built-in 2:1 logo on a 1 x 0.5 quad, which floats 1 m in
// front of the root that itself sits 1 m in front of the camera (z = 2).
// The image stays at least 4.5 s; frames are held to 60 a second (vertical
// sync count 1), so frame 400 comes after that and shows the first scene.
TEST_P(PlayerPictureTest, TheSplitStereoDisplayShowsTheVRSplashBeforeTheFirstScene)
{
    const std::string folder = (m_Folder / "vrsplash_Data").string();
    const std::string complaint =
        ComposeFolderFromDescription(SplitStereoDescription() + "splash-screen\nvsync 1\n", folder);
    ASSERT_TRUE(complaint.empty()) << complaint;

    const std::string early = (m_Folder / "vrsplash5.png").string();
    const std::string log = Play(early, "vrsplash5", {"-datafolder", folder}, 0, 5);
    RGBImage image;
    ASSERT_TRUE(ReadPNG(early, image)) << log;
    // The quad's outline in one half: z = 2, a vertical field of view of 60
    // degrees, the half's aspect 160 / 240.
    const double halfHeight = 2.0 * std::tan(30.0 * 3.14159265358979323846 / 180.0);
    const double quadHalfWidth = 0.5 / (halfHeight * (kWidth / 2.0) / kHeight) * (kWidth / 4.0);
    const double quadHalfHeight = 0.25 / halfHeight * (kHeight / 2.0);
    for (int eye = 0; eye < 2; ++eye)
    {
        SCOPED_TRACE(eye == 0 ? "left eye" : "right eye");
        const double centreX = kWidth / 4.0 + eye * kWidth / 2.0, centreY = kHeight / 2.0;
        int white = 0, wrong = 0;
        std::string first;
        for (int y = 0; y < kHeight; ++y)
            for (int x = eye * kWidth / 2; x < (eye + 1) * kWidth / 2; ++x)
            {
                const uint8_t* p = image.At(x, y);
                const double dx = std::abs(x + 0.5 - centreX), dy = std::abs(y + 0.5 - centreY);
                if (dx < quadHalfWidth - 2 && dy < quadHalfHeight - 2)
                {
                    white += p[0] > 240 && p[1] > 240 && p[2] > 240;
                    continue;
                }
                if (dx < quadHalfWidth + 2 && dy < quadHalfHeight + 2)
                    continue;
                const bool grey = std::abs(p[0] - 77) <= 2 && std::abs(p[1] - 77) <= 2 && std::abs(p[2] - 77) <= 2;
                if (!grey && wrong++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        EXPECT_EQ(wrong, 0) << "first pixel off the splash background " << first;
        // The logo's face and bars cover about half of the quad.
        EXPECT_GT(white, int(quadHalfWidth * quadHalfHeight)) << "the logo on the quad";
    }

    const std::string later = (m_Folder / "vrsplash400.png").string();
    const std::string laterLog = Play(later, "vrsplash400", {"-datafolder", folder}, 0, 400);
    ASSERT_TRUE(ReadPNG(later, image)) << laterLog;
    SCOPED_TRACE("the first scene");
    ExpectEachEyeInItsHalf(image);
}

// A camera with MSAA renders into a multisampled intermediate target that
// the built-in copy shader brings to the screen: the same picture.
TEST_P(PlayerPictureTest, AnMSAACameraShowsTheSamePicture)
{
    const std::string folder = (m_Folder / "MSAA_Data").string();
    const std::string complaint = ComposeFolderFromDescription(PictureDescription(true), folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string png = (m_Folder / "msaa.png").string();
    const std::string log = Play(png, "msaa", {"-datafolder", folder});
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Unable to use Blit"), std::string::npos) << log;
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png;
    ExpectTheScenePicture(image);
}

// A scene with baked occlusion data naming the cube and the sphere as its
// static objects: the data loads with the scene (or, baked for another
// version, is discarded with the rebake message) and the picture stays the
// scene's, the camera culling by its frustum where the data gives no answer.
TEST_P(PlayerPictureTest, BakedOcclusionDataLoadsWithTheSceneAndOldDataIsDiscarded)
{
    const char kDiscarded[] =
        "Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.";
    const struct
    {
        const char* name;
        const char* version;
        bool discarded;
    } cases[] = {{"occlusion", "18", false}, {"occlusion17", "17", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = (m_Folder / (std::string(c.name) + "_Data")).string();
        const std::string complaint = ComposeFolderFromDescription(
            PictureDescription() + "occlusion-data cells 4 gates 20 version " + c.version + " static Cube Sphere\n",
            folder);
        ASSERT_TRUE(complaint.empty()) << complaint;
        const std::string png = (m_Folder / (std::string(c.name) + ".png")).string();
        const std::string log = Play(png, c.name, {"-datafolder", folder});
        ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
            << log;
        EXPECT_EQ(log.find(kDiscarded) != std::string::npos, c.discarded) << log;
        RGBImage image;
        ASSERT_TRUE(ReadPNG(png, image)) << png;
        ExpectTheScenePicture(image);
    }
    // Only renderers are static objects of the data.
    const std::string refused = ComposeFolderFromDescription(
        PictureDescription() + "occlusion-data static \"Main Camera\"\n", (m_Folder / "NoRenderer_Data").string());
    EXPECT_NE(refused.find("occlusion data: no renderer on 'Main Camera'"), std::string::npos) << refused;
}

TEST_P(PlayerPictureTest, TheSameSceneRenderedTwiceGivesIdenticalBytes)
{
    const RGBImage image = Screenshot("first.png");
    const RGBImage again = Screenshot("second.png");
    // A picture, not an empty frame: both the cube and the background show.
    int cube = 0, background = 0;
    for (size_t i = 0; i + 3 <= image.pixels.size(); i += 3)
    {
        cube += std::equal(kUnlitBytes, kUnlitBytes + 3, &image.pixels[i]);
        background += std::equal(kBackground, kBackground + 3, &image.pixels[i]);
    }
    EXPECT_GT(cube, 0);
    EXPECT_GT(background, 0);
    const std::string first = ReadFileBytes((m_Folder / "first.png").string());
    const std::string second = ReadFileBytes((m_Folder / "second.png").string());
    EXPECT_FALSE(first.empty());
    size_t differing = 0;
    for (size_t i = 0; i < std::min(image.pixels.size(), again.pixels.size()); ++i)
        differing += image.pixels[i] != again.pixels[i];
    EXPECT_TRUE(first == second) << "the two runs wrote different PNG files: " << image.width << "x" << image.height
                                 << " and " << again.width << "x" << again.height << ", " << differing
                                 << " bytes of the pixels differ";
}

namespace
{
// The program files of a binary cache folder by name, with their inodes: a
// file the player writes again is renamed over, so it gets a new one.
std::map<std::string, ino_t> CachedPrograms(const fs::path& folder)
{
    std::map<std::string, ino_t> programs;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    {
        struct stat info;
        const std::string name = entry.path().filename().string();
        if (name != "version" && lstat(entry.path().c_str(), &info) == 0)
            programs[name] = info.st_ino;
    }
    return programs;
}
} // namespace

// The second start links every program from the binary cache of the first
// (no file written again); damaged, short and foreign files are passed over
// without a word, and the programs they held are built and cached again.
TEST_P(PlayerPictureTest, ASecondStartReusesTheCachedProgramsAndDamagedOnesAreRebuilt)
{
    m_Environment = {"TMPDIR=" + (m_Folder / "tmp").string()};
    fs::create_directories(m_Folder / "tmp");
    const RGBImage first = Screenshot("first.png");
    ExpectTheScenePicture(first);
    const fs::path cache = m_Folder / "tmp" / "Sorvi" / "Picture" / "SorviShaderCache";
    const std::map<std::string, ino_t> written = CachedPrograms(cache);
    ASSERT_GE(written.size(), 3u) << cache;

    const std::string secondPng = (m_Folder / "second.png").string();
    const std::string cleanLog = Play(secondPng, "second");
    RGBImage second;
    ASSERT_TRUE(ReadPNG(secondPng, second)) << secondPng;
    EXPECT_TRUE(second.pixels == first.pixels);
    EXPECT_EQ(CachedPrograms(cache), written) << "a program was built again instead of loaded";

    // One file cut to 3 bytes, one with a format word no driver offers, one
    // with damaged bytes behind the driver's own format word.
    auto it = written.begin();
    const std::string cut = (it++)->first, foreign = (it++)->first, damaged = (it++)->first;
    fs::resize_file(cache / cut, 3);
    {
        std::fstream file(cache / foreign, std::ios::binary | std::ios::in | std::ios::out);
        file.write("\xEF\xBE\xAD\xDE", 4);
    }
    {
        std::fstream file(cache / damaged, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(std::streamoff(fs::file_size(cache / damaged) / 2));
        file.write("\x5A\xA5\x5A\xA5\x5A\xA5\x5A\xA5", 8);
    }
    const std::string png = (m_Folder / "third.png").string();
    const std::string log = Play(png, "third");
    // The fixture's scripts log complaints of their own: the run over the
    // damaged cache has exactly those of the run over the sound one.
    const auto complaints = [](const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);)
            for (const char* word : {"rror", "GLSL", "ailed", "hader", "rogram"})
                if (line.find(word) != std::string::npos)
                {
                    lines.push_back(line);
                    break;
                }
        return lines;
    };
    EXPECT_EQ(complaints(log), complaints(cleanLog)) << log;
    RGBImage third;
    ASSERT_TRUE(ReadPNG(png, third)) << png;
    EXPECT_TRUE(third.pixels == first.pixels) << "a rebuilt program draws differently";
    const std::map<std::string, ino_t> rebuilt = CachedPrograms(cache);
    ASSERT_EQ(rebuilt.size(), written.size());
    for (const auto& [name, inode] : written)
    {
        const bool replaced = name == cut || name == foreign || name == damaged;
        EXPECT_EQ(rebuilt.at(name) != inode, replaced) << name;
    }
    EXPECT_GT(fs::file_size(cache / cut), 4u);

    const RGBImage fourth = Screenshot("fourth.png");
    EXPECT_TRUE(fourth.pixels == first.pixels);
    EXPECT_EQ(CachedPrograms(cache), rebuilt) << "the rebuilt files are not reused";
}

// Batch mode with a graphics device renders its cameras in the frame's render
// phase without presenting: its screenshot is the picture of the same frame
// of the headless run. (Batch mode keeps off the window system, so only the
// headless device renders it at the screen's size.)
TEST_P(PlayerPictureTest, BatchModeRendersTheSamePicture)
{
    if (GetParam() == PictureOutput::kWindow)
        GTEST_SKIP() << "batch mode is compared with the headless run";
    const RGBImage shown = Screenshot("shown.png");
    const std::string png = (m_Folder / "batch.png").string();
    const std::string log = Play(png, "batch", {"-batchmode"});
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
        << log;
    RGBImage batch;
    ASSERT_TRUE(ReadPNG(png, batch)) << png;
    ExpectTheScenePicture(batch);
    EXPECT_TRUE(batch.pixels == shown.pixels) << "the batch-mode frame differs from the shown one";
}

// Headless (batch or not), the pixel buffer takes the screen's size as an
// earlier windowed run stored it (batch mode keeps it beyond the headless
// monitor's 1024 x 768): the screenshot is the whole frame, the background
// colour in every corner.
TEST_P(PlayerPictureTest, AHeadlessScreenshotIsTheWholeFrameAtTheStoredSize)
{
    if (GetParam() == PictureOutput::kWindow)
        GTEST_SKIP() << "the headless pixel buffer";
    // What a windowed run on a larger monitor leaves in the preferences, and
    // the size the screen and its picture then have. Shown, the window fits
    // the headless monitor; batch mode keeps the stored size, unless the
    // device's pixel buffers cannot be that wide (5000 is above the software
    // device's largest pixel buffer): then screen and picture take the
    // largest it has.
    struct Case
    {
        const char* name;
        bool batch;
        int storedWidth, storedHeight;
        int width, height; // -1: below the stored size
    };
    for (const Case& c : {Case{"batch", true, 1280, 800, 1280, 800}, Case{"shown", false, 1280, 800, 1024, 768},
                          Case{"wide", true, 5000, 300, -1, 300}})
    {
        SCOPED_TRACE(c.name);
        {
            ScopedEnvironment config("XDG_CONFIG_HOME", (m_Folder / "config").string());
            TestApplicationFolders services;
            services.companyAndProductName = [](String& company, String& product)
            {
                company = "Sorvi";
                product = "Picture";
                return true;
            };
            ScopedSeamInstall<ApplicationFolderInterface> install(ApplicationFolderSeam(), &services);
            PlayerPrefsSetInt("Screenmanager Resolution Width", c.storedWidth);
            PlayerPrefsSetInt("Screenmanager Resolution Height", c.storedHeight);
            PlayerPrefsSetInt("Screenmanager Is Fullscreen mode", 0);
        }
        const std::string png = (m_Folder / (std::string(c.name) + ".png")).string();
        Play(png, c.name, c.batch ? std::vector<std::string>{"-batchmode"} : std::vector<std::string>{}, 0, kFrame,
             false);
        RGBImage image;
        ASSERT_TRUE(ReadPNG(png, image));
        if (c.width == -1)
        {
            EXPECT_LT(image.width, c.storedWidth);
            EXPECT_GE(image.width, 1024);
        }
        else
            EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        for (const auto& [x, row] :
             {std::pair{0, 0}, {image.width - 1, 0}, {0, image.height - 1}, {image.width - 1, image.height - 1}})
        {
            const uint8_t* pixel = image.At(x, row);
            EXPECT_TRUE(std::equal(kBackground, kBackground + 3, pixel))
                << "(" << x << ", " << row << ") is " << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
        }
    }
}

// Small meshes of one material batched dynamically (transformed on the CPU
// into one chunk) give the picture of the same meshes drawn one by one.
TEST_P(PlayerPictureTest, DynamicallyBatchedCubesGiveTheUnbatchedPicture)
{
    std::vector<RGBImage> images;
    for (const bool batching : {true, false})
    {
        images.emplace_back();
        ASSERT_TRUE(
            PlayDescription(BatchedCubesDescription(batching), batching ? "batched" : "unbatched", images.back()));
    }
    const RGBImage& batched = images[0];
    const RGBImage& unbatched = images[1];
    ASSERT_EQ(batched.pixels.size(), unbatched.pixels.size());
    int orange = 0;
    size_t differing = 0;
    for (size_t i = 0; i + 3 <= batched.pixels.size(); i += 3)
    {
        orange += std::equal(kUnlitBytes, kUnlitBytes + 3, &unbatched.pixels[i]);
        differing += !std::equal(&batched.pixels[i], &batched.pixels[i] + 3, &unbatched.pixels[i]);
    }
    EXPECT_GT(orange, 3000) << "the three cubes show";
    EXPECT_EQ(differing, 0u) << "pixels that differ between the batched and the unbatched picture";
}

// A screenshot that cannot be written is logged as a failure and ends the
// run with an error that says why.
TEST_P(PlayerPictureTest, AScreenshotThatCannotBeWrittenIsLoggedAsAFailure)
{
    const std::string png = (m_Folder / "missing" / "frame.png").string();
    const std::string log = Play(png, "unwritable", {}, kScreenshotNotWrittenExit);
    EXPECT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " failed: cannot write " + png),
              std::string::npos)
        << log;
    EXPECT_NE(ReadFileBytes((m_Folder / "unwritable.out").string())
                  .find("SorviPlayer: the screenshot of frame " + std::to_string(kFrame) +
                        " was not written: cannot write " + png),
              std::string::npos);
    EXPECT_FALSE(fs::exists(png));
}

// The bundled sample as the build composes it: its camera (moved by its
// script) sees the unlit orange cube and the two lit objects on its
// background colour, and to the upper right the 2D fall: the ledge (x 2.5 to
// 5.5, y 1.5 to 2.5) and the crate above it.
// The sample's title: "Sorvi Sample" in white at (0, 2.5, 0), centred
// (anchor 4) and 0.01 units per font pixel, DejaVu Sans at 16 pixels: about
// 1.05 by 0.19 units. The camera starts at (0, 1, -10) with a 60-degree
// field of view and, by the screenshot (at most 20 fixed steps of 0.02 s),
// has turned by at most 12 degrees and moved at most 0.2 forward: the
// title's projection then lies in rows 147 to 156 (from the bottom) and its
// centre in columns 116 to 160, 22 columns wide. Its white pixels lie
// inside that and, beside the GUI's corner, nowhere else; the sky, the grey
// objects and the orange cube have none.
// The sample's OnGUI in the upper left corner (window pixels from the top):
// the button "Press" at (10, 10, 120, 30) and the label "Sorvi Sample" at
// (10, 45, 200, 20), their text white; y counts from the bottom.
bool InSampleGUI(int x, int y)
{
    const int top = kHeight - 1 - y;
    return x >= 10 && x < 210 && top >= 10 && top < 65;
}
bool InSampleButton(int x, int y)
{
    const int top = kHeight - 1 - y;
    return x >= 10 && x < 130 && top >= 10 && top < 40;
}

// The sample's sparks: 20 a second from (-3.5, 1.5, 1), up a cone of 25
// degrees at 1.5 units a second; by the screenshot (at most 0.4 s) they stay
// within this box around column 40 and above row 120 (columns move with the
// camera's turn).
bool InSampleSparks(int x, int y, int turn)
{
    return x >= 10 + turn && x < 70 + turn && y >= 118 && y < 165;
}

void ExpectTheSampleTitle(const RGBImage& image)
{
    int white = 0, outside = 0, left = kWidth, right = -1, button = 0, label = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
        {
            const uint8_t* pixel = image.At(x, row);
            const int y = kHeight - 1 - row;
            // The title's glyphs are smoothed at their small size: near
            // white is its text; elsewhere only pure white counts.
            const bool inTitle = y >= 147 && y <= 156 && x >= 100 && x <= 176;
            const uint8_t least = std::min({pixel[0], pixel[1], pixel[2]});
            if (least != 255 && !(inTitle && least >= 160 && !InSampleGUI(x, y)))
                continue;
            if (InSampleGUI(x, y))
            {
                ++(InSampleButton(x, y) ? button : label);
                continue;
            }
            // The video screen to the upper right shows the default white
            // texture until its first frame.
            if (y >= 165 && x >= 200)
                continue;
            ++(inTitle ? white : outside);
            if (inTitle)
                left = std::min(left, x), right = std::max(right, x);
        }
    EXPECT_GT(white, 10) << "the title's white text";
    EXPECT_EQ(outside, 0) << "white pixels away from the title";
    EXPECT_LE(right - left, 28) << "the title is about 22 columns wide";
    EXPECT_GT(button, 10) << "the GUI button's text inside its rect";
    EXPECT_GT(label, 10) << "the GUI label's text";
}

// The sample's hills (a terrain 40 x 6 x 40 at (-20, -3, 5) of one layer,
// heights 0.3 + 0.12 sin(12 u) cos(9 v)) are drawn with their splat layer's
// grass green (0.3, 0.62, 0.2), lit: around the projected centre of the far
// left patch (5 units square, centre (-17.5, 42.5) at height 6 h - 3) the
// pixels keep the layer's hue, and the sky starts above the hills' top.
template <class Sky> void ExpectTheSampleHills(const RGBImage& image, int turn, const Sky& sky)
{
    const double u = 2.5 / 40.0, v = 37.5 / 40.0;
    const double centreX = -17.5, centreZ = 42.5;
    const double centreY = 6.0 * (0.3 + 0.12 * std::sin(u * 12.0) * std::cos(v * 9.0)) - 3.0;
    const double halfHeight = std::tan(30.0 * 3.14159265358979323846 / 180.0);
    const double aspect = double(kWidth) / double(kHeight);
    const double ahead = centreZ + 10.0;
    const int px = int((centreX / ahead / (halfHeight * aspect) + 1.0) * 0.5 * kWidth) + turn;
    const int py = int(((centreY - 1.0) / ahead / halfHeight + 1.0) * 0.5 * kHeight);
    int grass = 0;
    for (int y = py - 2; y <= py + 2; ++y)
        for (int x = px - 2; x <= px + 2; ++x)
        {
            if (x < 0 || x >= kWidth || y < 0 || y >= kHeight)
                continue;
            const uint8_t* pixel = image.At(x, kHeight - 1 - y);
            const double g = pixel[1];
            grass += g > 60 && std::abs(pixel[0] / g - 0.3 / 0.62) < 0.12 && std::abs(pixel[2] / g - 0.2 / 0.62) < 0.12;
        }
    EXPECT_GE(grass, 20) << "the hills' grass around (" << px << ", " << py << ")";
    // The hills' highest point lies below the camera: straight above the
    // patch, from the horizon up, only sky.
    int skyAbove = 0;
    for (int y = kHeight / 2 + 2; y < kHeight / 2 + 20; ++y)
    {
        const uint8_t* pixel = image.At(px, kHeight - 1 - y);
        bool isSky = true;
        for (int c = 0; c < 3; ++c)
            isSky = isSky && std::abs(int(pixel[c]) - sky(px, y, c)) <= 2;
        skyAbove += isSky;
    }
    EXPECT_EQ(skyAbove, 18) << "sky above the hills at column " << px;
}

// The sample's trees: dark green capsules (0.12, 0.4, 0.16), lit, on the
// hills' near slopes, three each side of the objects; their hue sets them
// apart from the grass (0.3, 0.62, 0.2). Both groups show.
void ExpectTheSampleTrees(const RGBImage& image)
{
    int left = 0, right = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
        {
            const uint8_t* pixel = image.At(x, row);
            const double g = pixel[1];
            if (g > 30 && std::abs(pixel[0] / g - 0.12 / 0.4) < 0.08 && std::abs(pixel[2] / g - 0.16 / 0.4) < 0.08)
                ++(x < kWidth / 2 ? left : right);
        }
    EXPECT_GT(left, 60) << "the trees left of the objects";
    EXPECT_GT(right, 60) << "the trees right of the objects";
}

// The sample's caption: "Sorvi Player: overlay canvas" in yellow (1, 0.85,
// 0.2) on the overlay canvas, centred 14 pixels above the bottom edge (its
// descenders reach the last rows); no other pixel has its colour.
void ExpectTheSampleCaption(const RGBImage& image)
{
    int inside = 0, outside = 0, left = kWidth, right = -1;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
        {
            const uint8_t* pixel = image.At(x, row);
            const double r = pixel[0];
            if (r < 180 || std::abs(pixel[1] / r - 0.85) > 0.06 || pixel[2] > 110)
                continue;
            const int y = kHeight - 1 - row;
            if (y > 26)
            {
                ++outside;
                continue;
            }
            ++inside;
            left = std::min(left, x), right = std::max(right, x);
        }
    EXPECT_GT(inside, 80) << "the caption's glyphs";
    EXPECT_EQ(outside, 0) << "caption-coloured pixels away from the bottom edge";
    EXPECT_NEAR((left + right) / 2, kWidth / 2, 8) << left << " to " << right;
}

// The sample's sky: along each pixel's view ray d, mix(ground, zenith,
// d.y * 0.5 + 0.5) of the sky shader, behind the three objects (the camera at
// (0, 1, -10) looks along +z with a 60-degree field of view). The rows above
// and below the objects and the columns beside them are all sky (±2), apart
// from the pixels next to an object's edge.
TEST_P(PlayerPictureTest, TheSampleGameDrawsItsObjectsUnderItsSky)
{
    const std::string built = BuiltProgramPath("Player/SorviPlayer_Data");
    ASSERT_TRUE(fs::exists(built)) << built;
    // The sample composed again with its own scripts, each frame advancing the
    // game by at most one fixed step: however slowly the first frames run, the
    // camera has turned by at most 20 steps' worth at the screenshot.
    const std::string sample = (m_Folder / "Sample_Data").string();
    const std::string complaint = ComposeFolderFromDescription(
        ReadFileBytes(SORVI_SAMPLE_GAME) + "\nassembly " + built + "/Managed/SorviEngine.dll\nassembly " + built +
            "/Managed/Assembly-CSharp.dll\nmaximum-timestep 0.02\n",
        sample);
    // The composer has no built-in resources: the sky's render settings ask
    // for the spot cookie in vain, as when the build composes the sample.
    std::istringstream said(complaint);
    for (std::string line; std::getline(said, line);)
    {
        ASSERT_TRUE(line.find_first_not_of(' ') == std::string::npos || line.rfind("(Filename:", 0) == 0 ||
                    line == "The resource Soft.psd could not be loaded from the resource file!")
            << complaint;
    }
    const std::string png = (m_Folder / "sample.png").string();
    const std::string log = Play(png, "sample", {"-datafolder", sample});
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame) + " written to " + png), std::string::npos)
        << log;
    // An interactive player on a machine of several processors draws through
    // the threaded client.
    if (std::thread::hardware_concurrency() > 1)
    {
        EXPECT_NE(log.find("GfxDevice: creating device client; threaded=1"), std::string::npos) << log;
    }
    RGBImage image;
    ASSERT_TRUE(ReadPNG(png, image)) << png;
    const double halfHeight = std::tan(30.0 * 3.14159265358979323846 / 180.0);
    const double aspect = double(kWidth) / double(kHeight);
    auto sky = [&](int x, int y, int channel)
    {
        const double dx = ((x + 0.5) / kWidth * 2 - 1) * halfHeight * aspect;
        const double dy = ((y + 0.5) / kHeight * 2 - 1) * halfHeight;
        const double t = dy / std::sqrt(dx * dx + dy * dy + 1.0) * 0.5 + 0.5;
        const double value = kSkyGroundColor[channel] + (kSkyZenithColor[channel] - kSkyGroundColor[channel]) * t;
        return int(std::lround(value * 255.0));
    };
    const uint8_t orange[3] = {255, 128, 51};
    // The script turns the camera by the game time of the frames before the
    // screenshot, which depends on how long the first ones took: the objects'
    // columns are found from the cube's left edge (its fully covered pixels start
    // near x 53 at the sample's pace; the blended edge lies before them). The
    // orange walker stands in front of the cube's lower half: the edge is
    // looked for in the rows above it (y 96 to 108), which the cube covers
    // however far it has bobbed in the 0.4 s before the screenshot.
    int cubeLeft = kWidth;
    for (int y = 96; y <= 108; ++y)
        for (int x = 0; x < cubeLeft; ++x)
            if (std::equal(orange, orange + 3, image.At(x, kHeight - 1 - y)))
                cubeLeft = x;
    const int turn = cubeLeft - 53;
    int cube = 0, skyPixels = 0, other = 0, wrongSky = 0, ground = 0, ledge = 0, crate = 0, walker = 0;
    std::string firstWrong;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
        {
            const int y = kHeight - 1 - row;
            const uint8_t* pixel = image.At(x, row);
            bool isSky = true;
            for (int c = 0; c < 3; ++c)
                isSky = isSky && std::abs(int(pixel[c]) - sky(x, y, c)) <= 2;
            const bool isCube = std::equal(orange, orange + 3, pixel);
            cube += isCube;
            // The walker, still near its start on the ground's left, below
            // and left of the cube.
            walker += isCube && y < 96 && x < cubeLeft;
            skyPixels += isSky;
            other += !isCube && !isSky;
            // The ground's front face and top (10 wide, its top 2 below the
            // camera, from 7 to 17 ahead) cover these rows in the middle.
            if (!isSky && y >= 35 && y < 90 && x >= 100 + turn && x < 220 + turn)
                ++ground;
            // The 2D fall, to the upper right: the ledge, and the crate
            // above it (falling or at rest).
            const bool fall = x >= 170 + turn && y >= 120;
            ledge += fall && y < 158 && !isSky;
            crate += fall && y >= 160 && !isSky;
            // Only sky above the objects and the ball falling from 3 up, and
            // beside the objects above the hills (whose tops stay below the
            // camera, so below the horizon at row 120).
            const bool clear = (y >= 175 || (y >= 122 && y < 135 && (x < cubeLeft - 3 || x >= cubeLeft + 140))) &&
                               !fall && !InSampleGUI(x, y) && !InSampleSparks(x, y, turn);
            if (clear && !isSky && wrongSky++ == 0)
                firstWrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(pixel[0]) +
                             " " + std::to_string(pixel[1]) + " " + std::to_string(pixel[2]) + ", the sky there " +
                             std::to_string(sky(x, y, 0)) + " " + std::to_string(sky(x, y, 1)) + " " +
                             std::to_string(sky(x, y, 2));
        }
    EXPECT_GT(cube, 100);
    EXPECT_GT(skyPixels, kWidth * kHeight / 2);
    EXPECT_GT(other, 100) << "the lit sphere and capsule";
    EXPECT_GT(ground, 120 * 55 * 3 / 4) << "the ground under the falling ball";
    EXPECT_GT(ledge, 300) << "the ledge";
    EXPECT_GT(crate, 100) << "the crate";
    EXPECT_GT(walker, 100) << "the walker";
    EXPECT_EQ(wrongSky, 0) << "first pixel that is not sky (from the bottom-left corner): " << firstWrong;
    ExpectTheSampleTitle(image);
    ExpectTheSampleHills(image, turn, sky);
    ExpectTheSampleTrees(image);
    ExpectTheSampleCaption(image);
    // The sparks (1, 0.55, 0.1) times their start colour (between white and
    // (1, 0.5, 0.5)) rising from (-3.5, 1.5, 1), in their box left of the cube.
    int sparks = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (InSampleSparks(x, y, turn))
            {
                const uint8_t* pixel = image.At(x, kHeight - 1 - y);
                sparks += pixel[0] > 230 && pixel[1] > 60 && pixel[1] < 150 && pixel[2] < 40;
            }
    EXPECT_GT(sparks, 0) << "the sample's sparks";
}

// A script's screenshot at super-size 2 (its camera without MSAA): the cameras
// render once per quarter-pixel offset and the interleaved file is the frame
// rendered at twice the screen's size, within 2 per channel everywhere.
TEST_P(PlayerPictureTest, AScriptsSuperSizedScreenshotIsTheFrameRenderedAtTwiceTheSize)
{
    const std::string shooter = BuiltProgramPath("Player/SuperSizeShot/Assembly-CSharp.dll");
    ASSERT_TRUE(fs::exists(shooter)) << shooter;
    std::string description = PictureDescription();
    const std::string camera = " components Camera\n";
    ASSERT_NE(description.find(camera), std::string::npos);
    description.replace(description.find(camera), camera.size(), " script SuperSizeShot" + camera);
    description.insert(description.find('\n') + 1,
                       "assembly " + BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " + shooter + "\n");
    const std::string shot = (m_Folder / "super-sampled.png").string();
    m_Environment.push_back("SORVI_SUPER_SIZE_SHOT=" + shot);
    RGBImage plain;
    std::string log;
    ASSERT_TRUE(PlayDescription(description, "super-size", plain, &log));
    EXPECT_NE(log.find("Super-size screenshot requested"), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to"), std::string::npos) << log;
    RGBImage super;
    ASSERT_TRUE(ReadPNG(shot, super)) << shot;
    ASSERT_EQ(super.width, 2 * kWidth);
    ASSERT_EQ(super.height, 2 * kHeight);

    // A fresh preference store: the first run kept its screen size there.
    m_Environment.pop_back();
    fs::remove_all(m_Folder / "config");
    fs::create_directories(m_Folder / "config");
    m_Width = 2 * kWidth;
    m_Height = 2 * kHeight;
    RGBImage doubled;
    ASSERT_TRUE(PlayDescription(description, "doubled", doubled));
    ASSERT_EQ(doubled.width, super.width);
    ASSERT_EQ(doubled.height, super.height);
    // The samples are the same points of the scene; only a pixel whose centre
    // lies on an outline (within the rasteriser's sub-pixel snapping, which
    // differs between the two sizes) may fall on the other side of it.
    int wrong = 0, wrongOnEdges = 0;
    std::string first;
    for (int row = 0; row < super.height; ++row)
        for (int x = 0; x < super.width; ++x)
            if (LargestChannelDifference(super.At(x, row), doubled.At(x, row)) > 2)
            {
                if (OnAnEdge(doubled, x, row))
                    ++wrongOnEdges;
                else if (wrong++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(row) + ")";
            }
    EXPECT_EQ(wrong, 0) << "first at " << first;
    EXPECT_LE(wrongOnEdges, 8);
}

// What the screen of the display shows, as an RGB image (rows top first).
bool GrabScreen(const std::string& display, RGBImage& image)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    const Window root = DefaultRootWindow(connection);
    XWindowAttributes attributes{};
    XGetWindowAttributes(connection, root, &attributes);
    XImage* grabbed =
        XGetImage(connection, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (grabbed != nullptr)
    {
        image.width = attributes.width;
        image.height = attributes.height;
        image.pixels.resize(size_t(image.width) * size_t(image.height) * 3);
        for (int row = 0; row < image.height; ++row)
            for (int x = 0; x < image.width; ++x)
            {
                const unsigned long pixel = XGetPixel(grabbed, x, row);
                uint8_t* out = &image.pixels[(size_t(row) * size_t(image.width) + size_t(x)) * 3];
                out[0] = uint8_t((pixel & grabbed->red_mask) >> __builtin_ctzl(grabbed->red_mask));
                out[1] = uint8_t((pixel & grabbed->green_mask) >> __builtin_ctzl(grabbed->green_mask));
                out[2] = uint8_t((pixel & grabbed->blue_mask) >> __builtin_ctzl(grabbed->blue_mask));
            }
        XDestroyImage(grabbed);
    }
    XCloseDisplay(connection);
    return grabbed != nullptr;
}

// A full-screen mode below the desktop's size renders into the downscale
// pair, which the frame's screenshot reads, and is scaled into the window as
// it is presented: the private Xvfb's whole 640 x 480 screen shows the
// 320 x 240 frame at twice its size (each pixel within the range of the
// frame's pixels around its source, as the linear scaling blends them).
TEST_P(PlayerPictureTest, AFullScreenModeBelowTheDesktopSizeIsScaledIntoTheWindow)
{
    m_Fullscreen = true;
    RGBImage screen;
    if (GetParam() == PictureOutput::kWindow)
        m_WhileRunning = [&] { EXPECT_TRUE(GrabScreen(m_Xvfb->Display(), screen)); };
    const RGBImage frame = Screenshot("fullscreen.png");
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    ExpectTheScenePicture(frame);
    // The headless drawable shows nothing one could look at.
    if (GetParam() == PictureOutput::kHeadless)
        return;
    ASSERT_EQ(screen.width, 2 * kWidth);
    ASSERT_EQ(screen.height, 2 * kHeight);
    int wrong = 0;
    std::string first;
    for (int row = 0; row < screen.height; ++row)
        for (int x = 0; x < screen.width; ++x)
        {
            const uint8_t* shown = screen.At(x, row);
            bool inside = true;
            for (int c = 0; c < 3; ++c)
            {
                int low = 255, high = 0;
                for (int sy = std::max(0, (row - 1) / 2); sy <= std::min(kHeight - 1, (row + 1) / 2); ++sy)
                    for (int sx = std::max(0, (x - 1) / 2); sx <= std::min(kWidth - 1, (x + 1) / 2); ++sx)
                    {
                        low = std::min(low, int(frame.At(sx, sy)[c]));
                        high = std::max(high, int(frame.At(sx, sy)[c]));
                    }
                inside = inside && shown[c] + 2 >= low && shown[c] <= high + 2;
            }
            if (!inside && wrong++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(row) + ")";
        }
    EXPECT_EQ(wrong, 0) << "first at " << first;
}

INSTANTIATE_TEST_SUITE_P(OpenGL, PlayerPictureTest, ::testing::Values(PictureOutput::kWindow, PictureOutput::kHeadless),
                         [](const ::testing::TestParamInfo<PictureOutput>& info)
                         { return info.param == PictureOutput::kWindow ? "Window" : "Headless"; });
} // namespace

namespace
{
// The option is checked before the player starts: no data folder is needed.
TEST(PlayerScreenshotOptionTest, AnIncompleteOptionEndsThePlayerWithItsUsage)
{
    for (const char* arguments :
         {"-screenshot", "-screenshot 3", "-screenshot 0 out.png", "-screenshot x out.png", "-screenshot 2.5 out.png"})
    {
        const std::string output = (fs::temp_directory_path() / ("sorvi-option-" + std::to_string(getpid()))).string();
        const std::string command = BuiltProgramPath("Player/SorviPlayer") + " " + arguments + " > " + output + " 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << arguments;
        EXPECT_EQ(ReadFileBytes(output), "SorviPlayer: -screenshot takes a frame number (1 or more) and a PNG path\n")
            << arguments;
        fs::remove(output);
    }
}

// Batch mode without graphics renders no frames: the screenshot is refused
// by name, and the sample still plays to its own quit.
TEST(PlayerScreenshotOptionTest, BatchModeWithoutGraphicsLogsThatItRendersNoFrames)
{
    const fs::path folder = fs::temp_directory_path() / ("sorvi-batch-shot-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string log = (folder / "player.log").string();
    const std::string png = (folder / "frame.png").string();
    const std::string command = "XDG_CONFIG_HOME=" + (folder / "config").string() + " timeout -k 10 60 " +
                                BuiltProgramPath("Player/SorviPlayer") + " -batchmode -nographics -datafolder " +
                                BuiltProgramPath("Player/SorviPlayer_Data") + " -logfile " + log + " -screenshot 2 " +
                                png;
    const std::string output = (folder / "player.out").string();
    const int status = std::system((command + " > " + output + " 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kScreenshotNotWrittenExit) << command;
    const std::string text = ReadFileBytes(log);
    EXPECT_NE(text.find("Screenshot of frame 2 failed: batch mode renders no frames"), std::string::npos) << text;
    EXPECT_NE(text.find("Sample: quitting after"), std::string::npos) << text;
    EXPECT_NE(ReadFileBytes(output).find(
                  "SorviPlayer: the screenshot of frame 2 was not written: batch mode renders no frames"),
              std::string::npos)
        << ReadFileBytes(output);
    EXPECT_FALSE(fs::exists(png));
    fs::remove_all(folder);
}

// After a single-mode scene load, before the new scene's scripts start, the
// player releases the temporary render textures nobody holds and collects
// the scripts' garbage: a script of the first scene drops a large array and
// a temporary texture, and the second scene's instance finds both gone.
TEST(PlayerLevelLoadTest, ASceneLoadReleasesUnusedTemporaryTexturesAndCollectsGarbage)
{
    const std::string probe = BuiltProgramPath("Player/LevelLoadProbe/Assembly-CSharp.dll");
    ASSERT_TRUE(fs::exists(probe)) << probe;
    TemporaryFolder scratch("sorvi-level-load");
    ASSERT_FALSE(scratch.Path().empty());
    const std::string description = "product LevelLoad\nassembly " + BuiltProgramPath("Managed/SorviEngine.dll") +
                                    "\nassembly " + probe +
                                    "\n"
                                    "scene Assets/Scenes/First.sorvi\n"
                                    "object First script LevelLoadProbe\n"
                                    "scene Assets/Scenes/Second.sorvi\n"
                                    "object Second script LevelLoadProbe\n";
    const std::string folder = scratch / "LevelLoad_Data";
    const std::string complaint = ComposeFolderFromDescription(description, folder);
    ASSERT_TRUE(complaint.empty()) << complaint;
    const std::string log =
        RunPlayerInBatchMode(BuiltProgramPath("Player/SorviPlayer"), "-datafolder '" + folder + "'");
    EXPECT_NE(log.find("Level load probe: before the load, texture destroyed False"), std::string::npos) << log;
    EXPECT_NE(log.find("Level load probe: garbage collected True, texture destroyed True"), std::string::npos) << log;
}

// The composed sample carries the built-in resource file: the resources the
// engine asks for at start (the soft texture, the error shader) load from it.
TEST(PlayerBuiltinResourcesTest, TheComposedSampleStartsWithoutAMissingBuiltinResource)
{
    const fs::path folder = fs::temp_directory_path() / ("sorvi-builtins-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string log = (folder / "player.log").string();
    const std::string command = "XDG_CONFIG_HOME=" + (folder / "config").string() + " timeout -k 10 60 " +
                                BuiltProgramPath("Player/SorviPlayer") + " -batchmode -nographics -datafolder " +
                                BuiltProgramPath("Player/SorviPlayer_Data") + " -logfile " + log + " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    const std::string text = ReadFileBytes(log);
    EXPECT_NE(text.find("Sample: quitting after"), std::string::npos) << text;
    EXPECT_EQ(text.find("could not be loaded from the resource file"), std::string::npos) << text;
    fs::remove_all(folder);
}
} // namespace
