/*
 * Turns clip samples taken at two times into root motion, foot speeds and a human pose.
 * ComputeClipMotion reads transforms through SlotReader, from motion curves if the clip has them
 * and from root curves otherwise, and stores the step between the samples, whole loop cycles
 * included, in a MotionOutput. EvaluateClipHumanPose then places its pose by the root in that
 * output, so it runs second and with the same input. Generic avatars take another path: RootBoneX
 * finds a root from the bone, RemoveRootBoneMotion takes that root out of the values, and
 * ComputeRootBoneMotion fills the same kind of output from roots its caller gathered.
 */
#include "Runtime/AnimationEvaluation/ClipMotion.h"

#include <cmath>
#include <cstdlib>

#include "Runtime/AnimationData/ValueConstants.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/AnimationEvaluation/ClipTime.h"
#include "Runtime/AnimationEvaluation/HumanPoseOps.h"

namespace
{
// Slots are positions in m_IndexArray. A transform takes seven in a row, three for position and
// four for rotation, so the left foot's w is slot 14 + 6 = 20 and the right foot begins at 21.
constexpr size_t kMotionGroup = 0;
constexpr size_t kRootGroup = 7;
constexpr size_t kLeftFootGroup = 14;
constexpr size_t kRightFootGroup = 21;
constexpr size_t kFirstMuscleSlot = 42;
constexpr size_t kFirstLeftFingerSlot = 97;
constexpr size_t kFirstRightFingerSlot = 117;
constexpr size_t kFirstTranslationSlot = 137;
// Replaces a w whose size is below it, so that dividing a rotation by w stays finite.
constexpr float kSmallW = 1e-6f;

// One float per slot: a clip's samples or one side of its start and stop values.
struct SlotReader
{
    // The reader borrows both the constant and the samples, so it must not outlive either.
    const ClipMuscleConstant& constant;
    const float* samples = nullptr;
    uint32_t count = 0;
    int deltaSide = -1; // 0 start values, 1 stop values

    // The slot leads to a curve index, and that one index picks both the sample and the start/stop
    // pair. A negative index means the slot has no curve; it gives the caller's default, as does
    // an index beyond the array.
    float Read(size_t slot, float missing) const
    {
        const int32_t index = constant.m_IndexArray[slot];
        if (index < 0)
            return missing;
        if (deltaSide >= 0)
        {
            if (constant.m_ValueArrayDelta.IsNull() || uint32_t(index) >= constant.m_ValueArrayDeltaCount)
                return missing;
            const ValueDelta& delta = constant.m_ValueArrayDelta.Get()[index];
            return deltaSide == 0 ? delta.m_Start : delta.m_Stop;
        }
        return samples != nullptr && uint32_t(index) < count ? samples[index] : missing;
    }

