/*
 * Connects the engine's scripting interfaces to a loaded Mono runtime. One heap-allocated backend
 * object serves as both the scripting backend and the class and method lookup, while two static
 * objects supply string and exception services and script reachability. Install puts them in place
 * and keeps the backend, lookup and services they displace, then creates the attribute manager
 * that the attribute queries read. Uninstall undoes this in reverse, deleting the backend only
 * after both of its registrations are gone. The file-level pointers that hold this state have no
 * locking.
 */
#include "Runtime/Mono/Scripts/MonoScriptingBackend.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedAttributeManager.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Runtime/ScriptReachability.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Persistence/Shared/UnloadUnusedAssets.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Scripts/ScriptingExceptions.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
class MonoBackend final : public ScriptingBackend, public ScriptingLookup
{
public:
    bool IsRuntimeLoaded() const override { return true; }

    int32_t NewHandle(ScriptingObjectPtr object, ManagedHandle::Kind kind) override
    {
        if (object == nullptr)
            return ManagedHandle::kInvalidHandle;
        // The second argument differs in meaning between the two calls: for a weak handle, 1 keeps
        // tracking the object through resurrection by its finalizer; for a strong one, 1 pins it
        // so the collector cannot move it. Every kind other than kWeak takes the pinned path.
        const uint32_t handle = kind == ManagedHandle::kWeak ? SORVI_MONO.mono_gchandle_new_weakref(object, 1)
                                                             : SORVI_MONO.mono_gchandle_new(object, 1);
        // The cast keeps the bit pattern, and the other handle methods cast back. A runtime handle
        // of 0x80000001 is held as a negative number and still returns as 0x80000001, so a
        // negative value alone does not mean an invalid handle.
        return static_cast<int32_t>(handle);
    }
    ScriptingObjectPtr GetHandleTarget(int32_t handle) const override
    {
        return handle != ManagedHandle::kInvalidHandle
                   ? SORVI_MONO.mono_gchandle_get_target(static_cast<uint32_t>(handle))
                   : nullptr;
    }
    void FreeHandle(int32_t handle) override
    {
        if (handle != ManagedHandle::kInvalidHandle)
            SORVI_MONO.mono_gchandle_free(static_cast<uint32_t>(handle));
    }
    void SetNativeObjectPointer(ScriptingObjectPtr object, void* nativeObject) override
    {
        // SorviEngine.Object's first field holds the native pointer; its
        // offset (header included) comes from the runtime.
        if (object == nullptr)
            return;
        MonoClass* klass = SORVI_MONO.mono_object_get_class(object);
        MonoClassField* field = nullptr;
        // The search goes from the object's own class towards the root and stops at the first
        // match, since a script class normally inherits this field. If no class has it, the object
        // is left unchanged.
        for (MonoClass* current = klass; current != nullptr && field == nullptr;
             current = SORVI_MONO.mono_class_get_parent(current))
            field = SORVI_MONO.mono_class_get_field_from_name(current, "m_CachedPtr");
        // The offset is added to the object's start, not to its unboxed data. On 64-bit Mono the
        // header takes 16 bytes, so a first field is written at object + 16. The value is a native
        // pointer, not a managed reference, so a raw copy needs no write barrier.
        if (field != nullptr)
            memcpy(reinterpret_cast<char*>(object) + SORVI_MONO.mono_field_get_offset(field), &nativeObject,
                   sizeof(nativeObject));
    }
    ScriptingStringPtr StringNew(const char* text) override { return ScriptingStringNewUTF8(text); }
    MonoManager* GetMonoManager() const override
    {
        return ObjectCast<MonoManager>(GlobalManagerSlots::GetManager(kMonoManagerSlot));
    }
    bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr baseClass) const override
    {
        return ScriptingClassIsSubclassOfClass(klass, baseClass);
    }
    const char* ClassGetName(ScriptingClassPtr klass) const override { return SORVI_MONO.mono_class_get_name(klass); }
    const char* ClassGetNamespace(ScriptingClassPtr klass) const override
    {
        return SORVI_MONO.mono_class_get_namespace(klass);
    }

    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) override
    {
        const ManagedAttributeManager* attributes = GetManagedAttributeManager();
        return attributes != nullptr ? attributes->GetParentTypeDisallowingMultipleInclusion(klass) : nullptr;
    }
    // Appends to out without clearing it. False means there was no manager or no array, and out is
    // untouched; an empty array still gives true.
    bool GetRequiredComponents(ScriptingClassPtr klass, DynamicArray<ScriptingClassPtr>& out) override
    {
        const ManagedAttributeManager* attributes = GetManagedAttributeManager();
        ScriptingArrayPtr types = attributes != nullptr ? attributes->GetRequiredComponents(klass) : nullptr;
        if (types == nullptr)
            return false;
        for (uintptr_t i = 0; i < ScriptingArrayLength(types); ++i)
            out.PushBack(ScriptingClassFromSystemType(ScriptingArrayGetRef(types, i)));
        return true;
    }

    // The module glue's lookups.
    ScriptingClassPtr FindClass(const char* assembly, const char* nameSpace, const char* className) override
    {
        return FindScriptingClassNested(assembly, nameSpace, className);
    }
    ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* methodName) override
    {
        // The -1 stands for any parameter count, so overloads of one name are not told apart here.
        return FindScriptingMethodByName(klass, methodName, -1).method;
    }
    void AddInternalCall(const char* name, const void* function) override
    {
        ScriptingAddInternalCallToRuntime(name, function);
    }
    // The target is null because the method is static. A managed exception is logged here and not
    // passed on, so the caller gets no sign of failure.
    void InvokeStatic(ScriptingMethodPtr method, void** arguments, int argumentCount) override
    {
        (void)argumentCount;
        ScriptingExceptionPtr exception = nullptr;
        ScriptingMethodInvoke(method, nullptr, arguments, &exception);
        if (exception != nullptr)
            LogScriptingException(exception, 0, nullptr);
    }
    // Builds the method's first parameter from named native values. An unknown field name abandons
    // the call before the method runs, so a partly filled record is never passed.
    void InvokeStaticWithRecord(ScriptingMethodPtr method, const RecordField* fields, int fieldCount) override
    {
        // The record is boxed with the runtime's layout and passed unboxed.
        ScriptingTypePtr type = ScriptingMethodGetParamType(method, 0);
        ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromType(type) : nullptr;
        if (klass == nullptr || !ScriptingClassIsValueType(klass))
        {
            ErrorString("The managed method's parameter is not a value type");
            return;
        }
        ScriptingObjectPtr boxed = ScriptingObjectNew(klass);
        if (boxed == nullptr)
            return;
        for (int i = 0; i < fieldCount; ++i)
        {
            ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, fields[i].name);
            if (field == nullptr)
            {
                ErrorString(FormatString("The managed record has no field %s", fields[i].name));
                return;
            }
            // Mono reads a value-type field through this pointer, but takes a reference field's
            // value as the object itself.
            SORVI_MONO.mono_field_set_value(boxed, field, fields[i].value);
        }
        // Unboxing gives the address of the data behind the object header, the form in which Mono
        // expects a value-type argument.
        void* arguments[] = {ScriptingObjectUnbox(boxed)};
        InvokeStatic(method, arguments, 1);
    }
    ScriptingStringPtr CreateString(const char* text) override { return ScriptingStringNewUTF8(text); }
    // The message goes in as an argument, so a percent sign in it is not read as a format. Without
    // the leading :: the name would resolve to this method.
    void RaiseArgumentException(const char* message) override { ::RaiseArgumentException("%s", message); }
};

