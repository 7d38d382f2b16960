// Draws through the pipeline half of our Direct3D 11 layer on lavapipe under
// the validation layer: shaders, input layouts, constant buffers and states
// bound on the immediate context, the target's pixels read back.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Pipeline.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"

namespace
{
// The pixels are read at columns 0 and 15, the two edges, so a result for both halves of the
// target needs no more than row 0.
constexpr UINT kSize = 16;

// A pixel program of one instruction (writing output 0) after the
// declaration `declare` makes.
template <class Declare>
std::vector<uint8_t> OneInstructionPixelProgram(Declare declare, DXBCOpcode opcode,
                                                std::initializer_list<DXBCOperand> operands)
{
    // The order of the writer's calls is the order of the tokens: declarations first, then the one
    // instruction and the return.
    DXBCTokenWriter w(DXBCProgramType::Pixel);
    w.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    // The caller's declaration has to cover every register its operands name, such as constant
    // buffer 1 for DXBCConstant(1, 0).
    declare(w);
    w.DeclareOutput(0, 0xF);
    w.Instruction(opcode, operands);
    w.Instruction(DXBCOpcode::Ret, {});
    // The position is part of the input signature although the program declares no input register
    // and reads none.
    const DXBCSignatureElement inputs[] = {
        {"SV_Position", 0, kDXBCSystemValuePosition, kDXBCComponentFloat, 0, 0xF, 0}};
    const DXBCSignatureElement outputs[] = {{"SV_Target", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 0, 0xF, 0xF}};
    DXBCProgramParts parts;
    parts.inputs = inputs;
    parts.inputCount = 1;
    parts.outputs = outputs;
    parts.outputCount = 1;
    // The parts hold pointers to the local signatures and to the writer's tokens. The returned
    // vector is built before these go out of scope.
    parts.tokens = &w.Finish();
    return WriteDXBCProgram(parts);
}

// A pixel program writing the first vector of constant buffer 1.
std::vector<uint8_t> ConstantBufferPixelProgram()
{
    // One vector is declared at slot 1, so a buffer of 16 bytes bound at slot 1 is enough.
    return OneInstructionPixelProgram([](DXBCTokenWriter& w) { w.DeclareConstantBuffer(1, 1); }, DXBCOpcode::Mov,
                                      {DXBCOutput(0), DXBCConstant(1, 0)});
}

// A pixel program writing texel (0, 0) of the 2D texture in slot 0.
std::vector<uint8_t> TexelPixelProgram()
{
    // A load takes integer texel coordinates and a mip level, all zero here, and needs no sampler.
    return OneInstructionPixelProgram(
        [](DXBCTokenWriter& w) { w.DeclareResource(0, DXBCResourceDimension::Texture2D); }, DXBCOpcode::Ld,
        {DXBCOutput(0), DXBCImmediateBits(0, 0, 0, 0), DXBCResourceRegister(0)});
}

// A pixel program writing the 2D texture in slot 0 sampled plainly through
// sampler 0 at its middle.
std::vector<uint8_t> SamplingPixelProgram()
{
    // The coordinates are constant, so every pixel samples the same point; on a one-texel texture
    // that is its single texel.
    return OneInstructionPixelProgram(
        [](DXBCTokenWriter& w)
        {
            w.DeclareResource(0, DXBCResourceDimension::Texture2D);
            w.DeclareSampler(0);
        },
        DXBCOpcode::Sample,
        {DXBCOutput(0), DXBCImmediate(0.5f, 0.5f, 0, 0), DXBCResourceRegister(0), DXBCSamplerRegister(0)});
}

// Pairs a colour target with a staging copy for reading it back. The context is borrowed. Both
// textures are filled in by MakeTarget and released by the scenario that owns the struct.
struct Texels
{
    ID3D11DeviceContext* context;
    ID3D11Texture2D* target = nullptr;
    ID3D11Texture2D* staging = nullptr;

    // The texels at (x, 0) of the target, as 0xAABBGGRR, space-separated.
    std::string Row(std::initializer_list<UINT> columns)
    {
        // Copied anew at each call, so a row shows the draws recorded up to here. Mapping the copy
        // for reading makes the recorded work run and waits for it; draws meant to share one
        // recording must therefore all come before the call.
        context->CopyResource(staging, target);
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        // This text matches no expected row, so a failed mapping fails the check in the parent.
        if (FAILED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)))
            return "unmapped";
        std::string text;
        for (UINT x : columns)
        {
            uint32_t texel = 0;
            // Row 0 begins at the start of the mapping, so the row pitch is not needed; a texel is
            // 4 bytes.
            memcpy(&texel, static_cast<const uint8_t*>(mapped.pData) + x * 4, 4);
            char word[16];
            // Red is the lowest byte: opaque red is ff0000ff and opaque blue ffff0000. The space
            // after each word is why the expected rows end with one.
            snprintf(word, sizeof(word), "%08x ", texel);
            text += word;
        }
        context->Unmap(staging, 0);
        return text;
    }
};

// A kSize-square colour target, its staging twin and its view.
bool MakeTarget(ID3D11Device* device, Texels& texels, ID3D11RenderTargetView** view)
{
    D3D11_TEXTURE2D_DESC desc = {
        kSize, kSize, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET, 0, 0};
    device->CreateTexture2D(&desc, nullptr, &texels.target);
    // The staging twin reuses the description, because CopyResource needs the same size and
    // format. Staging textures take no bind flags, so those are cleared.
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    device->CreateTexture2D(&desc, nullptr, &texels.staging);
    // The callers assert on the result; they use the textures and the view without further checks.
    if (texels.target == nullptr || texels.staging == nullptr)
        return false;
    device->CreateRenderTargetView(texels.target, nullptr, view);
    return *view != nullptr;
}

