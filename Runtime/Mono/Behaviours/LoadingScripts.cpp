// What loading asks of the scripting layer: the awake bucket a class's
// load order picks, an object's execution order (a behaviour's from its
// script), a produced behaviour's script binding and a behaviour's script
// class name for layout messages.
#include "Runtime/Mono/Behaviours/ExecutionOrder.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Persistence/Serialize/LoadingScriptInterface.h"

namespace
{
class MonoLoadingScripts final : public LoadingScriptInterface
{
public:
    int AwakeQueueOverride(const TypeDescriptor* type) override { return GetTypeOrder(type); }
    int ExecutionOrder(Object* object) override { return GetComponentExecutionOrder(object); }
    void BindBehaviourScript(Object* object, int32_t scriptID, Object* script) override
    {
        if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(object))
            behaviour->BindLoadedScript(scriptID, ObjectCast<MonoScript>(script));
    }
    bool ScriptFullClassName(Object* object, String& className) override
    {
        const MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(object);
        if (behaviour == nullptr)
            return false;
        className = behaviour->GetScriptFullClassName();
        return !className.Empty();
    }
};
MonoLoadingScripts s_LoadingScripts;
} // namespace

void InstallLoadingScripts()
{
    LoadingScriptSeam().Install(&s_LoadingScripts);
}
