/*
 * Keeps UTF-16 text inside the object, in a heap buffer of its own or in a borrowed one, and
 * converts UTF-8 into it or into the standard wide string. The data pointer and a capacity word
 * stored over the first inline units together tell the state, so the order in which they are read
 * and overwritten matters throughout. Edits go from the checked Replace to ReplaceRaw, which grows
 * through Reserve; a borrowed text is copied before it is written. The conversions run the same
 * decoder twice, once to measure and once to write.
 */
#include "Runtime/Foundation/Strings/WString.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Strings/String.h"

namespace
{
constexpr size_t kWStringAlignment = 16;
// Sources inside the string shorter than this many bytes are copied aside
// on the stack by Replace.
constexpr size_t kReplaceStackBytes = 2000;
// Lengths stay well inside the 32-bit length field.
constexpr size_t kMaxUnits = UINT32_MAX / 2 - 1;

char16_t* AllocateUnits(size_t n, MemoryLabel label)
{
    // With this limit 2 * n + 2 is at most 4294967294, so the byte size fits in 32 bits too.
    if (n > kMaxUnits)
        return nullptr;
    return static_cast<char16_t*>(LabelAlloc(2 * n + 2, kWStringAlignment, label, 0, __FILE__, __LINE__));
}

// The end is included: a pointer to the terminator counts as inside, and the callers then cut the
// count to 0.
bool LiesIn(const char16_t* pointer, const char16_t* first, const char16_t* last)
{
    return pointer >= first && pointer <= last;
}
} // namespace

WString::WString(const char16_t* first, const char16_t* last, MemoryLabel label) : m_Label(label)
{
    // A null or reversed range gives an empty string.
    Assign(first, first && last > first ? size_t(last - first) : 0);
}

WString::WString(const WString& other) : m_Label(other.m_Label)
{
    AssignWString(other);
}

WString::WString(WString&& other) noexcept : m_Label(other.m_Label)
{
    m_Heap = other.m_Heap;
    // The inline array is copied whole because it holds either the text or the capacity word. The
    // label moves along, since the buffer must be freed under the label it was allocated with.
    memcpy(m_Inline, other.m_Inline, sizeof(m_Inline));
    m_Length = other.m_Length;
    other.m_Heap = nullptr;
    memset(other.m_Inline, 0, sizeof(other.m_Inline));
    other.m_Length = 0;
}

WString& WString::operator=(const WString& other)
{
    // The label of this string stays as it was; only the copy constructor takes over the other's.
    AssignWString(other);
    return *this;
}

WString::~WString()
{
    FreeOwned();
}

WString WString::FromStdWString(const StdWString& text, MemoryLabel label)
{
    WString result(label);
    result.Assign(text.data(), text.size());
    return result;
}

WString WString::FromCString(const char16_t* text)
{
    size_t length = 0;
    while (text && text[length])
        ++length;
    WString result(kMemString);
    result.Assign(text, length);
    return result;
}

bool WString::PushBack(DynamicArray<char16_t>& units, char16_t unit)
{
    return units.PushBack(unit) != nullptr;
}

// Meaningful only while m_Heap is set; in the inline state these bytes are the first two units of
// the text.
uint32_t WString::CapacityWord() const
{
    uint32_t c;
    memcpy(&c, m_Inline, sizeof(c));
    return c;
}

void WString::SetCapacityWord(uint32_t capacity)
{
    memcpy(m_Inline, &capacity, sizeof(capacity));
}

size_t WString::Capacity() const
{
    if (!m_Heap)
        return kInlineCapacity;
    const uint32_t capacity = CapacityWord();
    // Capacity 0 marks a borrowed buffer, whose usable size is just its text.
    return capacity ? capacity : m_Length;
}

// Clears only the pointer. The inline array still holds the capacity word and m_Length is
// unchanged, so a caller that goes on using the string must set up text, terminator and length
// again.
void WString::FreeOwned()
{
    if (IsOwned())
        LabelFree(m_Heap, m_Label);
    m_Heap = nullptr;
}

