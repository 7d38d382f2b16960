/*
 * Creates, copies, resets and mixes the per-node results of an animation evaluation: values with
 * their written flags, root motion and human poses. Motions are mixed in two ways.
 * BlendMotionOutput moves one motion toward another, while a weighted sum takes
 * ClearMotionOutputForSum, then AccumulateMotionOutput per source, then FinishMotionOutputSum with
 * the total weight. Both ways choose the fields to touch through PartsOf, so one sum needs the
 * same flags and mask in every step. The functions at the end convert between velocities and
 * per-step movement using the delta time held in the motion, which must be set beforehand.
 */
#include "Runtime/AnimationEvaluation/AnimationNodeState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/HumanPoseOps.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

const xform kIdentity{};

// The T() form runs the member initializers, so pointers and flags declared with defaults start
// out null and false. The memory goes back through Deallocate alone, without a destructor call, so
// T should not own anything that needs one.
template <class T> T* NewRecord(BlobAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), alignof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}

float4 Lerp(const float4& a, const float4& b, float t)
{
    return a + (b - a) * t;
}

// The fourth lane is set to 0 instead of being interpolated, since positions and scales do not use
// it.
float3 Lerp3(const float3& a, const float3& b, float t)
{
    return float3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

// The parts of a motion each operation visits.
struct MotionParts
{
    bool root;
    bool target;
    bool leftFoot;
    bool rightFoot;
    bool body;
};

// Decides which fields an operation may touch. Root fields are taken for plain root motion, or for
// a humanoid whose mask has bit 0, while the target needs both the humanoid flag and that bit.
// With rootMotion false, humanoid true and only bit 0 considered, root, target and body are on,
// and the feet depend on their own mask tests. With rootMotion true and humanoid false, only root
// is on.
MotionParts PartsOf(bool rootMotion, bool humanoid, const HumanPoseMask& mask)
{
    MotionParts parts;
    parts.root = rootMotion || (humanoid && mask.Test(0));
    parts.target = humanoid && mask.Test(0);
    parts.leftFoot = humanoid && MaskHasLeftFootGoal(mask);
    parts.rightFoot = humanoid && MaskHasRightFootGoal(mask);
    parts.body = humanoid;
    return parts;
}

// Lets callers loop over the four root transforms; i must be 0 to 3. It takes a non-const motion,
// so callers cast const away from a source that they only read.
xform* RootTransforms(MotionOutput& m, int i)
{
    xform* transforms[4] = {&m.m_RootX, &m.m_MotionX, &m.m_MotionStartX, &m.m_MotionStopX};
    return transforms[i];
}

// Adds a weighted transform to a running sum. A quaternion and its negation are the same rotation,
// so the source is flipped when it points away from the sum; otherwise the two could cancel out.
// The sum is not unit length until FinishX runs, and scale is left alone.
void AccumulateX(xform& sum, const xform& source, float weight)
{
    sum.t = float3{sum.t.x + source.t.x * weight, sum.t.y + source.t.y * weight, sum.t.z + source.t.z * weight, 0.0f};
    float4 q = source.q * weight;
    if (Dot4(q, sum.q) < 0.0f)
        q = -q;
    sum.q = sum.q + q;
}

// Adding rest to w is the same as accumulating the identity rotation with that weight. The
// position needs no such step, because the identity would add zero: a single source at x = 4 with
// weight 0.25 stays at 1.
void FinishX(xform& x, float rest)
{
    x.q.w += rest;
    x.q = NormalizeFast(x.q);
}

// Interpolates the rotation linearly and normalizes it, after flipping the source to the nearer of
// its two signs so that the blend takes the shorter way round.
void BlendX(xform& destination, const xform& source, float weight)
{
    destination.t = Lerp3(destination.t, source.t, weight);
    destination.s = Lerp3(destination.s, source.s, weight);
    float4 q = source.q;
    if (Dot4(q, destination.q) < 0.0f)
        q = -q;
    destination.q = NormalizeFast(Lerp(destination.q, q, weight));
}

// The rotation starts at all zeros, not at identity, because an identity start would pull every
// sum toward no rotation. Scale starts at 1 since AccumulateX never adds to it.
void ClearXForSum(xform& x)
{
    x.t = float3{};
    x.q = float4{0.0f, 0.0f, 0.0f, 0.0f};
    x.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
}
} // namespace

