/*
 * Checks compute dispatch on the D3D12 device by running hand-assembled shaders and reading their
 * results back. The two D3D12ComputeTest cases run the disabled child test with a scenario name;
 * the child creates a device, runs one scenario and reports key and value strings. The parent
 * compares those strings with values worked out from the shader arithmetic, so a reported key and
 * its expectation have to change together. Steps within a scenario share one device, so dispatch
 * counts and bound tables carry over from step to step.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12ComputeBuffers.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12Samplers.h"
#include "Runtime/GfxDevice/direct3d12/Textures/D3D12TextureManager.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TestSupport.h"
#include "Runtime/GfxDevice/direct3d12/Tests/D3D12TextureReadback.h"

namespace
{
// Each thread of groups of four writes cb0[0].x + 3 * id at byte 4 * id of u0.
std::vector<uint8_t> WriteCountingProgram()
{
    // Thread id x gives both the byte address (x << 2, one 32-bit word per thread) and the value
    // (x * 3 + base). With a base of 100, thread 5 stores 115 at byte 20, and no two threads touch
    // the same word.
    DXBCTokenWriter writer(DXBCProgramType::Compute);
    writer.DeclareGlobalFlags(0);
    writer.DeclareConstantBuffer(0, 1);
    writer.DeclareRawUnorderedAccess(0);
    writer.DeclareThreadIdInput(0x1);
    writer.DeclareTemps(1);
    writer.DeclareThreadGroup(4, 1, 1);
    writer.Instruction(DXBCOpcode::IShl, {DXBCTemp(0).Mask(0x1), DXBCThreadId().Select(0), DXBCImmediateBits(2)});
    writer.Instruction(DXBCOpcode::IMad, {DXBCTemp(0).Mask(0x2), DXBCThreadId().Select(0), DXBCImmediateBits(3),
                                          DXBCConstant(0, 0).Select(0)});
    writer.Instruction(DXBCOpcode::StoreRaw,
                       {DXBCUnorderedAccess(0).Mask(0x1), DXBCTemp(0).Select(0), DXBCTemp(0).Select(1)});
    writer.Instruction(DXBCOpcode::Ret, {});
    DXBCProgramParts parts;
    // parts holds only a pointer to the tokens, so writer has to stay alive until WriteDXBCProgram
    // returns.
    parts.tokens = &writer.Finish();
    return WriteDXBCProgram(parts);
}

// Each thread of groups of 8 x 8 writes (x / 255, y / 255, 0, 1) at its
// (x, y) of the typed UAV u0.
std::vector<uint8_t> WriteCoordinateProgram()
{
    DXBCTokenWriter writer(DXBCProgramType::Compute);
    writer.DeclareGlobalFlags(0);
    writer.DeclareTypedUnorderedAccess(0, DXBCResourceDimension::Texture2D);
    writer.DeclareThreadIdInput(0x3);
    writer.DeclareTemps(1);
    writer.DeclareThreadGroup(8, 8, 1);
    writer.Instruction(DXBCOpcode::UToF, {DXBCTemp(0).Mask(0x3), DXBCThreadId().Swizzle(0, 1, 0, 0)});
    // A UNORM byte stores the value times 255, so this scale makes the byte equal the coordinate:
    // x = 9 is written as 9 / 255 and reads back as 9.
    const float step = 1.0f / 255.0f;
    writer.Instruction(DXBCOpcode::Mul,
                       {DXBCTemp(0).Mask(0x3), DXBCTemp(0).Swizzle(0, 1, 0, 0), DXBCImmediate(step, step, 0, 0)});
    // Mask 0xC fills z and w, which the steps above leave unset; the alpha of 1 reads back as 255.
    writer.Instruction(DXBCOpcode::Mov, {DXBCTemp(0).Mask(0xC), DXBCImmediate(0.0f, 0.0f, 0.0f, 1.0f)});
    // A typed store writes the whole texel, so all four components of the temp must be set by now.
    // A 2D texture is addressed by x and y alone; the repeated y only fills the operand.
    writer.Instruction(DXBCOpcode::StoreUavTyped,
                       {DXBCUnorderedAccess(0), DXBCThreadId().Swizzle(0, 1, 1, 1), DXBCTemp(0)});
    writer.Instruction(DXBCOpcode::Ret, {});
    DXBCProgramParts parts;
    parts.tokens = &writer.Finish();
    return WriteDXBCProgram(parts);
}

// Joins with single spaces and no trailing one, because the parent compares the whole string
// exactly.
std::string Words(const uint32_t* words, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i != 0 ? " " : "") + std::to_string(words[i]);
    return text;
}

// The order of steps matters: the expected dispatch counts, and the upper half of the output after
// the indirect dispatch, depend on what ran before.
void RunCompute(GfxDeviceD3D12& device)
{
    ReportGLChildValue("caps", GetGraphicsCaps().hasComputeShaders ? 1 : 0);
    const std::vector<uint8_t> code = WriteCountingProgram();
    ComputeProgramHandle program = device.CreateComputeProgram(code.data(), code.size());
    constexpr int32_t kOutputId = 41, kArgumentsId = 42;
    // The pointer in the handle is no address but the integer id itself; the same number is passed
    // in uavIds to bind the buffer.
    const ComputeBufferHandle output = {reinterpret_cast<void*>(uintptr_t(kOutputId))};
    const ComputeBufferHandle arguments = {reinterpret_cast<void*>(uintptr_t(kArgumentsId))};
    // Eight elements of four bytes give each of the eight threads in two groups its own word.
    device.CreateComputeBuffer(output, 8, 4, 1);
    device.CreateComputeBuffer(arguments, 3, 4, 0x100);
    const uint32_t groups[3] = {1, 1, 1};
    device.SetComputeBufferData(arguments, groups, sizeof(groups));

    const uint32_t constantSize = 16;
    ComputeConstantBufferHandle constants = {};
    device.CreateComputeConstantBuffers(1, &constantSize, &constants);
    const int32_t uavIds[1] = {kOutputId}, uavSlots[1] = {0}, uavFlags[1] = {0};
    const int32_t cbSlots[1] = {0};
    const uint32_t offsets[1] = {0};
    // Sets the constants and the output before each dispatch, so a call does not depend on the
    // bindings of an earlier step. Only data[0] affects the result; the other three words fill the
    // 16-byte constant register.
    auto dispatch = [&](uint32_t base, bool indirect)
    {
        const uint32_t data[4] = {base, 0, 0, 0};
        device.UpdateComputeConstantData(1, &constants, 1, sizeof(data), reinterpret_cast<const uint8_t*>(data),
                                         &constantSize, offsets, cbSlots);
        device.SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, uavIds,
                                   uavSlots, nullptr, uavFlags, nullptr);
        if (indirect)
            device.DispatchComputeProgramIndirect(program, arguments, 0);
        else
            device.DispatchComputeProgram(program, 2, 1, 1);
    };
    // Two groups fill all eight; one indirect group then rewrites the first four.
    dispatch(100, false);
    uint32_t read[8] = {};
    device.GetComputeBufferData(output, read, sizeof(read));
    ReportGLChildValue("direct", Words(read, 8));
    // The new base shows which words were rewritten: ids 0 to 3 become 200 to 209, while 112 to
    // 121 remain from the direct dispatch.
    dispatch(200, true);
    device.GetComputeBufferData(output, read, sizeof(read));
    ReportGLChildValue("indirect", Words(read, 8));
    // Arguments past the buffer's end dispatch nothing.
    device.DispatchComputeProgramIndirect(program, arguments, 4);
    // Three argument words read from offset 4 would end at byte 16 of a 12-byte buffer, so the
    // count stays at 2: one direct and one indirect.
    ReportGLChildValue("dispatches", device.GetDispatchCount());

    // Slot 0 only after slots 0-3: four constant-buffer descriptors stay
    // declared, while a new SetComputeResources counts UAVs from 0 again.
    ComputeConstantBufferHandle four[4] = {};
    const uint32_t sizes[4] = {16, 16, 16, 16};
    const uint32_t fourOffsets[4] = {0, 0, 0, 0};
    const int32_t fourSlots[4] = {0, 1, 2, 3};
    const uint32_t zeros[4] = {};
    device.CreateComputeConstantBuffers(4, sizes, four);
    device.UpdateComputeConstantData(4, four, 0xF, sizeof(zeros), reinterpret_cast<const uint8_t*>(zeros), sizes,
                                     fourOffsets, fourSlots);
    dispatch(0, false);
    // This refers to the device's live tables, so the checks further down see the effect of later
    // binding calls without fetching it again.
    const D3D12ComputeTables& tables = device.GetComputeTables();
    // Expected is 4 1 empty: the count keeps its highest value although dispatch supplied slot 0
    // alone, and the entry for slot 1 is null again.
    ReportGLChildValue("counts", std::to_string(tables.constantBufferCount) + " " +
                                     std::to_string(tables.unorderedCount) + " " +
                                     (tables.constantBuffers[1] == nullptr ? "empty" : "kept"));
    // Binding nothing takes the UAV count to 0 but leaves the constant buffer count at 4, as
    // constants are bound by a separate call.
    device.SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr,
                               nullptr, nullptr, nullptr, nullptr);
    ReportGLChildValue("reset",
                       std::to_string(tables.unorderedCount) + " " + std::to_string(tables.constantBufferCount));

    // Unknown objects keep the null entries but still count; a built-in
    // sampler index names the predefined sampler (1: bilinear clamp).
    const DeviceTextureId unknownTexture[1] = {DeviceTextureId{999}};
    // The low half of this word is the slot, 5. Counts run up to the highest slot used, so slots
    // 5, 2 and 3 for view, sampler and UAV give counts of 6, 3 and 4.
    const int32_t textureWords[1] = {int32_t(0xFFFF0005u)};
    const int32_t samplerIds[1] = {1}, samplerSlots[1] = {2};
    const int32_t unknownUav[1] = {12345}, uavSlot[1] = {3};
    device.SetComputeResources(1, unknownTexture, textureWords, nullptr, 0, nullptr, 1, samplerIds, samplerSlots,
                               nullptr, 1, unknownUav, uavSlot, nullptr, uavFlags, nullptr);
    // The second condition keeps two null descriptors from passing as a match.
    const bool bilinear =
        tables.samplers[2].ptr == GetSamplerCache()->GetPredefined(2).descriptor.handle.ptr && tables.samplers[2].ptr;
    ReportGLChildValue("tables", std::to_string(tables.viewCount) + " " + std::to_string(tables.samplerCount) + " " +
                                     std::to_string(tables.unorderedCount) + " " +
                                     (tables.views[5].ptr == 0 && tables.unordered[3].ptr == 0 ? "null" : "set") + " " +
                                     (bilinear ? "bilinear" : "other"));
    // A dispatch over those null entries is as valid as any (its writes go nowhere).
    device.DispatchComputeProgram(program, 1, 1, 1);
    // The count is now 4: the two early dispatches, the one with base 0 and this one.
    ReportGLChildValue("afterUnknown", device.GetDispatchCount());

    device.DestroyComputeConstantBuffers(4, four);
    device.DestroyComputeConstantBuffers(1, &constants);
    device.DestroyComputeProgram(&program);
    ReportGLChildValue("destroyed", program.object == nullptr ? 1 : 0);
    // A buffer destroyed while bound leaves null views behind, for the next
    // dispatch and draw alike.
    device.SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, uavIds,
                               uavSlots, nullptr, uavFlags, nullptr);
    device.SetRandomWriteTargetBuffer(0, output);
    // Recorded before the destroy so that the null checks below cannot pass merely because nothing
    // was ever bound.
    const bool wasBound = tables.unorderedResources[0] != nullptr && device.GetTracker().randomWriteResources[0];
    device.DestroyComputeBuffer(output);
    // Two digits are reported, bound before and cleared after, so 11 is the passing value.
    ReportGLChildValue("forgotten",
                       std::to_string(wasBound) + std::to_string(tables.unordered[0].ptr == 0 &&
                                                                 tables.unorderedResources[0] == nullptr &&
                                                                 !device.GetTracker().randomWriteResources[0]));
    device.DestroyComputeBuffer(arguments);
    device.PresentFrame();
    device.Finish();
}

// The 2 x 2 groups of 8 x 8 threads cover the 16 x 16 surface exactly, one thread per pixel.
void RunRandomWriteTexture(GfxDeviceD3D12& device)
{
    constexpr int32_t kTextureId = 54;
    RenderSurfaceHandle surface =
        device.CreateRenderColorSurface(DeviceTextureId{kTextureId}, 16, 16, 1, 1, 2, 0, 0x10);
    const std::vector<uint8_t> code = WriteCoordinateProgram();
    ComputeProgramHandle program = device.CreateComputeProgram(code.data(), code.size());
    const int32_t uavIds[1] = {kTextureId}, uavSlots[1] = {0}, uavFlags[1] = {1};
    device.SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, uavIds,
                               uavSlots, nullptr, uavFlags, nullptr);
    device.DispatchComputeProgram(program, 2, 2, 1);
    D3D12TextureRecord* record = D3D12TextureManager::FindTextureRecordById(DeviceTextureId{kTextureId});
    // Rows lie 256 bytes apart, the D3D12 pitch alignment, though each holds just 64 bytes of
    // pixels. The last row needs no padding, so the size is 15 * 256 + 64 = 3904.
    const std::vector<uint8_t> rows =
        ReadD3D12Texture(device, record->resource, DXGI_FORMAT_R8G8B8A8_UNORM, 16, 16, 15 * 256 + 64);
    // Pixels (0, 0), (9, 0), (3, 12) and (15, 15): one from each group.
    std::string pixels;
    // Each offset is y * 256 + x * 4; pixel (3, 12) starts at 3084 and should read 3,12,0,255.
    for (size_t at : {size_t(0), size_t(9 * 4), size_t(12 * 256 + 3 * 4), size_t(15 * 256 + 15 * 4)})
        pixels += (pixels.empty() ? "" : " ") + std::to_string(rows[at]) + "," + std::to_string(rows[at + 1]) + "," +
                  std::to_string(rows[at + 2]) + "," + std::to_string(rows[at + 3]);
    ReportGLChildValue("pixels", pixels);
    device.DestroyComputeProgram(&program);
    device.DestroyRenderSurface(&surface);
    device.PresentFrame();
    device.Finish();
}
} // namespace

// The DISABLED_ prefix keeps a normal test run from executing this; the tests below start it by
// its full name.
TEST(D3D12ComputeChild, DISABLED_Scenario)
{
    SetupGLChildCommandLine();
    ApplyGfxDeviceCommandLine();
    // The hook is declared before its installer, so it outlives the installation, and both are in
    // place before the device is created and until it is gone.
    D3D12ValidationHook hook;
    ScopedSeamInstall<D3D12VulkanHookInterface> installHook(D3D12VulkanHookSeam(), &hook);
    GfxDevice* made = CreateGfxDeviceD3D12();
    ASSERT_NE(made, nullptr);
    auto* device = static_cast<GfxDeviceD3D12*>(made);
    if (std::string(getenv("SORVI_D3D12_SCENARIO")) == "texture")
        RunRandomWriteTexture(*device);
    else
        RunCompute(*device);
    // The destructor is called by hand because LabelFree only gives back the memory; the two steps
    // must stay in this order.
    device->~GfxDeviceD3D12();
    LabelFree(device, kMemGfxDevice);
}

TEST(D3D12ComputeTest, DispatchesWriteABufferReadBackExactly)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12ComputeChild.DISABLED_Scenario", D3D12Environment("compute"));
    // A failed child may have stopped before reporting, so the test ends here and prints the
    // child's output instead of comparing missing values.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The child must report no validation key at all; if there is one, its text becomes the
    // failure message.
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    EXPECT_EQ(r.Get("caps"), "1");
    EXPECT_EQ(r.Get("direct"), "100 103 106 109 112 115 118 121");
    EXPECT_EQ(r.Get("indirect"), "200 203 206 209 112 115 118 121");
    EXPECT_EQ(r.Get("dispatches"), "2");
    EXPECT_EQ(r.Get("counts"), "4 1 empty");
    EXPECT_EQ(r.Get("reset"), "0 4");
    EXPECT_EQ(r.Get("tables"), "6 3 4 null bilinear");
    EXPECT_EQ(r.Get("afterUnknown"), "4");
    EXPECT_EQ(r.Get("forgotten"), "11");
    EXPECT_EQ(r.Get("destroyed"), "1");
}

TEST(D3D12ComputeTest, DispatchWritesARandomWriteRenderTexture)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D12ComputeChild.DISABLED_Scenario", D3D12Environment("texture"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(r.Has("validation")) << r.Get("validation");
    EXPECT_EQ(r.Get("pixels"), "0,0,0,255 9,0,0,255 3,12,0,255 15,15,0,255");
}
