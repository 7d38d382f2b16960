// The script calls of the avatar mask and of a controller's clip list.
#include "modules/Animation/AnimationAssetBindings.h"

#include "Runtime/Animation/Clips/AnimationClip.h"
#include "Runtime/Animation/Animator/RuntimeAnimatorController.h"
#include "Runtime/Animation/Human/AvatarMask.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "modules/Animation/AnimationBindings.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
// Shared entry of the mask calls. For a null or dead wrapper LiveScriptObject raises and gives
// null, so the callers merely have to skip their work and return a neutral value.
AvatarMask* Mask(ScriptingObjectPtr self)
{
    return LiveScriptObject<AvatarMask>(self);
}

void AvatarMask_Internal_Create(ScriptingObjectPtr self)
{
    AvatarMask* mask = Object::Produce<AvatarMask>();
    // If no mask could be produced the wrapper stays unbound, and later calls on it are treated
    // like calls on a dead object.
    if (mask == nullptr)
        return;
    // The wrapper is bound before the awake call, so the mask already has its script object when
    // OnCreatedOrLoaded runs.
    BindScriptingWrapper(self, mask);
    mask->OnCreatedOrLoaded(kAwakeModeCloned);
}

// The part number goes to the mask as it is. False can mean that the part is inactive or that the
// mask is gone; in the second case an exception is pending as well.
bool AvatarMask_GetHumanoidBodyPartActive(ScriptingObjectPtr self, int32_t part)
{
    AvatarMask* mask = Mask(self);
    return mask != nullptr && mask->GetHumanoidBodyPartActive(part);
}

void AvatarMask_SetHumanoidBodyPartActive(ScriptingObjectPtr self, int32_t part, bool value)
{
    if (AvatarMask* mask = Mask(self))
        mask->SetHumanoidBodyPartActive(part, value);
}

int32_t AvatarMask_get_transformCount(ScriptingObjectPtr self)
{
    AvatarMask* mask = Mask(self);
    return mask != nullptr ? mask->GetTransformCount() : 0;
}

// The count is passed on unchanged, and it is the mask that resizes its list of paths. The paths
// and active flags are then filled in by index through the calls below.
void AvatarMask_set_transformCount(ScriptingObjectPtr self, int32_t count)
{
    if (AvatarMask* mask = Mask(self))
        mask->SetTransformCount(count);
}

// The transform argument must be alive; a null or dead one raises.
template <void (AvatarMask::*Change)(Transform&, bool)>
void ChangeTransformPath(ScriptingObjectPtr self, ScriptingObjectPtr transform, bool recursive)
{
    // The mask is resolved first and the transform is looked up only if that succeeded, so a call
    // with both dead raises one exception and not two. Adding and removing share this body, with
    // the member function chosen at compile time through the template argument.
    AvatarMask* mask = Mask(self);
    Transform* target = mask != nullptr ? LiveScriptObject<Transform>(transform) : nullptr;
    if (target != nullptr)
        (mask->*Change)(*target, recursive);
}

// A live mask gives a new managed string; null is returned just for a mask that could not be
// resolved.
ScriptingStringPtr AvatarMask_GetTransformPath(ScriptingObjectPtr self, int32_t index)
{
    AvatarMask* mask = Mask(self);
    return mask != nullptr ? NewScriptingString(mask->GetTransformPath(index)) : nullptr;
}

void AvatarMask_SetTransformPath(ScriptingObjectPtr self, int32_t index, ScriptingStringPtr path)
{
    // The converted string is a temporary that lives until the end of this statement, which covers
    // the call. The pointer from CStr must not be kept beyond it.
    if (AvatarMask* mask = Mask(self))
        mask->SetTransformPath(index, ScriptingStringToEngineString(path).CStr());
}

// Uses the same index as the path calls, so entry i of the mask is its path together with this
// flag.
bool AvatarMask_GetTransformActive(ScriptingObjectPtr self, int32_t index)
{
    AvatarMask* mask = Mask(self);
    return mask != nullptr && mask->GetTransformActive(index);
}

void AvatarMask_SetTransformActive(ScriptingObjectPtr self, int32_t index, bool value)
{
    if (AvatarMask* mask = Mask(self))
        mask->SetTransformActive(index, value);
}

bool AvatarMask_get_hasFeetIK(ScriptingObjectPtr self)
{
    AvatarMask* mask = Mask(self);
    return mask != nullptr && mask->GetHasFeetIK();
}

