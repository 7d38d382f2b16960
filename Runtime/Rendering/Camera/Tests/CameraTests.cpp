/*
 * Exercises a camera from its defaults through validity, matrices, point conversions, cull setup,
 * shader variables and callbacks to the repair of bad values on load. The tests set properties and
 * compare what the camera derives from them with figures worked out by hand, many for a target of
 * 800 x 600. SetupRenderDefault leaves its results in built-in shader vectors and keywords, so
 * those are read back after the call and not returned by it. Two tests write a camera out and load
 * it again, because the setters accept clip planes that loading corrects. The graphics caps and
 * the quality settings slot are shared state, and the tests that change them put them back.
 */
#include <cmath>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Scene/CameraCullSetup.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardFacing.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

namespace
{
// These values are also the inputs of later tests: near 0.3 and far 1000 give the depth
// parameters, and far 1000 is the reach of layers without a cull distance. Changing a default here
// therefore moves expected numbers elsewhere.
TEST_F(CameraTest, ANewCameraHasTheDefaults)
{
    Camera* camera = MakeCamera();
    const CameraSettingsRecord& s = camera->GetSettings();
    EXPECT_EQ(s.m_ClearFlags, 1u);
    EXPECT_FLOAT_EQ(s.nearClipPlane, 0.3f);
    EXPECT_FLOAT_EQ(s.farClipPlane, 1000.0f);
    EXPECT_FLOAT_EQ(s.fieldOfView, 60.0f);
    EXPECT_FLOAT_EQ(s.orthographicSize, 5.0f);
    EXPECT_FLOAT_EQ(s.m_Depth, 0.0f);
    EXPECT_EQ(s.m_NormalizedViewPortRect, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(s.m_RenderingPath, -1);
    // Both masks have all 32 bits set, so a new camera leaves out no layer until a bit is cleared.
    EXPECT_EQ(s.m_CullingMask, 0xFFFFFFFFu);
    EXPECT_EQ(s.eventMask, 0xFFFFFFFFu);
    EXPECT_EQ(s.m_TargetEye, 3);
    EXPECT_FLOAT_EQ(s.m_StereoSeparation, 0.022f);
    EXPECT_FLOAT_EQ(s.m_StereoConvergence, 10.0f);
    EXPECT_FLOAT_EQ(s.m_BackGroundColor.r, 0.19215687f);
    EXPECT_FLOAT_EQ(s.m_BackGroundColor.g, 0.3019608f);
    EXPECT_FLOAT_EQ(s.m_BackGroundColor.b, 0.4745098f);
    EXPECT_TRUE(s.m_HDR && s.m_AllowMSAA && !s.m_ForceIntoRT && s.m_OcclusionCulling);
    EXPECT_EQ(s.cameraType, 1);
    EXPECT_TRUE(camera->IsValid());
}

// Sends a camera through the binary writer and reader, then runs CheckConsistency as a separate
// step, as the reading itself is not what is expected to repair the values. Each case pairs stored
// values with what must come out.
TEST_F(CameraTest, LoadingRepairsClipPlanesAndRenderingPath)
{
    struct Case
    {
        bool orthographic;
        float nearPlane, farPlane;
        int path;
        float expectedNear, expectedFar;
        int expectedPath;
    };
    // Row by row: a perspective near plane of 0 rises to 0.01; a far plane equal to the near one
    // moves to near + 0.01, so 5 and 5 become 5 and 5.01; path 7 is cut to 3 and path -4 raised to
    // -1, the ends of the accepted range; an orthographic camera may keep a near plane of 0.
    const Case cases[] = {{false, 0.0f, 1000.0f, 1, 0.01f, 1000.0f, 1},
                          {false, 5.0f, 5.0f, 7, 5.0f, 5.01f, 3},
                          {false, 0.3f, 100.0f, -4, 0.3f, 100.0f, -1},
                          {true, 0.0f, 10.0f, 2, 0.0f, 10.0f, 2}};
    for (const Case& c : cases)
    {
        Camera* source = Object::Produce<Camera>();
        source->Reset();
        source->SetOrthographic(c.orthographic);
        source->SetNear(c.nearPlane);
        source->SetFar(c.farPlane);
        source->SetRenderingPath(c.path);
        DynamicArray<uint8_t> stream(kMemTempAlloc);
        {
            // The inner scope ends the writer's life before the stream is read, so the reader sees
            // finished data.
            BinaryWriteTransfer writer(stream, 0);
            source->TransferBinaryWrite(writer);
        }

        Camera* loaded = Object::Produce<Camera>();
        loaded->Reset();
        BinaryReadTransfer reader(stream.Data(), stream.Size(), 0, kMemBaseObject);
        loaded->TransferBinaryRead(reader);
        // Reading must consume exactly the bytes that were written. A field present on one side
        // only, or of another size, would shift the ones after it and show up here.
        EXPECT_EQ(reader.GetPosition(), stream.Size());
        loaded->CheckConsistency();
        EXPECT_FLOAT_EQ(loaded->GetNear(), c.expectedNear);
        EXPECT_FLOAT_EQ(loaded->GetFar(), c.expectedFar);
        EXPECT_EQ(loaded->GetStoredRenderingPath(), c.expectedPath);
        EXPECT_EQ(loaded->GetOrthographic(), c.orthographic);
        DestroyObjectInstance(loaded);
        DestroyObjectInstance(source);
    }
}

// Bit 4 needs bit 1, so the setter adds it: 4 becomes 4 | 1 = 5 and 6 becomes 7. A mode that
// already carries bit 1 is stored as given.
TEST_F(CameraTest, MotionVectorsAddTheDepthTextureWithAWarning)
{
    Camera* camera = MakeCamera();
    LogCapture log;
    camera->SetDepthTextureMode(4);
    EXPECT_EQ(camera->GetDepthTextureMode(), 5);
    camera->SetDepthTextureMode(6);
    EXPECT_EQ(camera->GetDepthTextureMode(), 7);
    camera->SetDepthTextureMode(5);
    // Three calls were made, but the last one passed 5, which needs nothing added. Two warnings
    // show that the message depends on the missing bit and not on bit 4 alone.
    EXPECT_EQ(log.Count("Motion vectors require depth texture. Adding this flag to depthTexureMode"), 2u);
}

// The normalized viewport is scaled by the target size and then cut to the target, and the aspect
// follows the cut rectangle.
TEST_F(CameraTest, ThePixelRectIsTheViewportClippedToTheTarget)
{
    Camera* camera = MakeCamera();
    // The first viewport covers 400 to 1200 across and loses everything past 800, leaving a width
    // of 400. The second covers -400 to 400 and loses its left half, so it starts at 0 with the
    // same width. The third lies inside the target and is only scaled: 0.25 * 800 = 200, 0.5 * 600
    // = 300.
    const std::pair<Rectf, Rectf> cases[] = {{Rectf(0.5f, 0.0f, 1.0f, 1.0f), Rectf(400.0f, 0.0f, 400.0f, 600.0f)},
                                             {Rectf(-0.5f, 0.0f, 1.0f, 1.0f), Rectf(0.0f, 0.0f, 400.0f, 600.0f)},
                                             {Rectf(0.25f, 0.5f, 0.5f, 0.25f), Rectf(200.0f, 300.0f, 400.0f, 150.0f)}};
    for (const auto& [viewport, pixels] : cases)
    {
        camera->SetNormalizedViewportRect(viewport);
        EXPECT_EQ(camera->GetPixelRect(), pixels);
        EXPECT_FLOAT_EQ(camera->GetStoredAspect(), pixels.width / pixels.height);
    }
    // A viewport without height would divide by zero in the aspect, so 1 is stored instead and the
    // camera counts as invalid.
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(camera->GetStoredAspect(), 1.0f);
    EXPECT_FALSE(camera->IsValid());
    // With no screen width a pixel rectangle cannot be normalized. All four values become 0,
    // including those along the height, which is not set to 0 here.
    GetScreenManager()->screen.width = 0;
    camera->SetPixelRect(Rectf(1.0f, 1.0f, 10.0f, 10.0f));
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.0f, 0.0f, 0.0f, 0.0f));
}

