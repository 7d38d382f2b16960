// The script calls of the Animator's root motion, avatar root, human IK
// goals and target matching.
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "modules/Animation/AnimationBindings.h"
#include "modules/Animation/AnimatorBindingTable.h"

namespace
{
// These functions carry script calls on an Animator across to the engine object. Each turns the
// script-side reference into an Animator through Self, forwards to an Animator method, and gives a
// neutral result or does nothing when Self yields null. The macros stamp out the regular cases,
// while the hand-written functions take an extra index, several arguments or a struct. The
// functions keep no state between calls. kAnimatorBindings pairs each script name with a function
// address, and GetAnimatorRootMotionBindings hands that table to whoever registers it.
Animator* Self(ScriptingObjectPtr self)
{
    return LiveScriptObject<Animator>(self);
}

// A getter of a value the Animator returns, written to *out (the neutral
// value when the wrapper is dead).
#define ANIMATOR_OUT_GETTER(name, type, getter, neutral)                                                               \
    void Animator_##name(ScriptingObjectPtr self, type* out)                                                           \
    {                                                                                                                  \
        Animator* animator = Self(self);                                                                               \
        *out = animator != nullptr ? animator->getter() : neutral;                                                     \
    }
// The value comes by pointer because scripts pass the struct by reference. It is read only once
// the animator is found, so a call on a dead wrapper drops the write without touching the pointer.
#define ANIMATOR_REF_SETTER(name, type, setter)                                                                        \
    void Animator_##name(ScriptingObjectPtr self, const type* value)                                                   \
    {                                                                                                                  \
        if (Animator* animator = Self(self))                                                                           \
            animator->setter(*value);                                                                                  \
    }
// For results small enough to return directly. The neutral argument is the other arm of the
// conditional, so it has to agree with the getter's type. The function name and the getter are
// separate arguments because they can differ: Animator_GetAllowConstantClipSampling calls
// GetAllowConstantClipSamplingOptimization.
#define ANIMATOR_VALUE_GETTER(name, type, getter, neutral)                                                             \
    type Animator_##name(ScriptingObjectPtr self)                                                                      \
    {                                                                                                                  \
        Animator* animator = Self(self);                                                                               \
        return animator != nullptr ? animator->getter() : neutral;                                                     \
    }
// The by-value counterpart of ANIMATOR_REF_SETTER, for bool and float properties. A write to a
// dead wrapper is dropped silently, and the value reaches the setter unchanged, with no clamping
// on the way.
#define ANIMATOR_VALUE_SETTER(name, type, setter)                                                                      \
    void Animator_##name(ScriptingObjectPtr self, type value)                                                          \
    {                                                                                                                  \
        if (Animator* animator = Self(self))                                                                           \
            animator->setter(value);                                                                                   \
    }
// Per goal or hint index.
#define ANIMATOR_INDEXED_WEIGHT(name, getter, setter)                                                                  \
    float Animator_Get##name(ScriptingObjectPtr self, int32_t index)                                                   \
    {                                                                                                                  \
        Animator* animator = Self(self);                                                                               \
        return animator != nullptr ? animator->getter(index) : 0.0f;                                                   \
    }                                                                                                                  \
    void Animator_Set##name(ScriptingObjectPtr self, int32_t index, float value)                                       \
    {                                                                                                                  \
        if (Animator* animator = Self(self))                                                                           \
            animator->setter(index, value);                                                                            \
    }

// Shared fallback for position and velocity results, used by the macro lines and by the
// hand-written IK getters below. It has to be declared ahead of them, since the name is looked up
// where each macro expands.
const Vector3f kZero(0.0f, 0.0f, 0.0f);
// Fallback for rotations. Identity turns nothing, so a script that multiplies its rotation by the
// delta of a dead animator keeps its orientation.
const Quaternionf kIdentity = Quaternionf::Identity();

// Each line expands to a whole function definition, which is why no semicolon follows; this one
// becomes Animator_GetDeltaPosition(self, out). GetBodyRotation is the one rotation getter whose
// fallback is four zeros instead of kIdentity, so its result for a dead wrapper is not a unit
// rotation. The commas inside that fallback do not split the macro argument, because parentheses
// enclose them.
ANIMATOR_OUT_GETTER(GetDeltaPosition, Vector3f, GetDeltaPosition, kZero)
ANIMATOR_OUT_GETTER(GetDeltaRotation, Quaternionf, GetDeltaRotation, kIdentity)
ANIMATOR_OUT_GETTER(GetVelocity, Vector3f, GetVelocity, kZero)
ANIMATOR_OUT_GETTER(GetAngularVelocity, Vector3f, GetAngularVelocity, kZero)
ANIMATOR_OUT_GETTER(GetRootPosition, Vector3f, GetRootPosition, kZero)
ANIMATOR_REF_SETTER(SetRootPosition, Vector3f, SetRootPosition)
ANIMATOR_OUT_GETTER(GetRootRotation, Quaternionf, GetRootRotation, kIdentity)
ANIMATOR_REF_SETTER(SetRootRotation, Quaternionf, SetRootRotation)
ANIMATOR_OUT_GETTER(GetBodyPosition, Vector3f, GetBodyPosition, kZero)
ANIMATOR_REF_SETTER(SetBodyPosition, Vector3f, SetBodyPosition)
ANIMATOR_OUT_GETTER(GetBodyRotation, Quaternionf, GetBodyRotation, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f))
ANIMATOR_REF_SETTER(SetBodyRotation, Quaternionf, SetBodyRotation)
ANIMATOR_OUT_GETTER(GetPivotPosition, Vector3f, GetPivotPosition, kZero)
ANIMATOR_OUT_GETTER(GetTargetPosition, Vector3f, GetTargetPosition, kZero)
ANIMATOR_OUT_GETTER(GetTargetRotation, Quaternionf, GetTargetRotation, kIdentity)
ANIMATOR_REF_SETTER(SetLookAtPosition, Vector3f, SetLookAtPosition)
ANIMATOR_VALUE_GETTER(GetApplyRootMotion, bool, GetApplyRootMotion, false)
ANIMATOR_VALUE_SETTER(SetApplyRootMotion, bool, SetApplyRootMotion)
ANIMATOR_VALUE_GETTER(GetLinearVelocityBlending, bool, GetLinearVelocityBlending, false)
ANIMATOR_VALUE_SETTER(SetLinearVelocityBlending, bool, SetLinearVelocityBlending)
ANIMATOR_VALUE_GETTER(GetAllowConstantClipSampling, bool, GetAllowConstantClipSamplingOptimization, false)
ANIMATOR_VALUE_SETTER(SetAllowConstantClipSampling, bool, SetAllowConstantClipSamplingOptimization)
ANIMATOR_VALUE_GETTER(GetGravityWeight, float, GetGravityWeight, 0.0f)
ANIMATOR_VALUE_GETTER(GetPivotWeight, float, GetPivotWeight, 0.0f)
ANIMATOR_VALUE_GETTER(IsInitialized, bool, IsInitialized, false)
ANIMATOR_VALUE_GETTER(IsMatchingTarget, bool, IsMatchingTarget, false)
ANIMATOR_VALUE_GETTER(GetFeetPivotActive, float, GetFeetPivotActive, 0.0f)
ANIMATOR_VALUE_SETTER(SetFeetPivotActive, float, SetFeetPivotActive)
ANIMATOR_VALUE_GETTER(GetStabilizeFeet, bool, GetStabilizeFeet, false)
ANIMATOR_VALUE_SETTER(SetStabilizeFeet, bool, SetStabilizeFeet)
ANIMATOR_VALUE_GETTER(GetLayersAffectMassCenter, bool, GetLayersAffectMassCenter, false)
ANIMATOR_VALUE_SETTER(SetLayersAffectMassCenter, bool, SetLayersAffectMassCenter)
ANIMATOR_INDEXED_WEIGHT(IKPositionWeight, GetIKPositionWeight, SetIKPositionWeight)
ANIMATOR_INDEXED_WEIGHT(IKRotationWeight, GetIKRotationWeight, SetIKRotationWeight)
ANIMATOR_INDEXED_WEIGHT(IKHintPositionWeight, GetIKHintPositionWeight, SetIKHintPositionWeight)

