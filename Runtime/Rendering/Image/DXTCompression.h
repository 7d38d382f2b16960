#pragma once

#include <cstdint>

// Compresses one RGBA32 image (rows of width x 4 bytes) into DXT5 blocks with
// alpha, DXT1 without, in row-major block order; edge blocks repeat the
// pixels they have. The destination holds ceil(width / 4) x ceil(height / 4)
// blocks of 16 (DXT5) or 8 (DXT1) bytes. highQuality asks the block
// compressor for its refining mode.
void CompressImageDXT(int width, int height, const uint8_t* source, uint8_t* destination, bool alpha, bool highQuality);
