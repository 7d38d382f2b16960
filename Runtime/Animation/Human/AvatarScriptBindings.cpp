// The script bindings of avatars: SorviEngine.Avatar, AvatarBuilder,
// HumanTrait and HumanPoseHandler. The avatar
// mask's table is not part of the player's script interface.
#include "Runtime/Animation/Human/AvatarScriptBindings.h"

#include <cstring>
#include <vector>

#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/Animation/Human/AvatarBuilder.h"
#include "Runtime/Animation/Human/HumanPoseHandler.h"
#include "Runtime/Animation/Human/HumanTrait.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/Bindings/NativeObjectOrRaise.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace
{
// The length is counted in bytes up to the terminator, so text must not be null.
ScriptingStringPtr NewString(const char* text)
{
    return ScriptingStringNewLength(text, int32_t(std::strlen(text)));
}

// Calls name once for each index from 0 to count - 1, so the position in the managed array is the
// muscle or bone index that the other HumanTrait calls take. Without a class cache the array is
// requested with a null element class.
ScriptingArrayPtr NewStringArray(const char* (*name)(int32_t), int32_t count)
{
    const ScriptingClassCache* cache = GetScriptingClassCache();
    ScriptingArrayPtr array = ScriptingArrayNew(cache != nullptr ? cache->String : nullptr, uintptr_t(count));
    for (int32_t i = 0; i < count; ++i)
        ScriptingArraySetRef(array, uintptr_t(i), reinterpret_cast<ScriptingObjectPtr>(NewString(name(i))));
    return array;
}

// ---- Avatar -----------------------------------------------------------------

bool Avatar_get_isValid(ScriptingObjectPtr self)
{
    // NativeObjectOrRaise can answer null and come back here, so the bindings that use it test the
    // result and still give a neutral answer: false, 0, an identity rotation or no action.
    const Avatar* avatar = NativeObjectOrRaise<Avatar>(self);
    return avatar != nullptr && avatar->IsValid();
}

bool Avatar_get_isHuman(ScriptingObjectPtr self)
{
    const Avatar* avatar = NativeObjectOrRaise<Avatar>(self);
    return avatar != nullptr && avatar->IsHuman();
}

void Avatar_SetMuscleMinMax(ScriptingObjectPtr self, int32_t muscle, float minimum, float maximum)
{
    if (Avatar* avatar = NativeObjectOrRaise<Avatar>(self))
        avatar->SetMuscleMinMax(muscle, minimum, maximum);
}

void Avatar_SetParameter(ScriptingObjectPtr self, int32_t parameter, float value)
{
    if (Avatar* avatar = NativeObjectOrRaise<Avatar>(self))
        avatar->SetParameter(parameter, value);
}

float Avatar_GetAxisLength(ScriptingObjectPtr self, int32_t bone)
{
    const Avatar* avatar = NativeObjectOrRaise<Avatar>(self);
    return avatar != nullptr ? avatar->GetAxisLength(bone) : 0.0f;
}

// The rotation goes back through out instead of a return value, as in the other INTERNAL_CALL
// entries that answer a vector or quaternion. It is written on both branches, so the caller's
// storage does not stay unset when the avatar cannot be resolved.
void Avatar_GetPreRotation(ScriptingObjectPtr self, int32_t bone, Quaternionf* out)
{
    const Avatar* avatar = NativeObjectOrRaise<Avatar>(self);
    *out = avatar != nullptr ? avatar->GetPreRotation(bone) : Quaternionf::Identity();
}

void Avatar_GetPostRotation(ScriptingObjectPtr self, int32_t bone, Quaternionf* out)
{
    const Avatar* avatar = NativeObjectOrRaise<Avatar>(self);
    *out = avatar != nullptr ? avatar->GetPostRotation(bone) : Quaternionf::Identity();
}

// parent and rotation are read only once the avatar is resolved, but out must point to valid
// storage in either case.
void Avatar_GetZYPostQ(ScriptingObjectPtr self, int32_t bone, const Quaternionf* parent, const Quaternionf* rotation,
                       Quaternionf* out)
{
    const Avatar* avatar = NativeObjectOrRaise<Avatar>(self);
    *out = avatar != nullptr ? avatar->GetZYPostQ(bone, *parent, *rotation) : Quaternionf::Identity();
}

void Avatar_GetZYRoll(ScriptingObjectPtr self, int32_t bone, const Vector3f* uvw, Quaternionf* out)
{
    const Avatar* avatar = NativeObjectOrRaise<Avatar>(self);
    *out = avatar != nullptr ? avatar->GetZYRoll(bone, *uvw) : Quaternionf::Identity();
}

// The fallback is 1 on each axis rather than 0, so a caller that multiplies by the sign leaves its
// values unchanged.
void Avatar_GetLimitSign(ScriptingObjectPtr self, int32_t bone, Vector3f* out)
{
    const Avatar* avatar = NativeObjectOrRaise<Avatar>(self);
    *out = avatar != nullptr ? avatar->GetLimitSign(bone) : Vector3f(1.0f, 1.0f, 1.0f);
}

// ---- AvatarBuilder ----------------------------------------------------------

// Builds a new avatar on the game object's hierarchy; a failed build logs
// its line and still answers the (not valid) avatar.
ScriptingObjectPtr BuildAndAnswer(GameObject& gameObject, const HumanDescription& description, AvatarRigKind rig,
                                  bool restrictToSkeleton)
{
    // When no object could be produced the script gets null and nothing is logged. This differs
    // from a failed build, which still hands back a wrapper.
    Avatar* avatar = Object::Produce<Avatar>();
    if (avatar == nullptr)
        return nullptr;
    const String result = AvatarBuilder::BuildAvatar(*avatar, gameObject, description, rig, restrictToSkeleton);
    if (!result.Empty())
        ErrorString(result.CStr());
    // Runs after the build so that the avatar wakes with its data already in place. It is not
    // skipped on failure, because the avatar is returned to the script in that case too.
    avatar->OnCreatedOrLoaded(kAwakeModeCloned);
    return GetScriptingWrapper(avatar);
}

// Shared entry check of the two build bindings. A null answer means the exception has been raised,
// and the caller must return before it touches the game object or creates an avatar.
GameObject* ScriptGameObject(ScriptingObjectPtr go)
{
    GameObject* gameObject = ObjectCast<GameObject>(ScriptingObjectGetNativeObject(go));
    if (gameObject == nullptr)
        RaiseNullReferenceExceptionFormat("go is null");
    return gameObject;
}

ScriptingObjectPtr AvatarBuilder_BuildHumanAvatarMono(ScriptingObjectPtr go, const ScriptHumanDescription* description)
{
    GameObject* gameObject = ScriptGameObject(go);
    if (gameObject == nullptr)
        return nullptr;
    // The game object is checked first, so a bad one costs no conversion. The final true limits
    // the collected transforms to the skeleton that the script's description lists.
    HumanDescription native;
    AvatarBuilder::ConvertHumanDescription(*description, native);
    return BuildAndAnswer(*gameObject, native, kRigHuman, true);
}

ScriptingObjectPtr AvatarBuilder_BuildGenericAvatar(ScriptingObjectPtr go, ScriptingStringPtr rootMotionName)
{
    GameObject* gameObject = ScriptGameObject(go);
    if (gameObject == nullptr)
        return nullptr;
    // Only the root motion name is filled in; the human and skeleton lists stay empty and the
    // other fields keep their defaults. With no skeleton list to go by, the restriction is passed
    // as false.
    HumanDescription description;
    description.m_RootMotionBoneName = ScriptingStringToEngineString(rootMotionName);
    return BuildAndAnswer(*gameObject, description, kRigGeneric, false);
}

// ---- HumanTrait -------------------------------------------------------------

ScriptingArrayPtr HumanTrait_get_MuscleName()
{
    return NewStringArray(&HumanTrait::GetMuscleName, HumanTrait::kMuscleCount);
}

ScriptingArrayPtr HumanTrait_get_BoneName()
{
    return NewStringArray(&HumanTrait::GetBoneNameScript, HumanTrait::kBoneCount);
}

// Needs a wrapper because the first argument is a managed avatar that has to be resolved.
// HumanTrait functions that take and return plain values are entered in the binding table
// directly.
bool HumanTrait_HasCollider(ScriptingObjectPtr avatar, int32_t bone)
{
    const Avatar* native = NativeObjectOrRaise<Avatar>(avatar);
    return native != nullptr && HumanTrait::HasCollider(native, bone);
}

// ---- HumanPoseHandler -------------------------------------------------------

// The handler lives in the script object's m_Ptr field, at the offset Mono
// gives it (an object field's offset counts the object header).
char* HandlerSlot(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return nullptr;
    // Looks the field up by name on each call, so the managed class must keep a field called
    // m_Ptr. If it is missing the slot is null, and HandlerOf then answers null as for a disposed
    // handler.
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(self), "m_Ptr");
    return field != nullptr ? reinterpret_cast<char*>(self) + ScriptingFieldGetOffset(field) : nullptr;
}

