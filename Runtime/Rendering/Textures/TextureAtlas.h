#pragma once

#include "Runtime/Foundation/Math/Rect.h"

class Texture2D;

// Packs textures into one atlas texture: null inputs get the rectangle
// (0, 0, 0, 0), a texture given twice is packed once and both inputs get its
// rectangle (normalised to the atlas). The maximum size is capped at the
// device's. With apply, the atlas is finished as ApplyTextureImage does.
bool PackTextureAtlas(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures, Rectf* outRects,
                      int padding, bool apply, bool makeNoLongerReadable);
// The packing and copying core over distinct, non-null textures.
bool PackUniqueTexturesIntoAtlas(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures,
                                 Rectf* outRects, int padding, bool forceMipMaps);
// Rebuilds the mip maps (uncompressed formats), clears the readable flag when
// asked and wakes the texture, which tries its upload.
void ApplyTextureImage(Texture2D& texture, bool makeNoLongerReadable);
