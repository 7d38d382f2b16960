#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// Synchronises its game object over the legacy network. Registered as "NetworkView", 148; its data and behaviour come
// with its subsystem.
class NetworkView : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(NetworkView, Behaviour)

    NetworkView(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