// Counts the layout's values by type, then carves the flags for all five kinds out of one block,
// in the order position, quaternion, scale, float, integer. A layout with 2 positions and 1 float
// takes 3 bytes: positions at offset 0, the float at offset 2, and null for the other kinds. A
// null or empty layout gives a header without a block.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, BlobAllocator& allocator)
{
    uint32_t counts[5] = {};
    const uint32_t elements = constant != nullptr && !constant->m_ValueArray.IsNull() ? constant->m_Count : 0;
    for (uint32_t i = 0; i < elements; ++i)
        switch (constant->m_ValueArray.Get()[i].m_Type)
        {
        case kPositionValueType:
            counts[0]++;
            break;
        case kQuaternionValueType:
            counts[1]++;
            break;
        case kScaleValueType:
            counts[2]++;
            break;
        case kFloatValueType:
            counts[3]++;
            break;
        case kIntValueType:
            counts[4]++;
            break;
        // Bools, triggers and the remaining type codes get no flag.
        default:
            break;
        }
    ValueArrayMask* mask = NewRecord<ValueArrayMask>(allocator);
    if (mask == nullptr)
        return nullptr;
    const size_t total = size_t(counts[0]) + counts[1] + counts[2] + counts[3] + counts[4];
    bool* flags = nullptr;
    if (total != 0)
    {
        flags = static_cast<bool*>(allocator.Allocate(total, 1));
        if (flags == nullptr)
        {
            allocator.Deallocate(mask);
            return nullptr;
        }
        std::memset(flags, 0, total);
    }
    uint32_t* countFields[5] = {&mask->m_PositionCount, &mask->m_QuaternionCount, &mask->m_ScaleCount,
                                &mask->m_FloatCount, &mask->m_IntCount};
    OffsetPtr<bool>* arrays[5] = {&mask->m_PositionValues, &mask->m_QuaternionValues, &mask->m_ScaleValues,
                                  &mask->m_FloatValues, &mask->m_IntValues};
    size_t offset = 0;
    for (int k = 0; k < 5; ++k)
    {
        *countFields[k] = counts[k];
        arrays[k]->Set(counts[k] != 0 ? flags + offset : nullptr);
        offset += counts[k];
    }
    // The block stays reachable through the first pointer even when the first kinds are empty.
    if (flags != nullptr && mask->m_PositionValues.IsNull())
        mask->m_PositionValues.Set(flags);
    return mask;
}

// The position pointer doubles as the address of the whole block, so the other four pointers must
// not be freed. With only 3 floats it still points at the block while m_PositionCount is 0, so
// readers have to go by the count and not by a null test.
void DestroyValueArrayMask(ValueArrayMask* mask, BlobAllocator& allocator)
{
    if (mask == nullptr)
        return;
    if (!mask->m_PositionValues.IsNull())
        allocator.Deallocate(mask->m_PositionValues.Get());
    allocator.Deallocate(mask);
}

void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    auto copy = [](uint32_t toCount, const OffsetPtr<bool>& to, uint32_t fromCount, const OffsetPtr<bool>& from)
    {
        // Flags past the shorter count keep their value: copying 3 flags into 5 leaves the last
        // two as they were.
        const uint32_t n = std::min(toCount, fromCount);
        if (n != 0 && !to.IsNull() && !from.IsNull())
            std::memcpy(to.Get(), from.Get(), n);
    };
    copy(destination.m_PositionCount, destination.m_PositionValues, source.m_PositionCount, source.m_PositionValues);
    copy(destination.m_QuaternionCount, destination.m_QuaternionValues, source.m_QuaternionCount,
         source.m_QuaternionValues);
    copy(destination.m_ScaleCount, destination.m_ScaleValues, source.m_ScaleCount, source.m_ScaleValues);
    copy(destination.m_FloatCount, destination.m_FloatValues, source.m_FloatCount, source.m_FloatValues);
    copy(destination.m_IntCount, destination.m_IntValues, source.m_IntCount, source.m_IntValues);
}

AnimationNodeState* CreateAnimationNodeState(const ValueArrayConstant* layout, bool rootMotion, bool humanoid,
                                             bool noSecondPose, BlobAllocator& allocator)
{
    AnimationNodeState* state = NewRecord<AnimationNodeState>(allocator);
    if (state == nullptr)
        return nullptr;
    state->m_Values = CreateValueArray(layout, allocator);
    state->m_Mask = CreateValueArrayMask(layout, allocator);
    bool ok = state->m_Values != nullptr && state->m_Mask != nullptr;
    if (ok && (rootMotion || humanoid))
    {
        state->m_MotionOutput = NewRecord<MotionOutput>(allocator);
        ok = state->m_MotionOutput != nullptr;
        if (ok)
            ResetMotionOutput(*state->m_MotionOutput);
    }
    if (ok && humanoid)
    {
        state->m_HumanPose = NewRecord<HumanPose>(allocator);
        ok = state->m_HumanPose != nullptr;
        if (ok)
            InitHumanPose(*state->m_HumanPose);
        if (ok && !noSecondPose)
        {
            state->m_SecondHumanPose = NewRecord<HumanPose>(allocator);
            ok = state->m_SecondHumanPose != nullptr;
            if (ok)
                InitHumanPose(*state->m_SecondHumanPose);
        }
    }
    // Parts not reached yet are still null from the record's initializers, so the ordinary destroy
    // function can clean up after a failure at any step.
    if (!ok)
    {
        DestroyAnimationNodeState(state, allocator);
        return nullptr;
    }
    return state;
}

