// Script calls of a MonoBehaviour besides its lifecycle messages: calls by
// name with one optional argument, and coroutines.
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Behaviours/Coroutine.h"
#include "Runtime/Mono/Behaviours/ImageFilters.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
// Runtime type kinds of parameters.
enum TypeKind
{
    kTypeBoolean = 0x02,
    kTypeChar = 0x03,
    kTypeI1 = 0x04,
    kTypeR8 = 0x0d,
    kTypeString = 0x0e,
    kTypeValueType = 0x11,
    kTypeClass = 0x12,
    kTypeGenericInst = 0x15,
    kTypeObject = 0x1c,
    kTypeI4 = 0x08,
    kTypeR4 = 0x0c,
};

// Relies on the numeric order of the kinds: everything from Boolean (0x02) to Double (0x0d)
// counts, the unnamed integer kinds between them included, and String at 0x0e is the first one
// outside.
bool IsPrimitiveKind(int kind)
{
    return kind >= kTypeBoolean && kind <= kTypeR8;
}

int KindOfClass(ScriptingClassPtr klass)
{
    return ScriptingTypeGetKind(ScriptingClassGetType(klass));
}

// A boxed value of the parameter's kind made from an Int32, Single or
// Double argument; null for any other pair.
ScriptingObjectPtr ConvertNumber(ScriptingObjectPtr argument, int argumentKind, int parameterKind,
                                 ScriptingClassPtr parameterClass)
{
    // Both sides must be one of the three kinds, so a Boolean or Char argument is turned away even
    // though IsPrimitiveKind accepts it.
    const bool numbers = (argumentKind == kTypeI4 || argumentKind == kTypeR4 || argumentKind == kTypeR8) &&
                         (parameterKind == kTypeI4 || parameterKind == kTypeR4 || parameterKind == kTypeR8);
    if (!numbers)
        return nullptr;
    const void* data = ScriptingObjectUnbox(argument);
    // The value travels through a double, which holds every Int32 and Single exactly. Going to
    // Int32 the cast drops the fraction: a Single 2.75 arrives as 2, and -2.75 as -2.
    double value = 0.0;
    if (argumentKind == kTypeI4)
        value = *static_cast<const int32_t*>(data);
    else if (argumentKind == kTypeR4)
        value = *static_cast<const float*>(data);
    else
        value = *static_cast<const double*>(data);
    // The new box has the parameter's own class, so its storage has the width the called method
    // reads; the argument's box is left unchanged.
    ScriptingObjectPtr boxed = ScriptingObjectNew(parameterClass);
    if (boxed == nullptr)
        return nullptr;
    void* target = ScriptingObjectUnbox(boxed);
    if (parameterKind == kTypeI4)
        *static_cast<int32_t*>(target) = static_cast<int32_t>(value);
    else if (parameterKind == kTypeR4)
        *static_cast<float*>(target) = static_cast<float>(value);
    else
        *static_cast<double*>(target) = value;
    return boxed;
}

// Adds the argument in the parameter's form; false when it cannot be passed.
bool AddConvertedArgument(ManagedCall& call, ScriptingTypePtr parameterType, ScriptingObjectPtr argument)
{
    const int parameterKind = ScriptingTypeGetKind(parameterType);
    ScriptingClassPtr parameterClass = ScriptingClassFromType(parameterType);
    // The argument must not be null here, since its class is read at once; InvokeMethodChecked
    // turns null away before it gets this far.
    ScriptingClassPtr argumentClass = ScriptingObjectGetClass(argument);
    const int argumentKind = KindOfClass(argumentClass);
    if (IsPrimitiveKind(parameterKind))
    {
        // With equal kinds the pointer to the data inside the argument's box is passed as it is,
        // which covers Boolean, Char and the integer kinds that ConvertNumber does not handle.
        if (argumentKind == parameterKind)
        {
            call.AddValuePtr(ScriptingObjectUnbox(argument));
            return true;
        }
        ScriptingObjectPtr converted = ConvertNumber(argument, argumentKind, parameterKind, parameterClass);
        if (converted == nullptr)
            return false;
        call.AddValuePtr(ScriptingObjectUnbox(converted));
        return true;
    }
    switch (parameterKind)
    {
    // A struct is passed as raw data, so only the exact class will do: another struct could have a
    // different layout. Reference kinds below pass the object itself and can accept derived
    // classes.
    case kTypeValueType:
        if (argumentClass != parameterClass)
            return false;
        call.AddValuePtr(ScriptingObjectUnbox(argument));
        return true;
    case kTypeClass:
    case kTypeGenericInst:
        if (!ScriptingClassIsSubclassOf(argumentClass, parameterClass))
            return false;
        call.AddObject(argument);
        return true;
    case kTypeString:
        if (argumentKind != kTypeString)
            return false;
        call.AddObject(argument);
        return true;
    // A parameter declared as object takes any argument, and a boxed number stays boxed.
    case kTypeObject:
        call.AddObject(argument);
        return true;
    // A kind without a case adds nothing to the call, so the caller can drop it and go through
    // reflection instead.
    default:
        return false;
    }
}
} // namespace

