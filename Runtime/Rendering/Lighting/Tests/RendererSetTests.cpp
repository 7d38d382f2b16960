#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Rendering/Lighting/Tests/OcclusionBackendStub.h"
#include "Runtime/Rendering/Lighting/Tests/RendererSpineTestSupport.h"

namespace
{
using RendererSetTest = RendererSpineTest;

// A backend over a table of renderer-table indices, one per static object.
class TableBackend : public OcclusionBackendStub
{
public:
    // Entry i belongs to static object i and is an index into the renderer table that FillBinding
    // supplies, not an instance ID.
    std::vector<int> tableIndices;
    std::vector<std::pair<int, bool>> portalCalls;

    int GetStaticObjectCount(const void*) const override { return static_cast<int>(tableIndices.size()); }
    int GetStaticObjectID(const void*, int i) const override { return tableIndices[static_cast<size_t>(i)]; }
    uint32_t* CreatePortalStateBuffer(const void*) override
    {
        // The stub keeps no pointer to this block, so releasing it is up to the caller.
        return static_cast<uint32_t*>(LabelAlloc(4, 16, kMemCulling, 0, __FILE__, __LINE__));
    }
    void SetPortalState(const void*, uint32_t*, int index, bool open) override { portalCalls.push_back({index, open}); }
};

TableBackend* s_Backend = nullptr;
// Kept at file scope because FillBinding is passed as a plain function pointer and cannot reach
// the fixture. TearDown clears it so that no IDs carry over to the next test.
std::vector<int32_t> s_Table;
int s_DataHandle = 0;

bool FillBinding(OcclusionBindingInput& input)
{
    // Just the address matters: it gives the binding a data pointer that is not null.
    input.data = &s_DataHandle;
    for (int32_t id : s_Table)
        input.rendererTable.PushBack(id);
    return true;
}
} // namespace

TEST_F(RendererSetTest, AddingWhileCullingIsRefused)
{
    SpineRenderer* renderer = MakeRenderer();
    // MakeRenderer has already put the renderer in the set. It must leave before culling starts,
    // since a removal during culling would only be queued.
    renderer->SetEnabled(false);
    Set().SetCullingInProgress(true);
    LogCapture log;
    renderer->SetEnabled(true);
    // A refused addition is dropped, not queued: the handle stays -1 even after culling ends.
    EXPECT_EQ(renderer->GetSceneHandle(), -1);
    EXPECT_EQ(Set().GetNodeCount(), 0);
    EXPECT_EQ(log.Count("Enabling or adding a Renderer during rendering; this is not allowed. Renderer '" +
                        std::string(renderer->GetGameObject()->GetName()) + "' will not be added."),
              1u);
    Set().SetCullingInProgress(false);
    // The next change that re-runs the membership rule adds it.
    renderer->SetEnabled(false);
    renderer->SetEnabled(true);
    EXPECT_EQ(renderer->GetSceneHandle(), 0);
}

TEST_F(RendererSetTest, InvalidHandlesAreRefused)
{
    LogCapture log;
    EXPECT_EQ(Set().RemoveRenderer(-1), nullptr);
    // Handle 0 is invalid here because the set is empty. Both calls return null and log once each.
    EXPECT_EQ(Set().RemoveRenderer(0), nullptr);
    EXPECT_EQ(log.Count("Invalid SceneHandle"), 2u);
}

