// The Direct3D 9 device's programs, shader constants and render states, as
// the calls they make on a recording native device.

#include <gtest/gtest.h>

#include <optional>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9Programs.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/Tests/D3D9RecordingDevice.h"

namespace
{
// Small token streams, value sections and state descriptions go into the Direct3D 9 device, and
// the text that a recording native device logs is compared with the expected calls. The fixture
// installs the native double, resets the device and empties the log, so a test starts from known
// state. Tests then alternate between device calls and Take, which hands over what was logged
// since the last Take. An empty string therefore proves that a redundant call was filtered out,
// and a full string also pins the order of the native calls.
constexpr DWORD kVertexVersion = 0xFFFE0300u, kPixelVersion = 0xFFFF0300u, kEndToken = 0x0000FFFFu;

// The device with its texture bindings written down beside the native calls.
class TextureRecordingDevice final : public GfxDeviceD3D9
{
public:
    // The log is held by reference and is the native double's own string, so texture bindings and
    // native calls land in one sequence.
    explicit TextureRecordingDevice(std::string& log) : GfxDeviceD3D9(kMemGfxDevice), m_Log(log) {}
    // The base version is not called, so a binding leaves this entry in the log and nothing else.
    void SetTextures(int32_t stage, int32_t count, const GfxTextureBinding*) override
    {
        m_Log += "Tex " + std::to_string(stage) + "," + std::to_string(count) + ";";
    }

private:
    std::string& m_Log;
};

// Holds one native double and one device on top of it, and swaps them in for the global real
// device and program makers while a test runs.
class GfxDeviceD3D9StateTest : public ::testing::Test
{
protected:
    // The native slot is filled first because the calls below can reach the native device.
    // Resetting the state logs calls of its own, so the log is emptied last.
    void SetUp() override
    {
        m_NativeSlot.emplace(&m_Native);
        m_PreviousMakers = GetGpuProgramMakers();
        RegisterD3D9GpuProgramMakers();
        m_PreviousReal = GetRealGfxDevice();
        SetRealGfxDevice(&m_Device);
        // Capabilities not named here keep their defaults; the blend test relies on min/max
        // blending being absent.
        GfxDeviceD3D9::D3D9StateCaps caps;
        caps.hasBlendSubtract = caps.hasSeparateAlphaBlend = true;
        m_Device.SetStateCaps(caps);
        m_Device.InvalidateState();
        m_Native.log.clear();
    }
    // Puts the globals back before the members are destroyed, so the global real device does not
    // keep pointing at this fixture's m_Device.
    void TearDown() override
    {
        SetRealGfxDevice(m_PreviousReal);
        SetGpuProgramMakers(m_PreviousMakers);
        m_NativeSlot.reset();
    }
    // Returns the log and empties it, so the next expectation covers later calls alone.
    std::string Take()
    {
        std::string log = m_Native.log;
        m_Native.log.clear();
        return log;
    }
    // The id is the middle word of the stream and comes back in the log: id 7 on a vertex program
    // is logged as "VS 7;" when bound. The array is local, so the pointer is good only during the
    // creating call.
    GpuProgram* Program(int32_t type, DWORD version, DWORD id)
    {
        const DWORD code[] = {version, id, kEndToken};
        return m_Device.CreateGpuProgram(type, reinterpret_cast<const char*>(code), nullptr);
    }
    // The arrays are indexed by program kind, 1 for vertex and 2 for pixel, with slot 0 left null.
    // Omitted parameters stay null, which binds a shader without any values.
    void Bind(GpuProgram* vertex, GpuProgram* pixel, GpuProgramParameters* vertexParams = nullptr,
              const uint8_t* vertexValues = nullptr, GpuProgramParameters* pixelParams = nullptr,
              const uint8_t* pixelValues = nullptr)
    {
        GpuProgram* programs[kShaderStageCount] = {nullptr, vertex, pixel};
        GpuProgramParameters* params[kShaderStageCount] = {nullptr, vertexParams, pixelParams};
        const uint8_t* values[kShaderStageCount] = {nullptr, vertexValues, pixelValues};
        m_Device.SetShaders(programs, params, values);
    }

