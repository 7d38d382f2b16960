#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

class String;

// The platform's standard wide text: UTF-16 units.
using StdWString = std::u16string;

// UTF-16 string for the platform boundary, the twin of String. Three states:
// - inline: data pointer null, up to 7 units and a zero in the object;
// - owned: data pointer set, capacity (first 32-bit word of the inline
//   buffer) not 0; the buffer is 2 x capacity + 2 bytes, 16-byte aligned,
//   under the string's label;
// - borrowed: data pointer set, capacity 0; the buffer belongs to someone
//   else and is never written or freed.
// The text is always followed by a zero unit.
class WString
{
public:
    static constexpr size_t kInlineCapacity = 7;

    explicit WString(MemoryLabel label = kMemString) : m_Label(label) {}
    // The units of [first, last).
    WString(const char16_t* first, const char16_t* last, MemoryLabel label);
    // A copy takes the other's label; a copy of a borrowed string borrows the
    // same buffer.
    WString(const WString& other);
    WString(WString&& other) noexcept;
    WString& operator=(const WString& other);
    ~WString();

    static WString FromStdWString(const StdWString& text, MemoryLabel label);
    // A zero-terminated text, under the label "String".
    static WString FromCString(const char16_t* text);
    static WString Copy(const WString& other) { return WString(other); }
    // Appends one unit, doubling the capacity (at least 1) when full.
    static bool PushBack(DynamicArray<char16_t>& units, char16_t unit);

    const char16_t* CStr() const { return m_Heap ? m_Heap : m_Inline; }
    size_t Length() const { return m_Length; }
    bool Empty() const { return m_Length == 0; }
    MemoryLabel GetLabel() const { return m_Label; }
    bool IsInline() const { return m_Heap == nullptr; }
    bool IsBorrowed() const { return m_Heap != nullptr && CapacityWord() == 0; }
    bool IsOwned() const { return m_Heap != nullptr && CapacityWord() != 0; }
    // Units the storage holds without growing: 7 inline, the capacity on
    // the heap, the length when borrowed.
    size_t Capacity() const;

    // Storage for n units (the caller passes at least the length); a
    // borrowed text is copied into storage of its own. False when memory ran
    // out (nothing changed).
    bool Reserve(size_t n);
    // Sets the length, growing when needed (new units are zero), and writes
    // the terminator.
    bool Resize(size_t n);
    // Replaces the text with count units; the source may lie in this text.
    bool Assign(const char16_t* units, size_t count);
    // Nothing for itself; borrows what the other borrows, else copies.
    bool AssignWString(const WString& other);
    // Clears, then appends the units of [first, last) one by one.
    bool AssignRange(const char16_t* first, const char16_t* last);
    // Makes the string borrow length units that stay alive and are followed
    // by a zero.
    void AssignBorrowed(const char16_t* units, size_t length);
    void Clear();
    // Writable units; a borrowed buffer is first copied into owned storage.
    char16_t* GetMutableData();

    // Replaces count units at position (count is cut to the text) with n
    // units of source; a source inside this string is copied aside first.
    bool Replace(size_t position, size_t count, const char16_t* source, size_t n);
    // The unchecked replacement: position and count must lie in the text and
    // the string must not be borrowed; a null source leaves the n units
    // unwritten.
    bool ReplaceRaw(size_t position, size_t count, const char16_t* source, size_t n);

private:
    uint32_t CapacityWord() const;
    void SetCapacityWord(uint32_t capacity);
    void FreeOwned();
    char16_t* Units() { return m_Heap ? m_Heap : m_Inline; }

    char16_t* m_Heap = nullptr;
    alignas(4) char16_t m_Inline[kInlineCapacity + 1] = {};
    uint32_t m_Length = 0;
    MemoryLabel m_Label;
};

// UTF-8 to UTF-16 in the manner of the system's conversion: code points
// beyond the Basic Multilingual Plane become surrogate pairs; an ill-formed
// or incomplete sequence fails the whole conversion. With output null the
// answer is the number of units needed; otherwise the units written, or 0
// when they do not fit in capacity. 0 for a failed or empty input.
size_t SystemUtf8ToUtf16(const char* utf8, size_t byteCount, char16_t* output, size_t capacity);

// Replaces the result with the converted text. An empty input or a failed
// conversion gives an empty result whose owned buffer is freed; the answer
// is false only for a failed conversion of a non-empty input.
bool Utf8ToWString(const char* utf8, size_t byteCount, WString& result);
// Utf8ToWString, then every '/' becomes '\'.
bool Utf8PathToWindowsPath(const String& path, WString& result);
bool Utf8ToStdWString(const char* utf8, size_t byteCount, StdWString& result);
bool Utf8StringToStdWString(const std::string& utf8, StdWString& result);
// A zero-terminated UTF-8 text as a new wide string (empty on failure).
StdWString Utf8CStrToStdWString(const char* utf8);
