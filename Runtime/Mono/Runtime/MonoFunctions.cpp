#include "Runtime/Mono/Runtime/MonoFunctions.h"

namespace
{
// Filled from the runtime's library when it is mapped (see MonoLoader.cpp).
ScriptingRuntimeFunctions s_Functions;
} // namespace

ScriptingRuntimeFunctions& GetScriptingRuntimeFunctions()
{
    return s_Functions;
}