    D3D9RecordingDevice m_Native;
    // Must stay declared after m_Native: its initializer takes a reference to m_Native.log, and
    // reverse destruction keeps that string alive longer than the device.
    TextureRecordingDevice m_Device{m_Native.log};

private:
    std::optional<ScopedD3D9NativeDevice> m_NativeSlot;
    GfxDevice* m_PreviousReal = nullptr;
    GpuProgramMakers m_PreviousMakers;
};

// A packed value section: each value's header and elements, the end mark,
// then an empty texture section.
struct PackedValues
{
    // Finish returns a pointer into this vector, so the object has to outlive the Bind call that
    // reads it.
    std::vector<uint32_t> words;
    // The index is the position in the parameter list, not a register: the matrix at c10 is added
    // as index 1.
    void Add(int index, const std::vector<float>& elements, uint32_t count)
    {
        // Index in the low half, element count in the high half: index 1 with count 2 gives
        // 0x00020001.
        words.push_back(uint32_t(index) | count << 16);
        for (float f : elements)
        {
            uint32_t w;
            // Copies the bits unchanged, so 1.0f is stored as 0x3F800000 and not as the integer 1.
            memcpy(&w, &f, 4);
            words.push_back(w);
        }
    }
    // Call it once per object, after the last Add: a second call would append another end mark
    // behind the first.
    const uint8_t* Finish(uint32_t textures = 0)
    {
        words.push_back(0xFFFFu);
        words.push_back(textures);
        // Appends three zero words per texture, so a count of 2 adds six words.
        words.resize(words.size() + textures * 3);
        return reinterpret_cast<const uint8_t*>(words.data());
    }
};

// Here the index is the first register, so 10 means c10 for a float value. Fields not set below
// stay zero.
ValueParameter Value(int32_t index, int32_t type, uint8_t rows, uint8_t columns, uint8_t flags)
{
    ValueParameter p = {};
    p.index = index;
    p.type = type;
    p.rowCount = rows;
    p.colCount = columns;
    p.flags = flags;
    return p;
}

// Builds one log entry from the state's number; for example D3DRS_CULLMODE with 3 becomes "RS
// 22=3;".
std::string Sent(D3DRENDERSTATETYPE state, DWORD value)
{
    return "RS " + std::to_string(state) + "=" + std::to_string(value) + ";";
}
} // namespace

TEST_F(GfxDeviceD3D9StateTest, ProgramsBindTheirShadersOnlyWhenTheyChange)
{
    GpuProgram* vertex = Program(9, kVertexVersion, 7);
    GpuProgram* pixel = Program(11, kPixelVersion, 8);
    ASSERT_NE(vertex, nullptr);
    EXPECT_TRUE(vertex->IsSupported());
    // These kinds are the slots that Bind fills and the numbers IsShaderActive is asked about.
    EXPECT_EQ(vertex->kind, 1);
    EXPECT_EQ(pixel->kind, 2);

    Bind(vertex, pixel);
    EXPECT_EQ(Take(), "VS 7;PS 8;");
    Bind(vertex, pixel);
    EXPECT_EQ(Take(), "");
    EXPECT_TRUE(m_Device.IsShaderActive(1));
    EXPECT_TRUE(m_Device.IsShaderActive(2));
    EXPECT_FALSE(m_Device.IsShaderActive(3));
    // A state reset unbinds the native shaders; the same programs bind again.
    m_Device.InvalidateState();
    // The two entries are 8 characters each, so 16 covers both; whatever else the reset sends is
    // left unchecked.
    EXPECT_EQ(Take().substr(0, 16), "VS null;PS null;");
    Bind(vertex, pixel);
    EXPECT_EQ(Take(), "VS 7;PS 8;");

    // Without a vertex program the bound one is unbound once.
    Bind(nullptr, pixel);
    EXPECT_EQ(Take(), "VS null;");
    Bind(nullptr, pixel);
    EXPECT_EQ(Take(), "");
    EXPECT_FALSE(m_Device.IsShaderActive(1));

    // A destroyed bound program is forgotten: binding another sends it.
    Bind(nullptr, nullptr);
    // The vertex shader was already unbound above, so only the pixel side has something to send.
    EXPECT_EQ(Take(), "PS null;");
    Bind(vertex, nullptr);
    m_Device.DestroyGpuProgram(vertex);
    EXPECT_FALSE(m_Device.IsShaderActive(1));
    m_Device.DestroyGpuProgram(pixel);
}

