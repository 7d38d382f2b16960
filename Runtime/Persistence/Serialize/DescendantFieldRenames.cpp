/*
 * Adds one old-to-new field name pair for each class found below a base class in the type
 * registry, under that class's own name. The installed filler does this for the table it is
 * handed, the registering function for the process's table, both through the same helper. Classes
 * must be registered beforehand: one that joins the registry later gets no entry from an earlier
 * call.
 */
#include "Runtime/Persistence/Serialize/DescendantFieldRenames.h"

#include "Runtime/Persistence/PersistenceInstalls.h"

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
// Without a registry, or with an unknown class name, the table stays as it was and nothing is
// reported.
void AddForDescendants(OldFieldNameTable& table, const char* className, const char* oldName, const char* newName)
{
    TypeRegistry* registry = GetTypeRegistry();
    const TypeDescriptor* type = registry != nullptr ? registry->FindByName(className) : nullptr;
    if (type == nullptr)
        return;
    DynamicArray<const TypeDescriptor*> types(kMemTempAlloc);
    registry->FindAllDerivedTypes(type, types, false);
    for (const TypeDescriptor* derived : types)
        table.Add(derived->className, oldName, newName);
}

// The engine's renames of a class and its descendants, added when the table is made.
class EngineDescendantRenames final : public OldFieldNameTableFillerInterface
{
public:
    void FillTable(OldFieldNameTable& table) override
    {
        AddForDescendants(table, "Joint2D", "m_CollideConnected", "m_EnableCollision");
    }
};
EngineDescendantRenames s_EngineDescendantRenames;
} // namespace

void InstallDescendantFieldRenames()
{
    OldFieldNameTableFillerSeam().Install(&s_EngineDescendantRenames);
}

void RegisterRenamedFieldForDescendants(const char* className, const char* oldName, const char* newName)
{
    if (OldFieldNameTable* table = GetOldFieldNameTable())
        AddForDescendants(*table, className, oldName, newName);
}
