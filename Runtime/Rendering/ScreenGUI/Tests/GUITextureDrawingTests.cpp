/*
 * Runs the immediate-mode GUI quad functions against a logging device and compares the text of the
 * calls they leave in its log. The fixture makes that device current for the thread and installs a
 * pass that always binds, so quads are drawn without a shader or a texture. The tests then pick
 * log lines by the name of the call, and one of them swaps in the seam's null pass to see that
 * drawing stops.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/Rendering/ScreenGUI/GUITextureDrawing.h"

namespace
{
class AllChannelsPass final : public GUITexturePassInterface
{
public:
    // The fixed answer comes back as the second argument of ImmediateBegin in the log.
    int32_t BindPass(Texture*) override { return 9; }
};

class GUITextureDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override { SetGfxDeviceForThread(&m_Device); }
    // The device is a member of the fixture, so the thread must let go of it before it is
    // destroyed.
    void TearDown() override { SetGfxDeviceForThread(nullptr); }
    std::vector<std::string> Lines(const char* prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_Device.GetLog())
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }
    LoggingGfxDevice m_Device;
    AllChannelsPass m_Pass;
    // Declared after the pass, so it is destroyed first and the seam never outlasts the object it
    // was given.
    ScopedSeamInstall<GUITexturePassInterface> m_PassInstall{GUITexturePassSeam(), &m_Pass};
};

TEST_F(GUITextureDrawingTest, QuadCornersAndHalvedColour)
{
    DrawGUITextureQuad(Rectf(0.0f, 0.0f, 1.0f, 0.5f), Rectf(10.0f, 20.0f, 100.0f, 50.0f), 0.25f, nullptr,
                       ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(Lines("ImmediateBegin"), (std::vector<std::string>{"ImmediateBegin(2, 9)"}));
    EXPECT_EQ(Lines("ImmediateColor"), (std::vector<std::string>{"ImmediateColor(0.5, 0.25, 0, 0.5)"}));
    EXPECT_EQ(Lines("ImmediateVertex"),
              (std::vector<std::string>{"ImmediateVertex(10, 20, 0.25)", "ImmediateVertex(10, 70, 0.25)",
                                        "ImmediateVertex(110, 70, 0.25)", "ImmediateVertex(110, 20, 0.25)"}));
    // The second corner is at y 20 + 50 = 70, so it takes the far v of the texture rectangle, 0 +
    // 0.5.
    EXPECT_EQ(Lines("ImmediateTexCoordAll")[1], "ImmediateTexCoordAll(0, 0.5, 0)");
    EXPECT_EQ(Lines("ImmediateEnd").size(), 1u);
}

TEST_F(GUITextureDrawingTest, FittedQuadsKeepTheirAspectCentred)
{
    // Aspect 1 in 200 x 100 keeps the height and narrows the width to 100, leaving (200 - 100) / 2
    // = 50 on either side.
    DrawGUITextureFitted(Rectf(0.0f, 0.0f, 200.0f, 100.0f), ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f),
                         Rectf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, nullptr, 0.0f);
    EXPECT_EQ(Lines("ImmediateVertex"),
              (std::vector<std::string>{"ImmediateVertex(50, 0, 0)", "ImmediateVertex(50, 100, 0)",
                                        "ImmediateVertex(150, 100, 0)", "ImmediateVertex(150, 0, 0)"}));
    m_Device.ClearLog();
    DrawGUITextureFitted(Rectf(0.0f, 0.0f, 100.0f, 200.0f), ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f),
                         Rectf(0.0f, 0.0f, 1.0f, 1.0f), 2.0f, nullptr, 0.0f);
    // Aspect 2 in 100 x 200 gives a height of 100 / 2 = 50, so y runs from 75 to 125.
    EXPECT_EQ(Lines("ImmediateVertex")[1], "ImmediateVertex(0, 125, 0)");
}

TEST_F(GUITextureDrawingTest, NoPassDrawsNothing)
{
    ScopedSeamInstall<GUITexturePassInterface> noPass(GUITexturePassSeam(),
                                                      &GUITexturePassSeam().GetNullImplementation());
    LogCapture log;
    DrawGUITextureQuad(Rectf(0.0f, 0.0f, 1.0f, 1.0f), Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0.0f, nullptr,
                       ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    // The device is still current here, so an empty log shows that drawing gave up before its
    // first device call.
    EXPECT_TRUE(m_Device.GetLog().empty());
    EXPECT_EQ(log.Count("GUI texture drawing has no GUI-texture material pass to bind"), 1u);
}
} // namespace
