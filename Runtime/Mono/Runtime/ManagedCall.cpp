/*
 * Collects a method, a target and a fixed number of arguments, then invokes the method and catches
 * what it throws. Values are copied into slots of the call object while references are stored as
 * given, and both end up in the pointer array passed to the runtime. Every invoke variant ends in
 * Invoke, which logs exceptions through a replaceable interface unless logging is switched off.
 * The default logger holds back repeated entries.
 */
#include "Runtime/Mono/Runtime/ManagedCall.h"

#include <chrono>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Logging/LogLineLimiter.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Objects/BaseObject.h"

namespace
{
constexpr uint32_t kExceptionLogMode = 0x20104;
// Constant initialisation makes this object and the seam ready before any dynamic initialiser
// runs.
constinit LogCoreScriptingExceptionLog s_LogCore;
constinit Seam<ScriptingExceptionLogInterface> s_ExceptionLogSeam("Mono", "ScriptingExceptionLogInterface",
                                                                  SeamNeed::kOptional, s_LogCore);

const Object* ContextObject(int32_t instanceID)
{
    return instanceID != 0 ? Object::FindByInstanceID(instanceID) : nullptr;
}
} // namespace

ManagedCall::ManagedCall(const ScriptingMethod& calledMethod) : method(calledMethod) {}

// With a null target the method stays null too, and Invoke then returns null without calling
// anything.
ManagedCall::ManagedCall(ScriptingObjectPtr callTarget, const char* methodName) : target(callTarget)
{
    if (callTarget != nullptr)
        method = FindScriptingMethodByName(ScriptingObjectGetClass(callTarget), methodName, -1);
}

