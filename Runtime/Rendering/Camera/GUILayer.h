#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// Makes a camera draw the legacy screen-space GUI elements. Registered as "GUILayer", 92; its data
// and behaviour come with its subsystem.
class GUILayer : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(GUILayer, Behaviour)

    GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
