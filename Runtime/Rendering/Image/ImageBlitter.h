#pragma once

#include <cstdint>

#include "Runtime/Foundation/StaticInit/PixelLayout.h"
#include "Runtime/Rendering/Image/TextureFormat.h"

class ImageView;

// Channels of a layout record, in the order alpha, red, green, blue.
enum
{
    kPixelAlpha = 0,
    kPixelRed = 1,
    kPixelGreen = 2,
    kPixelBlue = 3
};
const PixelChannel& GetPixelChannel(const PixelLayout& layout, int channel);

// Copies the source into the destination: mode 0 copies or converts without
// scaling (the overlapping top-left rectangle), mode 1 scales by nearest
// sampling and mode 2 bilinearly. Returns false when nothing was written: an
// empty view, or a scaled blit between two different float or half layouts
// (which logs an error).
bool BlitImageData(const ImageView& source, const ImageView& destination, int mode);
// Places the source with its top-left corner at (x, y) of the destination,
// clipped to both.
bool BlitImageDataAt(const ImageView& source, const ImageView& destination, int x, int y);
// Sets the colour channels (flags bit 0) and the alpha channel (flags bit 1)
// of every pixel to the colour (bytes red, green, blue, alpha). Float and half
// images are refused with an error.
void ClearImageData(const ImageView& view, const uint8_t colour[4], int flags);
// Reverses the order of the rows in place.
void FlipImageData(const ImageView& view);

// One pixel of a packed integer layout as bytes alpha, red, green, blue
// (narrower fields widened by bit replication, an absent alpha 255 and absent
// colours missingColour), and back (narrower fields keep the top bits).
void UnpackIntegerPixel(const uint8_t* pixel, const PixelLayout& layout, uint8_t argb[4], uint8_t missingColour);
void PackIntegerPixel(const uint8_t argb[4], const PixelLayout& layout, uint8_t* pixel);

// Converts count pixels between two integer layouts (Grey8 included) by the
// blitter's conversion rules.
void ConvertIntegerPixels(TextureFormat from, const void* source, TextureFormat to, void* destination, int count);
