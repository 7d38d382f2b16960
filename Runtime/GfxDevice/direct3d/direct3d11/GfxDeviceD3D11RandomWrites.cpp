/*
 * Keeps a table of random-write slots, each holding a texture id or a compute buffer handle, and
 * turns it into unordered access views for the output merger. The setters just record a slot and
 * raise m_RandomWritesChanged; BindRenderTargets sees the flag, collects the views and binds them.
 * m_RandomWriteHighest, -1 when no slot is set, bounds that walk.
 */
#include <algorithm>

#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Compute.h"

void GfxDeviceD3D11::SetRandomWriteTargetTexture(int32_t index, DeviceTextureId texture)
{
    if (index < 0 || index >= kRandomWriteSlots)
        return;
    m_RandomWriteTextures[index] = texture.m_ID;
    // A slot names one kind of target, so storing either kind clears the other.
    m_RandomWriteBuffers[index] = {};
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWritesChanged = true;
}

void GfxDeviceD3D11::SetRandomWriteTargetBuffer(int32_t index, ComputeBufferHandle buffer)
{
    if (index < 0 || index >= kRandomWriteSlots)
        return;
    m_RandomWriteTextures[index] = 0;
    m_RandomWriteBuffers[index] = buffer;
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWritesChanged = true;
}

void GfxDeviceD3D11::ClearRandomWriteTargets()
{
    const bool wasSet = m_RandomWriteHighest != -1;
    std::fill(std::begin(m_RandomWriteTextures), std::end(m_RandomWriteTextures), 0);
    std::fill(std::begin(m_RandomWriteBuffers), std::end(m_RandomWriteBuffers), ComputeBufferHandle{});
    m_RandomWriteHighest = -1;
    m_RandomWritesChanged = false;
    // The output merger lets go of the views.
    if (wasSet && m_HasBinding)
        BindRenderTargets(m_Bound, true);
}

UINT GfxDeviceD3D11::CollectRandomWriteViews(int32_t first, ID3D11UnorderedAccessView** views) const
{
    UINT count = 0;
    // Colour targets own the slots below `first`: with first 2 and highest slot 4, three views
    // come out, for slots 2, 3 and 4.
    for (int32_t slot = std::max(first, 0); slot <= m_RandomWriteHighest; ++slot)
    {
        ID3D11UnorderedAccessView* view = nullptr;
        if (m_RandomWriteTextures[slot] != 0)
        {
            const D3D11TextureEntry* entry = FindD3D11TextureEntry(DeviceTextureId{m_RandomWriteTextures[slot]});
            if (entry != nullptr)
                view = static_cast<ID3D11UnorderedAccessView*>(entry->unorderedAccessView);
        }
        else if (const ComputeBufferD3D11* buffer = FindD3D11ComputeBuffer(m_RandomWriteBuffers[slot]))
            view = buffer->unorderedView;
        // An empty or unresolved slot still stores null, so that views[i] stays the view of slot
        // first + i.
        views[count++] = view;
    }
    return count;
}
