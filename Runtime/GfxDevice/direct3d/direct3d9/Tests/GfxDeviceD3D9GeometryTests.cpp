// The Direct3D 9 device's buffers, declarations, draws, per-draw matrices
// and sampler bindings, as the calls they make on a recording native device.

#include <gtest/gtest.h>

#include <optional>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/Types/DrawBuffersTypes.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Buffers.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9Programs.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/Tests/D3D9RecordingDevice.h"

namespace
{
// Drives a GfxDeviceD3D9 against a recording native device and compares the calls it makes, as
// exact text, with what each test expects. The fixture puts the recorder in the place of the
// global native device, makes its own device the real one and registers the D3D9 program makers,
// then puts all of that back. A test performs an operation and reads the log through Take, which
// also empties it, so calls that don't matter have to be taken and dropped before the step under
// test. Because the order of calls is part of the text, reordering calls in the device fails these
// tests even when the result would draw the same.
class GfxDeviceD3D9GeometryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recorder goes in first, so that the calls InvalidateState makes below land in it and
        // not on another device.
        m_NativeSlot.emplace(&m_Native);
        m_PreviousMakers = GetGpuProgramMakers();
        RegisterD3D9GpuProgramMakers();
        m_PreviousReal = GetRealGfxDevice();
        SetRealGfxDevice(&m_Device);
        m_Device.InvalidateState();
        // What InvalidateState logged is dropped; each test starts from an empty log.
        m_Native.log.clear();
    }
    void TearDown() override
    {
        // The globals go back here, before the members are destroyed, so m_Device's destructor
        // runs with the recorder no longer installed.
        SetRealGfxDevice(m_PreviousReal);
        SetGpuProgramMakers(m_PreviousMakers);
        m_NativeSlot.reset();
    }
    std::string Take()
    {
        std::string log = m_Native.log;
        m_Native.log.clear();
        return log;
    }
    // Target 1 is a vertex buffer and 2 an index buffer; mode picks the usage. With null data the
    // buffer is created without a lock, so the log holds the creation alone.
    GfxBuffer* Buffer(uint32_t target, uint32_t mode, uint32_t size, const void* data = nullptr)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.mode = mode;
        return m_Device.CreateBuffer(desc, data, 0);
    }

    // Declared before m_Device and therefore destroyed after it: the recorder outlives the device
    // that calls it.
    D3D9RecordingDevice m_Native;
    GfxDeviceD3D9 m_Device{kMemGfxDevice};

private:
    // Optional, so the slot can be filled in SetUp and emptied in TearDown instead of lasting as
    // long as the fixture.
    std::optional<ScopedD3D9NativeDevice> m_NativeSlot;
    GfxDevice* m_PreviousReal = nullptr;
    GpuProgramMakers m_PreviousMakers;
};

// Writes the matrix row by row, a space before each value, as the recorder logs constants. Three
// rows of Translation(1, 2, 3) give " 1 0 0 1 0 1 0 2 0 0 1 3".
std::string Rows(const Matrix4x4f& m, int rows = 4)
{
    std::string out;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 4; ++column)
        {
            char text[32];
            // Adding 0.0f turns a negative zero into plain zero, which %g would otherwise print as
            // "-0".
            snprintf(text, sizeof(text), " %g", m.Get(row, column) + 0.0f);
            out += text;
        }
    return out;
}

// The offsets sit in column 3, so each of the first three rows, sent as one register, ends with
// its own offset.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}
} // namespace

