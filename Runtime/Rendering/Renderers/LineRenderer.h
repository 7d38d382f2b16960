#pragma once

#include "Runtime/Rendering/Renderers/Renderer.h"

class TypeRegistry;

// The renderer of a strip through a list of points. Registered as "LineRenderer", 120.
// STAND-IN: LineRenderer: no points, geometry or drawing; empty bounds
class LineRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(LineRenderer, Renderer)

    LineRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererLine) {}

protected:
    // No bounds until its geometry comes.
    AABB ComputeLocalAABB() const override { return AABB(); }

public:
    // The multiplier of the width curve; 1 for a new line.
    float GetWidthMultiplier() const { return m_WidthMultiplier; }
    void SetWidthMultiplier(float value) { m_WidthMultiplier = value; }

    static void RegisterClass(TypeRegistry& registry);

private:
    float m_WidthMultiplier = 1.0f;
};
