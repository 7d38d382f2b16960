#pragma once

#include <cstdint>
#include <vector>

class ProceduralMaterial;

// A procedural checker whose cell count scripts may change: the material
// word "tiles-input" makes the checker's graph read its cells from the float
// input "tiles" (starting at the composed count), which the material lists
// so that SetProceduralFloat("tiles", n) and a rebuild redraw it.
std::vector<uint8_t> ComposeTiledCheckerPackage(const char* name, int cells, const float even[4], const float odd[4],
                                                uint32_t outputUID, uint32_t log2Size);
void AddTilesInput(ProceduralMaterial& material, int cells, uint32_t outputUID);
