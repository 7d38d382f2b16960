#include "Runtime/Rendering/Camera/CameraCulling.h"

#include <cmath>

#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/ShaderTags.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/IntermediateRenderer.h"
#include "Runtime/Rendering/Lighting/CameraRegistry.h"
#include "Runtime/Rendering/Renderers/RenderNodeSource.h"
#include "Runtime/Rendering/Shaders/Shader.h"

namespace
{
bool IsEnabledAndActive(Camera& camera)
{
    GameObject* go = camera.GetGameObject();
    return camera.GetEnabled() && go != nullptr && go->IsActiveInHierarchy();
}

// The node sources of the renderer set: static, dynamic and the set's
// intermediate renderers, then the camera's own; the terrain's are empty here.
void FillSources(RendererSet& set, const Camera& camera, CullingOutput& output)
{
    if (IntermediateRendererList* own = GetCameraIntermediateRenderers(camera))
        output.lists[kCullingListCameraIntermediate] = {own->nodes.Data(), own->bounds.Data(),
                                                        static_cast<int32_t>(own->nodes.Size())};
    output.lists[kCullingListStatic] = {set.GetNodes(), set.GetBounds(), set.GetStaticNodeCount()};
    output.lists[kCullingListDynamic] = {set.GetDynamicNodes(), set.GetDynamicBounds(), set.GetDynamicNodeCount()};
    IntermediateRendererList& intermediate = set.GetIntermediateRenderers();
    output.lists[kCullingListGlobalIntermediate] = {intermediate.nodes.Data(), intermediate.bounds.Data(),
                                                    static_cast<int32_t>(intermediate.nodes.Size())};
}

void SendWillRenderObject(const std::vector<int32_t>& ids)
{
    for (int32_t id : ids)
        if (Object* object = PPtr<Object>::FromInstanceID(id).Resolve())
            if (Component* component = dynamic_cast<Component*>(object))
                component->SendMessage(kOnWillRenderObject);
}
} // namespace

namespace CameraCulling
{
bool IsNodeVisible(const SceneCullSetup& scene, const SceneNode& node, const AABB& bounds)
{
    const CameraCullSetup& setup = scene.camera;
    if ((setup.cullingMask & (1u << (uint32_t(node.layer) & 31u))) == 0)
        return false;
    if ((node.flags & SceneNodeFlags::kRemovalPending) != 0 || node.source == nullptr)
        return false;
    if (!IntersectAABBPlanes(bounds, setup.planes, setup.planeCount))
        return false;
    const float distance = setup.layerFarCullDistances[node.layer & 31];
    if (setup.layerCullMode == 1)
    {
        // The layer's far plane: the far plane's normal at the layer's distance.
        const Plane far(setup.planes[5].normal, distance);
        return IntersectAABBPlanes(bounds, &far, 1);
    }
    if (setup.layerCullMode == 2 && distance > 0.0f)
    {
        const Vector3f& c = bounds.m_Center;
        const Vector3f& p = setup.position;
        const float dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
        const float r =
            distance + std::sqrt(bounds.m_Extent.x * bounds.m_Extent.x + bounds.m_Extent.y * bounds.m_Extent.y +
                                 bounds.m_Extent.z * bounds.m_Extent.z);
        return dx * dx + dy * dy + dz * dz <= r * r;
    }
    return true;
}

void Cull(Camera& camera, const CameraCullRequest& request, CullResults& results)
{
    if (camera.IsCulling())
    {
        ErrorStringObject("Recursive culling with the same camera is not possible.", &camera);
        return;
    }
    if (!camera.IsValid())
        return;
    if (GameObject* go = camera.GetGameObject())
        go->SendMessage(kOnPreCull);
    if (!IsEnabledAndActive(camera) && (request.flags & kCullForced) == 0)
        return;
    camera.SetCulling(true);

    RendererSet* set = GetRendererSet();
    SceneCullSetup& scene = results.scene;
    scene.occlusionData =
        (request.flags & kCullUsesOcclusion) != 0 && set != nullptr ? set->GetOcclusionData() : nullptr;
    scene.portalStates = set != nullptr ? set->GetPortalStateBuffer() : nullptr;
    camera.BuildCullSetup(scene.camera);
    scene.renderingPath = camera.GetRenderingPath();
    scene.shadowCasters = (request.flags & kCullCollectsShadowCasters) != 0;
    scene.stereo = (request.flags & kCullStereo) != 0;
    scene.casterBounds = false;
    scene.customCullingInput[0] = request.customCullingInput[0];
    scene.customCullingInput[1] = request.customCullingInput[1];
    // Static nodes are culled by the frustum like the dynamic ones: the
    // occlusion queries need the occlusion runtime's module.
    results.occlusionEnabled = false;

    UpdateRenderersForRendering();
    if (set != nullptr)
    {
        FillSources(*set, camera, results.output);
        set->SetCullingInProgress(true);
        for (int list = 0; list < kCullingListCount; ++list)
        {
            const CullingNodeList& source = results.output.lists[list];
            std::vector<int32_t>& visible = results.visible[list];
            visible.clear();
            for (int32_t i = 0; i < source.count; ++i)
                if (IsNodeVisible(scene, source.nodes[i], source.bounds[i]))
                {
                    visible.push_back(i);
                    if ((source.nodes[i].flags & SceneNodeFlags::kHasWillRenderObject) != 0)
                        results.willRenderObject.push_back(source.nodes[i].source->GetRendererInstanceID());
                }
            results.output.visible[list] = {visible.data(), static_cast<int32_t>(visible.size())};
        }
        set->SetCullingInProgress(false);
    }

    if (request.replacementShader != nullptr)
    {
        results.replacementShader = request.replacementShader;
        results.replacementTagID = request.replacementTagID;
    }
    else if (Shader* shader = camera.GetReplacementShader())
    {
        results.replacementShader = shader;
        const String& tag = camera.GetReplacementTag();
        results.replacementTagID = tag.Empty() ? -1 : GetShaderTagID(tag);
    }

    SendWillRenderObject(results.willRenderObject);
    UpdateRenderersForRendering();
    if (set != nullptr)
        set->NotifyVisible(results.output);
    results.valid = true;
    camera.SetCulling(false);
}

void CullForRegistry(Camera& camera, CullResults& results, uint32_t flags)
{
    CameraCullRequest request;
    request.camera = &camera;
    request.flags = flags | kCullCollectsShadowCasters | (camera.GetOcclusionCulling() ? kCullUsesOcclusion : 0u);
    Cull(camera, request, results);
}

void CullWithReplacement(Camera& camera, Shader* shader, const char* tag, CullResults& results)
{
    CameraCullRequest request;
    request.camera = &camera;
    request.replacementShader = shader;
    request.replacementTagID = tag != nullptr && tag[0] != '\0' ? GetShaderTagID(String(tag)) : -1;
    request.flags = kCullForced | kCullCollectsShadowCasters | (camera.GetOcclusionCulling() ? kCullUsesOcclusion : 0u);
    Cull(camera, request, results);
}
} // namespace CameraCulling