// Types 9 and 11 are refused for their version word. Types 10 and 12 carry valid version words and
// are refused because the shader caps are lowered to 20.
TEST_F(GfxDeviceD3D9StateTest, ARefusedTokenStreamGivesAnUnsupportedProgramThatBindsNoShader)
{
    const struct
    {
        int32_t type;
        const char* message;
        DWORD version;
    } cases[] = {{9, "D3D shader create error for vertex shader\n", 0x12345678u},
                 {11, "D3D shader create error for pixel shader\n", 0x12345678u},
                 // Shader model 3 types below caps 30 fail without a message.
                 {10, "", kVertexVersion},
                 {12, "", kPixelVersion}};
    GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t previousShaderCaps = caps.shaderCaps;
    caps.shaderCaps = 20;
    for (const auto& c : cases)
    {
        testing::internal::CaptureStdout();
        GpuProgram* program = Program(c.type, c.version, 1);
        const std::string printed = testing::internal::GetCapturedStdout();
        // Records the failure and goes on instead of returning, so the shader caps are still
        // restored after the loop.
        if (program == nullptr)
        {
            ADD_FAILURE() << "no program of type " << c.type;
            continue;
        }
        // An empty message has to be compared for equality, because searching for an empty string
        // succeeds in any output.
        if (*c.message != 0)
            EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        else
            EXPECT_EQ(printed, "");
        EXPECT_FALSE(program->IsSupported());
        m_Device.DestroyGpuProgram(program);
    }
    caps.shaderCaps = previousShaderCaps;
    LogCapture log;
    m_Device.SetShadersMainThread(nullptr, nullptr, nullptr);
    EXPECT_EQ(log.Count("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"), 1u);
}

// The four values cover the three register files. Integers and booleans are sent while binding,
// whereas floats are held back until FlushShaderConstants, so the two Takes see different parts.
TEST_F(GfxDeviceD3D9StateTest, ValuesBecomeShaderConstantsAtTheFlush)
{
    GpuProgramParameters params;
    params.globals.values.PushBack(Value(0, 0, 1, 1, 0));  // float[4] at c0
    params.globals.values.PushBack(Value(10, 0, 3, 4, 1)); // 4x3 matrix[2] at c10
    params.globals.values.PushBack(Value(2, 1, 1, 4, 0));  // int4 at i2
    params.globals.values.PushBack(Value(5, 2, 1, 4, 0));  // bool4[2] at b5
    PackedValues packed;
    packed.Add(0, {1, 2, 3, 4}, 4);
    // Two matrices of 16 floats each, numbered 0 to 31, so a sent number tells which element it
    // came from. Row 0 of the first matrix reads elements 0, 4, 8 and 12.
    std::vector<float> matrices(32);
    for (int i = 0; i < 32; ++i)
        matrices[i] = float(i);
    packed.Add(1, matrices, 2);
    // Truncation goes toward zero: 1.7 becomes 1, -1.7 becomes -1 and 0.5 becomes 0.
    packed.Add(2, {1.7f, -1.7f, 2.0f, 0.5f}, 1);
    // The second element is 0, 1, 1, 1 so that its ignored components differ from the first; b5
    // and b6 receive 1 and 0.
    packed.Add(3, {1, 0, 0, 0, 0, 1, 1, 1}, 2);
    GpuProgram* vertex = Program(9, kVertexVersion, 3);
    Bind(vertex, nullptr, &params, packed.Finish());
    // Integers truncate; each boolean element sends its first component.
    EXPECT_EQ(Take(), "VS 3;VSI 2,1 1 -1 2 0;VSB 5,2 1 0;");
    m_Device.FlushShaderConstants();
    // Scalars widen to a register each; matrices go a row a register, the
    // last one its three rows (4 + 3 registers).
    EXPECT_EQ(Take(), "VSF 0,4 1 0 0 0 2 0 0 0 3 0 0 0 4 0 0 0;"
                      "VSF 10,7 0 4 8 12 1 5 9 13 2 6 10 14 3 7 11 15 16 20 24 28 17 21 25 29 18 22 26 30;");
    m_Device.DestroyGpuProgram(vertex);
}

