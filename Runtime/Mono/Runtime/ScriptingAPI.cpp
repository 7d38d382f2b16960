/*
 * Wraps the runtime's C calls, reached through the SORVI_MONO table, in engine-side functions over
 * scripting pointers. Many simply forward; others add null handling, search by name, text
 * conversion or exception capture. Methods are found as a ScriptingMethod built by
 * ScriptingMethodFromHandle, and ScriptingMethodInvoke runs their handles while remembering, in a
 * table shared by all threads, the ones that cannot be compiled. Functions that create objects or
 * arrays use the calling thread's current domain, so the thread has to be attached first.
 * Exception texts come from managed helper methods run through ManagedCall.
 */
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Strings/UTF8.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Runtime/ScriptingManagerLookup.h"

// Pairs the handle with whether it is an instance method, read once from the signature. A null
// handle or an unreadable signature gives an empty ScriptingMethod, so callers test IsNull instead
// of handling an error.
ScriptingMethod ScriptingMethodFromHandle(ScriptingMethodHandle method)
{
    if (method == nullptr)
        return {};
    MonoMethodSignature* signature = SORVI_MONO.mono_method_signature(method);
    if (signature == nullptr)
    {
        void* error = SORVI_MONO.mono_loader_get_last_error();
        MonoException* exception = SORVI_MONO.mono_loader_error_prepare_exception(error);
        if (exception != nullptr)
            LogScriptingException(reinterpret_cast<MonoObject*>(exception), 0, nullptr);
        return {};
    }
    return {method, SORVI_MONO.mono_signature_is_instance(signature) != 0};
}

const char* ScriptingMethodGetName(ScriptingMethodHandle method)
{
    return SORVI_MONO.mono_method_get_name(method);
}

// An unreadable signature also gives 0, so 0 alone does not prove that the method takes no
// parameters.
int ScriptingMethodGetParamCount(ScriptingMethodHandle method)
{
    MonoMethodSignature* signature = SORVI_MONO.mono_method_signature(method);
    return signature != nullptr ? static_cast<int>(SORVI_MONO.mono_signature_get_param_count(signature)) : 0;
}

ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodHandle method)
{
    MonoMethodSignature* signature = SORVI_MONO.mono_method_signature(method);
    return signature != nullptr ? SORVI_MONO.mono_signature_get_return_type(signature) : nullptr;
}

// The runtime hands out parameter types only through an iterator, so index 2 takes three steps and
// returns the third type. A negative index gives null, and so does one past the last parameter,
// where the iterator has run out.
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodHandle method, int index)
{
    MonoMethodSignature* signature = SORVI_MONO.mono_method_signature(method);
    if (signature == nullptr || index < 0)
        return nullptr;
    void* iterator = nullptr;
    MonoType* type = nullptr;
    for (int i = 0; i <= index; ++i)
        type = SORVI_MONO.mono_signature_get_params(signature, &iterator);
    return type;
}

ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodHandle method)
{
    return SORVI_MONO.mono_method_get_class(method);
}

namespace
{
// Takes over the attribute record and frees it, so the caller must not use it afterwards. Null
// means the item carries no attributes.
bool HasAttribute(MonoCustomAttrInfo* attributes, ScriptingClassPtr attributeClass)
{
    if (attributes == nullptr)
        return false;
    const bool has = SORVI_MONO.mono_custom_attrs_has_attr(attributes, attributeClass) != 0;
    SORVI_MONO.mono_custom_attrs_free(attributes);
    return has;
}

// Compares the name first, which rejects nearly all candidates before a signature is needed. A
// parameterCount of -1 accepts any count.
bool PassesFilters(MonoMethod* method, const char* name, int parameterCount, int flags)
{
    if (strcmp(SORVI_MONO.mono_method_get_name(method), name) != 0)
        return false;
    MonoMethodSignature* signature = SORVI_MONO.mono_method_signature(method);
    if (signature == nullptr)
        return false;
    const int count = static_cast<int>(SORVI_MONO.mono_signature_get_param_count(signature));
    if (parameterCount != -1 && count != parameterCount)
        return false;
    // A generic method definition cannot be invoked until its type arguments are given, so it is
    // never offered as a match.
    if (!SORVI_MONO.sorvi_mono_method_is_inflated(method) && SORVI_MONO.sorvi_mono_method_is_generic(method))
        return false;
    // The flags add up: each one set can only reject more. Static-only and instance-only together
    // reject every method.
    if ((flags & (kScriptingMethodInstanceOnly | kScriptingMethodStaticOnly | kScriptingMethodNoParameters)) != 0)
    {
        const bool instance = SORVI_MONO.mono_signature_is_instance(signature) != 0;
        if ((flags & kScriptingMethodStaticOnly) != 0 && instance)
            return false;
        if ((flags & kScriptingMethodInstanceOnly) != 0 && !instance)
            return false;
        if ((flags & kScriptingMethodNoParameters) != 0 && count > 0)
            return false;
    }
    return true;
}
} // namespace

