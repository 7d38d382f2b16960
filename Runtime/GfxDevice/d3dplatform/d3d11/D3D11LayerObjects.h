#pragma once

// The objects of our Direct3D 11 layer, shared by its sources: the device,
// its immediate context, resources, views and queries over Direct3D 12.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/D3D12Event.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12FenceResignal.h"
#include "Runtime/GfxDevice/d3dplatform/DXGICounted.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11LayerMips.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Pipeline.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11ComputeContext.h"

namespace D3D11Layer
{
class DeviceImpl;
class ContextImpl;

template <class T> void SafeRelease(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// A fenced page of the upload heap: written by the CPU, read by copies that
// the context records, reusable once the fence passed its value.
struct UploadPage
{
    ID3D12Resource* buffer = nullptr;
    uint8_t* data = nullptr;
    uint64_t size = 0;
    uint64_t fenceValue = 0;
    // Dynamic constant buffers whose contents are in the page: it is not
    // handed out again while any is.
    uint32_t liveBlocks = 0;
};

// What every resource of ours holds: the Direct3D 12 resource, the state of
// each subresource, and the last submission that used it.
class ResourceCore
{
public:
    ID3D12Resource* resource = nullptr;
    D3D11_USAGE usage = D3D11_USAGE_DEFAULT;
    UINT cpuAccess = 0;
    // Staging resources live in a buffer of the readback or upload heap with
    // the subresources at their copyable footprints.
    bool staging = false;
    std::vector<D3D12_RESOURCE_STATES> states;
    std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> footprints;
    std::vector<UINT> rows;
    std::vector<uint64_t> rowSizes;
    uint64_t totalBytes = 0;
    uint64_t lastUse = 0;
    // The page of the last WRITE_DISCARD map, which NO_OVERWRITE keeps.
    UploadPage* page = nullptr;
    // A dynamic constant buffer is read where it was last written: a block
    // of an upload page (its offset there and its GPU address; 0 before the
    // first map, when the resource holds the initial data).
    bool readsUpload = false;
    uint64_t pageOffset = 0;
    D3D12_GPU_VIRTUAL_ADDRESS uploadAddress = 0;
    // The resource holds what the block does (copied for a copy's source).
    bool resourceCurrent = true;
    uint8_t* mapped = nullptr;
    D3D12_RESOURCE_DESC desc = {};
    bool isBuffer = false;
    // A buffer's own width (a constant buffer's resource is larger: its views
    // cover whole multiples of 256 bytes).
    uint64_t dataWidth = 0;
};

ResourceCore* CoreOf(ID3D11Resource* resource);

// The rectangles clipped to the level of the view's subresources (the
// empty list for none, which stands for the whole view); false when every
// rectangle falls outside it.
bool ClipToView(const ResourceCore& core, const std::vector<UINT>& subresources, UINT count, const D3D11_RECT* rects,
                std::vector<D3D12_RECT>& clipped);

// A typeless family format, which no clear value may name.
inline bool IsTypelessFormat(DXGI_FORMAT format)
{
    static constexpr DXGI_FORMAT kTypeless[] = {
        DXGI_FORMAT_R32G32B32A32_TYPELESS, DXGI_FORMAT_R32G32B32_TYPELESS, DXGI_FORMAT_R16G16B16A16_TYPELESS,
        DXGI_FORMAT_R32G32_TYPELESS,       DXGI_FORMAT_R32G8X24_TYPELESS,  DXGI_FORMAT_R10G10B10A2_TYPELESS,
        DXGI_FORMAT_R8G8B8A8_TYPELESS,     DXGI_FORMAT_R16G16_TYPELESS,    DXGI_FORMAT_R32_TYPELESS,
        DXGI_FORMAT_R24G8_TYPELESS,        DXGI_FORMAT_R8G8_TYPELESS,      DXGI_FORMAT_R16_TYPELESS,
        DXGI_FORMAT_R8_TYPELESS,           DXGI_FORMAT_B8G8R8A8_TYPELESS,  DXGI_FORMAT_B8G8R8X8_TYPELESS};
    return std::find(std::begin(kTypeless), std::end(kTypeless), format) != std::end(kTypeless);
}

inline void SetObjectName(ID3D12Object* object, UINT size, const void* data)
{
    std::vector<WCHAR> wide(size + 1, 0);
    for (UINT i = 0; i < size; ++i)
        wide[i] = static_cast<unsigned char>(static_cast<const char*>(data)[i]);
    object->SetName(wide.data());
}

template <class Interface> class Child : public dxgi::Counted<Interface>
{
public:
    // Every child but the immediate context (a part of the device) keeps the
    // device alive, so a resource released after the device still finds it.
    explicit Child(DeviceImpl* device, bool holdsDevice = true);
    ~Child() override;
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** device) override;
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT size, const void* data) override
    {
        if (dxgi::SameIid(guid, WKPDID_D3DDebugObjectName) && NamedObject() != nullptr && data != nullptr)
            SetObjectName(NamedObject(), size, data);
        return S_OK;
    }

protected:
    virtual ID3D12Object* NamedObject() { return nullptr; }
    DeviceImpl* m_Device;
    bool m_HoldsDevice;
};

