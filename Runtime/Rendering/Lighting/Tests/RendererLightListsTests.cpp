/*
 * Runs lights through CullLights and then BuildRendererLightLists, and checks the flat entry array
 * and the offsets that split it into one range per node. An entry names its light by index into
 * the ActiveLights passed to the build, so m_Active has to stay unchanged while m_Lists is read.
 * The tests cover the order inside a range, which lights reach which node, the deferred path and
 * empty input.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/RendererLightLists.h"
#include "Runtime/Rendering/Lighting/Tests/LightTestSupport.h"

namespace
{
const TypeSystemTestRegistration s_Registration(&RegisterLightTestClasses);

class RendererLightListsTest : public LightingTest
{
protected:
    // The node is value-initialised, so what is not set here stays zero, flags included. The
    // second AABB argument is a half size, so the box spans 0.5 units to each side of the centre.
    RenderNode MakeNode(const Vector3f& centre, uint16_t lightmapIndex = kNoLightmapIndex)
    {
        RenderNode node{};
        node.nodeData.worldMatrix.SetTranslate(centre);
        node.nodeData.worldAABB = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
        node.nodeData.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        node.nodeData.lightmapIndex = lightmapIndex;
        node.layer = 0;
        return node;
    }

    // Copies one node's range out of the shared array. End is exclusive, so a node without lights
    // gives an empty vector.
    std::vector<LightListEntry> ListOf(const RendererLightLists& lists, int node) const
    {
        return std::vector<LightListEntry>(lists.entries.begin() + lists.Begin(node),
                                           lists.entries.begin() + lists.End(node));
    }

    ActiveLights m_Active;
    RendererLightLists m_Lists;
};

TEST_F(RendererLightListsTest, ImportantLightsSortFirstAndUnimportantOnesLast)
{
    Light* weak = MakeLight(kLightPoint, Vector3f(0, 0, -10));
    weak->SetRange(5.0f);
    weak->SetIntensity(0.1f);
    // The render mode has to beat brightness here: this light has intensity 0.1 and must still
    // sort ahead of the one with 4.
    weak->SetRenderMode(kLightRenderImportant);
    Light* strong = MakeLight(kLightPoint, Vector3f(0, 0.5f, -10));
    strong->SetRange(5.0f);
    strong->SetIntensity(4.0f);
    Light* unimportant = MakeLight(kLightPoint, Vector3f(0, -0.5f, -10));
    unimportant->SetRange(5.0f);
    unimportant->SetIntensity(8.0f);
    unimportant->SetRenderMode(kLightRenderNotImportant);
    CullLights(m_Cull, {m_Planes, 6}, m_Active);
    ASSERT_EQ(3u, m_Active.Size());

    const RenderNode nodes[1] = {MakeNode(Vector3f(0, 0, -10))};
    BuildRendererLightLists(kRenderPathForward, nodes, 1, m_Active, 8, m_Lists);
    const std::vector<LightListEntry> list = ListOf(m_Lists, 0);
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(weak->GetSharedLightData(), m_Active[list[0].lightIndex].lightData);
    EXPECT_EQ(strong->GetSharedLightData(), m_Active[list[1].lightIndex].lightData);
    EXPECT_EQ(unimportant->GetSharedLightData(), m_Active[list[2].lightIndex].lightData);
    // The two bounds show that the mode shifts importance far beyond what intensity adds. The
    // unimportant light is the brightest at 8 and still ends below -990.
    EXPECT_GT(list[0].importance, 1000.0f);
    EXPECT_LT(list[2].importance, -990.0f);
    EXPECT_FALSE(m_Lists.HasOffscreenLight(0));
}

TEST_F(RendererLightListsTest, ListsHoldOnlyTheLightsThatReachTheNode)
{
    MakeLight(kLightPoint, Vector3f(0, 0, -10))->SetRange(2.0f);
    Light* mixedSun = MakeLight(kLightDirectional, Vector3f(0, 0, 0));
    mixedSun->GetSharedLightData()->m_BakingOutput.lightmappingMask = 0x40004; // mixed
    Light* outside = MakeLight(kLightPoint, Vector3f(0, 0, 2.0f));             // behind the camera, fading in
    outside->SetRange(1.5f);
    CullLights(m_Cull, {m_Planes, 6}, m_Active);
    ASSERT_EQ(1, m_Active.numOffscreenPointLights);

    // Node 1 differs from node 0 just by its lightmap index 3. Node 2 is 30 units from the point
    // light, whose range is 2. Node 3 spans z 1 to 2 and so touches the light centred at z 2.
    const RenderNode nodes[4] = {MakeNode(Vector3f(0, 0, -10)), MakeNode(Vector3f(0, 0, -10), 3),
                                 MakeNode(Vector3f(0, 0, -40)), MakeNode(Vector3f(0, 0, 1.5f))};
    BuildRendererLightLists(kRenderPathForward, nodes, 4, m_Active, 8, m_Lists);
    // Four nodes need five offsets: the last one closes the final range and equals the entry
    // count, as checked at the end.
    ASSERT_EQ(5u, m_Lists.offsets.size());
    EXPECT_EQ(2u, ListOf(m_Lists, 0).size()); // the point light and the sun
    // A lightmapped node receives only realtime lights.
    const std::vector<LightListEntry> lightmapped = ListOf(m_Lists, 1);
    ASSERT_EQ(1u, lightmapped.size());
    EXPECT_EQ(kLightPoint, m_Active[lightmapped[0].lightIndex].type);
    EXPECT_EQ(1u, ListOf(m_Lists, 2).size()); // only the sun reaches it
    EXPECT_TRUE(m_Lists.HasOffscreenLight(3));
    EXPECT_FALSE(m_Lists.HasOffscreenLight(0));
    EXPECT_EQ(m_Lists.entries.size(), m_Lists.offsets[4]);
}

TEST_F(RendererLightListsTest, DeferredNodesWithoutForwardNeedsGetEmptyRanges)
{
    MakeLight(kLightDirectional, Vector3f(0, 0, 0));
    CullLights(m_Cull, {m_Planes, 6}, m_Active);
    RenderNode nodes[2] = {MakeNode(Vector3f(0, 0, -10)), MakeNode(Vector3f(0, 0, -10))};
    // A nonzero light probe field is what makes this node need forward lights in the deferred
    // path. Node 0 has flags 0 and keeps an empty range, so node indices still line up with the
    // offsets.
    nodes[1].nodeData.flags = 1u << RendererFlags::kLightProbeShift;
    BuildRendererLightLists(kRenderPathDeferred, nodes, 2, m_Active, 8, m_Lists);
    EXPECT_EQ(0u, ListOf(m_Lists, 0).size());
    EXPECT_EQ(1u, ListOf(m_Lists, 1).size());
}

TEST_F(RendererLightListsTest, NoLightsOrNoNodesBuildNothing)
{
    const RenderNode nodes[1] = {MakeNode(Vector3f(0, 0, -10))};
    // CullLights has not run yet, so m_Active is empty. The build then leaves no offsets at all,
    // not even a closing one, so there is no range to ask for.
    BuildRendererLightLists(kRenderPathForward, nodes, 1, m_Active, 8, m_Lists);
    EXPECT_TRUE(m_Lists.entries.empty());
    EXPECT_TRUE(m_Lists.offsets.empty());
    MakeLight(kLightDirectional, Vector3f(0, 0, 0));
    CullLights(m_Cull, {m_Planes, 6}, m_Active);
    // Now there is a light but the node count is 0, which must lead to the same empty result.
    BuildRendererLightLists(kRenderPathForward, nodes, 0, m_Active, 8, m_Lists);
    EXPECT_TRUE(m_Lists.offsets.empty());
}
} // namespace
