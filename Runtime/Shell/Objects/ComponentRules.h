#pragma once

#include <map>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

class Component;
class GameObject;
struct TypeDescriptor;

// A type accepted by one AddComponent call: the engine class and, for a
// script behaviour, its managed class.
struct PendingComponent
{
    const TypeDescriptor* type;
    ScriptingClassPtr scriptClass;
};
using PendingComponentList = DynamicArray<PendingComponent>;

// The engine-wide component rules: which classes each class requires, which
// classes cannot share a game object, and which classes may appear more than
// once. Built from the registered classes the first time a rule is read.
class ComponentRules
{
public:
    // A duplicate-free set of type records, kept sorted by record address.
    using TypeSet = std::vector<const TypeDescriptor*>;

    // The empty tables are made at start-up and freed at shutdown (a
    // destroyed and re-created set of tables builds again on first use).
    static void Create(void* data);
    static void Destroy(void* data);

    static void BuildIfNeeded();
    // Add to the set of T and of every class derived from T; nothing when T
    // or the other class is not registered.
    static void AddRequirement(const TypeDescriptor* type, const TypeDescriptor* required);
    static void AddConflict(const TypeDescriptor* type, const TypeDescriptor* conflicting);

    static bool SetContains(const TypeSet& set, const TypeDescriptor* type);
};

// T's required set (empty for a class that requires nothing).
const ComponentRules::TypeSet& GetRequiredComponents(const TypeDescriptor* type);
bool IsMultipleComponentAllowed(const TypeDescriptor* type);
// The first component of the game object lying in a class T conflicts with.
Component* FindConflictingComponent(const GameObject& gameObject, const TypeDescriptor* type);
// The first class T conflicts with whose range holds a pending type.
const TypeDescriptor* FindConflictInPendingTypes(const PendingComponentList& pending, const TypeDescriptor* type);
// False when the game object already holds a T that may not appear twice or
// a component T conflicts with.
bool CanAddComponentOfType(const GameObject& gameObject, const TypeDescriptor* type);
