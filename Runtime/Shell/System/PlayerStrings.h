#pragma once

#include <cstddef>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/String.h"

// The String operations the player shell uses beyond the String type itself.

// A copy with 'A' to 'Z' turned into 'a' to 'z'; other bytes unchanged.
String ToLower(const String& text);
// Equality ignoring ASCII case.
bool EqualsNoCase(const String& text, const char* other);
// The decimal value of the text, as atoi reads it (saturated to 32 bits).
int ToInt(const String& text);

// The two parts in order, under the String operand's label (the first one's
// for two Strings); the total length is reserved first.
String ConcatStringCStr(const String& first, const char* second);
String ConcatStringString(const String& first, const String& second);
String ConcatCStrString(const char* first, const String& second);

// A growable array of Strings whose storage carries a label.
class StringVector
{
public:
    explicit StringVector(MemoryLabel label = kMemString) : m_Label(label) {}
    ~StringVector();
    StringVector(const StringVector&) = delete;
    StringVector& operator=(const StringVector&) = delete;

    // Appends a copy; the value may be an element of this vector.
    bool PushBack(const String& value);

    size_t Size() const { return m_Size; }
    bool Empty() const { return m_Size == 0; }
    size_t Capacity() const { return m_Capacity; }
    String& operator[](size_t index) { return m_Data[index]; }
    const String& operator[](size_t index) const { return m_Data[index]; }
    const String* begin() const { return m_Data; }
    const String* end() const { return m_Data + m_Size; }

private:
    friend void DestroyStringVector(StringVector& vector);

    String* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
    MemoryLabel m_Label;
};

// Frees every element's buffer with its label, then the vector's storage.
void DestroyStringVector(StringVector& vector);
