#pragma once

#include <cstddef>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// A byte buffer with 64-byte alignment that grows by a fixed step.
struct GrowableBuffer
{
    static constexpr size_t kAlignment = 64;

    MemoryLabel label = kMemDefault;
    char* data = nullptr;
    size_t capacity = 0;
    size_t size = 0;
    size_t growthStep = 0;

    void Init(MemoryLabel bufferLabel, size_t initialCapacity, size_t step);
    // A copy with the same label, capacity, step and size, in a new block.
    void Copy(const GrowableBuffer& other);
    // Called when end exceeds the capacity, before writing end - start bytes
    // at start: grows by the larger of the step and end - start, and at least
    // to end. A failed growth keeps the old data and capacity and answers false.
    bool Grow(size_t start, size_t end);
    void Free();
};
