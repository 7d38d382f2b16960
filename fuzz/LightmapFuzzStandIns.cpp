// No renderers exist in the fuzz runtime: the lightmap settings renumber none.
#include "Runtime/Rendering/Lighting/LightmapSettings.h"

void OffsetRendererLightmapIndices(const std::vector<Object*>&, int32_t, int32_t) {}

void ShiftRendererLightmapIndices(int32_t, int32_t, int32_t, int32_t) {}
