/*
 * Keeps the tables of native functions that areas offer for core binding names and answers
 * look-ups by name. Tables are stored as pointers in the order they arrive, and a hash index over
 * them is built on the first look-up after a change. Providing or withdrawing a table drops that
 * index, so a later look-up sees the new set. RegisterAllScriptBindings only starts the pass
 * installed in the seam.
 */
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/Registry/RegistrationJournal.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// The address of names identifies a table, both when a repeat is refused and when it is withdrawn.
// The arrays run in parallel, and the null that ends names bounds both.
struct ProvidedTable
{
    const char* const* names;
    const void* const* functions;
};
std::vector<ProvidedTable>& ProvidedTables()
{
    static std::vector<ProvidedTable> tables;
    return tables;
}

// Every provided name with the function a search of the tables from the
// latest finds first; made at the first look-up after the tables change (the
// core pass looks up each of its names once, against every table).
struct ProvidedIndex
{
    // The keys view the tables' own text rather than copies, so the index must be emptied when a
    // table goes.
    std::unordered_map<std::string_view, const void*> functions;
    bool valid = false;
};
ProvidedIndex& TheProvidedIndex()
{
    static ProvidedIndex index;
    return index;
}

void InvalidateProvidedIndex()
{
    ProvidedIndex& index = TheProvidedIndex();
    index.functions.clear();
    index.valid = false;
}
} // namespace

SORVI_DEFINE_SEAM(CoreBindingPassSeam, CoreBindingPassInterface, NullCoreBindingPassInterface, Shell,
                  OptionalUntil(Shell))

void NullCoreBindingPassInterface::RegisterCoreBindings()
{
    InitializeEngineModules();
    RegisterEngineModuleBindings();
}

void ProvideCoreBindingFunctions(const char* const* names, const void* const* functions)
{
    // A repeated table returns before the undo is recorded, so it is withdrawn only once.
    for (const ProvidedTable& table : ProvidedTables())
        if (table.names == names)
            return;
    ProvidedTables().push_back({names, functions});
    InvalidateProvidedIndex();
    if (IsRecordingRegistration())
        RecordRegistrationUndo([names] { WithdrawCoreBindingFunctions(names); });
}

void WithdrawCoreBindingFunctions(const char* const* names)
{
    std::vector<ProvidedTable>& tables = ProvidedTables();
    for (auto table = tables.begin(); table != tables.end(); ++table)
        if (table->names == names)
        {
            tables.erase(table);
            InvalidateProvidedIndex();
            return;
        }
}

const void* FindProvidedCoreBindingFunction(const char* name)
{
    ProvidedIndex& index = TheProvidedIndex();
    if (!index.valid)
    {
        const std::vector<ProvidedTable>& tables = ProvidedTables();
        // Tables are walked from the latest back, and emplace leaves an existing key alone. If A
        // and then B provide the same name, B's function is kept; once B is withdrawn, the rebuilt
        // index gives A's.
        for (auto table = tables.rbegin(); table != tables.rend(); ++table)
            for (int i = 0; table->names[i] != nullptr; ++i)
                index.functions.emplace(table->names[i], table->functions[i]);
        index.valid = true;
    }
    // The name becomes a string view here, so it must not be null.
    const auto found = index.functions.find(name);
    return found != index.functions.end() ? found->second : nullptr;
}

void RegisterAllScriptBindings()
{
    CoreBindingPassSeam()->RegisterCoreBindings();
}
