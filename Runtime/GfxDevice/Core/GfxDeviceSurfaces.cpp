/*
 * Creates, copies and destroys render surface records, binds them as render targets and hands out
 * texture and buffer ids. A record is allocated and zeroed first, then given its common fields,
 * and only then passed to the platform call that makes the device part; destruction goes the other
 * way, platform part first and memory last. The device's two back buffer records are overwritten
 * in place rather than replaced, so handles to them keep pointing at the current back buffer.
 */
#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"

// Render surface records and the process-wide texture and buffer ids.

namespace
{
// Shared by all devices of the process, so an id taken from one device does not collide with an id
// taken from another.
std::atomic<int32_t> s_TextureIdCounter{0};
std::atomic<int32_t> s_BufferIdCounter{0};

RenderSurfaceHandle CreateSurface(GfxDevice& device, bool color, DeviceTextureId texture, int32_t width, int32_t height,
                                  int32_t samples, int32_t depth, int32_t dimension, int32_t format, uint32_t flags)
{
    // An empty handle means that no record could be allocated; a platform failure further down is
    // reported differently.
    RenderSurface* surface = device.AllocRenderSurface(color);
    if (surface == nullptr)
        return RenderSurfaceHandle{};
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->depth = depth;
    surface->flags = static_cast<int32_t>(flags);
    surface->dim = dimension;
    surface->backBuffer = 0;
    const bool created = color ? device.CreateColorRenderSurfacePlatform(surface, format)
                               : device.CreateDepthRenderSurfacePlatform(surface, format);
    // The record survives a failed platform call: the caller still gets a non-null handle and has
    // to test this flag to notice the failure.
    if (!created)
        surface->flags |= kSurfaceCreateNeverUsed;
    return RenderSurfaceHandle{surface};
}
} // namespace

RenderSurfaceHandle GfxDevice::CreateRenderColorSurface(DeviceTextureId texture, int32_t width, int32_t height,
                                                        int32_t samples, int32_t depth, int32_t dimension,
                                                        int32_t format, uint32_t flags)
{
    return CreateSurface(*this, true, texture, width, height, samples, depth, dimension, format, flags);
}

RenderSurfaceHandle GfxDevice::CreateRenderDepthSurface(DeviceTextureId texture, int32_t width, int32_t height,
                                                        int32_t samples, int32_t depth, int32_t dimension,
                                                        int32_t depthFormat, uint32_t flags)
{
    return CreateSurface(*this, false, texture, width, height, samples, depth, dimension, depthFormat, flags);
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle* handle)
{
    // Back buffer records are refused because the device keeps using them through
    // m_BackBufferColor and m_BackBufferDepth.
    if (handle == nullptr || handle->object == nullptr || handle->object->backBuffer != 0)
        return;
    // This goes to the current device, which need not be the object being called, and happens
    // before the surface is torn down.
    if (GfxDevice* current = GetGfxDevice())
        current->ReleasePendingObjects();
    DestroyRenderSurfacePlatform(handle->object);
    DeallocRenderSurface(handle->object);
    // Clearing the handle makes a second call with it return early. Other copies of the handle are
    // not cleared and must not be used any more.
    handle->object = nullptr;
}

int32_t GfxDevice::GetCurrentTargetWidth()
{
    RenderSurfaceHandle active = GetActiveRenderColorSurface(0);
    return active.object != nullptr ? active.object->width : 0;
}

int32_t GfxDevice::GetCurrentTargetHeight()
{
    RenderSurfaceHandle active = GetActiveRenderColorSurface(0);
    return active.object != nullptr ? active.object->height : 0;
}

RenderSurfaceHandle GfxDevice::GetBackBufferColorSurface()
{
    return RenderSurfaceHandle{m_BackBufferColor};
}

RenderSurfaceHandle GfxDevice::GetBackBufferDepthSurface()
{
    return RenderSurfaceHandle{m_BackBufferDepth};
}

void GfxDevice::SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth)
{
    if (color != nullptr && m_BackBufferColor != nullptr)
    {
        AliasRenderSurface(m_BackBufferColor, color);
        // Set after the aliasing, which copies the whole source record and with it the source's
        // own backBuffer value. Without the mark DestroyRenderSurface would free the device's
        // record.
        m_BackBufferColor->backBuffer = 1;
    }
    if (depth != nullptr && m_BackBufferDepth != nullptr)
    {
        AliasRenderSurface(m_BackBufferDepth, depth);
        m_BackBufferDepth->backBuffer = 1;
    }
}

