#pragma once

#include <string>

#include <gtest/gtest.h>

#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"

// Calls the static case method of GameCode.<caseClass> (in the test game
// assembly), with the object's wrapper when one is given; the text it
// answers ("null" when none), an exception counted as a failure.
inline std::string RunScriptCase(const char* caseClass, const char* method, Object* argument = nullptr)
{
    ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", caseClass), method,
                                               argument != nullptr ? 1 : 0));
    if (argument != nullptr)
        call.AddObject(GetScriptingWrapper(argument));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << method;
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr() : "null";
}
