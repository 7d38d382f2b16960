// The run-on-load manager's calls into the scripting runtime: classes by
// assembly, namespace and name, static methods by name with any parameter
// count, each invoked without target or arguments.
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Shell/Startup/RuntimeInitializeOnLoadManager.h"

namespace
{
class ManagedRunOnLoadCalls final : public RunOnLoadScriptingInterface
{
public:
    ScriptingClassPtr FindClassByName(const char* assembly, const char* nameSpace, const char* className) override
    {
        return GetScriptingClassByName(assembly, nameSpace, className);
    }
    void* FindMethodInClass(ScriptingClassPtr klass, const char* name) override
    {
        return FindScriptingMethodByName(klass, name, -1).method;
    }
    // The call logs a managed exception itself; the next method still runs.
    void InvokeStaticMethod(void* method) override
    {
        ManagedCall call(ScriptingMethodFromHandle(static_cast<ScriptingMethodHandle>(method)));
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
    }
};
ManagedRunOnLoadCalls s_RunOnLoadCalls;
} // namespace

void InstallRunOnLoadCalls()
{
    RunOnLoadScriptingSeam().Install(&s_RunOnLoadCalls);
}
