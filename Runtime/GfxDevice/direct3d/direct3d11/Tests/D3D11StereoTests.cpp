// The Direct3D 11 device's stereo constants, its single-pass stereo draws
// and its draws without vertex buffers, on lavapipe under validation.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCProgram.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11ConstantBuffers.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Programs.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"

namespace
{
// Side of the square target in pixels. The sample points depend on it: each eye's half is 32 wide,
// so x = 8 lies in the left half and x = 56 in the right, and 63 is the last pixel of a row or
// column.
constexpr int kSize = 64;

// Ends the instruction stream with Ret, so callers write only the body. The parts keep a pointer
// to what w.Finish() returns, so the writer has to outlive WriteDXBCProgram; here it belongs to
// the caller. The output count is fixed at 1, and the constant buffer count goes into the blob's
// counts rather than the program's parts.
std::vector<uint8_t> Program(DXBCTokenWriter& w, const DXBCSignatureElement* inputs, size_t inputCount,
                             const DXBCSignatureElement* outputs, uint8_t constantBuffers)
{
    w.Instruction(DXBCOpcode::Ret, {});
    DXBCProgramParts parts;
    parts.inputs = inputs;
    parts.inputCount = inputCount;
    parts.outputs = outputs;
    parts.outputCount = 1;
    parts.tokens = &w.Finish();
    DXBCProgramCounts counts;
    counts.constantBuffers = constantBuffers;
    return WriteDXBCProgramBlob(counts, WriteDXBCProgram(parts));
}

const DXBCSignatureElement kPositionIn[] = {
    {"SV_Position", 0, kDXBCSystemValuePosition, kDXBCComponentFloat, 0, 0xF, 0}};
const DXBCSignatureElement kTargetOut[] = {{"SV_Target", 0, kDXBCSystemValueNone, kDXBCComponentFloat, 0, 0xF, 0}};

// The eye index of cb0 (an integer) as the grey level of the pixel.
std::vector<uint8_t> EyeIndexPixelProgram()
{
    DXBCTokenWriter w(DXBCProgramType::Pixel);
    w.DeclareGlobalFlags(kDXBCGlobalRefactoringAllowed);
    w.DeclareConstantBuffer(0, 1);
    w.DeclareOutput(0, 0xF);
    // The constant holds an integer, so it must be converted: the bits of integer 1 read as a
    // float would be almost zero. The swizzle copies x into all four channels, alpha included, so
    // eye 0 gives 00000000 and eye 1 gives ffffffff.
    w.Instruction(DXBCOpcode::IToF, {DXBCOutput(0), DXBCConstant(0, 0).Swizzle(0, 0, 0, 0)});
    return Program(w, kPositionIn, 1, kTargetOut, 1);
}

GpuProgram* Make(GfxDeviceD3D11& device, int32_t type, const std::vector<uint8_t>& blob)
{
    return CreateD3D11GpuProgram(type, blob.data(), blob.size(), GetD3D11Device(), device.GetInputSignatures());
}

// Reads one pixel back and packs it with the first byte lowest. Opaque red therefore reads
// ff0000ff, green ff00ff00 and the blue of the clear ffff0000. The array starts at zero, so a
// capture that writes nothing gives 00000000.
uint32_t PixelAt(GfxDeviceD3D11& device, int x, int y)
{
    uint8_t pixel[4] = {};
    device.CaptureScreenshot(x, y, 1, 1, pixel);
    return uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16 | uint32_t(pixel[3]) << 24;
}

// Captures each point separately and joins the values with single spaces, in the order given; the
// expected strings rely on that order. The longest piece is a space, eight digits and the
// terminator, 10 bytes of the 16.
std::string Pixels(GfxDeviceD3D11& device, std::initializer_list<std::pair<int, int>> at)
{
    std::string out;
    for (const auto& [x, y] : at)
    {
        char text[16];
        snprintf(text, sizeof(text), "%s%08x", out.empty() ? "" : " ", PixelAt(device, x, y));
        out += text;
    }
    return out;
}

// Sets up a swap chain with a null window and a viewport over the whole target. Tests that draw
// call this before their first clear.
void StartFrame(GfxDeviceD3D11& device)
{
    const SwapChainParams headless = {nullptr, 0, kSize, kSize, kSize, kSize};
    int32_t values[3] = {};
    device.SetWindowSwapChain(&headless, values);
    const RectInt all = {0, 0, kSize, kSize};
    device.SetViewport(&all);
}

// None of the programs here outputs this blue, so a pixel that still reads ffff0000 was not
// reached by a draw.
void ClearBlue(GfxDeviceD3D11& device)
{
    const ColorRGBA blue = {0.0f, 0.0f, 1.0f, 1.0f};
    device.Clear(1, &blue, 1.0f, 0);
}

// The offset is in bytes and is not checked, so it must leave four bytes inside the record.
// Copying avoids reading the byte array through a float pointer.
float FloatAt(const D3D11ConstantBuffer& record, size_t offset)
{
    float value;
    memcpy(&value, record.data.data() + offset, 4);
    return value;
}
} // namespace