bool ScriptingMethodHasAttribute(ScriptingMethodHandle method, ScriptingClassPtr attributeClass)
{
    return HasAttribute(SORVI_MONO.mono_custom_attrs_from_method(method), attributeClass);
}

// Finds the override that a virtual call on this object would reach, which may belong to a class
// derived from the one that declares the given method.
ScriptingMethod ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodHandle method)
{
    return ScriptingMethodFromHandle(SORVI_MONO.mono_object_get_virtual_method(object, method));
}

// Searches the class itself before its parents, so an override is found ahead of the base version.
// Among overloads in one class that pass the filters, the first one the runtime lists wins; pass a
// parameter count to choose between them. A null class or name gives an empty result.
ScriptingMethod FindScriptingMethod(ScriptingClassPtr klass, const char* name, int parameterCount, int flags)
{
    if (name == nullptr)
        return {};
    for (MonoClass* current = klass; current != nullptr; current = SORVI_MONO.mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = SORVI_MONO.mono_class_get_methods(current, &iterator))
            if (PassesFilters(method, name, parameterCount, flags))
                return ScriptingMethodFromHandle(method);
        if ((flags & kScriptingMethodNoBaseClasses) != 0)
            break;
    }
    return {};
}

ScriptingMethod FindScriptingMethodByName(ScriptingClassPtr klass, const char* name, int parameterCount)
{
    return FindScriptingMethod(klass, name, parameterCount, 0);
}

// Lists only the methods the class itself declares, and appends to out without clearing it.
// Methods with an unreadable signature are left out.
void GetClassMethods(ScriptingClassPtr klass, std::vector<ScriptingMethod>& out)
{
    void* iterator = nullptr;
    while (MonoMethod* method = SORVI_MONO.mono_class_get_methods(klass, &iterator))
    {
        const ScriptingMethod found = ScriptingMethodFromHandle(method);
        if (!found.IsNull())
            out.push_back(found);
    }
}

namespace
{
// Methods the runtime cannot compile (a type or an assembly they name does
// not load), each with a handle on the exception its first call raised. The
// runtime keeps what a failed compilation allocated, so a method is compiled
// once: later calls raise the same exception without compiling again.
std::mutex s_UncompilableLock;
// Lets an invoke skip the lock as long as no method has failed to compile, which is the usual
// case.
std::atomic<bool> s_AnyUncompilable{false};
// Created on the first failure and read or changed only under the lock. Each value is a GC handle,
// not an object pointer.
std::unordered_map<MonoMethod*, uint32_t>* s_Uncompilable = nullptr;

// The flag is raised only after the map exists and has its entry, so a thread that sees it set can
// use the map pointer without a null test.
bool FindUncompilable(MonoMethod* method, ScriptingExceptionPtr* exception)
{
    if (!s_AnyUncompilable.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> lock(s_UncompilableLock);
    const auto found = s_Uncompilable->find(method);
    if (found == s_Uncompilable->end())
        return false;
    *exception = SORVI_MONO.mono_gchandle_get_target(found->second);
    return true;
}

// Called after any exception, so it must tell a method that merely threw from one that has no
// code. Asking for the compiled code decides it: a method that ran gets its code address back and
// is not recorded.
void RememberIfUncompilable(MonoMethod* method, ScriptingExceptionPtr exception)
{
    if (SORVI_MONO.mono_compile_method(method) != nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_UncompilableLock);
    if (s_Uncompilable == nullptr)
        s_Uncompilable = new std::unordered_map<MonoMethod*, uint32_t>();
    // Two threads can fail on the same method at once. Only the first makes a handle, since a
    // second would overwrite it and leave it unreleased. The handle is a strong one, which keeps
    // the exception alive for later calls.
    if (s_Uncompilable->count(method) == 0)
        (*s_Uncompilable)[method] = SORVI_MONO.mono_gchandle_new(exception, 0);
    // Raised last, with release order, to pair with the acquire load in FindUncompilable.
    s_AnyUncompilable.store(true, std::memory_order_release);
}
} // namespace

// A method already known not to compile returns null at once with its stored exception, and the
// runtime is not entered. Without an exception slot there is nowhere to put that exception, so
// neither the lookup nor the recording takes place.
ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethodHandle method, void* target, void** arguments,
                                         ScriptingExceptionPtr* exception)
{
    if (exception != nullptr && FindUncompilable(method, exception))
        return nullptr;
    MonoObject* result = SORVI_MONO.mono_runtime_invoke(method, target, arguments, exception);
    if (exception != nullptr && *exception != nullptr)
        RememberIfUncompilable(method, *exception);
    return result;
}