void Animator_ApplyBuiltinRootMotion(ScriptingObjectPtr self)
{
    // Declaring the pointer in the condition limits it to the branch where it is known to be
    // non-null; the other void calls use the same form.
    if (Animator* animator = Self(self))
        animator->ApplyBuiltinRootMotion();
}

// Written by hand because the goal index sits between self and out, a place ANIMATOR_OUT_GETTER
// has no argument for. The index is passed on as the script gave it, without conversion.
void Animator_GetIKPosition(ScriptingObjectPtr self, int32_t goal, Vector3f* out)
{
    // *out is written on both paths, so the script's variable never keeps an older value after the
    // call.
    Animator* animator = Self(self);
    *out = animator != nullptr ? animator->GetIKPosition(goal) : kZero;
}

// Takes the goal index ahead of the value pointer, matching the getter's parameter order. The
// position is read through the pointer only when there is an animator to receive it.
void Animator_SetIKPosition(ScriptingObjectPtr self, int32_t goal, const Vector3f* value)
{
    if (Animator* animator = Self(self))
        animator->SetIKPosition(goal, *value);
}

// Same shape as the position getter, but the fallback is kIdentity, so a dead wrapper still
// produces a usable rotation instead of a zero quaternion.
void Animator_GetIKRotation(ScriptingObjectPtr self, int32_t goal, Quaternionf* out)
{
    Animator* animator = Self(self);
    *out = animator != nullptr ? animator->GetIKRotation(goal) : kIdentity;
}

