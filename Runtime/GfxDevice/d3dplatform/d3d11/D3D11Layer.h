#pragma once

#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"
#include "Runtime/GfxDevice/d3dplatform/DXGI.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11PipelineTypes.h"

// Our Direct3D 11-shaped layer over vkd3d's Direct3D 12 device: the device,
// its immediate context and the resources, views and queries the Direct3D 11
// device uses, under the published names and values. Only what the device
// calls is declared. The immediate context records into one Direct3D 12
// command list, which Flush, a waiting Map and a polled query submit.

enum D3D_DRIVER_TYPE
{
    D3D_DRIVER_TYPE_UNKNOWN = 0,
    D3D_DRIVER_TYPE_HARDWARE = 1,
    D3D_DRIVER_TYPE_REFERENCE = 2,
    D3D_DRIVER_TYPE_NULL = 3,
    D3D_DRIVER_TYPE_SOFTWARE = 4,
    D3D_DRIVER_TYPE_WARP = 5,
};

constexpr UINT D3D11_SDK_VERSION = 7;
constexpr UINT D3D11_CREATE_DEVICE_SINGLETHREADED = 0x1;
constexpr UINT D3D11_CREATE_DEVICE_DEBUG = 0x2;
constexpr UINT D3D11_CREATE_DEVICE_PREVENT_INTERNAL_THREADING_OPTIMIZATIONS = 0x8;
constexpr UINT D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20;

#ifndef DXGI_ERROR_WAS_STILL_DRAWING
#define DXGI_ERROR_WAS_STILL_DRAWING _HRESULT_TYPEDEF_(0x887A000A)
#endif

enum D3D11_USAGE
{
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3,
};

enum D3D11_BIND_FLAG
{
    D3D11_BIND_VERTEX_BUFFER = 0x1,
    D3D11_BIND_INDEX_BUFFER = 0x2,
    D3D11_BIND_CONSTANT_BUFFER = 0x4,
    D3D11_BIND_SHADER_RESOURCE = 0x8,
    D3D11_BIND_STREAM_OUTPUT = 0x10,
    D3D11_BIND_RENDER_TARGET = 0x20,
    D3D11_BIND_DEPTH_STENCIL = 0x40,
    D3D11_BIND_UNORDERED_ACCESS = 0x80,
};

enum D3D11_CPU_ACCESS_FLAG
{
    D3D11_CPU_ACCESS_WRITE = 0x10000,
    D3D11_CPU_ACCESS_READ = 0x20000,
};

enum D3D11_MAP
{
    D3D11_MAP_READ = 1,
    D3D11_MAP_WRITE = 2,
    D3D11_MAP_READ_WRITE = 3,
    D3D11_MAP_WRITE_DISCARD = 4,
    D3D11_MAP_WRITE_NO_OVERWRITE = 5,
};

constexpr UINT D3D11_FORMAT_SUPPORT_TEXTURE2D = 0x20;
constexpr UINT D3D11_FORMAT_SUPPORT_TEXTURE3D = 0x40;
constexpr UINT D3D11_FORMAT_SUPPORT_TEXTURECUBE = 0x80;
constexpr UINT D3D11_FORMAT_SUPPORT_SHADER_SAMPLE = 0x200;
constexpr UINT D3D11_FORMAT_SUPPORT_SHADER_SAMPLE_COMPARISON = 0x400;
constexpr UINT D3D11_FORMAT_SUPPORT_MIP = 0x1000;
constexpr UINT D3D11_FORMAT_SUPPORT_RENDER_TARGET = 0x4000;
constexpr UINT D3D11_FORMAT_SUPPORT_DEPTH_STENCIL = 0x10000;

enum D3D11_FEATURE
{
    D3D11_FEATURE_D3D11_OPTIONS = 5,
    D3D11_FEATURE_D3D11_OPTIONS1 = 10,
};