ScriptingClassPtr GetScriptingClassByName(const char* assembly, const char* nameSpace, const char* className)
{
    return ScriptingManagerLookupSeam().Get().GetScriptingClass(assembly, nameSpace, className);
}

ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* className)
{
    return image != nullptr ? SORVI_MONO.mono_class_from_name(image, nameSpace, className) : nullptr;
}

ScriptingImagePtr ScriptingGetCorlibImage()
{
    return SORVI_MONO.mono_get_corlib();
}

ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_class_get_image(klass);
}

const char* ScriptingClassGetImageName(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_image_get_name(SORVI_MONO.mono_class_get_image(klass));
}

ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_class_get_parent(klass);
}

ScriptingClassPtr ScriptingClassGetNestingType(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_class_get_nesting_type(klass);
}

ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_class_get_type(klass);
}

ScriptingTypePtr ScriptingClassGetEnumBaseType(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_class_enum_basetype(klass);
}

uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_class_get_flags(klass);
}

int32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_class_instance_size(klass);
}

ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name)
{
    return SORVI_MONO.mono_class_get_field_from_name(klass, name);
}

bool ScriptingClassIsValueType(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_class_is_valuetype(klass) != 0;
}

bool ScriptingClassIsEnum(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_class_is_enum(klass) != 0;
}

bool ScriptingClassIsGeneric(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_class_is_generic(klass) != 0;
}

bool ScriptingClassIsInflated(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_class_is_inflated(klass) != 0;
}

bool ScriptingClassIsAbstract(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_sorvi_class_is_abstract(klass) != 0;
}

bool ScriptingClassIsInterface(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_sorvi_class_is_interface(klass) != 0;
}

// Counts implemented interfaces as base classes: a class implementing IDisposable passes here for
// IDisposable, while ScriptingClassIsSubclassOfClass answers false for it.
bool ScriptingClassIsSubclassOfWithInterfaces(ScriptingClassPtr klass, ScriptingClassPtr baseClass)
{
    return SORVI_MONO.mono_class_is_subclass_of(klass, baseClass, 1) != 0;
}

bool ScriptingClassIsSubclassOfClass(ScriptingClassPtr klass, ScriptingClassPtr baseClass)
{
    return SORVI_MONO.mono_class_is_subclass_of(klass, baseClass, 0) != 0;
}

bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return HasAttribute(SORVI_MONO.mono_custom_attrs_from_class(klass), attributeClass);
}

// Goes to the map installed with MonoShim::SetClassUserDataMap; while none is installed the data
// is dropped and reads give null.
void ScriptingClassSetUserData(ScriptingClassPtr klass, void* data)
{
    SORVI_MONO.mono_class_set_userdata(klass, data);
}

void* ScriptingClassGetUserData(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_class_get_userdata(klass);
}

ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type)
{
    return SORVI_MONO.mono_class_from_mono_type(type);
}

ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr reflectionType)
{
    if (reflectionType == nullptr)
        return nullptr;
    // System.RuntimeType keeps its type handle in the field "_impl"; its
    // place is read from the runtime.
    MonoClass* klass = SORVI_MONO.mono_object_get_class(reflectionType);
    MonoClassField* field = nullptr;
    // Climbs from the object's own class until the field turns up, because a base class may be the
    // one that declares it.
    for (MonoClass* current = klass; current != nullptr && field == nullptr;
         current = SORVI_MONO.mono_class_get_parent(current))
        field = SORVI_MONO.mono_class_get_field_from_name(current, "_impl");
    if (field == nullptr)
        return nullptr;
    MonoType* type = nullptr;
    SORVI_MONO.mono_field_get_value(reflectionType, field, &type);
    return type != nullptr ? SORVI_MONO.mono_class_from_mono_type(type) : nullptr;
}

