#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

// Making every native script binding known to the scripting runtime, once
// its root domain exists. The core binding pass (the core binding list in
// order, then the engine modules' initialisation and their bindings) is
// installed from above; an area below it that implements core bindings hands
// its functions over by name, and the pass registers each under its name in
// its place in the list.

class CoreBindingPassInterface
{
public:
    virtual void RegisterCoreBindings() = 0;

protected:
    ~CoreBindingPassInterface() = default;
};

// Without a core pass: the modules' initialisation (nothing when it already
// ran) and the modules' script-registration list.
class NullCoreBindingPassInterface final : public CoreBindingPassInterface
{
public:
    void RegisterCoreBindings() override;
};

Seam<CoreBindingPassInterface>& CoreBindingPassSeam();

// An area's functions for core binding names: a table of names ending with a
// null entry and the functions of the same entries. The tables must stay
// alive; a name given twice keeps the later function.
void ProvideCoreBindingFunctions(const char* const* names, const void* const* functions);
// Takes a provided table back (tests).
void WithdrawCoreBindingFunctions(const char* const* names);
// The provided function of a core binding name, or null.
const void* FindProvidedCoreBindingFunction(const char* name);

// Runs the core binding pass.
void RegisterAllScriptBindings();
