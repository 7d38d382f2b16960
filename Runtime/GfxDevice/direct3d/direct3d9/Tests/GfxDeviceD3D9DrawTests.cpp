// The Direct3D 9 device's geometry path on lavapipe under the validation
// layer: buffers, a declaration from a channel layout, the world matrix sent
// before the draw, a texture bound to its sampler, and the dynamic buffers
// let go and made again across a reset.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/direct3d/Tests/D3DLayerValidation.h"
#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenWriter.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Buffers.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Module.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

namespace
{
// Position through the rows of c0-c3, the texture coordinate as it is.
std::vector<uint32_t> WorldVertexProgram()
{
    D3D9TokenWriter w(D3D9ProgramKind::Vertex);
    w.Declare(kD3D9UsagePosition, 0, D3D9Register(kD3D9Input, 0));
    w.Declare(kD3D9UsageTexCoord, 0, D3D9Register(kD3D9Input, 1));
    w.Declare(kD3D9UsagePosition, 0, D3D9Register(kD3D9Output, 0));
    w.Declare(kD3D9UsageTexCoord, 0, D3D9Register(kD3D9Output, 1));
    for (uint32_t row = 0; row < 4; ++row)
        w.Instruction(D3D9Opcode::Dp4, {D3D9Register(kD3D9Output, 0).Mask(1u << row), D3D9Register(kD3D9Input, 0),
                                        D3D9Register(kD3D9Const, row)});
    w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9Output, 1), D3D9Register(kD3D9Input, 1)});
    return w.Finish();
}

// The texel of s0 at the coordinate.
std::vector<uint32_t> TexturePixelProgram()
{
    D3D9TokenWriter w(D3D9ProgramKind::Pixel);
    w.Declare(kD3D9UsageTexCoord, 0, D3D9Register(kD3D9Input, 0));
    w.DeclareSampler(0);
    w.Instruction(D3D9Opcode::TexLd,
                  {D3D9Register(kD3D9Temp, 0), D3D9Register(kD3D9Input, 0), D3D9Register(kD3D9Sampler, 0)});
    w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9ColorOut, 0), D3D9Register(kD3D9Temp, 0)});
    return w.Finish();
}

// A quad over the left half of the target (x -1 to 0), position then
// texture coordinate, wound clockwise.
const float kQuad[4][5] = {{-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}, {0, 1, 0.5f, 1, 0}, {0, -1, 0.5f, 1, 1}};
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// Which of three columns (an eighth, the middle, seven eighths) of the
// main surface's middle row are green: "R" red, "G" green, "?" else.
std::string Columns(GfxDeviceD3D9& device)
{
    std::vector<uint8_t> row(640 * 4);
    if (!device.CaptureScreenshot(0, 240, 640, 1, row.data()))
        return "unread";
    std::string out;
    for (int x : {80, 320, 560})
    {
        const uint8_t* p = &row[size_t(x) * 4];
        out += p[0] > 200 && p[1] < 50 ? "R" : (p[1] > 200 && p[0] < 50 ? "G" : "?");
    }
    return out;
}

