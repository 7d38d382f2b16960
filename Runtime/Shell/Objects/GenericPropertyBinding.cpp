/*
 * Keeps each property as one row across four parallel arrays. GenerateBinding hashes an attribute
 * path, BindValue turns that hash into a row index, and GetFloatValue and SetFloatValue use the
 * index without searching again. Rows are only appended, so an index once bound keeps its meaning
 * as more properties are added.
 */
#include "Runtime/Shell/Objects/GenericPropertyBinding.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/CRC32.h"

void GenericPropertyBinding::AddProperty(const char* attributePath, const TypeDescriptor* valueType, Getter getter,
                                         Setter setter)
{
    if (m_Count >= kMaxProperties)
    {
        ErrorString(FormatString("Too many animatable properties: '%s' is not added", attributePath));
        return;
    }
    m_AttributeHashes[m_Count] = ComputeCRC32OfString(attributePath);
    m_Getters[m_Count] = getter;
    m_Setters[m_Count] = setter;
    m_ValueTypes[m_Count] = valueType;
    ++m_Count;
}

int GenericPropertyBinding::FindIndex(uint32_t hash) const
{
    // The first match wins, so when a path is added twice the later row is not reached by binding.
    for (int i = 0; i < m_Count; ++i)
        if (m_AttributeHashes[i] == hash)
            return i;
    return -1;
}

float GenericPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    // There is no range check: the index must come from a BindValue call that returned a type.
    return m_Getters[bind.boundPropertyIndex](bind.targetObject);
}

void GenericPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    m_Setters[bind.boundPropertyIndex](bind.targetObject, value);
}

bool GenericPropertyBinding::GenerateBinding(const String& attribute, bool isPPtrCurve, CurveBinding& outBinding) const
{
    const uint32_t hash = ComputeCRC32OfString(attribute.CStr());
    if (isPPtrCurve || FindIndex(hash) < 0)
        return false;
    outBinding.attribute = hash;
    return true;
}

const TypeDescriptor* GenericPropertyBinding::BindValue(Object*, const CurveBinding& binding, BoundCurve& outBind) const
{
    const int index = FindIndex(binding.attribute);
    // On failure outBind keeps its old index, so callers have to test for null before using it.
    if (binding.isPPtrCurve || index < 0)
        return nullptr;
    outBind.boundPropertyIndex = index;
    return m_ValueTypes[index];
}
