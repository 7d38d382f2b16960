#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowMaps.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"

class GfxDevice;
class RenderTexture;
class Shader;
class SharedLightData;
struct ActiveLight;
struct CullingOutput;
struct GraphicsCaps;

// What the shadow code reads of the project: the current quality level, the
// build settings and the graphics tier.
struct ShadowProjectSettings
{
    int32_t qualityShadows = 2;
    int32_t shadowResolution = 1;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 0.33333334f;
    Vector3f shadowCascade4Split{0.06666667f, 0.2f, 0.46666667f};
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool enableDynamicBatching = true;
    bool useCascadedShadowMaps = false;
};
// The values of the running player.
ShadowProjectSettings GetCurrentShadowProjectSettings();

// One cascade of a directional light's map.
struct ShadowCascadeInfo
{
    bool valid = false;
    Matrix4x4f lightView;
    Matrix4x4f worldToView;
    Matrix4x4f projection;
    Matrix4x4f viewProjection;
    Matrix4x4f worldToShadow;
    Vector4f sphere{0, 0, 0, -1e9f};
    float texelSize[2] = {0, 0};
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
};

// A visible caster: its bounds, node, the cascades it reaches (bit i =
// cascade i) and its draw items [first, end).
struct ShadowCasterRange
{
    const AABB* bounds = nullptr;
    int32_t nodeIndex = 0;
    uint32_t cascadeMask = 1;
    int32_t firstDrawItem = 0;
    int32_t endDrawItem = 0;
};

// One material slot of a caster that has a shadow caster pass.
struct ShadowCasterDrawItem
{
    int32_t subMesh = 0;
    int32_t subShader = 0;
    Shader* shader = nullptr;
    int32_t materialIndex = 0;
};

// Everything one shadowed light of one camera render carries between the
// set-up job, the shadow map pass and the receivers. Reference counted; the
// holder that drops the last reference destroys it.
class LightShadowRenderData
{
public:
    explicit LightShadowRenderData(SharedLightData* light);
    virtual ~LightShadowRenderData();
    LightShadowRenderData(const LightShadowRenderData&) = delete;
    LightShadowRenderData& operator=(const LightShadowRenderData&) = delete;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    std::atomic<int32_t> refCount{1};
    SharedLightData* lightData = nullptr;
    int32_t shadowProjection = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool isCube = false;
    int32_t resolutionShift = 0;
    int32_t customResolution = -1;
    float nearPlaneOffset = 0.0f;
    int32_t format = 0;
    // Stable fit: the culling projection and the camera-to-world matrix.
    Matrix4x4f stableProjection;
    Matrix4x4f stableCameraToWorld;
    MinMaxAABB casterBounds;
    ShadowCullData cull;
    std::vector<ShadowCasterRange> casterRanges;
    std::vector<ShadowCasterDrawItem> drawItems;
    int32_t lightType = 0;
    float range = 0.0f;
    int32_t shadowType = 0;
    float bias = 0.0f;
    float normalBias = 0.0f;
    float lightNearPlane = 0.2f;
    float spotCotangent = 1.0f;
    Vector3f lightPosition{0, 0, 0};
    Vector3f lightForward{0, 0, 1};
    Matrix4x4f lightToWorld;
    Matrix4x4f worldToLight;
    RenderNodeQueue nodes;
    Matrix4x4f worldToShadow[4];
    JobGroupHandle setupFence;
    ShadowCascadeInfo cascades[4];
    Vector4f splitSpheres[4];
    float splitDistances[5] = {};
    float splitRatios[5] = {};
    int32_t cascadeColumns = 1;
    int32_t cascadeRows = 1;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t cascadeNumber = 1;
    int32_t cascadeCount = 1;
    Matrix4x4f faceViews[6];
    Matrix4x4f faceProjections[6];
    Matrix4x4f spotView;
    Matrix4x4f spotProjection;
    bool screenSpaceCascades = false;
    bool hasShadows = false;
    bool hasSoftShadows = false;
    bool reversedZ = false;
    int32_t qualityShadows = 0;
    float qualityShadowDistance = 0.0f;
    bool softShadowsAllowed = false;
    bool dynamicBatching = false;
    // Told of every light event the shadow map pass runs (event, pass mask).
    void (*eventObserver)(void* data, int event, uint32_t mask) = nullptr;
    void* eventObserverData = nullptr;
};

