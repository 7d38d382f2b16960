/*
 * Checks how shadow maps are fitted, rendered and sampled through five areas of behaviour: cascade
 * fitting, slice clipping, the shadow map pass, its depth bias and the choice of screen-space
 * pass. The fitting tests fill a LightShadowRenderData through MakeCamera, call FitShadowCascade
 * and measure the resulting matrices in texels. The render tests use a fixture that prepares the
 * global temporary texture pool and the builtin name table, then compare observer events and the
 * device log with an expected sequence. The last test needs no device, because it passes lambdas
 * as the shader's pass lookup.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/Rendering/Lighting/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowRendering.h"
#include "Runtime/Rendering/Renderers/Tests/RenderTargetTestSupport.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
// A perspective camera at `position` looking along +z (field of view 60,
// aspect 1, near 0.3, far 100) with shadows out to 50, and a directional
// light turned down and aside.
void MakeCamera(const Vector3f& position, LightShadowRenderData& record)
{
    ShadowCullData& cull = record.cull;
    cull.cullingNear = 0.3f;
    cull.cullingFar = 100.0f;
    cull.shadowDistance = 50.0f;
    cull.fieldOfView = 60.0f;
    cull.cullingProjection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    // Camera space looks down -z: the camera-to-world matrix turns it to +z.
    cull.cameraToWorld.SetIdentity();
    cull.cameraToWorld.Get(2, 2) = -1.0f;
    // Get takes row, then column, so the fourth column holds the translation.
    cull.cameraToWorld.Get(0, 3) = position.x;
    cull.cameraToWorld.Get(1, 3) = position.y;
    cull.cameraToWorld.Get(2, 3) = position.z;
    Matrix4x4f worldToCamera;
    // The order matters: the view matrix is the inverse of camera-to-world, the combined matrix is
    // projection times view, and the final inverse takes clip space back to the world. A changed
    // camera matrix needs all three steps again.
    InvertMatrix4x4General3D(cull.cameraToWorld, worldToCamera);
    MultiplyMatrices4x4(cull.cullingProjection, worldToCamera, cull.cullingViewProjection);
    InvertMatrix4x4Full(cull.cullingViewProjection, cull.inverseCullingViewProjection);
    // The stable fields receive the same camera as the culling ones, so both kinds of fit start
    // from one frustum.
    record.stableProjection = cull.cullingProjection;
    record.stableCameraToWorld = cull.cameraToWorld;
    // A single cascade with split ratios 0 to 1 makes cascade 0 span the whole shadow range.
    record.cascadeCount = 1;
    record.splitRatios[0] = 0.0f;
    record.splitRatios[1] = 1.0f;
    // Right, up, forward of a light turned 50 degrees down about x.
    const float c = std::cos(50.0f * 3.14159265f / 180.0f), s = std::sin(50.0f * 3.14159265f / 180.0f);
    // With c about 0.643 and s about 0.766 the columns are (1, 0, 0), (0, 0.643, 0.766) and (0,
    // -0.766, 0.643). They have unit length and are perpendicular, and forward points down and
    // towards +z.
    record.lightToWorld.SetPositionAndColumns(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, c, s),
                                              Vector3f(0, -s, c));
}

// Reads the upper three rows of a column, which for a rigid transform is the world direction of
// that local axis: 0 right, 1 up, 2 forward.
Vector3f AxisOfColumn(const Matrix4x4f& m, int column)
{
    return Vector3f(m.Get(0, column), m.Get(1, column), m.Get(2, column));
}

MinMaxAABB Box(const Vector3f& minimum, const Vector3f& maximum)
{
    return MinMaxAABB(minimum, maximum);
}

TEST(ShadowCascadeFitTest, StableFitSnapsTheProjectionToTheTexelGrid)
{
    LightShadowRenderData first(nullptr), moved(nullptr);
    // Projection mode 1 selects the stable fit here; the close fit test uses 0.
    first.shadowProjection = moved.shadowProjection = 1;
    MakeCamera(Vector3f(0, 1, 0), first);
    const MinMaxAABB casters = Box(Vector3f(-30, -1, 0), Vector3f(30, 5, 60));
    ShadowCascadeInfo a, b;
    ASSERT_TRUE(FitShadowCascade(first, 0, 1024, 1024, casters, a));
    // The fitted texel size scales the camera's move below, so the move stays under one texel
    // whatever size the fit arrives at. Along the light's right axis it is 0.3 texel, along up 0.2
    // * 0.643 + 0.1 * 0.766, about 0.2 texel.
    const float texel = a.texelSize[0];
    ASSERT_GT(texel, 0.0f);
    // Less than a texel along the light's right and up axes.
    MakeCamera(Vector3f(0.3f * texel, 1.0f + 0.2f * texel, 0.1f * texel), moved);
    ASSERT_TRUE(FitShadowCascade(moved, 0, 1024, 1024, casters, b));

    EXPECT_FLOAT_EQ(a.texelSize[0], b.texelSize[0]);
    // Entries 0, 5 and 10 are the diagonal scales. If they changed with the camera, texels would
    // change size in the world and snapping the position could not keep shadow edges still.
    for (int i : {0, 5, 10, 14})
        EXPECT_NEAR(a.projection.m_Data[i], b.projection.m_Data[i], 1e-5f) << i;
    // The view's position sits on the texel grid along right and up, both times.
    const Vector3f right(1, 0, 0), up = AxisOfColumn(a.lightView, 1);
    for (const ShadowCascadeInfo* cascade : {&a, &b})
    {
        // Dividing a distance by the texel size counts texels, so a snapped position gives nearly
        // a whole number: 12.001 passes, 12.3 does not.
        const Vector3f p = cascade->lightView.GetPosition();
        const double alongRight = Dot(p, right) / texel, alongUp = Dot(p, up) / cascade->texelSize[1];
        EXPECT_NEAR(alongRight, std::round(alongRight), 2e-3);
        EXPECT_NEAR(alongUp, std::round(alongUp), 2e-3);
    }
    // A world point falls on the same spot of a texel.
    const Vector3f point(1.234f, 0.5f, 10.0f);
    const Vector3f ta = a.worldToShadow.MultiplyPoint3(point), tb = b.worldToShadow.MultiplyPoint3(point);
    // Shadow coordinates run from 0 to 1 across the map, so times 1024 gives texels. The snapped
    // view may jump by whole texels between the two cameras; a shift near 0 or 1 passes, while 0.3
    // would mean that edges crawl as the camera moves.
    const double shift = (ta.x - tb.x) * 1024.0;
    EXPECT_NEAR(shift, std::round(shift), 2e-2);
}

TEST(ShadowCascadeFitTest, CloseFitHoldsTheCastersInTheSliceAndRefusesEmptyBounds)
{
    LightShadowRenderData record(nullptr);
    record.shadowProjection = 0;
    MakeCamera(Vector3f(0, 1, 0), record);
    // This box lies wholly in view, so no corner may be cut off. At its near face, z = 4, the view
    // reaches 4 * tan(30 degrees), about 2.31, to each side of the camera at y = 1, which covers x
    // from -2 to 2 and y from 0 to 3.
    const MinMaxAABB casters = Box(Vector3f(-2, 0, 4), Vector3f(2, 3, 8));
    ShadowCascadeInfo cascade;
    ASSERT_TRUE(FitShadowCascade(record, 0, 512, 512, casters, cascade));
    // Every caster corner lands inside the map (the snap to the texel grid
    // may move the box by up to a texel), in front of its far plane.
    const float texel = 1.0f / 512.0f + 1e-5f;
    for (int i = 0; i < 8; ++i)
    {
        // The three low bits of i choose the x, y and z side: i = 5 is binary 101 and gives (2, 0,
        // 8).
        const Vector3f corner((i & 1) ? 2.0f : -2.0f, (i & 2) ? 3.0f : 0.0f, (i & 4) ? 8.0f : 4.0f);
        const Vector3f t = cascade.worldToShadow.MultiplyPoint3(corner);
        EXPECT_GE(t.x, -texel) << i;
        EXPECT_LE(t.x, 1.0f + texel) << i;
        EXPECT_GE(t.y, -texel) << i;
        EXPECT_LE(t.y, 1.0f + texel) << i;
        EXPECT_LE(t.z, 1.0f) << i;
    }
    ShadowCascadeInfo none;
    // A default-constructed box encloses nothing. The refusal shows both in the return value and
    // in the valid flag, so a cascade without casters can be recognised later from the record
    // alone.
    EXPECT_FALSE(FitShadowCascade(record, 0, 512, 512, MinMaxAABB(), none));
    EXPECT_FALSE(none.valid);
    // A box the swept slice misses leaves nothing to fit.
    EXPECT_FALSE(FitShadowCascade(record, 0, 512, 512, Box(Vector3f(500, 0, -500), Vector3f(501, 1, -499)), none));
}

TEST(ShadowCascadeFitTest, SliceSweptAlongTheLightIsCutByTheBox)
{
    // A unit cube slice swept straight down through a flat box: the cut is the
    // box's part below the slice.
    Vector3f slice[8];
    for (int i = 0; i < 8; ++i)
        slice[i] = Vector3f((i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f, (i & 4) ? 1.0f : 0.0f);
    // The clipped points are compared through their bounding box, so neither their order nor
    // repeated points matter.
    std::vector<Vector3f> points;
    ClipSliceAgainstBoundsAlongDirection(slice, Vector3f(0, -1, 0), Box(Vector3f(-5, -3, 0.5f), Vector3f(5, -2, 5)),
                                         points);
    ASSERT_FALSE(points.empty());
    MinMaxAABB cut;
    for (const Vector3f& p : points)
        cut.Encapsulate(p);
    // The slice covers 0 to 1 on each axis and the sweep extends it downwards without limit.
    // Against the box, x stays 0 to 1, y becomes the box's own -3 to -2, and z is the overlap of 0
    // to 1 with 0.5 to 5, which is 0.5 to 1.
    EXPECT_NEAR(cut.m_Min.x, 0.0f, 1e-4f);
    EXPECT_NEAR(cut.m_Max.x, 1.0f, 1e-4f);
    EXPECT_NEAR(cut.m_Min.y, -3.0f, 1e-4f);
    EXPECT_NEAR(cut.m_Max.y, -2.0f, 1e-4f);
    EXPECT_NEAR(cut.m_Min.z, 0.5f, 1e-4f);
    EXPECT_NEAR(cut.m_Max.z, 1.0f, 1e-4f);
}

// The shadow map pass on the logging device with the temporary pool.
class ShadowMapRenderTest : public RenderTargetTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown, so the pool is created and
        // destroyed while the base fixture is set up.
        RenderTargetTest::SetUp();
        // The pool is global and may already exist. The flag records whether this fixture creates
        // it, so TearDown leaves a pool made elsewhere alone.
        m_OwnPool = GetTemporaryRenderTexturePool() == nullptr;
        // Read before the pool is created, so that TearDown can put back whatever function the
        // phase held beforehand.
        m_SavedPhase = GetPlayerLoopPhase(PlayerLoopPhase::kAgeTemporaryRenderTextures);
        if (m_OwnPool)
            CreateRenderTexturePool();
        // Ownership has to be noted before the build call, since afterwards the names exist in
        // either case.
        m_OwnNames = !BuiltinShaderParamNamesExist();
        BuildBuiltinShaderParamNames();
    }
    void TearDown() override
    {
        if (m_OwnNames)
            DestroyBuiltinShaderParamNames();
        if (m_OwnPool)
        {
            // Textures go back before the pool that holds them is destroyed, and the saved phase
            // function returns after that.
            GetTemporaryRenderTexturePool()->ReleaseAll();
            DestroyRenderTexturePool();
            SetPlayerLoopPhase(PlayerLoopPhase::kAgeTemporaryRenderTextures, m_SavedPhase);
        }
        RenderTargetTest::TearDown();
    }
    // Static, so it fits a plain function pointer. The data argument is the vector registered in
    // eventObserverData, which must outlive the render call.
    static void Observe(void* data, int event, uint32_t mask)
    {
        static_cast<std::vector<std::pair<int, uint32_t>>*>(data)->push_back({event, mask});
    }

    bool m_OwnPool = false;
    bool m_OwnNames = false;
    PlayerLoopFunction m_SavedPhase = nullptr;
};

TEST_F(ShadowMapRenderTest, APointLightsCubeIsClearedWhiteAndEachFaceRunsItsPassEvents)
{
    LightShadowRenderData* record = new LightShadowRenderData(nullptr);
    record->lightType = kShadowLightPoint;
    record->isCube = true;
    record->width = record->height = 64;
    record->format = kShadowFormatRFloat;
    std::vector<std::pair<int, uint32_t>> events;
    record->eventObserver = &ShadowMapRenderTest::Observe;
    record->eventObserverData = &events;
    ShaderGlobalState context;
    // Clearing the log first makes the later count of Clear lines cover this render alone.
    device.ClearLog();
    RenderTexture* map = RenderShadowMap(*record, context, 0);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetDimension(), 4) << "a cube map";

    // The sequence has 14 entries: event 0, a 4 and 5 pair for each of six faces, then event 1.
    // Face 2 has mask 1 << 2 = 4, and the outer events carry the union of the six face bits, 0x3F.
    std::vector<std::pair<int, uint32_t>> expected = {{0, 0x3Fu}};
    for (uint32_t face = 0; face < 6; ++face)
    {
        expected.push_back({4, 1u << face});
        expected.push_back({5, 1u << face});
    }
    expected.push_back({1, 0x3Fu});
    EXPECT_EQ(events, expected);
    const std::vector<std::string> clears = Lines("Clear");
    ASSERT_EQ(clears.size(), 6u);
    for (const std::string& line : clears)
        EXPECT_EQ(line, "Clear(7, {1, 1, 1, 1}, 1, 0)");
    // The returned map is a temporary from the pool, so the caller hands it back.
    GetTemporaryRenderTexturePool()->ReleaseTemporary(map);
    record->Release();
}
TEST_F(ShadowMapRenderTest, ASpotLightsMapIsOnePassWithItsDepthBiasNegatedUnderReversedZ)
{
    for (const bool reversed : {false, true})
    {
        SCOPED_TRACE(reversed ? "reversed Z" : "forward Z");
        LightShadowRenderData* record = new LightShadowRenderData(nullptr);
        record->lightType = kShadowLightSpot;
        record->width = record->height = 64;
        record->format = kShadowFormatShadowmap;
        record->bias = 0.05f;
        record->reversedZ = reversed;
        std::vector<std::pair<int, uint32_t>> events;
        record->eventObserver = &ShadowMapRenderTest::Observe;
        record->eventObserverData = &events;
        ShaderGlobalState context;
        device.ClearLog();
        RenderTexture* map = RenderShadowMap(*record, context, 0);
        ASSERT_NE(map, nullptr);
        // A spot light has one face, so the four events share a single mask bit.
        const std::vector<std::pair<int, uint32_t>> expected = {{0, 0x400u}, {4, 0x400u}, {5, 0x400u}, {1, 0x400u}};
        EXPECT_EQ(events, expected);
        EXPECT_EQ(Lines("Clear").size(), 1u);
        // The lookup turns the name into an index into the device's vector values, and it relies
        // on the name table built in SetUp.
        int32_t bias = -1;
        ASSERT_TRUE(FindBuiltinVector("sorvi_LightShadowBias", &bias));
        // Under reversed Z, greater distance means smaller depth, so a bias that pushes away from
        // the light must change sign: 0.05 becomes -0.05.
        EXPECT_FLOAT_EQ(device.GetBuiltinParamValues().vectors[bias].x, reversed ? -0.05f : 0.05f);
        GetTemporaryRenderTexturePool()->ReleaseTemporary(map);
        record->Release();
    }
}

TEST(ScreenSpaceShadowPassTest, TheFilterAndTheProjectionChooseThePass)
{
    // A shader with "PCF_5x5" at pass 2 and the forced hard pass at 3, but no
    // forced soft pass; another whose only tagged pass is pass 0.
    auto tagged = [](const char* value)
    {
        // Copied into a std::string so that == compares characters, not pointer addresses.
        const std::string v = value;
        return v == "PCF_5x5" ? 2 : v == "HardShadow_FORCE_INV_PROJECTION_IN_PS" ? 3 : -1;
    };
    auto atZero = [](const char*) { return 0; };
    std::vector<std::string> lookups;
    auto recorded = [&](const char* value)
    {
        lookups.push_back(value);
        return -1;
    };
    // The first argument asks for soft shadows, the second for the inverse projection. Soft
    // shadows get pass 2 with or without forcing, because the forced soft tag is absent and the
    // plain filter pass stands in.
    EXPECT_EQ(ChooseScreenSpaceShadowPass(true, true, tagged), 2);
    EXPECT_EQ(ChooseScreenSpaceShadowPass(true, false, tagged), 2);
    EXPECT_EQ(ChooseScreenSpaceShadowPass(false, true, tagged), 3);
    EXPECT_EQ(ChooseScreenSpaceShadowPass(true, true, atZero), 0);
    EXPECT_EQ(ChooseScreenSpaceShadowPass(false, false, recorded), 0);
    EXPECT_TRUE(lookups.empty()) << "hard shadows with the implicit projection look nothing up";

    // An orthographic matrix has the last row 0, 0, 0, 1 and leaves w at 1, while a perspective
    // matrix makes w depend on depth.
    Matrix4x4f perspective, ortho;
    perspective.SetPerspective(60, 1, 0.3f, 100);
    ortho.SetOrtho(-1, 1, -1, 1, 0.3f, 100);
    EXPECT_FALSE(IsAffineProjection(perspective));
    EXPECT_TRUE(IsAffineProjection(ortho)) << "an orthographic camera never forces the inverse projection";
}
} // namespace