TEST_F(GfxDeviceD3D9GeometryTest, BuffersTakeTheirPoolAndLockFlagsFromTheUsageMode)
{
    // The created text reads size, usage, then vertex format or index format, then pool. Modes 1
    // and 2 give 520 (dynamic 512 plus write-only 8) in the default pool 0; modes 0 and 3 give
    // usage 0 in the managed pool 1. Mode 2 discards at offset 0 and promises no overwrite at 256,
    // while mode 1 discards even at offset 64. Managed buffers lock without flags at either
    // offset.
    const struct
    {
        uint32_t target, mode;
        size_t offset;
        const char* created;
        DWORD lockFlags;
    } cases[] = {
        {1, 0, 0, "VB 512,0,0,1;", 0},
        {1, 1, 0, "VB 512,520,0,0;", D3DLOCK_DISCARD},
        {1, 2, 0, "VB 512,520,0,0;", D3DLOCK_DISCARD},
        {1, 2, 256, "VB 512,520,0,0;", D3DLOCK_NOOVERWRITE},
        {1, 3, 256, "VB 512,0,0,1;", 0},
        // Index buffers are always 16-bit.
        {2, 1, 64, "IB 512,520,101,0;", D3DLOCK_DISCARD},
    };
    for (const auto& c : cases)
    {
        GfxBuffer* buffer = Buffer(c.target, c.mode, 512);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(Take(), c.created) << c.mode;
        EXPECT_NE(m_Device.BeginBufferWrite(buffer, c.offset, 16), nullptr);
        m_Device.EndBufferWrite(buffer, 16);
        // One begin and end pair is one native lock of just the 16 bytes asked for, and one
        // unlock.
        EXPECT_EQ(Take(), "Lock " + std::to_string(c.offset) + ",16," + std::to_string(c.lockFlags) + ";Unlock;")
            << c.mode << " at " << c.offset;
        m_Device.DeleteBuffer(buffer);
    }
    // Initial data is written through one lock of the whole buffer.
    const uint8_t data[4] = {1, 2, 3, 4};
    GfxBuffer* filled = Buffer(1, 2, 4, data);
    // A lock size of 0 means the whole buffer in Direct3D 9, and 8192 is the discard flag.
    EXPECT_EQ(Take(), "VB 4,520,0,0;Lock 0,0,8192;Unlock;");
    // Back through the interface type first, then down to the recorder's class, whose bytes can be
    // read.
    auto* native = static_cast<D3D9RecordingDevice::VertexBuffer*>(
        static_cast<IDirect3DVertexBuffer9*>(static_cast<D3D9Buffer*>(filled)->d3dBuffer));
    EXPECT_EQ(native->bytes, std::vector<uint8_t>(data, data + 4));
    EXPECT_EQ(m_Device.GetNativeVertexBufferPointer(filled), native);
    // Asking a vertex buffer for its index buffer pointer gives null, not the wrong interface.
    EXPECT_EQ(m_Device.GetNativeIndexBufferPointer(filled), nullptr);
    m_Device.DeleteBuffer(filled);
    // Deleting takes a buffer off the live list, so nothing is left after the last one.
    EXPECT_EQ(m_Device.GetFirstLiveBuffer(), nullptr);
}

TEST_F(GfxDeviceD3D9GeometryTest, RefusedBuffersAreReportedAndKeptWithoutAnObject)
{
    LogCapture log;
    // An unknown target gives no record at all, unlike a native refusal below, which still returns
    // one.
    EXPECT_EQ(Buffer(3, 0, 64), nullptr);
    EXPECT_EQ(log.Count("D3D9 only supports vertex and index buffers, got buffer type 3"), 1u);

    m_Native.refuseBuffers = true;
    testing::internal::CaptureStdout();
    GfxBuffer* vertex = Buffer(1, 1, 64);
    GfxBuffer* index = Buffer(2, 0, 32);
    const std::string created = testing::internal::GetCapturedStdout();
    // The two messages differ: the one for index buffers does not name the kind.
    EXPECT_NE(created.find("D3D9: failed to create vertex buffer of size 64 [out of VRAM]\n"), std::string::npos)
        << created;
    EXPECT_NE(created.find("D3D9: failed to create buffer of size 32 [out of VRAM]\n"), std::string::npos) << created;
    // The records live on, registered, without objects; locks refuse and
    // draws with them are skipped before the declaration is set.
    ASSERT_NE(vertex, nullptr);
    EXPECT_TRUE(static_cast<D3D9Buffer*>(vertex)->NeedsRecreation());
    // The newest buffer heads the live list, and a refused one is listed like any other.
    EXPECT_EQ(m_Device.GetFirstLiveBuffer(), index);
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_Device.BeginBufferWrite(vertex, 0, 4), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "D3D9: attempt to lock null buffer\n");
    m_Native.refuseBuffers = false;
    GfxBuffer* good = Buffer(1, 0, 64);
    Take();
    const VertexStreamSource streams[2] = {{good, 16}, {vertex, 16}};
    DrawBuffersRange range;
    range.vertexCount = 3;
    m_Device.DrawBuffers(nullptr, streams, 2, &range, 1, nullptr, 0);
    // Stream 0 is set before stream 1 turns out to have no object; the draw stops there, with no
    // declaration and no draw call. The good buffer is #0 because refused creations take no
    // number.
    EXPECT_EQ(Take(), "SSrc 0,#0,0,16;");
    const VertexStreamSource one = {good, 16};
    m_Device.DrawBuffers(index, &one, 1, &range, 1, nullptr, 0);
    // An index buffer without an object stops the draw at the same point, after the streams.
    // Stream 0 is sent again although it did not change.
    EXPECT_EQ(Take(), "SSrc 0,#0,0,16;");
    for (GfxBuffer* b : {vertex, index, good})
        m_Device.DeleteBuffer(b);
}

