/*
 * Implements a Direct3D 11 device and its immediate context over one Direct3D 12 device, one
 * direct queue and one command list. D3D11CreateDevice builds the device, and context calls then
 * record into the open list until Submit executes it and signals the fence. Work still being
 * recorded belongs to fence value m_Submitted + 1; upload pages and queries are stamped with that
 * value, and waits submit first when they ask for it. Data from the CPU travels through upload
 * pages that are reused once their value has passed. Each resource tracks the state of its
 * subresources as commands are recorded, so barriers have to go through Transition to keep that
 * record true.
 */
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/D3D12Event.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/d3dplatform/DXGI.h"
#include "Runtime/GfxDevice/d3dplatform/DXGICounted.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11LayerObjects.h"

namespace D3D11Layer
{
ContextImpl::ContextImpl(DeviceImpl* device) : Child(device, false) {}

ID3D12Device* ContextImpl::PipelineDevice()
{
    return m_Device->m_Device;
}

// The context is part of the device object and shares its reference count, so holding the context
// alone keeps the device alive.
ULONG ContextImpl::AddRef()
{
    return m_Device->AddRef();
}

ULONG ContextImpl::Release()
{
    return m_Device->Release();
}

// On failure the objects made so far stay in place, and the destructor releases them when the
// caller drops the device. The fence starts at 0, which is why 0 can mean "no work" elsewhere, and
// a new command list is already open for recording.
bool DeviceImpl::CreateContextObjects()
{
    ContextImpl& c = m_Context;
    if (FAILED(m_Device->CreateFence(0, D3D12_FENCE_FLAG_NONE, SORVI_IID(ID3D12Fence),
                                     reinterpret_cast<void**>(&c.m_Fence))) ||
        FAILED(m_Device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, SORVI_IID(ID3D12CommandAllocator),
                                                reinterpret_cast<void**>(&c.m_Current))) ||
        FAILED(m_Device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, c.m_Current, nullptr,
                                           SORVI_IID(ID3D12GraphicsCommandList), reinterpret_cast<void**>(&c.m_List))))
        return false;
    return true;
}

DeviceImpl::~DeviceImpl()
{
    ContextImpl& c = m_Context;
    // The list is missing when CreateContextObjects failed early. Otherwise the GPU must finish
    // before anything it may be reading is released.
    if (c.m_List != nullptr)
    {
        c.Submit();
        c.WaitFor(c.m_Submitted);
    }
    c.ReleasePipelineObjects();
    c.m_Mips.Release();
    // The context owns both the page records and their buffers; constant buffers only point into
    // them.
    for (UploadPage* page : c.m_Pages)
    {
        page->buffer->Release();
        delete page;
    }
    for (ContextImpl::Allocator& allocator : c.m_Allocators)
        allocator.allocator->Release();
    // The allocator being recorded into is not in m_Allocators, which holds submitted ones, so it
    // is released on its own.
    SafeRelease(c.m_Current);
    SafeRelease(c.m_List);
    SafeRelease(c.m_Fence);
    // The queue and the device go last, as everything above was made from them. Both references
    // were handed over by D3D11CreateDevice.
    m_Queue->Release();
    m_Device->Release();
}

// Does nothing when nothing was recorded, so the fence value then stays as it is. With m_Submitted
// at 4, a submission signals 5, files its allocator under 5, and new recording belongs to 6.
void ContextImpl::Submit()
{
    if (!m_Recorded)
        return;
    m_List->Close();
    ID3D12CommandList* lists[] = {m_List};
    m_Device->m_Queue->ExecuteCommandLists(1, lists);
    // The signal is queued behind the list, so reaching the value proves that the list has run.
    m_Device->m_Queue->Signal(m_Fence, ++m_Submitted);
    // A list may be reset as soon as it is handed over, but its allocator holds the commands
    // themselves and has to wait for the fence.
    m_Allocators.push_back({m_Current, m_Submitted});
    m_Current = nullptr;
    // The oldest allocator whose work ran is reset; otherwise a new one.
    for (size_t i = 0; i < m_Allocators.size(); ++i)
        if (Completed(m_Allocators[i].fenceValue))
        {
            m_Current = m_Allocators[i].allocator;
            m_Allocators.erase(m_Allocators.begin() + static_cast<std::ptrdiff_t>(i));
            m_Current->Reset();
            break;
        }
    if (m_Current == nullptr)
        m_Device->m_Device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, SORVI_IID(ID3D12CommandAllocator),
                                                   reinterpret_cast<void**>(&m_Current));
    // Leaves the list open again, which the recording methods rely on: none of them opens it.
    m_List->Reset(m_Current, nullptr);
    m_Recorded = false;
}

// The value may be at most m_Submitted + 1, and then something must have been recorded, because
// Submit ignores an empty recording and the fence would not reach the value.
void ContextImpl::WaitFor(uint64_t value)
{
    if (value == 0 || Completed(value))
        return;
    // The work is recorded but not yet on the queue: with m_Submitted at 7, waiting for 8 has to
    // submit first.
    if (value > m_Submitted)
        Submit();
    m_Fence->SetEventOnCompletion(value, &m_Event);
    // The fence, not the event, ends the loop. A wait that runs out gives SignalAgainIfDue a
    // chance before the next round.
    while (!Completed(value))
        if (!m_Event.WaitFor(100))
            SignalAgainIfDue();
}

void ContextImpl::SignalAgainIfDue()
{
    // Repeats the last submitted value and never a newer one, so no waiter can be told of work
    // that was not submitted.
    if (m_Resignal.Due())
        m_Device->m_Queue->Signal(m_Fence, m_Submitted);
}

// Returns a mapped page of at least the asked size, stamped for the current recording, or null
// when creation fails. A reused page still holds its old bytes, so the caller must write whatever
// it will have copied.
UploadPage* ContextImpl::AcquirePage(uint64_t size)
{
    // A finished fence is not enough: a page with live blocks still holds the current contents of
    // constant buffers that later draws may read, and the current constant page is still handing
    // out blocks.
    for (UploadPage* page : m_Pages)
        if (page->size >= size && page->liveBlocks == 0 && page != m_ConstantPage && Completed(page->fenceValue) &&
            page->fenceValue <= m_Submitted)
        {
            page->fenceValue = m_Submitted + 1;
            return page;
        }
    D3D12_RESOURCE_DESC desc = {};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    // Small requests share one size, which lets a page made for 200 bytes serve any later request
    // up to 65536.
    desc.Width = size < 65536 ? 65536 : size;
    desc.Height = 1;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.SampleDesc.Count = 1;
    desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    D3D12_HEAP_PROPERTIES heap = {D3D12_HEAP_TYPE_UPLOAD, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1,
                                  1};
    UploadPage* page = new UploadPage;
    // Direct3D 12 requires upload heap resources to be created in the generic read state and to
    // stay there, so pages never need a barrier.
    if (FAILED(m_Device->m_Device->CreateCommittedResource(
            &heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, SORVI_IID(ID3D12Resource),
            reinterpret_cast<void**>(&page->buffer))))
    {
        delete page;
        return nullptr;
    }
    void* data = nullptr;
    // The page is left mapped, and page->data is used for as long as the page exists.
    page->buffer->Map(0, nullptr, &data);
    page->data = static_cast<uint8_t*>(data);
    page->size = desc.Width;
    page->fenceValue = m_Submitted + 1;
    m_Pages.push_back(page);
    return page;
}

