/*
 * Implements a byte string whose text lives in one of three places: the inline array while m_Heap
 * is null, a heap buffer of its own, or a lent buffer that it neither writes nor frees. Assign and
 * Reserve move the text between these forms, and the editing methods turn lent text into a private
 * copy before they write. Capacities leave out the terminating NUL, and lengths stay below
 * UINT32_MAX because they are stored in 32 bits. When memory runs out, Reserve and the edits built
 * on it report failure, while Assign leaves an empty string.
 */
#include "Runtime/Foundation/Strings/String.h"

#include <algorithm>

namespace
{
constexpr size_t kStringAlignment = 16;
// Sources shorter than this are copied aside on the stack by Replace.
constexpr size_t kReplaceStackCopy = 2000;

char* AllocateChars(size_t n, MemoryLabel label)
{
    if (n >= UINT32_MAX)
        return nullptr;
    return static_cast<char*>(LabelAlloc(n + 1, kStringAlignment, label, 0, __FILE__, __LINE__));
}
} // namespace

String::String() = default;

String::String(const char* text)
{
    Assign(text);
}

String::String(MemoryLabel label) : m_Label(label) {}

String::String(const char* text, MemoryLabel label) : m_Label(label)
{
    Assign(text);
}

String::String(const char* characters, size_t count, MemoryLabel label) : m_Label(label)
{
    Assign(characters, count);
}

// Goes through operator=, so the copy of a borrowed string is borrowed too and points at the same
// buffer.
String::String(const String& other) : m_Label(other.m_Label)
{
    *this = other;
}

String::String(const String& other, MemoryLabel label) : m_Label(label)
{
    *this = other;
}

// Takes over the buffer, owned or lent, without allocating. The source is left as an empty inline
// string, so its destructor has nothing to free.
String::String(String&& other) noexcept : m_Label(other.m_Label)
{
    m_Heap = other.m_Heap;
    memcpy(m_Inline, other.m_Inline, sizeof(m_Inline));
    m_Length = other.m_Length;
    other.m_Heap = nullptr;
    other.m_Inline[0] = '\0';
    other.SetCapacityWord(0);
    other.m_Length = 0;
}

String::~String()
{
    FreeOwned();
}

// The text must outlive the result and each copy that still borrows it.
String String::Borrow(const char* text, size_t length, MemoryLabel label)
{
    String s(label);
    s.AssignBorrowed(text, length);
    return s;
}

size_t String::Capacity() const
{
    if (!m_Heap)
        return kInlineCapacity;
    return CapacityWord();
}

// Resets only m_Heap. The length, capacity word and inline text are stale afterwards, so each
// caller that goes on using the string must set them.
void String::FreeOwned()
{
    if (IsOwned())
        LabelFree(m_Heap, m_Label);
    m_Heap = nullptr;
}

// count must not exceed kInlineCapacity, or both the local copy and m_Inline would overflow.
void String::BecomeInline(const char* characters, size_t count)
{
    // characters may point into the old heap buffer: copy before freeing it.
    char copy[kInlineCapacity + 1];
    memcpy(copy, characters, count);
    FreeOwned();
    SetCapacityWord(0);
    memcpy(m_Inline, copy, count);
    m_Inline[count] = '\0';
    m_Length = static_cast<uint32_t>(count);
}

