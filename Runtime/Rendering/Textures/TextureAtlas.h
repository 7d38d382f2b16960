#pragma once

#include <cstddef>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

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

// Lays the sizes out in one square atlas of the maximum size: one rectangle
// per size, in order, each keeping its size (padding moves positions only).
// False, with the result unchanged, when they do not all fit into one atlas
// (also for no sizes, or a negative padding or size).
bool GenerateAtlas(const Vector2f* sizes, size_t count, int padding, int atlasMaximumSize, DynamicArray<Rectf>& result);