struct D3D11_FEATURE_DATA_D3D11_OPTIONS
{
    BOOL OutputMergerLogicOp;
    BOOL UAVOnlyRenderingForcedSampleCount;
    BOOL DiscardAPIsSeenByDriver;
    BOOL FlagsForUpdateAndCopySeenByDriver;
    BOOL ClearView;
    BOOL CopyWithOverlap;
    BOOL ConstantBufferPartialUpdate;
    BOOL ConstantBufferOffsetting;
    BOOL MapNoOverwriteOnDynamicConstantBuffer;
    BOOL MapNoOverwriteOnDynamicBufferSRV;
    BOOL MultisampleRTVWithForcedSampleCountOne;
    BOOL SAD4ShaderInstructions;
    BOOL ExtendedDoublesShaderInstructions;
    BOOL ExtendedResourceSharing;
};

enum D3D11_TILED_RESOURCES_TIER
{
    D3D11_TILED_RESOURCES_NOT_SUPPORTED = 0,
    D3D11_TILED_RESOURCES_TIER_1 = 1,
    D3D11_TILED_RESOURCES_TIER_2 = 2,
    D3D11_TILED_RESOURCES_TIER_3 = 3,
};

struct D3D11_FEATURE_DATA_D3D11_OPTIONS1
{
    D3D11_TILED_RESOURCES_TIER TiledResourcesTier;
    BOOL MinMaxFiltering;
    BOOL ClearViewAlsoSupportsDepthOnlyFormats;
    BOOL MapOnDefaultBuffers;
};
constexpr UINT D3D11_MAP_FLAG_DO_NOT_WAIT = 0x100000;
constexpr UINT D3D11_ASYNC_GETDATA_DONOTFLUSH = 0x1;

enum D3D11_RESOURCE_DIMENSION
{
    D3D11_RESOURCE_DIMENSION_UNKNOWN = 0,
    D3D11_RESOURCE_DIMENSION_BUFFER = 1,
    D3D11_RESOURCE_DIMENSION_TEXTURE1D = 2,
    D3D11_RESOURCE_DIMENSION_TEXTURE2D = 3,
    D3D11_RESOURCE_DIMENSION_TEXTURE3D = 4,
};

enum D3D11_QUERY
{
    D3D11_QUERY_EVENT = 0,
    D3D11_QUERY_OCCLUSION = 1,
    D3D11_QUERY_TIMESTAMP = 2,
    D3D11_QUERY_TIMESTAMP_DISJOINT = 3,
};

struct D3D11_BUFFER_DESC
{
    UINT ByteWidth;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
    UINT StructureByteStride;
};

struct D3D11_TEXTURE2D_DESC
{
    UINT Width;
    UINT Height;
    UINT MipLevels;
    UINT ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

struct D3D11_SUBRESOURCE_DATA
{
    const void* pSysMem;
    UINT SysMemPitch;
    UINT SysMemSlicePitch;
};

struct D3D11_MAPPED_SUBRESOURCE
{
    void* pData;
    UINT RowPitch;
    UINT DepthPitch;
};

struct D3D11_BOX
{
    UINT left;
    UINT top;
    UINT front;
    UINT right;
    UINT bottom;
    UINT back;
};

struct D3D11_QUERY_DESC
{
    D3D11_QUERY Query;
    UINT MiscFlags;
};

// A render-target view of one mip of ArraySize slices (or depth slices of a
// volume) from FirstArraySlice (0 counts as 1), or of the first mip and
// slice when no description is given.
struct D3D11_RENDER_TARGET_VIEW_DESC
{
    DXGI_FORMAT Format;
    UINT ViewDimension;
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};

// The name debuggers show (SetPrivateData with a narrow string).
inline constexpr GUID WKPDID_D3DDebugObjectName = {
    0x429b8c22, 0x9188, 0x4b0c, {0x87, 0x42, 0xac, 0xb0, 0xbf, 0x85, 0xc2, 0x00}};

struct ID3D11Device;

struct ID3D11DeviceChild : public IUnknown
{
    virtual void STDMETHODCALLTYPE GetDevice(ID3D11Device** device) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT size, const void* data) = 0;
};

struct ID3D11Resource : public ID3D11DeviceChild
{
    virtual void STDMETHODCALLTYPE GetType(D3D11_RESOURCE_DIMENSION* dimension) = 0;
};

