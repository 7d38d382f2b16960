/*
 * Supplies the shell's small String helpers and the growth and teardown of StringVector. The
 * vector keeps its Strings in raw labelled storage, so elements are constructed in place and
 * destroyed by hand. Only the first m_Size slots hold live objects.
 */
#include "Runtime/Shell/System/PlayerStrings.h"

#include <new>
#include <utility>

#include "Runtime/Foundation/Strings/StringUtility.h"

String ToLower(const String& text)
{
    String lowered(text.CStr(), text.Length(), text.GetLabel());
    char* characters = lowered.GetMutableData();
    for (size_t i = 0; characters && i < lowered.Length(); ++i)
        characters[i] = ToLowerAscii(characters[i]);
    return lowered;
}

bool EqualsNoCase(const String& text, const char* other)
{
    return other && CaseInsensitiveCompare(text.CStr(), other) == 0;
}

int ToInt(const String& text)
{
    return StringToInt(text.CStr());
}

// A null second part counts as empty text.
String ConcatStringCStr(const String& first, const char* second)
{
    return first + (second ? second : "");
}

String ConcatStringString(const String& first, const String& second)
{
    return first + second;
}

String ConcatCStrString(const char* first, const String& second)
{
    return (first ? first : "") + second;
}

StringVector::~StringVector()
{
    DestroyStringVector(*this);
}

// Doubles the capacity when full (0, 1, 2, 4, 8). A false answer leaves the elements, size and
// capacity as they were, because nothing is changed before the new block is in hand.
bool StringVector::PushBack(const String& value)
{
    if (m_Size < m_Capacity)
    {
        new (m_Data + m_Size) String(value);
        ++m_Size;
        return true;
    }
    const size_t capacity = m_Capacity ? m_Capacity * 2 : 1;
    // Keeps the byte count below from wrapping round to a block that is too small.
    if (capacity > SIZE_MAX / sizeof(String))
        return false;
    String* grown = static_cast<String*>(LabelAlloc(
        capacity * sizeof(String), alignof(String) < 16 ? 16 : alignof(String), m_Label, 0, __FILE__, __LINE__));
    if (!grown)
        return false;
    // The copy is made while the old storage, which may hold the value, is alive.
    new (grown + m_Size) String(value);
    for (size_t i = 0; i < m_Size; ++i)
    {
        // Each element is moved and its old slot destroyed at once, so the old block holds no live
        // Strings when it is freed.
        new (grown + i) String(std::move(m_Data[i]));
        m_Data[i].~String();
    }
    if (m_Data)
        LabelFree(m_Data, m_Label);
    m_Data = grown;
    m_Capacity = capacity;
    ++m_Size;
    return true;
}

void DestroyStringVector(StringVector& vector)
{
    for (size_t i = 0; i < vector.m_Size; ++i)
        vector.m_Data[i].~String();
    if (vector.m_Data)
        LabelFree(vector.m_Data, vector.m_Label);
    // The cleared fields make a second call, such as the one from the destructor, do nothing, and
    // let the vector be filled again.
    vector.m_Data = nullptr;
    vector.m_Size = 0;
    vector.m_Capacity = 0;
}
