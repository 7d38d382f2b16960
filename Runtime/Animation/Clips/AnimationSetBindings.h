#pragma once

#include <cstdint>

#include "Runtime/AnimationData/GenericBinding.h"
#include "Runtime/AnimationEvaluation/ClipValues.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;
class BlobAllocator;
struct ClipMuscleConstant;
struct ValueArrayConstant;

// One clip of an animation set: where each of the set's values comes from
// in the clip's own samples, and how many of them must be evaluated.
struct AnimationSetClip
{
    const AnimationClip* clip = nullptr;
    uint32_t evaluatedValueCount = 0;
    AnimationSetClipRecord record;
};

// The union of what a list of clips animates, laid out as one value array.
struct AnimationSet
{
    uint32_t clipCount = 0;
    AnimationSetClip* clips = nullptr;
    ValueArrayConstant* layout = nullptr;
    // Index of the "GravityWeight" float among the floats, or -1.
    int32_t gravityWeightIndex = -1;
    // Bytes between the entries of a clip's object-reference mapping.
    int32_t objectReferenceStride = -1;
    bool hasRootOrMotion = false;
};

// A new set of clipCount empty clip records.
AnimationSet* CreateAnimationSet(uint32_t clipCount, BlobAllocator& allocator);
void DestroyAnimationSet(AnimationSet* set, BlobAllocator& allocator);

struct TransformBindingKey
{
    uint32_t path = 0;
    uint32_t attribute = 0;
};

// The layout of an animation set and the bindings behind its values, in set
// order; everything comes from one blob allocator.
struct AnimationSetBindings
{
    uint32_t genericBindingsCount = 0;
    GenericBinding* genericBindings = nullptr;
    uint32_t objectReferenceBindingsCount = 0;
    GenericBinding* objectReferenceBindings = nullptr;
    // Transform bindings up to and including the last varying one.
    uint32_t transformBindingsNonConstantCount = 0;
    uint32_t transformBindingsCount = 0;
    TransformBindingKey* transformBindings = nullptr;
    // Values of the transform bindings that are constant over every clip.
    uint32_t constantCurveValueCount = 0;
    float* constantCurveValues = nullptr;
    AnimationSet* animationSet = nullptr;
};

// What the set needs of one clip; a clip without a muscle constant (or a
// missing clip) has null constants.
struct AnimationSetClipSource
{
    const AnimationClip* clip = nullptr;
    const ClipMuscleConstant* muscle = nullptr;
    uint32_t muscleSize = 0;
    const AnimationClipBindingConstant* bindings = nullptr;
};

AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, uint32_t count, BlobAllocator& allocator);
AnimationSetBindings* CreateAnimationSetBindings(const AnimationSetClipSource* sources, uint32_t count,
                                                 BlobAllocator& allocator);
// Resolves each reference (loading what is not in memory; a missing clip
// stays null) and builds the set.
AnimationSetBindings* CreateAnimationSetBindingsFromClipRefs(const PPtr<AnimationClip>* clips, uint32_t count,
                                                             BlobAllocator& allocator);
void DestroyBindingTable(AnimationSetBindings* bindings, BlobAllocator& allocator);

// The value layout of a set: floats, then integers, then one position,
// quaternion or scale value per transform binding, each type numbered from 0.
ValueArrayConstant* BuildAnimationSetValueConstant(BlobAllocator& allocator, const GenericBinding* floats,
                                                   uint32_t floatCount, const GenericBinding* integers,
                                                   uint32_t integerCount, const TransformBindingKey* transforms,
                                                   uint32_t transformCount);
