#pragma once

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"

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
    registry.InitializeRuntimeTypeIndices();
    GetMessageDispatchTable().Init(&registry, TypeOf<Object>());
    registry.CallInitCallbacks();
    registry.CallPostInitCallbacks();
    GetMessageDispatchTable().Build();
}

inline void TearDownTestTypeSystem()
{
    GetTypeRegistry()->CallCleanupCallbacks();
    GetMessageDispatchTable().Clear();
}