// The null method stands for three cases alike: no managed instance, no class, or no method of
// that name. Callers test it with IsNull.
ScriptingMethod MonoBehaviour::FindMethodByName(const char* name) const
{
    if (GetInstance() == nullptr || GetClass() == nullptr)
        return ScriptingMethod();
    return FindMethodCached(GetClass(), name);
}

// Passes at most one argument. Exceptions are not logged here but handed back through exception,
// which must not be null because it is cleared first. A wrong parameter count is logged and gives
// null with no exception set, so the caller cannot tell it from a method that returned nothing.
ScriptingObjectPtr MonoBehaviour::InvokeMethodChecked(const ScriptingMethod& method, ScriptingObjectPtr argument,
                                                      ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    const int parameters = ScriptingMethodGetParamCount(method.method);
    const char* methodName = ScriptingMethodGetName(method.method);
    ManagedCall call;
    call.InitForObject(GetInstance(), method);
    call.contextInstanceID = GetInstanceID();
    call.logException = false;
    // A method without parameters skips this check and the conversion below, so a given argument
    // is silently dropped. One parameter with an argument passes; one parameter without an
    // argument, or two with one, is reported.
    if (parameters >= 1 && (argument == nullptr || parameters > 1))
    {
        String text = FormatString("Failed to call function %s of class %s\n", methodName, GetScriptClassName().CStr());
        if (argument == nullptr)
            text.Append(FormatString("Calling function %s with no parameters but the function requires %d.", methodName,
                                     parameters)
                            .CStr());
        else
            text.Append(FormatString("Calling function %s with 1 parameter but the function requires %d.", methodName,
                                     parameters)
                            .CStr());
        LogMessage(text.CStr(), 0, "", 0, kLogModeErrorEntry, this);
        return nullptr;
    }
    if (parameters == 1 && !AddConvertedArgument(call, ScriptingMethodGetParamType(method.method, 0), argument))
    {
        // The reflection call does the conversion the engine cannot.
        ManagedCall byReflection(GetCommonScriptingClasses().SetupCoroutine_InvokeMember);
        byReflection.AddObject(GetInstance());
        byReflection.AddString(methodName);
        byReflection.AddObject(argument);
        byReflection.contextInstanceID = GetInstanceID();
        byReflection.logException = false;
        return byReflection.Invoke(exception);
    }
    return call.Invoke(exception);
}

// Null does not mean failure: it also comes back when the method is not a coroutine, returned
// null, or was a coroutine that finished in its first step.
Coroutine* MonoBehaviour::InvokeMethodOrCoroutineChecked(const ScriptingMethod& method, ScriptingObjectPtr argument)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeMethodChecked(method, argument, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, GetInstanceID(), nullptr);
        return nullptr;
    }
    return result != nullptr ? TryCreateAndRunCoroutine(method, result) : nullptr;
}

// The declared return type decides, not the object returned: a method declared to return object is
// not started as a coroutine even if it gives back an enumerator.
Coroutine* MonoBehaviour::TryCreateAndRunCoroutine(const ScriptingMethod& method, ScriptingObjectPtr result)
{
    const ScriptingClassCache* corlib = GetScriptingClassCache();
    ScriptingTypePtr returnType = ScriptingMethodGetReturnType(method.method);
    if (corlib == nullptr || returnType == nullptr || ScriptingClassFromType(returnType) != corlib->IEnumerator)
        return nullptr;
    return CreateCoroutine(result, method);
}