// Hands out consecutive 256-byte-aligned blocks of one page: requests of 100 and 300 bytes take
// 256 and 512, get offsets 0 and 256, and leave the cursor at 768. The caller counts the block in
// liveBlocks.
UploadPage* ContextImpl::AcquireConstantBlock(uint64_t size, uint64_t& offset)
{
    constexpr uint64_t kConstantPageSize = 65536;
    const uint64_t bytes = (size + 255) & ~uint64_t(255);
    if (m_ConstantPage == nullptr || m_ConstantCursor + bytes > m_ConstantPage->size)
    {
        // The full page stays in m_Pages and becomes reusable once its blocks are given up and its
        // fence value has passed. After a failure the pointer is null, so the next call asks
        // again.
        m_ConstantPage = AcquirePage(bytes > kConstantPageSize ? bytes : kConstantPageSize);
        m_ConstantCursor = 0;
        if (m_ConstantPage == nullptr)
            return nullptr;
    }
    // Every block keeps the page until the recording that reads it is done.
    m_ConstantPage->fenceValue = m_Submitted + 1;
    offset = m_ConstantCursor;
    m_ConstantCursor += bytes;
    return m_ConstantPage;
}

void ContextImpl::Transition(ResourceCore& core, UINT subresource, D3D12_RESOURCE_STATES state)
{
    // A constant buffer read from its upload block is copied in before
    // anything else reads its resource.
    if (!core.resourceCurrent && state != D3D12_RESOURCE_STATE_COPY_DEST)
    {
        // CopyFromPage calls back into this method, but with the copy-destination state, which the
        // test above lets past, so the recursion ends after one level.
        core.resourceCurrent = true;
        CopyFromPage(core, 0, core.page->buffer, core.pageOffset);
    }
    Use(core);
    // Staging resources live in readback or upload heaps, whose state is fixed, so they are marked
    // as used but get no barrier.
    if (core.staging)
        return;
    std::vector<D3D12_RESOURCE_BARRIER> barriers;
    // ~0u selects all subresources: with six tracked states it covers 0 to 5, while subresource 2
    // covers just 2.
    const UINT first = subresource == ~0u ? 0 : subresource;
    const UINT last = subresource == ~0u ? static_cast<UINT>(core.states.size()) : subresource + 1;
    for (UINT i = first; i < last; ++i)
    {
        // Direct3D 12 rejects a transition whose two states are equal, so unchanged subresources
        // are left out.
        if (core.states[i] == state)
            continue;
        D3D12_RESOURCE_BARRIER barrier = {};
        barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
        barrier.Transition.pResource = core.resource;
        barrier.Transition.Subresource = core.isBuffer ? D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES : i;
        barrier.Transition.StateBefore = core.states[i];
        barrier.Transition.StateAfter = state;
        // Updated while recording, not when the GPU runs. That holds because there is a single
        // list and it executes in recording order.
        core.states[i] = state;
        barriers.push_back(barrier);
    }
    if (!barriers.empty())
        m_List->ResourceBarrier(static_cast<UINT>(barriers.size()), barriers.data());
}

// The page has to hold the subresource in the layout of its footprint, starting at `offset`.
// Callers pass 0 or the footprint's own offset, which keeps the placement alignment that texture
// copies need.
void ContextImpl::CopyFromPage(ResourceCore& core, UINT subresource, ID3D12Resource* page, uint64_t offset)
{
    Transition(core, subresource, D3D12_RESOURCE_STATE_COPY_DEST);
    if (core.isBuffer)
        m_List->CopyBufferRegion(core.resource, 0, page, offset, core.desc.Width);
    else
    {
        D3D12_TEXTURE_COPY_LOCATION to = {};
        to.pResource = core.resource;
        to.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        to.SubresourceIndex = subresource;
        D3D12_TEXTURE_COPY_LOCATION from = {};
        from.pResource = page;
        from.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
        from.PlacedFootprint = core.footprints[subresource];
        // Replaces the offset within the packed resource, since the caller's value already says
        // where the data starts in the page.
        from.PlacedFootprint.Offset = offset;
        m_List->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
    }
    // Without this mark Submit would take the recording for empty and skip it.
    m_Recorded = true;
}

// The width, height and depth of a texture subresource.
D3D11_BOX SubresourceExtent(const ResourceCore& core, UINT subresource)
{
    // Subresources are numbered mip first, then slice: with 4 mips, subresource 5 is mip 1 of
    // slice 1, so a 256 by 64 texture gives 128 by 32. Only a volume's depth shrinks with the mip;
    // array slices do not count as depth.
    const UINT mip = subresource % core.desc.MipLevels;
    const bool volume = core.desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D;
    return {0,
            0,
            0,
            static_cast<UINT>(std::max<uint64_t>(1, core.desc.Width >> mip)),
            std::max(1u, core.desc.Height >> mip),
            volume ? std::max(1u, static_cast<UINT>(core.desc.DepthOrArraySize) >> mip) : 1u};
}

bool CopyFits(const ResourceCore& to, UINT toSubresource, UINT x, UINT y, UINT z, const ResourceCore& from,
              UINT fromSubresource, const D3D11_BOX* box)
{
    // Boxes are half open, and an empty or inverted one does not fit. A 16-wide region in a
    // 64-wide destination fits at x 48, where it ends at 64, but not at 49.
    const D3D11_BOX source = SubresourceExtent(from, fromSubresource);
    const D3D11_BOX region = box != nullptr ? *box : source;
    const D3D11_BOX destination = SubresourceExtent(to, toSubresource);
    return region.left < region.right && region.top < region.bottom && region.front < region.back &&
           region.right <= source.right && region.bottom <= source.bottom && region.back <= source.back &&
           x + (region.right - region.left) <= destination.right &&
           y + (region.bottom - region.top) <= destination.bottom &&
           z + (region.back - region.front) <= destination.back;
}