void RunDraws(GfxDeviceD3D9& device)
{
    IDirect3DDevice9* native = GetD3D9Device();
    native->SetRenderState(D3DRS_CULLMODE, 1);
    const std::vector<uint32_t> vertexCode = WorldVertexProgram(), pixelCode = TexturePixelProgram();
    GpuProgram* vertex = device.CreateGpuProgram(10, reinterpret_cast<const char*>(vertexCode.data()), nullptr);
    GpuProgram* pixel = device.CreateGpuProgram(12, reinterpret_cast<const char*>(pixelCode.data()), nullptr);
    GpuProgramParameters vertexParams, pixelParams;
    vertexParams.builtinMatrices.current[kPerDrawObjectToWorld].index = 0;
    vertexParams.builtinMatrices.current[kPerDrawObjectToWorld].rowCount = 4;
    const uint32_t noValues[2] = {0xFFFFu, 0};
    GpuProgram* programs[kShaderStageCount] = {nullptr, vertex, pixel};
    GpuProgramParameters* params[kShaderStageCount] = {nullptr, &vertexParams, &pixelParams};
    const uint8_t* values[kShaderStageCount] = {nullptr, reinterpret_cast<const uint8_t*>(noValues),
                                                reinterpret_cast<const uint8_t*>(noValues)};

    // A green 2 x 2 texture on sampler 0.
    const DeviceTextureId texture{7001};
    const uint8_t green[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    device.UploadTexture2D(texture, 2, green, sizeof(green), 2, 2, 4, 1, 0, 0, 0);
    device.SetTextureParams(texture, 2, 0, 1, 1, 1, false, 1, 0.0f);
    const GfxTextureBinding binding = {0, 0, texture};

    // Position (float 3) and texture coordinate 0 (float 2) in stream 0.
    uint8_t channels[8][4] = {};
    channels[0][3] = 3;
    channels[3][1] = 12;
    channels[3][3] = 2;
    VertexDeclaration* declaration =
        device.GetVertexDeclaration(*reinterpret_cast<const VertexChannelLayout*>(channels));
    ReportGLChildValue(
        "declarationKept",
        device.GetVertexDeclaration(*reinterpret_cast<const VertexChannelLayout*>(channels)) == declaration ? 1 : 0);
    GfxBufferDesc vertexDesc;
    vertexDesc.size = sizeof(kQuad);
    vertexDesc.target = 1;
    GfxBufferDesc indexDesc;
    indexDesc.size = sizeof(kQuadIndices);
    indexDesc.target = 2;
    GfxBuffer* vertices = device.CreateBuffer(vertexDesc, kQuad, 0);
    GfxBuffer* indices = device.CreateBuffer(indexDesc, kQuadIndices, 0);

    // The world moves the quad half the target right.
    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 3) = 0.5f;
    // A frame cleared red with the programs, the texture and the world set.
    auto begin = [&]
    {
        const ColorRGBA red = {1, 0, 0, 1};
        device.BeginFrame();
        device.Clear(7, &red, 1.0f, 0);
        device.SetShaders(programs, params, values);
        device.SetTextures(2, 1, &binding);
        device.SetWorldMatrix(&world);
    };
    auto draw = [&](GfxBuffer* from)
    {
        begin();
        const VertexStreamSource stream = {from, 20};
        DrawBuffersRange range;
        range.indexCount = 6;
        range.vertexCount = 4;
        device.DrawBuffers(indices, &stream, 1, &range, 1, declaration, 0);
        device.EndFrame();
        return Columns(device);
    };
    ReportGLChildValue("managed", draw(vertices));

    // A declaration without the texture coordinate the program reads: the
    // input reads stream 0's first bytes (the texture is green throughout).
    uint8_t positionOnly[8][4] = {};
    positionOnly[0][3] = 3;
    VertexDeclaration* full = declaration;
    declaration = device.GetVertexDeclaration(*reinterpret_cast<const VertexChannelLayout*>(positionOnly));
    ReportGLChildValue("positionOnly", draw(vertices));
    declaration = full;

    // Vertices from memory, through the layer's dynamic buffer; fans are
    // not drawn (Direct3D 11 has none), nor is anything without a
    // declaration.
    {
        begin();
        device.BeforeDrawCall();
        native->SetVertexDeclaration(reinterpret_cast<D3D9VertexDeclaration*>(declaration)->declaration);
        float triangles[6][5];
        for (int i = 0; i < 6; ++i)
            memcpy(triangles[i], kQuad[kQuadIndices[i]], sizeof(triangles[i]));
        const HRESULT drawn = native->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, triangles, 20);
        const HRESULT fan = native->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, triangles, 20);
        native->SetVertexDeclaration(nullptr);
        const HRESULT undeclared = native->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, triangles, 20);
        device.EndFrame();
        ReportGLChildValue("userPrimitives", std::string(drawn == S_OK ? "drawn " : "refused ") + Columns(device));
        ReportGLChildValue("refused", std::to_string(fan == D3DERR_INVALIDCALL ? 1 : 0) + " " +
                                          std::to_string(undeclared == D3DERR_INVALIDCALL ? 1 : 0));
    }

    // A dynamic buffer written through a lock, then a reset with it alive.
    vertexDesc.mode = 2;
    GfxBuffer* dynamic = device.CreateBuffer(vertexDesc, nullptr, 0);
    auto fill = [&]
    {
        void* to = device.BeginBufferWrite(dynamic, 0, sizeof(kQuad));
        if (to != nullptr)
            memcpy(to, kQuad, sizeof(kQuad));
        device.EndBufferWrite(dynamic, sizeof(kQuad));
    };
    fill();
    ReportGLChildValue("dynamic", draw(dynamic));
    ReportGLChildValue("reset", device.ResizeWindowSwapChain(640, 480) ? 1 : 0);
    auto* buffer = static_cast<D3D9Buffer*>(dynamic);
    ReportGLChildValue("remade", std::to_string(buffer->d3dBuffer != nullptr ? 1 : 0) + " " +
                                     std::to_string(buffer->IsContentsLost() ? 1 : 0));
    fill();
    native->SetRenderState(D3DRS_CULLMODE, 1);
    ReportGLChildValue("afterReset", draw(dynamic));

    device.DeleteBuffer(dynamic);
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indices);
    device.DeleteTexture(texture);
    device.DestroyGpuProgram(vertex);
    device.DestroyGpuProgram(pixel);
}
} // namespace

TEST(GfxDeviceD3D9DrawChild, DISABLED_Scenario)
{
    EveryInstanceValidation hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    GfxDevice* made = CreateGfxDeviceD3D9(false);
    ReportGLChildValue("made", made != nullptr ? 1 : 0);
    if (made != nullptr)
    {
        auto& device = *static_cast<GfxDeviceD3D9*>(made);
        SetRealGfxDevice(made);
        RunDraws(device);
        SetRealGfxDevice(nullptr);
        device.~GfxDeviceD3D9();
        LabelFree(made, kMemGfxDevice);
    }
    ResetGfxDeviceSelection();
    EXPECT_EQ(D3D12ValidationHook::messages.load(), 0);
}

TEST(GfxDeviceD3D9DrawTest, AWorldMovedTexturedQuadDrawsFromManagedAndDynamicBuffersAcrossAReset)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("GfxDeviceD3D9DrawChild.DISABLED_Scenario", D3D12Environment("draws"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("declarationKept"), "1");
    // The quad covers the middle only with the world matrix sent, and is
    // green only with the texture bound.
    EXPECT_EQ(r.Get("managed"), "RGR") << r.output;
    EXPECT_EQ(r.Get("positionOnly"), "RGR") << r.output;
    EXPECT_EQ(r.Get("userPrimitives"), "drawn RGR") << r.output;
    // Fans, and draws without a declaration, are refused.
    EXPECT_EQ(r.Get("refused"), "1 1");
    EXPECT_EQ(r.Get("dynamic"), "RGR") << r.output;
    // The reset runs with the dynamic buffer alive: its object was let go
    // and made again, empty.
    EXPECT_EQ(r.Get("reset"), "1") << r.output;
    EXPECT_EQ(r.Get("remade"), "1 1");
    EXPECT_EQ(r.Get("afterReset"), "RGR") << r.output;
}