    // Only a missing w defaults to 1, so a group without curves becomes the identity rotation and
    // not an all-zero quaternion, which has no direction to normalise. Scale is not read from
    // curves.
    xform X(size_t group) const
    {
        xform x;
        x.t = float3{Read(group, 0.0f), Read(group + 1, 0.0f), Read(group + 2, 0.0f), 0.0f};
        x.q = NormalizeFast(
            float4{Read(group + 3, 0.0f), Read(group + 4, 0.0f), Read(group + 5, 0.0f), Read(group + 6, 1.0f)});
        return x;
    }
};

SlotReader Samples(const ClipMuscleConstant& constant, const ClipOutput& output)
{
    return SlotReader{constant, output.m_Values, output.m_Values != nullptr ? output.m_Count : 0u, -1};
}

SlotReader Deltas(const ClipMuscleConstant& constant, int side)
{
    return SlotReader{constant, nullptr, 0, side};
}

// inverse(a) ∘ b
xform Relative(const xform& a, const xform& b)
{
    return XFormRelative(a, b);
}

// b ∘ a: a, then b.
xform Then(const xform& a, const xform& b)
{
    return XFormCompose(b, a);
}

// The rotation turned back upright, then only its turn about the vertical.
float4 VerticalTurn(const float4& q)
{
    const float3 up{0.0f, 1.0f, 0.0f, 0.0f};
    // The shortest arc takes the tilted up axis back to the vertical. Applied on the left of q it
    // removes the tilt, and what remains turns about y alone; the next line drops the rounding
    // left in x and z.
    const float4 upright = QuaternionProduct(ShortestArcRotation(RotateVector(q, up), up), q);
    return NormalizeFast(float4{0.0f, upright.y, 0.0f, upright.w});
}

// The position of a foot placed by a root transform.
float3 Placed(const xform& root, const xform& foot)
{
    return root.t + RotateVector(root.q, foot.t * root.s);
}

// The part of a loop mismatch for normalised time t.
xform Fraction(const xform& mismatch, float t)
{
    xform f;
    f.t = mismatch.t * t;
    // Scaling x, y and z but not w scales the tangent of the half angle. This is exact at t = 0
    // and t = 1 and close between them: half of a 90 degree turn has tangent 0.5, which is about
    // 53 degrees, not 45.
    f.q = NormalizeFast(float4{mismatch.q.x * t, mismatch.q.y * t, mismatch.q.z * t, mismatch.q.w});
    return f;
}

// Position and scale of root kept, f applied in its own space.
xform InRootSpace(const xform& root, const xform& f)
{
    xform r = root;
    r.t = root.t + RotateVector(root.q, f.t * root.s);
    r.q = QuaternionProduct(root.q, f.q);
    return r;
}

xform Mirrored(const xform& x)
{
    // A reflection in the plane x = 0: a turn about x survives it, while turns about y and z
    // reverse. Applying it twice gives back the input.
    xform m = x;
    m.t.x = -m.t.x;
    m.q.y = -m.q.y;
    m.q.z = -m.q.z;
    return m;
}

float4 DivideByW(const float4& q)
{
    // q and -q are the same rotation, and dividing by w picks the one with positive w: (0, -0.6,
    // 0, -0.8) becomes (0, 0.75, 0, 1) and then (0, 0.6, 0, 0.8).
    const float w = std::fabs(q.w) < kSmallW ? kSmallW : q.w;
    return NormalizeFast(float4{q.x / w, q.y / w, q.z / w, 1.0f});
}

bool AnySlot(const ClipMuscleConstant& constant, size_t first)
{
    for (size_t i = first; i < first + 7; ++i)
        if (constant.m_IndexArray[i] != -1)
            return true;
    return false;
}

// Offsets, keeps and loop blends of a motion taken from the root.
void ShapeRootMotion(const ClipMuscleConstant& c, xform* motions[4], MotionOutput& motion)
{
    // start is motions[0] itself, so both offsets have to be worked out from it before the loop
    // below moves all four transforms.
    xform& start = *motions[0];
    float3 offset{0.0f, c.m_Level, 0.0f, 0.0f};
    const float turn = HalfAngleTangent(Splat(c.m_OrientationOffsetY * kDegreesToRadians)).x;
    float4 offsetRotation = NormalizeFast(float4{0.0f, turn, 0.0f, 1.0f});
    if (c.m_KeepOriginalPositionY)
        offset.y -= start.t.y;
    if (c.m_KeepOriginalPositionXZ)
    {
        offset.x -= start.t.x;
        offset.z -= start.t.z;
    }
    if (c.m_KeepOriginalOrientation)
        offsetRotation = NormalizeFast(QuaternionProduct(QuaternionConjugate(start.q), offsetRotation));
    for (int i = 0; i < 4; ++i)
    {
        motions[i]->t = motions[i]->t + offset;
        motions[i]->q = NormalizeFast(QuaternionProduct(motions[i]->q, offsetRotation));
    }
    // Begins at 1 because start is the reference the other three copy. A copied component no
    // longer differs between samples and so leaves the root's movement; the caller's previousRoot
    // and currentRoot are separate copies and still hold it for the pose.
    for (int i = 1; i < 4; ++i)
    {
        if (c.m_LoopBlendOrientation)
            motions[i]->q = start.q;
        if (c.m_LoopBlendPositionY)
            motions[i]->t.y = start.t.y;
        if (c.m_LoopBlendPositionXZ)
        {
            motions[i]->t.x = start.t.x;
            motions[i]->t.z = start.t.z;
        }
    }
    motion.m_BodyHorizontalWeight = c.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
}

float FootAngularSpeed(const xform& foot, float deltaTime)
{
    // x/w, y/w and z/w are half-angle tangents along the axes, whatever the sign of the
    // quaternion. The division below needs a deltaTime other than 0, which ComputeClipMotion
    // ensures by returning early.
    const float w = std::fabs(foot.q.w) < kSmallW ? kSmallW : foot.q.w;
    const float4 angles = TwiceArctangent(float4{foot.q.x / w, foot.q.y / w, foot.q.z / w, 0.0f});
    return Length3(float3{angles.x, angles.y, angles.z, 0.0f}) / deltaTime;
}
} // namespace