ManagedCall::ManagedCall(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
{
    ScriptingClassPtr klass = GetScriptingClassByName(assembly, nameSpace, className);
    if (klass != nullptr)
        method = FindScriptingMethodByName(klass, methodName, -1);
}

// Only the target and method change; arguments already added stay and are passed to the new
// method.
void ManagedCall::InitForObject(ScriptingObjectPtr callTarget, const ScriptingMethod& calledMethod)
{
    target = callTarget;
    method = calledMethod;
}

void ManagedCall::ClearArguments()
{
    count = 0;
    memset(arguments, 0, sizeof(arguments));
}

// Hands out the next argument slot, or logs an error and returns -1 when all are taken. A refused
// argument leaves count unchanged.
int ManagedCall::Reserve(ArgumentKind kind)
{
    if (count >= kMaxArguments)
    {
        ErrorString(FormatString("Managed call of %s refused its argument %d: at most %d arguments can be passed",
                                 method.IsNull() ? "(null)" : ScriptingMethodGetName(method.method), count + 1,
                                 kMaxArguments)
                        .CStr());
        return -1;
    }
    kinds[count] = kind;
    return count++;
}

int ManagedCall::PushValue(ArgumentKind kind, const void* value, size_t size)
{
    const int index = Reserve(kind);
    if (index < 0)
        return -1;
    // A value may be smaller than its slot, as the one-byte bool is, so the slot is zeroed to
    // leave no old bytes behind it.
    values[index] = 0;
    memcpy(&values[index], value, size);
    // The pointer leads into this object, so a memberwise copy of the call would still refer to
    // the original's slots.
    arguments[index] = &values[index];
    return index;
}

// Stores the pointer without copying what it refers to, so that must stay valid until the invoke.
// A null reference still takes up a slot.
int ManagedCall::PushReference(ArgumentKind kind, void* reference)
{
    const int index = Reserve(kind);
    if (index >= 0)
        arguments[index] = reference;
    return index;
}

int ManagedCall::AddBool(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    return PushValue(kArgBool, &byte, sizeof(byte));
}

void ManagedCall::AddInt(int32_t value)
{
    PushValue(kArgInt, &value, sizeof(value));
}

void ManagedCall::AddFloat(float value)
{
    PushValue(kArgFloat, &value, sizeof(value));
}

void ManagedCall::AddString(const char* text)
{
    // Checking first avoids creating a managed string that has no slot; the else branch calls
    // Reserve just for its error message.
    if (count < kMaxArguments)
        PushReference(kArgString, ScriptingStringNewUTF8(text));
    else
        Reserve(kArgString);
}

void ManagedCall::AddManagedString(ScriptingStringPtr text)
{
    PushReference(kArgString, text);
}

int ManagedCall::AddObject(ScriptingObjectPtr object)
{
    return PushReference(kArgObject, object);
}

void ManagedCall::AddPointer(void* pointer)
{
    PushReference(kArgPointer, pointer);
}

void ManagedCall::AddValuePtr(void* value)
{
    PushReference(kArgValuePtr, value);
}

void ManagedCall::AddEnum(int32_t value)
{
    PushValue(kArgEnum, &value, sizeof(value));
}

void ManagedCall::AddInt64(int64_t value)
{
    PushValue(kArgInt64, &value, sizeof(value));
}

void ManagedCall::AddIntPtr(intptr_t value)
{
    PushValue(kArgIntPtr, &value, sizeof(value));
}

void ManagedCall::AddOutRef(ScriptingObjectPtr* reference)
{
    PushReference(kArgOutRef, reference);
}

// Requires the exact parameter count, but compares types for non-null object arguments only. An
// int passed where a float is declared is not noticed here.
bool ManagedCall::CheckArguments() const
{
    if (method.IsNull() || count != ScriptingMethodGetParamCount(method.method))
        return false;
    for (int i = 0; i < count; ++i)
    {
        if (kinds[i] != kArgObject || arguments[i] == nullptr)
            continue;
        ScriptingClassPtr declared = ScriptingClassFromType(ScriptingMethodGetParamType(method.method, i));
        ScriptingClassPtr actual = ScriptingObjectGetClass(static_cast<ScriptingObjectPtr>(arguments[i]));
        if (declared != nullptr && !ScriptingClassIsSubclassOfClass(actual, declared))
            return false;
    }
    return true;
}

// Drops surplus trailing arguments and returns the method's parameter count, which can exceed the
// arguments held. Three arguments for a one-parameter method become one; none for a two-parameter
// method stay none, and 2 is returned.
int ManagedCall::TrimArguments()
{
    const int parameters = method.IsNull() ? 0 : ScriptingMethodGetParamCount(method.method);
    if (count > parameters)
        count = parameters;
    return parameters;
}

bool ManagedCall::Verify() const
{
    // This comes first because CheckArguments also fails on a null method, but without a message.
    if (method.IsNull())
    {
        ErrorString("Failed to call function because it was null");
        return false;
    }
    if (!CheckArguments())
        return false;
    const Object* context = ContextObject(contextInstanceID);
    if (method.isInstance && target == nullptr)
    {
        const String text = FormatString("Failed to call instance function %s because the no object was provided",
                                         ScriptingMethodGetName(method.method));
        ErrorStringObject(text.CStr(), context);
        return false;
    }
    if (!method.isInstance && target != nullptr)
    {
        const String text = FormatString("Failed to call static function %s because an object was provided",
                                         ScriptingMethodGetName(method.method));
        ErrorStringObject(text.CStr(), context);
        return false;
    }
    return true;
}

// The exception is kept from the caller, yet Invoke still logs it when logException is set.
ScriptingObjectPtr ManagedCall::InvokeIgnoringException()
{
    ScriptingExceptionPtr ignored = nullptr;
    return Invoke(&ignored);
}

ScriptingObjectPtr ManagedCall::Invoke(ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    // The runtime always gets a slot, so an exception is caught even if the caller passed none. A
    // caller that must tell a null result from a throw has to pass its own.
    ScriptingExceptionPtr* slot = exception != nullptr ? exception : &local;
    *slot = nullptr;
    if (method.IsNull())
        return nullptr;
    // The object target wins over valueTarget; for a static method both are expected to be null.
    void* self = target != nullptr ? static_cast<void*>(target) : valueTarget;
    ScriptingObjectPtr result = ScriptingMethodInvoke(method.method, self, arguments, slot);
    if (*slot != nullptr)
    {
        if (logException)
            LogScriptingException(*slot, contextInstanceID, nullptr);
        return nullptr;
    }
    return result;
}

ScriptingObjectPtr ManagedCall::InvokeChecked(ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    // If verification fails, the caller's exception slot is not written, so it should be set to
    // null beforehand.
    if (!Verify())
        return nullptr;
    return Invoke(exception != nullptr ? exception : &local);
}

bool ManagedCall::InvokeBool(ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr result = Invoke(exception);
    // Null, whether returned or caused by an exception, counts as false. A boxed bool is read as
    // one byte, matching AddBool.
    return result != nullptr && *static_cast<const uint8_t*>(ScriptingObjectUnbox(result)) != 0;
}

int32_t ManagedCall::InvokeInt(ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr result = Invoke(exception);
    int32_t value = 0;
    if (result != nullptr)
        memcpy(&value, ScriptingObjectUnbox(result), sizeof(value));
    return value;
}

ScriptingObjectPtr* ManagedCall::InvokeInto(ScriptingObjectPtr* result, ScriptingExceptionPtr* exception)
{
    *result = Invoke(exception);
    return result;
}

void LogScriptingException(ScriptingExceptionPtr exception, int32_t contextInstanceID, const char* prefix)
{
    ScriptingExceptionInfo info;
    GetScriptingExceptionInfo(exception, info);
    String message = prefix != nullptr ? String(prefix) + info.message : info.message;
    // The entry borrows its text from info and message, which end with this function, so a logger
    // that keeps an entry must copy the strings.
    LogEntry entry{message.CStr(), info.stackTrace.CStr(), info.rawStackTrace.CStr(),        0, info.file.CStr(),
                   info.line,      kExceptionLogMode,      ContextObject(contextInstanceID), 0, 0};
    s_ExceptionLogSeam->Log(entry);
}

namespace
{
uint32_t MillisecondsNow()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A script that throws in every frame would write the same exception to the
// log again and again: an entry identical to one of the last second (its
// message and stack trace) is held back and counted, as the transport's
// lines are.
LogLineLimiter& ExceptionLines()
{
    static LogLineLimiter lines(&MillisecondsNow);
    return lines;
}
} // namespace

void LogCoreScriptingExceptionLog::Log(const LogEntry& entry)
{
    LogLineLimiter& lines = ExceptionLines();
    lines.Flush();
    // Constructing a std::string from a null pointer is undefined, so null text becomes empty.
    const std::string message = entry.message != nullptr ? entry.message : "";
    // The first argument joins message and stack trace, so the same message thrown from two places
    // counts as two entries. Message "A" with trace "B" gives "A\nB", and "A\n" as the second
    // argument.
    if (lines.Take(message + '\n' + (entry.stackTrace != nullptr ? entry.stackTrace : ""), message + '\n'))
        DispatchLogEntry(entry);
}

Seam<ScriptingExceptionLogInterface>& ScriptingExceptionLogSeam()
{
    return s_ExceptionLogSeam;
}

ScriptingObjectPtr ScriptingObjectNewAndConstruct(ScriptingClassPtr klass)
{
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    // An exception in the constructor is logged, and the object is still returned.
    if (object != nullptr)
        ScriptingRunConstructor(object);
    return object;
}

void ScriptingRunConstructor(ScriptingObjectPtr object)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectRunDefaultConstructor(object, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr);
}

void AttachScriptingThreadIfNeeded(ScriptingDomainPtr domain)
{
    // The main thread is never attached here, nor is a thread that already has a current domain,
    // so repeated calls do no harm.
    if (CurrentThread::IsMainThread() || ScriptingHasCurrentDomain())
        return;
    ScriptingThreadAttach(domain);
}
