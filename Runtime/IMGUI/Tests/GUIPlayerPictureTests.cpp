// The GUI as the player draws it: a script's labels on a composed game's
// camera, their text through the clip-text material.
#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"

namespace PlayerPictures
{
namespace
{
class GUIPictureTest : public PlayerPictureTest
{
};

// The label's glyphs: pixels far brighter than the camera's clear colour.
bool IsText(const uint8_t* pixel)
{
    return pixel[0] > 160 && pixel[1] > 160 && pixel[2] > 160;
}

// Inside the group (window pixels from the top: x 20 to 60, y 20 to 80) the
// label's text shows and stops at the group's right edge; the same text
// unclipped runs well past the group's width; the button draws the built-in
// skin's background.
TEST_P(GUIPictureTest, ALabelInAGroupIsCutAtTheGroupsEdgeAndTheSkinsButtonDraws)
{
    const std::string description = "product Picture\n"
                                    "assembly " +
                                    BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " +
                                    BuiltProgramPath("Player/GUIClipProbe/Assembly-CSharp.dll") +
                                    "\n"
                                    "scene Assets/Scenes/GUI.sorvi\n"
                                    "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 script GUIClipProbe "
                                    "components Camera\n";
    RGBImage image;
    std::string log;
    ASSERT_TRUE(PlayDescription(description, "gui", image, &log));
    ASSERT_EQ(kWidth, image.width);
    ASSERT_EQ(kHeight, image.height);
    int inGroup = 0, besideGroup = 0, freeRight = -1, elsewhere = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
        {
            if (!IsText(image.At(x, row)))
                continue;
            if (row >= 20 && row < 80)
                ++(x >= 20 && x < 60 ? inGroup : besideGroup);
            else if (row >= 120 && row < 150 && x >= 100)
                freeRight = std::max(freeRight, x);
            else
                ++elsewhere;
        }
    EXPECT_GT(inGroup, 20) << "the clipped label's text inside the group";
    EXPECT_EQ(besideGroup, 0) << "the clipped label's text past the group's edge";
    EXPECT_GT(freeRight, 100 + 80) << "the free label's text runs past the group's width";
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(log.find("GUI Error"), std::string::npos) << log;
    // The built-in skin's button: its 0.4 grey inside a darker frame.
    EXPECT_NE(log.find("GUIClipProbe skin: GameSkin"), std::string::npos) << log;
    const uint8_t* inside = image.At(240, 195);
    const uint8_t* frame = image.At(200, 195);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(inside[c], 102, 2) << c;
        EXPECT_NEAR(frame[c], 61, 2) << c;
    }
}

// A script draws three kinds of text surface at once: an OnGUI button
// (bottom left), green canvas text laid out by a text generator (top centre)
// and a red text mesh in the world (centre, below the canvas text). Each
// shows in its own place and nowhere else.
TEST_P(GUIPictureTest, AScriptsButtonCanvasTextAndTextMeshDrawInTheirPlaces)
{
    const std::string description = "product Picture\n"
                                    "assembly " +
                                    BuiltProgramPath("Managed/SorviEngine.dll") + "\nassembly " +
                                    BuiltProgramPath("Player/TextDrawingProbe/Assembly-CSharp.dll") +
                                    "\n"
                                    "scene Assets/Scenes/Text.sorvi\n"
                                    "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 script TextDrawingProbe "
                                    "components Camera\n"
                                    "object Label position 0 -0.4 0 components MeshRenderer TextMesh\n"
                                    "object Canvas canvas-mode 0 components Canvas\n"
                                    "object CanvasText parent Canvas components CanvasRenderer\n";
    RGBImage image;
    std::string log;
    ASSERT_TRUE(PlayDescription(description, "text-drawing", image, &log));
    ASSERT_EQ(kWidth, image.width);
    ASSERT_EQ(kHeight, image.height);
    EXPECT_NE(log.find("TextDrawingProbe text mesh: MMMM"), std::string::npos) << log;
    EXPECT_NE(log.find("TextDrawingProbe button drawn"), std::string::npos) << log;
    EXPECT_NE(log.find("TextDrawingProbe canvas text: populated True"), std::string::npos) << log;
    // The green and the red pixels: how many and their bounding boxes
    // (window pixels from the top).
    struct Box
    {
        int count = 0, left = kWidth, right = -1, top = kHeight, bottom = -1;
        void Add(int x, int y)
        {
            ++count;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
        int Area() const { return (right - left + 1) * (bottom - top + 1); }
    } green, red;
    int elsewhere = 0;
    for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth; ++x)
        {
            const uint8_t* p = image.At(x, row);
            if (p[1] > 160 && p[0] < 90 && p[2] < 140)
                green.Add(x, row);
            else if (p[0] > 160 && p[1] < 90 && p[2] < 140)
                red.Add(x, row);
            else if (std::abs(p[0] - p[1]) > 40 && row >= 170)
                ++elsewhere;
        }
    auto describe = [](const Box& b)
    {
        return std::to_string(b.count) + " pixels in x " + std::to_string(b.left) + ".." + std::to_string(b.right) +
               ", y " + std::to_string(b.top) + ".." + std::to_string(b.bottom);
    };
    SCOPED_TRACE("green " + describe(green) + "; red " + describe(red));
    // The canvas text: 70 pixels above the centre, about 130 wide and 30
    // high; glyphs, not the filled cells of a text drawn without its atlas.
    EXPECT_GT(green.count, 400);
    EXPECT_NEAR((green.left + green.right) / 2, kWidth / 2, 4);
    EXPECT_NEAR((green.top + green.bottom) / 2, kHeight / 2 - 70, 6);
    EXPECT_GT(green.right - green.left, 100);
    EXPECT_LT(green.count, green.Area() * 6 / 10);
    // The text mesh: centred 0.4 units below the world's origin, below the
    // canvas text and above the button; glyphs too.
    EXPECT_GT(red.count, 100);
    EXPECT_NEAR((red.left + red.right) / 2, kWidth / 2, 4);
    EXPECT_GT(red.top, green.bottom);
    EXPECT_LT(red.bottom, 180);
    EXPECT_LT(red.count, red.Area() * 6 / 10);
    EXPECT_EQ(elsewhere, 0) << "coloured pixels about the button";
    // The button: the built-in skin's 0.4 grey inside a darker frame.
    const uint8_t* inside = image.At(70, 200);
    const uint8_t* frame = image.At(20, 200);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(inside[c], 102, 2) << c;
        EXPECT_NEAR(frame[c], 61, 2) << c;
    }
}

INSTANTIATE_TEST_SUITE_P(OpenGL, GUIPictureTest, ::testing::Values(PictureOutput::kHeadless),
                         [](const ::testing::TestParamInfo<PictureOutput>&) { return "Headless"; });
} // namespace
} // namespace PlayerPictures
