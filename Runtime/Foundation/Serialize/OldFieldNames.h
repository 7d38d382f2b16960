#pragma once

#include <cstddef>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Registry/Seam.h"

// Old names of renamed serialized fields: (type name, new field name) ->
// the set of names the field was stored under before. Names are compared
// byte for byte; the table keeps the callers' strings without copying them.
class OldFieldNameTable
{
public:
    struct Row
    {
        const char* typeName;
        const char* newName;
        const char* oldName;
    };
    // The old names of one field: consecutive rows of the table.
    struct NameSet
    {
        const Row* first = nullptr;
        size_t count = 0;
        bool Contains(const char* name) const;
    };

    OldFieldNameTable();

    // A row already present is not added twice.
    void Add(const char* typeName, const char* oldName, const char* newName);
    // Empty when nothing is registered for the field.
    NameSet Find(const char* typeName, const char* newName) const;
    size_t GetRowCount() const { return m_Rows.Size(); }

private:
    // Sorted by (type name, new name), so a field's rows are consecutive.
    DynamicArray<Row> m_Rows;
};

// The set of old names of the field, or null (also for a null table).
const OldFieldNameTable::NameSet* FindOldFieldNames(const OldFieldNameTable* table, const char* typeName,
                                                    const char* newFieldName, OldFieldNameTable::NameSet& storage);

// The process's table, made on first use (label "Serialization") with the
// renames of the engine's classes already in it.
OldFieldNameTable* GetOldFieldNameTable();
void RegisterRenamedField(const char* className, const char* oldName, const char* newName);
// Adds the renames that need the registered classes (a class and its
// descendants) when the process's table is made; the serialized files' code
// installs it. Without it the table holds the engine's plain renames only.
class OldFieldNameTableFillerInterface
{
public:
    virtual void FillTable(OldFieldNameTable& table) = 0;

protected:
    ~OldFieldNameTableFillerInterface() = default;
};

class NullOldFieldNameTableFillerInterface final : public OldFieldNameTableFillerInterface
{
public:
    void FillTable(OldFieldNameTable&) override {}
};

Seam<OldFieldNameTableFillerInterface>& OldFieldNameTableFillerSeam();