void DestroyAnimationNodeState(AnimationNodeState* state, BlobAllocator& allocator)
{
    if (state == nullptr)
        return;
    DestroyValueArray(state->m_Values, allocator);
    DestroyValueArrayMask(state->m_Mask, allocator);
    if (state->m_MotionOutput != nullptr)
        allocator.Deallocate(state->m_MotionOutput);
    if (state->m_HumanPose != nullptr)
        allocator.Deallocate(state->m_HumanPose);
    if (state->m_SecondHumanPose != nullptr)
        allocator.Deallocate(state->m_SecondHumanPose);
    allocator.Deallocate(state);
}

// Values and mask are not touched. A state without a motion output was created without poses too,
// so there is nothing for the early return to miss.
void ResetAnimationNodeState(AnimationNodeState& state, bool humanoid)
{
    if (state.m_MotionOutput == nullptr)
        return;
    ResetMotionOutput(*state.m_MotionOutput);
    if (humanoid)
    {
        if (state.m_HumanPose != nullptr)
            ResetHumanPose(*state.m_HumanPose);
        if (state.m_SecondHumanPose != nullptr)
            ResetHumanPose(*state.m_SecondHumanPose);
    }
    state.m_HasRootMotion = false;
    state.m_HasHumanPose = false;
}

// Copies only the parts that both states have. The m_HasRootMotion and m_HasHumanPose flags of the
// destination stay as they are.
void CopyAnimationNodeState(const AnimationNodeState& source, AnimationNodeState& destination, bool rootMotion,
                            bool humanoid, const HumanPoseMask& mask)
{
    if (source.m_Values != nullptr && destination.m_Values != nullptr)
        CopyValueArray(*source.m_Values, *destination.m_Values);
    // The argument order changes here: CopyValueArray takes the source first, while the mask,
    // motion and pose copies take the destination first.
    if (source.m_Mask != nullptr && destination.m_Mask != nullptr)
        CopyValueArrayMask(*destination.m_Mask, *source.m_Mask);
    if (source.m_MotionOutput != nullptr && destination.m_MotionOutput != nullptr)
        CopyMotionOutput(*destination.m_MotionOutput, *source.m_MotionOutput, rootMotion, humanoid, mask);
    if (humanoid)
    {
        if (source.m_HumanPose != nullptr && destination.m_HumanPose != nullptr)
            CopyHumanPoseMasked(*destination.m_HumanPose, *source.m_HumanPose, mask);
        if (source.m_SecondHumanPose != nullptr && destination.m_SecondHumanPose != nullptr)
            CopyHumanPoseMasked(*destination.m_SecondHumanPose, *source.m_SecondHumanPose, mask);
    }
}

// This also returns the delta time to 0, unlike ClearMotionOutputForSum, so it has to be set again
// before any velocity conversion.
void ResetMotionOutput(MotionOutput& motion)
{
    motion = MotionOutput();
}

void ClearMotionOutputForSum(MotionOutput& motion)
{
    motion.m_Velocity = float4{};
    motion.m_AngularVelocity = float4{};
    for (xform* x : {&motion.m_RootX, &motion.m_MotionX, &motion.m_MotionStartX, &motion.m_MotionStopX,
                     &motion.m_LeftFootX, &motion.m_RightFootX, &motion.m_TargetX})
        ClearXForSum(*x);
    motion.m_LeftFootSpeed = motion.m_LeftFootAngularSpeed = 0.0f;
    motion.m_RightFootSpeed = motion.m_RightFootAngularSpeed = 0.0f;
    motion.m_GravityWeight = motion.m_BodyHorizontalWeight = 0.0f;
}