struct ID3D11Buffer : public ID3D11Resource
{
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_BUFFER_DESC* desc) = 0;
};

struct ID3D11Texture2D : public ID3D11Resource
{
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;
};

struct ID3D11View : public ID3D11DeviceChild
{
    virtual void STDMETHODCALLTYPE GetResource(ID3D11Resource** resource) = 0;
};

struct ID3D11RenderTargetView : public ID3D11View
{
};

struct ID3D11Asynchronous : public ID3D11DeviceChild
{
    virtual UINT STDMETHODCALLTYPE GetDataSize() = 0;
};

struct ID3D11Query : public ID3D11Asynchronous
{
};

struct ID3D11DepthStencilView;
struct ID3D11ShaderResourceView;

// Shader stages, the input layout and the fixed-function state objects.
struct ID3D11ClassInstance;
struct ID3D11ClassLinkage;

struct ID3D11VertexShader : public ID3D11DeviceChild
{
};

struct ID3D11PixelShader : public ID3D11DeviceChild
{
};

struct ID3D11GeometryShader : public ID3D11DeviceChild
{
};

struct ID3D11HullShader : public ID3D11DeviceChild
{
};

struct ID3D11DomainShader : public ID3D11DeviceChild
{
};

struct ID3D11InputLayout : public ID3D11DeviceChild
{
};

struct ID3D11RasterizerState : public ID3D11DeviceChild
{
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_RASTERIZER_DESC* desc) = 0;
};

struct ID3D11BlendState : public ID3D11DeviceChild
{
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_BLEND_DESC* desc) = 0;
};

struct ID3D11BlendState1 : public ID3D11BlendState
{
    virtual void STDMETHODCALLTYPE GetDesc1(D3D11_BLEND_DESC1* desc) = 0;
};

struct ID3D11DepthStencilState : public ID3D11DeviceChild
{
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_DEPTH_STENCIL_DESC* desc) = 0;
};

struct ID3D11SamplerState : public ID3D11DeviceChild
{
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_SAMPLER_DESC* desc) = 0;
};

struct ID3D11ComputeShader;
struct ID3D11UnorderedAccessView;
struct D3D11_SO_DECLARATION_ENTRY;
struct D3D11_UNORDERED_ACCESS_VIEW_DESC;

constexpr UINT D3D11_KEEP_RENDER_TARGETS_AND_DEPTH_STENCIL = 0xFFFFFFFF;

