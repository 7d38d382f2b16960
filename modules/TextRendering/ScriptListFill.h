#pragma once

// Filling a script's generic list from native elements: the list's item
// array is kept when it holds room for them (replaced by one of exactly
// their count otherwise), the elements are written from index 0, the count
// is set and the version goes up by one. The list's fields are read from the
// runtime.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Mono/Runtime/ScriptingAPI.h"

struct ScriptList
{
    ScriptingObjectPtr list = nullptr;
    ScriptingFieldPtr items = nullptr;
    ScriptingFieldPtr size = nullptr;
    ScriptingFieldPtr version = nullptr;

    explicit ScriptList(ScriptingObjectPtr object);
    bool IsValid() const { return items != nullptr && size != nullptr && version != nullptr; }
    ScriptingArrayPtr Items() const;
    int32_t Count() const;
    // The item array with room for count elements of the class.
    ScriptingArrayPtr Reserve(ScriptingClassPtr elementClass, size_t count);
    // Sets the count and steps the version.
    void Finish(size_t count);
};

// Writes count elements of elementSize bytes into the list (see above).
void FillScriptList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const void* elements, size_t count,
                    int elementSize);

template <class T>
void FillScriptList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const T* elements, size_t count)
{
    FillScriptList(list, elementClass, elements, count, int(sizeof(T)));
}
