// What the terrain data reaches beyond its own databases, for the fuzz
// programs: no physics module (so no height field is built), and no
// renderers, mesh filters, materials or shaders exist here, so the tree and
// detail prototype builders never find one to call; these answer for the
// calls they would make.

#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Shell/Objects/DestroyAllObjects.h"

PxPhysics* GetPhysicsObject()
{
    return nullptr;
}

Mesh* MeshFilter::GetSharedMesh() const
{
    return nullptr;
}

const TransformInfo& Renderer::GetTransformInfo()
{
    static const TransformInfo s_None{};
    return s_None;
}

Shader* Shader::GetDependency(const char*)
{
    return nullptr;
}

// No engine shut-down runs here.
GlobalCallbackList<>& GetAfterDestroyAllObjectsCallbacks()
{
    static GlobalCallbackList<> s_Callbacks;
    return s_Callbacks;
}
