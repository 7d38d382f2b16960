#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"

// Runs a case of a GameCode class with the wrappers of the given engine
// objects as arguments: an empty answer passes, "log:<text>" asks for that
// text in the log.
inline void RunScriptCase(const char* className, const char* name, std::initializer_list<Object*> arguments = {})
{
    ManagedCall call("Game.dll", "GameCode", className, name);
    ASSERT_FALSE(call.method.IsNull()) << className << "." << name;
    for (Object* argument : arguments)
        call.AddObject(GetScriptingWrapper(argument));
    LogCapture log;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    ASSERT_EQ(exception, nullptr) << name;
    const std::string answer = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr();
    ExpectCaseAnswer(answer, answer.rfind("log:", 0) == 0 ? log.Count(answer.substr(4).c_str()) : 0, name);
}
