/*
 * Direct3D 11 draws are recorded on Direct3D 12 command lists here. The setters only store what is
 * bound in one D3D11PipelineBindings and mark descriptor tables dirty; at a draw, ApplyDrawState
 * turns that into a pipeline, root arguments and input, raster and output settings. Pipelines and
 * root signatures are cached by the bytes of their keys, descriptors go into two rings split in
 * quarters, and a record of what the list was last given saves equal settings from being set
 * twice. Within a draw the order matters: pipeline, ring space, descriptor heaps, root signature,
 * tables, then the rest. When ApplyDrawState returns false, the draw is dropped without an error.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11NullDescriptors.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Pipeline.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11PipelineHelpers.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11PipelineObjects.h"

using namespace D3D11Pipeline;

namespace
{
// The graphics stages in the order of their root parameters.
enum Stage
{
    // These values index kStageViewSlots, kRootConstantSlots, the visibility list and the bytecode
    // pointers in MakePipeline, so a new order here has to be made in those four places too.
    kStageVertex,
    kStageHull,
    kStageDomain,
    kStageGeometry,
    kStagePixel,
    kStageCount
};

constexpr UINT kConstantSlots = D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT;
constexpr UINT kViewSlots = D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT;
constexpr UINT kSamplerSlots = D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT;
// The output merger's unordered-access slots, which the pixel stage alone
// writes (u# is slot #).
constexpr UINT kUnorderedSlots = D3D11_PS_CS_UAV_REGISTER_COUNT;
// The view slots a stage may read. Direct3D 11 has 128 a stage, but vkd3d
// gives every view slot an image and a texel-buffer binding, and lavapipe
// allows 128 sampled images a stage and 256 in all, so a shader reading past
// these makes no pipeline state.
constexpr UINT kStageViewSlots[kStageCount] = {16, 8, 8, 8, 32};
// The descriptors one stage may need in the view ring for its constants and views together: 14
// constant buffers plus 32 views, the pixel stage's count and the largest in kStageViewSlots.
// ApplyDrawState reserves ring space by it, so it has to grow when a stage is given more than 32
// views.
constexpr UINT kLargestTable = kConstantSlots + 32;
// Each pipeline's root signature holds the slots its shaders declare, and no
// more: the driver reads every descriptor of a bound table at each draw.
// The first constant-buffer slots of each stage are root descriptors, which
// a draw changes without a new table (a renamed dynamic buffer moves at
// every write); the rest are the stage's constant table. At most 64 words:
// 16 tables of one word each (the pixel stage's unordered-access table
// among them), 21 root descriptors of two.
constexpr UINT kRootConstantSlots[kStageCount] = {6, 3, 3, 3, 6};
// No root parameter can have this index, so it marks a table the stage does not have; index 0 is a
// real parameter and could not serve.
constexpr UINT kNoParameter = ~0u;
// The rings are written in quarters: before the head enters a quarter the
// device must have run the draws that last read it.
constexpr UINT kRingQuarters = 4;
// A quarter holds 32768 descriptors. A draw reserves 5 * 46 + 8 = 238 of them, the bound for all
// stages plus the pixel stage's unordered-access slots.
constexpr UINT kViewRingSize = 131072;
// Direct3D 12 allows no more than 2048 samplers in a shader-visible heap, so this ring cannot
// grow. A quarter holds 512, and a draw reserves 5 * 16 = 80.
constexpr UINT kSamplerRingSize = 2048;
// The largest constant buffer a shader reads (4096 vectors).
constexpr UINT64 kNullConstantSize = 65536;

D3D12_SHADER_VISIBILITY Visibility(int stage)
{
    static constexpr D3D12_SHADER_VISIBILITY kVisibility[kStageCount] = {
        D3D12_SHADER_VISIBILITY_VERTEX, D3D12_SHADER_VISIBILITY_HULL, D3D12_SHADER_VISIBILITY_DOMAIN,
        D3D12_SHADER_VISIBILITY_GEOMETRY, D3D12_SHADER_VISIBILITY_PIXEL};
    return kVisibility[stage];
}

// Gives the coarse class a pipeline state is made for. Lists and strips of one primitive share a
// class, so going from a triangle list to a triangle strip needs no other pipeline unless the
// strip-cut value changes too.
D3D12_PRIMITIVE_TOPOLOGY_TYPE TopologyType(D3D11_PRIMITIVE_TOPOLOGY topology)
{
    if (topology == D3D_PRIMITIVE_TOPOLOGY_POINTLIST)
        return D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT;
    if (topology == D3D_PRIMITIVE_TOPOLOGY_LINELIST || topology == D3D_PRIMITIVE_TOPOLOGY_LINESTRIP ||
        topology == D3D_PRIMITIVE_TOPOLOGY_LINELIST_ADJ || topology == D3D_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ)
        return D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE;
    // The patch lists follow one another at the end of the enumeration, starting at 33 for one
    // control point. A list of 3 control points is 35 and so passes this test, while the triangle
    // topologies lie below 33 and fall through to the last return.
    if (topology >= D3D_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST)
        return D3D12_PRIMITIVE_TOPOLOGY_TYPE_PATCH;
    if (topology == D3D_PRIMITIVE_TOPOLOGY_UNDEFINED)
        return D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED;
    return D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
}

// Only strips can be cut by a special index, so ApplyDrawState asks this before it puts a cut
// value in the key.
bool IsStrip(D3D11_PRIMITIVE_TOPOLOGY topology)
{
    return topology == D3D_PRIMITIVE_TOPOLOGY_LINESTRIP || topology == D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP ||
           topology == D3D_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ || topology == D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ;
}

// Gives a pipeline key the number of a bound object, with 0 for none. The cast is right only for
// objects whose implementation derives from PipelineChild of that same interface.
template <class T> uint32_t NumberOf(T* object)
{
    return object != nullptr ? static_cast<PipelineChild<T>*>(object)->Number() : 0;
}

// What a pipeline state is made of, by object numbers and formats.
struct PipelineKey
{
    // The key is compared and hashed as raw bytes. Every field is 32 bits wide, so there is no
    // padding whose stray contents could make equal keys differ; a field of another size would
    // need care. Whatever changes the pipeline description must be in here, or two different
    // states would share one pipeline.
    uint32_t shaders[kStageCount];
    uint32_t layout;
    uint32_t rasterizer;
    uint32_t blend;
    uint32_t depth;
    uint32_t sampleMask;
    uint32_t topologyType;
    uint32_t stripCut;
    uint32_t targetCount;
    uint32_t formats[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT];
    uint32_t depthFormat;
    uint32_t samples;
};

// The tables of a stage, in the order of its root parameters.
enum TableKind
{
    // Samplers have a table of their own because Direct3D 12 keeps them in a separate heap type.
    // The other three kinds are all written to the view ring.
    kTableConstants,
    kTableViews,
    kTableSamplers,
    kTableUnordered,
    kTableKinds
};
// One bit per kind: four kinds give binary 1111, so a stage starts with all its tables unwritten.
constexpr uint32_t kAllTables = (1u << kTableKinds) - 1;

// What one stage has bound, next to what its tables were last written from. Both are needed: the
// setters mark a table dirty when a binding changes, but a buffer's address or a view's descriptor
// can change under an unchanged binding, and that shows only when a draw compares the two.
struct StageBindings
{
    ID3D11DeviceChild* shader = nullptr;
    // Points into the bound shader object, so it is of use only while that shader stays bound;
    // SetShader replaces both together.
    const std::vector<uint8_t>* code = nullptr;
    D3D11ShaderSlots slots;
    // The declarations of a shader with unordered-access or sampler slots.
    const DXBCResourceSlots* resources = nullptr;
    // The shader's part of the pipeline key; 0 when the stage is empty.
    uint32_t number = 0;
    ID3D11Buffer* constants[kConstantSlots] = {};
    ID3D11ShaderResourceView* views[kViewSlots] = {};
    ID3D11SamplerState* samplers[kSamplerSlots] = {};
    // Which of the stage's tables must be written before the next draw
    // (bit per table kind); a table is written again only when what it
    // holds changed.
    uint32_t dirty = kAllTables;
    // What the tables hold: the constant-buffer addresses and sizes (a
    // renamed dynamic buffer moves) and the views' descriptors (a view may
    // stand as a null one while its texture is a target).
    D3D12_GPU_VIRTUAL_ADDRESS written[kConstantSlots] = {};
    // Kept for table slots only. A root descriptor carries an address and no size, so the entries
    // of the stage's root slots are not written.
    UINT64 writtenSizes[kConstantSlots] = {};
    D3D12_CPU_DESCRIPTOR_HANDLE writtenViews[kViewSlots] = {};
    D3D12_CPU_DESCRIPTOR_HANDLE writtenUnordered[kUnorderedSlots] = {};
    // Where each table was last written in its ring. When a table is not dirty, the handle stays
    // as it was and the draw reads the same descriptors again.
    D3D12_GPU_DESCRIPTOR_HANDLE tables[kTableKinds] = {};
};
} // namespace

// A root signature of the slots a set of shaders declares, and where each
// stage's parameters lie in it (kNoParameter for none).
struct D3D11RootLayout
{
    // Also the lookup key: LayoutFor compares these counts bytewise, after it has limited them.
    D3D11ShaderSlots slots[kStageCount] = {};
    ID3D12RootSignature* root = nullptr;
    UINT firstRootConstant[kStageCount] = {};
    UINT tables[kStageCount][kTableKinds] = {};
};

namespace
{
using RootLayout = D3D11RootLayout;

struct PipelineEntry
{
    // Null when the pipeline could not be made. The entry stays in the cache all the same, so the
    // failure is remembered.
    ID3D12PipelineState* state = nullptr;
    // Borrowed from the roots list, which owns it; it must not outlive that list's entries.
    const RootLayout* layout = nullptr;
};

// What the list being recorded was last given, so that a draw sets only
// what changed (the driver redoes its state at every pipeline or topology
// set, even an equal one).
struct AppliedDrawState
{
    ID3D12PipelineState* pipeline = nullptr;
    // A draw with an undefined topology is refused early, so this starting value differs from what
    // the first draw of a list sets.
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
    D3D12_VERTEX_BUFFER_VIEW vertexViews[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    UINT vertexCount = 0;
    D3D12_INDEX_BUFFER_VIEW indexView = {};
    D3D12_VIEWPORT viewports[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE] = {};
    D3D12_RECT scissors[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE] = {};
    UINT viewportCount = 0;
    FLOAT blendFactor[4] = {};
    UINT stencilRef = 0;
    // False until this list has been given a blend factor and a stencil reference. Zero is a valid
    // value for both, so the zeroed fields above cannot show by themselves that nothing was set
    // yet.
    bool outputMerger = false;
};

// Sets `value` unless it is what `applied` holds (bytewise).
template <class T, class Set> void SetChanged(T& applied, const T& value, bool fresh, Set set)
{
    // The comparison covers all bytes of T, so T must be plain data without padding. With `fresh`
    // true the value is set even if it equals the stored one.
    if (!fresh && memcmp(&applied, &value, sizeof(T)) == 0)
        return;
    memcpy(&applied, &value, sizeof(T));
    set();
}
} // namespace

// The stored Direct3D 11 bindings come first; the Direct3D 12 objects and the record of what the
// list holds follow. The setters touch the first part and a few dirty marks, while the draws read
// it and change the second.
struct D3D11PipelineBindings
{
    StageBindings stages[kStageCount];
    ID3D11InputLayout* layout = nullptr;
    ID3D11Buffer* vertexBuffers[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    UINT strides[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    UINT offsets[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    ID3D11Buffer* indexBuffer = nullptr;
    DXGI_FORMAT indexFormat = DXGI_FORMAT_R16_UINT;
    UINT indexOffset = 0;
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
    ID3D11RasterizerState* rasterizer = nullptr;
    ID3D11BlendState* blend = nullptr;
    FLOAT blendFactor[4] = {1, 1, 1, 1};
    UINT sampleMask = D3D11_DEFAULT_SAMPLE_MASK;
    ID3D11DepthStencilState* depth = nullptr;
    UINT stencilRef = 0;
    D3D11_VIEWPORT viewports[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE] = {};
    UINT viewportCount = 0;
    D3D11_RECT scissors[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE] = {};
    UINT scissorCount = 0;
    ID3D11Buffer* streamTargets[D3D11_SO_BUFFER_SLOT_COUNT] = {};
    // Bound with the output merger but read by the pixel stage, so a change here marks that
    // stage's unordered-access table dirty.
    ID3D11UnorderedAccessView* outputUnordered[kUnorderedSlots] = {};
    // The filled sizes of the stream-output targets (8 bytes each), zeroed
    // before the first draw after SOSetTargets.
    ID3D12Resource* streamFilled = nullptr;
    // The state the buffer was last moved to. MoveFilled uses it as the barrier's before state, so
    // barriers on this buffer should go through MoveFilled.
    D3D12_RESOURCE_STATES streamFilledState = D3D12_RESOURCE_STATE_STREAM_OUT;
    bool streamRestart = true;

    // The Direct3D 12 side, made at the first draw.
    bool tried = false;
    bool ready = false;
    // The command signatures of the indirect draws: non-indexed, indexed.
    ID3D12CommandSignature* drawSignatures[2] = {};
    BindingHeaps heaps;
    // The next free descriptor of each ring. A table that is written again takes new descriptors
    // from here and leaves the old ones alone, since draws already recorded may still read them.
    UINT viewHead = 0;
    UINT samplerHead = 0;
    // The recording that last read each quarter of the rings.
    uint64_t viewQuarterUse[kRingQuarters] = {};
    uint64_t samplerQuarterUse[kRingQuarters] = {};
    // The recording that `applied` and the descriptor heaps belong to. When the current recording
    // has another value, the next draw takes the list as empty and sets everything again.
    uint64_t appliedRecording = 0;
    const RootLayout* appliedLayout = nullptr;
    AppliedDrawState applied;
    // Held by pointer so that a layout keeps its address when the vector grows; the pipeline
    // entries and appliedLayout point at the layouts.
    std::vector<std::unique_ptr<RootLayout>> roots;
    std::unordered_map<std::string, PipelineEntry> pipelines;
    // The last draw's key and pipeline (draws in a row mostly share both).
    std::string lastKey;
    PipelineEntry last;
};

D3D11PipelineContextBase::D3D11PipelineContextBase() : m_Bindings(new D3D11PipelineBindings) {}

D3D11PipelineContextBase::~D3D11PipelineContextBase() = default;

namespace
{
// The root signature of `layout.slots`: per stage with any slot, its root
// constant buffers, then its constant, view and sampler tables (those it has).
HRESULT MakeGraphicsRoot(ID3D12Device* device, RootLayout& layout)
{
    // The table parameters point into this array, so it must live until the root signature has
    // been made; ranges local to the loop would be gone by then.
    D3D12_DESCRIPTOR_RANGE ranges[kStageCount][kTableKinds];
    // Room for four tables and six root descriptors a stage, 50 in all, which is more than the 37
    // that the limits above can lead to. Raising a count in kRootConstantSlots above 6 means
    // raising this 6 as well.
    D3D12_ROOT_PARAMETER parameters[kStageCount * (kTableKinds + 6)] = {};
    UINT count = 0;
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        const D3D11ShaderSlots& slots = layout.slots[stage];
        const UINT rootSlots = std::min(slots.constants, kRootConstantSlots[stage]);
        // Noted even when the stage has no constant buffers; the loop in ApplyStageTables then
        // runs zero times and does not use it.
        layout.firstRootConstant[stage] = count;
        for (UINT slot = 0; slot < rootSlots; ++slot)
        {
            D3D12_ROOT_PARAMETER& root = parameters[count++];
            root.ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
            root.Descriptor = {slot, 0};
            root.ShaderVisibility = Visibility(stage);
        }
        // The table starts at the first register the root descriptors leave over. With 4 buffers
        // in the vertex stage it has 4 - 4 = 0 descriptors and is left out below.
        ranges[stage][kTableConstants] = {D3D12_DESCRIPTOR_RANGE_TYPE_CBV, slots.constants - rootSlots, rootSlots, 0,
                                          0};
        ranges[stage][kTableViews] = {D3D12_DESCRIPTOR_RANGE_TYPE_SRV, slots.views, 0, 0, 0};
        ranges[stage][kTableSamplers] = {D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, slots.samplers, 0, 0, 0};
        ranges[stage][kTableUnordered] = {D3D12_DESCRIPTOR_RANGE_TYPE_UAV, slots.unordered, 0, 0, 0};
        for (int kind = 0; kind < kTableKinds; ++kind)
        {
            layout.tables[stage][kind] = kNoParameter;
            if (ranges[stage][kind].NumDescriptors == 0)
                continue;
            layout.tables[stage][kind] = count;
            D3D12_ROOT_PARAMETER& table = parameters[count++];
            table.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
            table.DescriptorTable = {1, &ranges[stage][kind]};
            table.ShaderVisibility = Visibility(stage);
        }
    }
    const D3D12_ROOT_SIGNATURE_DESC desc = {
        count, parameters, 0, nullptr,
        static_cast<D3D12_ROOT_SIGNATURE_FLAGS>(D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT |
                                                D3D12_ROOT_SIGNATURE_FLAG_ALLOW_STREAM_OUTPUT)};
    return D3D11Pipeline::MakeRootSignature(device, desc, &layout.root);
}

// The layout of the bound shaders' slots, made at its first use; null when
// a shader reads more views than its stage may have or the root signature
// cannot be made.
const RootLayout* LayoutFor(std::vector<std::unique_ptr<RootLayout>>& roots, const StageBindings (&stages)[kStageCount],
                            ID3D12Device* device)
{
    D3D11ShaderSlots slots[kStageCount] = {};
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        if (stages[stage].shader == nullptr)
            continue;
        slots[stage] = stages[stage].slots;
        // The limits keep the counts within the binding arrays, which ApplyStageTables indexes by
        // them. Views are not cut down but refused, since a shader missing part of its declared
        // views could not make a pipeline with this root signature.
        slots[stage].constants = std::min(slots[stage].constants, kConstantSlots);
        slots[stage].samplers = std::min(slots[stage].samplers, kSamplerSlots);
        // Only the pixel stage keeps unordered-access slots. ApplyStageTables relies on this: it
        // hands the same output views to every stage, and a count of 0 makes the others ignore
        // them.
        slots[stage].unordered = stage == kStagePixel ? std::min(slots[stage].unordered, kUnorderedSlots) : 0;
        if (slots[stage].views > kStageViewSlots[stage])
            return nullptr;
    }
    for (const std::unique_ptr<RootLayout>& layout : roots)
        if (memcmp(layout->slots, slots, sizeof(slots)) == 0)
            return layout->root != nullptr ? layout.get() : nullptr;
    // A layout is stored even when its root signature fails. Later lookups with the same counts
    // then find the null root and return null without trying again.
    auto layout = std::make_unique<RootLayout>();
    memcpy(layout->slots, slots, sizeof(slots));
    if (FAILED(MakeGraphicsRoot(device, *layout)))
        layout->root = nullptr;
    roots.push_back(std::move(layout));
    return roots.back()->root != nullptr ? roots.back().get() : nullptr;
}

HRESULT MakeDrawSignature(ID3D12Device* device, bool indexed, ID3D12CommandSignature** signature)
{
    D3D12_INDIRECT_ARGUMENT_DESC argument = {};
    argument.Type = indexed ? D3D12_INDIRECT_ARGUMENT_TYPE_DRAW_INDEXED : D3D12_INDIRECT_ARGUMENT_TYPE_DRAW;
    const D3D12_COMMAND_SIGNATURE_DESC desc = {
        indexed ? UINT(sizeof(D3D12_DRAW_INDEXED_ARGUMENTS)) : UINT(sizeof(D3D12_DRAW_ARGUMENTS)), 1, &argument, 0};
    return device->CreateCommandSignature(&desc, nullptr, SORVI_IID(ID3D12CommandSignature),
                                          reinterpret_cast<void**>(signature));
}

// Makes the command signatures, the rings and the null descriptors: one
// null constant buffer (a zeroed upload buffer, as unbound slots read
// zeros), one null 2D texture view, one default sampler.
bool Initialize(D3D11PipelineBindings& b, ID3D12Device* device)
{
    // The work is tried once. After a failure `ready` stays false, so later draws are refused here
    // at little cost.
    if (b.tried)
        return b.ready;
    b.tried = true;
    HRESULT result = S_OK;
    for (int indexed = 0; indexed < 2 && SUCCEEDED(result); ++indexed)
        result = MakeDrawSignature(device, indexed != 0, &b.drawSignatures[indexed]);
    if (FAILED(result) || !MakeBindingHeaps(device, kViewRingSize, kSamplerRingSize, kNullConstantSize, b.heaps))
        return false;
    b.ready = true;
    return true;
}

// The stream output of the bound geometry shader, or null when there is no shader or it streams
// nothing. The cast holds because GSSetShader is the only setter that puts a shader in this stage,
// and it takes it as a GeometryShaderImpl.
const GeometryShaderImpl::StreamOutput* StreamOutputOf(const D3D11PipelineBindings& b)
{
    const auto* shader = static_cast<const GeometryShaderImpl*>(
        static_cast<const ID3D11GeometryShader*>(b.stages[kStageGeometry].shader));
    return shader != nullptr ? shader->streamOutput.get() : nullptr;
}

// Stores the shader and copies what a draw needs of it, so the draw code can treat the stages
// alike. No table is marked for a new slot count: other counts lead to another root layout, and
// the draw then rewrites every table anyway.
template <class Impl> void SetShader(StageBindings& stage, Impl* shader)
{
    Rebind(stage.shader, static_cast<ID3D11DeviceChild*>(shader));
    stage.code = shader != nullptr ? &shader->code : nullptr;
    stage.slots = shader != nullptr ? shader->slots : D3D11ShaderSlots{};
    // The null views of empty unordered-access slots and the samplers follow
    // the declarations.
    const DXBCResourceSlots* resources = shader != nullptr ? shader->resources.get() : nullptr;
    if (resources != stage.resources)
        stage.dirty |= (1u << kTableUnordered) | (1u << kTableSamplers);
    stage.resources = resources;
    stage.number = shader != nullptr ? shader->Number() : 0;
}
} // namespace

// Drops the Direct3D 12 objects but leaves the application's bindings as they are. The last entry
// and appliedLayout only borrow from the two caches, so they are cleared along with them;
// otherwise the next draw with the same key would use a released pipeline.
void D3D11PipelineContextBase::ReleasePipelineObjects()
{
    D3D11PipelineBindings& b = *m_Bindings;
    for (auto& entry : b.pipelines)
        SafeRelease(entry.second.state);
    b.pipelines.clear();
    b.lastKey.clear();
    b.last = {};
    b.appliedLayout = nullptr;
    for (std::unique_ptr<RootLayout>& layout : b.roots)
        SafeRelease(layout->root);
    b.roots.clear();
    for (ID3D12CommandSignature*& signature : b.drawSignatures)
        SafeRelease(signature);
    b.heaps.Release();
    SafeRelease(b.streamFilled);
}

// Makes the next draw treat its list as new: the recording no longer matches, so the heaps, root
// signature, tables and remaining state are all set again. It is needed when something else has
// changed the heaps or root signature on the same list.
void D3D11PipelineContextBase::ForgetAppliedHeaps()
{
    m_Bindings->appliedRecording = 0;
    m_Bindings->appliedLayout = nullptr;
}

size_t D3D11PipelineContextBase::GetPipelineStateCount() const
{
    return m_Bindings->pipelines.size();
}

void D3D11PipelineContextBase::IASetInputLayout(ID3D11InputLayout* layout)
{
    Rebind(m_Bindings->layout, layout);
}

void D3D11PipelineContextBase::IASetVertexBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers,
                                                  const UINT* strides, const UINT* offsets)
{
    D3D11PipelineBindings& b = *m_Bindings;
    // Slots past the last one are ignored. Nothing is marked dirty, because a draw compares the
    // finished vertex views with those the list holds. A null array clears its part of the range,
    // which ClearState uses.
    for (UINT i = 0; i < count && first + i < D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT; ++i)
    {
        Rebind(b.vertexBuffers[first + i], buffers != nullptr ? buffers[i] : nullptr);
        b.strides[first + i] = strides != nullptr ? strides[i] : 0;
        b.offsets[first + i] = offsets != nullptr ? offsets[i] : 0;
    }
}

void D3D11PipelineContextBase::IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset)
{
    Rebind(m_Bindings->indexBuffer, buffer);
    m_Bindings->indexFormat = format;
    m_Bindings->indexOffset = offset;
}

void D3D11PipelineContextBase::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology)
{
    m_Bindings->topology = topology;
}

namespace
{
// Binds a range of slots; the table of their kind is written again only
// when a slot changed.
template <class T, UINT N>
void BindRange(StageBindings& stage, TableKind kind, T* (&slots)[N], UINT first, UINT count, T* const* from)
{
    for (UINT i = 0; i < count && first + i < N; ++i)
    {
        T* value = from != nullptr ? from[i] : nullptr;
        // Binding the same object again costs nothing and keeps the table. If its contents have
        // moved in the meantime, the comparison at the draw finds out.
        if (slots[first + i] == value)
            continue;
        Rebind(slots[first + i], value);
        stage.dirty |= 1u << kind;
    }
}
} // namespace

// Each stage's shader, constant buffers, views and samplers.
#define SORVI_D3D11_STAGE_BINDINGS(Prefix, stageIndex, Interface, Impl)                                                \
    void D3D11PipelineContextBase::Prefix##SetShader(Interface* shader, ID3D11ClassInstance* const*, UINT)             \
    {                                                                                                                  \
        SetShader(m_Bindings->stages[stageIndex], static_cast<Impl*>(shader));                                         \
    }                                                                                                                  \
    void D3D11PipelineContextBase::Prefix##SetConstantBuffers(UINT first, UINT count, ID3D11Buffer* const* buffers)    \
    {                                                                                                                  \
        StageBindings& stage = m_Bindings->stages[stageIndex];                                                         \
        BindRange(stage, kTableConstants, stage.constants, first, count, buffers);                                     \
    }                                                                                                                  \
    void D3D11PipelineContextBase::Prefix##SetShaderResources(UINT first, UINT count,                                  \
                                                              ID3D11ShaderResourceView* const* views)                  \
    {                                                                                                                  \
        StageBindings& stage = m_Bindings->stages[stageIndex];                                                         \
        BindRange(stage, kTableViews, stage.views, first, count, views);                                               \
    }                                                                                                                  \
    void D3D11PipelineContextBase::Prefix##SetSamplers(UINT first, UINT count, ID3D11SamplerState* const* samplers)    \
    {                                                                                                                  \
        StageBindings& stage = m_Bindings->stages[stageIndex];                                                         \
        BindRange(stage, kTableSamplers, stage.samplers, first, count, samplers);                                      \
    }

// Each use defines the four setters of one stage. Class instances passed with a shader are
// ignored, and a null array unbinds its range through BindRange.
SORVI_D3D11_STAGE_BINDINGS(VS, kStageVertex, ID3D11VertexShader, VertexShaderImpl)
SORVI_D3D11_STAGE_BINDINGS(HS, kStageHull, ID3D11HullShader, HullShaderImpl)
SORVI_D3D11_STAGE_BINDINGS(DS, kStageDomain, ID3D11DomainShader, DomainShaderImpl)
SORVI_D3D11_STAGE_BINDINGS(GS, kStageGeometry, ID3D11GeometryShader, GeometryShaderImpl)
SORVI_D3D11_STAGE_BINDINGS(PS, kStagePixel, ID3D11PixelShader, PixelShaderImpl)
#undef SORVI_D3D11_STAGE_BINDINGS

void D3D11PipelineContextBase::RSSetState(ID3D11RasterizerState* state)
{
    Rebind(m_Bindings->rasterizer, state);
}

namespace
{
// Keeps up to the pipeline's count of rectangles (none for a null list).
template <class T>
UINT CopyRectangles(T (&to)[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE], UINT count, const T* from)
{
    // Entries past the kept count stay in the array but are not read, as the draw code goes by the
    // stored count.
    const UINT kept = from == nullptr ? 0 : std::min(count, D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE);
    for (UINT i = 0; i < kept; ++i)
        to[i] = from[i];
    return kept;
}
} // namespace

void D3D11PipelineContextBase::RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports)
{
    m_Bindings->viewportCount = CopyRectangles(m_Bindings->viewports, count, viewports);
}

void D3D11PipelineContextBase::RSSetScissorRects(UINT count, const D3D11_RECT* rects)
{
    m_Bindings->scissorCount = CopyRectangles(m_Bindings->scissors, count, rects);
}

void D3D11PipelineContextBase::OMSetBlendState(ID3D11BlendState* state, const FLOAT factor[4], UINT sampleMask)
{
    D3D11PipelineBindings& b = *m_Bindings;
    Rebind(b.blend, state);
    // No factor means 1 in all four channels, the same as the starting value in the bindings.
    for (int i = 0; i < 4; ++i)
        b.blendFactor[i] = factor != nullptr ? factor[i] : 1.0f;
    b.sampleMask = sampleMask;
}

void D3D11PipelineContextBase::OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef)
{
    Rebind(m_Bindings->depth, state);
    m_Bindings->stencilRef = stencilRef;
}

void D3D11PipelineContextBase::ClearState()
{
    D3D11PipelineBindings& b = *m_Bindings;
    for (StageBindings& stage : b.stages)
    {
        // The type only picks a template instance. With a null shader nothing of it is used, so
        // one type serves to empty all the stages.
        SetShader(stage, static_cast<VertexShaderImpl*>(nullptr));
        BindRange(stage, kTableConstants, stage.constants, 0, kConstantSlots,
                  static_cast<ID3D11Buffer* const*>(nullptr));
        BindRange(stage, kTableViews, stage.views, 0, kViewSlots,
                  static_cast<ID3D11ShaderResourceView* const*>(nullptr));
        BindRange(stage, kTableSamplers, stage.samplers, 0, kSamplerSlots,
                  static_cast<ID3D11SamplerState* const*>(nullptr));
    }
    IASetInputLayout(nullptr);
    IASetVertexBuffers(0, D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT, nullptr, nullptr, nullptr);
    IASetIndexBuffer(nullptr, DXGI_FORMAT_R16_UINT, 0);
    b.topology = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
    RSSetState(nullptr);
    RSSetViewports(0, nullptr);
    RSSetScissorRects(0, nullptr);
    OMSetBlendState(nullptr, nullptr, D3D11_DEFAULT_SAMPLE_MASK);
    OMSetDepthStencilState(nullptr, 0);
    OMSetRenderTargets(0, nullptr, nullptr);
    SOSetTargets(D3D11_SO_BUFFER_SLOT_COUNT, nullptr, nullptr);
}

void D3D11PipelineContextBase::BindOutputUnorderedViews(UINT first, UINT count, ID3D11UnorderedAccessView* const* views,
                                                        const UINT* initialCounts)
{
    D3D11PipelineBindings& b = *m_Bindings;
    // The call replaces the whole set: slots outside the given range are emptied. With `first` 1
    // and `count` 2, slot 1 gets views[0], slot 2 gets views[1], and slot 0 and slots 3 to 7 get
    // null. Testing i - first against count, instead of i against first + count, avoids a sum that
    // could wrap.
    for (UINT i = 0; i < kUnorderedSlots; ++i)
    {
        ID3D11UnorderedAccessView* view =
            views != nullptr && i >= first && i - first < count ? views[i - first] : nullptr;
        if (b.outputUnordered[i] != view)
        {
            Rebind(b.outputUnordered[i], view);
            b.stages[kStagePixel].dirty |= 1u << kTableUnordered;
        }
        // A count of ~0u leaves the view's hidden counter as it is. Other counts are applied even
        // when the view was already in the slot, since binding it again may be meant to reset the
        // counter.
        if (view != nullptr && initialCounts != nullptr && initialCounts[i - first] != ~0u)
            SetUnorderedAccessCount(view, initialCounts[i - first]);
    }
}

void D3D11PipelineContextBase::SOSetTargets(UINT count, ID3D11Buffer* const* buffers, const UINT*)
{
    // Targets past `count` are unbound. The flag set below makes the next streaming draw zero the
    // filled sizes; the draws after that go on where the last one stopped, until this is called
    // again.
    for (UINT i = 0; i < D3D11_SO_BUFFER_SLOT_COUNT; ++i)
        Rebind(m_Bindings->streamTargets[i], buffers != nullptr && i < count ? buffers[i] : nullptr);
    m_Bindings->streamRestart = true;
}

namespace
{
void MoveFilled(D3D11PipelineBindings& b, ID3D12GraphicsCommandList* list, D3D12_RESOURCE_STATES state)
{
    // Direct3D 12 does not allow a transition whose two states are equal, so nothing is recorded
    // when the buffer is already in the wanted state.
    if (b.streamFilledState == state)
        return;
    D3D12_RESOURCE_BARRIER barrier = {};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Transition.pResource = b.streamFilled;
    barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
    barrier.Transition.StateBefore = b.streamFilledState;
    barrier.Transition.StateAfter = state;
    list->ResourceBarrier(1, &barrier);
    b.streamFilledState = state;
}

// The filled-size buffer, made at the first streaming draw and zeroed (from
// the null constants) after every SOSetTargets; false when it cannot be made.
bool PrepareFilledSizes(D3D11PipelineBindings& b, ID3D12Device* device, ID3D12GraphicsCommandList* list)
{
    // One 64-bit count for each of the 4 targets, 32 bytes in all, which the zeroed constant
    // buffer easily covers as the copy's source.
    constexpr UINT64 kBytes = 8 * D3D11_SO_BUFFER_SLOT_COUNT;
    if (b.streamFilled == nullptr)
    {
        D3D12_RESOURCE_DESC desc = {};
        desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
        desc.Width = kBytes;
        desc.Height = 1;
        desc.DepthOrArraySize = 1;
        desc.MipLevels = 1;
        desc.SampleDesc.Count = 1;
        desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
        const D3D12_HEAP_PROPERTIES heap = {D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN,
                                            D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
        if (FAILED(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COPY_DEST,
                                                   nullptr, SORVI_IID(ID3D12Resource),
                                                   reinterpret_cast<void**>(&b.streamFilled))))
            return false;
        // The buffer is made ready to be copied to, so the first MoveFilled records no barrier.
        // The restart is forced as well, because the new buffer must be filled with zeros even if
        // no SOSetTargets came since the last draw.
        b.streamFilledState = D3D12_RESOURCE_STATE_COPY_DEST;
        b.streamRestart = true;
    }
    if (b.streamRestart)
    {
        MoveFilled(b, list, D3D12_RESOURCE_STATE_COPY_DEST);
        list->CopyBufferRegion(b.streamFilled, 0, b.heaps.nullConstants, 0, kBytes);
        b.streamRestart = false;
    }
    MoveFilled(b, list, D3D12_RESOURCE_STATE_STREAM_OUT);
    return true;
}

// Moves a ring's head to the start of the next quarter when a draw's
// largest need would pass the end of the current one; true when it moved.
bool EnterQuarter(UINT& head, UINT ringSize, UINT need)
{
    // For the sampler ring a quarter is 512. With the head at 500 and a need of 80, 580 passes the
    // end at 512 and the head moves there; with the head at 2000 the end is 2048, the ring's size,
    // so the head goes back to 0. The few descriptors skipped stay unused for that round.
    const UINT quarter = ringSize / kRingQuarters;
    const UINT end = (head / quarter + 1) * quarter;
    if (head + need <= end)
        return false;
    head = end == ringSize ? 0 : end;
    return true;
}
} // namespace

namespace
{
// Builds the pipeline from the bound objects, with formats, strip cut and topology class taken
// from the key. The key must therefore describe the bindings as they are at this moment. Without a
// layout the entry is empty.
PipelineEntry MakePipeline(D3D11PipelineBindings& b, ID3D12Device* device, const PipelineKey& key,
                           const D3D11OutputTargets& output, bool hasDepth, UINT samples)
{
    const RootLayout* layout = LayoutFor(b.roots, b.stages, device);
    if (layout == nullptr)
        return {};
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = {};
    desc.pRootSignature = layout->root;
    // In the order of Stage, so the loop can fill the description by index. Stages without a
    // shader keep the zeroed bytecode, which stands for none.
    D3D12_SHADER_BYTECODE* stages[kStageCount] = {&desc.VS, &desc.HS, &desc.DS, &desc.GS, &desc.PS};
    for (int stage = 0; stage < kStageCount; ++stage)
        if (b.stages[stage].code != nullptr)
            *stages[stage] = {b.stages[stage].code->data(), b.stages[stage].code->size()};
    // Stream output; made from a vertex program, there is no geometry
    // stage: the vertex stage's outputs are streamed.
    if (const GeometryShaderImpl::StreamOutput* stream = StreamOutputOf(b))
    {
        desc.StreamOutput = {stream->entries.data(), static_cast<UINT>(stream->entries.size()), stream->strides.data(),
                             static_cast<UINT>(stream->strides.size()), stream->rasterizedStream};
        if (stream->vertexProgram)
            desc.GS = {};
    }
    // An unset state object means the Direct3D 11 defaults. They have to be written out, because
    // the zeroed Direct3D 12 description is not the same state; its colour write masks, for one,
    // would be 0.
    desc.BlendState = ToD3D12(b.blend != nullptr ? static_cast<BlendStateImpl*>(b.blend)->Description()
                                                 : ToBlendDesc1(DefaultD3D11BlendDesc()));
    desc.SampleMask = b.sampleMask;
    desc.RasterizerState =
        ToD3D12(b.rasterizer != nullptr ? static_cast<RasterizerStateImpl*>(b.rasterizer)->Description()
                                        : DefaultD3D11RasterizerDesc());
    desc.DepthStencilState = b.depth != nullptr ? static_cast<DepthStencilStateImpl*>(b.depth)->Description()
                                                : DefaultD3D11DepthStencilDesc();
    // Without a depth target there is no depth or stencil test.
    if (!hasDepth)
    {
        desc.DepthStencilState.DepthEnable = FALSE;
        desc.DepthStencilState.StencilEnable = FALSE;
    }
    if (b.layout != nullptr)
    {
        const auto* layout = static_cast<InputLayoutImpl*>(b.layout);
        desc.InputLayout = {layout->elements.data(), static_cast<UINT>(layout->elements.size())};
    }
    desc.IBStripCutValue = static_cast<D3D12_INDEX_BUFFER_STRIP_CUT_VALUE>(key.stripCut);
    desc.PrimitiveTopologyType = static_cast<D3D12_PRIMITIVE_TOPOLOGY_TYPE>(key.topologyType);
    desc.NumRenderTargets = output.count;
    for (UINT i = 0; i < output.count; ++i)
        desc.RTVFormats[i] = static_cast<DXGI_FORMAT>(key.formats[i]);
    desc.DSVFormat = static_cast<DXGI_FORMAT>(key.depthFormat);
    desc.SampleDesc.Count = samples;
    ID3D12PipelineState* pipeline = nullptr;
    // When creation fails the entry keeps a null state. ApplyDrawState caches it and refuses later
    // draws with the same key instead of trying again each time.
    if (FAILED(device->CreateGraphicsPipelineState(&desc, SORVI_IID(ID3D12PipelineState),
                                                   reinterpret_cast<void**>(&pipeline))))
        pipeline = nullptr;
    return {pipeline, layout};
}
} // namespace

namespace
{
// The descriptors of `count` bound views, each moved to its state (null for
// an empty slot or one that cannot be used); the table of `kind` is written
// again when they differ from what it holds.
template <class View, class Prepare>
void PrepareDescriptors(StageBindings& stage, TableKind kind, View* const* bound, UINT count,
                        D3D12_CPU_DESCRIPTOR_HANDLE* handles, D3D12_CPU_DESCRIPTOR_HANDLE* written, Prepare prepare)
{
    for (UINT i = 0; i < count; ++i)
        if (bound[i] == nullptr || !prepare(bound[i], &handles[i]))
            handles[i] = {};
    if (memcmp(handles, written, sizeof(*handles) * count) != 0)
    {
        memcpy(written, handles, sizeof(*handles) * count);
        stage.dirty |= 1u << kind;
    }
}
} // namespace

// A stage's root constant buffers and tables, as far as the layout has
// them: resources move to their read states at every draw, a table is
// written again when what it holds changed, an argument is set again when
// it moved or the root signature is new.
void D3D11PipelineContextBase::ApplyStageTables(int s, const D3D11RootLayout& layout, bool reset)
{
    D3D11PipelineBindings& b = *m_Bindings;
    StageBindings& stage = b.stages[s];
    const D3D11ShaderSlots& slots = layout.slots[s];
    ID3D12Device* device = PipelineDevice();
    ID3D12GraphicsCommandList* list = PipelineList();
    D3D12_GPU_VIRTUAL_ADDRESS addresses[kConstantSlots] = {};
    UINT64 sizes[kConstantSlots] = {};
    // A buffer that cannot be used counts as unbound. Address 0 marks that from here on, and each
    // place that reads it puts the null constants in its stead.
    for (UINT i = 0; i < slots.constants; ++i)
        if (stage.constants[i] != nullptr &&
            !PrepareBuffer(stage.constants[i], D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, &addresses[i],
                           &sizes[i]))
            addresses[i] = sizes[i] = 0;
    const UINT rootSlots = std::min(slots.constants, kRootConstantSlots[s]);
    // The stored value is the buffer's own address, with 0 for an unbound slot, and not the
    // address of the null buffer. A slot that stays unbound thus compares equal and is not set
    // again.
    for (UINT i = 0; i < rootSlots; ++i)
        if (reset || addresses[i] != stage.written[i])
        {
            stage.written[i] = addresses[i];
            list->SetGraphicsRootConstantBufferView(layout.firstRootConstant[s] + i,
                                                    addresses[i] != 0 ? addresses[i]
                                                                      : b.heaps.nullConstants->GetGPUVirtualAddress());
        }
    // Addresses and sizes are both 64-bit, so one byte count serves both comparisons. When all the
    // constants are root descriptors it is 0 and the table is not marked.
    const size_t tableBytes = sizeof(addresses[0]) * (slots.constants - rootSlots);
    if (memcmp(addresses + rootSlots, stage.written + rootSlots, tableBytes) != 0 ||
        memcmp(sizes + rootSlots, stage.writtenSizes + rootSlots, tableBytes) != 0)
    {
        memcpy(stage.written + rootSlots, addresses + rootSlots, tableBytes);
        memcpy(stage.writtenSizes + rootSlots, sizes + rootSlots, tableBytes);
        stage.dirty |= 1u << kTableConstants;
    }
    D3D12_CPU_DESCRIPTOR_HANDLE views[kViewSlots] = {};
    PrepareDescriptors(stage, kTableViews, stage.views, slots.views, views, stage.writtenViews,
                       [this](ID3D11ShaderResourceView* view, D3D12_CPU_DESCRIPTOR_HANDLE* handle)
                       { return PrepareShaderResource(view, handle); });
    D3D12_CPU_DESCRIPTOR_HANDLE unordered[kUnorderedSlots] = {};
    PrepareDescriptors(stage, kTableUnordered, b.outputUnordered, slots.unordered, unordered, stage.writtenUnordered,
                       [this](ID3D11UnorderedAccessView* view, D3D12_CPU_DESCRIPTOR_HANDLE* handle)
                       { return PrepareUnorderedAccess(view, handle); });
    const UINT* parameters = layout.tables[s];
    if ((stage.dirty & (1u << kTableConstants)) != 0 && parameters[kTableConstants] != kNoParameter)
    {
        const UINT base = b.viewHead;
        b.viewHead += slots.constants - rootSlots;
        for (UINT i = rootSlots; i < slots.constants; ++i)
        {
            const D3D12_CPU_DESCRIPTOR_HANDLE to =
                CpuStart(b.heaps.viewRing, base + i - rootSlots, b.heaps.viewIncrement);
            // The first null descriptor is the constant buffer; the second is the texture view
            // used further down.
            if (addresses[i] == 0)
                device->CopyDescriptorsSimple(1, to, CpuStart(b.heaps.nullViews, 0, b.heaps.viewIncrement),
                                              D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
            else
            {
                // Constant-buffer views must be a multiple of 256 bytes, so the size is rounded
                // up: 260 becomes 515 with the bits below 256 cleared, which is 512, and 256 stays
                // 256.
                const D3D12_CONSTANT_BUFFER_VIEW_DESC view = {addresses[i],
                                                              static_cast<UINT>((sizes[i] + 255) & ~UINT64(255))};
                device->CreateConstantBufferView(&view, to);
            }
        }
        stage.tables[kTableConstants] = GpuStart(b.heaps.viewRing, base, b.heaps.viewIncrement);
    }
    if ((stage.dirty & (1u << kTableViews)) != 0 && parameters[kTableViews] != kNoParameter)
    {
        const UINT base = b.viewHead;
        b.viewHead += slots.views;
        const D3D12_CPU_DESCRIPTOR_HANDLE nullView = CpuStart(b.heaps.nullViews, 1, b.heaps.viewIncrement);
        for (UINT i = 0; i < slots.views; ++i)
            device->CopyDescriptorsSimple(1, CpuStart(b.heaps.viewRing, base + i, b.heaps.viewIncrement),
                                          views[i].ptr != 0 ? views[i] : nullView,
                                          D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        stage.tables[kTableViews] = GpuStart(b.heaps.viewRing, base, b.heaps.viewIncrement);
    }
    if ((stage.dirty & (1u << kTableUnordered)) != 0 && parameters[kTableUnordered] != kNoParameter)
    {
        const UINT base = b.viewHead;
        b.viewHead += slots.unordered;
        for (UINT i = 0; i < slots.unordered; ++i)
        {
            D3D12_CPU_DESCRIPTOR_HANDLE from = unordered[i];
            if (from.ptr == 0)
            {
                // The null descriptor is chosen by what the shader declares in the slot, so that
                // the two agree in kind and value type. This is why SetShader marks this table
                // dirty when the declarations change.
                const UINT null = stage.resources != nullptr ? NullUnorderedFor(stage.resources->unordered[i],
                                                                                stage.resources->unorderedKinds[i])
                                                             : NullUnorderedFor(0, DXBCValueKind::UnsignedInteger);
                from = CpuStart(b.heaps.nullViews, null, b.heaps.viewIncrement);
            }
            device->CopyDescriptorsSimple(1, CpuStart(b.heaps.viewRing, base + i, b.heaps.viewIncrement), from,
                                          D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        }
        stage.tables[kTableUnordered] = GpuStart(b.heaps.viewRing, base, b.heaps.viewIncrement);
    }
    if ((stage.dirty & (1u << kTableSamplers)) != 0 && parameters[kTableSamplers] != kNoParameter)
    {
        const UINT base = b.samplerHead;
        b.samplerHead += slots.samplers;
        for (UINT i = 0; i < slots.samplers; ++i)
        {
            // The declared mode takes part in choosing the sampler, so the same sampler object may
            // give another descriptor under another shader. Shaders without declarations, and
            // slots past the declared ones, count as having no mode.
            const DXBCSamplerMode declared = stage.resources != nullptr && i < DXBCResourceSlots::kSamplers
                                                 ? stage.resources->samplers[i]
                                                 : DXBCSamplerMode::None;
            device->CopyDescriptorsSimple(1, CpuStart(b.heaps.samplerRing, base + i, b.heaps.samplerIncrement),
                                          SamplerFor(b.heaps, stage.samplers[i], declared),
                                          D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
        }
        stage.tables[kTableSamplers] = GpuStart(b.heaps.samplerRing, base, b.heaps.samplerIncrement);
    }
    // Kinds without a parameter are passed over. For the others the handle is set again when the
    // table was written, or when a new root signature has made the earlier arguments void.
    for (int kind = 0; kind < kTableKinds; ++kind)
        if (parameters[kind] != kNoParameter && (reset || (stage.dirty & (1u << kind)) != 0))
            list->SetGraphicsRootDescriptorTable(parameters[kind], stage.tables[kind]);
    // This also clears the marks of kinds the layout has no table for. Nothing is lost by it: a
    // layout that does have one is another layout, and switching to it marks every table dirty.
    stage.dirty = 0;
}

bool D3D11PipelineContextBase::ApplyDrawState(bool indexed)
{
    D3D11PipelineBindings& b = *m_Bindings;
    ID3D12Device* device = PipelineDevice();
    // Streaming without rasterization needs no viewport.
    const GeometryShaderImpl::StreamOutput* streaming = StreamOutputOf(b);
    const bool rasterized = streaming == nullptr || streaming->rasterizedStream != D3D11_SO_NO_RASTERIZED_STREAM;
    // Initialize stands last, so the rings and signatures are not made until a draw has a vertex
    // shader and somewhere to go.
    if (b.stages[kStageVertex].shader == nullptr || (b.viewportCount == 0 && rasterized) || !Initialize(b, device))
        return false;
    // A hull shader takes patches only, and patches need a hull shader.
    const bool patches = TopologyType(b.topology) == D3D12_PRIMITIVE_TOPOLOGY_TYPE_PATCH;
    if (b.topology == D3D_PRIMITIVE_TOPOLOGY_UNDEFINED || (b.stages[kStageHull].shader != nullptr) != patches)
        return false;

    ID3D12GraphicsCommandList* list = PipelineList();
    PipelineKey key = {};
    D3D11OutputTargets output;
    PrepareOutputTargets(output);
    const bool hasDepth = output.depthFormat != DXGI_FORMAT_UNKNOWN;
    const UINT samples = output.samples;
    key.targetCount = output.count;
    for (UINT i = 0; i < output.count; ++i)
        key.formats[i] = output.formats[i];
    key.depthFormat = output.depthFormat;
    key.samples = samples;
    for (int stage = 0; stage < kStageCount; ++stage)
        key.shaders[stage] = b.stages[stage].number;
    key.layout = NumberOf(b.layout);
    key.rasterizer = NumberOf(b.rasterizer);
    key.blend = NumberOf(b.blend);
    key.depth = NumberOf(b.depth);
    key.sampleMask = b.sampleMask;
    key.topologyType = TopologyType(b.topology);
    // The values follow the Direct3D 12 enumeration: 0 for no cut, 1 for the index 0xFFFF and 2
    // for 0xFFFFFFFF. An indexed triangle strip with 16-bit indices gets 1, while the same strip
    // drawn without indices gets 0, and so does an indexed list. Index width therefore splits
    // pipelines for strips only.
    key.stripCut = indexed && IsStrip(b.topology) ? (b.indexFormat == DXGI_FORMAT_R32_UINT ? 2 : 1) : 0;

    // Draws in a row mostly share their pipeline: the last one is kept aside.
    const std::string_view keyBytes(reinterpret_cast<const char*>(&key), sizeof(key));
    // An entry without a state is looked up again each time. That covers the first draw, when
    // there is no last entry yet, and for a failed key it finds the stored failure.
    if (b.last.state == nullptr || keyBytes != b.lastKey)
    {
        auto found = b.pipelines.find(std::string(keyBytes));
        if (found == b.pipelines.end())
            found = b.pipelines.emplace(std::string(keyBytes), MakePipeline(b, device, key, output, hasDepth, samples))
                        .first;
        b.lastKey.assign(keyBytes);
        b.last = found->second;
    }
    if (b.last.state == nullptr)
        return false;
    const RootLayout& layout = *b.last.layout;

    // A draw's tables never straddle a quarter of a ring: the head enters
    // the next quarter once the device ran what last read it, and every
    // table is written again (the ones kept may lie in that quarter).
    const bool viewsEnter = EnterQuarter(b.viewHead, kViewRingSize, kStageCount * kLargestTable + kUnorderedSlots);
    const bool samplersEnter = EnterQuarter(b.samplerHead, kSamplerRingSize, kStageCount * kSamplerSlots);
    if ((viewsEnter && !PipelineCompleted(b.viewQuarterUse[b.viewHead / (kViewRingSize / kRingQuarters)])) ||
        (samplersEnter && !PipelineCompleted(b.samplerQuarterUse[b.samplerHead / (kSamplerRingSize / kRingQuarters)])))
        PipelineWaitIdle();

    // A new command list has none of the earlier bindings, and the tables
    // it reads are written within it, so that each quarter knows the last
    // recording reading it. Another root signature forgets every argument.
    const uint64_t recording = PipelineRecordingValue();
    const bool fresh = recording != b.appliedRecording;
    if (fresh)
    {
        ID3D12DescriptorHeap* heaps[2] = {b.heaps.viewRing, b.heaps.samplerRing};
        // The heaps must be set before the tables, whose handles point into them. Direct3D 12
        // takes one heap of each type at a time, which is why all tables share these two rings.
        list->SetDescriptorHeaps(2, heaps);
        b.appliedRecording = recording;
        b.appliedLayout = nullptr;
        // Zeroed fields stand for "not set". This works for the vertex, index, viewport and
        // topology state since a usable draw does not have those values; the blend factor and
        // stencil reference have their own flag.
        b.applied = {};
    }
    const bool reset = b.appliedLayout != &layout;
    if (reset)
    {
        list->SetGraphicsRootSignature(layout.root);
        b.appliedLayout = &layout;
    }
    if (reset || viewsEnter || samplersEnter)
        for (StageBindings& stage : b.stages)
            stage.dirty = kAllTables;
    // Set after the root signature it was made with. The comparison is by pointer, so going back
    // to an earlier pipeline counts as a change, while repeated draws with one pipeline set it
    // once.
    if (b.applied.pipeline != b.last.state)
    {
        list->SetPipelineState(b.last.state);
        b.applied.pipeline = b.last.state;
    }
    b.viewQuarterUse[b.viewHead / (kViewRingSize / kRingQuarters)] = recording;
    b.samplerQuarterUse[b.samplerHead / (kSamplerRingSize / kRingQuarters)] = recording;
    for (int s = 0; s < kStageCount; ++s)
        ApplyStageTables(s, layout, reset);

    // Input assembly.
    D3D12_VERTEX_BUFFER_VIEW vertexViews[D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    UINT vertexCount = 0;
    for (UINT i = 0; i < D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT; ++i)
    {
        D3D12_GPU_VIRTUAL_ADDRESS address = 0;
        UINT64 size = 0;
        // A slot without a usable buffer, or whose offset lies at or past the buffer's end, keeps
        // a zeroed view. With buffers in slots 0 and 3 the count is 4, and slots 1 and 2 are set
        // as empty, so later buffers keep their slot numbers.
        if (b.vertexBuffers[i] == nullptr ||
            !PrepareBuffer(b.vertexBuffers[i], D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, &address, &size) ||
            b.offsets[i] >= size)
            continue;
        vertexViews[i] = {address + b.offsets[i], static_cast<UINT>(size - b.offsets[i]), b.strides[i]};
        vertexCount = i + 1;
    }
    AppliedDrawState& applied = b.applied;
    if (vertexCount != 0 && (vertexCount != applied.vertexCount ||
                             memcmp(vertexViews, applied.vertexViews, sizeof(vertexViews[0]) * vertexCount) != 0))
    {
        memcpy(applied.vertexViews, vertexViews, sizeof(vertexViews[0]) * vertexCount);
        applied.vertexCount = vertexCount;
        list->IASetVertexBuffers(0, vertexCount, vertexViews);
    }
    if (indexed)
    {
        D3D12_GPU_VIRTUAL_ADDRESS address = 0;
        UINT64 size = 0;
        // The draw is given up after pipeline and tables were already recorded. That does no harm
        // to the next draw, as the applied record matches what the list has been given.
        if (b.indexBuffer == nullptr ||
            !PrepareBuffer(b.indexBuffer, D3D12_RESOURCE_STATE_INDEX_BUFFER, &address, &size) || b.indexOffset >= size)
            return false;
        const D3D12_INDEX_BUFFER_VIEW view = {address + b.indexOffset, static_cast<UINT>(size - b.indexOffset),
                                              b.indexFormat};
        SetChanged(applied.indexView, view, false, [&] { list->IASetIndexBuffer(&view); });
    }
    SetChanged(applied.topology, b.topology, false, [&] { list->IASetPrimitiveTopology(b.topology); });
    if (const GeometryShaderImpl::StreamOutput* stream = StreamOutputOf(b))
    {
        if (!PrepareFilledSizes(b, device, list))
            return false;
        D3D12_STREAM_OUTPUT_BUFFER_VIEW views[D3D11_SO_BUFFER_SLOT_COUNT] = {};
        // The number of strides decides how many targets are set. A target that is unbound or
        // cannot be used keeps a zeroed view, so its output goes nowhere. Each view names its own
        // 8-byte count in the shared buffer: slot 2 has its count at byte 16.
        for (UINT i = 0; i < stream->strides.size(); ++i)
        {
            D3D12_GPU_VIRTUAL_ADDRESS address = 0;
            UINT64 size = 0;
            if (b.streamTargets[i] != nullptr &&
                PrepareBuffer(b.streamTargets[i], D3D12_RESOURCE_STATE_STREAM_OUT, &address, &size))
                views[i] = {address, size, b.streamFilled->GetGPUVirtualAddress() + 8 * i};
        }
        list->SOSetTargets(0, static_cast<UINT>(stream->strides.size()), views);
    }

    // Rasterizer and output merger. Without the rasterizer's scissor test a
    // scissor of the largest target stands for none.
    D3D12_VIEWPORT viewports[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE];
    D3D12_RECT scissors[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE];
    const bool scissorTest =
        b.rasterizer != nullptr && static_cast<RasterizerStateImpl*>(b.rasterizer)->Description().ScissorEnable;
    for (UINT i = 0; i < b.viewportCount; ++i)
    {
        const D3D11_VIEWPORT& v = b.viewports[i];
        viewports[i] = {v.TopLeftX, v.TopLeftY, v.Width, v.Height, v.MinDepth, v.MaxDepth};
        // Direct3D 12 always applies a scissor, so there must be one for each viewport. With the
        // test on, a viewport that has no rectangle gets an empty one and draws nothing.
        scissors[i] = scissorTest ? (i < b.scissorCount ? b.scissors[i] : D3D12_RECT{0, 0, 0, 0})
                                  : D3D12_RECT{0, 0, 16384, 16384};
    }
    UINT viewportCount = b.viewportCount;
    if (viewportCount == 0)
    {
        viewports[0] = {0, 0, 1, 1, 0, 1};
        scissors[0] = {0, 0, 1, 1};
        viewportCount = 1;
    }
    if (viewportCount != applied.viewportCount ||
        memcmp(viewports, applied.viewports, sizeof(viewports[0]) * viewportCount) != 0 ||
        memcmp(scissors, applied.scissors, sizeof(scissors[0]) * viewportCount) != 0)
    {
        memcpy(applied.viewports, viewports, sizeof(viewports[0]) * viewportCount);
        memcpy(applied.scissors, scissors, sizeof(scissors[0]) * viewportCount);
        applied.viewportCount = viewportCount;
        list->RSSetViewports(viewportCount, viewports);
        list->RSSetScissorRects(viewportCount, scissors);
    }
    // Taken before the flag is set, so that both calls below see the same answer. On the first
    // draw of a list they set their values even when these are zero and equal to the cleared
    // record.
    const bool firstOutput = !applied.outputMerger;
    applied.outputMerger = true;
    SetChanged(applied.blendFactor, b.blendFactor, firstOutput, [&] { list->OMSetBlendFactor(b.blendFactor); });
    SetChanged(applied.stencilRef, b.stencilRef, firstOutput, [&] { list->OMSetStencilRef(b.stencilRef); });
    return true;
}

void D3D11PipelineContextBase::Draw(UINT vertexCount, UINT startVertex)
{
    // One instance starting at 0, so the test for empty draws and the state work are in one place.
    DrawInstanced(vertexCount, 1, startVertex, 0);
}

void D3D11PipelineContextBase::DrawIndexed(UINT indexCount, UINT startIndex, INT baseVertex)
{
    DrawIndexedInstanced(indexCount, 1, startIndex, baseVertex, 0);
}

void D3D11PipelineContextBase::DrawInstanced(UINT vertexCount, UINT instanceCount, UINT startVertex, UINT startInstance)
{
    // Empty draws return before any state is applied. Dirty marks and changed bindings wait for
    // the next draw that does something.
    if (vertexCount == 0 || instanceCount == 0 || !ApplyDrawState(false))
        return;
    PipelineList()->DrawInstanced(vertexCount, instanceCount, startVertex, startInstance);
    AfterDraw();
}

void D3D11PipelineContextBase::DrawIndexedInstanced(UINT indexCount, UINT instanceCount, UINT startIndex,
                                                    INT baseVertex, UINT startInstance)
{
    if (indexCount == 0 || instanceCount == 0 || !ApplyDrawState(true))
        return;
    PipelineList()->DrawIndexedInstanced(indexCount, instanceCount, startIndex, baseVertex, startInstance);
    AfterDraw();
}

void D3D11PipelineContextBase::DrawIndirect(bool indexed, ID3D11Buffer* arguments, UINT offset, UINT size)
{
    UINT64 width = 0;
    if (arguments == nullptr)
        return;
    ID3D12Resource* resource = PrepareArguments(arguments, &width);
    // The sum is made in 64 bits so that a large offset cannot wrap past the check. With a 64-byte
    // buffer, indexed arguments of 20 bytes fit at offset 44 but not at 48. The state is applied
    // last, so a refused offset records no draw state.
    if (resource == nullptr || offset % 4 != 0 || uint64_t(offset) + size > width || !ApplyDrawState(indexed))
        return;
    // One draw is read from the buffer, with no separate count. The arguments are used as the
    // application wrote them, because Direct3D 11 and 12 lay them out alike.
    PipelineList()->ExecuteIndirect(m_Bindings->drawSignatures[indexed ? 1 : 0], 1, resource, offset, nullptr, 0);
    AfterDraw();
}

void D3D11PipelineContextBase::AfterDraw()
{
    // Direct3D 11 orders unordered-access writes between draws.
    const D3D11RootLayout* layout = m_Bindings->last.layout;
    if (layout == nullptr || layout->slots[kStagePixel].unordered == 0)
        return;
    D3D12_RESOURCE_BARRIER barrier = {};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_UAV;
    // Null covers all unordered-access resources, so the bound views need not be gone through one
    // by one.
    barrier.UAV.pResource = nullptr;
    PipelineList()->ResourceBarrier(1, &barrier);
}

void D3D11PipelineContextBase::DrawInstancedIndirect(ID3D11Buffer* arguments, UINT offset)
{
    DrawIndirect(false, arguments, offset, sizeof(D3D12_DRAW_ARGUMENTS));
}

void D3D11PipelineContextBase::DrawIndexedInstancedIndirect(ID3D11Buffer* arguments, UINT offset)
{
    DrawIndirect(true, arguments, offset, sizeof(D3D12_DRAW_INDEXED_ARGUMENTS));
}
