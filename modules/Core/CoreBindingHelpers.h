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

inline ScriptingArrayPtr NewScriptingStringArray(const std::vector<String>& texts)
{
    const ScriptingClassCache* cache = GetScriptingClassCache();
    ScriptingArrayPtr array = ScriptingArrayNew(cache != nullptr ? cache->String : nullptr, texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        ScriptingArraySetRef(array, i, reinterpret_cast<ScriptingObjectPtr>(NewScriptingString(texts[i])));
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
