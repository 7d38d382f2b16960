/*
 * Checks the state a graphics device keeps for itself, using a LoggingGfxDevice whose calls can be
 * read back as text. Setting a matrix also updates derived matrices, dirty bits and the block of
 * builtin shader values, and the tests read these back together. The conversion of projections
 * depends on the global GraphicsCaps, which the fixture therefore saves and restores. The last
 * tests go beyond one device's state: they install a frame counter through a seam to follow the
 * end of a frame, and exercise the list of live buffers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"

namespace
{
Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// Elements 12 to 14 are the translation, because the matrix is stored column by column.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m = Identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// Compares with the float tolerance of EXPECT_FLOAT_EQ, so products and inverses need not match
// bit for bit.
void ExpectMatrixEq(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(a[i], b[i]) << "element " << i;
}

class GfxDeviceStateTest : public ::testing::Test
{
protected:
    // The fixture's members, m_Device included, are constructed before SetUp, so the saved copy is
    // the state after the device's constructor ran.
    void SetUp() override { m_SavedCaps = GetGraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = m_SavedCaps; }

    GraphicsCaps m_SavedCaps;
    LoggingGfxDevice m_Device;
};

TEST_F(GfxDeviceStateTest, DeviceProjectionMapsDepthToTheDeviceRange)
{
    struct Case
    {
        bool reversed;
        bool openGL;
        bool invert;
        // The depth scale, the depth offset and the vertical scale of the converted matrix.
        float e10, e14, e5;
    };
    // Starting from identity, the plain case gives z' = 0.5z + 0.5, so -1 becomes 0 and 1 becomes
    // 1. Reversed depth gives -0.5z + 0.5, so -1 becomes 1 and 1 becomes 0. With openGL set the
    // matrix stays as it was, even when invert is asked for.
    const Case cases[] = {
        {false, false, false, 0.5f, 0.5f, 1.0f}, {true, false, false, -0.5f, 0.5f, 1.0f},
        {false, true, false, 1.0f, 0.0f, 1.0f},  {false, true, true, 1.0f, 0.0f, 1.0f},
        {false, false, true, 0.5f, 0.5f, -1.0f},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().usesReverseZ = c.reversed;
        Matrix4x4f m = Identity();
        m_Device.CalculateDeviceProjectionMatrix(&m, c.openGL, c.invert);
        EXPECT_FLOAT_EQ(m[10], c.e10);
        EXPECT_FLOAT_EQ(m[14], c.e14);
        EXPECT_FLOAT_EQ(m[5], c.e5);
    }
}

TEST_F(GfxDeviceStateTest, ProjectionIsKeptAsGivenAndConvertedForTheDevice)
{
    GetGraphicsCaps().usesOpenGLConventions = false;
    const Matrix4x4f p = Identity();
    m_Device.SetProjectionMatrix(&p);
    ExpectMatrixEq(*m_Device.GetSourceProjectionMatrix(), p);
    EXPECT_FLOAT_EQ((*m_Device.GetDeviceProjectionMatrix())[10], 0.5f);
    // Bit 2 marks the projection as changed; bit 1, tested with the view matrix below, marks the
    // view side.
    EXPECT_EQ(m_Device.GetTransformDirtyBits() & 2u, 2u);

    GetGraphicsCaps().usesOpenGLConventions = true;
    m_Device.SetProjectionMatrix(&p);
    ExpectMatrixEq(*m_Device.GetDeviceProjectionMatrix(), *m_Device.GetSourceProjectionMatrix());

    // Inverting twice flips once.
    m_Device.SetInvertProjectionMatrix(true);
    m_Device.SetInvertProjectionMatrix(true);
    // The flip reaches the device matrix although the capabilities say OpenGL, unlike the direct
    // conversion above, where openGL makes invert have no effect. Shaders see the sign in
    // vectors[38].x.
    EXPECT_FLOAT_EQ((*m_Device.GetDeviceProjectionMatrix())[5], -1.0f);
    EXPECT_FLOAT_EQ(m_Device.GetBuiltinParamValues().vectors[38].x, -1.0f);
    m_Device.SetInvertProjectionMatrix(false);
    EXPECT_FLOAT_EQ((*m_Device.GetDeviceProjectionMatrix())[5], 1.0f);
    EXPECT_FLOAT_EQ(m_Device.GetBuiltinParamValues().vectors[38].x, 1.0f);
}

TEST_F(GfxDeviceStateTest, ViewMatrixResetsTheWorldMatrix)
{
    const Matrix4x4f world = Translation(1, 2, 3);
    const Matrix4x4f view = Translation(0, 0, -5);
    m_Device.SetWorldMatrix(&world);
    m_Device.SetViewMatrix(&view);
    // Setting the view discards the world matrix, so a caller has to set the view first and the
    // world after it.
    ExpectMatrixEq(*m_Device.GetWorldMatrix(), Identity());
    ExpectMatrixEq(*m_Device.GetViewMatrix(), view);
    // This builtin matrix is the inverse of the view: a view that moves by -5 gives one that moves
    // by 5.
    ExpectMatrixEq(m_Device.GetBuiltinParamValues().matrices[2], Translation(0, 0, 5));
    EXPECT_EQ(m_Device.GetTransformDirtyBits() & 1u, 1u);

    // World-view follows the world matrix once it is set again.
    ExpectMatrixEq(*m_Device.GetWorldViewMatrix(), view);
    m_Device.SetWorldMatrix(&world);
    // The depth translation adds up to 3 - 5 = -2.
    ExpectMatrixEq(*m_Device.GetWorldViewMatrix(), Translation(1, 2, -2));
}

TEST_F(GfxDeviceStateTest, StereoMatricesOfTheStoredKindsOnly)
{
    LogCapture log;
    const Matrix4x4f m = Translation(4, 5, 6);
    m_Device.SetStereoMatrix(0, kStereoMatrixViewProjection, &m);
    EXPECT_EQ(log.Count("Trying to set an unsupported stereo matrix."), 1u);
    m_Device.SetStereoMatrix(1, 2, &m);
    EXPECT_EQ(log.Count("Trying to set an unsupported stereo matrix."), 2u);

    // Kind 3 is derived from projection and view and can be read.
    GetGraphicsCaps().usesOpenGLConventions = true;
    const Matrix4x4f projection = Identity();
    m_Device.SetStereoMatrix(0, kStereoMatrixProjection, &projection);
    m_Device.SetStereoMatrix(0, kStereoMatrixView, &m);
    Matrix4x4f out;
    m_Device.GetStereoMatrix(0, kStereoMatrixViewProjection, &out);
    // The projection is identity and OpenGL conventions leave its depth alone, so the product is
    // just the view matrix.
    ExpectMatrixEq(out, m);
    // Eye 2 reads eye 0.
    Matrix4x4f viaEye2;
    m_Device.GetStereoMatrix(2, kStereoMatrixView, &viaEye2);
    ExpectMatrixEq(viaEye2, m);

    m_Device.GetStereoMatrix(0, 9, &out);
    EXPECT_EQ(log.Count("Trying to get an unsupported stereo matrix."), 1u);
}

TEST_F(GfxDeviceStateTest, SinglePassStereoSendsEyeTwoToBothEyes)
{
    m_Device.SetSinglePassStereoFlag(true);
    const Matrix4x4f m = Translation(7, 0, 0);
    // Eye 2 stands for both eyes while the single-pass flag is on, so the flag has to be set
    // before the matrix.
    m_Device.SetStereoMatrix(2, kStereoMatrixWorldToCamera, &m);
    Matrix4x4f left, right;
    m_Device.GetStereoMatrix(0, kStereoMatrixWorldToCamera, &left);
    m_Device.GetStereoMatrix(1, kStereoMatrixWorldToCamera, &right);
    ExpectMatrixEq(left, m);
    ExpectMatrixEq(right, m);
}

TEST_F(GfxDeviceStateTest, BuiltinBlockStartsAsSpecified)
{
    const BuiltinShaderParamValues& values = m_Device.GetBuiltinParamValues();
    // 113 vectors of 16 bytes, 19 matrices of 64 and 23 textures of 20 make 1808 + 1216 + 460 =
    // 3484, so the block has no padding. Adding a value changes these numbers.
    EXPECT_EQ(sizeof(values), 3484u);
    EXPECT_EQ(sizeof(values.vectors) / sizeof(values.vectors[0]), 113u);
    EXPECT_EQ(sizeof(values.matrices) / sizeof(values.matrices[0]), 19u);
    EXPECT_EQ(sizeof(values.textures) / sizeof(values.textures[0]), 23u);
    EXPECT_FLOAT_EQ(values.vectors[7].x, 0.0f);
    EXPECT_FLOAT_EQ(values.vectors[8].x, 1.0f);
    EXPECT_FLOAT_EQ(values.vectors[15].x, 1.0f);
    EXPECT_FLOAT_EQ(values.vectors[15].y, 0.0f);
    EXPECT_FLOAT_EQ(values.vectors[16].x, 0.0f);
    EXPECT_EQ(values.textures[22].textureID, 0);
    EXPECT_EQ(values.textures[22].words[1], 1);
    EXPECT_EQ(values.textures[22].words[3], -1);
}

TEST_F(GfxDeviceStateTest, SnapshotCarriesTheStateToAnotherDevice)
{
    const Matrix4x4f world = Translation(1, 1, 1);
    m_Device.SetWorldMatrix(&world);
    m_Device.SetInvertProjectionMatrix(true);
    LoggingGfxDevice other;
    other.CopyStateFrom(&m_Device);
    ExpectMatrixEq(*other.GetWorldMatrix(), world);
    EXPECT_TRUE(other.GetInvertProjectionMatrix());
    // The builtin value travels with the flag, so the copy needs no further call to agree with its
    // own state.
    EXPECT_FLOAT_EQ(other.GetBuiltinParamValues().vectors[38].x, -1.0f);
}

TEST_F(GfxDeviceStateTest, StatisticsAndStoredWords)
{
    GfxDeviceStats& stats = m_Device.GetFrameStats();
    stats.SetFrameSize(100, 50, 1.0f, 0.5f, 0.0f);
    // The three factors are added and multiplied by the area: (1 + 0.5 + 0) x 5000 = 7500.
    EXPECT_FLOAT_EQ(stats.GetFrameProduct(), 1.5f * 100 * 50);
    stats.SetFrameSize(10, 10, -1.0f, 2.0f, -3.0f);
    // Negative factors are not taken over as given: the first reads 1 and the third adds nothing,
    // so the product is (1 + 2) x 100 = 300.
    EXPECT_FLOAT_EQ(stats.GetFactor(0), 1.0f);
    EXPECT_FLOAT_EQ(stats.GetFactor(1), 2.0f);
    EXPECT_FLOAT_EQ(stats.GetFrameProduct(), 3.0f * 10 * 10);
    // Waiting time comes off the measured time, never below zero.
    stats.StartTimer(10.0);
    stats.StopTimer(10.5);
    stats.SubtractRenderTime(0.2);
    // The timer measured 10.5 - 10.0 = 0.5, less the 0.2 of waiting.
    EXPECT_FLOAT_EQ(stats.GetRenderTime(), 0.3f);
    stats.SubtractRenderTime(1.0);
    EXPECT_FLOAT_EQ(stats.GetRenderTime(), 0.0f);

    m_Device.AddBatchingStat();
    m_Device.SaveFrameStats();
    m_Device.ResetFrameStats();
    EXPECT_EQ(stats.GetCounters().batchedDrawCalls, 0);
    // The restore writes into the same object that stats refers to, so the reference taken at the
    // top sees the saved count again.
    m_Device.RestoreFrameStats();
    EXPECT_EQ(stats.GetCounters().batchedDrawCalls, 1);

    m_Device.SetGlobalDepthBias(1.5f, -2.0f);
    float bias = 0, slope = 0;
    m_Device.GetGlobalDepthBias(&bias, &slope);
    EXPECT_FLOAT_EQ(bias, 1.5f);
    EXPECT_FLOAT_EQ(slope, -2.0f);
    m_Device.SetActiveTier(2);
    // The tier is written to the global capabilities and not to the device; TearDown puts the old
    // value back.
    EXPECT_EQ(GetGraphicsCaps().activeTier, 2);
    EXPECT_EQ(m_Device.GetMaxGraphicsJobs(), 128);
    EXPECT_EQ(m_Device.GetDefaultFloatRenderTextureFormat(), 2);
    EXPECT_EQ(m_Device.CreateSparseTexture(DeviceTextureId{1}, 64, 64, 4, 1).tileWidth, 1);

    // The plug-in brackets both invalidate the cached state.
    m_Device.ClearLog();
    m_Device.BeginNativePluginCall();
    m_Device.EndNativePluginCall();
    EXPECT_EQ(m_Device.CountCalls(kGfxOp_InvalidateState), 2);
}
} // namespace

#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"

namespace
{
// A device whose present path does not recycle: the end-of-frame slot does.
class EndOfFrameDevice : public LoggingGfxDevice
{
public:
    // Calls the base so that the call still appears in the log, then gives the test's answer
    // instead of the base's.
    bool RecycleAtPresent() override
    {
        LoggingGfxDevice::RecycleAtPresent();
        return recycleAtPresent;
    }
    bool recycleAtPresent = false;
};

TEST(GfxDeviceEndOfFrameTest, ExactlyOneOfPresentAndEndOfFrameRecyclesEachFrame)
{
    EndOfFrameDevice device;
    GfxDevice* saved = GetGfxDevice();
    // The device is a local variable, so the thread's former device is put back at the end of the
    // test.
    SetGfxDeviceForThread(&device);
    class CountingFrames final : public GfxDeviceModuleInterface
    {
    public:
        // Counts 41, 42 and so on, advancing only when asked, so the logged frame numbers show
        // which frames recycled here.
        int32_t AdvanceRenderFrame() override { return m_Frame++; }
        void CreateRenderTextureMap() override {}
        void DestroyRenderTextureMap() override {}
        void ActivateBackBuffer() override {}
        void DestroyGraphicsJobDevices() override {}
        void ReleaseRenderTextureResources() override {}
        void ReloadTextures() override {}

    private:
        int32_t m_Frame = 41;

    public:
        // The rest answers as while nothing is installed.
        void ReleaseDeviceResources() override {}
    } frames;
    ScopedSeamInstall<GfxDeviceModuleInterface> installed(GfxDeviceModuleSeam(), &frames);

    GfxDeviceEndOfFrame();
    // Recycling at present, a frame that presented does nothing more here;
    // one that presented nothing (batch mode) ends here, its batches first.
    device.recycleAtPresent = true;
    // The mark holds for one end of frame: the first call below uses it up, and the second then
    // does the full work.
    device.MarkRecycledAtPresent();
    GfxDeviceEndOfFrame();
    GfxDeviceEndOfFrame();
    // The first frame gives four entries, the presented one only its RecycleAtPresent, and the
    // last one six. The number 42 directly after 41 shows that the presented frame took no number.
    EXPECT_EQ(device.GetLog(), (std::vector<std::string>{
                                   "RecycleAtPresent()", "ReleasePendingObjects()", "SetDynamicGeometryFrame(41)",
                                   "CreateDynamicGeometryBuffer()", "RecycleAtPresent()", "RecycleAtPresent()",
                                   "DynamicBatchFlush()", "CompletePendingGeometryJobs()", "ReleasePendingObjects()",
                                   "SetDynamicGeometryFrame(42)", "CreateDynamicGeometryBuffer()"}));

    SetGfxDeviceForThread(saved);
}

TEST(GfxDeviceBuffersTest, LiveBufferListAndReload)
{
    LoggingGfxDevice device;
    GfxBuffer a{GfxBufferDesc{}}, b{GfxBufferDesc{}};
    device.RegisterBuffer(&a);
    device.RegisterBuffer(&b);
    device.RegisterBuffer(&b);
    // New buffers go to the head of the list. Registering b twice must change nothing; linking it
    // again would make b its own successor and the list endless.
    EXPECT_EQ(device.GetFirstLiveBuffer(), &b);
    EXPECT_EQ(b.m_Next, &a);
    device.UnregisterBuffer(&b);
    EXPECT_EQ(device.GetFirstLiveBuffer(), &a);
    // Removing a buffer that is no longer listed is allowed and leaves a in place.
    device.UnregisterBuffer(&b);
    device.UnregisterBuffer(&a);
    EXPECT_EQ(device.GetFirstLiveBuffer(), nullptr);

    LogCapture log;
    // The argument is a set of bits. 1 and 4 pass without a message, and only bit 2 asks for the
    // shaders, which this device reports it cannot reload.
    device.ReloadGraphicsResources(1 | 4);
    EXPECT_TRUE(log.Messages().empty());
    device.ReloadGraphicsResources(2);
    EXPECT_EQ(log.Count("Cannot reload shaders on this platform"), 1u);
}
} // namespace
