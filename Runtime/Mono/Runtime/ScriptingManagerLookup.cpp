/*
 * Defines the seam through which class lookups reach the scripting manager.
 */
#include "Runtime/Mono/Runtime/ScriptingManagerLookup.h"

SORVI_DEFINE_SEAM(ScriptingManagerLookupSeam, ScriptingManagerLookupInterface, NullScriptingManagerLookup, Mono,
                  kRequired)
