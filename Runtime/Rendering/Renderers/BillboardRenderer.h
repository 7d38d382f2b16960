#pragma once

#include "Runtime/Rendering/Renderers/Renderer.h"

class TypeRegistry;

// The renderer of a billboard asset. Registered as "BillboardRenderer", 227.
// STAND-IN: BillboardRenderer: no billboard geometry or drawing; empty bounds
class BillboardRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(BillboardRenderer, Renderer)

    BillboardRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererBillboard) {}

protected:
    // No bounds until its geometry comes.
    AABB ComputeLocalAABB() const override { return AABB(); }

public:
    static void RegisterClass(TypeRegistry& registry);
};
