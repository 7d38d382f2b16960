#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// A one-pointer handle to an immutable, reference-counted text.
//
// The pointer is null, or points into the common-string block (never copied or
// counted), or points kHeaderSize bytes into a heap block laid out as
// {atomic reference count, memory label, characters, NUL}. Copies of a handle
// share the heap block; the last one frees it under the stored label.
class InternedString
{
public:
    // Bytes before the characters of a heap copy: count and label, 32 bits each.
    static constexpr int kHeaderSize = 8;

    InternedString() = default;
    InternedString(const char* text, MemoryLabel label) { Assign(text, label); }
    InternedString(const InternedString& other);
    ~InternedString() { Release(); }

    InternedString& operator=(const InternedString& other);

    // Points at the block's copy of text when there is one, else makes a
    // counted heap copy under the label. Null text, or a failed allocation,
    // leaves the handle null.
    void Assign(const char* text, MemoryLabel label);
    // The same for the length bytes at text, which hold no NUL and need not
    // end with one.
    void Assign(const char* text, size_t length, MemoryLabel label);
    // True when the handle holds exactly the length bytes at text (no NUL among them).
    bool Equals(const char* text, size_t length) const
    {
        return m_Text != nullptr && std::strncmp(m_Text, text, length) == 0 && m_Text[length] == '\0';
    }
    // Drops the reference on a heap copy, and the handle becomes null. A
    // pointer into the common-string block holds no reference and stays.
    void Release();
    // Releases, then holds the block's empty string.
    void Clear();

    // The characters, or null.
    const char* CStr() const { return m_Text; }
    // True when the handle owns a reference on a heap copy.
    bool IsHeapCopy() const;

private:
    const char* m_Text = nullptr;
};