// The rotation is forwarded exactly as the script supplied it; nothing at this level normalizes
// it.
void Animator_SetIKRotation(ScriptingObjectPtr self, int32_t goal, const Quaternionf* value)
{
    if (Animator* animator = Self(self))
        animator->SetIKRotation(goal, *value);
}

// Hints go to their own Animator methods, so a hint index and a goal index with the same number
// address different data.
void Animator_GetIKHintPosition(ScriptingObjectPtr self, int32_t hint, Vector3f* out)
{
    Animator* animator = Self(self);
    *out = animator != nullptr ? animator->GetIKHintPosition(hint) : kZero;
}

// Only the position of a hint can be written here, and the matching weight has its own pair of
// calls from ANIMATOR_INDEXED_WEIGHT. Setting one leaves the other call's value to the script.
void Animator_SetIKHintPosition(ScriptingObjectPtr self, int32_t hint, const Vector3f* value)
{
    if (Animator* animator = Self(self))
        animator->SetIKHintPosition(hint, *value);
}

// Lane 1-3 the weight times the body, head and eyes weights; lane 0 the clamp.
void Animator_SetLookAtWeight(ScriptingObjectPtr self, float weight, float body, float head, float eyes, float clamp)
{
    // Looked up once and kept, since four writes to the same animator follow.
    Animator* animator = Self(self);
    if (animator == nullptr)
        return;
    // The overall weight is folded in here, so the lanes hold products and not the script's
    // separate inputs. With weight 0.5, body 0.4, head 1 and eyes 0, lanes 1 to 3 receive 0.2, 0.5
    // and 0.
    animator->SetLookAtWeightLane(1, weight * body);
    animator->SetLookAtWeightLane(2, weight * head);
    animator->SetLookAtWeightLane(3, weight * eyes);
    // The clamp is not scaled by weight: a weight of 0 clears lanes 1 to 3 for finite inputs but
    // still stores the clamp as given.
    animator->SetLookAtWeightLane(0, clamp);
}

