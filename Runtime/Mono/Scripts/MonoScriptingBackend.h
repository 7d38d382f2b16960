#pragma once

// The scripting services of a running Mono runtime: the engine core's
// backend (handles, strings, class questions), the module glue's lookups and
// the bindings' strings and exceptions. Installed when the runtime starts.
void InstallMonoScriptingBackend();
void UninstallMonoScriptingBackend();

// Registers every native binding: the core tables, then (after the modules
// registered, once) every module's binding callback with its user data.
void RegisterAllInternalCalls();

// The managed exception of the class ("NullReferenceException", or a full
// name with a namespace), made pending on the calling thread: the runtime
// throws it once the binding has returned to managed code, so the binding's
// destructors run first.
void RaiseManagedExceptionPending(const char* exceptionClass, const char* message);
