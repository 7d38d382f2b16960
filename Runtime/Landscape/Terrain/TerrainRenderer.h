#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/Landscape/Terrain/Heightmap.h"
#include "Runtime/Rendering/Mesh/Skinning.h"

class Camera;
class MeshBuffer;
class TerrainData;

// One patch of one level in a terrain renderer's quadtree.
struct QuadTreeNode
{
    enum State
    {
        kHidden = 0,
        kSplit = 1,
        kDrawn = 2
    };
    enum Flags : uint8_t
    {
        kNear = 1, // drawn with the splat materials
        kRebuildVertices = 2,
        kChooseIndices = 4
    };
    MeshBuffer* indexBuffer = nullptr;
    MeshBuffer* vertexBuffer = nullptr;
    int edgeMask = -1;
    float error = 1.0f;
    int state = kHidden;
    int previousState = kHidden;
    int x = 0, y = 0, level = 0;
    AABB bounds;
    uint8_t flags = 0;
};

// One terrain seen by one camera: a quadtree over the heightmap's patches
// that picks each frame which patches are drawn at which level, keeps
// neighbouring drawn patches (also across terrains) within one level, and
// turns the drawn patches into buffers (17 x 17 vertices, stride 32, one of
// 16 stitched index lists).
class TerrainRenderer final : public HeightmapNeighbours
{
public:
    enum Direction
    {
        kDirLeft = 0,
        kDirRight = 1,
        kDirTop = 2,
        kDirBottom = 3
    };
    static constexpr int kStride = 32;
    static constexpr int kNormalOffset = 12;
    static constexpr int kTexCoordOffset = 24;

    TerrainRenderer(int32_t terrainDataID, int levels, const Vector3f& terrainPosition);
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    // The heightmap of the terrain data, null when it is gone.
    const Heightmap* ResolveHeightmap() const;
    TerrainData* ResolveTerrainData() const;

    void InitNodes();
    void RefreshErrors();
    void RefreshBounds();
    // The heightmap changed as a whole: buffers back to the free list, states
    // cleared, levels read again.
    void ReloadHeightmap();

    QuadTreeNode* FindNode(int x, int y, int level);
    QuadTreeNode* FindNodeWithOwner(int x, int y, int level, TerrainRenderer*& owner);
    QuadTreeNode* GetNeighborNode(const QuadTreeNode& node, int direction, TerrainRenderer*& owner);
    QuadTreeNode& GetChild(const QuadTreeNode& node, int i);
    // The index of patch (x, y) of a level in the node array (the
    // heightmap's patch order for this renderer's levels).
    int NodeIndex(int x, int y, int level) const;
    QuadTreeNode& GetRoot() { return m_Nodes.back(); }
    void SetSubtreeState(QuadTreeNode& node, int state);

    // Level selection from a camera at cameraPosition with the near plane,
    // vertical field of view (degrees) and pixel height of its view.
    void SetupForView(const Vector3f& cameraPosition, float nearPlane, float fieldOfView, float pixelHeight, int maxLOD,
                      float pixelError, float splatDistance);
    // The same for a camera: its Transform's position, near plane, field of
    // view and pixel rectangle.
    void SetupForCamera(const Camera& camera, int maxLOD, float pixelError, float splatDistance);
    void EnforceNeighborConstraint(QuadTreeNode& node);

    // The render pass from the root: buffers made current for drawn patches
    // and returned for patches no longer drawn; emit is called once per drawn
    // patch. A view equal to the last one, on a renderer without neighbours
    // and unchanged since its last pass, draws last pass's list again
    // without walking the tree.
    template <class Emit> void RenderPatches(Emit&& emit);
    // Forgets the last pass's selection: the next view walks the tree. Every
    // change of the nodes, their errors, bounds or buffers calls it.
    void InvalidateSelection();
    bool IsReusingSelection() const { return m_ReuseSelection; }
    int ComputeEdgeMask(const QuadTreeNode& node);
    void PrepareNodeBuffers(QuadTreeNode& node);
    void ReleaseNodeBuffers(QuadTreeNode& node);
    void ReleaseSubtreeBuffers(QuadTreeNode& node);
    void ReleaseGpuBuffers();

    // Positions of a patch (terrain-local) into a stream of the given stride.
    static void FillPatchPositions(const Heightmap& heights, uint8_t* positions, int stride, int x, int y, int level);
    // Vertices of a patch into streams of the given stride; null streams are skipped.
    void FillPatchVertices(uint8_t* positions, uint8_t* normals, uint8_t* uvs, int stride, int x, int y,
                           int level) const;
    MeshBuffer* BuildPatchVertexBuffer(int x, int y, int level);
    MeshBuffer* GetIndexBuffer(int mask);

    // Neighbours for this frame (null: none).
    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* right, TerrainRenderer* top, TerrainRenderer* bottom);
    TerrainRenderer* GetNeighbor(int direction) const { return m_Neighbors[direction]; }
    // HeightmapNeighbours.
    const Heightmap& GetNeighbourHeightmap() const override { return *ResolveHeightmap(); }
    const HeightmapNeighbours* GetNeighbour(Side side) const override;

    int GetLevels() const { return m_Levels; }
    int GetMaxLevel() const { return m_MaxLevel; }
    float GetErrorFactor() const { return m_ErrorFactor; }
    float GetSplatDistanceSquared() const { return m_SplatDistanceSquared; }
    const Vector3f& GetTerrainPosition() const { return m_TerrainPosition; }
    const DynamicArray<MeshBuffer*>& GetFreeVertexBuffers() const { return m_FreeVertexBuffers; }
    // The nodes for change: the selection is walked again at the next view.
    std::vector<QuadTreeNode>& GetNodes()
    {
        InvalidateSelection();
        return m_Nodes;
    }

    Vector4f m_LightmapScaleOffset{1.0f, 1.0f, 0.0f, 0.0f};
    Vector4f m_RealtimeLightmapScaleOffset{1.0f, 1.0f, 0.0f, 0.0f};
    int16_t m_LightmapIndex = -1;
    int16_t m_RealtimeLightmapIndex = -1;

