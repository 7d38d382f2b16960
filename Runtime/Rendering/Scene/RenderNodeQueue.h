#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Jobs/JobScheduler.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/PageAllocator.h"
#include "Runtime/GfxDevice/Core/InstancingLayout.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Scene/RenderNodeSource.h"

class Material;
class MaterialSharedState;
class RenderNodeQueue;
struct RenderNodeBatch;

// One material slot of a node: the material, its custom render queue (-1
// none) and, once the node is filled, its shared state with one reference
// held by the node (null where the material has none).
struct RenderNodeMaterial
{
    PPtr<Material> material;
    int32_t customRenderQueue = -1;
    MaterialSharedState* state = nullptr;
};

// The light probe tetrahedron and weights at a node's probe position.
struct RenderNodeProbeWeights
{
    int32_t tetrahedron = -1;
    float weights[4] = {};
    float extrapolation = 0.0f;
};

using RenderNodeDrawFunction = void (*)(RenderNodeQueue& queue, int32_t nodeIndex, int32_t subMesh, void* passArgs);
using RenderNodeSecondFunction = void (*)();
// Receives the batch's node pairs and the pass's instancing layout (or null).
using RenderNodeBatchDrawFunction = void (*)(RenderNodeQueue& queue, const RenderNodeBatch& batch,
                                             uint32_t channelMask);
using RenderNodeCleanupFunction = void (*)(RenderNodeQueue& queue, int32_t nodeIndex);

// The self-contained record a render loop draws.
struct RenderNode
{
    RendererNodeData nodeData;
    int32_t extraNode;
    // The source's layer; for an extra node the render queue it is drawn at.
    int32_t layer;
    int32_t materialCount;
    int32_t geometryKey;
    float lodFade;
    uint32_t propertyBlockHash[2];
    int16_t proxyVolumeIndex;
    // The draw order of a UI canvas batch; 0 for every other node.
    uint16_t batchOrder;
    int16_t reflectionAnchorProbe;
    int16_t reflectionAnchorImportance;
    AABB reflectionAnchorBounds;
    RenderNodeProbeWeights lightProbeWeights;
    RenderNodeMaterial* materials;
    void* customData;
    RenderNodeDrawFunction draw;
    RenderNodeSecondFunction secondCallback;
    RenderNodeBatchDrawFunction batchDraw;
    RenderNodeCleanupFunction cleanup;
    int32_t batchFlags;
    int32_t batchKey;
    int32_t rendererInstanceID;
    RenderNodeSource* source;
    // What custom data a one-frame renderer's node carries (0 none).
    int32_t customDrawKind;
};

// Custom draw kinds of render nodes.
constexpr int32_t kCustomDrawInstancedMesh = 2;
constexpr int32_t kCustomDrawIndirectMesh = 4;

// What a kind's add function works on: the list being walked and the cursor.
struct RenderNodeListContext
{
    RenderNodeQueue* queue = nullptr;
    const int32_t* visibleIndices = nullptr;
    int32_t visibleCount = 0;
    const SceneNode* nodes = nullptr;
    const AABB* bounds = nullptr;
    int32_t listIndex = 0;
    // Entries [cursor, end) of the visible list belong to the caller.
    int32_t cursor = 0;
    int32_t end = 0;
    // Next node index to write.
    int32_t nextNode = 0;
    void* kindData = nullptr;
    struct RenderNodeBlock* block = nullptr;
    // Set on the preparation jobs, where nothing may be loaded.
    bool onJob = false;

    // The culling camera's LOD levels.
    const LODStateTable* lodTables = nullptr;

    const SceneNode& CurrentNode() const { return nodes[visibleIndices[cursor]]; }
    // The current entry's LOD fade.
    float CurrentLODFade() const { return ComputeNodeLODFade(lodTables, CurrentNode()); }
    // Memory from the queue's pages, for the nodes being written.
    void* Allocate(size_t size);
};

using RenderNodeKindAdd = void (*)(RenderNodeListContext& context);
using RenderNodeKindCreate = void* (*)();
using RenderNodeKindDestroy = void (*)(void* data);

