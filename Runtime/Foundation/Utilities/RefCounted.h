#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

// Base of reference-counted engine objects. An object starts with one
// reference; the release of the last one runs its destructor and frees its
// memory under the label it was made with. Objects are made with NewRefCounted.
class RefCounted
{
public:
    explicit RefCounted(MemoryLabel label) : m_RefCount(1), m_Label(label) {}
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys and frees the object.
    void Release();

    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemoryLabel GetLabel() const { return m_Label; }

protected:
    virtual ~RefCounted() = default;

private:
    std::atomic<int32_t> m_RefCount;
    MemoryLabel m_Label;
};

// Makes a T (derived from RefCounted, constructed from the label and args)
// under the label; null when memory ran out.
template <typename T, typename... Args> T* NewRefCounted(MemoryLabel label, Args&&... args)
{
    void* block = AllocateLabelledBlock<T>(label, 0);
    return block != nullptr ? new (block) T(label, static_cast<Args&&>(args)...) : nullptr;
}
