// A script's primitive in a game of no shaders of its own, played by the
// built player headless on every device: GameObject.CreatePrimitive's cube
// draws with the built-in lit "Diffuse" (the game has no "Standard"), its
// white lit grey by the ambient and the sun, never the error shader's magenta.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Tools/Testing/DevicePlayerRun.h"

using namespace DevicePlayer;

namespace
{
// The cube stands at the origin before the camera, which sees the middle of
// its face towards -z; the sun, turned 60 degrees about y, meets that face
// at cos 60 = 0.5.
std::string PrimitiveGame()
{
    return "product Primitive\nassembly " + BuiltEngineAssembly() + "\nassembly " +
           (TestBuildFolder() / "Player" / "PrimitiveCube" / "Assembly-CSharp.dll").string() +
           "\nscene Assets/Scenes/Primitive.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 script PrimitiveCube components Camera\n"
           "object Sun rotation 0 60 0 light 1 color 1 1 1 1 components Light\n";
}

// White albedo times half the default ambient colour plus the sun by 0.5, in
// bytes.
constexpr double kAmbient[3] = {0.212, 0.227, 0.259};
constexpr double kSunOnFace = 0.5;

struct Device
{
    const char* name;
    const char* api;
};
const Device kDevices[] = {
    {"OpenGL", "glcore"}, {"Vulkan", "vulkan"}, {"D3D12", "d3d12"}, {"D3D11", "d3d11"}, {"D3D9", "d3d9"}};

class PrimitiveMaterialPlayerTest : public testing::TestWithParam<Device>
{
};

TEST_P(PrimitiveMaterialPlayerTest, AScriptsCubeDrawsLitGreyWithTheBuiltInDiffuse)
{
    const Device& device = GetParam();
    if (std::string(device.api) != "glcore")
        SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-primitive");
    RunRequest request;
    request.options = std::string("-batchmode -force-") + device.api;
    request.environment = "EGL_PLATFORM=surfaceless";
    request.name = device.api;
    const ForcedRun run = RunComposedPlayer(folder, PrimitiveGame(), request);
    ASSERT_FALSE(run.pixels.empty()) << run.log << run.printed;
    EXPECT_NE(run.log.find("PrimitiveCube: material Diffuse"), std::string::npos) << run.log;
    const std::string centre = run.PixelAt(run.width / 2, run.height / 2);
    for (int channel = 0; channel < 3; ++channel)
    {
        const double expected = (kAmbient[channel] / 2 + kSunOnFace) * 255.0;
        const uint8_t shown = run.pixels[(size_t(run.height / 2) * run.width + run.width / 2) * 3 + channel];
        EXPECT_NEAR(shown, expected, 3.0) << device.name << ": channel " << channel << ", the centre shows " << centre;
    }
    for (const char* line : {"Shader Unsupported", "Error creating GPU program"})
        EXPECT_EQ(run.log.find(line), std::string::npos) << line << "\n" << run.log;
}

INSTANTIATE_TEST_SUITE_P(Devices, PrimitiveMaterialPlayerTest, testing::ValuesIn(kDevices),
                         [](const testing::TestParamInfo<Device>& info) { return std::string(info.param.name); });
} // namespace
