#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Mono/Runtime/StackTraceText.h"

// The thin layer through which engine code reaches the scripting runtime:
// each operation forwards to one or a few entry points and adds the engine's
// conventions (empty instead of null strings, normalised booleans, engine
// strings, the method search). Runtime handles pass through unchanged.
typedef struct _MonoDomain MonoDomain;
typedef struct _MonoAssembly MonoAssembly;
typedef struct _MonoImage MonoImage;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoClassField MonoClassField;
typedef struct _MonoType MonoType;
typedef struct _MonoArray MonoArray;
typedef struct _MonoException MonoException;
typedef struct _MonoThread MonoThread;

using ScriptingDomainPtr = MonoDomain*;
using ScriptingAssemblyPtr = MonoAssembly*;
using ScriptingImagePtr = MonoImage*;
using ScriptingMethodHandle = MonoMethod*;
using ScriptingFieldPtr = MonoClassField*;
using ScriptingTypePtr = MonoType*;
using ScriptingArrayPtr = MonoArray*;
using ScriptingExceptionPtr = MonoObject*;

// A managed method and whether it takes "this".
struct ScriptingMethod
{
    ScriptingMethodHandle method = nullptr;
    bool isInstance = false;
    bool IsNull() const { return method == nullptr; }
};

// Method search filters.
enum ScriptingMethodFlags
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodNoBaseClasses = 8,
};

// Methods.
ScriptingMethod ScriptingMethodFromHandle(ScriptingMethodHandle method);
inline bool ScriptingMethodIsInstance(const ScriptingMethod& method)
{
    return method.isInstance;
}
const char* ScriptingMethodGetName(ScriptingMethodHandle method);
int ScriptingMethodGetParamCount(ScriptingMethodHandle method);
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodHandle method);
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodHandle method, int index);
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodHandle method);
bool ScriptingMethodHasAttribute(ScriptingMethodHandle method, ScriptingClassPtr attributeClass);
ScriptingMethod ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodHandle method);
ScriptingMethod FindScriptingMethod(ScriptingClassPtr klass, const char* name, int parameterCount, int flags);
ScriptingMethod FindScriptingMethodByName(ScriptingClassPtr klass, const char* name, int parameterCount);
void GetClassMethods(ScriptingClassPtr klass, std::vector<ScriptingMethod>& out);
ScriptingObjectPtr ScriptingMethodInvoke(ScriptingMethodHandle method, void* target, void** arguments,
                                         ScriptingExceptionPtr* exception);

// Classes and types.
ScriptingClassPtr GetScriptingClassByName(const char* assembly, const char* nameSpace, const char* className);
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* className);
ScriptingImagePtr ScriptingGetCorlibImage();
const char* ScriptingClassGetImageName(ScriptingClassPtr klass);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetNestingType(ScriptingClassPtr klass);
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
ScriptingTypePtr ScriptingClassGetEnumBaseType(ScriptingClassPtr klass);
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass);
int32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass);
ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsGeneric(ScriptingClassPtr klass);
bool ScriptingClassIsInflated(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
// With interfaces; ScriptingClassIsSubclassOfClass without.
bool ScriptingClassIsSubclassOfWithInterfaces(ScriptingClassPtr klass, ScriptingClassPtr baseClass);
bool ScriptingClassIsSubclassOfClass(ScriptingClassPtr klass, ScriptingClassPtr baseClass);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
void ScriptingClassSetUserData(ScriptingClassPtr klass, void* data);
void* ScriptingClassGetUserData(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr reflectionType);
ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass);
int ScriptingTypeGetKind(ScriptingTypePtr type);
// The type's full name; the runtime's copy is released.
String ScriptingTypeGetName(ScriptingTypePtr type);
ScriptingClassPtr ScriptingTypeGetClass(ScriptingTypePtr type);
void GetClassFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& out);
void GetClassNestedTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& out);
// The image of a loaded assembly named like "Game" (no extension), or null.
ScriptingImagePtr ScriptingLoadedAssemblyImage(const char* assemblyName);

// Fields.
const char* ScriptingFieldGetName(ScriptingFieldPtr field);
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
// Byte offset inside the object, header included.
uint32_t ScriptingFieldGetOffset(ScriptingFieldPtr field);
// Stores a field of an object through the runtime (so that references are
// seen by the collector); value points at the field's value (for a reference,
// at the reference).
void ScriptingFieldSetValue(ScriptingObjectPtr object, ScriptingFieldPtr field, void* value);
// Reads a static field of the class in the current domain into value (for a
// reference, the reference); false when the class has no storage there.
bool ScriptingFieldGetStaticValue(ScriptingClassPtr klass, ScriptingFieldPtr field, void* value);
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field);
bool ScriptingFieldHasAttribute(ScriptingClassPtr klass, ScriptingFieldPtr field, ScriptingClassPtr attributeClass);

