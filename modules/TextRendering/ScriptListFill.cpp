#include "modules/TextRendering/ScriptListFill.h"

ScriptList::ScriptList(ScriptingObjectPtr object) : list(object)
{
    if (object == nullptr)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    items = ScriptingClassGetFieldFromName(klass, "_items");
    size = ScriptingClassGetFieldFromName(klass, "_size");
    version = ScriptingClassGetFieldFromName(klass, "_version");
}

ScriptingArrayPtr ScriptList::Items() const
{
    return *reinterpret_cast<ScriptingArrayPtr*>(reinterpret_cast<char*>(list) + ScriptingFieldGetOffset(items));
}

int32_t ScriptList::Count() const
{
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + ScriptingFieldGetOffset(size));
}

ScriptingArrayPtr ScriptList::Reserve(ScriptingClassPtr elementClass, size_t count)
{
    ScriptingArrayPtr array = Items();
    if (array == nullptr || ScriptingArrayLength(array) < count)
    {
        array = ScriptingArrayNew(elementClass, count);
        ScriptingFieldSetValue(list, items, array);
    }
    return array;
}

void ScriptList::Finish(size_t count)
{
    int32_t newSize = int32_t(count);
    ScriptingFieldSetValue(list, size, &newSize);
    int32_t newVersion =
        *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + ScriptingFieldGetOffset(version)) + 1;
    ScriptingFieldSetValue(list, version, &newVersion);
}

void FillScriptList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const void* elements, size_t count,
                    int elementSize)
{
    ScriptList target(list);
    if (!target.IsValid() || elementClass == nullptr)
        return;
    ScriptingArrayPtr array = target.Reserve(elementClass, count);
    if (count != 0)
        std::memcpy(ScriptingArrayElementPtr(array, 0, elementSize), elements, count * size_t(elementSize));
    target.Finish(count);
}
