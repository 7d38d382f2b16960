#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Library.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Tools/Shaders/ShaderProgramParameters.h"

// What the Direct3D 11 child processes share: the validation layer on the
// device's instance, counted once the child is done.
class D3D11ChildValidation
{
public:
    D3D11ChildValidation() : m_Install(D3D12VulkanHookSeam(), &m_Hook) {}
    ~D3D11ChildValidation() { EXPECT_EQ(D3D12ValidationHook::messages.load(), 0); }

private:
    D3D12ValidationHook m_Hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> m_Install;
};

// The device as the player makes it, from the child's command line; reports
// "made", and "cleaned" once deleted.
class D3D11ChildDevice : public D3D11ChildValidation
{
public:
    D3D11ChildDevice()
    {
        SetupGLChildCommandLine();
        ApplyGfxDeviceCommandLine();
        m_Made = CreateD3D11GfxDevice();
        ReportGLChildValue("made", m_Made != nullptr ? 1 : 0);
    }
    ~D3D11ChildDevice()
    {
        if (m_Made == nullptr)
            return;
        DeleteGfxDevice(m_Made);
        ReportGLChildValue("cleaned", GetD3D11Device() == nullptr ? 1 : 0);
    }
    GfxDeviceD3D11* Get() const { return static_cast<GfxDeviceD3D11*>(m_Made); }

private:
    GfxDevice* m_Made = nullptr;
};

// A layer device of the default levels with its immediate context; reports
// the device's last release as "lastRelease".
class D3D11ChildLayerDevice : public D3D11ChildValidation
{
public:
    D3D11ChildLayerDevice() : m_Module(LoadPlatformLibrary("d3d11.dll"))
    {
        auto create =
            reinterpret_cast<PFN_D3D11_CREATE_DEVICE_ENTRY>(GetPlatformProcAddress(m_Module, "D3D11CreateDevice"));
        if (create != nullptr)
            create(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device, nullptr,
                   &context);
    }
    ~D3D11ChildLayerDevice()
    {
        if (context != nullptr)
        {
            context->ClearState();
            context->Release();
        }
        if (device != nullptr)
            ReportGLChildValue("lastRelease", static_cast<long long>(device->Release()));
        FreePlatformLibrary(m_Module);
    }

    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;

private:
    void* m_Module;
};

// A child run that exited cleanly with no validation message.
#define SORVI_EXPECT_CLEAN_D3D11_CHILD(result)                                                                         \
    do                                                                                                                 \
    {                                                                                                                  \
        ASSERT_EQ((result).exitCode, 0) << (result).output;                                                            \
        EXPECT_FALSE((result).Has("validation")) << (result).Get("validation");                                        \
    } while (0)

// Runs a child scenario that reports "made" and "cleaned" as
// D3D11ChildDevice does: it must exit cleanly under the validation layer,
// make its device and clean it up.
inline GLChildResult RunCleanD3D11DeviceChild(const std::string& test, const std::string& scenario,
                                              const std::string& arguments = "")
{
    const GLChildResult r = RunGLChildTest(test, D3D12Environment(scenario, arguments));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    EXPECT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("cleaned"), "1");
    return r;
}

// No vertex input: vertices 0, 1, 2 at (-1, -1), (-1, 3), (3, -1) from
// SV_VertexID alone, one clockwise triangle over the whole target (a
// program blob of the device's).
inline std::vector<uint8_t> VertexIdTriangleProgram()
{
    DXBCTokenWriter w(DXBCProgramType::Vertex);
    w.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    w.DeclareInputSystemValue(0, 0x1, kDXBCNameVertexId);
    w.DeclareOutputSystemValue(0, 0xF, kDXBCNamePosition);
    w.DeclareTemps(1);
    const DXBCOperand id = DXBCInput(0).Swizzle(0, 0, 0, 0);
    w.Instruction(DXBCOpcode::Mov, {DXBCTemp(0).Mask(0x1), id});
    w.Instruction(DXBCOpcode::IShl, {DXBCTemp(0).Mask(0x2), id, DXBCImmediateBits(1, 1, 1, 1)});
    w.Instruction(DXBCOpcode::And, {DXBCTemp(0).Mask(0x3), DXBCTemp(0), DXBCImmediateBits(2, 2, 0, 0)});
    w.Instruction(DXBCOpcode::UToF, {DXBCTemp(0).Mask(0x3), DXBCTemp(0)});
    w.Instruction(DXBCOpcode::Mad, {DXBCOutput(0).Mask(0x3), DXBCTemp(0), DXBCImmediate(2.0f, 2.0f, 0.0f, 0.0f),
                                    DXBCImmediate(-1.0f, -1.0f, 0.0f, 0.0f)});
    w.Instruction(DXBCOpcode::Mov, {DXBCOutput(0).Mask(0xC), DXBCImmediate(0.0f, 0.0f, 0.5f, 1.0f)});
    const DXBCSignatureElement inputs[] = {
        {"SV_VertexID", 0, kDXBCSystemValueVertexId, kDXBCComponentUInt, 0, 0x1, 0x1}};
    const DXBCSignatureElement outputs[] = {
        {"SV_Position", 0, kDXBCSystemValuePosition, kDXBCComponentFloat, 0, 0xF, 0}};
    w.Instruction(DXBCOpcode::Ret, {});
    DXBCProgramParts parts;
    parts.inputs = inputs;
    parts.inputCount = 1;
    parts.outputs = outputs;
    parts.outputCount = 1;
    parts.tokens = &w.Finish();
    return WriteDXBCProgramBlob({}, WriteDXBCProgram(parts));
}
