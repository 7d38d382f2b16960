/*
 * Checks the steps that decide which objects may cast shadows: the cull data set up from a camera,
 * the caster planes for a light, the test for one candidate, and the scheduled pass that joins
 * them per node list. The fixture supplies m_Cull and m_Planes for a camera at the origin looking
 * down -z, and tests that need other settings work on a copy. A point is inside a plane when its
 * distance is not negative.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Lighting/Tests/LightTestSupport.h"

namespace
{
// A namespace-scope object, so the registration function is handed over during static
// initialisation, before a test body runs.
const TypeSystemTestRegistration s_Registration(&RegisterLightTestClasses);

// A node source whose lightmap index the test sets.
class CasterSource : public RenderNodeSource
{
public:
    CasterSource() : RenderNodeSource(1) {}
    int GetLayer() const override { return 0; }
};

using ShadowCasterCullingTest = LightingTest;

TEST_F(ShadowCasterCullingTest, CullDataComesFromTheCamera)
{
    EXPECT_EQ(0.0f, m_Cull.cameraForward.x);
    EXPECT_EQ(-1.0f, m_Cull.cameraForward.z);
    EXPECT_EQ(50.0f, m_Cull.shadowDistance);
    // The shadow distance of 50 against 100 gives the ratio 0.5.
    EXPECT_FLOAT_EQ(0.5f, m_Cull.farRatio);
    EXPECT_FLOAT_EQ(100.0f, m_Cull.farOffset);
    // Near plane one unit in front, far plane at the shadow distance.
    const Plane& nearPlane = m_Cull.shadowCullPlanes[0][kShadowPlaneNear];
    const Plane& farPlane = m_Cull.shadowCullPlanes[0][kShadowPlaneFar];
    EXPECT_NEAR(0.0f, nearPlane.GetDistanceToPoint(Vector3f(0, 0, -1)), 1e-5f);
    EXPECT_NEAR(0.0f, farPlane.GetDistanceToPoint(Vector3f(0, 0, -50)), 1e-5f);
    EXPECT_EQ(1e15f, m_Cull.fadeRadius);
    // A consistent camera keeps its own matrix for culling. The next test shows the case in which
    // it is replaced.
    EXPECT_EQ(m_Cull.worldToClip.m_Data[0], m_Cull.cullingViewProjection.m_Data[0]);
}

TEST_F(ShadowCasterCullingTest, AnInconsistentProjectionFallsBackToAPlainPerspective)
{
    ShadowCullCamera camera;
    camera.cameraToWorld.SetIdentity();
    camera.worldToCamera.SetIdentity();
    // Parallel edges on a perspective camera: they do not run through the camera position.
    Matrix4x4f parallel;
    parallel.SetOrtho(-5.0f, 5.0f, -5.0f, 5.0f, 1.0f, 100.0f);
    camera.worldToClip = parallel;
    camera.projectionNear = camera.nearClip = 1.0f;
    camera.projectionFar = camera.farClip = 100.0f;
    ShadowCullData data;
    SetupShadowCullData(camera, nullptr, 40.0f, true, data);
    Matrix4x4f plain;
    // The test sets neither a field of view nor an aspect, so 60 degrees and 1 come from defaults.
    // Near 1 and far 100 are the clip distances given above.
    plain.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(plain.m_Data[i] + 0.0f, data.cullingViewProjection.m_Data[i] + 0.0f) << i;
    const float v = ShadowFadeFactor(false, 60.0f);
    // Worked through: v = 0.4 x (1 - 1/3) = 0.2667, so the radius is 29.33 and the centre lies at
    // z -10.67. The far side of the sphere is then at -40, exactly the shadow distance.
    EXPECT_FLOAT_EQ(0.4f * (1.0f - 60.0f / 180.0f), v);
    EXPECT_FLOAT_EQ((1.0f - v) * 40.0f, data.fadeRadius);
    EXPECT_FLOAT_EQ(-v * 40.0f, data.fadeSphereCenter.z);
    // With the first argument true the field of view plays no part.
    EXPECT_EQ(0.4f, ShadowFadeFactor(true, 60.0f));
}

TEST_F(ShadowCasterCullingTest, CasterPlanesOfADirectionalLightNeverExceedTen)
{
    ShadowCasterPlanes planes;
    CalculateShadowCasterCullingPlanes(false, m_Planes, m_Cull.inverseCullingViewProjection, m_Cull.cameraPosition,
                                       1.0f, m_Cull.farRatio, kLightDirectional, Vector3f(0, 0, -1), planes);
    EXPECT_GT(planes.count, 0);
    EXPECT_LE(planes.count, 10);
    // A point inside the view and one between the sun and the view are both kept.
    const Vector3f inside(0, 0, -20);
    for (int i = 0; i < planes.count; ++i)
        EXPECT_GE(planes.planes[i].GetDistanceToPoint(inside), -1e-3f) << i;

    ShadowCasterPlanes slanted;
    Vector3f light = Normalize(Vector3f(0.3f, -0.8f, -0.5f));
    CalculateShadowCasterCullingPlanes(false, m_Planes, m_Cull.inverseCullingViewProjection, m_Cull.cameraPosition,
                                       1.0f, m_Cull.farRatio, kLightDirectional, light, slanted);
    EXPECT_LE(slanted.count, 10);
    // Going 30 units against the light direction ends near (-9, 24, -5). That is outside the view,
    // yet its shadow falls on the inside point, so the planes must not reject it.
    const Vector3f upstream = inside - light * 30.0f; // a caster above the view, toward the sun
    for (int i = 0; i < slanted.count; ++i)
        EXPECT_GE(slanted.planes[i].GetDistanceToPoint(upstream), -1e-3f) << i;
}

TEST_F(ShadowCasterCullingTest, APointLightInsideTheViewKeepsThePlanesUnmoved)
{
    ShadowCasterPlanes planes;
    const Vector3f position(0, 0, -20);
    CalculateShadowCasterCullingPlanes(false, m_Planes, m_Cull.inverseCullingViewProjection, m_Cull.cameraPosition,
                                       1.0f, m_Cull.farRatio, kLightPoint, position, planes);
    // Every frustum plane faces a light inside; none is moved and no silhouette exists.
    ASSERT_EQ(6, planes.count);
    // Exact equality is right here, because an unmoved plane is copied without any arithmetic on
    // its distance.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m_Planes[i].distance, planes.planes[i].distance);
}

TEST_F(ShadowCasterCullingTest, CasterCandidatesFollowModeLightmapAndLayerDistance)
{
    const AABB box(Vector3f(0, 0, -30), Vector3f(1, 1, 1));
    const uint32_t casting = 1u << 30;
    const ShadowCasterLightInfo realtime = MakeShadowCasterLightInfo(~0u, -1, 0, false);
    const ShadowCasterLightInfo mixed = MakeShadowCasterLightInfo(~0u, -1, 1, false);
    // Flags of 0 carry no shadow casting mode, which rules the object out whatever the light is.
    EXPECT_FALSE(IsShadowCasterCandidate(0, 0, 0xFFFF, box, m_Cull, realtime));
    EXPECT_TRUE(IsShadowCasterCandidate(casting, 0, 0xFFFF, box, m_Cull, realtime));
    EXPECT_TRUE(IsShadowCasterCandidate(casting, 0, 3, box, m_Cull, realtime));
    // The same caster with lightmap index 3 passed for the realtime light just above. For the
    // mixed light a lightmapped object is no candidate.
    EXPECT_FALSE(IsShadowCasterCandidate(casting, 0, 3, box, m_Cull, mixed));
    // The mask ~16u has bit 4 cleared, so an object on layer 4 is excluded by the light's own
    // mask.
    EXPECT_FALSE(
        IsShadowCasterCandidate(casting, 4, 0xFFFF, box, m_Cull, MakeShadowCasterLightInfo(~16u, -1, 0, false)));

    ShadowCullData limited = m_Cull;
    // The box spans z -31 to -29, so its nearest face is 29 away. A limit of 10 for layer 2
    // rejects it and 40 keeps it; 25 with spherical distances rejects it again.
    limited.layerCullDistances[2] = 10.0f;
    EXPECT_FALSE(IsShadowCasterCandidate(casting, 2, 0xFFFF, box, limited, realtime));
    limited.layerCullDistances[2] = 40.0f;
    EXPECT_TRUE(IsShadowCasterCandidate(casting, 2, 0xFFFF, box, limited, realtime));
    limited.sphericalLayerCulling = true;
    limited.layerCullDistances[2] = 25.0f;
    EXPECT_FALSE(IsShadowCasterCandidate(casting, 2, 0xFFFF, box, limited, realtime));
    // Both values fit a hundredth of the range, capped at 0.1: 5 gives 0.05, while 50 would give
    // 0.5 and is capped.
    EXPECT_FLOAT_EQ(0.05f, ShadowNearPlaneBound(5.0f));
    EXPECT_FLOAT_EQ(0.1f, ShadowNearPlaneBound(50.0f));
}

TEST_F(ShadowCasterCullingTest, ShadowsNeedTheShadowDistancePastTheNearPlane)
{
    Light* spot = MakeLight(kLightPoint, Vector3f(0, 0, -10));
    spot->SetRange(2.0f);
    ActiveLights out;
    CullLights(m_Cull, {m_Planes, 6}, out);
    ASSERT_EQ(1u, out.Size());
    EXPECT_TRUE(out[0].shadowsPossible);
    ShadowCullData close = m_Cull;
    // Equality is the boundary case: a shadow distance that just reaches the near plane is not
    // past it, so shadows are ruled out.
    close.shadowDistance = close.cameraNear;
    // The same result object is passed again, so CullLights has to replace its contents for out[0]
    // to show the new state.
    CullLights(close, {m_Planes, 6}, out);
    EXPECT_FALSE(out[0].shadowsPossible);
    // The nearest face of this box is 149 away, well beyond the shadow distance of 50. The box in
    // the next check spans 49 to 51 and still touches it.
    EXPECT_FALSE(AABBIntersectsShadowCullingSphere(m_Cull, AABB(Vector3f(0, 0, -150), Vector3f(1, 1, 1))));
    EXPECT_TRUE(AABBIntersectsShadowCullingSphere(m_Cull, AABB(Vector3f(0, 0, -50), Vector3f(1, 1, 1))));
}

TEST_F(ShadowCasterCullingTest, CastersAreCulledPerListWithTheirBounds)
{
    Light* sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0));
    sun->SetShadowType(1);
    // Equal x and w parts make a quarter turn about the x axis. The light is told of the change
    // before CullLights reads it.
    sun->GetTransform()->SetRotation(Quaternionf(0.7071068f, 0, 0, 0.7071068f)); // shining down
    sun->OnTransformChanged();
    ActiveLights active;
    CullLights(m_Cull, {m_Planes, 6}, active);
    ASSERT_EQ(1u, active.Size());

    CasterSource sources[4];
    sources[2].GetNodeData().lightmapIndex = 3;
    const uint32_t casting = 1u << SceneNodeFlags::kShadowCastingShift;
    // Node 0 is a plain caster and the others each differ in one respect: node 1 has no casting
    // mode, node 2 is lightmapped and node 3 waits for removal. Node 3 shares the bounds of node
    // 1.
    SceneNode nodes[4] = {{&sources[0], 0, -1, 0, casting},
                          {&sources[1], 0, -1, 0, 0},
                          {&sources[2], 0, -1, 0, casting},
                          {&sources[3], 0, -1, 0, casting | SceneNodeFlags::kRemovalPending}};
    const AABB bounds[4] = {AABB(Vector3f(0, 2, -20), Vector3f(1, 1, 1)), AABB(Vector3f(0, 0, -20), Vector3f(1, 1, 1)),
                            AABB(Vector3f(3, 0, -25), Vector3f(1, 1, 1)), AABB(Vector3f(0, 0, -20), Vector3f(1, 1, 1))};
    // Only the dynamic list is filled. The static one keeps its default state, and its result must
    // come out empty.
    CullingNodeList lists[ShadowCasterCullRecord::kListCount];
    lists[kCullingListDynamic] = {nodes, bounds, 4};
    ShadowCasterCullRecord record;
    // The record names its light by index into active, so it has to be set before scheduling.
    record.activeLightIndex = 0;
    ScheduleShadowCasterCulling(m_Cull, active, lists, &record, 1);
    EXPECT_GT(record.planes.count, 0);
    // A realtime light keeps the lightmapped caster; mode 0 and pending removal never cast.
    EXPECT_EQ((std::vector<int32_t>{0, 2}), record.visibleCasters[kCullingListDynamic]);
    // The bounds join the kept casters alone: x 0 ± 1 and 3 ± 1 give -1 to 4.
    EXPECT_EQ(-1.0f, record.casterBounds.m_Min.x);
    EXPECT_EQ(4.0f, record.casterBounds.m_Max.x);
    EXPECT_TRUE(record.visibleCasters[kCullingListStatic].empty());
}
} // namespace