struct ID3D11DeviceContext : public ID3D11DeviceChild
{
    virtual void STDMETHODCALLTYPE ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4]) = 0;
    virtual void STDMETHODCALLTYPE CopyResource(ID3D11Resource* destination, ID3D11Resource* source) = 0;
    virtual void STDMETHODCALLTYPE CopySubresourceRegion(ID3D11Resource* destination, UINT destinationSubresource,
                                                         UINT x, UINT y, UINT z, ID3D11Resource* source,
                                                         UINT sourceSubresource, const D3D11_BOX* box) = 0;
    virtual void STDMETHODCALLTYPE UpdateSubresource(ID3D11Resource* destination, UINT subresource,
                                                     const D3D11_BOX* box, const void* data, UINT rowPitch,
                                                     UINT depthPitch) = 0;
    virtual HRESULT STDMETHODCALLTYPE Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                                          D3D11_MAPPED_SUBRESOURCE* mapped) = 0;
    virtual void STDMETHODCALLTYPE Unmap(ID3D11Resource* resource, UINT subresource) = 0;
    virtual void STDMETHODCALLTYPE Begin(ID3D11Asynchronous* async) = 0;
    virtual void STDMETHODCALLTYPE End(ID3D11Asynchronous* async) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetData(ID3D11Asynchronous* async, void* data, UINT size, UINT flags) = 0;
    virtual void STDMETHODCALLTYPE Flush() = 0;
    // The colour views and depth view draws and clears of draws write; the
    // context keeps no reference (a released view unbinds itself).
    virtual void STDMETHODCALLTYPE OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                                                      ID3D11DepthStencilView* depth) = 0;
    // The targets as OMSetRenderTargets sets them (kept when count is
    // D3D11_KEEP_RENDER_TARGETS_AND_DEPTH_STENCIL) and the unordered-access
    // views pixel shaders write (kept when uavCount is
    // D3D11_KEEP_UNORDERED_ACCESS_VIEWS): register u# of the pixel stage is
    // slot #, the views fill the slots from firstUav (at least the colour
    // count) and every other slot is unbound. The context keeps a reference
    // on each; an initial count other than -1 sets an append or counter
    // view's count. OMSetRenderTargets unbinds them all.
    virtual void STDMETHODCALLTYPE OMSetRenderTargetsAndUnorderedAccessViews(
        UINT count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView* depth, UINT firstUav, UINT uavCount,
        ID3D11UnorderedAccessView* const* uavs, const UINT* initialCounts) = 0;
    virtual void STDMETHODCALLTYPE ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, FLOAT depth,
                                                         UINT8 stencil) = 0;
    // The two clears within rectangles of the view (clipped to it; none
    // clears the whole view), as Direct3D 12's clears take them.
    virtual void STDMETHODCALLTYPE ClearRenderTargetViewRects(ID3D11RenderTargetView* view, const FLOAT color[4],
                                                              UINT count, const D3D11_RECT* rects) = 0;
    virtual void STDMETHODCALLTYPE ClearDepthStencilViewRects(ID3D11DepthStencilView* view, UINT flags, FLOAT depth,
                                                              UINT8 stencil, UINT count, const D3D11_RECT* rects) = 0;
    virtual void STDMETHODCALLTYPE ResolveSubresource(ID3D11Resource* destination, UINT destinationSubresource,
                                                      ID3D11Resource* source, UINT sourceSubresource,
                                                      DXGI_FORMAT format) = 0;
    // Fills every level of the view's resource below the view's first from
    // the level above (a render-target texture made with
    // D3D11_RESOURCE_MISC_GENERATE_MIPS; others are left as they are).
    virtual void STDMETHODCALLTYPE GenerateMips(ID3D11ShaderResourceView* view) = 0;

    // The pipeline: bindings are kept with a reference each until replaced
    // or ClearState; draws build the Direct3D 12 pipeline state of the bound
    // state (cached by all of it) and record into the context's list.
    virtual void STDMETHODCALLTYPE IASetInputLayout(ID3D11InputLayout* layout) = 0;
    virtual void STDMETHODCALLTYPE IASetVertexBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers,
                                                      const UINT* strides, const UINT* offsets) = 0;
    virtual void STDMETHODCALLTYPE IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) = 0;
    virtual void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) = 0;
    virtual void STDMETHODCALLTYPE VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* instances,
                                               UINT instanceCount) = 0;
    virtual void STDMETHODCALLTYPE PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* instances,
                                               UINT instanceCount) = 0;
    virtual void STDMETHODCALLTYPE VSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers) = 0;
    virtual void STDMETHODCALLTYPE PSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers) = 0;
    virtual void STDMETHODCALLTYPE VSSetShaderResources(UINT first, UINT count,
                                                        ID3D11ShaderResourceView* const* views) = 0;
    virtual void STDMETHODCALLTYPE PSSetShaderResources(UINT first, UINT count,
                                                        ID3D11ShaderResourceView* const* views) = 0;
    virtual void STDMETHODCALLTYPE VSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers) = 0;
    virtual void STDMETHODCALLTYPE PSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers) = 0;
    virtual void STDMETHODCALLTYPE RSSetState(ID3D11RasterizerState* state) = 0;
    virtual void STDMETHODCALLTYPE RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports) = 0;
    virtual void STDMETHODCALLTYPE RSSetScissorRects(UINT count, const D3D11_RECT* rects) = 0;
    virtual void STDMETHODCALLTYPE OMSetBlendState(ID3D11BlendState* state, const FLOAT factor[4], UINT sampleMask) = 0;
    virtual void STDMETHODCALLTYPE OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef) = 0;
    virtual void STDMETHODCALLTYPE Draw(UINT vertexCount, UINT startVertex) = 0;
    virtual void STDMETHODCALLTYPE DrawIndexed(UINT indexCount, UINT startIndex, INT baseVertex) = 0;
    virtual void STDMETHODCALLTYPE DrawInstanced(UINT vertexCount, UINT instanceCount, UINT startVertex,
                                                 UINT startInstance) = 0;
    virtual void STDMETHODCALLTYPE DrawIndexedInstanced(UINT indexCount, UINT instanceCount, UINT startIndex,
                                                        INT baseVertex, UINT startInstance) = 0;
    // Draws whose arguments a buffer made with D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS
    // holds at a 4-aligned offset: vertex count, instance count, first vertex,
    // first instance (16 bytes), or index count, instance count, first index,
    // base vertex, first instance (20 bytes).
    virtual void STDMETHODCALLTYPE DrawInstancedIndirect(ID3D11Buffer* arguments, UINT offset) = 0;
    virtual void STDMETHODCALLTYPE DrawIndexedInstancedIndirect(ID3D11Buffer* arguments, UINT offset) = 0;
    // Unbinds everything (releasing the bindings' references) and puts the
    // default states back.
    virtual void STDMETHODCALLTYPE ClearState() = 0;
    virtual void STDMETHODCALLTYPE GSSetShader(ID3D11GeometryShader* shader, ID3D11ClassInstance* const* instances,
                                               UINT instanceCount) = 0;
    virtual void STDMETHODCALLTYPE HSSetShader(ID3D11HullShader* shader, ID3D11ClassInstance* const* instances,
                                               UINT instanceCount) = 0;
    virtual void STDMETHODCALLTYPE DSSetShader(ID3D11DomainShader* shader, ID3D11ClassInstance* const* instances,
                                               UINT instanceCount) = 0;
    virtual void STDMETHODCALLTYPE GSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers) = 0;
    virtual void STDMETHODCALLTYPE HSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers) = 0;
    virtual void STDMETHODCALLTYPE DSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers) = 0;
    virtual void STDMETHODCALLTYPE GSSetShaderResources(UINT first, UINT count,
                                                        ID3D11ShaderResourceView* const* views) = 0;
    virtual void STDMETHODCALLTYPE HSSetShaderResources(UINT first, UINT count,
                                                        ID3D11ShaderResourceView* const* views) = 0;
    virtual void STDMETHODCALLTYPE DSSetShaderResources(UINT first, UINT count,
                                                        ID3D11ShaderResourceView* const* views) = 0;
    virtual void STDMETHODCALLTYPE GSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers) = 0;
    virtual void STDMETHODCALLTYPE HSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers) = 0;
    virtual void STDMETHODCALLTYPE DSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers) = 0;

    // The compute stage (D3D11Compute.h): its bindings are kept as the
    // graphics stages' are; a dispatch records into the same list.
    virtual void STDMETHODCALLTYPE CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const* instances,
                                               UINT instanceCount) = 0;
    virtual void STDMETHODCALLTYPE CSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers) = 0;
    virtual void STDMETHODCALLTYPE CSSetShaderResources(UINT first, UINT count,
                                                        ID3D11ShaderResourceView* const* views) = 0;
    virtual void STDMETHODCALLTYPE CSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers) = 0;
    // An initial count other than -1 sets an append or counter view's count.
    virtual void STDMETHODCALLTYPE CSSetUnorderedAccessViews(UINT first, UINT count,
                                                             ID3D11UnorderedAccessView* const* views,
                                                             const UINT* initialCounts) = 0;
    virtual void STDMETHODCALLTYPE Dispatch(UINT x, UINT y, UINT z) = 0;
    virtual void STDMETHODCALLTYPE DispatchIndirect(ID3D11Buffer* arguments, UINT offset) = 0;
    // Writes the hidden count of an append or counter view as 4 bytes.
    virtual void STDMETHODCALLTYPE CopyStructureCount(ID3D11Buffer* destination, UINT offset,
                                                      ID3D11UnorderedAccessView* source) = 0;
    // The buffers a geometry shader with stream output writes
    // (D3D11StreamOutput.h): the first draw after it streams from the start
    // of each, later draws append (the offsets are taken as 0).
    virtual void STDMETHODCALLTYPE SOSetTargets(UINT count, ID3D11Buffer* const* buffers, const UINT* offsets) = 0;
};

