#pragma once

#include "Runtime/Rendering/Renderers/Renderer.h"

class TypeRegistry;

// The renderer of a trail behind its moving game object. Registered as "TrailRenderer", 96.
// STAND-IN: TrailRenderer: no trail geometry or drawing; empty bounds
class TrailRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(TrailRenderer, Renderer)

    TrailRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererTrail) {}

protected:
    // No bounds until its geometry comes.
    AABB ComputeLocalAABB() const override { return AABB(); }

public:
    // The multiplier of the width curve; 1 for a new trail.
    float GetWidthMultiplier() const { return m_WidthMultiplier; }
    void SetWidthMultiplier(float value) { m_WidthMultiplier = value; }

    static void RegisterClass(TypeRegistry& registry);

private:
    float m_WidthMultiplier = 1.0f;
};
