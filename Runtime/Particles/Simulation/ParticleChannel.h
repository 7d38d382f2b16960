#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"

// One particle channel: an array of 4-byte elements whose storage is 16-byte
// aligned, so that the per-step passes load and store four particles with
// aligned vector operations.
template <class T> class ParticleChannel
{
    static_assert(sizeof(T) == 4 && std::is_trivially_copyable_v<T>, "channels hold 4-byte elements");

public:
    static constexpr size_t kAlignment = 16;

    ParticleChannel() = default;
    ParticleChannel(const ParticleChannel&) = delete;
    ParticleChannel& operator=(const ParticleChannel&) = delete;
    ~ParticleChannel() { FreeStorage(); }

    T* Data() { return m_Data; }
    const T* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }
    size_t Capacity() const { return m_Capacity; }
    bool OwnsStorage() const { return m_Owned; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }

    // Room for exactly n elements when the capacity is smaller; storage the
    // channel does not own is copied into a fresh block and left alone.
    void Reserve(size_t n)
    {
        if (m_Capacity >= n)
            return;
        T* fresh = static_cast<T*>(LabelAlloc(n * sizeof(T), kAlignment, kMemDynamicArray, 0, __FILE__, __LINE__));
        if (m_Size > 0)
            std::memcpy(fresh, m_Data, m_Size * sizeof(T));
        FreeStorage();
        m_Data = fresh;
        m_Capacity = n;
        m_Owned = true;
    }
    // New elements are left as the storage held them.
    void Resize(size_t n)
    {
        Reserve(n);
        m_Size = n;
    }
    void Fill(size_t from, size_t to, const T& value)
    {
        for (size_t i = from; i < to; ++i)
            m_Data[i] = value;
    }
    // (Re)creates the channel with the given capacity and size, every element value.
    void Create(size_t capacity, size_t size, const T& value)
    {
        Reserve(capacity > size ? capacity : size);
        m_Size = size;
        Fill(0, size, value);
    }
    // Uses storage owned by someone else until the channel next grows.
    void AssignExternal(T* data, size_t size, size_t capacity)
    {
        FreeStorage();
        m_Data = data;
        m_Size = size;
        m_Capacity = capacity;
        m_Owned = false;
    }
    void FreeStorage()
    {
        if (m_Owned && m_Data)
            LabelFree(m_Data, kMemDynamicArray);
        m_Data = nullptr;
        m_Size = m_Capacity = 0;
        m_Owned = true;
    }

private:
    T* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
    bool m_Owned = true;
};

// One bit per particle.
class ParticleBits
{
public:
    size_t Size() const { return m_Size; }
    bool Test(size_t i) const { return (m_Words[i >> 5] >> (i & 31)) & 1u; }
    void Set(size_t i, bool on)
    {
        const uint32_t mask = 1u << (i & 31);
        m_Words[i >> 5] = on ? (m_Words[i >> 5] | mask) : (m_Words[i >> 5] & ~mask);
    }
    // New bits are cleared.
    void Resize(size_t n)
    {
        if (n > m_Size)
            for (size_t i = m_Size; i < n && (i & 31) != 0; ++i)
                Set(i, false);
        m_Words.Resize((n + 31) / 32, 0u);
        m_Size = n;
    }
    void GrowTo(size_t n)
    {
        if (m_Size < n)
            Resize(n);
    }
    void ClearAll()
    {
        for (uint32_t& w : m_Words)
            w = 0;
    }
    void FreeStorage()
    {
        m_Words.ClearDealloc();
        m_Size = 0;
    }

private:
    DynamicArray<uint32_t> m_Words{kMemDefault};
    size_t m_Size = 0;
};