// The DISABLED_ prefix keeps a normal run from executing this body;
// StereoConstantsFollowTheMatricesOfEachEye starts it by name. Nothing is asserted here: results
// go out as named strings and the parent compares them.
TEST(D3D11StereoChild, DISABLED_Constants)
{
    NumberedNames names;
    // The name table is declared first, then its installation, then the device. Destruction runs
    // in reverse, so the device goes while the names can still be resolved.
    ScopedSeamInstall<ShaderPropertyNameInterface> installNames(ShaderPropertyNameSeam(), &names);
    D3D11ChildDevice child;
    if (child.Get() == nullptr)
        return;
    GfxDeviceD3D11& device = *child.Get();
    // Both are references into the device's own records, so later reads see each change without
    // fetching them again. Index 0 is the mono copy, index 1 the one holding both eyes.
    D3D11ConstantBuffer& mono = *device.GetStereoGlobals(0);
    D3D11ConstantBuffer& both = *device.GetStereoGlobals(1);
    // Each scale and offset takes 16 bytes, so the right eye's starts at 1056 + 16 = 1072, and its
    // x offset is the third float, 8 bytes further.
    ReportGLChildValue("scaleOffsets", std::to_string(FloatAt(mono, 1056)) + " " + std::to_string(FloatAt(both, 1056)) +
                                           " " + std::to_string(FloatAt(both, 1072 + 8)));

    // The right eye's view: the matrix, its inverse (a translation of -3 on
    // x) and the camera's place from the camera-to-world kind.
    Matrix4x4f view;
    view.SetIdentity();
    // Element 12 is the x translation. At four bytes an element it lies 48 bytes into a matrix,
    // which is why the reads below add 48.
    view.m_Data[12] = 3.0f;
    device.SetStereoMatrix(1, kStereoMatrixView, &view);
    Matrix4x4f cameraToWorld;
    cameraToWorld.SetIdentity();
    // Element 13 is the y translation. It should come out as the y of the right eye's camera
    // place, at 1040 + 4, with 1 in w at 1040 + 12.
    cameraToWorld.m_Data[13] = 7.0f;
    device.SetStereoMatrix(1, kStereoMatrixCameraToWorld, &cameraToWorld);
    // Eye 2 writes the mono copy.
    device.SetStereoMatrix(2, kStereoMatrixWorldToCamera, &view);
    // The read at 128 + 48 is one 64-byte matrix before the right eye's view at 192. It is
    // expected to stay 0, showing that the write for eye 1 did not spill into the slot before it.
    ReportGLChildValue(
        "rightEye", std::to_string(FloatAt(both, 192 + 48)) + " " + std::to_string(FloatAt(both, 320 + 48)) + " " +
                        std::to_string(FloatAt(both, 1040 + 4)) + " " + std::to_string(FloatAt(both, 1040 + 12)) + " " +
                        std::to_string(FloatAt(both, 128 + 48)) + " " + std::to_string(FloatAt(mono, 768 + 48)));

    // A kind of no row of its own changes nothing.
    const std::vector<uint8_t> monoBefore = mono.data, bothBefore = both.data;
    {
        // The capture lives only for this block, so the count covers the one rejected call.
        LogCapture log;
        device.SetStereoMatrix(0, kStereoMatrixViewProjection, &view);
        ReportGLChildValue("invalid", std::to_string(log.Count("Invalid param to SetStereoMatrix()")));
    }
    ReportGLChildValue("unchanged", std::to_string(mono.data == monoBefore && both.data == bothBefore));

    // Rendering into a texture flips the projection the mono copy holds.
    Matrix4x4f projection;
    projection.SetIdentity();
    device.SetProjectionMatrix(&projection);
    // Byte 20 is element 5 of the matrix, the y scale. It is read before the flip because the same
    // place in the record is rewritten: 1 upright, -1 inverted, without setting the projection
    // again.
    const float upright = FloatAt(mono, 20);
    device.SetInvertProjectionMatrix(true);
    ReportGLChildValue("inverted", std::to_string(upright) + " " + std::to_string(FloatAt(mono, 20)));
    device.SetInvertProjectionMatrix(false);

    // Restoring what was saved marks the buffer for upload even unchanged.
    device.SaveBuiltinParams();
    // Clearing the flag by hand after the save means that a set flag afterwards can only come from
    // the restore.
    both.dirty = false;
    device.RestoreBuiltinParams();
    ReportGLChildValue("restored", std::to_string(both.dirty && both.data == bothBefore));
}

