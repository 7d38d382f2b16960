#pragma once

#include <cstdint>
#include <cstddef>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"

// The data of a deferred start-up row that builds one module object under the
// module's memory label. The names are for reports only.
struct DeferredStaticRecord
{
    static constexpr int kNameCapacity = 32;

    void* instance;
    MemoryLabel label;
    uint32_t alignment;
    char areaName[kNameCapacity];
    char objectName[kNameCapacity];
};

// A record with no instance and alignment 16; the names are cut to 31
// characters and always terminated.
inline void CopyDeferredStaticRecordName(char* destination, const char* name)
{
    size_t i = 0;
    for (; name != nullptr && name[i] != '\0' && i < DeferredStaticRecord::kNameCapacity - 1; ++i)
        destination[i] = name[i];
    destination[i] = '\0';
}

inline DeferredStaticRecord MakeDeferredStaticRecord(MemoryLabel label, const char* areaName = "",
                                                     const char* objectName = "")
{
    DeferredStaticRecord record{};
    record.label = label;
    record.alignment = 16;
    CopyDeferredStaticRecordName(record.areaName, areaName);
    CopyDeferredStaticRecordName(record.objectName, objectName);
    return record;
}

// Builds T when the instance is not set; a failed allocation leaves it null.
template <class T> void CreateDeferredStaticRecord(void* data)
{
    DeferredStaticRecord& record = *static_cast<DeferredStaticRecord*>(data);
    if (record.instance != nullptr)
        return;
    void* block = LabelAlloc(sizeof(T), record.alignment, record.label, kAllocateOptionReturnNullIfOutOfMemory,
                             __FILE__, __LINE__);
    if (block != nullptr)
        record.instance = new (block) T();
}

// Destroys and frees the instance, if any, under the record's label.
template <class T> void DestroyDeferredStaticRecord(void* data)
{
    DeferredStaticRecord& record = *static_cast<DeferredStaticRecord*>(data);
    if (record.instance == nullptr)
        return;
    static_cast<T*>(record.instance)->~T();
    LabelFree(record.instance, record.label);
    record.instance = nullptr;
}

// Registers the record's row: call from a static initialiser.
template <class T> int RegisterDeferredStaticRecord(DeferredStaticRecord& record, int order = kDeferredOrderNormal)
{
    RegisterDeferredStaticFunction(&CreateDeferredStaticRecord<T>, &DestroyDeferredStaticRecord<T>, order, &record);
    return 0;
}

// The record's object, null until created.
template <class T> T* GetDeferredStaticInstance(const DeferredStaticRecord& record)
{
    return static_cast<T*>(record.instance);
}
