/*
 * Picks the terrain patches to draw for a view and supplies their vertex and index buffers.
 * SetupForView walks the quadtree from the root and marks each node it reaches as split or drawn,
 * with hidden nodes below the drawn ones. EnforceNeighborConstraint then reads those states, also
 * in linked terrains, so their selections have to be made first. RenderPatches comes last: it
 * compares each node's state with previousState to decide which buffers to build and which to give
 * back. Vertex buffers circulate through one free list per renderer, while the index buffers are
 * shared by its nodes, one per edge mask.
 */
#include "Runtime/Landscape/Terrain/TerrainRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/Types/GfxBuffer.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Landscape/Terrain/TerrainIndexLists.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Mesh/Skinning.h"

namespace
{
constexpr uint32_t kVertexTarget = 1;
constexpr uint32_t kIndexTarget = 2;
constexpr int kSide = TerrainIndexLists::kPatchVertexSide;
constexpr int kVertexCount = TerrainIndexLists::kPatchVertexCount;
constexpr uint32_t kVertexBytes = TerrainRenderer::kStride * kVertexCount;

// Drops one reference and clears the caller's pointer, so a second call on the same holder does
// nothing.
void Release(MeshBuffer*& holder)
{
    if (holder != nullptr)
        holder->Release();
    holder = nullptr;
}

// The stored error is multiplied by the vertical scale, which puts it in the same units as the
// camera distance that SelectLOD compares it with.
float NodeError(const Heightmap& heights, int index)
{
    return heights.GetPrecomputedError()[index] * heights.GetScale().y;
}
} // namespace

TerrainRenderer::TerrainRenderer(int32_t terrainDataID, int levels, const Vector3f& terrainPosition)
    : m_Levels(levels), m_TerrainPosition(terrainPosition), m_TerrainDataID(terrainDataID)
{
    InitNodes();
}

TerrainRenderer::~TerrainRenderer()
{
    ReleaseGpuBuffers();
    for (QuadTreeNode& node : m_Nodes)
        node.flags &= ~(QuadTreeNode::kRebuildVertices | QuadTreeNode::kChooseIndices);
}

TerrainData* TerrainRenderer::ResolveTerrainData() const
{
    return PPtr<TerrainData>::FromInstanceID(m_TerrainDataID).Resolve();
}

// Resolved afresh on each call and null once the terrain data is gone, so callers check the result
// instead of keeping the pointer.
const Heightmap* TerrainRenderer::ResolveHeightmap() const
{
    const TerrainData* data = ResolveTerrainData();
    return data != nullptr ? &data->GetHeightmap() : nullptr;
}

// SetupForView returns early when it reuses a selection, so a change arriving between it and the
// render pass has to do the skipped walk here. The stored camera position, error factor and level
// limit still fit, because reuse requires a view equal to the last one.
void TerrainRenderer::InvalidateSelection()
{
    m_SelectionValid = false;
    if (!m_ReuseSelection)
        return;
    // This view's selection was skipped: make it now from the changed nodes.
    m_ReuseSelection = false;
    if (ResolveHeightmap() != nullptr)
        SelectLOD(GetRoot());
}

bool TerrainRenderer::HasNeighbors() const
{
    return std::any_of(m_Neighbors.begin(), m_Neighbors.end(), [](const TerrainRenderer* r) { return r != nullptr; });
}

// Lays the nodes out level by level from the finest, so the single root is the last element, which
// is what GetRoot returns. Only position, level, error and bounds are written: nodes that survive
// the resize keep their buffers, flags and states.
void TerrainRenderer::InitNodes()
{
    InvalidateSelection();
    m_LevelStart.assign(static_cast<size_t>(m_Levels) + 1, 0);
    for (int level = 1; level <= m_Levels; ++level)
    {
        // With m_Levels = 2, level 0 has 4 x 4 nodes and level 1 has 2 x 2, so the levels start at
        // 0, 16 and 20, and node 20 is the root.
        const int side = (1 << m_Levels) >> (level - 1);
        m_LevelStart[static_cast<size_t>(level)] = m_LevelStart[static_cast<size_t>(level) - 1] + side * side;
    }
    const Heightmap* heights = ResolveHeightmap();
    if (heights == nullptr)
    {
        // One default node stays behind, so that GetRoot still has an element to return without a
        // heightmap.
        m_Nodes.clear();
        m_Nodes.resize(1);
        return;
    }
    m_Nodes.resize(static_cast<size_t>(heights->GetPatchCount()));
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int n = 1 << (m_Levels - level);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                const int index = heights->GetPatchIndex(x, y, level);
                QuadTreeNode& node = m_Nodes[index];
                node.x = x;
                node.y = y;
                node.level = level;
                node.error = NodeError(*heights, index);
                AABB bounds = heights->GetPatchBounds(x, y, level);
                // Heightmap bounds are terrain-local; moving the centre puts them in the camera's
                // space for the distance tests.
                bounds.m_Center = bounds.m_Center + m_TerrainPosition;
                node.bounds = bounds;
            }
    }
}

