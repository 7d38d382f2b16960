// The GUI texture drawing the software cursor is drawn with.
#include <algorithm>
#include <cmath>

#include "Runtime/Devices/SoftwareCursor.h"
#include "Runtime/Rendering/ScreenGUI/GUITextureDrawing.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Textures/Texture.h"

namespace
{
// The clamp keeps the later cast in range, since a value above 255 would wrap in a byte; 0.5 gives
// 127.5 and rounds to 128.
uint8_t ToByte(float value)
{
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

class GUISoftwareCursorDrawing final : public SoftwareCursorDrawingInterface
{
public:
    void GetTextureSize(Texture& texture, int& width, int& height) override
    {
        // This is the stored size, which can exceed the image: a padded texture 100 wide reports
        // 128.
        width = texture.GetGLWidth();
        height = texture.GetGLHeight();
    }
    void DrawTexture(Texture& texture, const Rectf& rectangle, const ColorRGBA& colour) override
    {
        DrawGUITextureInPixels(rectangle, texture,
                               ColorRGBA32(ToByte(colour.r), ToByte(colour.g), ToByte(colour.b), ToByte(colour.a)));
    }
};

// Static storage keeps the address handed to the seam valid after the installing call returns.
GUISoftwareCursorDrawing s_SoftwareCursorDrawing;
} // namespace

void InstallSoftwareCursorDrawing()
{
    SoftwareCursorDrawingSeam().Install(&s_SoftwareCursorDrawing);
}
