// A composed game with an overlay canvas: the player, as its start-up
// assembles it, draws the quad a script hands a canvas renderer over the
// camera's picture.
#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"

namespace PlayerPictures
{
namespace
{
class CanvasPictureTest : public PlayerPictureTest
{
};

// The game's assemblies, scene and camera, then the canvas objects given.
std::string CanvasDescription(const std::string& canvasObjects, const std::string& assembly = "CanvasQuad",
                              const std::string& cameraScript = "")
{
    return "product Picture\n"
           "assembly " +
           BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " +
           BuiltProgramPath(("Player/" + assembly + "/Assembly-CSharp.dll").c_str()) +
           "\n"
           "scene Assets/Scenes/Canvas.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0" +
           (cameraScript.empty() ? "" : " script " + cameraScript) + " components Camera\n" + canvasObjects;
}

// Counts the pixels inside the 200 x 100 rectangle at the centre that are not
// quad and those outside it that are not the camera's clear colour; the
// rectangle's one-pixel edge is not judged.
void CheckCentredQuad(const RGBImage& image, const uint8_t quad[3])
{
    ASSERT_EQ(kWidth, image.width);
    ASSERT_EQ(kHeight, image.height);
    const int left = kWidth / 2 - 100, right = kWidth / 2 + 100;
    const int top = kHeight / 2 - 50, bottom = kHeight / 2 + 50;
    int wrongInside = 0, wrongOutside = 0;
    std::string first;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
        {
            const bool inside = x >= left + 1 && x < right - 1 && row >= top + 1 && row < bottom - 1;
            const bool outside = x < left - 1 || x >= right + 1 || row < top - 1 || row >= bottom + 1;
            if (!inside && !outside)
                continue;
            const uint8_t* expected = inside ? quad : kBackground;
            const uint8_t* pixel = image.At(x, row);
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same && std::abs(int(pixel[c]) - int(expected[c])) <= 2;
            if (same)
                continue;
            (inside ? wrongInside : wrongOutside) += 1;
            if (first.empty())
                first = std::to_string(x) + ", " + std::to_string(row) + ": " + std::to_string(pixel[0]) + " " +
                        std::to_string(pixel[1]) + " " + std::to_string(pixel[2]);
        }
    EXPECT_EQ(0, wrongInside) << first;
    EXPECT_EQ(0, wrongOutside) << first;
}

// The quad's colour (0, 0.5, 1) inside its 200 x 100 rectangle at the centre,
// the camera's clear colour around it.
TEST_P(CanvasPictureTest, AnOverlayCanvasDrawsItsRenderersQuadOverTheCamera)
{
    RGBImage image;
    std::string log;
    ASSERT_TRUE(PlayDescription(CanvasDescription("object Canvas canvas-mode 0 components Canvas\n"
                                                  "object Quad parent Canvas script CanvasQuad components "
                                                  "CanvasRenderer\n"),
                                "canvas", image, &log));
    EXPECT_NE(log.find("Canvas quad set for"), std::string::npos) << log;
    EXPECT_NE(log.find("Canvas settings: mode 0, root True, grid True, smallest scale True"), std::string::npos) << log;
    const uint8_t quad[3] = {0, 128, 255};
    CheckCentredQuad(image, quad);
}

// A canvas that its camera draws 10 units before it, fitted so that a canvas
// unit is a pixel; the quad's group halves its alpha, so the quad is blended
// half over the clear colour.
TEST_P(CanvasPictureTest, ACameraCanvasIsDrawnByItsCameraWithItsGroupsAlpha)
{
    const std::string description = CanvasDescription(
        "object Canvas canvas-mode 1 canvas-camera \"Main Camera\" plane-distance 10 components Canvas\n"
        "object Quad parent Canvas script CanvasQuad group-alpha 0.5 components CanvasRenderer CanvasGroup\n");
    RGBImage image;
    std::string log;
    ASSERT_TRUE(PlayDescription(description, "camera-canvas", image, &log));
    EXPECT_NE(log.find("Canvas settings: mode 1, root True"), std::string::npos) << log;
    uint8_t quad[3];
    const uint8_t full[3] = {0, 128, 255};
    for (int c = 0; c < 3; ++c)
        quad[c] = uint8_t((int(full[c]) + int(kBackground[c]) + 1) / 2);
    CheckCentredQuad(image, quad);
}

// The canvas is tied to a camera the frame never renders: the quad appears
// only because the main camera's script renders that camera itself, and that
// render draws the canvases it shows.
TEST_P(CanvasPictureTest, ACameraRenderedByAScriptDrawsItsCanvas)
{
    const std::string description = CanvasDescription(
        "object \"Manual Camera\" position 0 0 -4 clear 4 msaa 0 components Camera\n"
        "object Canvas canvas-mode 1 canvas-camera \"Manual Camera\" plane-distance 10 components Canvas\n"
        "object Quad parent Canvas script CanvasQuad components CanvasRenderer\n",
        "ManualCanvasCamera", "ManualCanvasCamera");
    RGBImage image;
    std::string log;
    ASSERT_TRUE(PlayDescription(description, "manual-camera-canvas", image, &log));
    EXPECT_NE(log.find("Manual camera rendered"), std::string::npos) << log;
    const uint8_t quad[3] = {0, 128, 255};
    CheckCentredQuad(image, quad);
}

INSTANTIATE_TEST_SUITE_P(OpenGL, CanvasPictureTest, ::testing::Values(PictureOutput::kHeadless),
                         [](const ::testing::TestParamInfo<PictureOutput>&) { return "Headless"; });
} // namespace
} // namespace PlayerPictures