// Where a subresource of a resource sits for a copy: the subresource itself,
// or its footprint in a staging buffer.
D3D12_TEXTURE_COPY_LOCATION CopyLocation(ResourceCore& core, UINT subresource)
{
    D3D12_TEXTURE_COPY_LOCATION location = {};
    location.pResource = core.resource;
    // A staging texture is really one buffer with its subresources packed one after another, so
    // the copy is addressed by a footprint, whose offset picks the subresource.
    if (core.staging)
    {
        location.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
        location.PlacedFootprint = core.footprints[subresource];
    }
    else
    {
        location.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        location.SubresourceIndex = subresource;
    }
    return location;
}

void ContextImpl::ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4])
{
    ClearRenderTargetViewRects(view, color, 0, nullptr);
}

void ContextImpl::ClearRenderTargetViewRects(ID3D11RenderTargetView* view, const FLOAT color[4], UINT count,
                                             const D3D11_RECT* rects)
{
    auto* target = static_cast<RenderTargetViewImpl*>(view);
    if (target == nullptr)
        return;
    std::vector<D3D12_RECT> clipped;
    if (!ClipToView(*CoreOf(target->m_Resource), target->m_Subresources, count, rects, clipped))
        return;
    // The view's subresources must be render targets before the clear is recorded.
    TransitionView(*CoreOf(target->m_Resource), target->m_Subresources, D3D12_RESOURCE_STATE_RENDER_TARGET);
    // No rectangles means the whole view to Direct3D 12. The early return above is therefore what
    // prevents a clear when ClipToView reports nothing to do.
    m_List->ClearRenderTargetView(target->Handle(), color, static_cast<UINT>(clipped.size()),
                                  clipped.empty() ? nullptr : clipped.data());
}

void ContextImpl::CopyResource(ID3D11Resource* destination, ID3D11Resource* source)
{
    ResourceCore* to = CoreOf(destination);
    ResourceCore* from = CoreOf(source);
    // Resources with different subresource counts are not copied at all, and the call reports
    // nothing, as the method has no result.
    if (to == nullptr || from == nullptr || to->footprints.size() != from->footprints.size())
        return;
    if (to->isBuffer)
    {
        Transition(*to, ~0u, D3D12_RESOURCE_STATE_COPY_DEST);
        Transition(*from, ~0u, D3D12_RESOURCE_STATE_COPY_SOURCE);
        m_List->CopyBufferRegion(to->resource, 0, from->resource, 0, to->desc.Width);
        return;
    }
    // Each subresource goes through the checks of CopySubresourceRegion, so one that does not fit
    // its destination is dropped on its own.
    for (UINT i = 0; i < to->footprints.size(); ++i)
        CopySubresourceRegion(destination, i, 0, 0, 0, source, i, nullptr);
}

void ContextImpl::CopySubresourceRegion(ID3D11Resource* destination, UINT destinationSubresource, UINT x, UINT y,
                                        UINT z, ID3D11Resource* source, UINT sourceSubresource, const D3D11_BOX* box)
{
    ResourceCore* to = CoreOf(destination);
    ResourceCore* from = CoreOf(source);
    if (to == nullptr || from == nullptr || destinationSubresource >= to->states.size() ||
        sourceSubresource >= from->states.size())
        return;
    // A region reaching past either subresource is dropped, as the runtime
    // drops it, rather than handed to the GPU.
    if (!to->isBuffer && !CopyFits(*to, destinationSubresource, x, y, z, *from, sourceSubresource, box))
        return;
    // Both barriers must precede the copy. Transitioning the source also brings in constant data
    // that so far exists only in its upload block.
    Transition(*to, destinationSubresource, D3D12_RESOURCE_STATE_COPY_DEST);
    Transition(*from, sourceSubresource, D3D12_RESOURCE_STATE_COPY_SOURCE);
    if (to->isBuffer)
    {
        // For buffers x and the box count bytes, and the box's other axes are ignored. Without a
        // box the source's full width is copied.
        const UINT start = box != nullptr ? box->left : 0;
        const uint64_t bytes = box != nullptr ? box->right - box->left : from->desc.Width;
        m_List->CopyBufferRegion(to->resource, x, from->resource, start, bytes);
        return;
    }
    D3D12_TEXTURE_COPY_LOCATION toLocation = CopyLocation(*to, destinationSubresource);
    D3D12_TEXTURE_COPY_LOCATION fromLocation = CopyLocation(*from, sourceSubresource);
    D3D12_BOX region = {};
    if (box != nullptr)
        region = {box->left, box->top, box->front, box->right, box->bottom, box->back};
    m_List->CopyTextureRegion(&toLocation, x, y, z, &fromLocation, box != nullptr ? &region : nullptr);
}

// Textures go to UpdateTextureRegion, a buffer with a box updates just that range, and the rest of
// the method replaces a buffer's whole contents. Staging resources are not updated here. A failed
// page allocation drops the update silently.
void ContextImpl::UpdateSubresource(ID3D11Resource* destination, UINT subresource, const D3D11_BOX* box,
                                    const void* data, UINT rowPitch, UINT depthPitch)
{
    ResourceCore* core = CoreOf(destination);
    if (core != nullptr && !core->isBuffer && !core->staging && data != nullptr &&
        subresource < core->footprints.size())
    {
        UpdateTextureRegion(*core, subresource, box, static_cast<const uint8_t*>(data), rowPitch, depthPitch);
        return;
    }
    // A range of a buffer: bytes left..right of the box.
    if (core != nullptr && core->isBuffer && !core->staging && data != nullptr && box != nullptr)
    {
        // The limit is the size the caller asked for, not the padded one: a 100-byte constant
        // buffer occupies 256 bytes, yet a range ending at 101 is refused.
        if (box->right <= box->left || box->right > core->dataWidth)
            return;
        const uint64_t bytes = box->right - box->left;
        UploadPage* page = AcquirePage(bytes);
        if (page == nullptr)
            return;
        // The caller's pointer stands for the first byte of the range, not for the start of the
        // buffer, so box->left applies to the destination only.
        memcpy(page->data, data, bytes);
        Transition(*core, ~0u, D3D12_RESOURCE_STATE_COPY_DEST);
        m_List->CopyBufferRegion(core->resource, box->left, page->buffer, 0, bytes);
        return;
    }
    if (core == nullptr || core->staging || box != nullptr || subresource >= core->footprints.size())
        return;
    const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& footprint = core->footprints[subresource];
    // A buffer reads dataWidth bytes because the caller's memory has no more than that, even where
    // the resource is padded.
    const uint64_t bytes = core->isBuffer
                               ? core->dataWidth
                               : static_cast<uint64_t>(footprint.Footprint.RowPitch) * core->rows[subresource];
    UploadPage* page = AcquirePage(bytes);
    if (page == nullptr)
        return;
    if (core->isBuffer)
        memcpy(page->data, data, bytes);
    else
    {
        for (UINT row = 0; row < core->rows[subresource]; ++row)
            memcpy(page->data + static_cast<uint64_t>(row) * footprint.Footprint.RowPitch,
                   static_cast<const uint8_t*>(data) + static_cast<uint64_t>(row) * rowPitch,
                   core->rowSizes[subresource]);
    }
    CopyFromPage(*core, subresource, page->buffer, 0);
}

