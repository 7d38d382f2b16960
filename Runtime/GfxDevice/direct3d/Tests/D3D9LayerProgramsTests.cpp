// The Direct3D 9 layer's programs and shader constants over the Direct3D 11
// layer on lavapipe: translation cached by the program's bytes (and a pixel
// program's alpha test), refused streams, constant writes past the
// register files, and render and sampler states interned as state objects.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/direct3d/Tests/D3DLayerValidation.h"
#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenWriter.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerPrograms.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

namespace
{
long long Code(HRESULT result)
{
    return static_cast<long long>(static_cast<uint32_t>(result));
}

// POSITION through to the position.
std::vector<uint32_t> PassThroughVertex()
{
    D3D9TokenWriter w(D3D9ProgramKind::Vertex);
    w.Declare(kD3D9UsagePosition, 0, D3D9Register(kD3D9Input, 0));
    w.Declare(kD3D9UsagePosition, 0, D3D9Register(kD3D9Output, 0));
    w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9Output, 0), D3D9Register(kD3D9Input, 0)});
    return w.Finish();
}

// The colour in c0, with a comment block holding the end token's value.
std::vector<uint32_t> ConstantColorPixel()
{
    D3D9TokenWriter w(D3D9ProgramKind::Pixel);
    w.Comment({kD3D9EndToken, 0x12345678});
    w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9ColorOut, 0), D3D9Register(kD3D9Const, 0)});
    return w.Finish();
}

const DWORD* Tokens(const std::vector<uint32_t>& tokens)
{
    return reinterpret_cast<const DWORD*>(tokens.data());
}

void ProgramsScenario(void* module)
{
    auto create = reinterpret_cast<PFN_DIRECT3D_CREATE9_ENTRY>(GetPlatformProcAddress(module, "Direct3DCreate9"));
    IDirect3D9* d3d = create != nullptr ? create(D3D_SDK_VERSION) : nullptr;
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = 16;
    parameters.BackBufferHeight = 16;
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &device), S_OK);

    const std::vector<uint32_t> vertex = PassThroughVertex(), pixel = ConstantColorPixel();
    IDirect3DVertexShader9 *first = nullptr, *second = nullptr, *wrongKind = nullptr;
    IDirect3DPixelShader9* colour = nullptr;
    ReportGLChildValue("vertex", Code(device->CreateVertexShader(Tokens(vertex), &first)));
    // The same bytes again (copied elsewhere) translate nothing more.
    const std::vector<uint32_t> copy = vertex;
    ReportGLChildValue("vertexAgain", Code(device->CreateVertexShader(Tokens(copy), &second)));
    ReportGLChildValue("afterVertex", static_cast<long long>(CountD3D9TranslatedPrograms(device)));
    ReportGLChildValue("pixel", Code(device->CreatePixelShader(Tokens(pixel), &colour)));
    ReportGLChildValue("afterPixel", static_cast<long long>(CountD3D9TranslatedPrograms(device)));
    wrongKind = reinterpret_cast<IDirect3DVertexShader9*>(1);
    ReportGLChildValue("pixelAsVertex", Code(device->CreateVertexShader(Tokens(pixel), &wrongKind)));
    ReportGLChildValue("pixelAsVertexNull", wrongKind == nullptr ? 1 : 0);
    // An unknown opcode before the end token.
    const std::vector<uint32_t> bad = {0xFFFE0300u, 0x00007777u, kD3D9EndToken};
    IDirect3DVertexShader9* refused = nullptr;
    ReportGLChildValue("bad", Code(device->CreateVertexShader(Tokens(bad), &refused)));
    IDirect3DDevice9* owner = nullptr;
    if (first != nullptr && SUCCEEDED(first->GetDevice(&owner)))
    {
        ReportGLChildValue("owner", owner == device ? 1 : 0);
        owner->Release();
    }

    // Register files: 256 float registers for vertex programs, 224 for
    // pixel programs, 16 integer and 16 boolean ones.
    const float floats[16] = {1, 0.5f, 0.25f, 1};
    const int ints[8] = {};
    const BOOL bools[2] = {TRUE, FALSE};
    std::string writes;
    for (HRESULT r :
         {device->SetVertexShaderConstantF(252, floats, 4), device->SetVertexShaderConstantF(253, floats, 4),
          device->SetVertexShaderConstantF(256, floats, 0), device->SetPixelShaderConstantF(220, floats, 4),
          device->SetPixelShaderConstantF(221, floats, 4), device->SetPixelShaderConstantF(0, floats, 1),
          device->SetVertexShaderConstantI(15, ints, 1), device->SetVertexShaderConstantI(15, ints, 2),
          device->SetPixelShaderConstantB(15, bools, 1), device->SetPixelShaderConstantB(15, bools, 2),
          device->SetVertexShaderConstantF(0xFFFFFFFFu, floats, 2)})
        writes += std::to_string(SUCCEEDED(r) ? 1 : 0);
    ReportGLChildValue("writes", writes);

    // Bound and applied as a draw would; each alpha test makes its own
    // translation of the pixel program, once.
    device->SetVertexShader(first);
    device->SetPixelShader(colour);
    std::string applied = std::to_string(static_cast<uint32_t>(ApplyD3D9DrawState(device))) + " ";
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, 5);
    device->SetRenderState(D3DRS_ALPHAREF, 128);
    applied += std::to_string(static_cast<uint32_t>(ApplyD3D9DrawState(device))) + " ";
    applied += std::to_string(CountD3D9TranslatedPrograms(device)) + " ";
    ApplyD3D9DrawState(device);
    applied += std::to_string(CountD3D9TranslatedPrograms(device)) + " ";
    device->SetRenderState(D3DRS_ALPHAREF, 64);
    ApplyD3D9DrawState(device);
    applied += std::to_string(CountD3D9TranslatedPrograms(device)) + " ";
    // Alpha testing off (or "always") goes back to the first translation.
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    ApplyD3D9DrawState(device);
    applied += std::to_string(CountD3D9TranslatedPrograms(device));
    ReportGLChildValue("applied", applied);

    // States: one object of each kind for the defaults (all 20 samplers
    // alike), one more for a blend, none when it comes back, one for a
    // sampler another sampler then shares.
    std::string objects = std::to_string(CountD3D9StateObjects(device)) + " ";
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, 5);
    device->SetRenderState(D3DRS_DESTBLEND, 6);
    ApplyD3D9DrawState(device);
    objects += std::to_string(CountD3D9StateObjects(device)) + " ";
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    ApplyD3D9DrawState(device);
    objects += std::to_string(CountD3D9StateObjects(device)) + " ";
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(D3DVERTEXTEXTURESAMPLER0 + 3, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    ApplyD3D9DrawState(device);
    objects += std::to_string(CountD3D9StateObjects(device)) + " ";
    objects += std::to_string(SUCCEEDED(device->SetSamplerState(D3DVERTEXTEXTURESAMPLER0 + 4, D3DSAMP_MINFILTER, 2)));
    objects += std::to_string(SUCCEEDED(device->SetSamplerState(16, D3DSAMP_MINFILTER, 2)));
    DWORD blend = 0;
    device->GetRenderState(D3DRS_SRCBLEND, &blend);
    objects += " " + std::to_string(blend);
    ReportGLChildValue("objects", objects);

    // Shaders the caller still holds after the device goes stay usable to release.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    ReportGLChildValue("unbound", Code(ApplyD3D9DrawState(device)));
    device->Release();
    for (IUnknown* shader :
         {static_cast<IUnknown*>(first), static_cast<IUnknown*>(second), static_cast<IUnknown*>(colour)})
        if (shader != nullptr)
            shader->Release();
    d3d->Release();
}
} // namespace

