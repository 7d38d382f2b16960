#pragma once

#include <new>

#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Objects/BaseObject.h"

// Makes a registered object in the given label: constructed, given its
// instance id, reset, then awoken with the mode (each in this order).
template <class T> T* NewRegisteredObject(int32_t mode, MemoryLabel label)
{
    T* object = NewLabelledReported<T>(label, label, kCreateObjectDefault);
    Object::RegisterNewInstance(object);
    object->Reset();
    object->OnCreatedOrLoaded(mode);
    return object;
}
