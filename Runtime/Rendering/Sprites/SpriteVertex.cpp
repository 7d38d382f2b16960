/*
 * Packs colours for the 24-byte vertex of screen rectangles, halos and flares, and draws runs of
 * those vertices out of dynamic geometry chunks. Colours are settled on the CPU, including colour
 * space and channel order, before they go into a vertex. The draw function turns vertex numbers
 * into byte offsets and takes its declaration from the one shared layout, while the scope class
 * brackets draws that need identity matrices.
 */
#include "Runtime/Rendering/Sprites/SpriteVertex.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"

const DynamicVertexLayout& SpriteVertexLayout()
{
    // A function-local static is initialised once, even when several threads make the first call.
    // Channels 0, 2 and 3 are the bits of kSpriteVertexChannels; the rest stay zero.
    static const DynamicVertexLayout layout = []
    {
        DynamicVertexLayout l{};
        const uint8_t position[4] = {0, 0, 0, 3};
        const uint8_t color[4] = {0, 12, 2, 4};
        const uint8_t uv[4] = {0, 16, 0, 2};
        std::copy(position, position + 4, l.channels[0]);
        std::copy(color, color + 4, l.channels[2]);
        std::copy(uv, uv + 4, l.channels[3]);
        l.stride = int32_t(sizeof(SpriteVertex));
        return l;
    }();
    return layout;
}

namespace
{
// Clamping first keeps the cast within a byte; 0.5 becomes floor(128.0) = 128.
uint8_t QuantiseChannel(float value)
{
    return uint8_t(std::floor(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f));
}
} // namespace

ColorRGBA32 SpriteVertexColor(float r, float g, float b, float a)
{
    ColorRGBA32 c(QuantiseChannel(r), QuantiseChannel(g), QuantiseChannel(b), QuantiseChannel(a));
    // The curve starts from the rounded byte, not the original float, and alpha bypasses it.
    if (GetActiveColorSpace() == 1)
    {
        c.r = QuantiseChannel(GammaToLinearSpace(c.r / 255.0f));
        c.g = QuantiseChannel(GammaToLinearSpace(c.g / 255.0f));
        c.b = QuantiseChannel(GammaToLinearSpace(c.b / 255.0f));
    }
    if (GetGraphicsCaps().needsToSwizzleVertexColors)
        std::swap(c.r, c.b);
    return c;
}

void DrawSpriteRange(GfxDevice& device, const DynamicGeometryChunkHandle& chunk, uint32_t channels, int32_t firstVertex,
                     int32_t vertexCount, int32_t indexCount)
{
    DynamicGeometryBuffer* buffer = device.GetDynamicGeometryBuffer();
    if (buffer == nullptr || vertexCount <= 0)
        return;
    const int32_t stride = int32_t(sizeof(SpriteVertex));
    // The chunk is addressed in bytes: firstVertex 4 starts at 96.
    const DynamicGeometryDrawRange range{stride, firstVertex * stride, vertexCount, 0, indexCount};
    VertexDeclaration* declaration = GetDynamicVertexDeclaration(device, SpriteVertexLayout(), channels);
    buffer->DrawChunk(chunk, channels, kSpriteVertexChannels, declaration, &range, 1);
}

// Both matrices are copied in the initialiser list, before the body overwrites them on the device.
ViewSpaceDrawScope::ViewSpaceDrawScope(GfxDevice& device, bool stereo)
    : m_Device(device), m_View(*device.GetViewMatrix()), m_World(*device.GetWorldMatrix())
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(&identity);
    if (!stereo)
        device.SetViewMatrix(&identity);
}

ViewSpaceDrawScope::~ViewSpaceDrawScope()
{
    m_Device.SetViewMatrix(&m_View);
    m_Device.SetWorldMatrix(&m_World);
}
