// The services the rendering code fills in for the player shell beneath it.
#include "Runtime/Rendering/ShellServices.h"

#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/DefaultPrimitiveMaterial.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Rendering/RenderingInstalls.h"

namespace
{
class RenderingPrimitives final : public PrimitiveRenderingInterface
{
public:
    void SetUpPrimitiveRendering(GameObject& primitive, const char* meshResourceName) override;
};

void RenderingPrimitives::SetUpPrimitiveRendering(GameObject& primitive, const char* meshResourceName)
{
    // The mesh is looked up by name and type among the built-in resources on every call; a
    // primitive without a MeshFilter skips the lookup.
    if (MeshFilter* filter = primitive.FindComponent<MeshFilter>())
        filter->SetSharedMesh(
            ObjectCast<Mesh>(GetBuiltinResourceManager().GetResource(TypeOf<Mesh>(), meshResourceName)));
    // The search asks for the base Renderer and then narrows the result, so a primitive drawn by
    // another kind of renderer keeps its materials.
    if (MeshRenderer* renderer = ObjectCast<MeshRenderer>(primitive.FindComponent<Renderer>()))
    {
        // Slot 0 has to exist before it is written below. An empty list grows to 1, while a
        // renderer with 3 slots keeps all 3.
        renderer->SetMaterialCount(std::max(renderer->GetMaterialCount(), 1));
        Material* material = GetDefaultPrimitiveMaterial();
        // The slot takes an instance ID rather than a pointer, so a missing default material is
        // written as 0 instead of being dereferenced.
        renderer->SetMaterialAtIndex(material != nullptr ? material->GetInstanceID() : 0, 0);
    }
}

class Texture2DSettingsTextures final : public SettingsTextureResolverInterface
{
public:
    Texture* ResolveSettingsTexture(int32_t instanceID) override
    {
        return ObjectCast<Texture2D>(ResolvePPtr(instanceID));
    }
};

// The seams are handed the addresses of these two objects, so they need static storage.
RenderingPrimitives s_Primitives;
Texture2DSettingsTextures s_SettingsTextures;
} // namespace

void InstallRenderingShellServices()
{
    PrimitiveRenderingSeam().Install(&s_Primitives);
    SettingsTextureResolverSeam().Install(&s_SettingsTextures);
}
