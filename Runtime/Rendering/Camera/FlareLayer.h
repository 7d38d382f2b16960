#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// Makes a camera draw lens flares. Registered as "FlareLayer", 124; its data and behaviour come with
// its subsystem.
class FlareLayer : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)

    FlareLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
