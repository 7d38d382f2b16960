/*
 * Holds UTF-16 text either as storage allocated under a memory label or as a pointer to someone
 * else's characters. Refilling goes through Free first, which relies on the owned flag and on
 * m_Label still being the label of the allocation. Two helpers test and narrow ASCII-only units.
 */
#include "Runtime/Foundation/Utilities/UTF16Buffer.h"

#include "Runtime/Foundation/Strings/UTF8.h"

#include <cstring>

UTF16Buffer::UTF16Buffer(const UTF16Buffer& other) : m_Label(other.m_Label)
{
    CopyFrom(other);
}

UTF16Buffer& UTF16Buffer::operator=(const UTF16Buffer& other)
{
    if (this != &other)
    {
        // Must come before the label changes, since Free hands the block back under the old
        // m_Label.
        Free();
        m_Label = other.m_Label;
        CopyFrom(other);
    }
    return *this;
}

// Expects an empty buffer. A borrowed source also yields an owned copy, and a failed allocation
// leaves this buffer empty.
void UTF16Buffer::CopyFrom(const UTF16Buffer& other)
{
    if (other.m_Length == 0)
        return;
    m_Data = static_cast<uint16_t*>(LabelAlloc(other.m_Length * sizeof(uint16_t), 16, m_Label, 0, __FILE__, __LINE__));
    if (m_Data == nullptr)
        return;
    std::memcpy(m_Data, other.m_Data, other.m_Length * sizeof(uint16_t));
    m_Length = other.m_Length;
    m_Owned = 1;
}

void UTF16Buffer::FromUTF8(const char* text, MemoryLabel label)
{
    Free();
    m_Label = label;
    const size_t bytes = text ? std::strlen(text) : 0;
    if (bytes == 0)
        return;
    if (bytes > SIZE_MAX / 2)
        return;
    // One unit per input byte is enough: a three-byte sequence gives one unit, a four-byte one
    // gives two.
    m_Data = static_cast<uint16_t*>(LabelAlloc(bytes * 2, 16, m_Label, 0, __FILE__, __LINE__));
    if (m_Data == nullptr)
        return;
    m_Owned = 1;
    size_t units = 0;
    ConvertUTF8toUTF16Buffer(text, bytes, m_Data, &units);
    m_Length = units;
}

void UTF16Buffer::Borrow(const uint16_t* characters, size_t length)
{
    Free();
    m_Data = const_cast<uint16_t*>(characters);
    m_Length = characters ? length : 0;
}

void UTF16Buffer::Free()
{
    if (m_Owned && m_Data)
        LabelFree(m_Data, m_Label);
    m_Data = nullptr;
    m_Length = 0;
    m_Owned = 0;
}

bool IsAsciiUTF16(const uint16_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (units[i] > 127)
            return false;
    return true;
}

bool CopyAsciiUTF16ToBytes(char* destination, const uint16_t* units, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (units[i] > 127)
            return false;
        destination[i] = static_cast<char>(units[i]);
    }
    return true;
}