HumanPoseHandler* HandlerOf(ScriptingObjectPtr self)
{
    HumanPoseHandler* handler = nullptr;
    // Copies the pointer's bytes instead of dereferencing a cast address, which avoids relying on
    // the slot's alignment or declared type. StoreHandler writes it the same way.
    if (const char* slot = HandlerSlot(self))
        std::memcpy(&handler, slot, sizeof(handler));
    return handler;
}

void StoreHandler(ScriptingObjectPtr self, HumanPoseHandler* handler)
{
    if (char* slot = HandlerSlot(self))
        std::memcpy(slot, &handler, sizeof(handler));
}

// Both may be null (a handler that reads the neutral pose, or one bound to no
// transform).
void HumanPoseHandler_Internal_HumanPoseHandler(ScriptingObjectPtr self, ScriptingObjectPtr avatar,
                                                ScriptingObjectPtr root)
{
    // A null argument is accepted, but a non-null one that does not resolve ends the call. Both
    // checks come before the delete, so on such a failure the object keeps the handler it had.
    const Avatar* nativeAvatar = nullptr;
    if (avatar != nullptr && (nativeAvatar = NativeObjectOrRaise<Avatar>(avatar)) == nullptr)
        return;
    Transform* nativeRoot = nullptr;
    if (root != nullptr && (nativeRoot = NativeObjectOrRaise<Transform>(root)) == nullptr)
        return;
    // Frees the handler left by an earlier constructor call on the same object; on a fresh object
    // the field is null and the delete does nothing. The script object owns the new handler until
    // Dispose.
    delete HandlerOf(self);
    StoreHandler(self, HumanPoseHandler::Create(nativeAvatar, nativeRoot));
}

