/*
 * Exercises the scripted render loop from both ends: parameters are taken from a camera, a cull
 * turns them into results that the loop owns, and probes, shadow matrices and light indices are
 * computed from frame data. The shadow and light index tests fill their CullResults by hand
 * instead of culling, so each input is known. The later tests cover the draw side, where work is
 * split into jobs, shadow commands are grouped, and recorded commands wait until Submit runs and
 * clears them. Refusals are judged by return values, by outputs left alone or reset, and by logged
 * messages.
 */
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/Scriptable/ScriptableCulling.h"
#include "Runtime/Rendering/Scriptable/ScriptableRenderLoop.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Lighting/ReflectionProbeRegistry.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Runtime/Rendering/Shaders/ComputeBuffer.h"

namespace
{
class ScriptableRenderLoopTest : public CameraTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the shader state and the camera
        // are created within its lifetime.
        CameraTest::SetUp();
        context = CreateShaderGlobalState(false);
        camera = MakeCamera();
    }
    void TearDown() override
    {
        DestroyShaderGlobalState();
        CameraTest::TearDown();
    }
    // Cull results holding one shadow-casting light of the type.
    void AddShadowLight(CullResults& results, int type, float range, float shadowNear)
    {
        SharedLightData* light = new SharedLightData(kMemTempAlloc, 77);
        light->m_Type = type;
        light->m_Range = range;
        light->m_Shadows.m_Type = 1;
        light->m_Shadows.m_NearPlane = shadowNear;
        light->m_SpotAngle = 60.0f;
        float inverseCosine = 0.0f;
        // The cotangent is computed from the angle so that the two agree; the inverse cosine is an
        // output this helper does not need.
        CalculateSpotValues(light->m_SpotAngle, light->m_SpotCotangent, inverseCosine);
        Matrix4x4f localToWorld;
        // PointShadowFacesHaveFourPlanesThroughTheLight repeats this position, so the two must
        // change together.
        localToWorld.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
        light->localToWorld = localToWorld;
        InvertMatrix4x4General3D(localToWorld, light->worldToLocal);
        ActiveLight& record = results.activeLights.Append();
        record.lightData = light;
        // Read before emplace_back, the size is the index of the entry about to be added. For the
        // first light both this index and activeLightIndex are 0, so light and shadow record point
        // at each other.
        record.shadowEntry = static_cast<int32_t>(results.shadowCasterRecords.size());
        results.shadowCasterRecords.emplace_back();
        results.shadowCasterRecords.back().activeLightIndex = static_cast<int32_t>(results.activeLights.Size() - 1);
    }

    ShaderGlobalState* context = nullptr;
    Camera* camera = nullptr;
};

// Recovers the near distance n of a perspective matrix whose element 10 is -(f+n)/(f-n) and
// element 14 is -2fn/(f-n). Subtracting 1 from element 10 gives -2f/(f-n), so the quotient is n
// whatever the far distance f. For n = 1 and f = 3 it is -3 / (-2 - 1) = 1.
float PerspectiveNear(const Matrix4x4f& m)
{
    return m.m_Data[14] / (m.m_Data[10] - 1.0f);
}

bool IsIdentity(const Matrix4x4f& m)
{
    return m.IsIdentity(0.0f);
}

TEST_F(ScriptableRenderLoopTest, CullingParametersComeFromTheCamera)
{
    camera->SetFar(250.0f);
    for (bool occlusion : {true, false})
    {
        camera->SetOcclusionCulling(occlusion);
        CullingParameters parameters;
        ASSERT_TRUE(ScriptableCulling::GetCullingParameters(*camera, parameters));
        // The occlusion bit 2 joins the shadow caster bit 4 to make 6; without occlusion 4
        // remains.
        EXPECT_EQ(parameters.cullingFlags, occlusion ? 6 : 4);
        EXPECT_EQ(parameters.shadowDistance, 250.0f);
        EXPECT_EQ(parameters.cameraInstanceID, camera->GetInstanceID());
        EXPECT_EQ(parameters.probeSortOrder, 0);
        EXPECT_GE(parameters.camera.planeCount, 1);
    }
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 1.0f));
    CullingParameters untouched;
    // A marker value: a failed call must leave shadowDistance as the caller set it.
    untouched.shadowDistance = -5.0f;
    EXPECT_FALSE(ScriptableCulling::GetCullingParameters(*camera, untouched));
    EXPECT_EQ(untouched.shadowDistance, -5.0f);
}

