/*
 * Checks how a serialized sub-program record is turned into the parameters and vertex channels
 * used at draw time. Each test fills a record by hand, runs FillGpuProgramParameters against a
 * logging device and compares the result with literal sizes, indices and log texts. The renderer
 * kind and the graphics caps influence the outcome, so the fixture installs its own device and
 * restores the caps afterwards. Channel binding by the parser is tested separately, without a
 * record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/Rendering/Shaders/ShaderProgramParameters.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
// Lets one device pose as several graphics APIs in turn by overwriting the inherited renderer
// field, so its call counts add up across them.
class ApiDevice : public LoggingGfxDevice
{
public:
    void SetApi(GraphicsApiKind api) { m_Renderer = api; }
};

ConstantBuffer MakeBuffer(const char* name, int32_t size)
{
    ConstantBuffer cb;
    cb.m_Name = String(name);
    cb.m_Size = size;
    return cb;
}

class ShaderProgramParametersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunDeferredCreates();
        SetGfxDeviceForThread(&device);
        // Keeps a copy, since GetGraphicsCaps gives access to shared caps and one test lowers a
        // limit in them.
        savedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        GetGraphicsCaps() = savedCaps;
        // The device is a member of the fixture, so the thread must let go of it before the
        // fixture is destroyed.
        SetGfxDeviceForThread(nullptr);
    }
    ApiDevice device;
    GraphicsCaps savedCaps;
};
} // namespace

TEST_F(ShaderProgramParametersTest, ConstantBufferSizesBindingsAndKinds)
{
    SerializedSubProgram record;
    for (const auto& [name, size] : {std::pair{"Odd", 100}, std::pair{"SorviStereoGlobals", 1088},
                                     std::pair{"SorviInstancingPropsLonger", 32}, std::pair{"SorviDrawCallInfo", 32}})
        record.m_ConstantBuffers.push_back(MakeBuffer(name, size));
    // Two bindings name the same buffer; the later one decides, so index 5 is expected and not 3.
    BufferBinding first, second;
    first.m_Name = second.m_Name = String("Odd");
    first.m_Index = 3;
    second.m_Index = 5;
    record.m_ConstantBufferBindings.push_back(first);
    record.m_ConstantBufferBindings.push_back(second);
    LogCapture log;
    for (GraphicsApiKind api : {kGfxApiD3D11, kGfxApiOpenGLCore})
    {
        device.SetApi(api);
        GpuProgramParameters parameters;
        VariantChannels channels;
        ASSERT_TRUE(FillGpuProgramParameters(record, nullptr, parameters, channels, nullptr));
        ASSERT_EQ(parameters.constantBuffers.size(), 4u);
        // The stored size 100 is rounded up to the next multiple of 16, 7 * 16 = 112, while 1088
        // is 68 * 16 already and stays as it is.
        EXPECT_EQ(parameters.constantBuffers[0].size, 112);
        EXPECT_EQ(parameters.constantBuffers[0].bindIndex, 5);
        EXPECT_EQ(parameters.constantBuffers[0].kind, kConstantBufferOrdinary);
        EXPECT_EQ(parameters.constantBuffers[1].size, 1088);
        // The same stereo buffer is filled by the device under D3D11 but is treated as an ordinary
        // one under OpenGL core.
        EXPECT_EQ(parameters.constantBuffers[1].kind,
                  api == kGfxApiD3D11 ? kConstantBufferDeviceFilled : kConstantBufferOrdinary);
        // The name continues after SorviInstancingProps and the buffer is still classed as
        // per-instance.
        EXPECT_EQ(parameters.constantBuffers[2].kind, kConstantBufferPerInstance);
        EXPECT_EQ(parameters.constantBuffers[3].kind, kConstantBufferPerInstance);
    }
    // A size mismatch only logs: the fill still succeeds, and the message comes once per fill, so
    // two APIs give two.
    EXPECT_EQ(log.Count("Expected size of SorviDrawCallInfo constant buffer is 16, but found 32 in shader "
                        "'<unknown shader>'. Stereo rendering may not work."),
              2u);
    // Four buffers in each of two fills make eight device requests.
    EXPECT_EQ(device.CountCalls(kGfxOp_GetConstantBuffer), 8);

    ConstantBufferParameters stereo;
    FastPropertyName id;
    id.Init("SorviStereoGlobals");
    stereo.nameId = id.index;
    // 1072 is 16 bytes short of the expected 1088, so the check fails; the null shader is reported
    // as '<unknown shader>'.
    EXPECT_FALSE(CheckStereoConstantBufferSize(stereo, nullptr, 1072));
    EXPECT_EQ(log.Count("Expected size of SorviStereoGlobals constant buffer is 1088, but found 1072 in shader "
                        "'<unknown shader>'. Stereo rendering may not work."),
              1u);
}

TEST_F(ShaderProgramParametersTest, ChannelsMatricesAndLimits)
{
    SerializedSubProgram record;
    record.m_Channels.Bind(0, 0);
    record.m_Channels.Bind(3, 14);
    record.m_Channels.Bind(9, 12);
    MatrixParameter world, vp;
    world.m_Name = String("sorvi_ObjectToWorld");
    vp.m_Name = String("sorvi_MatrixVP");
    world.m_RowCount = vp.m_RowCount = 4;
    vp.m_Index = 64;
    record.m_MatrixParams.push_back(world);
    record.m_MatrixParams.push_back(vp);
    VectorParameter single;
    single.m_Name = String("_Single");
    single.m_Dim = 4;
    record.m_VectorParams.push_back(single);

    GpuProgramParameters parameters;
    VariantChannels channels;
    ASSERT_TRUE(FillGpuProgramParameters(record, nullptr, parameters, channels, nullptr));
    EXPECT_EQ(channels.table[3], 2);
    EXPECT_EQ(channels.table[0], -1);
    // The mask holds one bit per bound source, here 1 + 8 + 512 = 521. Source 0 is in it although
    // its table entry stays -1.
    EXPECT_EQ(channels.mask, (1u << 0) | (1u << 3) | (1u << 9));
    EXPECT_EQ(parameters.builtinMatrices.current[kPerDrawObjectToWorld].index, 0);
    EXPECT_EQ(parameters.builtinMatrices.current[kPerDrawMatrixVP].index, 64);
    // The VP matrix also takes a value entry; object-to-world does not.
    EXPECT_EQ(parameters.globals.values.Size(), 2u);
    // Of the two matrices only the VP one is listed among the values; together with the vector
    // _Single that makes two values, one of them a matrix.
    EXPECT_EQ(parameters.globals.matrixCount, 1);

    SerializedSubProgram empty;
    VariantChannels unbound;
    GpuProgramParameters none;
    ASSERT_TRUE(FillGpuProgramParameters(empty, nullptr, none, unbound, nullptr));
    // A record without channel bindings still asks for source 0, so the mask is 1 and not 0.
    EXPECT_EQ(unbound.mask, 1u);

    // Lowers the shared limit below the two textures added next; TearDown puts the old caps back.
    GetGraphicsCaps().maxTexturesPerProgram = 1;
    record.m_TextureParams.resize(2);
    record.m_TextureParams[0].m_Name = String("_A");
    record.m_TextureParams[1].m_Name = String("_B");
    LogCapture log;
    for (int i = 0; i < 2; ++i)
    {
        GpuProgramParameters refused;
        EXPECT_FALSE(FillGpuProgramParameters(record, nullptr, refused, channels, nullptr));
    }
    // Both fills are refused but the message appears once, unlike the constant buffer size
    // message, which repeats with every fill.
    EXPECT_EQ(log.Count("Shader '<unknown shader>' uses 2 texture parameters, more than the 1 supported by the "
                        "current graphics device."),
              1u);
}

TEST_F(ShaderProgramParametersTest, ChannelBindingRules)
{
    ParserBindChannels bindings;
    // Target -1 marks the source as used without adding a channel entry: bit 4 is set and the list
    // stays empty.
    bindings.Bind(4, -1);
    EXPECT_TRUE(bindings.m_Channels.empty());
    EXPECT_EQ(bindings.m_SourceMap, 1 << 4);
    bindings.Bind(1, 12);
    bindings.Bind(2, 12);
    ASSERT_EQ(bindings.m_Channels.size(), 1u);
    // A target has one source, so the second bind to 12 replaces source 1 with 2. The source map
    // only gathers bits and keeps the replaced source: 16 + 2 + 4 = 22.
    EXPECT_EQ(bindings.m_Channels[0].source, 2);
    EXPECT_EQ(bindings.m_SourceMap, (1 << 4) | (1 << 1) | (1 << 2));

    ShaderErrors errors;
    EXPECT_TRUE(CheckChannelBinding(1, 2, &errors));
    EXPECT_TRUE(CheckChannelBinding(2, 1, &errors));
    ParserBindChannels validated;
    validated.Bind(1, 1, true, &errors);
    // A refused binding changes neither the channel list nor the source map, and repeating it adds
    // no second error, so one entry is left in the set.
    validated.Bind(1, 1, true, &errors);
    EXPECT_TRUE(validated.m_Channels.empty());
    EXPECT_EQ(validated.m_SourceMap, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_STREQ(errors.begin()->message.CStr(), "Invalid channel binding (1 to 1)");
}

// A stored array size that would overflow the parameter list's byte sums is
// read as a single value, with one message per parameter.
TEST_F(ShaderProgramParametersTest, StoredArraySizesOutsideTheirRangeAreHeldWhenRead)
{
    SerializedSubProgram record;
    // The three sizes lie above, below and exactly on the edge of the accepted range; 0x7fffffff
    // is 2147483647 and 4096 is the largest size kept.
    for (const auto& [name, size] :
         {std::pair{"_Huge", 0x7fffffff}, std::pair{"_Negative", -3}, std::pair{"_Largest", 4096}})
    {
        VectorParameter vector;
        vector.m_Name = String(name);
        vector.m_Dim = 4;
        vector.m_ArraySize = size;
        record.m_VectorParams.push_back(vector);
    }
    LogCapture log;
    for (int i = 0; i < 2; ++i)
    {
        GpuProgramParameters parameters;
        VariantChannels channels;
        ASSERT_TRUE(FillGpuProgramParameters(record, nullptr, parameters, channels, nullptr));
        ASSERT_EQ(parameters.globals.values.Size(), 3u);
        int32_t largest = -1;
        // Looks for the maximum so as not to depend on the order of the value list. Had _Huge kept
        // its size, the result would be 2147483647.
        for (const auto& value : parameters.globals.values)
            largest = std::max(largest, value.arraySize);
        EXPECT_EQ(largest, 4096);
        EXPECT_GT(ComputeValueListSize(parameters.globals), 0);
    }
    EXPECT_EQ(log.Count("Shader parameter '_Huge' has the stored array size 2147483647, outside 0 to 4096; it is "
                        "read as one value."),
              1u);
    EXPECT_EQ(log.Count("Shader parameter '_Negative' has the stored array size -3, outside 0 to 4096; it is read "
                        "as one value."),
              1u);
    // Two messages after two fills: _Largest causes none, and the second fill repeats none.
    EXPECT_EQ(log.Messages().size(), 2u);
}
