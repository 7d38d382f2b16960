// The cursor manager with the texture services the rendering area installs:
// a hardware cursor is made from a real texture's pixels, a software cursor
// keeps the texture itself for the GUI to draw.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Window/Cursors.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
struct TextureDeleter
{
    void operator()(Texture2D* texture) const { DestroyObjectInstance(texture); }
};

TEST(CursorTextureServicesTest, CursorsOfATextureTakeItsPixelsOrTheTextureItself)
{
    ASSERT_TRUE(CursorServicesSeam().IsInstalled());
    std::unique_ptr<Texture2D, TextureDeleter> texture(Object::Produce<Texture2D>());
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1));
    ImageView pixels;
    ASSERT_TRUE(texture->GetWriteImageReference(pixels, 0, 0));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            uint8_t* pixel = pixels.GetRowPtr(y) + x * 4;
            pixel[0] = 200, pixel[1] = 100, pixel[2] = 50, pixel[3] = 255;
        }
    CreateScreenManager();
    GetScreenManager()->SetCursorInsideWindow(true);

    // Scaled to the system cursor size, hot spot with it; BGRA bytes.
    SetCursor(texture.get(), 8.0f, 16.0f, kCursorModeHardware);
    const CursorHandle hardware = GetAppliedSystemCursor();
    ASSERT_NE(hardware, nullptr);
    ASSERT_NE(hardware, GetSystemArrowCursor());
    EXPECT_EQ(hardware->width, kSystemCursorSize);
    EXPECT_EQ(hardware->hotspotX, 4);
    EXPECT_EQ(hardware->hotspotY, 8);
    EXPECT_EQ((std::vector<int>{hardware->pixels[0], hardware->pixels[1], hardware->pixels[2], hardware->pixels[3]}),
              (std::vector<int>{50, 100, 200, 255}));

    SetCursor(texture.get(), 1.0f, 2.0f, kCursorModeSoftware);
    EXPECT_EQ(GetCurrentCursorTexture(), texture.get());
    EXPECT_EQ(GetAppliedSystemCursor(), nullptr) << "the system cursor is hidden over the game";

    DestroyCursorManager();
    DestroyScreenManager();
}
} // namespace
