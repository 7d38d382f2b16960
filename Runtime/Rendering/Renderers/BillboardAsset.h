#pragma once

#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// The image and geometry of a billboard. Registered as "BillboardAsset", 226.
// STAND-IN: BillboardAsset: no image or geometry data; registered class only
class BillboardAsset : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(BillboardAsset, NamedObject)

    BillboardAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    static void RegisterClass(TypeRegistry& registry);
};