xform ApplyLoopCycles(const xform& source, const xform& start, const xform& stop, int n, float speed)
{
    if (n == 0)
        return source;
    // At negative speed the clip is read from its end, so a rising loop count means cycles run
    // from stop to start. With start at 0 and stop at 1 along x, a source at 0.3 and n = 1 goes to
    // 1.3 at speed 1 and to -0.7 at speed -1.
    const bool backwards = (n < 0) != (speed < 0.0f);
    const xform cycle = backwards ? Relative(stop, start) : Relative(start, stop);
    xform k;
    for (int i = 0; i < std::abs(n); ++i)
    {
        k = Then(k, cycle);
        // Scale is reset in each round so that a scale in the cycle can't build up over many
        // loops.
        k.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
    }
    // The cycles go outside source, so a cycle that turns also swings source's position round.
    return Then(source, k);
}

// The order of steps matters. The motion transforms are shaped first, since the loop mismatch is
// measured against them; the roots are blended before the feet are placed by them; and mirroring
// comes last, so that all of the earlier steps work in the clip's own sides.
void ComputeClipMotion(const ClipMotionInput& input, const ClipMuscleConstant& c, const ClipOutput& previous,
                       const ClipOutput& current, MotionOutput& motion, bool humanoid)
{
    ResetMotionOutput(motion);
    const bool fromMotionCurves = AnySlot(c, kMotionGroup);
    // A humanoid goes on even without motion or root curves, as its pose still needs m_RootX. For
    // the rest, motion keeps its reset values.
    if (!fromMotionCurves && !AnySlot(c, kRootGroup) && !humanoid)
        return;
    // Two requests to mirror cancel out.
    const bool mirror = c.m_Mirror != input.m_Mirror;
    const float cycleOffset = c.m_CycleOffset + input.m_CycleOffset;
    const bool negative = input.m_CurrentTime < 0.0f;
    float previousNormalized = 0.0f, previousLoops = 0.0f, currentNormalized = 0.0f, currentLoops = 0.0f;
    ComputeClipTime(input.m_PreviousTime, c.m_StartTime, c.m_StopTime, cycleOffset, c.m_LoopTime, input.m_Speed,
                    previousNormalized, previousLoops, negative);
    ComputeClipTime(input.m_CurrentTime, c.m_StartTime, c.m_StopTime, cycleOffset, c.m_LoopTime, input.m_Speed,
                    currentNormalized, currentLoops, negative);

    const SlotReader now = Samples(c, current), before = Samples(c, previous);
    xform currentRoot = now.X(kRootGroup), previousRoot = before.X(kRootGroup);
    // The first index is the time (0 previous, 1 current), the second the side (0 left, 1 right).
    // The feet are still relative to the root here.
    xform feet[2][2] = {{before.X(kLeftFootGroup), before.X(kRightFootGroup)},
                        {now.X(kLeftFootGroup), now.X(kRightFootGroup)}};

    xform start, stop, previousX, currentX;
    if (fromMotionCurves)
    {
        start = Deltas(c, 0).X(kMotionGroup);
        stop = Deltas(c, 1).X(kMotionGroup);
        previousX = before.X(kMotionGroup);
        currentX = now.X(kMotionGroup);
    }
    else
    {
        start = Deltas(c, 0).X(kRootGroup);
        stop = Deltas(c, 1).X(kRootGroup);
        // These are copies: shaping below changes previousX and currentX, while the roots keep
        // their full height and tilt for the pose.
        previousX = previousRoot;
        currentX = currentRoot;
        xform* motions[4] = {&start, &stop, &previousX, &currentX};
        for (xform* x : motions)
            x->q = VerticalTurn(x->q);
        // Lowers each transform to the lower foot if that is below it. This has to come before
        // ShapeRootMotion, which takes its height offset from start, and while the feet are still
        // relative to the root, because Placed applies the root itself.
        if (humanoid && c.m_HeightFromFeet)
        {
            const xform* placers[4] = {&c.m_StartX, &c.m_StopX, &previousRoot, &currentRoot};
            for (int i = 0; i < 4; ++i)
            {
                // Entries 0 and 1 are start and stop, and both use the clip's stored start feet;
                // entries 2 and 3 are the samples, hence feet[i - 2].
                const xform& left = i < 2 ? c.m_LeftFootStartX : feet[i - 2][0];
                const xform& right = i < 2 ? c.m_RightFootStartX : feet[i - 2][1];
                const float lowest = std::fmin(Placed(*placers[i], left).y, Placed(*placers[i], right).y);
                motions[i]->t.y = std::fmin(motions[i]->t.y, lowest);
            }
        }
        ShapeRootMotion(c, motions, motion);
    }

    if (c.m_LoopTime && c.m_LoopBlend)
    {
        // How the body sits on the motion at the stop, compared with the start. Adding a share
        // that grows with normalised time closes the loop: if the body ends 0.1 lower than it
        // began, with no rotation, it is raised by 0.025 at 0.25 and by the full 0.1 at the end.
        const xform mismatch = Relative(Relative(stop, c.m_StopX), Relative(start, c.m_StartX));
        previousRoot = InRootSpace(previousRoot, Fraction(mismatch, previousNormalized));
        currentRoot = InRootSpace(currentRoot, Fraction(mismatch, currentNormalized));
        if (humanoid)
            for (int side = 0; side < 2; ++side)
            {
                // Each foot has its own loop difference, applied in the foot's space before the
                // foot is placed by the already blended root.
                const xform& goal = c.m_DeltaPose.m_GoalArray[size_t(side)].m_X;
                feet[0][side] = InRootSpace(feet[0][side], Fraction(goal, previousNormalized));
                feet[1][side] = InRootSpace(feet[1][side], Fraction(goal, currentNormalized));
            }
    }
    if (humanoid)
        for (int side = 0; side < 2; ++side)
        {
            // From here on the feet are in the same space as the roots.
            feet[0][side] = Then(feet[0][side], previousRoot);
            feet[1][side] = Then(feet[1][side], currentRoot);
        }

    xform delta;
    // Without looping, times clamped to the same end leave delta at identity, so a finished clip
    // stops moving the root.
    if (c.m_LoopTime)
    {
        const int cycles = int(currentLoops) - int(previousLoops);
        // The current sample is first moved on by the loops passed since the previous one. In a
        // straight clip that covers 1 per cycle, going from 0.9 to 1.1 reads 0.9 and 0.1; one
        // cycle makes the latter 1.1, and the step is 0.2 and not -0.8.
        delta = Relative(previousX, ApplyLoopCycles(currentX, start, stop, cycles, input.m_Speed));
        // Comes after delta, which needs the sample still inside its own cycle.
        if (input.m_AbsoluteMotion)
            currentX = ApplyLoopCycles(currentX, start, stop, int(currentLoops), 0.0f);
    }
    else if (previousNormalized != currentNormalized)
        delta = Relative(previousX, currentX);
    // Root curves feed the pose too, so what the clip bakes into the pose is cleared from the step
    // exactly, and only the turn about the vertical is kept. Motion curves are taken as they are.
    if (!fromMotionCurves)
    {
        if (c.m_LoopBlendPositionY)
            delta.t.y = 0.0f;
        if (c.m_LoopBlendPositionXZ)
            delta.t.x = delta.t.z = 0.0f;
        delta.q = c.m_LoopBlendOrientation ? float4{0.0f, 0.0f, 0.0f, 1.0f} : float4{0.0f, delta.q.y, 0.0f, delta.q.w};
    }
    // Also restores unit length after x and z were dropped above.
    delta.q = DivideByW(delta.q);

    if (humanoid && mirror)
    {
        delta = Mirrored(delta);
        currentX = Mirrored(currentX);
        start = Mirrored(start);
        stop = Mirrored(stop);
        currentRoot = Mirrored(currentRoot);
        for (xform* sample : {feet[0], feet[1]})
        {
            // Mirroring swaps the sides as well, so the left foot is held in a temporary while the
            // right one is overwritten.
            const xform left = Mirrored(sample[1]);
            sample[1] = Mirrored(sample[0]);
            sample[0] = left;
        }
    }

    // The playable's own times: a step across the loop end covers the time played, not the wrapped difference.
    const float deltaTime = input.m_Speed == 0.0f ? 0.0f
                                                  : (input.m_CurrentTime - input.m_PreviousTime) *
                                                        (c.m_StopTime - c.m_StartTime) / std::fabs(input.m_Speed);
    // Stored first because VelocityFromMotionDelta is handed only motion and the delta. The input
    // times count clip lengths: from 0.9 to 1.1 in a clip of 2 seconds at speed 2 is 0.2 * 2 / 2 =
    // 0.2 seconds.
    motion.m_DeltaTime = deltaTime;
    VelocityFromMotionDelta(motion, delta);
    motion.m_RootX = currentRoot;
    if (input.m_RemoveStartOffset)
    {
        // Everything is seen from start, which itself becomes the identity.
        motion.m_MotionX = Relative(start, currentX);
        motion.m_MotionStartX = xform();
        motion.m_MotionStopX = Relative(start, stop);
    }
    else
    {
        motion.m_MotionX = currentX;
        motion.m_MotionStartX = start;
        motion.m_MotionStopX = stop;
    }
    // The foot speeds divide by deltaTime; without time passed the foot fields keep their reset
    // values.
    if (!humanoid || deltaTime == 0.0f)
        return;
    // The current foot is carried along by delta and then seen from the previous foot, so the
    // result is the foot's step and not its place. Without rotation, a foot that goes back by 0.1
    // while delta goes forward by 0.1 gives zero.
    motion.m_LeftFootX = Relative(feet[0][0], Then(feet[1][0], delta));
    motion.m_RightFootX = Relative(feet[0][1], Then(feet[1][1], delta));
    motion.m_LeftFootSpeed = Length3(motion.m_LeftFootX.t) / deltaTime;
    motion.m_RightFootSpeed = Length3(motion.m_RightFootX.t) / deltaTime;
    motion.m_LeftFootAngularSpeed = FootAngularSpeed(motion.m_LeftFootX, deltaTime);
    motion.m_RightFootAngularSpeed = FootAngularSpeed(motion.m_RightFootX, deltaTime);
}

