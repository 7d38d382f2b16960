#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// The camera component of the legacy screen-space GUI elements. Registered as "GUILayer", 92; its
// data and behaviour come with its subsystem.
// STAND-IN: GUILayer: no GUI element drawing or hit testing; registered class only
class GUILayer : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(GUILayer, Behaviour)

    GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