// The target index and its normalized time travel in one call, so the animator gets both together.
// Neither is checked or converted here.
void Animator_SetTarget(ScriptingObjectPtr self, int32_t target, float targetNormalizedTime)
{
    if (Animator* animator = Self(self))
        animator->SetTarget(target, targetNormalizedTime);
}

// The managed weight mask: three position weights, then the rotation weight.
struct ScriptMatchTargetWeightMask
{
    // The script hands over a pointer to its own struct, so the order and types of these fields
    // must match the managed declaration. Swapping or inserting a field would make the weights
    // read from the wrong bytes.
    Vector3f position;
    float rotation;
};

// The structs arrive by pointer and the scalars by value. All three pointers must be valid when
// the animator is alive, because they are read without a null test.
void Animator_MatchTarget(ScriptingObjectPtr self, const Vector3f* position, const Quaternionf* rotation,
                          int32_t target, const ScriptMatchTargetWeightMask* mask, float start, float end)
{
    Animator* animator = Self(self);
    // Returning before the mask is read means a dead wrapper touches none of the script's structs.
    if (animator == nullptr)
        return;
    // Copying field by field keeps the managed layout apart from the engine's own mask type, so
    // the engine struct can change its layout without disturbing scripts.
    Animator::MatchTargetWeightMask weights;
    weights.position = mask->position;
    weights.rotation = mask->rotation;
    animator->MatchTarget(*position, *rotation, target, weights, start, end);
}

// The flag is passed through as is; the call does not first ask whether a match is running.
void Animator_InterruptMatchTarget(ScriptingObjectPtr self, bool completeMatch)
{
    if (Animator* animator = Self(self))
        animator->InterruptMatchTarget(completeMatch);
}

// Deducing F lets one helper take functions of any signature. The cast discards that signature, so
// the compiler cannot check an entry against its managed declaration: changed parameters still
// build and only go wrong when a script makes the call.
template <class F> const void* Fn(F* function)
{
    return reinterpret_cast<const void*>(function);
}