// --- a generic avatar's root bone ------------------------------------------------

namespace
{
// The value of the first entry of the layout with the id and the type, or
// the fallback.
template <class T>
T ValueOf(const ValueArrayConstant& layout, uint32_t id, uint32_t type, const T* values, uint32_t count, T fallback)
{
    const ValueConstant* entries = layout.m_ValueArray.Get();
    // The first match decides: if its index lies outside the array, the fallback is returned and
    // later entries are not tried.
    for (uint32_t i = 0; i < layout.m_Count; ++i)
        if (entries[i].m_ID == id && entries[i].m_Type == type)
            return entries[i].m_Index < count ? values[entries[i].m_Index] : fallback;
    return fallback;
}

// Where the values (or the avatar's pose) put the nodes of the root bone's
// chain, in the avatar's space: node 0, the avatar's own root, stays home.
void RootBoneChain(const AvatarConstant& avatar, const ValueArrayConstant& layout, const ValueArray& values,
                   xform* locals, xform* globals, uint32_t count)
{
    const Skeleton& chain = *avatar.m_RootMotionSkeleton.Get();
    const SkeletonPose* pose = avatar.m_RootMotionSkeletonPose.Get();
    for (uint32_t i = 0; i < count; ++i)
    {
        // The stored pose supplies whatever the layout has no value for, each of position,
        // rotation and scale on its own.
        xform local = pose != nullptr && i < pose->m_Count ? pose->m_X.Get()[i] : xform();
        const uint32_t id = chain.m_ID.Get()[i];
        local.t =
            ValueOf(layout, id, kPositionValueType, values.m_PositionValues.Get(), values.m_PositionCount, local.t);
        local.q = ValueOf(layout, id, kQuaternionValueType, values.m_QuaternionValues.Get(), values.m_QuaternionCount,
                          local.q);
        local.s = ValueOf(layout, id, kScaleValueType, values.m_ScaleValues.Get(), values.m_ScaleCount, local.s);
        locals[i] = local;
        const int32_t parent = chain.m_Node.Get()[i].m_ParentId;
        // The globals are filled in order, so a parent can be used only if it comes before its
        // child. A node with any other parent index counts as a root, and its global is its local.
        globals[i] = i == 0                                ? xform()
                     : parent >= 0 && uint32_t(parent) < i ? XFormCompose(globals[parent], local)
                                                           : local;
    }
}

template <class T>
void SetValueOf(const ValueArrayConstant& layout, uint32_t id, uint32_t type, T* values, uint32_t count, const T& value)
{
    const ValueConstant* entries = layout.m_ValueArray.Get();
    // Nothing is written when no entry fits, so a bone that has no position or rotation value
    // simply keeps its pose.
    for (uint32_t i = 0; i < layout.m_Count; ++i)
        if (entries[i].m_ID == id && entries[i].m_Type == type && entries[i].m_Index < count)
        {
            values[entries[i].m_Index] = value;
            return;
        }
}
} // namespace

