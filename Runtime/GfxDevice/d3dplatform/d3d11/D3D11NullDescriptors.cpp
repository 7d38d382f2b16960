/*
 * Builds and picks the descriptors that stand in for what a shader declares but the context has
 * not usably bound. MakeBindingHeaps creates the rings, the null heaps and two backing buffers,
 * then has MakeNullDescriptors fill the null view heap at the offsets of the NullDescriptor enum.
 * NullViewFor and NullUnorderedFor return offsets into that same heap, so lookups and fill must
 * change together. SamplerFor does the like for samplers, but returns a CPU handle and may
 * overrule a bound sampler.
 */
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11NullDescriptors.h"

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11PipelineHelpers.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11PipelineObjects.h"

namespace D3D11Pipeline
{
namespace
{
// Indexed by DXBCValueKind, so the order must stay float, unsigned, signed.
constexpr DXGI_FORMAT kNullBufferFormats[3] = {DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32_UINT, DXGI_FORMAT_R32_SINT};
constexpr UINT64 kStrayWriteBytes = 16;

bool IsBufferDimension(uint8_t dimension)
{
    return dimension == 1 || dimension == kDXBCRawBuffer || dimension == kDXBCStructuredBuffer;
}
} // namespace

// The kind is added to the first buffer slot: float gives 3, unsigned 4, signed 5. A fourth kind
// would run into kNullUnorderedTexture2D at 6.
UINT NullViewFor(uint8_t dimension, DXBCValueKind kind)
{
    if (IsBufferDimension(dimension))
        return kNullBuffer + static_cast<UINT>(kind);
    return dimension == 8 ? kNullTexture2DArray : kNullTexture2D;
}

UINT NullUnorderedFor(uint8_t dimension, DXBCValueKind kind)
{
    // An undeclared slot ignores `kind` and takes the unsigned buffer null, which has no resource
    // behind it.
    if (dimension == 0)
        return kNullUnorderedBuffer + static_cast<UINT>(DXBCValueKind::UnsignedInteger);
    if (IsBufferDimension(dimension))
        return kNullUnorderedBuffer + static_cast<UINT>(kind);
    return dimension == 8 ? kNullUnorderedTexture2DArray : kNullUnorderedTexture2D;
}

HRESULT MakeStrayWriteBuffer(ID3D12Device* device, ID3D12Resource** buffer)
{
    return MakeUnorderedBuffer(device, kStrayWriteBytes, buffer);
}

void MakeNullDescriptors(ID3D12Device* device, ID3D12DescriptorHeap* heap, UINT increment, ID3D12Resource* zeroes,
                         UINT zeroesSize, ID3D12Resource* strayWrites)
{
    // Direct3D 12 wants a constant view's size in multiples of 256 bytes, so `zeroesSize` must be
    // one.
    const D3D12_CONSTANT_BUFFER_VIEW_DESC constants = {zeroes->GetGPUVirtualAddress(), zeroesSize};
    device->CreateConstantBufferView(&constants, CpuStart(heap, kNullConstants, increment));
    D3D12_SHADER_RESOURCE_VIEW_DESC view = {};
    view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Texture2D.MipLevels = 1;
    // With no resource to infer from, a null view needs its format and dimension spelled out.
    device->CreateShaderResourceView(nullptr, &view, CpuStart(heap, kNullTexture2D, increment));
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
    view.Texture2DArray = {0, 1, 0, 1, 0, 0.0f};
    device->CreateShaderResourceView(nullptr, &view, CpuStart(heap, kNullTexture2DArray, increment));
    D3D12_UNORDERED_ACCESS_VIEW_DESC unordered = {};
    unordered.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    unordered.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
    device->CreateUnorderedAccessView(nullptr, nullptr, &unordered, CpuStart(heap, kNullUnorderedTexture2D, increment));
    unordered.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2DARRAY;
    unordered.Texture2DArray = {0, 0, 1, 0};
    device->CreateUnorderedAccessView(nullptr, nullptr, &unordered,
                                      CpuStart(heap, kNullUnorderedTexture2DArray, increment));
    for (UINT kind = 0; kind < 3; ++kind)
    {
        // Only the unsigned kind gets a true null; the other two point at real buffers, which must
        // outlive the use of these descriptors.
        const bool words = kind == static_cast<UINT>(DXBCValueKind::UnsignedInteger);
        // The dimension fields share a union: the array values left from above would read as a
        // FirstElement of 2^32, so the description is cleared first.
        view = {};
        view.Format = kNullBufferFormats[kind];
        view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        view.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
        view.Buffer.NumElements = 1;
        device->CreateShaderResourceView(words ? nullptr : zeroes, &view,
                                         CpuStart(heap, kNullBuffer + kind, increment));
        unordered = {};
        unordered.Format = kNullBufferFormats[kind];
        unordered.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
        unordered.Buffer.NumElements = 1;
        device->CreateUnorderedAccessView(words ? nullptr : strayWrites, nullptr, &unordered,
                                          CpuStart(heap, kNullUnorderedBuffer + kind, increment));
    }
}
// Also cleans up after a MakeBindingHeaps that stopped halfway. The GPU must be done with the
// rings by then.
void BindingHeaps::Release()
{
    SafeRelease(viewRing);
    SafeRelease(samplerRing);
    SafeRelease(nullViews);
    SafeRelease(nullSampler);
    SafeRelease(nullConstants);
    SafeRelease(strayWrites);
}

bool MakeBindingHeaps(ID3D12Device* device, UINT viewRingSize, UINT samplerRingSize, UINT64 nullConstantSize,
                      BindingHeaps& heaps)
{
    // The first failure skips every later step. Nothing here releases what `heaps` held before, so
    // it should come in empty.
    HRESULT result = MakeHeap(device, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, viewRingSize, true, &heaps.viewRing);
    if (SUCCEEDED(result))
        result = MakeHeap(device, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, samplerRingSize, true, &heaps.samplerRing);
    // Not shader-visible, as Direct3D 12 requires of a heap that descriptors are copied from.
    if (SUCCEEDED(result))
        result =
            MakeHeap(device, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kNullDescriptorCount, false, &heaps.nullViews);
    if (SUCCEEDED(result))
        result = MakeHeap(device, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, 2, false, &heaps.nullSampler);
    if (SUCCEEDED(result))
        result = MakeZeroedUploadBuffer(device, nullConstantSize, &heaps.nullConstants);
    if (SUCCEEDED(result))
        result = MakeStrayWriteBuffer(device, &heaps.strayWrites);
    if (FAILED(result))
        return false;
    heaps.viewIncrement = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    heaps.samplerIncrement = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    // Needs the increment and both buffers from above.
    MakeNullDescriptors(device, heaps.nullViews, heaps.viewIncrement, heaps.nullConstants,
                        static_cast<UINT>(nullConstantSize), heaps.strayWrites);
    D3D12_SAMPLER_DESC sampler = {};
    sampler.Filter = D3D12_FILTER_MIN_MAG_MIP_LINEAR;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
    sampler.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
    // The largest float leaves the mip range open; the zero from initialization would hold
    // sampling to the top level.
    sampler.MaxLOD = 3.402823466e+38f;
    device->CreateSampler(&sampler, CpuStart(heaps.nullSampler, 0, heaps.samplerIncrement));
    sampler.Filter = D3D12_FILTER_COMPARISON_MIN_MAG_MIP_POINT;
    sampler.ComparisonFunc = D3D12_COMPARISON_FUNC_LESS_EQUAL;
    // Slot 0 is the plain sampler and slot 1 the comparing one, as SamplerFor indexes them.
    device->CreateSampler(&sampler, CpuStart(heaps.nullSampler, 1, heaps.samplerIncrement));
    return true;
}

D3D12_CPU_DESCRIPTOR_HANDLE SamplerFor(const BindingHeaps& heaps, ID3D11SamplerState* bound, DXBCSamplerMode declared)
{
    const bool wantsComparison = declared == DXBCSamplerMode::Comparison;
    if (bound != nullptr)
    {
        const auto* sampler = static_cast<SamplerStateImpl*>(bound);
        // Comparison filters are 0x80 to 0xD5; the minimum and maximum ones
        // (0x100 and up) compare nothing.
        const bool compares = (sampler->Description().Filter & 0x180) == 0x80;
        // None and Mono take whatever is bound. Otherwise both sides must agree: filter 0x95 masks
        // to 0x80 and compares, so a plainly sampled slot falls through to null sampler 0.
        if (declared == DXBCSamplerMode::None || declared == DXBCSamplerMode::Mono || compares == wantsComparison)
            return CpuStart(sampler->cpuHeap, 0, heaps.samplerIncrement);
    }
    return CpuStart(heaps.nullSampler, wantsComparison ? 1 : 0, heaps.samplerIncrement);
}
} // namespace D3D11Pipeline
