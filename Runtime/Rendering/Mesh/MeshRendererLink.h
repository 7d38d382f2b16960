#pragma once

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Objects/PPtr.h"

class GameObject;
class Mesh;

// How a mesh filter hands its mesh to the mesh renderer of its game object
// (the renderers stand above the meshes and install this). Each call does
// nothing when the game object has no mesh renderer.
class MeshRendererLinkInterface
{
public:
    // The renderer takes the reference unless it already holds it, and
    // updates its cached mesh.
    virtual void AssignMeshReference(GameObject& gameObject, const PPtr<Mesh>& mesh) = 0;
    // The renderer lets go of the mesh it references, if any.
    virtual void ClearMeshReference(GameObject& gameObject) = 0;
    // The renderer shows the mesh (MeshRenderer::SetMesh).
    virtual void SetMesh(GameObject& gameObject, Mesh* mesh) = 0;

protected:
    ~MeshRendererLinkInterface() = default;
};

// Without renderers a mesh filter keeps its mesh to itself.
class NullMeshRendererLinkInterface final : public MeshRendererLinkInterface
{
public:
    void AssignMeshReference(GameObject&, const PPtr<Mesh>&) override {}
    void ClearMeshReference(GameObject&) override {}
    void SetMesh(GameObject&, Mesh*) override {}
};

Seam<MeshRendererLinkInterface>& MeshRendererLinkSeam();
