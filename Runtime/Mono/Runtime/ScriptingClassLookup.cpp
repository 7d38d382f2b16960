/*
 * Finds managed classes, methods and fields by name, and reads or writes managed objects at the
 * field offsets found that way. A refresh fills the caller's table of core library classes and a
 * clear empties it, while lookups elsewhere reach the manager's table through the seam. The list
 * functions share one gate: they find the fields of a corlib List`1 by name and touch nothing
 * unless all three exist. References are stored through the collector's write barrier, whereas
 * plain integers are copied with memcpy. The last function goes the other way, from a native code
 * address to its managed method.
 */
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Mono/Runtime/MonoFunctions.h"
#include "Runtime/Mono/Runtime/ScriptingManagerLookup.h"
#include "Runtime/Objects/ModuleRegistration.h"

void RefreshScriptingClassCaches(ScriptingClassCache& cache, ScriptingImagePtr engineImage)
{
    // The fill callbacks run before anything is written here, so a callback that reads this table
    // sees what it held before the refresh.
    RebuildScriptingClassCaches();
    cache.engineImage = engineImage;
    // Pairs a table slot with the name that fills it, so one loop serves the plain classes. A
    // class added to the table needs both a field and a row here.
    struct Entry
    {
        ScriptingClassPtr* slot;
        const char* nameSpace;
        const char* name;
    };
    // UInt64 is asked twice; the second answer stays.
    const Entry entries[] = {
        {&cache.IEnumerator, "System.Collections", "IEnumerator"},
        {&cache.Object, "System", "Object"},
        {&cache.ValueType, "System", "ValueType"},
        {&cache.Attribute, "System", "Attribute"},
        {&cache.String, "System", "String"},
        {&cache.Int32, "System", "Int32"},
        {&cache.Single, "System", "Single"},
        {&cache.Double, "System", "Double"},
        {&cache.SByte, "System", "SByte"},
        {&cache.Byte, "System", "Byte"},
        {&cache.Char, "System", "Char"},
        {&cache.IntPtr, "System", "IntPtr"},
        {&cache.UInt16, "System", "UInt16"},
        {&cache.UInt32, "System", "UInt32"},
        {&cache.UInt64, "System", "UInt64"},
        {&cache.Int16, "System", "Int16"},
        {&cache.UInt64, "System", "UInt64"},
        {&cache.Int64, "System", "Int64"},
        {&cache.Boolean, "System", "Boolean"},
        {&cache.MulticastDelegate, "System", "MulticastDelegate"},
        {&cache.AttributeUsageAttribute, "System", "AttributeUsageAttribute"},
        {&cache.Hashtable, "System.Collections", "Hashtable"},
        {&cache.ArrayList, "System.Collections", "ArrayList"},
        {&cache.IList, "System.Collections", "IList"},
        {&cache.IDictionary, "System.Collections", "IDictionary"},
        {&cache.DateTime, "System", "DateTime"},
    };
    // A name that is not found stores null in its slot, replacing any earlier class, and the loop
    // goes on with the rest.
    for (const Entry& entry : entries)
        *entry.slot = GetCorlibType(entry.nameSpace, entry.name);
    // GetCorlibMethod takes the class name before the namespace, the reverse of GetCorlibType.
    // Both are plain strings, so swapped arguments would compile and simply find nothing.
    cache.MoveNext = GetCorlibMethod("IEnumerator", "System.Collections", "MoveNext");
    cache.getCurrent = GetCorlibMethod("IEnumerator", "System.Collections", "get_Current");
    cache.Dispose = GetCorlibMethod("IDisposable", "System", "Dispose");
    // Asked for directly rather than through GetCorlibType, so a miss leaves null without that
    // function's error message.
    cache.enumClass = ScriptingClassFromName(ScriptingGetCorlibImage(), "System", "Enum");
    // Built from the Single slot, so it must come after the loop. The 1 is the rank: a
    // one-dimensional array, or null when Single was not found.
    cache.SingleArray = cache.Single != nullptr ? ScriptingArrayClassGet(cache.Single, 1) : nullptr;
}