TEST_F(GfxDeviceD3D9StateTest, BlendStatesSendOnlyWhatChanged)
{
    BlendStateDesc opaque;
    BlendStateDesc additive;
    // Factor 1 on all four is sent as native value 2.
    additive.rt[0].srcBlend = additive.rt[0].dstBlend = additive.rt[0].srcBlendAlpha = additive.rt[0].dstBlendAlpha = 1;
    BlendStateDesc alpha = additive;
    // Factor 5 is sent as 5 but factor 10 as 6, so the numbers are translated and not passed
    // through.
    alpha.rt[0].srcBlend = 5;
    alpha.rt[0].dstBlend = 10;
    BlendStateDesc minimum = additive;
    minimum.rt[0].blendOp = 3;

    // Equal descriptions must yield the same handle, not just equal contents.
    EXPECT_EQ(m_Device.CreateBlendState(opaque), m_Device.CreateBlendState(BlendStateDesc()));
    m_Device.SetBlendState(m_Device.CreateBlendState(opaque));
    // With blending off, no factors or operations are sent.
    EXPECT_EQ(Take(), Sent(D3DRS_COLORWRITEENABLE, 15) + Sent(D3DRS_ALPHABLENDENABLE, 0));
    m_Device.SetBlendState(m_Device.CreateBlendState(additive));
    EXPECT_EQ(Take(), Sent(D3DRS_SRCBLEND, 2) + Sent(D3DRS_DESTBLEND, 2) + Sent(D3DRS_BLENDOP, 1) +
                          Sent(D3DRS_SEPARATEALPHABLENDENABLE, 0) + Sent(D3DRS_SRCBLENDALPHA, 2) +
                          Sent(D3DRS_DESTBLENDALPHA, 2) + Sent(D3DRS_BLENDOPALPHA, 1) +
                          Sent(D3DRS_ALPHABLENDENABLE, 1));
    // Only the colour factors changed: the alpha group stays.
    m_Device.SetBlendState(m_Device.CreateBlendState(alpha));
    EXPECT_EQ(Take(), Sent(D3DRS_SRCBLEND, 5) + Sent(D3DRS_DESTBLEND, 6));
    // Min needs the min/max capability: no blend op, the previous stays.
    m_Device.SetBlendState(m_Device.CreateBlendState(minimum));
    // State 171 is D3DRS_BLENDOP. The factors return from 5 and 6 to 2 here, so other entries are
    // expected and the check looks for this one alone.
    EXPECT_EQ(Take().find("RS 171="), std::string::npos);
}

