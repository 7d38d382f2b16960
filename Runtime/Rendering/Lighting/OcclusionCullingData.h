#pragma once

#include "Runtime/Objects/NamedObject.h"

class TypeRegistry;

// Baked occlusion data. Registered as "OcclusionCullingData", 363; its data and behaviour come with
// its subsystem.
// STAND-IN: OcclusionCullingData: no baked occlusion data; registered class only
class OcclusionCullingData : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(OcclusionCullingData, NamedObject)

    OcclusionCullingData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
