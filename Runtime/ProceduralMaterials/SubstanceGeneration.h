#pragma once

// The generation step's helpers shared with the system and the cache.

#include <cstddef>
#include <cstdint>

#include "Runtime/ProceduralMaterials/SubstanceCache.h"
#include "Runtime/ProceduralMaterials/SubstanceTypes.h"

struct SubstanceKitContext;

void RegisterSubstanceKitCallbacks(SubstanceKitContext* context);
// Main thread: fills a texture input's image from its texture (red when it cannot).
void ServeSubstanceTextureInput(int32_t materialID, int32_t textureID, Image& image);
// Converts fetched pixels for the kit: grey, 16-bit channels, or as they are.
void ConvertSubstanceTextureInput(SubstanceTextureInput& record, int channels, bool wide);
// Unpacks normal-map pixels (x in alpha, y in green) into red, green and a computed blue.
void UnpackNormalMapPixels(ImageView& image);