// Gives the System.Type object of the class in the current domain. The cast works because a
// reflection object begins with the ordinary object header.
ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    MonoType* type = SORVI_MONO.mono_class_get_type(klass);
    if (type == nullptr)
        return nullptr;
    return reinterpret_cast<MonoObject*>(SORVI_MONO.mono_type_get_object(SORVI_MONO.mono_domain_get(), type));
}

int ScriptingTypeGetKind(ScriptingTypePtr type)
{
    return SORVI_MONO.mono_type_get_type(type);
}

// The runtime allocates the name, so it is copied into the result before being released with the
// runtime's own free.
String ScriptingTypeGetName(ScriptingTypePtr type)
{
    char* name = SORVI_MONO.mono_type_get_name(type);
    String result(name != nullptr ? name : "");
    SORVI_MONO.g_free(name);
    return result;
}

ScriptingClassPtr ScriptingTypeGetClass(ScriptingTypePtr type)
{
    return SORVI_MONO.mono_type_get_class(type);
}

// Appends the fields the class itself declares; fields of base classes need a call for each
// parent.
void GetClassFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& out)
{
    void* iterator = nullptr;
    while (MonoClassField* field = SORVI_MONO.mono_class_get_fields(klass, &iterator))
        out.push_back(field);
}

void GetClassNestedTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& out)
{
    void* iterator = nullptr;
    while (MonoClass* nested = SORVI_MONO.mono_class_get_nested_types(klass, &iterator))
        out.push_back(nested);
}

// Finds an assembly only if it is loaded already and never loads one. Null covers a name that does
// not parse as well as an assembly that is not loaded. The parsed name belongs to this function
// and is released before the result is looked at.
ScriptingImagePtr ScriptingLoadedAssemblyImage(const char* assemblyName)
{
    MonoAssemblyName* name = SORVI_MONO.mono_assembly_name_parse(assemblyName);
    if (name == nullptr)
        return nullptr;
    MonoAssembly* assembly = SORVI_MONO.mono_assembly_loaded(name);
    MonoShim::FreeAssemblyName(name);
    return assembly != nullptr ? SORVI_MONO.mono_assembly_get_image(assembly) : nullptr;
}

const char* ScriptingFieldGetName(ScriptingFieldPtr field)
{
    return SORVI_MONO.mono_field_get_name(field);
}

ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field)
{
    return SORVI_MONO.mono_field_get_type(field);
}

ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field)
{
    return SORVI_MONO.mono_field_get_parent(field);
}

uint32_t ScriptingFieldGetOffset(ScriptingFieldPtr field)
{
    return SORVI_MONO.mono_field_get_offset(field);
}

// For a value-type field, value points to the data to copy; for a reference field it is the object
// pointer itself, not the address of a variable holding it.
void ScriptingFieldSetValue(ScriptingObjectPtr object, ScriptingFieldPtr field, void* value)
{
    SORVI_MONO.mono_field_set_value(object, field, value);
}

// Static fields are stored per domain and reached through the class's vtable there. When no vtable
// can be made the result is false and value is left untouched.
bool ScriptingFieldGetStaticValue(ScriptingClassPtr klass, ScriptingFieldPtr field, void* value)
{
    MonoVTable* vtable = SORVI_MONO.mono_class_vtable(SORVI_MONO.mono_domain_get(), klass);
    if (vtable == nullptr)
        return false;
    SORVI_MONO.mono_field_static_get_value(vtable, field, value);
    return true;
}

uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field)
{
    return SORVI_MONO.mono_field_get_flags(field);
}

bool ScriptingFieldHasAttribute(ScriptingClassPtr klass, ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    return HasAttribute(SORVI_MONO.mono_custom_attrs_from_field(klass, field), attributeClass);
}

// Allocates only: the fields are zero and no constructor has run.
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_object_new(SORVI_MONO.mono_domain_get(), klass);
}