// Clearing the slot after the delete is what makes a second Dispose harmless, and it lets the pose
// calls recognise a disposed handler.
void HumanPoseHandler_Dispose(ScriptingObjectPtr self)
{
    delete HandlerOf(self);
    StoreHandler(self, nullptr);
}

// The 95 muscles from element 0 of a managed array; a shorter (or null)
// array raises ArgumentException "muscles" before the handler is reached.
float* MuscleArray(ScriptingArrayPtr muscles)
{
    // Null is mapped to length 0 so that one comparison handles both errors. With 95 muscles, an
    // array of 94 raises, while 95 or 120 elements pass.
    const uintptr_t length = muscles != nullptr ? ScriptingArrayLength(muscles) : 0;
    if (length < uintptr_t(HumanPoseHandler::kMuscleCount))
    {
        RaiseArgumentException("muscles");
        return nullptr;
    }
    // Points straight into the managed array, so what GetHumanPose writes lands in the script's
    // own elements and needs no copy back.
    return static_cast<float*>(ScriptingArrayElementPtr(muscles, 0, sizeof(float)));
}

// A disposed handler answers false and reads or writes nothing.
bool HumanPoseHandler_Internal_GetHumanPose(ScriptingObjectPtr self, Vector3f* bodyPosition, Quaternionf* bodyRotation,
                                            ScriptingArrayPtr muscles)
{
    HumanPoseHandler* handler = HandlerOf(self);
    // The array is examined only if there is a handler, so a disposed one answers false without
    // raising, even for a short array. The null test below then covers both cases.
    float* values = handler != nullptr ? MuscleArray(muscles) : nullptr;
    if (values == nullptr)
        return false;
    handler->GetHumanPose(*bodyPosition, *bodyRotation, values);
    return true;
}

bool HumanPoseHandler_Internal_SetHumanPose(ScriptingObjectPtr self, const Vector3f* bodyPosition,
                                            const Quaternionf* bodyRotation, ScriptingArrayPtr muscles)
{
    HumanPoseHandler* handler = HandlerOf(self);
    // Same guard and order as in the getter, but the elements are only read here.
    const float* values = handler != nullptr ? MuscleArray(muscles) : nullptr;
    if (values == nullptr)
        return false;
    handler->SetHumanPose(*bodyPosition, *bodyRotation, values);
    return true;
}

