#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// The legacy network's component of a game object. Registered as "NetworkView", 148; its data and behaviour come
// with its subsystem.
// STAND-IN: NetworkView: no state synchronisation or remote calls; registered class only
class NetworkView : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(NetworkView, Behaviour)

    NetworkView(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
