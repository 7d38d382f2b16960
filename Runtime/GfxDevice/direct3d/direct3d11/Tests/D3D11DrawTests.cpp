// The composer's unlit program drawn through the Direct3D 11 device on
// lavapipe: programs, their constant buffers, the per-draw matrices, a
// vertex buffer and its input layout, the pixels read back.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/Core/ShaderValuePacking.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Programs.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/Tests/D3D11TestSupport.h"
#include "Tools/ShaderWriter/D3DProgramWriter.h"
#include "Tools/ShaderWriter/SampleShaders.h"

namespace
{
// The viewport covers columns 0 to 31, so column 0 shows the triangle and column 63 the clear
// colour.
constexpr int kSize = 64;

// The packed values of the unlit pixel program: no loose values, "_Color"
// (the first value of "$Globals") and no textures.
std::vector<uint8_t> ColorValues(const GpuProgramParameters& parameters, const float color[4])
{
    std::vector<uint8_t> stream;
    auto word = [&](uint32_t value)
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
        stream.insert(stream.end(), bytes, bytes + 4);
    };
    // Closes the section of loose values at once, since the program has none.
    word(kPackedValueSectionEnd);
    const int32_t colorId = ResolveShaderPropertyName("_Color");
    const DynamicArray<ValueParameter>& values = parameters.constantBuffers[0].values;
    // The header carries the value's position in the buffer's list, not its name id: at position 0
    // the word is 0x00010000, followed by the four colour floats. If the name is not found, the
    // section stays empty.
    for (size_t i = 0; i < values.Size(); ++i)
        if (values[i].nameId == colorId)
        {
            word((1u << 16) | uint32_t(i));
            for (int c = 0; c < 4; ++c)
            {
                uint32_t bits;
                memcpy(&bits, &color[c], 4);
                word(bits);
            }
        }
    // The first marker closed the loose values, this one closes the constant buffer, and the zero
    // after it says that no textures follow.
    word(kPackedValueSectionEnd);
    word(0);
    return stream;
}

// Reads a single pixel back and puts red in the lowest byte, so the value reads as 0xAABBGGRR.
uint32_t PixelAt(GfxDeviceD3D11& device, int x, int y)
{
    uint8_t pixel[4] = {};
    device.CaptureScreenshot(x, y, 1, 1, pixel);
    return uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16 | uint32_t(pixel[3]) << 24;
}

std::string Hex(uint32_t value)
{
    char text[16];
    snprintf(text, sizeof(text), "%08x", value);
    return text;
}
} // namespace

