#pragma once

#include <cstdint>

class GfxDevice;

// The per-frame buffer of dynamic vertex and index chunks, one per device.
// The buffers themselves belong to the mesh code, which installs the maker of
// its generic buffer (used by devices without one of their own) at start-up.
class DynamicGeometryBuffer
{
public:
    virtual ~DynamicGeometryBuffer() = default;
    // STAND-IN: DynamicGeometryBuffer: no chunk operations (get, release, draw); only the frame start
    // Starts a new frame of the buffer.
    virtual void BeginFrame(int32_t frame) = 0;
};

// Makes the generic buffer for a device (arguments as the devices pass them).
using GenericDynamicGeometryBufferMaker = DynamicGeometryBuffer* (*)(GfxDevice* device, int32_t mode,
                                                                     int32_t vertexBytes, int32_t indexBytes);
void SetGenericDynamicGeometryBufferMaker(GenericDynamicGeometryBufferMaker maker);
// Null when no maker is installed or it fails.
DynamicGeometryBuffer* CreateGenericDynamicGeometryBuffer(GfxDevice* device, int32_t mode, int32_t vertexBytes,
                                                          int32_t indexBytes);