template <class Interface> class ResourceImpl : public Child<Interface>
{
public:
    using Child<Interface>::Child;
    ~ResourceImpl() override;
    ResourceCore core;

protected:
    ID3D12Object* NamedObject() override { return core.resource; }
};

class BufferImpl final : public ResourceImpl<ID3D11Buffer>
{
public:
    using ResourceImpl::ResourceImpl;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out,
                      {&SORVI_IID(IUnknown), &SORVI_IID(ID3D11DeviceChild), &SORVI_IID(ID3D11Resource),
                       &SORVI_IID(ID3D11Buffer)});
    }
    void STDMETHODCALLTYPE GetType(D3D11_RESOURCE_DIMENSION* dimension) override
    {
        *dimension = D3D11_RESOURCE_DIMENSION_BUFFER;
    }
    void STDMETHODCALLTYPE GetDesc(D3D11_BUFFER_DESC* desc) override { *desc = m_Desc; }
    D3D11_BUFFER_DESC m_Desc = {};
};

class Texture2DImpl final : public ResourceImpl<ID3D11Texture2D>
{
public:
    using ResourceImpl::ResourceImpl;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out,
                      {&SORVI_IID(IUnknown), &SORVI_IID(ID3D11DeviceChild), &SORVI_IID(ID3D11Resource),
                       &SORVI_IID(ID3D11Texture2D)});
    }
    void STDMETHODCALLTYPE GetType(D3D11_RESOURCE_DIMENSION* dimension) override
    {
        *dimension = D3D11_RESOURCE_DIMENSION_TEXTURE2D;
    }
    void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC* desc) override { *desc = m_Desc; }
    D3D11_TEXTURE2D_DESC m_Desc = {};
};

class Texture3DImpl final : public ResourceImpl<ID3D11Texture3D>
{
public:
    using ResourceImpl::ResourceImpl;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out,
                      {&SORVI_IID(IUnknown), &SORVI_IID(ID3D11DeviceChild), &SORVI_IID(ID3D11Resource),
                       &SORVI_IID(ID3D11Texture3D)});
    }
    void STDMETHODCALLTYPE GetType(D3D11_RESOURCE_DIMENSION* dimension) override
    {
        *dimension = D3D11_RESOURCE_DIMENSION_TEXTURE3D;
    }
    void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE3D_DESC* desc) override { *desc = m_Desc; }
    D3D11_TEXTURE3D_DESC m_Desc = {};
};

inline ResourceCore* CoreOf(ID3D11Resource* resource)
{
    if (resource == nullptr)
        return nullptr;
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&dimension);
    if (dimension == D3D11_RESOURCE_DIMENSION_BUFFER)
        return &static_cast<BufferImpl*>(static_cast<ID3D11Buffer*>(resource))->core;
    if (dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D)
        return &static_cast<Texture2DImpl*>(static_cast<ID3D11Texture2D*>(resource))->core;
    if (dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D)
        return &static_cast<Texture3DImpl*>(static_cast<ID3D11Texture3D*>(resource))->core;
    return nullptr;
}

