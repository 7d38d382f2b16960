#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Rendering/Image/TextureFormat.h"

// The capabilities of the active graphics device, filled by the device when it
// starts and read everywhere. Only the fields in use so far are here.
struct GraphicsCaps
{
    int maxTextureSize = 0;
    bool supportsTextureFormat[kTextureFormatCount] = {};
    // Packed colours go to the device with red and blue exchanged.
    bool needsToSwizzleVertexColors = false;
    // Vertex input the device reads directly: 16-bit floats, and 8-bit
    // components (anything else is converted to 32-bit floats first).
    bool has16BitFloatVertex = true;
    bool has8BitVertex = true;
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