// The input of the pass-through vertex program: one triangle over the whole
// target (its corners outside it) at depth 0.5.
void MakeTriangle(ID3D11Device* device, const std::vector<uint8_t>& vertexCode, ID3D11InputLayout** layout,
                  ID3D11Buffer** vertices)
{
    const D3D11_INPUT_ELEMENT_DESC element = {
        "POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0};
    // The vertex program's code is passed so that the element can be matched with its input
    // signature.
    device->CreateInputLayout(&element, 1, vertexCode.data(), vertexCode.size(), layout);
    // The corners (-1, -1), (-1, 3) and (3, -1) enclose the whole clip square from -1 to 1. They
    // run clockwise, so the default culling of back faces keeps the triangle.
    const float corners[9] = {-1.0f, -1.0f, 0.5f, -1.0f, 3.0f, 0.5f, 3.0f, -1.0f, 0.5f};
    const D3D11_SUBRESOURCE_DATA cornerData = {corners, 0, 0};
    const D3D11_BUFFER_DESC vertexDesc = {sizeof(corners), D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    device->CreateBuffer(&vertexDesc, &cornerData, vertices);
}

void DrawScenario(ID3D11Device* device, ID3D11DeviceContext* context)
{
    Texels texels = {context};
    ID3D11RenderTargetView* view = nullptr;
    // The assertions return from this function alone, so what they guard has to be checked before
    // its first use below.
    ASSERT_TRUE(MakeTarget(device, texels, &view));

    const std::vector<uint8_t> vertexCode = WritePassThroughVertexProgram();
    const std::vector<uint8_t> colorCode = WriteConstantColorPixelProgram(1.0f, 0.5f, 0.25f, 1.0f);
    const std::vector<uint8_t> bufferCode = ConstantBufferPixelProgram();
    ID3D11VertexShader* vertex = nullptr;
    ID3D11PixelShader* color = nullptr;
    ID3D11PixelShader* fromBuffer = nullptr;
    device->CreateVertexShader(vertexCode.data(), vertexCode.size(), nullptr, &vertex);
    device->CreatePixelShader(colorCode.data(), colorCode.size(), nullptr, &color);
    device->CreatePixelShader(bufferCode.data(), bufferCode.size(), nullptr, &fromBuffer);
    ASSERT_TRUE(vertex != nullptr && color != nullptr && fromBuffer != nullptr);
    // What is no shader container is refused.
    const uint8_t notCode[32] = {'D', 'X', 'B', 'X'};
    ID3D11PixelShader* refused = nullptr;
    // The HRESULT goes through an unsigned type, so it is reported as a positive number; the
    // parent formats its expected value the same way.
    ReportGLChildValue("notContainer", static_cast<long long>(static_cast<uint32_t>(
                                           device->CreatePixelShader(notCode, sizeof(notCode), nullptr, &refused))));

    ID3D11InputLayout* layout = nullptr;
    ID3D11Buffer* vertices = nullptr;
    MakeTriangle(device, vertexCode, &layout, &vertices);
    // A constant buffer of one vector (its views cover 256 bytes).
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // The buffer holds exactly one vector, the size that the pixel program declares.
    const D3D11_SUBRESOURCE_DATA greenData = {green, 0, 0};
    const D3D11_BUFFER_DESC constantDesc = {16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    ID3D11Buffer* constants = nullptr;
    device->CreateBuffer(&constantDesc, &greenData, &constants);
    ASSERT_TRUE(layout != nullptr && vertices != nullptr && constants != nullptr);

    // Opaque black reads back as ff000000, which differs from the 00000000 that a read of an empty
    // slot gives.
    const FLOAT black[4] = {0, 0, 0, 1};
    context->ClearRenderTargetView(view, black);
    // Three floats per vertex.
    const UINT stride = 12;
    const UINT offset = 0;
    context->IASetInputLayout(layout);
    context->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    context->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vertex, nullptr, 0);
    context->PSSetShader(color, nullptr, 0);
    context->OMSetRenderTargets(1, &view, nullptr);
    // Without a viewport nothing is drawn.
    context->Draw(3, 0);
    // The clear colour must still be there: with no viewport set, the draw has no area to cover.
    ReportGLChildValue("noViewport", texels.Row({0}));
    const D3D11_VIEWPORT viewport = {0, 0, kSize, kSize, 0, 1};
    context->RSSetViewports(1, &viewport);
    context->Draw(3, 0);
    // Both edges are read, which shows that the triangle fills the row. 0.5 becomes 0x80 and 0.25
    // becomes 0x40, so the colour is ff4080ff.
    ReportGLChildValue("constantColor", texels.Row({0, 15}));

    // The colour of a constant buffer in slot 1, then of its update.
    context->PSSetShader(fromBuffer, nullptr, 0);
    // Slot 1 is the one the program declares.
    context->PSSetConstantBuffers(1, 1, &constants);
    context->Draw(3, 0);
    ReportGLChildValue("constantBuffer", texels.Row({0}));
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // The binding is left alone; the same buffer must show its new contents in the next draw.
    context->UpdateSubresource(constants, 0, nullptr, blue, 0, 0);
    context->Draw(3, 0);
    ReportGLChildValue("updatedBuffer", texels.Row({0}));
    // The cast relies on the context being the layer's own.
    auto* pipeline = static_cast<D3D11PipelineContextBase*>(context);
    // Read at this point on purpose: up to here two pixel shaders were drawn with the same
    // remaining state. The states made further down would raise the count.
    ReportGLChildValue("pipelines", static_cast<long long>(pipeline->GetPipelineStateCount()));

    // A dynamic constant buffer written again between two draws of one
    // recording: each draw reads what was written before it.
    const D3D11_BUFFER_DESC dynamicDesc = {
        16, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    ID3D11Buffer* dynamic = nullptr;
    // Created empty; each half below writes it before drawing.
    device->CreateBuffer(&dynamicDesc, nullptr, &dynamic);
    ASSERT_NE(dynamic, nullptr);
    context->PSSetConstantBuffers(1, 1, &dynamic);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Red for the left half, green for the right.
    const float* halves[2] = {red, green};
    // No read-back happens inside the loop, so both draws are still pending when the second write
    // is made. If the two writes shared storage, both halves would come out green.
    for (int half = 0; half < 2; ++half)
    {
        // Half 0 starts at column 0 and half 1 at 1 * 16 / 2 = 8; both are 8 columns wide.
        const D3D11_VIEWPORT part = {float(half * kSize / 2), 0, kSize / 2, kSize, 0, 1};
        context->RSSetViewports(1, &part);
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        // Discarding gives the buffer fresh contents, while the draw recorded before keeps the old
        // ones.
        ASSERT_EQ(context->Map(dynamic, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
        memcpy(mapped.pData, halves[half], 16);
        context->Unmap(dynamic, 0);
        context->Draw(3, 0);
    }
    ReportGLChildValue("renamedBuffer", texels.Row({0, 15}));
    // The full viewport, the blue buffer and one more draw make the whole target blue, the known
    // base that the blending below adds to.
    context->RSSetViewports(1, &viewport);
    context->PSSetConstantBuffers(1, 1, &constants);
    context->Draw(3, 0);
    dynamic->Release();

    // The scissor test of a rasterizer state keeps the left half; additive
    // blending adds the colour to what is there.
    D3D11_RASTERIZER_DESC rasterizerDesc = DefaultD3D11RasterizerDesc();
    // Culling is turned off in this state, so the winding of the triangle does not matter from
    // here on.
    rasterizerDesc.CullMode = D3D11_CULL_NONE;
    rasterizerDesc.ScissorEnable = TRUE;
    ID3D11RasterizerState* rasterizer = nullptr;
    device->CreateRasterizerState(&rasterizerDesc, &rasterizer);
    D3D11_BLEND_DESC blendDesc = DefaultD3D11BlendDesc();
    blendDesc.RenderTarget[0].BlendEnable = TRUE;
    // Keeping the destination with a factor of one turns blending into an addition.
    blendDesc.RenderTarget[0].DestBlend = D3D12_BLEND_ONE;
    ID3D11BlendState* blend = nullptr;
    device->CreateBlendState(&blendDesc, &blend);
    ASSERT_TRUE(rasterizer != nullptr && blend != nullptr);
    // Columns 0 to 7; the right and bottom edges of the rectangle are exclusive.
    const D3D11_RECT left = {0, 0, kSize / 2, kSize};
    context->RSSetState(rasterizer);
    context->RSSetScissorRects(1, &left);
    context->OMSetBlendState(blend, nullptr, D3D11_DEFAULT_SAMPLE_MASK);
    // Green added to blue gives ffffff00 at column 0. Column 15 lies outside the scissor rectangle
    // and stays ffff0000.
    context->UpdateSubresource(constants, 0, nullptr, green, 0, 0);
    context->Draw(3, 0);
    ReportGLChildValue("scissoredBlend", texels.Row({0, 15}));
    // A patch list without a hull shader draws nothing, nor triangles with one.
    context->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST);
    context->Draw(3, 0);
    ReportGLChildValue("patches", texels.Row({0}));
    ID3D11HullShader* hull = nullptr;
    // The vertex program's container is enough to have a hull shader object; the draw with it is
    // refused, so its code does not run.
    device->CreateHullShader(vertexCode.data(), vertexCode.size(), nullptr, &hull);
    ASSERT_NE(hull, nullptr);
    context->HSSetShader(hull, nullptr, 0);
    context->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // The count is taken just before the draw, so the difference reports pipeline states made by
    // that draw alone; 0 is expected.
    const size_t before = pipeline->GetPipelineStateCount();
    context->Draw(3, 0);
    ReportGLChildValue("hullTriangles", texels.Row({0}) + std::to_string(pipeline->GetPipelineStateCount() - before));
    // The hull shader is unbound before its last reference here is released.
    context->HSSetShader(nullptr, nullptr, 0);
    hull->Release();

    // The bindings hold references until ClearState lets them go (the
    // device's last release follows).
    for (IUnknown* object : std::initializer_list<IUnknown*>{vertex, color, fromBuffer, layout, vertices, constants,
                                                             rasterizer, blend, view, texels.target, texels.staging})
        object->Release();
}
// The views of the resource side under the pipeline: a depth-stencil view
// that the depth test reads (kept across the submission of a read-back) and
// a shader-resource view a pixel program loads from.
void ViewScenario(ID3D11Device* device, ID3D11DeviceContext* context)
{
    Texels texels = {context};
    ID3D11RenderTargetView* view = nullptr;
    ASSERT_TRUE(MakeTarget(device, texels, &view));
    // The depth texture has the size and sample count of the colour target, as textures bound
    // together must.
    const D3D11_TEXTURE2D_DESC depthTextureDesc = {
        kSize, kSize, 1, 1, DXGI_FORMAT_D32_FLOAT, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_DEPTH_STENCIL, 0, 0};
    ID3D11Texture2D* depth = nullptr;
    device->CreateTexture2D(&depthTextureDesc, nullptr, &depth);
    // A single texel with four different bytes, so a swapped channel would show in the result.
    const uint32_t texel = 0xff336699u;
    const D3D11_SUBRESOURCE_DATA texelData = {&texel, 4, 4};
    D3D11_TEXTURE2D_DESC sourceDesc = {
        1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
    ID3D11Texture2D* source = nullptr;
    device->CreateTexture2D(&sourceDesc, &texelData, &source);
    ASSERT_TRUE(depth != nullptr && source != nullptr);
    ID3D11DepthStencilView* depthView = nullptr;
    ID3D11ShaderResourceView* sourceView = nullptr;
    // Without a description the view covers the whole texture in the texture's own format.
    device->CreateDepthStencilView(depth, nullptr, &depthView);
    device->CreateShaderResourceView(source, nullptr, &sourceView);
    ASSERT_TRUE(depthView != nullptr && sourceView != nullptr);

    const std::vector<uint8_t> vertexCode = WritePassThroughVertexProgram();
    const std::vector<uint8_t> colorCode = WriteConstantColorPixelProgram(1.0f, 0.5f, 0.25f, 1.0f);
    const std::vector<uint8_t> texelCode = TexelPixelProgram();
    ID3D11VertexShader* vertex = nullptr;
    ID3D11PixelShader* color = nullptr;
    ID3D11PixelShader* fromTexture = nullptr;
    device->CreateVertexShader(vertexCode.data(), vertexCode.size(), nullptr, &vertex);
    device->CreatePixelShader(colorCode.data(), colorCode.size(), nullptr, &color);
    device->CreatePixelShader(texelCode.data(), texelCode.size(), nullptr, &fromTexture);
    ID3D11InputLayout* layout = nullptr;
    ID3D11Buffer* vertices = nullptr;
    MakeTriangle(device, vertexCode, &layout, &vertices);
    D3D11_RASTERIZER_DESC rasterizerDesc = DefaultD3D11RasterizerDesc();
    rasterizerDesc.CullMode = D3D11_CULL_NONE;
    ID3D11RasterizerState* rasterizer = nullptr;
    device->CreateRasterizerState(&rasterizerDesc, &rasterizer);
    // The default state has the depth test on, writes depth and passes what is nearer.
    const D3D11_DEPTH_STENCIL_DESC depthDesc = DefaultD3D11DepthStencilDesc();
    ID3D11DepthStencilState* depthState = nullptr;
    device->CreateDepthStencilState(&depthDesc, &depthState);
    ASSERT_TRUE(vertex != nullptr && color != nullptr && fromTexture != nullptr && layout != nullptr &&
                vertices != nullptr && rasterizer != nullptr && depthState != nullptr);

    const UINT stride = 12;
    const UINT offset = 0;
    const D3D11_VIEWPORT viewport = {0, 0, kSize, kSize, 0, 1};
    context->IASetInputLayout(layout);
    context->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    context->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vertex, nullptr, 0);
    context->PSSetShader(color, nullptr, 0);
    context->RSSetState(rasterizer);
    context->RSSetViewports(1, &viewport);
    context->OMSetDepthStencilState(depthState, 0);
    // The depth view is bound together with the colour target; without it there would be nothing
    // to test against.
    context->OMSetRenderTargets(1, &view, depthView);
    const FLOAT black[4] = {0, 0, 0, 1};
    // Depth cleared nearer than the triangle: the less test rejects it, also
    // in a draw recorded after the read-back's submission; cleared farther,
    // it draws.
    context->ClearRenderTargetView(view, black);
    // The triangle lies at depth 0.5, and 0.5 is not less than 0.25, so it is rejected.
    context->ClearDepthStencilView(depthView, D3D11_CLEAR_DEPTH, 0.25f, 0);
    context->Draw(3, 0);
    // Reading the row submits the recording. The draw after it belongs to a new one, in which the
    // depth view must still be bound and still hold 0.25.
    std::string depthRows = texels.Row({0});
    context->Draw(3, 0);
    depthRows += texels.Row({0});
    // Now 0.5 is less than 1.0 and the triangle is drawn, so the three words read black, black and
    // ff4080ff.
    context->ClearDepthStencilView(depthView, D3D11_CLEAR_DEPTH, 1.0f, 0);
    context->Draw(3, 0);
    ReportGLChildValue("depth", depthRows + texels.Row({0}));

    // The texel of a bound shader-resource view; an empty slot reads zero.
    context->OMSetRenderTargets(1, &view, nullptr);
    context->PSSetShader(fromTexture, nullptr, 0);
    // Slot 0 is the one the program loads from; its texel must arrive unchanged as ff336699.
    context->PSSetShaderResources(0, 1, &sourceView);
    context->Draw(3, 0);
    std::string texelRows = texels.Row({0});
    ID3D11ShaderResourceView* none = nullptr;
    // An array holding a null view empties the slot. The load then gives zero in all four
    // channels, including alpha.
    context->PSSetShaderResources(0, 1, &none);
    context->Draw(3, 0);
    ReportGLChildValue("texel", texelRows + texels.Row({0}));

    // A texture a draw both writes and reads (a game's feedback loop): the
    // read is a null view, so the draw writes zero, with the texture left in
    // its write state under the validation layer; once it is no target, the
    // next draw reads what the first one wrote.
    D3D11_TEXTURE2D_DESC loopDesc = {kSize,
                                     kSize,
                                     1,
                                     1,
                                     DXGI_FORMAT_R8G8B8A8_UNORM,
                                     {1, 0},
                                     D3D11_USAGE_DEFAULT,
                                     D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE,
                                     0,
                                     0};
    // Made with both bind flags, so one texture can have a target view and a shader view at the
    // same time.
    ID3D11Texture2D* loop = nullptr;
    device->CreateTexture2D(&loopDesc, nullptr, &loop);
    ASSERT_NE(loop, nullptr);
    ID3D11RenderTargetView* loopTarget = nullptr;
    ID3D11ShaderResourceView* loopSource = nullptr;
    device->CreateRenderTargetView(loop, nullptr, &loopTarget);
    device->CreateShaderResourceView(loop, nullptr, &loopSource);
    ASSERT_TRUE(loopTarget != nullptr && loopSource != nullptr);
    const FLOAT orange[4] = {1, 0.5f, 0, 1};
    // The texture is filled with orange first. If the draw that also writes it could read it,
    // orange would come through instead of zero.
    context->ClearRenderTargetView(loopTarget, orange);
    // From here to the next change of target, the same texture is bound for writing and for
    // reading.
    context->OMSetRenderTargets(1, &loopTarget, nullptr);
    context->PSSetShaderResources(0, 1, &loopSource);
    context->Draw(3, 0);
    // The loop texture is no longer a target, but its shader view is still bound in slot 0, so the
    // next draw reads it normally.
    context->OMSetRenderTargets(1, &view, nullptr);
    // Opaque black underneath makes the expected 00000000 distinguishable from a draw that did not
    // happen.
    context->ClearRenderTargetView(view, black);
    context->Draw(3, 0);
    ReportGLChildValue("feedback", texels.Row({0}));
    // The shader view is still bound at this point; the context holds its own reference until slot
    // 0 is given another view below.
    loopTarget->Release();
    loopSource->Release();
    loop->Release();

    // A shadow map's comparing sampler left in the slot of a program that
    // samples plainly, over a bound and over an empty view: the draws take
    // a plain sampler (lavapipe's compiler fails on the mix).
    const std::vector<uint8_t> samplingCode = SamplingPixelProgram();
    ID3D11PixelShader* sampling = nullptr;
    device->CreatePixelShader(samplingCode.data(), samplingCode.size(), nullptr, &sampling);
    D3D11_SAMPLER_DESC comparingDesc = {};
    // A comparing filter, which belongs to comparison sampling, while the program above uses a
    // plain sample instruction.
    comparingDesc.Filter = D3D12_FILTER_COMPARISON_MIN_MAG_MIP_POINT;
    comparingDesc.AddressU = comparingDesc.AddressV = comparingDesc.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
    comparingDesc.ComparisonFunc = D3D12_COMPARISON_FUNC_LESS_EQUAL;
    comparingDesc.MaxLOD = D3D12_FLOAT32_MAX;
    ID3D11SamplerState* comparing = nullptr;
    device->CreateSamplerState(&comparingDesc, &comparing);
    ASSERT_TRUE(sampling != nullptr && comparing != nullptr);
    context->PSSetShader(sampling, nullptr, 0);
    context->PSSetSamplers(0, 1, &comparing);
    // The one-texel source again: whatever plain sampler is put in place, the result has to be
    // ff336699.
    context->PSSetShaderResources(0, 1, &sourceView);
    context->Draw(3, 0);
    std::string sampledRows = texels.Row({0});
    // The same sampler over an empty slot; the sample gives zero.
    context->PSSetShaderResources(0, 1, &none);
    context->Draw(3, 0);
    ReportGLChildValue("comparingSampler", sampledRows + texels.Row({0}));
    sampling->Release();
    comparing->Release();

    // The bindings are dropped first, so that the releases below are the last ones and the device
    // can be destroyed completely.
    context->ClearState();
    for (IUnknown* object :
         std::initializer_list<IUnknown*>{vertex, color, fromTexture, layout, vertices, rasterizer, depthState, view,
                                          depthView, sourceView, texels.target, texels.staging, depth, source})
        object->Release();
}

// A pixel program writing the first vector of constant buffer 8 (a slot of
// the stage's constant table, past its root descriptors).
std::vector<uint8_t> TableConstantPixelProgram()
{
    // The same program as for slot 1 except for the slot, which changes the way its buffer reaches
    // the shader.
    return OneInstructionPixelProgram([](DXBCTokenWriter& w) { w.DeclareConstantBuffer(8, 1); }, DXBCOpcode::Mov,
                                      {DXBCOutput(0), DXBCConstant(8, 0)});
}

// Draws into column x of the target only.
void DrawColumn(ID3D11DeviceContext* context, UINT x)
{
    // Replaces the viewport and leaves it so: a later draw that sets none of its own goes into
    // column x again.
    const D3D11_VIEWPORT viewport = {float(x), 0, 1, kSize, 0, 1};
    context->RSSetViewports(1, &viewport);
    context->Draw(3, 0);
}

// The stages' tables follow what is bound between draws of one command
// list: a view changed, bound again unchanged and changed back; a dynamic
// constant buffer of the table renamed at each write; and, after enough
// changing draws to wrap the descriptor rings, the tables kept from before.
void TableScenario(ID3D11Device* device, ID3D11DeviceContext* context)
{
    Texels texels = {context};
    ID3D11RenderTargetView* target = nullptr;
    ASSERT_TRUE(MakeTarget(device, texels, &target));
    ID3D11ShaderResourceView* colours[2] = {};
    ID3D11Texture2D* textures[2] = {};
    // Opaque red and opaque green, one per texture.
    const uint32_t texels2[2] = {0xff0000ffu, 0xff00ff00u};
    for (int i = 0; i < 2; ++i)
    {
        const D3D11_SUBRESOURCE_DATA data = {&texels2[i], 4, 4};
        const D3D11_TEXTURE2D_DESC desc = {
            1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
        device->CreateTexture2D(&desc, &data, &textures[i]);
        // Checked inside the loop because the view is created from the texture on the next line.
        ASSERT_NE(textures[i], nullptr);
        device->CreateShaderResourceView(textures[i], nullptr, &colours[i]);
        ASSERT_NE(colours[i], nullptr);
    }
    const std::vector<uint8_t> vertexCode = WritePassThroughVertexProgram();
    const std::vector<uint8_t> texelCode = TexelPixelProgram();
    const std::vector<uint8_t> tableCode = TableConstantPixelProgram();
    ID3D11VertexShader* vertex = nullptr;
    ID3D11PixelShader* fromTexture = nullptr;
    ID3D11PixelShader* fromTable = nullptr;
    device->CreateVertexShader(vertexCode.data(), vertexCode.size(), nullptr, &vertex);
    device->CreatePixelShader(texelCode.data(), texelCode.size(), nullptr, &fromTexture);
    device->CreatePixelShader(tableCode.data(), tableCode.size(), nullptr, &fromTable);
    ID3D11InputLayout* layout = nullptr;
    ID3D11Buffer* vertices = nullptr;
    MakeTriangle(device, vertexCode, &layout, &vertices);
    const D3D11_BUFFER_DESC constantDesc = {
        16, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    ID3D11Buffer* constants = nullptr;
    device->CreateBuffer(&constantDesc, nullptr, &constants);
    ASSERT_TRUE(vertex != nullptr && fromTexture != nullptr && fromTable != nullptr && layout != nullptr &&
                vertices != nullptr && constants != nullptr);
    // Each call discards the old contents, so draws recorded before it keep the colour they were
    // given. The assertion inside returns from the lambda, not from the scenario.
    auto write = [&](float r, float g, float b)
    {
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        ASSERT_EQ(context->Map(constants, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), S_OK);
        const float value[4] = {r, g, b, 1};
        memcpy(mapped.pData, value, sizeof(value));
        context->Unmap(constants, 0);
    };

    const UINT stride = 12;
    const UINT offset = 0;
    context->IASetInputLayout(layout);
    context->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    context->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vertex, nullptr, 0);
    context->OMSetRenderTargets(1, &target, nullptr);
    const FLOAT black[4] = {0, 0, 0, 1};
    context->ClearRenderTargetView(target, black);

    context->PSSetShader(fromTexture, nullptr, 0);
    // Red, green, green, red: a change, the same view bound again, and a change back to a view
    // used before.
    const int order[4] = {0, 1, 1, 0};
    for (UINT x = 0; x < 4; ++x)
    {
        context->PSSetShaderResources(0, 1, &colours[order[x]]);
        DrawColumn(context, x);
    }
    context->PSSetShader(fromTable, nullptr, 0);
    // Bound once for both draws below; the contents change between them, not the binding.
    context->PSSetConstantBuffers(8, 1, &constants);
    // Blue for column 4, then white for column 5, with no read-back between. If the table kept the
    // old address, column 5 would be blue too.
    write(0, 0, 1);
    DrawColumn(context, 4);
    write(1, 1, 1);
    DrawColumn(context, 5);
    // One read for all six columns keeps their draws in a single command list.
    ReportGLChildValue("changes", texels.Row({0, 1, 2, 3, 4, 5}));

    // Every draw writes a view table: the rings wrap several times.
    context->PSSetShader(fromTexture, nullptr, 0);
    // The view alternates, so no draw can keep the table of the one before. The last index, 5999,
    // is odd, so column 6 must end green.
    for (int i = 0; i < 6000; ++i)
    {
        context->PSSetShaderResources(0, 1, &colours[i % 2]);
        DrawColumn(context, 6);
    }
    // The constant buffer was last written for column 5 and is not touched again. Its table dates
    // from before the wraps, so white in column 7 shows that its contents were kept or written
    // anew.
    context->PSSetShader(fromTable, nullptr, 0);
    DrawColumn(context, 7);
    ReportGLChildValue("wrapped", texels.Row({6, 7}));

    context->ClearState();
    for (IUnknown* object : std::initializer_list<IUnknown*>{vertex, fromTexture, fromTable, layout, vertices,
                                                             constants, target, colours[0], colours[1], textures[0],
                                                             textures[1], texels.target, texels.staging})
        object->Release();
}

// A compute program of no bindings that does nothing.
std::vector<uint8_t> EmptyKernel()
{
    DXBCTokenWriter w(DXBCProgramType::Compute);
    // No resources are declared, so this kernel's root signature has nothing in common with that
    // of the draws.
    w.DeclareGlobalFlags(0);
    w.DeclareThreadGroup(1, 1, 1);
    w.Instruction(DXBCOpcode::Ret, {});
    DXBCProgramParts parts;
    parts.tokens = &w.Finish();
    return WriteDXBCProgram(parts);
}

// Each pipeline's root signature holds what its shaders declare: draws
// switching between shaders of a root constant buffer, a view and a table
// constant buffer, and back, each read what is bound; a shader declaring a
// view past its stage's slots draws nothing; after a dispatch (its own
// pipeline and root signature) the same draw state is applied again.
void LayoutScenario(ID3D11Device* device, ID3D11DeviceContext* context)
{
    Texels texels = {context};
    ID3D11RenderTargetView* target = nullptr;
    ASSERT_TRUE(MakeTarget(device, texels, &target));
    // Every source has its own colour, so the column tells which one a program read: red the
    // texture, green the buffer in slot 1, blue the buffer in slot 8.
    const uint32_t red = 0xff0000ffu;
    const D3D11_SUBRESOURCE_DATA texelData = {&red, 4, 4};
    const D3D11_TEXTURE2D_DESC textureDesc = {
        1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
    ID3D11Texture2D* texture = nullptr;
    device->CreateTexture2D(&textureDesc, &texelData, &texture);
    ASSERT_NE(texture, nullptr);
    ID3D11ShaderResourceView* textureView = nullptr;
    device->CreateShaderResourceView(texture, nullptr, &textureView);
    const float green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    ID3D11Buffer* buffers[2] = {};
    const float* values[2] = {green, blue};
    // The buffers are checked together with the other objects further down, before they are bound.
    for (int i = 0; i < 2; ++i)
    {
        const D3D11_SUBRESOURCE_DATA data = {values[i], 0, 0};
        const D3D11_BUFFER_DESC desc = {16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
        device->CreateBuffer(&desc, &data, &buffers[i]);
    }
    const std::vector<uint8_t> vertexCode = WritePassThroughVertexProgram();
    // The fourth program declares a texture in slot 40 but writes plain white. Its result does not
    // depend on the texture, so a draw that was carried out would be plainly visible.
    const std::vector<uint8_t> codes[4] = {
        ConstantBufferPixelProgram(), TexelPixelProgram(), TableConstantPixelProgram(),
        OneInstructionPixelProgram([](DXBCTokenWriter& w) { w.DeclareResource(40, DXBCResourceDimension::Texture2D); },
                                   DXBCOpcode::Mov, {DXBCOutput(0), DXBCImmediate(1.0f, 1.0f, 1.0f, 1.0f)})};
    ID3D11VertexShader* vertex = nullptr;
    device->CreateVertexShader(vertexCode.data(), vertexCode.size(), nullptr, &vertex);
    ID3D11PixelShader* pixels[4] = {};
    for (int i = 0; i < 4; ++i)
        device->CreatePixelShader(codes[i].data(), codes[i].size(), nullptr, &pixels[i]);
    const std::vector<uint8_t> kernelCode = EmptyKernel();
    ID3D11ComputeShader* kernel = nullptr;
    device->CreateComputeShader(kernelCode.data(), kernelCode.size(), nullptr, &kernel);
    ID3D11InputLayout* layout = nullptr;
    ID3D11Buffer* vertices = nullptr;
    MakeTriangle(device, vertexCode, &layout, &vertices);
    ASSERT_TRUE(textureView != nullptr && buffers[0] != nullptr && buffers[1] != nullptr && vertex != nullptr &&
                pixels[0] != nullptr && pixels[1] != nullptr && pixels[2] != nullptr && pixels[3] != nullptr &&
                kernel != nullptr && layout != nullptr && vertices != nullptr);

    const UINT stride = 12;
    const UINT offset = 0;
    context->IASetInputLayout(layout);
    context->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    context->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vertex, nullptr, 0);
    context->OMSetRenderTargets(1, &target, nullptr);
    const FLOAT black[4] = {0, 0, 0, 1};
    context->ClearRenderTargetView(target, black);
    // All three bindings are made once, before the loop. Changing the shader alone must be enough
    // for each draw to find its own.
    context->PSSetConstantBuffers(1, 1, &buffers[0]);
    context->PSSetShaderResources(0, 1, &textureView);
    context->PSSetConstantBuffers(8, 1, &buffers[1]);
    // Expected per column: green, red, blue, green again, and the black of the clear for the
    // program that cannot be drawn.
    const int order[5] = {0, 1, 2, 0, 3};
    for (UINT x = 0; x < 5; ++x)
    {
        context->PSSetShader(pixels[order[x]], nullptr, 0);
        DrawColumn(context, x);
    }
    // The draw state of the draw before the dispatch, its buffer's contents
    // changed in place.
    context->PSSetShader(pixels[0], nullptr, 0);
    // Column 5 is drawn green first, which puts this state in place just before the dispatch.
    DrawColumn(context, 5);
    // The dispatch brings in a compute pipeline between two draws that are otherwise alike.
    context->CSSetShader(kernel, nullptr, 0);
    context->Dispatch(1, 1, 1);
    const float white[4] = {1, 1, 1, 1};
    // Slot 1 still holds this buffer; just its contents turn from green to white.
    context->UpdateSubresource(buffers[0], 0, nullptr, white, 0, 0);
    // No state is set between the dispatch and this draw, not even the viewport, which is still
    // that of column 5. White there shows that the draw state was applied again and the new
    // contents were read.
    context->Draw(3, 0);
    ReportGLChildValue("switches", texels.Row({0, 1, 2, 3, 4, 5}));

    context->ClearState();
    for (IUnknown* object : std::initializer_list<IUnknown*>{vertex, pixels[0], pixels[1], pixels[2], pixels[3], kernel,
                                                             layout, vertices, buffers[0], buffers[1], textureView,
                                                             texture, target, texels.target, texels.staging})
        object->Release();
}

// Draws whose arguments a buffer holds, each beside the direct draw of the
// same numbers. The vertex buffer holds two triangles: vertices 0 to 2 cover
// the left half of row 0, vertices 3 to 5 its right half.
void IndirectScenario(ID3D11Device* device, ID3D11DeviceContext* context)
{
    Texels texels = {context};
    ID3D11RenderTargetView* view = nullptr;
    ASSERT_TRUE(MakeTarget(device, texels, &view));
    const std::vector<uint8_t> vertexCode = WritePassThroughVertexProgram();
    const std::vector<uint8_t> colorCode = WriteConstantColorPixelProgram(1.0f, 0.5f, 0.25f, 1.0f);
    ID3D11VertexShader* vertex = nullptr;
    ID3D11PixelShader* color = nullptr;
    device->CreateVertexShader(vertexCode.data(), vertexCode.size(), nullptr, &vertex);
    device->CreatePixelShader(colorCode.data(), colorCode.size(), nullptr, &color);
    const D3D11_INPUT_ELEMENT_DESC element = {
        "POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0};
    ID3D11InputLayout* layout = nullptr;
    device->CreateInputLayout(&element, 1, vertexCode.data(), vertexCode.size(), &layout);
    // Row 0 lies near y = 1. There the slanted edge of the first triangle, from (-1, 3) to (1,
    // -1), passes x = 0, as does that of the second, from (-1, -1) to (1, 3). So each fills one
    // half of the row.
    const float corners[18] = {-1, -1, 0.5f, -1, 3, 0.5f, 1, -1, 0.5f, -1, -1, 0.5f, 1, 3, 0.5f, 1, -1, 0.5f};
    const D3D11_SUBRESOURCE_DATA cornerData = {corners, 0, 0};
    const D3D11_BUFFER_DESC vertexDesc = {sizeof(corners), D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    ID3D11Buffer* vertices = nullptr;
    device->CreateBuffer(&vertexDesc, &cornerData, &vertices);
    // Each index equals its position, so a first index of 3 and a base vertex of 3 both select the
    // second triangle.
    const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
    const D3D11_SUBRESOURCE_DATA indexData = {indices, 0, 0};
    const D3D11_BUFFER_DESC indexDesc = {sizeof(indices), D3D11_USAGE_DEFAULT, D3D11_BIND_INDEX_BUFFER, 0, 0, 0};
    ID3D11Buffer* index = nullptr;
    device->CreateBuffer(&indexDesc, &indexData, &index);
    // Draw arguments at 0, indexed ones at 16.
    const D3D11_BUFFER_DESC argumentDesc = {
        36, D3D11_USAGE_DEFAULT, D3D11_BIND_UNORDERED_ACCESS, 0, D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS, 0};
    // Four words of draw arguments and five of indexed ones make the 36 bytes.
    ID3D11Buffer* arguments = nullptr;
    device->CreateBuffer(&argumentDesc, nullptr, &arguments);
    ASSERT_TRUE(vertex != nullptr && color != nullptr && layout != nullptr && vertices != nullptr && index != nullptr &&
                arguments != nullptr);

    const UINT stride = 12;
    const UINT offset = 0;
    context->IASetInputLayout(layout);
    context->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    // The indices are 16 bits wide, matching the array above.
    context->IASetIndexBuffer(index, DXGI_FORMAT_R16_UINT, 0);
    context->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vertex, nullptr, 0);
    context->PSSetShader(color, nullptr, 0);
    context->OMSetRenderTargets(1, &view, nullptr);
    const D3D11_VIEWPORT viewport = {0, 0, kSize, kSize, 0, 1};
    context->RSSetViewports(1, &viewport);
    const FLOAT black[4] = {0, 0, 0, 1};
    // Each case: the arguments written, then the draws of one recording.
    struct Case
    {
        // Also the name under which the row is reported to the parent.
        const char* name;
        // Covers the whole 36-byte buffer; words that a case does not list are zero.
        uint32_t words[9];
        // A plain function pointer, so the lambdas below cannot capture anything; they get the
        // context and the argument buffer passed in.
        void (*draw)(ID3D11DeviceContext*, ID3D11Buffer*);
    };
    // The direct cases draw vertices 3 to 5, the right half. The indirect ones reach the same
    // vertices by first vertex (3, 1, 3, 0), by base vertex (3, 1, 0, 3, 0) or by first index (3,
    // 1, 3, 0, 0); the two indexed lists start at word 4, which is byte 16.
    const Case cases[] = {
        {"direct", {}, [](ID3D11DeviceContext* c, ID3D11Buffer*) { c->Draw(3, 3); }},
        {"indirect", {3, 1, 3, 0}, [](ID3D11DeviceContext* c, ID3D11Buffer* a) { c->DrawInstancedIndirect(a, 0); }},
        {"noInstances", {3, 0, 0, 0}, [](ID3D11DeviceContext* c, ID3D11Buffer* a) { c->DrawInstancedIndirect(a, 0); }},
        {"directIndexed", {}, [](ID3D11DeviceContext* c, ID3D11Buffer*) { c->DrawIndexed(3, 0, 3); }},
        {"indexed",
         {0, 0, 0, 0, 3, 1, 0, 3, 0},
         [](ID3D11DeviceContext* c, ID3D11Buffer* a) { c->DrawIndexedInstancedIndirect(a, 16); }},
        {"firstIndex",
         {0, 0, 0, 0, 3, 1, 3, 0, 0},
         [](ID3D11DeviceContext* c, ID3D11Buffer* a) { c->DrawIndexedInstancedIndirect(a, 16); }},
        // Misaligned, past the end, no buffer, a buffer of no arguments.
        {"refused",
         {3, 1, 0, 0, 3, 1, 0, 0, 0},
         [](ID3D11DeviceContext* c, ID3D11Buffer* a)
         {
             // Offset 2 is not a multiple of 4. The words in the buffer are valid arguments, so
             // refusal has to come from the offsets and not from empty draws.
             c->DrawInstancedIndirect(a, 2);
             // 24 + 16 = 40 bytes, past the 36 of the buffer.
             c->DrawInstancedIndirect(a, 24);
             // Five words from byte 20 also end at 40.
             c->DrawIndexedInstancedIndirect(a, 20);
             c->DrawInstancedIndirect(nullptr, 0);
         }},
    };
    for (const Case& one : cases)
    {
        // Each case starts from black, so a half that was not drawn reads ff000000.
        context->ClearRenderTargetView(view, black);
        context->UpdateSubresource(arguments, 0, nullptr, one.words, 0, 0);
        one.draw(context, arguments);
        ReportGLChildValue(one.name, texels.Row({0, 15}));
    }
    // Arguments rewritten between two draws of one recording: each draw
    // reads what was written before it.
    context->ClearRenderTargetView(view, black);
    // First vertex 0 fills the left half and first vertex 3 the right. Both draws are recorded
    // before the read-back, so if the second update reached the first draw, the left half would
    // stay black.
    for (uint32_t first : {0u, 3u})
    {
        // The whole 36-byte buffer is written (an update without a box copies all of it).
        const uint32_t words[9] = {3, 1, first, 0};
        context->UpdateSubresource(arguments, 0, nullptr, words, 0, 0);
        context->DrawInstancedIndirect(arguments, 0);
    }
    // Both edges have to be orange.
    ReportGLChildValue("rewritten", texels.Row({0, 15}));

    for (IUnknown* object : std::initializer_list<IUnknown*>{vertex, color, layout, vertices, index, arguments, view,
                                                             texels.target, texels.staging})
        object->Release();
}
} // namespace

TEST(D3D11LayerPipelineChild, DISABLED_Scenario)
{
    D3D11ChildLayerDevice child;
    ASSERT_NE(child.device, nullptr);
    DrawScenario(child.device, child.context);
}

TEST(D3D11LayerPipelineTest, DrawsWithShadersConstantBuffersAndStates)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    // The scenario runs in a child process, and the values it reported are compared here as text.
    const GLChildResult r = RunGLChildTest("D3D11LayerPipelineChild.DISABLED_Scenario", D3D12Environment("draw"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    // Unsigned, as the child reported it.
    EXPECT_EQ(r.Get("notContainer"), std::to_string(0x80070057u));
    EXPECT_EQ(r.Get("noViewport"), "ff000000 ");
    EXPECT_EQ(r.Get("constantColor"), "ff4080ff ff4080ff ");
    EXPECT_EQ(r.Get("constantBuffer"), "ff00ff00 ");
    EXPECT_EQ(r.Get("updatedBuffer"), "ffff0000 ");
    // Two pixel shaders, two pipeline states: the third draw found its own.
    EXPECT_EQ(r.Get("pipelines"), "2");
    // The left half keeps the red of the first write and the right half has the green of the
    // second.
    EXPECT_EQ(r.Get("renamedBuffer"), "ff0000ff ff00ff00 ");
    EXPECT_EQ(r.Get("scissoredBlend"), "ffffff00 ffff0000 ");
    EXPECT_EQ(r.Get("patches"), "ffffff00 ");
    EXPECT_EQ(r.Get("hullTriangles"), "ffffff00 0");
    // The last release of the device returned 0, so no binding or object still held it.
    EXPECT_EQ(r.Get("lastRelease"), "0");
}

TEST(D3D11LayerPipelineChild, DISABLED_Views)
{
    D3D11ChildLayerDevice child;
    ASSERT_NE(child.device, nullptr);
    ViewScenario(child.device, child.context);
}

TEST(D3D11LayerPipelineTest, DrawsThroughDepthAndShaderResourceViews)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11LayerPipelineChild.DISABLED_Views", D3D12Environment("views"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    // Rejected before and after the submission, then drawn once the depth was cleared to the far
    // end.
    EXPECT_EQ(r.Get("depth"), "ff000000 ff000000 ff4080ff ");
    // The loaded texel, then the zeros of the empty slot.
    EXPECT_EQ(r.Get("texel"), "ff336699 00000000 ");
    EXPECT_EQ(r.Get("feedback"), "00000000 ");
    EXPECT_EQ(r.Get("comparingSampler"), "ff336699 00000000 ");
    EXPECT_EQ(r.Get("lastRelease"), "0");
}

TEST(D3D11LayerPipelineChild, DISABLED_Tables)
{
    D3D11ChildLayerDevice child;
    ASSERT_NE(child.device, nullptr);
    TableScenario(child.device, child.context);
}

TEST(D3D11LayerPipelineTest, TablesFollowChangedBindingsAcrossRingWraps)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11LayerPipelineChild.DISABLED_Tables", D3D12Environment("tables"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    // Columns 0 to 3 follow the order red, green, green, red; 4 and 5 show the two contents of the
    // renamed buffer, blue and white.
    EXPECT_EQ(r.Get("changes"), "ff0000ff ff00ff00 ff00ff00 ff0000ff ffff0000 ffffffff ");
    // Green from the last of the alternating draws, and the white that the constant buffer has
    // held since column 5.
    EXPECT_EQ(r.Get("wrapped"), "ff00ff00 ffffffff ");
}

TEST(D3D11LayerPipelineChild, DISABLED_Layouts)
{
    D3D11ChildLayerDevice child;
    ASSERT_NE(child.device, nullptr);
    LayoutScenario(child.device, child.context);
}

TEST(D3D11LayerPipelineTest, RootSignaturesFollowTheSlotsTheShadersDeclare)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11LayerPipelineChild.DISABLED_Layouts", D3D12Environment("layouts"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    // Green, red, blue and green for the switched shaders, the black clear where the draw was
    // refused, and white for the draw after the dispatch.
    EXPECT_EQ(r.Get("switches"), "ff00ff00 ff0000ff ffff0000 ff00ff00 ff000000 ffffffff ");
}

TEST(D3D11LayerPipelineChild, DISABLED_Indirect)
{
    D3D11ChildLayerDevice child;
    ASSERT_NE(child.device, nullptr);
    IndirectScenario(child.device, child.context);
}

TEST(D3D11LayerPipelineTest, IndirectDrawsDrawWhatTheDirectDrawsOfTheirArgumentsDraw)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11LayerPipelineChild.DISABLED_Indirect", D3D12Environment("indirect"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    // This row is the reference: the direct draw covers the right half alone, and the indirect
    // cases below are compared with it.
    EXPECT_EQ(r.Get("direct"), "ff000000 ff4080ff ");
    EXPECT_EQ(r.Get("indirect"), r.Get("direct"));
    EXPECT_EQ(r.Get("noInstances"), "ff000000 ff000000 ");
    EXPECT_EQ(r.Get("directIndexed"), r.Get("direct"));
    EXPECT_EQ(r.Get("indexed"), r.Get("direct"));
    EXPECT_EQ(r.Get("firstIndex"), r.Get("direct"));
    // None of the refused calls drew, so both halves keep the clear colour.
    EXPECT_EQ(r.Get("refused"), "ff000000 ff000000 ");
    EXPECT_EQ(r.Get("rewritten"), "ff4080ff ff4080ff ");
    EXPECT_EQ(r.Get("lastRelease"), "0");
}
