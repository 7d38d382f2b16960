#include "Runtime/Rendering/Renderers/MeshRenderer.h"

#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/Material.h"

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode, kRendererMesh) {}

void MeshRenderer::SetSharedMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
}

Mesh* MeshRenderer::GetSharedMesh() const
{
    return m_Mesh.Resolve();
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
