#pragma once

#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// The wind parameters of a tree model. Registered as "SpeedTreeWindAsset", 228.
// STAND-IN: SpeedTreeWindAsset: no wind parameters or serialized data; registered class only
class SpeedTreeWindAsset : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(SpeedTreeWindAsset, NamedObject)

    SpeedTreeWindAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);
};
