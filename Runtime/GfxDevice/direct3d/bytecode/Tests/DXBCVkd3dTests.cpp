/*
 * Checks the programs written in this code base against vkd3d in two ways. The command line
 * compiler turns each one into SPIR-V, which spirv-val then checks. Separately, a child process
 * creates a D3D12 pipeline from two of them, tries again with one byte changed, and reports the
 * results as named values for the parent test to compare.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/direct3d/bytecode/DXBCContainer.h"
#include "Runtime/GfxDevice/direct3d/bytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/direct3d/bytecode/DXBCSkinningPrograms.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/D3D12PipelineDescs.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Tools/Testing/TemporaryFolder.h"

namespace
{
// A program with the name that a failed expectation prints.
struct NamedProgram
{
    const char* name;
    std::vector<uint8_t> bytes;
};

std::vector<NamedProgram> BuiltinPrograms()
{
    std::vector<NamedProgram> programs = {{"pass-through vertex", WritePassThroughVertexProgram()},
                                          {"constant colour pixel", WriteConstantColorPixelProgram(1, 0.5f, 0.25f, 1)},
                                          {"blit vertex", WriteBlitVertexProgram()},
                                          {"blit pixel", WriteBlitPixelProgram()}};
    // Named by format and bones per vertex, in the order of the loops below: format 2 with variant
    // 1 is entry 3 * 2 + 1 = 7, "skinning 2/2". A new variant changes the factor 3 as well as the
    // list.
    static const char* const kSkinningNames[kSkinningProgramCount] = {
        "skinning 0/1", "skinning 0/2", "skinning 0/4", "skinning 1/1", "skinning 1/2", "skinning 1/4",
        "skinning 2/1", "skinning 2/2", "skinning 2/4", "skinning 3/1", "skinning 3/2", "skinning 3/4"};
    for (int format = 0; format < kSkinningFormatCount; ++format)
        for (int variant = 0; variant < kSkinningBoneVariantCount; ++variant)
            programs.push_back({kSkinningNames[3 * format + variant], WriteSkinningVertexProgram(format, variant)});
    return programs;
}

bool ToolInstalled(const char* path)
{
    return access(path, X_OK) == 0;
}

// vkd3d-compiler's SPIR-V of a program, checked by spirv-val; false when
// either refuses it.
bool CompilesToValidSpirv(const TemporaryFolder& folder, const std::vector<uint8_t>& program, std::string& log)
{
    const std::string in = folder / "program.dxbc";
    const std::string out = folder / "program.spv";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the compiler opens it.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(program.data()), program.size());
    const std::string compile = "vkd3d-compiler -x dxbc-tpf -o " + out + " " + in + " > " + (folder / "log") + " 2>&1";
    const bool compiled = std::system(compile.c_str()) == 0;
    // The validator runs only on a successful compile and appends to the log, so the compiler's
    // messages are kept.
    const bool valid = compiled && std::system(("spirv-val " + out + " >> " + (folder / "log") + " 2>&1").c_str()) == 0;
    std::ifstream text(folder / "log");
    log.assign(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>());
    return valid;
}
} // namespace

TEST(DXBCVkd3dTest, Vkd3dCompilesEveryBuiltinProgramToValidSpirv)
{
    // Both tools are needed, so a machine lacking either skips the test instead of failing it.
    if (!ToolInstalled("/usr/bin/vkd3d-compiler") || !ToolInstalled("/usr/bin/spirv-val"))
        GTEST_SKIP() << "vkd3d-compiler or spirv-val is not installed";
    TemporaryFolder folder("sorvi-dxbc");
    for (const NamedProgram& p : BuiltinPrograms())
    {
        std::string log;
        // An expectation, not an assertion, so one refused program does not hide the results of
        // those after it.
        EXPECT_TRUE(CompilesToValidSpirv(folder, p.bytes, log)) << p.name << "\n" << log;
    }
}

namespace
{
// Only the result code matters to the callers, so a pipeline that was created is released at once.
HRESULT CreatePipeline(ID3D12RootSignature* signature, const std::vector<uint8_t>& vertex,
                       const std::vector<uint8_t>& pixel)
{
    const D3D12_INPUT_ELEMENT_DESC position = {
        "POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0};
    // Starts from zeros, so the fields that must not be zero are set below: a zero write mask or
    // sample mask would drop all output, and zero is no valid fill or cull mode.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = {};
    desc.pRootSignature = signature;
    desc.VS = {vertex.data(), vertex.size()};
    desc.PS = {pixel.data(), pixel.size()};
    desc.BlendState.RenderTarget[0].RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    desc.SampleMask = ~0u;
    desc.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
    desc.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
    desc.InputLayout = {&position, 1};
    desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    desc.NumRenderTargets = 1;
    desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    ID3D12PipelineState* state = nullptr;
    const HRESULT hr = GetD3D12Device()->CreateGraphicsPipelineState(&desc, SORVI_IID(ID3D12PipelineState),
                                                                     reinterpret_cast<void**>(&state));
    if (state != nullptr)
        state->Release();
    return hr;
}
} // namespace

// Disabled so that an ordinary run passes over it; the parent test at the end starts it by name in
// a process of its own, with the environment it needs.
TEST(DXBCVkd3dChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    ApplyGfxDeviceCommandLine();
    D3D12ValidationHook hook;
    // Installed before InitializeD3D12, so that the hook is in place when the Vulkan instance is
    // made.
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    ASSERT_TRUE(InitializeD3D12());
    // A root signature of no resources, as the device makes it.
    const uint8_t nothing[16] = {};
    D3D12RootSignatureRecord* root = CreateRootSignatureRecord(nothing);
    ASSERT_NE(root, nullptr);
    ID3D12RootSignature* signature = root->rootSignature;
    const std::vector<uint8_t> vertex = WritePassThroughVertexProgram();
    const std::vector<uint8_t> pixel = WriteConstantColorPixelProgram(1, 0.5f, 0.25f, 1);
    // Failure is reported as a value rather than expected here, which leaves the judgement to the
    // parent. An HRESULT is signed, so a failure code is reported as a negative number.
    ReportGLChildValue("written", static_cast<long long>(CreatePipeline(signature, vertex, pixel)));
    // One byte of the pixel program's tokens changed: the checksum no longer holds.
    std::vector<uint8_t> changed = pixel;
    changed[changed.size() - 8] ^= 0x10;
    // The vertex program and the rest of the description stay the same, so a different result can
    // come only from the changed byte.
    ReportGLChildValue("changed", static_cast<long long>(CreatePipeline(signature, vertex, changed)));
    DestroyRootSignatureRecord(root);
    CleanupD3D12();
    // Read after the cleanup, so messages raised while the device is torn down are counted too.
    ReportGLChildValue("validationMessages", D3D12ValidationHook::messages.load());
}

TEST(DXBCVkd3dTest, Vkd3dBuildsAPipelineOfWrittenProgramsAndRefusesAChangedByte)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("DXBCVkd3dChild.DISABLED_Scenario", D3D12Environment("pipeline"));
    // Asserted first, since the values mean nothing if the child did not reach its end.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.GetInt("written"), 0) << r.output;
    // The cast brings the negative number back to its 32-bit pattern: -2147024809 becomes
    // 0x80070057.
    EXPECT_EQ(static_cast<uint32_t>(r.GetInt("changed")), 0x80070057u) << r.output; // E_INVALIDARG
    EXPECT_EQ(r.Get("validationMessages"), "0") << r.Get("validation");
}
