/*
 * Draws a terrain's trees for one camera per Render call. The cell tree is walked by horizontal
 * distance: far cells become one billboard mesh each, and in nearer or oversized cells single
 * trees are sorted into a billboard list and a near list. The billboards are submitted first, then
 * near mesh trees get their bend, tint and fade written to their nodes. m_VisibleCells points into
 * the cell tree, so billboard meshes are dropped before cells are deleted or rebuilt. Distances
 * recorded by the traversal serve the later sort and fade, so the traversal must come first.
 */
#include "Runtime/Landscape/Terrain/TreeRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Rotations.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Landscape/Details/PerlinNoise.h"
#include "Runtime/Landscape/Terrain/TreeDatabase.h"
#include "Runtime/Landscape/Terrain/TreeImposterRenderer.h"
#include "Runtime/Landscape/Wind/WindZone.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/Lighting/Light.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Runtime/Rendering/Lighting/Shadows/ShadowCasterCulling.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/RendererStartupObjects.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Foundation/Geometry/Intersection.h"

namespace
{
constexpr uint32_t kHiddenFlags = 61;
// A billboard mesh addresses its vertices with 16-bit indices.
constexpr size_t kMaxBillboardsPerMesh = 16384;
constexpr float kDegreesToRadians = 0.0174532924f;

FastPropertyName Named(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

// Height is ignored, so a camera rising straight up keeps its distance to each tree. The result is
// squared, as are the limits it is compared with.
float SqrHorizontal(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

Shader* FindTerrainShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

// Width drives both x and z: a width scale of 2 on a prototype scaled (1, 1, 1.5) gives 2 and 3,
// while y follows the height scale alone.
Vector3f InstanceScale(const TreeInstance& instance, const TreePrototypeData& record)
{
    return Vector3f(instance.widthScale * record.scale.x, instance.heightScale * record.scale.y,
                    instance.widthScale * record.scale.z);
}
} // namespace

Matrix4x4f GetTreeInstanceMatrix(const Vector3f& position, const TreeInstance& instance,
                                 const TreePrototypeData& record)
{
    Quaternionf rotation = Quaternionf::Identity();
    // Only level-of-detail trees are turned by their matrix; for other kinds the rotation stays
    // identity.
    if (record.kind == TreePrototypeData::kLODTree)
    {
        // The rotation is in radians, and a quaternion takes half the angle: a turn of pi gives
        // (0, 1, 0, 0) around the y axis.
        const float half = instance.rotation * 0.5f;
        rotation = Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half));
    }
    Matrix4x4f matrix;
    matrix.SetTRS(position, rotation, InstanceScale(instance, record));
    return matrix;
}

// Differs from GetTreeInstanceMatrix for level-of-detail trees only, whose turn is left out.
Matrix4x4f GetTreeInstanceMatrixNoRotation(const Vector3f& position, const TreeInstance& instance,
                                           const TreePrototypeData& record)
{
    Matrix4x4f matrix;
    matrix.SetTRS(position, Quaternionf::Identity(), InstanceScale(instance, record));
    return matrix;
}

// Tree distance 100, billboard distance 50 and fade 20 give a billboard start of 50 and a fade end
// of 70, stored squared as 4900 beside 10000 for the tree distance. With billboard distance 90 the
// fade is cut to 10, so it ends at the tree distance and not beyond it.
TreeDrawDistances ComputeTreeDrawDistances(float treeDistance, float billboardDistance, float crossFadeLength)
{
    TreeDrawDistances d;
    // A billboard distance beyond the tree distance is pulled in to it, which leaves no room for a
    // fade: all trees in range stay meshes.
    d.billboardStart = billboardDistance > treeDistance ? treeDistance : billboardDistance;
    d.fadeLength = std::clamp(crossFadeLength, 0.0f, std::max(treeDistance - d.billboardStart, 0.0f));
    d.crossFadeEnd = d.billboardStart + d.fadeLength;
    d.crossFadeEndSquared = d.crossFadeEnd * d.crossFadeEnd;
    d.treeDistanceSquared = treeDistance * treeDistance;
    return d;
}

// Gives 1 up to the billboard start and 0 from the fade's end, with a smooth curve between. For a
// fade from 50 to 70, distance 60 gives 0.5 and distance 65 gives about 0.16.
float ComputeTreeCrossFade(const TreeDrawDistances& distances, float squaredDistance)
{
    // Without a fade range the division below has no meaning, so a tree counts as full.
    if (distances.fadeLength <= 1e-6f)
        return 1.0f;
    const float x =
        std::clamp((distances.crossFadeEnd - std::sqrt(squaredDistance)) / distances.fadeLength, 0.0f, 1.0f);
    return 3.0f * x * x - 2.0f * x * x * x;
}