void TerrainRenderer::RefreshErrors()
{
    InvalidateSelection();
    const Heightmap* heights = ResolveHeightmap();
    if (heights == nullptr)
        return;
    for (QuadTreeNode& node : m_Nodes)
    {
        node.error = NodeError(*heights, heights->GetPatchIndex(node.x, node.y, node.level));
        // The buffers stay with their nodes for now. A vertex buffer is refilled when
        // PrepareNodeBuffers next meets the flag, so patches that are not drawn cost nothing.
        node.flags |= QuadTreeNode::kRebuildVertices;
    }
}

void TerrainRenderer::RefreshBounds()
{
    InvalidateSelection();
    const Heightmap* heights = ResolveHeightmap();
    if (heights == nullptr)
        return;
    for (QuadTreeNode& node : m_Nodes)
    {
        AABB bounds = heights->GetPatchBounds(node.x, node.y, node.level);
        bounds.m_Center = bounds.m_Center + m_TerrainPosition;
        node.bounds = bounds;
    }
}

// Buffers go back to the free list before InitNodes resizes the array, since a node removed by the
// resize would take its buffer pointer with it. Resetting both states makes the next pass treat
// every patch as newly shown. m_Levels keeps its value if the heightmap is gone.
void TerrainRenderer::ReloadHeightmap()
{
    for (QuadTreeNode& node : m_Nodes)
    {
        if (node.state == QuadTreeNode::kDrawn)
            ReleaseNodeBuffers(node);
        node.state = QuadTreeNode::kHidden;
        node.previousState = QuadTreeNode::kHidden;
    }
    if (const Heightmap* heights = ResolveHeightmap())
        m_Levels = heights->GetLevels();
    InitNodes();
}

// The result can belong to a linked terrain when the coordinates lie just outside this one; use
// FindNodeWithOwner where that matters.
QuadTreeNode* TerrainRenderer::FindNode(int x, int y, int level)
{
    TerrainRenderer* owner = nullptr;
    return FindNodeWithOwner(x, y, level, owner);
}

// Coordinates are in patches of the given level and may lie one step outside the terrain, in which
// case the search moves to the linked renderer and rewrites the crossed coordinate. With 4 patches
// per side, x = -1 becomes x = 3 in a left neighbour of equal size. The owner is set only when a
// node is returned; it is null otherwise.
QuadTreeNode* TerrainRenderer::FindNodeWithOwner(int x, int y, int level, TerrainRenderer*& owner)
{
    owner = nullptr;
    if (level < 0)
        return nullptr;
    TerrainRenderer* at = this;
    // One step across a border is all a neighbour query needs; the guard
    // stops a malformed ring of links.
    for (int steps = 0; steps < 4 && at->m_Levels >= level; ++steps)
    {
        const int n = 1 << (at->m_Levels - level);
        if (x >= 0 && x < n && y >= 0 && y < n)
        {
            const int index = at->NodeIndex(x, y, level);
            if (index < 0 || static_cast<size_t>(index) >= at->m_Nodes.size())
                return nullptr;
            owner = at;
            return &at->m_Nodes[index];
        }
        if (x == -1 && at->m_Neighbors[kDirLeft] != nullptr)
        {
            at = at->m_Neighbors[kDirLeft];
            x = (1 << (at->m_Levels - level)) - 1;
        }
        else if (x == n && at->m_Neighbors[kDirRight] != nullptr)
        {
            at = at->m_Neighbors[kDirRight];
            x = 0;
        }
        else if (y == n && at->m_Neighbors[kDirTop] != nullptr)
        {
            at = at->m_Neighbors[kDirTop];
            y = 0;
        }
        else if (y == -1 && at->m_Neighbors[kDirBottom] != nullptr)
        {
            at = at->m_Neighbors[kDirBottom];
            y = (1 << (at->m_Levels - level)) - 1;
        }
        else
            return nullptr;
    }
    return nullptr;
}

