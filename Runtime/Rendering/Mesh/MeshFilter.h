#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Mesh;
class TypeRegistry;

// Gives its game object's renderer a mesh. Registered as "MeshFilter", 33; its data and behaviour come with
// its subsystem.
// STAND-IN: MeshFilter: no serialization; only the mesh reference handed to the MeshRenderer
class MeshFilter : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(MeshFilter, Component)

    MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);

    // Sets the mesh and hands it to the MeshRenderer of the same game object.
    void SetSharedMesh(Mesh* mesh);
    Mesh* GetSharedMesh() const;

private:
    PPtr<Mesh> m_Mesh;
};
