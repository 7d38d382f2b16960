// The native side of a component's transform (SorviEngine.Component).
#include <iterator>

#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr self)
{
    Component* component = ObjectCast<Component>(ScriptingObjectGetNativeObject(self));
    // A missing native object and a component without a game object are treated alike: the script
    // gets the exception, and the null only fills the return value.
    if (component == nullptr || component->GetGameObject() == nullptr)
    {
        RaiseNullReferenceExceptionForObject(self);
        return nullptr;
    }
    // The transform comes from the owning game object, so all components of one object report the
    // same one.
    return GetScriptingWrapper(component->GetGameObject()->GetTransform());
}

// A name belongs to the function at the same position in kFunctions, so entries must be added,
// removed or moved in both lists together.
const char* const kNames[] = {
    "SorviEngine.Component::get_transform",
    nullptr,
};
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Component_get_transform),
};
// Every name has its function (the name list ends with a null entry).
static_assert(std::size(kNames) == std::size(kFunctions) + 1);
} // namespace

void ProvideCoreAPIBindings()
{
    ProvideCoreBindingFunctions(kNames, kFunctions);
}
