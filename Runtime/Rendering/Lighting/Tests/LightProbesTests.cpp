// The probe walk over a tetrahedron and the outer hull cell beside it, the
// blend of the probes' SH, the change notifications and the checks of data
// read from a file.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Lighting/LightProbes.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Scripting/SceneLightProbe.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
// Each lookup comes before its registration, so a class that another registration function of the
// test program has already added is not added a second time.
void RegisterLightProbes(TypeRegistry& registry)
{
    if (registry.FindByPersistentTypeID(258) == nullptr)
        LightProbes::RegisterClass(registry);
    if (registry.FindByName("RenderSettings") == nullptr)
        RenderSettings::RegisterClass(registry);
    if (registry.FindByName("LightmapSettings") == nullptr)
        LightmapSettings::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterLightProbes);

// Counts the lightProbesChanged notifications. SetUp zeroes it as its last step, so a test
// compares it with just the changes raised in its own body.
int s_Changes = 0;
void CountChange()
{
    ++s_Changes;
}

// The inverse of the 3 x 3 matrix whose columns are a, b, c.
void Inverse(const Vector3f& a, const Vector3f& b, const Vector3f& c, float out[3][3])
{
    const double m[3][3] = {{a.x, b.x, c.x}, {a.y, b.y, c.y}, {a.z, b.z, c.z}};
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
        {
            // Taking the indices cyclically puts the cofactor's sign in already, and using col for
            // the rows transposes it: r = 0, col = 1 gives m[2][1] * m[0][2] - m[2][2] * m[0][1].
            const int r1 = (col + 1) % 3, r2 = (col + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r][col] = float((m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det);
        }
}

class LightProbesTest : public ::testing::Test
{
protected:
    // Probes at the origin, x, y and (0, 0, 1); cell 0 is their tetrahedron,
    // cell 1 the outer cell below the hull face z = 0 (rays (0, 0, -1); the
    // face moves out to z = -t, t solving the quadratic b t + c = 0 with
    // b = 1, c = z).
    void SetUp() override
    {
        GetGlobalCallbacks().lightProbesChanged.Register(&CountChange);
        probes = Object::Produce<LightProbes>();
        LightProbeData& data = probes->GetData();
        data.m_Positions.assign({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)});
        data.m_Tetrahedralization.m_HullRays.assign(
            {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, 1)});
        Tetrahedron inner;
        for (int i = 0; i < 4; ++i)
            inner.indices[i] = i;
        // Neighbour i lies across the face opposite probe i, the one crossed when weight i is
        // negative. The face z = 0, opposite probe 3, leads to the outer cell; the other three
        // lead back to cell 0.
        inner.neighbors[0] = inner.neighbors[1] = inner.neighbors[2] = 0;
        inner.neighbors[3] = 1;
        float inverse[3][3];
        const Vector3f p3 = data.m_Positions[3];
        // The matrix turns p - p3 into the first three weights; the fourth is 1 minus their sum.
        // For p = (0.2, 0.3, 0.1) the difference (0.2, 0.3, -0.9) solves to 0.4, 0.2, 0.3 and
        // leaves 0.1.
        auto minus = [&](const Vector3f& v) { return Vector3f(v.x - p3.x, v.y - p3.y, v.z - p3.z); };
        Inverse(minus(data.m_Positions[0]), minus(data.m_Positions[1]), minus(data.m_Positions[2]), inverse);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                inner.matrix.Get(r, c) = inverse[r][c];
        Tetrahedron outer;
        // The fourth index of an outer cell is a negative marker, not a probe: -2 selects the
        // quadratic for t, -1 the cubic.
        outer.indices[0] = 0, outer.indices[1] = 1, outer.indices[2] = 2, outer.indices[3] = -2;
        outer.neighbors[0] = outer.neighbors[1] = outer.neighbors[2] = 1;
        outer.neighbors[3] = 0;
        // Row 1 yields b and row 2 yields c from (x, y, z, 1), here b = 1 and c = z.
        outer.matrix.Get(1, 3) = 1;
        outer.matrix.Get(2, 2) = 1;
        data.m_Tetrahedralization.m_Tetrahedra.assign({inner, outer});
        std::vector<SphericalHarmonicsL2> baked(4);
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 27; ++k)
                baked[size_t(i)].sh[k] = float((i + 1) * (k + 1));
        probes->SetBakedCoefficients(baked.data(), baked.size());
        s_Changes = 0;
    }
    void TearDown() override
    {
        DestroyObjectInstance(probes);
        GetGlobalCallbacks().lightProbesChanged.Unregister(&CountChange);
    }
    LightProbes* probes = nullptr;
};