// Each step leaves one thing wrong at a time: first a far plane in front of the near one, then,
// with the planes in order, a field of view of 0.
TEST_F(CameraTest, InvalidCamerasAreRecognised)
{
    Camera* camera = MakeCamera();
    camera->SetNear(10.0f);
    camera->SetFar(5.0f);
    EXPECT_FALSE(camera->IsValid());
    camera->SetFar(50.0f);
    camera->SetFov(0.0f);
    EXPECT_FALSE(camera->IsValid());
    // The field of view is still 0 here. An orthographic camera does not use it, so the same
    // settings are now valid.
    camera->SetOrthographic(true);
    EXPECT_TRUE(camera->IsValid());
}

// Pins offsets that other code may rely on. The tail is packed: the 64-byte matrix at 332 ends at
// 396, and the 12-byte position there ends at 408, the size of the record. A field inserted or
// widened before them breaks these checks.
TEST_F(CameraTest, TheCullSetupRecordHasItsFixedLayout)
{
    EXPECT_EQ(sizeof(CameraCullSetup), 408u);
    EXPECT_EQ(offsetof(CameraCullSetup, planeCount), 192u);
    EXPECT_EQ(offsetof(CameraCullSetup, cullingMatrix), 332u);
    EXPECT_EQ(offsetof(CameraCullSetup, lodPosition), 8u);
    EXPECT_EQ(offsetof(CameraCullSetup, position), 396u);
}

