#pragma once

#include "Runtime/Rendering/Renderers/Renderer.h"

class TypeRegistry;

// The renderer of a mesh deformed by bones and blend shapes. Registered as "SkinnedMeshRenderer", 137.
// STAND-IN: SkinnedMeshRenderer: no bones, blend shapes, skinning or drawing; empty bounds
class SkinnedMeshRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)

    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererSkinnedMesh) {}

protected:
    // No bounds until its geometry comes.
    AABB ComputeLocalAABB() const override { return AABB(); }

public:
    static void RegisterClass(TypeRegistry& registry);
};
