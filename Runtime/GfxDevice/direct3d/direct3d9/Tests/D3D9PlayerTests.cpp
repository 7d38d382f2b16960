// The built player forced onto Direct3D 9 on a composed data folder whose
// camera clears to its background colour, on lavapipe without a display: the
// device comes up, logs its summary, and the screenshot of a frame read back
// from its main surface holds the clear colour.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Tools/Testing/DevicePlayerRun.h"

using namespace DevicePlayer;

namespace
{
ForcedRun RunForcedD3D9(TemporaryFolder& folder, const std::string& description, const std::string& environment = "",
                        const std::string& options = "")
{
    return RunForcedPlayer(folder, description, "-force-d3d9 " + options, environment);
}
} // namespace

TEST(D3D9PlayerTest, ForceD3D9ClearsPresentsAndReadsBackTheCamerasBackground)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d9-player");
    const ForcedRun run =
        RunForcedD3D9(folder, "product Clear\n"
                              "scene Assets/Scenes/Clear.sorvi\n"
                              "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n");
    const std::string& log = run.log;
    EXPECT_NE(log.find("Direct3D:\n    Version:  Direct3D 9.0c [libvkd3d.so.1 0.0.0.1]\n"), std::string::npos) << log;
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame)), std::string::npos) << log;
    ASSERT_FALSE(run.pixels.empty()) << log;
    EXPECT_EQ(run.width, 320u);
    EXPECT_EQ(run.height, 240u);
    // The camera's background colour, at the centre and in a corner.
    EXPECT_EQ(run.PixelAt(160, 120), "49 77 121");
    EXPECT_EQ(run.PixelAt(5, 5), "49 77 121");
}

// The layer has no reference device: the forced Direct3D 9 device is
// refused, and the next API of the data folder's list plays the frame.
TEST(D3D9PlayerTest, TheReferenceDeviceIsRefusedAndTheNextApiPlays)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-d3d9-ref");
    const ForcedRun run = RunForcedD3D9(folder,
                                        "product Clear\n"
                                        "scene Assets/Scenes/Clear.sorvi\n"
                                        "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n",
                                        "EGL_PLATFORM=surfaceless", "-force-d3d9-ref");
    const std::string& log = run.log;
    EXPECT_NE(log.find("d3d: no support for this device type (accelerated/ref)\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Direct3D 9.0c"), std::string::npos) << log;
    ASSERT_NE(log.find("Screenshot of frame " + std::to_string(kFrame)), std::string::npos) << log;
    EXPECT_EQ(run.PixelAt(160, 120), "49 77 121");
}

// Cubes of the sample's shaders in the player's frame, headless under the
// validation layer: the unlit orange cube ahead of the camera; the same cube
// up and right of the camera's axis, up and right in the picture (neither
// axis mirrored); and the procedural checker of 5 cells (white and grey 51)
// of a textured cube, which reaches the pixel program only through the
// texture bound to its sampler.
TEST(D3D9PlayerTest, ForceD3D9DrawsTheSampleShadersCubesWhereTheyAre)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const std::string camera = "scene Assets/Scenes/Clear.sorvi\n"
                               "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 components Camera\n";
    const std::string orange = "shader \"Sample/Unlit Color\" unlit\n"
                               "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n" +
                               camera;
    const struct
    {
        const char* name;
        std::string description;
        std::vector<std::pair<std::pair<uint32_t, uint32_t>, const char*>> pixels;
    } cases[] = {
        {"unlit",
         orange + "object Box position 0 0 0 mesh Cube material Orange components MeshFilter MeshRenderer\n",
         {{{160, 120}, "255 128 51"}, {{5, 5}, "49 77 121"}}},
        // (1, 1, 0) seen from 4 units away with a 60-degree view of 320 x 240.
        {"offaxis",
         orange + "object Box position 1 1 0 mesh Cube material Orange components MeshFilter MeshRenderer\n",
         {{{212, 68}, "255 128 51"}, {{212, 172}, "49 77 121"}, {{108, 68}, "49 77 121"}}},
        {"checker",
         "shader \"Sample/Unlit Texture\" unlit-texture\n"
         "material Checker \"Sample/Unlit Texture\" procedural-checker 5 7\n" +
             camera +
             "object Cube position 0 0 0 scale 2.5 2.5 2.5 mesh Cube material Checker components MeshFilter "
             "MeshRenderer\n",
         {{{160, 120}, "255 255 255"}, {{198, 120}, "51 51 51"}, {{160, 82}, "51 51 51"}, {{5, 5}, "49 77 121"}}},
    };
    for (const auto& c : cases)
    {
        TemporaryFolder folder((std::string("sorvi-d3d9-") + c.name).c_str());
        const ForcedRun run =
            RunForcedD3D9(folder, "product Clear\n" + c.description, "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation");
        ASSERT_FALSE(run.pixels.empty()) << c.name << "\n" << run.log;
        EXPECT_NE(run.log.find("Direct3D 9.0c"), std::string::npos) << run.log;
        for (const std::string* where : {&run.printed, &run.log})
            EXPECT_EQ(where->find("Validation Error"), std::string::npos) << c.name << "\n" << *where;
        for (const auto& [at, colour] : c.pixels)
            EXPECT_EQ(run.PixelAt(at.first, at.second), colour)
                << c.name << " at " << at.first << "," << at.second << "\n"
                << run.log;
    }
}
