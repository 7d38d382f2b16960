#pragma once

#include "Runtime/Objects/Behaviour.h"

class TypeRegistry;

// The base of the legacy screen-space GUI elements. Registered as "GUIElement", 133, abstract; its data
// and behaviour come with its subsystem.
// STAND-IN: GUIElement: no data, hit testing or drawing; registered class only
class GUIElement : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(GUIElement, Behaviour)

    GUIElement(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void RegisterClass(TypeRegistry& registry);
};