// Front operations belong to the plain stencil states and back operations to the CCW ones while
// the projection is not inverted; inverting it swaps the two groups and the cull direction.
TEST_F(GfxDeviceD3D9StateTest, StencilAndCullFollowTheWinding)
{
    StencilStateDesc desc;
    desc.enabled = 1;
    desc.frontFunc = 3;
    // Operation 2 is sent as 3, and the operations left at their default are sent as 1.
    desc.frontPass = 2;
    const DeviceStencilState* stencil = m_Device.CreateStencilState(desc);
    m_Device.SetStencilState(stencil, 1);
    const std::string first = Take();
    EXPECT_EQ(first, Sent(D3DRS_STENCILENABLE, 1) + Sent(D3DRS_TWOSIDEDSTENCILMODE, 1) + Sent(D3DRS_STENCILMASK, 255) +
                         Sent(D3DRS_STENCILWRITEMASK, 255) + Sent(D3DRS_STENCILREF, 1) + Sent(D3DRS_STENCILFUNC, 3) +
                         Sent(D3DRS_STENCILFAIL, 1) + Sent(D3DRS_STENCILZFAIL, 1) + Sent(D3DRS_STENCILPASS, 3) +
                         Sent(D3DRS_CCW_STENCILFUNC, 8) + Sent(D3DRS_CCW_STENCILFAIL, 1) +
                         Sent(D3DRS_CCW_STENCILZFAIL, 1) + Sent(D3DRS_CCW_STENCILPASS, 1));
    m_Device.SetStencilState(stencil, 1);
    EXPECT_EQ(Take(), "");
    m_Device.SetStencilState(stencil, 2);
    // State 57 is the stencil reference. A new reference sends the whole group again, so the
    // expected text is the first one with that entry exchanged.
    EXPECT_EQ(Take(), std::string(first).replace(first.find("57=1"), 4, "57=2"));

    RasterStateDesc back;
    m_Device.SetRasterState(m_Device.CreateRasterState(back));
    EXPECT_EQ(Take(), Sent(D3DRS_CULLMODE, 3));
    // An inverted projection flips the winding: back culling becomes CW and
    // the front face's operations go to the counter-clockwise states.
    m_Device.SetInvertProjectionMatrix(true);
    const std::string flipped = Take();
    // Comparing the start of the log shows that the cull mode is sent at once, ahead of the
    // stencil states, without setting the raster state again.
    EXPECT_EQ(flipped.substr(0, Sent(D3DRS_CULLMODE, 2).size()), Sent(D3DRS_CULLMODE, 2));
    EXPECT_NE(flipped.find(Sent(D3DRS_CCW_STENCILFUNC, 3)), std::string::npos) << flipped;
    EXPECT_NE(flipped.find(Sent(D3DRS_STENCILFUNC, 8)), std::string::npos) << flipped;
    m_Device.SetInvertProjectionMatrix(false);
    Take();

    // A forced mode wins over every raster state until it is -1 again.
    m_Device.SetForceCullMode(0);
    EXPECT_EQ(Take(), Sent(D3DRS_CULLMODE, 1));
    RasterStateDesc front;
    front.cullMode = 1;
    m_Device.SetRasterState(m_Device.CreateRasterState(front));
    // This state would have sent cull mode 2, but the forced mode 1 holds and nothing goes out.
    EXPECT_EQ(Take(), "");
    m_Device.SetForceCullMode(-1);
    m_Device.SetRasterState(m_Device.CreateRasterState(front));
    // One Take covers both the release and the raster state, so together they send the cull mode a
    // single time.
    EXPECT_EQ(Take(), Sent(D3DRS_CULLMODE, 2));
}

TEST_F(GfxDeviceD3D9StateTest, DepthAndBiasStatesSkipWhatIsInForce)
{
    GfxDeviceD3D9::D3D9StateCaps caps;
    caps.rasterCaps = 0x06000000; // depth bias and slope-scaled depth bias
    // Replaces the caps from SetUp as a whole, so the blend capabilities set there no longer
    // apply.
    m_Device.SetStateCaps(caps);
    DepthStateDesc less;
    DepthStateDesc lessNoWrite;
    lessNoWrite.depthWrite = 0;
    m_Device.SetDepthState(m_Device.CreateDepthState(less));
    EXPECT_EQ(Take(), Sent(D3DRS_ZFUNC, 2) + Sent(D3DRS_ZWRITEENABLE, 1));
    m_Device.SetDepthState(m_Device.CreateDepthState(lessNoWrite));
    // The compare function is the same in both descriptions and is not repeated.
    EXPECT_EQ(Take(), Sent(D3DRS_ZWRITEENABLE, 0));

    RasterStateDesc biased;
    biased.depthBias = 2;
    m_Device.SetRasterState(m_Device.CreateRasterState(biased));
    // State 195 is D3DRS_DEPTHBIAS; its value is not checked, only that it is sent.
    EXPECT_NE(Take().find("RS 195="), std::string::npos);
    // Another handle whose biases add up to the same sends no bias.
    RasterStateDesc same = biased;
    // A different cull mode makes this another description with the same bias, so the handle
    // comparison alone cannot skip the work.
    same.cullMode = 0;
    m_Device.SetRasterState(m_Device.CreateRasterState(same));
    EXPECT_EQ(Take(), Sent(D3DRS_CULLMODE, 1));
}

