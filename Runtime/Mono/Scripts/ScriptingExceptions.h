#pragma once

typedef struct _MonoException MonoException;

// The managed exception for a binding's error: "SorviException" from the
// engine assembly, "ArgumentNullException" for a parameter name (the
// runtime's own message), any other name from the core library's "System"
// namespace. Null when the class cannot be made.
MonoException* CreateScriptingException(const char* exceptionClass, const char* message);