TEST(D3D11DrawChild, DISABLED_Unlit)
{
    // The names come first: the parameters and ColorValues both depend on "_Color" having one id.
    // As it is declared before the device, the installed interface also outlives it.
    BuildBuiltinShaderParamNames();
    NumberedNames names;
    ScopedSeamInstall<ShaderPropertyNameInterface> installNames(ShaderPropertyNameSeam(), &names);
    D3D11ChildDevice child;
    // The parent sees this early return through the value "made", which it asserts before the
    // others.
    if (child.Get() == nullptr)
        return;
    GfxDeviceD3D11& device = *child.Get();
    ShaderText text = MakeUnlitColorShaderText("Unlit");
    AddD3DPrograms(text);
    const ShaderPassText& pass = text.subShaders[0].passes[0];
    // at() throws if no Direct3D 11 program was added for the stage, so AddD3DPrograms has to run
    // before this.
    const ShaderProgramText& vertexText = pass.stages[kShaderStageVertex][0].programs.at(kShaderPlatformD3D11);
    const ShaderProgramText& pixelText = pass.stages[kShaderStageFragment][0].programs.at(kShaderPlatformD3D11);
    auto make = [&](const ShaderProgramText& program)
    {
        return CreateD3D11GpuProgram(program.programType, reinterpret_cast<const uint8_t*>(program.code.data()),
                                     program.code.size(), GetD3D11Device(), device.GetInputSignatures());
    };
    GpuProgram* vertex = make(vertexText);
    GpuProgram* pixel = make(pixelText);
    GpuProgramParameters* vertexParameters = ParametersOf(vertexText);
    GpuProgramParameters* pixelParameters = ParametersOf(pixelText);

    // No window: the device draws into a target of 64 x 64 that is read back directly.
    const SwapChainParams headless = {nullptr, 0, kSize, kSize, kSize, kSize};
    int32_t values[3] = {};
    device.SetWindowSwapChain(&headless, values);
    const ColorRGBA blue = {0.0f, 0.0f, 1.0f, 1.0f};
    device.Clear(1, &blue, 1.0f, 0);
    // With all three matrices the identity, vertex positions are already clip-space positions.
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(&identity);
    device.SetViewMatrix(&identity);
    device.SetProjectionMatrix(&identity);
    const RectInt left = {0, 0, kSize / 2, kSize};
    device.SetViewport(&left);
    const float orange[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    const std::vector<uint8_t> packed = ColorValues(*pixelParameters, orange);
    // The three arrays are indexed by shader stage and have to agree: vertex at 1, fragment at 2.
    // The vertex stage has a program and parameters but no packed values.
    GpuProgram* programs[kShaderStageCount] = {nullptr, vertex, pixel};
    GpuProgramParameters* parameters[kShaderStageCount] = {nullptr, vertexParameters, pixelParameters};
    const uint8_t* stageValues[kShaderStageCount] = {nullptr, nullptr, packed.data()};
    device.SetShaders(programs, parameters, stageValues);
    ReportGLChildValue("active", std::to_string(device.IsShaderActive(kShaderStageVertex)) +
                                     std::to_string(device.IsShaderActive(kShaderStageFragment)) +
                                     std::to_string(device.IsShaderActive(kShaderStageGeometry)));

    // One triangle over the whole target (its corners outside it), facing
    // the camera (clockwise: the device culls back faces).
    const float corners[9] = {-1.0f, -1.0f, 0.5f, -1.0f, 3.0f, 0.5f, 3.0f, -1.0f, 0.5f};
    GfxBufferDesc desc;
    desc.size = sizeof(corners);
    desc.target = 1;
    GfxBuffer* vertices = device.CreateBuffer(desc, corners, 0);
    const uint8_t channels[32] = {0, 0, 0, 3};
    VertexDeclaration* declaration =
        device.GetVertexDeclaration(*reinterpret_cast<const VertexChannelLayout*>(channels));
    // The stride of 12 bytes is three floats, one position.
    const VertexStreamSource stream = {vertices, 12};
    DrawBuffersRange range;
    range.topology = 0;
    range.vertexCount = 3;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
    ReportGLChildValue("pixels", Hex(PixelAt(device, 0, 0)) + " " + Hex(PixelAt(device, kSize - 1, 0)));

    // The same numbers from an indirect compute buffer (the engine's id of a
    // compute buffer is its handle's word); an unknown id draws nothing.
    const ComputeBufferHandle arguments = {reinterpret_cast<void*>(uintptr_t(0x51))};
    device.CreateComputeBuffer(arguments, 4, 4, 0x100);
    // Vertex count, instance count, first vertex and first instance: the same single triangle as
    // the direct draw. Four elements of 4 bytes hold exactly these words.
    const uint32_t words[4] = {3, 1, 0, 0};
    device.SetComputeBufferData(arguments, words, sizeof(words));
    for (int32_t id : {0x51, 0x52})
    {
        // Cleared before each draw, so that the triangle of the draw before cannot pass for the
        // result of this one.
        device.Clear(1, &blue, 1.0f, 0);
        device.DrawBuffersIndirect(nullptr, &stream, 1, declaration, 1, 0, DeviceBufferId{id}, 0);
        ReportGLChildValue(id == 0x51 ? "indirect" : "unknown",
                           Hex(PixelAt(device, 0, 0)) + " " + Hex(PixelAt(device, kSize - 1, 0)));
    }
    device.DestroyComputeBuffer(arguments);

    // A destroyed program leaves its stage.
    device.DestroyGpuProgram(vertex);
    // Reports "01": the destroyed vertex program is gone from its stage while the fragment stage
    // keeps its own.
    ReportGLChildValue("destroyed", std::to_string(device.IsShaderActive(kShaderStageVertex)) +
                                        std::to_string(device.IsShaderActive(kShaderStageFragment)));
    // Unbinds what is left before the vertex buffer and the pixel program are destroyed.
    device.SetShaders(nullptr, nullptr, nullptr);
    device.DeleteBuffer(vertices);
    device.DestroyGpuProgram(pixel);
    // The test owns the parameters; destroying the programs does not free them.
    delete vertexParameters;
    delete pixelParameters;
}

TEST(D3D11DrawTest, TheUnlitProgramDrawsItsColourIntoTheViewport)
{
    SORVI_SKIP_WITHOUT_D3D12_LAVAPIPE();
    const GLChildResult r = RunGLChildTest("D3D11DrawChild.DISABLED_Unlit", D3D12Environment("unlit"));
    SORVI_EXPECT_CLEAN_D3D11_CHILD(r);
    ASSERT_EQ(r.Get("made"), "1") << r.output;
    EXPECT_EQ(r.Get("active"), "110");
    // Orange in the left half, the clear colour right of it.
    EXPECT_EQ(r.Get("pixels"), "ff4080ff ffff0000");
    // The indirect draw has to give the same two pixels as the direct one.
    EXPECT_EQ(r.Get("indirect"), r.Get("pixels"));
    // 0x52 was never created, so both columns keep the blue of the clear.
    EXPECT_EQ(r.Get("unknown"), "ffff0000 ffff0000");
    EXPECT_EQ(r.Get("destroyed"), "01");
    EXPECT_EQ(r.Get("cleaned"), "1");
}
