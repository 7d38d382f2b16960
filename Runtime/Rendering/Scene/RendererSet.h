#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Rendering/Scene/OcclusionCullingBackend.h"

class Renderer;
class RenderNodeSource;

// A renderer's index in the renderer set; -1 when not in it.
using SceneHandle = int32_t;
constexpr SceneHandle kInvalidSceneHandle = -1;

// Bits of a scene node's flags word.
namespace SceneNodeFlags
{
constexpr uint32_t kLODGroupIndexMask = 0x00FFFFFFu;
constexpr uint32_t kLODTableMask = 0x0F000000u;
constexpr uint32_t kHasWillRenderObject = 1u << 28;
constexpr uint32_t kRemovalPending = 1u << 29;
constexpr int kShadowCastingShift = 30;
constexpr uint32_t kShadowCastingMask = 3u << kShadowCastingShift;
} // namespace SceneNodeFlags

// The set's record of one renderer. The source sits in a pointer-sized slot.
struct SceneNode
{
    RenderNodeSource* source = nullptr;
    int32_t layer = 0;
    int32_t staticIndex = -1;
    uint32_t lodMask = 0;
    uint32_t flags = 0;
};
static_assert(offsetof(SceneNode, layer) == sizeof(void*), "the source takes a whole pointer");
// The same record as renderers that live outside the set (terrain trees)
// hand it to culling.
using CullingEntry = SceneNode;

// One-frame renderers with their world bounds.
struct IntermediateRendererList
{
    DynamicArray<SceneNode> nodes{kMemDynamicArray};
    DynamicArray<AABB> bounds{kMemDynamicArray};

    // Destroys the entries (their sources are owned by the list) and empties it.
    void Clear();
    // Appends a one-frame renderer (the list owns it from now on).
    void Add(RenderNodeSource* renderer);
    // Destroys the renderers from index first on and truncates the list there.
    void ClearFrom(size_t first);
};

// The node lists culling walks, in this order.
enum CullingListIndex
{
    kCullingListStatic = 0,
    kCullingListDynamic = 1,
    kCullingListGlobalIntermediate = 2,
    kCullingListCameraIntermediate = 3,
    kCullingListTerrain = 4,
    kCullingListCount = 5,
};

// One node list as culling reads it.
struct CullingNodeList
{
    const SceneNode* nodes = nullptr;
    const AABB* bounds = nullptr;
    int32_t count = 0;
};

// The indices a camera found visible in each list.
struct VisibleNodeList
{
    const int32_t* indices = nullptr;
    int32_t count = 0;
};

// One LOD manager's levels for the culling camera: per group the visible
// level mask (bit i level i) and the fade. Flags bits 24 to 27 of a node
// choose the table; 0 is the global manager's.
struct LODStateTable
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    int32_t count = 0;
};
constexpr int kLODStateTableCount = 16;

// A node passes when it has no LOD group, or its group's visible levels
// share one with the node's levels. A table without the group culls nothing.
bool IsLODLevelVisible(const LODStateTable* tables, const SceneNode& node);
// The node's LOD fade from its group's state (0 without a group).
float ComputeNodeLODFade(const LODStateTable* tables, const SceneNode& node);
// The per-node LOD fade from the renderer's level mask and its group's mask and fade.
float ComputeLODFade(uint32_t rendererMask, uint8_t groupMask, float groupFade);

// A camera's culling output: the visible entries of each list and the lists,
// with the camera's LOD levels.
struct CullingOutput
{
    CullingNodeList lists[kCullingListCount];
    VisibleNodeList visible[kCullingListCount];
    LODStateTable lodTables[kLODStateTableCount];
};

// Everything camera culling may find visible: one node per renderer in the
// scene, as parallel arrays that change only on the main thread.
class RendererSet
{
public:
    RendererSet();
    ~RendererSet();
    RendererSet(const RendererSet&) = delete;
    RendererSet& operator=(const RendererSet&) = delete;