// In the default mode the layer distances are measured along the view axis from the world origin,
// so the camera's own offset is added; in spherical mode they are plain distances from the camera.
TEST_F(CameraTest, LayerDistancesOfZeroUseTheFarClipPlusTheFarOffset)
{
    Camera* camera = MakeCamera();
    // Moving the camera off the origin is what makes the offset visible. At z = 0 a sum that left
    // it out would give the same numbers.
    camera->GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
    float distances[32] = {};
    distances[3] = 50.0f;
    camera->SetLayerCullDistances(distances);
    CameraCullSetup setup;
    camera->BuildCullSetup(setup);
    EXPECT_EQ(setup.planeCount, 6);
    EXPECT_EQ(setup.layerCullMode, 1);
    // Layer 0 has no distance of its own and takes the far clip: 1000 + 10 = 1010. Layer 3 has 50,
    // so 50 + 10 = 60.
    EXPECT_FLOAT_EQ(setup.layerFarCullDistances[0], 1010.0f);
    EXPECT_FLOAT_EQ(setup.layerFarCullDistances[3], 60.0f);
    EXPECT_EQ(setup.pixelHeight, 600);
    EXPECT_FLOAT_EQ(setup.position.z, 10.0f);
    // The far plane faces back towards the camera at the far distance.
    EXPECT_FLOAT_EQ(setup.planes[5].normal.z, -1.0f);
    // With the normal (0, 0, -1) a point is inside while -z + 1010 is not negative, that is up to
    // z = 1010.
    EXPECT_FLOAT_EQ(setup.planes[5].distance, 1010.0f);

    camera->SetLayerCullSpherical(true);
    // The same record is filled again, so values of the first build must be overwritten. A layer
    // without a distance now stays at 0 instead of taking the far clip.
    camera->BuildCullSetup(setup);
    EXPECT_EQ(setup.layerCullMode, 2);
    EXPECT_FLOAT_EQ(setup.layerFarCullDistances[0], 0.0f);
    EXPECT_FLOAT_EQ(setup.layerFarCullDistances[3], 50.0f);
}

// A matrix is derived from the camera's state until one is set explicitly; from then on the
// explicit one is returned.
TEST_F(CameraTest, MatricesFollowTheTransformUnlessExplicit)
{
    Camera* camera = MakeCamera();
    camera->GetTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(camera->GetWorldToCameraMatrix()[12], -1.0f);
    // The translation sits in elements 12 to 14. View space looks along -z, so z is flipped: a
    // camera at z = 3 gives +3, while x = 1 gives -1.
    EXPECT_FLOAT_EQ(camera->GetWorldToCameraMatrix()[14], 3.0f);
    Matrix4x4f fixed;
    fixed.SetIdentity();
    camera->SetWorldToCameraMatrix(fixed);
    camera->GetTransform()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    // The transform has moved to x = 5, but the identity that was set still holds. A derived
    // matrix would give -5 here.
    EXPECT_FLOAT_EQ(camera->GetWorldToCameraMatrix()[12], 0.0f);

    const Matrix4x4f before = camera->GetProjectionMatrix();
    Matrix4x4f oblique = before;
    // Storage runs by columns, so element 2 is the depth row's x term. An ordinary perspective has
    // 0 there; any other value tilts the near plane.
    oblique[2] = 0.5f;
    camera->SetProjectionMatrix(oblique);
    EXPECT_FLOAT_EQ(camera->GetProjectionMatrix()[2], 0.5f);
    // The explicit matrix stays in force, yet the non-oblique variant must come back with the tilt
    // removed.
    EXPECT_FLOAT_EQ(camera->GetNonObliqueProjectionMatrix(camera->GetNear())[2], 0.0f);
}