// Fields outside the selected parts keep the destination's values, and the delta time is not
// copied in any case.
void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool rootMotion, bool humanoid,
                      const HumanPoseMask& mask)
{
    if (!rootMotion && !humanoid)
        return;
    const MotionParts parts = PartsOf(rootMotion, humanoid, mask);
    if (parts.root)
    {
        destination.m_Velocity = source.m_Velocity;
        destination.m_AngularVelocity = source.m_AngularVelocity;
        destination.m_GravityWeight = source.m_GravityWeight;
        for (int i = 0; i < 4; ++i)
            *RootTransforms(destination, i) = *RootTransforms(const_cast<MotionOutput&>(source), i);
    }
    if (parts.target)
        destination.m_TargetX = source.m_TargetX;
    if (parts.leftFoot)
    {
        destination.m_LeftFootX = source.m_LeftFootX;
        destination.m_LeftFootSpeed = source.m_LeftFootSpeed;
        destination.m_LeftFootAngularSpeed = source.m_LeftFootAngularSpeed;
    }
    if (parts.rightFoot)
    {
        destination.m_RightFootX = source.m_RightFootX;
        destination.m_RightFootSpeed = source.m_RightFootSpeed;
        destination.m_RightFootAngularSpeed = source.m_RightFootAngularSpeed;
    }
    if (parts.body)
        destination.m_BodyHorizontalWeight = source.m_BodyHorizontalWeight;
}

// Adds one source to a sum prepared by ClearMotionOutputForSum. Most fields are scaled by weight,
// but foot speeds take the maximum regardless of it: a source with speed 3 and weight 0.1 raises a
// sum of 1 to 3.
void AccumulateMotionOutput(MotionOutput& sum, const MotionOutput& source, float weight, bool rootMotion, bool humanoid,
                            const HumanPoseMask& mask)
{
    const MotionParts parts = PartsOf(rootMotion, humanoid, mask);
    if (parts.root)
    {
        sum.m_Velocity = sum.m_Velocity + source.m_Velocity * weight;
        sum.m_AngularVelocity = sum.m_AngularVelocity + source.m_AngularVelocity * weight;
        sum.m_GravityWeight += source.m_GravityWeight * weight;
        for (int i = 0; i < 4; ++i)
            AccumulateX(*RootTransforms(sum, i), *RootTransforms(const_cast<MotionOutput&>(source), i), weight);
    }
    if (parts.target)
        AccumulateX(sum.m_TargetX, source.m_TargetX, weight);
    if (parts.leftFoot)
    {
        AccumulateX(sum.m_LeftFootX, source.m_LeftFootX, weight);
        sum.m_LeftFootSpeed = std::max(sum.m_LeftFootSpeed, source.m_LeftFootSpeed);
        sum.m_LeftFootAngularSpeed = std::max(sum.m_LeftFootAngularSpeed, source.m_LeftFootAngularSpeed);
    }
    if (parts.rightFoot)
    {
        AccumulateX(sum.m_RightFootX, source.m_RightFootX, weight);
        sum.m_RightFootSpeed = std::max(sum.m_RightFootSpeed, source.m_RightFootSpeed);
        sum.m_RightFootAngularSpeed = std::max(sum.m_RightFootAngularSpeed, source.m_RightFootAngularSpeed);
    }
    if (parts.body)
        sum.m_BodyHorizontalWeight += source.m_BodyHorizontalWeight * weight;
}

// Gravity and body weights become true averages: 1 and 0, each with weight 0.25, sum to 0.25 and
// divide by 0.5 to give 0.5. Velocities and positions are not divided, so missing weight counts as
// no movement. A total of 0 skips the divisions and leaves rest at 1, which turns the zero
// rotations into identity.
void FinishMotionOutputSum(MotionOutput& sum, bool rootMotion, bool humanoid, const HumanPoseMask& mask,
                           float totalWeight)
{
    const MotionParts parts = PartsOf(rootMotion, humanoid, mask);
    const float rest = std::clamp(1.0f - totalWeight, 0.0f, 1.0f);
    if (parts.root)
    {
        if (totalWeight > 0.0f)
            sum.m_GravityWeight /= totalWeight;
        for (int i = 0; i < 4; ++i)
            FinishX(*RootTransforms(sum, i), rest);
    }
    if (parts.target)
        FinishX(sum.m_TargetX, rest);
    if (parts.leftFoot)
        FinishX(sum.m_LeftFootX, rest);
    if (parts.rightFoot)
        FinishX(sum.m_RightFootX, rest);
    if (parts.body && totalWeight > 0.0f)
        sum.m_BodyHorizontalWeight /= totalWeight;
}

