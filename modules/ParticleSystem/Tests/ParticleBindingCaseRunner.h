#pragma once

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"

// Calls the static case method of GameCode.ParticleBindingCases (in the test
// game assembly) with the objects' wrappers; the text it answers ("null"
// when it answers none), with an exception counted as a failure.
inline std::string RunParticleBindingCase(const char* method, std::initializer_list<Object*> arguments)
{
    ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "ParticleBindingCases"), method,
                                               int(arguments.size())));
    for (Object* argument : arguments)
        call.AddObject(GetScriptingWrapper(argument));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << method;
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr() : "null";
}
