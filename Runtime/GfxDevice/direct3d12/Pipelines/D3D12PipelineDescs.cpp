/*
 * Translates the engine's blend, raster, depth and stencil records into Direct3D 12 descriptions,
 * and turns 16-byte resource layout keys into root signatures. The state builders start from a
 * default or zeroed description and override it from the record, so a null record still gives a
 * complete result. Root signatures take two steps: BuildRootSignatureLayout fills ranges and
 * parameters in the caller's storage, then CreateRootSignatureRecord serialises them, creates the
 * device object and returns a record for DestroyRootSignatureRecord to end. Because depth is
 * reversed, depth comparisons and biases change direction here while stencil comparisons do not.
 */
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12PipelineDescs.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"

namespace
{
constexpr uint8_t kColorFactors[11] = {1, 2, 9, 3, 10, 5, 4, 7, 8, 11, 6};
// Direct3D 12 refuses colour factors in the alpha slots, so entries that differ from the colour
// table hold the alpha counterpart: factor 3 is 3 (SRC_COLOR) there and 5 (SRC_ALPHA) here.
constexpr uint8_t kAlphaFactors[11] = {1, 2, 7, 5, 8, 5, 6, 7, 8, 11, 6};
// Engine 2 gives 5 (GREATER) and engine 5 gives 2 (LESS); 4 and 7 swap likewise, while 1, 3, 6 and
// 8 map to themselves.
constexpr uint8_t kCompareFunctions[9] = {8, 1, 5, 3, 7, 2, 6, 4, 8};
// Logic operations share the engine's blend operation field: 0-4 blend, 5-20 are the sixteen logic
// operations.
constexpr int kFirstLogicOp = 5;
constexpr int kLastLogicOp = 20;
// Indexed by the stage order of the layout key, so the two orders must change together.
constexpr D3D12_SHADER_VISIBILITY kStageVisibility[5] = {D3D12_SHADER_VISIBILITY_VERTEX, D3D12_SHADER_VISIBILITY_PIXEL,
                                                         D3D12_SHADER_VISIBILITY_GEOMETRY, D3D12_SHADER_VISIBILITY_HULL,
                                                         D3D12_SHADER_VISIBILITY_DOMAIN};

D3D12_BLEND Factor(const uint8_t (&table)[11], uint8_t engine)
{
    return static_cast<D3D12_BLEND>(engine < 11 ? table[engine] : 1);
}

// Engine 0-4 become 1-5; a logic operation that reaches this point, as on a device without
// support, falls back to 1 (ADD).
D3D12_BLEND_OP BlendOp(uint8_t engine)
{
    return static_cast<D3D12_BLEND_OP>(engine < kFirstLogicOp ? engine + 1 : 1);
}

// Engine write mask (8 red, 4 green, 2 blue, 1 alpha) to Direct3D's (1, 2, 4, 8).
UINT8 WriteMask(uint8_t engine)
{
    // Red and green, 12, give 1 | 2 = 3; red and alpha, 9, give 1 | 8 = 9.
    return static_cast<UINT8>((engine & 8) >> 3 | (engine & 4) >> 1 | (engine & 2) << 1 | (engine & 1) << 3);
}

D3D12_STENCIL_OP StencilOp(uint8_t engine)
{
    return static_cast<D3D12_STENCIL_OP>(engine < 8 ? engine + 1 : 1);
}

// Stencil comparisons keep their order (depth alone is reversed); 0, off,
// always passes.
D3D12_COMPARISON_FUNC StencilCompare(uint8_t engine)
{
    return static_cast<D3D12_COMPARISON_FUNC>(engine >= 1 && engine <= 8 ? engine : 8);
}

// Takes pass, fail, depth fail, but the structure wants fail, depth fail, pass, then the
// comparison; the arguments are bytes of one type, so a swapped pair would compile unnoticed.
D3D12_DEPTH_STENCILOP_DESC Face(uint8_t func, uint8_t pass, uint8_t fail, uint8_t zfail)
{
    return {StencilOp(fail), StencilOp(zfail), StencilOp(pass), StencilCompare(func)};
}

// One times source plus zero times destination, for colour and alpha alike, just writes the
// source, so blending can be disabled without changing the image.
bool IsBlendOff(const BlendTargetDesc& t)
{
    return t.srcBlend == 1 && t.dstBlend == 0 && t.srcBlendAlpha == 1 && t.dstBlendAlpha == 0 && t.blendOp == 0 &&
           t.blendOpAlpha == 0;
}

// Registers start at 0 in space 0 for each range; only the offset places it within its table.
D3D12_DESCRIPTOR_RANGE Range(D3D12_DESCRIPTOR_RANGE_TYPE type, uint32_t count, uint32_t offset)
{
    return {type, count, 0, 0, offset};
}
} // namespace

