#pragma once

#include "Runtime/Shell/Startup/RuntimeInitializeOnLoadManager.h"

// The scripting runtime's run-on-load calls for tests, one function each.
struct RunOnLoadTestCalls final : RunOnLoadScriptingInterface
{
    ScriptingClassPtr (*findClass)(const char* assembly, const char* nameSpace, const char* className) = nullptr;
    void* (*findMethod)(ScriptingClassPtr klass, const char* methodName) = nullptr;
    void (*invoke)(void* method) = nullptr;

    RunOnLoadTestCalls(decltype(findClass) find, decltype(findMethod) method, decltype(invoke) call)
        : findClass(find), findMethod(method), invoke(call)
    {
    }
    ScriptingClassPtr FindClassByName(const char* assembly, const char* nameSpace, const char* className) override
    {
        return findClass(assembly, nameSpace, className);
    }
    void* FindMethodInClass(ScriptingClassPtr klass, const char* methodName) override
    {
        return findMethod(klass, methodName);
    }
    void InvokeStaticMethod(void* method) override { invoke(method); }
};
