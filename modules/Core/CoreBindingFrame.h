#pragma once

// The core binding list: the binding sources of the core script API, each
// with its table of names (ending with a null entry), its table of functions
// and its registration function, generated from CoreBindings.def and walked
// in list order by the core binding pass.

struct CoreBindingSource
{
    const char* name;             // "DebugBindings"
    const char* const* names;     // ends with a null entry
    const void* const* functions; // one per name
    void (*registration)();       // registers names[i] with functions[i]
    int listedCount;              // the number of names the source registers
};

// The sources in list order.
const CoreBindingSource* GetCoreBindingSources(int* count);

// The core binding pass: every source's registration function in list order,
// then the engine modules' initialisation (once) and their script-binding
// list. A name an area provided a function for is registered with that
// function instead of the table's own.
void RunCoreBindingPass();

// The body of every binding whose implementation does not exist yet: raises
// SorviException "binding not implemented: <name>".
void RaiseBindingNotImplemented(const char* name);
