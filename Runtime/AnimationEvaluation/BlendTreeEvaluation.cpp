/*
 * Turns a blend tree and its parameter values into a flat list of weighted clips.
 * ComputeBlendTreeLeaves walks the nodes once from the root, gets the child weights of each inner
 * node by its blend type, and multiplies them down to the leaves, which also give the average
 * duration. The weights of one node come from thresholds, directions, gradient bands or direct
 * parameters. Working arrays live in a BlendScratch that the caller allocates beforehand, and its
 * count limits both the nodes visited and the children of one node. The functions at the end
 * create and free these blocks through a BlobAllocator.
 */
#include "Runtime/AnimationEvaluation/BlendTreeEvaluation.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/AnimationEvaluation/ValueArrayOperations.h"

namespace
{
// Brings an angle of 0 to pi radians into the range 0 to 1.
constexpr float kInversePi = 0.31830987f;

// Goes from id to layout entry, and from that entry's m_Index to the slot in the float values. On
// false, value is left untouched, so callers must set it beforehand or not use it.
bool ReadParameter(const BlendParameterSource& parameters, uint32_t id, float& value)
{
    const int32_t index = FindValueIndexById(parameters.layout, id);
    if (index < 0 || parameters.values == nullptr)
        return false;
    const uint32_t slot = parameters.layout->m_ValueArray[index].m_Index;
    if (slot >= parameters.values->m_FloatCount)
        return false;
    value = parameters.values->m_FloatValues[slot];
    return true;
}

// A clip that is out of range or null has length 0 and so adds nothing to the average duration.
float ClipLength(const BlendClipTable& clips, uint32_t clipIndex)
{
    if (clipIndex >= clips.count || clips.clips == nullptr || clips.clips[clipIndex] == nullptr)
        return 0.0f;
    return clips.clips[clipIndex]->m_StopTime - clips.clips[clipIndex]->m_StartTime;
}

// The comparison is exact. Callers use it to keep a zero length out of their divisions, so a
// tolerance here would also change which child counts as the centre.
bool IsOrigin(const Vector2f& v)
{
    return v.x == 0.0f && v.y == 0.0f;
}

float Length(const Vector2f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Scales the weights to a sum of 1; all equal when nothing is weighted.
void NormalizeWeights(float* weights, uint32_t count)
{
    // The gradient bands need this because each child's raw weight is found on its own: 0.5 and
    // 0.25 become 2/3 and 1/3.
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        sum += weights[i];
    if (sum <= 0.0f)
    {
        for (uint32_t i = 0; i < count; ++i)
            weights[i] = 1.0f / float(count);
        return;
    }
    const float inverse = 1.0f / sum;
    for (uint32_t i = 0; i < count; ++i)
        weights[i] *= inverse;
}

// The weights of a direct node: each child by its own parameter.
void DirectChildWeights(const BlendTreeNodeConstant& node, const BlendParameterSource& parameters, float* weights)
{
    const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
    float sum = 0.0f;
    for (uint32_t k = 0; k < node.m_ChildCount; ++k)
    {
        weights[k] = 0.0f;
        float value = 0.0f;
        // A child without data, without an event or without a readable parameter keeps weight 0,
        // and the other children are still read.
        if (data == nullptr || k >= data->m_ChildCount || data->m_ChildBlendEventIDArray[k] == kNoBlendEvent ||
            !ReadParameter(parameters, data->m_ChildBlendEventIDArray[k], value))
            continue;
        weights[k] = std::max(value, 0.0f);
        sum += value;
    }
    // A sum of at most 1 stays as it is, so the children of a direct node may weigh less than 1 in
    // total.
    if (data != nullptr && data->m_NormalizedBlendValues && sum > 1.0f)
        for (uint32_t k = 0; k < node.m_ChildCount; ++k)
            weights[k] /= sum;
}

// Reads the parameters the blend type needs, then hands over to ComputeNodeChildWeights. If one of
// them cannot be read, all children weigh 0 and the whole branch below the node drops out.
void InnerNodeChildWeights(const BlendTreeNodeConstant& node, const BlendParameterSource& parameters,
                           BlendScratch& scratch, float* weights)
{
    float x = 0.0f;
    float y = 0.0f;
    bool found = false;
    switch (node.m_BlendType)
    {
    case kSimple1D:
        found = ReadParameter(parameters, node.m_BlendEventID, x);
        break;
    case kSimpleDirectional2D:
    case kFreeformDirectional2D:
    case kFreeformCartesian2D:
        found = ReadParameter(parameters, node.m_BlendEventID, x) && ReadParameter(parameters, node.m_BlendEventYID, y);
        break;
    case kDirect:
        // Direct nodes have a parameter per child instead of an x and y, so they skip the shared
        // path below.
        DirectChildWeights(node, parameters, weights);
        return;
    default:
        break;
    }
    if (found)
        ComputeNodeChildWeights(node, scratch, weights, x, y);
    else
        std::fill(weights, weights + node.m_ChildCount, 0.0f);
}

// The blend data of a node, when it has one for every child.
const Blend1dDataConstant* Data1d(const BlendTreeNodeConstant& node)
{
    const Blend1dDataConstant* data = node.m_Blend1dData.Get();
    // The weight functions loop over the data's own child count, so it must equal the node's or
    // they would write past, or leave unset, part of the weights.
    return data != nullptr && data->m_ChildCount == node.m_ChildCount ? data : nullptr;
}

// Simple directional nodes need positions only; freeform ones the pair
// tables and neighbour lists too.
const Blend2dDataConstant* Data2d(const BlendTreeNodeConstant& node)
{
    const Blend2dDataConstant* data = node.m_Blend2dData.Get();
    const uint32_t n = node.m_ChildCount;
    if (data == nullptr || data->m_ChildCount != n)
        return nullptr;
    if (node.m_BlendType == kSimpleDirectional2D)
        return data;
    // The pair tables are read at n * j + i, which needs n * n entries: 4 children need 16.
    if (data->m_ChildMagnitudeCount != n || data->m_ChildNeighborListCount != n ||
        data->m_ChildPairVectorCount != n * n || data->m_ChildPairAvgMagInvCount != n * n)
        return nullptr;
    return data;
}

// The neighbour j of a child, or -1 when the list names no child.
int32_t Neighbor(const MotionNeighborList& list, uint32_t position, uint32_t childCount)
{
    const uint32_t j = list.m_NeighborArray[position];
    return j < childCount ? int32_t(j) : -1;
}

// How far child i holds its weight against neighbour j: 1 at the child itself, falling to 0 as the
// input reaches j. polar holds, per child, the signed angle to the input and the difference in
// magnitude, as filled by WeightsPolarGradientBand2d.
float PolarPairInfluence(const Blend2dDataConstant& data, const Vector2f* polar, uint32_t i, uint32_t j,
                         bool inputAtOrigin)
{
    const uint32_t n = data.m_ChildCount;
    const uint32_t k = n * j + i;
    float vx = data.m_ChildPairVectorArray[k].x;
    const float vy = data.m_ChildPairVectorArray[k].y;
    const float s = data.m_ChildPairAvgMagInvArray[k];
    float ai = polar[i].x;
    const float di = polar[i].y;
    // A position at the origin has no direction, so the stored pair angle is replaced by the angle
    // from the input to the other child. With the input at the origin, all angles in polar are 0
    // and the pair's own angle stands in for the child's.
    if (IsOrigin(data.m_ChildPositionArray[i]))
        vx = polar[j].x;
    else if (IsOrigin(data.m_ChildPositionArray[j]))
        vx = polar[i].x;
    else if (vx == 0.0f || inputAtOrigin)
        ai = vx;
    // One minus the projection of the input's offset onto the pair vector. With a pair of (0, 1),
    // s = 1 and di = 0.25 this is 1 - 0.25 / 1 = 0.75.
    return 1.0f - (s * di * vy + ai * vx) / (vx * vx + vy * vy);
}
} // namespace

// Linear blend between the two thresholds around x, which must ascend. Thresholds 0, 1, 3 with x =
// 1.5 give the weights 0, 0.75 and 0.25.
void WeightsFromThresholds1d(const Blend1dDataConstant& data, float* weights, float x)
{
    const uint32_t n = data.m_ChildCount;
    if (n == 0)
        return;
    const float* t = data.m_ChildThresholdArray.Get();
    // Clamps to the outer thresholds, so the first or last child takes the full weight beyond
    // them. A NaN fails the comparison and becomes the lowest threshold.
    float v = x > t[0] ? x : t[0];
    if (!(v < t[n - 1]))
        v = t[n - 1];
    for (uint32_t i = 0; i < n; ++i)
    {
        bool active = false;
        float neighbor = 0.0f;
        // Each child looks only at the neighbour on the side of v, and is active when v lies
        // between the two.
        if (v < t[i])
        {
            if (i == 0)
            {
                weights[i] = 1.0f;
                continue;
            }
            neighbor = t[i - 1];
            active = neighbor <= v;
        }
        else
        {
            if (i == n - 1)
            {
                weights[i] = 1.0f;
                continue;
            }
            neighbor = t[i + 1];
            active = v <= neighbor;
        }
        // Equal thresholds would divide 0 by 0, so such a child gets 1 instead.
        if (!active)
            weights[i] = 0.0f;
        else
            weights[i] = t[i] == neighbor ? 1.0f : (v - neighbor) / (t[i] - neighbor);
    }
}

// Blends the nearest child direction on each side of the input, and gives what is left to the
// child at the origin or, without one, to all children evenly.
void WeightsSimpleDirectional2d(const Blend2dDataConstant& data, float* weights, float x, float y)
{
    const uint32_t n = data.m_ChildCount;
    std::fill(weights, weights + n, 0.0f);
    if (n == 0)
        return;
    if (n == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    const Vector2f* p = data.m_ChildPositionArray.Get();
    // An input of zero has no direction to compare with. The first child at the origin takes
    // everything, else all share equally.
    if (x == 0.0f && y == 0.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
            if (IsOrigin(p[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / float(n);
        return;
    }
    int32_t centre = -1;
    int32_t a = -1;
    int32_t b = -1;
    float bestA = -100000.0f;
    float bestB = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (IsOrigin(p[i]))
        {
            // A second child at the origin leaves every weight at 0.
            if (centre != -1)
            {
                std::fill(weights, weights + n, 0.0f);
                return;
            }
            centre = int32_t(i);
            continue;
        }
        // The child's direction is normalised so that dot compares angles alone and a distant
        // child gains no advantage. The input need not be, as its length scales every dot alike.
        const float length = Length(p[i]);
        const float dx = p[i].x / length;
        const float dy = p[i].y / length;
        const float dot = dx * x + dy * y;
        const float cross = dx * y - dy * x;
        // The sign of cross tells the side: a is the best child with the input counterclockwise of
        // it, b the best among the others, including one exactly in line.
        if (cross > 0.0f)
        {
            if (dot > bestA)
            {
                bestA = dot;
                a = int32_t(i);
            }
        }
        else if (dot > bestB)
        {
            bestB = dot;
            b = int32_t(i);
        }
    }
    // Stays 1 when one side has no child. The centre then takes it all, or the children share it
    // evenly.
    float rest = 1.0f;
    if (a != -1 && b != -1)
    {
        const Vector2f pa = p[a];
        const Vector2f pb = p[b];
        // Solves input = wa * pa + wb * pb. For pa = (1, 0), pb = (0, 1) and input (0.25, 0.5), wa
        // is 0.25, wb is 0.5 and rest is 0.25.
        const float det = pa.x * pb.y - pa.y * pb.x;
        float wa = (pb.y * x - pb.x * y) / det;
        float wb = (pa.x * y - pa.y * x) / det;
        rest = 1.0f - wa - wb;
        if (rest >= 0.0f)
        {
            // A rest above 1 means that wa + wb is negative, so the input does not lie between the
            // two directions and neither child is used.
            if (rest > 1.0f)
            {
                wa = wb = 0.0f;
                rest = 1.0f;
            }
            weights[a] = wa;
            weights[b] = wb;
        }
        else
        {
            // The input lies beyond the line through pa and pb, so both are scaled to a sum of 1.
            // In the example above, input (1, 1) gives 0.5 each.
            weights[a] = wa / (wa + wb);
            weights[b] = wb / (wa + wb);
            rest = 0.0f;
        }
    }
    if (centre != -1)
        weights[centre] = rest;
    else
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += rest / float(n);
}

// Gradient bands in polar space: a child's weight is its smallest influence against its
// neighbours, and the results are then normalised. vectors is working space that must hold one
// entry per child.
void WeightsPolarGradientBand2d(const Blend2dDataConstant& data, float* weights, Vector2f* vectors, float x, float y)
{
    const uint32_t n = data.m_ChildCount;
    if (n == 0)
        return;
    const Vector2f* p = data.m_ChildPositionArray.Get();
    const float m = std::sqrt(x * x + y * y);
    const bool inputAtOrigin = x == 0.0f && y == 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        float angle = 0.0f;
        if (!inputAtOrigin && !IsOrigin(p[i]))
        {
            // Rounding can push the cosine just past 1, where acos would return NaN.
            const float cosine = std::clamp((p[i].x * x + p[i].y * y) / (Length(p[i]) * m), -1.0f, 1.0f);
            angle = std::acos(cosine);
            // Negative when the input lies clockwise of the child. PolarPairInfluence needs the
            // sign to tell which way the input has turned.
            if (y * p[i].x - x * p[i].y < 0.0f)
                angle = -angle;
        }
        vectors[i] = Vector2f(angle, m - data.m_ChildMagnitudeArray[i]);
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        // The angle alone caps the weight: 1 when the input points the child's way, 0.5 at a right
        // angle and 0 opposite it.
        float w = 1.0f - std::fabs(vectors[i].x) * kInversePi;
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t q = 0; q < list.m_Count; ++q)
        {
            const int32_t j = Neighbor(list, q, n);
            if (j < 0)
                continue;
            const float h = PolarPairInfluence(data, vectors, i, uint32_t(j), inputAtOrigin);
            // No later neighbour can raise a minimum of 0, so the search ends here.
            if (h <= 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = std::min(w, h);
        }
        weights[i] = w;
    }
    NormalizeWeights(weights, n);
}

// The same minimum over neighbours as in the polar version, but on plain x and y offsets. An input
// exactly on a child makes its offset zero, so that child starts the normalisation with the full
// weight of 1.
void WeightsCartesianGradientBand2d(const Blend2dDataConstant& data, float* weights, Vector2f* vectors, float x,
                                    float y)
{
    const uint32_t n = data.m_ChildCount;
    if (n == 0)
        return;
    const Vector2f* p = data.m_ChildPositionArray.Get();
    for (uint32_t i = 0; i < n; ++i)
        vectors[i] = Vector2f(x - p[i].x, y - p[i].y);
    for (uint32_t i = 0; i < n; ++i)
    {
        float w = 1.0f;
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t q = 0; q < list.m_Count; ++q)
        {
            const int32_t j = Neighbor(list, q, n);
            if (j < 0 || uint32_t(j) == i)
                continue;
            const uint32_t k = n * uint32_t(j) + i;
            const Vector2f pair = data.m_ChildPairVectorArray[k];
            // An offset of (0.5, 0), a pair of (2, 0) and a stored factor of 0.25 give 1 - 0.5 * 2
            // * 0.25 = 0.75. The influence exceeds 1 when the input lies on the side away from the
            // neighbour, and the minimum with 1 caps it.
            const float h = 1.0f - (vectors[i].x * pair.x + vectors[i].y * pair.y) * data.m_ChildPairAvgMagInvArray[k];
            if (h < 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = std::min(w, h);
        }
        weights[i] = w;
    }
    NormalizeWeights(weights, n);
}

// Writes m_ChildCount weights on every path. For the freeform types scratch.vectors must hold as
// many entries, which the caller has to check.
void ComputeNodeChildWeights(const BlendTreeNodeConstant& node, BlendScratch& scratch, float* childWeights, float x,
                             float y)
{
    const Blend1dDataConstant* data1d = node.m_BlendType == kSimple1D ? Data1d(node) : nullptr;
    const Blend2dDataConstant* data2d = node.m_BlendType != kSimple1D ? Data2d(node) : nullptr;
    // Blend data that does not cover every child weighs nothing.
    if (data1d == nullptr && data2d == nullptr)
    {
        std::fill(childWeights, childWeights + node.m_ChildCount, 0.0f);
        return;
    }
    switch (node.m_BlendType)
    {
    case kSimple1D:
        WeightsFromThresholds1d(*data1d, childWeights, x);
        break;
    case kSimpleDirectional2D:
        WeightsSimpleDirectional2d(*data2d, childWeights, x, y);
        break;
    case kFreeformDirectional2D:
        WeightsPolarGradientBand2d(*data2d, childWeights, scratch.vectors, x, y);
        break;
    case kFreeformCartesian2D:
        WeightsCartesianGradientBand2d(*data2d, childWeights, scratch.vectors, x, y);
        break;
    // Direct nodes also end up with zeros here, so their weights have to come from
    // DirectChildWeights.
    default:
        std::fill(childWeights, childWeights + node.m_ChildCount, 0.0f);
        break;
    }
}

// Needs only one forward pass because a node's weight is final before its children are reached.
// Entries past the last weighted leaf keep clipIndex -1, which marks the end of the list.
void ComputeBlendTreeLeaves(const BlendTreeConstant& tree, const BlendParameterSource& parameters,
                            BlendLeafList& leaves, BlendScratch& scratch, const BlendClipTable& clips)
{
    for (uint32_t i = 0; i < leaves.capacity; ++i)
        leaves.entries[i].clipIndex = -1;
    leaves.averageDuration = 0.0f;
    // nodeWeights has scratch.count entries, so nodes beyond that are not visited.
    const uint32_t nodeCount = std::min(tree.m_NodeCount, scratch.count);
    if (nodeCount == 0)
    {
        leaves.averageDuration = 1.0f;
        return;
    }
    // The scratch is reused between calls. Clearing it makes nodes that no parent reaches weigh 0,
    // while the root starts with the full weight.
    std::fill(scratch.nodeWeights, scratch.nodeWeights + nodeCount, 0.0f);
    scratch.nodeWeights[0] = 1.0f;
    int32_t leafIndex = 0;
    uint32_t position = 0;
    float totalWeight = 0.0f;
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        if (tree.m_NodeArray[n].IsNull())
            continue;
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[n];
        if (node.m_ClipID == kInnerNodeClip)
        {
            // Children stand after their node; a child count above the
            // scratch size cannot be weighed.
            if (node.m_ChildCount == 0 || node.m_ChildCount > scratch.count)
                continue;
            InnerNodeChildWeights(node, parameters, scratch, scratch.childWeights);
            for (uint32_t k = 0; k < node.m_ChildCount; ++k)
            {
                const uint32_t child = node.m_ChildIndices[k];
                // An index at or before the parent would write to a node already visited, and one
                // past nodeCount would write outside the walk. Such a child is left out.
                if (child > n && child < nodeCount)
                    scratch.nodeWeights[child] = scratch.childWeights[k] * scratch.nodeWeights[n];
            }
            continue;
        }
        const float weight = scratch.nodeWeights[n];
        // Leaves without weight take no entry, and once the list is full further leaves are
        // dropped.
        if (weight > 0.0f && position < leaves.capacity)
        {
            BlendLeafEntry& entry = leaves.entries[position++];
            entry.weight = weight;
            entry.clipIndex = int32_t(node.m_ClipID);
            // A node duration of 2 plays at half speed, and 0 falls back to 1 to avoid the
            // division.
            entry.timeScale = node.m_Duration == 0.0f ? 1.0f : 1.0f / node.m_Duration;
            entry.mirror = node.m_Mirror;
            entry.cycleOffset = node.m_CycleOffset;
            entry.leafIndex = leafIndex;
            // The absolute value lets a negative m_Duration count by its size: a clip of length 2
            // with -0.5 and weight 1 adds 1.
            leaves.averageDuration += std::fabs(ClipLength(clips, node.m_ClipID) * node.m_Duration) * weight;
            totalWeight += weight;
        }
        // Counts unweighted leaves too, so a leaf keeps its index whichever leaves are active.
        ++leafIndex;
    }
    // Dividing by a total below 1 makes this a true average: one leaf of length 2 at weight 0.5
    // sums to 1, and 1 / 0.5 gives 2 again.
    if (totalWeight == 0.0f)
        leaves.averageDuration = 1.0f;
    else if (totalWeight < 1.0f)
        leaves.averageDuration /= totalWeight;
}

// Builds a tree whose root is itself the leaf, so the clip gets weight 1 without reading a
// parameter. Returns null when an allocation fails, after freeing what it had taken.
// DestroyBlendTreeConstant frees the result.
BlendTreeConstant* MakeSingleClipBlendTree(int32_t clipIndex, BlobAllocator& allocator)
{
    void* treeBlock = allocator.Allocate(sizeof(BlendTreeConstant), alignof(BlendTreeConstant));
    if (treeBlock == nullptr)
        return nullptr;
    BlendTreeConstant* tree = new (treeBlock) BlendTreeConstant();
    void* nodeBlock = allocator.Allocate(sizeof(BlendTreeNodeConstant), alignof(BlendTreeNodeConstant));
    OffsetPtrArray<OffsetPtr<BlendTreeNodeConstant>> nodes(tree->m_NodeCount, tree->m_NodeArray);
    if (nodeBlock == nullptr || !nodes.Allocate(1, allocator))
    {
        // The node is not yet linked into the tree at this point, so it has to be freed
        // separately.
        if (nodeBlock != nullptr)
            allocator.Deallocate(nodeBlock);
        allocator.Deallocate(tree);
        return nullptr;
    }
    BlendTreeNodeConstant* node = new (nodeBlock) BlendTreeNodeConstant();
    node->m_BlendType = kSimple1D;
    node->m_ClipID = uint32_t(clipIndex);
    node->m_Duration = 1.0f;
    nodes[0].Set(node);
    return tree;
}

// Frees the nodes before the array that leads to them, and the tree last. Data that a node points
// to is not freed here; trees from MakeSingleClipBlendTree have none.
void DestroyBlendTreeConstant(BlendTreeConstant* tree, BlobAllocator& allocator)
{
    if (tree == nullptr)
        return;
    for (uint32_t i = 0; i < tree->m_NodeCount; ++i)
        if (BlendTreeNodeConstant* node = tree->m_NodeArray[i].Get())
            allocator.Deallocate(node);
    if (!tree->m_NodeArray.IsNull())
        allocator.Deallocate(tree->m_NodeArray.Get());
    allocator.Deallocate(tree);
}

// A capacity of 0 still gives a list, without entries, so null means that an allocation failed.
BlendLeafList* AllocBlendLeafList(uint32_t capacity, BlobAllocator& allocator)
{
    void* block = allocator.Allocate(sizeof(BlendLeafList), alignof(BlendLeafList));
    if (block == nullptr)
        return nullptr;
    BlendLeafList* list = new (block) BlendLeafList();
    if (capacity == 0)
        return list;
    void* entries = allocator.Allocate(sizeof(BlendLeafEntry) * capacity, alignof(BlendLeafEntry));
    if (entries == nullptr)
    {
        allocator.Deallocate(list);
        return nullptr;
    }
    list->entries = static_cast<BlendLeafEntry*>(entries);
    for (uint32_t i = 0; i < capacity; ++i)
        new (&list->entries[i]) BlendLeafEntry();
    // Set only once the entries are constructed, as ComputeBlendTreeLeaves writes to as many
    // entries as it says.
    list->capacity = capacity;
    return list;
}

void DestroyBlendLeafList(BlendLeafList* list, BlobAllocator& allocator)
{
    if (list == nullptr)
        return;
    if (list->entries != nullptr)
        allocator.Deallocate(list->entries);
    allocator.Deallocate(list);
}

// count must cover the tree's nodes as well as the largest child count. The arrays start
// uninitialised, and evaluation writes them before reading.
BlendScratch* AllocBlendScratch(uint32_t count, BlobAllocator& allocator)
{
    void* block = allocator.Allocate(sizeof(BlendScratch), alignof(BlendScratch));
    if (block == nullptr)
        return nullptr;
    BlendScratch* scratch = new (block) BlendScratch();
    if (count == 0)
        return scratch;
    scratch->nodeWeights = static_cast<float*>(allocator.Allocate(sizeof(float) * count, alignof(float)));
    scratch->childWeights = static_cast<float*>(allocator.Allocate(sizeof(float) * count, alignof(float)));
    scratch->vectors = static_cast<Vector2f*>(allocator.Allocate(sizeof(Vector2f) * count, alignof(Vector2f)));
    if (scratch->nodeWeights == nullptr || scratch->childWeights == nullptr || scratch->vectors == nullptr)
    {
        // All three pointers are assigned by now, each valid or null, so the destroy function can
        // free a partial set.
        DestroyBlendScratch(scratch, allocator);
        return nullptr;
    }
    scratch->count = count;
    return scratch;
}

void DestroyBlendScratch(BlendScratch* scratch, BlobAllocator& allocator)
{
    if (scratch == nullptr)
        return;
    if (scratch->nodeWeights != nullptr)
        allocator.Deallocate(scratch->nodeWeights);
    if (scratch->childWeights != nullptr)
        allocator.Deallocate(scratch->childWeights);
    if (scratch->vectors != nullptr)
        allocator.Deallocate(scratch->vectors);
    allocator.Deallocate(scratch);
}

BlendParameterSource* AllocBlendParameterSource(BlobAllocator& allocator)
{
    void* block = allocator.Allocate(sizeof(BlendParameterSource), alignof(BlendParameterSource));
    return block != nullptr ? new (block) BlendParameterSource() : nullptr;
}

// Frees only the source itself; the layout and values it points to stay with their owner.
void DestroyBlendParameterSource(BlendParameterSource* source, BlobAllocator& allocator)
{
    if (source != nullptr)
        allocator.Deallocate(source);
}
