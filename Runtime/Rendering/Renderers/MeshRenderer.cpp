#include "Runtime/Rendering/Renderers/MeshRenderer.h"

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/Material.h"

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode), m_Materials(label) {}

void MeshRenderer::SetSharedMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
}

Mesh* MeshRenderer::GetSharedMesh() const
{
    return m_Mesh.Resolve();
}

Material* MeshRenderer::GetMaterial(size_t index) const
{
    return index < m_Materials.Size() ? m_Materials[index].Resolve() : nullptr;
}

void MeshRenderer::SetMaterialAtIndex(Material* material, size_t index)
{
    while (m_Materials.Size() <= index)
        m_Materials.PushBack(PPtr<Material>());
    m_Materials[index] = PPtr<Material>(material);
}

void MeshRenderer::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<MeshRenderer>(registry, {23, "MeshRenderer"});
}

namespace
{
[[maybe_unused]] const int s_Provided =
    (ProvideCoreClassRegistration(kCoreClassMeshRenderer, &MeshRenderer::RegisterClass), 0);
} // namespace