// A view: a CPU descriptor of a heap of its own on a resource it keeps.
template <class Interface> class DescriptorView : public Child<Interface>
{
public:
    DescriptorView(DeviceImpl* device, ID3D11Resource* resource, ID3D12DescriptorHeap* heap)
        : Child<Interface>(device), m_Resource(resource), m_Heap(heap)
    {
        m_Resource->AddRef();
    }
    ~DescriptorView() override
    {
        m_Heap->Release();
        m_Resource->Release();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return this->Answer(
            iid, out,
            {&SORVI_IID(IUnknown), &SORVI_IID(ID3D11DeviceChild), &SORVI_IID(ID3D11View), &SORVI_IID(Interface)});
    }
    void STDMETHODCALLTYPE GetResource(ID3D11Resource** resource) override
    {
        m_Resource->AddRef();
        *resource = m_Resource;
    }
    D3D12_CPU_DESCRIPTOR_HANDLE Handle()
    {
        D3D12_CPU_DESCRIPTOR_HANDLE handle = {};
        m_Heap->GetCPUDescriptorHandleForHeapStart(&handle);
        return handle;
    }
    ID3D11Resource* m_Resource;
    ID3D12DescriptorHeap* m_Heap;
};

// The views draws write: each knows the subresources it covers, and a
// released one leaves the context's binding.
template <class Interface> class TargetView final : public DescriptorView<Interface>
{
public:
    TargetView(DeviceImpl* device, ID3D11Resource* resource, ID3D12DescriptorHeap* heap, std::vector<UINT> subresources)
        : DescriptorView<Interface>(device, resource, heap), m_Subresources(std::move(subresources))
    {
    }
    ~TargetView() override;
    std::vector<UINT> m_Subresources;
    // The format of the view (a typeless resource's view names its own).
    DXGI_FORMAT m_Format = DXGI_FORMAT_UNKNOWN;
};
using RenderTargetViewImpl = TargetView<ID3D11RenderTargetView>;
using DepthStencilViewImpl = TargetView<ID3D11DepthStencilView>;

// A shader-resource view, whose descriptor the draws copy into the
// shader-visible blocks.
class ShaderResourceViewImpl final : public DescriptorView<ID3D11ShaderResourceView>
{
public:
    ShaderResourceViewImpl(DeviceImpl* device, ID3D11Resource* resource, ID3D12DescriptorHeap* heap,
                           const D3D11_SHADER_RESOURCE_VIEW_DESC& desc)
        : DescriptorView(device, resource, heap), m_Desc(desc)
    {
    }
    void STDMETHODCALLTYPE GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* desc) override { *desc = m_Desc; }
    D3D11_SHADER_RESOURCE_VIEW_DESC m_Desc;
};

// A query; an event query completes when the fence passes the value of the
// submission that carries its End.
class QueryImpl final : public Child<ID3D11Query>
{
public:
    QueryImpl(DeviceImpl* device, D3D11_QUERY kind) : Child(device), m_Kind(kind) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out,
                      {&SORVI_IID(IUnknown), &SORVI_IID(ID3D11DeviceChild), &SORVI_IID(ID3D11Asynchronous),
                       &SORVI_IID(ID3D11Query)});
    }
    UINT STDMETHODCALLTYPE GetDataSize() override { return sizeof(BOOL); }
    D3D11_QUERY m_Kind;
    uint64_t m_FenceValue = 0;
    bool m_Ended = false;
};

