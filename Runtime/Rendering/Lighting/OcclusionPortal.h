#pragma once

#include "Runtime/Objects/Component.h"

class TypeRegistry;

// A portal that opens or closes occlusion. Registered as "OcclusionPortal", 41; its data and behaviour come with
// its subsystem.
// STAND-IN: OcclusionPortal: no portal state or culling effect; registered class only
class OcclusionPortal : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(OcclusionPortal, Component)

    OcclusionPortal(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
