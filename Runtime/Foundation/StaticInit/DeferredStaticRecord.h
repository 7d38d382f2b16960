#pragma once

#include <cstdint>
#include <cstddef>
#include <new>

#include "Runtime/Foundation/Memory/LabelledObject.h"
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

// A default-constructed T in a block of the label; null when memory runs out.
template <class T> T* NewLabelledObject(MemoryLabel label, size_t alignment = 16)
{
    return NewLabelledAligned<T>(label, alignment);
}

// Destructs and frees the object, if any, and clears the pointer.
template <class T> void DeleteLabelledObject(T*& object, MemoryLabel label)
{
    DeleteLabelled(object, label);
    object = nullptr;
}

// The routines of a plain row that builds one global object under a label:
// create leaves an existing object alone.
template <class T> void CreateLabelledGlobal(T*& global, MemoryLabel label)
{
    if (global == nullptr)
        global = NewLabelledObject<T>(label);
}

// Registers a plain row (no data) whose create builds the global under the
// label and whose destroy releases it.
template <class T, T*& Global, MemoryLabel Label> int RegisterLabelledGlobalRow(int order = kDeferredOrderNormal)
{
    RegisterDeferredStaticFunction([](void*) { CreateLabelledGlobal(Global, Label); },
                                   [](void*) { DeleteLabelledObject(Global, Label); }, order, nullptr);
    return 0;
}

// Builds T when the instance is not set; a failed allocation leaves it null.
template <class T> void CreateDeferredStaticRecord(void* data)
{
    DeferredStaticRecord& record = *static_cast<DeferredStaticRecord*>(data);
    if (record.instance == nullptr)
        record.instance = NewLabelledObject<T>(record.label, record.alignment);
}

// Destroys and frees the instance, if any, under the record's label.
template <class T> void DestroyDeferredStaticRecord(void* data)
{
    DeferredStaticRecord& record = *static_cast<DeferredStaticRecord*>(data);
    T* instance = static_cast<T*>(record.instance);
    DeleteLabelledObject(instance, record.label);
    record.instance = nullptr;
}

// Every record that a row was registered for, in registration order, with
// whether its create builds the object (a module may instead build it on
// demand, the row's destroy still releasing it).
struct DeferredStaticRecordList
{
    static constexpr int kCapacity = 64;

    void Append(DeferredStaticRecord* record, bool builtByCreate);

    int count;
    DeferredStaticRecord* records[kCapacity];
    bool builtByCreate[kCapacity];
};
DeferredStaticRecordList& GetDeferredStaticRecordList();

// Registers the record's row: call from a static initialiser.
template <class T> int RegisterDeferredStaticRecord(DeferredStaticRecord& record, int order = kDeferredOrderNormal)
{
    RegisterDeferredStaticFunction(&CreateDeferredStaticRecord<T>, &DestroyDeferredStaticRecord<T>, order, &record);
    GetDeferredStaticRecordList().Append(&record, true);
    return 0;
}

// A row whose create does nothing: the module builds the object on demand
// with CreateDeferredStaticRecord<T>, and the row's destroy releases it.
template <class T> int RegisterDeferredStaticRecordOnDemand(DeferredStaticRecord& record)
{
    RegisterDeferredStaticFunction(nullptr, &DestroyDeferredStaticRecord<T>, kDeferredOrderNormal, &record);
    GetDeferredStaticRecordList().Append(&record, false);
    return 0;
}

// The record's object, null until created.
template <class T> T* GetDeferredStaticInstance(const DeferredStaticRecord& record)
{
    return static_cast<T*>(record.instance);
}