void String::Assign(const char* characters, size_t count)
{
    if (!characters)
        count = 0;
    char* dest = m_Heap ? m_Heap : m_Inline;
    const bool borrowed = IsBorrowed();
    // Example: with an own text "abcdef", assigning 3 characters from offset 2 clamps count to
    // min(3, 6 - 2) = 3, moves "cde" to the front and sets the length to 3. Lent text is left out
    // because it must not be written.
    if (!borrowed && count > 0 && characters >= dest && characters < dest + m_Length)
    {
        // Part of our own text: move it to the start.
        count = std::min<size_t>(count, m_Length - (characters - dest));
        if (characters != dest)
            memmove(dest, characters, count);
        dest[count] = '\0';
        m_Length = static_cast<uint32_t>(count);
        return;
    }
    if (!borrowed)
    {
        const size_t capacity = m_Heap ? CapacityWord() : kInlineCapacity;
        // A text that fits reuses the present storage, so a heap buffer is kept even for a short
        // text.
        if (count <= capacity)
        {
            if (count)
                memcpy(dest, characters, count);
            dest[count] = '\0';
            m_Length = static_cast<uint32_t>(count);
            return;
        }
    }
    // Only a borrowed string gets here with so small a count, as inline and owned storage hold at
    // least kInlineCapacity characters.
    if (count <= kInlineCapacity)
    {
        BecomeInline(characters, count);
        return;
    }
    // Copy before freeing: the source may lie in the old buffer.
    char* buffer = AllocateChars(count, m_Label);
    if (buffer)
    {
        memcpy(buffer, characters, count);
        buffer[count] = '\0';
    }
    FreeOwned();
    // The old text is already gone here, so a failed allocation ends in a valid empty string.
    if (!buffer)
    {
        SetCapacityWord(0);
        m_Inline[0] = '\0';
        m_Length = 0;
        return;
    }
    m_Heap = buffer;
    SetCapacityWord(static_cast<uint32_t>(count));
    m_Length = static_cast<uint32_t>(count);
}

void String::AssignBorrowed(const char* text, size_t length)
{
    if (!text || length >= UINT32_MAX)
    {
        Clear();
        return;
    }
    FreeOwned();
    m_Heap = const_cast<char*>(text);
    // A heap pointer with capacity word 0 is what marks the buffer as lent; owned buffers record a
    // capacity above kInlineCapacity.
    SetCapacityWord(0);
    m_Length = static_cast<uint32_t>(length);
}

void String::Clear()
{
    // An owned buffer is kept for reuse, while a borrowed string lets go of the lent one and
    // becomes inline.
    Assign("", 0);
}

String& String::operator=(const String& other)
{
    if (this == &other)
        return *this;
    if (other.IsBorrowed())
    {
        FreeOwned();
        m_Heap = other.m_Heap;
        SetCapacityWord(0);
        m_Length = other.m_Length;
        return *this;
    }
    Assign(other.CStr(), other.m_Length);
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this == &other)
        return *this;
    // A buffer is freed under its holder's m_Label, so it can change hands only between equal
    // labels. Otherwise this is a plain copy and the source keeps its text.
    if (other.m_Label != m_Label || !other.IsOwned())
        return *this = static_cast<const String&>(other);
    // Same label: take the owned buffer.
    FreeOwned();
    m_Heap = other.m_Heap;
    memcpy(m_Inline, other.m_Inline, sizeof(m_Inline));
    m_Length = other.m_Length;
    other.m_Heap = nullptr;
    other.SetCapacityWord(0);
    other.m_Inline[0] = '\0';
    other.m_Length = 0;
    return *this;
}

String& String::operator=(const char* text)
{
    Assign(text);
    return *this;
}

bool String::Reserve(size_t n)
{
    // Raising n to the length means text is never cut. An owned buffer is resized to exactly n, so
    // Reserve(0) shrinks it to fit or moves the text inline.
    n = std::max<size_t>(n, m_Length);
    if (!m_Heap)
    {
        if (n <= kInlineCapacity)
            return true;
        char* buffer = AllocateChars(n, m_Label);
        if (!buffer)
            return false;
        memcpy(buffer, m_Inline, m_Length + 1);
        m_Heap = buffer;
        SetCapacityWord(static_cast<uint32_t>(n));
        return true;
    }
    if (IsOwned())
    {
        if (n > kInlineCapacity)
        {
            if (n >= UINT32_MAX)
                return false;
            void* p = LabelRealloc(m_Heap, n + 1, kStringAlignment, m_Label, 0, __FILE__, __LINE__);
            if (!p)
                return false;
            // Stored only after success, so m_Heap and the recorded capacity are unchanged when
            // the call returns false.
            m_Heap = static_cast<char*>(p);
            SetCapacityWord(static_cast<uint32_t>(n));
            return true;
        }
        BecomeInline(m_Heap, m_Length);
        return true;
    }
    // Borrowed: copy into storage of our own; the borrowed buffer is left alone.
    if (n <= kInlineCapacity)
    {
        BecomeInline(m_Heap, m_Length);
        return true;
    }
    char* buffer = AllocateChars(n, m_Label);
    if (!buffer)
        return false;
    // Copies just the characters and writes the NUL itself, so lent text need not be terminated.
    memcpy(buffer, m_Heap, m_Length);
    buffer[m_Length] = '\0';
    m_Heap = buffer;
    SetCapacityWord(static_cast<uint32_t>(n));
    return true;
}

