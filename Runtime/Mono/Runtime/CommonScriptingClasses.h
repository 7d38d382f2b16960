#pragma once

#include "Runtime/Mono/Runtime/CommonScriptingClassList.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// The well-known classes and methods of the engine assembly, looked up once
// by name after the assembly loads. Fields are named after the class, or the
// class and the method ("StackTraceUtility_SetProjectFolder").
struct CommonScriptingClasses
{
#define SORVI_COMMON_FIELD_CLASS(field) ScriptingClassPtr field = nullptr;
#define SORVI_COMMON_FIELD_METHOD(field) ScriptingMethod field;
#define SORVI_COMMON_FIELD(kind, field, nameSpace, className, methodName, silent) SORVI_COMMON_FIELD_##kind(field)
    SORVI_COMMON_SCRIPTING_CLASSES(SORVI_COMMON_FIELD)
#undef SORVI_COMMON_FIELD
#undef SORVI_COMMON_FIELD_METHOD
#undef SORVI_COMMON_FIELD_CLASS
};

// The cache; the first call fills it and registers its fill and clear with
// the class-cache callbacks, so it follows every assembly load.
const CommonScriptingClasses& GetCommonScriptingClasses();
// The cache when it exists, else null (never fills).
const CommonScriptingClasses* PeekCommonScriptingClasses();
void FillCommonScriptingClasses();
void ClearCommonScriptingClasses();