bool HasRootBone(const AvatarConstant* avatar)
{
    // Must hold before RootBoneX or RemoveRootBoneMotion is called: both follow the skeleton
    // pointer unchecked and use fixed arrays of kMaxRootBoneChain. A chain needs more than one
    // node because node 0 is held at the identity and could never move the root.
    return avatar != nullptr && avatar->m_RootMotionBoneIndex != -1 && !avatar->m_RootMotionSkeleton.IsNull() &&
           avatar->m_RootMotionSkeleton.Get()->m_Count > 1 &&
           avatar->m_RootMotionSkeleton.Get()->m_Count <= kMaxRootBoneChain;
}

xform RootBoneX(const AvatarConstant& avatar, const ValueArrayConstant& layout, const ValueArray& values,
                const ClipMuscleConstant& clip)
{
    xform locals[kMaxRootBoneChain], globals[kMaxRootBoneChain];
    const uint32_t count = avatar.m_RootMotionSkeleton.Get()->m_Count;
    RootBoneChain(avatar, layout, values, locals, globals, count);
    // On the ground under the bone, turned as it heads; what the clip bakes
    // into the pose stays with the bone.
    xform x = XFormCompose(globals[count - 1], avatar.m_RootMotionBoneX);
    // Height stays with the bone; the root remains on the ground plane.
    x.t.y = 0.0f;
    if (clip.m_LoopBlendPositionXZ)
        x.t.x = x.t.z = 0.0f;
    x.q = clip.m_LoopBlendOrientation ? float4{0.0f, 0.0f, 0.0f, 1.0f} : VerticalTurn(x.q);
    x.s = float3{1.0f, 1.0f, 1.0f, 0.0f};
    return x;
}

