// The Direct3D 11 device's compute operations on lavapipe under the
// validation layer: compute buffers of each type, the binding rules of
// SetComputeResources and dispatches read back through GetComputeBufferData.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Compute.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"

namespace
{
// Number of elements in the data buffer. The kernel runs four threads per group, so the dispatches
// pass kFloats / 4 = 16 groups. It has to stay a multiple of 4, or the last few floats would not
// be doubled and would count as mismatches.
constexpr uint32_t kFloats = 64;
constexpr uint32_t kRaw = 0x1;
constexpr uint32_t kIndirect = 0x100;

// Groups of four threads doubling the float at word id of raw buffer u0.
std::vector<uint8_t> InPlaceDoublingKernel()
{
    DXBCTokenWriter w(DXBCProgramType::Compute);
    w.DeclareGlobalFlags(0);
    w.DeclareRawUnorderedAccess(0);
    w.DeclareThreadIdInput(0x1);
    w.DeclareTemps(1);
    w.DeclareThreadGroup(4, 1, 1);
    // Raw buffers are addressed in bytes, so the thread id is shifted left by 2: thread 5 works at
    // byte 20. The offset goes to the y component because the load below overwrites x and the
    // store still needs the offset.
    w.Instruction(DXBCOpcode::IShl, {DXBCTemp(0).Mask(0x2), DXBCThreadId().Select(0), DXBCImmediateBits(2)});
    w.Instruction(DXBCOpcode::LdRaw, {DXBCTemp(0).Mask(0x1), DXBCTemp(0).Select(1), DXBCUnorderedAccess(0)});
    w.Instruction(DXBCOpcode::Mul,
                  {DXBCTemp(0).Mask(0x1), DXBCTemp(0).Select(0), DXBCImmediate(2.0f, 2.0f, 2.0f, 2.0f)});
    // Each thread reads and writes only its own word, so the result does not depend on the order
    // in which threads or groups run.
    w.Instruction(DXBCOpcode::StoreRaw,
                  {DXBCUnorderedAccess(0).Mask(0x1), DXBCTemp(0).Select(1), DXBCTemp(0).Select(0)});
    w.Instruction(DXBCOpcode::Ret, {});
    DXBCProgramParts parts;
    // Only a pointer to the tokens is stored, so the program has to be written while w is still
    // alive.
    parts.tokens = &w.Finish();
    return WriteDXBCProgram(parts);
}

// Turns a small integer into a handle. The pointer is just a key and is not dereferenced here; the
// same number names the buffer in the id arrays given to SetComputeResources.
ComputeBufferHandle Id(uintptr_t id)
{
    return {reinterpret_cast<void*>(id)};
}

// Asks the native D3D11 buffer for its real size, which can differ from count times stride. A
// handle without a native buffer yields 0, since the description starts zeroed.
UINT ByteWidth(GfxDeviceD3D11& device, ComputeBufferHandle handle)
{
    auto* buffer = static_cast<ID3D11Buffer*>(device.GetNativeBufferPointer(handle));
    D3D11_BUFFER_DESC desc = {};
    if (buffer != nullptr)
        buffer->GetDesc(&desc);
    return desc.ByteWidth;
}

// How many floats of the buffer are not `scale` times the input.
int Mismatches(GfxDeviceD3D11& device, ComputeBufferHandle handle, const float* input, float scale)
{
    // Zeroed so that a readback that writes nothing shows up: no input value is 0, so all 64
    // elements would then be counted.
    float read[kFloats] = {};
    device.GetComputeBufferData(handle, read, sizeof(read));
    int wrong = 0;
    // Exact comparison is fine because the inputs are multiples of 0.25 from -30.5 to 48.25, and
    // scaling them by 1, 2 or 4 does not round.
    for (uint32_t i = 0; i < kFloats; ++i)
        wrong += read[i] != input[i] * scale;
    return wrong;
}
} // namespace