QuadTreeNode* TerrainRenderer::GetNeighborNode(const QuadTreeNode& node, int direction, TerrainRenderer*& owner)
{
    // Rows follow the Direction enum: left, right, top, bottom. Top is towards larger y.
    static constexpr int kStep[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
    return FindNodeWithOwner(node.x + kStep[direction][0], node.y + kStep[direction][1], node.level, owner);
}

// Bit 0 of i selects the column and bit 1 the row: child 3 of node (1, 0) is (3, 1) one level
// down. The node must be above level 0, which has no children.
QuadTreeNode& TerrainRenderer::GetChild(const QuadTreeNode& node, int i)
{
    return m_Nodes[NodeIndex(node.x * 2 + (i & 1), node.y * 2 + (i >> 1), node.level - 1)];
}

int TerrainRenderer::NodeIndex(int x, int y, int level) const
{
    // The heightmap's patch order: level by level from the finest, rows of
    // (1 << (levels - level)) patches.
    return m_LevelStart[static_cast<size_t>(level)] + y * ((1 << m_Levels) >> level) + x;
}

// Changes the descendants, not the node itself. The walk stops at a child that already has the
// state, which is enough for hiding because everything below a hidden node is hidden as well.
void TerrainRenderer::SetSubtreeState(QuadTreeNode& node, int state)
{
    m_SelectionValid = false;
    if (node.level == 0)
        return;
    for (int i = 0; i < 4; ++i)
    {
        QuadTreeNode& child = GetChild(node, i);
        if (child.state != state)
        {
            child.state = state;
            SetSubtreeState(child, state);
        }
    }
}

void TerrainRenderer::SetupForView(const Vector3f& cameraPosition, float nearPlane, float fieldOfView,
                                   float pixelHeight, int maxLOD, float pixelError, float splatDistance)
{
    const ViewKey view{cameraPosition, nearPlane, fieldOfView, pixelHeight, maxLOD, pixelError, splatDistance};
    // Reuse needs an exactly equal view and a selection completed by a render pass. Linked
    // terrains rule it out, because a neighbour can force splits here even when this view stands
    // still.
    m_ReuseSelection = m_SelectionValid && view == m_LastView && !HasNeighbors();
    m_LastView = view;
    if (m_ReuseSelection)
        return;
    // Level 0 is the finest, so maxLOD is the finest level the walk may reach: 0 allows full
    // detail, and m_Levels draws the root alone.
    m_MaxLevel = std::clamp(maxLOD, 0, m_Levels);
    m_CameraPosition = cameraPosition;
    m_SplatDistanceSquared = splatDistance * splatDistance;
    const float halfAngle = fieldOfView * 0.5f / 360.0f * 2.0f * 3.14159265358979f;
    // Gives the distance per unit of height error at which a patch becomes accurate enough; the
    // near plane cancels out. With a 60 degree view, 1080 pixels and a pixel error of 5 it is
    // 1.732 / (10 / 1080), about 187, so a patch with error 2 is drawn whole beyond about 374
    // units.
    m_ErrorFactor = (nearPlane / std::fabs(std::tan(halfAngle) * nearPlane)) / (pixelError * 2.0f / pixelHeight);
    m_SelectionValid = false;
    if (ResolveHeightmap() != nullptr)
        SelectLOD(GetRoot());
}

void TerrainRenderer::SetupForCamera(const Camera& camera, int maxLOD, float pixelError, float splatDistance)
{
    const Transform* transform = camera.GetTransform();
    // A camera without a Transform is taken to be at the origin.
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    SetupForView(position, camera.GetNear(), camera.GetFov(), camera.GetPixelRect().height, maxLOD, pixelError,
                 splatDistance);
}

// Hides everything below the node, so that no ground is drawn twice, and refreshes the kNear bit
// from the squared distance to the bounds. The other flags are kept because they carry pending
// buffer work.
void TerrainRenderer::MarkDrawn(QuadTreeNode& node)
{
    node.state = QuadTreeNode::kDrawn;
    const float d = SqrDistancePointAABB(m_CameraPosition, node.bounds);
    node.flags = static_cast<uint8_t>((node.flags & ~QuadTreeNode::kNear) | (d < m_SplatDistanceSquared ? 1 : 0));
    SetSubtreeState(node, QuadTreeNode::kHidden);
}

void TerrainRenderer::SelectLOD(QuadTreeNode& node)
{
    const float d = SqrDistancePointAABB(m_CameraPosition, node.bounds);
    const float e = m_ErrorFactor * node.error;
    // Both sides are squared, which avoids a root per node. The level test ends the recursion:
    // m_MaxLevel lies between 0 and the root's level, and each step goes down by exactly one.
    if (d > e * e || node.level == m_MaxLevel)
    {
        MarkDrawn(node);
        return;
    }
    node.state = QuadTreeNode::kSplit;
    for (int i = 0; i < 4; ++i)
        SelectLOD(GetChild(node, i));
}

QuadTreeNode* TerrainRenderer::ParentOf(const QuadTreeNode& node, TerrainRenderer*& owner)
{
    owner = this;
    return FindNode(node.x / 2, node.y / 2, node.level + 1);
}

// Split nodes only pass the call on; the work is done for drawn patches, which look at the
// same-level node across each of their four edges. Ending on a hidden node means that a coarser
// patch covers that place.
void TerrainRenderer::EnforceNeighborConstraint(QuadTreeNode& node)
{
    // A reused selection was constrained when it was made.
    if (m_ReuseSelection || node.state == QuadTreeNode::kHidden)
        return;
    if (node.state == QuadTreeNode::kSplit)
    {
        for (int i = 0; i < 4; ++i)
            EnforceNeighborConstraint(GetChild(node, i));
        return;
    }
    for (int direction = 0; direction < 4; ++direction)
    {
        TerrainRenderer* owner = nullptr;
        QuadTreeNode* neighbor = GetNeighborNode(node, direction, owner);
        if (neighbor == nullptr || neighbor->state != QuadTreeNode::kHidden || neighbor->level >= owner->m_Levels)
            continue;
        // A drawn parent is one level coarser, which the stitched index lists can join. A hidden
        // parent means a gap of two levels or more: beside a drawn level-2 patch, a level-0 patch
        // finds both the level-0 and the level-1 node hidden, and forcing the level-1 node to be
        // drawn leaves a difference of one.
        QuadTreeNode* parent = owner->FindNode(neighbor->x / 2, neighbor->y / 2, neighbor->level + 1);
        if (parent != nullptr && parent->state == QuadTreeNode::kHidden)
            owner->ForceSplit(*parent);
    }
}

// Makes the given hidden node drawn by splitting its parent, so its three siblings become drawn
// too. The root has no parent to split and is left alone.
void TerrainRenderer::ForceSplit(QuadTreeNode& node)
{
    if (node.level >= m_Levels)
        return;
    QuadTreeNode* parent = FindNode(node.x / 2, node.y / 2, node.level + 1);
    if (parent == nullptr)
        return;
    // The split has to start at the drawn ancestor, so the recursion first climbs to it and then
    // brings each level down in turn until this parent is drawn itself.
    if (parent->state == QuadTreeNode::kHidden)
        ForceSplit(*parent);
    if (parent->state != QuadTreeNode::kDrawn)
        return;
    for (int i = 0; i < 4; ++i)
        MarkDrawn(GetChild(*parent, i));
    // The four new patches are finer than the one they replace and may now be too fine for their
    // own neighbours, so the constraint spreads outwards from here, across terrain borders if need
    // be.
    for (int i = 0; i < 4; ++i)
        EnforceNeighborConstraint(GetChild(*parent, i));
    parent->state = QuadTreeNode::kSplit;
}

// A set bit means the edge keeps full resolution, either because the neighbour is at least as fine
// or because there is none. A clear bit marks a coarser neighbour to stitch to: if only the left
// one is coarser, the mask is 14.
int TerrainRenderer::ComputeEdgeMask(const QuadTreeNode& node)
{
    int mask = 0;
    for (int direction = 0; direction < 4; ++direction)
    {
        TerrainRenderer* owner = nullptr;
        const QuadTreeNode* neighbor = GetNeighborNode(node, direction, owner);
        if (neighbor == nullptr || neighbor->state != QuadTreeNode::kHidden)
            mask |= 1 << direction;
    }
    return mask;
}

// Passes the node's reference to the free list; the caller has to overwrite or clear its own
// pointer afterwards.
void TerrainRenderer::ReturnToFreeList(MeshBuffer* buffer)
{
    if (buffer != nullptr)
        m_FreeVertexBuffers.PushBack(buffer);
}

void TerrainRenderer::PrepareNodeBuffers(QuadTreeNode& node)
{
    // IsLost is false for null, hence the separate null test. The old buffer goes to the free list
    // before a new one is requested, so with an otherwise empty list the patch gets its own buffer
    // back.
    if ((node.flags & QuadTreeNode::kRebuildVertices) || node.vertexBuffer == nullptr || IsLost(node.vertexBuffer))
    {
        ReturnToFreeList(node.vertexBuffer);
        node.vertexBuffer = BuildPatchVertexBuffer(node.x, node.y, node.level);
        node.flags &= ~QuadTreeNode::kRebuildVertices;
    }
    if ((node.flags & QuadTreeNode::kChooseIndices) || node.indexBuffer == nullptr || IsLost(node.indexBuffer))
    {
        // A node whose edges have not been computed yet has mask -1 and takes list 15, with all
        // four edges at full resolution.
        node.indexBuffer = GetIndexBuffer(node.edgeMask < 0 ? 15 : node.edgeMask);
        node.flags &= ~QuadTreeNode::kChooseIndices;
    }
}

void TerrainRenderer::ReleaseNodeBuffers(QuadTreeNode& node)
{
    ReturnToFreeList(node.vertexBuffer);
    node.vertexBuffer = nullptr;
    // Just forgotten, not released: the reference belongs to m_IndexBuffers and other patches may
    // be using the same list.
    node.indexBuffer = nullptr;
    node.flags &= ~(QuadTreeNode::kRebuildVertices | QuadTreeNode::kChooseIndices);
}

// Follows previousState rather than state, because the buffers were handed out by the last pass
// and this pass's selection has already overwritten state. Clearing previousState at the end keeps
// a later visit from releasing them again.
void TerrainRenderer::ReleaseSubtreeBuffers(QuadTreeNode& node)
{
    if (node.previousState == QuadTreeNode::kHidden)
        return;
    if (node.previousState == QuadTreeNode::kDrawn)
        ReleaseNodeBuffers(node);
    else if (node.level > 0)
        for (int i = 0; i < 4; ++i)
            ReleaseSubtreeBuffers(GetChild(node, i));
    node.previousState = QuadTreeNode::kHidden;
}

// Nodes hand their vertex buffers to the free list first, so releasing that list drops them all.
// The flags set here let the renderer go on being used, as the next pass then builds everything
// again.
void TerrainRenderer::ReleaseGpuBuffers()
{
    InvalidateSelection();
    for (QuadTreeNode& node : m_Nodes)
    {
        ReturnToFreeList(node.vertexBuffer);
        node.vertexBuffer = nullptr;
        node.indexBuffer = nullptr;
        node.flags |= QuadTreeNode::kRebuildVertices | QuadTreeNode::kChooseIndices;
    }
    for (MeshBuffer*& buffer : m_FreeVertexBuffers)
        Release(buffer);
    m_FreeVertexBuffers.Clear();
    for (MeshBuffer*& buffer : m_IndexBuffers)
        Release(buffer);
}

// Writes 17 x 17 vertices with the x index outermost, an order the index lists depend on.
// Neighbouring patches share their border samples: at level 1, patch 0 ends at sample 2 * 16 = 32,
// where patch 1 begins.
void TerrainRenderer::FillPatchPositions(const Heightmap& heights, uint8_t* positions, int stride, int x, int y,
                                         int level)
{
    const int s = 1 << level;
    const Vector3f scale = heights.GetScale();
    const float heightScale = scale.y / Heightmap::kMaxSample;
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j)
        {
            const int sx = s * (16 * x + i);
            const int sy = s * (16 * y + j);
            const float position[3] = {static_cast<float>(sx) * scale.x,
                                       static_cast<float>(heights.GetSample(sx, sy)) * heightScale,
                                       static_cast<float>(sy) * scale.z};
            // Copied as bytes because the stream is a plain byte pointer with any stride, which
            // need not be aligned for floats.
            std::memcpy(positions + static_cast<size_t>(kSide * i + j) * stride, position, sizeof(position));
        }
}