// Returns the object even when its constructor threw, so the caller must look at the exception to
// know. If the allocation gives null, the exception slot is not written at all.
ScriptingObjectPtr ScriptingObjectNewConstructed(ScriptingClassPtr klass, ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object != nullptr)
        ScriptingObjectRunDefaultConstructor(object, exception);
    return object;
}

void ScriptingObjectRunDefaultConstructor(ScriptingObjectPtr object, ScriptingExceptionPtr* exception)
{
    // Cleared before the early returns, so a class without a matching constructor does not leave
    // an old exception in the slot.
    if (exception != nullptr)
        *exception = nullptr;
    if (!ScriptingHasCurrentDomain())
    {
        ErrorString("Thread is not attached to scripting runtime");
        return;
    }
    // Base classes are excluded because running a parent's constructor alone would leave the
    // derived part unset. A class with no parameterless constructor is left as allocated, without
    // an error.
    const ScriptingMethod constructor =
        FindScriptingMethod(SORVI_MONO.mono_object_get_class(object), ".ctor", 0,
                            kScriptingMethodInstanceOnly | kScriptingMethodNoBaseClasses);
    if (constructor.IsNull())
        return;
    // A local slot catches the exception even when the caller passed null; in that case it is
    // dropped.
    MonoObject* thrown = nullptr;
    SORVI_MONO.mono_runtime_invoke(constructor.method, object, nullptr, &thrown);
    if (exception != nullptr)
        *exception = thrown;
}

ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object)
{
    return SORVI_MONO.mono_object_get_class(object);
}

// Returns an address inside the object, valid only while the object is alive and stays in place.
// Null when the object is null or has no such field.
void* ScriptingObjectFieldAddress(ScriptingObjectPtr object, const char* name)
{
    if (object == nullptr)
        return nullptr;
    ScriptingFieldPtr field = SORVI_MONO.mono_class_get_field_from_name(SORVI_MONO.mono_object_get_class(object), name);
    // The runtime's offset counts from the start of the object, header included, so it is added to
    // the object pointer directly: offset 24 in an object at 0x1000 gives 0x1018.
    return field != nullptr ? reinterpret_cast<char*>(object) + SORVI_MONO.mono_field_get_offset(field) : nullptr;
}

void* ScriptingObjectUnbox(ScriptingObjectPtr object)
{
    return SORVI_MONO.mono_object_unbox(object);
}

// The runtime refuses text that is not well-formed UTF-8 (a surrogate's bytes,
// a stray byte): such text becomes a string with U+FFFD in each bad byte's
// place, never an empty one.
ScriptingStringPtr ScriptingStringNewUTF8(const char* text)
{
    // The text is tried unchanged first, so well-formed text needs no repaired copy. Null text
    // gives an empty string.
    MonoString* result = text != nullptr ? SORVI_MONO.mono_string_new_wrapper(text) : nullptr;
    if (result == nullptr && text != nullptr)
        result = SORVI_MONO.mono_string_new_wrapper(ReplaceIllFormedUTF8(text).CStr());
    return result != nullptr ? result : SORVI_MONO.mono_string_new_wrapper("");
}

ScriptingStringPtr ScriptingStringNewUTF16(const uint16_t* text)
{
    if (text == nullptr)
        return SORVI_MONO.mono_string_new_wrapper("");
    MonoString* result = SORVI_MONO.mono_string_from_utf16(const_cast<mono_unichar2*>(text));
    return result != nullptr ? result : SORVI_MONO.mono_string_new_wrapper("");
}

// Takes a byte count instead of relying on a terminator, so the text may contain zero bytes. Null
// text or a negative count gives an empty string.
ScriptingStringPtr ScriptingStringNewLength(const char* text, int32_t byteCount)
{
    if (text == nullptr || byteCount < 0)
        return SORVI_MONO.mono_string_new_wrapper("");
    MonoString* result =
        SORVI_MONO.mono_string_new_len(SORVI_MONO.mono_domain_get(), text, static_cast<unsigned>(byteCount));
    if (result == nullptr)
    {
        const String replaced = ReplaceIllFormedUTF8(text, static_cast<size_t>(byteCount));
        // Uses the new length, because U+FFFD takes three bytes in UTF-8: three bytes with one bad
        // byte among them become five.
        result = SORVI_MONO.mono_string_new_len(SORVI_MONO.mono_domain_get(), replaced.CStr(),
                                                static_cast<unsigned>(replaced.Length()));
    }
    return result != nullptr ? result : SORVI_MONO.mono_string_new_wrapper("");
}

