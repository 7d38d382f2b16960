// The script calls of the animation classes whose bodies are shared answers
// of the clip and of the legacy Animation component.
#include "modules/Animation/AnimationBindings.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// The engine object behind a wrapper; null (with NullReferenceException
// raised) when the wrapper is null, unbound or of another class.
template <class T> T* Self(ScriptingObjectPtr self)
{
    T* object = ObjectCast<T>(ScriptingObjectGetNativeObject(self));
    if (object == nullptr)
        RaiseNullReferenceException();
    return object;
}

bool Motion_IsLegacy(ScriptingObjectPtr self)
{
    Motion* motion = Self<Motion>(self);
    return motion != nullptr && motion->IsLegacy();
}

bool Motion_IsHumanMotion(ScriptingObjectPtr self)
{
    AnimationClip* clip = Self<AnimationClip>(self);
    return clip != nullptr && clip->IsHumanMotion();
}

int32_t Animation_GetCullingType(ScriptingObjectPtr self)
{
    Animation* animation = Self<Animation>(self);
    return animation != nullptr ? animation->GetCullingType() : 0;
}

bool Animation_GetAnimatePhysics(ScriptingObjectPtr self)
{
    Animation* animation = Self<Animation>(self);
    return animation != nullptr && animation->GetAnimatePhysics();
}

const char* const kBindingNames[] = {
    "SorviEngine.AnimationClip::get_legacy",
    "SorviEngine.AnimationClip::get_humanMotion",
    "SorviEngine.Animation::get_cullingType",
    "SorviEngine.Animation::get_animatePhysics",
    nullptr,
};
const void* const kBindingFunctions[] = {
    reinterpret_cast<const void*>(&Motion_IsLegacy),
    reinterpret_cast<const void*>(&Motion_IsHumanMotion),
    reinterpret_cast<const void*>(&Animation_GetCullingType),
    reinterpret_cast<const void*>(&Animation_GetAnimatePhysics),
    nullptr,
};

void RegisterAnimationBindings()
{
    RegisterBindingTable(kBindingNames, kBindingFunctions);
}
} // namespace

void AddAnimationBindings()
{
    AddModuleScriptBindingsStep(&RegisterAnimationBindings);
}