// Staging resources give direct access to their own memory once the GPU is done with them. Dynamic
// ones give a place in an upload page and never wait. Other usages are refused.
HRESULT ContextImpl::Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                         D3D11_MAPPED_SUBRESOURCE* mapped)
{
    ResourceCore* core = CoreOf(resource);
    if (core == nullptr || mapped == nullptr || subresource >= core->footprints.size())
        return E_INVALIDARG;
    *mapped = {};
    const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& footprint = core->footprints[subresource];
    const UINT rowPitch = core->isBuffer ? static_cast<UINT>(core->desc.Width) : footprint.Footprint.RowPitch;
    if (core->staging)
    {
        // Each direction of access must have been asked for at creation, and the discard and
        // no-overwrite modes belong to dynamic resources.
        const bool reads = type == D3D11_MAP_READ || type == D3D11_MAP_READ_WRITE;
        const bool writes = type != D3D11_MAP_READ;
        if (type == D3D11_MAP_WRITE_DISCARD || type == D3D11_MAP_WRITE_NO_OVERWRITE ||
            (reads && (core->cpuAccess & D3D11_CPU_ACCESS_READ) == 0) ||
            (writes && (core->cpuAccess & D3D11_CPU_ACCESS_WRITE) == 0))
            return E_INVALIDARG;
        // The copies into the staging resource run first.
        if (!Completed(core->lastUse))
        {
            // Submitting happens even when the caller will not wait. Otherwise a caller polling
            // with that flag would ask forever about work that never reached the queue.
            if (core->lastUse > m_Submitted)
                Submit();
            if ((flags & D3D11_MAP_FLAG_DO_NOT_WAIT) != 0)
                return DXGI_ERROR_WAS_STILL_DRAWING;
            WaitFor(core->lastUse);
        }
        // Staging memory has been mapped since creation, so only the subresource's offset is
        // added.
        mapped->pData = core->mapped + footprint.Offset;
        mapped->RowPitch = rowPitch;
        mapped->DepthPitch = rowPitch * (core->isBuffer ? 1 : core->rows[subresource]);
        return S_OK;
    }
    // A DYNAMIC resource is written through an upload page, copied in at Unmap.
    if (core->usage != D3D11_USAGE_DYNAMIC ||
        (type != D3D11_MAP_WRITE_DISCARD && type != D3D11_MAP_WRITE_NO_OVERWRITE) ||
        (type == D3D11_MAP_WRITE_NO_OVERWRITE && core->page == nullptr))
        return E_INVALIDARG;
    // A discarded constant buffer moves to a new block, so commands recorded earlier keep reading
    // the old values while later ones bind the new address. The contents count as undefined until
    // the caller writes them.
    if (type == D3D11_MAP_WRITE_DISCARD && core->readsUpload)
    {
        uint64_t offset = 0;
        UploadPage* page = AcquireConstantBlock(core->totalBytes, offset);
        if (page == nullptr)
            return E_OUTOFMEMORY;
        // Gives up the old block, and has to come before core->page is replaced, as the count
        // belongs to the old page.
        if (core->uploadAddress != 0)
            --core->page->liveBlocks;
        ++page->liveBlocks;
        core->page = page;
        core->pageOffset = offset;
        core->uploadAddress = page->buffer->GetGPUVirtualAddress() + offset;
        // The resource itself is now out of date. Transition copies the block in if something
        // needs the resource and not the block.
        core->resourceCurrent = false;
    }
    else if (core->readsUpload && core->uploadAddress != 0)
    {
        // No-overwrite keeps the same block and address, so the page has to be held for the
        // current recording as well.
        core->page->fenceValue = m_Submitted + 1;
        core->resourceCurrent = false;
    }
    else if (type == D3D11_MAP_WRITE_DISCARD)
    {
        // Other dynamic resources get a whole page. The previous one needs no release: its fence
        // value frees it once the copies recorded from it are done.
        core->page = AcquirePage(core->totalBytes);
        core->pageOffset = 0;
        if (core->page == nullptr)
            return E_OUTOFMEMORY;
    }
    else
        core->page->fenceValue = m_Submitted + 1;
    // The three parts are the page's start, the block within it (0 for a page of its own) and the
    // subresource within the block.
    mapped->pData = core->page->data + core->pageOffset + footprint.Offset;
    mapped->RowPitch = rowPitch;
    mapped->DepthPitch = rowPitch * (core->isBuffer ? 1 : core->rows[subresource]);
    return S_OK;
}

void ContextImpl::Unmap(ID3D11Resource* resource, UINT subresource)
{
    ResourceCore* core = CoreOf(resource);
    // A constant buffer read from its upload block needs no copy.
    if (core == nullptr || core->staging || core->page == nullptr || subresource >= core->footprints.size() ||
        core->readsUpload)
        return;
    // pageOffset is left out because resources that reach this point own their page from offset 0.
    // The whole subresource is copied, however little of it was written.
    CopyFromPage(*core, subresource, core->page->buffer, core->footprints[subresource].Offset);
}

void ContextImpl::End(ID3D11Asynchronous* async)
{
    auto* query = static_cast<QueryImpl*>(async);
    // The query completes with the recording that is open now, so everything recorded before this
    // call is covered.
    query->m_FenceValue = m_Submitted + 1;
    query->m_Ended = true;
    // The query's fence value comes with the next submission, even an empty one.
    m_Recorded = true;
}

