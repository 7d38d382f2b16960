// The script calls of the Animator's root motion, avatar root, human IK
// goals and target matching.
#include "modules/Animation/AnimatorRootMotionBindings.h"

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "modules/Animation/AnimationBindings.h"

namespace
{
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
#define ANIMATOR_REF_SETTER(name, type, setter)                                                                        \
    void Animator_##name(ScriptingObjectPtr self, const type* value)                                                   \
    {                                                                                                                  \
        if (Animator* animator = Self(self))                                                                           \
            animator->setter(*value);                                                                                  \
    }
#define ANIMATOR_VALUE_GETTER(name, type, getter, neutral)                                                             \
    type Animator_##name(ScriptingObjectPtr self)                                                                      \
    {                                                                                                                  \
        Animator* animator = Self(self);                                                                               \
        return animator != nullptr ? animator->getter() : neutral;                                                     \
    }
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

const Vector3f kZero(0.0f, 0.0f, 0.0f);
const Quaternionf kIdentity = Quaternionf::Identity();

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
    if (Animator* animator = Self(self))
        animator->ApplyBuiltinRootMotion();
}

void Animator_GetIKPosition(ScriptingObjectPtr self, int32_t goal, Vector3f* out)
{
    Animator* animator = Self(self);
    *out = animator != nullptr ? animator->GetIKPosition(goal) : kZero;
}

void Animator_SetIKPosition(ScriptingObjectPtr self, int32_t goal, const Vector3f* value)
{
    if (Animator* animator = Self(self))
        animator->SetIKPosition(goal, *value);
}

void Animator_GetIKRotation(ScriptingObjectPtr self, int32_t goal, Quaternionf* out)
{
    Animator* animator = Self(self);
    *out = animator != nullptr ? animator->GetIKRotation(goal) : kIdentity;
}

void Animator_SetIKRotation(ScriptingObjectPtr self, int32_t goal, const Quaternionf* value)
{
    if (Animator* animator = Self(self))
        animator->SetIKRotation(goal, *value);
}

void Animator_GetIKHintPosition(ScriptingObjectPtr self, int32_t hint, Vector3f* out)
{
    Animator* animator = Self(self);
    *out = animator != nullptr ? animator->GetIKHintPosition(hint) : kZero;
}

void Animator_SetIKHintPosition(ScriptingObjectPtr self, int32_t hint, const Vector3f* value)
{
    if (Animator* animator = Self(self))
        animator->SetIKHintPosition(hint, *value);
}

// Lane 1-3 the weight times the body, head and eyes weights; lane 0 the clamp.
void Animator_SetLookAtWeight(ScriptingObjectPtr self, float weight, float body, float head, float eyes, float clamp)
{
    Animator* animator = Self(self);
    if (animator == nullptr)
        return;
    animator->SetLookAtWeightLane(1, weight * body);
    animator->SetLookAtWeightLane(2, weight * head);
    animator->SetLookAtWeightLane(3, weight * eyes);
    animator->SetLookAtWeightLane(0, clamp);
}

void Animator_SetTarget(ScriptingObjectPtr self, int32_t target, float targetNormalizedTime)
{
    if (Animator* animator = Self(self))
        animator->SetTarget(target, targetNormalizedTime);
}

// The managed weight mask: three position weights, then the rotation weight.
struct ScriptMatchTargetWeightMask
{
    Vector3f position;
    float rotation;
};

void Animator_MatchTarget(ScriptingObjectPtr self, const Vector3f* position, const Quaternionf* rotation,
                          int32_t target, const ScriptMatchTargetWeightMask* mask, float start, float end)
{
    Animator* animator = Self(self);
    if (animator == nullptr)
        return;
    Animator::MatchTargetWeightMask weights;
    weights.position = mask->position;
    weights.rotation = mask->rotation;
    animator->MatchTarget(*position, *rotation, target, weights, start, end);
}

void Animator_InterruptMatchTarget(ScriptingObjectPtr self, bool completeMatch)
{
    if (Animator* animator = Self(self))
        animator->InterruptMatchTarget(completeMatch);
}

template <class F> const void* Fn(F* function)
{
    return reinterpret_cast<const void*>(function);
}

