#pragma once

#include <cstdint>

#include "Runtime/AnimationData/BlendTreeConstants.h"
#include "Runtime/AnimationData/BlobAllocator.h"
#include "Runtime/AnimationData/ClipMuscleConstant.h"
#include "Runtime/AnimationData/ValueConstants.h"
#include "Runtime/Foundation/Math/Vector2.h"

// Which clips a state's motion plays this frame, and with what weight:
// evaluation of a blend tree against the controller's parameter values.
// Evaluation allocates nothing and logs nothing.

// One weighted clip of a motion; clip index -1 ends a list.
struct BlendLeafEntry
{
    float weight = 0.0f;
    int32_t clipIndex = 0;
    float timeScale = 1.0f;
    bool mirror = false;
    float cycleOffset = 0.0f;
    // The leaf's position among all leaves of the tree, weighted or not.
    int32_t leafIndex = 0;
};

struct BlendLeafList
{
    BlendLeafEntry* entries = nullptr;
    uint32_t capacity = 0;
    float averageDuration = 0.0f;
};

// Per-evaluation buffers, each as long as the largest tree's node count.
struct BlendScratch
{
    float* nodeWeights = nullptr;
    float* childWeights = nullptr;
    Vector2f* vectors = nullptr;
    uint32_t count = 0;
};

// The controller's parameter layout and values.
struct BlendParameterSource
{
    const ValueArrayConstant* layout = nullptr;
    const ValueArray* values = nullptr;
};

// The runtime constants of the controller's clips, by clip index; a null
// entry (missing clip or one without runtime data) has length 0.
struct BlendClipTable
{
    const ClipMuscleConstant* const* clips = nullptr;
    uint32_t count = 0;
};

void ComputeBlendTreeLeaves(const BlendTreeConstant& tree, const BlendParameterSource& parameters,
                            BlendLeafList& leaves, BlendScratch& scratch, const BlendClipTable& clips);
// Child weights of one node of the 1D and 2D kinds.
void ComputeNodeChildWeights(const BlendTreeNodeConstant& node, BlendScratch& scratch, float* childWeights, float x,
                             float y);
void WeightsFromThresholds1d(const Blend1dDataConstant& data, float* weights, float x);
void WeightsSimpleDirectional2d(const Blend2dDataConstant& data, float* weights, float x, float y);
void WeightsPolarGradientBand2d(const Blend2dDataConstant& data, float* weights, Vector2f* vectors, float x, float y);
void WeightsCartesianGradientBand2d(const Blend2dDataConstant& data, float* weights, Vector2f* vectors, float x,
                                    float y);

// A one-leaf tree that plays the clip at index clipIndex; null when the
// allocator refuses. Released with DestroyBlendTreeConstant.
BlendTreeConstant* MakeSingleClipBlendTree(int32_t clipIndex, BlobAllocator& allocator);
void DestroyBlendTreeConstant(BlendTreeConstant* tree, BlobAllocator& allocator);

// Buffers; null when the allocator refuses. Capacity or count 0 gives
// null arrays. Each has a release that does nothing for null.
BlendLeafList* AllocBlendLeafList(uint32_t capacity, BlobAllocator& allocator);
void DestroyBlendLeafList(BlendLeafList* list, BlobAllocator& allocator);
BlendScratch* AllocBlendScratch(uint32_t count, BlobAllocator& allocator);
void DestroyBlendScratch(BlendScratch* scratch, BlobAllocator& allocator);
BlendParameterSource* AllocBlendParameterSource(BlobAllocator& allocator);
void DestroyBlendParameterSource(BlendParameterSource* source, BlobAllocator& allocator);
