#pragma once

#include "Runtime/Rendering/Camera/GUIElement.h"

class TypeRegistry;

// A legacy screen-space GUI texture. Registered as "GUITexture", 131; its data
// and behaviour come with its subsystem.
// STAND-IN: GUITexture: no texture, pixel inset or drawing; registered class only
class GUITexture : public GUIElement
{
    SORVI_DECLARE_OBJECT_CLASS(GUITexture, GUIElement)

    GUITexture(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);
};