class ContextImpl final : public Child<D3D11ComputeContextBase>
{
public:
    explicit ContextImpl(DeviceImpl* device);
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return Answer(iid, out, {&SORVI_IID(IUnknown), &SORVI_IID(ID3D11DeviceChild), &SORVI_IID(ID3D11DeviceContext)});
    }
    // The device owns the context's objects: the context keeps no reference
    // on the device (it is the device's own part).
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    void STDMETHODCALLTYPE ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4]) override;
    void STDMETHODCALLTYPE CopyResource(ID3D11Resource* destination, ID3D11Resource* source) override;
    void STDMETHODCALLTYPE CopySubresourceRegion(ID3D11Resource* destination, UINT destinationSubresource, UINT x,
                                                 UINT y, UINT z, ID3D11Resource* source, UINT sourceSubresource,
                                                 const D3D11_BOX* box) override;
    void STDMETHODCALLTYPE UpdateSubresource(ID3D11Resource* destination, UINT subresource, const D3D11_BOX* box,
                                             const void* data, UINT rowPitch, UINT depthPitch) override;
    HRESULT STDMETHODCALLTYPE Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                                  D3D11_MAPPED_SUBRESOURCE* mapped) override;
    void STDMETHODCALLTYPE Unmap(ID3D11Resource* resource, UINT subresource) override;
    void STDMETHODCALLTYPE Begin(ID3D11Asynchronous*) override {}
    void STDMETHODCALLTYPE End(ID3D11Asynchronous* async) override;
    HRESULT STDMETHODCALLTYPE GetData(ID3D11Asynchronous* async, void* data, UINT size, UINT flags) override;
    void STDMETHODCALLTYPE Flush() override { Submit(); }
    using D3D11ComputeContextBase::ReleasePipelineObjects;
    // The compute side (D3D11LayerCompute.cpp).
    bool PrepareUnorderedAccess(ID3D11UnorderedAccessView* view, D3D12_CPU_DESCRIPTOR_HANDLE* handle) override;
    void SetUnorderedAccessCount(ID3D11UnorderedAccessView* view, UINT count) override;
    ID3D12Resource* PrepareArguments(ID3D11Buffer* buffer, UINT64* size) override;
    void STDMETHODCALLTYPE CopyStructureCount(ID3D11Buffer* destination, UINT offset,
                                              ID3D11UnorderedAccessView* source) override;

    ID3D12Device* PipelineDevice() override;
    ID3D12GraphicsCommandList* PipelineList() override { return m_List; }
    uint64_t PipelineRecordingValue() override { return m_Submitted + 1; }
    bool PipelineCompleted(uint64_t value) override { return Completed(value); }
    void PipelineWaitIdle() override
    {
        Submit();
        WaitFor(m_Submitted);
    }
    bool PrepareBuffer(ID3D11Buffer* buffer, D3D12_RESOURCE_STATES state, D3D12_GPU_VIRTUAL_ADDRESS* address,
                       UINT64* size) override;
    void PrepareOutputTargets(D3D11OutputTargets& targets) override;
    bool PrepareShaderResource(ID3D11ShaderResourceView* view, D3D12_CPU_DESCRIPTOR_HANDLE* handle) override;
    void STDMETHODCALLTYPE OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                                              ID3D11DepthStencilView* depth) override;
    void STDMETHODCALLTYPE OMSetRenderTargetsAndUnorderedAccessViews(UINT count, ID3D11RenderTargetView* const* views,
                                                                     ID3D11DepthStencilView* depth, UINT firstUav,
                                                                     UINT uavCount,
                                                                     ID3D11UnorderedAccessView* const* uavs,
                                                                     const UINT* initialCounts) override;
    // The colour and depth targets alone (the unordered-access views kept).
    void SetTargets(UINT count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depth);
    void STDMETHODCALLTYPE ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, FLOAT depth,
                                                 UINT8 stencil) override;
    void STDMETHODCALLTYPE ClearRenderTargetViewRects(ID3D11RenderTargetView* view, const FLOAT color[4], UINT count,
                                                      const D3D11_RECT* rects) override;
    void STDMETHODCALLTYPE ClearDepthStencilViewRects(ID3D11DepthStencilView* view, UINT flags, FLOAT depth,
                                                      UINT8 stencil, UINT count, const D3D11_RECT* rects) override;
    void STDMETHODCALLTYPE ResolveSubresource(ID3D11Resource* destination, UINT destinationSubresource,
                                              ID3D11Resource* source, UINT sourceSubresource,
                                              DXGI_FORMAT format) override;
    void STDMETHODCALLTYPE GenerateMips(ID3D11ShaderResourceView* view) override;
    // GenerateMips of a view of a volume (D3D11LayerVolumeMips.cpp).
    void GenerateVolumeMips(ShaderResourceViewImpl& view);
    // Moves the bound targets into their write states and sets them on the
    // command list (which forgets them at every submission): draws call it.
    void ApplyRenderTargets();
    void TransitionView(ResourceCore& core, const std::vector<UINT>& subresources, D3D12_RESOURCE_STATES state);
    // Whether the resource is one the output merger writes (a colour or the
    // depth target).
    bool IsBoundTarget(const ResourceCore& core) const;
    RenderTargetViewImpl* m_Targets[8] = {};
    UINT m_TargetCount = 0;
    DepthStencilViewImpl* m_DepthTarget = nullptr;
    // The submission count when the command list last got the targets (a
    // new list after a submission has none); ~0 after a change.
    uint64_t m_TargetsListed = ~uint64_t(0);

    // Moves a subresource (all of them for ~0u) to a state.
    void Transition(ResourceCore& core, UINT subresource, D3D12_RESOURCE_STATES state);
    void Use(ResourceCore& core)
    {
        core.lastUse = m_Submitted + 1;
        m_Recorded = true;
    }
    // Writes rows of a box of a texture subresource (all of it without a
    // box) through an upload page.
    void UpdateTextureRegion(ResourceCore& core, UINT subresource, const D3D11_BOX* box, const uint8_t* data,
                             UINT rowPitch, UINT depthPitch);
    // Copies a page's footprint-laid contents into a subresource.
    void CopyFromPage(ResourceCore& core, UINT subresource, ID3D12Resource* page, uint64_t offset);
    void Submit();
    void WaitFor(uint64_t value);
    // Signals the last submitted value again when an interval has passed
    // without it (D3D12FenceResignal.h).
    void SignalAgainIfDue();
    bool Completed(uint64_t value) { return m_Fence->GetCompletedValue() >= value; }
    UploadPage* AcquirePage(uint64_t size);
    // A 256-byte aligned block of a shared page for a dynamic constant
    // buffer's WRITE_DISCARD; its offset in `offset`.
    UploadPage* AcquireConstantBlock(uint64_t size, uint64_t& offset);

    ID3D12GraphicsCommandList* m_List = nullptr;
    ID3D12Fence* m_Fence = nullptr;
    uint64_t m_Submitted = 0;
    bool m_Recorded = false;
    struct Allocator
    {
        ID3D12CommandAllocator* allocator;
        uint64_t fenceValue;
    };
    std::vector<Allocator> m_Allocators;
    ID3D12CommandAllocator* m_Current = nullptr;
    std::vector<UploadPage*> m_Pages;
    UploadPage* m_ConstantPage = nullptr;
    uint64_t m_ConstantCursor = 0;
    D3D12Event m_Event;
    D3D12FenceResignal m_Resignal;
    MipGenerator m_Mips;
};

