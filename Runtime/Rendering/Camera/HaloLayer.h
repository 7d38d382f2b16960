#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// Makes a camera draw halos. Registered as "HaloLayer", 125; its data and behaviour come with
// its subsystem.
class HaloLayer : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(HaloLayer, Behaviour)

    HaloLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