char* String::GetMutableData()
{
    // Null means that lent text could not be copied; the string itself is then unchanged.
    if (IsBorrowed() && !Reserve(m_Length))
        return nullptr;
    return m_Heap ? m_Heap : m_Inline;
}

bool String::Resize(size_t n, char fill)
{
    if (n <= m_Length)
        return Erase(n);
    if (IsBorrowed() || n > Capacity())
    {
        if (!Reserve(n))
            return false;
    }
    // Fetched after Reserve, which may have moved the text.
    char* data = m_Heap ? m_Heap : m_Inline;
    memset(data + m_Length, fill, n - m_Length);
    data[n] = '\0';
    m_Length = static_cast<uint32_t>(n);
    return true;
}

// Inserts with count 0 and erases with characterCount 0. Example: on "abcdef", replacing 3
// characters at 2 by "XY" gives a new length of 6 - 3 + 2 = 5, moves the "f" from 5 to 4 and
// yields "abXYf".
bool String::Replace(size_t position, size_t count, const char* characters, size_t characterCount)
{
    // Done before the source is examined: a source inside the lent text stays readable there, as
    // Reserve leaves that buffer alone.
    if (IsBorrowed() && !Reserve(m_Length))
        return false;
    if (!characters)
        characterCount = 0;
    position = std::min<size_t>(position, m_Length);
    count = std::min(count, m_Length - position);
    const size_t newLength = m_Length - count + characterCount;
    if (newLength >= UINT32_MAX)
        return false;

    // A source inside our own text is copied aside before the text moves.
    char stackCopy[kReplaceStackCopy];
    char* tempCopy = nullptr;
    const char* data = CStr();
    // Reserve may free the old buffer and the memmove shifts the text, so either could spoil a
    // source that lies in it.
    if (characterCount > 0 && characters >= data && characters <= data + m_Length)
    {
        if (characterCount < kReplaceStackCopy)
        {
            memcpy(stackCopy, characters, characterCount);
            characters = stackCopy;
        }
        else
        {
            tempCopy =
                static_cast<char*>(LabelAlloc(characterCount, kStringAlignment, kMemTempAlloc, 0, __FILE__, __LINE__));
            if (!tempCopy)
                return false;
            memcpy(tempCopy, characters, characterCount);
            characters = tempCopy;
        }
    }

    // The capacity is tested first because Reserve would otherwise shrink a larger buffer to
    // newLength.
    bool ok = newLength <= Capacity() || Reserve(newLength);
    if (ok)
    {
        char* dest = m_Heap ? m_Heap : m_Inline;
        // The tail moves before the new characters are written over its old place; the ranges may
        // overlap, hence memmove.
        memmove(dest + position + characterCount, dest + position + count, m_Length - position - count);
        if (characterCount)
            memcpy(dest + position, characters, characterCount);
        dest[newLength] = '\0';
        m_Length = static_cast<uint32_t>(newLength);
    }
    // Reached after a failed Reserve as well, so the temporary copy is not leaked.
    if (tempCopy)
        LabelFree(tempCopy, kMemTempAlloc);
    return ok;
}

void String::AppendRange(const char* first, const char* last)
{
    for (; first < last; ++first)
        Append(*first);
}

size_t String::Find(const char* characters, size_t start, size_t count) const
{
    if (start > m_Length)
        return npos;
    // An empty pattern matches at start, even when start equals the length.
    if (count == 0)
        return start;
    // Written as a subtraction, which cannot wrap since start is at most m_Length here, whereas
    // start + count could.
    if (count > m_Length - start)
        return npos;
    const char* data = CStr();
    for (size_t i = start; i + count <= m_Length; ++i)
    {
        if (data[i] == characters[0] && memcmp(data + i, characters, count) == 0)
            return i;
    }
    return npos;
}