// Draws a full triangle whose grey level is the eye index, then reads one pixel in each half. The
// two pixels show both where a draw landed and which eye's constants it used.
TEST(D3D11StereoChild, DISABLED_EyeDraws)
{
    NumberedNames names;
    ScopedSeamInstall<ShaderPropertyNameInterface> installNames(ShaderPropertyNameSeam(), &names);
    D3D11ChildDevice child;
    if (child.Get() == nullptr)
        return;
    GfxDeviceD3D11& device = *child.Get();
    StartFrame(device);
    GpuProgram* vertex = Make(device, 16, WriteDXBCProgramBlob({}, WritePassThroughVertexProgram()));
    GpuProgram* pixel = Make(device, 18, EyeIndexPixelProgram());
    // Describes the pixel program's cb0: one 16-byte buffer at bind index 0, tied by name to the
    // eye index. The name resolves through the table installed above, and Finalize comes after the
    // fields are filled. This test owns the object and deletes it once the shaders are unbound.
    auto* pixelParameters = new GpuProgramParameters();
    pixelParameters->constantBuffers.resize(1);
    pixelParameters->constantBuffers[0].nameId = ResolveShaderPropertyName("SorviStereoEyeIndex");
    pixelParameters->constantBuffers[0].size = 16;
    pixelParameters->constantBuffers[0].bindIndex = 0;
    pixelParameters->Finalize();
    GpuProgram* programs[kShaderStageCount] = {nullptr, vertex, pixel};
    GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, nullptr, pixelParameters};

    // One triangle over the whole target, clockwise.
    const float corners[12] = {-1.0f, -1.0f, 0.5f, 1.0f, -1.0f, 3.0f, 0.5f, 1.0f, 3.0f, -1.0f, 0.5f, 1.0f};
    GfxBufferDesc desc;
    desc.size = sizeof(corners);
    desc.target = 1;
    GfxBuffer* vertices = device.CreateBuffer(desc, corners, 0);
    const uint8_t channels[32] = {0, 0, 0, 4};
    VertexDeclaration* declaration =
        device.GetVertexDeclaration(*reinterpret_cast<const VertexChannelLayout*>(channels));
    // The stride is one corner: four floats, 16 bytes.
    const VertexStreamSource stream = {vertices, 16};
    DrawBuffersRange range;
    range.vertexCount = 3;
    // Eyes is a bit mask: 1 for left, 2 for right, 3 for both. The clear comes first so that no
    // pixel carries over from the previous draw.
    auto draw = [&](int32_t eyes, int32_t mode)
    {
        ClearBlue(device);
        device.SetStereoActiveEye(eyes);
        // Switching stereo off first makes the next line a real change of mode even when two draws
        // in a row ask for mode 1, so the new eye mask is in place when stereo starts.
        device.SetSinglePassStereo(0);
        device.SetSinglePassStereo(mode);
        device.SetShaders(programs, parameters, nullptr);
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
        return Pixels(device, {{8, 32}, {56, 32}});
    };
    // Each vector is x, y, width and height: the left eye covers columns 0 to 31, the right eye 32
    // to 63.
    const Vector4f left = {0.0f, 0.0f, 32.0f, 64.0f}, right = {32.0f, 0.0f, 32.0f, 64.0f};
    device.SetBuiltinVector(0, &left);
    device.SetBuiltinVector(1, &right);
    // One draw an eye into its half, each reading its own eye index.
    ReportGLChildValue("bothEyes", draw(3, 1));
    // Starting on the left with only the right eye: one draw, on the right.
    ReportGLChildValue("rightOnly", draw(2, 1));
    // Read after the draw: the device is left on the right eye's constants, index 1. After the
    // mono draw below it is expected to be 2.
    ReportGLChildValue("rightOnlyEye", std::to_string(device.GetConstantsEye()));
    // Mono: the whole viewport again and the eye index buffer of its own.
    ReportGLChildValue("mono", draw(3, 0));
    ReportGLChildValue("monoEye", std::to_string(device.GetConstantsEye()));
    // An indirect draw goes once an eye in instanced stereo too.
    const ComputeBufferHandle arguments = {reinterpret_cast<void*>(uintptr_t(0x71))};
    // Four elements of four bytes, matching the argument words below. The handle is just an
    // identity, not memory, and the draw has to name the same 0x71 to find this buffer.
    device.CreateComputeBuffer(arguments, 4, 4, 0x100);
    // The argument layout of a non-indexed instanced draw: three vertices, one instance, then
    // first vertex and first instance at zero.
    const uint32_t words[4] = {3, 1, 0, 0};
    device.SetComputeBufferData(arguments, words, sizeof(words));
    ClearBlue(device);
    device.SetStereoActiveEye(3);
    device.SetSinglePassStereo(2);
    device.SetShaders(programs, parameters, nullptr);
    device.DrawBuffersIndirect(nullptr, &stream, 1, declaration, 1, 0, DeviceBufferId{0x71}, 0);
    ReportGLChildValue("instancedIndirect", Pixels(device, {{8, 32}, {56, 32}}));
    device.SetSinglePassStereo(0);
    device.DestroyComputeBuffer(arguments);

    // The programs, parameters and vertex buffer are released only after the shaders are unbound,
    // so the device no longer has them set when they go.
    device.SetShaders(nullptr, nullptr, nullptr);
    device.DeleteBuffer(vertices);
    device.DestroyGpuProgram(vertex);
    device.DestroyGpuProgram(pixel);
    delete pixelParameters;
}

