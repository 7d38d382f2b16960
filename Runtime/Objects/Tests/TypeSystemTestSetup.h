#pragma once

#include <string>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"

// Once every class is registered: runtime indices, the class callbacks and
// the message table.
inline void FinishTestTypeSystem(TypeRegistry& registry)
{
    registry.InitializeRuntimeTypeIndices();
    GetMessageDispatchTable().Init(&registry, TypeOf<Object>());
    registry.CallInitCallbacks();
    registry.CallPostInitCallbacks();
    GetMessageDispatchTable().Build();
}

// Builds the type system of a test program: the built-in value types and the
// root classes, then the program's own classes, then runtime indices, the
// class callbacks and the message table.
template <typename RegisterClasses> void SetUpTestTypeSystem(RegisterClasses&& registerClasses)
{
    CreateTypeSystem();
    TypeRegistry& registry = *GetTypeRegistry();
    RegisterBuiltinNonObjectTypes();
    EditorExtension::RegisterClass(registry);
    NamedObject::RegisterClass(registry);
    registerClasses(registry);
    FinishTestTypeSystem(registry);
}

inline void TearDownTestTypeSystem()
{
    GetTypeRegistry()->CallCleanupCallbacks();
    GetMessageDispatchTable().Clear();
}

// The test-only classes of a test program. Each test file adds its
// registration function from a static initialiser; the functions run, in the
// order added, when the program builds its type system. Test classes take
// names and persistent ids of their own, never those of a class the program
// registers.
using TestClassRegistrationFunction = void (*)(TypeRegistry& registry);

inline std::vector<TestClassRegistrationFunction>& TestClassRegistrations()
{
    static std::vector<TestClassRegistrationFunction> functions;
    return functions;
}

struct RegisterTestClass
{
    explicit RegisterTestClass(TestClassRegistrationFunction function) { TestClassRegistrations().push_back(function); }
};

// Builds the type system as the player does (the core registration sequence:
// the built-in value types, every core class and the modules' classes), with
// the program's test classes added, then runtime indices, the class callbacks
// and the message table. Once per program, before any test runs. Returns the
// registry's complaints about the test classes (a class id taken twice); the
// caller fails the set-up on any.
inline std::vector<std::string> SetUpEngineTestTypeSystem()
{
    CreateTypeSystem();
    TypeRegistry& registry = *GetTypeRegistry();
    RegisterCoreClasses(registry);
    std::vector<std::string> complaints;
    {
        LogCapture log;
        for (TestClassRegistrationFunction function : TestClassRegistrations())
            function(registry);
        complaints = log.Messages();
    }
    FinishTestTypeSystem(registry);
    return complaints;
}