// The controller's clips in its order; a clip that no longer resolves is a
// null element.
ScriptingArrayPtr RuntimeAnimatorController_get_animationClips(ScriptingObjectPtr self)
{
    RuntimeAnimatorController* controller = LiveScriptObject<RuntimeAnimatorController>(self);
    // A dead controller gives a null array, while a live one without clips gives an array of
    // length zero.
    if (controller == nullptr)
        return nullptr;
    const DynamicArray<PPtr<AnimationClip>>& clips = controller->GetAnimationClips();
    // The array is typed and sized from the clip list up front, and entries without a clip keep
    // their place. Instance IDs 12, 0 and 15 give a wrapper, null and a wrapper, so script indices
    // match those of the controller.
    ScriptingArrayPtr array = ScriptingArrayNew(EngineClass("SorviEngine", "AnimationClip"), clips.Size());
    for (size_t i = 0; i < clips.Size(); ++i)
        ScriptingArraySetRef(
            array, i, clips[i].GetInstanceID() != 0 ? PPtrToScriptingWrapper(clips[i].GetInstanceID()) : nullptr);
    return array;
}

// Each row gives the managed class, the managed method and the native function. The template rows
// need no parentheses, because they take a single argument and so contain no comma that the
// preprocessor could split at.
#define SORVI_ASSET_BINDINGS(X)                                                                                        \
    X(AvatarMask, Internal_Create, AvatarMask_Internal_Create)                                                         \
    X(AvatarMask, GetHumanoidBodyPartActive, AvatarMask_GetHumanoidBodyPartActive)                                     \
    X(AvatarMask, SetHumanoidBodyPartActive, AvatarMask_SetHumanoidBodyPartActive)                                     \
    X(AvatarMask, get_transformCount, AvatarMask_get_transformCount)                                                   \
    X(AvatarMask, set_transformCount, AvatarMask_set_transformCount)                                                   \
    X(AvatarMask, Internal_AddTransformPath, ChangeTransformPath<&AvatarMask::AddTransformPath>)                       \
    X(AvatarMask, Internal_RemoveTransformPath, ChangeTransformPath<&AvatarMask::RemoveTransformPath>)                 \
    X(AvatarMask, GetTransformPath, AvatarMask_GetTransformPath)                                                       \
    X(AvatarMask, SetTransformPath, AvatarMask_SetTransformPath)                                                       \
    X(AvatarMask, GetTransformActive, AvatarMask_GetTransformActive)                                                   \
    X(AvatarMask, SetTransformActive, AvatarMask_SetTransformActive)                                                   \
    X(AvatarMask, get_hasFeetIK, AvatarMask_get_hasFeetIK)                                                             \
    X(RuntimeAnimatorController, get_animationClips, RuntimeAnimatorController_get_animationClips)

// Builds the lookup name from the row: AvatarMask and GetTransformPath become
// "SorviEngine.AvatarMask::GetTransformPath". A misspelt class or method in the list still
// compiles, since it is just text.
#define SORVI_ASSET_BINDING_NAME(klass, method, function) "SorviEngine." #klass "::" #method,
#define SORVI_ASSET_BINDING_FUNCTION(klass, method, function) reinterpret_cast<const void*>(&function),
// Names and functions are expanded from the same list, which keeps both arrays in step. The
// closing nullptr marks the end for whoever walks them without a size.
const char* const kBindingNames[] = {SORVI_ASSET_BINDINGS(SORVI_ASSET_BINDING_NAME) nullptr};
const void* const kBindingFunctions[] = {SORVI_ASSET_BINDINGS(SORVI_ASSET_BINDING_FUNCTION) nullptr};
#undef SORVI_ASSET_BINDING_NAME
#undef SORVI_ASSET_BINDING_FUNCTION

void RegisterAnimationAssetBindings()
{
    RegisterBindingTable(kBindingNames, kBindingFunctions);
}
} // namespace

// Adds the registration as a step and does not run it, so it has to be called before the module's
// binding steps are carried out.
void AddAnimationAssetBindings()
{
    AddModuleScriptBindingsStep(&RegisterAnimationAssetBindings);
}

// Returns the very table that is registered, so the list cannot differ from the real bindings. It
// has static lifetime: callers read up to the null entry and free nothing.
const char* const* GetAnimationAssetBindingNames()
{
    return kBindingNames;
}
