#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"

class GUIElement;
class TypeRegistry;
struct ShaderGlobalState;

// The camera component that draws the legacy screen-space GUI elements and
// answers which one lies under a screen point. Registered as "GUILayer", 92.
class GUILayer : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(GUILayer, Behaviour)

public:
    GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Draws the elements on the mask's layers, by local z ascending, into the
    // camera rectangle.
    static void Render(const Rectf& cameraRect, uint32_t cullingMask, ShaderGlobalState& context);
    // The topmost element under the screen point (pixels) as this layer's
    // camera draws it; null for none. Layer 2 never takes hits.
    GUIElement* HitTest(const Vector2f& screenPoint);

    static void RegisterClass(TypeRegistry& registry);
};