private:
    // What a level selection depends on besides the nodes: the view's
    // arguments as given.
    struct ViewKey
    {
        Vector3f cameraPosition;
        float nearPlane = 0.0f, fieldOfView = 0.0f, pixelHeight = 0.0f;
        int maxLOD = 0;
        float pixelError = 0.0f, splatDistance = 0.0f;
        bool operator==(const ViewKey& other) const
        {
            return cameraPosition == other.cameraPosition && nearPlane == other.nearPlane &&
                   fieldOfView == other.fieldOfView && pixelHeight == other.pixelHeight && maxLOD == other.maxLOD &&
                   pixelError == other.pixelError && splatDistance == other.splatDistance;
        }
    };
    static bool IsLost(const MeshBuffer* holder)
    {
        return holder != nullptr && (holder->buffer == nullptr || holder->buffer->IsContentsLost());
    }
    bool HasNeighbors() const;
    template <class Emit> void RenderPatches(QuadTreeNode& node, Emit& emit);
    void SelectLOD(QuadTreeNode& node);
    void ForceSplit(QuadTreeNode& node);
    QuadTreeNode* ParentOf(const QuadTreeNode& node, TerrainRenderer*& owner);
    void MarkDrawn(QuadTreeNode& node);
    void ReturnToFreeList(MeshBuffer* buffer);

    std::array<TerrainRenderer*, 4> m_Neighbors{};
    std::vector<QuadTreeNode> m_Nodes;
    // The index of each level's first node.
    std::vector<int> m_LevelStart;
    int m_Levels = 0;
    Vector3f m_TerrainPosition;
    Vector3f m_CameraPosition;
    int m_MaxLevel = 0;
    float m_ErrorFactor = 0.0f;
    float m_SplatDistanceSquared = 0.0f;
    int32_t m_TerrainDataID = 0;
    DynamicArray<MeshBuffer*> m_FreeVertexBuffers{kMemTerrain};
    std::array<MeshBuffer*, 16> m_IndexBuffers{};
    // The last walked view and the drawn patches it gave, in draw order
    // (nodes of m_Nodes, which is only remade after InvalidateSelection).
    ViewKey m_LastView;
    bool m_SelectionValid = false;
    bool m_ReuseSelection = false;
    std::vector<QuadTreeNode*> m_DrawList;
};

template <class Emit> void TerrainRenderer::RenderPatches(Emit&& emit)
{
    if (m_ReuseSelection)
    {
        m_ReuseSelection = false;
        // Buffer contents are lost together, when the device resets: the
        // first patch's vertices and index list tell for all (every index
        // list the kept patches use was made before that pass, as its was).
        const QuadTreeNode* first = m_DrawList.empty() ? nullptr : m_DrawList[0];
        const bool lost = first != nullptr && (IsLost(first->vertexBuffer) || IsLost(first->indexBuffer));
        for (QuadTreeNode* kept : m_DrawList)
        {
            QuadTreeNode& node = *kept;
            if (lost || node.vertexBuffer == nullptr || node.indexBuffer == nullptr)
                PrepareNodeBuffers(node);
            emit(node);
        }
        return;
    }
    m_DrawList.clear();
    auto record = [&](QuadTreeNode& node)
    {
        m_DrawList.push_back(&node);
        emit(node);
    };
    RenderPatches(GetRoot(), record);
    // A neighbour's selection changes from frame to frame, so only a lone
    // terrain keeps its list.
    m_SelectionValid = !HasNeighbors();
}

template <class Emit> void TerrainRenderer::RenderPatches(QuadTreeNode& node, Emit& emit)
{
    switch (node.state)
    {
    case QuadTreeNode::kDrawn:
    {
        if (!(node.previousState == QuadTreeNode::kDrawn && node.error < 3.4e38f))
            node.flags |= QuadTreeNode::kRebuildVertices;
        const int mask = ComputeEdgeMask(node);
        if (mask != node.edgeMask)
        {
            node.edgeMask = mask;
            node.flags |= QuadTreeNode::kChooseIndices;
        }
        // The children give their buffers back before this patch takes one.
        if (node.previousState == QuadTreeNode::kSplit)
            for (int i = 0; i < 4; ++i)
                ReleaseSubtreeBuffers(GetChild(node, i));
        PrepareNodeBuffers(node);
        emit(node);
        break;
    }
    case QuadTreeNode::kSplit:
        if (node.previousState == QuadTreeNode::kDrawn)
            ReleaseNodeBuffers(node);
        for (int i = 0; i < 4; ++i)
            RenderPatches(GetChild(node, i), emit);
        break;
    default:
        if (node.previousState == QuadTreeNode::kSplit)
            for (int i = 0; i < 4; ++i)
                ReleaseSubtreeBuffers(GetChild(node, i));
        else if (node.previousState == QuadTreeNode::kDrawn)
            ReleaseNodeBuffers(node);
        break;
    }
    node.previousState = node.state;
}
