#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Landscape/Terrain/TerrainDatabases.h"

class Mesh;
class TreeDatabase;
struct TreePrototypeData;

// The cell tree of a terrain's mesh trees: cells split in two at a plane
// until a leaf holds at most the leaf limit (500) or all its trees stand on
// one spot. Far cells are drawn whole as one billboard mesh each; the rest is
// sorted tree by tree into near (meshes) and billboard trees.

// Where the trees stand: the instances, their prototype records and the
// terrain's placement.
struct TreeCellPlacement
{
    const std::vector<TreeInstance>* instances = nullptr;
    const std::vector<TreePrototypeData>* records = nullptr;
    Vector3f terrainPosition;
    Vector3f terrainSize;

    size_t Count() const { return instances->size(); }

    const TreeInstance& Instance(int tree) const;
    const TreePrototypeData& Prototype(int tree) const;
    Vector3f WorldPosition(int tree) const;
    // The prototype's scaled bounds times (width, height, width) at the tree.
    MinMaxAABB ScaledBox(int tree) const;
};

struct TreeCell
{
    std::vector<int> trees; // leaves only
    MinMaxAABB bounds;
    Mesh* billboardMesh = nullptr;
    int lastRegion = -1;
    int currentRegion = 0;
    // 0 no mesh; 1 built and drawn this draw; -1 drawn last draw, not yet seen.
    int validMark = 0;
    Vector3f splitNormal;
    float splitDistance = 0.0f;
    TreeCell* left = nullptr; // the positive side of the plane
    TreeCell* right = nullptr;
    // How often the quad order was written (a rewrite is a full index upload).
    int indexWrites = 0;

    TreeCell() = default;
    ~TreeCell();
    TreeCell(const TreeCell&) = delete;
    TreeCell& operator=(const TreeCell&) = delete;
    bool IsLeaf() const { return !trees.empty() || (left == nullptr && right == nullptr); }
    float PlaneSide(const Vector3f& p) const { return Dot(splitNormal, p) + splitDistance; }
};

constexpr int kTreeCellLeafLimit = 500;

// Null when no tree has a mesh-tree prototype.
TreeCell* BuildTreeCells(const TreeCellPlacement& placement, int leafLimit);
void SplitTreeCell(TreeCell& cell, const TreeCellPlacement& placement, int leafLimit);
// Inserts the database's last tree; false when its leaf is full (twice the
// leaf limit) and the cells must be rebuilt.
bool InsertTreeIntoCells(TreeCell& root, const TreeCellPlacement& placement, int leafLimit);
MinMaxAABB ComputeTreesBounds(const std::vector<int>& trees, const TreeCellPlacement& placement);
MinMaxAABB ComputeTreePositionsBounds(const std::vector<int>& trees, const TreeCellPlacement& placement);

// The view region (0 to 8) of a point around a cell's rectangle: 4 inside.
int ClassifyViewRegion(const MinMaxAABB& bounds, const Vector3f& point);
// The squared horizontal distance from a point to the bounds' rectangle.
float SqrHorizontalDistance(const MinMaxAABB& bounds, const Vector3f& point);
// The quad order of a cell's trees for a region: back to front along the
// region's direction; list order for region 4.
std::vector<int> SortCellQuads(const std::vector<int>& trees, int region, const TreeCellPlacement& placement);

// One tree's billboard: its four corners share the position and colour.
struct TreeBillboardQuad
{
    Vector3f position;
    uint8_t color[4];
    float u0, u1, halfSize, halfWidth, bottom, top;
    AABB box; // for the mesh bounds
};
// colorSpace 1 is linear: the colour's red, green and blue become linear.
TreeBillboardQuad MakeTreeBillboardQuad(int tree, const TreeCellPlacement& placement, const Vector4f& imageRect,
                                        int colorSpace);
// The two triangles of each quad in the given order (quad i: vertices 4i to 4i + 3).
std::vector<uint16_t> MakeTreeBillboardIndices(const std::vector<int>& quadOrder);