void RemoveRootBoneMotion(const AvatarConstant& avatar, const ValueArrayConstant& layout, const xform& root,
                          ValueArray& values)
{
    // The root must already have been taken from these same values, since the bone is overwritten
    // below. A second call with the same root would take it out twice.
    xform locals[kMaxRootBoneChain], globals[kMaxRootBoneChain];
    const Skeleton& chain = *avatar.m_RootMotionSkeleton.Get();
    const uint32_t count = chain.m_Count;
    RootBoneChain(avatar, layout, values, locals, globals, count);
    const uint32_t bone = count - 1;
    const int32_t parent = chain.m_Node.Get()[bone].m_ParentId;
    // Parent 0 may share the identity default, because node 0's global is the identity anyway.
    const xform parentGlobal = parent > 0 && uint32_t(parent) < bone ? globals[parent] : xform();
    // The bone where it stands seen from the root that carries the motion.
    const xform local = XFormRelative(parentGlobal, XFormRelative(root, globals[bone]));
    const uint32_t id = chain.m_ID.Get()[bone];
    // Only the last bone is rewritten; the nodes between it and node 0 keep their values, so its
    // local transform takes up the whole correction.
    SetValueOf(layout, id, kPositionValueType, values.m_PositionValues.Get(), values.m_PositionCount, local.t);
    SetValueOf(layout, id, kQuaternionValueType, values.m_QuaternionValues.Get(), values.m_QuaternionCount,
               NormalizeFast(local.q));
}

