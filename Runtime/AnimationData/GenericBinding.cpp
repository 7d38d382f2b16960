/*
 * Compares, hashes and orders the bindings of animation clips, and counts a clip's curves for a
 * text report. Equality, hash and order share one rule: a quaternion and an Euler rotation count
 * as the same attribute, so a change to that rule has to reach all three. ComputeClipStats fills
 * one ClipStats per clip, Add sums them, and FormatClipStatsText prints the sum.
 */
#include "Runtime/AnimationData/GenericBinding.h"

#include "Runtime/AnimationData/AnimationCurves.h"
#include "Runtime/AnimationData/ClipMuscleConstant.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
bool IsRotation(uint32_t attribute)
{
    return attribute == kBindTransformRotation || attribute == kBindTransformEuler;
}

// Euler angles count as the rotation they drive.
uint32_t AttributeKey(uint32_t attribute)
{
    return attribute == kBindTransformEuler ? uint32_t(kBindTransformRotation) : attribute;
}

bool IsTransform(const GenericBinding& binding)
{
    return binding.typeID == kTransformPersistentTypeId;
}

// Percentage of total, for example 12.5 for 1 of 8. A total of 0 gives 0 and avoids the division;
// so does one too large for a signed 32-bit integer.
float Share(uint32_t count, uint32_t total)
{
    if (int32_t(total) <= 0)
        return 0.0f;
    return static_cast<float>(double(float(count)) / double(float(total)) * 100.0);
}
} // namespace

int32_t GenericBinding::ResolveStoredClassID(int32_t classID)
{
    // A class that is not recognised keeps its stored number, so its binding stays distinct from
    // one with no class.
    const TypeDescriptor* type = ResolveCurveTargetType(classID);
    if (type != nullptr)
        return type->persistentId;
    return classID == -1 ? -1 : classID;
}

bool GenericBindingEquals(const GenericBinding& a, const GenericBinding& b)
{
    if (a.path != b.path || a.typeID != b.typeID || !(a.script == b.script) || a.isPPtrCurve != b.isPPtrCurve)
        return false;
    const bool bothRotations = IsRotation(a.attribute) && IsRotation(b.attribute);
    if (a.attribute != b.attribute && !bothRotations)
        return false;
    // For two rotations customType is ignored, because the quaternion and Euler forms may differ
    // there and still drive the same thing.
    return bothRotations || a.customType == b.customType;
}

uint32_t GenericBindingHash(const GenericBinding& binding)
{
    // Equal bindings must hash alike, so attribute 4 is hashed as 2: both give 2 * 65537 = 131074
    // before the path is mixed in. Type, script and custom type are left out, and
    // GenericBindingEquals tells such collisions apart.
    return binding.path ^ (AttributeKey(binding.attribute) * 65537u);
}

bool GenericBindingLess(const GenericBinding& a, const GenericBinding& b)
{
    const bool aTransform = IsTransform(a);
    const bool bTransform = IsTransform(b);
    if (aTransform && bTransform)
    {
        // Gives positions, then rotations of both kinds mixed by path, then scales. Two transform
        // bindings with the same key and path are equivalent, whatever their other fields hold.
        if (AttributeKey(a.attribute) != AttributeKey(b.attribute))
            return AttributeKey(a.attribute) < AttributeKey(b.attribute);
        return a.path < b.path;
    }
    if (aTransform != bTransform)
        return aTransform;
    // Each field is consulted only when all earlier ones tie, which keeps the order consistent for
    // sorting.
    if (a.typeID != b.typeID)
        return a.typeID < b.typeID;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script.GetInstanceID() != b.script.GetInstanceID())
        return a.script.GetInstanceID() < b.script.GetInstanceID();
    return AttributeKey(a.attribute) < AttributeKey(b.attribute);
}

void ClipStats::Add(const ClipStats& other)
{
    size += other.size;
    position += other.position;
    quaternion += other.quaternion;
    euler += other.euler;
    scale += other.scale;
    muscle += other.muscle;
    generic += other.generic;
    pptr += other.pptr;
    totalCurves += other.totalCurves;
    constantCurves += other.constantCurves;
    denseCurves += other.denseCurves;
    streamCurves += other.streamCurves;
}

ClipStats ComputeClipStats(const ClipMuscleConstant* constant, uint32_t constantSize,
                           const AnimationClipBindingConstant& bindings)
{
    ClipStats stats;
    stats.size = constantSize;
    // The size is already set here; only the counts stay 0.
    if (constant == nullptr || constantSize == 0)
        return stats;
    for (const GenericBinding& binding : bindings.genericBindings)
    {
        // One binding adds 1 to its kind but one curve per component to the total: a position, a
        // quaternion and a generic binding make 3 + 4 + 1 = 8. A transform attribute outside the
        // four cases adds nothing.
        if (IsTransform(binding))
        {
            switch (binding.attribute)
            {
            case kBindTransformPosition:
                stats.position++, stats.totalCurves += 3;
                break;
            case kBindTransformRotation:
                stats.quaternion++, stats.totalCurves += 4;
                break;
            case kBindTransformScale:
                stats.scale++, stats.totalCurves += 3;
                break;
            case kBindTransformEuler:
                stats.euler++, stats.totalCurves += 3;
                break;
            default:
                break;
            }
            continue;
        }
        // Tested first, so an object reference curve on the Animator counts as pptr and not as a
        // muscle.
        if (binding.isPPtrCurve)
            stats.pptr++;
        else if (binding.typeID == kAnimatorPersistentTypeId && binding.customType == kMuscleCustomType)
            stats.muscle++;
        else
            stats.generic++;
        stats.totalCurves++;
    }
    // These counts come from the clip's own data, not from the bindings, so nothing here forces
    // their sum to equal totalCurves.
    if (const Clip* clip = constant->m_Clip.Get())
    {
        stats.constantCurves = clip->m_ConstantClip.m_DataCount;
        stats.denseCurves = clip->m_DenseClip.m_CurveCount;
        stats.streamCurves = clip->m_StreamedClip.curveCount;
    }
    return stats;
}

String FormatClipStatsText(int clipCount, const ClipStats& stats)
{
    String text(kMemAnimation);
    text.Append(FormatString("Clip Count: %d\n", clipCount));
    // The counts are unsigned, so they are cast to match %d.
    text.Append(FormatString("Curves Pos: %d Quat: %d Euler: %d Scale: %d Muscles: %d Generic: %d PPtr: %d\n",
                             int(stats.position), int(stats.quaternion), int(stats.euler), int(stats.scale),
                             int(stats.muscle), int(stats.generic), int(stats.pptr)));
    text.Append(FormatString("Curves Count: %d Constant: %d (%.1f%%) Dense: %d (%.1f%%) Stream: %d (%.1f%%)\n",
                             int(stats.totalCurves), int(stats.constantCurves),
                             double(Share(stats.constantCurves, stats.totalCurves)), int(stats.denseCurves),
                             double(Share(stats.denseCurves, stats.totalCurves)), int(stats.streamCurves),
                             double(Share(stats.streamCurves, stats.totalCurves))));
    return text;
}
