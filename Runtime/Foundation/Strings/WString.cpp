#include "Runtime/Foundation/Strings/WString.h"

#include <cstring>

#include "Runtime/Foundation/Strings/UTF8.h"

namespace
{
constexpr size_t kWStringAlignment = 16;

char16_t* AllocateUnits(size_t n, MemoryLabel label)
{
    if (n >= UINT32_MAX / 2)
        return nullptr;
    return static_cast<char16_t*>(LabelAlloc(2 * n + 2, kWStringAlignment, label, 0, __FILE__, __LINE__));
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
    // One UTF-16 unit per byte at most.
    size_t units = 0;
    if (!utf8 || byteCount == 0 || !result.Resize(byteCount) ||
        !ConvertUTF8toUTF16Buffer(utf8, byteCount, reinterpret_cast<uint16_t*>(result.GetMutableData()), &units))
    {
        result.Clear();
        result.Reserve(0);
        return utf8 && byteCount == 0;
    }
    result.Resize(units);
    return true;
}
