/*
 * Creates unordered-access views over Direct3D 12 resources and readies them while work is
 * recorded. Creation checks the description against the resource, then makes a one-descriptor
 * heap, the view object and, for counted views, the counter, which must exist before the
 * descriptor names it. Later the context moves the resource and the counter between states on its
 * open command list. The counter's state is kept in the view and follows recording order, so a use
 * goes through MoveCounter first instead of assuming where the last one left it.
 */
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11LayerObjects.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11PipelineHelpers.h"

// Unordered-access views and the resource side of dispatches: a view moves
// its resource (or its mip) to the unordered-access state; an append or
// counter view of a buffer has a 4-byte counter resource of its own, which
// initial counts write and CopyStructureCount reads.

namespace D3D11Layer
{
namespace
{
// Keeps the resource and the heap through its base class and owns the counter itself.
class UnorderedAccessViewImpl final : public DescriptorView<ID3D11UnorderedAccessView>
{
public:
    UnorderedAccessViewImpl(DeviceImpl* device, ID3D11Resource* resource, ID3D12DescriptorHeap* heap,
                            const D3D11_UNORDERED_ACCESS_VIEW_DESC& desc, std::vector<UINT> subresources)
        : DescriptorView(device, resource, heap), m_Desc(desc), m_Subresources(std::move(subresources))
    {
    }
    // A counter goes only once no recorded work reads it.
    ~UnorderedAccessViewImpl() override
    {
        // PipelineWaitIdle submits and waits, so destroying a counted view stalls the CPU; a view
        // without a counter skips that. This body runs before the base destructor, which releases
        // the heap and the resource.
        if (m_Counter != nullptr)
            m_Device->m_Context.PipelineWaitIdle();
        SafeRelease(m_Counter);
    }
    void STDMETHODCALLTYPE GetDesc(D3D11_UNORDERED_ACCESS_VIEW_DESC* desc) override { *desc = m_Desc; }

