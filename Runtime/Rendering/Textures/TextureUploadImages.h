#pragma once

#include <cstdint>

#include "Runtime/Rendering/Image/Image.h"

// Pixel data laid out as texture image data: imageCount images of
// bytesPerImage bytes, each holding mipCount levels of width x height.
struct UploadImageDesc
{
    uint8_t* data = nullptr;
    uint32_t bytesPerImage = 0;
    int width = 0;
    int height = 0;
    TextureFormat format = kTexFormatARGB32;
    int mipCount = 1;
    int imageCount = 1;
};

// The level of the source whose size matches a destination of the given size:
// the smaller, over the two axes, of the power-of-two steps between them,
// clamped to the source's levels.
int MatchingSourceMip(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight, int mipCount);

// Reads level 0 of the image, or with clamp the level matching the
// destination's size, into the destination: with a blit mode >= 0 through
// BlitImage, else copied unscaled with the edges repeated into the rest.
// Block formats are decoded first, crunched ones unpacked. False when nothing
// could be read.
bool ExtractMipIntoImage(const UploadImageDesc& source, const ImageView& destination, int blitMode, bool clamp,
                         int imageIndex);

// Fills every image and level of the two upload sets from the source: the
// scaled main set (skipped when main is null) and the padded second set;
// block formats go into a block-format second set as blocks with zeroed padding.
void FillUploadImages(const UploadImageDesc& source, const UploadImageDesc* main, const UploadImageDesc& second);
