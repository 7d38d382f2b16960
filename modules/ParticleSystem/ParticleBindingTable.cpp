// The particle module's one binding table, assembled from its parts in
// table order and handed to the scripting runtime in one piece.
#include <vector>

#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/ParticleSystem/ParticleSystemBindings.h"

namespace
{
struct ParticleBindingTable
{
    std::vector<const char*> names;
    std::vector<const void*> functions;

    ParticleBindingTable()
    {
        for (ParticleBindingList list : {GetParticleModuleBindingList(), GetParticleSystemBindingList(),
                                         GetParticleSystemRendererBindingList(), GetParticleEventBindingList()})
            for (size_t i = 0; i < list.count; ++i)
            {
                names.push_back(list.entries[i].name);
                functions.push_back(list.entries[i].function);
            }
        names.push_back(nullptr);
        functions.push_back(nullptr);
    }
};

const ParticleBindingTable& Table()
{
    static const ParticleBindingTable table;
    return table;
}
} // namespace

void RegisterParticleBindings()
{
    RegisterBindingTable(Table().names.data(), Table().functions.data());
}

const char* const* GetParticleBindingNames()
{
    return Table().names.data();
}

size_t GetParticleBindingCount()
{
    return Table().names.size() - 1;
}