void ClearCachedScriptingLookups(ScriptingClassCache& cache)
{
    // The clear callbacks run while the table still holds its classes; the reset comes last.
    ClearScriptingClassCaches();
    cache = ScriptingClassCache{};
}

ScriptingClassCache* GetScriptingClassCache()
{
    // The null implementation of the seam answers null, so callers have to be ready for a null
    // table.
    return ScriptingManagerLookupSeam().Get().GetClassCache();
}

ScriptingMethod GetScriptingMethod(const char* assembly, const char* nameSpace, const char* className,
                                   const char* methodName)
{
    ScriptingClassPtr klass = GetScriptingType(assembly, nameSpace, className);
    // The -1 accepts any parameter count. A missing class gives an empty method, which callers
    // detect with IsNull.
    return klass != nullptr ? FindScriptingMethodByName(klass, methodName, -1) : ScriptingMethod{};
}

ScriptingClassPtr GetCorlibType(const char* nameSpace, const char* className)
{
    ScriptingClassPtr klass = ScriptingClassFromName(ScriptingGetCorlibImage(), nameSpace, className);
    if (klass == nullptr)
        ErrorString(FormatString("Unable to find corlib type %s.%s", nameSpace, className).CStr());
    return klass;
}

ScriptingMethod GetCorlibMethod(const char* className, const char* nameSpace, const char* methodName)
{
    ScriptingClassPtr klass = ScriptingClassFromName(ScriptingGetCorlibImage(), nameSpace, className);
    const ScriptingMethod method =
        klass != nullptr ? FindScriptingMethodByName(klass, methodName, -1) : ScriptingMethod{};
    // Covers a missing class as well as a missing method, since method is empty in both cases; the
    // message names the method either way.
    if (method.IsNull())
        ErrorString(FormatString("Unable to find method %s in corlib %s.%s", methodName, nameSpace, className).CStr());
    return method;
}

// Walks a name such as "A/B/C" from the outside in: A is looked up by assembly and namespace, then
// B among the nested types of A, then C among those of B. A part that is not found ends the walk
// with null. Names without a slash go straight to the ordinary lookup.
ScriptingClassPtr FindScriptingClassNested(const char* assembly, const char* nameSpace, const char* className)
{
    if (className == nullptr)
        return nullptr;
    if (strchr(className, '/') == nullptr)
        return GetScriptingClassByName(assembly, nameSpace, className);
    // part and slash point into this copy until the walk ends, so it has to outlive the loop.
    const String copy(className, kMemTempAlloc);
    const char* part = copy.CStr();
    const char* slash = strchr(part, '/');
    // For "Outer/Inner" the slash is 5 characters in, so outer becomes "Outer" and part moves on
    // to "Inner".
    const String outer(part, static_cast<size_t>(slash - part), kMemTempAlloc);
    ScriptingClassPtr current = GetScriptingClassByName(assembly, nameSpace, outer.CStr());
    part = slash + 1;
    while (current != nullptr)
    {
        slash = strchr(part, '/');
        // The last part has no slash after it and runs to the end of the string.
        const size_t length = slash != nullptr ? static_cast<size_t>(slash - part) : strlen(part);
        std::vector<ScriptingClassPtr> nested;
        GetClassNestedTypes(current, nested);
        ScriptingClassPtr found = nullptr;
        for (ScriptingClassPtr candidate : nested)
        {
            const char* name = ScriptingClassGetName(candidate);
            // The lengths are compared first because part is not terminated at its slash, and
            // because strncmp alone would let "Inner" match a class called "InnerMost" over its 5
            // characters.
            if (strlen(name) == length && strncmp(name, part, length) == 0)
            {
                found = candidate;
                break;
            }
        }
        current = found;
        // Has to precede the step below, which would otherwise compute an address from a null
        // slash.
        if (slash == nullptr)
            break;
        part = slash + 1;
    }
    return current;
}

ScriptingMethod FindMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags)
{
    if (klass == nullptr)
        return {};
    // The search itself walks the parents unless flag 8 stops it.
    return FindScriptingMethod(klass, name, -1, flags);
}

