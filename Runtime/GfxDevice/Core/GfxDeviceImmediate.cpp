// Immediate-mode drawing: vertices given one by one are streamed into chunks
// of the device's dynamic geometry buffer and drawn a chunk at a time.
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"

namespace
{
// Divisible by 2, 3 and 4, so a full chunk ends on a whole line, triangle or quad: 384 lines, 256
// triangles or 192 quads.
constexpr int32_t kImmediateChunkVertices = 768;

// Must match ImmediateVertexData byte for byte: the second number of an entry is a channel's
// offset and the last its float count, so the seventh channel starts at 76 and ends at 76 + 3 * 4
// = 88.
const DynamicVertexLayout kImmediateLayout = {{{0, 0, 0, 3},
                                               {0, 12, 0, 3},
                                               {0, 24, 0, 4},
                                               {0, 40, 0, 3},
                                               {0, 52, 0, 3},
                                               {0, 64, 0, 3},
                                               {0, 76, 0, 3},
                                               {0, 0, 0, 0}},
                                              kImmediateVertexSize};
} // namespace

// Integer division drops incomplete primitives: 8 vertices give 2 triangles. The strip counts can
// go below zero (an empty triangle strip gives -2), so callers must test for more than 0.
int32_t GetPrimitiveCount(int32_t topology, int32_t vertexCount)
{
    switch (topology)
    {
    case kTopologyTriangles:
        return vertexCount / 3;
    case kTopologyTriangleStrip:
        return vertexCount - 2;
    case kTopologyQuads:
        return vertexCount / 4;
    case kTopologyLines:
        return vertexCount / 2;
    case kTopologyLineStrip:
        return vertexCount - 1;
    case kTopologyPoints:
        return vertexCount;
    default:
        return 0;
    }
}

const DynamicVertexLayout& GetImmediateVertexLayout()
{
    return kImmediateLayout;
}

void ImmediateVertexData::Reset()
{
    // Clearing raw bytes works because the struct holds nothing but floats, for which zero bytes
    // mean 0.0f.
    memset(this, 0, sizeof(*this));
    for (float& c : color)
        c = 1.0f;
}

ImmediateModeState* CreateImmediateModeState(GfxDevice* device)
{
    void* memory = LabelAlloc(sizeof(ImmediateModeState), 16, kMemGfxDevice, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    // Placement new runs the member initialisers in the labelled block; the resets below then make
    // both vertices white.
    ImmediateModeState* state = new (memory) ImmediateModeState();
    state->device = device;
    state->current.Reset();
    state->saved.Reset();
    return state;
}

void DestroyImmediateModeState(ImmediateModeState* state)
{
    LabelFree(state, kMemGfxDevice);
}

namespace
{
// Leaves write null when there is no buffer or GetChunk fails, which the vertex and end calls read
// as no open primitive.
void OpenChunk(GfxDevice& device, ImmediateModeState& state)
{
    state.chunk = DynamicGeometryChunkHandle();
    state.chunk.frameTag = -1;
    state.write = nullptr;
    DynamicGeometryBuffer* buffer = device.GetDynamicGeometryBuffer();
    if (buffer != nullptr &&
        buffer->GetChunk(kImmediateVertexSize, kImmediateChunkVertices, 0, state.primitive, &state.chunk))
        state.write = static_cast<uint8_t*>(state.chunk.vertexData);
}

void DrawChunk(GfxDevice& device, ImmediateModeState& state)
{
    const int32_t primitives = GetPrimitiveCount(state.primitive, state.vertexCount);
    const bool active = device.IsShaderActive(2);
    if (!active)
        LogMessage("GL.End requires material.SetPass before!", 0, nullptr, __LINE__, kLogModeErrorEntry);
    VertexDeclaration* declaration = GetDynamicVertexDeclaration(device, kImmediateLayout, uint32_t(state.channelMask));
    DynamicGeometryBuffer* buffer = device.GetDynamicGeometryBuffer();
    if (buffer != nullptr)
    {
        // Released before the draw, and even when nothing will be drawn, with the number of
        // vertices really written instead of the 768 asked for.
        buffer->ReleaseChunk(state.chunk, state.vertexCount, 0);
        if (primitives > 0 && active)
            buffer->DrawChunk(state.chunk, uint32_t(state.channelMask), kImmediateChannelMask, declaration, nullptr, 0);
    }
    // The state is closed whether or not anything was drawn, so the next Begin is accepted.
    state.chunk = DynamicGeometryChunkHandle();
    state.chunk.frameTag = -1;
    state.write = nullptr;
    state.vertexCount = 0;
}

// Needs an open chunk with room left and checks neither; ImmediateVertex keeps this true by
// drawing a chunk the moment it fills.
void AppendVertex(ImmediateModeState& state, const ImmediateVertexData& vertex)
{
    memcpy(state.write, &vertex, sizeof(vertex));
    state.write += sizeof(vertex);
    ++state.vertexCount;
}
} // namespace

void GfxDevice::ImmediateBegin(int32_t primitiveType, int32_t channelMask)
{
    ImmediateModeState* state = m_Immediate;
    // A Begin inside an open primitive is ignored, and the open one goes on with its own topology
    // and channels.
    if (state == nullptr || state->write != nullptr)
        return;
    state->channelMask = channelMask == -1 ? int32_t(kImmediateChannelMask) : channelMask;
    state->primitive = primitiveType;
    state->vertexCount = 0;
    OpenChunk(*this, *state);
    // Normals, colours and coordinates set before Begin are lost here; they count only when set
    // after it.
    state->current.Reset();
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeState* state = m_Immediate;
    if (state == nullptr || state->write == nullptr)
        return;
    state->current.position[0] = x;
    state->current.position[1] = y;
    state->current.position[2] = z;
    AppendVertex(*state, state->current);
    const bool strip = state->primitive == kTopologyTriangleStrip;
    // This is the 767th vertex; the 768th will still be in current when the chunk is drawn, so one
    // saved vertex is enough.
    if (state->vertexCount == kImmediateChunkVertices - 1 && strip)
        state->saved = state->current;
    if (state->vertexCount < kImmediateChunkVertices)
        return;
    DrawChunk(*this, *state);
    // If no new chunk is to be had, write stays null and further vertices are dropped until the
    // next Begin.
    OpenChunk(*this, *state);
    // A strip goes on from its last two vertices in the new chunk.
    if (strip && state->write != nullptr)
    {
        // Vertices 767 and 768 become the first two of the new chunk, so vertex 769 completes the
        // next triangle. 768 is even, so the alternating winding of the strip carries on
        // unchanged.
        AppendVertex(*state, state->saved);
        AppendVertex(*state, state->current);
    }
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    if (m_Immediate == nullptr)
        return;
    m_Immediate->current.normal[0] = x;
    m_Immediate->current.normal[1] = y;
    m_Immediate->current.normal[2] = z;
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    if (m_Immediate == nullptr)
        return;
    float* color = m_Immediate->current.color;
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    for (int unit = 0; unit < 4; ++unit)
        ImmediateTexCoord(unit, x, y, z);
}

void GfxDevice::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    if (m_Immediate == nullptr || unit < 0 || unit > 3)
        return;
    float* coords = m_Immediate->current.texCoords[unit];
    coords[0] = x;
    coords[1] = y;
    coords[2] = z;
}

void GfxDevice::ImmediateEnd()
{
    if (m_Immediate == nullptr || m_Immediate->write == nullptr)
        return;
    // A chunk just reopened may hold no vertices, or only the two carried over; its primitive
    // count is then not positive and nothing is drawn.
    DrawChunk(*this, *m_Immediate);
}
