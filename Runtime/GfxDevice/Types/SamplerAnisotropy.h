#pragma once

#include <algorithm>
#include <cstdint>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

// The anisotropy a device's sampler takes for a requested level: 1 (none)
// where the device filters no anisotropy, else the level within 1 and the
// device's maximum, whatever a texture's stored level or the user limits say.
inline int32_t ClampAnisotropyToDevice(const GraphicsCaps& caps, int32_t level)
{
    if (!caps.hasAnisoFilter || caps.maxAnisotropy <= 1)
        return 1;
    return std::clamp(level, 1, caps.maxAnisotropy);
}
