#pragma once

#include <cstddef>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

class Material;
class Mesh;
class TypeRegistry;

// The renderer of its game object's MeshFilter mesh, with one material per
// sub-mesh. Registered as "MeshRenderer", 23.
// STAND-IN: MeshRenderer: no drawing and empty bounds; only the mesh reference
class MeshRenderer : public Renderer
{
    SORVI_DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)

    MeshRenderer(MemoryLabel label, ObjectCreationMode mode);

    // The mesh the MeshFilter of the same game object hands over.
    void SetSharedMesh(Mesh* mesh);
    Mesh* GetSharedMesh() const;

    static void RegisterClass(TypeRegistry& registry);

protected:
    // No bounds until its geometry comes.
    AABB ComputeLocalAABB() const override { return AABB(); }

private:
    PPtr<Mesh> m_Mesh;
};
