#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/ModuleRegistration.h"

// Conversions the static bindings share: engine texts and lists to new
// managed strings and arrays.

inline ScriptingStringPtr NewScriptingString(const String& text)
{
    return ScriptingStringNewLength(text.CStr(), static_cast<int32_t>(text.Length()));
}

// A class of the engine assembly ("SorviEngine", name); null when missing.
inline ScriptingClassPtr EngineClass(const char* nameSpace, const char* className)
{
    return GetScriptingType("SorviEngine.dll", nameSpace, className);
}

// A new SorviEngine.Object[] of the wrappers, in order.
inline ScriptingArrayPtr EngineObjectArray(const std::vector<ScriptingObjectPtr>& wrappers)
{
    ScriptingArrayPtr array = ScriptingArrayNew(EngineClass("SorviEngine", "Object"), wrappers.size());
    for (size_t i = 0; array != nullptr && i < wrappers.size(); ++i)
        ScriptingArraySetRef(array, i, wrappers[i]);
    return array;
}

// A new array of the runtime's string class, element i the text of entry i.
inline ScriptingArrayPtr ScriptingStringArrayFromVector(const std::vector<String>& texts)
{
    const ScriptingClassCache* cache = GetScriptingClassCache();
    ScriptingArrayPtr array = ScriptingArrayNew(cache != nullptr ? cache->String : nullptr, texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        ScriptingArraySetRef(array, i, reinterpret_cast<ScriptingObjectPtr>(NewScriptingString(texts[i])));
    return array;
}

// The texts of a managed string array, in index order; a null array gives no
// entries and a null element an empty text.
inline void ScriptingStringArrayToVector(ScriptingArrayPtr array, std::vector<String>& texts)
{
    const uintptr_t count = array != nullptr ? ScriptingArrayLength(array) : 0;
    texts.resize(count);
    for (uintptr_t i = 0; i < count; ++i)
    {
        auto element = reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetRef(array, i));
        texts[i] = element != nullptr ? ScriptingStringToUTF8(element) : String();
    }
}

// A new managed array of the byte class holding a copy of the bytes; length
// 0 when there are none.
inline ScriptingArrayPtr CopyBytesToManagedArray(const void* bytes, size_t length, ScriptingClassPtr byteClass)
{
    if (bytes == nullptr)
        length = 0;
    ScriptingArrayPtr array = ScriptingArrayNew(byteClass, length);
    if (length != 0 && array != nullptr)
        std::memcpy(ScriptingArrayElementPtr(array, 0, 1), bytes, length);
    return array;
}

// A new array of a value-type element class holding copies of the values.
template <class T>
ScriptingArrayPtr NewScriptingValueArray(ScriptingClassPtr elementClass, const T* values, size_t count)
{
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, count);
    if (count != 0)
        std::memcpy(ScriptingArrayElementPtr(array, 0, sizeof(T)), values, count * sizeof(T));
    return array;
}

// Stores a reference into the named field of a managed object through the
// runtime, so that the collector sees it; nothing without the field. The
// runtime takes a reference field's new value as the reference itself.
inline void SetManagedReferenceField(ScriptingObjectPtr object, const char* name, void* reference)
{
    ScriptingFieldPtr field =
        object != nullptr ? ScriptingClassGetFieldFromName(ScriptingObjectGetClass(object), name) : nullptr;
    if (field != nullptr)
        ScriptingFieldSetValue(object, field, reference);
}

inline ScriptingClassPtr CorlibInt32Class()
{
    const ScriptingClassCache* cache = GetScriptingClassCache();
    return cache != nullptr ? cache->Int32 : nullptr;
}

inline ScriptingClassPtr CorlibByteClass()
{
    const ScriptingClassCache* cache = GetScriptingClassCache();
    return cache != nullptr ? cache->Byte : nullptr;
}