// One slice of a pass's casters, drawn on a graphics job thread. Reference
// counted: the shadow map pass holds one reference, a running job another.
struct ShadowDrawJobState : GraphicsJobRecord
{
    explicit ShadowDrawJobState(const ShaderGlobalState& context);
    int32_t Complete() override;
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    std::atomic<int32_t> refCount{1};
    ShaderGlobalState passContext;
    std::vector<int32_t> ranges;
    int32_t pass = 0;
    bool dynamicBatching = false;
    LightShadowRenderData* record = nullptr;
};

// The draw jobs of all passes: each pass gets count / passes jobs, each job
// a consecutive slice of the caster ranges (the last one the rest).
std::vector<ShadowDrawJobState*> CreateShadowDrawJobs(int32_t count, LightShadowRenderData& record,
                                                      const ShaderGlobalState& passContext);
// Sorted caster keys of a job's ranges for one cascade (or, with a
// visibility list, the ranges it marks).
std::vector<ShadowCasterSortKey> BuildShadowCasterSortKeys(const LightShadowRenderData& record,
                                                           const std::vector<int32_t>& ranges, int32_t cascade,
                                                           const std::vector<uint8_t>* visibility);
void DrawShadowCasters(ShadowDrawJobState& job, LightShadowRenderData& record, int32_t cascade,
                       const std::vector<uint8_t>* visibility, GfxDevice& device);
void DrawShadowCastersJob(GraphicsJobRecord* job, void* userData);

// Fills the settings fields of a new record (cascades, resolution, projection).
void SetupShadowSettings(LightShadowRenderData& record, const ShadowProjectSettings& settings);

// Starts a light's shadows for one camera: null when its caster bounds are
// empty or it has no caster node, when a point light has no cube target or
// format. The casters are the record's culled lists; the set-up job is
// submitted (its fence on the record).
LightShadowRenderData* BeginLightShadows(const ShadowCullData& cull, const ActiveLight& light,
                                         const MinMaxAABB& casterBounds, const ShadowCasterCullRecord& casters,
                                         const CullingOutput& lists, const ShadowProjectSettings& settings,
                                         const GraphicsCaps& caps);

// The set-up job's body: light values, draw items, matrices and cascades.
void ShadowSetupJob(LightShadowRenderData& record);
void CollectShadowCasterDrawItems(LightShadowRenderData& record);

// Draws the casters into a temporary shadow map (named "Shadowmap"); the
// caller releases it to the pool. Null when no texture could be had.
RenderTexture* RenderShadowMap(LightShadowRenderData& record, ShaderGlobalState& passContext, uint32_t activationFlags);

// Runs the light's command buffers of a shadow event (0 before and 1 after
// the map, 2 and 3 around the screen-space mask, 4 and 5 around each pass)
// whose masks meet the given one, with an empty node queue.
void RunLightShadowEvent(SharedLightData* light, int event, uint32_t mask, ShaderGlobalState& passContext);

// Caster-side values before any caster is drawn.
void SetLightShadowShaderValues(const LightShadowRenderData& record, GfxDevice& device);
// What receivers of the light read: the matrices, "_LightShadowData",
// "_ShadowOffsets0..3", the cascade values and "_ShadowMapTexture".
void SetShadowReceiverValues(const LightShadowRenderData& record, RenderTexture* shadowMap, float cameraFar,
                             float strength, ShaderGlobalState& passContext, GfxDevice& device);

// Cascades of a directional light (inside the set-up job).
bool FitShadowCascade(const LightShadowRenderData& record, int32_t cascadeIndex, int32_t tileWidth, int32_t tileHeight,
                      const MinMaxAABB& casterBounds, ShadowCascadeInfo& out);
void CullCastersAgainstCascades(std::vector<ShadowCasterRange>& ranges, const ShadowCascadeInfo* cascades,
                                int32_t cascadeNumber, const Matrix4x4f& lightToWorld, const ShadowCullData& cull,
                                int32_t shadowProjection);
void SetCascadeShaderValues(const Matrix4x4f worldToShadow[4], int32_t cascadeCount, const float splitDistances[5],
                            const Vector4f splitSpheres[4], ShaderGlobalState& passContext, GfxDevice& device);

// The points of a convex slice (its eight corners) swept along a direction
// and cut by a box: the corners of the cut body, for its bounding box.
void ClipSliceAgainstBoundsAlongDirection(const Vector3f corners[8], const Vector3f& direction,
                                          const MinMaxAABB& bounds, std::vector<Vector3f>& points);
