// Occlusion culling through the built player: a composed folder whose baked
// data puts a wall between the camera and the sphere, played headless over
// EGL to its screenshot. The scene draws no wall of its own, so the picture
// shows exactly what the camera's culling left: with the data the sphere
// behind the wall's plane is gone and the cube before it stays; the same
// folder without the data shows both.
#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"

using namespace PlayerPictures;

namespace
{
// The pixels well inside the sphere's outline that show the background, and
// the number looked at.
std::pair<int, int> SphereBackgroundPixels(const RGBImage& image)
{
    const ProjectedSphere sphere;
    int background = 0, looked = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (sphere.Distance(Point{x + 0.5, y + 0.5}) < sphere.inner)
            {
                const uint8_t* pixel = image.At(x, image.height - 1 - y);
                background += std::equal(kBackground, kBackground + 3, pixel);
                ++looked;
            }
    return {background, looked};
}

TEST_P(PlayerPictureTest, ABakedWallHidesTheSphereBehindItAndTheFolderWithoutDataShowsIt)
{
    if (GetParam() != PictureOutput::kHeadless)
        GTEST_SKIP() << "the occlusion picture is taken headless";
    // The wall's plane at z = 0.5: the camera (z = -4) and the cube (z = 0)
    // share the near cell, the sphere (z = 1) stands in the far one, and no
    // opening joins them.
    const struct
    {
        const char* name;
        const char* occlusion;
        bool sphereShown;
    } cases[] = {{"walled", "occlusion-data wall z 0.5 static Cube Sphere\n", false}, {"open", "", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RGBImage image;
        std::string log;
        ASSERT_TRUE(PlayDescription(PictureDescription() + c.occlusion, c.name, image, &log));
        EXPECT_EQ(log.find("Occlusion Culling"), std::string::npos) << log;
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);
        const auto [background, looked] = SphereBackgroundPixels(image);
        ASSERT_GT(looked, 50);
        if (c.sphereShown)
            ExpectTheScenePicture(image);
        else
            EXPECT_EQ(background, looked) << "the sphere behind the wall was drawn";
        // The cube before the wall is drawn either way.
        const ProjectedCube cube;
        const PictureColour unlit = {kUnlitBytes[0], kUnlitBytes[1], kUnlitBytes[2]};
        const PictureComparison cubePixels = ComparePicture(
            image,
            [&](int x, int y) -> std::optional<PictureColour>
            {
                if (cube.SignedDistance(Point{x + 0.5, y + 0.5}) > 1.0)
                    return unlit;
                return std::nullopt;
            },
            0, 0);
        EXPECT_GT(cubePixels.compared, 2000);
        EXPECT_EQ(cubePixels.wrong, 0) << FirstWrongPixel(cubePixels);
    }
}
} // namespace
