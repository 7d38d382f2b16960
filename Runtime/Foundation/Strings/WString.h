#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// UTF-16 string for the platform boundary, the twin of String: up to 7 units
// inline; otherwise an owned heap buffer (2 x capacity + 2 bytes, capacity in
// the first 32-bit word of the inline buffer) or a borrowed one (capacity 0).
// Always followed by a zero unit.
class WString
{
public:
    static constexpr size_t kInlineCapacity = 7;

    explicit WString(MemoryLabel label = kMemString) : m_Label(label) {}
    WString(const WString&) = delete;
    WString& operator=(const WString&) = delete;
    ~WString();

    const char16_t* CStr() const { return m_Heap ? m_Heap : m_Inline; }
    size_t Length() const { return m_Length; }
    bool Empty() const { return m_Length == 0; }
    MemoryLabel GetLabel() const { return m_Label; }
    bool IsInline() const { return m_Heap == nullptr; }

    // Room for n units (n at least the length); false when allocation failed.
    bool Reserve(size_t n);
    // Sets the length, growing when needed, and writes the terminator.
    bool Resize(size_t n);
    bool Assign(const char16_t* units, size_t count);
    void Clear();
    // Writable units; a borrowed buffer is first copied into owned storage.
    char16_t* GetMutableData();

private:
    uint32_t CapacityWord() const;
    void SetCapacityWord(uint32_t capacity);
    void FreeOwned();

    char16_t* m_Heap = nullptr;
    alignas(4) char16_t m_Inline[kInlineCapacity + 1] = {};
    uint32_t m_Length = 0;
    MemoryLabel m_Label;
};

// Converts UTF-8 to UTF-16 (the engine's lenient conversion), replacing the
// contents. An empty input or a failed conversion gives an empty result.
bool Utf8ToWString(const char* utf8, size_t byteCount, WString& result);