TEST(D3D11StereoChild, DISABLED_NullGeometry)
{
    NumberedNames names;
    ScopedSeamInstall<ShaderPropertyNameInterface> installNames(ShaderPropertyNameSeam(), &names);
    D3D11ChildDevice child;
    if (child.Get() == nullptr)
        return;
    GfxDeviceD3D11& device = *child.Get();
    StartFrame(device);
    ClearBlue(device);
    GpuProgram* vertex = Make(device, 16, VertexIdTriangleProgram());
    GpuProgram* red = Make(device, 18, WriteDXBCProgramBlob({}, WriteConstantColorPixelProgram(1, 0, 0, 1)));
    GpuProgram* green = Make(device, 18, WriteDXBCProgramBlob({}, WriteConstantColorPixelProgram(0, 1, 0, 1)));
    // The target is cleared once for the whole test, so switching between red and green tells the
    // steps apart: a pixel in the new colour means the draw ran, one in the old colour means it
    // did nothing.
    auto use = [&](GpuProgram* pixel)
    {
        GpuProgram* programs[kShaderStageCount] = {nullptr, vertex, pixel};
        device.SetShaders(programs, nullptr, nullptr);
    };
    use(red);
    device.DrawNullGeometry(0, 3, 1);
    ReportGLChildValue("triangle", Pixels(device, {{32, 32}, {0, 0}, {63, 63}}));
    // The indexed form needs its index buffer: without one nothing is drawn.
    use(green);
    device.DrawNullGeometryIndexed(0, nullptr, 3, 1, 0);
    ReportGLChildValue("noIndices", Pixels(device, {{32, 32}}));
    const uint16_t indices[3] = {0, 1, 2};
    GfxBufferDesc desc;
    desc.size = sizeof(indices);
    desc.target = 2;
    GfxBuffer* indexBuffer = device.CreateBuffer(desc, indices, 0);
    device.DrawNullGeometryIndexed(0, indexBuffer, 3, 2, 0);
    ReportGLChildValue("indexed", Pixels(device, {{32, 32}, {0, 0}}));
    // The indirect forms read count and instances from an indirect compute
    // buffer; below feature level 11.0 they draw nothing.
    const ComputeBufferHandle arguments = {reinterpret_cast<void*>(uintptr_t(0x61))};
    // Five words fit the longer, indexed argument layout. The non-indexed form reads the first
    // four, and with 3, 1 and zeros the same buffer serves both.
    device.CreateComputeBuffer(arguments, 5, 4, 0x100);
    const uint32_t words[5] = {3, 1, 0, 0, 0};
    device.SetComputeBufferData(arguments, words, sizeof(words));
    use(red);
    device.DrawNullGeometryIndirect(0, arguments, 0);
    ReportGLChildValue("indirect", Pixels(device, {{32, 32}, {0, 0}}));
    use(green);
    device.DrawNullGeometryIndexedIndirect(0, indexBuffer, arguments, 0);
    // No compute buffer was created under 0x62, so this call takes the path of an unknown handle.
    device.DrawNullGeometryIndirect(0, {reinterpret_cast<void*>(uintptr_t(0x62))}, 0);
    ReportGLChildValue("indexedIndirect", Pixels(device, {{32, 32}, {0, 0}}));
    use(red);
    const int32_t level = GetGraphicsCaps().d3d11FeatureLevel;
    // The caps are shared state, so the real level is saved above and put back right after the two
    // draws. Red is bound here while the target is still green, so a green pixel shows that both
    // were skipped.
    GetGraphicsCaps().d3d11FeatureLevel = 4;
    device.DrawNullGeometryIndirect(0, arguments, 0);
    device.DrawNullGeometryIndexedIndirect(0, indexBuffer, arguments, 0);
    GetGraphicsCaps().d3d11FeatureLevel = level;
    ReportGLChildValue("level10", Pixels(device, {{32, 32}}));
    device.DestroyComputeBuffer(arguments);
    device.SetShaders(nullptr, nullptr, nullptr);
    device.DeleteBuffer(indexBuffer);
    device.DestroyGpuProgram(vertex);
    device.DestroyGpuProgram(red);
    device.DestroyGpuProgram(green);
}

