#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Loop/PlayerPresentation.h"
#include "Runtime/Shell/Window/PlatformWindow.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
// Shared by the device, which sets it, and the renderer, which reads it while drawing; the two
// have no other link.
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
    // One entry per draw, so the vector's length is the number of draws and its values are the
    // state at those moments.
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
        // Starts switched on, so that a false in the record shows the shell switched it off for
        // the draw.
        s_SRGBWrite = true;
        s_MarkerSRGB.clear();
        CreateScreenManager();
    }
    void TearDown() override { DestroyScreenManager(); }

    SRGBDevice m_Device;
    MarkerRendering m_Rendering;
    // Declared after the objects they point to, so both installs are destroyed before the device
    // and the renderer.
    ScopedSeamInstall<PlayerFrameDeviceInterface> m_DeviceInstall{PlayerFrameDeviceSeam(), &m_Device};
    ScopedSeamInstall<PlayerFrameRenderingInterface> m_RenderingInstall{PlayerFrameRenderingSeam(), &m_Rendering};
};

TEST_F(PlayerPresentationTest, TheMarkerIsDrawnPerEyeWithoutSRGBWrites)
{
    ASSERT_TRUE(RenderAllDisplays());
    EXPECT_EQ(s_MarkerSRGB, (std::vector<bool>{false}));
    EXPECT_TRUE(s_SRGBWrite) << "the previous value comes back";
    // Stereo doubles the draws: two entries, one per eye, where the mono screen gave one.
    GetScreenManager()->screen.stereo = true;
    s_MarkerSRGB.clear();
    ASSERT_TRUE(RenderAllDisplays());
    EXPECT_EQ(s_MarkerSRGB, (std::vector<bool>{false, false}));
}

// A valid device that counts the ends of its frames and its presents.
class CountingDevice final : public PlayerFrameDeviceInterface
{
public:
    bool IsDeviceValid() override { return true; }
    bool RecoverDevice() override { return true; }
    bool IsInsideFrame() override { return false; }
    void BeginFrame() override {}
    void EndFrame() override { ++ends; }
    void Present() override { ++presents; }
    int PresentMode() override { return 0; }
    bool GetSRGBWrite() override { return false; }
    void SetSRGBWrite(bool) override {}
    void FinishFrameRendering() override {}
    void ClearDisplay() override {}
    int ends = 0;
    int presents = 0;
};

// The shell's rows with a counting device, the game running in a visible
// window (outside batch mode).
class PresentationRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateScreenManager();
        // The manager has to exist before it can take the window.
        GetScreenManager()->screen.window = &m_Window;
        SetGameRunning(true);
        ResetPresentationState();
        RegisterPlayerLoopPhases();
    }
    void TearDown() override
    {
        // Detached first, so the manager is not destroyed with a pointer into this fixture.
        GetScreenManager()->screen.window = nullptr;
        DestroyScreenManager();
        ResetPresentationState();
    }
    // The presents of each of the shell's rows run alone, by row.
    std::vector<std::pair<std::string, int>> PresentsByRow()
    {
        // Runs the rows in table order and keeps those that raised the present count. What one row
        // leaves behind carries over to the next, so a frame rendered by an earlier row is still
        // pending when the present row runs. With the count going from 0 to 1 there, the result is
        // one pair, PresentAfterEndFrame and 1.
        std::vector<std::pair<std::string, int>> found;
        for (const PlayerLoopSlotRow& row : kPlayerLoopPhaseRows)
        {
            const int before = m_Device.presents;
            RunPlayerLoopPhase(static_cast<PlayerLoopPhase>(row.number));
            if (m_Device.presents != before)
                found.push_back({row.name, m_Device.presents - before});
        }
        return found;
    }

    ScopedPlayerLoopTable m_Table;
    HeadlessPlatformWindow m_Window;
    CountingDevice m_Device;
    ScopedSeamInstall<PlayerFrameDeviceInterface> m_DeviceInstall{PlayerFrameDeviceSeam(), &m_Device};
};

TEST_F(PresentationRowsTest, AFrameIsPresentedOnlyAtTheEndOfFrameRowOnceItWasRendered)
{
    // Batch mode renders no frames, which would leave nothing to present below.
    ASSERT_FALSE(IsBatchMode());
    using Presents = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(PresentsByRow(), (Presents{{"PresentAfterEndFrame", 1}})) << "the rendered frame, once";
    // Presenting uses up the pending mark, which is why the next end of frame finds nothing to
    // show.
    EXPECT_FALSE(IsPresentPending());
    // Nothing rendered since: the end of the frame ends the device's frame
    // without presenting again.
    const int ends = m_Device.ends;
    RunPlayerLoopPhase(PlayerLoopPhase::kPresentAfterEndFrame);
    EXPECT_EQ(m_Device.presents, 1);
    EXPECT_EQ(m_Device.ends, ends + 1);
    // A minimised or absent window shows nothing.
    GetScreenManager()->screen.window = nullptr;
    // Rendering sets the pending mark again even without a window. The present row then leaves
    // both the count and the mark alone, so the frame is still owed.
    RunPlayerLoopPhase(PlayerLoopPhase::kRenderAllDisplays);
    RunPlayerLoopPhase(PlayerLoopPhase::kPresentAfterEndFrame);
    EXPECT_EQ(m_Device.presents, 1);
    EXPECT_TRUE(IsPresentPending());
}

// No loop row runs here: the single paint call renders, ends the device's frame and presents, and
// leaves nothing pending for a later row.
TEST_F(PresentationRowsTest, APausedRepaintRendersAndPresentsThroughTheDeviceAtOnce)
{
    SetGameRunning(false);
    PaintMainWindowFrame(false);
    EXPECT_EQ(m_Device.presents, 1);
    EXPECT_EQ(m_Device.ends, 1);
    EXPECT_FALSE(IsPresentPending());
    // The running state is global and TearDown does not reset it. The checks above are EXPECTs,
    // which carry on after a failure, so this line is still reached.
    SetGameRunning(true);
}
} // namespace