MonoBackend* s_Backend = nullptr;
ScriptingBackend* s_PreviousBackend = nullptr;
ScriptingLookup* s_PreviousLookup = nullptr;
ScriptingBindingServicesInterface* s_PreviousServices = nullptr;

// Managed strings and exceptions through the loaded runtime.
class MonoBindingServices final : public ScriptingBindingServicesInterface
{
public:
    const uint16_t* StringChars(ScriptingStringPtr text, int32_t* length) override
    {
        *length = ScriptingStringLength(text);
        return ScriptingStringChars(text);
    }
    void RaiseException(const char* exceptionClass, const char* message) override
    {
        RaiseManagedExceptionPending(exceptionClass, message);
    }
};

MonoBindingServices s_BindingServices;

// The runtime's reachability, while it runs.
class ScriptReachability final : public MarkScriptReachableObjectsInterface
{
public:
    void MarkScriptReachableObjects(UnusedAssetMarker& marker) override { ::MarkScriptReachableObjects(marker); }
};
ScriptReachability s_ScriptReachability;
} // namespace

// Returns normally to its native caller; Mono throws the exception once control goes back to
// managed code. The 0 keeps an exception that is already pending instead of overwriting it.
void RaiseManagedExceptionPending(const char* exceptionClass, const char* message)
{
    MonoException* exception = CreateScriptingException(exceptionClass, message);
    if (exception != nullptr)
        SORVI_MONO.mono_runtime_set_pending_exception(exception, 0);
}

void InstallMonoScriptingBackend()
{
    // A second install would otherwise save this backend as its own predecessor and leak the first
    // one.
    if (s_Backend != nullptr)
        return;
    s_Backend = new MonoBackend();
    s_PreviousBackend = SetScriptingBackend(s_Backend);
    s_PreviousLookup = SetScriptingLookup(s_Backend);
    s_PreviousServices = ScriptingBindingServicesSeam().Install(&s_BindingServices);
    MarkScriptReachableObjectsSeam().Install(&s_ScriptReachability);
    CreateManagedAttributeManager();
}

void UninstallMonoScriptingBackend()
{
    if (s_Backend == nullptr)
        return;
    DestroyManagedAttributeManager();
    MarkScriptReachableObjectsSeam().Install(nullptr);
    ScriptingBindingServicesSeam().Install(s_PreviousServices);
    s_PreviousServices = nullptr;
    SetScriptingLookup(s_PreviousLookup);
    // Null replaces a saved pointer equal to this backend, which would dangle after the delete
    // below.
    SetScriptingBackend(s_PreviousBackend == s_Backend ? nullptr : s_PreviousBackend);
    delete s_Backend;
    // Clearing the pointer makes a repeated uninstall return early and allows a later install.
    s_Backend = nullptr;
}

void RegisterAllInternalCalls()
{
    RegisterAllScriptBindings();
}
