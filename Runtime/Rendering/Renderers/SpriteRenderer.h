#pragma once

#include "Runtime/Rendering/Renderers/Renderer.h"

class TypeRegistry;

// The renderer of a sprite. Registered as "SpriteRenderer", 212.
// STAND-IN: SpriteRenderer: no sprite geometry or drawing; empty bounds
class SpriteRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)

    SpriteRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererSprite) {}

protected:
    // No bounds until its geometry comes.
    AABB ComputeLocalAABB() const override { return AABB(); }

public:
    static void RegisterClass(TypeRegistry& registry);
};
