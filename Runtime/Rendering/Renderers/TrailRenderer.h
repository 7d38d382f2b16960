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
    static void RegisterClass(TypeRegistry& registry);
};
