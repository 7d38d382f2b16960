#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Rendering/RenderLoops/ImageEffects.h"
#include "Runtime/Rendering/RenderLoops/RenderObjectOrdering.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Rendering/Lighting/ReflectionProbeRegistry.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/RendererLightLists.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"

class Camera;
class RenderTexture;
class Shader;
class ShadowMapCache;
struct CullResults;
struct ShaderGlobalState;

// The leading block of a frame's shared data that the render loops copy: the
// visible lights and the light and shadow settings they read.
struct CameraFrameLighting
{
    // The visible lights (owned by the shared data the block was copied from).
    const ActiveLights* lights = nullptr;
    bool hasMainLight = false;
    bool hasDirectionalShadowLights = false;
    // Whether lights need a shadow mask: directional, on-screen others.
    bool directionalShadowMask = false;
    bool onscreenShadowMask = false;
    // Shadow settings: the fade centre, whether fading is spherical, the
    // shadow distance and the fade distance.
    Vector3f shadowFadeCenter{0, 0, 0};
    bool sphericalShadowFade = false;
    float shadowDistance = 0.0f;
    float shadowFadeDistance = 0.0f;
    // The light probe proxy volume count and the main light's index (-1 none).
    int32_t proxyVolumeCount = 0;
    int32_t mainLightIndex = -1;
};

// The snapshot of the render settings the loops read during one frame.
struct CameraFrameRenderSettings
{
    bool fog = false;
    int32_t lightmapCount = 0;
    int32_t shadowMaskMode = 0;
};

// The rendering data of one cull that every render loop reads; made by
// PrepareSharedRenderData in temporary job memory and reference
// counted (the cull results hold the first reference).
struct CameraFrameShared
{
    CameraFrameLighting lighting;
    std::atomic<int32_t> refCount{1};
    // The camera's visible render nodes, and a second queue for the loops
    // (command buffers run at camera events draw through it).
    RenderNodeQueue nodeQueue{kMemTempJobAlloc};
    RenderNodeQueue loopQueue{kMemTempJobAlloc};
    // A copy of the visible lights, each holding a reference on its light.
    ActiveLights lights;
    // Per-object light index lists of the visible nodes; built before the
    // loops read them (complete is set then).
    RendererLightLists lightLists;
    ShadowCullData shadowCull;
    bool hasShadowCull = false;
    CameraFrameRenderSettings settings;
    // The reflection probes' culling data of the frame, copied on the main
    // thread so the draw jobs choose each node's probes from it.
    ReflectionProbeCullingData reflectionProbes;
    bool hasReflectionProbes = false;
    // The light probe proxy volumes' records of the frame, at each volume's index.
    std::vector<LightProbeProxyVolumeRenderData> proxyVolumes;
    // Sorting-group positions of the frame (none yet).
    const SortingGroupSortEntry* sortingGroups = nullptr;
    int32_t sortingGroupCount = 0;
    // Made on the heap instead of in temporary job memory.
    bool fromHeap = false;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops a reference; the last one destroys and frees the data.
    void Release();
};

// Allocates, constructs and returns new shared data with one reference.
CameraFrameShared* CreateCameraFrameShared();
// The cull's shared data, made on first request: its render nodes, probes,
// light copies and light lists; later requests answer the same data.
CameraFrameShared& PrepareSharedRenderData(CullResults& cullResults);

// What the depth-only pass uses instead of each object's own shader: a
// replacement shader (null: each object's own) and its tag id (-1: none).
struct ReplacementShaderRecord
{
    Shader* shader = nullptr;
    int32_t tagID = -1;
};

class CameraRenderLoop;

// The per-render state of a camera's built-in render loop; allocated in
// temporary job memory by CreateRenderLoopContext and reference counted,
// because the loops' draw jobs hold references while they draw.
struct RenderPassContext
{
    RenderPassContext();
    ~RenderPassContext();
    RenderPassContext(const RenderPassContext&) = delete;
    RenderPassContext& operator=(const RenderPassContext&) = delete;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops a reference; the last one destroys and frees the context.
    void Release();
    // Fills the camera fields (matrix to replacement flag) from the camera.
    void SetupCameraData(bool skipQueueCallbacks, bool replacementShaderActive);

    std::atomic<int32_t> refCount{1};
    Camera* camera = nullptr;
    CameraFrameLighting lighting;
    ShadowCullData shadowCull;
    ShadowMapCache* shadowMapCache = nullptr;
    Matrix4x4f worldToCamera;
    Rectf renderRect{0, 0, 0, 0};
    Vector3f cameraPosition{0, 0, 0};
    Vector3f sortAxis{0, 0, 1};
    // 1 perspective (distance), 2 orthographic (view depth), 3 custom axis.
    int transparencySortMode = 1;
    // Forward draw jobs skip the nodes attached to render queue positions.
    bool skipQueueCallbacks = false;
    bool replacementShaderActive = false;
    int stackKind = 2;
    CameraFrameShared* shared = nullptr;
    RenderNodeQueue* nodeQueue = nullptr;
    RenderNodeQueue* eventNodeQueue = nullptr;
    DynamicArray<VisibleObjectEntry> opaqueObjects{kMemTempJobAlloc};
    DynamicArray<VisibleObjectEntry> transparentObjects{kMemTempJobAlloc};
    ReplacementShaderRecord noReplacement;
    CameraRenderLoop* owner = nullptr;
};