size_t String::FindLast(const char* characters, size_t start, size_t count) const
{
    if (count == 0)
        return std::min<size_t>(start, m_Length);
    if (count > m_Length)
        return npos;
    const char* data = CStr();
    // The last place where the pattern fits: for "bc" in "abcabc" with start 10 this is min(10, 6
    // - 2) = 4, which is a match.
    size_t i = std::min<size_t>(start, m_Length - count);
    for (;; --i)
    {
        if (memcmp(data + i, characters, count) == 0)
            return i;
        // Tested before the decrement, because an unsigned i would wrap below 0 and never end the
        // loop.
        if (i == 0)
            return npos;
    }
}

size_t String::FindFirstOf(const char* set, size_t start) const
{
    const char* data = CStr();
    for (size_t i = start; i < m_Length; ++i)
    {
        // strchr also finds the set's terminating NUL, so a NUL inside the text would count as a
        // member without the second test.
        if (strchr(set, data[i]) && data[i] != '\0')
            return i;
    }
    return npos;
}

size_t String::FindFirstNotOf(const char* set, size_t start) const
{
    const char* data = CStr();
    for (size_t i = start; i < m_Length; ++i)
    {
        if (data[i] == '\0' || !strchr(set, data[i]))
            return i;
    }
    return npos;
}

size_t String::FindLastOf(const char* set, size_t start) const
{
    // Keeps m_Length - 1 below from wrapping for an empty string.
    if (m_Length == 0)
        return npos;
    const char* data = CStr();
    for (size_t i = std::min<size_t>(start, m_Length - 1);; --i)
    {
        if (data[i] != '\0' && strchr(set, data[i]))
            return i;
        if (i == 0)
            return npos;
    }
}

size_t String::FindLastNotOf(const char* set, size_t start) const
{
    if (m_Length == 0)
        return npos;
    const char* data = CStr();
    for (size_t i = std::min<size_t>(start, m_Length - 1);; --i)
    {
        // A NUL inside the text is never in the set, so it ends the search as a match.
        if (data[i] == '\0' || !strchr(set, data[i]))
            return i;
        if (i == 0)
            return npos;
    }
}

String String::Substr(size_t position, size_t count) const
{
    // A position past the end gives an empty string. The result holds its own copy, even when this
    // string is borrowed.
    position = std::min<size_t>(position, m_Length);
    count = std::min(count, m_Length - position);
    return String(CStr() + position, count, m_Label);
}

void String::ConvertToForwardSlashes()
{
    // Looking first spares a borrowed string without backslashes the private copy that
    // GetMutableData would make.
    if (Find('\\') == npos)
        return;
    char* data = GetMutableData();
    if (!data)
        return;
    for (size_t i = 0; i < m_Length; ++i)
    {
        if (data[i] == '\\')
            data[i] = '/';
    }
}

bool String::operator<(const String& other) const
{
    const size_t n = std::min(m_Length, other.m_Length);
    // memcmp compares unsigned bytes, which gives the same order as CompareStrings; on a tie the
    // shorter string comes first, so "ab" < "abc".
    const int c = memcmp(CStr(), other.CStr(), n);
    return c < 0 || (c == 0 && m_Length < other.m_Length);
}

String operator+(const String& a, const String& b)
{
    String result(a.GetLabel());
    // Room for both parts is taken at once, under the label of the left operand.
    result.Reserve(a.Length() + b.Length());
    result.Append(a);
    result.Append(b);
    return result;
}

String operator+(const String& a, const char* b)
{
    const size_t n = strlen(b);
    String result(a.GetLabel());
    result.Reserve(a.Length() + n);
    result.Append(a);
    result.Append(b, n);
    return result;
}

String operator+(const char* a, const String& b)
{
    const size_t n = strlen(a);
    // The left operand is plain text without a label, so the result takes that of b.
    String result(b.GetLabel());
    result.Reserve(n + b.Length());
    result.Append(a, n);
    result.Append(b);
    return result;
}