TEST_F(ScriptableRenderLoopTest, ACullNeedsValidPlanesAndACamera)
{
    ScriptableRenderLoop loop;
    CullingParameters parameters;
    ASSERT_TRUE(ScriptableCulling::GetCullingParameters(*camera, parameters));
    std::vector<VisibleLight> lights;
    std::vector<VisibleReflectionProbe> probes;
    // These counts lie just outside the valid range of 1 to 10; its two ends are accepted further
    // down. Each case copies good parameters and changes one field, so that field alone causes the
    // refusal.
    for (int count : {0, 11})
    {
        LogCapture log;
        CullingParameters bad = parameters;
        bad.camera.planeCount = count;
        EXPECT_EQ(ScriptableCulling::Cull(bad, loop, lights, probes), nullptr);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Culling parameters has no valid culling planes"});
    }
    {
        LogCapture log;
        CullingParameters noCamera = parameters;
        noCamera.cameraInstanceID = 0;
        EXPECT_EQ(ScriptableCulling::Cull(noCamera, loop, lights, probes), nullptr);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"A valid camera must be specified to provided for "
                                                           "per-camera intermediate renderers & LOD fade"});
    }
    for (int count : {1, 10})
    {
        CullingParameters good = parameters;
        good.camera.planeCount = count;
        CullResults* results = ScriptableCulling::Cull(good, loop, lights, probes);
        ASSERT_NE(results, nullptr);
        // The loop owns the results, so the test does not free them.
        EXPECT_TRUE(loop.OwnsCull(results));
        EXPECT_TRUE(results->valid);
    }
}

TEST_F(ScriptableRenderLoopTest, ProbesSortByImportanceThenSize)
{
    const std::vector<ScriptableCulling::ProbeSortKey> probes = {
        {Vector3f(1, 1, 1), 1}, {Vector3f(3, 3, 3), 1}, {Vector3f(2, 2, 2), 0}};
    struct Case
    {
        int order;
        std::vector<int> expected;
    };
    // Sizes are 1, 3, 2 and importances 1, 1, 0. Order 1 puts the lowest importance first and
    // leaves the tied probes 0 and 1 in input order. Order 2 puts the largest first. Order 3
    // breaks the importance tie by size, so probe 1 moves ahead of probe 0.
    for (const Case& c : {Case{0, {0, 1, 2}}, Case{1, {2, 0, 1}}, Case{2, {1, 2, 0}}, Case{3, {2, 1, 0}}})
    {
        std::vector<int> order;
        ScriptableCulling::SortProbeOrder(c.order, probes, order);
        EXPECT_EQ(order, c.expected) << "order " << c.order;
    }
}

