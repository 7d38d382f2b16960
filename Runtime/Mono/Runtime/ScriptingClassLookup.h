#pragma once

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// Managed classes and methods by name, and the table of core library classes
// the engine tests values against. GetScriptingType and its checked form
// live with the module glue (Runtime/Objects/ModuleRegistration.h); with a
// runtime they accept nested names "Outer/Inner".

struct ScriptingClassCache
{
    ScriptingImagePtr engineImage = nullptr;
    ScriptingClassPtr enumClass = nullptr;
    ScriptingClassPtr IEnumerator = nullptr;
    ScriptingClassPtr Object = nullptr, ValueType = nullptr, Attribute = nullptr, IntPtr = nullptr;
    ScriptingClassPtr UInt16 = nullptr, UInt32 = nullptr, UInt64 = nullptr, Int16 = nullptr, Int32 = nullptr;
    ScriptingClassPtr Int64 = nullptr, Boolean = nullptr, MulticastDelegate = nullptr,
                      AttributeUsageAttribute = nullptr;
    ScriptingClassPtr Hashtable = nullptr, ArrayList = nullptr, DateTime = nullptr, IDictionary = nullptr,
                      IList = nullptr;
    ScriptingClassPtr SByte = nullptr, Byte = nullptr, Char = nullptr, String = nullptr, Single = nullptr;
    ScriptingClassPtr SingleArray = nullptr, Double = nullptr;
    ScriptingMethod MoveNext, getCurrent, Dispose;
};

// Runs every fill callback, then fills the table from the engine assembly's
// image and the core library.
void RefreshScriptingClassCaches(ScriptingClassCache& cache, ScriptingImagePtr engineImage);
// Runs every clear callback, then zeroes the table.
void ClearCachedScriptingLookups(ScriptingClassCache& cache);
// The MonoManager's table.
ScriptingClassCache* GetScriptingClassCache();

// First method of the name (any parameter count) in the class or its bases;
// nothing is logged.
ScriptingMethod GetScriptingMethod(const char* assembly, const char* nameSpace, const char* className,
                                   const char* methodName);
ScriptingClassPtr GetCorlibType(const char* nameSpace, const char* className);
ScriptingMethod GetCorlibMethod(const char* className, const char* nameSpace, const char* methodName);
// Nested names: the outer class through the MonoManager, then each "/" part
// among the nested classes of the previous one.
ScriptingClassPtr FindScriptingClassNested(const char* assembly, const char* nameSpace, const char* className);

ScriptingMethod FindMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags);
ScriptingMethod FindMethodBelowBase(ScriptingClassPtr klass, const char* name, ScriptingClassPtr stopClass);
ScriptingClassPtr SkipGenericClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass);

bool IsCorlibList(ScriptingClassPtr klass);
bool IsCorlibDictionary(ScriptingClassPtr klass);
// The element storage of a corlib List`1, found by its field name.
ScriptingFieldPtr GetListItemsField(ScriptingClassPtr klass);
String FormatUnsupportedEnumMessage(ScriptingFieldPtr field);
// The items array and size of a corlib List`1; false for anything else.
bool GetScriptingListContents(ScriptingObjectPtr list, ScriptingArrayPtr* items, int32_t* size);
// Makes a corlib List`1 hold size elements: a new items array of the element
// class when the current one is shorter, then the size, and the version
// raised. The items array to fill, or null when the object is no list.
ScriptingArrayPtr ResizeScriptingList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, uintptr_t size);

// Elements of arrays of references (addresses through the runtime; stores go
// through the collector's write barrier).
void** ScriptingArrayRefPtr(ScriptingArrayPtr array, uintptr_t index);
ScriptingObjectPtr ScriptingArrayGetRef(ScriptingArrayPtr array, uintptr_t index);
void ScriptingArraySetRef(ScriptingArrayPtr array, uintptr_t index, ScriptingObjectPtr reference);
// Stores a reference into a slot of managed memory (a field of a value-type
// array element) through the collector's write barrier.
void ScriptingStoreReference(void* slot, ScriptingObjectPtr reference);
ScriptingObjectPtr ScriptingClassToSystemType(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingFieldClass(ScriptingFieldPtr field);

// What a native code address of managed code is: its method, full name,
// image and (with debug information) source position.
struct ManagedAddressInfo
{
    int32_t line = 0;
    String sourceFile;
    String methodName;
    String fullMethodName;
    String imageName;
};
bool DescribeManagedAddress(void* address, ManagedAddressInfo& info);
