#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"

class GfxDevice;

// Topologies of draws and chunks.
enum GfxTopology : int32_t
{
    kTopologyTriangles = 0,
    kTopologyTriangleStrip = 1,
    kTopologyQuads = 2,
    kTopologyLines = 3,
    kTopologyLineStrip = 4,
    kTopologyPoints = 5
};

// Primitives of n vertices of a topology (0 for an unknown one).
int32_t GetPrimitiveCount(int32_t topology, int32_t vertexCount);

// One immediate-mode vertex: seven float channels, 88 bytes.
struct ImmediateVertexData
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];

    // All zero but the colour (1, 1, 1, 1).
    void Reset();
};
constexpr int32_t kImmediateVertexSize = 88;
static_assert(sizeof(ImmediateVertexData) == kImmediateVertexSize);
// Position, normal, colour and texture coordinates 0 to 3.
constexpr uint32_t kImmediateChannelMask = 127;

// The immediate-mode record of a device.
struct ImmediateModeState
{
    GfxDevice* device = nullptr;
    int32_t channelMask = 0;
    // Null while no primitive is open.
    uint8_t* write = nullptr;
    DynamicGeometryChunkHandle chunk;
    ImmediateVertexData current;
    // Continues triangle strips across chunks.
    ImmediateVertexData saved;
    int32_t vertexCount = 0;
    int32_t primitive = 0;
    int32_t cleared = 0;
};

ImmediateModeState* CreateImmediateModeState(GfxDevice* device);
void DestroyImmediateModeState(ImmediateModeState* state);
// The 88-byte layout of immediate vertices.
const DynamicVertexLayout& GetImmediateVertexLayout();
