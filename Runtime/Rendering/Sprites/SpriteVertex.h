#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Core/DynamicGeometryBuffer.h"

class GfxDevice;

// The vertex of screen rectangles, halos and flares: position, colour bytes
// and one texture coordinate pair (24 bytes).
struct SpriteVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(SpriteVertex) == 24);

// Position, colour and texture coordinate 0.
constexpr uint32_t kSpriteVertexChannels = (1u << 0) | (1u << 2) | (1u << 3);
const DynamicVertexLayout& SpriteVertexLayout();

// Clamps each channel to 0..1 and quantises it to a byte (rounded half up);
// in linear colour space r, g and b go through the gamma-to-linear curve
// first; r and b exchanged when the device takes colours in swapped order.
ColorRGBA32 SpriteVertexColor(float r, float g, float b, float a);

// Draws vertexCount vertices of a chunk from firstVertex with the channels
// the pass asks for; indexCount 0 draws without indices.
void DrawSpriteRange(GfxDevice& device, const DynamicGeometryChunkHandle& chunk, uint32_t channels, int32_t firstVertex,
                     int32_t vertexCount, int32_t indexCount);

// Halos and flares are built in view space: the world matrix is identity,
// and the view matrix too unless the camera is stereo (vertices then lie in
// world space). Both are restored at the end of the scope.
class ViewSpaceDrawScope
{
public:
    ViewSpaceDrawScope(GfxDevice& device, bool stereo);
    ~ViewSpaceDrawScope();
    ViewSpaceDrawScope(const ViewSpaceDrawScope&) = delete;
    ViewSpaceDrawScope& operator=(const ViewSpaceDrawScope&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View, m_World;
};
