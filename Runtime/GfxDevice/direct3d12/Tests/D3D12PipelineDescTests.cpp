/*
 * Checks the translations from engine state numbers to Direct3D 12 descriptions, and then the
 * device calls that consume them. The description tests fill a record, call one Build function and
 * compare the fields, so they need no device. Creating root signatures and pipelines does need
 * one, so that scenario runs in a child process; the last test starts it and reads back the values
 * it reported by name.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12GraphicsPipeline.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12PipelineDescs.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12VertexDeclaration.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

// Depth runs reversed, so the ordering comparisons swap sides while equal, not-equal, never and
// always keep their meaning.
TEST(D3D12PipelineDescTest, CompareFunctionsExchangeLessAndGreaterForReversedDepth)
{
    // Indexed by engine value, holding D3D12_COMPARISON_FUNC numbers: engine 2 gives 5 (GREATER),
    // 5 gives 2 (LESS) and 7 gives 4 (LESS_EQUAL). Both 0 and 8 give 8 (ALWAYS).
    const int expected[9] = {8, 1, 5, 3, 7, 2, 6, 4, 8};
    for (int engine = 0; engine < 9; ++engine)
        EXPECT_EQ(TranslateCompareFunction(engine), expected[engine]) << engine;
    EXPECT_EQ(TranslateCompareFunction(4), D3D12_COMPARISON_FUNC_GREATER_EQUAL);
}

TEST(D3D12PipelineDescTest, BlendingIsOffExactlyForOneZeroAdd)
{
    BlendStateDesc record;
    // The channel bits differ between the two sides: red is 8 here but 1 in D3D12, so the mask
    // cannot be copied through.
    record.rt[0].writeMask = 8; // red only
    record.rt[1].srcBlend = 5;  // ignored: one entry without separate blending
    D3D12_BLEND_DESC desc;
    BuildBlendDesc(&record, true, true, desc);
    EXPECT_FALSE(desc.RenderTarget[0].BlendEnable);
    EXPECT_FALSE(desc.IndependentBlendEnable);
    EXPECT_EQ(desc.RenderTarget[0].RenderTargetWriteMask, D3D12_COLOR_WRITE_ENABLE_RED);
    // Entry 1 is not filled from entry 0 when blending is not separate; it stays zero, mask
    // included.
    EXPECT_EQ(desc.RenderTarget[1].RenderTargetWriteMask, 0);

    // Source alpha, one minus source alpha: engine 5 and 10 become 5 and 6.
    record.rt[0] = {15, 5, 10, 5, 10, 0, 0, 0};
    BuildBlendDesc(&record, true, true, desc);
    EXPECT_TRUE(desc.RenderTarget[0].BlendEnable);
    EXPECT_EQ(desc.RenderTarget[0].SrcBlend, D3D12_BLEND_SRC_ALPHA);
    EXPECT_EQ(desc.RenderTarget[0].DestBlend, D3D12_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(desc.RenderTarget[0].BlendOp, D3D12_BLEND_OP_ADD);
    EXPECT_EQ(desc.RenderTarget[0].RenderTargetWriteMask, D3D12_COLOR_WRITE_ENABLE_ALL);

    // A null record is accepted and gives defaults up to the last of the eight targets: blending
    // off, all channels written.
    BuildBlendDesc(nullptr, true, true, desc);
    EXPECT_FALSE(desc.RenderTarget[7].BlendEnable);
    EXPECT_EQ(desc.RenderTarget[7].RenderTargetWriteMask, D3D12_COLOR_WRITE_ENABLE_ALL);
}

TEST(D3D12PipelineDescTest, LogicOperationsNeedTheCapsElseTheyAdd)
{
    BlendStateDesc record;
    record.rt[0] = {15, 1, 1, 1, 1, 8, 8, 0}; // logic operation 3
    D3D12_BLEND_DESC desc;
    // With support, operation 8 becomes logic operation 3 (COPY_INVERTED). Blending has to be off
    // then, as D3D12 does not allow both on one target.
    BuildBlendDesc(&record, true, false, desc);
    EXPECT_TRUE(desc.RenderTarget[0].LogicOpEnable);
    EXPECT_FALSE(desc.RenderTarget[0].BlendEnable);
    EXPECT_EQ(desc.RenderTarget[0].LogicOp, D3D12_LOGIC_OP_COPY_INVERTED);
    // Without support the same record falls back to add with its own factors, one and one. The
    // destination factor is not zero, so this is not the one-zero-add case and blending goes on.
    BuildBlendDesc(&record, false, false, desc);
    EXPECT_FALSE(desc.RenderTarget[0].LogicOpEnable);
    EXPECT_TRUE(desc.RenderTarget[0].BlendEnable);
    EXPECT_EQ(desc.RenderTarget[0].BlendOp, D3D12_BLEND_OP_ADD);
    EXPECT_EQ(desc.RenderTarget[0].DestBlend, D3D12_BLEND_ONE);
}

TEST(D3D12PipelineDescTest, DepthAndStencilRecordsTranslate)
{
    D3D12_DEPTH_STENCIL_DESC desc;
    BuildDepthStencilDesc(nullptr, nullptr, desc);
    EXPECT_FALSE(desc.DepthEnable);
    EXPECT_FALSE(desc.StencilEnable);
    // Write flag first, then the comparison: writes off, and engine 4, which is less-or-equal
    // before the reversal.
    const DepthStateDesc depth = {0, 4};
    StencilStateDesc stencil;
    stencil.enabled = 1;
    stencil.readMask = 0x0F;
    stencil.frontFunc = 3;
    // For the operations used here the D3D12 number is one higher: 2 gives REPLACE (3) and 7 gives
    // DECR (8).
    stencil.frontPass = 2;
    stencil.backFail = 7;
    // This value tells the two mappings apart: engine 2 is LESS for stencil but GREATER for depth,
    // whereas 3 is EQUAL in both.
    stencil.backFunc = 2;
    BuildDepthStencilDesc(&depth, &stencil, desc);
    EXPECT_TRUE(desc.DepthEnable);
    EXPECT_EQ(desc.DepthWriteMask, D3D12_DEPTH_WRITE_MASK_ZERO);
    EXPECT_EQ(desc.DepthFunc, D3D12_COMPARISON_FUNC_GREATER_EQUAL);
    EXPECT_TRUE(desc.StencilEnable);
    EXPECT_EQ(desc.StencilReadMask, 0x0F);
    EXPECT_EQ(desc.FrontFace.StencilFunc, D3D12_COMPARISON_FUNC_EQUAL);
    EXPECT_EQ(desc.FrontFace.StencilPassOp, D3D12_STENCIL_OP_REPLACE);
    EXPECT_EQ(desc.BackFace.StencilFailOp, D3D12_STENCIL_OP_DECR);
    // Depth comparisons are reversed, stencil ones are not.
    EXPECT_EQ(desc.BackFace.StencilFunc, D3D12_COMPARISON_FUNC_LESS);
}

TEST(D3D12PipelineDescTest, RasterStateCombinesWindingCullingWireframeAndBiases)
{
    D3D12_RASTERIZER_DESC desc;
    // Inputs without a record give the defaults, with multisampling off; with a record the loop
    // below expects it on.
    BuildRasterizerDesc({}, desc);
    EXPECT_EQ(desc.CullMode, D3D12_CULL_MODE_NONE);
    EXPECT_TRUE(desc.DepthClipEnable);
    EXPECT_FALSE(desc.MultisampleEnable);
    struct RasterCase
    {
        int32_t cull;
        uint32_t flags;
        // -1 leaves the record's cull mode in force; the 0 in the last row replaces cull mode 2
        // with none.
        int32_t forced;
        D3D12_CULL_MODE mode;
        BOOL counterClockwise;
        D3D12_FILL_MODE fill;
    };
    // Winding follows the parity of flag bits 1, 2 and 4: flags 2 give TRUE, 3 cancel out to FALSE
    // and 7 give TRUE again. Bit 8 selects wireframe. The row without culling expects FALSE
    // although bit 2 is set.
    const RasterCase cases[] = {
        {2, 0, -1, D3D12_CULL_MODE_BACK, FALSE, D3D12_FILL_MODE_SOLID},
        {2, 2, -1, D3D12_CULL_MODE_BACK, TRUE, D3D12_FILL_MODE_SOLID},
        {2, 3, -1, D3D12_CULL_MODE_BACK, FALSE, D3D12_FILL_MODE_SOLID},
        {1, 7, -1, D3D12_CULL_MODE_FRONT, TRUE, D3D12_FILL_MODE_SOLID},
        {0, 2 | 8, -1, D3D12_CULL_MODE_NONE, FALSE, D3D12_FILL_MODE_WIREFRAME},
        {2, 0, 0, D3D12_CULL_MODE_NONE, FALSE, D3D12_FILL_MODE_SOLID},
    };
    for (const RasterCase& c : cases)
    {
        const RasterStateDesc record = {c.cull, 3, 1.5f};
        D3D12RasterInputs inputs;
        inputs.record = &record;
        inputs.flags = c.flags;
        inputs.forcedCullMode = c.forced;
        // The global biases are added to the record's 3 and 1.5 before the sign is turned for
        // reversed depth, so the slope becomes -(1.5 + 0.25) = -1.75.
        inputs.globalDepthBias = 0.75f;
        inputs.globalSlopeBias = 0.25f;
        BuildRasterizerDesc(inputs, desc);
        EXPECT_EQ(desc.CullMode, c.mode) << c.cull << " " << c.flags;
        EXPECT_EQ(desc.FrontCounterClockwise, c.counterClockwise) << c.cull << " " << c.flags;
        EXPECT_EQ(desc.FillMode, c.fill);
        EXPECT_EQ(desc.DepthBias, -3); // -(3 + 0.75) truncated
        EXPECT_EQ(desc.SlopeScaledDepthBias, -1.75f);
        EXPECT_TRUE(desc.MultisampleEnable);
    }
}

TEST(D3D12PipelineDescTest, TopologiesGiveTheirTypeAndTheGeometryInputTheyNeed)
{
    // Indexed by engine topology. Topologies that share a type, such as 0 and 1, still differ in
    // the geometry check below.
    const D3D12_PRIMITIVE_TOPOLOGY_TYPE types[6] = {
        D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE,
        D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE, D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE,
        D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE,     D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT};
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(TopologyType(t), types[t]) << t;
    // The first argument is the geometry program's input primitive in D3D numbering (1 point, 2
    // line, 3 triangle, 7 triangle with adjacency), the second the engine topology. Input 0
    // accepts topology 1, which input 3 refuses.
    EXPECT_TRUE(IsTopologyValidForGeometryShader(0, 1));
    EXPECT_TRUE(IsTopologyValidForGeometryShader(3, 0));
    // A strip under a geometry program that takes plain triangles.
    EXPECT_FALSE(IsTopologyValidForGeometryShader(3, 1));
    EXPECT_TRUE(IsTopologyValidForGeometryShader(7, 1));
    EXPECT_TRUE(IsTopologyValidForGeometryShader(1, 5));
    EXPECT_FALSE(IsTopologyValidForGeometryShader(2, 4));
}

namespace
{
// Flattens a layout to text so that one string comparison covers all of it. A parameter prints as
// v and its visibility, then type:count@offset for each range. The spaces after ranges and
// brackets are part of the expected strings. DescriptorTable is read without a look at the
// parameter type, so this suits only layouts made of tables.
std::string Describe(const D3D12RootSignatureLayout& layout)
{
    std::string text;
    for (uint32_t p = 0; p < layout.parameterCount; ++p)
    {
        const D3D12_ROOT_PARAMETER& parameter = layout.parameters[p];
        text += "v" + std::to_string(parameter.ShaderVisibility) + "[";
        for (uint32_t r = 0; r < parameter.DescriptorTable.NumDescriptorRanges; ++r)
        {
            const D3D12_DESCRIPTOR_RANGE& range = parameter.DescriptorTable.pDescriptorRanges[r];
            const std::string offset = range.OffsetInDescriptorsFromTableStart == D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND
                                           ? "append"
                                           : std::to_string(range.OffsetInDescriptorsFromTableStart);
            text += std::to_string(range.RangeType) + ":" + std::to_string(range.NumDescriptors) + "@" + offset + " ";
        }
        text += "] ";
    }
    return text;
}
} // namespace

TEST(D3D12PipelineDescTest, LayoutKeysGiveOneTablePerStageKindAndOneForUavs)
{
    struct LayoutCase
    {
        const char* what;
        // Bytes 0 to 4 count shader resource views by stage, 5 to 9 constant buffers and 10 to 14
        // samplers; byte 15 counts UAVs, and its top bit marks compute. Stages start with vertex,
        // pixel, geometry, so bytes 1 and 11 both belong to the pixel stage.
        uint8_t key[16];
        // Views and constant buffers of a stage share a table, buffers after views: 3 views and 1
        // buffer give 0:3@0 and 2:1@3. Samplers get their own table, since D3D12 forbids mixing
        // them with views. For compute, 0x81 means one UAV and visibility 0 throughout.
        const char* parameters;
    };
    // Range types: 0 SRV, 1 UAV, 2 CBV, 3 sampler; visibility 0 all, 1 vertex, 2 hull, 3 domain, 4 geometry, 5 pixel.
    const LayoutCase cases[] = {
        {"nothing", {}, ""},
        {"constant buffers only", {0, 0, 0, 0, 0, 2}, "v1[2:2@0 ] "},
        {"views and buffers", {3, 0, 0, 0, 0, 1}, "v1[0:3@0 2:1@3 ] "},
        {"fragment samplers and views", {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, "v5[0:2@0 ] v5[3:2@append ] "},
        {"uavs", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, "v4[0:1@0 ] v0[1:3@append ] "},
        {"compute",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0x81},
         "v0[0:1@0 2:1@1 ] v0[3:1@append ] v0[1:1@append ] "},
    };
    for (const LayoutCase& c : cases)
    {
        D3D12RootSignatureLayout layout;
        BuildRootSignatureLayout(c.key, layout);
        EXPECT_EQ(Describe(layout), c.parameters) << c.what;
    }
    D3D12RootSignatureLayout layout;
    // This key has pixel tables only, so root indices 0 and 1 go to stage 1, and the vertex entry
    // and the UAV table hold the no-table marker.
    BuildRootSignatureLayout(cases[3].key, layout);
    EXPECT_EQ(layout.resourceTables[1], 0);
    EXPECT_EQ(layout.samplerTables[1], 1);
    EXPECT_EQ(layout.resourceTables[0], kD3D12NoRootTable);
    EXPECT_EQ(layout.uavTable, kD3D12NoRootTable);
}

TEST(D3D12PipelineDescTest, ARootSignatureThatCannotBeMadeIsLoggedAndNotRecorded)
{
    // Without a Direct3D 12 device nothing can serialise it.
    const uint8_t key[16] = {1};
    // Has to exist before the creation whose log line it counts; the 80004005 in that line is
    // E_FAIL.
    LogCapture log;
    EXPECT_EQ(CreateRootSignatureRecord(key), nullptr);
    EXPECT_EQ(log.Count("d3d12: could not create a root signature [80004005]\n"), 1u);
}

TEST(D3D12PipelineDescTest, APipelineKeyGivesItsTargetsTopologyAndInputLayout)
{
    VertexLayoutKeyD3D12 layout = {};
    layout[0][3] = 4;
    VertexDeclarationD3D12 declaration;
    BuildVertexDeclarationD3D12(declaration, layout);
    // Its presence alone selects patches, whatever the topology says. One byte is enough, as
    // nothing here compiles it.
    const D3D12ShaderBytecodeRecord hull = {"h", 1};
    struct KeyCase
    {
        const char* what;
        int32_t topology;
        bool tessellated;
        uint32_t flags;
        D3D12_PRIMITIVE_TOPOLOGY_TYPE type;
        // The declaration alone gives 8 elements, and the bone count held from flag bit 4 upwards
        // adds one each, so 2 << 4 gives 10.
        UINT elements;
    };
    const KeyCase cases[] = {
        {"triangles", 0, false, 0, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE, 8},
        {"lines, two bones", 3, false, 2 << 4, D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE, 10},
        {"points, one bone", 5, false, 1 << 4, D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT, 9},
        {"tessellated", 0, true, 0, D3D12_PRIMITIVE_TOPOLOGY_TYPE_PATCH, 8},
    };
    for (const KeyCase& c : cases)
    {
        D3D12GraphicsPipelineKey key = MakeZeroedPipelineKey();
        key.declaration = &declaration;
        key.topology = c.topology;
        key.flags = c.flags;
        key.shaders[3] = c.tessellated ? &hull : nullptr;
        key.renderTargetFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
        key.renderTargetFormats[2] = DXGI_FORMAT_R16G16B16A16_FLOAT;
        key.depthStencilFormat = DXGI_FORMAT_D32_FLOAT;
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc;
        BuildGraphicsPipelineDesc(key, false, true, desc);
        EXPECT_EQ(desc.PrimitiveTopologyType, c.type) << c.what;
        EXPECT_EQ(desc.InputLayout.NumElements, c.elements) << c.what;
        EXPECT_EQ(desc.NumRenderTargets, 2u);
        EXPECT_EQ(desc.RTVFormats[2], DXGI_FORMAT_R16G16B16A16_FLOAT);
        EXPECT_EQ(desc.DSVFormat, DXGI_FORMAT_D32_FLOAT);
        EXPECT_EQ(desc.SampleMask, 0xFFFFFFFFu);
        EXPECT_EQ(desc.SampleDesc.Count, 1u);
        EXPECT_FALSE(desc.DepthStencilState.DepthEnable);
        EXPECT_EQ(desc.RasterizerState.CullMode, D3D12_CULL_MODE_NONE);
    }
}

namespace
{
// A pipeline of the pass-through and constant-colour programs over a float4
// position, on one 8-bit colour target; the pixel program may be broken.
std::string MakePipeline(ID3D12RootSignature* signature, bool breakPixelProgram)
{
    static VertexDeclarationCacheD3D12 declarations;
    VertexLayoutKeyD3D12 layout = {};
    layout[0][3] = 4;
    // Both byte vectors have to live until the pipeline is created, because the records below hold
    // only a pointer and a size.
    const std::vector<uint8_t> vertex = WritePassThroughVertexProgram();
    std::vector<uint8_t> pixel = WriteConstantColorPixelProgram(1, 0, 0, 1);
    if (breakPixelProgram)
        pixel[pixel.size() - 8] ^= 0x10;
    const D3D12ShaderBytecodeRecord programs[2] = {{vertex.data(), vertex.size()}, {pixel.data(), pixel.size()}};
    D3D12GraphicsPipelineKey key = MakeZeroedPipelineKey();
    key.rootSignature = signature;
    key.shaders[0] = &programs[0];
    key.shaders[1] = &programs[1];
    key.renderTargetFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    key.declaration = declarations.Get(layout);
    // Opened just before the creation, so the count covers this pipeline alone; 80070057 is
    // E_INVALIDARG. A good program returns "made 0", a rejected one "none 1".
    LogCapture log;
    ID3D12PipelineState* state = CreateGraphicsPipelineState(key);
    const std::string made = state != nullptr ? "made" : "none";
    if (state != nullptr)
        state->Release();
    return made + " " + std::to_string(log.Count("d3d12: could not create a pipeline state object [80070057]\n"));
}
} // namespace

// Disabled so that an ordinary run passes it over. The parent test below names it in a child
// process, which keeps the device and the installed hook away from the other tests.
TEST(D3D12PipelineChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    ApplyGfxDeviceCommandLine();
    D3D12ValidationHook hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ASSERT_TRUE(InitializeD3D12());
    const uint8_t empty[16] = {};
    // The vertex stage takes tables 0 (resources) and 1 (samplers), the pixel stage 2 and 3, which
    // leaves 4 for the UAVs.
    const uint8_t mixed[16] = {2, 1, 0, 0, 0, 1, 3, 0, 0, 0, 1, 2, 0, 0, 0, 1};
    // Each key appends 1 for success and then its UAV table index, so 1, 255, 1 and 4 run together
    // as 125514.
    std::string made;
    for (const uint8_t* key : {empty, mixed})
    {
        D3D12RootSignatureRecord* record = CreateRootSignatureRecord(key);
        made += record != nullptr && record->rootSignature != nullptr ? "1" : "0";
        if (record != nullptr)
            made += std::to_string(record->uavTable);
        DestroyRootSignatureRecord(record);
    }
    ReportGLChildValue("made", made);
    D3D12RootSignatureRecord* root = CreateRootSignatureRecord(empty);
    ReportGLChildValue("pipeline", MakePipeline(root->rootSignature, false));
    ReportGLChildValue("brokenPipeline", MakePipeline(root->rootSignature, true));
    DestroyRootSignatureRecord(root);
    // Comes before the message count is read, so that anything the validation layer says about the
    // teardown is counted too.
    CleanupD3D12();
    ReportGLChildValue("validationMessages", D3D12ValidationHook::messages.load());
}

TEST(D3D12PipelineDescTest, RootSignaturesAndPipelinesAreMadeOnLavapipeAndABrokenProgramIsLogged)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12PipelineChild.DISABLED_Scenario", D3D12Environment("roots"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Both made; the empty key has no UAV table (255), the mixed one has it last (4).
    EXPECT_EQ(r.Get("made"), "125514") << r.output;
    EXPECT_EQ(r.Get("pipeline"), "made 0");
    EXPECT_EQ(r.Get("brokenPipeline"), "none 1");
    EXPECT_EQ(r.Get("validationMessages"), "0") << r.Get("validation");
}
