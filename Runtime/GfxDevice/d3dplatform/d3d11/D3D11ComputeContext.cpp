/*
 * Turns Direct3D 11 compute bindings into Direct3D 12 dispatches. Apart from setting
 * unordered-access counts, the binding calls only store what is bound; the translation waits for a
 * dispatch, when ApplyDispatchState makes whatever is missing, fills one set of descriptors and
 * sets everything on the list. A dispatch records nothing when that step reports false. Bindings
 * persist between dispatches, yet each dispatch writes a fresh table, because the GPU may still be
 * reading the earlier ones. ReleasePipelineObjects has to run before destruction, since the
 * destructor does not release the pipeline states and signatures.
 */
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11ComputeContext.h"

#include <cstring>
#include <unordered_map>

#include "Runtime/GfxDevice/d3dbytecode/DXBCResourceSlots.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11NullDescriptors.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11PipelineHelpers.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11PipelineObjects.h"

using namespace D3D11Pipeline;

namespace
{
constexpr UINT kConstantSlots = D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT;
// The view slots the compute table holds (as the pixel stage's: lavapipe
// allows 128 sampled images a stage, and vkd3d doubles every view slot).
constexpr UINT kViewSlots = 32;
constexpr UINT kUnorderedSlots = D3D11_CS_UAV_REGISTER_COUNT;
constexpr UINT kSamplerSlots = D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT;
// With 14 constant, 32 view and 8 unordered slots a table takes 54 descriptors: constants start at
// 0, views at 14 and unordered views at 46. MakeComputeRoot and ApplyDispatchState both depend on
// this order.
constexpr UINT kTableSize = kConstantSlots + kViewSlots + kUnorderedSlots;
constexpr UINT kViewRingSize = 8192;
// A dispatch takes 16 sampler and 54 view descriptors, so this ring fills first: after 1024 / 16 =
// 64 dispatches, when the view ring has used 3456 of its 8192.
constexpr UINT kSamplerRingSize = 1024;
constexpr UINT64 kNullConstantSize = 65536;

// A compute shader's pipeline state and the dimensions of the slots it
// declares.
struct ComputePipeline
{
    // Null when creation failed. The entry is cached all the same, so a shader that fails is not
    // tried again at each dispatch.
    ID3D12PipelineState* state = nullptr;
    DXBCResourceSlots slots;
};

// A null array clears the range, and slots past the end are ignored: first 6 with count 4 on 8
// slots touches only 6 and 7.
template <class T, UINT N> void BindRange(T* (&slots)[N], UINT first, UINT count, T* const* from)
{
    for (UINT i = 0; i < count && first + i < N; ++i)
        Rebind(slots[first + i], from != nullptr ? from[i] : nullptr);
}

} // namespace

struct D3D11ComputeBindings
{
    ID3D11ComputeShader* shader = nullptr;
    ID3D11Buffer* constants[kConstantSlots] = {};
    // Bindings are kept for every API slot, while the table carries the first kViewSlots of them.
    ID3D11ShaderResourceView* views[D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT] = {};
    ID3D11SamplerState* samplers[kSamplerSlots] = {};
    ID3D11UnorderedAccessView* unordered[kUnorderedSlots] = {};

    // The Direct3D 12 side, made at the first dispatch.
    bool tried = false;
    // Doubles as the success mark of Initialize: once an attempt was made, null here means
    // dispatches are refused.
    ID3D12RootSignature* root = nullptr;
    ID3D12CommandSignature* indirect = nullptr;
    BindingHeaps heaps;
    UINT viewHead = 0;
    UINT samplerHead = 0;
    std::unordered_map<uint32_t, ComputePipeline> pipelines;
    size_t dispatches = 0;
};