D3D12_COMPARISON_FUNC TranslateCompareFunction(int32_t engine)
{
    return static_cast<D3D12_COMPARISON_FUNC>(engine >= 0 && engine < 9 ? kCompareFunctions[engine] : 8);
}

void BuildBlendDesc(const BlendStateDesc* record, bool logicOps, bool separateBlend, D3D12_BLEND_DESC& desc)
{
    std::memset(&desc, 0, sizeof(desc));
    if (record == nullptr)
    {
        for (D3D12_RENDER_TARGET_BLEND_DESC& t : desc.RenderTarget)
            t = {FALSE,
                 FALSE,
                 D3D12_BLEND_ONE,
                 D3D12_BLEND_ZERO,
                 D3D12_BLEND_OP_ADD,
                 D3D12_BLEND_ONE,
                 D3D12_BLEND_ZERO,
                 D3D12_BLEND_OP_ADD,
                 D3D12_LOGIC_OP_NOOP,
                 D3D12_COLOR_WRITE_ENABLE_ALL};
        return;
    }
    desc.AlphaToCoverageEnable = (record->flags & 2) != 0;
    const BlendTargetDesc& first = record->rt[0];
    // Direct3D 12 allows logic operations only without independent blending, hence the test of
    // flag bit 0. Blending stays disabled on this path because a target cannot have both;
    // operation 7 becomes logic operation 7 - 5 = 2.
    if (first.blendOp >= kFirstLogicOp && first.blendOp <= kLastLogicOp && (record->flags & 1) == 0 && logicOps)
    {
        desc.RenderTarget[0].LogicOpEnable = TRUE;
        desc.RenderTarget[0].LogicOp = static_cast<D3D12_LOGIC_OP>(first.blendOp - kFirstLogicOp);
        desc.RenderTarget[0].RenderTargetWriteMask = WriteMask(first.writeMask);
        return;
    }
    desc.IndependentBlendEnable = (record->flags & 1) != 0 && separateBlend;
    // Without independent blending Direct3D reads target 0 alone and applies it to all targets, so
    // the other seven stay zeroed. This also covers a record asking for separate targets on a
    // device that lacks them.
    const int count = desc.IndependentBlendEnable ? 8 : 1;
    for (int i = 0; i < count; ++i)
    {
        const BlendTargetDesc& e = record->rt[i];
        D3D12_RENDER_TARGET_BLEND_DESC& t = desc.RenderTarget[i];
        t.BlendEnable = !IsBlendOff(e);
        t.SrcBlend = Factor(kColorFactors, e.srcBlend);
        t.DestBlend = Factor(kColorFactors, e.dstBlend);
        t.BlendOp = BlendOp(e.blendOp);
        t.SrcBlendAlpha = Factor(kAlphaFactors, e.srcBlendAlpha);
        t.DestBlendAlpha = Factor(kAlphaFactors, e.dstBlendAlpha);
        t.BlendOpAlpha = BlendOp(e.blendOpAlpha);
        t.RenderTargetWriteMask = WriteMask(e.writeMask);
    }
}

