/*
 * Answers which components a type requires, whether it may appear more than once on a game object,
 * and what it conflicts with. The queries first call BuildIfNeeded, which derives the tables from
 * the registered types' facts once and leaves them in s_Tables for later calls. The sets are kept
 * sorted by descriptor address, which both insertion and lookup rely on. CanAddComponentOfType
 * combines the multiplicity and conflict rules into one answer.
 */
#include "Runtime/Shell/Objects/ComponentRules.h"

#include <algorithm>

#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
struct RuleTables
{
    // A type without an entry has no rule of that sort.
    std::map<const TypeDescriptor*, ComponentRules::TypeSet> required;
    std::map<const TypeDescriptor*, ComponentRules::TypeSet> conflicts;
    ComponentRules::TypeSet allowedMultiple;
    bool built = false;
};
RuleTables* s_Tables;

[[maybe_unused]] const int s_Registered =
    (RegisterDeferredStaticFunction(&ComponentRules::Create, &ComponentRules::Destroy, kDeferredOrderNormal, nullptr),
     0);

RuleTables& Tables()
{
    // Used before start-up made them (or after shutdown freed them), the
    // tables are made on demand rather than read through a null pointer.
    if (s_Tables == nullptr)
        ComponentRules::Create(nullptr);
    // The reference is good until Destroy deletes the tables, so don't hold it across shutdown.
    return *s_Tables;
}

bool IsRegistered(const TypeDescriptor* type)
{
    return type != nullptr && type->runtimeIndex != kRuntimeTypeIndexUnassigned;
}

void InsertSorted(ComponentRules::TypeSet& set, const TypeDescriptor* type)
{
    // std::less gives a total order even for unrelated pointers, and SetContains searches with the
    // same one. A type already in the set is not added twice.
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
    // Each derived class gets the value in its own set, so a query needs one map lookup and no
    // walk up the bases.
    for (const TypeDescriptor* each : derived)
        InsertSorted(table[each], value);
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
    // The next use makes fresh tables with built false, so the rules are derived again from the
    // registry.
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
    // Types registered after this pass are not picked up until Destroy drops the tables.
    tables.built = true;
    // This also drops what AddRequirement and AddConflict stored earlier, so rules added through
    // them last only when added after the first build.
    tables.required.clear();
    tables.conflicts.clear();
    tables.allowedMultiple.clear();

    // Every rule is one of the class's effective facts (TypeFacts), its
    // bases' already joined in: what it requires, whether it may come more
    // than once, and the families it conflicts with. A family's members are
    // the classes that stand for it; the classes derived from them are in
    // their ranges.
    const TypeRegistry* registry = GetTypeRegistry();
    // With no registry the count is 0, and the loops that would use the null pointer do not run.
    const uint32_t count = registry != nullptr ? registry->GetRuntimeTypeCount() : 0;
    for (uint32_t index = 0; index < count; ++index)
    {
        const TypeDescriptor* type = registry->GetTypeByRuntimeIndex(index);
        if (!IsRegistered(type))
            continue;
        for (const TypeDescriptor* required : type->facts.requiredComponents)
            if (IsRegistered(required))
                InsertSorted(tables.required[type], required);
        if (type->facts.allowMultiple)
            InsertSorted(tables.allowedMultiple, type);
        if (type->facts.conflictsWith == 0)
            continue;
        // Families are bits: a conflictsWith of 6 (binary 110) matches a member whose families is
        // 4 (100) but not one with 1 (001). The type itself is among the candidates, so it can
        // conflict with its own kind. The rule is stored for this type alone; the reverse needs
        // the member's own facts.
        for (uint32_t other = 0; other < count; ++other)
        {
            const TypeDescriptor* member = registry->GetTypeByRuntimeIndex(other);
            if (IsRegistered(member) && (member->facts.families & type->facts.conflictsWith) != 0)
                InsertSorted(tables.conflicts[type], member);
        }
    }
}

const ComponentRules::TypeSet& GetRequiredComponents(const TypeDescriptor* type)
{
    ComponentRules::BuildIfNeeded();
    // Indexing makes an empty set for a type without requirements, so there is always something to
    // refer to. Map insertions do not move other elements, so references returned earlier stay
    // good.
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
    // Uses find, so asking about a type without conflicts adds no entry.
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
    // Being allowed more than once does not lift conflicts: such a type passes this test but is
    // still refused if a conflicting component is present.
    if (gameObject.FindComponentOfType(type) != nullptr && !IsMultipleComponentAllowed(type))
        return false;
    return FindConflictingComponent(gameObject, type) == nullptr;
}
