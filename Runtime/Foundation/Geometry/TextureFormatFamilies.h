#pragma once

#include <cstdint>

// Families of block-compressed texture formats (texture format numbers), as
// the texture code's decompression warnings name them. Every other number,
// negative ones included, belongs to none of them.
bool TextureFormatIsBC6HOrBC7(int32_t format); // 24, 25: "BC6H/BC7"
bool TextureFormatIsBC4OrBC5(int32_t format);  // 26, 27: "BC4/BC5"
bool TextureFormatIsCrunched(int32_t format);  // 28, 29: "Crunch"
bool TextureFormatIsATC(int32_t format);       // 35, 36: "ATC"
