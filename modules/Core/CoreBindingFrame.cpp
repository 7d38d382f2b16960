// The generated binding sources of the core list: CoreBindings.def is read
// three times, for the name tables, the function tables and the sources.
#include "modules/Core/CoreBindingFrame.h"

#include <iterator>

#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"
#include "modules/Core/CoreBindingFunctions.h"

void RaiseBindingNotImplemented(const char* name)
{
    // The name goes in as an argument and not as the format, so a percent sign in it is printed as
    // it stands.
    RaiseSorviException("binding not implemented: %s", name);
}

namespace
{
// Walks one source's tables; a provided function wins over the table's own.
void RegisterSourceTable(const char* const* names, const void* const* functions)
{
    // Only the names table is tested for its end; functions is read at the same index and must
    // therefore be at least as long, which the static_assert on the generated tables ensures.
    for (int i = 0; names[i] != nullptr; ++i)
    {
        // Null means that no area provided a function under this name, and the table's own entry
        // is used.
        const void* provided = FindProvidedCoreBindingFunction(names[i]);
        ScriptingAddInternalCall(names[i], provided != nullptr ? provided : functions[i]);
    }
}

// Each stub is a function of its own, so that it can name its binding.
#define SORVI_BINDING_SOURCE(Source, count) const char* const k##Source##Names[] = {
// On this first reading the three kinds of entry expand alike, to the name and a comma, so the
// position in the list alone ties a name to its function.
#define SORVI_BINDING(name, function) name,
#define SORVI_BINDING_AREA(name) name,
#define SORVI_BINDING_STUB(name) name,
// The null entry is what stops RegisterSourceTable.
#define SORVI_BINDING_SOURCE_END(Source)                                                                               \
    nullptr                                                                                                            \
    }                                                                                                                  \
    ;
#include "modules/Core/CoreBindings.def"
#undef SORVI_BINDING_SOURCE
#undef SORVI_BINDING
#undef SORVI_BINDING_AREA
#undef SORVI_BINDING_STUB
#undef SORVI_BINDING_SOURCE_END

// The lambda captures nothing because the macro pastes the name into its body; the unary plus
// turns it into a plain function pointer, which reinterpret_cast needs.
#define SORVI_BINDING_STUB_FUNCTION(name) reinterpret_cast<const void*>(+[] { RaiseBindingNotImplemented(name); }),
#define SORVI_BINDING_SOURCE(Source, count) const void* const k##Source##Functions[] = {
// The cast drops the function's type, and an overloaded name would not compile here, so each
// listed function needs a name of its own.
#define SORVI_BINDING(name, function) reinterpret_cast<const void*>(&function),
// This stub is the fallback that RegisterSourceTable replaces when an area has provided a function
// for the name.
#define SORVI_BINDING_AREA(name) SORVI_BINDING_STUB_FUNCTION(name)
#define SORVI_BINDING_STUB(name) SORVI_BINDING_STUB_FUNCTION(name)
// Both arrays count their null entry, so three bindings give 4 and 4. Equal sizes mean that each
// name has a function, and a macro that skipped an entry on one reading would stop the build.
#define SORVI_BINDING_SOURCE_END(Source)                                                                               \
    nullptr                                                                                                            \
    }                                                                                                                  \
    ;                                                                                                                  \
    static_assert(std::size(k##Source##Names) == std::size(k##Source##Functions));                                     \
    void Register##Source##Bindings()                                                                                  \
    {                                                                                                                  \
        RegisterSourceTable(k##Source##Names, k##Source##Functions);                                                   \
    }
#include "modules/Core/CoreBindings.def"
#undef SORVI_BINDING_SOURCE
#undef SORVI_BINDING
#undef SORVI_BINDING_AREA
#undef SORVI_BINDING_STUB
#undef SORVI_BINDING_SOURCE_END
#undef SORVI_BINDING_STUB_FUNCTION

// The third reading makes one CoreBindingSource per source, with the values in the order of its
// fields. Source Debug gives "DebugBindings", kDebugNames, kDebugFunctions and
// RegisterDebugBindings; count is taken from the list.
#define SORVI_BINDING_SOURCE(Source, count)                                                                            \
    {#Source "Bindings", k##Source##Names, k##Source##Functions, &Register##Source##Bindings, count},
// Entries expand to nothing here, which leaves just the sources.
#define SORVI_BINDING(name, function)
#define SORVI_BINDING_AREA(name)
#define SORVI_BINDING_STUB(name)
#define SORVI_BINDING_SOURCE_END(Source)
const CoreBindingSource kSources[] = {
#include "modules/Core/CoreBindings.def"
};
#undef SORVI_BINDING_SOURCE
#undef SORVI_BINDING
#undef SORVI_BINDING_AREA
#undef SORVI_BINDING_STUB
#undef SORVI_BINDING_SOURCE_END
// Adding or removing a source in the list needs this number changed too.
static_assert(std::size(kSources) == 71);
} // namespace

const CoreBindingSource* GetCoreBindingSources(int* count)
{
    *count = static_cast<int>(std::size(kSources));
    // The array has static storage, so the pointer stays valid and the caller must not free it.
    return kSources;
}

void RunCoreBindingPass()
{
    for (const CoreBindingSource& source : kSources)
        source.registration();
    InitializeEngineModules();
    RegisterEngineModuleBindings();
}