// The device's DXGI side: part of the device, whose references it counts.
class DXGIDeviceImpl final : public IDXGIDevice3
{
public:
    explicit DXGIDeviceImpl(ID3D11Device* device) : m_Device(device) {}
    ~DXGIDeviceImpl() { SafeRelease(m_Adapter); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return m_Device->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_Device->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_Device->Release(); }
    HRESULT STDMETHODCALLTYPE GetAdapter(IDXGIAdapter** adapter) override
    {
        *adapter = m_Adapter;
        if (m_Adapter == nullptr)
            return DXGI_ERROR_NOT_FOUND;
        m_Adapter->AddRef();
        return S_OK;
    }
    void STDMETHODCALLTYPE Trim() override {}
    ID3D11Device* m_Device;
    IDXGIAdapter* m_Adapter = nullptr;
};

class DeviceImpl final : public dxgi::Counted<D3D11PipelineDeviceBase>
{
public:
    DeviceImpl(ID3D12Device* device, ID3D12CommandQueue* queue, D3D_FEATURE_LEVEL level, UINT flags)
        : m_Device(device), m_Queue(queue), m_Level(level), m_Flags(flags), m_Context(this), m_DXGIDevice(this)
    {
    }
    ~DeviceImpl() override;
    bool CreateContextObjects();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (dxgi::SameIid(iid, SORVI_IID(IDXGIDevice)) || dxgi::SameIid(iid, SORVI_IID(IDXGIDevice3)))
        {
            AddRef();
            *out = static_cast<IDXGIDevice3*>(&m_DXGIDevice);
            return S_OK;
        }
        return Answer(iid, out, {&SORVI_IID(IUnknown), &SORVI_IID(ID3D11Device), &SORVI_IID(ID3D11Device1)});
    }
    HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                           ID3D11Buffer** buffer) override;
    HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                              ID3D11Texture2D** texture) override;
    HRESULT STDMETHODCALLTYPE CreateRenderTargetView(ID3D11Resource* resource,
                                                     const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                                     ID3D11RenderTargetView** view) override;
    HRESULT STDMETHODCALLTYPE CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) override;
    D3D_FEATURE_LEVEL STDMETHODCALLTYPE GetFeatureLevel() override { return m_Level; }
    HRESULT STDMETHODCALLTYPE CheckFormatSupport(DXGI_FORMAT format, UINT* support) override
    {
        D3D12_FEATURE_DATA_FORMAT_SUPPORT data = {};
        data.Format = format;
        const HRESULT result = m_Device->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &data, sizeof(data));
        *support = SUCCEEDED(result) ? static_cast<UINT>(data.Support1) : 0;
        return SUCCEEDED(result) && data.Support1 != 0 ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT sampleCount,
                                                            UINT* levels) override;
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D11_FEATURE feature, void* data, UINT size) override;
    HRESULT STDMETHODCALLTYPE CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                              ID3D11Texture3D** texture) override;
    HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D11Resource* resource,
                                                       const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                                       ID3D11ShaderResourceView** view) override;
    HRESULT STDMETHODCALLTYPE CreateDepthStencilView(ID3D11Resource* resource,
                                                     const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                                     ID3D11DepthStencilView** view) override;
    HRESULT STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D11Resource* resource,
                                                        const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                                        ID3D11UnorderedAccessView** view) override;
    UINT STDMETHODCALLTYPE GetCreationFlags() override { return m_Flags; }
    void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** context) override
    {
        m_Context.AddRef();
        *context = &m_Context;
    }

    // Makes the Direct3D 12 resource of a description and fills it from the
    // initial data.
    HRESULT MakeResource(ResourceCore& core, const D3D12_RESOURCE_DESC& desc, D3D11_USAGE usage, UINT cpuAccess,
                         UINT bindFlags, const D3D11_SUBRESOURCE_DATA* data);

    ID3D12Device* m_Device;
    ID3D12CommandQueue* m_Queue;
    D3D_FEATURE_LEVEL m_Level;
    UINT m_Flags;
    ContextImpl m_Context;
    DXGIDeviceImpl m_DXGIDevice;