// Objects. The size of a managed object's header, read from the runtime's
// own layout (the vtable and synchronisation words). Inline: every binding
// reads a wrapper's engine pointer through it.
constexpr size_t ScriptingObjectHeaderSize()
{
    return 2 * sizeof(void*);
}
// The address of the named field inside a managed object, at the offset the
// runtime gives for the object's class (fields of its base classes too); null
// for a null object or a class without the field.
void* ScriptingObjectFieldAddress(ScriptingObjectPtr object, const char* name);
// A field of plain data (an IntPtr, a number) read and written there: the read
// answers a zero value without the field, the write false. References are
// stored through ScriptingFieldSetValue instead, so the collector sees them.
template <class T> T ScriptingObjectReadField(ScriptingObjectPtr object, const char* name)
{
    T value{};
    if (const void* address = ScriptingObjectFieldAddress(object, name))
        std::memcpy(&value, address, sizeof(value));
    return value;
}
template <class T> bool ScriptingObjectWriteField(ScriptingObjectPtr object, const char* name, const T& value)
{
    void* address = ScriptingObjectFieldAddress(object, name);
    if (address != nullptr)
        std::memcpy(address, &value, sizeof(value));
    return address != nullptr;
}
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass);
ScriptingObjectPtr ScriptingObjectNewConstructed(ScriptingClassPtr klass, ScriptingExceptionPtr* exception);
void ScriptingObjectRunDefaultConstructor(ScriptingObjectPtr object, ScriptingExceptionPtr* exception);
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object);
// The unboxed data of a boxed value.
void* ScriptingObjectUnbox(ScriptingObjectPtr object);

// Strings.
ScriptingStringPtr ScriptingStringNewUTF8(const char* text);
ScriptingStringPtr ScriptingStringNewUTF16(const uint16_t* text);
ScriptingStringPtr ScriptingStringNewLength(const char* text, int32_t byteCount);
// A null string gives an empty String.
String ScriptingStringToUTF8(ScriptingStringPtr text);
const uint16_t* ScriptingStringChars(ScriptingStringPtr text);
// Frees a block the scripting runtime allocated; answers 0 (the deleter of
// the script invoke machinery).
int FreeWithScriptingRuntime(void* block);
int32_t ScriptingStringLength(ScriptingStringPtr text);
bool ScriptingStringIsEmpty(ScriptingStringPtr text);

// Arrays (elements addressed through the runtime, never fixed offsets).
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, uintptr_t length);
ScriptingArrayPtr ScriptingArrayNew2D(ScriptingClassPtr elementClass, uintptr_t x, uintptr_t y);
ScriptingArrayPtr ScriptingArrayNew3D(ScriptingClassPtr elementClass, uintptr_t x, uintptr_t y, uintptr_t z);
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, uint32_t rank);
void* ScriptingArrayElementPtr(ScriptingArrayPtr array, uintptr_t index, int elementSize);
int ScriptingArrayElementSize(ScriptingClassPtr arrayClass);
int ScriptingClassArrayElementSize(ScriptingClassPtr klass);
// 0 for a null array.
uintptr_t ScriptingArrayLength(ScriptingArrayPtr array);

// Runtime, threads, collector and bindings.
ScriptingDomainPtr ScriptingDomainGet();
// The root domain, which every script assembly loads into.
ScriptingDomainPtr ScriptingRootDomainGet();
bool ScriptingHasCurrentDomain();
void* ScriptingThreadCurrent();
void* ScriptingThreadAttach(ScriptingDomainPtr domain);
void ScriptingThreadDetach(void* thread);
int ScriptingGCMaxGeneration();
void ScriptingGCCollect(int generation);
void ScriptingAddInternalCallToRuntime(const char* name, const void* function);

// Exception parts for the log.
struct ScriptingExceptionInfo
{
    String message;
    String stackTrace;
    String rawStackTrace;
    int32_t errorNumber = 0;
    String file;
    int32_t line = -1;
};
void GetScriptingExceptionInfo(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info);
void PostprocessStackTrace(const char* stackTrace, String& out);
