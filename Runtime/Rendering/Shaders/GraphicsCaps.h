#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Rendering/Image/TextureFormat.h"

// The capabilities of the active graphics device, read everywhere. Only the
// fields in use so far are here.
// STAND-IN: GraphicsCaps: no device fills the capabilities; only the fields read so far, zero until set
struct GraphicsCaps
{
    int maxTextureSize = 0;
    bool supportsTextureFormat[kTextureFormatCount] = {};
    // Packed colours go to the device with red and blue exchanged.
    bool needsToSwizzleVertexColors = false;
};

// The one process-wide record.
GraphicsCaps& GetGraphicsCaps();

// A packed colour in the byte order of the active device: r, g, b, a become
// b, g, r, a when the device wants red and blue exchanged.
inline uint32_t ConvertColor32ForDevice(const ColorRGBA32& in)
{
    if (!GetGraphicsCaps().needsToSwizzleVertexColors)
        return in.GetPacked();
    return ColorRGBA32(in.b, in.g, in.r, in.a).GetPacked();
}
