#pragma once

#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Objects/BaseObject.h"

// Makes a registered object in the given label: constructed, given its
// instance id, reset, then awoken with the mode (each in this order).
template <class T> T* NewRegisteredObject(int32_t mode, MemoryLabel label)
{
    constexpr size_t alignment = alignof(T) < 16 ? 16 : alignof(T);
    void* memory = LabelAlloc(sizeof(T), alignment, label, 0, "", 18);
    T* object = new (memory) T(label, kCreateObjectDefault);
    Object::RegisterNewInstance(object);
    object->Reset();
    object->OnCreatedOrLoaded(mode);
    return object;
}