// Keeps one reference of its own while the first step runs, then uses the count to see whether
// anything else still needs the record. A returned record is still running, and the caller owns no
// reference to it.
Coroutine* MonoBehaviour::CreateCoroutine(ScriptingObjectPtr enumerator, const ScriptingMethod& method, bool* started)
{
    if (started != nullptr)
        *started = false;
    ReleaseFinalizedCoroutines();
    const ScriptingClassCache* corlib = GetScriptingClassCache();
    ScriptingMethod moveNext, current;
    if (enumerator != nullptr && corlib != nullptr)
    {
        // The cached methods belong to the interface; the lookup finds the enumerator's own
        // implementations, which each later step calls.
        moveNext = ScriptingObjectGetVirtualMethod(enumerator, corlib->MoveNext.method);
        current = ScriptingObjectGetVirtualMethod(enumerator, corlib->getCurrent.method);
    }
    // Also catches a null enumerator, as both methods then stay null. The name can be logged only
    // when a start method was given; StartCoroutineManaged passes an empty one.
    if (moveNext.IsNull() || current.IsNull())
    {
        if (!method.IsNull())
            LogMessage(
                FormatString("Coroutine '%s' couldn't be started!", ScriptingMethodGetName(method.method)).CStr(), 0,
                "", 0, kLogModeLogEntry, this);
        else
            LogMessage("Coroutine couldn't be started!", 0, "", 0, kLogModeLogEntry, this);
        return nullptr;
    }
    Coroutine* coroutine = new Coroutine();
    coroutine->enumerator.AcquireStrong(enumerator);
    coroutine->startMethod = method;
    coroutine->SetMoveNext(moveNext);
    coroutine->SetCurrent(current);
    coroutine->behaviour = this;
    coroutine->refCount = 1;
    // The record is complete and linked before Run, so that script code which stops coroutines
    // during the first step can already find it in the list.
    coroutine->LinkAtHead(m_Coroutines);
    bool threw = false;
    if (!coroutine->Run(&threw))
    {
        // Stopped during its own first step; the record is gone.
        if (started != nullptr)
            *started = true;
        return nullptr;
    }
    // A count above 1 means that something took a reference during Run, as a pending continuation
    // does. Releasing this method's own, say from 2 to 1, leaves the record alive, so it can be
    // returned.
    if (coroutine->refCount > 1)
    {
        coroutine->Release();
        if (started != nullptr)
            *started = true;
        return coroutine;
    }
    // Nothing else holds the record, so this gives up the last reference and the pointer must not
    // be used again. Here started tells a normal finish (true) from an exception (false).
    coroutine->Release();
    if (started != nullptr)
        *started = !threw;
    return nullptr;
}

// The game object must be active in the hierarchy; whether the behaviour is enabled is not
// checked. A coroutine that finishes in its first step gives the script null, just as a failed
// start does.
ScriptingObjectPtr MonoBehaviour::StartCoroutineManaged(ScriptingObjectPtr enumerator)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
    {
        LogMessage(
            FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName())
                .CStr(),
            0, "", 0, kLogModeErrorEntry, this);
        return nullptr;
    }
    Coroutine* coroutine = CreateCoroutine(enumerator, ScriptingMethod());
    if (coroutine == nullptr)
        return nullptr;
    // The mark is set before the wrapper is made, so the record is already flagged as held when
    // managed code first sees the object.
    coroutine->heldByWrapper = 1;
    return NewCoroutineWrapper(coroutine);
}

// Checks the game object before looking up the name, so an inactive object is reported even for an
// unknown method. The method found need not be a coroutine: any other is simply called once and
// gives null.
Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, ScriptingObjectPtr argument)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
    {
        LogMessage(FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                                name, GetName())
                       .CStr(),
                   0, "", 0, kLogModeErrorEntry, this);
        return nullptr;
    }
    const ScriptingMethod method = FindMethodByName(name);
    if (method.IsNull())
    {
        LogMessage(FormatString("Coroutine '%s' couldn't be started!", name).CStr(), 0, "", 0, kLogModeErrorEntry,
                   this);
        return nullptr;
    }
    return InvokeMethodOrCoroutineChecked(method, argument);
}