struct ID3D11Texture3D;
struct D3D11_TEXTURE3D_DESC;
struct D3D11_SHADER_RESOURCE_VIEW_DESC;
struct D3D11_DEPTH_STENCIL_VIEW_DESC;

struct ID3D11Device : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                                   ID3D11Buffer** buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc,
                                                      const D3D11_SUBRESOURCE_DATA* data,
                                                      ID3D11Texture2D** texture) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateRenderTargetView(ID3D11Resource* resource,
                                                             const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                                             ID3D11RenderTargetView** view) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query) = 0;
    virtual D3D_FEATURE_LEVEL STDMETHODCALLTYPE GetFeatureLevel() = 0;
    virtual UINT STDMETHODCALLTYPE GetCreationFlags() = 0;
    virtual void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** context) = 0;
    // D3D11_FORMAT_SUPPORT bits (the same values as Direct3D 12's first set).
    virtual HRESULT STDMETHODCALLTYPE CheckFormatSupport(DXGI_FORMAT format, UINT* support) = 0;
    // The quality levels of a sample count for a format: 0 for a count the
    // device cannot make (only 1 and 4 here); a format it does not know fails.
    virtual HRESULT STDMETHODCALLTYPE CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT sampleCount,
                                                                    UINT* levels) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D11_FEATURE feature, void* data, UINT size) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTexture3D(const D3D11_TEXTURE3D_DESC* desc,
                                                      const D3D11_SUBRESOURCE_DATA* data,
                                                      ID3D11Texture3D** texture) = 0;
    // A CPU descriptor of the view; the draws copy it where shaders read it.
    virtual HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D11Resource* resource,
                                                               const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                                               ID3D11ShaderResourceView** view) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDepthStencilView(ID3D11Resource* resource,
                                                             const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                                             ID3D11DepthStencilView** view) = 0;

    // Shader model 4 and 5 containers pass through to Direct3D 12 unchanged;
    // a blob that is no container is refused (E_INVALIDARG).
    virtual HRESULT STDMETHODCALLTYPE CreateVertexShader(const void* bytecode, SIZE_T length,
                                                         ID3D11ClassLinkage* linkage, ID3D11VertexShader** shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreatePixelShader(const void* bytecode, SIZE_T length,
                                                        ID3D11ClassLinkage* linkage, ID3D11PixelShader** shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count,
                                                        const void* bytecode, SIZE_T length,
                                                        ID3D11InputLayout** layout) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc,
                                                            ID3D11RasterizerState** state) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc,
                                                              ID3D11DepthStencilState** state) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateSamplerState(const D3D11_SAMPLER_DESC* desc,
                                                         ID3D11SamplerState** state) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateGeometryShader(const void* bytecode, SIZE_T length,
                                                           ID3D11ClassLinkage* linkage,
                                                           ID3D11GeometryShader** shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateHullShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                                       ID3D11HullShader** shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDomainShader(const void* bytecode, SIZE_T length,
                                                         ID3D11ClassLinkage* linkage, ID3D11DomainShader** shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateComputeShader(const void* bytecode, SIZE_T length,
                                                          ID3D11ClassLinkage* linkage,
                                                          ID3D11ComputeShader** shader) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D11Resource* resource,
                                                                const D3D11_UNORDERED_ACCESS_VIEW_DESC* desc,
                                                                ID3D11UnorderedAccessView** view) = 0;
    // A geometry stage that streams its outputs to the stream-output targets
    // by the declaration; the bytecode may be a vertex program's, which
    // then streams what the vertex stage writes.
    virtual HRESULT STDMETHODCALLTYPE CreateGeometryShaderWithStreamOutput(const void* bytecode, SIZE_T length,
                                                                           const D3D11_SO_DECLARATION_ENTRY* entries,
                                                                           UINT entryCount, const UINT* strides,
                                                                           UINT strideCount, UINT rasterizedStream,
                                                                           ID3D11ClassLinkage* linkage,
                                                                           ID3D11GeometryShader** shader) = 0;
};