// Runs in a child process started by the test below; the DISABLED_ prefix keeps it out of ordinary
// runs. It reports named values instead of asserting, and its steps build on each other, since the
// buffers and the doubled data carry over.
TEST(D3D11ComputeChild, DISABLED_Compute)
{
    D3D11ChildDevice child;
    if (child.Get() == nullptr)
        return;
    GfxDeviceD3D11& device = *child.Get();

    // Buffers by type: a stride the structured kind refuses, the indirect
    // minimum of three words, raw dropped from indirect arguments.
    device.CreateComputeBuffer(Id(11), 4, 6, 0);
    ReportGLChildValue("stride6", std::to_string(FindD3D11ComputeBuffer(Id(11)) == nullptr) +
                                      std::to_string(device.GetNativeBufferPointer(Id(11)) == nullptr));
    // 1 x 4 is only 4 bytes, less than three group counts need, so a width of 12 is expected. This
    // buffer later holds the indirect dispatch arguments.
    device.CreateComputeBuffer(Id(12), 1, 4, kIndirect);
    device.CreateComputeBuffer(Id(13), 2, 4, kIndirect | kRaw);
    device.CreateComputeBuffer(Id(14), 3, 16, 0);
    // Looked up to read the flags actually stored: 0x101 is requested and 0x100, printed as 256,
    // is expected.
    const ComputeBufferD3D11* mixed = FindD3D11ComputeBuffer(Id(13));
    ReportGLChildValue("widths", std::to_string(ByteWidth(device, Id(12))) + " " +
                                     std::to_string(mixed != nullptr ? mixed->flags : 0) + " " +
                                     std::to_string(ByteWidth(device, Id(14))));
    // Counts copy into raw or indirect buffers only.
    device.CopyComputeBufferCount(Id(14), Id(14), 0);
    ReportGLChildValue("unknownPointer", device.GetNativeBufferPointer(Id(99)) == nullptr ? 1 : 0);

    float input[kFloats];
    for (uint32_t i = 0; i < kFloats; ++i)
        input[i] = 1.25f * float(i) - 30.5f;
    const ComputeBufferHandle data = Id(20);
    // Raw, to match the raw view the kernel declares at u0.
    device.CreateComputeBuffer(data, kFloats, 4, kRaw);
    device.SetComputeBufferData(data, input, sizeof(input));
    const std::vector<uint8_t> code = InPlaceDoublingKernel();
    ComputeProgramHandle kernel = device.CreateComputeProgram(code.data(), code.size());
    ReportGLChildValue("kernel", kernel.object != nullptr ? 1 : 0);

    // Nine views: refused, and the dispatch after it does nothing.
    int32_t ids[9], slots[9];
    // All nine entries name buffer 20, at slots 0 to 8. The later calls pass the same arrays with
    // a count of 1, which leaves just buffer 20 at slot 0.
    for (int32_t i = 0; i < 9; ++i)
    {
        ids[i] = 20;
        slots[i] = i;
    }
    device.SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 9, ids, slots,
                               nullptr, nullptr, nullptr);
    device.DispatchComputeProgram(kernel, kFloats / 4, 1, 1);
    // Scale 1 checks that the data is untouched; a dispatch that ran anyway would have doubled it.
    ReportGLChildValue("nine", Mismatches(device, data, input, 1.0f));
    // One view allows dispatching again: direct, then indirect from 16
    // groups in an argument buffer.
    device.SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, ids, slots,
                               nullptr, nullptr, nullptr);
    device.DispatchComputeProgram(kernel, kFloats / 4, 1, 1);
    // The kernel works in place, so results accumulate from one dispatch to the next: the first
    // element goes from -30.5 to -61 here and to -122 after the indirect dispatch. Adding or
    // reordering dispatches changes the expected scales.
    ReportGLChildValue("doubled", Mismatches(device, data, input, 2.0f));
    const uint32_t groups[3] = {kFloats / 4, 1, 1};
    // Three 4-byte counts fill the 12-byte argument buffer exactly.
    device.SetComputeBufferData(Id(12), groups, sizeof(groups));
    device.SetComputeResources(0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 1, ids, slots,
                               nullptr, nullptr, nullptr);
    device.DispatchComputeProgramIndirect(kernel, Id(12), 0);
    ReportGLChildValue("indirect", Mismatches(device, data, input, 4.0f));

    // Read by a kernel, the bound render texture gives way to the back buffer.
    RenderSurfaceHandle target = device.CreateRenderColorSurface(DeviceTextureId{41}, 4, 4, 1, 1, 2, 0, 0);
    RenderTargetSetup setup = {};
    setup.color[0] = target.object;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device.SetRenderTargets(&setup);
    ID3D11RenderTargetView* before = device.GetBoundRenderTargetView(0);
    // The same texture id as the render surface created above, so the kernel input is the texture
    // currently bound as target.
    const DeviceTextureId read[1] = {{41}};
    const int32_t readSlots[1] = {0 | (0xFFFF << 16)};
    device.SetComputeResources(1, read, readSlots, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr,
                               nullptr, nullptr, nullptr, nullptr);
    // The first digit shows that a target was bound at all; without it, the second could pass on a
    // change from null to some view.
    ReportGLChildValue("offTarget", std::to_string(before != nullptr) +
                                        std::to_string(device.GetBoundRenderTargetView(0) != before));
    device.DestroyRenderSurface(&target);

    device.DestroyComputeProgram(&kernel);
    ReportGLChildValue("destroyed", kernel.object == nullptr ? 1 : 0);
    // Id 11 is left out because its creation was refused.
    for (uintptr_t id : {12, 13, 14, 20})
        device.DestroyComputeBuffer(Id(id));
    ReportGLChildValue("gone", FindD3D11ComputeBuffer(data) == nullptr ? 1 : 0);
}