bool WString::Reserve(size_t n)
{
    // Raising n to the length means a small request can shrink the storage but never cut the text.
    n = std::max<size_t>(n, m_Length);
    if (n <= kInlineCapacity)
    {
        if (m_Heap)
        {
            // Back into the object: the text may live in the buffer being freed.
            char16_t copy[kInlineCapacity + 1];
            memcpy(copy, m_Heap, m_Length * sizeof(char16_t));
            // Has to precede the write to m_Inline: whether the buffer is owned is read from the
            // capacity word stored there, and text written over it would give a wrong answer.
            FreeOwned();
            memcpy(m_Inline, copy, m_Length * sizeof(char16_t));
            m_Inline[m_Length] = 0;
        }
        return true;
    }
    if (IsOwned())
    {
        if (n > kMaxUnits)
            return false;
        // Also runs when n is below the present capacity, so an owned buffer is trimmed to exactly
        // n units. On failure the old pointer and capacity stay in use.
        void* grown = LabelRealloc(m_Heap, 2 * n + 2, kWStringAlignment, m_Label, 0, __FILE__, __LINE__);
        if (!grown)
            return false;
        m_Heap = static_cast<char16_t*>(grown);
        SetCapacityWord(uint32_t(n));
        return true;
    }
    // Inline or borrowed: new storage of our own; a borrowed buffer is left alone.
    char16_t* buffer = AllocateUnits(n, m_Label);
    if (!buffer)
        return false;
    // The text is copied before the capacity word is set, because for an inline string that word
    // overwrites its first two units.
    memcpy(buffer, CStr(), m_Length * sizeof(char16_t));
    buffer[m_Length] = 0;
    m_Heap = buffer;
    SetCapacityWord(uint32_t(n));
    return true;
}

bool WString::Resize(size_t n)
{
    // A borrowed string takes this path even when it gets shorter, since writing the terminator
    // would change the lender's buffer. Reserve keeps at least the present length, so borrowed
    // text of 13 units cut to 3 is first copied whole.
    if ((IsBorrowed() || n > Capacity()) && !Reserve(n))
        return false;
    char16_t* units = Units();
    if (n > m_Length)
        memset(units + m_Length, 0, (n - m_Length) * sizeof(char16_t));
    units[n] = 0;
    m_Length = uint32_t(n);
    return true;
}

bool WString::Assign(const char16_t* units, size_t count)
{
    if (!units)
        count = 0;
    char16_t* buffer = Units();
    const bool borrowed = IsBorrowed();
    if (!borrowed && count > 0 && LiesIn(units, buffer, buffer + m_Length))
    {
        // Part of our own text: move it to the start.
        count = std::min<size_t>(count, m_Length - size_t(units - buffer));
        // Source and target may overlap, hence memmove. In a text of 6 units, a source at index 3
        // with count 100 is cut to 3 and moved to the front.
        memmove(buffer, units, count * sizeof(char16_t));
        buffer[count] = 0;
        m_Length = uint32_t(count);
        return true;
    }
    // An owned buffer that is large enough is kept, even for a very short text; giving it back
    // takes a Reserve call.
    if (!borrowed && count <= Capacity())
    {
        if (count)
            memcpy(buffer, units, count * sizeof(char16_t));
        buffer[count] = 0;
        m_Length = uint32_t(count);
        return true;
    }
    if (count <= kInlineCapacity)
    {
        // Only a borrowed string gets here; its buffer stays valid.
        FreeOwned();
        if (count)
            memcpy(m_Inline, units, count * sizeof(char16_t));
        m_Inline[count] = 0;
        m_Length = uint32_t(count);
        return true;
    }
    // The new buffer is allocated and filled before the old one is released, so a failed
    // allocation leaves the previous text in place.
    char16_t* fresh = AllocateUnits(count, m_Label);
    if (!fresh)
        return false;
    memcpy(fresh, units, count * sizeof(char16_t));
    fresh[count] = 0;
    // Must come before SetCapacityWord: a borrowed buffer given a nonzero capacity would look
    // owned and be freed.
    FreeOwned();
    m_Heap = fresh;
    SetCapacityWord(uint32_t(count));
    m_Length = uint32_t(count);
    return true;
}

bool WString::AssignWString(const WString& other)
{
    if (&other == this)
        return true;
    if (other.IsBorrowed())
    {
        // Hands on the lender's pointer, so the lender must outlive this string as well, or at
        // least its next change.
        AssignBorrowed(other.m_Heap, other.m_Length);
        return true;
    }
    return Assign(other.CStr(), other.m_Length);
}

