/*
 * Routes constant-record memory through one memory label and tears a table down from the inside
 * out, so each pointer is read before the memory that holds it is released.
 */
#include "Runtime/Bundles/AnimationAssets/ConstantElementTable.h"

#include "Runtime/Foundation/Memory/MemoryLabel.h"

void* ConstantAllocator::Allocate(size_t size, size_t alignment)
{
    return LabelAlloc(size, alignment, m_Label, 0, __FILE__, __LINE__);
}

void ConstantAllocator::Deallocate(void* pointer)
{
    if (pointer != nullptr)
        LabelFree(pointer, m_Label);
}

void DestroyConstantElementTable(ConstantElementTable* table, ConstantAllocator& allocator)
{
    if (table == nullptr)
        return;
    // Testing the array pointer here lets a table with a count but no array go straight on to its
    // sub-record.
    for (uint32_t i = 0; i < table->elementCount && table->elements != nullptr; ++i)
        for (void* block : table->elements[i].blocks)
            allocator.Deallocate(block);
    allocator.Deallocate(table->elements);
    if (ConstantSubRecord* sub = table->subRecord)
    {
        if (!sub->data.IsNull())
            allocator.Deallocate(sub->data.Get());
        allocator.Deallocate(sub);
    }
    allocator.Deallocate(table);
}