void BlendMotionOutput(MotionOutput& destination, const MotionOutput& source, float weight, bool rootMotion,
                       bool humanoid, const HumanPoseMask& mask)
{
    // A full weight replaces the destination outright. This matters for the foot speeds, which the
    // path below can only raise, never lower.
    if (weight >= 1.0f)
    {
        CopyMotionOutput(destination, source, rootMotion, humanoid, mask);
        return;
    }
    const MotionParts parts = PartsOf(rootMotion, humanoid, mask);
    auto lerp = [weight](float a, float b) { return a + (b - a) * weight; };
    if (parts.root)
    {
        destination.m_Velocity = Lerp(destination.m_Velocity, source.m_Velocity, weight);
        destination.m_AngularVelocity = Lerp(destination.m_AngularVelocity, source.m_AngularVelocity, weight);
        destination.m_GravityWeight = lerp(destination.m_GravityWeight, source.m_GravityWeight);
        for (int i = 0; i < 4; ++i)
            BlendX(*RootTransforms(destination, i), *RootTransforms(const_cast<MotionOutput&>(source), i), weight);
    }
    if (parts.target)
        BlendX(destination.m_TargetX, source.m_TargetX, weight);
    if (parts.leftFoot)
    {
        BlendX(destination.m_LeftFootX, source.m_LeftFootX, weight);
        destination.m_LeftFootSpeed = std::max(destination.m_LeftFootSpeed, source.m_LeftFootSpeed);
        destination.m_LeftFootAngularSpeed =
            std::max(destination.m_LeftFootAngularSpeed, source.m_LeftFootAngularSpeed);
    }
    if (parts.rightFoot)
    {
        BlendX(destination.m_RightFootX, source.m_RightFootX, weight);
        destination.m_RightFootSpeed = std::max(destination.m_RightFootSpeed, source.m_RightFootSpeed);
        destination.m_RightFootAngularSpeed =
            std::max(destination.m_RightFootAngularSpeed, source.m_RightFootAngularSpeed);
    }
    if (parts.body)
        destination.m_BodyHorizontalWeight = lerp(destination.m_BodyHorizontalWeight, source.m_BodyHorizontalWeight);
}

// Turns a rotation made over deltaTime into axis times radians per second. For 90 degrees about y
// in 0.5 seconds, q.y and s are 0.7071, the half angle is 0.7854 and k is about 4.443, so the y
// result is about 3.1416.
float4 AngularVelocityFromRotation(const float4& rotation, float deltaTime)
{
    const float4 q = NormalizeFast(rotation);
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // Without elapsed time there is no rate, and without a vector part there is no axis; both
    // would divide by zero below.
    if (deltaTime == 0.0f || s == 0.0f)
        return float4{};
    // Rounding can push s * s slightly above 1, and the max keeps the square root from returning
    // NaN.
    const float c = std::sqrt(std::max(0.0f, 1.0f - s * s));
    const float halfAngle = ArctangentFast(s, c);
    const float k = 2.0f * halfAngle / s / deltaTime;
    return float4{q.x * k, q.y * k, q.z * k, 0.0f};
}

// Divides by the motion's own delta time; when that is 0, both velocities become zero.
void VelocityFromMotionDelta(MotionOutput& motion, const xform& delta)
{
    const float dt = motion.m_DeltaTime;
    motion.m_Velocity = dt != 0.0f ? float4{delta.t.x / dt, delta.t.y / dt, delta.t.z / dt, 0.0f} : float4{};
    motion.m_AngularVelocity = AngularVelocityFromRotation(delta.q, dt);
}

float4 DeltaPositionFromVelocity(const MotionOutput& motion)
{
    return motion.m_Velocity * motion.m_DeltaTime;
}

void VelocityFromDeltaPosition(MotionOutput& motion, const float4& deltaPosition)
{
    const float dt = motion.m_DeltaTime;
    motion.m_Velocity = dt != 0.0f ? deltaPosition * (1.0f / dt) : float4{};
}

float4 RotationFromAngularVelocity(const MotionOutput& motion)
{
    const float4 v = motion.m_AngularVelocity * motion.m_DeltaTime;
    const float a = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (a == 0.0f)
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    // Half the angle, in turns.
    const float turns = a * 0.5f / (2.0f * kPi);
    // Dividing by a here normalizes the axis and applies the sine in one factor, which is why a
    // zero angle has to return earlier.
    const float s = SineOfTurns(turns) / a;
    return float4{v.x * s, v.y * s, v.z * s, CosineOfTurns(turns)};
}

// Rebuilds the step that VelocityFromMotionDelta was given, up to rounding and the fast math
// helpers. Scale is not carried by velocities, so it comes from kIdentity.
xform MotionDeltaFromVelocity(const MotionOutput& motion)
{
    xform delta = kIdentity;
    const float4 p = DeltaPositionFromVelocity(motion);
    delta.t = float3{p.x, p.y, p.z, 0.0f};
    delta.q = RotationFromAngularVelocity(motion);
    return delta;
}
