#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Transform/Transform.h"

// The type system as tests of the rendering-side areas need it: created once
// per test program with the built-in value types, the core object classes and
// every class a test file adds through TypeSystemTestRegistration, runtime
// indices assigned, the class callbacks run and the message table built.
// Include it from the test files of one program; the program gets one environment.
using TypeSystemTestRegistrationFunction = void (*)(TypeRegistry& registry);

inline std::vector<TypeSystemTestRegistrationFunction>& TypeSystemTestRegistrations()
{
    static std::vector<TypeSystemTestRegistrationFunction> functions;
    return functions;
}

// Registers the named classes that are not registered yet: the test files of
// one program share its registry, and a class another file (or the core
// classes' run) registered already stays as it is.
using TypeSystemTestClass = std::pair<const char*, TypeSystemTestRegistrationFunction>;
inline void RegisterMissingTestClasses(TypeRegistry& registry, std::initializer_list<TypeSystemTestClass> classes)
{
    for (const auto& [name, add] : classes)
        if (registry.FindByName(name) == nullptr)
            add(registry);
}

// Adds a registration function from a test file's static initialiser.
struct TypeSystemTestRegistration
{
    explicit TypeSystemTestRegistration(TypeSystemTestRegistrationFunction function)
    {
        TypeSystemTestRegistrations().push_back(function);
    }
};

class TypeSystemTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetUpTestTypeSystem(
            [](TypeRegistry& registry)
            {
                GameObject::RegisterClass(registry);
                Component::RegisterClass(registry);
                Transform::RegisterClass(registry);
                for (TypeSystemTestRegistrationFunction f : TypeSystemTestRegistrations())
                    f(registry);
            });
    }

    void TearDown() override { TearDownTestTypeSystem(); }
};

inline ::testing::Environment* const g_TypeSystemTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new TypeSystemTestEnvironment());