// Launches the child test by name, then checks its reported values and the messages in its output.
// The name string has to match the child's suite and test names.
TEST(D3D11ComputeTest, BuffersBindingsAndDispatchesReadBack)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11ComputeChild.DISABLED_Compute", D3D12Environment("compute"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    // Asserted rather than expected: without a device the child returns early and the values below
    // would be missing.
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("stride6"), "11");
    EXPECT_NE(r.output.find("Invalid stride 6 for Compute Buffer - must be greater than 0, less or equal to 2048 and "
                            "a multiple of 4."),
              std::string::npos)
        << r.output;
    // 12 bytes for 1 x 4; raw dropped (flags 0x100); 3 x 16 structured.
    EXPECT_EQ(r.Get("widths"), "12 256 48");
    EXPECT_NE(r.output.find("Compute Buffer: Invalid combination of ComputeBufferType flags, IndirectArguments & "
                            "Raw. Ignoring Raw"),
              std::string::npos);
    // Triggered by copying a count into buffer 14, which was created with neither flag.
    EXPECT_NE(r.output.find("Compute Shader: The destination buffer in CopyComputeBufferCount is not of type Raw or "
                            "IndirectArguments."),
              std::string::npos);
    EXPECT_EQ(r.Get("unknownPointer"), "1");
    EXPECT_EQ(r.Get("kernel"), "1");
    EXPECT_NE(r.output.find("Compute Shader: dispatching a compute shader with 9 UAVs, this is more than the 8 UAVs "
                            "supported by D3D11.0. Skipping dispatch."),
              std::string::npos);
    // This and the next two values are mismatch counts, so 0 means success, whereas the flags
    // around them report 1.
    EXPECT_EQ(r.Get("nine"), "0");
    EXPECT_EQ(r.Get("doubled"), "0");
    EXPECT_EQ(r.Get("indirect"), "0");
    EXPECT_EQ(r.Get("offTarget"), "11");
    EXPECT_EQ(r.Get("destroyed"), "1");
    EXPECT_EQ(r.Get("gone"), "1");
    EXPECT_EQ(r.Get("cleaned"), "1");
}
