#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/Strings/String.h"

// What script bindings need of the runtime for managed strings and managed
// exceptions. The scripting backend installs the runtime's entry points while
// the runtime is loaded; a process without a runtime has no managed strings,
// and its exceptions are logged as errors instead.
class ScriptingBindingServicesInterface
{
public:
    // The UTF-16 units of a non-null managed string and their count; null
    // without a runtime.
    virtual const uint16_t* StringChars(ScriptingStringPtr text, int32_t* length) = 0;
    // Raises the managed exception of the class ("NullReferenceException",
    // "SorviException") with the message.
    virtual void RaiseException(const char* exceptionClass, const char* message) = 0;

protected:
    ~ScriptingBindingServicesInterface() = default;
};

class NullScriptingBindingServicesInterface final : public ScriptingBindingServicesInterface
{
public:
    const uint16_t* StringChars(ScriptingStringPtr, int32_t*) override { return nullptr; }
    // Logs "<class>: <message>" as an error.
    void RaiseException(const char* exceptionClass, const char* message) override;
};

Seam<ScriptingBindingServicesInterface>& ScriptingBindingServicesSeam();

// The UTF-8 text of a managed string; empty for null or without a runtime.
String ScriptingStringToEngineString(ScriptingStringPtr text);
// True when the managed string holds a surrogate without its pair: text that
// has no exact UTF-8 form (the conversion above puts U+FFFD in its place).
bool ScriptingStringHasUnpairedSurrogate(ScriptingStringPtr text);

// Raise the managed exception with a printf-style message. Managed code sees
// the exception once the binding returns; the engine caller gets control
// back and returns its failure value.
// Messages are formatted into 5,120 bytes (longer ones are cut to 5,119
// characters).
constexpr int kScriptingExceptionMessageCapacity = 5120;
void RaiseNullReferenceException();
void RaiseNullReferenceExceptionFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Raises NullReferenceException "(null)" for a null pointer; true when it did.
bool RaiseNullReferenceIfNull(const void* pointer);
void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseArgumentNullException(const char* parameterName);
void RaiseOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// ArgumentOutOfRangeException (an argument outside what the call accepts).
void RaiseArgumentOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseSorviException(const char* format, ...) __attribute__((format(printf, 1, 2)));
