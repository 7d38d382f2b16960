#pragma once

#include <cstdint>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Objects/TypeRegistry.h"

// The engine core as the object-model tests see it: the type system created,
// the built-in value types, EditorExtension, NamedObject and TextAsset and every
// class a test file adds through ObjectTestClassRegistration registered, runtime
// indices assigned, the class callbacks run and the message table built.
using ObjectTestRegistrationFunction = void (*)(TypeRegistry& registry);

// Adds a registration function from a test file's static initialiser.
struct ObjectTestClassRegistration
{
    explicit ObjectTestClassRegistration(ObjectTestRegistrationFunction function);
};

// The first two run-time instance ids the process handed out (taken before
// any test ran).
int32_t GetFirstRunTimeInstanceID(int which);

// Collects the messages of log entries while it lives.
using ObjectLogCapture = LogCapture;