// The z of a screen point is its distance along the view axis in world units, which is what lets
// ScreenToWorldPoint undo the projection.
TEST_F(CameraTest, ScreenPointsRoundTripThroughTheWorld)
{
    Camera* camera = MakeCamera();
    const Vector3f world(1.0f, -2.0f, 20.0f);
    bool ok = false;
    const Vector3f screen = camera->WorldToScreenPoint(world, &ok);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(screen.z, 20.0f, 1e-3f);
    const Vector3f back = camera->ScreenToWorldPoint(screen);
    EXPECT_NEAR(back.x, world.x, 1e-3f);
    EXPECT_NEAR(back.y, world.y, 1e-3f);
    EXPECT_NEAR(back.z, world.z, 1e-3f);
    // This point lies in the camera's own plane, at view depth 0, where the perspective divide has
    // no result. The call reports failure through the flag and returns 0 for x.
    EXPECT_EQ(camera->WorldToScreenPoint(Vector3f(3.0f, 0.0f, 0.0f), &ok).x, 0.0f);
    EXPECT_FALSE(ok);
}

// Viewport (0..1) to camera space: x and y through the inverse projection,
// z kept as given. An orthographic 800 x 600 camera of size 5 spans
// (-20/3 .. 20/3, -5 .. 5).
TEST_F(CameraTest, ViewportPointsMapToCameraSpaceKeepingTheirDepth)
{
    Camera* camera = MakeCamera();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    struct Case
    {
        Vector3f viewport, camera;
    };
    // The third case in numbers: x = (2 * 0 - 1) * 20/3 = -20/3 and y = (2 * 0.25 - 1) * 5 = -2.5.
    // Its negative depth passes through unchanged.
    const Case cases[] = {{{0.5f, 0.5f, 10.0f}, {0.0f, 0.0f, 10.0f}},
                          {{1.0f, 1.0f, 2.0f}, {20.0f / 3.0f, 5.0f, 2.0f}},
                          {{0.0f, 0.25f, -3.0f}, {-20.0f / 3.0f, -2.5f, -3.0f}}};
    for (const Case& c : cases)
    {
        const Vector3f p = camera->ViewportToCameraPoint(c.viewport);
        EXPECT_NEAR(p.x, c.camera.x, 1e-4f) << c.viewport.x << "," << c.viewport.y;
        EXPECT_NEAR(p.y, c.camera.y, 1e-4f) << c.viewport.x << "," << c.viewport.y;
        EXPECT_FLOAT_EQ(p.z, c.camera.z);
    }
    camera->SetOrthographic(false);
    // For a perspective camera the viewport's centre lies on the view axis at any depth, so x and
    // y are 0 whatever z is.
    const Vector3f centre = camera->ViewportToCameraPoint(Vector3f(0.5f, 0.5f, 7.0f));
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(centre.z, 7.0f);
}

