#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Types/GpuSkinningInfo.h"

// Client-side stand-ins for device objects that the worker creates later.
// The client hands a proxy out at once; the worker (or the client itself
// while it calls the real device directly) stores the real object in it.
// Commands carry the proxy's address and RealOf reads the real object back.

// Allocates and frees proxies under "GfxThread", 16-byte aligned.
template <typename T, typename... A> T* NewThreadedProxy(A&&... args)
{
    void* memory = LabelAllocAligned(sizeof(T), kMemGfxThread, 16, __FILE__, __LINE__);
    return new (memory) T(static_cast<A&&>(args)...);
}
template <typename T> void DeleteThreadedProxy(T* proxy)
{
    if (proxy == nullptr)
        return;
    proxy->~T();
    LabelFree(proxy, kMemGfxThread);
}

// Content states of a surface (kept while frame statistics run).
enum SurfaceContentState : int32_t
{
    kSurfaceContentUnknown = 0,
    kSurfaceContentCleared = 1,
    kSurfaceContentDrawn = 2,
    kSurfaceContentUnboundWithContent = 3
};

struct ThreadedRenderSurface : RenderSurface
{
    // Written once by the creating side (and again after MakeContextCurrent);
    // read whole by the client's getters without waiting.
    std::atomic<RenderSurface*> real{nullptr};
    int32_t further = 0;
    int32_t contentState = kSurfaceContentUnknown;

    RenderSurface* Real() const { return real.load(std::memory_order_acquire); }
};

class ThreadedGfxBuffer : public GfxBuffer
{
public:
    explicit ThreadedGfxBuffer(const GfxBufferDesc& desc) : GfxBuffer(desc) {}
    bool IsContentsLost() const override { return contentsLost != 0; }
    void MarkContentsLost() override { contentsLost = 1; }

    void* staging = nullptr;
    size_t stagingOffset = 0;
    size_t stagingSize = 0;
    GfxBuffer* real = nullptr;
    uint8_t contentsLost = 0;
};

// One interned state object: its description and the real device's object.
template <typename Desc, typename Real> struct ThreadedStateObject
{
    Desc desc;
    Real* real = nullptr;
};
using ThreadedBlendState = ThreadedStateObject<BlendStateDesc, DeviceBlendState>;
using ThreadedDepthState = ThreadedStateObject<DepthStateDesc, DeviceDepthState>;
using ThreadedStencilState = ThreadedStateObject<StencilStateDesc, DeviceStencilState>;
using ThreadedRasterState = ThreadedStateObject<RasterStateDesc, DeviceRasterState>;

// Answers the bone count the client was last given, before the worker has
// passed it on.
struct ThreadedGpuSkinningInfo : GpuSkinningInfo
{
    int32_t GetBoneCount() const override { return sourceWord; }

    int32_t sourceWord = 0;
    GpuSkinningInfo* real = nullptr;
};

struct ThreadedComputeProgram
{
    ComputeProgramHandle real;
};

struct ThreadedConstantBuffer
{
    ComputeConstantBufferHandle real;
    uint32_t size = 0;
};

// The real object behind an argument: proxies are replaced, every other
// value passes unchanged.
template <typename T> struct RealOf
{
    static T Get(T value) { return value; }
};
template <> struct RealOf<RenderSurface*>
{
    static RenderSurface* Get(RenderSurface* s) { return s ? static_cast<ThreadedRenderSurface*>(s)->Real() : nullptr; }
};
template <> struct RealOf<const RenderSurface*>
{
    static const RenderSurface* Get(const RenderSurface* s)
    {
        return s ? static_cast<const ThreadedRenderSurface*>(s)->Real() : nullptr;
    }
};
template <> struct RealOf<RenderSurfaceHandle>
{
    static RenderSurfaceHandle Get(RenderSurfaceHandle h)
    {
        return RenderSurfaceHandle{RealOf<RenderSurface*>::Get(h.object)};
    }
};
template <> struct RealOf<GfxBuffer*>
{
    static GfxBuffer* Get(GfxBuffer* b) { return b ? static_cast<ThreadedGfxBuffer*>(b)->real : nullptr; }
};
template <typename Real, typename Proxy> struct RealOfState
{
    static const Real* Get(const Real* s) { return s ? reinterpret_cast<const Proxy*>(s)->real : nullptr; }
};
template <> struct RealOf<const DeviceBlendState*> : RealOfState<DeviceBlendState, ThreadedBlendState>
{
};
template <> struct RealOf<const DeviceDepthState*> : RealOfState<DeviceDepthState, ThreadedDepthState>
{
};
template <> struct RealOf<const DeviceStencilState*> : RealOfState<DeviceStencilState, ThreadedStencilState>
{
};
template <> struct RealOf<const DeviceRasterState*> : RealOfState<DeviceRasterState, ThreadedRasterState>
{
};
template <> struct RealOf<GpuSkinningInfo*>
{
    static GpuSkinningInfo* Get(GpuSkinningInfo* i)
    {
        return i ? static_cast<ThreadedGpuSkinningInfo*>(i)->real : nullptr;
    }
};
template <> struct RealOf<ComputeProgramHandle>
{
    static ComputeProgramHandle Get(ComputeProgramHandle h)
    {
        return h.object ? static_cast<ThreadedComputeProgram*>(h.object)->real : ComputeProgramHandle{};
    }
};
template <> struct RealOf<ComputeConstantBufferHandle>
{
    static ComputeConstantBufferHandle Get(ComputeConstantBufferHandle h)
    {
        return h.object ? static_cast<ThreadedConstantBuffer*>(h.object)->real : ComputeConstantBufferHandle{};
    }
};
