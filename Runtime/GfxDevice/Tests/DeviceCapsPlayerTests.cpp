// What a game meets of each device's capabilities, through the built player
// on composed data folders: a render texture whose sides are not powers of
// two, linear rendering, and a forced device the build has no programs for.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/direct3d/Tests/D3DPlayerRun.h"

namespace
{
using namespace D3DPlayer;

struct Device
{
    const char* name;
    const char* option;
};

const Device kDevices[] = {{"OpenGL Core", "-force-glcore"},
                           {"Vulkan", "-force-vulkan"},
                           {"Direct3D 12", "-force-d3d12"},
                           {"Direct3D 11", "-force-d3d11"},
                           {"Direct3D 9", "-force-d3d9"}};

std::string ProbeAssembly()
{
    return (TestBuildFolder() / "Player" / "DeviceCapsProbe" / "Assembly-CSharp.dll").string();
}

// An unlit cube before a camera whose script makes the 300 x 200 render
// texture, with the extra statements (a colour space, say).
std::string ProbeGame(const std::string& extra)
{
    return "product Caps\nassembly " + BuiltEngineAssembly() + "\nassembly " + ProbeAssembly() + "\n" + extra +
           "shader \"Sample/Unlit Color\" unlit\n"
           "material Orange \"Sample/Unlit Color\" color 1 0.5 0.2 1\n"
           "scene Assets/Scenes/Caps.sorvi\n"
           "object \"Main Camera\" position 0 0 -4 clear 2 msaa 0 script RenderTextureProbe components Camera\n"
           "object Box position 0 0 0 mesh Cube material Orange components MeshFilter MeshRenderer\n";
}

// The composed game in a fresh folder, run headless in batch mode on each
// device in turn; the check is given each run.
template <class Check> void PlayOnEveryDevice(const std::string& extra, Check check)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-device-caps");
    const std::string player = CopyPlayerInto(folder, "Caps");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeFolder(ProbeGame(extra), player + "_Data"), "");
    for (const Device& device : kDevices)
    {
        SCOPED_TRACE(device.name);
        RunRequest request;
        request.options = std::string("-batchmode ") + device.option;
        request.environment = "EGL_PLATFORM=surfaceless";
        request.name = device.option + 7;
        const ForcedRun run = RunPlayer(folder, player, request);
        EXPECT_NE(run.log.find("Screenshot of frame"), std::string::npos) << run.log << run.printed;
        check(device, run.log);
    }
}

TEST(DeviceCapsPlayerTest, ARenderTextureOfThreeHundredByTwoHundredIsMadeOnEveryDevice)
{
    PlayOnEveryDevice("",
                      [](const Device& device, const std::string& log)
                      {
                          EXPECT_NE(log.find(std::string("Forcing GfxDevice: ") + device.name), std::string::npos);
                          EXPECT_NE(log.find("RenderTexture 300 x 200 created: True"), std::string::npos) << log;
                          EXPECT_EQ(log.find("non-power-of-two"), std::string::npos) << log;
                      });
}

TEST(DeviceCapsPlayerTest, LinearColourSpaceStartsOnEveryDevice)
{
    PlayOnEveryDevice("color-space linear\n",
                      [](const Device& device, const std::string& log)
                      {
                          EXPECT_EQ(log.find("Your GPU"), std::string::npos) << log;
                          const std::string fallback =
                              std::string("Forced GfxDevice '") + device.name +
                              "' doesn't support linear rendering, falling back to the next graphics API of the build";
                          // The Direct3D 9 layer has no sRGB reads and writes:
                          // that device gives way to the build's first.
                          if (std::string(device.option) == "-force-d3d9")
                              EXPECT_NE(log.find(fallback), std::string::npos) << log;
                          else
                              EXPECT_EQ(log.find(fallback), std::string::npos) << log;
                      });
}

TEST(DeviceCapsPlayerTest, AForcedDeviceTheBuildHasNoProgramsForFallsBackWithOneLine)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    TemporaryFolder folder("sorvi-device-caps");
    const std::string player = CopyPlayerInto(folder, "Caps");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeFolder(ProbeGame(""), player + "_Data"), "");
    for (const char* option : {"-force-gles", "-force-gles20"})
    {
        SCOPED_TRACE(option);
        RunRequest request;
        request.options = std::string("-batchmode ") + option;
        request.environment = "EGL_PLATFORM=surfaceless";
        request.name = option + 1;
        const ForcedRun run = RunPlayer(folder, player, request);
        EXPECT_NE(run.log.find("Screenshot of frame"), std::string::npos) << run.log << run.printed;
        const std::string line = "' was not built from editor, falling back to the next graphics API of the build";
        const size_t at = run.log.find(line);
        EXPECT_NE(at, std::string::npos) << run.log;
        EXPECT_EQ(run.log.find(line, at + 1), std::string::npos) << "one line";
        EXPECT_EQ(run.log.find("shaders will not be available"), std::string::npos) << run.log;
        EXPECT_NE(run.log.find("RenderTexture 300 x 200 created: True"), std::string::npos) << run.log;
    }
}
} // namespace