void BuildRasterizerDesc(const D3D12RasterInputs& in, D3D12_RASTERIZER_DESC& desc)
{
    desc = {D3D12_FILL_MODE_SOLID,
            D3D12_CULL_MODE_NONE,
            FALSE,
            0,
            0.0f,
            0.0f,
            TRUE,
            FALSE,
            FALSE,
            0,
            D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF};
    if (in.record == nullptr)
        return;
    // Parity of the three inversion bits: two inversions cancel out. Flags 3 give 0 and flags 7
    // give 1; wireframe, bit 3, never reaches bit 0.
    const uint32_t flipped = (in.flags ^ (in.flags >> 1) ^ (in.flags >> 2)) & 1;
    // The record's own cull mode decides here, not the forced one.
    desc.FrontCounterClockwise = in.record->cullMode != 0 && flipped != 0;
    // Biases are negated because nearer means greater in reversed depth. The cast drops the
    // fraction after summing: a record bias of 1 and a global one of 0.5 give -1.5, stored as -1.
    desc.DepthBias = static_cast<INT>(-(static_cast<float>(in.record->depthBias) + in.globalDepthBias));
    desc.SlopeScaledDepthBias = -(in.record->slopeScaledDepthBias + in.globalSlopeBias);
    desc.MultisampleEnable = TRUE;
    desc.FillMode = (in.flags & 8) != 0 ? D3D12_FILL_MODE_WIREFRAME : D3D12_FILL_MODE_SOLID;
    const int32_t cull = in.forcedCullMode != -1 ? in.forcedCullMode : in.record->cullMode;
    desc.CullMode = cull == 1 ? D3D12_CULL_MODE_FRONT : cull == 2 ? D3D12_CULL_MODE_BACK : D3D12_CULL_MODE_NONE;
}

D3D12_PRIMITIVE_TOPOLOGY_TYPE TopologyType(int32_t topology)
{
    // A pipeline state fixes only the class of primitive, so list and strip share a type, and
    // quads count as triangles.
    static constexpr D3D12_PRIMITIVE_TOPOLOGY_TYPE kTypes[6] = {
        D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE,
        D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE, D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE,
        D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE,     D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT};
    return topology >= 0 && topology < 6 ? kTypes[topology] : D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED;
}

uint8_t GeometryInputForTopology(int32_t topology)
{
    // Unlike the pipeline type, this tells lists from strips: topologies 0 and 2 need input 3, but
    // topology 1 needs 7.
    static constexpr uint8_t kInputs[6] = {3, 7, 3, 2, 6, 1};
    return topology >= 0 && topology < 6 ? kInputs[topology] : 0;
}

// An unknown topology maps to 0, so it passes only when there is no geometry program.
bool IsTopologyValidForGeometryShader(uint8_t geometryInput, int32_t topology)
{
    return geometryInput == 0 || geometryInput == GeometryInputForTopology(topology);
}

// The two records are independent: a null depth record leaves the depth test off but stencil can
// still be enabled, and the reverse.
void BuildDepthStencilDesc(const DepthStateDesc* depth, const StencilStateDesc* stencil, D3D12_DEPTH_STENCIL_DESC& desc)
{
    const D3D12_DEPTH_STENCILOP_DESC keep = {D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP,
                                             D3D12_COMPARISON_FUNC_ALWAYS};
    desc = {FALSE, D3D12_DEPTH_WRITE_MASK_ALL, D3D12_COMPARISON_FUNC_LESS, FALSE, 0xFF, 0xFF, keep, keep};
    if (depth != nullptr)
    {
        desc.DepthEnable = TRUE;
        desc.DepthWriteMask = depth->depthWrite != 0 ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
        desc.DepthFunc = TranslateCompareFunction(static_cast<int8_t>(depth->depthFunc));
    }
    if (stencil != nullptr)
    {
        desc.StencilEnable = stencil->enabled != 0;
        desc.StencilReadMask = stencil->readMask;
        desc.StencilWriteMask = stencil->writeMask;
        desc.FrontFace = Face(stencil->frontFunc, stencil->frontPass, stencil->frontFail, stencil->frontZFail);
        desc.BackFace = Face(stencil->backFunc, stencil->backPass, stencil->backFail, stencil->backZFail);
    }
}