    // Registration. AddRenderer refuses (with an error, -1) while culling is
    // in progress.
    SceneHandle AddRenderer(Renderer& renderer);
    SceneHandle AppendNode(RenderNodeSource* source, int layer);
    RenderNodeSource* RemoveRenderer(SceneHandle handle);
    void ProcessPendingRemovals();
    // A source is being destroyed: a node of it whose removal is pending keeps
    // its place until the removal runs but no longer names it.
    void ForgetPendingSource(RenderNodeSource* source);

    // Occlusion binding.
    void BuildStaticOccluderMap();
    void UnloadOcclusionData();
    void InvalidateOcclusionData();
    bool IsRebuildNeeded() const { return m_RebuildNeeded; }
    void ClearRebuildNeeded() { m_RebuildNeeded = false; }
    void SetPortalState(int portalIndex, bool open);

    // Culling access.
    int32_t GetStaticNodeCount() const { return m_StaticCount; }
    int32_t GetDynamicNodeCount() const { return static_cast<int32_t>(m_Nodes.Size()) - m_StaticCount; }
    int32_t GetNodeCount() const { return static_cast<int32_t>(m_Nodes.Size()); }
    SceneNode* GetNodes() { return m_Nodes.Data(); }
    AABB* GetBounds() { return m_Bounds.Data(); }
    SceneNode* GetDynamicNodes() { return m_Nodes.Data() + m_StaticCount; }
    AABB* GetDynamicBounds() { return m_Bounds.Data() + m_StaticCount; }
    SceneNode& GetNode(SceneHandle handle) { return m_Nodes[static_cast<size_t>(handle)]; }
    IntermediateRendererList& GetIntermediateRenderers() { return m_Intermediate; }
    const void* GetOcclusionData() const { return m_OcclusionData; }
    uint32_t* GetPortalStateBuffer() const { return m_PortalStates; }
    size_t GetPendingRemovalCount() const { return m_PendingRemovals.Size(); }

    void SetCullingInProgress(bool value) { m_CullingInProgress += value ? 1 : -1; }

    // Visibility.
    void NotifyVisible(const CullingOutput& output);
    void EndFrameVisibility();

    void ClearIntermediateRenderers() { m_Intermediate.Clear(); }

    // Where the binding step finds the occlusion data and the renderer table
    // of the loaded scenes; the default reads the active scene's settings.
    using OcclusionSceneSource = bool (*)(struct OcclusionBindingInput& input);
    static void SetOcclusionSceneSource(OcclusionSceneSource source);

private:
    void MoveNode(size_t from, size_t to);
    void SwapNodes(size_t a, size_t b);
    void SetSourceHandle(RenderNodeSource* source, SceneHandle handle);

    IntermediateRendererList m_Intermediate;
    DynamicArray<SceneHandle> m_PendingRemovals{kMemDynamicArray};
    DynamicArray<SceneNode> m_Nodes{kMemDynamicArray};
    DynamicArray<AABB> m_Bounds{kMemDynamicArray};
    DynamicArray<uint8_t> m_Visibility{kMemDynamicArray};
    uint32_t* m_PortalStates = nullptr;
    const void* m_OcclusionData = nullptr;
    int32_t m_CullingInProgress = 0;
    bool m_RebuildNeeded = false;
    int32_t m_StaticCount = 0;
};

// What binding the static occluders needs of the loaded scenes: the backend
// data handle, the total renderer-table size and the instance ids placed in it.
struct OcclusionBindingInput
{
    const void* data = nullptr;
    DynamicArray<int32_t> rendererTable{kMemTempAlloc};
};

// The process-wide set, built by its deferred start-up row and destroyed by
// it; null outside. Create and Destroy run the row's steps.
RendererSet* GetRendererSet();
void CreateRendererSet();
void DestroyRendererSet();
// Writes the player-loop phase that ends each frame's visibility.
void InstallRendererSetPhase();