// Direct3D 11.1's device: blend states with a logic operation on the first
// target (which then does not blend, and separate blending is off). Asked of
// the device with QueryInterface.
struct ID3D11Device1 : public ID3D11Device
{
    virtual HRESULT STDMETHODCALLTYPE CreateBlendState1(const D3D11_BLEND_DESC1* desc, ID3D11BlendState1** state) = 0;
};

// The DXGI side of a device: the adapter it was made on (the CPU device for
// WARP). Asked of the device with QueryInterface.
struct IDXGIDevice : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetAdapter(IDXGIAdapter** adapter) = 0;
};

struct IDXGIDevice3 : public IDXGIDevice
{
    virtual void STDMETHODCALLTYPE Trim() = 0;
};

// Identifiers of our own for the interfaces above.
__CRT_UUID_DECL(ID3D11DeviceChild, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x01)
__CRT_UUID_DECL(ID3D11Resource, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x02)
__CRT_UUID_DECL(ID3D11Buffer, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x03)
__CRT_UUID_DECL(ID3D11Texture2D, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x04)
__CRT_UUID_DECL(ID3D11View, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x05)
__CRT_UUID_DECL(ID3D11RenderTargetView, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x06)
__CRT_UUID_DECL(ID3D11Asynchronous, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x07)
__CRT_UUID_DECL(ID3D11Query, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x08)
__CRT_UUID_DECL(ID3D11DeviceContext, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x09)
__CRT_UUID_DECL(ID3D11Device, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x0a)
__CRT_UUID_DECL(IDXGIDevice, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x0b)
__CRT_UUID_DECL(IDXGIDevice3, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x0c)
__CRT_UUID_DECL(ID3D11Device1, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x0d)
__CRT_UUID_DECL(ID3D11VertexShader, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x31, 0x01)
__CRT_UUID_DECL(ID3D11PixelShader, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x31, 0x02)
__CRT_UUID_DECL(ID3D11InputLayout, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x31, 0x03)
__CRT_UUID_DECL(ID3D11RasterizerState, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x31, 0x04)
__CRT_UUID_DECL(ID3D11BlendState, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x31, 0x05)
__CRT_UUID_DECL(ID3D11BlendState1, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x31, 0x0b)
__CRT_UUID_DECL(ID3D11DepthStencilState, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x31, 0x06)
__CRT_UUID_DECL(ID3D11SamplerState, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x31, 0x07)
__CRT_UUID_DECL(ID3D11GeometryShader, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x31, 0x08)
__CRT_UUID_DECL(ID3D11HullShader, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x31, 0x09)
__CRT_UUID_DECL(ID3D11DomainShader, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x31, 0x0a)