// Searches klass and its parents but excludes stopClass itself, so a method found is one declared
// below that base. A null stopClass searches the whole chain.
ScriptingMethod FindMethodBelowBase(ScriptingClassPtr klass, const char* name, ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr current = klass; current != nullptr && current != stopClass;
         current = ScriptingClassGetParent(current))
    {
        // Each class is asked only for its own methods. Without the flag the first search would
        // run on through the parents and could return a method of stopClass.
        const ScriptingMethod method = FindScriptingMethod(current, name, -1, kScriptingMethodNoBaseClasses);
        if (!method.IsNull())
            return method;
    }
    return {};
}

// Returns the first class, starting with klass itself, that is neither a generic definition nor an
// instantiation of one. The walk also ends at stopClass, which is returned even if it is generic,
// and gives null when the parents run out.
ScriptingClassPtr SkipGenericClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    ScriptingClassPtr current = klass;
    while (current != nullptr && current != stopClass &&
           (ScriptingClassIsGeneric(current) || ScriptingClassIsInflated(current)))
        current = ScriptingClassGetParent(current);
    return current;
}

bool IsCorlibList(ScriptingClassPtr klass)
{
    // The `1 is part of the metadata name and counts the type parameters. The image comparison
    // keeps out a class of the same name from another assembly. A class derived from the list
    // under its own name does not match.
    return klass != nullptr && strcmp(ScriptingClassGetName(klass), "List`1") == 0 &&
           ScriptingClassGetImage(klass) == ScriptingGetCorlibImage();
}

bool IsCorlibDictionary(ScriptingClassPtr klass)
{
    return klass != nullptr && strcmp(ScriptingClassGetName(klass), "Dictionary`2") == 0 &&
           ScriptingClassGetImage(klass) == ScriptingGetCorlibImage();
}

ScriptingFieldPtr GetListItemsField(ScriptingClassPtr klass)
{
    return IsCorlibList(klass) ? ScriptingClassGetFieldFromName(klass, "_items") : nullptr;
}

namespace
{
struct ListFields
{
    ScriptingFieldPtr items = nullptr, size = nullptr, version = nullptr;
    bool Valid() const { return items != nullptr && size != nullptr && version != nullptr; }
};

// Fields stay null for a null object or one that is not a corlib list, so callers need only test
// Valid before using an offset.
ListFields GetListFields(ScriptingObjectPtr list)
{
    ListFields fields;
    if (list == nullptr)
        return fields;
    ScriptingClassPtr klass = ScriptingObjectGetClass(list);
    fields.items = GetListItemsField(klass);
    if (fields.items != nullptr)
    {
        fields.size = ScriptingClassGetFieldFromName(klass, "_size");
        fields.version = ScriptingClassGetFieldFromName(klass, "_version");
    }
    return fields;
}
} // namespace

// On false neither output has been written.
bool GetScriptingListContents(ScriptingObjectPtr list, ScriptingArrayPtr* items, int32_t* size)
{
    const ListFields fields = GetListFields(list);
    if (!fields.Valid())
        return false;
    // Field offsets count from the start of the object, so they are added to the object pointer
    // itself.
    const char* base = reinterpret_cast<const char*>(list);
    memcpy(items, base + ScriptingFieldGetOffset(fields.items), sizeof(*items));
    memcpy(size, base + ScriptingFieldGetOffset(fields.size), sizeof(*size));
    return true;
}

// A list with an array of 8 that is asked for 5 keeps the array and only has its size set to 5;
// asked for 12 it gets a fresh array of 12. Old elements are not copied into a fresh array, so the
// caller is expected to fill the returned one.
ScriptingArrayPtr ResizeScriptingList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, uintptr_t size)
{
    const ListFields fields = GetListFields(list);
    if (!fields.Valid())
        return nullptr;
    char* base = reinterpret_cast<char*>(list);
    ScriptingArrayPtr items = nullptr;
    memcpy(&items, base + ScriptingFieldGetOffset(fields.items), sizeof(items));
    if (items == nullptr || ScriptingArrayLength(items) < size)
    {
        items = ScriptingArrayNew(elementClass, size);
        // The barrier tells the collector that an object on the managed heap now refers to the new
        // array. With a plain copy a generational collection could miss the reference.
        SORVI_MONO.mono_gc_wbarrier_generic_store(base + ScriptingFieldGetOffset(fields.items),
                                                  reinterpret_cast<ScriptingObjectPtr>(items));
    }
    const int32_t count = static_cast<int32_t>(size);
    memcpy(base + ScriptingFieldGetOffset(fields.size), &count, sizeof(count));
    int32_t version = 0;
    memcpy(&version, base + ScriptingFieldGetOffset(fields.version), sizeof(version));
    // List enumerators compare this number with the one they started with, so raising it makes an
    // enumeration already under way fail instead of reading changed contents.
    ++version;
    memcpy(base + ScriptingFieldGetOffset(fields.version), &version, sizeof(version));
    return items;
}