// Stops the first record that matches, or with all set every one, and gives back each reference a
// stopped record was held by. New kinds of waiting must release theirs here too.
template <class Matches> void MonoBehaviour::StopMatchingCoroutines(Matches matches, bool all)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    // One cancellation without a matcher covers all continuations of this behaviour. It comes
    // before the loop reads the list head, because cancelling may free records.
    if (all && manager != nullptr)
        manager->CancelCallDelayed(GetInstanceID(), &ContinueCoroutine, nullptr, nullptr);
    for (Coroutine* coroutine = m_Coroutines; coroutine != nullptr;)
    {
        if (!matches(coroutine))
        {
            coroutine = coroutine->next;
            continue;
        }
        // Only this record's continuations: a name may match several
        // coroutines, and only the first of them stops. The cancellation
        // may free the record.
        coroutine->Unlink();
        coroutine->behaviour = nullptr;
        // The extra reference keeps the record readable through the cancellation and the checks
        // below; the last Release of this pass gives it back.
        ++coroutine->refCount;
        if (!all && manager != nullptr)
            manager->CancelCallDelayed(GetInstanceID(), &ContinueCoroutine, &IsSameCoroutine, coroutine);
        // A record waiting for another coroutine or an asynchronous operation is held by one
        // reference for that wait. The awaited coroutine's waiter is cleared first, so that when
        // it finishes it does not resume a stopped record. The awaited coroutine itself goes on
        // running.
        if (Coroutine* awaited = coroutine->waitingFor)
        {
            awaited->waiter = nullptr;
            coroutine->waitingFor = nullptr;
            coroutine->Release();
        }
        else if (coroutine->asyncOperation != nullptr)
            coroutine->Release();
        coroutine->Release();
        if (!all)
            return;
        // Starts again from the head instead of following next, since this record may be gone and
        // the releases may have changed the list. The loop still ends, because each matching
        // record is unlinked before this point.
        coroutine = m_Coroutines;
    }
}

// Records are linked at the head, so of several coroutines with this name the one started last is
// met first and stopped.
void MonoBehaviour::StopCoroutineByName(const char* name)
{
    if (name == nullptr)
        return;
    StopMatchingCoroutines([&](Coroutine* c) { return CoroutineStartedByMethodNamed(c, const_cast<char*>(name)); },
                           false);
}

void MonoBehaviour::StopCoroutineByEnumerator(ScriptingObjectPtr enumerator)
{
    StopMatchingCoroutines([&](Coroutine* c) { return CoroutineHasEnumerator(c, enumerator); }, false);
}

// The pointer is only compared with the records in the list and never read through, so a record no
// longer listed stops nothing.
void MonoBehaviour::StopCoroutineByRecord(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    StopMatchingCoroutines([&](Coroutine* c) { return c == coroutine; }, false);
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_Coroutines == nullptr)
        return;
    StopMatchingCoroutines([](Coroutine*) { return true; }, true);
}

// ---- Image filter -------------------------------------------------------------

void MonoBehaviour::AddImageFilter()
{
    // Does nothing when the script has no such method or there is no game object, as with a
    // scriptable object.
    if (m_ScriptCache == nullptr || !m_ScriptCache->HasMethod(kSlotRenderImageFilter) || GetGameObject() == nullptr)
        return;
    const ScriptingMethodHandle method = m_ScriptCache->GetMethod(kSlotRenderImageFilter).method;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    // An attribute class that was not found is null and counts as not marked, so the filter is
    // still added with that flag false.
    auto marked = [method](ScriptingClassPtr attribute)
    { return attribute != nullptr && ScriptingMethodHasAttribute(method, attribute); };
    ImageFilterSeam()->AddImageFilter(*this, marked(common.ImageEffectTransformsToLDR),
                                      marked(common.ImageEffectOpaque));
}

void MonoBehaviour::RemoveImageFilter()
{
    ImageFilterSeam()->RemoveImageFilter(*this);
}

void MonoBehaviour::RenderImageCallback(Object* source, Object* destination)
{
    if (EditModeBlocked() || GetInstance() == nullptr || m_ScriptCache == nullptr ||
        !m_ScriptCache->HasMethod(kSlotRenderImageFilter))
        return;
    // The id is taken before Start because Start may destroy this behaviour. Afterwards the object
    // is looked up by id first, and only if it still exists are its members touched; swapping the
    // two tests would read a freed object.
    const int32_t id = GetInstanceID();
    CallStart();
    if (Object::FindByInstanceID(id) == nullptr || !IsInstanceAlive())
        return;
    ManagedCall call;
    call.InitForObject(GetInstance(), m_ScriptCache->GetMethod(kSlotRenderImageFilter));
    call.contextInstanceID = id;
    // Arguments are positional: source first, then destination, as OnRenderImage declares them.
    call.AddObject(GetScriptingWrapper(source));
    call.AddObject(GetScriptingWrapper(destination));
    call.Invoke(nullptr);
}