TEST_F(RendererSetTest, PendingRemovalsRunLargestFirst)
{
    std::vector<SpineRenderer*> r = MakeRenderers(8);
    Set().SetCullingInProgress(true);
    r[3]->SetEnabled(false);
    r[5]->SetEnabled(false);
    EXPECT_EQ(Set().GetNodeCount(), 8) << "removals wait for the culling to end";
    // A queued node keeps its index and its source and is merely flagged, so arrays already handed
    // to culling stay valid.
    EXPECT_NE(Set().GetNode(3).flags & SceneNodeFlags::kRemovalPending, 0u);
    EXPECT_EQ(Set().GetNode(5).source, r[5]);
    Set().SetCullingInProgress(false);

    // Removal fills the gap with the last node, so the order matters. Suppose 3 and 7 were
    // pending: taking 3 first would move node 7 to 3, and the queued handle 7 would then lie past
    // the end. Going from the largest down, the node that moves is never one still waiting.
    Set().ProcessPendingRemovals();
    ASSERT_EQ(Set().GetNodeCount(), 6);
    EXPECT_EQ(Set().GetNode(5).source, r[7]) << "5 first: node 7 moves to 5";
    EXPECT_EQ(Set().GetNode(3).source, r[6]) << "then 3: node 6 moves to 3";
    EXPECT_EQ(r[7]->GetSceneHandle(), 5);
    EXPECT_EQ(r[6]->GetSceneHandle(), 3);
    EXPECT_EQ(Set().GetPendingRemovalCount(), 0u);
    for (int i = 0; i < Set().GetNodeCount(); ++i)
        EXPECT_EQ(Set().GetNode(i).flags & SceneNodeFlags::kRemovalPending, 0u);
}

TEST_F(RendererSetTest, RemovingTheLastNodeOnlyShortens)
{
    std::vector<SpineRenderer*> r = MakeRenderers(3);
    // Handle 2 is the last index, so nothing moves into the gap and the other handles stay as they
    // were.
    r[2]->SetEnabled(false);
    EXPECT_EQ(Set().GetNodeCount(), 2);
    EXPECT_EQ(r[0]->GetSceneHandle(), 0);
    EXPECT_EQ(r[1]->GetSceneHandle(), 1);
}

TEST_F(RendererSetTest, DestroyingARendererWithAPendingRemovalClearsItsNode)
{
    std::vector<SpineRenderer*> r = MakeRenderers(3);
    Set().SetCullingInProgress(true);
    GameObject* go = r[1]->GetGameObject();
    go->Deactivate(kNormalDeactivate);
    // The renderer was attached after the Transform, so it is the last component. It must be
    // detached before it is destroyed, because TearDown destroys every component still attached
    // and would otherwise destroy it a second time.
    go->DetachComponentAt(go->GetComponentCount() - 1);
    DestroyObjectInstance(r[1]);
    EXPECT_EQ(Set().GetNode(1).source, nullptr) << "the node no longer names the dead renderer";
    Set().SetCullingInProgress(false);
    Set().EndFrameVisibility(); // notifications skip the empty node, then the removal runs
    EXPECT_EQ(Set().GetNodeCount(), 2);
    EXPECT_EQ(Set().GetNode(1).source, r[2]);
}

TEST_F(RendererSetTest, OneBecameVisiblePerFrameAndInvisibleAFrameLater)
{
    std::vector<SpineRenderer*> r = MakeRenderers(2);
    // A CullingOutput points into the vectors of its driver, so it holds good until that driver
    // culls again. Two cameras therefore get a driver each.
    TestCullingDriver cameraA;
    TestCullingDriver cameraB;

    // Frame N: both cameras see renderer 0.
    Set().EndFrameVisibility();
    Set().NotifyVisible(cameraA.Cull(Set(), {0}));
    EXPECT_EQ(r[0]->becameVisible, 1) << "right after the first camera's culling";
    Set().NotifyVisible(cameraB.Cull(Set(), {0}));
    EXPECT_EQ(r[0]->becameVisible, 1);
    EXPECT_TRUE(r[0]->IsVisibleInScene());
    EXPECT_EQ(r[1]->becameVisible, 0);

    // Frame N+1: still visible, no new notification.
    Set().EndFrameVisibility();
    EXPECT_EQ(r[0]->becameInvisible, 0);
    Set().NotifyVisible(cameraA.Cull(Set(), {0}));
    EXPECT_EQ(r[0]->becameVisible, 1);

    // Frame N+2: no camera sees it; the notice comes at the start of N+3.
    Set().EndFrameVisibility();
    Set().NotifyVisible(cameraA.Cull(Set(), {}));
    EXPECT_EQ(r[0]->becameInvisible, 0);
    Set().EndFrameVisibility();
    // The sighting in N+1 still covered the call that opened N+2. This call finds a whole frame
    // without a sighting and sends the notice; the next call must not repeat it.
    EXPECT_EQ(r[0]->becameInvisible, 1);
    EXPECT_FALSE(r[0]->IsVisibleInScene());
    Set().EndFrameVisibility();
    EXPECT_EQ(r[0]->becameInvisible, 1);
}

