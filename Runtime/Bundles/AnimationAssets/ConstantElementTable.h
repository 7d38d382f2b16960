#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Persistence/Serialize/OffsetPtr.h"

// The allocator an animation constant record was built with.
class ConstantAllocator
{
public:
    explicit ConstantAllocator(MemoryLabel label) : m_Label(label) {}
    virtual ~ConstantAllocator() = default;

    virtual void* Allocate(size_t size, size_t alignment);
    virtual void Deallocate(void* pointer);

    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
};

// One element: two values, the seven blocks it owns, one value.
struct ConstantElement
{
    uint32_t values[2];
    void* blocks[7];
    uint32_t last;
};

struct ConstantSubRecord
{
    uint32_t count;
    OffsetPtr<uint8_t> data;
};

struct ConstantElementTable
{
    uint32_t elementCount;
    ConstantElement* elements;
    ConstantSubRecord* subRecord;
};

// Releases every block of every element, the element array, the
// sub-record's array and the sub-record, then the record; null does nothing.
void DestroyConstantElementTable(ConstantElementTable* table, ConstantAllocator& allocator);