// The cull publishes its frame data's reflection probes, field by field, in
// the script's sort order.
TEST_F(ScriptableRenderLoopTest, TheCullsReflectionProbesArePublishedInTheSortOrder)
{
    CameraFrameShared* shared = CreateCameraFrameShared();
    ASSERT_NE(shared, nullptr);
    std::vector<VisibleReflectionProbe> probes;
    ScriptableCulling::FillVisibleProbes(0, *shared, probes);
    EXPECT_TRUE(probes.empty()) << "no probes without the frame's probe data";
    ReflectionProbeCullingData& culling = shared->reflectionProbes;
    // Bounds and records are parallel arrays, so each pass pushes one entry to both. Importance
    // falls from 5 to 4 as the index rises, which makes the sorted order the reverse of the
    // frame's order.
    for (int i = 0; i < 2; ++i)
    {
        culling.bounds.push_back(AABB(Vector3f(float(i), 0, 0), Vector3f(1.0f + float(i), 1, 1)));
        ReflectionProbeRecord record;
        record.decode = Vector4f(2, 1, 0, 0);
        record.boxOffset = Vector3f(0, float(i), 0);
        record.blendDistance = 0.5f * float(i + 1);
        record.importance = 5 - i;
        record.boxProjection = i == 1;
        record.probeInstanceID = 100 + i;
        record.textureInstanceID = 200 + i;
        record.matrix.SetTranslate(Vector3f(float(i), 2, 3));
        culling.records.push_back(record);
    }
    shared->hasReflectionProbes = true;
    ScriptableCulling::FillVisibleProbes(1, *shared, probes);
    ASSERT_EQ(probes.size(), 2u);
    // By importance: the second probe (4) before the first (5).
    const VisibleReflectionProbe& first = probes[0];
    EXPECT_EQ(first.probeID, 101);
    EXPECT_EQ(first.textureID, 201);
    EXPECT_EQ(first.importance, 4);
    EXPECT_EQ(first.boxProjection, 1);
    EXPECT_EQ(first.blendDistance, 1.0f);
    EXPECT_EQ(first.box.m_Center, Vector3f(1, 0, 0));
    EXPECT_EQ(first.boxOffset, Vector3f(0, 1, 0));
    EXPECT_EQ(first.hdr.x, 2.0f);
    // Element 12 holds the x translation, which is 1 for the second probe.
    EXPECT_EQ(first.localToWorld.m_Data[12], 1.0f);
    EXPECT_EQ(probes[1].probeID, 100);
    EXPECT_EQ(probes[1].boxProjection, 0);
    // The vector still holds the previous result. Probe 100 in front also shows that the contents
    // are replaced, since appending would leave 101 there.
    ScriptableCulling::FillVisibleProbes(0, *shared, probes);
    EXPECT_EQ(probes[0].probeID, 100) << "order 0 keeps the frame's order";
    shared->Release();
}

TEST_F(ScriptableRenderLoopTest, SpotShadowsTakeTheirNearPlaneFromTheLightAndRange)
{
    // At a range of 50 a requested near plane of 0.2 is kept, while 0.05 is raised to 0.1.
    for (auto [shadowNear, expected] : {std::pair{0.2f, 0.2f}, {0.05f, 0.1f}})
    {
        CullResults results;
        AddShadowLight(results, kLightSpot, 50.0f, shadowNear);
        Matrix4x4f view, projection;
        ShadowSplitData split;
        ASSERT_TRUE(ScriptableCulling::ComputeSpotShadowMatrices(results, 0, view, projection, split));
        EXPECT_NEAR(PerspectiveNear(projection), expected, 1e-4f);
        EXPECT_EQ(split.planeCount, 0);
        // The sign is tested as well because isinf also accepts plus infinity.
        EXPECT_TRUE(std::isinf(split.cullingSphere.w) && split.cullingSphere.w < 0.0f);
        // The other computations refuse a spot light.
        EXPECT_FALSE(ScriptableCulling::ComputePointShadowMatrices(results, 0, 0, 0.0f, view, projection, split));
        // Both matrices held the spot light's result before the refused call, so identity here
        // proves that a refusal overwrites them.
        EXPECT_TRUE(IsIdentity(view) && IsIdentity(projection));
    }
}

TEST_F(ScriptableRenderLoopTest, PointShadowFacesHaveFourPlanesThroughTheLight)
{
    CullResults results;
    AddShadowLight(results, kLightPoint, 10.0f, 0.2f);
    const Vector3f position(1.0f, 2.0f, 3.0f);
    for (int face = 0; face < 6; ++face)
    {
        Matrix4x4f view, projection;
        ShadowSplitData split;
        ASSERT_TRUE(ScriptableCulling::ComputePointShadowMatrices(results, 0, face, 0.0f, view, projection, split));
        ASSERT_EQ(split.planeCount, 4);
        // A face's volume is a pyramid with its tip at the light, so the signed distance from each
        // side plane to the light is zero.
        for (int p = 0; p < 4; ++p)
            EXPECT_NEAR(Dot(split.planes[p].normal, position) + split.planes[p].distance, 0.0f, 1e-5f);
        // The light sits at the view's origin.
        EXPECT_NEAR(view.MultiplyPoint3(position).x, 0.0f, 1e-5f);
    }
    Matrix4x4f view, projection;
    ShadowSplitData split;
    // Faces run from 0 to 5, so 6 is the first index refused.
    EXPECT_FALSE(ScriptableCulling::ComputePointShadowMatrices(results, 0, 6, 0.0f, view, projection, split));
    EXPECT_TRUE(IsIdentity(view) && IsIdentity(projection));
    EXPECT_EQ(split.planeCount, 0);
}

