#pragma once

#include <cstdint>

// Opaque managed-runtime types. The tags are the runtime's own, so these
// declarations agree with its headers when both are seen.
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef struct _MonoClass MonoClass;

using ScriptingObjectPtr = MonoObject*;
using ScriptingStringPtr = MonoString*;
using ScriptingClassPtr = MonoClass*;
