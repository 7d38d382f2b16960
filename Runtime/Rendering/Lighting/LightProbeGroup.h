#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// A group of light probe positions. Registered as "LightProbeGroup", 220; its data and behaviour come with
// its subsystem.
// STAND-IN: LightProbeGroup: no probe positions; registered class only
class LightProbeGroup : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(LightProbeGroup, Behaviour)

    LightProbeGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