// The probes keep a pointer to the caller's realtime vector, not a copy, so the vector must stay
// alive until it is detached, which the last steps do.
TEST_F(LightProbesTest, AnInnerPointGetsItsBarycentricWeightsAndBlendedProbes)
{
    TetrahedronWeights weights;
    int32_t start = -1;
    probes->FindTetrahedron(Vector3f(0.2f, 0.3f, 0.1f), start, weights);
    EXPECT_EQ(weights.tetrahedronIndex, 0) << "a start of -1 begins at cell 0";
    // The point is 0.4 P0 + 0.2 P1 + 0.3 P2 + 0.1 P3.
    const float expected[4] = {0.4f, 0.2f, 0.3f, 0.1f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(weights.weights[i], expected[i], 1e-6f) << i;
    SphericalHarmonicsL2 blended;
    probes->BlendProbes(weights, 1.0f, blended);
    for (int k = 0; k < 27; ++k)
    {
        double sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += expected[i] * (i + 1) * (k + 1);
        EXPECT_NEAR(blended.sh[k], sum, 1e-4) << k;
    }

    // Realtime coefficients add, scaled by the indirect output scale.
    std::vector<SphericalHarmonicsL2> realtime(4);
    // Ten in all four probes makes the blend independent of the weights, which sum to 1:
    // coefficient 0 gains 10 * 2.0 and goes from 2.1 to 22.1.
    for (SphericalHarmonicsL2& sh : realtime)
        sh.sh[0] = 10;
    ASSERT_TRUE(probes->SetRealtimeCoefficients(&realtime));
    EXPECT_EQ(s_Changes, 1);
    SphericalHarmonicsL2 withRealtime;
    probes->BlendProbes(weights, 2.0f, withRealtime);
    EXPECT_NEAR(withRealtime.sh[0], blended.sh[0] + 20.0f, 1e-4);
    std::vector<SphericalHarmonicsL2> wrong(3);
    EXPECT_FALSE(probes->SetRealtimeCoefficients(&wrong));
    EXPECT_FALSE(probes->SetRealtimeCoefficients(nullptr)) << "null only without probes";
    EXPECT_EQ(s_Changes, 1);
    ASSERT_TRUE(probes->SetRealtimeCoefficients(&realtime));
    // The realtime GI's detach is taken with probes present; its attach keeps the count rule.
    EXPECT_FALSE(LightProbes::SetRealtimeProbeOutput(*probes, &wrong));
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &realtime);
    EXPECT_TRUE(LightProbes::SetRealtimeProbeOutput(*probes, nullptr));
    EXPECT_EQ(probes->GetRealtimeCoefficients(), nullptr);
    // Two attachments and one detachment; the three refused calls add nothing, while attaching the
    // same vector again counts as a change.
    EXPECT_EQ(s_Changes, 3);
}

