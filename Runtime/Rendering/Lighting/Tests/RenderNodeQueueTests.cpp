/*
 * Prepares a render node queue from hand-made culling output and checks which nodes come out and
 * in what order. The fixture registers job and main-thread callbacks for one source kind and
 * leaves another unregistered, so both paths of the preparation run. Output() turns test sources
 * into a dynamic list with everything visible, Prepare() fills the queue, and Tags() reads the
 * result back as numbers. Further tests cover the extra node a projector adds and the rule for
 * when a node uses light probes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Lighting/Projector.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"
#include "Runtime/Rendering/Shaders/Material.h"

namespace
{
// Sources of the kinds the test registers: 10 adds its nodes in the jobs, 11
// has no job function and goes through the main-thread pass.
constexpr uint32_t kJobKind = 10;
constexpr uint32_t kDeferredKind = 11;

// A source known by its tag, which lets a test compare node order as plain integers. The bounds go
// into the node data, and Output() copies them from there into the culling list.
struct TestSource : RenderNodeSource
{
    TestSource(uint32_t kind, int tag, AABB bounds = AABB()) : RenderNodeSource(kind), tag(tag)
    {
        m_NodeData.worldAABB = bounds;
    }
    int GetLayer() const override { return 0; }
    int tag;
};

// Consumes a run of entries and reports progress through the list itself: cursor moves past the
// entries used and nextNode past the nodes written. For kinds 10, 10, 11 it writes two nodes and
// leaves the cursor on the third entry. The first entry's source is read without a null test, so
// the caller must start it on a live entry.
void JobAdd(RenderNodeListContext& list)
{
    // One node per entry of the run, stamped with the source's tag; the run
    // ends at another kind or a pending removal, which the walk steps over.
    const uint32_t kind = list.CurrentNode().source->GetKind();
    // The null test has to come before the kind is read, since an entry in the middle of the list
    // may have lost its source.
    while (list.cursor < list.end && list.CurrentNode().source != nullptr &&
           list.CurrentNode().source->GetKind() == kind &&
           (list.CurrentNode().flags & SceneNodeFlags::kRemovalPending) == 0)
    {
        RenderNode& node = list.queue->GetNode(list.nextNode++);
        // Only two fields are set afterwards, so the rest must be zeroed first. Tags() relies on
        // this: a stray non-zero extraNode would make it report the layer instead of the tag.
        memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
        node.source = list.CurrentNode().source;
        node.geometryKey = static_cast<TestSource*>(node.source)->tag;
        ++list.cursor;
    }
}

void MainAdd(RenderNodeListContext& list)
{
    JobAdd(list);
}

class RenderNodeQueueTest : public RendererSpineTest
{
protected:
    void SetUp() override
    {
        RendererSpineTest::SetUp();
        // Callbacks are stored per kind outside the fixture, so TearDown registers nulls for the
        // same kind to keep them from reaching later tests.
        RegisterRenderNodeKindCallbacks(kJobKind, &MainAdd, &JobAdd, nullptr, nullptr);
    }
    void TearDown() override
    {
        RegisterRenderNodeKindCallbacks(kJobKind, nullptr, nullptr, nullptr, nullptr);
        // The fixture owns the sources through raw pointers. The queues are locals of the tests
        // and are gone by now, so no node still points at a source being deleted.
        for (TestSource* s : m_Sources)
            delete s;
        RendererSpineTest::TearDown();
    }

    // Nodes for the sources in the dynamic list, all visible.
    CullingOutput Output(std::vector<TestSource*> sources)
    {
        m_Nodes.clear();
        m_Bounds.clear();
        m_Visible.clear();
        for (TestSource* s : sources)
        {
            SceneNode node;
            node.source = s;
            m_Nodes.push_back(node);
            m_Bounds.push_back(s->GetNodeData().worldAABB);
            // The size is taken before the push, so the indices come out as 0, 1, 2 and so on, one
            // for each node.
            m_Visible.push_back(static_cast<int32_t>(m_Visible.size()));
        }
        CullingOutput output;
        output.lists[kCullingListDynamic] = {m_Nodes.data(), m_Bounds.data(), static_cast<int32_t>(m_Nodes.size())};
        output.visible[kCullingListDynamic] = {m_Visible.data(), static_cast<int32_t>(m_Visible.size())};
        return output;
    }

    TestSource* Source(uint32_t kind, int tag, AABB bounds = AABB())
    {
        m_Sources.push_back(new TestSource(kind, tag, bounds));
        return m_Sources.back();
    }

    // An extra node is shown as its negated layer, which keeps it apart from the tags, as those
    // are zero or more in these tests.
    std::vector<int> Tags(const RenderNodeQueue& queue)
    {
        std::vector<int> tags;
        for (int i = 0; i < queue.GetNodeCount(); ++i)
            tags.push_back(queue.GetNode(i).extraNode ? -queue.GetNode(i).layer
                                                      : static_cast<TestSource*>(queue.GetNode(i).source)->tag);
        return tags;
    }

    std::vector<TestSource*> m_Sources;
    std::vector<SceneNode> m_Nodes;
    std::vector<AABB> m_Bounds;
    std::vector<int32_t> m_Visible;
};
} // namespace

TEST_F(RenderNodeQueueTest, NothingVisibleGivesNoContext)
{
    RenderNodeQueue queue(kMemTempAlloc);
    // A null context is a normal result for empty culling output, and EndPrepare has to accept it
    // and answer false.
    EXPECT_EQ(RenderNodeQueue::BeginPrepare(queue, CullingOutput(), 0, nullptr), nullptr);
    EXPECT_FALSE(RenderNodeQueue::EndPrepare(nullptr));
    EXPECT_EQ(queue.GetNodeCount(), 0);
}

TEST_F(RenderNodeQueueTest, JobNodesThenDeferredNodesInListOrder)
{
    RenderNodeQueue queue(kMemTempAlloc);
    CullingOutput output = Output({Source(kJobKind, 1), Source(kDeferredKind, 2), Source(kDeferredKind, 3),
                                   Source(kJobKind, 4), Source(kRendererIntermediate, 5)});
    RenderNodeQueue::Prepare(output, 0, queue);
    // Tags 1 and 4 come from the job pass and are packed together first. The rest follow in list
    // order, and the intermediate renderer with tag 5 takes the deferred route too.
    EXPECT_EQ(Tags(queue), (std::vector<int>{1, 4, 2, 3, 5}));
    EXPECT_EQ(queue.GetMainNodeCount(), 5);
    EXPECT_EQ(queue.GetExtraNodeCount(), 0);
    // The default fill copied the node data and named the source.
    EXPECT_EQ(queue.GetNode(2).source, m_Sources[1]);
    EXPECT_EQ(queue.GetNode(2).rendererInstanceID, 0) << "kind above 8";
    EXPECT_EQ(queue.GetNode(2).nodeData.sortingKey, kDefaultSortingKey);
}

TEST_F(RenderNodeQueueTest, PendingRemovalsAndEmptySourcesGiveNoNode)
{
    RenderNodeQueue queue(kMemTempAlloc);
    CullingOutput output =
        Output({Source(kDeferredKind, 1), Source(kDeferredKind, 2), Source(kJobKind, 3), Source(kDeferredKind, 4)});
    // The entries are changed after Output() on purpose, as the output refers to this same vector.
    // One pending removal is of the deferred kind and one of the job kind, so both passes must
    // skip them; only tag 1 is left.
    m_Nodes[1].flags |= SceneNodeFlags::kRemovalPending;
    m_Nodes[2].flags |= SceneNodeFlags::kRemovalPending;
    m_Nodes[3].source = nullptr; // destroyed while its removal was pending
    RenderNodeQueue::Prepare(output, 0, queue);
    EXPECT_EQ(Tags(queue), (std::vector<int>{1}));
}

TEST_F(RenderNodeQueueTest, ManyEntriesAreSplitIntoBlocksAndCompacted)
{
    std::vector<TestSource*> sources;
    for (int i = 0; i < 1000; ++i)
        sources.push_back(Source(i % 3 == 0 ? kDeferredKind : kJobKind, i));
    CullingOutput output = Output(sources);
    // Since 3 and 7 share no factor, the removals hit both kinds and leave gaps all along the
    // list. Of 1000 entries 143 drop out, leaving 571 job nodes and 286 deferred ones.
    for (int i = 0; i < 1000; i += 7)
        m_Nodes[static_cast<size_t>(i)].flags |= SceneNodeFlags::kRemovalPending;
    RenderNodeQueue queue(kMemTempAlloc);
    RenderNodeQueue::Prepare(output, 0, queue);
    std::vector<int> jobTags, deferredTags;
    for (int i = 0; i < 1000; ++i)
        if (i % 7 != 0)
            (i % 3 == 0 ? deferredTags : jobTags).push_back(i);
    // Order must survive the split: job tags ascending, then deferred tags ascending, with no
    // holes where entries were skipped.
    std::vector<int> expected = jobTags;
    expected.insert(expected.end(), deferredTags.begin(), deferredTags.end());
    EXPECT_EQ(Tags(queue), expected);
}

TEST_F(RenderNodeQueueTest, ProjectorsAddOneExtraNodeWhenTheyReachAReceiver)
{
    Material* material = Object::Produce<Material>();
    GameObject* cameraObject = MakeObject();
    Camera* camera = Add<Camera>(*cameraObject);
    GetCameraRegistry()->SetCurrentCamera(camera->GetInstanceID(), nullptr);

    // Created inactive so that the material is already assigned when the projector becomes active.
    GameObject* projectorObject = MakeObject(false);
    Projector* projector = Add<Projector>(*projectorObject);
    projector->SetMaterial(material);
    projectorObject->Activate();
    GameObject* idle = MakeObject(false);
    Add<Projector>(*idle); // no material: never a node
    idle->Activate();

    // The projector looks down +z from the origin.
    const AABB inside(Vector3f(0, 0, 10), Vector3f(1, 1, 1));
    const AABB behind(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
    RenderNodeQueue queue(kMemTempAlloc);
    // The source behind the projector is listed first, so the receiver that is reached has index
    // 1. A receiver index of 0 would mean the wrong source was picked.
    CullingOutput output = Output({Source(kDeferredKind, 1, behind), Source(kDeferredKind, 2, inside)});
    RenderNodeQueue::Prepare(output, kRenderNodePrepareProjectors, queue);
    // Two source nodes plus one extra node at index 2. The idle projector adds nothing.
    ASSERT_EQ(queue.GetNodeCount(), 3);
    EXPECT_EQ(queue.GetExtraNodeCount(), 1);
    const RenderNode& node = queue.GetNode(2);
    EXPECT_EQ(node.extraNode, 1);
    EXPECT_EQ(node.layer, 2501);
    const auto* data = static_cast<const ProjectorRenderData*>(node.customData);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->receiverCount, 1);
    EXPECT_EQ(data->receivers[0], 1);

    // Ignored layers, a camera that does not see the projector's layer and a
    // replacement shader add nothing; neither does a preparation without flag 0.
    struct Variation
    {
        uint32_t ignoreLayers;
        uint32_t cullingMask;
        uint32_t flags;
    };
    // Each row changes one thing. The test sources are on layer 0, so ignoring bit 0 removes the
    // receivers; the mask ~1u hides layer 0 from the camera; the last row leaves out the projector
    // flag.
    for (Variation v : {Variation{1u, ~0u, kRenderNodePrepareProjectors},
                        Variation{0u, ~1u, kRenderNodePrepareProjectors}, Variation{0u, ~0u, 0u}})
    {
        // Both settings are written on each pass, which also undoes what the previous row changed.
        projector->SetIgnoreLayers(v.ignoreLayers);
        camera->SetCullingMask(v.cullingMask);
        RenderNodeQueue other(kMemTempAlloc);
        RenderNodeQueue::Prepare(output, v.flags, other);
        EXPECT_EQ(other.GetExtraNodeCount(), 0);
        EXPECT_EQ(other.GetNodeCount(), 2);
    }
    queue.Clear();
    EXPECT_EQ(queue.GetNodeCount(), 0);
    DestroyObjectInstance(material);
}

TEST(RenderNodeLightingTest, LightProbesOnlyWithoutLightmaps)
{
    RenderNode node{};
    node.nodeData.flags = 1u << RendererFlags::kLightProbeShift;
    // Neither of these two index values counts as a lightmap, so the probe flag alone decides the
    // first results.
    node.nodeData.lightmapIndex = 0xFFFE;
    node.nodeData.realtimeLightmapIndex = 0xFFFF;
    EXPECT_TRUE(NodeUsesLightProbes(node, true, false));
    EXPECT_FALSE(NodeUsesLightProbes(node, false, true));
    // This replaces the earlier flag instead of adding to it, so the answer now depends on the
    // last argument.
    node.nodeData.flags = 1u << 13;
    EXPECT_TRUE(NodeUsesLightProbes(node, false, true));
    // Only the realtime index changes, which shows that one real lightmap is enough to rule out
    // probes even with both arguments true.
    node.nodeData.realtimeLightmapIndex = 3;
    EXPECT_FALSE(NodeUsesLightProbes(node, true, true));
}