const char* const kBindingNames[] = {
    "SorviEngine.Animator::INTERNAL_get_deltaPosition",
    "SorviEngine.Animator::INTERNAL_get_deltaRotation",
    "SorviEngine.Animator::INTERNAL_get_velocity",
    "SorviEngine.Animator::INTERNAL_get_angularVelocity",
    "SorviEngine.Animator::INTERNAL_get_rootPosition",
    "SorviEngine.Animator::INTERNAL_set_rootPosition",
    "SorviEngine.Animator::INTERNAL_get_rootRotation",
    "SorviEngine.Animator::INTERNAL_set_rootRotation",
    "SorviEngine.Animator::INTERNAL_CALL_GetBodyPositionInternal",
    "SorviEngine.Animator::INTERNAL_CALL_SetBodyPositionInternal",
    "SorviEngine.Animator::INTERNAL_CALL_GetBodyRotationInternal",
    "SorviEngine.Animator::INTERNAL_CALL_SetBodyRotationInternal",
    "SorviEngine.Animator::INTERNAL_get_pivotPosition",
    "SorviEngine.Animator::INTERNAL_get_targetPosition",
    "SorviEngine.Animator::INTERNAL_get_targetRotation",
    "SorviEngine.Animator::get_applyRootMotion",
    "SorviEngine.Animator::set_applyRootMotion",
    "SorviEngine.Animator::get_linearVelocityBlending",
    "SorviEngine.Animator::set_linearVelocityBlending",
    "SorviEngine.Animator::get_allowConstantClipSamplingOptimization",
    "SorviEngine.Animator::set_allowConstantClipSamplingOptimization",
    "SorviEngine.Animator::get_gravityWeight",
    "SorviEngine.Animator::get_pivotWeight",
    "SorviEngine.Animator::get_isInitialized",
    "SorviEngine.Animator::get_isMatchingTarget",
    "SorviEngine.Animator::get_feetPivotActive",
    "SorviEngine.Animator::set_feetPivotActive",
    "SorviEngine.Animator::get_stabilizeFeet",
    "SorviEngine.Animator::set_stabilizeFeet",
    "SorviEngine.Animator::get_layersAffectMassCenter",
    "SorviEngine.Animator::set_layersAffectMassCenter",
    "SorviEngine.Animator::ApplyBuiltinRootMotion",
    "SorviEngine.Animator::INTERNAL_CALL_GetIKPositionInternal",
    "SorviEngine.Animator::INTERNAL_CALL_SetIKPositionInternal",
    "SorviEngine.Animator::INTERNAL_CALL_GetIKRotationInternal",
    "SorviEngine.Animator::INTERNAL_CALL_SetIKRotationInternal",
    "SorviEngine.Animator::GetIKPositionWeightInternal",
    "SorviEngine.Animator::SetIKPositionWeightInternal",
    "SorviEngine.Animator::GetIKRotationWeightInternal",
    "SorviEngine.Animator::SetIKRotationWeightInternal",
    "SorviEngine.Animator::INTERNAL_CALL_GetIKHintPositionInternal",
    "SorviEngine.Animator::INTERNAL_CALL_SetIKHintPositionInternal",
    "SorviEngine.Animator::GetHintWeightPositionInternal",
    "SorviEngine.Animator::SetIKHintPositionWeightInternal",
    "SorviEngine.Animator::INTERNAL_CALL_SetLookAtPositionInternal",
    "SorviEngine.Animator::SetLookAtWeightInternal",
    "SorviEngine.Animator::SetTarget",
    "SorviEngine.Animator::INTERNAL_CALL_MatchTarget",
    "SorviEngine.Animator::InterruptMatchTarget",
    nullptr,
};
const void* const kBindingFunctions[] = {
    Fn(&Animator_GetDeltaPosition),
    Fn(&Animator_GetDeltaRotation),
    Fn(&Animator_GetVelocity),
    Fn(&Animator_GetAngularVelocity),
    Fn(&Animator_GetRootPosition),
    Fn(&Animator_SetRootPosition),
    Fn(&Animator_GetRootRotation),
    Fn(&Animator_SetRootRotation),
    Fn(&Animator_GetBodyPosition),
    Fn(&Animator_SetBodyPosition),
    Fn(&Animator_GetBodyRotation),
    Fn(&Animator_SetBodyRotation),
    Fn(&Animator_GetPivotPosition),
    Fn(&Animator_GetTargetPosition),
    Fn(&Animator_GetTargetRotation),
    Fn(&Animator_GetApplyRootMotion),
    Fn(&Animator_SetApplyRootMotion),
    Fn(&Animator_GetLinearVelocityBlending),
    Fn(&Animator_SetLinearVelocityBlending),
    Fn(&Animator_GetAllowConstantClipSampling),
    Fn(&Animator_SetAllowConstantClipSampling),
    Fn(&Animator_GetGravityWeight),
    Fn(&Animator_GetPivotWeight),
    Fn(&Animator_IsInitialized),
    Fn(&Animator_IsMatchingTarget),
    Fn(&Animator_GetFeetPivotActive),
    Fn(&Animator_SetFeetPivotActive),
    Fn(&Animator_GetStabilizeFeet),
    Fn(&Animator_SetStabilizeFeet),
    Fn(&Animator_GetLayersAffectMassCenter),
    Fn(&Animator_SetLayersAffectMassCenter),
    Fn(&Animator_ApplyBuiltinRootMotion),
    Fn(&Animator_GetIKPosition),
    Fn(&Animator_SetIKPosition),
    Fn(&Animator_GetIKRotation),
    Fn(&Animator_SetIKRotation),
    Fn(&Animator_GetIKPositionWeight),
    Fn(&Animator_SetIKPositionWeight),
    Fn(&Animator_GetIKRotationWeight),
    Fn(&Animator_SetIKRotationWeight),
    Fn(&Animator_GetIKHintPosition),
    Fn(&Animator_SetIKHintPosition),
    Fn(&Animator_GetIKHintPositionWeight),
    Fn(&Animator_SetIKHintPositionWeight),
    Fn(&Animator_SetLookAtPosition),
    Fn(&Animator_SetLookAtWeight),
    Fn(&Animator_SetTarget),
    Fn(&Animator_MatchTarget),
    Fn(&Animator_InterruptMatchTarget),
    nullptr,
};
static_assert(sizeof(kBindingNames) == sizeof(kBindingFunctions), "one function per binding name");

void RegisterAnimatorRootMotionBindings()
{
    RegisterBindingTable(kBindingNames, kBindingFunctions);
}
} // namespace

void AddAnimatorRootMotionBindings()
{
    AddModuleScriptBindingsStep(&RegisterAnimatorRootMotionBindings);
}
