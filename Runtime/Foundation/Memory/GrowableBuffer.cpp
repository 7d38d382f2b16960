/*
 * Manages one labelled heap block that Init or Copy allocates, Grow enlarges and Free gives back;
 * Init and Copy overwrite data without freeing it.
 */
#include "Runtime/Foundation/Memory/GrowableBuffer.h"

#include <cstring>

void GrowableBuffer::Init(MemoryLabel bufferLabel, size_t initialCapacity, size_t step)
{
    label = bufferLabel;
    data = static_cast<char*>(LabelAlloc(initialCapacity, kAlignment, label, 0, "", __LINE__));
    capacity = data ? initialCapacity : 0;
    size = 0;
    growthStep = step;
}

void GrowableBuffer::Copy(const GrowableBuffer& other)
{
    label = other.label;
    growthStep = other.growthStep;
    data = static_cast<char*>(LabelAlloc(other.capacity, kAlignment, label, 0, "", __LINE__));
    capacity = data ? other.capacity : 0;
    size = data ? other.size : 0;
    if (data && other.data)
        memcpy(data, other.data, other.size);
}

bool GrowableBuffer::Grow(size_t start, size_t end)
{
    size_t needed = end > start ? end - start : 0;
    size_t step = growthStep > needed ? growthStep : needed;
    // Capped at SIZE_MAX instead of wrapping round to a small capacity.
    size_t grown = capacity > SIZE_MAX - step ? SIZE_MAX : capacity + step;
    // Matters when start lies past the capacity: capacity 100, step 50, start 300 and end 310 give
    // 150, so 310 is used.
    if (grown < end)
        grown = end;
    char* moved = static_cast<char*>(LabelRealloc(data, grown, kAlignment, label, 0, "", __LINE__));
    if (!moved)
        return false;
    data = moved;
    capacity = grown;
    return true;
}

// The label and growth step are kept.
void GrowableBuffer::Free()
{
    LabelFree(data, label);
    data = nullptr;
    capacity = 0;
    size = 0;
}
