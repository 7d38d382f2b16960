#pragma once

#include "Runtime/Objects/Component.h"

class TypeRegistry;

// A volume that limits occlusion baking. Registered as "OcclusionArea", 192; its data and behaviour come with
// its subsystem.
// STAND-IN: OcclusionArea: no volume data; registered class only
class OcclusionArea : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(OcclusionArea, Component)

    OcclusionArea(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