namespace
{
HRESULT MakeComputeRoot(ID3D12Device* device, ID3D12RootSignature** root)
{
    // The last number of each range is its offset within the table. Samplers need a table of their
    // own because Direct3D 12 keeps them in a separate heap type from the other descriptors.
    const D3D12_DESCRIPTOR_RANGE ranges[4] = {
        {D3D12_DESCRIPTOR_RANGE_TYPE_CBV, kConstantSlots, 0, 0, 0},
        {D3D12_DESCRIPTOR_RANGE_TYPE_SRV, kViewSlots, 0, 0, kConstantSlots},
        {D3D12_DESCRIPTOR_RANGE_TYPE_UAV, kUnorderedSlots, 0, 0, kConstantSlots + kViewSlots},
        {D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, kSamplerSlots, 0, 0, 0}};
    D3D12_ROOT_PARAMETER parameters[2] = {};
    parameters[0].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    parameters[0].DescriptorTable = {3, ranges};
    parameters[0].ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
    parameters[1].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    parameters[1].DescriptorTable = {1, &ranges[3]};
    parameters[1].ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
    const D3D12_ROOT_SIGNATURE_DESC desc = {2, parameters, 0, nullptr, D3D12_ROOT_SIGNATURE_FLAG_NONE};
    return MakeRootSignature(device, desc, root);
}

HRESULT MakeDispatchSignature(ID3D12Device* device, ID3D12CommandSignature** signature)
{
    D3D12_INDIRECT_ARGUMENT_DESC argument = {};
    argument.Type = D3D12_INDIRECT_ARGUMENT_TYPE_DISPATCH;
    // The arguments hold only the three group counts and change no root argument, so the signature
    // needs no root signature.
    const D3D12_COMMAND_SIGNATURE_DESC desc = {sizeof(D3D12_DISPATCH_ARGUMENTS), 1, &argument, 0};
    return device->CreateCommandSignature(&desc, nullptr, SORVI_IID(ID3D12CommandSignature),
                                          reinterpret_cast<void**>(signature));
}

bool Initialize(D3D11ComputeBindings& c, ID3D12Device* device)
{
    if (c.tried)
        return c.root != nullptr;
    c.tried = true;
    HRESULT result = MakeComputeRoot(device, &c.root);
    if (SUCCEEDED(result))
        result = MakeDispatchSignature(device, &c.indirect);
    if (FAILED(result) || !MakeBindingHeaps(device, kViewRingSize, kSamplerRingSize, kNullConstantSize, c.heaps))
    {
        // Later calls judge success by the root alone, so it must go even when it was the heaps or
        // the command signature that failed.
        SafeRelease(c.root);
        return false;
    }
    return true;
}
} // namespace

D3D11ComputeContextBase::D3D11ComputeContextBase() : m_Compute(new D3D11ComputeBindings) {}

// Defined here because the unique_ptr must see the complete D3D11ComputeBindings to delete it, and
// the header only declares that type.
D3D11ComputeContextBase::~D3D11ComputeContextBase() = default;

void D3D11ComputeContextBase::CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const*, UINT)
{
    Rebind(m_Compute->shader, shader);
}

void D3D11ComputeContextBase::CSSetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers)
{
    BindRange(m_Compute->constants, first, count, buffers);
}

void D3D11ComputeContextBase::CSSetShaderResources(UINT first, UINT count, ID3D11ShaderResourceView* const* views)
{
    BindRange(m_Compute->views, first, count, views);
}

void D3D11ComputeContextBase::CSSetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers)
{
    BindRange(m_Compute->samplers, first, count, samplers);
}

void D3D11ComputeContextBase::CSSetUnorderedAccessViews(UINT first, UINT count, ID3D11UnorderedAccessView* const* views,
                                                        const UINT* initialCounts)
{
    BindRange(m_Compute->unordered, first, count, views);
    // A count of ~0u leaves the view's current counter alone; any other value, zero included, sets
    // it. The views are bound first, and a null view's count is skipped.
    for (UINT i = 0; i < count && first + i < kUnorderedSlots && views != nullptr && initialCounts != nullptr; ++i)
        if (views[i] != nullptr && initialCounts[i] != ~0u)
            SetUnorderedAccessCount(views[i], initialCounts[i]);
}

void D3D11ComputeContextBase::ClearState()
{
    D3D11PipelineContextBase::ClearState();
    D3D11ComputeBindings& c = *m_Compute;
    // The casts are needed: a bare nullptr would give the templates no pointer type to deduce.
    Rebind(c.shader, static_cast<ID3D11ComputeShader*>(nullptr));
    BindRange(c.constants, 0, kConstantSlots, static_cast<ID3D11Buffer* const*>(nullptr));
    BindRange(c.views, 0, D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT,
              static_cast<ID3D11ShaderResourceView* const*>(nullptr));
    BindRange(c.samplers, 0, kSamplerSlots, static_cast<ID3D11SamplerState* const*>(nullptr));
    BindRange(c.unordered, 0, kUnorderedSlots, static_cast<ID3D11UnorderedAccessView* const*>(nullptr));
}

