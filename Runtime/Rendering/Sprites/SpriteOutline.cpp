#include "Runtime/Rendering/Sprites/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Foundation/Geometry/PathCollection2D.h"
#include "Runtime/Foundation/Geometry/SpriteOutlineGenerator.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
// The texture's top level as 8-bit RGBA, row by row; false when it keeps no readable pixels.
bool ReadPixels32(const Texture2D& texture, std::vector<ColorRGBA32>& out)
{
    const TextureImageData* data = texture.GetImageData();
    ImageView level;
    if (data == nullptr || !data->GetImageReference(level, 0, 0))
        return false;
    out.assign(size_t(level.GetWidth()) * size_t(level.GetHeight()), ColorRGBA32());
    const ImageView destination(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32,
                                out.data());
    BlitImageData(level, destination, 0);
    return true;
}
} // namespace

void GenerateSpriteOutline(const SpriteOutlineRequest& request)
{
    const Texture2D* texture = request.texture.Resolve();
    if (texture == nullptr)
        return;
    const int textureWidth = texture->GetDataWidth();
    const int textureHeight = texture->GetDataHeight();
    const Rectf& rect = request.rect;
    const int x0 = int(std::floor(rect.x));
    const int y0 = int(std::floor(rect.y));
    int x1 = int(std::ceil(rect.x + rect.width));
    int y1 = int(std::ceil(rect.y + rect.height));
    if (x0 < 0 || y0 < 0 || x1 > textureWidth + 1 || y1 > textureHeight + 1)
        return;
    x1 = std::min(x1, textureWidth);
    y1 = std::min(y1, textureHeight);
    const int w = x1 - x0;
    const int h = y1 - y0;
    const float cx = request.offset.x + float(w) / 2.0f - (rect.x - float(x0));
    const float cy = request.offset.y + float(h) / 2.0f - (rect.y - float(y0));
    if (request.outlines == nullptr || w <= 0 || h <= 0)
        return;

    std::vector<ColorRGBA32> pixels;
    if (!ReadPixels32(*texture, pixels))
    {
        ErrorString("Sprite outline generation failed - could not read texture pixel data. Did you forget to make "
                    "the texture readable?");
        return;
    }
    std::vector<ColorRGBA32> cropped(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels.begin() + ptrdiff_t(size_t(y + y0) * size_t(textureWidth) + size_t(x0)), w,
                    cropped.begin() + ptrdiff_t(size_t(y) * size_t(w)));
    pixels.clear();

    const float tolerance = request.detail >= 0.0f ? 1.0f - std::min(request.detail, 1.0f) : request.detail;
    const int extrude = int(std::min(std::max(request.extrude, 1u), 32u));
    SpriteOutlineGenerator generator;
    generator.Generate(cropped.data(), w, h, tolerance, request.alphaTolerance, request.holeDetection, extrude, 1.0f,
                       request.tracerFlag);

    PathCollection2D& outlines = *request.outlines;
    outlines.SetPathCount(generator.GetContourCount());
    for (size_t i = 0; i < generator.GetContourCount(); ++i)
    {
        const OutlineContour contour = generator.GetContour(i);
        PathCollection2D::Path path(kMemSprites);
        path.Reserve(contour.corners.Size());
        for (const OutlineVertex& v : contour.corners)
            path.PushBack(Vector2f(v.x - cx, v.y - cy));
        outlines.SetPath(int(i), path);
    }
}

void PathCollection2D::GenerateFromSprite(Sprite* sprite, const Vector2f& offset, float detail,
                                          unsigned char alphaTolerance, bool holeDetection)
{
    Clear();
    if (sprite == nullptr)
        return;
    sprite->GenerateOutline(detail, alphaTolerance, holeDetection, *this, -1);
    Offset(offset);
}