// Registers the add functions and hooks of one renderer kind (0 to 15). A
// kind with a main-thread function must also have a job function.
void RegisterRenderNodeKindCallbacks(uint32_t kind, RenderNodeKindAdd mainThreadAdd, RenderNodeKindAdd jobAdd,
                                     RenderNodeKindCreate create, RenderNodeKindDestroy destroy);
// From a kind's job function: hands the current entry to the main-thread pass.
void DeferRenderNodeEntry(RenderNodeListContext& context);
// Whether a node is lit by light probes: a probe usage with probes allowed
// (or flags bit 13 with proxy volumes allowed), and no lightmap.
bool NodeUsesLightProbes(const RenderNode& node, bool probesAllowed, bool proxyVolumesAllowed);
// The light probe proxy volume serving a node whose renderer asks for one:
// the volume on the renderer's own game object, else the one on the game
// object its override names; -1 without one or without support.
int16_t FindLightProbeProxyVolumeIndex(const RenderNode& node);
// Sets the device's world matrix from the node.
void SetDeviceWorldMatrix(const RenderNode& node, int32_t transformType);

struct RenderNodePrepareContext;

// What a fill on a job answers when the entry must be added on the main thread.
constexpr int32_t kRenderNodeRetryOnMainThread = -2;

// Flags of a preparation.
constexpr uint32_t kRenderNodePrepareProjectors = 1;

// The flat list of what one rendering pass draws: one node per visible
// renderer (and per projector that reaches one), filled in parallel blocks.
class RenderNodeQueue
{
public:
    explicit RenderNodeQueue(MemoryLabel label);
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Runs the cleanup callbacks, drops the nodes' references and empties it.
    void Clear();

    // None (and the queue untouched) when nothing is visible.
    static RenderNodePrepareContext* BeginPrepare(RenderNodeQueue& queue, const CullingOutput& output, uint32_t flags,
                                                  JobGroupHandle* dependsOn);
    // True when the final node count differs from what the jobs expected.
    static bool EndPrepare(RenderNodePrepareContext* context);
    static void Prepare(const CullingOutput& output, uint32_t flags, RenderNodeQueue& queue);

    int32_t GetNodeCount() const { return static_cast<int32_t>(m_Nodes.Size()); }
    RenderNode& GetNode(int32_t index) { return m_Nodes[static_cast<size_t>(index)]; }
    const RenderNode& GetNode(int32_t index) const { return m_Nodes[static_cast<size_t>(index)]; }
    int32_t GetMainNodeCount() const { return m_MainNodeCount; }
    int32_t GetExtraNodeCount() const { return m_ExtraNodeCount; }
    PageAllocator& GetNodeMemory() { return m_NodeMemory; }

    // Makes the node array hold count nodes (new ones cleared).
    void ResizeNodes(int32_t count);
    // For a queue filled by hand: the first count nodes are the regular ones,
    // the nodes after them are attached to render queue positions.
    void SetMainNodeCount(int32_t count) { m_MainNodeCount = count; }
    // Node memory for main-thread additions; lives until the queue is destroyed.
    void* AllocateNodeMemory(size_t size);
    // The view the camera-facing geometry of the queue's nodes faces while it
    // is filled: none (the current camera's) unless set; a shadow map's
    // casters face the light (its world-to-local matrix).
    void SetGeometryView(const Matrix4x4f& worldToView)
    {
        m_GeometryView = worldToView;
        m_HasGeometryView = true;
    }
    const Matrix4x4f* GetGeometryView() const { return m_HasGeometryView ? &m_GeometryView : nullptr; }

    // The default fill of a source's node at the request's index; returns it.
    // With a list, the material list comes from the list's pages; on a job
    // (the list says so) materials are not loaded, and a node whose materials
    // are not ready answers kRenderNodeRetryOnMainThread.
    int32_t FillRenderNode(const RenderNodeAddRequest& request, RenderNodeListContext* list = nullptr);

private:
    friend struct RenderNodePrepareContext;
    friend struct RenderNodePrepareSteps;

    DynamicArray<RenderNode> m_Nodes;
    PageAllocator m_NodeMemory;
    int32_t m_MainNodeCount = 0;
    int32_t m_ExtraNodeCount = 0;
    // Pages for nodes added outside a preparation.
    PagedBuffer m_LooseBuffer;
    Matrix4x4f m_GeometryView;
    bool m_HasGeometryView = false;
};