TEST_F(LightProbesTest, APointOutsideTheHullWalksIntoTheOuterCell)
{
    TetrahedronWeights weights;
    int32_t start = 7; // past the end: cell 0
    // In cell 0 the weight of probe 3 is z = -0.5, so the walk crosses to neighbour 3, the outer
    // cell. There t - 0.5 = 0 gives t = 0.5.
    probes->FindTetrahedron(Vector3f(0.2f, 0.3f, -0.5f), start, weights);
    EXPECT_EQ(weights.tetrahedronIndex, 1);
    EXPECT_EQ(start, 1) << "the last cell visited";
    EXPECT_NEAR(weights.t, 0.5f, 1e-6f);
    // The face has moved along the rays to z = -0.5, level with the point, so these are the
    // weights within that triangle; the fourth has no probe and is 0.
    const float expected[4] = {0.5f, 0.2f, 0.3f, 0.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(weights.weights[i], expected[i], 1e-6f) << i;

    // Inside the hull face from the outer cell: back to the tetrahedron.
    start = 1;
    // Here c = 0.1 gives t = -0.1, on the inner side of the face, and neighbour 3 of the outer
    // cell is the tetrahedron.
    probes->FindTetrahedron(Vector3f(0.2f, 0.3f, 0.1f), start, weights);
    EXPECT_EQ(weights.tetrahedronIndex, 0);

    // A quadratic with |a| and |b| below 1e-5 takes t = 0.
    Tetrahedron& outer = probes->GetData().m_Tetrahedralization.m_Tetrahedra[1];
    // With b cleared the equation reads 0 t - 0.5 = 0, which has no solution to divide out.
    outer.matrix.Get(1, 3) = 0;
    start = 1;
    probes->FindTetrahedron(Vector3f(0.2f, 0.3f, -0.5f), start, weights);
    EXPECT_EQ(weights.t, 0.0f);

    // A cubic with three real roots, t^3 - 7t + 6 = (t - 1)(t - 2)(t + 3):
    // the smallest non-negative root.
    outer.indices[3] = -1;
    // The old row 2 must go as well, or c would still depend on z. Row 0 stays zero, so there is
    // no t^2 term.
    outer.matrix = LightProbeMatrix3x4();
    outer.matrix.Get(1, 3) = -7;
    outer.matrix.Get(2, 3) = 6;
    start = 1;
    probes->FindTetrahedron(Vector3f(0.2f, 0.3f, -0.5f), start, weights);
    EXPECT_NEAR(weights.t, 1.0f, 1e-5f);
    double roots[3];
    // The arguments are the coefficients of t^2, t and 1, and the result is the number of real
    // roots. t^3 + t + 1 rises throughout, so it has a single one.
    ASSERT_EQ(SolveCubic(0, 1, 1, roots), 1) << "one real root";
    EXPECT_NEAR(roots[0] * roots[0] * roots[0] + roots[0] + 1, 0, 1e-9);
}

TEST_F(LightProbesTest, TwoCellsPointingAtEachOtherStopOnTheSecondVisit)
{
    // Both cells give w0 = d.x = -1 at this point and send the walk across
    // face 0 to the other; cells 2 and 3 are never reached.
    std::vector<Tetrahedron>& cells = probes->GetData().m_Tetrahedralization.m_Tetrahedra;
    Tetrahedron a;
    for (int i = 0; i < 4; ++i)
        a.indices[i] = i;
    // With d = p - p3 = (-1, 0, 0) this lone entry gives the weights -1, 0, 0 and 1 - (-1) = 2, so
    // face 0 is the one way out of both cells.
    a.matrix.Get(0, 0) = 1;
    Tetrahedron b = a;
    a.neighbors[0] = 1;
    b.neighbors[0] = 0;
    cells.assign({a, b, a, a});
    TetrahedronWeights weights;
    int32_t start = 0;
    // The walk goes 0, 1 and back to 0, where it must stop and report that cell although one
    // weight is still negative.
    probes->FindTetrahedron(Vector3f(-1, 0, 1), start, weights);
    EXPECT_EQ(weights.tetrahedronIndex, 0);
    EXPECT_EQ(weights.weights[0], -1.0f);
}

TEST_F(LightProbesTest, TransfersAndBakedCoefficientsRaiseTheChangeOnceAndBadCellsAreRefused)
{
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    // Writing raises the change too, as does the read into the copy below, once each.
    WriteObjectToBuffer(bytes, *probes, 0);
    EXPECT_EQ(s_Changes, 1);
    LightProbes* copy = Object::Produce<LightProbes>();
    ASSERT_TRUE(ReadObjectFromBuffer(*copy, bytes, 0));
    EXPECT_EQ(s_Changes, 2);
    EXPECT_EQ(copy->GetCellCount(), 2u);
    EXPECT_EQ(copy->GetBakedCoefficients().size(), 4u);
    EXPECT_EQ(copy->GetBakedCoefficients()[3].sh[26], 4.0f * 27.0f);

    // A cell naming a probe past the positions: the data is refused whole.
    probes->GetData().m_Tetrahedralization.m_Tetrahedra[0].indices[2] = 9;
    bytes.Clear();
    WriteObjectToBuffer(bytes, *probes, 0);
    {
        LogCapture log;
        // The bytes are well formed, so the read still reports success. The refusal shows in the
        // log and in the copy, which loses its two earlier cells.
        ASSERT_TRUE(ReadObjectFromBuffer(*copy, bytes, 0));
        EXPECT_EQ(log.Count("Light probe data is corrupt and is ignored"), 1);
    }
    EXPECT_EQ(copy->GetCellCount(), 0u);
    TetrahedronWeights weights;
    int32_t start = 0;
    copy->FindTetrahedron(Vector3f(0, 0, 0), start, weights);
    EXPECT_EQ(weights.tetrahedronIndex, -1) << "no cells: the ambient probe";
    DestroyObjectInstance(copy);
}

TEST_F(LightProbesTest, ProbeSetsAreFoundByHash)
{
    LightProbeData& data = probes->GetData();
    // A set is a hash, an offset and a size, given here out of hash order. The second map leads
    // from a hash to a position in this array, so (3, 3) names set 0 and answers (2, 2).
    data.m_ProbeSets.assign({ProbeSetIndex{Hash128(5, 1), 2, 2}, ProbeSetIndex{Hash128(1, 9), 0, 2}});
    data.m_NonTetrahedralizedProbeSetIndexMap.clear();
    data.m_NonTetrahedralizedProbeSetIndexMap.push_back({Hash128(3, 3), 0});
    // The lookup is derived from the arrays and must be rebuilt after they are edited directly.
    probes->RebuildProbeSetLookup();
    EXPECT_EQ(probes->FindProbeSetOffset(Hash128(1, 9)), 0);
    EXPECT_EQ(probes->FindProbeSetOffset(Hash128(5, 1)), 2);
    // This hash shares its first half with a stored one, so a match has to compare both halves. A
    // miss answers -1.
    EXPECT_EQ(probes->FindProbeSetOffset(Hash128(5, 2)), -1);
    EXPECT_EQ(probes->GetNonTetrahedralizedProbeSetRange(Hash128(3, 3)), std::make_pair(2, 2));
    EXPECT_EQ(probes->GetNonTetrahedralizedProbeSetRange(Hash128(4, 4)), std::make_pair(-1, 0));
}
} // namespace