bool WString::AssignRange(const char16_t* first, const char16_t* last)
{
    const size_t count = first && last > first ? size_t(last - first) : 0;
    if (!IsBorrowed() && count > 0 && LiesIn(first, Units(), Units() + m_Length))
        return Assign(first, count); // clearing would overwrite the range
    Clear();
    for (const char16_t* unit = first; unit && unit < last; ++unit)
    {
        // When this fails, the units appended so far remain in the string.
        if (!ReplaceRaw(m_Length, 0, unit, 1))
            return false;
    }
    return true;
}

void WString::AssignBorrowed(const char16_t* units, size_t length)
{
    if (!units || length > kMaxUnits)
    {
        Clear();
        return;
    }
    // Freed while the capacity word still describes the old buffer; the 0 written afterwards marks
    // the new one as borrowed.
    FreeOwned();
    m_Heap = const_cast<char16_t*>(units);
    SetCapacityWord(0);
    m_Length = uint32_t(length);
}

void WString::Clear()
{
    // An owned buffer is kept for reuse, while a borrowed string lets go of its lender and becomes
    // inline.
    Assign(u"", 0);
}

char16_t* WString::GetMutableData()
{
    // Null is returned only if this copy fails. Up to 7 borrowed units land in the object itself,
    // not on the heap.
    if (IsBorrowed() && !Reserve(m_Length))
        return nullptr;
    return Units();
}

bool WString::ReplaceRaw(size_t position, size_t count, const char16_t* source, size_t n)
{
    if (IsBorrowed() && !Reserve(m_Length))
        return false;
    // Unsigned arithmetic: a position and count reaching past the text would wrap to a huge tail,
    // which is why Replace cuts both first.
    const size_t tail = m_Length - position - count;
    // Written as a subtraction so that a huge n cannot overflow a sum.
    if (n > kMaxUnits - (m_Length - count))
        return false;
    const size_t newLength = m_Length - count + n;
    const size_t capacity = Capacity();
    // Doubling keeps repeated appends cheap: an inline string that needs 8 units gets max(14, 8) =
    // 14.
    if (capacity < newLength && !Reserve(std::max(2 * capacity, newLength)))
        return false;
    // Fetched only after Reserve, which may have moved the text.
    char16_t* units = Units();
    // The tail has to move before the source is written, or a longer replacement would overwrite
    // it.
    if (n != count)
        memmove(units + position + n, units + position + count, tail * sizeof(char16_t));
    m_Length = uint32_t(newLength);
    units[newLength] = 0;
    if (source && n)
        memcpy(units + position, source, n * sizeof(char16_t));
    return true;
}

bool WString::Replace(size_t position, size_t count, const char16_t* source, size_t n)
{
    if (IsBorrowed() && !Reserve(m_Length))
        return false;
    if (!source)
        n = 0;
    // The position is cut first because the limit for count is computed from it; a position past
    // the end therefore appends.
    position = std::min<size_t>(position, m_Length);
    count = std::min(count, m_Length - position);

    char16_t stackCopy[kReplaceStackBytes / sizeof(char16_t)];
    char16_t* tempCopy = nullptr;
    const char16_t* units = Units();
    if (n > 0 && LiesIn(source, units, units + m_Length))
    {
        // Copied aside before the text moves; never read past the text.
        n = std::min<size_t>(n, size_t(units + m_Length - source));
        // Up to 999 units (2 * 999 + 1 = 1999) use the stack; from 1000 on a temporary allocation
        // is made.
        if (2 * n + 1 < kReplaceStackBytes)
        {
            memcpy(stackCopy, source, n * sizeof(char16_t));
            source = stackCopy;
        }
        else
        {
            tempCopy = static_cast<char16_t*>(LabelAlloc(2 * n, 2, kMemTempAlloc, 0, __FILE__, __LINE__));
            if (!tempCopy)
                return false;
            memcpy(tempCopy, source, n * sizeof(char16_t));
            source = tempCopy;
        }
    }
    const bool replaced = ReplaceRaw(position, count, source, n);
    if (tempCopy)
        LabelFree(tempCopy, kMemTempAlloc);
    return replaced;
}

