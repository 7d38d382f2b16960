/*
 * Turns a camera and a request into lists of visible node indices, one per node source, plus the
 * lights and shadow casters that go with them. Cull runs the steps and the two wrappers only build
 * its request; everything passes through one CullResults that the caller hands in empty. The order
 * matters: terrains come before the LOD states, LOD states before the node tests, occlusion
 * queries before culling groups and static nodes, and visible lists before the shadow queries that
 * use them as receivers. The output lists are raw pointers into the results' vectors and the
 * renderer set, so neither may change while they are read.
 */
#include "Runtime/Rendering/Camera/CameraCulling.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <iterator>

#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Scripting/ScriptingBackend.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Rendering/Shaders/ShaderTags.h"
#include "Runtime/Foundation/ModuleSlots/TerrainInterface.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/CameraLoops.h"
#include "Runtime/Rendering/Lighting/RendererFrameUpdate.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/Image/RenderHelpers.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Lighting/CullingGroup.h"
#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingJobs.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Rendering/Renderers/LODGroupManager.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Renderers/RendererStartupObjects.h"
#include "Runtime/Rendering/Scene/RenderNodeSource.h"
#include "Runtime/Rendering/Shaders/Shader.h"

namespace
{
// The static nodes (a static node's index is its index in the baked data)
// that the camera query listed as seen; the others are hidden behind the
// data's occluders whatever their boxes show. Without a list (no query ran)
// every node stays.
void KeepStaticNodesTheQueryListed(const OcclusionCullResult& occlusion, std::vector<int32_t>& visible)
{
    if (occlusion.visibleStatic == nullptr)
        return;
    // The largest visible index bounds the lookup table. With visible {2, 5, 7} and a query list
    // of {5, 9}, the table gets 8 slots, 9 is ignored and only 5 stays. An empty visible list
    // leaves -1 here and a table of size 0.
    int32_t largest = -1;
    for (int32_t i : visible)
        largest = std::max(largest, i);
    std::vector<bool> listed(static_cast<size_t>(largest + 1), false);
    for (int32_t k = 0; k < occlusion.count; ++k)
    {
        const int32_t index = occlusion.visibleStatic[k];
        if (index >= 0 && index <= largest)
            listed[static_cast<size_t>(index)] = true;
    }
    // Compacts in place: kept cannot run ahead of the element being read, so no unread index is
    // overwritten and the order is preserved.
    size_t kept = 0;
    for (int32_t i : visible)
        if (listed[static_cast<size_t>(i)])
            visible[kept++] = i;
    visible.resize(kept);
}

// The node sources of the renderer set: static, dynamic and the set's
// intermediate renderers, the camera's own, then the terrains' trees.
void FillSources(RendererSet& set, Camera& camera, CullResults& results)
{
    CullingOutput& output = results.output;
    results.terrainNodes.clear();
    results.terrainBounds.clear();
    if (TerrainInterface* terrains = GetTerrainInterface())
        terrains->CollectTreeCullingInput(camera, results.terrainNodes, results.terrainBounds);
    // Nodes and boxes are read by the same index, so both vectors must have the same length. The
    // resize can reallocate, which is why it comes before the pointers are taken below.
    results.terrainBounds.resize(results.terrainNodes.size());
    output.lists[kCullingListTerrain] = {results.terrainNodes.data(), results.terrainBounds.data(),
                                         static_cast<int32_t>(results.terrainNodes.size())};
    // A camera without a list of its own leaves this entry as it was, one reason the results must
    // arrive empty.
    if (IntermediateRendererList* own = GetCameraIntermediateRenderers(camera))
        output.lists[kCullingListCameraIntermediate] = {own->nodes.Data(), own->bounds.Data(),
                                                        static_cast<int32_t>(own->nodes.Size())};
    output.lists[kCullingListStatic] = {set.GetNodes(), set.GetBounds(), set.GetStaticNodeCount()};
    output.lists[kCullingListDynamic] = {set.GetDynamicNodes(), set.GetDynamicBounds(), set.GetDynamicNodeCount()};
    IntermediateRendererList& intermediate = set.GetIntermediateRenderers();
    output.lists[kCullingListGlobalIntermediate] = {intermediate.nodes.Data(), intermediate.bounds.Data(),
                                                    static_cast<int32_t>(intermediate.nodes.Size())};
}

// After "OnPreCull": the script-side camera class's static FireOnPreCull with
// the camera, when scripts run.
void FireOnPreCull(Camera& camera)
{
    // Without a Mono manager, or without the method bound, there is no script to tell and the cull
    // simply goes on.
    if (GetMonoManager() == nullptr)
        return;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (common.Camera_FireOnPreCull.IsNull())
        return;
    ManagedCall call(common.Camera_FireOnPreCull);
    call.AddObject(GetScriptingWrapper(&camera));
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

// A steady clock does not jump when the system time is changed, and its value is meaningful only
// as a difference. It stays a double because a float near 1,000,000 seconds moves in steps of
// 0.0625, far too coarse for a limit of one millisecond.
double LODClockSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Each LOD manager's levels for this camera (recomputed at most once a
// millisecond), copied into the results so they hold still while the cull's
// lists are read; each manager then forgets cameras gone quiet.
void QueryLODStates(const Camera& camera, const CameraCullSetup& setup, CullResults& results)
{
    // All tables are emptied first, so a slot whose manager is null or absent shows an empty table
    // instead of the levels of an earlier cull.
    for (int i = 0; i < kLODStateTableCount; ++i)
    {
        results.lodMasks[i].clear();
        results.lodFades[i].clear();
        results.output.lodTables[i] = LODStateTable();
    }
    CameraLODParameters parameters;
    parameters.position = setup.position;
    parameters.fieldOfView = camera.GetFov();
    parameters.orthographic = camera.GetOrthographic();
    parameters.orthographicSize = camera.GetOrthographicSize();
    const TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const double now = LODClockSeconds();
    const std::vector<LODGroupManager*> managers = GetCameraLODManagers();
    // The position in the manager list is the table's slot. A null manager is skipped but keeps
    // its slot, so the ones after it do not shift.
    for (size_t i = 0; i < managers.size(); ++i)
    {
        LODGroupManager* manager = managers[i];
        if (manager == nullptr)
            continue;
        // The state is a reference to what the manager holds, so masks and fades are copied before
        // the garbage collection below can drop entries.
        const CameraLODState& state = manager->GetCameraLODState(&camera, parameters, deltaTime, now);
        results.lodMasks[i] = state.masks;
        results.lodFades[i] = state.fades;
        manager->GarbageCollectCameraLODState(now);
        results.output.lodTables[i] = {results.lodMasks[i].data(), results.lodFades[i].data(),
                                       static_cast<int32_t>(results.lodMasks[i].size())};
    }
}

// Works from instance IDs because a script that receives the message may destroy a renderer later
// in the list; an ID that no longer resolves is skipped.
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
// The tests run in order and the first failure rejects the node: layer mask, removal, LOD level,
// frustum, then the layer's own distance. The distance test comes after the full frustum, so it
// can shorten a layer's range but not extend it.
bool IsNodeVisible(const SceneCullSetup& scene, const SceneNode& node, const AABB& bounds)
{
    const CameraCullSetup& setup = scene.camera;
    // Masking with 31 keeps the shift below the width of the mask, where it would be undefined,
    // and the same masking indexes the per-layer distances below. Layer 5 tests bit 0x20.
    if ((setup.cullingMask & (1u << (uint32_t(node.layer) & 31u))) == 0)
        return false;
    // Cull calls through the source of visible nodes to collect renderer IDs, so a node without
    // one must not pass.
    if ((node.flags & SceneNodeFlags::kRemovalPending) != 0 || node.source == nullptr)
        return false;
    if (!IsLODLevelVisible(scene.lodTables, node))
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
    // Mode 2 measures a sphere around the camera, widened by the box's half diagonal so that a box
    // reaching into it is kept. With a distance of 100 and extents (3, 4, 0), r is 105 and the
    // squared centre distance is compared with 11025, which saves a root. A distance of zero or
    // less means no limit beyond the frustum.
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

namespace
{
// Copies the camera's values into a plain record for the shadow setup. The stereo flag and the
// replacement shader and tag are not set here; SetupShadowCulling adds them from the results.
void FillShadowCullCamera(const Camera& camera, ShadowCullCamera& out)
{
    out.cameraToWorld = camera.GetCameraToWorldMatrix();
    out.worldToCamera = camera.GetWorldToCameraMatrix();
    out.worldToClip = camera.GetWorldToClipMatrix();
    for (int eye = 0; eye < 2; ++eye)
        out.eyeViewProjections[eye] = camera.GetStereoWorldToClipMatrix(eye);
    out.lodViewProjection = camera.GetWorldToClipMatrix();
    out.cullingMask = camera.GetCullingMask();
    const Rectf rect = camera.GetPixelRect();
    out.pixelWidth = rect.width;
    out.pixelHeight = rect.height;
    out.orthographic = camera.GetOrthographic();
    out.orthographicSize = camera.GetOrthographicSize();
    out.nearClip = camera.GetNear();
    out.farClip = camera.GetFar();
    out.projectionNear = camera.GetNear();
    out.projectionFar = camera.GetFar();
    out.fieldOfView = camera.GetFov();
    out.aspect = camera.GetAspect();
    for (int i = 0; i < 32; ++i)
        out.layerCullDistances[i] = camera.GetLayerCullDistances()[i];
    out.sphericalLayerCulling = camera.GetLayerCullSpherical();
}

// With occlusion in use, each shadow-casting light gets a query workspace and
// the runtime's shadow query from the boxes of the camera's visible receivers.
void QueryShadowCasterOcclusion(CullResults& results)
{
    // Leaving early keeps shadowQueryWorkspaces empty. CullOccludedShadowCasters sees that its
    // size differs from the record count and leaves the casters alone.
    OcclusionCullingBackend* occlusion = GetOcclusionCullingInterface();
    if (occlusion == nullptr || !results.occlusionEnabled || results.occlusion.visibility == nullptr ||
        results.shadowCasterRecords.empty())
        return;
    std::vector<std::array<std::array<float, 3>, 2>> receivers;
    // Receivers come from every list, so the visible lists must be final before the lights are
    // culled.
    for (int list = 0; list < kCullingListCount; ++list)
    {
        const CullingNodeList& source = results.output.lists[list];
        for (int32_t i : results.visible[list])
        {
            const AABB& box = source.bounds[i];
            const Vector3f min = box.GetMin(), max = box.GetMax();
            receivers.push_back({{{min.x, min.y, min.z}, {max.x, max.y, max.z}}});
        }
    }
    // The backend takes rows of float[2][3], minimum corner first. The cast below depends on the
    // array elements having exactly that size, without padding.
    static_assert(sizeof(receivers[0]) == sizeof(float[2][3]));
    const auto* boxes = reinterpret_cast<const float(*)[2][3]>(receivers.data());
    for (const ShadowCasterCullRecord& record : results.shadowCasterRecords)
    {
        void* workspace = occlusion->CreateQueryWorkspace();
        const ActiveLight& light = results.activeLights[static_cast<size_t>(record.activeLightIndex)];
        // Only a directional light's query answers (0); the others keep every
        // caster, and their workspace goes at once.
        const bool directional = light.lightData != nullptr && light.lightData->m_Type == kLightDirectional;
        // A non-zero answer means there is no usable query, so the workspace is given back and
        // null stands for "keep all casters of this light".
        if (workspace != nullptr && (!directional || occlusion->QueryShadowCasterVisibility(
                                                         workspace, results.occlusion.visibility, results.scene, &light,
                                                         boxes, static_cast<int>(receivers.size())) != 0))
        {
            occlusion->DestroyQueryWorkspace(workspace);
            workspace = nullptr;
        }
        // Null is pushed as well, so workspace r belongs to caster record r. The results hold the
        // workspaces from here on, and Cull destroys those that are not null.
        results.shadowQueryWorkspaces.push_back(workspace);
    }
}

// The casters of each light whose shadow query answered that reach no visible
// receiver leave the light's caster list: the static ones by the runtime's
// static object query, those of every other list box by box against the
// light's shadow buffer.
void CullOccludedShadowCasters(CullResults& results)
{
    OcclusionCullingBackend* occlusion = GetOcclusionCullingInterface();
    if (occlusion == nullptr || results.scene.occlusionData == nullptr ||
        results.shadowQueryWorkspaces.size() != results.shadowCasterRecords.size())
        return;
    const int32_t staticCount = std::max(0, occlusion->GetStaticObjectCount(results.scene.occlusionData));
    std::vector<int32_t> kept;
    std::vector<uint8_t> casts;
    for (size_t r = 0; r < results.shadowCasterRecords.size(); ++r)
    {
        if (results.shadowQueryWorkspaces[r] == nullptr)
            continue;
        OcclusionShadowCasterJob job;
        job.scene = &results.scene;
        job.objectVisibility = static_cast<const OcclusionObjectVisibility*>(results.shadowQueryWorkspaces[r]);
        for (int list = 0; list < kCullingListCount; ++list)
        {
            std::vector<int32_t>& casters = results.shadowCasterRecords[r].visibleCasters[list];
            // Static nodes are the data's static objects in order.
            const int32_t count = list == kCullingListStatic ? staticCount : results.output.lists[list].count;
            // Skips a list with nothing to remove or nothing to test against. Static nodes need no
            // boxes here, since the backend tests them as its own objects.
            if (casters.empty() || count <= 0 ||
                (list != kCullingListStatic && results.output.lists[list].bounds == nullptr))
                continue;
            // The job writes the indices that pass into this buffer, which has one slot per
            // candidate so that all of them could pass.
            kept.assign(static_cast<size_t>(count), 0);
            job.listIndex = list;
            job.bounds = results.output.lists[list].bounds;
            job.indices = kept.data();
            const int32_t passed = occlusion->CullShadowCasterRange(job, {0, count, 1}, 0);
            casts.assign(static_cast<size_t>(count), 0);
            // The returned count and each index are checked against the list's size before they
            // are used to address casts.
            for (int32_t k = 0; k < std::min(passed, count); ++k)
                if (kept[static_cast<size_t>(k)] >= 0 && kept[static_cast<size_t>(k)] < count)
                    casts[static_cast<size_t>(kept[static_cast<size_t>(k)])] = 1;
            // Only casters that were tested and did not pass are removed. With casters {1, 4, 6},
            // a count of 5 and 4 as the one index that passed, 1 goes, 4 stays, and 6 stays
            // because it lies outside the tested range.
            std::erase_if(casters,
                          [&](int32_t i) { return i >= 0 && i < count && casts[static_cast<size_t>(i)] == 0; });
        }
    }
}

// The shadow culling data: shadow distance min(quality, far clip), the fade
// sphere with the quality level's stable-fit projection.
void SetupShadowCulling(const Camera& camera, const CameraCullRequest& request, CullResults& results)
{
    ShadowCullCamera view;
    FillShadowCullCamera(camera, view);
    view.stereo = results.scene.stereo;
    view.replacementShader = results.replacementShader;
    view.replacementTag = results.replacementTagID;
    const QualitySettings* quality = GetQualitySettings();
    // A quality distance of 150 with a far clip of 100 gives 100; without quality settings the far
    // clip alone decides.
    float shadowDistance =
        std::min(quality != nullptr ? quality->GetShadowDistance() : camera.GetFar(), camera.GetFar());
    bool fadeSphere = quality != nullptr && quality->GetCurrent().shadowProjection == 1;
    if (request.scriptSetup != nullptr)
    {
        // A scripted cull names its distance and always fits the fade sphere.
        shadowDistance = request.scriptShadowDistance;
        fadeSphere = true;
    }
    SetupShadowCullData(view, &results, shadowDistance, fadeSphere, results.shadowCullData);
    results.shadowCullData.lodTables = results.output.lodTables;
    // CullLights returns with empty lists unless this is set, so the setup has to run before it.
    results.hasShadowCullData = true;
}
} // namespace

// Finds the visible lights, gives each one that can cast shadows a record, then fills and trims
// the caster lists. Lights and records are linked by index in both directions, which stays valid
// when the record vector grows.
void CullLights(CullResults& results)
{
    results.activeLights.Clear();
    results.shadowCasterRecords.clear();
    if (!results.hasShadowCullData)
        return;
    const CameraCullSetup& setup = results.scene.camera;
    LightCullingPlanes planes;
    planes.planes = setup.planes;
    // The plane count comes from a setup that a script may have supplied, so it is held to the
    // size of the array.
    planes.count = std::clamp(setup.planeCount, 0, static_cast<int>(std::size(setup.planes)));
    ::CullLights(results.shadowCullData, planes, results.activeLights);

    const QualitySettings* quality = GetQualitySettings();
    const bool shadowsOn = quality != nullptr && quality->GetCurrent().shadows != 0;
    for (size_t i = 0; i < results.activeLights.Size(); ++i)
    {
        ActiveLight& light = results.activeLights[i];
        // -1 marks a light without a caster record. If lights 0 and 2 of three cast shadows, their
        // entries are 0, -1 and 1, and the two records point back to lights 0 and 2.
        light.shadowEntry = -1;
        if (!shadowsOn || !light.shadowsPossible || light.lightData == nullptr ||
            light.lightData->m_Shadows.m_Type == 0)
            continue;
        light.shadowEntry = static_cast<int32_t>(results.shadowCasterRecords.size());
        results.shadowCasterRecords.emplace_back();
        results.shadowCasterRecords.back().activeLightIndex = static_cast<int32_t>(i);
        results.shadowCasterRecords.back().wantCasterBounds = results.scene.casterBounds;
    }
    QueryShadowCasterOcclusion(results);
    if (results.shadowCasterRecords.empty())
        return;
    // Takes a raw pointer to the records, so all of them must have been added by now. The
    // occlusion step after it trims the caster lists that this call fills.
    ScheduleShadowCasterCulling(results.shadowCullData, results.activeLights, results.output.lists,
                                results.shadowCasterRecords.data(),
                                static_cast<int>(results.shadowCasterRecords.size()));
    CullOccludedShadowCasters(results);
    // The callbacks run last, so they see the caster lists after occlusion has trimmed them.
    const auto& culled = GetGlobalCallbacks().shadowCastersCulled;
    for (const ShadowCasterCullRecord& record : results.shadowCasterRecords)
        culled.Invoke(results.shadowCullData, record, results.output.lists);
}

// Runs one complete cull. The valid flag is set only near the end, so a cull that returns early
// leaves it as the caller passed it in.
void Cull(Camera& camera, const CameraCullRequest& request, CullResults& results)
{
    const bool scripted = request.scriptSetup != nullptr;
    if (!scripted)
    {
        // Checked before any message goes out: a script answering OnPreCull could otherwise cull
        // this same camera again without end.
        if (camera.IsCulling())
        {
            ErrorStringObject("Recursive culling with the same camera is not possible.", &camera);
            return;
        }
        if (!camera.IsValid())
            return;
        if (GameObject* go = camera.GetGameObject())
            go->SendMessage(kOnPreCull);
        FireOnPreCull(camera);
        // Tested after the messages because a script may have disabled the camera in them. The
        // forced flag lets a disabled camera through, which explicit renders rely on.
        if (!camera.IsEnabledAndActive() && (request.flags & kCullForced) == 0)
            return;
    }
    const bool wasCulling = camera.IsCulling();
    camera.SetCulling(true);

    RendererSet* set = GetRendererSet();
    SceneCullSetup& scene = results.scene;
    // Null here switches occlusion off for the whole cull: no backend is fetched, no buffer is
    // made and no shadow query runs.
    scene.occlusionData =
        (request.flags & kCullUsesOcclusion) != 0 && set != nullptr ? set->GetOcclusionData() : nullptr;
    scene.portalStates = set != nullptr ? set->GetPortalStateBuffer() : nullptr;
    if (scripted)
        scene.camera = *request.scriptSetup;
    else
        camera.BuildCullSetup(scene.camera);
    scene.renderingPath = scripted ? 1 : camera.GetRenderingPath();
    scene.shadowCasters = (request.flags & kCullCollectsShadowCasters) != 0;
    scene.stereo = (request.flags & kCullStereo) != 0;
    scene.casterBounds = scripted;
    if (scripted)
        scene.shadowMask = true;
    scene.customCullingInput[0] = request.customCullingInput[0];
    scene.customCullingInput[1] = request.customCullingInput[1];
    // Terrains hand the camera their patches before its renderers are listed,
    // and make their tree drawers (whose LOD managers the states include).
    if (TerrainInterface* terrains = GetTerrainInterface())
        terrains->CullAndDrawTerrains(camera, scene.camera.cullingMask);
    QueryLODStates(camera, scene.camera, results);
    scene.lodTables = results.output.lodTables;
    // Occlusion: the camera query runs as jobs over the bound data; a failed
    // query (or no backend) leaves the static nodes to the frustum alone.
    results.occlusionEnabled = false;
    results.occlusion = OcclusionCullResult();
    OcclusionCullingBackend* occlusion = scene.occlusionData != nullptr ? GetOcclusionCullingInterface() : nullptr;
    TempJobIntArray occlusionIndices;
    OcclusionVisibilityBuffer* visibility = nullptr;
    if (occlusion != nullptr)
    {
        // The index array has room for all static objects, since the query may list every one of
        // them. If the allocation or the buffer fails, visibility stays null and the cull goes on
        // without occlusion.
        const int staticCount = std::max(0, occlusion->GetStaticObjectCount(scene.occlusionData));
        if (AllocTempJobIntArray(occlusionIndices, static_cast<size_t>(staticCount)))
            visibility =
                occlusion->CreateVisibilityBuffer(scene.occlusionData, occlusionIndices.data, kMemTempJobAlloc);
        if (visibility != nullptr)
        {
            results.occlusion.enabled = true;
            results.occlusion.visibility = visibility;
            results.occlusion.visibleStatic = occlusionIndices.data;
            results.occlusion.capacity = staticCount;
            if (!scripted)
                ScheduleOcclusionCullingJobs(results.occlusionFence, *occlusion, scene, results.occlusion);
        }
    }
    // The renderer set is culled after the occlusion queries.
    WaitForJobGroup(results.occlusionFence);
    // Read only after the wait, because the jobs were handed results.occlusion to work on.
    results.occlusionEnabled = results.occlusion.enabled;
    // Culling groups are evaluated after the occlusion queries, with them when the camera uses them.
    CullingGroupVisibilityTest groupTest;
    groupTest.planes = scene.camera.planes;
    groupTest.planeCount = std::clamp(scene.camera.planeCount, 0, static_cast<int>(std::size(scene.camera.planes)));
    if (results.occlusionEnabled && occlusion != nullptr && visibility != nullptr)
    {
        groupTest.occlusion = occlusion;
        groupTest.visibility = occlusion->GetObjectVisibility(visibility);
    }
    EvaluateCullingGroups(groupTest, camera.GetInstanceID());

    // Renderers are brought up to date before FillSources picks up their nodes and boxes, so the
    // tests below do not use stale bounds.
    UpdateRenderersForRendering();
    if (set != nullptr)
    {
        FillSources(*set, camera, results);
        set->SetCullingInProgress(true);
        for (int list = 0; list < kCullingListCount; ++list)
        {
            const CullingNodeList& source = results.output.lists[list];
            std::vector<int32_t>& visible = results.visible[list];
            visible.clear();
            for (int32_t i = 0; i < source.count; ++i)
                if (IsNodeVisible(scene, source.nodes[i], source.bounds[i]))
                    visible.push_back(i);
            // Static nodes are filtered twice: by the query's list, then by the backend's box
            // test, which shortens kept and reports the new count. The buffer exists here, because
            // occlusion is enabled only once it has been created.
            if (list == kCullingListStatic && results.occlusionEnabled && !visible.empty())
            {
                KeepStaticNodesTheQueryListed(results.occlusion, visible);
                OcclusionIndexList kept{visible.data(), static_cast<int32_t>(visible.size()),
                                        static_cast<int32_t>(visible.size())};
                occlusion->FilterVisibleIndices(source.bounds, occlusion->GetObjectVisibility(visibility), kept);
                visible.resize(static_cast<size_t>(std::clamp(kept.count, 0, kept.capacity)));
            }
            // Collected after the occlusion filter, so a renderer hidden behind an occluder gets
            // no message.
            for (int32_t i : visible)
                if ((source.nodes[i].flags & SceneNodeFlags::kHasWillRenderObject) != 0)
                    results.willRenderObject.push_back(source.nodes[i].source->GetRendererInstanceID());
            // The pointer is taken after the last resize; changing this vector later would leave
            // the output dangling or with a wrong count.
            results.output.visible[list] = {visible.data(), static_cast<int32_t>(visible.size())};
        }
        set->SetCullingInProgress(false);
        const std::vector<int32_t>& trees = results.visible[kCullingListTerrain];
        if (TerrainInterface* terrains = GetTerrainInterface(); terrains != nullptr && !trees.empty())
            terrains->UpdateVisibleTreeWind(results.terrainNodes.data(), trees.data(),
                                            static_cast<int32_t>(trees.size()));
    }

    // The request's shader wins over the camera's own, and a scripted cull ignores the camera's.
    // This has to be settled before the shadow setup below, which copies shader and tag.
    if (request.replacementShader != nullptr)
    {
        results.replacementShader = request.replacementShader;
        results.replacementTagID = request.replacementTagID;
    }
    else if (Shader* shader = scripted ? nullptr : camera.GetReplacementShader())
    {
        results.replacementShader = shader;
        const String& tag = camera.GetReplacementTag();
        results.replacementTagID = tag.Empty() ? -1 : GetShaderTagID(tag);
    }

    if (scene.shadowCasters)
    {
        SetupShadowCulling(camera, request, results);
        CullLights(results);
    }

    // The occlusion buffer and the shadow query workspaces last for the cull.
    if (occlusion != nullptr)
    {
        for (void* workspace : results.shadowQueryWorkspaces)
            if (workspace != nullptr)
                occlusion->DestroyQueryWorkspace(workspace);
        occlusion->DestroyVisibilityBuffer(visibility, false, kMemTempJobAlloc);
    }
    results.shadowQueryWorkspaces.clear();
    // Drops the pointers to the buffer just destroyed and to the index array freed next, so the
    // caller cannot follow them.
    results.occlusion = OcclusionCullResult();
    FreeTempJobIntArray(occlusionIndices);

    // The camera still counts as culling here, so a script that culls it again from this message
    // gets the recursion error. The renderer update after it picks up what the scripts changed.
    SendWillRenderObject(results.willRenderObject);
    UpdateRenderersForRendering();
    if (set != nullptr)
        set->NotifyVisible(results.output);
    results.valid = true;
    // A camera's own cull ends with the flag cleared. A scripted one puts back what it found, so
    // that running inside another cull of the camera does not clear the flag too early.
    camera.SetCulling(scripted && wasCulling);
}

void CullForRegistry(Camera& camera, CullResults& results, uint32_t flags)
{
    CameraCullRequest request;
    request.camera = &camera;
    // Shadow casters are collected whatever flags the caller passes, while occlusion is added when
    // the camera uses it.
    request.flags = flags | kCullCollectsShadowCasters | (camera.GetOcclusionCulling() ? kCullUsesOcclusion : 0u);
    Cull(camera, request, results);
}

void CullWithReplacement(Camera& camera, Shader* shader, const char* tag, CullResults& results)
{
    CameraCullRequest request;
    request.camera = &camera;
    request.replacementShader = shader;
    // A null or an empty tag both become -1, the same value Cull uses for a camera whose
    // replacement tag is empty.
    request.replacementTagID = tag != nullptr && tag[0] != '\0' ? GetShaderTagID(String(tag)) : -1;
    request.flags = kCullForced | kCullCollectsShadowCasters | (camera.GetOcclusionCulling() ? kCullUsesOcclusion : 0u);
    Cull(camera, request, results);
}
} // namespace CameraCulling

// Gives back the one reference these results hold on the shared frame data; it is null if no
// render loop asked for that data.
CullResults::~CullResults()
{
    if (sharedRenderData != nullptr)
        CameraLoopsSeam()->ReleaseFrameShared(*sharedRenderData);
}