#include "Runtime/Rendering/Lighting/DrawState/RenderLoopDrawState.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"

namespace
{
// The render loops sample the asset the lightmap settings name: the same
// blend as the asset's own, realtime probes and occlusion included.
TEST_F(LightProbesTest, TheRenderLoopsSampleTheProbesOfTheLightmapSettings)
{
    LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
    lightmaps->SetLightProbes(probes);
    std::vector<SphericalHarmonicsL2> realtime(4);
    realtime[2].sh[4] = 3;
    ASSERT_TRUE(probes->SetRealtimeCoefficients(&realtime));
    probes->GetBakedLightOcclusion().resize(4);
    probes->GetBakedLightOcclusion()[1].m_ProbeOcclusionLightIndex[0] = 7;
    probes->GetBakedLightOcclusion()[1].m_Occlusion[0] = 0.25f;

    ProbeSamplingSetup context;
    context.Init(lightmaps, nullptr);
    EXPECT_EQ(context.flags, uint32_t(ProbeSamplingSetup::kHasProbes | ProbeSamplingSetup::kHasOcclusion));
    TetrahedronWeights weights;
    int32_t start = -1;
    probes->FindTetrahedron(Vector3f(0.2f, 0.3f, 0.1f), start, weights);
    LightProbeSample sample;
    sample.tetrahedron = weights.tetrahedronIndex;
    std::copy(weights.weights, weights.weights + 4, sample.weights);
    float sampled[27];
    GetLightProbeSHOrAmbient(context, sample, sampled);
    SphericalHarmonicsL2 expected;
    probes->BlendProbes(weights, context.indirectOutputScale, expected);
    for (int k = 0; k < 27; ++k)
        EXPECT_NEAR(sampled[k], expected.sh[k], 1e-4f) << k;
    EXPECT_NEAR(GetProbeOcclusionForLight(context, sample, 7), probes->BlendOcclusion(weights, 7), 1e-6f);
    // Probe 1 has weight 0.2 and occlusion 0.25; probes without an entry for light 7 count as 1.
    // The blend is 0.8 + 0.05 = 0.85.
    EXPECT_NEAR(probes->BlendOcclusion(weights, 7), 1 - 0.2f * 0.75f, 1e-6f);
    // The vector is a local and dies before TearDown destroys the probes, so it is detached first.
    probes->SetRealtimeCoefficients(nullptr);
    DestroyObjectInstance(lightmaps);
}

// What a script's GetInterpolatedProbe answers: the render loops' blend, with
// the realtime probes scaled by the indirect output scale, or the ambient probe.
TEST_F(LightProbesTest, TheSceneProbeAtAPositionIsTheRenderLoopsBlend)
{
    RenderSettings* settings = Object::Produce<RenderSettings>();
    settings->Reset();
    SphericalHarmonicsL2 ambient;
    ambient.sh[0] = 0.75f;
    settings->SetAmbientProbe(ambient);
    LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
    // The slots are shared by the whole program, so what they held is kept and put back at the
    // end.
    Object* const previous[2] = {GlobalManagerSlots::GetManager(kRenderSettingsSlot),
                                 GlobalManagerSlots::GetManager(kLightmapSettingsSlot)};
    GlobalManagerSlots::SetManager(kRenderSettingsSlot, settings);
    GlobalManagerSlots::SetManager(kLightmapSettingsSlot, lightmaps);
    SphericalHarmonicsL2 out;
    InterpolateSceneLightProbe(Vector3f(0.2f, 0.3f, 0.1f), nullptr, out);
    EXPECT_EQ(out.sh[0], 0.75f) << "without probes: the ambient probe";

    lightmaps->SetLightProbes(probes);
    lightmaps->GetGISettings().m_IndirectOutputScale = 0.5f;
    std::vector<SphericalHarmonicsL2> realtime(4);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 27; ++k)
            realtime[size_t(i)].sh[k] = float(100 * (i + 1) + k);
    ASSERT_TRUE(probes->SetRealtimeCoefficients(&realtime));
    InterpolateSceneLightProbe(Vector3f(0.2f, 0.3f, 0.1f), nullptr, out);
    const float weights[4] = {0.4f, 0.2f, 0.3f, 0.1f};
    for (int k = 0; k < 27; ++k)
    {
        double sum = 0;
        // Baked plus half the realtime value, with no ambient share: for k = 0 this is 2.1 + 0.5 *
        // 210 = 107.1.
        for (int i = 0; i < 4; ++i)
            sum += weights[i] * ((i + 1) * (k + 1) + 0.5 * (100 * (i + 1) + k));
        EXPECT_NEAR(out.sh[k], sum, 1e-3) << k;
    }
    probes->SetRealtimeCoefficients(nullptr);
    // The slots are emptied before the objects are destroyed, so neither is left pointing at a
    // dead object.
    GlobalManagerSlots::ClearManager(lightmaps);
    GlobalManagerSlots::ClearManager(settings);
    for (Object* manager : previous)
        if (manager != nullptr)
            GlobalManagerSlots::SetManager(manager == previous[0] ? kRenderSettingsSlot : kLightmapSettingsSlot,
                                           manager);
    DestroyObjectInstance(lightmaps);
    DestroyObjectInstance(settings);
}
} // namespace

