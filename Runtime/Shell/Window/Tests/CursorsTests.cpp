/*
 * Checks how cursors are chosen, cached, scaled and hidden, using fake textures in place of the
 * texture layer. MakeTexture registers a fake under its instance ID, the cursor code reaches it
 * through FakeCursorServices, and the tests then look at the applied handle and the handle counts.
 * The fixture builds a fresh screen manager for each test and checks at the end that no cursor
 * handle is left alive.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <vector>

#include "Runtime/Shell/Window/Cursors.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
// Stands for a texture of the texture layer.
struct FakeTexture
{
    int32_t textureID;
    int32_t instanceID;
    int width;
    int height;
};

// Live textures by instance ID. Removing an entry plays the part of a destroyed texture, since
// ResolveTexture then returns null.
std::map<int32_t, FakeTexture*> s_Live;

// The Texture pointers in these tests really point to FakeTexture, so they may only be passed
// around and handed to the services, never used as a real Texture.
FakeTexture* Fake(Texture* texture)
{
    return reinterpret_cast<FakeTexture*>(texture);
}

Texture* AsTexture(FakeTexture& fake)
{
    return reinterpret_cast<Texture*>(&fake);
}

// The texture layer's side, answered from the fake textures.
class FakeCursorServices final : public CursorServicesInterface
{
public:
    int32_t GetTextureID(Texture& texture) override { return Fake(&texture)->textureID; }
    int32_t GetInstanceID(Texture& texture) override { return Fake(&texture)->instanceID; }
    Texture* ResolveTexture(int32_t instanceID) override
    {
        auto found = s_Live.find(instanceID);
        return found == s_Live.end() ? nullptr : reinterpret_cast<Texture*>(found->second);
    }
    void GetTextureSize(Texture& texture, int& width, int& height) override
    {
        width = Fake(&texture)->width;
        height = Fake(&texture)->height;
    }
    bool ReadCursorImage(Texture& texture, int width, int height, uint8_t* rgba) override
    {
        // Fills the whole image with the low byte of the texture ID, so a single pixel byte tells
        // which texture a cursor was made from.
        memset(rgba, Fake(&texture)->textureID & 0xff, size_t(width) * size_t(height) * 4);
        return true;
    }
};

class CursorFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Live.clear();
        CreateScreenManager();
        SetPointerInside(true);
        // s_Live and the returned Texture pointers hold addresses inside this vector. Growing past
        // the reserved room would move the elements and leave those pointers dangling, so a test
        // may make at most kMaxCachedCursors + 8 textures.
        m_Textures.reserve(kMaxCachedCursors + 8);
    }
    void TearDown() override
    {
        // The cursor manager goes first, so the count below shows whether it released every handle
        // it made.
        DestroyCursorManager();
        EXPECT_EQ(GetLiveCursorHandleCount(), 0);
        DestroyScreenManager();
    }
    // The screen manager's record of the pointer over the game area.
    static void SetPointerInside(bool inside) { GetScreenManager()->SetCursorInsideWindow(inside); }

    Texture* MakeTexture(int32_t textureID, int size = kSystemCursorSize)
    {
        // The instance ID differs from the texture ID (7 gives 16), so mixing up the two IDs makes
        // a lookup miss.
        m_Textures.push_back({textureID, textureID * 2 + 2, size, size});
        s_Live[m_Textures.back().instanceID] = &m_Textures.back();
        return AsTexture(m_Textures.back());
    }

    std::vector<FakeTexture> m_Textures;
    FakeCursorServices m_Services;
    // Declared after m_Services so that it is destroyed before the object it points to. TearDown
    // runs earlier still, with the services installed.
    ScopedSeamInstall<CursorServicesInterface> m_Install{CursorServicesSeam(), &m_Services};
};

TEST_F(CursorFixture, ASameCursorIsReusedAndAChangedHotspotReplacesIt)
{
    Texture* arrow = MakeTexture(7);
    SetCursor(arrow, 4, 4, kCursorModeHardware);
    const CursorHandle first = GetAppliedSystemCursor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->hotspotX, 4);
    SetCursor(arrow, 4, 4, kCursorModeHardware);
    EXPECT_EQ(GetAppliedSystemCursor(), first);
    EXPECT_EQ(GetLiveCursorHandleCount(), 1);
    // 4.01 has the same whole part as 4, yet counts as a changed hotspot. Both counts stay at 1,
    // so the texture does not gather a second entry.
    SetCursor(arrow, 4.01f, 4, kCursorModeHardware);
    EXPECT_EQ(GetLiveCursorHandleCount(), 1); // the old one was destroyed
    EXPECT_EQ(GetCachedCursorCount(), 1u);

    // A software cursor is reused while its texture lives.
    SetCursor(arrow, 1, 2, kCursorModeSoftware);
    EXPECT_EQ(GetLiveCursorHandleCount(), 0);
    EXPECT_EQ(GetCurrentCursorTexture(), arrow);
    float x, y;
    GetCurrentCursorHotspot(x, y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 2.0f);
    // The texture was set by pointer but is looked up again by instance ID, so it reads as null
    // once it is gone.
    s_Live.clear();
    EXPECT_EQ(GetCurrentCursorTexture(), nullptr);
}

TEST_F(CursorFixture, AHardwareCursorScalesItsHotspotToTheCursorSize)
{
    // The texture is twice the system cursor size, so the hotspot is halved. The odd 15 gives 7.5,
    // which shows that the getter keeps the fraction while the handle holds the whole number 7.
    SetCursor(MakeTexture(3, 64), 32, 15, kCursorModeHardware);
    float x, y;
    GetCurrentCursorHotspot(x, y);
    EXPECT_EQ(x, 16.0f);
    EXPECT_EQ(y, 7.5f);
    EXPECT_EQ(GetAppliedSystemCursor()->hotspotY, 7);
    EXPECT_EQ(GetAppliedSystemCursor()->width, kSystemCursorSize);
}

TEST_F(CursorFixture, TheCacheEvictsTheSmallestTextureIdFirst)
{
    std::vector<CursorHandle> handles;
    // IDs run from 1 to the cache limit, so the handle of texture id is handles[id - 1] and the
    // cache ends up exactly full.
    for (int32_t id = 1; id <= int32_t(kMaxCachedCursors); ++id)
    {
        SetCursor(MakeTexture(id), 0, 0, kCursorModeHardware);
        handles.push_back(GetAppliedSystemCursor());
    }
    EXPECT_EQ(GetLiveCursorHandleCount(), int(kMaxCachedCursors));
    SetCursor(MakeTexture(1000), 0, 0, kCursorModeHardware);
    EXPECT_EQ(GetCachedCursorCount(), kMaxCachedCursors);
    EXPECT_EQ(GetLiveCursorHandleCount(), int(kMaxCachedCursors));
    // Texture 2 is still cached; texture 1 was evicted and is made anew,
    // which now evicts texture 2.
    SetCursor(AsTexture(m_Textures[1]), 0, 0, kCursorModeHardware);
    EXPECT_EQ(GetAppliedSystemCursor(), handles[1]);
    SetCursor(AsTexture(m_Textures[0]), 0, 0, kCursorModeHardware);
    // Texture 3 has been idle longer than texture 2, which was set just before the last eviction.
    // Its unchanged handle shows that the least recently used entry is not the one to go.
    SetCursor(AsTexture(m_Textures[2]), 0, 0, kCursorModeHardware);
    EXPECT_EQ(GetAppliedSystemCursor(), handles[2]);
    EXPECT_EQ(GetLiveCursorHandleCount(), int(kMaxCachedCursors));
}

TEST_F(CursorFixture, NoTextureRestoresTheDefaultCursor)
{
    SetDefaultCursor(nullptr, 0, 0);
    SetCursor(MakeTexture(5), 0, 0, kCursorModeHardware);
    EXPECT_NE(GetAppliedSystemCursor(), GetSystemArrowCursor());
    SetCursor(nullptr, 0, 0, kCursorModeHardware);
    EXPECT_EQ(GetAppliedSystemCursor(), GetSystemArrowCursor());

    Texture* projectCursor = MakeTexture(9);
    SetDefaultCursor(projectCursor, 2, 2);
    // Another cursor is applied first, so that the default seen afterwards must come from the null
    // texture call.
    SetCursor(MakeTexture(6), 0, 0, kCursorModeHardware);
    SetCursor(nullptr, 0, 0, kCursorModeHardware);
    ASSERT_NE(GetAppliedSystemCursor(), GetSystemArrowCursor());
    // 9 is the fill byte of the project cursor's texture, which tells it apart from texture 6.
    EXPECT_EQ(GetAppliedSystemCursor()->pixels[0], 9);
}

TEST_F(CursorFixture, ASoftwareCursorHidesTheSystemCursorOverTheGame)
{
    Texture* texture = MakeTexture(4);
    // With the pointer outside, a software cursor leaves the system arrow in place and the message
    // unhandled.
    SetPointerInside(false);
    SetCursor(texture, 0, 0, kCursorModeSoftware);
    EXPECT_EQ(GetAppliedSystemCursor(), GetSystemArrowCursor());
    EXPECT_FALSE(OnCursorMessage(kMessageSetCursor));
    SetPointerInside(true);
    // The move hides the system cursor, seen as a null handle, but still returns false; only the
    // set-cursor message below is reported as handled.
    EXPECT_FALSE(OnCursorMessage(kMessageMouseMove));
    EXPECT_EQ(GetAppliedSystemCursor(), nullptr);
    // Brings back a visible system cursor, so that the null checked at the end is a new change.
    SetCursor(MakeTexture(8), 0, 0, kCursorModeHardware);
    EXPECT_NE(GetAppliedSystemCursor(), nullptr);
    SetCursor(texture, 0, 0, kCursorModeSoftware);
    EXPECT_TRUE(OnCursorMessage(kMessageSetCursor));
    EXPECT_EQ(GetAppliedSystemCursor(), nullptr);
    EXPECT_FALSE(OnCursorMessage(0x100));
}

// Needs no fixture: the icon is built straight from RGBA bytes. Red and blue swap while alpha and
// the row order stay, so 44 33 22 11 becomes 22 33 44 11.
TEST(CursorTest, IconPixelsBecomeBgraInTheirRowOrder)
{
    const uint8_t pixels[] = {
        0x44, 0x33, 0x22, 0x11, 0x01, 0x02, 0x03, 0x04, // first row
        0xA0, 0xB0, 0xC0, 0xD0, 0x05, 0x06, 0x07, 0x08, // second row
    };
    // Hotspots are cut, not rounded: 1.9 becomes 1 and 0.5 becomes 0.
    CursorHandle cursor = CreateIconFromPixels(pixels, 2, 2, 1.9f, 0.5f);
    ASSERT_NE(cursor, nullptr);
    const uint8_t expected[] = {0x22, 0x33, 0x44, 0x11, 0x03, 0x02, 0x01, 0x04,
                                0xC0, 0xB0, 0xA0, 0xD0, 0x07, 0x06, 0x05, 0x08};
    EXPECT_EQ(memcmp(cursor->pixels, expected, sizeof(expected)), 0);
    EXPECT_EQ(cursor->hotspotX, 1);
    EXPECT_EQ(cursor->hotspotY, 0);
    EXPECT_EQ(cursor->maskBytes, 2u * 2u); // 2 rows of 16 bits
    DestroyCursorHandle(cursor);
    // The arrow is not among the counted handles, so the count stays at 0 after this call.
    DestroyCursorHandle(GetSystemArrowCursor()); // the shared arrow stays
    EXPECT_EQ(GetLiveCursorHandleCount(), 0);
}
} // namespace