// Checks the vectors against the default planes, 0.3 and 1000, and the 800 x 600 target.
TEST_F(CameraTest, SetupRenderWritesTheCameraVariables)
{
    Camera* camera = MakeCamera();
    ShaderGlobalState context;
    camera->SetupRenderDefault(context, 0);
    const Vector4f z = BuiltinVector("_ZBufferParams");
    // With far / near = 3333.333, x is 1 - far / near and y is far / near; z and w are the same
    // two divided by far.
    EXPECT_NEAR(z.x, -3332.333f, 1e-2f);
    EXPECT_NEAR(z.y, 3333.333f, 1e-2f);
    EXPECT_NEAR(z.z, -3.332333f, 1e-5f);
    EXPECT_NEAR(z.w, 3.333333f, 1e-5f);
    const Vector4f screen = BuiltinVector("_ScreenParams");
    EXPECT_FLOAT_EQ(screen.x, 800.0f);
    EXPECT_FLOAT_EQ(screen.y, 600.0f);
    // The last two components are 1 + 1 / width and 1 + 1 / height: 1 + 1/800 = 1.00125.
    EXPECT_FLOAT_EQ(screen.z, 1.00125f);
    EXPECT_FLOAT_EQ(screen.w, 1.0016667f);
    const Vector4f projection = BuiltinVector("_ProjectionParams");
    EXPECT_FLOAT_EQ(projection.y, 0.3f);
    EXPECT_FLOAT_EQ(projection.z, 1000.0f);
    EXPECT_FLOAT_EQ(projection.w, 0.001f);
    EXPECT_FLOAT_EQ(BuiltinVector("sorvi_OrthoParams").w, 0.0f);
    EXPECT_GE(device.CountCalls(kGfxOp_SetProjectionMatrix), 1);

    // An orthographic projection is affine; an explicit perspective one is not,
    // whatever the orthographic flag says.
    camera->SetOrthographic(true);
    camera->SetupRenderDefault(context, 0);
    EXPECT_FLOAT_EQ(BuiltinVector("sorvi_OrthoParams").w, 1.0f);
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    camera->SetProjectionMatrix(perspective);
    camera->SetupRenderDefault(context, 0);
    EXPECT_FLOAT_EQ(BuiltinVector("sorvi_OrthoParams").w, 0.0f);
}

