#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Landscape/Terrain/TreeCells.h"
#include "Runtime/Landscape/Terrain/TreeRenderNodes.h"
#include "Runtime/Rendering/Renderers/LODGroupManager.h"

class Camera;
class Light;
class Material;
class Mesh;
class TreeDatabase;
class TreeImposterRenderer;
struct TreeInstance;
struct TreePrototypeData;

// The instance matrix of a tree: its world position, its scale (width x
// prototype scale x, height x prototype scale y, width x prototype scale z)
// and, for level-of-detail trees only, its rotation about up.
Matrix4x4f GetTreeInstanceMatrix(const Vector3f& position, const TreeInstance& instance,
                                 const TreePrototypeData& record);
Matrix4x4f GetTreeInstanceMatrixNoRotation(const Vector3f& position, const TreeInstance& instance,
                                           const TreePrototypeData& record);

// The distances of one draw: billboards start at the billboard distance (or
// the tree distance when that is nearer), meshes cross-fade into them over
// the fade length, nothing is drawn beyond the tree distance. All squared
// distances are horizontal.
struct TreeDrawDistances
{
    float billboardStart;
    float fadeLength;
    float crossFadeEnd;
    float crossFadeEndSquared;
    float treeDistanceSquared;
};
TreeDrawDistances ComputeTreeDrawDistances(float treeDistance, float billboardDistance, float crossFadeLength);
// A near tree's cross-fade: 1 at the billboard start, 0 at the fade's end.
float ComputeTreeCrossFade(const TreeDrawDistances& distances, float squaredDistance);

// The bend and sway of a near tree in the wind, and the wind vector itself.
struct TreeBend
{
    Matrix4x4f matrix;
    Vector4f wind;
};
TreeBend ComputeTreeBend(const Vector3f& position, const Vector3f& extents, float bend, float time);

// The trees of one terrain for one camera: near mesh trees as meshes with
// their bend, wind, colour and squash, far ones as billboards batched per
// cell of the cell tree, in-between ones from a per-frame billboard mesh.
class TreeDrawer
{
public:
    // Inert (draws nothing) when no prototype is usable.
    TreeDrawer(TreeDatabase* database, const Vector3f& terrainSize, const Vector3f& terrainPosition);
    ~TreeDrawer();
    TreeDrawer(const TreeDrawer&) = delete;
    TreeDrawer& operator=(const TreeDrawer&) = delete;

    // The lights are the terrain's directional lights, only the first four count.
    void Render(Camera& camera, const std::vector<Light*>& lights, float treeDistance, float billboardDistance,
                float crossFadeLength, int fullLODTreeCount, int layer);
    // The instances changed as a whole: the cells are rebuilt.
    void ReloadTrees(int leafLimit = kTreeCellLeafLimit);
    void Reset() { ReloadTrees(); }
    // The database's last instance was just added.
    void InjectTree(int index);
    void SetLODBiasMultiplier(float multiplier) { m_LODBiasMultiplier = multiplier; }
    float GetLODBiasMultiplier() const { return m_LODBiasMultiplier; }
    void SetRealtimeLightmap(int index, float value)
    {
        m_RealtimeLightmapIndex = index, m_RealtimeLightmapValue = value;
    }
    void DropBillboardMeshes();

    // The level-of-detail groups of this drawer's trees, selected by the
    // camera's culling like any other manager's.
    LODGroupManager& GetLODManager() { return m_LODManager; }
    // The LOD bias (tree multiplier x the global bias), maximum level and
    // cross-fade of the global manager; a new layer goes to every LOD node.
    void UpdateLODParameters(int layer);
    // The range of baked probes made for the trees ((-1, 0) when none); the
    // same range twice changes nothing (false).
    bool SetBakedProbeRange(int first, int count);
    int GetBakedProbeFirst() const { return m_BakedProbeFirst; }
    // A node's baked probe under the current range.
    void ApplyBakedProbeRange(int tree, uint32_t& rendererFlags, int32_t& bakedProbe) const
    {
        ApplyBakedTreeProbe(tree, rendererFlags, bakedProbe, m_BakedProbeFirst, m_BakedProbeCount);
    }
    LODTreeWindRecords& GetWindRecords() { return m_WindRecords; }
    TreeWindProperties GetWindProperties(int record, bool billboard)
    {
        return m_WindRecords.GetWindProperties(record, billboard);
    }
    // The camera's culling input: the mesh nodes of the near list found by
    // the last draw, then every level-of-detail node, with their world
    // bounds; the wind records are computed again this frame.
    void AppendCullingEntries(std::vector<CullingEntry>& entries, std::vector<AABB>& bounds);
    // The layer of the last draw, which every node takes.
    int GetNodeLayer() const { return m_LODLayer >= 0 && m_LODLayer <= 31 ? m_LODLayer : 0; }

