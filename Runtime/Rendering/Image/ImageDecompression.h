#pragma once

#include <cstdint>

#include "Runtime/Rendering/Image/TextureFormat.h"

// CPU decoding of the block formats the device cannot sample: DXT1, DXT3,
// DXT5, BC4, BC5, BC6H (unsigned) and BC7. The other compressed families
// only have the warning.

// True for a compressed format the active device does not support.
bool TextureFormatNeedsDecompression(TextureFormat format);
// The one console line telling that a texture of this format is decompressed.
void PrintDecompressionWarning(TextureFormat format);

// Decodes one image of width x height (whole 4x4 blocks are always written,
// so the destination must hold the size rounded up to blocks) into pixels of
// RGBA32, or for BC6H also RGBAHalf (17) or RGBAFloat (20). The destination
// pitch is in pixels. False, writing nothing, for a format without decoder.
bool DecompressNativeTextureFormat(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height,
                                   const uint8_t* source, int destinationPitch, int destinationHeight,
                                   uint8_t* destination);
bool DecompressNativeTextureFormat(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height,
                                   int ignored, const uint8_t* source, int destinationPitch, int destinationHeight,
                                   uint8_t* destination);

// One block into 16 pixels of 32 bits (bytes red, green, blue, alpha).
void DecodeDXTColorBlock(const uint8_t* block, uint32_t pixels[16]);
// Alphas of a DXT3 block into the alpha bytes; the colour bytes are kept.
void DecodeDXTExplicitAlphaBlock(const uint8_t* block, uint32_t pixels[16]);
// Interpolated alphas (DXT5, BC4, BC5): each 8-bit value v goes into a pixel
// as (pixel & keep) | (((v << 24) & ~keep) >> shift).
void DecodeDXTInterpolatedAlphaBlock(const uint8_t* block, uint32_t pixels[16], uint32_t keep, int shift);
// One block into 16 pixels of four floats red, green, blue, alpha.
void DecodeBC6HBlock(const uint8_t* block, float pixels[16][4]);
void DecodeBC7Block(const uint8_t* block, float pixels[16][4]);
// The same BC7 pixels as bytes (each float above is byte / 255, which the
// float-to-byte conversion of the image loop returns unchanged).
void DecodeBC7BlockBytes(const uint8_t* block, uint8_t pixels[16][4]);

// Image loops: blocks across, blocks down, destination pitch in pixels.
void DecompressDXT1Image(int blocksX, int blocksY, int pitch, const uint8_t* source, uint8_t* destination);
void DecompressDXT3Image(int blocksX, int blocksY, int pitch, const uint8_t* source, uint8_t* destination);
void DecompressDXT5Image(int blocksX, int blocksY, int pitch, const uint8_t* source, uint8_t* destination);
void DecompressBC4BC5Image(int blocksX, int blocksY, int pitch, const uint8_t* source, uint8_t* destination,
                           bool twoChannels);
void DecompressBC6HImage(int blocksX, int blocksY, int pitch, const uint8_t* source, uint8_t* destination,
                         TextureFormat destinationFormat);
void DecompressBC7Image(int blocksX, int blocksY, int pitch, const uint8_t* source, uint8_t* destination);