TEST_F(GfxDeviceD3D9GeometryTest, DrawsCountPrimitivesByTopologyAndRebindTheIndicesPerRange)
{
    // Created first, so it is #0 in the log and the index buffer #1.
    GfxBuffer* vertices = Buffer(1, 0, 256);
    GfxBuffer* indices = Buffer(2, 0, 256);
    Take();
    const VertexStreamSource stream = {vertices, 24};
    DrawBuffersRange strip;
    strip.topology = 1;
    // In bytes: with 16-bit indices, 12 is index 6, the start index in the logged draw.
    strip.firstIndexByte = 12;
    strip.indexCount = 10;
    strip.baseVertex = 2;
    strip.firstVertex = 1;
    strip.vertexCount = 7;
    DrawBuffersRange lines = strip;
    lines.topology = 4;
    lines.indexCount = 5;
    const DrawBuffersRange ranges[2] = {strip, lines};
    // The counters are cleared and the timer started right before the draw, so the figures below
    // belong to this one call.
    m_Device.ResetFrameStats();
    m_Device.StartFrameTimer();
    m_Device.DrawBuffers(indices, &stream, 1, ranges, 2, nullptr, 0);
    m_Device.StopFrameTimer();
    // A 10-index strip is 8 triangles from index 6; a 5-index line strip 4 lines.
    EXPECT_EQ(Take(), "SSrc 0,#0,0,24;Decl null;Idx #1;DrawIdx 5,2,1,7,6,8;Idx #1;DrawIdx 3,2,1,7,6,4;");
    // While the frame is timed: two draws of one batch, their primitives and vertices.
    const GfxDeviceStats::Counters& counters = m_Device.GetFrameStats().GetCounters();
    EXPECT_EQ(counters.drawCalls, 2);
    EXPECT_EQ(counters.batches, 1);
    // 8 strip triangles plus 4 lines: lines count here as primitives too. The vertices are the 7
    // of each range added up.
    EXPECT_EQ(counters.triangles, 12);
    EXPECT_EQ(counters.vertices, 14);

    // Without indices the log reads primitive type, first vertex, count. Topologies 0 and 2 both
    // go out as triangle lists (4), 3 as a line list (2), 5 as points (1). Leftover vertices are
    // dropped: 7 make 2 triangles and 5 make 2 lines.
    const struct
    {
        int32_t topology;
        uint32_t vertices;
        const char* drawn;
    } cases[] = {{0, 7, "Draw 4,3,2;"}, {2, 6, "Draw 4,3,2;"}, {3, 5, "Draw 2,3,2;"}, {5, 4, "Draw 1,3,4;"}};
    for (const auto& c : cases)
    {
        DrawBuffersRange range;
        range.topology = c.topology;
        range.firstVertex = 3;
        range.vertexCount = c.vertices;
        m_Device.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, 0);
        EXPECT_EQ(Take(), std::string("SSrc 0,#0,0,24;Decl null;") + c.drawn) << c.topology;
    }
    m_Device.DeleteBuffer(vertices);
    m_Device.DeleteBuffer(indices);
}

