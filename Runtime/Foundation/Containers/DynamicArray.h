#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// Growable array of trivially copyable elements {data, label, size, capacity}.
// The top bit of the capacity marks storage the array does not own: such
// storage is never freed or written past its size by growth; growing copies
// the elements into storage of the array's own.
template <typename T> class DynamicArray
{
    static_assert(std::is_trivially_copyable_v<T>, "DynamicArray moves its elements with memmove");

public:
    using value_type = T;
    static constexpr size_t kExternalBit = size_t(1) << (sizeof(size_t) * 8 - 1);
    static constexpr size_t kAlignment = alignof(T) < 4 ? 4 : alignof(T);

    DynamicArray() = default;
    explicit DynamicArray(MemoryLabel label) : m_Label(label) {}
    DynamicArray(size_t count, MemoryLabel label) : m_Label(label) { Resize(count); }
    DynamicArray(const DynamicArray& other) : m_Label(other.m_Label) { Assign(other.m_Data, other.m_Size); }
    DynamicArray(DynamicArray&& other) noexcept { Swap(other); }
    ~DynamicArray() { FreeStorage(); }

    DynamicArray& operator=(const DynamicArray& other)
    {
        if (this != &other)
            Assign(other.m_Data, other.m_Size);
        return *this;
    }
    DynamicArray& operator=(DynamicArray&& other) noexcept
    {
        if (this != &other)
        {
            FreeStorage();
            m_Data = nullptr;
            m_Size = 0;
            m_Capacity = 0;
            Swap(other);
        }
        return *this;
    }

    T* Data() { return m_Data; }
    const T* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }
    bool Empty() const { return m_Size == 0; }
    size_t Capacity() const { return m_Capacity & ~kExternalBit; }
    bool OwnsStorage() const { return (m_Capacity & kExternalBit) == 0; }
    MemoryLabel GetLabel() const { return m_Label; }
    // Changes the label; only allowed while the array holds no storage of its own.
    void SetLabel(MemoryLabel label) { m_Label = label; }

    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& Back() { return m_Data[m_Size - 1]; }
    const T& Back() const { return m_Data[m_Size - 1]; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }

    // Capacity at least n; false when allocation failed (array unchanged).
    bool Reserve(size_t n)
    {
        if (n <= Capacity() && OwnsStorage())
            return true;
        return Reallocate(n < m_Size ? m_Size : n);
    }

    // Storage shrunk (or grown) to exactly the element count.
    bool ShrinkToFit()
    {
        if (Capacity() == m_Size && OwnsStorage())
            return true;
        return Reallocate(m_Size);
    }

    // Exact count; new elements are value-initialised.
    bool Resize(size_t n)
    {
        if (n > Capacity() || !OwnsStorage())
        {
            if (!Reallocate(n > m_Size ? n : m_Size))
                return false;
        }
        for (size_t i = m_Size; i < n; ++i)
            m_Data[i] = T();
        m_Size = n;
        return true;
    }
    // Resize for a size that comes from outside (a script's count): a block
    // that cannot be allocated gives false, without an out-of-memory report.
    bool TryResize(size_t n)
    {
        if (n > Capacity() || !OwnsStorage())
        {
            if (!Reallocate(n > m_Size ? n : m_Size, kAllocateOptionReturnNullIfOutOfMemory))
                return false;
        }
        for (size_t i = m_Size; i < n; ++i)
            m_Data[i] = T();
        m_Size = n;
        return true;
    }
    bool Resize(size_t n, const T& fill)
    {
        const size_t old = m_Size;
        if (!Resize(n))
            return false;
        for (size_t i = old; i < n; ++i)
            m_Data[i] = fill;
        return true;
    }
    void ResizeUninitialized(size_t n)
    {
        if (n > Capacity() || !OwnsStorage())
        {
            if (!Reallocate(n > m_Size ? n : m_Size))
                return;
        }
        m_Size = n;
    }

    T* PushBack(const T& value)
    {
        // Copied first: value may be an element of this array.
        T copy = value;
        if (!GrowFor(m_Size + 1))
            return nullptr;
        m_Data[m_Size] = copy;
        return &m_Data[m_Size++];
    }
    // Appends count elements; the source may lie inside the array.
    bool Append(const T* values, size_t count) { return Insert(m_Size, values, count) != nullptr || count == 0; }
    void PopBack() { --m_Size; }

    // Inserts count elements before index; the following elements move up.
    T* Insert(size_t index, const T* values, size_t count)
    {
        if (count == 0)
            return m_Data + index;
        if (m_Size + count > Capacity() || !OwnsStorage())
        {
            // The source may lie in the storage being replaced: keep it alive.
            T* oldData = m_Data;
            const size_t oldCapacity = m_Capacity;
            if (!GrowStorage(m_Size + count, false))
                return nullptr;
            if (m_Size != 0)
            {
                memmove(m_Data + index + count, oldData + index, (m_Size - index) * sizeof(T));
                memcpy(m_Data, oldData, index * sizeof(T));
            }
            memcpy(m_Data + index, values, count * sizeof(T));
            if (oldData && (oldCapacity & kExternalBit) == 0)
                LabelFree(oldData, m_Label);
        }
        else
        {
            const bool inside = values >= m_Data && values < m_Data + m_Size;
            memmove(m_Data + index + count, m_Data + index, (m_Size - index) * sizeof(T));
            if (inside && values >= m_Data + index)
                values += count;
            memmove(m_Data + index, values, count * sizeof(T));
        }
        m_Size += count;
        return m_Data + index;
    }
    T* Insert(size_t index, const T& value)
    {
        T copy = value;
        return Insert(index, &copy, 1);
    }

    // Removes count elements at index; the following elements move down.
    void Erase(size_t index, size_t count = 1)
    {
        if (index >= m_Size)
            return;
        if (count > m_Size - index)
            count = m_Size - index;
        memmove(m_Data + index, m_Data + index + count, (m_Size - index - count) * sizeof(T));
        m_Size -= count;
    }
    // Removes one element by moving the last into its place.
    void EraseSwapBack(size_t index)
    {
        m_Data[index] = m_Data[m_Size - 1];
        --m_Size;
    }

    void Clear() { m_Size = 0; }
    // Frees the storage and forgets the elements.
    void ClearDealloc()
    {
        FreeStorage();
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    bool Assign(const T* values, size_t count)
    {
        if (count > Capacity() || !OwnsStorage())
        {
            T* fresh = Allocate(count);
            if (!fresh && count)
                return false;
            Adopt(fresh, count, values, count);
        }
        else if (count)
            memmove(m_Data, values, count * sizeof(T));
        m_Size = count;
        return true;
    }

    // Uses storage owned by someone else; it is never freed by the array.
    void AssignExternal(T* data, size_t size, size_t capacity)
    {
        FreeStorage();
        m_Data = data;
        m_Size = size;
        m_Capacity = capacity | kExternalBit;
    }
    void AssignExternal(T* data, size_t size) { AssignExternal(data, size, size); }

    void Swap(DynamicArray& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

private:
    T* Allocate(size_t n, int options = 0)
    {
        if (n == 0 || n > SIZE_MAX / 2 / sizeof(T))
            return nullptr;
        return static_cast<T*>(LabelAlloc(n * sizeof(T), kAlignment, m_Label, options, __FILE__, __LINE__));
    }
    void FreeStorage()
    {
        if (m_Data && OwnsStorage())
            LabelFree(m_Data, m_Label);
    }
    // Exact reallocation to n (n >= size); owned storage results.
    bool Reallocate(size_t n, int options = 0)
    {
        if (n == 0)
        {
            FreeStorage();
            m_Data = nullptr;
            m_Capacity = 0;
            return true;
        }
        T* fresh = Allocate(n, options);
        if (!fresh)
            return false;
        Adopt(fresh, n, m_Data, m_Size);
        return true;
    }
    // Takes fresh storage of the given capacity holding a copy of count
    // elements from source (which may be the old storage), freeing the old.
    void Adopt(T* fresh, size_t capacity, const T* source, size_t count)
    {
        if (count)
            memcpy(fresh, source, count * sizeof(T));
        FreeStorage();
        m_Data = fresh;
        m_Capacity = capacity;
    }
    // Growth for appends: the larger of twice the capacity (at least 1) and
    // the needed size. With copyOld, the old elements are moved over and the
    // old storage freed; otherwise the caller does both.
    bool GrowStorage(size_t needed, bool copyOld)
    {
        size_t grown = Capacity() * 2;
        if (grown == 0)
            grown = 1;
        if (grown < needed)
            grown = needed;
        if (copyOld)
            return Reallocate(grown);
        T* fresh = Allocate(grown);
        if (!fresh)
            return false;
        m_Data = fresh;
        m_Capacity = grown;
        return true;
    }
    bool GrowFor(size_t needed)
    {
        if (needed <= Capacity() && OwnsStorage())
            return true;
        return GrowStorage(needed, true);
    }

    T* m_Data = nullptr;
    MemoryLabel m_Label = kMemDynamicArray;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};
