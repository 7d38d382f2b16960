#pragma once

#include <cstdint>

// A pointer stored as the signed byte offset from its own address to its
// target, 0 meaning null, so that a block made of such structures can be
// copied or loaded as a whole. Blocks are laid out by BlobWrite with 4-byte
// offsets, which is the size of this pointer in memory.
template <class T> class OffsetPtr
{
public:
    using value_type = T;

    OffsetPtr() = default;

    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + m_Offset);
    }
    // The target must lie within 2 GB of the pointer.
    void Set(T* target)
    {
        m_Offset = target == nullptr
                       ? 0
                       : static_cast<int32_t>(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this));
    }
    bool IsNull() const { return m_Offset == 0; }
    int32_t GetOffset() const { return m_Offset; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t index) const { return Get()[index]; }

    static const char* GetTypeString() { return "OffsetPtr"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferOffsetPtr(*this); }

private:
    int32_t m_Offset = 0;
};
static_assert(sizeof(OffsetPtr<int>) == 4, "offset pointers are laid out as 4 bytes");
