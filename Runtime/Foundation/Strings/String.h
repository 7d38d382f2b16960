#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// The engine's byte string (UTF-8 or ASCII, always NUL-terminated).
//
// Storage states:
// - inline: heap pointer null, up to 15 characters in the object itself;
// - owned: heap pointer set, capacity word (first 32-bit word of the inline
//   buffer) not 0; the buffer is capacity + 1 bytes under the string's label;
// - borrowed: heap pointer set, capacity word 0; the buffer belongs to someone
//   else and is never written, resized or freed by the string.
class String
{
public:
    static constexpr size_t kInlineCapacity = 15;
    static constexpr size_t npos = static_cast<size_t>(-1);

    String();
    String(const char* text);
    explicit String(MemoryLabel label);
    String(const char* text, MemoryLabel label);
    String(const char* characters, size_t count, MemoryLabel label);
    // A count without a label would be taken for a label: name the label.
    String(const char* characters, size_t count) = delete;
    // A copy takes the other's label; a copy of a borrowed string borrows too.
    String(const String& other);
    String(const String& other, MemoryLabel label);
    String(String&& other) noexcept;
    ~String();

    // A string borrowing text that stays alive and NUL-terminated at length.
    static String Borrow(const char* text, size_t length, MemoryLabel label = kMemString);
    static String Borrow(const char* text) { return Borrow(text, strlen(text)); }

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator=(const char* text);

    const char* CStr() const { return m_Heap ? m_Heap : m_Inline; }
    size_t Length() const { return m_Length; }
    size_t Size() const { return m_Length; }
    bool Empty() const { return m_Length == 0; }
    MemoryLabel GetLabel() const { return m_Label; }
    // Characters the current storage holds without growing (0 when borrowed).
    size_t Capacity() const;

    bool IsInline() const { return m_Heap == nullptr; }
    bool IsBorrowed() const { return m_Heap != nullptr && CapacityWord() == 0; }
    bool IsOwned() const { return m_Heap != nullptr && CapacityWord() != 0; }

    char operator[](size_t index) const { return CStr()[index]; }
    const char* begin() const { return CStr(); }
    const char* end() const { return CStr() + m_Length; }

    // Replaces the contents with count characters.
    void Assign(const char* characters, size_t count);
    void Assign(const char* text) { Assign(text, text ? strlen(text) : 0); }
    // Makes the string borrow text (length characters, NUL at length).
    void AssignBorrowed(const char* text, size_t length);
    void Clear();

    // Room for n characters; false (nothing changed) when allocation failed.
    bool Reserve(size_t n);
    // Writable characters; a borrowed string first gets storage of its own.
    char* GetMutableData();
    // Sets the length to n (new characters are filled with fill).
    bool Resize(size_t n, char fill = '\0');

    // Replaces count characters at position with characterCount characters.
    bool Replace(size_t position, size_t count, const char* characters, size_t characterCount);
    bool Append(const char* characters, size_t count) { return Replace(m_Length, 0, characters, count); }
    bool Append(const char* text) { return Append(text, strlen(text)); }
    bool Append(const String& other) { return Append(other.CStr(), other.Length()); }
    bool Append(char c) { return Append(&c, 1); }
    // Appends the characters of [first, last) one by one.
    void AppendRange(const char* first, const char* last);
    bool Insert(size_t position, const char* characters, size_t count)
    {
        return Replace(position, 0, characters, count);
    }
    bool Erase(size_t position, size_t count = npos) { return Replace(position, count, "", 0); }

    String& operator+=(const String& other)
    {
        Append(other);
        return *this;
    }
    String& operator+=(const char* text)
    {
        Append(text);
        return *this;
    }
    String& operator+=(char c)
    {
        Append(c);
        return *this;
    }

    // Searches; each returns an index or npos (-1).
    size_t Find(const char* characters, size_t start, size_t count) const;
    size_t Find(const char* text, size_t start = 0) const { return Find(text, start, strlen(text)); }
    size_t Find(char c, size_t start = 0) const { return Find(&c, start, 1); }
    // Last occurrence beginning at or before start; empty pattern: min(start, length).
    size_t FindLast(const char* characters, size_t start, size_t count) const;
    size_t FindLast(const char* text, size_t start = npos) const { return FindLast(text, start, strlen(text)); }
    size_t FindFirstOf(const char* set, size_t start = 0) const;
    size_t FindFirstNotOf(const char* set, size_t start = 0) const;
    // Backward searches; start is clamped to the last character.
    size_t FindLastOf(const char* set, size_t start = npos) const;
    size_t FindLastNotOf(const char* set, size_t start = npos) const;

    // A new string of characters [position, position + count) with this label.
    String Substr(size_t position, size_t count = npos) const;
    void ConvertToForwardSlashes();

    bool Equals(const char* characters, size_t count) const
    {
        return m_Length == count && memcmp(CStr(), characters, count) == 0;
    }
    bool operator==(const String& other) const { return Equals(other.CStr(), other.Length()); }
    bool operator==(const char* text) const { return Equals(text, strlen(text)); }
    bool operator<(const String& other) const;

private:
    uint32_t CapacityWord() const
    {
        uint32_t c;
        memcpy(&c, m_Inline, sizeof(c));
        return c;
    }
    void SetCapacityWord(uint32_t c) { memcpy(m_Inline, &c, sizeof(c)); }
    void FreeOwned();
    void BecomeInline(const char* characters, size_t count);

    char* m_Heap = nullptr;
    alignas(4) char m_Inline[16] = {};
    uint32_t m_Length = 0;
    MemoryLabel m_Label = kMemString;
};

String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
String operator+(const char* a, const String& b);
