#pragma once

#include <cstdint>
#include <cstring>

// A pointer stored as the signed byte offset from its own address to its
// target, 0 meaning null, so that a block made of such structures can be
// copied or loaded as a whole. In memory the offset is 64 bits wide (the
// pieces of a structure may be separate heap blocks) and 4-byte aligned, so
// that a 32-bit count followed by a pointer leaves no gap; BlobWrite lays
// images of such structures out with 8-byte offsets. Serialized data never
// holds the offset itself.
template <class T> class OffsetPtr
{
public:
    using value_type = T;

    OffsetPtr() = default;
    // A copy would point elsewhere: offset pointers are set, never copied.
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    T* Get() const
    {
        const int64_t offset = GetOffset();
        if (offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + offset);
    }
    void Set(T* target)
    {
        const int64_t offset =
            target == nullptr
                ? 0
                : static_cast<int64_t>(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this));
        std::memcpy(m_Offset, &offset, sizeof(offset));
    }
    bool IsNull() const { return GetOffset() == 0; }
    int64_t GetOffset() const
    {
        int64_t offset;
        std::memcpy(&offset, m_Offset, sizeof(offset));
        return offset;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t index) const { return Get()[index]; }

    static const char* GetTypeString() { return "OffsetPtr"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferOffsetPtr(*this); }

private:
    alignas(4) unsigned char m_Offset[8] = {};
};
static_assert(sizeof(OffsetPtr<int>) == 8 && alignof(OffsetPtr<int>) == 4,
              "offset pointers are 8 bytes, 4-byte aligned");