TEST_F(GfxDeviceD3D9StateTest, TheViewportFlipsOnTheBackBufferOnly)
{
    m_Device.SetBackBufferSize(320, 200);
    const RectInt rect = {0, 0, 100, 50};
    m_Device.SetViewport(&rect);
    // The flipped top is 200 - 0 - 50 = 150. Register 255 receives -1/100 and 1/50, taken from the
    // viewport's size.
    EXPECT_EQ(Take(), "VP 0,150,100,50;VSF 255,1 -0.01 0.02 0 0;");
    RectInt answer;
    m_Device.GetViewport(&answer);
    // The getter answers the caller's rectangle, not the flipped 150 sent to the native device.
    EXPECT_EQ(answer.y, 0);
    EXPECT_EQ(answer.height, 50);

    // A render texture's record as the device makes them (SetRenderTargets
    // reads the device's own fields), with nothing beneath it.
    D3D9RenderSurface texture{};
    // Height 64 would give a top of 14 if the flip were applied, so the 0 expected below proves
    // that it is not.
    texture.height = 64;
    RenderTargetSetup setup = {};
    setup.color[0] = &texture;
    setup.colorCount = 1;
    m_Device.SetRenderTargets(&setup);
    m_Device.SetViewport(&rect);
    // The render texture, not sRGB, first sends sRGB write off.
    EXPECT_EQ(Take(), "RS 194=0;VP 0,0,100,50;VSF 255,1 -0.01 0.02 0 0;");

    m_Device.SetWireframe(true);
    m_Device.SetWireframe(true);
    // Wireframe is not filtered: the second identical request is sent again.
    EXPECT_EQ(Take(), Sent(D3DRS_FILLMODE, 2) + Sent(D3DRS_FILLMODE, 2));
    EXPECT_TRUE(m_Device.GetWireframe());
}

// Runs the same two programs with vertex textures off and then on, since the capability decides
// only about the vertex stage's texture binding.
TEST_F(GfxDeviceD3D9StateTest, VertexProgramsBindTexturesOnlyWhereTheCapsAllow)
{
    // The caps are held by reference and shared beyond this test, so the changed field is put back
    // at the end.
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool previous = caps.d3d9.hasVertexTextures;
    GpuProgramParameters params;
    params.globals.values.PushBack(Value(4, 0, 1, 4, 0));
    GpuProgram* vertex = Program(9, kVertexVersion, 1);
    GpuProgram* pixel = Program(11, kPixelVersion, 2);
    for (bool vertexTextures : {false, true})
    {
        caps.d3d9.hasVertexTextures = vertexTextures;
        PackedValues forVertex, forPixel;
        forVertex.Add(0, {1, 2, 3, 4}, 1);
        forPixel.Add(0, {5, 6, 7, 8}, 1);
        // The vertex section announces one texture and the pixel section two, which makes the
        // entries "Tex 1,1;" and "Tex 2,2;" distinguishable.
        Bind(vertex, pixel, &params, forVertex.Finish(1), &params, forPixel.Finish(2));
        m_Device.FlushShaderConstants();
        const std::string log = Take();
        // Comparing with the flag checks both directions: present when allowed, absent when not.
        EXPECT_EQ(log.find("Tex 1,1;") != std::string::npos, vertexTextures) << log;
        EXPECT_NE(log.find("Tex 2,2;"), std::string::npos) << log;
        // The vertex program's constants are written either way.
        EXPECT_NE(log.find("VSF 4,1 1 2 3 4;"), std::string::npos) << log;
        EXPECT_NE(log.find("PSF 4,1 5 6 7 8;"), std::string::npos) << log;
        // Drops the bound programs so that the second round binds afresh. These calls stay in the
        // log for the next Take, which the searches above tolerate.
        m_Device.InvalidateState();
    }
    caps.d3d9.hasVertexTextures = previous;
    m_Device.DestroyGpuProgram(vertex);
    m_Device.DestroyGpuProgram(pixel);
}