// Names starting with INTERNAL_ belong to functions that pass a vector, quaternion or mask by
// pointer; the plain names pass scalars or nothing. The strings must stay exactly as scripts
// declare them, even where a pair is uneven, as with GetHintWeightPositionInternal and
// SetIKHintPositionWeightInternal. The closing null pair marks the end, because the table is
// handed out without a count, so new entries go above it.
const AnimatorBinding kAnimatorBindings[] = {
    {"INTERNAL_get_deltaPosition", Fn(&Animator_GetDeltaPosition)},
    {"INTERNAL_get_deltaRotation", Fn(&Animator_GetDeltaRotation)},
    {"INTERNAL_get_velocity", Fn(&Animator_GetVelocity)},
    {"INTERNAL_get_angularVelocity", Fn(&Animator_GetAngularVelocity)},
    {"INTERNAL_get_rootPosition", Fn(&Animator_GetRootPosition)},
    {"INTERNAL_set_rootPosition", Fn(&Animator_SetRootPosition)},
    {"INTERNAL_get_rootRotation", Fn(&Animator_GetRootRotation)},
    {"INTERNAL_set_rootRotation", Fn(&Animator_SetRootRotation)},
    {"INTERNAL_CALL_GetBodyPositionInternal", Fn(&Animator_GetBodyPosition)},
    {"INTERNAL_CALL_SetBodyPositionInternal", Fn(&Animator_SetBodyPosition)},
    {"INTERNAL_CALL_GetBodyRotationInternal", Fn(&Animator_GetBodyRotation)},
    {"INTERNAL_CALL_SetBodyRotationInternal", Fn(&Animator_SetBodyRotation)},
    {"INTERNAL_get_pivotPosition", Fn(&Animator_GetPivotPosition)},
    {"INTERNAL_get_targetPosition", Fn(&Animator_GetTargetPosition)},
    {"INTERNAL_get_targetRotation", Fn(&Animator_GetTargetRotation)},
    {"get_applyRootMotion", Fn(&Animator_GetApplyRootMotion)},
    {"set_applyRootMotion", Fn(&Animator_SetApplyRootMotion)},
    {"get_linearVelocityBlending", Fn(&Animator_GetLinearVelocityBlending)},
    {"set_linearVelocityBlending", Fn(&Animator_SetLinearVelocityBlending)},
    {"get_allowConstantClipSamplingOptimization", Fn(&Animator_GetAllowConstantClipSampling)},
    {"set_allowConstantClipSamplingOptimization", Fn(&Animator_SetAllowConstantClipSampling)},
    {"get_gravityWeight", Fn(&Animator_GetGravityWeight)},
    {"get_pivotWeight", Fn(&Animator_GetPivotWeight)},
    {"get_isInitialized", Fn(&Animator_IsInitialized)},
    {"get_isMatchingTarget", Fn(&Animator_IsMatchingTarget)},
    {"get_feetPivotActive", Fn(&Animator_GetFeetPivotActive)},
    {"set_feetPivotActive", Fn(&Animator_SetFeetPivotActive)},
    {"get_stabilizeFeet", Fn(&Animator_GetStabilizeFeet)},
    {"set_stabilizeFeet", Fn(&Animator_SetStabilizeFeet)},
    {"get_layersAffectMassCenter", Fn(&Animator_GetLayersAffectMassCenter)},
    {"set_layersAffectMassCenter", Fn(&Animator_SetLayersAffectMassCenter)},
    {"ApplyBuiltinRootMotion", Fn(&Animator_ApplyBuiltinRootMotion)},
    {"INTERNAL_CALL_GetIKPositionInternal", Fn(&Animator_GetIKPosition)},
    {"INTERNAL_CALL_SetIKPositionInternal", Fn(&Animator_SetIKPosition)},
    {"INTERNAL_CALL_GetIKRotationInternal", Fn(&Animator_GetIKRotation)},
    {"INTERNAL_CALL_SetIKRotationInternal", Fn(&Animator_SetIKRotation)},
    {"GetIKPositionWeightInternal", Fn(&Animator_GetIKPositionWeight)},
    {"SetIKPositionWeightInternal", Fn(&Animator_SetIKPositionWeight)},
    {"GetIKRotationWeightInternal", Fn(&Animator_GetIKRotationWeight)},
    {"SetIKRotationWeightInternal", Fn(&Animator_SetIKRotationWeight)},
    {"INTERNAL_CALL_GetIKHintPositionInternal", Fn(&Animator_GetIKHintPosition)},
    {"INTERNAL_CALL_SetIKHintPositionInternal", Fn(&Animator_SetIKHintPosition)},
    {"GetHintWeightPositionInternal", Fn(&Animator_GetIKHintPositionWeight)},
    {"SetIKHintPositionWeightInternal", Fn(&Animator_SetIKHintPositionWeight)},
    {"INTERNAL_CALL_SetLookAtPositionInternal", Fn(&Animator_SetLookAtPosition)},
    {"SetLookAtWeightInternal", Fn(&Animator_SetLookAtWeight)},
    {"SetTarget", Fn(&Animator_SetTarget)},
    {"INTERNAL_CALL_MatchTarget", Fn(&Animator_MatchTarget)},
    {"InterruptMatchTarget", Fn(&Animator_InterruptMatchTarget)},
    {nullptr, nullptr},
};
} // namespace

// The table has static storage, so the pointer stays valid for the whole run and the caller must
// not free it. A reader walks it until the null pair.
const AnimatorBinding* GetAnimatorRootMotionBindings()
{
    return kAnimatorBindings;
}