String FormatUnsupportedEnumMessage(ScriptingFieldPtr field)
{
    // Held in a local so that the characters passed to the format call stay alive until it
    // returns.
    const String typeName = ScriptingTypeGetName(ScriptingFieldGetType(field));
    return FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'", typeName.CStr(),
                        ScriptingFieldGetName(field), ScriptingClassGetName(ScriptingFieldGetParent(field)));
}

void** ScriptingArrayRefPtr(ScriptingArrayPtr array, uintptr_t index)
{
    // The element size is fixed at one pointer, so the index is only right for arrays of
    // references, not for arrays of value types.
    return static_cast<void**>(ScriptingArrayElementPtr(array, index, sizeof(void*)));
}

ScriptingObjectPtr ScriptingArrayGetRef(ScriptingArrayPtr array, uintptr_t index)
{
    return static_cast<ScriptingObjectPtr>(*ScriptingArrayRefPtr(array, index));
}

void ScriptingArraySetRef(ScriptingArrayPtr array, uintptr_t index, ScriptingObjectPtr reference)
{
    SORVI_MONO.mono_gc_wbarrier_generic_store(ScriptingArrayRefPtr(array, index), reference);
}

void ScriptingStoreReference(void* slot, ScriptingObjectPtr reference)
{
    SORVI_MONO.mono_gc_wbarrier_generic_store(slot, reference);
}

ScriptingObjectPtr ScriptingClassToSystemType(ScriptingClassPtr klass)
{
    return ScriptingClassGetSystemType(klass);
}

ScriptingClassPtr ScriptingFieldClass(ScriptingFieldPtr field)
{
    return ScriptingClassFromType(ScriptingFieldGetType(field));
}

// Returns false, with info untouched, when there is no manager or current domain, or when the
// address belongs to no compiled managed method.
bool DescribeManagedAddress(void* address, ManagedAddressInfo& info)
{
    if (GetMonoManager() == nullptr || !ScriptingHasCurrentDomain())
        return false;
    MonoDomain* domain = SORVI_MONO.mono_domain_get();
    MonoJitInfo* jit = SORVI_MONO.mono_jit_info_table_find(domain, address);
    if (jit == nullptr)
        return false;
    MonoMethod* method = SORVI_MONO.mono_jit_info_get_method(jit);
    if (method == nullptr)
        return false;
    info.methodName = SORVI_MONO.mono_method_get_name(method);
    // The 1 asks for the signature as well. The runtime allocates the string, so it goes back
    // through g_free once info has taken the text; g_free accepts null.
    char* fullName = SORVI_MONO.mono_method_full_name(method, 1);
    info.fullMethodName = fullName != nullptr ? fullName : "";
    SORVI_MONO.g_free(fullName);
    info.imageName = ScriptingClassGetImageName(SORVI_MONO.mono_method_get_class(method));
    // Source positions are looked up by distance into the compiled code: code starting at 0x1000
    // and an address of 0x1024 give 0x24.
    const intptr_t offset =
        static_cast<char*>(address) - static_cast<char*>(SORVI_MONO.mono_jit_info_get_code_start(jit));
    MonoDebugSourceLocation* location =
        SORVI_MONO.mono_debug_lookup_source_location(method, static_cast<uint32_t>(offset), domain);
    // Without debug information the result is still true, and sourceFile and line keep what the
    // caller had in them.
    if (location != nullptr)
    {
        info.sourceFile = location->source_file != nullptr ? location->source_file : "";
        info.line = static_cast<int32_t>(location->row);
        SORVI_MONO.mono_debug_free_source_location(location);
    }
    return true;
}