// "d3d11.dll"'s entry point. Grants the first listed level the Direct3D 12
// device beneath supports (11_0, 10_1, 10_0, 9_3, 9_2, 9_1 without a list);
// WARP is the CPU Vulkan device. A null device pointer only checks (S_FALSE).
HRESULT STDMETHODCALLTYPE D3D11CreateDevice(IUnknown* adapter, D3D_DRIVER_TYPE driverType, void* software, UINT flags,
                                            const D3D_FEATURE_LEVEL* levels, UINT levelCount, UINT sdkVersion,
                                            ID3D11Device** device, D3D_FEATURE_LEVEL* grantedLevel,
                                            ID3D11DeviceContext** context);
typedef decltype(&D3D11CreateDevice) PFN_D3D11_CREATE_DEVICE_ENTRY;

// What the swap chain of a Direct3D 11 device needs of the device: its
// Direct3D 12 queue, and a copy of a texture into a Direct3D 12 resource in
// the common state, submitted with everything recorded before it.
ID3D12CommandQueue* GetD3D11LayerQueue(ID3D11Device* device);
HRESULT CopyD3D11TextureToResource(ID3D11Device* device, ID3D11Texture2D* source, ID3D12Resource* destination);

// Textures of faces, slices and depth, and the views shaders read them by.
constexpr UINT D3D11_RESOURCE_MISC_GENERATE_MIPS = 0x1;
constexpr UINT D3D11_RESOURCE_MISC_TEXTURECUBE = 0x4;