// Combines two rotations: a steady lean with the horizontal wind and a noisy sway. Both scale with
// bend, so a bend of 0 gives the identity matrix, and a fading tree, whose bend is reduced by its
// caller, comes to rest.
TreeBend ComputeTreeBend(const Vector3f& position, const Vector3f& extents, float bend, float time)
{
    TreeBend result;
    result.wind = ComputeWindAtBounds(AABB(position, extents));
    const Vector4f& w = result.wind;
    float s = std::sqrt(w.z * w.z + w.x * w.x);
    Vector3f axis(0, 0, 0);
    // The axis is horizontal and at right angles to the wind, so turning about it leans the tree
    // along the wind.
    if (s > 1e-5f)
        axis = Vector3f(w.z / s, 0.0f, -w.x / s);
    else
        s = 0.0f;
    // The noise runs with time and starts from the tree's position, so neighbours don't sway in
    // step. The two speeds differ to keep the x and z sway apart. Offset and divisor map noise
    // from -0.69 to 0.793 onto 0 to 1.
    const float g1 = (PerlinNoise2D(position.z * 0.22f - time * 4.3f, position.z * 9.005f) + 0.69f) / 1.483f;
    const float g2 = (PerlinNoise2D(position.x * 0.22f - time * 4.7f, position.x * 9.005f) + 0.69f) / 1.483f;
    // The sway's amplitude in radians comes from the wind's fourth component, independent of its
    // direction.
    const float u = bend * kDegreesToRadians * w.w;
    const Quaternionf sway = EulerToQuaternion(Vector3f(u * g2 * 0.7f, 0.0f, u * g1 * 0.5f), kOrderZXY);
    // The lean grows linearly with wind strength: bend 1 and strength 1 lean the tree 7 degrees.
    // In near calm s was set to 0, which makes the rotation below identity even though the axis is
    // zero.
    const float angle = bend * 7.0f * kDegreesToRadians * s;
    const float sinHalf = std::sin(angle * 0.5f);
    const Quaternionf bendRotation(axis.x * sinHalf, axis.y * sinHalf, axis.z * sinHalf, std::cos(angle * 0.5f));
    result.matrix.SetTRS(Vector3f(0, 0, 0), bendRotation * sway, Vector3f(1, 1, 1));
    return result;
}

TreeDrawer::TreeDrawer(TreeDatabase* database, const Vector3f& terrainSize, const Vector3f& terrainPosition)
    : m_TerrainSize(terrainSize), m_TerrainPosition(terrainPosition), m_ColorSpace(GetActiveColorSpace())
{
    // Without a database or a usable prototype the drawer stays inactive: m_Database isn't
    // assigned, and methods that need it test it first.
    if (database == nullptr)
        return;
    const std::vector<TreePrototypeData>& records = database->GetPrototypeData();
    if (std::none_of(records.begin(), records.end(),
                     [](const TreePrototypeData& r) { return r.kind != TreePrototypeData::kUnusable; }))
        return;
    m_Database = database;
    m_Imposter = std::make_unique<TreeImposterRenderer>(*database);
    Shader* shader = FindTerrainShader("Hidden/TerrainEngine/BillboardTree");
    if (shader == nullptr)
    {
        LogMessage("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader "
                   "in Graphics settings.",
                   0, __FILE__, __LINE__, 1);
        shader = FindTerrainShader("Diffuse");
    }
    m_BillboardMaterial = Material::CreateMaterial(shader, kHiddenFlags);
    const FastPropertyName mainTex = Named("_MainTex");
    // The fallback shader, or a material that couldn't be created, may lack the texture slot, so
    // the atlas is assigned only where the property exists.
    if (m_BillboardMaterial != nullptr && m_BillboardMaterial->HasProperty(mainTex))
        m_BillboardMaterial->SetTexture(mainTex, m_Imposter->GetAtlas());
    m_BillboardProperties = new PropertyValueSheet(kMemTerrain);
    // An empty terrain has no cell tree. Render copes with a null m_Cells, and InjectTree builds
    // the cells when the first mesh tree arrives.
    if (!database->GetInstances().empty())
        m_Cells = BuildTreeCells(Placement(), kTreeCellLeafLimit);
    CreateRenderNodes();
}

TreeDrawer::~TreeDrawer()
{
    // Billboard meshes go before the cells, because DropBillboardMeshes walks m_VisibleCells,
    // whose pointers lead into the cell tree.
    DestroyRenderNodes();
    DropBillboardMeshes();
    delete m_Cells;
    if (m_BillboardMaterial != nullptr)
        DestroyObjectInstance(m_BillboardMaterial);
    if (m_BillboardProperties != nullptr)
        m_BillboardProperties->Release();
}

