#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

#include <cstring>
#include <vector>

#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
CoreBindingPassFunction s_CorePass = nullptr;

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
} // namespace

CoreBindingPassFunction SetCoreBindingPass(CoreBindingPassFunction pass)
{
    CoreBindingPassFunction previous = s_CorePass;
    s_CorePass = pass;
    return previous;
}

void ProvideCoreBindingFunctions(const char* const* names, const void* const* functions)
{
    for (const ProvidedTable& table : ProvidedTables())
        if (table.names == names)
            return;
    ProvidedTables().push_back({names, functions});
}

void WithdrawCoreBindingFunctions(const char* const* names)
{
    std::vector<ProvidedTable>& tables = ProvidedTables();
    for (auto table = tables.begin(); table != tables.end(); ++table)
        if (table->names == names)
        {
            tables.erase(table);
            return;
        }
}

const void* FindProvidedCoreBindingFunction(const char* name)
{
    const std::vector<ProvidedTable>& tables = ProvidedTables();
    for (auto table = tables.rbegin(); table != tables.rend(); ++table)
        for (int i = 0; table->names[i] != nullptr; ++i)
            if (std::strcmp(table->names[i], name) == 0)
                return table->functions[i];
    return nullptr;
}

void RegisterAllScriptBindings()
{
    if (s_CorePass != nullptr)
    {
        s_CorePass();
        return;
    }
    InitializeEngineModules();
    RegisterEngineModuleBindings();
}
