#pragma once

#include <cstddef>
#include <cstdint>

class Texture2D;

// Decodes PNG or JPEG bytes into the texture. compressionMode 0 keeps the
// decoded pixels, 1 or 2 compresses them to DXT5 (2 in high quality).
// Undecodable bytes load the 8x8 question-mark placeholder (with a warning)
// and answer false, as does a texture that cannot be re-created.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, int compressionMode,
                          bool markNonReadable);
// LoadImageIntoTexture, then the upload (without mipmaps for DXT formats); the
// placeholder is uploaded too.
bool LoadImageAndApply(Texture2D& texture, const uint8_t* data, size_t size, int compressionMode, bool markNonReadable);
// A new texture, without an instance id, holding the decoded image; null on
// failure and for bytes that are not PNG or JPEG.
Texture2D* CreateTextureFromImageData(const uint8_t* data, size_t size, bool markNonReadable);
// Gives a texture from CreateTextureFromImageData its instance id, uploads it and wakes it.
void FinishDownloadedTexture(Texture2D& texture);
