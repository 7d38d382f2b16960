#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// A volume of interpolated light probes. Registered as "LightProbeProxyVolume", 259; its data and behaviour come with
// its subsystem.
// STAND-IN: LightProbeProxyVolume: no volume data or interpolation; registered class only
class LightProbeProxyVolume : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(LightProbeProxyVolume, Behaviour)

    LightProbeProxyVolume(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
