#include "Runtime/Foundation/Strings/WString.h"

#include <cstring>

namespace
{
constexpr size_t kWStringAlignment = 16;

char16_t* AllocateUnits(size_t n, MemoryLabel label)
{
    if (n >= UINT32_MAX / 2)
        return nullptr;
    return static_cast<char16_t*>(LabelAlloc(2 * n + 2, kWStringAlignment, label, 0, __FILE__, __LINE__));
}

// Decodes one UTF-8 sequence at text[i]; -1 when malformed.
int32_t DecodeUtf8(const unsigned char* text, size_t count, size_t& i)
{
    const unsigned char lead = text[i++];
    if (lead < 0x80)
        return lead;
    int extra;
    int32_t code;
    int32_t minimum;
    if ((lead & 0xE0) == 0xC0)
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    else
        return -1;
    if (count - i < static_cast<size_t>(extra))
        return -1;
    for (int k = 0; k < extra; ++k)
    {
        const unsigned char c = text[i++];
        if ((c & 0xC0) != 0x80)
            return -1;
        code = code << 6 | (c & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return -1;
    return code;
}
} // namespace

WString::~WString()
{
    FreeOwned();
}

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

void WString::FreeOwned()
{
    if (m_Heap && CapacityWord() != 0)
        LabelFree(m_Heap, m_Label);
    m_Heap = nullptr;
}

bool WString::Reserve(size_t n)
{
    if (n < m_Length)
        n = m_Length;
    const bool owned = m_Heap && CapacityWord() != 0;
    if (n <= kInlineCapacity)
    {
        if (m_Heap)
        {
            char16_t copy[kInlineCapacity + 1];
            memcpy(copy, m_Heap, (m_Length + 1) * sizeof(char16_t));
            FreeOwned();
            memcpy(m_Inline, copy, sizeof(copy));
        }
        return true;
    }
    if (owned)
    {
        void* p = LabelRealloc(m_Heap, 2 * n + 2, kWStringAlignment, m_Label, 0, __FILE__, __LINE__);
        if (!p)
            return false;
        m_Heap = static_cast<char16_t*>(p);
        SetCapacityWord(static_cast<uint32_t>(n));
        return true;
    }
    char16_t* buffer = AllocateUnits(n, m_Label);
    if (!buffer)
        return false;
    memcpy(buffer, CStr(), (m_Length + 1) * sizeof(char16_t));
    m_Heap = buffer;
    SetCapacityWord(static_cast<uint32_t>(n));
    return true;
}

bool WString::Resize(size_t n)
{
    const size_t capacity = m_Heap ? CapacityWord() : kInlineCapacity;
    if ((n > capacity || (m_Heap && capacity == 0)) && !Reserve(n))
        return false;
    char16_t* data = m_Heap ? m_Heap : m_Inline;
    if (n > m_Length)
        memset(data + m_Length, 0, (n - m_Length) * sizeof(char16_t));
    data[n] = 0;
    m_Length = static_cast<uint32_t>(n);
    return true;
}

bool WString::Assign(const char16_t* units, size_t count)
{
    if (!units)
        count = 0;
    const bool borrowed = m_Heap && CapacityWord() == 0;
    const size_t capacity = m_Heap ? CapacityWord() : kInlineCapacity;
    if (!borrowed && count <= capacity)
    {
        memmove(m_Heap ? m_Heap : m_Inline, units, count * sizeof(char16_t));
    }
    else if (count <= kInlineCapacity)
    {
        // The source may lie in the buffer being freed.
        char16_t copy[kInlineCapacity + 1];
        memcpy(copy, units, count * sizeof(char16_t));
        FreeOwned();
        memcpy(m_Inline, copy, count * sizeof(char16_t));
    }
    else
    {
        char16_t* buffer = AllocateUnits(count, m_Label);
        if (!buffer)
            return false;
        memcpy(buffer, units, count * sizeof(char16_t));
        FreeOwned();
        m_Heap = buffer;
        SetCapacityWord(static_cast<uint32_t>(count));
    }
    char16_t* data = m_Heap ? m_Heap : m_Inline;
    data[count] = 0;
    m_Length = static_cast<uint32_t>(count);
    return true;
}

void WString::Clear()
{
    Assign(u"", 0);
}

char16_t* WString::GetMutableData()
{
    if (m_Heap && CapacityWord() == 0 && !Reserve(m_Length))
        return nullptr;
    return m_Heap ? m_Heap : m_Inline;
}

bool Utf8ToWString(const char* utf8, size_t byteCount, WString& result)
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(utf8);
    // First pass: validate and count UTF-16 units.
    size_t units = 0;
    for (size_t i = 0; utf8 && i < byteCount;)
    {
        const int32_t code = DecodeUtf8(text, byteCount, i);
        if (code < 0)
        {
            result.Clear();
            result.Reserve(0);
            return false;
        }
        units += code >= 0x10000 ? 2 : 1;
    }
    if (units == 0)
    {
        result.Clear();
        result.Reserve(0);
        return true;
    }
    if (!result.Resize(units))
        return false;
    char16_t* out = result.GetMutableData();
    size_t o = 0;
    for (size_t i = 0; i < byteCount;)
    {
        const int32_t code = DecodeUtf8(text, byteCount, i);
        if (code >= 0x10000)
        {
            out[o++] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out[o++] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        else
        {
            out[o++] = static_cast<char16_t>(code);
        }
    }
    return true;
}
