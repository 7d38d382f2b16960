#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Landscape/Wind/WindManager.h"
#include "Runtime/Objects/PPtr.h"

class BillboardAsset;
class LODGroup;
class Mesh;
class PropertyValueSheet;
class SpeedTreeWindAsset;
struct TreePrototypeData;

// The render nodes of near and level-of-detail trees as the camera's culling
// sees them: their culling flag word, their baked tree probes and the shared
// wind state of the level-of-detail trees.

// Node kinds: a plain mesh tree, one renderer of a level-of-detail tree, a
// cell's billboard mesh, a level-of-detail tree's own billboard.
enum TreeNodeKind
{
    kTreeNodeMesh = 0,
    kTreeNodeLODMesh = 1,
    kTreeNodeBillboardBatch = 2,
    kTreeNodeLODBillboard = 3
};

// The culling entry flag word: the group index in the node's LOD manager
// (0 none), the manager's id, the disabled bit (a tree of zero width or
// height) and the shadow casting mode.
constexpr uint32_t kTreeNodeGroupMask = 0x00FFFFFFu;
constexpr int kTreeNodeManagerShift = 24;
constexpr uint32_t kTreeNodeDisabled = 1u << 29;
constexpr int kTreeNodeShadowShift = 30;
uint32_t MakeTreeNodeFlags(int32_t group, int managerId, bool disabled, int shadowCasting);

// Renderer flag bits of a node that the baked tree probes use.
constexpr uint32_t kTreeNodeLightProbeUsageMask = 3u << 16;
constexpr uint32_t kTreeNodeUsesBakedProbe = 1u << 13;

// Nodes that use light probes take probe first + tree from a range of count
// baked tree probes; outside it (or first < 0) they take none.
void ApplyBakedTreeProbe(int tree, uint32_t& rendererFlags, int32_t& bakedProbe, int first, int count);

// The wind one level-of-detail tree shares between its mesh and billboard
// nodes, computed by the first of them that becomes visible in a frame.
struct LODTreeWindRecord
{
    static constexpr uint16_t kComputed = 1;
    static constexpr uint16_t kWindPresent = 2;

    uint16_t flags = 0;
    uint16_t prototype = 0;
    AABB bounds;
    SpeedTreeWindAsset* asset = nullptr; // not owned
    SpeedTreeLocalWind* localWind = nullptr;
    TreeWindRecord state;
    PropertyValueSheet* meshSheet = nullptr;      // owned reference, or null
    PropertyValueSheet* billboardSheet = nullptr; // owned reference, or null
};

struct TreeWindProperties
{
    PropertyValueSheet* sheet = nullptr;
    bool windPresent = false;
    uint16_t state = 0;
};

class LODTreeWindRecords
{
public:
    LODTreeWindRecords() = default;
    ~LODTreeWindRecords() { Clear(); }
    LODTreeWindRecords(const LODTreeWindRecords&) = delete;
    LODTreeWindRecords& operator=(const LODTreeWindRecords&) = delete;

    // The new record's index.
    int Add(uint16_t prototype, const AABB& bounds, SpeedTreeWindAsset* asset, bool meshSheet, bool billboardSheet);
    // Sheets still empty receive the no-wind values.
    void FillDefaults(size_t index);
    void FillAllDefaults();
    // A new frame: every record computes its wind again when first asked.
    void ClearFrameFlags();
    // The sheet of a mesh or billboard node of record index (none for a
    // negative index or a record without wind asset).
    TreeWindProperties GetWindProperties(int index, bool billboard);
    // Gives every local wind back and drops the sheets.
    void Clear();

    size_t Size() const { return m_Records.size(); }
    LODTreeWindRecord& operator[](size_t i) { return m_Records[i]; }
    const LODTreeWindRecord& operator[](size_t i) const { return m_Records[i]; }

private:
    std::vector<LODTreeWindRecord> m_Records;
};

// What a level-of-detail tree node keeps of its wind.
struct TreeWindNode
{
    int kind = kTreeNodeLODMesh;
    int windRecord = -1;
    PropertyValueSheet* windSheet = nullptr;
    bool windPresent = false;
};

// While the world plays: every visible node not yet marked processed fetches
// its wind (mesh nodes the mesh sheet, billboard nodes the billboard sheet)
// and is marked.
void UpdateVisibleTreeWind(const std::vector<int>& visible, std::vector<TreeWindNode>& nodes,
                           std::vector<uint8_t>& processed, LODTreeWindRecords& records);

// One renderer of a level-of-detail prototype: its transform relative to the
// prefab and the levels that list it.
struct LODRendererEntry
{
    int32_t renderer = 0;
    Matrix4x4f localMatrix;
    uint32_t lodMask = 0;
};

// What the nodes of one prototype's trees draw with.
struct PrototypeRenderEntry
{
    Mesh* mesh = nullptr;
    std::vector<LODRendererEntry> lodRenderers;
    PPtr<SpeedTreeWindAsset> windAssetReference;
    SpeedTreeWindAsset* windAsset = nullptr;
    PPtr<BillboardAsset> billboardReference;
    BillboardAsset* billboard = nullptr;
};
PrototypeRenderEntry BuildPrototypeRenderEntry(const TreePrototypeData& record);
// The wind asset of the group's first renderer (level by level) whose game
// object carries a Tree with wind data; none gives 0.
PPtr<SpeedTreeWindAsset> FindPrototypeWindAsset(const LODGroup& group);

// One node of a level-of-detail tree: a renderer of its prototype under the
// tree's matrix, or the tree's own billboard.
struct TreeLODNode
{
    int kind = kTreeNodeLODMesh;
    int tree = 0;
    int32_t renderer = 0;
    uint32_t lodMask = 0;
    uint32_t cullingFlags = 0;
    uint32_t rendererFlags = 0;
    int32_t bakedProbe = -1;
    int windRecord = -1;
    Matrix4x4f matrix;
    AABB localBounds;
    AABB worldBounds;
    // Billboard nodes: the billboard's size and turn.
    float billboardWidth = 0.0f;
    float billboardHeight = 0.0f;
    float billboardRotation = 0.0f;
};
