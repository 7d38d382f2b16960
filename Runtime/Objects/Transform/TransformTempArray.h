#pragma once

#include <cstddef>
#include <type_traits>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// Scratch array for one call: on the stack while its size plus 3 stays below
// 2,000 bytes, otherwise allocated under TempAlloc and freed with the array.
template <typename T> class TransformTempArray
{
    static_assert(std::is_trivially_copyable_v<T>, "scratch elements are plain records");

public:
    static constexpr size_t kStackBytes = 2000;

    explicit TransformTempArray(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        if (bytes + 3 < kStackBytes)
            m_Data = reinterpret_cast<T*>(m_Stack);
        else
            m_Data = static_cast<T*>(LabelAlloc(bytes, alignof(T), kMemTempAlloc, 0, __FILE__, __LINE__));
    }
    ~TransformTempArray()
    {
        if (m_Data && m_Data != reinterpret_cast<T*>(m_Stack))
            LabelFree(m_Data, kMemTempAlloc);
    }
    TransformTempArray(const TransformTempArray&) = delete;
    TransformTempArray& operator=(const TransformTempArray&) = delete;

    // Null only when a large array could not be allocated.
    T* Data() { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }

private:
    alignas(16) unsigned char m_Stack[kStackBytes];
    T* m_Data;
};
