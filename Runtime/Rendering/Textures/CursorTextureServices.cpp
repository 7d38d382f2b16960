// The textures' side of the cursor manager: the ids and sizes of cursor
// textures and the image a hardware cursor is made from.
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Window/Cursors.h"

namespace
{
class TextureCursorServices final : public CursorServicesInterface
{
public:
    int32_t GetTextureID(Texture& texture) override { return texture.GetTextureID().m_ID; }
    int32_t GetInstanceID(Texture& texture) override { return texture.GetInstanceID(); }
    Texture* ResolveTexture(int32_t instanceID) override { return ObjectCast<Texture>(ResolvePPtr(instanceID)); }
    void GetTextureSize(Texture& texture, int& width, int& height) override
    {
        width = texture.GetGLWidth();
        height = texture.GetGLHeight();
    }
    // Mip 0 of image 0, made private to the texture first, scaled into the
    // cursor's image.
    bool ReadCursorImage(Texture& texture, int width, int height, uint8_t* rgba) override
    {
        Texture2D* texture2D = ObjectCast<Texture2D>(&texture);
        ImageView source;
        if (texture2D == nullptr || !texture2D->GetWriteImageReference(source, 0, 0))
            return false;
        ImageView cursor(width, height, width * 4, kTexFormatRGBA32, rgba);
        return cursor.BlitImage(source, kImageBlitBilinear);
    }
};

TextureCursorServices s_CursorServices;
} // namespace

void InstallCursorTextureServices()
{
    CursorServicesSeam().Install(&s_CursorServices);
}
