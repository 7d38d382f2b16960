// The scripting layer's answers to the code beneath it about script
// behaviours and their scripts.
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Mono/Behaviours/ScriptBehaviours.h"
#include "Runtime/Objects/ScriptBehaviourInterface.h"

namespace
{
// Holds no state of its own: each answer is worked out at the call from the object or script
// passed in, the script cache or the current MonoManager. One shared instance can therefore serve
// all callers.
class MonoScriptBehaviours final : public ScriptBehaviourInterface
{
public:
    const TypeDescriptor* GetBehaviourType() const override { return TypeOf<MonoBehaviour>(); }
    ScriptingClassPtr GetBehaviourClass(const Object& object) const override
    {
        // The cast gives null for an object of another type, so a component that is no
        // MonoBehaviour yields a null class here and empty names in the two methods below.
        const MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(&object);
        return behaviour != nullptr ? behaviour->GetClass() : nullptr;
    }
    String GetBehaviourScriptClassName(const Object& behaviour) const override
    {
        const MonoBehaviour* script = ObjectCast<MonoBehaviour>(&behaviour);
        return script != nullptr ? script->GetScriptClassName() : String();
    }
    String GetBehaviourFullClassName(const Object& behaviour) const override
    {
        const MonoBehaviour* script = ObjectCast<MonoBehaviour>(&behaviour);
        return script != nullptr ? script->GetScriptFullClassName() : String();
    }
    void BindBehaviour(Component& component, MonoScript* script, ScriptingClassPtr klass) const override
    {
        MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(&component);
        if (behaviour == nullptr)
            return;
        // A given script takes precedence, and klass is then not looked at.
        if (script != nullptr)
            behaviour->SetScript(script);
        else
        {
            // A class without a stored script gets one, made once and found
            // again by the next component of the class.
            if (klass != nullptr && GetScriptingBackend().IsRuntimeLoaded() && FindMonoScriptForClass(klass) == nullptr)
                CreateMonoScriptForClass(klass);
            // Reached whether or not a script was created above, so the class is set even when
            // klass is null or the runtime is not loaded.
            behaviour->SetClass(klass, nullptr);
        }
    }
    ScriptingClassPtr GetClassForNativeType(const TypeDescriptor* type) const override
    {
        // The manager can be missing, in which case the type has no known class and the caller
        // gets null.
        const MonoManager* manager = GetMonoManager();
        return manager != nullptr ? manager->GetClassForNativeType(type) : nullptr;
    }
    // Asks the script cache directly, so unlike the lookup by name below it needs no MonoManager.
    MonoScript* FindScriptOfClass(ScriptingClassPtr klass) const override { return FindScriptClassInCache(klass); }
    MonoScript* FindScriptByClassName(const char* className) const override
    {
        const MonoManager* manager = GetMonoManager();
        return manager != nullptr ? manager->FindScriptByClassName(className) : nullptr;
    }
    ScriptingClassPtr GetScriptClass(const MonoScript& script) const override { return script.GetClass(); }
    String GetScriptClassName(const MonoScript& script) const override { return script.GetScriptClassName(); }
    ScriptTypeStatus GetScriptTypeStatus(const MonoScript& script) const override
    {
        return script.GetScriptTypeStatus();
    }
    bool IsEditorScript(const MonoScript& script) const override { return script.IsEditorScript(); }
    const char* GetScriptName(const MonoScript& script) const override { return script.GetName(); }
};

// The seam is given this object's address, so it has static storage and stays valid after the
// install function returns.
MonoScriptBehaviours s_Behaviours;
} // namespace

void InstallMonoScriptBehaviours()
{
    ScriptBehaviourSeam().Install(&s_Behaviours);
}