void ComputeRootBoneMotion(const ClipMotionInput& input, const ClipMuscleConstant& c, const RootBoneSamples& samples,
                           MotionOutput& motion)
{
    ResetMotionOutput(motion);
    xform delta;
    // The cycle count comes from the caller here and is not derived from the input times.
    if (c.m_LoopTime)
        delta = Relative(samples.previous,
                         ApplyLoopCycles(samples.current, samples.start, samples.stop, samples.cycles, input.m_Speed));
    else if (input.m_PreviousTime != input.m_CurrentTime)
        delta = Relative(samples.previous, samples.current);
    if (c.m_LoopBlendPositionXZ)
        delta.t.x = delta.t.z = 0.0f;
    delta.q = c.m_LoopBlendOrientation ? float4{0.0f, 0.0f, 0.0f, 1.0f} : float4{0.0f, delta.q.y, 0.0f, delta.q.w};
    delta.q = DivideByW(delta.q);
    delta.s = float3{1.0f, 1.0f, 1.0f, 0.0f};
    motion.m_DeltaTime = input.m_Speed == 0.0f ? 0.0f
                                               : (input.m_CurrentTime - input.m_PreviousTime) *
                                                     (c.m_StopTime - c.m_StartTime) / std::fabs(input.m_Speed);
    VelocityFromMotionDelta(motion, delta);
    // The root already lies on the ground without tilt, so it serves as both body root and motion.
    motion.m_RootX = samples.current;
    motion.m_MotionX = samples.current;
    motion.m_MotionStartX = samples.start;
    motion.m_MotionStopX = samples.stop;
    motion.m_BodyHorizontalWeight = c.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
}

namespace
{
void PoseFromSlots(const SlotReader& slots, HumanPose& pose)
{
    pose.m_RootX = slots.X(kRootGroup);
    // Goals follow one another in steps of seven slots: goal 2 begins at 14 + 14 = 28.
    for (size_t g = 0; g < kHumanGoalCount; ++g)
        pose.m_GoalArray[g].m_X = slots.X(kLeftFootGroup + 7 * g);
    for (size_t i = 0; i < kHumanMuscleCount; ++i)
        pose.m_DoFArray[i] = slots.Read(kFirstMuscleSlot + i, 0.0f);
    for (size_t i = 0; i < kHandMuscleCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = slots.Read(kFirstLeftFingerSlot + i, 0.0f);
        pose.m_RightHandPose.m_DoFArray[i] = slots.Read(kFirstRightFingerSlot + i, 0.0f);
    }
    for (size_t k = 0; k < kHumanTranslationCount; ++k)
    {
        // Three slots per translation, so k = 2 reads 143, 144 and 145.
        const size_t slot = kFirstTranslationSlot + 3 * k;
        pose.m_TDoFArray[k] =
            float3{slots.Read(slot, 0.0f), slots.Read(slot + 1, 0.0f), slots.Read(slot + 2, 0.0f), 0.0f};
    }
}
} // namespace

void HumanPoseFromCurveValues(const ClipMuscleConstant& constant, const float* values, uint32_t count, HumanPose& pose)
{
    // Null values count as empty: muscles and positions read 0, and rotations read as the
    // identity.
    PoseFromSlots(SlotReader{constant, values, values != nullptr ? count : 0u, -1}, pose);
}

void HumanPoseFromDeltaStartValues(const ClipMuscleConstant& constant, HumanPose& pose)
{
    PoseFromSlots(Deltas(constant, 0), pose);
}

void EvaluateClipHumanPose(const ClipMuscleConstant& c, const ClipMotionInput& input, const ClipOutput& current,
                           const MotionOutput& motion, HumanPose& pose)
{
    float normalized = 0.0f, loops = 0.0f;
    ComputeClipTime(input.m_CurrentTime, c.m_StartTime, c.m_StopTime, c.m_CycleOffset + input.m_CycleOffset,
                    c.m_LoopTime, input.m_Speed, normalized, loops, input.m_CurrentTime < 0.0f);
    const bool mirror = c.m_Mirror != input.m_Mirror;
    HumanPoseFromCurveValues(c, current.m_Values, current.m_Count, pose);
    // Adds the share of the clip's start/stop difference that fits the normalised time, as
    // ComputeClipMotion does for the root and feet. It is added before mirroring because the
    // difference is stored in the clip's own sides.
    if (c.m_LoopTime && c.m_LoopBlend)
    {
        HumanPose spread;
        InitHumanPose(spread);
        ScaleHumanPose(spread, c.m_DeltaPose, normalized);
        AddHumanPose(pose, pose, spread);
    }
    if (mirror)
        MirrorHumanPose(pose);
    // The motion's root is already loop-blended and mirrored, so it replaces the pose's root only
    // after MirrorHumanPose; set earlier, it would be mirrored again. The goals are relative to
    // the root until the loop below places them.
    pose.m_RootX = motion.m_RootX;
    for (size_t g = 0; g < kHumanGoalCount; ++g)
        pose.m_GoalArray[g].m_X = XFormCompose(pose.m_RootX, pose.m_GoalArray[g].m_X);
}
