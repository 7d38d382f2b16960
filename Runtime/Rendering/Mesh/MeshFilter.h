#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Mesh;
class Object;
class TypeRegistry;

// Gives its game object's MeshRenderer a mesh. Registered as "MeshFilter", 33.
class MeshFilter : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(MeshFilter, Component)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);

    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void OnGameObjectWillBeDestroyed() override;

    // Sets the mesh and hands it to the MeshRenderer of the same game object.
    void SetSharedMesh(Mesh* mesh);
    Mesh* GetSharedMesh() const;
    // The filter's own copy of its mesh (made on first use).
    Mesh* GetInstantiatedMesh();
    // Hands m_Mesh to the renderer when it differs, then tells the game object.
    void AssignMeshToRenderer();

private:
    static void InitializeClass();

    PPtr<Mesh> m_Mesh;
};

// The owner's private copy of a mesh: the mesh itself when the owner already
// owns it; a copy named "<name> Instance" when it has vertex bytes; otherwise
// the mesh (or a new empty one) claimed and named after the owner.
Mesh* InstantiateMeshForOwner(Mesh* mesh, Object* owner);
