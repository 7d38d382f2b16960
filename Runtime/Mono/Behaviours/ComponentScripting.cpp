// What script-facing component creation asks of the scripting runtime: the
// class of a managed type, the MonoBehaviour class, class relations and
// names, the script asset of a class and a component's managed wrapper.
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/GameObjectCreation.h"

namespace
{
class MonoComponentScripting final : public ComponentScriptingInterface
{
public:
    ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr type) override
    {
        return ScriptingClassFromSystemType(type);
    }
    ScriptingClassPtr GetMonoBehaviourClass() override { return GetCommonScriptingClasses().MonoBehaviour; }
    bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override
    {
        return ScriptingClassIsSubclassOfClass(klass, base);
    }
    const char* GetClassName(ScriptingClassPtr klass) override { return ScriptingClassGetName(klass); }
    void EnsureScriptForClass(ScriptingClassPtr klass) override
    {
        if (GetScriptingBackend().IsRuntimeLoaded() && FindMonoScriptForClass(klass) == nullptr)
            CreateMonoScriptForClass(klass);
    }
    ScriptingObjectPtr GetScriptingWrapper(Object& object) override { return ::GetScriptingWrapper(&object); }
};
MonoComponentScripting s_ComponentScripting;
} // namespace

void InstallComponentScripting()
{
    ComponentScriptingSeam().Install(&s_ComponentScripting);
}