TEST_F(GfxDeviceD3D9GeometryTest, DeclarationsListStreamsInOrderAndAreKeptByLayout)
{
    // Normal (float 3) in stream 1; position (float 3), colour, texture
    // coordinate 1 (half 2) and an odd half 3 in stream 0.
    uint8_t channels[8][4] = {};
    // Each channel is four bytes: stream, byte offset, format, component count. Position takes 12
    // bytes, so colour starts at 12, the coordinate at 16 and the tangent at 20.
    const uint8_t normal[4] = {1, 0, 0, 3}, position[4] = {0, 0, 0, 3}, colour[4] = {0, 12, 2, 4},
                  uv1[4] = {0, 16, 1, 2}, tangent[4] = {0, 20, 1, 3};
    // The channel index chooses the usage: 0 position, 1 normal, 2 colour, 4 texture coordinate 1,
    // 7 tangent. The channels left at zero components yield no element.
    memcpy(channels[1], normal, 4);
    memcpy(channels[0], position, 4);
    memcpy(channels[2], colour, 4);
    memcpy(channels[4], uv1, 4);
    memcpy(channels[7], tangent, 4);
    const std::vector<D3DVERTEXELEMENT9> elements = BuildD3D9VertexElements(channels);
    // Sorted by stream, then channel, so the normal comes last though its channel precedes colour.
    // Direct3D 9 has no half type of three components, hence the unused type for the tangent.
    const std::vector<D3DVERTEXELEMENT9> expected = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
        {0, 16, D3DDECLTYPE_FLOAT16_2, 0, D3DDECLUSAGE_TEXCOORD, 1},
        {0, 20, D3DDECLTYPE_UNUSED, 0, D3DDECLUSAGE_TANGENT, 0},
        {1, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
        D3DDECL_END,
    };
    ASSERT_EQ(elements.size(), expected.size());
    // The element struct has no padding, so comparing raw bytes is exact.
    EXPECT_EQ(memcmp(elements.data(), expected.data(), expected.size() * sizeof(D3DVERTEXELEMENT9)), 0);

    const auto& layout = *reinterpret_cast<const VertexChannelLayout*>(channels);
    VertexDeclaration* first = m_Device.GetVertexDeclaration(layout);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_Device.GetVertexDeclaration(layout), first);
    // Zero components remove the tangent. The changed layout must get a declaration of its own.
    channels[7][3] = 0;
    EXPECT_NE(m_Device.GetVertexDeclaration(*reinterpret_cast<const VertexChannelLayout*>(channels)), first);
}

TEST_F(GfxDeviceD3D9GeometryTest, TheWorldGoesEveryDrawAndTheCameraWhenItOrItsRegistersChange)
{
    // A version token, one word and the end token: enough for the recorder, which runs no shader.
    const DWORD vertexCode[] = {0xFFFE0300u, 1, 0x0000FFFFu}, pixelCode[] = {0xFFFF0300u, 2, 0x0000FFFFu};
    GpuProgram* vertex = m_Device.CreateGpuProgram(9, reinterpret_cast<const char*>(vertexCode), nullptr);
    GpuProgram* pixel = m_Device.CreateGpuProgram(11, reinterpret_cast<const char*>(pixelCode), nullptr);
    GpuProgramParameters vertexParams, pixelParams;
    // The first two numbers are the first register and the row count, which come out as "VSF 0,4"
    // and "VSF 8,3" below.
    vertexParams.builtinMatrices.current[kPerDrawObjectToWorld] = {0, 4, 4, 0};
    vertexParams.builtinMatrices.current[kPerDrawMatrixV] = {8, 3, 4, 0};
    // The test never sets this matrix; the device has to derive it from the world, so moving by
    // (5, 6, 7) must send (-5, -6, -7).
    pixelParams.builtinMatrices.current[kPerDrawWorldToObject] = {20, 4, 4, 0};
    const uint32_t noValues[2] = {0xFFFFu, 0};
    const uint8_t* packed = reinterpret_cast<const uint8_t*>(noValues);
    GpuProgram* programs[kShaderStageCount] = {nullptr, vertex, pixel};
    GpuProgramParameters* params[kShaderStageCount] = {nullptr, &vertexParams, &pixelParams};
    const uint8_t* values[kShaderStageCount] = {nullptr, packed, packed};
    m_Device.SetShaders(programs, params, values);
    const Matrix4x4f view = Translation(1, 2, 3), world = Translation(5, 6, 7), inverse = Translation(-5, -6, -7);
    m_Device.SetViewMatrix(&view);
    m_Device.SetWorldMatrix(&world);
    // Drops what the setters logged. The matrices themselves go out in BeforeDrawCall.
    Take();
    m_Device.BeforeDrawCall();
    // Each register a row; the view its three rows.
    EXPECT_EQ(Take(), "VSF 0,4" + Rows(world) + ";VSF 8,3" + Rows(view, 3) + ";PSF 20,4" + Rows(inverse) + ";");
    m_Device.BeforeDrawCall();
    // Nothing changed since the last draw: the world and its inverse are sent again, the view is
    // not.
    EXPECT_EQ(Take(), "VSF 0,4" + Rows(world) + ";PSF 20,4" + Rows(inverse) + ";");
    // Another program reads the view elsewhere: it is sent there though the
    // camera did not move.
    vertexParams.builtinMatrices.current[kPerDrawMatrixV] = {12, 4, 4, 0};
    m_Device.SetShaders(programs, params, values);
    Take();
    m_Device.BeforeDrawCall();
    EXPECT_EQ(Take(), "VSF 0,4" + Rows(world) + ";VSF 12,4" + Rows(view) + ";PSF 20,4" + Rows(inverse) + ";");
    m_Device.DestroyGpuProgram(vertex);
    m_Device.DestroyGpuProgram(pixel);
}

