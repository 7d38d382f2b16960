#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// A camera's lens-flare layer. Registered as "FlareLayer", 124; its data and behaviour come with
// its subsystem.
// STAND-IN: FlareLayer: no lens-flare drawing; registered class only
class FlareLayer : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)

    FlareLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
