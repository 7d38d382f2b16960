/*
 * Keeps an asset's name as a string that is never null to callers and is reassigned only when its
 * text changes.
 */
#include "Runtime/Objects/NamedObject.h"

#include <cstring>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"

NamedObject::NamedObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

const char* NamedObject::GetName() const
{
    // An empty name may hold a null pointer; SetName's strcmp needs real text here.
    return m_Name.CStr() != nullptr ? m_Name.CStr() : "";
}

void NamedObject::SetName(const char* name)
{
    const char* text = name != nullptr ? name : "";
    if (std::strcmp(GetName(), text) == 0)
        return;
    m_Name.Assign(text, GetMemoryLabel());
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(NamedObject)

void NamedObject::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<NamedObject>(registry, {130, "NamedObject", "", true});
}
