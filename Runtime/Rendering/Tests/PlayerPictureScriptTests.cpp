// Scripts that draw in the player's picture: a script render pipeline, and
// immediate-mode and mesh drawing into render textures.
#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"

using namespace PlayerPictures;

namespace
{
// A script pipeline that culls, sets the camera up, clears and draws the
// "Always" passes gives the forward loop's picture of one cube, byte for
// byte, and so does one that clears and draws the cube through one command
// buffer, through a temporary render texture blitted onto the camera's
// target, or as the cube's renderer; a pipeline that throws leaves the frame
// to the built-in loop.
TEST_P(PlayerPictureTest, AScriptPipelineDrawsTheForwardLoopsPicture)
{
    const std::string pipeline = BuiltProgramPath("Player/ScriptPipeline/Assembly-CSharp.dll");
    ASSERT_TRUE(fs::exists(pipeline)) << pipeline;
    std::vector<RGBImage> images;
    for (const char* script :
         {"", "ScriptPipeline", "ThrowingPipeline", "BufferPipeline", "BlitPipeline", "RendererPipeline"})
    {
        const std::string name = script[0] != '\0' ? script : "Forward";
        const std::string description =
            "product Picture\n"
            "assembly " +
            BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " + pipeline +
            "\n"
            "shader \"Sample/Unlit Color\" unlit\n"
            "material Orange \"Sample/Unlit Color\" color 0.8 0.4 0.2 1\n"
            "scene Assets/Scenes/Pipeline.sorvi\n"
            "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 " +
            (script[0] != '\0' ? std::string("script ") + script + " " : std::string()) +
            "components Camera\n"
            "object Cube position 0.3 -0.2 0 rotation 25 35 0 mesh Cube material Orange components MeshFilter "
            "MeshRenderer\n";
        images.emplace_back();
        std::string log;
        ASSERT_TRUE(PlayDescription(description, name, images.back(), &log));
        if (name == "ScriptPipeline")
        {
            // The loop and cull kept past their frame's hand-off are refused.
            EXPECT_NE(log.find("Pipeline: a kept render loop is refused"), std::string::npos) << log;
            EXPECT_NE(log.find("GetLightIndicesCount: the CullResults does not come from a cull of the render loop "
                               "being rendered"),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find("Pipeline: a kept cull counts 0 light indices"), std::string::npos) << log;
        }
    }
    int orange = 0;
    for (size_t i = 0; i + 3 <= images[0].pixels.size(); i += 3)
        orange += std::equal(kUnlitBytes, kUnlitBytes + 3, &images[0].pixels[i]);
    EXPECT_GT(orange, 1000) << "the cube shows";
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < images[0].pixels.size() && i < images[1].pixels.size(); ++i)
        if (images[0].pixels[i] != images[1].pixels[i] && differing++ == 0)
            first = i;
    EXPECT_TRUE(images[1].pixels == images[0].pixels)
        << "the pipeline's picture differs from the forward loop's in " << differing << " bytes, first at " << first / 3
        << ": " << int(images[1].pixels[first]) << " instead of " << int(images[0].pixels[first]);
    EXPECT_TRUE(images[2].pixels == images[0].pixels) << "the fallback picture differs from the forward loop's";
    differing = 0;
    for (size_t i = 0; i < images[0].pixels.size() && i < images[3].pixels.size(); ++i)
        if (images[0].pixels[i] != images[3].pixels[i] && differing++ == 0)
            first = i;
    // The command buffers: a mesh drawn, a mesh drawn into a temporary
    // render texture blitted onto the camera's target, a renderer drawn.
    for (size_t picture = 3; picture < images.size(); ++picture)
    {
        SCOPED_TRACE(picture);
        differing = 0;
        for (size_t i = 0; i < images[0].pixels.size() && i < images[picture].pixels.size(); ++i)
            if (images[0].pixels[i] != images[picture].pixels[i] && differing++ == 0)
                first = i;
        EXPECT_TRUE(images[picture].pixels == images[0].pixels)
            << "the command buffer's picture differs from the forward loop's in " << differing << " bytes, first at "
            << first / 3 << ": " << int(images[picture].pixels[first]) << " instead of "
            << int(images[0].pixels[first]);
    }
}

// The script-drawing pictures: a script on the camera draws into a 64 x 64
// render texture after the camera has rendered, logs the texels it reads back
// (rows from the bottom, "rrggbbaa" words) and blits the texture over the
// screen.
class ScriptDrawingRun
{
public:
    static constexpr int kSize = 64;

    // The read-back texels of the script's log lines; empty when a row is
    // missing or malformed.
    static std::vector<std::array<int, 4>> Texels(const std::string& log, const std::string& tag)
    {
        std::vector<std::array<int, 4>> texels(kSize * kSize);
        for (int y = 0; y < kSize; ++y)
        {
            const std::string head = tag + " row " + std::to_string(y) + ":";
            const size_t at = log.find(head);
            if (at == std::string::npos)
                return {};
            std::istringstream words(log.substr(at + head.size(), size_t(kSize) * 9));
            for (int x = 0; x < kSize; ++x)
            {
                std::string word;
                words >> word;
                if (word.size() != 8)
                    return {};
                for (int c = 0; c < 4; ++c)
                    texels[y * kSize + x][c] = std::stoi(word.substr(size_t(c) * 2, 2), nullptr, 16);
            }
        }
        return texels;
    }

    static std::string Description(const std::string& script)
    {
        return "product Picture\n"
               "assembly " +
               BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " +
               BuiltProgramPath("Player/ScriptDrawing/Assembly-CSharp.dll") +
               "\n"
               "scene Assets/Scenes/Drawing.sorvi\n"
               "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 script " +
               script + " components Camera\n";
    }
};