// Points at the database's own lists instead of copying them, so it is cheap to build on each use
// but must not be kept across a change of those lists.
TreeCellPlacement TreeDrawer::Placement() const
{
    TreeCellPlacement placement;
    placement.instances = &m_Database->GetInstances();
    placement.records = &m_Database->GetPrototypeData();
    placement.terrainPosition = m_TerrainPosition;
    placement.terrainSize = m_TerrainSize;
    return placement;
}

// Rebuilds cells and render nodes from the database's present instances, with the leaf limit given
// by the caller.
void TreeDrawer::ReloadTrees(int leafLimit)
{
    if (m_Database != nullptr)
    {
        // The visible cells belong to the old tree.
        DropBillboardMeshes();
        delete m_Cells;
        m_Cells = BuildTreeCells(Placement(), leafLimit);
        DestroyRenderNodes();
        CreateRenderNodes();
    }
    // Cleared even without a database: the list holds tree indices, which may mean other trees
    // after a reload. Shrinking also gives its memory back.
    m_NearTrees.clear();
    m_NearTrees.shrink_to_fit();
}

// Returns whether the range changed. The same range again costs nothing, as no node is touched.
bool TreeDrawer::SetBakedProbeRange(int first, int count)
{
    if (first == m_BakedProbeFirst && count == m_BakedProbeCount)
        return false;
    m_BakedProbeFirst = first;
    m_BakedProbeCount = count;
    for (TreeLODNode& node : m_LODNodes)
    {
        // Each node's stored words are updated first and then passed to its render node, so the
        // two agree. Every node in this list must have its render node by now.
        ApplyBakedProbeRange(node.tree, node.rendererFlags, node.bakedProbe);
        node.source->SetProbeFlags(node.rendererFlags, node.bakedProbe);
    }
    return true;
}

void TreeDrawer::UpdateLODParameters(int layer)
{
    // Bias is the drawer's own multiplier times the global one, refreshed on each Render so that a
    // changed quality setting takes effect. Without a global manager the last values stay.
    if (const LODGroupManager* global = GetLODGroupManager())
    {
        m_LODManager.SetLODBias(m_LODBiasMultiplier * global->GetLODBias());
        m_LODManager.SetMaximumLODLevel(global->GetMaximumLODLevel());
        m_LODManager.SetCrossFadeAnimationDuration(global->GetCrossFadeAnimationDuration());
    }
    m_LODLayer = layer;
}

// Adds one tree that is already in the database's instance list, without a full reload.
// Level-of-detail trees get nodes and perhaps a wind record but don't enter the cells here; mesh
// trees go into the cells and get a mesh node.
void TreeDrawer::InjectTree(int index)
{
    if (m_Database == nullptr || index < 0 || static_cast<size_t>(index) >= m_Database->GetInstances().size())
        return;
    const TreeCellPlacement placement = Placement();
    if (placement.Prototype(index).kind == TreePrototypeData::kLODTree)
    {
        // The slot table is indexed by tree, and -1 means no mesh node. Growing it fills the gap
        // with -1, so a tree without a mesh node is recognised in DrawNearTrees.
        if (m_TreeSlots.size() <= size_t(index))
            m_TreeSlots.resize(size_t(index) + 1, -1);
        // The count before creation is also the index a new record will get. If the count hasn't
        // grown, the tree has no wind record to fill.
        const size_t records = m_WindRecords.Size();
        if (m_PrototypeEntries.empty())
            RebuildPrototypeEntries();
        CreateLODTreeNodes(index);
        if (m_WindRecords.Size() > records)
            m_WindRecords.FillDefaults(records);
        return;
    }
    if (m_TreeSlots.size() <= size_t(index))
        m_TreeSlots.resize(size_t(index) + 1, -1);
    // An unusable prototype or a mesh that doesn't resolve ends here: the tree keeps its slot of
    // -1 and isn't put into the cells.
    if (placement.Prototype(index).kind != TreePrototypeData::kMeshTree ||
        PPtr<Mesh>::FromInstanceID(placement.Prototype(index).mesh).Resolve() == nullptr)
        return;
    // Inserting into the existing cells is tried first. If there are none or the insertion reports
    // failure, the whole cell tree is rebuilt, and the meshes must go before the old cells do.
    if (m_Cells == nullptr || !InsertTreeIntoCells(*m_Cells, placement, kTreeCellLeafLimit))
    {
        DropBillboardMeshes();
        delete m_Cells;
        m_Cells = BuildTreeCells(placement, kTreeCellLeafLimit);
    }
    if (m_PrototypeEntries.empty())
        RebuildPrototypeEntries();
    CreateMeshTreeNode(index);
}

