/*
 * Manages the reference behind a one-pointer text handle. Assign asks FindCommonString first and
 * makes a counted heap copy only on a miss; copying a handle raises the count, and Release lowers
 * it until the last holder frees the block. These paths rely on IsHeapCopy, which tells the kinds
 * of text apart by address alone.
 */
#include "Runtime/Foundation/Strings/InternedString.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Strings/CommonStrings.h"

namespace
{
struct HeapHeader
{
    std::atomic<int32_t> count;
    MemoryLabel label;
};
static_assert(sizeof(HeapHeader) == InternedString::kHeaderSize, "count and label are 32 bits each");
static_assert(std::atomic<int32_t>::is_always_lock_free, "the count lives in raw memory");

HeapHeader* HeaderOf(const char* text)
{
    // Valid for heap copies only; text in the common-string block has no header in front of it.
    return reinterpret_cast<HeapHeader*>(const_cast<char*>(text) - InternedString::kHeaderSize);
}

// A counted copy of the length bytes at text with count 1, or null when
// allocation failed.
const char* MakeHeapCopy(const char* text, size_t length, MemoryLabel label)
{
    char* block =
        static_cast<char*>(LabelAlloc(length + InternedString::kHeaderSize + 1, 16, label, 0, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    // The count starts at 1 for the handle that asked for the copy.
    new (block) HeapHeader{{1}, label};
    char* characters = block + InternedString::kHeaderSize;
    memcpy(characters, text, length);
    characters[length] = '\0';
    return characters;
}
} // namespace

InternedString::InternedString(const InternedString& other) : m_Text(other.m_Text)
{
    // Relaxed order is enough, since the source handle holds a reference and the count cannot drop
    // to zero meanwhile.
    if (IsHeapCopy())
        HeaderOf(m_Text)->count.fetch_add(1, std::memory_order_relaxed);
}

InternedString& InternedString::operator=(const InternedString& other)
{
    // Covers self-assignment and two handles that already share a text; the count is right as it
    // stands.
    if (m_Text == other.m_Text)
        return *this;
    Release();
    m_Text = other.m_Text;
    if (IsHeapCopy())
        HeaderOf(m_Text)->count.fetch_add(1, std::memory_order_relaxed);
    return *this;
}

void InternedString::Assign(const char* text, MemoryLabel label)
{
    // Looked up and copied before the previous reference goes, so a handle can
    // be assigned its own text.
    const char* fresh = FindCommonString(text);
    if (fresh == nullptr && text != nullptr)
        fresh = MakeHeapCopy(text, strlen(text), label);
    Release();
    m_Text = fresh;
}

void InternedString::Assign(const char* text, size_t length, MemoryLabel label)
{
    const char* fresh = FindCommonString(text, length);
    if (fresh == nullptr)
        fresh = MakeHeapCopy(text, length, label);
    Release();
    m_Text = fresh;
}

void InternedString::Release()
{
    if (IsHeapCopy())
    {
        HeapHeader* header = HeaderOf(m_Text);
        // fetch_sub returns the old value, so 1 marks the last holder. The acquire-release order
        // makes other threads' earlier use of the text happen before the free.
        if (header->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            const MemoryLabel label = header->label;
            header->~HeapHeader();
            LabelFree(header, label);
        }
        m_Text = nullptr;
    }
}

void InternedString::Clear()
{
    Release();
    m_Text = GetCommonEmptyString();
}

bool InternedString::IsHeapCopy() const
{
    return m_Text != nullptr && !IsCommonString(m_Text);
}
