#include "Runtime/Shell/Objects/ComponentRules.h"

#include <algorithm>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
struct RuleTables
{
    std::map<const TypeDescriptor*, ComponentRules::TypeSet> required;
    std::map<const TypeDescriptor*, ComponentRules::TypeSet> conflicts;
    ComponentRules::TypeSet allowedMultiple;
    bool built = false;
};
RuleTables* s_Tables;

[[maybe_unused]] const int s_Registered =
    (RegisterDeferredStaticFunction(&ComponentRules::Create, &ComponentRules::Destroy, kDeferredOrderNormal, nullptr),
     0);

// Classes that cannot live on one game object with any of the second list.
const char* const k3DPhysicsClasses[] = {"Rigidbody", "Collider", "Joint", "ConstantForce"};
const char* const k2DPhysicsClasses[] = {"Rigidbody2D", "Collider2D", "Joint2D"};

// Exact classes a game object may hold more than once.
const char* const kAllowedMultiple[] = {
    "SpringJoint2D",  "DistanceJoint2D",   "FixedJoint2D",  "FrictionJoint2D", "HingeJoint2D",      "RelativeJoint2D",
    "TargetJoint2D",  "SliderJoint2D",     "WheelJoint2D",  "ConstantForce2D", "HingeJoint",        "FixedJoint",
    "CharacterJoint", "ConfigurableJoint", "SpringJoint",   "AudioSource",     "VideoPlayer",       "OffMeshLink",
    "Skybox",         "MonoBehaviour",     "NetworkView",   "BoxCollider",     "SphereCollider",    "CapsuleCollider",
    "MeshCollider",   "CircleCollider2D",  "BoxCollider2D", "EdgeCollider2D",  "PolygonCollider2D", "CapsuleCollider2D",
};

RuleTables& Tables()
{
    // Used before start-up made them (or after shutdown freed them), the
    // tables are made on demand rather than read through a null pointer.
    if (s_Tables == nullptr)
        ComponentRules::Create(nullptr);
    return *s_Tables;
}

bool IsRegistered(const TypeDescriptor* type)
{
    return type != nullptr && type->runtimeIndex != kRuntimeTypeIndexUnassigned;
}

const TypeDescriptor* FindType(const char* name)
{
    const TypeRegistry* registry = GetTypeRegistry();
    return registry != nullptr && name != nullptr ? registry->FindByName(name) : nullptr;
}

void InsertSorted(ComponentRules::TypeSet& set, const TypeDescriptor* type)
{
    auto at = std::lower_bound(set.begin(), set.end(), type, std::less<const TypeDescriptor*>());
    if (at == set.end() || *at != type)
        set.insert(at, type);
}

// Adds value to the set of type and of every class derived from it.
void AddToRange(std::map<const TypeDescriptor*, ComponentRules::TypeSet>& table, const TypeDescriptor* type,
                const TypeDescriptor* value)
{
    if (!IsRegistered(type) || !IsRegistered(value))
        return;
    DynamicArray<const TypeDescriptor*> derived(kMemTempAlloc);
    GetTypeRegistry()->FindAllDerivedTypes(type, derived, false);
    for (const TypeDescriptor* each : derived)
        InsertSorted(table[each], value);
}

void AddConflictByName(const char* type, const char* conflicting)
{
    ComponentRules::AddConflict(FindType(type), FindType(conflicting));
}
} // namespace

void ComponentRules::Create(void*)
{
    if (s_Tables == nullptr)
        s_Tables = new RuleTables();
}

void ComponentRules::Destroy(void*)
{
    delete s_Tables;
    s_Tables = nullptr;
}

bool ComponentRules::SetContains(const TypeSet& set, const TypeDescriptor* type)
{
    return std::binary_search(set.begin(), set.end(), type, std::less<const TypeDescriptor*>());
}

void ComponentRules::AddRequirement(const TypeDescriptor* type, const TypeDescriptor* required)
{
    AddToRange(Tables().required, type, required);
}

void ComponentRules::AddConflict(const TypeDescriptor* type, const TypeDescriptor* conflicting)
{
    AddToRange(Tables().conflicts, type, conflicting);
}

void ComponentRules::BuildIfNeeded()
{
    RuleTables& tables = Tables();
    if (tables.built)
        return;
    tables.built = true;
    tables.required.clear();
    tables.conflicts.clear();
    tables.allowedMultiple.clear();

    int count = 0;
    const RequiredComponentPair* pairs = GetRequiredComponentTable(&count);
    for (int i = 0; i < count; ++i)
        AddRequirement(FindType(pairs[i].componentClass), FindType(pairs[i].requiredClass));

    AddConflictByName("MeshFilter", "TextMesh");
    AddConflictByName("TextMesh", "MeshFilter");
    AddConflictByName("MeshFilter", "SpriteRenderer");
    AddConflictByName("MeshRenderer", "SpriteRenderer");
    AddConflictByName("SpriteRenderer", "MeshFilter");
    AddConflictByName("SpriteRenderer", "MeshRenderer");
    for (const char* physics3D : k3DPhysicsClasses)
        for (const char* physics2D : k2DPhysicsClasses)
            AddConflictByName(physics3D, physics2D);
    for (const char* physics2D : k2DPhysicsClasses)
        for (const char* physics3D : k3DPhysicsClasses)
            AddConflictByName(physics2D, physics3D);
    AddConflictByName("PhysicsUpdateBehaviour2D", "Rigidbody");
    AddConflictByName("PhysicsUpdateBehaviour2D", "Collider");
    AddConflictByName("PhysicsUpdateBehaviour2D", "Joint");
    AddConflictByName("Effector2D", "Rigidbody");
    AddConflictByName("Effector2D", "Collider");
    AddConflictByName("Effector2D", "Effector2D");

    for (const char* name : kAllowedMultiple)
    {
        const TypeDescriptor* type = FindType(name);
        if (IsRegistered(type))
            InsertSorted(tables.allowedMultiple, type);
    }
}

const ComponentRules::TypeSet& GetRequiredComponents(const TypeDescriptor* type)
{
    ComponentRules::BuildIfNeeded();
    return Tables().required[type];
}

bool IsMultipleComponentAllowed(const TypeDescriptor* type)
{
    ComponentRules::BuildIfNeeded();
    return ComponentRules::SetContains(Tables().allowedMultiple, type);
}

Component* FindConflictingComponent(const GameObject& gameObject, const TypeDescriptor* type)
{
    ComponentRules::BuildIfNeeded();
    const auto found = Tables().conflicts.find(type);
    if (found == Tables().conflicts.end())
        return nullptr;
    for (const ComponentPair& pair : gameObject.GetComponentList())
        for (const TypeDescriptor* conflicting : found->second)
            if (TypeDescriptor::IsRuntimeIndexKindOf(static_cast<uint32_t>(pair.typeIndex), conflicting))
                return pair.component;
    return nullptr;
}

const TypeDescriptor* FindConflictInPendingTypes(const PendingComponentList& pending, const TypeDescriptor* type)
{
    ComponentRules::BuildIfNeeded();
    const auto found = Tables().conflicts.find(type);
    if (found == Tables().conflicts.end())
        return nullptr;
    for (const PendingComponent& entry : pending)
        for (const TypeDescriptor* conflicting : found->second)
            if (entry.type->IsKindOf(conflicting))
                return conflicting;
    return nullptr;
}

bool CanAddComponentOfType(const GameObject& gameObject, const TypeDescriptor* type)
{
    if (gameObject.FindComponentOfType(type) != nullptr && !IsMultipleComponentAllowed(type))
        return false;
    return FindConflictingComponent(gameObject, type) == nullptr;
}
