#pragma once

#include <cstdint>

// Tagged heads of the lock-free containers and job groups.
//
// A head is a {pointer, tag} pair that changes only as a whole, through one
// 16-byte compare-and-swap (cmpxchg16b), so full 64-bit pointers and a full
// 32-bit tag fit. Every successful change of the pointer adds one to the tag
// (wrapping at 32 bits): a head that was popped and pushed back between a
// reader's load and its compare-and-swap still compares as changed. The tag
// also serves as a version number (job groups).
//
// Changes are sequentially consistent locked instructions. A whole read is
// not one: it reads the tag, the pointer and the tag again with plain 8-byte
// atomic loads and retries when the tag moved. A tag never returns to an
// earlier value while other threads read the head, so an unchanged tag means
// the pointer read belongs to it. Readers thus never write the
// head's cache line, which the threads that change it would otherwise have to
// win back from every reader.

#if !defined(__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16)
#error "tagged heads need a 16-byte compare-and-swap (build with -mcx16)"
#endif

struct TaggedPointer
{
    void* pointer;
    uint32_t tag;

    bool operator==(const TaggedPointer& o) const { return pointer == o.pointer && tag == o.tag; }
};

class alignas(16) AtomicTaggedPointer
{
public:
    AtomicTaggedPointer() = default;
    explicit AtomicTaggedPointer(TaggedPointer value) { m_Word.whole = Pack(value); }
    AtomicTaggedPointer(const AtomicTaggedPointer&) = delete;
    AtomicTaggedPointer& operator=(const AtomicTaggedPointer&) = delete;

    // Reads both halves as one consistent pair.
    TaggedPointer Load() const
    {
        uint64_t tag = __atomic_load_n(&m_Word.halves.tag, __ATOMIC_SEQ_CST);
        for (;;)
        {
            uintptr_t pointer = __atomic_load_n(&m_Word.halves.pointer, __ATOMIC_SEQ_CST);
            uint64_t again = __atomic_load_n(&m_Word.halves.tag, __ATOMIC_SEQ_CST);
            if (again == tag)
                return TaggedPointer{reinterpret_cast<void*>(pointer), static_cast<uint32_t>(tag)};
            tag = again;
        }
    }
    // Reads one half only (one 8-byte atomic load).
    void* LoadPointer() const
    {
        return reinterpret_cast<void*>(__atomic_load_n(&m_Word.halves.pointer, __ATOMIC_SEQ_CST));
    }
    uint32_t LoadTag() const { return static_cast<uint32_t>(__atomic_load_n(&m_Word.halves.tag, __ATOMIC_SEQ_CST)); }

    // Replaces expected by desired when the head still equals expected and
    // returns true; otherwise stores the current value in expected and
    // returns false.
    bool CompareExchange(TaggedPointer& expected, TaggedPointer desired)
    {
        Word before = Pack(expected);
        Word seen = __sync_val_compare_and_swap(&m_Word.whole, before, Pack(desired));
        if (seen == before)
            return true;
        expected = Unpack(seen);
        return false;
    }

    // Writes both halves in one atomic step.
    void Store(TaggedPointer value)
    {
        TaggedPointer current = Load();
        while (!CompareExchange(current, value))
        {
        }
    }
    // Replaces the pointer half alone and keeps the tag (one 8-byte atomic
    // store): for a head whose tag no other thread changes meanwhile.
    void StorePointer(void* pointer)
    {
        __atomic_store_n(&m_Word.halves.pointer, reinterpret_cast<uintptr_t>(pointer), __ATOMIC_RELEASE);
    }
    // Null pointer and tag 0.
    void Clear() { Store(TaggedPointer{nullptr, 0}); }
    // True when the pointer half is null, whatever the tag.
    bool IsEmpty() const { return LoadPointer() == nullptr; }

private:
    using Word = unsigned __int128;

    static Word Pack(TaggedPointer v)
    {
        return static_cast<Word>(reinterpret_cast<uintptr_t>(v.pointer)) | (static_cast<Word>(v.tag) << 64);
    }
    static TaggedPointer Unpack(Word w)
    {
        return TaggedPointer{reinterpret_cast<void*>(static_cast<uintptr_t>(w)), static_cast<uint32_t>(w >> 64)};
    }

    // The pointer is the low half, the tag the high half (x86-64 is little
    // endian, so the halves can also be read alone).
    union WordStorage
    {
        Word whole;
        struct
        {
            uintptr_t pointer;
            uint64_t tag;
        } halves;
    };
    WordStorage m_Word{};
};

static_assert(sizeof(AtomicTaggedPointer) == 16 && alignof(AtomicTaggedPointer) == 16);