void D3D11ComputeContextBase::ReleasePipelineObjects()
{
    D3D11ComputeBindings& c = *m_Compute;
    for (auto& entry : c.pipelines)
        SafeRelease(entry.second.state);
    c.pipelines.clear();
    SafeRelease(c.root);
    SafeRelease(c.indirect);
    c.heaps.Release();
    D3D11PipelineContextBase::ReleasePipelineObjects();
}

size_t D3D11ComputeContextBase::GetDispatchCount() const
{
    return m_Compute->dispatches;
}

// Returns false, with no compute state set on the list, when there is no shader or the setup or
// pipeline creation failed. Otherwise the list is ready for exactly one dispatch call.
bool D3D11ComputeContextBase::ApplyDispatchState()
{
    D3D11ComputeBindings& c = *m_Compute;
    ID3D12Device* device = PipelineDevice();
    if (c.shader == nullptr || !Initialize(c, device))
        return false;
    const auto* shader = static_cast<ComputeShaderImpl*>(c.shader);
    auto found = c.pipelines.find(shader->Number());
    if (found == c.pipelines.end())
    {
        D3D12_COMPUTE_PIPELINE_STATE_DESC desc = {};
        desc.pRootSignature = c.root;
        desc.CS = {shader->code.data(), shader->code.size()};
        ComputePipeline pipeline;
        if (FAILED(device->CreateComputePipelineState(&desc, SORVI_IID(ID3D12PipelineState),
                                                      reinterpret_cast<void**>(&pipeline.state))))
            pipeline.state = nullptr;
        // The declared dimension of each slot is kept beside the state, as it decides which null
        // descriptor stands in for an empty slot below.
        ReadDXBCResourceSlots(shader->code.data(), shader->code.size(), pipeline.slots);
        found = c.pipelines.emplace(shader->Number(), pipeline).first;
    }
    if (found->second.state == nullptr)
        return false;
    const DXBCResourceSlots& declared = found->second.slots;

    // The rings start over once the device ran everything that reads them.
    if (c.viewHead + kTableSize > kViewRingSize || c.samplerHead + kSamplerSlots > kSamplerRingSize)
    {
        PipelineWaitIdle();
        c.viewHead = 0;
        c.samplerHead = 0;
    }
    // Read only after the possible restart above, so that a restarted ring hands out offset 0.
    const UINT base = c.viewHead;
    const UINT samplerBase = c.samplerHead;
    c.viewHead += kTableSize;
    c.samplerHead += kSamplerSlots;
    const D3D12_DESCRIPTOR_HEAP_TYPE viewType = D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
    for (UINT i = 0; i < kConstantSlots; ++i)
    {
        const D3D12_CPU_DESCRIPTOR_HANDLE to = CpuStart(c.heaps.viewRing, base + i, c.heaps.viewIncrement);
        D3D12_GPU_VIRTUAL_ADDRESS address = 0;
        UINT64 size = 0;
        if (c.constants[i] != nullptr &&
            PrepareBuffer(c.constants[i], D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, &address, &size))
        {
            // A constant buffer view must span a multiple of 256 bytes: 100 becomes 256 and 257
            // becomes 512. CreateBuffer pads constant buffers by the same rule, so the view stays
            // inside the resource.
            const D3D12_CONSTANT_BUFFER_VIEW_DESC view = {address, static_cast<UINT>((size + 255) & ~UINT64(255))};
            device->CreateConstantBufferView(&view, to);
        }
        else
            device->CopyDescriptorsSimple(1, to, CpuStart(c.heaps.nullViews, kNullConstants, c.heaps.viewIncrement),
                                          viewType);
    }
    for (UINT i = 0; i < kViewSlots; ++i)
    {
        // Starts from the null descriptor that fits the shader's declaration. A slot with nothing
        // bound, or whose view cannot be prepared, keeps it, so no descriptor of an earlier table
        // shows through after the ring restarts.
        D3D12_CPU_DESCRIPTOR_HANDLE from =
            CpuStart(c.heaps.nullViews, NullViewFor(declared.views[i], declared.viewKinds[i]), c.heaps.viewIncrement);
        D3D12_CPU_DESCRIPTOR_HANDLE prepared = {};
        if (c.views[i] != nullptr && PrepareShaderResource(c.views[i], &prepared))
            from = prepared;
        device->CopyDescriptorsSimple(1, CpuStart(c.heaps.viewRing, base + kConstantSlots + i, c.heaps.viewIncrement),
                                      from, viewType);
    }
    for (UINT i = 0; i < kUnorderedSlots; ++i)
    {
        D3D12_CPU_DESCRIPTOR_HANDLE from =
            CpuStart(c.heaps.nullViews, NullUnorderedFor(declared.unordered[i], declared.unorderedKinds[i]),
                     c.heaps.viewIncrement);
        D3D12_CPU_DESCRIPTOR_HANDLE prepared = {};
        if (c.unordered[i] != nullptr && PrepareUnorderedAccess(c.unordered[i], &prepared))
            from = prepared;
        device->CopyDescriptorsSimple(
            1, CpuStart(c.heaps.viewRing, base + kConstantSlots + kViewSlots + i, c.heaps.viewIncrement), from,
            viewType);
    }
    for (UINT i = 0; i < kSamplerSlots; ++i)
    {
        // The declaration array may be shorter than the sampler slots, so the index is checked
        // before it is read.
        const DXBCSamplerMode mode = i < DXBCResourceSlots::kSamplers ? declared.samplers[i] : DXBCSamplerMode::None;
        device->CopyDescriptorsSimple(1, CpuStart(c.heaps.samplerRing, samplerBase + i, c.heaps.samplerIncrement),
                                      SamplerFor(c.heaps, c.samplers[i], mode), D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    }

    // Fetched after the resources are prepared, since preparing can record barriers that must
    // precede the dispatch, and the wait above may have involved a submission.
    ID3D12GraphicsCommandList* list = PipelineList();
    ID3D12DescriptorHeap* heaps[2] = {c.heaps.viewRing, c.heaps.samplerRing};
    list->SetDescriptorHeaps(2, heaps);
    // The draws' heaps are no longer set on the list.
    ForgetAppliedHeaps();
    // The root signature goes before the tables, because setting a different one drops the root
    // arguments already on the list. The parameter indices 0 and 1 match MakeComputeRoot.
    list->SetComputeRootSignature(c.root);
    list->SetPipelineState(found->second.state);
    list->SetComputeRootDescriptorTable(0, GpuStart(c.heaps.viewRing, base, c.heaps.viewIncrement));
    list->SetComputeRootDescriptorTable(1, GpuStart(c.heaps.samplerRing, samplerBase, c.heaps.samplerIncrement));
    return true;
}

namespace
{
// What one dispatch writes, the next dispatch or draw reads.
void BarrierAfterDispatch(ID3D12GraphicsCommandList* list)
{
    D3D12_RESOURCE_BARRIER barrier = {};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_UAV;
    // A null resource makes the barrier cover all unordered accesses, so the bound views need not
    // be walked.
    barrier.UAV.pResource = nullptr;
    list->ResourceBarrier(1, &barrier);
}
} // namespace

void D3D11ComputeContextBase::Dispatch(UINT x, UINT y, UINT z)
{
    // An empty dispatch is dropped before any ring space is used or a pipeline is made.
    if (x == 0 || y == 0 || z == 0 || !ApplyDispatchState())
        return;
    PipelineList()->Dispatch(x, y, z);
    BarrierAfterDispatch(PipelineList());
    ++m_Compute->dispatches;
}

void D3D11ComputeContextBase::DispatchIndirect(ID3D11Buffer* arguments, UINT offset)
{
    UINT64 size = 0;
    if (arguments == nullptr || !ApplyDispatchState())
        return;
    ID3D12Resource* resource = PrepareArguments(arguments, &size);
    // The three counts take 12 bytes: in a 32-byte buffer offset 20 fits and 24 does not. The sum
    // is made in 64 bits so that a large offset cannot wrap round.
    if (resource == nullptr || offset % 4 != 0 || uint64_t(offset) + sizeof(D3D12_DISPATCH_ARGUMENTS) > size)
        return;
    PipelineList()->ExecuteIndirect(m_Compute->indirect, 1, resource, offset, nullptr, 0);
    BarrierAfterDispatch(PipelineList());
    ++m_Compute->dispatches;
}
