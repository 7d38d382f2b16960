#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// UTF-16 text handed to and from the scripting runtime: characters, their
// count and whether the buffer owns them.
class UTF16Buffer
{
public:
    explicit UTF16Buffer(MemoryLabel label = kMemUTF16String) : m_Label(label) {}
    UTF16Buffer(const UTF16Buffer& other);
    UTF16Buffer& operator=(const UTF16Buffer& other);
    ~UTF16Buffer() { Free(); }

    // An empty text gives an empty, unowned buffer; otherwise two bytes per
    // input byte are taken and the text converted (length 0 when the UTF-8 is
    // ill-formed or memory ran out).
    void FromUTF8(const char* text, MemoryLabel label);
    // Points at characters owned by someone else.
    void Borrow(const uint16_t* characters, size_t length);
    // Frees owned storage and empties the buffer.
    void Free();

    const uint16_t* Data() const { return m_Data; }
    size_t Length() const { return m_Length; }
    bool IsOwned() const { return m_Owned != 0; }
    MemoryLabel GetLabel() const { return m_Label; }

private:
    void CopyFrom(const UTF16Buffer& other);

    uint16_t* m_Data = nullptr;
    size_t m_Length = 0;
    uint8_t m_Owned = 0;
    MemoryLabel m_Label;
};

// Every unit is at most 127.
bool IsAsciiUTF16(const uint16_t* units, size_t count);
// Copies the low bytes of the units; false at the first unit above 127 (the
// bytes before it are copied).
bool CopyAsciiUTF16ToBytes(char* destination, const uint16_t* units, size_t count);
