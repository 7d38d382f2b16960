// The Direct3D 9 device's programs and render states over our layer on
// lavapipe, under validation: the layer translates what the device creates
// and binds, and takes the states it sends.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/direct3d/Tests/D3DLayerValidation.h"
#include "Runtime/GfxDevice/d3dbytecode/D3D9TokenWriter.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Module.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9Programs.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"

namespace
{
// Creates programs and states through the Direct3D 9 device on the real translation layer and
// checks that the layer accepts them. The token builders feed Create, RunPrograms binds the
// results and reports what it saw as named values, and the scenario wraps that in the setup and
// teardown of a device. The scenario runs in a child process started by the last test, which
// compares the reported values and the child's output.
std::vector<uint32_t> PassThroughVertex()
{
    D3D9TokenWriter w(D3D9ProgramKind::Vertex);
    w.Declare(kD3D9UsagePosition, 0, D3D9Register(kD3D9Input, 0));
    w.Declare(kD3D9UsagePosition, 0, D3D9Register(kD3D9Output, 0));
    w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9Output, 0), D3D9Register(kD3D9Input, 0)});
    return w.Finish();
}

// Copies constant c0 to the colour output, so the colour depends on the value section reaching
// that register.
std::vector<uint32_t> ConstantColorPixel()
{
    D3D9TokenWriter w(D3D9ProgramKind::Pixel);
    w.Instruction(D3D9Opcode::Mov, {D3D9Register(kD3D9ColorOut, 0), D3D9Register(kD3D9Const, 0)});
    return w.Finish();
}

// No length goes with the pointer, so the stream has to carry its end token. The tokens need to
// live only for the call: callers pass temporaries.
GpuProgram* Create(GfxDevice& device, int32_t type, const std::vector<uint32_t>& tokens)
{
    return device.CreateGpuProgram(type, reinterpret_cast<const char*>(tokens.data()), nullptr);
}

void RunPrograms(GfxDeviceD3D9& device)
{
    IDirect3DDevice9* native = GetD3D9Device();
    GpuProgram* vertex = Create(device, 10, PassThroughVertex());
    GpuProgram* pixel = Create(device, 12, ConstantColorPixel());
    // A bad word between a valid version and the end token. Creation still returns an object,
    // which answers IsSupported with 0 and has to be destroyed like the others.
    GpuProgram* refused = Create(device, 9, {0xFFFE0300u, 0x00007777u, kD3D9EndToken});
    ReportGLChildValue("supported", std::to_string(vertex->IsSupported()) + " " + std::to_string(pixel->IsSupported()) +
                                        " " + std::to_string(refused->IsSupported()));

    // The pixel program's colour in c0 through its value section.
    GpuProgramParameters params;
    ValueParameter color = {};
    color.colCount = 4;
    params.globals.values.PushBack(color);
    const float red[4] = {1, 0, 0, 1};
    // One header word, the four floats in words 1 to 4, then the closing 0xFFFF and 0.
    std::vector<uint32_t> packed = {1u << 16, 0, 0, 0, 0, 0xFFFFu, 0};
    memcpy(&packed[1], red, sizeof(red));
    GpuProgram* programs[kShaderStageCount] = {nullptr, vertex, pixel};
    // The vertex stage has neither parameters nor values, so null is passed for both.
    GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, nullptr, &params};
    const uint8_t* values[kShaderStageCount] = {nullptr, nullptr, reinterpret_cast<const uint8_t*>(packed.data())};
    device.SetShaders(programs, parameters, values);
    // No draw call follows that would send the constants, so they are flushed by hand before the
    // state is applied.
    device.FlushShaderConstants();

    // Each state is created and bound at once, so the single apply below has to take them all
    // together.
    BlendStateDesc alpha;
    alpha.rt[0].srcBlend = 5;
    alpha.rt[0].dstBlend = 10;
    device.SetBlendState(device.CreateBlendState(alpha));
    DepthStateDesc depth;
    device.SetDepthState(device.CreateDepthState(depth));
    StencilStateDesc stencil;
    stencil.enabled = 1;
    device.SetStencilState(device.CreateStencilState(stencil), 3);
    device.SetRasterState(device.CreateRasterState(RasterStateDesc()));
    const RectInt rect = {0, 0, 64, 32};
    device.SetViewport(&rect);
    // Going through uint32_t keeps a failure code positive: 0x8876086C would be reported as
    // 2289436780. Success is 0.
    ReportGLChildValue("apply", static_cast<long long>(static_cast<uint32_t>(ApplyD3D9DrawState(native))));
    // The refused program is not counted, so 2 is expected.
    ReportGLChildValue("translated", static_cast<long long>(CountD3D9TranslatedPrograms(native)));
    ReportGLChildValue("active", std::to_string(device.IsShaderActive(1)) + " " +
                                     std::to_string(device.IsShaderActive(2)) + " " +
                                     std::to_string(device.IsShaderActive(3)));
    // A reset of the state unbinds the native shaders; the device still
    // draws after it.
    device.InvalidateState();
    ReportGLChildValue("applyAfterReset", static_cast<long long>(static_cast<uint32_t>(ApplyD3D9DrawState(native))));
    device.DestroyGpuProgram(vertex);
    device.DestroyGpuProgram(pixel);
    device.DestroyGpuProgram(refused);
}
} // namespace

TEST(GfxDeviceD3D9ProgramsChild, DISABLED_Scenario)
{
    // Installed before the device exists, so that its creation is watched as well.
    EveryInstanceValidation hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ScopedPlatformModuleRemoval restore;
    const GpuProgramMakers previousMakers = GetGpuProgramMakers();
    RegisterD3D9GpuProgramMakers();
    GfxDevice* made = CreateGfxDeviceD3D9(false);
    ReportGLChildValue("made", made != nullptr ? 1 : 0);
    if (made != nullptr)
    {
        GfxDeviceD3D9& device = *static_cast<GfxDeviceD3D9*>(made);
        SetRealGfxDevice(made);
        RunPrograms(device);
        // The global pointer is cleared before the device it points to is destroyed.
        SetRealGfxDevice(nullptr);
        // The device's memory belongs to a labelled allocator, so it is destroyed by hand and
        // freed under the same label, not with delete.
        device.~GfxDeviceD3D9();
        LabelFree(made, kMemGfxDevice);
    }
    SetGpuProgramMakers(previousMakers);
    ResetGfxDeviceSelection();
    // Checked after the device is gone, so messages from its teardown count too. A failure here
    // reaches the parent as the child's exit code.
    EXPECT_EQ(D3D12ValidationHook::messages.load(), 0);
}

TEST(GfxDeviceD3D9ProgramsTest, TheLayerTranslatesWhatTheDeviceCreatesAndTakesItsStates)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    // The DISABLED_ prefix keeps the scenario out of ordinary runs; the child is asked for it by
    // name.
    const GLChildResult r =
        RunGLChildTest("GfxDeviceD3D9ProgramsChild.DISABLED_Scenario", D3D12Environment("programs"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Without a device none of the later values is reported, so the test stops here.
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("supported"), "1 1 0");
    EXPECT_NE(r.output.find("D3D shader create error for vertex shader\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.Get("apply"), "0");
    EXPECT_EQ(r.Get("translated"), "2");
    EXPECT_EQ(r.Get("active"), "1 1 0");
    EXPECT_EQ(r.Get("applyAfterReset"), "0");
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
}