String ScriptingStringToUTF8(ScriptingStringPtr text)
{
    if (text == nullptr)
        return String(kMemString);
    const int32_t length = ScriptingStringLength(text);
    const uint16_t* chars = ScriptingStringChars(text);
    // Short text that is all ASCII is copied one byte per character, without the converter. The
    // scan stops at the first character above 127, and text longer than 256 characters is not
    // scanned.
    bool direct = length <= 256;
    for (int32_t i = 0; direct && i < length; ++i)
        direct = chars[i] <= 127;
    if (direct)
    {
        String result(kMemString);
        result.Resize(static_cast<size_t>(length));
        char* out = result.GetMutableData();
        for (int32_t i = 0; i < length; ++i)
            out[i] = static_cast<char>(chars[i]);
        return result;
    }
    // Every character, zero ones too; an unpaired surrogate becomes U+FFFD.
    String result(kMemString);
    // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two
    // units, so three per unit is enough. 300 units reserve 900 bytes, and the next step cuts the
    // string to the bytes written. If the room cannot be had, the result is empty.
    if (!result.Resize(static_cast<size_t>(length) * 3))
        return String(kMemString);
    result.Resize(ConvertUTF16toWellFormedUTF8Buffer(chars, static_cast<size_t>(length), result.GetMutableData()));
    return result;
}

const uint16_t* ScriptingStringChars(ScriptingStringPtr text)
{
    return reinterpret_cast<const uint16_t*>(SORVI_MONO.mono_string_chars(text));
}

int32_t ScriptingStringLength(ScriptingStringPtr text)
{
    return SORVI_MONO.mono_string_length(text);
}

bool ScriptingStringIsEmpty(ScriptingStringPtr text)
{
    return ScriptingStringLength(text) == 0;
}

ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, uintptr_t length)
{
    return SORVI_MONO.mono_array_new(SORVI_MONO.mono_domain_get(), elementClass, length);
}

namespace
{
// Null lower bounds make each dimension start at index 0. The lengths array must hold one entry
// per rank.
ScriptingArrayPtr NewArrayOfRank(ScriptingClassPtr elementClass, uint32_t rank, uintptr_t* lengths)
{
    MonoClass* arrayClass = SORVI_MONO.mono_array_class_get(elementClass, rank);
    return SORVI_MONO.mono_array_new_full(SORVI_MONO.mono_domain_get(), arrayClass, lengths, nullptr);
}
} // namespace

ScriptingArrayPtr ScriptingArrayNew2D(ScriptingClassPtr elementClass, uintptr_t x, uintptr_t y)
{
    uintptr_t lengths[2] = {x, y};
    return NewArrayOfRank(elementClass, 2, lengths);
}

ScriptingArrayPtr ScriptingArrayNew3D(ScriptingClassPtr elementClass, uintptr_t x, uintptr_t y, uintptr_t z)
{
    uintptr_t lengths[3] = {x, y, z};
    return NewArrayOfRank(elementClass, 3, lengths);
}

ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, uint32_t rank)
{
    return SORVI_MONO.mono_array_class_get(elementClass, rank);
}

// The address is the first element plus index times elementSize, so index 3 with size 4 lies 12
// bytes in. Nothing here checks the index against the length, so the caller must. The runtime's
// call takes the size before the index.
void* ScriptingArrayElementPtr(ScriptingArrayPtr array, uintptr_t index, int elementSize)
{
    return SORVI_MONO.mono_array_addr_with_size(array, elementSize, index);
}

// Expects the array's class; ScriptingClassArrayElementSize answers the same question from the
// element's class.
int ScriptingArrayElementSize(ScriptingClassPtr arrayClass)
{
    return SORVI_MONO.mono_array_element_size(arrayClass);
}

int ScriptingClassArrayElementSize(ScriptingClassPtr klass)
{
    return SORVI_MONO.mono_class_array_element_size(klass);
}

uintptr_t ScriptingArrayLength(ScriptingArrayPtr array)
{
    return array != nullptr ? SORVI_MONO.mono_array_length(array) : 0;
}

ScriptingDomainPtr ScriptingDomainGet()
{
    return SORVI_MONO.mono_domain_get();
}