TEST_F(GfxDeviceD3D9GeometryTest, TexturesBindOnceWithTheirSamplerStatesUntilTheirSettingsChange)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are global, so they are copied here and put back at the end for the tests that
    // follow.
    const GraphicsCaps saved = caps;
    caps.hasAnisoFilter = true;
    caps.maxAnisotropy = 8;
    caps.hasMipLevelBias = true;
    m_Native.recordSamplers = true;
    const DeviceTextureId known{9101}, unknown{9102};
    // The entry has no native texture, which is why binding it also logs null; the sampler states
    // after it tell a known texture from an unknown one.
    FindOrAddD3D9TextureEntry(known);
    const GfxTextureBinding unknownBinding = {3, 0, unknown}, knownBinding = {0, 0, known};
    // An unknown texture is not remembered as bound, so the second call sends the null again.
    for (int call = 0; call < 2; ++call)
    {
        m_Device.SetTextures(2, 1, &unknownBinding);
        EXPECT_EQ(Take(), "SetTex 3,null;") << call;
    }
    // Builds the expected text in the device's order: address U, V, W (1 to 3), min (6), mag (5)
    // and mip (7) filter, anisotropy (10), sRGB (11), then mip bias (8). A null bias leaves the
    // last one out.
    const auto states = [](DWORD sampler, DWORD address, DWORD min, DWORD mag, DWORD mip, DWORD aniso, const char* bias)
    {
        const std::string s = "SS " + std::to_string(sampler) + ",";
        std::string out = "SetTex " + std::to_string(sampler) + ",null;";
        for (DWORD a : {1u, 2u, 3u})
            out += s + std::to_string(a) + "=" + std::to_string(address) + ";";
        out += s + "6=" + std::to_string(min) + ";" + s + "5=" + std::to_string(mag) + ";" + s +
               "7=" + std::to_string(mip) + ";" + s + "10=" + std::to_string(aniso) + ";" + s + "11=0;";
        return bias != nullptr ? out + s + "8=" + bias + ";" : out;
    };
    // A new entry: clamped point sampling, no mips.
    m_Device.SetTextures(2, 1, &knownBinding);
    EXPECT_EQ(Take(), states(0, 3, 1, 1, 0, 1, "0"));
    m_Device.SetTextures(2, 1, &knownBinding);
    EXPECT_EQ(Take(), "");
    // Trilinear without mips is bilinear; anisotropy 16 is held to the caps' 8.
    m_Device.SetTextureParams(known, 2, 2, 0, 1, 0, false, 16, 1.0f);
    m_Device.SetTextures(2, 1, &knownBinding);
    // The bias travels as the bits of a float: 1065353216 is 0x3F800000, or 1.0f. V alone is
    // clamped, so its wrap value 1 is replaced by 3.
    std::string wrapped = states(0, 1, D3DTEXF_ANISOTROPIC, 2, 1, 8, "1065353216");
    wrapped.replace(wrapped.find("SS 0,2=1;"), 9, "SS 0,2=3;");
    EXPECT_EQ(Take(), wrapped);
    // Volumes get no anisotropy; vertex samplers follow the pixel ones and
    // take no level-of-detail bias.
    m_Device.SetTextureParams(known, 3, 2, 1, 1, 1, true, 16, 0.0f);
    const GfxTextureBinding vertexBinding = {1, 0, known};
    m_Device.SetTextures(1, 1, &vertexBinding);
    // Vertex samplers start at 257, so unit 1 is 258. With mips present, trilinear now gives a
    // linear mip filter (2).
    EXPECT_EQ(Take(), states(D3DVERTEXTEXTURESAMPLER0 + 1, 3, 2, 2, 2, 1, nullptr));
    // Deleting the texture takes it off every sampler holding it.
    m_Device.SetTextures(2, 1, &knownBinding);
    Take();
    m_Device.DeleteTexture(known);
    EXPECT_EQ(Take(), "SetTex 0,null;SetTex 258,null;");
    EXPECT_EQ(m_Device.GetBoundTexture(0), -1);
    caps = saved;
}
