#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"

// The one block of a batch of geometry jobs, in one allocation under the
// temporary job label: this header, the job data pointers (the array the
// device hands back to the batch's clean-up), the descriptors and the
// records, each record the data of one job.
template <class Record> struct GeometryJobBlock
{
    static constexpr MemoryLabel kLabel = kMemTempJobAlloc;

    void** data;
    GeometryJobDescriptor* descriptors;
    Record* records;
    // The records made so far.
    int32_t count;

    // A block with room for capacity records, none made yet; null when the
    // memory is not there.
    static GeometryJobBlock* Create(int32_t capacity)
    {
        const size_t n = capacity > 0 ? size_t(capacity) : 0;
        const size_t recordsAt = RecordsOffset(n);
        void* memory = LabelAlloc(recordsAt + n * sizeof(Record), kAlignment, kLabel,
                                  kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (memory == nullptr)
            return nullptr;
        uint8_t* bytes = static_cast<uint8_t*>(memory);
        GeometryJobBlock* block = new (memory) GeometryJobBlock();
        block->data = reinterpret_cast<void**>(bytes + sizeof(GeometryJobBlock));
        block->descriptors = reinterpret_cast<GeometryJobDescriptor*>(block->data + n);
        block->records = reinterpret_cast<Record*>(bytes + recordsAt);
        block->count = 0;
        return block;
    }

    // The block whose data pointers these are.
    static GeometryJobBlock* FromData(void** data)
    {
        return reinterpret_cast<GeometryJobBlock*>(reinterpret_cast<uint8_t*>(data) - sizeof(GeometryJobBlock));
    }

    // Makes the next record from the arguments and points the next data
    // pointer at it.
    template <class... Args> Record& Add(Args&&... arguments)
    {
        Record* record = new (&records[count]) Record(std::forward<Args>(arguments)...);
        data[count++] = record;
        return *record;
    }

    // Destroys the records made and frees the block (nothing for null).
    static void Release(GeometryJobBlock* block)
    {
        if (block == nullptr)
            return;
        for (int32_t i = 0; i < block->count; ++i)
            block->records[i].~Record();
        block->~GeometryJobBlock();
        LabelFree(block, kLabel);
    }

private:
    static constexpr size_t kAlignment = alignof(Record) > 16 ? alignof(Record) : 16;

    static size_t RecordsOffset(size_t n)
    {
        const size_t header = sizeof(GeometryJobBlock) + n * (sizeof(void*) + sizeof(GeometryJobDescriptor));
        return (header + alignof(Record) - 1) / alignof(Record) * alignof(Record);
    }
};
