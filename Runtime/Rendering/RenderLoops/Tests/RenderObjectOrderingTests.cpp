/*
 * Checks how visible render nodes are split into opaque and transparent lists, put in drawing
 * order and cut into ranges for draw jobs. Several cases fill a NodeFixture, build both lists from
 * its input and then sort the entries or the forward passes that refer to them. The links are
 * indices: a pass holds an index into a list, and a list entry holds an index into the node queue,
 * so the lists must be built before passes are sorted. Other cases call the comparison and split
 * functions directly on values made by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Rendering/RenderLoops/RenderObjectOrdering.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Scene/RenderNodeSource.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
// A queue of nodes at the given depths, each with one material slot of a
// custom render queue.
struct NodeFixture
{
    explicit NodeFixture(const std::vector<std::pair<float, int32_t>>& nodes) : queue(kMemTempAlloc)
    {
        queue.ResizeNodes(int32_t(nodes.size()));
        // Sized once before the loop, because the nodes keep pointers into this vector and a later
        // growth would move the slots away from them.
        slots.resize(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            RenderNode& node = queue.GetNode(int32_t(i));
            node.nodeData = RendererNodeData();
            // The box is centred on the z axis at the given depth, which makes the expected
            // distances easy to work out.
            node.nodeData.worldAABB = AABB(Vector3f(0, 0, nodes[i].first), Vector3f(1, 1, 1));
            slots[i].customRenderQueue = nodes[i].second;
            node.materials = &slots[i];
            node.materialCount = 1;
        }
        // Points at the fixture's own member, so a copied fixture would still read the queue of
        // the first one.
        input.queue = &queue;
        // With an identity matrix the camera sits at the origin and view depth is the negated z.
        input.worldToCamera.SetIdentity();
    }
    // Members are destroyed in reverse order, so the slots go before the queue. Clearing the
    // pointers first keeps the queue from being torn down with nodes that point at freed slots it
    // does not own.
    ~NodeFixture()
    {
        for (int32_t i = 0; i < queue.GetNodeCount(); ++i)
            queue.GetNode(i).materials = nullptr;
    }
    RenderNodeQueue queue;
    std::vector<RenderNodeMaterial> slots;
    ObjectListInput input;
    DynamicArray<VisibleObjectEntry> opaque{kMemTempAlloc};
    DynamicArray<VisibleObjectEntry> transparent{kMemTempAlloc};
};

// Queue 2500 still counts as opaque and 2501 is the first transparent one. The opaque list keeps
// the node order, 0 then 2, as nothing has been sorted yet.
TEST(RenderObjectOrderingTest, QueuesSplitAtTheLastOpaqueQueue)
{
    NodeFixture f({{1.0f, 2500}, {2.0f, 2501}, {3.0f, 1000}, {4.0f, 3000}});
    f.queue.GetNode(3).nodeData.flags |= 0xC0u; // shadows only: not drawn
    BuildOpaqueAndTransparentLists(f.input, f.opaque, f.transparent);
    ASSERT_EQ(f.opaque.Size(), 2u);
    ASSERT_EQ(f.transparent.Size(), 1u);
    EXPECT_EQ(f.opaque[0].nodeIndex, 0);
    EXPECT_EQ(f.opaque[0].renderQueue, 2500);
    EXPECT_EQ(f.opaque[1].nodeIndex, 2);
    EXPECT_EQ(f.transparent[0].nodeIndex, 1);
    EXPECT_EQ(f.transparent[0].renderQueue, 2501);
    EXPECT_EQ(f.opaque[0].sortingKey, 0x80008000u) << "the default sorting key";
    EXPECT_EQ(kDefaultSortingKey, 0x80008000u);
    // Node 2 lies at z 3: its view depth is -3 and its sort distance the negated square, -9, so a
    // greater sort distance means nearer.
    EXPECT_FLOAT_EQ(f.opaque[1].viewDepth, -3.0f);
    EXPECT_FLOAT_EQ(f.opaque[1].sortDistance, -9.0f);
}

TEST(RenderObjectOrderingTest, SortingGroupGivesItsKeyAndPosition)
{
    NodeFixture f({{1.0f, 3000}});
    // The part from bit 12 up is 0, matching the index of the one group in the array below.
    f.queue.GetNode(0).nodeData.sortingGroupWord = (0u << 12) | 5;
    const SortingGroupSortEntry group{Vector3f(0, 0, 10), 0x12345678u};
    f.input.sortingGroups = &group;
    f.input.sortingGroupCount = 1;
    BuildOpaqueAndTransparentLists(f.input, f.opaque, f.transparent);
    ASSERT_EQ(f.transparent.Size(), 1u);
    EXPECT_EQ(f.transparent[0].sortingKey, 0x12345678u);
    // The distance comes from the group's position at z 10, -(10 * 10); the node's own z of 1
    // would have given -1.
    EXPECT_FLOAT_EQ(f.transparent[0].sortDistance, -100.0f);
}

TEST(RenderObjectOrderingTest, StaticBatchesGoFirstAndTiesAreDeterministic)
{
    NodeFixture f({{1.0f, 2000}, {1.0f, 2000}, {1.0f, 2000}});
    // The three nodes are otherwise equal, so only the static batch can bring the last one to the
    // front.
    f.queue.GetNode(2).nodeData.staticBatch.subMeshCount = 1;
    BuildOpaqueAndTransparentLists(f.input, f.opaque, f.transparent);
    SortOpaqueObjects(f.opaque, f.queue, true);
    ASSERT_EQ(f.opaque.Size(), 3u);
    EXPECT_EQ(f.opaque[0].nodeIndex, 2);

    // Forward opaque passes with equal keys keep the object order.
    std::vector<ForwardPassEntry> passes;
    for (int32_t i = 0; i < 3; ++i)
        passes.push_back(ForwardPassEntry{nullptr, i, kForwardPassFirst});
    // With all entries on one node, the passes differ in nothing but their object index. They go
    // in as 2, 1, 0 and have to come out as 0, 1, 2.
    for (int32_t i = 0; i < 3; ++i)
        f.opaque[i].nodeIndex = 0;
    const ForwardPassSortData data{f.opaque.Data(), &f.queue, true};
    std::vector<ForwardPassEntry> reversed(passes.rbegin(), passes.rend());
    SortForwardPasses(reversed.data(), 3, data, true);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(reversed[size_t(i)].objectIndex, i);
}

TEST(RenderObjectOrderingTest, OnlyTheForwardOpaqueOrderBreaksEqualDistancesByBatchOrder)
{
    NodeFixture f({{1.0f, 2000}, {1.0f, 2000}});
    RenderNode& low = f.queue.GetNode(0);
    RenderNode& high = f.queue.GetNode(1);
    low.batchOrder = 2;
    high.batchOrder = 7;
    VisibleObjectEntry a, b;
    a.nodeIndex = 0;
    b.nodeIndex = 1;
    a.sortDistance = b.sortDistance = -4.0f;

    EXPECT_TRUE(CompareOpaqueObjects(b, a, high, low, false)) << "equal distances: higher batch order first";
    EXPECT_FALSE(CompareOpaqueObjects(a, b, low, high, false));
    EXPECT_FALSE(CompareOpaqueObjectsDeferred(b, a, high, low, false)) << "deferred shading keeps them tied";
    EXPECT_FALSE(CompareOpaqueObjectsDeferred(a, b, low, high, false));

    // With distances apart both orders take the nearer first, whatever the batch order.
    a.sortDistance = -1.0f;
    // Entry b stays at -4, so a at -1 is the nearer one although its node has the lower batch
    // order, 2 against 7.
    for (auto compare : {&CompareOpaqueObjects, &CompareOpaqueObjectsDeferred})
    {
        EXPECT_TRUE(compare(a, b, low, high, false));
        EXPECT_FALSE(compare(b, a, high, low, false));
    }
}

TEST(RenderObjectOrderingTest, SortedOpaquePassesFollowTheComparisonOverMixedNodes)
{
    // Static batches of two meshes, lightmapped and plain nodes at three
    // depths, two passes each (the first of them marked).
    std::vector<std::pair<float, int32_t>> depths;
    // Depths repeat as 1, 41, 81, far enough apart for distance to matter when sorting front to
    // back.
    for (int i = 0; i < 12; ++i)
        depths.push_back({float(i % 3) * 40.0f + 1.0f, 2000});
    NodeFixture f(depths);
    for (int32_t i = 0; i < 12; ++i)
    {
        RenderNode& node = f.queue.GetNode(i);
        node.geometryKey = i % 4;
        if (i % 3 == 0)
        {
            node.nodeData.staticBatch.subMeshCount = 1;
            // Nodes 0, 3, 6 and 9 get first submeshes 5, 4, 3 and 2, falling while the node index
            // rises, so the two orders cannot be mistaken for each other.
            node.nodeData.staticBatch.firstSubMesh = uint16_t(5 - i / 3);
        }
        // Nodes 1, 6 and 11 get lightmap indices 1, 0 and 1; the others keep the default.
        if (i % 5 == 1)
            node.nodeData.lightmapIndex = uint16_t(i % 2);
    }
    BuildOpaqueAndTransparentLists(f.input, f.opaque, f.transparent);
    ASSERT_EQ(f.opaque.Size(), 12u);
    std::vector<ForwardPassEntry> passes;
    // Filled from the last object to the first, so the 24 passes do not start out in object order.
    for (int32_t i = 11; i >= 0; --i)
        for (uint32_t pass = 0; pass < 2; ++pass)
            passes.push_back(ForwardPassEntry{nullptr, i, pass | (pass == 0 ? kForwardPassFirst : 0u)});
    for (bool frontToBack : {false, true})
    {
        const ForwardPassSortData data{f.opaque.Data(), &f.queue, frontToBack};
        std::vector<ForwardPassEntry> expected = passes, sorted = passes;
        // std::sort with the bare comparison serves as the reference. It is not stable, so
        // matching it entry by entry also depends on the comparison leaving no two passes tied.
        std::sort(expected.begin(), expected.end(),
                  [&data](const ForwardPassEntry& a, const ForwardPassEntry& b)
                  { return CompareForwardOpaquePasses(a, b, data); });
        SortForwardPasses(sorted.data(), int32_t(sorted.size()), data, true);
        for (size_t i = 0; i < sorted.size(); ++i)
        {
            EXPECT_EQ(sorted[i].objectIndex, expected[i].objectIndex) << "at " << i;
            EXPECT_EQ(sorted[i].flags, expected[i].flags) << "at " << i;
        }
        // Follows the indices from pass to list entry to node.
        EXPECT_NE(f.queue.GetNode(f.opaque[size_t(sorted[0].objectIndex)].nodeIndex).nodeData.staticBatch.subMeshCount,
                  0)
            << "first passes of static batches lead";
    }
}

// Sort distances are -1, -25 and -9, and ascending order puts the farthest first: nodes 1, 2, 0.
// Pass indices refer to the list, hence the lookup through it.
TEST(RenderObjectOrderingTest, TransparentPassesGoBackToFront)
{
    NodeFixture f({{1.0f, 3000}, {5.0f, 3000}, {3.0f, 3000}});
    BuildOpaqueAndTransparentLists(f.input, f.opaque, f.transparent);
    std::vector<ForwardPassEntry> passes;
    for (int32_t i = 0; i < 3; ++i)
        passes.push_back(ForwardPassEntry{nullptr, i, kForwardPassFirst});
    const ForwardPassSortData data{f.transparent.Data(), &f.queue, false};
    SortForwardPasses(passes.data(), 3, data, false);
    EXPECT_EQ(f.transparent[passes[0].objectIndex].nodeIndex, 1);
    EXPECT_EQ(f.transparent[passes[1].objectIndex].nodeIndex, 2);
    EXPECT_EQ(f.transparent[passes[2].objectIndex].nodeIndex, 0);
}

// Mode 0 gives the opposite of the second argument; mode 1 sorts front to back even with it set,
// and mode 2 does not even with it clear.
TEST(RenderObjectOrderingTest, OpaqueSortModes)
{
    EXPECT_TRUE(SortOpaqueFrontToBack(1, true));
    EXPECT_TRUE(SortOpaqueFrontToBack(0, false));
    EXPECT_FALSE(SortOpaqueFrontToBack(0, true));
    EXPECT_FALSE(SortOpaqueFrontToBack(2, false));
}

// Forward ranges have one common size with the rest in the last: 1000 items over 4 jobs give 251,
// 251, 251 and 247. Small loads use fewer jobs, 200 items over 8 giving 128 and 72. Depth ranges
// are even shares with the remainder added to the last: 1000 over 3 give 333, 333 and 334.
TEST(RenderObjectOrderingTest, JobSplits)
{
    DynamicArray<GraphicsJobRange> jobs(kMemTempAlloc);
    struct Case
    {
        int32_t items, jobCount;
        bool grab;
        std::vector<std::pair<int32_t, int32_t>> expected;
    };
    // Graphics jobs off: one job over everything, in entry order.
    for (const Case& c : {Case{1000, 1, false, {{0, 1000}}}, Case{1000, 4, true, {{0, 1000}}},
                          Case{1000, 4, false, {{0, 251}, {251, 251}, {502, 251}, {753, 247}}},
                          Case{200, 8, false, {{0, 128}, {128, 72}}}, Case{0, 8, false, {}}})
    {
        // The array is reused between cases, so the split has to replace its contents; the case of
        // 0 items expects it empty after one that left two ranges.
        SplitForwardDrawJobs(c.items, c.jobCount, c.grab, jobs);
        std::vector<std::pair<int32_t, int32_t>> got;
        for (const GraphicsJobRange& r : jobs)
            got.emplace_back(r.first, r.count);
        EXPECT_EQ(got, c.expected) << c.items << " " << c.jobCount;
    }
    for (const Case& c : {Case{300, 8, false, {{0, 150}, {150, 150}}}, Case{300, 1, false, {{0, 300}}},
                          Case{1000, 3, false, {{0, 333}, {333, 333}, {666, 334}}}})
    {
        SplitDepthDrawJobs(c.items, c.jobCount, jobs);
        std::vector<std::pair<int32_t, int32_t>> got;
        for (const GraphicsJobRange& r : jobs)
            got.emplace_back(r.first, r.count);
        EXPECT_EQ(got, c.expected) << c.items << " " << c.jobCount;
    }
    // The second word decides first: 1 is below 2, although the first word 5 is above 1.
    const uint32_t a[2] = {5, 1}, b[2] = {1, 2};
    EXPECT_TRUE(CompareDepthOnlyEntries(a, b));
}
} // namespace

namespace
{
TEST(RenderObjectOrderingTest, MotionVectorAndDepthNormalsOrders)
{
    VisibleObjectEntry near, far;
    near.sortDistance = -1.0f;
    far.sortDistance = -100.0f;
    near.batchKey = far.batchKey = 5;
    // The coarse distance bucket always decides, nearer first.
    EXPECT_FALSE(CompareMotionVectorObjects(far, near, 0, 1));
    // The nearer object leads even though its record index, 1, is the higher one.
    EXPECT_TRUE(CompareMotionVectorObjects(near, far, 1, 0));
    VisibleObjectEntry later = near;
    later.renderQueue = 2100;
    EXPECT_TRUE(CompareMotionVectorObjects(far, later, 0, 1)) << "the render queue before distance";
    // Full ties fall back to the record index.
    EXPECT_TRUE(CompareMotionVectorObjects(near, near, 3, 4));
    EXPECT_FALSE(CompareMotionVectorObjects(near, near, 4, 3));

    // Ordered by the second word, a would precede b. The first check gives b the lower sorting key
    // to show that the key overrides this.
    const uint32_t a[2] = {1, 2}, b[2] = {0, 3};
    EXPECT_TRUE(CompareDepthNormalsEntries(1, b, 0, 2, a, 0)) << "the sorting key first";
    EXPECT_TRUE(CompareDepthNormalsEntries(1, a, 0, 1, b, 0)) << "then the depth-entry order";
    EXPECT_TRUE(CompareDepthNormalsEntries(1, a, 7, 1, a, 2)) << "equal keys: higher batch order first";
}
} // namespace