// The heightmap must resolve, as it is used here without a check. All three streams share one
// stride, so they can be separate arrays or offsets into one interleaved block.
void TerrainRenderer::FillPatchVertices(uint8_t* positions, uint8_t* normals, uint8_t* uvs, int stride, int x, int y,
                                        int level) const
{
    const Heightmap& heights = *ResolveHeightmap();
    FillPatchPositions(heights, positions, stride, x, y, level);
    const int s = 1 << level;
    // Dividing by samples minus one makes the coordinates run from 0 to 1 over the whole terrain.
    // At width 513 and level 0 the step is 1/512, so patch 2 starts at 32/512 = 0.0625.
    const float uStep = static_cast<float>(s) / static_cast<float>(heights.GetWidth() - 1);
    const float vStep = static_cast<float>(s) / static_cast<float>(heights.GetHeight() - 1);
    const float uBase = 16.0f * static_cast<float>(x) * uStep;
    const float vBase = 16.0f * static_cast<float>(y) * vStep;
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j)
        {
            const size_t offset = static_cast<size_t>(kSide * i + j) * stride;
            if (normals != nullptr)
            {
                // Passing this renderer lets the normal take in samples from linked terrains, so
                // that lighting can match along a shared border.
                const Vector3f n =
                    heights.ComputeSampleNormalAcrossNeighbors(s * (16 * x + i), s * (16 * y + j), *this);
                std::memcpy(normals + offset, &n, sizeof(float) * 3);
            }
            if (uvs != nullptr)
            {
                const float uv[2] = {uBase + static_cast<float>(i) * uStep, vBase + static_cast<float>(j) * vStep};
                std::memcpy(uvs + offset, uv, sizeof(uv));
            }
        }
}