HRESULT ContextImpl::GetData(ID3D11Asynchronous* async, void* data, UINT size, UINT flags)
{
    auto* query = static_cast<QueryImpl*>(async);
    // A null data pointer is allowed and only asks whether the query has finished. A query that
    // was never ended is an error, not a pending one.
    if (!query->m_Ended || (data != nullptr && size != sizeof(BOOL)))
        return E_INVALIDARG;
    // Without this a caller that only polls would not see the event, since its fence value would
    // stay unsubmitted. The flag lets the caller decline the submission.
    if (query->m_FenceValue > m_Submitted && (flags & D3D11_ASYNC_GETDATA_DONOTFLUSH) == 0)
        Submit();
    if (!Completed(query->m_FenceValue))
    {
        SignalAgainIfDue();
        return S_FALSE;
    }
    if (data != nullptr)
        *static_cast<BOOL*>(data) = TRUE;
    return S_OK;
}

// Fills the core and creates the Direct3D 12 resource behind it, with its first contents if given.
// After a failure the core may be partly filled; the caller releases the object that holds it.
// dataWidth has to be set beforehand for buffers with initial data.
HRESULT DeviceImpl::MakeResource(ResourceCore& core, const D3D12_RESOURCE_DESC& desc, D3D11_USAGE usage, UINT cpuAccess,
                                 UINT bindFlags, const D3D11_SUBRESOURCE_DATA* data)
{
    core.desc = desc;
    core.usage = usage;
    core.cpuAccess = cpuAccess;
    core.isBuffer = desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER;
    core.staging = usage == D3D11_USAGE_STAGING;
    // Staging needs CPU access and no bind flags, dynamic needs write access alone, immutable
    // needs its data now, and default and immutable allow no CPU access.
    if ((usage == D3D11_USAGE_STAGING && (cpuAccess == 0 || bindFlags != 0)) ||
        (usage == D3D11_USAGE_DYNAMIC && cpuAccess != D3D11_CPU_ACCESS_WRITE) ||
        (usage == D3D11_USAGE_IMMUTABLE && data == nullptr) ||
        ((usage == D3D11_USAGE_DEFAULT || usage == D3D11_USAGE_IMMUTABLE) && cpuAccess != 0))
        return E_INVALIDARG;
    const bool volume = desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D;
    // A volume's depth slices are not subresources: 9 mips and 6 array slices make 54, while a
    // volume with 9 mips makes 9.
    const UINT count = core.isBuffer ? 1 : desc.MipLevels * (volume ? 1u : desc.DepthOrArraySize);
    core.footprints.resize(count);
    core.rows.resize(count);
    core.rowSizes.resize(count);
    // A base offset of 0 lays all subresources out as one packed block. Staging buffers and upload
    // pages share this layout, so footprint offsets work in both.
    m_Device->GetCopyableFootprints(&desc, 0, count, 0, core.footprints.data(), core.rows.data(), core.rowSizes.data(),
                                    &core.totalBytes);
    if (core.isBuffer)
        core.totalBytes = desc.Width;
    core.states.assign(count, D3D12_RESOURCE_STATE_COMMON);
    D3D12_HEAP_PROPERTIES heap = {D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN,
                                  1, 1};
    D3D12_RESOURCE_DESC made = desc;
    D3D12_RESOURCE_STATES initial = D3D12_RESOURCE_STATE_COMMON;
    if (core.staging)
    {
        // Read-back staging resources take copies from the GPU; write-only
        // ones feed copies to it.
        const bool reads = (cpuAccess & D3D11_CPU_ACCESS_READ) != 0;
        heap.Type = reads ? D3D12_HEAP_TYPE_READBACK : D3D12_HEAP_TYPE_UPLOAD;
        initial = reads ? D3D12_RESOURCE_STATE_COPY_DEST : D3D12_RESOURCE_STATE_GENERIC_READ;
        // Only the created resource becomes a plain buffer. core.desc keeps the texture's shape,
        // which the copy checks and footprints rely on.
        made = {};
        made.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
        made.Width = core.totalBytes;
        made.Height = 1;
        made.DepthOrArraySize = 1;
        made.MipLevels = 1;
        made.SampleDesc.Count = 1;
        made.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    }
    D3D12_CLEAR_VALUE clear = {};
    const bool target = (bindFlags & D3D11_BIND_RENDER_TARGET) != 0;
    if (target)
    {
        clear.Format = desc.Format;
        made.Flags |= D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    }
    if ((bindFlags & D3D11_BIND_UNORDERED_ACCESS) != 0)
        made.Flags |= D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    if ((bindFlags & D3D11_BIND_DEPTH_STENCIL) != 0)
        made.Flags |= D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL;
    // The flags are stored back so that CreateRenderTargetView can tell whether the resource
    // allows such views.
    core.desc.Flags = made.Flags;
    // A clear value is allowed only for textures that can be rendered to or hold depth, and its
    // format must be typed, so buffers and typeless formats pass null.
    HRESULT result =
        m_Device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &made, initial,
                                          target && !core.isBuffer && !IsTypelessFormat(desc.Format) ? &clear : nullptr,
                                          SORVI_IID(ID3D12Resource), reinterpret_cast<void**>(&core.resource));
    if (FAILED(result))
        return result;
    if (core.staging)
    {
        void* mapped = nullptr;
        result = core.resource->Map(0, nullptr, &mapped);
        if (FAILED(result))
            return result;
        core.mapped = static_cast<uint8_t*>(mapped);
    }
    if (data == nullptr)
        return S_OK;
    // Initial data: written in place for staging resources, through one
    // upload page for the others.
    uint8_t* page = core.mapped;
    UploadPage* upload = nullptr;
    if (!core.staging)
    {
        upload = m_Context.AcquirePage(core.totalBytes);
        if (upload == nullptr)
            return E_OUTOFMEMORY;
        page = upload->data;
    }
    for (UINT i = 0; i < count; ++i)
    {
        if (core.isBuffer)
        {
            // Copies the caller's size, which may be less than the padded resource; a buffer has a
            // single subresource, so the loop ends.
            memcpy(page, data[0].pSysMem, core.dataWidth);
            break;
        }
        const D3D12_PLACED_SUBRESOURCE_FOOTPRINT& footprint = core.footprints[i];
        // Rows are padded to the footprint's pitch: 100 four-byte pixels use 400 bytes of a
        // 512-byte row. Only the used bytes are copied, and each side steps by its own pitch.
        const uint64_t slicePitch = static_cast<uint64_t>(footprint.Footprint.RowPitch) * core.rows[i];
        for (UINT slice = 0; slice < footprint.Footprint.Depth; ++slice)
            for (UINT row = 0; row < core.rows[i]; ++row)
                memcpy(page + footprint.Offset + slice * slicePitch +
                           static_cast<uint64_t>(row) * footprint.Footprint.RowPitch,
                       static_cast<const uint8_t*>(data[i].pSysMem) +
                           static_cast<uint64_t>(slice) * data[i].SysMemSlicePitch +
                           static_cast<uint64_t>(row) * data[i].SysMemPitch,
                       core.rowSizes[i]);
    }
    // Recorded into the context's open list, so the contents arrive in order before any later
    // command that uses the resource.
    if (upload != nullptr)
        for (UINT i = 0; i < count; ++i)
            m_Context.CopyFromPage(core, i, upload->buffer, core.footprints[i].Offset);
    return S_OK;
}

