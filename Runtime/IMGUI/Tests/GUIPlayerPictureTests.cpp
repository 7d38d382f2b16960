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

INSTANTIATE_TEST_SUITE_P(OpenGL, GUIPictureTest, ::testing::Values(PictureOutput::kHeadless),
                         [](const ::testing::TestParamInfo<PictureOutput>&) { return "Headless"; });
} // namespace
} // namespace PlayerPictures
