#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// One prepared call from engine code into a managed method: up to 12
// arguments of known kinds, the method and its target. It lives on the
// caller's stack for one call and allocates nothing but string arguments.
class ManagedCall
{
public:
    static constexpr int kMaxArguments = 12;

    enum ArgumentKind : int32_t
    {
        kArgBool = 0,
        kArgInt = 1,
        kArgFloat = 2,
        kArgString = 4,
        kArgObject = 5,
        kArgPointer = 6,
        kArgValuePtr = 7,
        kArgEnum = 8,
        kArgInt64 = 9,
        kArgIntPtr = 10,
        kArgOutRef = 12,
    };

    ManagedCall() = default;
    explicit ManagedCall(const ScriptingMethod& method);
    // The named method (any parameter count, base classes searched) on the target.
    ManagedCall(ScriptingObjectPtr target, const char* methodName);
    // A static method found through the MonoManager; nothing is logged.
    ManagedCall(const char* assembly, const char* nameSpace, const char* className, const char* methodName);
    // The record must not be copied: its argument array points into itself.
    ManagedCall(const ManagedCall&) = delete;
    ManagedCall& operator=(const ManagedCall&) = delete;

    void InitForObject(ScriptingObjectPtr target, const ScriptingMethod& method);
    void ClearArguments();

    // Each push is refused (logged, nothing stored) past 12 arguments; the
    // index forms then return -1.
    int AddBool(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    void AddString(const char* text);
    void AddManagedString(ScriptingStringPtr text);
    int AddObject(ScriptingObjectPtr object);
    void AddPointer(void* pointer);
    void AddValuePtr(void* value);
    void AddEnum(int32_t value);
    void AddInt64(int64_t value);
    void AddIntPtr(intptr_t value);
    void AddOutRef(ScriptingObjectPtr* reference);
    int GetArgumentCount() const { return count; }

    bool CheckArguments() const;
    int TrimArguments();
    bool Verify() const;

    // The result object (boxed for value types); null for void methods and
    // when the method threw (the exception is then in *exception).
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception);
    ScriptingObjectPtr InvokeChecked(ScriptingExceptionPtr* exception);
    // Invoke with an exception slot of its own that the caller never sees:
    // null when the method threw (logged only with logException set).
    ScriptingObjectPtr InvokeIgnoringException();
    bool InvokeBool(ScriptingExceptionPtr* exception);
    int32_t InvokeInt(ScriptingExceptionPtr* exception);
    ScriptingObjectPtr* InvokeInto(ScriptingObjectPtr* result, ScriptingExceptionPtr* exception);

    uint64_t values[kMaxArguments] = {};
    void* arguments[kMaxArguments] = {};
    int32_t kinds[kMaxArguments] = {};
    int32_t count = 0;
    ScriptingMethod method;
    ScriptingObjectPtr target = nullptr;
    void* valueTarget = nullptr;
    int32_t contextInstanceID = 0;
    bool logException = true;

private:
    // The slot for the next argument, or -1 (logged) when all 12 are used.
    int Reserve(ArgumentKind kind);
    int PushValue(ArgumentKind kind, const void* value, size_t size);
    int PushReference(ArgumentKind kind, void* reference);
};

struct LogEntry;
// Where exception entries go: the log core's dispatch (an entry identical to
// one of the last second held back and counted) unless a test installs an
// observer on the seam.
class ScriptingExceptionLogInterface
{
public:
    virtual void Log(const LogEntry& entry) = 0;

protected:
    ~ScriptingExceptionLogInterface() = default;
};

class LogCoreScriptingExceptionLog final : public ScriptingExceptionLogInterface
{
public:
    void Log(const LogEntry& entry) override;
};

Seam<ScriptingExceptionLogInterface>& ScriptingExceptionLogSeam();

// One exception-kind log entry (mode 0x20104) for a managed exception, with
// the engine object of the instance id as context.
void LogScriptingException(ScriptingExceptionPtr exception, int32_t contextInstanceID, const char* prefix);
// New object of the class with its parameterless constructor run; a throwing
// constructor is logged and the object returned all the same.
ScriptingObjectPtr ScriptingObjectNewAndConstruct(ScriptingClassPtr klass);
void ScriptingRunConstructor(ScriptingObjectPtr object);
// Attaches a thread other than the main thread to the domain when it has none.
void AttachScriptingThreadIfNeeded(ScriptingDomainPtr domain);