    // The nodes of the level-of-detail trees, their LOD registration and
    // wind records, made from the prototype entries.
    void CreateRenderNodes();
    void DestroyRenderNodes();
    void RebuildPrototypeEntries();
    void CreateLODTreeNodes(int tree);
    // A mesh tree's node: its mesh under the tree's matrix.
    void CreateMeshTreeNode(int tree);
    // The tree's scale, colour or rotation changed.
    void UpdateTree(int tree);
    // Each draw: references that resolve to another object than before give
    // the entries (and the wind records) the new one.
    void RefreshWindAssets();
    void RefreshBillboardAssets();
    void RefreshMeshes();
    // The id of this drawer's LOD manager in the camera's manager list.
    void SetLODManagerId(int id);
    const std::vector<TreeLODNode>& GetLODNodes() const { return m_LODNodes; }
    const std::vector<TreeLODNode>& GetMeshNodes() const { return m_MeshNodes; }
    // Each tree's mesh node, or its first level-of-detail node; -1 for a
    // tree without nodes.
    const std::vector<int>& GetTreeSlots() const { return m_TreeSlots; }

    bool IsInert() const { return m_Database == nullptr; }
    const Vector3f& GetPosition() const { return m_TerrainPosition; }
    TreeCell* GetCells() const { return m_Cells; }
    const std::vector<int>& GetNearTrees() const { return m_NearTrees; }
    const std::vector<int>& GetBillboardTrees() const { return m_BillboardTrees; }
    int GetRenderCount() const { return m_RenderCount; }
    const TreeImposterRenderer* GetImposter() const { return m_Imposter.get(); }

    // The traversal alone: fills the visible cells, the near list and the
    // billboard list for a camera at a position.
    void CullCells(TreeCell& cell, const Plane* planes, const Vector3f& cameraPosition,
                   const TreeDrawDistances& distances);
    // A draw's traversal from the root: the lists refilled, the cells no
    // longer reached without their meshes, the billboard list far to near.
    void TraverseCells(const Plane* planes, const Vector3f& cameraPosition, const TreeDrawDistances& distances);
    // The billboard quads of the trees in the given order into the mesh
    // (with their indices when asked).
    void BuildBillboardMesh(Mesh& mesh, const std::vector<int>& trees, bool writeIndices);

private:
    TreeCellPlacement Placement() const;
    void PlaceLODNodes(int tree, int first);
    void DrawCellBillboards(TreeCell& cell);
    void SetBillboardCameraProperties(Camera& camera, float treeDistanceSquared);
    // Whether this render submits billboards: a visible cell's mesh or single trees.
    bool DrawsBillboards() const;
    void DrawNearTrees(Camera& camera, const TreeDrawDistances& distances, int layer);
    void SubmitBillboardMesh(Mesh& mesh, Camera& camera, int layer);
    void DropExtraFrameMeshes();

    TreeDatabase* m_Database = nullptr;
    Material* m_BillboardMaterial = nullptr;
    Vector3f m_TerrainSize;
    Vector3f m_TerrainPosition;
    int m_LastLayer = -1;
    TreeCell* m_Cells = nullptr;
    Mesh* m_FrameMesh = nullptr;
    // Further per-frame meshes of a list longer than one mesh holds.
    std::vector<Mesh*> m_ExtraFrameMeshes;
    // Each tree's squared horizontal distance found by the last traversal.
    std::vector<float> m_Distances;
    std::vector<int> m_NearTrees;
    std::vector<int> m_BillboardTrees;
    std::vector<TreeCell*> m_VisibleCells;
    std::unique_ptr<TreeImposterRenderer> m_Imposter;
    int m_ColorSpace = 0;
    float m_LODBiasMultiplier = 1.0f;
    int m_RealtimeLightmapIndex = -1;
    float m_RealtimeLightmapValue = 0.0f;
    // The billboard camera's properties, copied into every billboard draw.
    class PropertyValueSheet* m_BillboardProperties = nullptr;
    int m_RenderCount = 0;
    int m_SubmittedMeshes = 0;
    LODGroupManager m_LODManager;
    int m_LODLayer = -1;
    int m_BakedProbeFirst = -1;
    int m_BakedProbeCount = 0;
    LODTreeWindRecords m_WindRecords;
    int m_LODManagerId = 0;
    std::vector<PrototypeRenderEntry> m_PrototypeEntries;
    std::vector<int> m_TreeSlots;
    std::vector<TreeLODNode> m_LODNodes;
    std::vector<TreeLODNode> m_MeshNodes;
};