class OcclusionBindingTest : public RendererSetTest
{
protected:
    void SetUp() override
    {
        RendererSetTest::SetUp();
        s_Backend = &m_Backend;
        SetOcclusionCullingInterface(&m_Backend);
        RendererSet::SetOcclusionSceneSource(&FillBinding);
    }
    void TearDown() override
    {
        // The source goes first, then the data is unloaded while the backend is still registered.
        // All of this precedes the base TearDown, which destroys the set that Set() refers to.
        RendererSet::SetOcclusionSceneSource(nullptr);
        Set().UnloadOcclusionData();
        SetOcclusionCullingInterface(nullptr);
        s_Table.clear();
        RendererSetTest::TearDown();
    }
    TableBackend m_Backend;
};

TEST_F(OcclusionBindingTest, StaticObjectsTakeTheFirstSlotsWithPlaceholders)
{
    std::vector<SpineRenderer*> r = MakeRenderers(3);
    // Static 0 is renderer 2, static 1 a renderer that is not loaded, static 2
    // renderer 0, static 3 an index outside the table.
    s_Table = {r[2]->GetInstanceID(), 123456, r[0]->GetInstanceID()};
    m_Backend.tableIndices = {0, 1, 2, 7};
    Set().BuildStaticOccluderMap();

    ASSERT_EQ(Set().GetStaticNodeCount(), 4);
    // Four static slots plus renderer 1, the sole dynamic node, which therefore gets handle 4.
    ASSERT_EQ(Set().GetNodeCount(), 5) << "every static object has a slot";
    EXPECT_EQ(Set().GetNode(0).source, r[2]);
    EXPECT_EQ(Set().GetNode(1).source, nullptr);
    EXPECT_EQ(Set().GetNode(2).source, r[0]);
    EXPECT_EQ(Set().GetNode(3).source, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Set().GetNode(i).staticIndex, i);
    // A placeholder has an empty box at the origin, so the bounds array stays parallel to the
    // nodes.
    EXPECT_EQ(Set().GetBounds()[1], AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    EXPECT_EQ(r[2]->GetSceneHandle(), 0);
    EXPECT_EQ(r[0]->GetSceneHandle(), 2);
    EXPECT_EQ(Set().GetDynamicNodeCount(), 1);
    // The dynamic arrays start after the static ones, so a handle is turned into a dynamic index
    // by subtracting the static count: 4 - 4 = 0.
    EXPECT_EQ(Set().GetDynamicNodes()[r[1]->GetSceneHandle() - 4].source, r[1]);
    EXPECT_NE(Set().GetPortalStateBuffer(), nullptr);

    // Removing a static renderer leaves its slot.
    r[0]->SetEnabled(false);
    // The gap is not filled from the end as it is for dynamic nodes, since slot i has to remain
    // static object i.
    EXPECT_EQ(Set().GetNode(2).source, nullptr);
    EXPECT_EQ(Set().GetNode(2).staticIndex, 2);

    Set().SetPortalState(3, false);
    ASSERT_EQ(m_Backend.portalCalls.size(), 1u);
    EXPECT_EQ(m_Backend.portalCalls[0], (std::pair<int, bool>{3, false}));

    // Unbinding removes the placeholders and makes every node dynamic.
    Set().InvalidateOcclusionData();
    EXPECT_TRUE(Set().IsRebuildNeeded());
    EXPECT_EQ(Set().GetStaticNodeCount(), 0);
    // Of the five nodes, slots 1 and 3 were placeholders and slot 2 was emptied above, so two
    // remain.
    EXPECT_EQ(Set().GetNodeCount(), 2);
    EXPECT_EQ(Set().GetPortalStateBuffer(), nullptr);
    // Handles may change when the empty slots go, so the check follows each renderer's own handle
    // instead of a fixed index.
    for (SpineRenderer* renderer : {r[1], r[2]})
        EXPECT_EQ(Set().GetNode(renderer->GetSceneHandle()).source, renderer);
}
