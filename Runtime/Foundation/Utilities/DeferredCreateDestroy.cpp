#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"

#include "Runtime/Foundation/Utilities/Terminator.h"

namespace
{
// Zero-initialised static storage: registrations from static initialisers of
// any source unit find it ready.
DeferredCreateDestroyTable s_Table;
} // namespace

bool DeferredCreateDestroyTable::Register(DeferredStaticFunction create, DeferredStaticFunction destroy, int order,
                                          void* data)
{
    if (count >= kCapacity)
    {
        TerminateProcess(-1);
        return false;
    }
    entries[count++] = DeferredCreateDestroyEntry{order, data, create, destroy, 0};
    return true;
}

void DeferredCreateDestroyTable::RunCreates()
{
    // Stable insertion sort: at most 400 entries, and it must not allocate.
    for (int i = 1; i < count; ++i)
    {
        DeferredCreateDestroyEntry entry = entries[i];
        int j = i;
        for (; j > 0 && entries[j - 1].order > entry.order; --j)
            entries[j] = entries[j - 1];
        entries[j] = entry;
    }

    // The count is read on every iteration: create routines may register more
    // entries, which run in this pass after the sorted ones.
    for (int i = 0; i < count; ++i)
    {
        DeferredCreateDestroyEntry& entry = entries[i];
        if (entry.create == nullptr || entry.created)
            continue;
        // Mark first so that a create routine that runs the pass again does not
        // call itself twice.
        entry.created = 1;
        entry.create(entry.data);
    }
}

void DeferredCreateDestroyTable::RunDestroys()
{
    for (int i = count - 1; i >= 0; --i)
    {
        if (entries[i].destroy)
            entries[i].destroy(entries[i].data);
    }
}

DeferredCreateDestroyTable& GetDeferredCreateDestroyTable()
{
    return s_Table;
}

void RegisterDeferredStaticFunction(DeferredStaticFunction create, DeferredStaticFunction destroy, int order,
                                    void* data)
{
    s_Table.Register(create, destroy, order, data);
}

void RunDeferredCreates()
{
    s_Table.RunCreates();
}

void RunDeferredDestroys()
{
    s_Table.RunDestroys();
}
