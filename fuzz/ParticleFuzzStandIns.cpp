// Light data for the fuzz programs: the particle module blocks read there
// never resolve a prefab light, so no particle light or light data is made.

#include "Runtime/Rendering/Lighting/SharedLightData.h"

void SharedLightData::Release() const {}