#include "Runtime/Rendering/Lighting/LightProbeGroup.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"

namespace
{
void RegisterProbeGroup(TypeRegistry& registry)
{
    if (registry.FindByPersistentTypeID(220) == nullptr)
        LightProbeGroup::RegisterClass(registry);
}
const TypeSystemTestRegistration s_GroupRegistration(&RegisterProbeGroup);

using LightProbeGroupTest = RendererSpineTest;

TEST_F(LightProbeGroupTest, ActiveEnabledGroupsAreListed)
{
    LightProbeGroup* group = Add<LightProbeGroup>(*MakeObject());
    EXPECT_TRUE(group->IsLinked());
    group->SetEnabled(false);
    EXPECT_FALSE(group->IsLinked());
    group->SetEnabled(true);
    // The list is circular and new groups go in after the head, so prev is the oldest. This and
    // the count of 2 below need a list without groups from other tests.
    EXPECT_EQ(static_cast<LightProbeGroupNode*>(LightProbeGroup::GetGroups().prev)->owner, group);

    // Newest first, and a group enabled again is listed once.
    LightProbeGroup* newer = Add<LightProbeGroup>(*MakeObject());
    EXPECT_EQ(static_cast<LightProbeGroupNode*>(LightProbeGroup::GetGroups().next)->owner, newer);
    // The group is linked already, so this second call must leave a single entry.
    newer->AddToManager();
    int listed = 0;
    for (ListNode* node = LightProbeGroup::GetGroups().next; node != &LightProbeGroup::GetGroups(); node = node->next)
        ++listed;
    EXPECT_EQ(listed, 2);

    // The behaviour part is stored under "Base".
    TypeTree tree;
    GenerateTypeTree(*group, tree, 0);
    ASSERT_EQ(tree.Root().ChildCount(), 1);
    EXPECT_STREQ(tree.Root().FirstChild().FieldName(), "Base");
    EXPECT_GT(tree.Root().FirstChild().ChildCount(), 0);
}
} // namespace