protected:
    ID3D12Device* PipelineDevice() override { return m_Device; }
};

template <class Interface>
Child<Interface>::Child(DeviceImpl* device, bool holdsDevice) : m_Device(device), m_HoldsDevice(holdsDevice)
{
    if (m_HoldsDevice)
        m_Device->AddRef();
}

template <class Interface> Child<Interface>::~Child()
{
    if (m_HoldsDevice)
        m_Device->Release();
}

template <class Interface> void Child<Interface>::GetDevice(ID3D11Device** device)
{
    m_Device->AddRef();
    *device = m_Device;
}

template <class Interface> ResourceImpl<Interface>::~ResourceImpl()
{
    // A resource the GPU may still read goes once the work that uses it ran.
    if (core.lastUse > this->m_Device->m_Context.m_Submitted)
        this->m_Device->m_Context.Submit();
    this->m_Device->m_Context.WaitFor(core.lastUse);
    if (core.mapped != nullptr)
        core.resource->Unmap(0, nullptr);
    if (core.uploadAddress != 0)
        --core.page->liveBlocks;
    SafeRelease(core.resource);
}

template <class Interface> TargetView<Interface>::~TargetView()
{
    ContextImpl& context = this->m_Device->m_Context;
    for (RenderTargetViewImpl*& target : context.m_Targets)
        if (static_cast<void*>(target) == static_cast<void*>(this))
            target = nullptr;
    if (static_cast<void*>(context.m_DepthTarget) == static_cast<void*>(this))
        context.m_DepthTarget = nullptr;
    context.m_TargetsListed = ~uint64_t(0);
}

// Makes the object of a texture description over a Direct3D 12 description
// with the mips counted, filled from the initial data.
template <class Impl, class Interface, class Desc>
HRESULT MakeTextureObject(DeviceImpl& device, const Desc& desc, const D3D12_RESOURCE_DESC& made,
                          const D3D11_SUBRESOURCE_DATA* data, Interface** texture)
{
    Impl* object = new Impl(&device);
    object->m_Desc = desc;
    object->m_Desc.MipLevels = made.MipLevels;
    const HRESULT result =
        device.MakeResource(object->core, made, desc.Usage, desc.CPUAccessFlags, desc.BindFlags, data);
    if (FAILED(result) || texture == nullptr)
    {
        object->Release();
        return FAILED(result) ? result : S_FALSE;
    }
    *texture = object;
    return S_OK;
}

// The mips asked for, or the whole chain of the largest side for 0.
inline UINT16 MipLevelsOf(UINT asked, UINT largest)
{
    UINT mips = asked;
    if (mips == 0)
        for (UINT size = largest; size != 0; size >>= 1)
            ++mips;
    return static_cast<UINT16>(mips);
}
} // namespace D3D11Layer