TEST(D3D9LayerProgramsChild, DISABLED_Scenario)
{
    EveryInstanceValidation hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    void* module = LoadPlatformLibrary("d3d9.dll");
    ASSERT_NE(module, nullptr);
    ProgramsScenario(module);
    FreePlatformLibrary(module);
    ReportGLChildValue("validationMessages", D3D12ValidationHook::messages.load());
}

TEST(D3D9LayerProgramsTest, ProgramsTranslateOnceConstantWritesStayInTheirFilesAndStatesIntern)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D9LayerProgramsChild.DISABLED_Scenario", D3D12Environment("programs"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.GetInt("vertex"), 0) << r.output;
    EXPECT_EQ(r.GetInt("vertexAgain"), 0);
    EXPECT_EQ(r.GetInt("afterVertex"), 1);
    EXPECT_EQ(r.GetInt("pixel"), 0) << r.output;
    EXPECT_EQ(r.GetInt("afterPixel"), 2);
    EXPECT_EQ(r.Get("pixelAsVertex"), std::to_string(Code(D3DERR_INVALIDCALL)));
    EXPECT_EQ(r.GetInt("pixelAsVertexNull"), 1);
    EXPECT_EQ(r.Get("bad"), std::to_string(Code(D3DERR_INVALIDCALL)));
    EXPECT_EQ(r.GetInt("owner"), 1);
    EXPECT_EQ(r.Get("writes"), "10110110100");
    // Applied twice, then alpha "greater" than 128 and 64 add one translation each.
    EXPECT_EQ(r.Get("applied"), "0 0 3 3 4 4");
    EXPECT_EQ(r.GetInt("unbound"), 0);
    EXPECT_EQ(r.Get("objects"), "4 5 5 6 00 5");
    EXPECT_EQ(r.GetInt("validationMessages"), 0) << r.output;
}

// The stream's size runs to its end token, stepping over instruction
// operands and comments that hold the end token's value.
TEST(D3D9LayerProgramsTest, TheStreamEndsAtItsEndToken)
{
    const std::vector<uint32_t> pixel = ConstantColorPixel();
    EXPECT_EQ(D3D9TokenStreamSize(Tokens(pixel), 1000), pixel.size() * 4);
    // No end token within the limit.
    EXPECT_EQ(D3D9TokenStreamSize(Tokens(pixel), pixel.size() - 1), 0u);
    const std::vector<uint32_t> operandLikeEnd = {0xFFFE0300u, 0x02000001u, kD3D9EndToken, 0x80000000u, kD3D9EndToken};
    EXPECT_EQ(D3D9TokenStreamSize(Tokens(operandLikeEnd), 100), 5u * 4);
    EXPECT_EQ(D3D9TokenStreamSize(nullptr, 100), 0u);
}