// Runs the child test and compares its strings. The assertion on "made" stops early and prints the
// child's output when there was no device, instead of failing on each missing value.
TEST(D3D11StereoTest, StereoConstantsFollowTheMatricesOfEachEye)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11StereoChild.DISABLED_Constants", D3D12Environment("stereo"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    // Mono x scale 1, left x scale 0.5, right x offset 0.5.
    EXPECT_EQ(r.Get("scaleOffsets"), "1.000000 0.500000 0.500000");
    // In order: the right view's x, its inverse's x, the camera's y and w, the untouched matrix
    // before the right view, and the mono copy's x written through eye 2.
    EXPECT_EQ(r.Get("rightEye"), "3.000000 -3.000000 7.000000 1.000000 0.000000 3.000000");
    EXPECT_EQ(r.Get("invalid"), "1");
    EXPECT_EQ(r.Get("unchanged"), "1");
    // The projection's y scale, upright and flipped.
    EXPECT_EQ(r.Get("inverted"), "1.000000 -1.000000");
    EXPECT_EQ(r.Get("restored"), "1");
    EXPECT_EQ(r.Get("cleaned"), "1");
}

TEST(D3D11StereoTest, SinglePassStereoDrawsEachEyeWithItsViewportAndEyeIndex)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11StereoChild.DISABLED_EyeDraws", D3D12Environment("eyes"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("bothEyes"), "00000000 ffffffff");
    // The left pixel keeps the blue of the clear, as the left eye was not in the mask; the right
    // one is white from eye index 1.
    EXPECT_EQ(r.Get("rightOnly"), "ffff0000 ffffffff");
    EXPECT_EQ(r.Get("rightOnlyEye"), "1");
    // One draw covers both halves with index 0, so neither blue nor white remains.
    EXPECT_EQ(r.Get("mono"), "00000000 00000000");
    EXPECT_EQ(r.Get("monoEye"), "2");
    EXPECT_EQ(r.Get("instancedIndirect"), "00000000 ffffffff");
    EXPECT_EQ(r.Get("cleaned"), "1");
}

TEST(D3D11StereoTest, NullGeometryDrawsWithoutVertexBuffers)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11StereoChild.DISABLED_NullGeometry", D3D12Environment("null"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("triangle"), "ff0000ff ff0000ff ff0000ff");
    // Still the red of the first triangle: the green draw without indices left no mark.
    EXPECT_EQ(r.Get("noIndices"), "ff0000ff");
    EXPECT_EQ(r.Get("indexed"), "ff00ff00 ff00ff00");
    EXPECT_EQ(r.Get("indirect"), "ff0000ff ff0000ff");
    EXPECT_EQ(r.Get("indexedIndirect"), "ff00ff00 ff00ff00");
    // Still the green of the previous step, so neither red indirect draw ran at the lowered level.
    EXPECT_EQ(r.Get("level10"), "ff00ff00");
    EXPECT_EQ(r.Get("cleaned"), "1");
}
