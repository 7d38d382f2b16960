#pragma once

#include <cstdint>

// The description of a vertex or index buffer given to CreateBuffer.
struct GfxBufferDesc
{
    uint32_t size = 0;   // bytes
    uint32_t target = 0; // target flags (vertex, index, ...)
    uint32_t mode = 0;   // usage mode; 1 and 2 are the dynamic modes
    uint32_t extra[2] = {};
};
static_assert(sizeof(GfxBufferDesc) == 20);

// The device buffer object common to every device. Devices link their live
// buffers into a list.
class GfxBuffer
{
public:
    explicit GfxBuffer(const GfxBufferDesc& desc) : m_Desc(desc) {}
    virtual ~GfxBuffer() = default;
    GfxBuffer(const GfxBuffer&) = delete;
    GfxBuffer& operator=(const GfxBuffer&) = delete;

    virtual bool IsContentsLost() const { return false; }
    virtual void MarkContentsLost() {}

    const GfxBufferDesc& GetDesc() const { return m_Desc; }

    // Membership in the device's list of live buffers.
    GfxBuffer* m_Prev = nullptr;
    GfxBuffer* m_Next = nullptr;

protected:
    GfxBufferDesc m_Desc;
};