    D3D11_UNORDERED_ACCESS_VIEW_DESC m_Desc;
    // Subresource indices, mip + slice * mips. Textures are moved by this list; a buffer holds the
    // single entry 0 and is moved whole.
    std::vector<UINT> m_Subresources;
    ID3D12Resource* m_Counter = nullptr;
    // The state after the last recorded barrier, not what the GPU has reached. The first barrier
    // names this initial value as StateBefore, so it must match the state the counter buffer is
    // made in.
    D3D12_RESOURCE_STATES m_CounterState = D3D12_RESOURCE_STATE_UNORDERED_ACCESS;
};

// Does nothing without a counter or when the state already fits, as Direct3D 12 rejects a
// transition between equal states. The stored state changes together with the barrier, which keeps
// the next StateBefore right.
void MoveCounter(ID3D12GraphicsCommandList* list, UnorderedAccessViewImpl& view, D3D12_RESOURCE_STATES state)
{
    if (view.m_Counter == nullptr || view.m_CounterState == state)
        return;
    D3D12_RESOURCE_BARRIER barrier = {};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Transition.pResource = view.m_Counter;
    barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
    barrier.Transition.StateBefore = view.m_CounterState;
    barrier.Transition.StateAfter = state;
    list->ResourceBarrier(1, &barrier);
    view.m_CounterState = state;
}

HRESULT MakeCounter(ID3D12Device* device, ID3D12Resource** counter)
{
    return D3D11Pipeline::MakeUnorderedBuffer(device, 4, counter);
}
} // namespace

// Validates first and allocates later. An unknown dimension leaves fits false and so ends in
// E_INVALIDARG like a bad range; a null description is refused as well. A null view pointer only
// asks whether the description is valid, answered with S_FALSE.
HRESULT DeviceImpl::CreateUnorderedAccessView(ID3D11Resource* resource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                              ID3D11UnorderedAccessView** view)
{
    ResourceCore* core = CoreOf(resource);
    if (core == nullptr || desc == nullptr || core->staging ||
        (core->desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS) == 0)
        return E_INVALIDARG;
    D3D12_UNORDERED_ACCESS_VIEW_DESC made = {};
    made.Format = desc->Format;
    std::vector<UINT> subresources;
    const UINT mips = core->desc.MipLevels;
    bool counted = false;
    bool fits = false;
    switch (desc->ViewDimension)
    {
    case D3D11_UAV_DIMENSION_BUFFER:
    {
        D3D11_BUFFER_DESC buffer = {};
        static_cast<ID3D11Buffer*>(resource)->GetDesc(&buffer);
        const bool raw = (desc->Buffer.Flags & D3D11_BUFFER_UAV_FLAG_RAW) != 0;
        // Typed and raw views count 4-byte elements, structured ones strides.
        const UINT stride = raw || desc->Format != DXGI_FORMAT_UNKNOWN ? 0 : buffer.StructureByteStride;
        const uint64_t elementSize = stride != 0 ? stride : 4;
        made.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
        made.Buffer.FirstElement = desc->Buffer.FirstElement;
        made.Buffer.NumElements = desc->Buffer.NumElements;
        made.Buffer.StructureByteStride = stride;
        made.Buffer.Flags = raw ? D3D12_BUFFER_UAV_FLAG_RAW : D3D12_BUFFER_UAV_FLAG_NONE;
        counted = (desc->Buffer.Flags & (D3D11_BUFFER_UAV_FLAG_APPEND | D3D11_BUFFER_UAV_FLAG_COUNTER)) != 0;
        // Raw views need R32_TYPELESS, other views without a format need a stride, and counters
        // need a structured view. The range is computed in 64 bits so a large FirstElement cannot
        // wrap: with stride 16, 12 elements from element 4 end at (4 + 12) * 16 = 256 bytes. The
        // limit is dataWidth because the resource may be larger than the buffer asked for.
        fits = core->isBuffer && desc->Buffer.NumElements != 0 && (!raw || desc->Format == DXGI_FORMAT_R32_TYPELESS) &&
               (desc->Format != DXGI_FORMAT_UNKNOWN || raw || stride != 0) && (!counted || stride != 0) &&
               (uint64_t(desc->Buffer.FirstElement) + desc->Buffer.NumElements) * elementSize <= core->dataWidth;
        subresources.push_back(0);
        break;
    }
    case D3D11_UAV_DIMENSION_TEXTURE2D:
        made.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
        made.Texture2D.MipSlice = desc->Texture2D.MipSlice;
        fits = !core->isBuffer && core->desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE2D &&
               desc->Texture2D.MipSlice < mips;
        subresources.push_back(desc->Texture2D.MipSlice);
        break;
    case D3D11_UAV_DIMENSION_TEXTURE2DARRAY:
        made.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2DARRAY;
        made.Texture2DArray.MipSlice = desc->Texture2DArray.MipSlice;
        made.Texture2DArray.FirstArraySlice = desc->Texture2DArray.FirstArraySlice;
        made.Texture2DArray.ArraySize = desc->Texture2DArray.ArraySize;
        fits = !core->isBuffer && core->desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE2D &&
               desc->Texture2DArray.MipSlice < mips && desc->Texture2DArray.ArraySize != 0 &&
               desc->Texture2DArray.FirstArraySlice + desc->Texture2DArray.ArraySize <= core->desc.DepthOrArraySize;
        // One index a slice: with 5 mips, mip 2 of slices 3 and 4 gives 17 and 22. Testing fits
        // here keeps a refused ArraySize from growing the list.
        for (UINT i = 0; fits && i < desc->Texture2DArray.ArraySize; ++i)
            subresources.push_back(desc->Texture2DArray.MipSlice + (desc->Texture2DArray.FirstArraySlice + i) * mips);
        break;
    case D3D11_UAV_DIMENSION_TEXTURE3D:
        made.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE3D;
        made.Texture3D.MipSlice = desc->Texture3D.MipSlice;
        made.Texture3D.FirstWSlice = desc->Texture3D.FirstWSlice;
        made.Texture3D.WSize = desc->Texture3D.WSize;
        fits = core->desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D && desc->Texture3D.MipSlice < mips;
        // A mip of a volume is one subresource whatever its depth, so the W range does not change
        // what is moved.
        subresources.push_back(desc->Texture3D.MipSlice);
        break;
    default:
        break;
    }
    if (!fits)
        return E_INVALIDARG;
    if (view == nullptr)
        return S_FALSE;
    D3D12_DESCRIPTOR_HEAP_DESC heapDesc = {D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1, D3D12_DESCRIPTOR_HEAP_FLAG_NONE,
                                           0};
    ID3D12DescriptorHeap* heap = nullptr;
    HRESULT result =
        m_Device->CreateDescriptorHeap(&heapDesc, SORVI_IID(ID3D12DescriptorHeap), reinterpret_cast<void**>(&heap));
    if (FAILED(result))
        return result;
    // The object owns the heap from here on, so if the counter fails, its Release frees the heap
    // too.
    auto* object = new UnorderedAccessViewImpl(this, resource, heap, *desc, std::move(subresources));
    if (counted && FAILED(result = MakeCounter(m_Device, &object->m_Counter)))
    {
        object->Release();
        return result;
    }
    m_Device->CreateUnorderedAccessView(core->resource, object->m_Counter, &made, object->Handle());
    *view = object;
    return S_OK;
}

// Records its barriers on the open list, so it must run before the work that uses the view is
// recorded. When it returns false the handle is not written.
bool ContextImpl::PrepareUnorderedAccess(ID3D11UnorderedAccessView* view, D3D12_CPU_DESCRIPTOR_HANDLE* handle)
{
    auto* impl = static_cast<UnorderedAccessViewImpl*>(view);
    ResourceCore* core = CoreOf(impl->m_Resource);
    if (core == nullptr || core->staging)
        return false;
    // A texture moves only the subresources the view covers, so its other mips can stay readable.
    if (core->isBuffer)
        Transition(*core, ~0u, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    else
        TransitionView(*core, impl->m_Subresources, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    MoveCounter(m_List, *impl, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    *handle = impl->Handle();
    return true;
}

// The count travels through an upload page and a recorded copy, so it takes effect in order with
// the other work on the list, not at once.
void ContextImpl::SetUnorderedAccessCount(ID3D11UnorderedAccessView* view, UINT count)
{
    auto* impl = static_cast<UnorderedAccessViewImpl*>(view);
    if (impl->m_Counter == nullptr)
        return;
    UploadPage* page = AcquirePage(sizeof(count));
    if (page == nullptr)
        return;
    memcpy(page->data, &count, sizeof(count));
    // The counter stays a copy destination until the next PrepareUnorderedAccess or
    // CopyStructureCount moves it.
    MoveCounter(m_List, *impl, D3D12_RESOURCE_STATE_COPY_DEST);
    m_List->CopyBufferRegion(impl->m_Counter, 0, page->buffer, 0, sizeof(count));
    m_Recorded = true;
}

// On success size receives the buffer's own width, not that of a possibly larger resource. A null
// result leaves size unwritten.
ID3D12Resource* ContextImpl::PrepareArguments(ID3D11Buffer* buffer, UINT64* size)
{
    ResourceCore* core = CoreOf(buffer);
    if (core == nullptr || core->staging)
        return nullptr;
    Transition(*core, ~0u, D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT);
    *size = core->dataWidth;
    return core->resource;
}

void ContextImpl::CopyStructureCount(ID3D11Buffer* destination, UINT offset, ID3D11UnorderedAccessView* source)
{
    auto* impl = static_cast<UnorderedAccessViewImpl*>(source);
    ResourceCore* core = CoreOf(destination);
    // The sum is made in 64 bits: an offset of 0xFFFFFFFC plus 4 would be 0 in 32 bits and pass
    // the width test. In a 16-byte buffer the last offset taken is 12.
    if (impl == nullptr || impl->m_Counter == nullptr || core == nullptr || core->staging || offset % 4 != 0 ||
        uint64_t(offset) + 4 > core->dataWidth)
        return;
    MoveCounter(m_List, *impl, D3D12_RESOURCE_STATE_COPY_SOURCE);
    Transition(*core, ~0u, D3D12_RESOURCE_STATE_COPY_DEST);
    m_List->CopyBufferRegion(core->resource, offset, impl->m_Counter, 0, 4);
}
} // namespace D3D11Layer
