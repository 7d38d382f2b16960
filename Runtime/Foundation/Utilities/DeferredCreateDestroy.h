#pragma once

#include <cstdint>

// Global objects whose construction needs engine services register a create
// and a destroy routine here from their static initialisers. The runtime runs
// every create routine, sorted by order key, once the core is ready, and every
// destroy routine in reverse table order at shutdown.

using DeferredStaticFunction = void (*)(void* data);

// Order keys in use: early, normal, late.
enum
{
    kDeferredOrderEarly = -1,
    kDeferredOrderNormal = 0,
    kDeferredOrderLate = 1
};

struct DeferredCreateDestroyEntry
{
    int32_t order;
    void* data;
    DeferredStaticFunction create;
    DeferredStaticFunction destroy;
    uint8_t created;
};

// A table of fixed capacity. It has no constructor: an instance in static
// storage is zero-initialised and usable before any constructor has run.
struct DeferredCreateDestroyTable
{
    static constexpr int kCapacity = 400;

    // Appends an entry that is not yet created. With the table full the process
    // ends with exit code -1; should the terminator return, the entry is refused.
    bool Register(DeferredStaticFunction create, DeferredStaticFunction destroy, int order, void* data);
    // Sorts by ascending order, then creates every entry not yet created,
    // including entries that create routines register during the pass.
    void RunCreates();
    // Calls every destroy routine from the last entry to the first.
    void RunDestroys();

    int count;
    DeferredCreateDestroyEntry entries[kCapacity];
};

// The process-wide table.
DeferredCreateDestroyTable& GetDeferredCreateDestroyTable();

void RegisterDeferredStaticFunction(DeferredStaticFunction create, DeferredStaticFunction destroy, int order,
                                    void* data);

// Registers like RegisterDeferredStaticFunction and returns the object, so that
// the registration can stand in the initialiser of the global it belongs to.
template <class T>
T RegisterDeferredStatic(T object, DeferredStaticFunction create, DeferredStaticFunction destroy, int order, void* data)
{
    RegisterDeferredStaticFunction(create, destroy, order, data);
    return object;
}

void RunDeferredCreates();
void RunDeferredDestroys();
