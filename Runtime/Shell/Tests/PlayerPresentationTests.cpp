#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Shell/PlayerPresentation.h"
#include "Runtime/Shell/ScreenManager.h"

namespace
{
bool s_SRGBWrite = true;
std::vector<bool> s_MarkerSRGB;

class PlayerPresentationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetPlayerFrameHooks();
        PlayerFrameHooks hooks;
        hooks.isDeviceValid = [] { return true; };
        hooks.getSRGBWrite = [] { return s_SRGBWrite; };
        hooks.setSRGBWrite = [](bool on) { s_SRGBWrite = on; };
        hooks.drawDevelopmentBuildMarker = [] { s_MarkerSRGB.push_back(s_SRGBWrite); };
        SetPlayerFrameHooks(hooks);
        s_SRGBWrite = true;
        s_MarkerSRGB.clear();
        CreateScreenManager();
    }
    void TearDown() override
    {
        DestroyScreenManager();
        SetPlayerFrameHooks(m_Saved);
    }
    PlayerFrameHooks m_Saved;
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