// The built-in render loop state of one camera, owned by the camera: the
// context of the render in progress and the two image-effect lists.
class CameraRenderLoop
{
public:
    explicit CameraRenderLoop(Camera& camera);
    ~CameraRenderLoop();
    CameraRenderLoop(const CameraRenderLoop&) = delete;
    CameraRenderLoop& operator=(const CameraRenderLoop&) = delete;

    Camera& GetCamera() const { return m_Camera; }
    RenderPassContext* GetContext() const { return m_Context; }
    void SetContext(RenderPassContext* context) { m_Context = context; }

    // Removes an entry of the same component and callback, then inserts the
    // entry into its list after the last entry whose order is not greater.
    void AddImageEffect(const ImageEffectEntry& entry);
    // Removes every entry with the entry's component and callback from the
    // list its opaque flag names.
    void RemoveImageEffect(const ImageEffectEntry& entry);
    // Removes every entry of the component from both lists.
    void RemoveImageEffectsOf(const Object* component);
    const DynamicArray<ImageEffectEntry>& GetOpaqueImageEffects() const { return m_OpaqueEffects; }
    const DynamicArray<ImageEffectEntry>& GetFinalImageEffects() const { return m_FinalEffects; }
    bool HasImageEffects() const { return !m_OpaqueEffects.Empty() || !m_FinalEffects.Empty(); }

private:
    Camera& m_Camera;
    RenderPassContext* m_Context = nullptr;
    DynamicArray<ImageEffectEntry> m_OpaqueEffects;
    DynamicArray<ImageEffectEntry> m_FinalEffects;
};

// Allocates the render's context, takes a reference on the shared data and
// links the camera's fields; stores it in the render loop.
RenderPassContext* CreateRenderLoopContext(Camera& camera, CameraFrameShared& shared, CameraRenderLoop& loop);
// Returns the frame's grab-pass copies and drops the loop's reference on its
// context, leaving the loop without one.
void ReleaseRenderLoopContext(CameraRenderLoop& loop);

// The built-in render loop of one camera.
void DoRenderLoop(CameraRenderLoop& loop, int renderingPath, CullResults& cullResults, ShadowMapCache* shadowMapCache,
                  bool skipQueueCallbacks);

// Draws the opaque objects a deferred path handed back for forward drawing.
void RenderForwardOnlyObjects(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>& objects, int path,
                              CullResults& cullResults, bool depthTextureMade, RenderTexture* depthTarget,
                              RenderTexture* depthNormalsTexture);
// Adds the objects to the camera's depth and depth-normals textures.
void RenderObjectsIntoCameraDepthTextures(RenderPassContext& context, RenderTexture* depthTarget,
                                          RenderTexture* depthNormalsTexture,
                                          const DynamicArray<VisibleObjectEntry>& objects, bool depthTextureMade,
                                          bool skipDepth, bool afterForwardOnlyObjects, ShaderGlobalState& passContext);
// Loads the view and projection matrices for the transparent objects.
void SetupTransparentMatrices(Camera& camera, bool useJitteredProjection);

// Whether the device renders into textures (the capability flag, or the
// default colour format being renderable).
bool DeviceSupportsRenderTextures();

// The passes of the built-in loops that the camera render and DoRenderLoop
// run and that a test may watch in their place (the deferred paths and the
// depth-normals objects are called directly). The rendering area installs the
// built-in passes with its scene level.
class RenderLoopPassesInterface
{
public:
    virtual ~RenderLoopPassesInterface() = default;
    virtual void RenderForwardObjects(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>& objects,
                                      CullResults& cullResults, bool opaque, bool disableDynamicBatching,
                                      bool clearCameraTarget, uint32_t renderFlags) = 0;
    // All visible nodes of the camera into the bound depth target.
    virtual void RenderCameraDepthOnly(CameraFrameShared& shared, const ReplacementShaderRecord& replacement,
                                       bool disableBatching, ShaderGlobalState& passContext) = 0;
    virtual void RenderDepthOnlyObjects(const DynamicArray<VisibleObjectEntry>& objects, CameraFrameShared& shared,
                                        const ReplacementShaderRecord& replacement, bool disableBatching,
                                        ShaderGlobalState& passContext) = 0;
    virtual void RenderCameraDepthNormals(CameraFrameShared& shared, Shader* replacement, const char* tagName,
                                          ShaderGlobalState& passContext) = 0;
    virtual void RenderMotionVectors(RenderPassContext& context, CullResults& cullResults) = 0;
};

// Draws nothing.
class NullRenderLoopPassesInterface final : public RenderLoopPassesInterface
{
public:
    void RenderForwardObjects(RenderPassContext&, const DynamicArray<VisibleObjectEntry>&, CullResults&, bool, bool,
                              bool, uint32_t) override
    {
    }
    void RenderCameraDepthOnly(CameraFrameShared&, const ReplacementShaderRecord&, bool, ShaderGlobalState&) override {}
    void RenderDepthOnlyObjects(const DynamicArray<VisibleObjectEntry>&, CameraFrameShared&,
                                const ReplacementShaderRecord&, bool, ShaderGlobalState&) override
    {
    }
    void RenderCameraDepthNormals(CameraFrameShared&, Shader*, const char*, ShaderGlobalState&) override {}
    void RenderMotionVectors(RenderPassContext&, CullResults&) override {}
};

Seam<RenderLoopPassesInterface>& RenderLoopPassesSeam();