// ---------------------------------------------------------------------------
// Conversions

size_t SystemUtf8ToUtf16(const char* utf8, size_t byteCount, char16_t* output, size_t capacity)
{
    if (!utf8)
        return 0;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(utf8);
    const uint8_t* const end = s + byteCount;
    size_t units = 0;
    while (s < end)
    {
        uint32_t c = *s++;
        int continuation = 0;
        uint32_t smallest = 0;
        if (c >= 0xC2 && c <= 0xDF)
        {
            continuation = 1;
            c &= 0x1F;
            smallest = 0x80;
        }
        else if (c >= 0xE0 && c <= 0xEF)
        {
            continuation = 2;
            c &= 0x0F;
            smallest = 0x800;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            continuation = 3;
            c &= 0x07;
            smallest = 0x10000;
        }
        else if (c >= 0x80)
            return 0;
        // Checked before the continuation bytes are read, so a cut sequence fails without reading
        // past the end.
        if (end - s < continuation)
            return 0;
        for (int i = 0; i < continuation; ++i)
        {
            const uint8_t byte = *s++;
            if ((byte & 0xC0) != 0x80)
                return 0;
            c = (c << 6) | (byte & 0x3F);
        }
        // The smallest value catches overlong forms: E0 80 AF passes the byte checks but decodes
        // to 0x2F, below 0x800.
        if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return 0;
        const size_t needed = c >= 0x10000 ? 2 : 1;
        if (output)
        {
            // units never exceeds capacity here, so the subtraction cannot wrap. With a null
            // output this check is skipped and capacity plays no part.
            if (needed > capacity - units)
                return 0;
            if (needed == 2)
            {
                // For U+1F600 the offset is 0xF600: its upper bits 0x3D give D83D, its lower ten
                // bits 0x200 give DE00.
                output[units] = char16_t(0xD800 + ((c - 0x10000) >> 10));
                output[units + 1] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
            else
                output[units] = char16_t(c);
        }
        units += needed;
    }
    return units;
}

bool Utf8ToWString(const char* utf8, size_t byteCount, WString& result)
{
    const size_t units = SystemUtf8ToUtf16(utf8, byteCount, nullptr, 0);
    if (units == 0 || !result.Resize(units))
    {
        result.Clear();
        result.Reserve(0); // frees an owned buffer
        // Non-empty input that converts gives at least one unit, so 0 units means success only if
        // there was nothing to convert. A failed Resize has units above 0 and answers false.
        return units == 0 && (!utf8 || byteCount == 0);
    }
    SystemUtf8ToUtf16(utf8, byteCount, result.GetMutableData(), units);
    return true;
}

bool Utf8PathToWindowsPath(const String& path, WString& result)
{
    const bool converted = Utf8ToWString(path.CStr(), path.Length(), result);
    // A failed conversion leaves the result empty, so the pointer is null and the loop does not
    // run. One unit replaces one unit, so the length stays the same.
    char16_t* units = result.Empty() ? nullptr : result.GetMutableData();
    for (size_t i = 0; units && i < result.Length(); ++i)
    {
        if (units[i] == u'/')
            units[i] = u'\\';
    }
    return converted;
}

bool Utf8ToStdWString(const char* utf8, size_t byteCount, StdWString& result)
{
    const size_t units = SystemUtf8ToUtf16(utf8, byteCount, nullptr, 0);
    // Cleared before the outcome is looked at, so no earlier text survives a failure.
    result.clear();
    if (units == 0)
        return !utf8 || byteCount == 0;
    result.resize(units);
    SystemUtf8ToUtf16(utf8, byteCount, result.data(), units);
    return true;
}

bool Utf8StringToStdWString(const std::string& utf8, StdWString& result)
{
    return Utf8ToStdWString(utf8.data(), utf8.size(), result);
}

StdWString Utf8CStrToStdWString(const char* utf8)
{
    const std::string narrow(utf8 ? utf8 : "");
    StdWString wide;
    // The outcome is dropped: the caller gets an empty string for null, empty and ill-formed input
    // alike.
    Utf8ToStdWString(narrow.data(), narrow.size(), wide);
    return wide;
}
