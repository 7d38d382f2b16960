#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Shell/Loop/PlayerPresentation.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
bool s_SRGBWrite = true;
std::vector<bool> s_MarkerSRGB;

// A valid device whose sRGB-write state the marker sees.
class SRGBDevice final : public PlayerFrameDeviceInterface
{
public:
    bool IsDeviceValid() override { return true; }
    bool GetSRGBWrite() override { return s_SRGBWrite; }
    void SetSRGBWrite(bool on) override { s_SRGBWrite = on; }

public:
    // The rest answers as while nothing is installed.
    bool RecoverDevice() override { return false; }
    bool IsInsideFrame() override { return false; }
    void BeginFrame() override {}
    void EndFrame() override {}
    void Present() override {}
    int PresentMode() override { return 0; }
    void FinishFrameRendering() override {}
    void ClearDisplay() override {}
};

class MarkerRendering final : public PlayerFrameRenderingInterface
{
public:
    void DrawDevelopmentBuildMarker() override { s_MarkerSRGB.push_back(s_SRGBWrite); }

public:
    // The rest answers as while nothing is installed.
    void RenderOffscreenCameras() override {}
    bool RenderDisplayCameras(int displayIndex) override
    {
        (void)displayIndex;
        return false;
    }
    void DrawSoftwareCursor() override {}
};

class PlayerPresentationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_SRGBWrite = true;
        s_MarkerSRGB.clear();
        CreateScreenManager();
    }
    void TearDown() override { DestroyScreenManager(); }

    SRGBDevice m_Device;
    MarkerRendering m_Rendering;
    ScopedSeamInstall<PlayerFrameDeviceInterface> m_DeviceInstall{PlayerFrameDeviceSeam(), &m_Device};
    ScopedSeamInstall<PlayerFrameRenderingInterface> m_RenderingInstall{PlayerFrameRenderingSeam(), &m_Rendering};
};

TEST_F(PlayerPresentationTest, TheMarkerIsDrawnPerEyeWithoutSRGBWrites)
{
    ASSERT_TRUE(RenderAllDisplays(false));
    EXPECT_EQ(s_MarkerSRGB, (std::vector<bool>{false}));
    EXPECT_TRUE(s_SRGBWrite) << "the previous value comes back";
    GetScreenManager()->screen.stereo = true;
    s_MarkerSRGB.clear();
    ASSERT_TRUE(RenderAllDisplays(false));
    EXPECT_EQ(s_MarkerSRGB, (std::vector<bool>{false, false}));
}
} // namespace