void TreeDrawer::DropBillboardMeshes()
{
    // Only cells with a nonzero mark are treated. The mark returns to 0, so DrawCellBillboards
    // builds a new mesh when the cell is next seen.
    for (TreeCell* cell : m_VisibleCells)
        if (cell->validMark != 0)
        {
            if (cell->billboardMesh != nullptr)
                DestroyObjectInstance(cell->billboardMesh);
            cell->billboardMesh = nullptr;
            cell->validMark = 0;
        }
    m_VisibleCells.clear();
    if (m_FrameMesh != nullptr)
        DestroyObjectInstance(m_FrameMesh);
    // With a null m_FrameMesh the next Render that needs one produces it again.
    m_FrameMesh = nullptr;
    DropExtraFrameMeshes();
}

// Called at the start of Render rather than after submission, because the submitted nodes still
// refer to these meshes until the frame is drawn.
void TreeDrawer::DropExtraFrameMeshes()
{
    for (Mesh* mesh : m_ExtraFrameMeshes)
        DestroyObjectInstance(mesh);
    m_ExtraFrameMeshes.clear();
}

// Visits cells recursively and sorts what it finds into m_VisibleCells, m_BillboardTrees and
// m_NearTrees. TraverseCells must have cleared the three lists first.
void TreeDrawer::CullCells(TreeCell& cell, const Plane* planes, const Vector3f& cameraPosition,
                           const TreeDrawDistances& distances)
{
    // The nearest horizontal point of the cell decides, so a whole branch is dropped as soon as
    // nothing in it can be in range.
    const float e = SqrHorizontalDistance(cell.bounds, cameraPosition);
    if (e > distances.treeDistanceSquared)
        return;
    if (!cell.IsLeaf())
    {
        // The far side of the plane first.
        const bool positive = cell.PlaneSide(cameraPosition) > 0.0f;
        // The visiting order becomes the order of m_VisibleCells, and with it the order in which
        // Render submits the cell meshes.
        TreeCell* first = positive ? cell.right : cell.left;
        TreeCell* second = positive ? cell.left : cell.right;
        if (first != nullptr)
            CullCells(*first, planes, cameraPosition, distances);
        if (second != nullptr)
            CullCells(*second, planes, cameraPosition, distances);
        return;
    }
    const TreeCellPlacement placement = Placement();
    // A cell too large for one 16-bit mesh is handled tree by tree.
    if (e > distances.crossFadeEndSquared && cell.trees.size() <= kMaxBillboardsPerMesh)
    {
        // A cell outside the view returns before it is marked, so TraverseCells will destroy the
        // mesh it may hold from last time.
        if (!IntersectAABBPlanes(cell.bounds.ToAABB(), planes, 6))
            return;
        // The order of the quads depends only on the region the camera is in. While the camera
        // stays in that region, the mesh is reused with its indices untouched.
        cell.currentRegion = ClassifyViewRegion(cell.bounds, cameraPosition);
        DrawCellBillboards(cell);
        // A fresh mesh has no indices yet. DrawCellBillboards then sets lastRegion to -1, which
        // differs from any region number, so the indices are written here at once.
        if (cell.currentRegion != cell.lastRegion && cell.billboardMesh != nullptr)
        {
            cell.lastRegion = cell.currentRegion;
            const std::vector<uint16_t> indices =
                MakeTreeBillboardIndices(SortCellQuads(cell.trees, cell.currentRegion, placement));
            cell.billboardMesh->SetIndices16(indices.data(), indices.size(), 0, kPrimitiveTriangles, false);
            ++cell.indexWrites;
        }
        return;
    }
    // The table covers all trees and only grows. Just the entries of trees visited in this
    // traversal are current, and only those are read afterwards.
    if (m_Distances.size() < m_Database->GetInstances().size())
        m_Distances.resize(m_Database->GetInstances().size());
    for (int tree : cell.trees)
    {
        const float w = SqrHorizontal(cameraPosition, placement.WorldPosition(tree));
        m_Distances[static_cast<size_t>(tree)] = w;
        // A tree exactly at the tree distance is already out, while a cell whose nearest point is
        // at that distance is still visited.
        if (w >= distances.treeDistanceSquared)
            continue;
        // With a fade end of 70 and a tree distance of 100, a tree at 80 becomes a billboard if it
        // is in view. If it isn't, it lands in the near list, where DrawNearTrees removes it by
        // its distance.
        if (w >= distances.crossFadeEndSquared && IntersectAABBPlanes(placement.ScaledBox(tree).ToAABB(), planes, 6))
            m_BillboardTrees.push_back(tree);
        else
            m_NearTrees.push_back(tree);
    }
}

