#pragma once

#include "Runtime/Mono/Runtime/MonoFunctionList.h"
#include "Runtime/Mono/Runtime/MonoShim.h"

// The process-wide table of the runtime's entry points, typed with the
// runtime's published signatures (ours for the shim entries).
#define SORVI_MONO_SLOT_TYPE_EXPORT(name) decltype(&::name)
#define SORVI_MONO_SLOT_TYPE_SHIM(name) decltype(&MonoShim::name)
struct ScriptingRuntimeFunctions
{
#define SORVI_MONO_SLOT(name, kind) SORVI_MONO_SLOT_TYPE_##kind(name) name;
    SORVI_MONO_FUNCTIONS(SORVI_MONO_SLOT)
    SORVI_MONO_SUPPLEMENT_FUNCTIONS(SORVI_MONO_SLOT)
#undef SORVI_MONO_SLOT
};

constexpr int kScriptingRuntimeFunctionCount = 216;

ScriptingRuntimeFunctions& GetScriptingRuntimeFunctions();
// Shorthand inside the scripting runtime's sources.
#define SORVI_MONO (GetScriptingRuntimeFunctions())