RenderSurface* GfxDevice::AllocRenderSurface(bool colorSurface)
{
    const int32_t size = RenderSurfaceStructMemorySize(colorSurface);
    // The size can exceed RenderSurface, leaving room for back end fields behind the common ones.
    // Comparing as signed numbers also turns away zero and negative sizes.
    if (size < static_cast<int32_t>(sizeof(RenderSurface)))
        return nullptr;
    void* memory = LabelAlloc(static_cast<size_t>(size), 16, kMemGfxDevice, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    memset(memory, 0, static_cast<size_t>(size));
    RenderSurface* surface = static_cast<RenderSurface*>(memory);
    surface->colorSurface = colorSurface ? 1 : 0;
    surface->samples = 1;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurface* surface)
{
    LabelFree(surface, kMemGfxDevice);
}

void GfxDevice::AliasRenderSurface(RenderSurface* destination, const RenderSurface* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    const int32_t size = RenderSurfaceStructMemorySize(source->colorSurface != 0);
    // The size follows the source's kind, so the destination must have been allocated with at
    // least that many bytes, normally as the same kind, or the copy runs past its end.
    memcpy(destination, source, static_cast<size_t>(size));
}

RenderSurface* GfxDevice::CreateRenderSurfaceCopy(const RenderSurface* source)
{
    if (source == nullptr)
        return nullptr;
    RenderSurface* copy = AllocRenderSurface(source->colorSurface != 0);
    if (copy != nullptr)
        AliasRenderSurface(copy, source);
    return copy;
}

RenderSurface* GfxDevice::CreateRenderSurfaceCopyWithTexture(DeviceTextureId texture, const RenderSurface* source)
{
    RenderSurface* copy = CreateRenderSurfaceCopy(source);
    if (copy == nullptr)
        return nullptr;
    // The copy still carries the source's texture id here; it is read before being overwritten
    // because the registration needs both the new id and the old one.
    const DeviceTextureId old = copy->textureID;
    copy->textureID = texture;
    RegisterRenderSurfaceTexture(copy, old.m_ID);
    return copy;
}

bool GfxDevice::IsTextureSizeSupported(int32_t width, int32_t height, int32_t, int32_t)
{
    const int limit = GetGraphicsCaps().maxRenderTextureSize;
    // The limit itself is allowed: with a limit of 8192, 8192 × 8192 passes and 8193 × 1 does not.
    return width <= limit && height <= limit;
}

DeviceTextureId GfxDevice::AllocateTextureID()
{
    // fetch_add returns the value before the addition, so the first id is 1 and 0 is not given out
    // at the start. Relaxed order is enough, since the ids only have to differ and publish no
    // other data.
    return DeviceTextureId{s_TextureIdCounter.fetch_add(1, std::memory_order_relaxed) + 1};
}

DeviceBufferId GfxDevice::AllocateDeviceBufferId()
{
    return DeviceBufferId{s_BufferIdCounter.fetch_add(1, std::memory_order_relaxed) + 1};
}

void GfxDevice::RegisterNativeTexture(DeviceTextureId texture, void* nativeTexture, int32_t)
{
    if (GfxResourceIdMap* map = GetGfxResourceIdMap())
        map->Insert(texture.m_ID, nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(DeviceTextureId texture)
{
    if (GfxResourceIdMap* map = GetGfxResourceIdMap())
        map->Remove(texture.m_ID);
}

void SetRenderTargetsFromSurfaces(GfxDevice& device, int colorCount, RenderSurface* const* colors, RenderSurface* depth,
                                  int mipLevel, int cubeFace, int depthSlice, int flags)
{
    RenderTargetSetup setup{};
    // The clamp keeps the loop inside eight colour slots: a count of 9 becomes 8, a negative one
    // 0. A null array counts as no colours.
    setup.colorCount = colors != nullptr ? std::clamp(colorCount, 0, 8) : 0;
    for (int i = 0; i < setup.colorCount; ++i)
    {
        RenderSurface* surface = colors[i];
        setup.color[i] = surface;
        // A null entry keeps its slot, so the surfaces after it are not renumbered.
        if (surface == nullptr)
            continue;
        if (i == 0)
        {
            // Only the first colour surface passes its actions on to the setup; if it is null,
            // both values stay 0 from the initialisation.
            setup.extra[0] = surface->loadAction;
            setup.extra[1] = surface->storeAction;
        }
        // Load and store actions hold for one binding. They are cleared on every bound colour
        // surface, including those whose actions were not passed on, so the next binding starts
        // from 0 unless they are set again.
        surface->loadAction = 0;
        surface->storeAction = 0;
    }
    setup.depth = depth;
    if (depth != nullptr)
    {
        // The depth surface has its own pair behind the colour pair, read before the reset for the
        // same reason.
        setup.extra[2] = depth->loadAction;
        setup.extra[3] = depth->storeAction;
        depth->loadAction = 0;
        depth->storeAction = 0;
    }
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.extra[4] = flags;
    device.SetRenderTargets(&setup);
}