// The normal is the third row of the view matrix. For the identity that is (0, 0, 1), and its
// cross product with up, (0, 1, 0), gives the tangent (-1, 0, 0).
TEST(BillboardFacingTest, VectorsFollowTheViewsDepthRow)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    const BillboardFacingVectors straight = CalculateBillboardFacingVectors(identity, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(straight.tangent, Vector4f(-1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(straight.normal, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(straight.cameraParams, Vector4f(1.0f, 2.0f, 3.0f, 1.5707964f));

    // Looking along up: the first row as it stands, and an angle wrapped into [0, 2 pi).
    Matrix4x4f down;
    down.SetIdentity();
    // Scaling the first row by 2 shows that it is passed on without being normalized. The third
    // row becomes (0, 1, 0), parallel to up, where the cross product would vanish.
    down.Get(0, 0) = 2.0f;
    down.Get(1, 1) = 0.0f;
    down.Get(2, 2) = 0.0f;
    down.Get(2, 1) = 1.0f;
    const BillboardFacingVectors parallel = CalculateBillboardFacingVectors(down, Vector3f());
    EXPECT_EQ(parallel.tangent, Vector4f(2.0f, 0.0f, 0.0f, 0.0f));
    // The angle is 3 pi / 2, which is -pi / 2 brought into the range by adding 2 pi.
    EXPECT_NEAR(parallel.cameraParams.w, 4.712389f, 1e-5f);
}

TEST_F(CameraTest, SetupRenderWritesTheBillboardVectorsAndKeyword)
{
    Camera* camera = MakeCamera();
    camera->GetGameObject()->FindComponent<Transform>()->SetPosition(Vector3f(4.0f, 5.0f, 6.0f));
    QualitySettings* quality = Own(Object::Produce<QualitySettings>());
    quality->Reset();
    GlobalManagerSlots::SetManager(kQualitySettingsSlot, quality);
    ShaderGlobalState context;
    // True comes first so that the second pass has a keyword to switch off. A setup that only
    // enabled it would pass with true and fail with false.
    for (bool face : {true, false})
    {
        // Setting the option on every level keeps the result independent of which level is
        // current.
        for (QualitySetting& level : quality->GetLevels())
            level.billboardsFaceCameraPosition = face;
        camera->SetupRenderDefault(context, 0);
        EXPECT_EQ(context.IsKeywordEnabled("BILLBOARD_FACE_CAMERA_POS"), face);
    }
    const BillboardFacingVectors expected =
        CalculateBillboardFacingVectors(camera->GetWorldToCameraMatrix(), Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(BuiltinVector("sorvi_BillboardTangent"), expected.tangent);
    EXPECT_EQ(BuiltinVector("sorvi_BillboardNormal"), expected.normal);
    EXPECT_EQ(BuiltinVector("sorvi_BillboardCameraParams"), expected.cameraParams);
    EXPECT_FLOAT_EQ(expected.cameraParams.x, 4.0f);
    // The slot is global, so it is emptied before later tests can find this object through it.
    GlobalManagerSlots::ClearManager(quality);
}

TEST_F(CameraTest, ReversedDepthPutsOneInTheSecondZBufferParameter)
{
    Camera* camera = MakeCamera();
    GetGraphicsCaps().usesReverseZ = true;
    ShaderGlobalState context;
    camera->SetupRenderDefault(context, 0);
    // The flag is global too and goes back before the checks; the vectors were already written by
    // the setup above.
    GetGraphicsCaps().usesReverseZ = false;
    // With reversed depth the pair becomes far / near - 1 and 1, that is 3332.333 and 1.
    EXPECT_FLOAT_EQ(BuiltinVector("_ZBufferParams").y, 1.0f);
    EXPECT_NEAR(BuiltinVector("_ZBufferParams").x, 3332.333f, 1e-2f);
}

TEST_F(CameraTest, RenderCallbacksAreKeptOnceAndCalledByKind)
{
    Camera* camera = MakeCamera();
    // A lambda without captures can reach a static local and still convert to a function pointer.
    // Being static, the counters keep their values between runs and are cleared first.
    static int calls[2];
    calls[0] = calls[1] = 0;
    auto first = [](Camera&, void* data) { ++calls[*static_cast<int*>(data)]; };
    int zero = 0, one = 1;
    camera->AddRenderCallback(first, &zero, 1);
    // The same function, data and kind as the line above, so this must not add a second entry: one
    // invocation then raises the counter by 1, not 2.
    camera->AddRenderCallback(first, &zero, 1);
    camera->AddRenderCallback(first, &one, 2);
    camera->InvokeRenderCallbacks(1);
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 0);
    // Removing once must be enough although the callback was added twice. Kind 1 then leaves
    // calls[0] at 1, while the entry of kind 2 still runs.
    camera->RemoveRenderCallback(first, &zero, 1);
    camera->InvokeRenderCallbacks(1);
    camera->InvokeRenderCallbacks(2);
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);
}

// A camera stored with a near plane of 0 (and a far plane closer than the
// near one) is repaired by the loader before it awakes, whichever way the file
// is read: one object by its id, or the whole file.
TEST_F(CameraTest, StoredClipPlanesOutOfRangeAreRepairedWhenTheCameraIsLoaded)
{
    GetFileSystem().AcquireMemoryHandler();
    Camera* stored = Object::Produce<Camera>();
    stored->Reset();
    stored->SetNear(0.0f);
    stored->SetFar(0.005f);
    SerializedFileWriter writer;
    writer.AddEngineObject(*stored, 1);
    // The original is gone before either file is written, so what is loaded below comes from the
    // stored data.
    DestroyObjectInstance(stored);
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    // Each case has its own path, so the second one cannot be met by an object that the first has
    // loaded.
    const std::pair<const char*, bool> cases[] = {{"mem:/cameras/one.assets", false},
                                                  {"mem:/cameras/whole.assets", true}};
    for (auto [path, wholeFile] : cases)
    {
        SCOPED_TRACE(path);
        ASSERT_TRUE(writer.WriteToFile(path));
        const int32_t id = registry.GetInstanceIDFromPathAndFileID(path, 1);
        if (wholeFile)
        {
            ASSERT_EQ(GetObjectLoader().LoadFileCompletely(String(path)), 0);
        }
        // When the file was not loaded whole, this lookup by id is what brings the camera in.
        Camera* camera = Own(ObjectCast<Camera>(Object::FindByInstanceID(id)));
        ASSERT_NE(camera, nullptr);
        EXPECT_FLOAT_EQ(camera->GetNear(), 0.01f);
        // The order of the repair shows here: near first rises to 0.01, then the far plane of
        // 0.005 is too close and becomes 0.01 + 0.01 = 0.02.
        EXPECT_FLOAT_EQ(camera->GetFar(), 0.02f);
    }
    GetFileSystem().ReleaseMemoryHandler();
}
} // namespace
