#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// A camera's halo layer. Registered as "HaloLayer", 125. It has no data of
// its own: every camera draws halos whether or not it carries one.
class HaloLayer : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(HaloLayer, Behaviour)

    HaloLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