TEST_F(ScriptableRenderLoopTest, DirectionalShadowsRefuseBadCascades)
{
    CullResults results;
    AddShadowLight(results, kLightDirectional, 10.0f, 0.2f);
    results.hasShadowCullData = true;
    // In turn: too many cascades, an index equal to the count, and a negative index.
    for (auto [index, count] : {std::pair{0, 5}, {2, 2}, {-1, 2}})
    {
        Matrix4x4f view, projection;
        ShadowSplitData split;
        EXPECT_FALSE(ScriptableCulling::ComputeDirectionalShadowMatrices(
            results, 0, index, count, Vector3f(0.1f, 0.3f, 0.6f), 1024, 0.0f, view, projection, split));
        EXPECT_TRUE(IsIdentity(view) && IsIdentity(projection));
    }
    // Without caster bounds: the unit orthographic projection, false.
    Matrix4x4f view, projection;
    ShadowSplitData split;
    EXPECT_FALSE(ScriptableCulling::ComputeDirectionalShadowMatrices(results, 0, 0, 1, Vector3f(), 1024, 0.0f, view,
                                                                     projection, split));
    // Cascade 0 of 1 is a valid request, so this failure differs from the ones above: the
    // projection has a scale of 1 but is not reset to identity.
    EXPECT_FLOAT_EQ(projection.m_Data[0], 1.0f);
    EXPECT_FALSE(IsIdentity(projection));
}

TEST_F(ScriptableRenderLoopTest, LightIndicesNeedABufferLargeEnough)
{
    CullResults results;
    CameraFrameShared& shared = PrepareSharedRenderData(results);
    shared.lightLists.entries = {{4, 1.0f}, {2, 1.0f}, {9, 1.0f}};
    EXPECT_EQ(ScriptableCulling::GetLightIndicesCount(results), 3);
    const std::string message =
        "FillLightIndices Compute buffer size must be big enough to hold the full light index count.";
    {
        LogCapture log;
        ComputeBuffer tooSmall(2, 4, 0);
        ScriptableCulling::FillLightIndices(results, &tooSmall);
        ScriptableCulling::FillLightIndices(results, nullptr);
        // Two slots cannot take three indices, and a null buffer gives the same message, hence
        // two.
        EXPECT_EQ(log.Count(message), 2u);
    }
    LogCapture log;
    ComputeBuffer exact(3, 4, 0);
    ScriptableCulling::FillLightIndices(results, &exact);
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(ScriptableRenderLoopTest, JobsAndRangesFollowTheWorkerCount)
{
    RenderLoopDrawRange ranges[kMaxRenderLoopJobs];
    // Three workers give three jobs. The split rounds 1000 / 3 up to 334 and the last range takes
    // the rest: 1000 - 2 * 334 = 332, starting at 668.
    const int jobs = ComputeRenderLoopJobCount(1000, 256, 3);
    EXPECT_EQ(jobs, 3);
    ASSERT_EQ(SplitRenderLoopRanges(1000, jobs, ranges), 3);
    EXPECT_EQ(ranges[0].count, 334);
    EXPECT_EQ(ranges[1].count, 334);
    EXPECT_EQ(ranges[2].count, 332);
    EXPECT_EQ(ranges[2].start, 668);
    // Without workers there is still one job, which then covers the whole range.
    EXPECT_EQ(ComputeRenderLoopJobCount(1000, 256, 0), 1);
    ASSERT_EQ(SplitRenderLoopRanges(1000, 1, ranges), 1);
    EXPECT_EQ(ranges[0].count, 1000);
    // The job count stops at 16 even with 64 workers.
    EXPECT_EQ(ComputeRenderLoopJobCount(100000, 256, 64), 16);
    EXPECT_EQ(SplitRenderLoopRanges(0, 4, ranges), 0);
}

TEST_F(ScriptableRenderLoopTest, ShadowCommandsGroupByLightInRunsOfAtMost32)
{
    // The commands point into this vector, so it gets its full size now and must not grow later.
    std::vector<DrawShadowsSettings> settings(4);
    const int lights[] = {3, 3, 5, 3};
    for (int i = 0; i < 4; ++i)
        settings[static_cast<size_t>(i)].lightIndex = lights[i];
    std::vector<const DrawShadowsSettings*> commands;
    for (const DrawShadowsSettings& s : settings)
        commands.push_back(&s);
    std::vector<ShadowCommandGroup> groups;
    // Only neighbours with the same light are joined. The lights 3, 3, 5, 3 give runs of 2, 1 and
    // 1; the last 3 stays apart from the first run, which keeps the commands in order.
    GroupShadowCommands(commands.data(), 4, groups);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].first, 0);
    EXPECT_EQ(groups[0].count, 2);
    EXPECT_EQ(groups[1].first, 2);
    EXPECT_EQ(groups[2].first, 3);

    // Forty splits of one light: a group of 32, then one of 8.
    std::vector<const DrawShadowsSettings*> many(40, &settings[0]);
    GroupShadowCommands(many.data(), 40, groups);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].count, 32);
    EXPECT_EQ(groups[1].first, 32);
    EXPECT_EQ(groups[1].count, 8);
}