ScriptingDomainPtr ScriptingRootDomainGet()
{
    return SORVI_MONO.mono_get_root_domain();
}

// A thread that was never attached to the runtime has no current domain, which is how callers
// detect one.
bool ScriptingHasCurrentDomain()
{
    return SORVI_MONO.mono_domain_get() != nullptr;
}

void* ScriptingThreadCurrent()
{
    return SORVI_MONO.mono_thread_current();
}

void* ScriptingThreadAttach(ScriptingDomainPtr domain)
{
    return SORVI_MONO.mono_thread_attach(domain);
}

void ScriptingThreadDetach(void* thread)
{
    SORVI_MONO.mono_thread_detach(static_cast<MonoThread*>(thread));
}

int ScriptingGCMaxGeneration()
{
    return SORVI_MONO.mono_gc_max_generation();
}

// Passing ScriptingGCMaxGeneration() collects all generations.
void ScriptingGCCollect(int generation)
{
    SORVI_MONO.mono_gc_collect(generation);
}

void ScriptingAddInternalCallToRuntime(const char* name, const void* function)
{
    SORVI_MONO.mono_add_internal_call(name, function);
}

namespace
{
String TakeRuntimeText(MonoString* text)
{
    return text != nullptr ? ScriptingStringToUTF8(text) : String();
}
} // namespace

// Leaves info unchanged when there is no manager, when the managed helper was not found, or when
// the helper itself throws, so the caller should pass it with usable defaults.
void GetScriptingExceptionInfo(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info)
{
    const CommonScriptingClasses* common = GetMonoManager() != nullptr ? PeekCommonScriptingClasses() : nullptr;
    if (common == nullptr || common->StackTraceUtility_ExtractStringFromExceptionInternal.IsNull())
        return;
    MonoString* message = nullptr;
    MonoString* stackTrace = nullptr;
    ManagedCall call(common->StackTraceUtility_ExtractStringFromExceptionInternal);
    // The call must not log a failure of the helper itself, because it is reported below with the
    // class of the second exception.
    call.logException = false;
    // Arguments are pushed in the order of the managed parameters: the exception, then the two
    // strings it writes back. The locals receiving them must outlive the call.
    call.AddObject(exception);
    call.AddOutRef(reinterpret_cast<ScriptingObjectPtr*>(&message));
    call.AddOutRef(reinterpret_cast<ScriptingObjectPtr*>(&stackTrace));
    ScriptingExceptionPtr thrown = nullptr;
    call.Invoke(&thrown);
    if (thrown != nullptr)
    {
        ErrorString(FormatString("Couldn't extract exception string from exception (another exception of class '%s' "
                                 "was thrown while processing the stack trace)",
                                 SORVI_MONO.mono_class_get_name(SORVI_MONO.mono_object_get_class(thrown)))
                        .CStr());
        return;
    }
    info.message = TakeRuntimeText(message);
    info.rawStackTrace = TakeRuntimeText(stackTrace);
    info.errorNumber = 0;
    // -1 stands for no known source line, and stays unless the stack trace yields one.
    info.line = -1;
    if (!info.rawStackTrace.Empty())
    {
        // The raw trace is cleaned up first, since the file and line are read from the processed
        // text.
        PostprocessStackTrace(info.rawStackTrace.CStr(), info.stackTrace);
        ExtractFileAndLineFromStackTrace(info.stackTrace, info.file, info.line);
    }
}

// Writes out only when the helper returned a string without throwing; otherwise out keeps its
// earlier content.
void PostprocessStackTrace(const char* stackTrace, String& out)
{
    const CommonScriptingClasses* common = GetMonoManager() != nullptr ? PeekCommonScriptingClasses() : nullptr;
    if (common == nullptr || common->StackTraceUtility_PostprocessStacktrace.IsNull())
        return;
    ManagedCall call(common->StackTraceUtility_PostprocessStacktrace);
    call.logException = false;
    call.AddString(stackTrace);
    call.AddBool(true);
    ScriptingExceptionPtr thrown = nullptr;
    ScriptingObjectPtr result = call.Invoke(&thrown);
    if (thrown == nullptr && result != nullptr)
        out = ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result));
}

// Returns 0 in every case, and a null block is accepted because g_free tests for it.
int FreeWithScriptingRuntime(void* block)
{
    SORVI_MONO.g_free(block);
    return 0;
}
