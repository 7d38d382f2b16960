/*
 * Checks where and when the software cursor is drawn, with no GUI or texture layer behind it. Two
 * fakes are installed in the seams: one resolves a texture by its instance id, the other records
 * draws in s_Draws. A test sets a cursor and a mouse position, calls DrawSoftwareCursor and
 * compares the recorded draw.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Devices/SoftwareCursor.h"
#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Shell/Window/Cursors.h"
#include "Runtime/Shell/Window/ScreenManager.h"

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
    // The result is just an address to pass around; the fakes never read it as a real Texture, and
    // the drawing fake casts it back first.
    return reinterpret_cast<Texture*>(&s_Texture);
}

struct Draw
{
    Texture* texture;
    Rectf rectangle;
    ColorRGBA colour;
};
std::vector<Draw> s_Draws;

// The texture layer's side: the one fake texture by its instance id.
class FakeCursorServices final : public CursorServicesInterface
{
public:
    int32_t GetTextureID(Texture&) override { return 0; }
    int32_t GetInstanceID(Texture&) override { return s_Texture.instanceID; }
    Texture* ResolveTexture(int32_t id) override { return id == s_Texture.instanceID ? AsTexture() : nullptr; }
    // Reports no size, so the 32 by 16 in the recorded rectangle can only come from the drawing
    // side.
    void GetTextureSize(Texture&, int& width, int& height) override { width = height = 0; }
    bool ReadCursorImage(Texture&, int, int, uint8_t*) override { return false; }
};

// The GUI's side: the draws recorded.
class RecordingDrawing final : public SoftwareCursorDrawingInterface
{
public:
    void GetTextureSize(Texture& texture, int& width, int& height) override
    {
        width = reinterpret_cast<FakeTexture*>(&texture)->width;
        height = reinterpret_cast<FakeTexture*>(&texture)->height;
    }
    void DrawTexture(Texture& texture, const Rectf& rectangle, const ColorRGBA& colour) override
    {
        s_Draws.push_back({&texture, rectangle, colour});
    }
};

class SoftwareCursorTest : public ::testing::Test
{
protected:
    SoftwareCursorTest()
    {
        CreateScreenManager();
        SetVisible(true);
        s_Draws.clear();
    }
    ~SoftwareCursorTest() override
    {
        DestroyCursorManager();
        DestroyScreenManager();
    }
    // The screen manager's cursor visibility.
    static void SetVisible(bool visible) { GetScreenManager()->SetCursorVisible(visible); }

    FakeCursorServices m_Services;
    // Each installer follows its fake, so the seam is released before the fake is destroyed.
    ScopedSeamInstall<CursorServicesInterface> m_ServicesInstall{CursorServicesSeam(), &m_Services};
    RecordingDrawing m_Drawing;
    ScopedSeamInstall<SoftwareCursorDrawingInterface> m_DrawingInstall{SoftwareCursorDrawingSeam(), &m_Drawing};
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
    // The position loses its fraction before the hot spot is applied: 100 - 3 = 97 and 50 + 5 =
    // 55. The height is negative because the mouse position counts upwards.
    EXPECT_EQ(s_Draws[0].rectangle, Rectf(97.0f, 55.0f, 32.0f, -16.0f));
    EXPECT_EQ(s_Draws[0].colour, ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));

    // A hidden cursor and a hardware cursor draw nothing.
    SetVisible(false);
    DrawSoftwareCursor();
    SetVisible(true);
    SetCursor(nullptr, 0.0f, 0.0f, kCursorModeHardware);
    DrawSoftwareCursor();
    // Still the one draw from the first call.
    EXPECT_EQ(s_Draws.size(), 1u);
}
} // namespace
