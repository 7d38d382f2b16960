#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Landscape/Wind/WindManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/Scene/RendererSet.h"

class BillboardAsset;
class LODGroup;
class Material;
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

class TreeDrawer;

// A tree's render node, culled by the camera like a renderer from the
// drawer's culling entries: a mesh with the materials of its prototype (mesh
// trees) or of its level's renderer (level-of-detail meshes) under the
// tree's matrix, or a level-of-detail tree's billboard. Owned by its drawer.
class TreeRenderNode final : public MeshIntermediateRenderer
{
public:
    TreeRenderNode(TreeDrawer& drawer, int kind, int tree);

    // Mesh kinds: the mesh (null draws nothing) and one material per submesh.
    void SetMesh(Mesh* mesh, std::vector<PPtr<Material>> materials);
    void SetBillboard(BillboardAsset* asset) { m_Billboard = asset; }
    BillboardAsset* GetBillboard() const { return m_Billboard; }
    void SetBillboardValues(float width, float height, float rotation);
    void SetShadows(int castShadows, bool receiveShadows);
    // The light probe bits (16 and 17) of the renderer flags, with the baked
    // tree probe (bit 13) and its index.
    void SetProbeFlags(uint32_t rendererFlags, int32_t bakedProbe);
    // The matrix with the local and world bounds; the scale class follows.
    void Place(const Matrix4x4f& matrix, const AABB& localBounds, const AABB& worldBounds);
    // Level-of-detail nodes: their tree's wind record (-1 none); wind is off
    // when the first material has no non-zero "_WindQuality".
    void SetWind(int record, bool windOff);
    // This frame's wind sheet from the drawer becomes the node's properties.
    void FetchWind();

    int GetTree() const { return m_Tree; }

    int GetLayer() const override;
    int GetMaterialCount() const override;
    PPtr<Material> GetMaterial(int index) const override;
    int GetSubsetIndex(int materialIndex) const override { return materialIndex; }
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request) override;

private:
    TreeDrawer& m_Drawer;
    int m_Kind;
    int m_Tree;
    std::vector<PPtr<Material>> m_Materials;
    BillboardAsset* m_Billboard = nullptr;
    float m_BillboardWidth = 1.0f;
    float m_BillboardHeight = 1.0f;
    float m_BillboardRotation = 0.0f;
    int m_WindRecord = -1;
    bool m_WindOff = true;
    bool m_HasWindData = false;
};

// Whether a material turns a level-of-detail node's wind off: missing, or
// without a non-zero "_WindQuality".
bool IsTreeWindOff(Material* material);

// While the world plays: every visible entry not yet marked processed that
// is a level-of-detail tree node fetches its wind (mesh nodes the mesh
// sheet, billboard nodes the billboard sheet) and is marked.
void UpdateVisibleTreeWind(const CullingEntry* entries, const int32_t* visible, int32_t visibleCount,
                           std::vector<uint8_t>& processed);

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

// One node of a tree as its drawer keeps it: a renderer of its
// level-of-detail prototype under the tree's matrix, the tree's billboard, or
// a mesh tree's mesh; with its culling entry's words and its render node.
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
    std::unique_ptr<TreeRenderNode> source;

    // The entry the camera's culling takes for this node.
    CullingEntry MakeCullingEntry() const;
};