// One list expanded twice below, once for names and once for functions, so a name and its function
// share an index. A binding is added or removed as a single row. The INTERNAL_CALL rows are those
// whose function takes vectors, quaternions or the human description by pointer.
#define SORVI_AVATAR_BINDINGS(X)                                                                                       \
    X(Avatar, get_isValid, Avatar_get_isValid)                                                                         \
    X(Avatar, get_isHuman, Avatar_get_isHuman)                                                                         \
    X(Avatar, SetMuscleMinMax, Avatar_SetMuscleMinMax)                                                                 \
    X(Avatar, SetParameter, Avatar_SetParameter)                                                                       \
    X(Avatar, GetAxisLength, Avatar_GetAxisLength)                                                                     \
    X(Avatar, INTERNAL_CALL_GetPreRotation, Avatar_GetPreRotation)                                                     \
    X(Avatar, INTERNAL_CALL_GetPostRotation, Avatar_GetPostRotation)                                                   \
    X(Avatar, INTERNAL_CALL_GetZYPostQ, Avatar_GetZYPostQ)                                                             \
    X(Avatar, INTERNAL_CALL_GetZYRoll, Avatar_GetZYRoll)                                                               \
    X(Avatar, INTERNAL_CALL_GetLimitSign, Avatar_GetLimitSign)                                                         \
    X(HumanTrait, get_MuscleCount, HumanTrait::GetMuscleCount)                                                         \
    X(HumanTrait, get_BoneCount, HumanTrait::GetBoneCount)                                                             \
    X(HumanTrait, MuscleFromBone, HumanTrait::MuscleFromBone)                                                          \
    X(HumanTrait, BoneFromMuscle, HumanTrait::BoneFromMuscle)                                                          \
    X(HumanTrait, RequiredBone, HumanTrait::RequiredBone)                                                              \
    X(HumanTrait, get_RequiredBoneCount, HumanTrait::GetRequiredBoneCount)                                             \
    X(HumanTrait, GetMuscleDefaultMin, HumanTrait::GetMuscleDefaultMin)                                                \
    X(HumanTrait, GetMuscleDefaultMax, HumanTrait::GetMuscleDefaultMax)                                                \
    X(HumanTrait, GetParentBone, HumanTrait::GetParentBone)                                                            \
    X(HumanTrait, HasCollider, HumanTrait_HasCollider)                                                                 \
    X(HumanTrait, get_MuscleName, HumanTrait_get_MuscleName)                                                           \
    X(HumanTrait, get_BoneName, HumanTrait_get_BoneName)                                                               \
    X(HumanPoseHandler, Internal_HumanPoseHandler, HumanPoseHandler_Internal_HumanPoseHandler)                         \
    X(HumanPoseHandler, Dispose, HumanPoseHandler_Dispose)                                                             \
    X(HumanPoseHandler, INTERNAL_CALL_Internal_GetHumanPose, HumanPoseHandler_Internal_GetHumanPose)                   \
    X(HumanPoseHandler, INTERNAL_CALL_Internal_SetHumanPose, HumanPoseHandler_Internal_SetHumanPose)                   \
    X(AvatarBuilder, INTERNAL_CALL_BuildHumanAvatarMono, AvatarBuilder_BuildHumanAvatarMono)                           \
    X(AvatarBuilder, BuildGenericAvatar, AvatarBuilder_BuildGenericAvatar)

// The first row becomes "SorviEngine.Avatar::get_isValid". The trailing comma separates the rows
// and leaves room for the closing null.
#define SORVI_AVATAR_BINDING_NAME(klass, method, function) "SorviEngine." #klass "::" #method,
// The cast drops the function's type, so the compiler cannot check a signature against the managed
// declaration; changing parameters here means changing them there too. The function must not be
// overloaded, as the cast could not pick one.
#define SORVI_AVATAR_BINDING_FUNCTION(klass, method, function) reinterpret_cast<const void*>(&function),
// Both tables end in null at the same index, because they come from the same rows.
const char* const kBindingNames[] = {SORVI_AVATAR_BINDINGS(SORVI_AVATAR_BINDING_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_AVATAR_BINDINGS(SORVI_AVATAR_BINDING_FUNCTION) nullptr};
#undef SORVI_AVATAR_BINDING_FUNCTION
#undef SORVI_AVATAR_BINDING_NAME

void RegisterAvatarBindings()
{
    RegisterBindingTable(kBindingNames, kBindingFunctions);
}
} // namespace

