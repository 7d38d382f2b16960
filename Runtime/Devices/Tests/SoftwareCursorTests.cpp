#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Devices/SoftwareCursor.h"
#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Shell/Linux/Cursors.h"

namespace
{
// A texture the fake services know by its address.
struct FakeTexture
{
    int32_t instanceID = 4242;
    int width = 32;
    int height = 16;
} s_Texture;

Texture* AsTexture()
{
    return reinterpret_cast<Texture*>(&s_Texture);
}

struct Draw
{
    Texture* texture;
    Rectf rectangle;
    ColorRGBA colour;
};
std::vector<Draw> s_Draws;
bool s_Visible = true;

class SoftwareCursorTest : public ::testing::Test
{
protected:
    SoftwareCursorTest()
    {
        CursorServices services;
        services.getInstanceID = [](Texture*) { return s_Texture.instanceID; };
        services.resolveTexture = [](int32_t id) { return id == s_Texture.instanceID ? AsTexture() : nullptr; };
        SetCursorServices(services);
        SoftwareCursorDrawing drawing;
        drawing.isCursorVisible = [] { return s_Visible; };
        drawing.getTextureSize = [](Texture* texture, int& width, int& height)
        {
            width = reinterpret_cast<FakeTexture*>(texture)->width;
            height = reinterpret_cast<FakeTexture*>(texture)->height;
        };
        drawing.drawTexture = [](Texture* texture, const Rectf& rectangle, const ColorRGBA& colour) {
            s_Draws.push_back({texture, rectangle, colour});
        };
        SetSoftwareCursorDrawing(drawing);
        s_Draws.clear();
        s_Visible = true;
    }
    ~SoftwareCursorTest() override
    {
        DestroyCursorManager();
        SetCursorServices(CursorServices());
        SetSoftwareCursorDrawing(SoftwareCursorDrawing());
    }

    ManagerInSlot<InputManager> m_Input{kInputManagerSlot};
};

TEST_F(SoftwareCursorTest, TheCursorHangsFromItsHotSpotAtTheMousePosition)
{
    SetCursor(AsTexture(), 3.0f, 5.0f, kCursorModeSoftware);
    m_Input->mousePosition[0] = 100.7f;
    m_Input->mousePosition[1] = 50.2f;
    DrawSoftwareCursor();
    ASSERT_EQ(s_Draws.size(), 1u);
    EXPECT_EQ(s_Draws[0].texture, AsTexture());
    EXPECT_EQ(s_Draws[0].rectangle, Rectf(97.0f, 55.0f, 32.0f, -16.0f));
    EXPECT_EQ(s_Draws[0].colour, ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));

    // A hidden cursor and a hardware cursor draw nothing.
    s_Visible = false;
    DrawSoftwareCursor();
    s_Visible = true;
    SetCursor(nullptr, 0.0f, 0.0f, kCursorModeHardware);
    DrawSoftwareCursor();
    EXPECT_EQ(s_Draws.size(), 1u);
}
} // namespace
