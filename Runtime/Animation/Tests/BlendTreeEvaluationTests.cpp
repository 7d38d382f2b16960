/*
 * Evaluates small blend trees and compares the resulting clip weights, time scales and average
 * durations with values worked out by hand. TreeFixture assembles a tree in node order: an inner
 * node, its thresholds or positions, then its leaves; parameters are set next and Evaluate runs
 * last. To try another input on the same tree, a test changes the parameter values and calls
 * ComputeBlendTreeLeaves again, reusing the tree, leaf list and scratch memory. Tree records live
 * in a block allocator, while the leaf list and scratch come from a heap and are destroyed
 * explicitly.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/AnimationEvaluation/BlendTreeEvaluation.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"

namespace
{
// Parameter ids. The fixture's layout maps them to float slots 0, 1 and 2, so tests set kX through
// m_FloatValues[0] and kY through m_FloatValues[1].
enum : uint32_t
{
    kX = 21,
    kY = 22,
    kZ = 23,
};

// A blend tree built node by node, with three float parameters and the
// buffers of one evaluation.
struct TreeFixture
{
    ChainedBlockAllocator blob;
    BlendTreeConstant* tree = nullptr;
    ValueArrayConstant* layout = nullptr;
    ValueArray* values = nullptr;
    BlendParameterSource parameters;
    HeapBlobAllocator heap{kMemTest};
    BlendLeafList* leaves = nullptr;
    BlendScratch* scratch = nullptr;
    // The position in this vector is the node's index in the tree, and child indices refer to it.
    // Node 0 is the root.
    std::vector<BlendTreeNodeConstant*> nodes;

    TreeFixture()
    {
        layout = NewRecord<ValueArrayConstant>(blob);
        ValueConstant* entries = NewArray(blob, layout->m_Count, layout->m_ValueArray, 3);
        // Each entry holds the id, the type and the slot within the values of that type.
        entries[0] = {kX, kFloatValueType, 0};
        entries[1] = {kY, kFloatValueType, 1};
        entries[2] = {kZ, kFloatValueType, 2};
        values = NewRecord<ValueArray>(blob);
        NewArray(blob, values->m_FloatCount, values->m_FloatValues, 3);
        parameters = {layout, values};
    }
    ~TreeFixture()
    {
        DestroyBlendLeafList(leaves, heap);
        DestroyBlendScratch(scratch, heap);
    }
    BlendTreeNodeConstant* Inner(uint32_t type, uint32_t childCount)
    {
        BlendTreeNodeConstant* node = NewRecord<BlendTreeNodeConstant>(blob);
        node->m_BlendType = type;
        node->m_BlendEventID = kX;
        node->m_BlendEventYID = kY;
        uint32_t* children = NewArray(blob, node->m_ChildCount, node->m_ChildIndices, childCount);
        // Children are assumed to be the nodes added next. For a root with three children they get
        // indices 1, 2 and 3, so Leaves has to follow with the same count before any other node is
        // added.
        for (uint32_t k = 0; k < childCount; ++k)
            children[k] = uint32_t(nodes.size()) + 1 + k;
        nodes.push_back(node);
        return node;
    }
    void Leaves(uint32_t count, float duration = 1.0f)
    {
        for (uint32_t k = 0; k < count; ++k)
        {
            BlendTreeNodeConstant* leaf = NewRecord<BlendTreeNodeConstant>(blob);
            // The clip id equals the leaf's own node index. Under a single root the clips
            // therefore start at 1, and a clip table passed to Evaluate leaves its entry 0 unused.
            leaf->m_ClipID = uint32_t(nodes.size());
            leaf->m_Duration = duration;
            nodes.push_back(leaf);
        }
    }
    void Thresholds(BlendTreeNodeConstant* node, std::initializer_list<float> thresholds)
    {
        Blend1dDataConstant* data = NewRecord<Blend1dDataConstant>(blob);
        node->m_Blend1dData.Set(data);
        float* t = NewArray(blob, data->m_ChildCount, data->m_ChildThresholdArray, uint32_t(thresholds.size()));
        uint32_t i = 0;
        for (float v : thresholds)
            t[i++] = v;
    }
    // Positions with the pair tables of a freeform node; every child
    // neighbours every other.
    Blend2dDataConstant* Positions(BlendTreeNodeConstant* node, std::initializer_list<Vector2f> positions)
    {
        Blend2dDataConstant* data = NewRecord<Blend2dDataConstant>(blob);
        node->m_Blend2dData.Set(data);
        const uint32_t n = uint32_t(positions.size());
        Vector2f* p = NewArray(blob, data->m_ChildCount, data->m_ChildPositionArray, n);
        float* m = NewArray(blob, data->m_ChildMagnitudeCount, data->m_ChildMagnitudeArray, n);
        Vector2f* pairs = NewArray(blob, data->m_ChildPairVectorCount, data->m_ChildPairVectorArray, n * n);
        float* inverse = NewArray(blob, data->m_ChildPairAvgMagInvCount, data->m_ChildPairAvgMagInvArray, n * n);
        MotionNeighborList* lists = NewArray(blob, data->m_ChildNeighborListCount, data->m_ChildNeighborListArray, n);
        uint32_t i = 0;
        for (const Vector2f& v : positions)
            p[i++] = v;
        for (i = 0; i < n; ++i)
        {
            m[i] = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
            // A child is not its own neighbour, hence n - 1 entries.
            uint32_t* neighbours = NewArray(blob, lists[i].m_Count, lists[i].m_NeighborArray, n - 1);
            for (uint32_t j = 0, q = 0; j < n; ++j)
            {
                if (j != i)
                    neighbours[q++] = j;
                // Row j, column i holds the vector from child i to child j. For (0, 1) and (1, 0),
                // the entry at 2 * 1 + 0 = 2 is (1, -1), with squared length 2 and inverse 0.5.
                // The dot product of an offset from i with this vector, times the inverse, is the
                // fraction of the way to j. On the diagonal the length is 0, so the inverse is set
                // to 0 instead of dividing.
                const Vector2f d(p[j].x - p[i].x, p[j].y - p[i].y);
                const float lengthSquared = d.x * d.x + d.y * d.y;
                pairs[n * j + i] = d;
                inverse[n * j + i] = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
            }
        }
        return data;
    }
    void Evaluate(uint32_t capacity = 8, const BlendClipTable& clips = {})
    {
        // A new tree record is made from the current nodes on each call.
        tree = NewRecord<BlendTreeConstant>(blob);
        OffsetPtr<BlendTreeNodeConstant>* list =
            NewArray(blob, tree->m_NodeCount, tree->m_NodeArray, uint32_t(nodes.size()));
        for (size_t i = 0; i < nodes.size(); ++i)
            list[i].Set(nodes[i]);
        // The list and scratch are allocated on the first call only. A later call ignores its
        // capacity argument and keeps scratch sized for the first node count, so add all nodes
        // before evaluating.
        if (leaves == nullptr)
        {
            leaves = AllocBlendLeafList(capacity, heap);
            scratch = AllocBlendScratch(uint32_t(nodes.size()), heap);
        }
        ComputeBlendTreeLeaves(*tree, parameters, *leaves, *scratch, clips);
    }
    // Weights by clip index (0 for clips not in the list).
    std::vector<float> Weights()
    {
        std::vector<float> weights(nodes.size(), 0.0f);
        // The list ends at the first clip index of -1, or at its capacity when it is full.
        for (uint32_t i = 0; i < leaves->capacity && leaves->entries[i].clipIndex != -1; ++i)
            weights[leaves->entries[i].clipIndex] = leaves->entries[i].weight;
        // Entry 0 belongs to the root, which is not a clip. Dropping it makes result k the weight
        // of child k.
        return std::vector<float>(weights.begin() + 1, weights.end());
    }
};

void ExpectWeights(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // Stops this helper on a size mismatch, so the loop cannot read past the end of actual.
    ASSERT_EQ(actual.size(), expected.size());
    size_t i = 0;
    for (float e : expected)
    {
        EXPECT_NEAR(actual[i], e, 1e-5f) << "child " << i;
        ++i;
    }
}

TEST(BlendTreeEvaluationTest, OneDimensionalThresholds)
{
    struct Case
    {
        float x;
        std::vector<float> weights;
    };
    // Halfway between two thresholds splits evenly, an input outside the range gives everything to
    // the nearest end, and an input exactly on a threshold gives that child everything.
    const Case cases[] = {{0.5f, {0.5f, 0.5f, 0.0f}}, {-3.0f, {1, 0, 0}}, {7.0f, {0, 0, 1}}, {1.0f, {0, 1, 0}}};
    for (const Case& c : cases)
    {
        TreeFixture f;
        f.Thresholds(f.Inner(kSimple1D, 3), {0.0f, 1.0f, 2.0f});
        f.Leaves(3);
        f.values->m_FloatValues[0] = c.x;
        f.Evaluate();
        ExpectWeights(f.Weights(), c.weights);
    }
    // Two equal thresholds at the parameter both get 1.
    TreeFixture equal;
    equal.Thresholds(equal.Inner(kSimple1D, 2), {1.0f, 1.0f});
    equal.Leaves(2);
    equal.values->m_FloatValues[0] = 1.0f;
    equal.Evaluate();
    // The weights add up to 2 here: nothing rescales them.
    ExpectWeights(equal.Weights(), {1, 1});
}

TEST(BlendTreeEvaluationTest, DirectNodesNormaliseOnlyAboveOne)
{
    struct Case
    {
        float a, b;
        bool normalised;
        std::vector<float> weights;
    };
    // The first case expects 2 and not 1: the raw values sum to 2 - 1 = 1, which is not above 1,
    // so nothing is divided, while the negative weight still becomes 0. In the second the sum is
    // 4, so each 2 becomes 0.5. The third keeps its values because normalising is off.
    const Case cases[] = {{2, -1, true, {2, 0}}, {2, 2, true, {0.5f, 0.5f}}, {2, 2, false, {2, 2}}};
    for (const Case& c : cases)
    {
        TreeFixture f;
        BlendTreeNodeConstant* root = f.Inner(kDirect, 3);
        BlendDirectDataConstant* data = NewRecord<BlendDirectDataConstant>(f.blob);
        root->m_BlendDirectData.Set(data);
        uint32_t* ids = NewArray(f.blob, data->m_ChildCount, data->m_ChildBlendEventIDArray, 3);
        ids[0] = kX;
        ids[1] = kY;
        // A child without a parameter gets weight 0. It is checked on its own and then popped, so
        // the cases list just two weights.
        ids[2] = kNoBlendEvent;
        data->m_NormalizedBlendValues = c.normalised;
        f.Leaves(3);
        f.values->m_FloatValues[0] = c.a;
        f.values->m_FloatValues[1] = c.b;
        f.Evaluate();
        std::vector<float> weights = f.Weights();
        EXPECT_EQ(weights[2], 0.0f);
        weights.pop_back();
        ExpectWeights(weights, c.weights);
    }
}

TEST(BlendTreeEvaluationTest, SimpleDirectional)
{
    const Vector2f ring[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    {
        // Input at the origin without a centre child: all equal.
        TreeFixture f;
        f.Positions(f.Inner(kSimpleDirectional2D, 4), {ring[0], ring[1], ring[2], ring[3]});
        f.Leaves(4);
        // No parameter has been set, so the input is the origin.
        f.Evaluate();
        ExpectWeights(f.Weights(), {0.25f, 0.25f, 0.25f, 0.25f});
    }
    {
        // With a centre child it takes everything at the origin, and the
        // rest between two bracketing children inside the ring.
        TreeFixture f;
        f.Positions(f.Inner(kSimpleDirectional2D, 3), {{0, 0}, ring[0], ring[1]});
        f.Leaves(3);
        f.Evaluate();
        ExpectWeights(f.Weights(), {1, 0, 0});
        f.values->m_FloatValues[0] = 0.25f;
        f.values->m_FloatValues[1] = 0.5f;
        ComputeBlendTreeLeaves(*f.tree, f.parameters, *f.leaves, *f.scratch, {});
        // The input (0.25, 0.5) is 0.5 of the child at (0, 1) plus 0.25 of the child at (1, 0).
        // The centre takes what is left, 1 - 0.75 = 0.25.
        ExpectWeights(f.Weights(), {0.25f, 0.5f, 0.25f});
        // Beyond both: the two share 1 and the centre gets 0.
        f.values->m_FloatValues[0] = 3.0f;
        f.values->m_FloatValues[1] = 1.0f;
        ComputeBlendTreeLeaves(*f.tree, f.parameters, *f.leaves, *f.scratch, {});
        // The shares 1 and 3 sum to 4, which is above 1, so they are divided down to 0.25 and
        // 0.75.
        ExpectWeights(f.Weights(), {0, 0.25f, 0.75f});
    }
}

TEST(BlendTreeEvaluationTest, FreeformNodesWeighTheirNearestChildren)
{
    for (uint32_t type : {kFreeformDirectional2D, kFreeformCartesian2D})
    {
        TreeFixture f;
        f.Positions(f.Inner(type, 3), {{0, 0}, {0, 1}, {1, 0}});
        f.Leaves(3);
        // The input (0, 1) lies exactly on the second child, which must take everything under both
        // node types.
        f.values->m_FloatValues[1] = 1.0f;
        f.Evaluate();
        ExpectWeights(f.Weights(), {0, 1, 0});
        float sum = 0.0f;
        f.values->m_FloatValues[0] = 0.3f;
        f.values->m_FloatValues[1] = 0.4f;
        ComputeBlendTreeLeaves(*f.tree, f.parameters, *f.leaves, *f.scratch, {});
        // Away from the children only the sum is checked, so the same expectation serves both node
        // types.
        for (float w : f.Weights())
            sum += w;
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << type;
    }
    // Pair tables that rule every child out: all equal.
    TreeFixture f;
    Blend2dDataConstant* data = f.Positions(f.Inner(kFreeformCartesian2D, 2), {{0, 1}, {1, 0}});
    // The true inverse is 0.5. From either child the offset to the input has dot product 1 with
    // the pair vector, for example (-5, -6) with (1, -1), so a factor of 100 puts the input far
    // past the other child. Both weights drop out, and the equal split stands in for a total of 0.
    for (uint32_t k = 0; k < 4; ++k)
        data->m_ChildPairAvgMagInvArray[k] = 100.0f;
    f.Leaves(2);
    f.values->m_FloatValues[0] = -5.0f;
    f.values->m_FloatValues[1] = -5.0f;
    f.Evaluate();
    ExpectWeights(f.Weights(), {0.5f, 0.5f});
}

TEST(BlendTreeEvaluationTest, ListsDurationsAndMissingParameters)
{
    ChainedBlockAllocator clipBlob;
    ClipMuscleConstant* clips[4] = {};
    for (uint32_t i = 1; i < 4; ++i)
    {
        clips[i] = NewRecord<ClipMuscleConstant>(clipBlob);
        clips[i]->m_StartTime = 0.0f;
        // Clip i lasts i units, so a duration taken from the wrong clip changes the average.
        clips[i]->m_StopTime = float(i);
    }
    clips[3] = nullptr; // a clip without runtime data
    TreeFixture f;
    f.Thresholds(f.Inner(kSimple1D, 3), {0.0f, 1.0f, 2.0f});
    f.Leaves(3, 2.0f);
    // 1.5 lies halfway between the thresholds of the second and third leaves, which are clips 2
    // and 3. The first leaf has weight 0 and does not appear in the list.
    f.values->m_FloatValues[0] = 1.5f;
    f.Evaluate(8, {clips, 4});
    ASSERT_EQ(f.leaves->entries[0].clipIndex, 2);
    // leafIndex counts leaves from 0, including those left out, so clip 2 is leaf 1 although it is
    // the first entry.
    EXPECT_EQ(f.leaves->entries[0].leafIndex, 1);
    // The time scale is the reciprocal of the leaf duration of 2.
    EXPECT_EQ(f.leaves->entries[0].timeScale, 0.5f);
    EXPECT_EQ(f.leaves->entries[1].clipIndex, 3);
    EXPECT_EQ(f.leaves->entries[1].leafIndex, 2);
    EXPECT_EQ(f.leaves->entries[2].clipIndex, -1);
    // 0.5 x |2 x 2| + 0.5 x 0 (missing clip), total weight 1.
    EXPECT_NEAR(f.leaves->averageDuration, 2.0f, 1e-5f);

    // The root parameter missing from the layout: empty list, duration 1.
    f.nodes[0]->m_BlendEventID = 999;
    // The tree points at the same node records, so the changed id takes effect without rebuilding.
    // The list still holds the previous result, so the end mark has to be rewritten at entry 0.
    ComputeBlendTreeLeaves(*f.tree, f.parameters, *f.leaves, *f.scratch, {clips, 4});
    EXPECT_EQ(f.leaves->entries[0].clipIndex, -1);
    EXPECT_EQ(f.leaves->averageDuration, 1.0f);
}

TEST(BlendTreeEvaluationTest, SingleClipTree)
{
    HeapBlobAllocator heap(kMemTest);
    ChainedBlockAllocator clipBlob;
    ClipMuscleConstant* clip = NewRecord<ClipMuscleConstant>(clipBlob);
    clip->m_StartTime = 0.5f;
    clip->m_StopTime = 2.0f;
    // The tree below is made for clip 1, so the table needs an unused entry 0.
    const ClipMuscleConstant* clips[] = {nullptr, clip};
    BlendTreeConstant* tree = MakeSingleClipBlendTree(1, heap);
    ASSERT_NE(tree, nullptr);
    BlendLeafList* leaves = AllocBlendLeafList(1, heap);
    BlendScratch* scratch = AllocBlendScratch(1, heap);
    BlendParameterSource* source = AllocBlendParameterSource(heap);
    ASSERT_NE(source, nullptr);
    // A new source has no values. The single-clip tree must evaluate without reading a parameter.
    EXPECT_EQ(source->values, nullptr);
    ComputeBlendTreeLeaves(*tree, *source, *leaves, *scratch, {clips, 2});
    EXPECT_EQ(leaves->entries[0].clipIndex, 1);
    EXPECT_EQ(leaves->entries[0].weight, 1.0f);
    EXPECT_EQ(leaves->entries[0].timeScale, 1.0f);
    EXPECT_EQ(leaves->entries[0].leafIndex, 0);
    // Stop time minus start time: 2.0 - 0.5 = 1.5. The start is not 0, so using the stop time
    // alone would fail.
    EXPECT_EQ(leaves->averageDuration, 1.5f);
    // No node at all: duration 1.
    BlendTreeConstant empty;
    ComputeBlendTreeLeaves(empty, *source, *leaves, *scratch, {});
    EXPECT_EQ(leaves->entries[0].clipIndex, -1);
    EXPECT_EQ(leaves->averageDuration, 1.0f);
    // A capacity of 0 still yields a list object, which has to be destroyed even though it has no
    // entries.
    BlendLeafList* none = AllocBlendLeafList(0, heap);
    EXPECT_EQ(none->entries, nullptr);
    DestroyBlendLeafList(none, heap);
    DestroyBlendParameterSource(source, heap);
    DestroyBlendScratch(scratch, heap);
    DestroyBlendLeafList(leaves, heap);
    DestroyBlendTreeConstant(tree, heap);
    // Each allocation made from this heap has to be destroyed before this check. The clip comes
    // from clipBlob and does not count.
    EXPECT_EQ(heap.GetLiveCount(), 0u);
}
} // namespace
