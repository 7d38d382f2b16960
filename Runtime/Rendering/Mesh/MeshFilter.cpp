#include "Runtime/Rendering/Mesh/MeshFilter.h"

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"

void MeshFilter::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<MeshFilter>(registry, {33, "MeshFilter"});
}

void MeshFilter::SetSharedMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    GameObject* gameObject = GetGameObject();
    if (MeshRenderer* renderer = gameObject != nullptr ? gameObject->FindComponent<MeshRenderer>() : nullptr)
        renderer->SetSharedMesh(mesh);
}

Mesh* MeshFilter::GetSharedMesh() const
{
    return m_Mesh.Resolve();
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassMeshFilter, &MeshFilter::RegisterClass), 0);
} // namespace