HRESULT DeviceImpl::CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                 ID3D11Buffer** buffer)
{
    if (desc == nullptr || desc->ByteWidth == 0)
        return E_INVALIDARG;
    D3D12_RESOURCE_DESC made = {};
    made.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    // Constant buffers are padded to a multiple of 256, so 100 bytes become 256, because views of
    // them have to span such a multiple.
    made.Width = desc->ByteWidth;
    if ((desc->BindFlags & D3D11_BIND_CONSTANT_BUFFER) != 0)
        made.Width = (made.Width + 255) & ~UINT64(255);
    made.Height = 1;
    made.DepthOrArraySize = 1;
    made.MipLevels = 1;
    made.SampleDesc.Count = 1;
    made.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    BufferImpl* object = new BufferImpl(this);
    object->m_Desc = *desc;
    // Keeps the unpadded size, and has to be set before MakeResource, which reads it when copying
    // initial data.
    object->core.dataWidth = desc->ByteWidth;
    // The test is for equality: a buffer with any further binding needs its contents in the
    // resource itself and cannot live in an upload block.
    object->core.readsUpload = desc->Usage == D3D11_USAGE_DYNAMIC && desc->BindFlags == D3D11_BIND_CONSTANT_BUFFER;
    const HRESULT result = MakeResource(object->core, made, desc->Usage, desc->CPUAccessFlags, desc->BindFlags, data);
    // Without an output pointer the call only checks the parameters: the object is made, dropped,
    // and S_FALSE returned.
    if (FAILED(result) || buffer == nullptr)
    {
        object->Release();
        return FAILED(result) ? result : S_FALSE;
    }
    *buffer = object;
    return S_OK;
}

HRESULT DeviceImpl::CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                    ID3D11Texture2D** texture)
{
    if (desc == nullptr || desc->Width == 0 || desc->Height == 0 || desc->ArraySize == 0)
        return E_INVALIDARG;
    D3D12_RESOURCE_DESC made = {};
    made.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    made.Width = desc->Width;
    made.Height = desc->Height;
    made.DepthOrArraySize = static_cast<UINT16>(desc->ArraySize);
    // In Direct3D 11 zero levels asks for the full chain, whose length follows the larger side:
    // 256 by 64 has 9 levels.
    made.MipLevels = MipLevelsOf(desc->MipLevels, std::max(desc->Width, desc->Height));
    made.Format = desc->Format;
    made.SampleDesc = desc->SampleDesc;
    made.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
    return MakeTextureObject<Texture2DImpl>(*this, *desc, made, data, texture);
}

HRESULT DeviceImpl::CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                           ID3D11RenderTargetView** view)
{
    ResourceCore* core = CoreOf(resource);
    if (core == nullptr || core->isBuffer || core->staging ||
        (core->desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) == 0)
        return E_INVALIDARG;
    const UINT mip = desc != nullptr ? desc->MipSlice : 0;
    const UINT slice = desc != nullptr ? desc->FirstArraySlice : 0;
    const UINT count = desc != nullptr && desc->ArraySize > 1 ? desc->ArraySize : 1;
    const bool volume = core->desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D;
    // A volume has fewer slices at smaller mips: 32 deep gives 8 at mip 2. The slice range is
    // checked against that number.
    const UINT slices =
        volume ? std::max(1u, static_cast<UINT>(core->desc.DepthOrArraySize) >> mip) : core->desc.DepthOrArraySize;
    if (mip >= core->desc.MipLevels || slice + count > slices)
        return E_INVALIDARG;
    // Each view has a heap of one descriptor to itself. Render target descriptors are read by the
    // CPU while recording, so the heap need not be shader visible.
    D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, 0};
    ID3D12DescriptorHeap* heap = nullptr;
    const HRESULT result =
        m_Device->CreateDescriptorHeap(&heapDesc, SORVI_IID(ID3D12DescriptorHeap), reinterpret_cast<void**>(&heap));
    if (FAILED(result))
        return result;
    D3D12_RENDER_TARGET_VIEW_DESC made = {};
    // An unknown format means the view takes the resource's own.
    made.Format = desc != nullptr && desc->Format != DXGI_FORMAT_UNKNOWN ? desc->Format : core->desc.Format;
    const bool multisampled = core->desc.SampleDesc.Count > 1;
    // A volume's slices are one subresource per mip.
    std::vector<UINT> subresources;
    // The subresource index is mip + slice * mip count: mip 1 of slice 2 with 4 mips is 9. The
    // list tells the context what to transition before using the view.
    for (UINT i = 0; i < (volume ? 1 : count); ++i)
        subresources.push_back(mip + (volume ? 0 : slice + i) * core->desc.MipLevels);
    if (volume)
    {
        made.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE3D;
        made.Texture3D = {mip, slice, count};
    }
    else if (core->desc.DepthOrArraySize > 1)
    {
        // The array form depends on the resource, not on the slices chosen, so one slice of an
        // array still uses it. Multisampled textures have a single mip, hence no mip field.
        made.ViewDimension = multisampled ? D3D12_RTV_DIMENSION_TEXTURE2DMSARRAY : D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
        if (multisampled)
            made.Texture2DMSArray = {slice, count};
        else
            made.Texture2DArray = {mip, slice, count, 0};
    }
    else if (multisampled)
        made.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DMS;
    else
    {
        made.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
        made.Texture2D.MipSlice = mip;
    }
    // The heap is passed on to the view object and is not released here. The descriptor is written
    // afterwards, because its address comes from the object.
    RenderTargetViewImpl* object = new RenderTargetViewImpl(this, resource, heap, std::move(subresources));
    object->m_Format = made.Format;
    m_Device->CreateRenderTargetView(core->resource, &made, object->Handle());
    if (view == nullptr)
    {
        object->Release();
        return S_FALSE;
    }
    *view = object;
    return S_OK;
}