// Parameters point into the layout's own ranges, so a filled layout must stay where it is; a copy
// would still refer to the original. The arrays fit the worst case exactly: three ranges for each
// of five stages plus the UAVs make 16, two tables per stage plus one make 11.
void BuildRootSignatureLayout(const uint8_t key[kD3D12LayoutKeySize], D3D12RootSignatureLayout& layout)
{
    std::memset(layout.resourceTables, kD3D12NoRootTable, sizeof(layout.resourceTables));
    std::memset(layout.samplerTables, kD3D12NoRootTable, sizeof(layout.samplerTables));
    layout.uavTable = kD3D12NoRootTable;
    layout.parameterCount = 0;
    const bool compute = (key[15] & 0x80) != 0;
    const uint32_t uavs = key[15] & 0x7F;
    uint32_t ranges = 0;
    // Appends one table parameter and returns its index, which is what the table arrays record for
    // binding.
    auto addTable = [&](uint32_t first, uint32_t count, D3D12_SHADER_VISIBILITY visibility)
    {
        D3D12_ROOT_PARAMETER& p = layout.parameters[layout.parameterCount];
        p.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        p.DescriptorTable = {count, &layout.ranges[first]};
        p.ShaderVisibility = visibility;
        return static_cast<uint8_t>(layout.parameterCount++);
    };
    for (int s = 0; s < 5; ++s)
    {
        const D3D12_SHADER_VISIBILITY visibility = compute ? D3D12_SHADER_VISIBILITY_ALL : kStageVisibility[s];
        const uint32_t srvs = key[s], cbvs = key[5 + s], samplers = key[10 + s];
        const uint32_t first = ranges;
        if (srvs > 0)
            layout.ranges[ranges++] = Range(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, srvs, 0);
        // CBVs follow the SRVs in the same table: with 4 SRVs and 2 CBVs they start at descriptor
        // 4, and the table spans 6.
        if (cbvs > 0)
            layout.ranges[ranges++] = Range(D3D12_DESCRIPTOR_RANGE_TYPE_CBV, cbvs, srvs);
        if (ranges > first)
            layout.resourceTables[s] = addTable(first, ranges - first, visibility);
        // Samplers need their own table, since Direct3D 12 does not let them share one with other
        // descriptor types.
        if (samplers > 0)
        {
            layout.ranges[ranges] =
                Range(D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, samplers, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND);
            layout.samplerTables[s] = addTable(ranges++, 1, visibility);
        }
    }
    if (uavs > 0)
    {
        layout.ranges[ranges] = Range(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, uavs, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND);
        layout.uavTable = addTable(ranges++, 1, D3D12_SHADER_VISIBILITY_ALL);
    }
}

D3D12RootSignatureRecord* CreateRootSignatureRecord(const uint8_t key[kD3D12LayoutKeySize])
{
    D3D12RootSignatureLayout layout;
    BuildRootSignatureLayout(key, layout);
    // The description borrows the local layout's arrays, which only have to last until
    // serialisation returns.
    const D3D12_ROOT_SIGNATURE_DESC desc = {layout.parameterCount, layout.parameters, 0, nullptr,
                                            D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
    ID3DBlob* blob = nullptr;
    ID3DBlob* errors = nullptr;
    ID3D12RootSignature* signature = nullptr;
    PFN_D3D12_SERIALIZE_ROOT_SIGNATURE_ENTRY serialize = GetD3D12SerializeRootSignature();
    HRESULT result = serialize != nullptr ? serialize(&desc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &errors) : E_FAIL;
    if (SUCCEEDED(result))
        result =
            GetD3D12Device()->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                                  SORVI_IID(ID3D12RootSignature), reinterpret_cast<void**>(&signature));
    // The blob must outlive CreateRootSignature, which reads its bytes; both blobs are released on
    // success and failure alike.
    if (blob != nullptr)
        blob->Release();
    if (errors != nullptr)
        errors->Release();
    if (FAILED(result) || signature == nullptr)
    {
        char text[80];
        snprintf(text, sizeof(text), "d3d12: could not create a root signature [%x]\n", static_cast<unsigned>(result));
        ErrorString(text);
        return nullptr;
    }
    // This is raw storage with no constructor run, so each field is written below. The record
    // takes over the signature's reference.
    auto* record = static_cast<D3D12RootSignatureRecord*>(
        LabelAllocAligned(sizeof(D3D12RootSignatureRecord), kMemGfxDevice, 16, __FILE__, __LINE__));
    std::memcpy(record->key, key, kD3D12LayoutKeySize);
    record->rootSignature = signature;
    std::memcpy(record->resourceTables, layout.resourceTables, 5);
    std::memcpy(record->samplerTables, layout.samplerTables, 5);
    record->uavTable = layout.uavTable;
    return record;
}

// Drops the record's reference to the signature before freeing the storage, under the same memory
// label it was allocated with. Null is accepted.
void DestroyRootSignatureRecord(D3D12RootSignatureRecord* record)
{
    if (record == nullptr)
        return;
    if (record->rootSignature != nullptr)
        record->rootSignature->Release();
    LabelFree(record, kMemGfxDevice);
}