enum D3D11_SRV_DIMENSION
{
    D3D11_SRV_DIMENSION_UNKNOWN = 0,
    D3D11_SRV_DIMENSION_BUFFER = 1,
    D3D11_SRV_DIMENSION_TEXTURE1D = 2,
    D3D11_SRV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_SRV_DIMENSION_TEXTURE2D = 4,
    D3D11_SRV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D11_SRV_DIMENSION_TEXTURE2DMS = 6,
    D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D11_SRV_DIMENSION_TEXTURE3D = 8,
    D3D11_SRV_DIMENSION_TEXTURECUBE = 9,
    D3D11_SRV_DIMENSION_TEXTURECUBEARRAY = 10,
    D3D11_SRV_DIMENSION_BUFFEREX = 11,
};

struct D3D11_TEXTURE3D_DESC
{
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    DXGI_FORMAT Format;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

struct D3D11_BUFFER_SRV
{
    UINT FirstElement;
    UINT NumElements;
};
constexpr UINT D3D11_BUFFEREX_SRV_FLAG_RAW = 0x1;
struct D3D11_BUFFEREX_SRV
{
    UINT FirstElement;
    UINT NumElements;
    UINT Flags;
};
struct D3D11_TEX2D_SRV
{
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D11_TEX2D_ARRAY_SRV
{
    UINT MostDetailedMip;
    UINT MipLevels;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D11_TEX3D_SRV
{
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D11_TEXCUBE_SRV
{
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D11_TEXCUBE_ARRAY_SRV
{
    UINT MostDetailedMip;
    UINT MipLevels;
    UINT First2DArrayFace;
    UINT NumCubes;
};

struct D3D11_SHADER_RESOURCE_VIEW_DESC
{
    DXGI_FORMAT Format;
    D3D11_SRV_DIMENSION ViewDimension;
    union
    {
        D3D11_BUFFER_SRV Buffer;
        D3D11_BUFFEREX_SRV BufferEx;
        D3D11_TEX2D_SRV Texture2D;
        D3D11_TEX2D_ARRAY_SRV Texture2DArray;
        D3D11_TEX3D_SRV Texture3D;
        D3D11_TEXCUBE_SRV TextureCube;
        D3D11_TEXCUBE_ARRAY_SRV TextureCubeArray;
    };
};

struct ID3D11Texture3D : public ID3D11Resource
{
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE3D_DESC* desc) = 0;
};

struct ID3D11ShaderResourceView : public ID3D11View
{
    virtual void STDMETHODCALLTYPE GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* desc) = 0;
};

__CRT_UUID_DECL(ID3D11Texture3D, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x20)
__CRT_UUID_DECL(ID3D11ShaderResourceView, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x21)

// Depth-stencil views, of one slice or ArraySize slices from
// FirstArraySlice (0 counts as 1).
constexpr UINT D3D11_CLEAR_DEPTH = 0x1;
constexpr UINT D3D11_CLEAR_STENCIL = 0x2;

struct D3D11_DEPTH_STENCIL_VIEW_DESC
{
    DXGI_FORMAT Format;
    UINT ViewDimension;
    UINT Flags;
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};

struct ID3D11DepthStencilView : public ID3D11View
{
};

__CRT_UUID_DECL(ID3D11DepthStencilView, 0x5d1e0a03, 0x6c2f, 0x4b37, 0x9a, 0x61, 0x0e, 0x3f, 0x52, 0x7c, 0x30, 0x22)

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Compute.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11StreamOutput.h"