// The mark has three states: 0 for no valid mesh, 1 for reached in this traversal, -1 for drawn
// last time and not reached yet. Only 0 builds a mesh, so a cell seen in successive renders keeps
// its own.
void TreeDrawer::DrawCellBillboards(TreeCell& cell)
{
    if (cell.validMark == 0)
    {
        if (cell.billboardMesh != nullptr)
            DestroyObjectInstance(cell.billboardMesh);
        cell.billboardMesh = Object::Produce<Mesh>();
        cell.billboardMesh->SetHideFlags(kHiddenFlags);
        cell.billboardMesh->SetName("tree billboard");
        // Vertices only: the indices depend on the view region and are written by CullCells.
        BuildBillboardMesh(*cell.billboardMesh, cell.trees, false);
        cell.lastRegion = -1;
    }
    // Overwrites a -1 from TraverseCells, which saves the mesh from being destroyed after the
    // walk.
    cell.validMark = 1;
    m_VisibleCells.push_back(&cell);
}

// Fills a mesh with one quad per tree in the order of the list. With writeIndices the quads are
// also drawn in that order; without it the caller must supply the indices.
void TreeDrawer::BuildBillboardMesh(Mesh& mesh, const std::vector<int>& trees, bool writeIndices)
{
    const TreeCellPlacement placement = Placement();
    const size_t n = trees.size();
    // Tree i owns vertices 4i to 4i + 3 and eight floats in each UV array, so tree 2 has vertices
    // 8 to 11 and floats 16 to 23.
    std::vector<Vector3f> positions(4 * n);
    std::vector<ColorRGBA> colors(4 * n);
    std::vector<float> uv0(8 * n), uv1(8 * n);
    MinMaxAABB bounds;
    for (size_t i = 0; i < n; ++i)
    {
        const int tree = trees[i];
        // The atlas cell is chosen by the instance's prototype index. Without an imposter renderer
        // the quad takes the full texture.
        const Vector4f rect = m_Imposter != nullptr
                                  ? m_Imposter->GetCellRect(static_cast<size_t>(placement.Instance(tree).index))
                                  : Vector4f(0, 0, 1, 1);
        const TreeBillboardQuad quad = MakeTreeBillboardQuad(tree, placement, rect, m_ColorSpace);
        const ColorRGBA color(quad.color[0] / 255.0f, quad.color[1] / 255.0f, quad.color[2] / 255.0f,
                              quad.color[3] / 255.0f);
        // The corners run lower left, lower right, upper left, upper right in both tables, and
        // must stay in step with each other. The first table pairs the atlas u with a signed half
        // size, the second holds the offsets across and up.
        const float first[4][2] = {
            {quad.u0, -quad.halfSize}, {quad.u1, -quad.halfSize}, {quad.u0, quad.halfSize}, {quad.u1, quad.halfSize}};
        const float second[4][2] = {{-quad.halfWidth, quad.bottom},
                                    {quad.halfWidth, quad.bottom},
                                    {-quad.halfWidth, quad.top},
                                    {quad.halfWidth, quad.top}};
        for (size_t c = 0; c < 4; ++c)
        {
            // All four corners share the tree's position; only the UV sets tell them apart, and
            // the shader has to spread them into a quad facing the camera.
            positions[4 * i + c] = quad.position;
            colors[4 * i + c] = color;
            uv0[8 * i + 2 * c] = first[c][0], uv0[8 * i + 2 * c + 1] = first[c][1];
            uv1[8 * i + 2 * c] = second[c][0], uv1[8 * i + 2 * c + 1] = second[c][1];
        }
        // The bounds come from the quad's box, because the vertices of a tree coincide and would
        // give it no extent.
        bounds.Encapsulate(quad.box.GetMin());
        bounds.Encapsulate(quad.box.GetMax());
    }
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetColors(colors.data(), colors.size());
    mesh.SetUV(0, uv0.data(), 2, positions.size());
    mesh.SetUV(1, uv1.data(), 2, positions.size());
    if (writeIndices)
    {
        std::vector<int> order(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = static_cast<int>(i);
        const std::vector<uint16_t> indices = MakeTreeBillboardIndices(order);
        mesh.SetIndices16(indices.data(), indices.size(), 0, kPrimitiveTriangles, false);
    }
    // An empty list has no bounds to set, as nothing was encapsulated.
    if (n > 0)
        mesh.SetBounds(bounds.ToAABB());
    mesh.SetChannelsDirty(true, writeIndices);
}

// Must run after the imposter has followed the view, since the axes and pitch terms come from it.
// The position is that of the camera being rendered.
void TreeDrawer::SetBillboardCameraProperties(Camera& camera, float treeDistanceSquared)
{
    const Matrix4x4f& toWorld = m_Imposter->GetCameraToWorld();
    // The first three columns of the camera-to-world matrix are the view's right, up and front
    // axes.
    const Vector3f right(toWorld.Get(0, 0), toWorld.Get(1, 0), toWorld.Get(2, 0));
    const Vector3f up(toWorld.Get(0, 1), toWorld.Get(1, 1), toWorld.Get(2, 1));
    const Vector3f front(toWorld.Get(0, 2), toWorld.Get(1, 2), toWorld.Get(2, 2));
    const TreeImposterPitchTerms terms = m_Imposter->PitchTerms();
    const Transform* transform = camera.GetTransform();
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    PropertyValueSheet& sheet = *m_BillboardProperties;
    sheet.Clear(true);
    sheet.Reserve(5);
    sheet.SetVector(Named("_TreeBillboardCameraRight"), Vector4f(right.x, right.y, right.z, 0.0f));
    // The fourth components aren't padding everywhere: here it carries the pitch fade, and in the
    // position vector the squash.
    sheet.SetVector(Named("_TreeBillboardCameraUp"), Vector4f(up.x, up.y, up.z, terms.fade));
    sheet.SetVector(Named("_TreeBillboardCameraFront"), Vector4f(front.x, front.y, front.z, 0.0f));
    sheet.SetVector(Named("_TreeBillboardCameraPos"), Vector4f(p.x, p.y, p.z, terms.squash));
    sheet.SetVector(Named("_TreeBillboardDistances"), Vector4f(treeDistanceSquared, 0.0f, 0.0f, 0.0f));
    // The hash covers the contents, so it is computed after the last value is set.
    sheet.ComputeHash();
}

void TreeDrawer::SubmitBillboardMesh(Mesh& mesh, Camera& camera, int layer)
{
    // An identity matrix, because the quads already carry their positions in the vertices.
    Matrix4x4f identity;
    identity.SetIdentity();
    const int32_t material = m_BillboardMaterial != nullptr ? m_BillboardMaterial->GetInstanceID() : 0;
    MeshIntermediateRenderer* node =
        CreateMeshIntermediateRenderer(identity, &mesh, material, layer, 1, true, 0, &camera);
    if (node == nullptr)
        return;
    // Each node gets its own copy. m_BillboardProperties is rewritten on every Render, and a
    // shared sheet would give an earlier camera's node the later camera's axes.
    PropertyValueSheet* copy = new PropertyValueSheet(kMemShader, *m_BillboardProperties);
    node->SetActiveProperties(copy);
    // Gives up the reference from new; the node holds the sheet from here on.
    copy->Release();
    ++m_SubmittedMeshes;
}

// Works as mark and sweep over the cells drawn last time: all are set to -1, the walk sets the
// ones it draws to 1, and those still at -1 lose their meshes.
void TreeDrawer::TraverseCells(const Plane* planes, const Vector3f& cameraPosition, const TreeDrawDistances& distances)
{
    // Cells drawn last time that this traversal does not reach lose their meshes.
    const std::vector<TreeCell*> previous = m_VisibleCells;
    for (TreeCell* cell : previous)
        cell->validMark = -1;
    m_VisibleCells.clear();
    m_NearTrees.clear();
    m_BillboardTrees.clear();
    CullCells(*m_Cells, planes, cameraPosition, distances);
    for (TreeCell* cell : previous)
        if (cell->validMark == -1)
        {
            if (cell->billboardMesh != nullptr)
                DestroyObjectInstance(cell->billboardMesh);
            cell->billboardMesh = nullptr;
            cell->validMark = 0;
        }
    // Far trees come first, so nearer billboards are blended over them. Trees at equal distance
    // keep their order and don't swap between frames.
    std::stable_sort(m_BillboardTrees.begin(), m_BillboardTrees.end(),
                     [this](int a, int b)
                     { return m_Distances[static_cast<size_t>(a)] > m_Distances[static_cast<size_t>(b)]; });
}

// The sequence matters: refreshed assets and level-of-detail settings, traversal, light globals,
// atlas, billboard properties, billboard meshes and finally near trees. Each step reads what an
// earlier one left in the drawer.
void TreeDrawer::Render(Camera& camera, const std::vector<Light*>& lights, float treeDistance, float billboardDistance,
                        float crossFadeLength, int fullLODTreeCount, int layer)
{
    (void)fullLODTreeCount; // accepted, not consulted
    ++m_RenderCount;
    m_SubmittedMeshes = 0;
    DropExtraFrameMeshes();
    if (m_Database == nullptr)
        return;
    m_LastLayer = layer;
    UpdateLODParameters(layer);
    RefreshWindAssets();
    RefreshBillboardAssets();
    RefreshMeshes();
    Plane planes[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
    // Level-of-detail settings and assets have been refreshed by now, so a terrain without cells
    // still has them up to date.
    if (m_Cells == nullptr)
    {
        m_NearTrees.clear();
        m_NearTrees.shrink_to_fit();
        return;
    }
    const TreeDrawDistances distances = ComputeTreeDrawDistances(treeDistance, billboardDistance, crossFadeLength);
    const Transform* transform = camera.GetTransform();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const int colorSpace = GetActiveColorSpace();
    // Billboard colours are baked into the vertices for one colour space. The meshes must go
    // before the traversal, which would otherwise reuse them with the old colours.
    if (colorSpace != m_ColorSpace)
    {
        m_ColorSpace = colorSpace;
        DropBillboardMeshes();
    }

    TraverseCells(planes, position, distances);

    Vector4f directions[4], colors[4];
    // Only the first four lights count; further ones are ignored.
    const size_t lightCount = std::min<size_t>(lights.size(), 4);
    for (size_t i = 0; i < lightCount; ++i)
    {
        const Transform* lightTransform = lights[i]->GetTransform();
        const Vector3f d =
            lightTransform != nullptr ? lightTransform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
        // Negated, so the vector points from the tree towards the light.
        directions[i] = Vector4f(-d.x, -d.y, -d.z, 0.0f);
        // The final colour in the active colour space, as every lit pass
        // gets its light's colour: a tree's billboard then matches its mesh.
        const SharedLightData& data = lights[i]->GetLightData();
        const ColorRGBA& c = data.m_VertexLight.color;
        colors[i] = Vector4f(c.r, c.g, c.b, data.m_FinalColor.a);
    }
    PropertyValueSheet& global = GetGlobalProperties();
    global.SetArray(Named("_TerrainTreeLightDirections"), kShaderPropVector, directions, 16, 4);
    global.SetArray(Named("_TerrainTreeLightColors"), kShaderPropVector, colors, 16, 4);

    // The atlas follows the view on every render but is drawn only before
    // billboards that sample it.
    m_Imposter->FollowView(camera);
    // DrawsBillboards comes first, so without billboards the atlas isn't drawn and DrawIfDue isn't
    // even asked. After drawing, the texture is set again in case the atlas is another one.
    if (DrawsBillboards() && m_Imposter->DrawIfDue())
    {
        const FastPropertyName mainTex = Named("_MainTex");
        if (m_BillboardMaterial != nullptr && m_BillboardMaterial->HasProperty(mainTex))
            m_BillboardMaterial->SetTexture(mainTex, m_Imposter->GetAtlas());
    }
    SetBillboardCameraProperties(camera, distances.treeDistanceSquared);
    for (TreeCell* cell : m_VisibleCells)
        if (cell->billboardMesh != nullptr)
            SubmitBillboardMesh(*cell->billboardMesh, camera, layer);
    if (!m_BillboardTrees.empty())
    {
        // One mesh per 16384 billboards (16-bit indices); the rest of the
        // list continues in the next.
        for (size_t start = 0; start < m_BillboardTrees.size(); start += kMaxBillboardsPerMesh)
        {
            // 20000 billboards give two meshes, of 16384 and 3616. A full part uses 65536
            // vertices, exactly what indices 0 to 65535 can address.
            const size_t end = std::min(m_BillboardTrees.size(), start + kMaxBillboardsPerMesh);
            const std::vector<int> part(m_BillboardTrees.begin() + static_cast<std::ptrdiff_t>(start),
                                        m_BillboardTrees.begin() + static_cast<std::ptrdiff_t>(end));
            // The first part reuses m_FrameMesh from render to render. Further parts get new
            // meshes, which the next Render destroys.
            Mesh* mesh = start == 0 ? m_FrameMesh : nullptr;
            if (mesh == nullptr)
            {
                mesh = Object::Produce<Mesh>();
                mesh->SetHideFlags(kHiddenFlags);
                mesh->MarkDynamic();
                if (start == 0)
                    m_FrameMesh = mesh;
            }
            // Vertices and indices are rewritten each time, since the list and its order change
            // with the camera.
            BuildBillboardMesh(*mesh, part, true);
            SubmitBillboardMesh(*mesh, camera, layer);
            if (mesh != m_FrameMesh)
                m_ExtraFrameMeshes.push_back(mesh);
        }
    }
    DrawNearTrees(camera, distances, layer);
}

// Meaningful only after TraverseCells, which fills both lists for the current view.
bool TreeDrawer::DrawsBillboards() const
{
    if (!m_BillboardTrees.empty())
        return true;
    for (const TreeCell* cell : m_VisibleCells)
        if (cell->billboardMesh != nullptr)
            return true;
    return false;
}

// Writes each near tree's bend, tint and fade into its mesh node; the nodes are only updated here,
// not queued. The distances must come from this Render's traversal.
void TreeDrawer::DrawNearTrees(Camera& camera, const TreeDrawDistances& distances, int layer)
{
    const TimeManager* time = GetTimeManager();
    const float t = time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
    const float squash = m_Imposter->PitchTerms().fade;
    const TreeCellPlacement placement = Placement();
    const Transform* transform = camera.GetTransform();
    const Vector3f forward =
        transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
    // Trees without a mesh node and trees at or beyond the fade's end drop out.
    m_NearTrees.erase(std::remove_if(m_NearTrees.begin(), m_NearTrees.end(),
                                     [&](int tree)
                                     {
                                         // The slot is checked before it is used as an index
                                         // below. The distance test also removes the trees outside
                                         // the view that CullCells put into this list.
                                         return size_t(tree) >= m_TreeSlots.size() || m_TreeSlots[size_t(tree)] < 0 ||
                                                m_Distances[static_cast<size_t>(tree)] >= distances.crossFadeEndSquared;
                                     }),
                      m_NearTrees.end());
    for (int tree : m_NearTrees)
    {
        // The slot table leads from the tree's index to its place in m_MeshNodes.
        TreeLODNode& node = m_MeshNodes[size_t(m_TreeSlots[size_t(tree)])];
        const TreeInstance& instance = placement.Instance(tree);
        const TreePrototypeData& record = placement.Prototype(tree);
        const float c = ComputeTreeCrossFade(distances, m_Distances[static_cast<size_t>(tree)]);
        const bool full = c >= 1.0f;
        const Vector3f w = placement.WorldPosition(tree);
        const Vector3f extents =
            Scale(record.bounds.m_Extent, Vector3f(instance.widthScale, instance.heightScale, instance.widthScale));
        const TerrainPackedColor& a = instance.color;
        const TerrainPackedColor& b = instance.lightmapColor;
        // Multiplies two bytes so that light 255 leaves the colour unchanged: 200 with light 255
        // stays 200, with light 127 becomes 100, and with light 0 becomes 0. The result is then
        // scaled to 0 to 1.
        auto tint = [](uint8_t colour, uint8_t light) { return ((colour * (light + 1)) >> 8) / 255.0f; };
        // The bend shrinks with the fade, so a tree has stopped moving when a still billboard
        // takes its place.
        const TreeBend bend = ComputeTreeBend(w, extents, record.bendFactor * c, t);
        const float halfWidth = record.billboardWidth * instance.widthScale * 0.5f;
        const Vector3f scale = InstanceScale(instance, record);

        // Each node has its own sheet, cleared and refilled on every Render, so one tree's values
        // don't reach another.
        PropertyValueSheet& sheet = node.source->GetOrCreateCustomProperties();
        sheet.Clear(true);
        sheet.Reserve(6);
        sheet.SetMatrix(Named("_TerrainEngineBendTree"), bend.matrix);
        sheet.SetVector(Named("_TreeInstanceColor"),
                        Vector4f(tint(a.r, b.r), tint(a.g, b.g), tint(a.b, b.b), tint(a.a, b.a)));
        sheet.SetVector(Named("_TreeInstanceScale"), Vector4f(scale.x, scale.y, scale.z, 1.0f));
        sheet.SetVector(Named("_SquashPlaneNormal"), Vector4f(forward.x, forward.y, forward.z, halfWidth * squash));
        // Runs from 1 for a full tree down to 0.04 at the fade's end, so the tree is flattened
        // almost to a plane but not to zero thickness. Halfway, c = 0.5 gives 0.52.
        sheet.SetFloat(Named("_SquashAmount"), (1.0f - c) * 0.04f + c);
        sheet.SetVector(Named("_Wind"), bend.wind);
        sheet.ComputeHash();
        node.source->SetActiveProperties(&sheet);
        // Full trees cast and receive shadows; fading ones neither.
        node.source->SetShadows(full ? 1 : 0, full);
        // The shadow mode is repeated in the culling word, which MakeCullingEntry hands to the
        // camera. Both mode bits are cleared first, and the group, manager and disabled bits are
        // kept.
        node.cullingFlags =
            (node.cullingFlags & ~(3u << kTreeNodeShadowShift)) | (uint32_t(full ? 1 : 0) << kTreeNodeShadowShift);
    }
    (void)layer; // every node takes the drawer's layer
}