MeshBuffer* TerrainRenderer::BuildPatchVertexBuffer(int x, int y, int level)
{
    MeshBuffer* holder = nullptr;
    if (!m_FreeVertexBuffers.Empty())
    {
        holder = m_FreeVertexBuffers[0];
        m_FreeVertexBuffers.Erase(0);
    }
    GfxBufferDesc desc;
    desc.size = kVertexBytes;
    desc.target = kVertexTarget;
    holder = MeshBuffer::ReuseOrCreate(holder, desc, false);
    GfxDevice* device = GetGfxDevice();
    if (holder == nullptr || device == nullptr)
        return holder;
    // 9248 bytes is above the stack scratch limit, so the block is heap scratch.
    std::vector<uint8_t> block(kVertexBytes);
    // Position, normal and texture coordinates lie interleaved at bytes 0, 12 and 24 of each
    // 32-byte vertex.
    FillPatchVertices(block.data(), block.data() + kNormalOffset, block.data() + kTexCoordOffset, kStride, x, y, level);
    device->UpdateBuffer(holder->buffer, block.data(), 0);
    return holder;
}

// Lists are created on first use and kept for the renderer's life or until ReleaseGpuBuffers. The
// array holds the reference, so callers must not release the result. It is null without a device
// or when creation fails, and a later call then tries again.
MeshBuffer* TerrainRenderer::GetIndexBuffer(int mask)
{
    MeshBuffer*& holder = m_IndexBuffers[mask & 15];
    if (holder != nullptr && !IsLost(holder))
        return holder;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return nullptr;
    const std::vector<uint16_t>& triangles = TerrainIndexLists::GetTriangles(mask);
    const uint32_t bytes = static_cast<uint32_t>(triangles.size() * sizeof(uint16_t));
    if (holder != nullptr && holder->buffer != nullptr)
    {
        // Lost contents are refilled in place, so the other nodes that point to this holder stay
        // valid.
        device->UpdateBuffer(holder->buffer, triangles.data(), 0);
        return holder;
    }
    Release(holder);
    GfxBufferDesc desc;
    desc.size = bytes;
    desc.target = kIndexTarget;
    GfxBuffer* buffer = device->CreateBuffer(desc, triangles.data(), 0);
    if (buffer != nullptr)
        holder = NewRefCounted<MeshBuffer>(kMemGeometry, buffer);
    return holder;
}

void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* right, TerrainRenderer* top,
                                   TerrainRenderer* bottom)
{
    m_Neighbors = {left, right, top, bottom};
    // Unlinking needs no reset: a pass that ends with neighbours leaves m_SelectionValid false
    // anyway.
    if (HasNeighbors())
        InvalidateSelection();
}

const HeightmapNeighbours* TerrainRenderer::GetNeighbour(Side side) const
{
    // Side and Direction order the last two entries differently, so bottom and top change places
    // here.
    static constexpr int kDirectionOfSide[4] = {kDirLeft, kDirRight, kDirBottom, kDirTop};
    const TerrainRenderer* neighbor = m_Neighbors[kDirectionOfSide[side]];
    // A neighbour without a heightmap counts as absent, because GetNeighbourHeightmap dereferences
    // it unchecked.
    return neighbor != nullptr && neighbor->ResolveHeightmap() != nullptr ? neighbor : nullptr;
}