// Counts the texels that differ from the expected colour by more than one
// step in a channel, and says where the first one is.
template <class Expected>
int CountWrongTexels(const std::vector<std::array<int, 4>>& texels, Expected expected, std::string& first)
{
    int wrong = 0;
    for (int y = 0; y < ScriptDrawingRun::kSize; ++y)
        for (int x = 0; x < ScriptDrawingRun::kSize; ++x)
        {
            std::array<int, 4> want;
            if (!expected(x, y, want))
                continue;
            const std::array<int, 4>& got = texels[y * ScriptDrawingRun::kSize + x];
            bool same = true;
            for (int c = 0; c < 4; ++c)
                same = same && std::abs(got[c] - want[c]) <= 1;
            if (!same && wrong++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(got[0]) + " " +
                        std::to_string(got[1]) + " " + std::to_string(got[2]) + " " + std::to_string(got[3]);
        }
    return wrong;
}

// A GL.QUADS square (0.25 to 0.75 under GL.LoadOrtho) drawn white on a dark
// blue clear covers exactly the texels of the analytic square; the texels
// within one texel of its edges are excepted. The blit shows it on the screen.
TEST_P(PlayerPictureTest, AScriptsImmediateModeSquareFillsItsRenderTexture)
{
    RGBImage image;
    std::string log;
    ASSERT_TRUE(PlayDescription(ScriptDrawingRun::Description("QuadSquare"), "square", image, &log));
    const std::vector<std::array<int, 4>> texels = ScriptDrawingRun::Texels(log, "QuadSquare");
    ASSERT_FALSE(texels.empty()) << log;
    int inside = 0, outside = 0;
    std::string first;
    const int wrong = CountWrongTexels(
        texels,
        [&](int x, int y, std::array<int, 4>& want)
        {
            // The square's signed distance from the texel centre, in texels.
            const double lo = 0.25 * ScriptDrawingRun::kSize, hi = 0.75 * ScriptDrawingRun::kSize;
            const double cx = x + 0.5, cy = y + 0.5;
            const double d = std::min({cx - lo, hi - cx, cy - lo, hi - cy});
            if (std::abs(d) <= 1.0)
                return false;
            (d > 0 ? inside : outside) += 1;
            want = d > 0 ? std::array<int, 4>{255, 255, 255, 255} : std::array<int, 4>{0, 0, 128, 255};
            return true;
        },
        first);
    EXPECT_GT(inside, 800);
    EXPECT_GT(outside, 2000);
    EXPECT_EQ(wrong, 0) << "first wrong texel (from the bottom-left corner): " << first;
    // The render texture's colour buffer is its GL texture, its depth buffer a
    // GL object of its own; the screen's colour buffer is the default
    // framebuffer's, which has none.
    const size_t at = log.find("QuadSquare buffers: colour ");
    ASSERT_NE(at, std::string::npos) << log;
    std::istringstream words(log.substr(at + 19));
    std::string colourWord, textureWord, depthWord, screenWord;
    long long colour = -1, texture = -2, depth = 0, screen = -1;
    words >> colourWord >> colour >> textureWord >> texture >> depthWord >> depth >> screenWord >> screen;
    EXPECT_GT(colour, 0);
    EXPECT_EQ(colour, texture);
    EXPECT_GT(depth, 0);
    EXPECT_EQ(screen, 0);
    // Stretched over the screen: white in the middle, the clear colour in a corner.
    const uint8_t* middle = image.At(kWidth / 2, kHeight / 2);
    const uint8_t* corner = image.At(4, 4);
    EXPECT_EQ(int(middle[0]) + middle[1] + middle[2], 3 * 255);
    EXPECT_EQ(int(corner[0]) + corner[1], 0);
    EXPECT_NEAR(corner[2], 128, 1);
}

// A 4 x 4 texture of 16 colours (SetPixels32, point filtered) on a mesh quad
// over the whole target (Graphics.DrawMeshNow) shows each texel's colour in
// its 16 x 16 block; the texels next to a block's edge are excepted.
TEST_P(PlayerPictureTest, AScriptsTexturedMeshQuadShowsItsTexelsInItsRenderTexture)
{
    RGBImage image;
    std::string log;
    ASSERT_TRUE(PlayDescription(ScriptDrawingRun::Description("TexturedQuad"), "textured", image, &log));
    const std::vector<std::array<int, 4>> texels = ScriptDrawingRun::Texels(log, "TexturedQuad");
    ASSERT_FALSE(texels.empty()) << log;
    std::string first;
    int checked = 0;
    const int wrong = CountWrongTexels(
        texels,
        [&](int x, int y, std::array<int, 4>& want)
        {
            if (x % 16 == 0 || x % 16 == 15 || y % 16 == 0 || y % 16 == 15)
                return false;
            const int u = x / 16, v = y / 16;
            want = {40 + 60 * u, 40 + 60 * v, 200 - 30 * (u + v), 255};
            ++checked;
            return true;
        },
        first);
    EXPECT_EQ(checked, 16 * 14 * 14);
    EXPECT_EQ(wrong, 0) << "first wrong texel (from the bottom-left corner): " << first;
    // The blit puts texel (0, 0) in the screen's bottom-left corner.
    const uint8_t* corner = image.At(4, kHeight - 5);
    EXPECT_NEAR(corner[0], 40, 1);
    EXPECT_NEAR(corner[1], 40, 1);
    EXPECT_NEAR(corner[2], 200, 1);
}
} // namespace