void AvatarBuilder::ConvertHumanDescription(const ScriptHumanDescription& script, HumanDescription& description)
{
    // Starts from defaults so that a reused description keeps nothing from earlier. The fields not
    // assigned below, such as m_SkeletonHasParents, depend on this.
    description = HumanDescription();
    const uintptr_t humanCount = ScriptingArrayLength(script.human);
    description.m_Human.resize(humanCount);
    for (uintptr_t i = 0; i < humanCount; ++i)
    {
        // The records lie inline in the managed array, so the struct's size is the step between
        // elements. ScriptHumanBone must therefore match the managed layout field for field, or
        // later elements are read from the wrong place.
        const auto* bone =
            static_cast<const ScriptHumanBone*>(ScriptingArrayElementPtr(script.human, i, sizeof(ScriptHumanBone)));
        HumanBoneDescription& out = description.m_Human[i];
        out.m_BoneName = ScriptingStringToEngineString(bone->boneName);
        out.m_HumanName = ScriptingStringToEngineString(bone->humanName);
        out.m_Limit.m_Min = Vector3f(bone->limit.min[0], bone->limit.min[1], bone->limit.min[2]);
        out.m_Limit.m_Max = Vector3f(bone->limit.max[0], bone->limit.max[1], bone->limit.max[2]);
        out.m_Limit.m_Center = Vector3f(bone->limit.center[0], bone->limit.center[1], bone->limit.center[2]);
        out.m_Limit.m_AxisLength = bone->limit.axisLength;
        // The flag's sense is inverted: 1 gives an unmodified limit, while 0 or any other value
        // marks the limit as modified.
        out.m_Limit.m_Modified = bone->limit.useDefaultValues != 1;
    }
    const uintptr_t skeletonCount = ScriptingArrayLength(script.skeleton);
    description.m_Skeleton.resize(skeletonCount);
    for (uintptr_t i = 0; i < skeletonCount; ++i)
    {
        const auto* bone = static_cast<const ScriptSkeletonBone*>(
            ScriptingArrayElementPtr(script.skeleton, i, sizeof(ScriptSkeletonBone)));
        SkeletonBone& out = description.m_Skeleton[i];
        out.m_Name = ScriptingStringToEngineString(bone->name);
        // The parent name is carried over although m_SkeletonHasParents stays false after the
        // reset above.
        out.m_ParentName = ScriptingStringToEngineString(bone->parentName);
        out.m_Position = Vector3f(bone->position[0], bone->position[1], bone->position[2]);
        out.m_Rotation = Quaternionf(bone->rotation[0], bone->rotation[1], bone->rotation[2], bone->rotation[3]);
        out.m_Scale = Vector3f(bone->scale[0], bone->scale[1], bone->scale[2]);
    }
    // The order here is the order of the script's parameters array: parameters[3] goes to
    // m_LegTwist and parameters[4] to m_ArmStretch. All seven are floats, so a swapped pair would
    // compile and silently mix up the rig settings.
    float* const parameters[] = {&description.m_ArmTwist,   &description.m_ForeArmTwist, &description.m_UpperLegTwist,
                                 &description.m_LegTwist,   &description.m_ArmStretch,   &description.m_LegStretch,
                                 &description.m_FeetSpacing};
    // The 7 has to agree with both the pointer list and the array in ScriptHumanDescription.
    for (int i = 0; i < 7; ++i)
        *parameters[i] = script.parameters[i];
    description.m_HasTranslationDoF = script.hasTranslationDoF != 0;
}

void AddAvatarScriptBindings()
{
    // Passes the function's address instead of calling it; the tables are registered when that
    // step runs.
    AddModuleScriptBindingsStep(&RegisterAvatarBindings);
}

// The table has static storage, so the caller must not free it and can walk it until the null
// entry.
const char* const* GetAvatarScriptBindingNames()
{
    return kBindingNames;
}