bool ContextImpl::PrepareBuffer(ID3D11Buffer* buffer, D3D12_RESOURCE_STATES state, D3D12_GPU_VIRTUAL_ADDRESS* address,
                                UINT64* size)
{
    ResourceCore* core = CoreOf(buffer);
    if (core == nullptr || core->staging)
        return false;
    *size = core->dataWidth;
    // The buffer's data lies in an upload block, so the block's address is bound directly. It
    // needs no transition, as upload memory stays in the generic read state, which covers constant
    // and vertex reads.
    if (core->uploadAddress != 0)
    {
        Use(*core);
        *address = core->uploadAddress;
        return true;
    }
    // The address is of the resource itself, so the transition has to be recorded before the
    // command that reads it.
    Transition(*core, ~0u, state);
    *address = core->resource->GetGPUVirtualAddress();
    return true;
}

HRESULT DeviceImpl::CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query)
{
    // Event queries only: the device asks for no other kind yet.
    if (desc == nullptr || desc->Query != D3D11_QUERY_EVENT)
        return E_INVALIDARG;
    // Checking the description alone is allowed and answers S_FALSE.
    if (query == nullptr)
        return S_FALSE;
    *query = new QueryImpl(this, desc->Query);
    return S_OK;
}

// vkd3d reports the Vulkan device's logicOp feature in its options but
// drops a pipeline's logic operation (it ignores LogicOpEnable), so what it
// reports is not what it draws: both must hold before the layer offers them.
constexpr bool kDirect3D12PassesLogicOps = false;

bool Direct3D12AppliesLogicOps(ID3D12Device* device)
{
    D3D12_FEATURE_DATA_D3D12_OPTIONS options = {};
    const bool reported =
        SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof(options))) &&
        options.OutputMergerLogicOp;
    return reported && kDirect3D12PassesLogicOps;
}

HRESULT DeviceImpl::CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT sampleCount, UINT* levels)
{
    if (levels == nullptr)
        return E_INVALIDARG;
    *levels = 0;
    // Zero is the unknown format, and values above 0xFF are refused before the device is asked
    // about them.
    if (static_cast<UINT>(format) == 0 || static_cast<UINT>(format) > 0xFF)
        return E_INVALIDARG;
    D3D12_FEATURE_DATA_FORMAT_SUPPORT support = {};
    support.Format = format;
    if (FAILED(m_Device->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &support, sizeof(support))) ||
        support.Support1 == 0)
        return E_INVALIDARG;
    // Mesa's Vulkan devices make 1 and 4 samples; other counts are absent.
    if (sampleCount != 1 && sampleCount != 4)
        return S_OK;
    // From here a failure still returns S_OK with zero levels, which is how a known format with an
    // unsupported sample count is reported.
    D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS data = {};
    data.Format = format;
    data.SampleCount = sampleCount;
    if (FAILED(m_Device->CheckFeatureSupport(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, &data, sizeof(data))))
        return S_OK;
    *levels = data.NumQualityLevels;
    return S_OK;
}

HRESULT DeviceImpl::CheckFeatureSupport(D3D11_FEATURE feature, void* data, UINT size)
{
    // Logic operations as the Direct3D 12 device beneath applies them; no
    // tiled resources.
    if (feature == D3D11_FEATURE_D3D11_OPTIONS && data != nullptr && size == sizeof(D3D11_FEATURE_DATA_D3D11_OPTIONS))
    {
        // Everything is cleared first, so any option not set explicitly reads as unsupported.
        auto* options = static_cast<D3D11_FEATURE_DATA_D3D11_OPTIONS*>(data);
        *options = {};
        options->OutputMergerLogicOp = Direct3D12AppliesLogicOps(m_Device) ? TRUE : FALSE;
        return S_OK;
    }
    if (feature == D3D11_FEATURE_D3D11_OPTIONS1 && data != nullptr && size == sizeof(D3D11_FEATURE_DATA_D3D11_OPTIONS1))
    {
        *static_cast<D3D11_FEATURE_DATA_D3D11_OPTIONS1*>(data) = {};
        return S_OK;
    }
    return E_INVALIDARG;
}

// The levels Direct3D 11 knows; anything else in a list is refused.
bool KnownLevel(D3D_FEATURE_LEVEL level)
{
    static constexpr D3D_FEATURE_LEVEL kKnown[] = {
        D3D_FEATURE_LEVEL_9_1,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_3, D3D_FEATURE_LEVEL_10_0,
        D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_11_1};
    for (D3D_FEATURE_LEVEL known : kKnown)
        if (known == level)
            return true;
    return false;
}

// The highest level the Direct3D 12 device supports.
D3D_FEATURE_LEVEL HighestLevel(ID3D12Device* device)
{
    // The answer may be a 12.x level. It serves only as an upper bound, because KnownLevel refuses
    // such levels in the caller's list and so none is granted.
    static const D3D_FEATURE_LEVEL kAsked[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_12_0,
                                               D3D_FEATURE_LEVEL_12_1};
    D3D12_FEATURE_DATA_FEATURE_LEVELS levels = {};
    levels.NumFeatureLevels = 4;
    levels.pFeatureLevelsRequested = kAsked;
    // Falls back to the level the device was created with as its minimum.
    if (FAILED(device->CheckFeatureSupport(D3D12_FEATURE_FEATURE_LEVELS, &levels, sizeof(levels))))
        return D3D_FEATURE_LEVEL_11_0;
    return levels.MaxSupportedFeatureLevel;
}

// The adapter of a driver type: the first one for hardware, the CPU device
// for WARP.
HRESULT FindAdapter(D3D_DRIVER_TYPE driverType, IDXGIAdapter** adapter)
{
    IDXGIFactory4* factory = nullptr;
    HRESULT result = CreateDXGIFactory2(0, SORVI_IID(IDXGIFactory4), reinterpret_cast<void**>(&factory));
    if (FAILED(result))
        return result;
    // The adapter comes back with a reference that the caller must release; the factory is needed
    // only for the lookup.
    result = driverType == D3D_DRIVER_TYPE_WARP
                 ? factory->EnumWarpAdapter(SORVI_IID(IDXGIAdapter), reinterpret_cast<void**>(adapter))
                 : factory->EnumAdapters(0, adapter);
    factory->Release();
    return result;
}
} // namespace D3D11Layer

using namespace D3D11Layer;

