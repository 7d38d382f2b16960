// Particles in the player's picture: a composed game whose one motionless
// particle, 4 units in front of the camera, shows in its material's colour,
// as a billboard, as a cube mesh and as a legacy particle.
#include "Runtime/Rendering/Tests/PlayerPictureSupport.h"

namespace PlayerPictures
{
namespace
{
// The screen of the picture tests, 320 x 240: at 4 units the particle's
// half size of 0.5 spans 26 rows and columns.
class ParticlePictureTest : public PlayerPictureTest
{
};

// One particle of size 1 at the emitter (no shape, no speed), drawn with
// the particle shader of colour (1, 0.5, 0, 1); in Mesh mode a cube.
std::string ParticleDescription(bool mesh)
{
    return std::string("product Picture\n"
                       "shader \"Sample/Particle\" particle\n"
                       "material Flame \"Sample/Particle\" color 1 0.5 0 1\n"
                       "scene Assets/Scenes/Particles.sorvi\n"
                       "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
                       "object Emitter particles 100 1 0 100 0 1 particle-start 0 1 1 1 1 1 0 10 0 "
                       "particle-shape -1 0 0 particle-seed 5 material Flame ") +
           (mesh ? "particle-render 4 0 1 mesh Cube " : "") + "components ParticleSystem\n";
}

void ExpectTheParticle(const RGBImage& image)
{
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    const uint8_t orange[3] = {255, 128, 0};
    const int row = image.height / 2, centre = image.width / 2;
    auto near = [&](int x, const uint8_t* colour)
    {
        const uint8_t* pixel = image.At(x, row);
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(pixel[c]) - int(colour[c])) > 2)
                return false;
        return true;
    };
    auto describe = [&](int x)
    {
        const uint8_t* pixel = image.At(x, row);
        return std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " + std::to_string(pixel[2]);
    };
    EXPECT_TRUE(near(centre + 20, orange)) << describe(centre + 20);
    EXPECT_TRUE(near(centre - 20, orange)) << describe(centre - 20);
    EXPECT_TRUE(near(centre + 35, kBackground)) << describe(centre + 35);
}

TEST_P(ParticlePictureTest, AParticleIsDrawnInItsColour)
{
    RGBImage image;
    ASSERT_TRUE(PlayDescription(ParticleDescription(false), "particle", image));
    ExpectTheParticle(image);
}

TEST_P(ParticlePictureTest, AMeshParticleIsDrawnInItsColour)
{
    RGBImage image;
    ASSERT_TRUE(PlayDescription(ParticleDescription(true), "mesh-particle", image));
    ExpectTheParticle(image);
}

// The legacy components: an ellipsoid emitter of no extent bursting one
// particle of size 1 that lives long, drawn by a ParticleRenderer.
TEST_P(ParticlePictureTest, ALegacyParticleIsDrawnInItsColour)
{
    const std::string description = "product Picture\n"
                                    "shader \"Sample/Particle\" particle\n"
                                    "material Flame \"Sample/Particle\" color 1 0.5 0 1\n"
                                    "scene Assets/Scenes/Particles.sorvi\n"
                                    "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
                                    "object Emitter legacy-emitter 1 1 100 1 0 material Flame "
                                    "components EllipsoidParticleEmitter ParticleRenderer\n";
    RGBImage image;
    ASSERT_TRUE(PlayDescription(description, "legacy-particle", image));
    ExpectTheParticle(image);
}

// Two particles of one distance-sorted renderer, drawn without writing
// depth: the red one, 3 units away and 0.4 to the right, is emitted first,
// the green one, 4 units away on the axis, second. In their overlap the red
// one shows because it is drawn last.
TEST_P(ParticlePictureTest, TheNearerOfTwoSortedParticlesIsDrawnOverTheFarther)
{
    const std::string description = "product Picture\n"
                                    "shader \"Sample/LayeredParticle\" particle-layered\n"
                                    "material Layered \"Sample/LayeredParticle\" color 1 1 1 1\n"
                                    "scene Assets/Scenes/SortedParticles.sorvi\n"
                                    "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n"
                                    "object Emitter script ParticleSortProbe particles 100 1 0 100 0 0 "
                                    "particle-start 0 1 1 1 1 1 0 10 0 particle-shape -1 0 0 particle-render 0 1 0 "
                                    "material Layered components ParticleSystem\n";
    RGBImage image;
    std::string log;
    ASSERT_TRUE(
        PlayDescription(description, "sorted-particles", image, &log, "Player/ParticleProbe/Assembly-CSharp.dll"));
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    const uint8_t red[3] = {255, 0, 0}, green[3] = {0, 255, 0};
    const int row = image.height / 2, centre = image.width / 2;
    struct Probe
    {
        int x;
        const uint8_t* colour;
    };
    // The overlap, the far particle alone, the near one alone, neither.
    for (const Probe& probe :
         {Probe{centre + 12, red}, Probe{centre - 15, green}, Probe{centre + 45, red}, Probe{centre - 35, kBackground}})
    {
        const uint8_t* pixel = image.At(probe.x, row);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(int(pixel[c]), int(probe.colour[c]), 2)
                << "x " << probe.x - centre << ": " << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
    }
}

INSTANTIATE_TEST_SUITE_P(OpenGL, ParticlePictureTest,
                         ::testing::Values(PictureOutput::kWindow, PictureOutput::kHeadless),
                         [](const ::testing::TestParamInfo<PictureOutput>& info)
                         { return info.param == PictureOutput::kWindow ? "Window" : "Headless"; });
} // namespace
} // namespace PlayerPictures