TEST_F(ScriptableRenderLoopTest, SubmitRunsTheCommandsAndRefusesForeignCulls)
{
    ScriptableRenderLoop loop;
    const int32_t unknown = 7;
    CullResults foreign;
    DrawRendererSettings draw;
    draw.cullResults = &foreign;
    DrawShadowsSettings shadows;
    shadows.cullResults = nullptr;
    LogCapture log;
    // The same unknown command is recorded twice, yet one Submit logs its message once.
    ASSERT_TRUE(loop.AppendCommand(unknown, &unknown, sizeof(unknown)));
    ASSERT_TRUE(loop.AppendCommand(unknown, &unknown, sizeof(unknown)));
    ASSERT_TRUE(loop.DrawRenderers(draw));
    ASSERT_TRUE(loop.DrawShadows(shadows));
    ASSERT_TRUE(loop.SetupCameraProperties(camera->GetInstanceID()));
    EXPECT_EQ(loop.GetKindCount(kRenderLoopDrawRenderers), 1);
    loop.Submit();
    EXPECT_EQ(log.Count("Unknown RenderLoop command: 7"), 1u);
    EXPECT_EQ(log.Count("A valid CullResults must be assigned to DrawRenderers"), 1u);
    EXPECT_EQ(log.Count("A valid CullResults must be assigned to DrawShadows"), 1u);
    // Submit leaves the command list and the per-kind counts empty, ready for new recording.
    EXPECT_TRUE(loop.GetCommands().Empty());
    EXPECT_EQ(loop.GetKindCount(kRenderLoopDrawRenderers), 0);

    // An empty loop's Submit only sets the sRGB write mode.
    device.ClearLog();
    loop.Submit();
    ASSERT_EQ(device.GetLog().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(device.GetLog()[0].rfind("SetSRGBWrite", 0), 0u);
}

TEST_F(ScriptableRenderLoopTest, CommandBuffersAreHeldUntilSubmittedOrTheLoopEnds)
{
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer(kMemRenderer);
    {
        ScriptableRenderLoop loop;
        loop.ExecuteCommandBuffer(*buffer);
        loop.ExecuteCommandBuffer(*buffer);
        // Each call takes its own reference, even on a buffer already held: the creator's 1 plus 2
        // makes 3. Submit gives both back.
        EXPECT_EQ(buffer->GetRefCount(), 3);
        loop.Submit();
        EXPECT_EQ(buffer->GetRefCount(), 1);
        // This one is not submitted, so the loop's end has to release it.
        loop.ExecuteCommandBuffer(*buffer);
        EXPECT_EQ(buffer->GetRefCount(), 2);
    }
    EXPECT_EQ(buffer->GetRefCount(), 1);
    buffer->Release();
}
} // namespace
