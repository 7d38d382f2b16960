/*
 * Gives a game object a mesh filter that shows a new mesh with the wanted bounds, and passes the
 * type registry the registration of MeshFilter that adding one by type relies on.
 */
#include "Runtime/Navigation/Tests/MeshFilterTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/Objects/AddComponent.h"

namespace
{
const TypeSystemTestRegistration s_Classes(
    [](TypeRegistry& registry) {
        RegisterMissingTestClasses(registry, {{"MeshFilter", &MeshFilter::RegisterClass}});
    });
} // namespace

Object* ShowMeshOfBounds(GameObject& gameObject, const AABB& bounds)
{
    Mesh* mesh = Object::Produce<Mesh>();
    mesh->SetBounds(bounds);
    String error;
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(gameObject, TypeOf<MeshFilter>(), nullptr, &error));
    EXPECT_NE(filter, nullptr) << error.CStr();
    // A failed add is already recorded above; the mesh is returned regardless, so the caller still
    // has it to destroy.
    if (filter != nullptr)
        filter->SetSharedMesh(mesh);
    return mesh;
}
