#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Rendering/Scene/CameraCullSetup.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"

class Camera;
struct CameraFrameShared;
class Shader;
class Renderer;

// Request flags of a cull.
enum CameraCullFlags : uint32_t
{
    kCullForced = 1u << 0,
    kCullUsesOcclusion = 1u << 1,
    kCullCollectsShadowCasters = 1u << 2,
    kCullStereo = 1u << 3
};

// What the caller of Camera::Cull asks for.
struct CameraCullRequest
{
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTagID = -1;
    uint32_t flags = 0;
    uint32_t customCullingInput[2] = {};
    // A scripted cull: the script's culling record and shadow distance stand
    // in for the camera's, and the camera cull's checks, messages and
    // occlusion queries are skipped.
    const CameraCullSetup* scriptSetup = nullptr;
    float scriptShadowDistance = 0.0f;
};

// The result of one cull: the visible indices of each node source, the
// renderers that want "OnWillRenderObject", the replacement shader and the
// valid flag. Made empty by the caller, filled by Camera::Cull.
struct CullResults
{
    CullResults() = default;
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    CullingOutput output;
    // The camera's state of each LOD manager (the global one first), copied
    // for the cull.
    std::vector<uint8_t> lodMasks[kLODStateTableCount];
    std::vector<float> lodFades[kLODStateTableCount];
    std::vector<int32_t> visible[kCullingListCount];
    // The terrain list: the render nodes of the terrains' trees (and their
    // world bounds) handed in by the terrain module for this cull.
    std::vector<SceneNode> terrainNodes;
    std::vector<AABB> terrainBounds;
    std::vector<int32_t> willRenderObject;
    SceneCullSetup scene;
    Shader* replacementShader = nullptr;
    int32_t replacementTagID = -1;
    // The occlusion queries of the cull and their merged result.
    JobGroupHandle occlusionFence;
    OcclusionCullResult occlusion;
    bool occlusionEnabled = false;
    bool valid = false;
    // Lights and shadow casters, when the request collects shadow casters.
    bool hasShadowCullData = false;
    ShadowCullData shadowCullData;
    ActiveLights activeLights;
    std::vector<ShadowCasterCullRecord> shadowCasterRecords;
    // With occlusion: one shadow query workspace per caster record, for the cull.
    std::vector<void*> shadowQueryWorkspaces;

    // The rendering data of this cull, made on first request by the render
    // loops' PrepareSharedRenderData (the results hold one reference until
    // they are destroyed).
    CameraFrameShared* sharedRenderData = nullptr;

    // Culling joins its jobs inside Camera::Cull; this only covers a cull
    // that was left early.
    void WaitForAllJobs() { WaitForJobGroup(occlusionFence); }
};

namespace CameraCulling
{
void Cull(Camera& camera, const CameraCullRequest& request, CullResults& results);
// The registry's cull: lights and shadow casters, with occlusion when the camera uses it.
void CullForRegistry(Camera& camera, CullResults& results, uint32_t flags = 0);
void CullWithReplacement(Camera& camera, Shader* shader, const char* tag, CullResults& results);
// The camera's lights into results.activeLights, then a caster record (culled)
// for every visible light that may cast shadows.
void CullLights(CullResults& results);
// True when the box passes the frustum and the layer's far distance.
bool IsNodeVisible(const SceneCullSetup& setup, const SceneNode& node, const AABB& bounds);
} // namespace CameraCulling