HRESULT STDMETHODCALLTYPE D3D11CreateDevice(IUnknown* adapter, D3D_DRIVER_TYPE driverType, void* software, UINT flags,
                                            const D3D_FEATURE_LEVEL* levels, UINT levelCount, UINT sdkVersion,
                                            ID3D11Device** device, D3D_FEATURE_LEVEL* grantedLevel,
                                            ID3D11DeviceContext** context)
{
    // Cleared before any check, so each early return leaves null outputs.
    if (device != nullptr)
        *device = nullptr;
    if (context != nullptr)
        *context = nullptr;
    static constexpr D3D_FEATURE_LEVEL kDefaultLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                                           D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3,
                                                           D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1};
    if (levels == nullptr)
    {
        levels = kDefaultLevels;
        levelCount = 6;
    }
    // An explicit adapter goes with the unknown driver type, and only then.
    if (sdkVersion != D3D11_SDK_VERSION || levelCount == 0 || software != nullptr ||
        (adapter != nullptr) != (driverType == D3D_DRIVER_TYPE_UNKNOWN))
        return E_INVALIDARG;
    // One unknown level rejects the whole list, even if a usable level comes before it.
    for (UINT i = 0; i < levelCount; ++i)
        if (!KnownLevel(levels[i]))
            return E_INVALIDARG;
    if (driverType != D3D_DRIVER_TYPE_UNKNOWN && driverType != D3D_DRIVER_TYPE_HARDWARE &&
        driverType != D3D_DRIVER_TYPE_WARP)
        return DXGI_ERROR_UNSUPPORTED;
    // Stays null when the caller brought an adapter, so the release below touches only a reference
    // taken here.
    IDXGIAdapter* found = nullptr;
    if (adapter == nullptr)
    {
        const HRESULT result = FindAdapter(driverType, &found);
        if (FAILED(result))
            return result == DXGI_ERROR_NOT_FOUND ? DXGI_ERROR_UNSUPPORTED : result;
        adapter = found;
    }
    ID3D12Device* d3d12 = nullptr;
    // The minimum is 11.0 even if the caller lists only lower levels; those are granted on top of
    // an 11.0 device.
    HRESULT result =
        CreateVkd3dDevice(adapter, D3D_FEATURE_LEVEL_11_0, SORVI_IID(ID3D12Device), reinterpret_cast<void**>(&d3d12));
    IDXGIAdapter* deviceAdapter = nullptr;
    // Takes a separate reference, and must run before `found` is released. If the interface is
    // missing the pointer stays null.
    if (SUCCEEDED(result))
        adapter->QueryInterface(SORVI_IID(IDXGIAdapter), reinterpret_cast<void**>(&deviceAdapter));
    SafeRelease(found);
    if (FAILED(result))
        return result;
    const D3D_FEATURE_LEVEL highest = HighestLevel(d3d12);
    D3D_FEATURE_LEVEL granted = static_cast<D3D_FEATURE_LEVEL>(0);
    // The caller's order is the preference. On an 11.0 device the list 11.1, 11.0 grants 11.0,
    // while 10.0, 11.0 grants 10.0 because it comes first.
    for (UINT i = 0; i < levelCount && granted == 0; ++i)
        if (levels[i] <= highest)
            granted = levels[i];
    if (granted == 0)
    {
        SafeRelease(deviceAdapter);
        d3d12->Release();
        return E_INVALIDARG;
    }
    if (grantedLevel != nullptr)
        *grantedLevel = granted;
    // With neither object wanted the call just reports the level, so it ends before a queue is
    // made.
    if (device == nullptr && context == nullptr)
    {
        SafeRelease(deviceAdapter);
        d3d12->Release();
        return S_FALSE;
    }
    // A direct queue takes draws, dispatches and copies, so one queue keeps them all in order.
    D3D12_COMMAND_QUEUE_DESC queueDesc = {D3D12_COMMAND_LIST_TYPE_DIRECT, 0, D3D12_COMMAND_QUEUE_FLAG_NONE, 0};
    ID3D12CommandQueue* queue = nullptr;
    result = d3d12->CreateCommandQueue(&queueDesc, SORVI_IID(ID3D12CommandQueue), reinterpret_cast<void**>(&queue));
    if (FAILED(result))
    {
        SafeRelease(deviceAdapter);
        d3d12->Release();
        return result;
    }
    // The device object now owns the Direct3D 12 device and the queue, so from here on errors are
    // cleaned up by releasing it alone.
    DeviceImpl* made = new DeviceImpl(d3d12, queue, granted, flags);
    made->m_DXGIDevice.m_Adapter = deviceAdapter;
    if (!made->CreateContextObjects())
    {
        made->Release();
        return E_OUTOFMEMORY;
    }
    // Context references count on the device. If only the context is wanted, the count goes to 2
    // here and back to 1 with the release below, and the context keeps the device alive.
    if (context != nullptr)
        made->GetImmediateContext(context);
    if (device != nullptr)
        *device = made;
    else
        made->Release();
    return S_OK;
}

ID3D12CommandQueue* GetD3D11LayerQueue(ID3D11Device* device)
{
    // The device must be one made by this layer, as the cast is unchecked. The queue is returned
    // without an added reference.
    return device != nullptr ? static_cast<DeviceImpl*>(device)->m_Queue : nullptr;
}

// Copies the first subresource of a layer texture into a Direct3D 12 resource from outside the
// layer. The destination must be in the common state and is returned to it. The copy is submitted
// but not waited for.
HRESULT CopyD3D11TextureToResource(ID3D11Device* device, ID3D11Texture2D* source, ID3D12Resource* destination)
{
    ResourceCore* from = CoreOf(source);
    if (device == nullptr || from == nullptr || from->staging || destination == nullptr)
        return E_INVALIDARG;
    ContextImpl& context = static_cast<DeviceImpl*>(device)->m_Context;
    context.Transition(*from, 0, D3D12_RESOURCE_STATE_COPY_SOURCE);
    // The destination has no ResourceCore, so its state is not tracked and both barriers are
    // written by hand.
    D3D12_RESOURCE_BARRIER barrier = {};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Transition.pResource = destination;
    barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
    barrier.Transition.StateBefore = D3D12_RESOURCE_STATE_COMMON;
    barrier.Transition.StateAfter = D3D12_RESOURCE_STATE_COPY_DEST;
    context.m_List->ResourceBarrier(1, &barrier);
    D3D12_TEXTURE_COPY_LOCATION to = {};
    to.pResource = destination;
    to.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    D3D12_TEXTURE_COPY_LOCATION fromLocation = CopyLocation(*from, 0);
    context.m_List->CopyTextureRegion(&to, 0, 0, 0, &fromLocation, nullptr);
    barrier.Transition.StateBefore = D3D12_RESOURCE_STATE_COPY_DEST;
    barrier.Transition.StateAfter = D3D12_RESOURCE_STATE_COMMON;
    context.m_List->ResourceBarrier(1, &barrier);
    // Puts the copy on the queue now, so that work queued there after this call sees the result.
    context.Submit();
    return S_OK;
}
