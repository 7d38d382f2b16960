// The level-of-detail trees of a tree drawer: one node per listed renderer
// and one for the tree's billboard, their group in the drawer's LOD manager
// and their shared wind record.
#include <algorithm>

#include "Runtime/Landscape/Terrain/TreeDatabase.h"
#include "Runtime/Landscape/Terrain/TreeRenderer.h"
#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardAsset.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardRenderer.h"
#include "Runtime/Rendering/Renderers/LODGroup.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Shaders/Material.h"

namespace
{
// A tree scaled to nothing keeps its nodes and is only flagged disabled, so a later update can
// bring it back without rebuilding.
bool HasZeroScale(const TreeInstance& instance)
{
    return instance.widthScale == 0.0f || instance.heightScale == 0.0f;
}

// The prototype's bounds times (width, height, width), about the tree's root.
AABB ScaledLocalBox(const TreeInstance& instance, const TreePrototypeData& record)
{
    const Vector3f factor(instance.widthScale, instance.heightScale, instance.widthScale);
    return AABB(Scale(record.bounds.m_Center, factor), Scale(record.bounds.m_Extent, factor));
}

// The larger of the vertical and the widest horizontal scale, by which the group's size is
// multiplied. Prototype scale (1, 2, 1.5) with width 2 and height 1 gives max(2, 3) = 3.
float LODSizeFactor(const TreeInstance& instance, const TreePrototypeData& record)
{
    return std::max(record.scale.y * instance.heightScale,
                    instance.widthScale * std::max(record.scale.z, record.scale.x));
}

// Null stands both for a prototype that is no level-of-detail tree and for one whose group does
// not resolve. Callers branch on that, so a level-of-detail prototype without its group gets no
// nodes.
LODGroup* ResolvedGroup(const TreePrototypeData& record)
{
    return record.kind == TreePrototypeData::kLODTree ? PPtr<LODGroup>::FromInstanceID(record.lodGroup).Resolve()
                                                      : nullptr;
}

// A mesh tree draws its prototype's material copies, one per submesh.
std::vector<PPtr<Material>> MeshTreeMaterials(const TreePrototypeData& record, const Mesh* mesh)
{
    std::vector<PPtr<Material>> materials;
    // Limited by both lists: three copies on a mesh of two submeshes yield two materials, and a
    // null mesh yields none.
    const size_t count = mesh != nullptr ? std::min(record.materialCopies.size(), mesh->GetSubMeshCount()) : 0;
    for (size_t i = 0; i < count; ++i)
        materials.push_back(PPtr<Material>(record.materialCopies[i]));
    return materials;
}

// A level renderer's materials, one per submesh of its mesh.
std::vector<PPtr<Material>> LevelMaterials(const Renderer& renderer, const Mesh* mesh)
{
    std::vector<PPtr<Material>> materials;
    // The same limit as for mesh trees, but the materials are the renderer's own and not the
    // prototype's copies.
    const int count = mesh != nullptr ? std::min(renderer.GetMaterialCount(), int(mesh->GetSubMeshCount())) : 0;
    for (int i = 0; i < count; ++i)
        materials.push_back(renderer.GetMaterial(i));
    return materials;
}

// Looks at the asset the node's source holds at this moment, so a node whose billboard was
// refreshed to null also counts as missing.
bool BillboardMaterialMissing(const TreeLODNode& node)
{
    const BillboardAsset* asset = node.source != nullptr ? node.source->GetBillboard() : nullptr;
    return asset == nullptr || asset->GetMaterial().Resolve() == nullptr;
}
} // namespace

// Builds one entry per database record in the same order, so an instance's prototype index works
// for both lists.
void TreeDrawer::RebuildPrototypeEntries()
{
    m_PrototypeEntries.clear();
    if (m_Database == nullptr)
        return;
    for (const TreePrototypeData& record : m_Database->GetPrototypeData())
        m_PrototypeEntries.push_back(BuildPrototypeRenderEntry(record));
}

// Fills the slots anew but appends to the node lists, LOD groups and wind records without clearing
// them, so a rebuild needs DestroyRenderNodes first. When no prototype is usable it returns before
// touching anything.
void TreeDrawer::CreateRenderNodes()
{
    if (m_Database == nullptr)
        return;
    const std::vector<TreePrototypeData>& records = m_Database->GetPrototypeData();
    if (std::none_of(records.begin(), records.end(),
                     [](const TreePrototypeData& r) { return r.kind != TreePrototypeData::kUnusable; }))
        return;
    // Must come before the nodes, because both creation methods look up their mesh, billboard and
    // wind asset in these entries.
    RebuildPrototypeEntries();
    const TreeCellPlacement placement = Placement();
    // A slot of -1 marks a tree without nodes, and UpdateTree ignores such a tree.
    m_TreeSlots.assign(placement.Count(), -1);
    for (int tree = 0; tree < int(placement.Count()); ++tree)
        if (ResolvedGroup(placement.Prototype(tree)) != nullptr)
            CreateLODTreeNodes(tree);
        else if (placement.Prototype(tree).kind == TreePrototypeData::kMeshTree)
            CreateMeshTreeNode(tree);
    // Runs once after the loop, when every tree has added its wind record.
    m_WindRecords.FillAllDefaults();
}

// Everything goes together because the parts refer to each other by index: slots point into the
// node lists, and nodes carry wind record and LOD group numbers.
void TreeDrawer::DestroyRenderNodes()
{
    m_TreeSlots.clear();
    m_LODNodes.clear();
    m_MeshNodes.clear();
    m_LODManager.Clear();
    m_WindRecords.Clear();
    m_PrototypeEntries.clear();
}

void TreeDrawer::CreateMeshTreeNode(int tree)
{
    const TreeCellPlacement placement = Placement();
    const TreeInstance& instance = placement.Instance(tree);
    // The cast also turns a negative index into a huge one, so this single comparison rejects both
    // ends of the range.
    if (size_t(instance.index) >= m_PrototypeEntries.size())
        return;
    Mesh* mesh = m_PrototypeEntries[size_t(instance.index)].mesh;
    if (mesh == nullptr)
        return;
    const TreePrototypeData& record = placement.Prototype(tree);
    // Lets a tree beyond the current slots be added; the slots in between are filled with -1.
    if (size_t(tree) >= m_TreeSlots.size())
        m_TreeSlots.resize(size_t(tree) + 1, -1);
    // The slot is the position the node takes when it is pushed at the end of this method, so
    // nothing may be added to m_MeshNodes in between.
    m_TreeSlots[size_t(tree)] = int(m_MeshNodes.size());
    TreeLODNode node;
    node.kind = kTreeNodeMesh;
    node.tree = tree;
    node.matrix = GetTreeInstanceMatrix(placement.WorldPosition(tree), instance, record);
    node.localBounds = mesh->GetBounds();
    TransformAABB(node.localBounds, node.matrix, node.worldBounds);
    // A mesh tree is never added to the LOD manager, so its group and manager numbers are both 0.
    node.cullingFlags = MakeTreeNodeFlags(0, 0, HasZeroScale(instance), 1);
    node.source = std::make_unique<TreeRenderNode>(*this, kTreeNodeMesh, tree);
    node.source->SetMesh(mesh, MeshTreeMaterials(record, mesh));
    node.source->SetShadows(1, true);
    // Place hands on the matrix and both boxes, so it has to follow their computation above.
    node.source->Place(node.matrix, node.localBounds, node.worldBounds);
    m_MeshNodes.push_back(std::move(node));
}

// Appends to two parallel lists: the box at a position belongs to the entry at the same position,
// so each push to one needs a push to the other. Mesh trees come in only when listed in
// m_NearTrees, while all level-of-detail nodes are added.
void TreeDrawer::AppendCullingEntries(std::vector<CullingEntry>& entries, std::vector<AABB>& bounds)
{
    entries.reserve(entries.size() + m_NearTrees.size() + m_LODNodes.size());
    bounds.reserve(bounds.size() + m_NearTrees.size() + m_LODNodes.size());
    for (int tree : m_NearTrees)
    {
        const int slot = size_t(tree) < m_TreeSlots.size() ? m_TreeSlots[size_t(tree)] : -1;
        // A slot does not say which node list it points into; the tree number stored in the node
        // decides. If near tree 5 is a level-of-detail tree with slot 2, m_MeshNodes[2] belongs to
        // another tree, and tree 5 is left to the loop below.
        if (slot < 0 || size_t(slot) >= m_MeshNodes.size() || m_MeshNodes[size_t(slot)].tree != tree)
            continue;
        entries.push_back(m_MeshNodes[size_t(slot)].MakeCullingEntry());
        bounds.push_back(m_MeshNodes[size_t(slot)].worldBounds);
    }
    for (const TreeLODNode& node : m_LODNodes)
    {
        entries.push_back(node.MakeCullingEntry());
        bounds.push_back(node.worldBounds);
    }
    m_WindRecords.ClearFrameFlags();
}

void TreeDrawer::CreateLODTreeNodes(int tree)
{
    const TreeCellPlacement placement = Placement();
    const TreeInstance& instance = placement.Instance(tree);
    const TreePrototypeData& record = placement.Prototype(tree);
    LODGroup* group = ResolvedGroup(record);
    if (group == nullptr || size_t(instance.index) >= m_PrototypeEntries.size())
        return;
    const PrototypeRenderEntry& entry = m_PrototypeEntries[size_t(instance.index)];
    if (size_t(tree) >= m_TreeSlots.size())
        m_TreeSlots.resize(size_t(tree) + 1, -1);
    // A tree's nodes are appended one after another and the slot keeps the first. Every walk over
    // them stops at the first node of a different tree, so they must stay adjacent. If the tree
    // adds no node, this position goes to a later tree, which is why UpdateTree compares the tree
    // number.
    const int first = int(m_LODNodes.size());
    m_TreeSlots[size_t(tree)] = first;

    const Vector3f position = placement.WorldPosition(tree);
    const AABB box = ScaledLocalBox(instance, record);
    const BillboardRenderer* billboardRenderer =
        PPtr<BillboardRenderer>::FromInstanceID(record.billboardRenderer).Resolve();
    // Needs both the prefab's renderer, for its shadow and probe settings, and a resolved asset to
    // draw.
    const bool billboard = billboardRenderer != nullptr && entry.billboard != nullptr;
    int wind = -1;
    // Tests the reference and not the resolved asset, so a record exists even while the asset is
    // unavailable, and RefreshWindAssets can fill it in later.
    if (entry.windAssetReference.GetInstanceID() != 0)
    {
        // With a billboard renderer the last level is the billboard's, so the comparison below is
        // true only if a level remains for meshes: one level gives 1 and false, two give 2 and
        // true. Without one, a single level already gives 2.
        const int meshLevels = group->GetLODCount() + (billboardRenderer != nullptr ? 0 : 1);
        wind = m_WindRecords.Add(uint16_t(instance.index), AABB(position + box.m_Center, box.m_Extent), entry.windAsset,
                                 meshLevels > 1, billboard);
    }
    LODGroupParameters parameters;
    group->FillParameters(parameters);
    // The returned index is kept only inside the nodes' culling flags, from where UpdateTree reads
    // it back to change this group.
    const int32_t index =
        m_LODManager.AddLODGroup(group, parameters, position, group->GetSize() * LODSizeFactor(instance, record));
    // Shared by all nodes of the tree. The shadow part is left at 0 because each renderer adds its
    // own mode below.
    const uint32_t groupFlags = MakeTreeNodeFlags(index, m_LODManagerId, HasZeroScale(instance), 0);

    for (const LODRendererEntry& listed : entry.lodRenderers)
    {
        // The group's billboard renderer is drawn by the billboard node below.
        const Renderer* renderer = PPtr<Renderer>::FromInstanceID(listed.renderer).Resolve();
        if (renderer == nullptr || listed.renderer == record.billboardRenderer)
            continue;
        TreeLODNode node;
        node.kind = kTreeNodeLODMesh;
        node.tree = tree;
        node.renderer = listed.renderer;
        node.lodMask = listed.lodMask;
        node.windRecord = wind;
        // The probe usage sits in the upper half of the word, so usage 1 becomes 0x10000.
        node.rendererFlags = uint32_t(renderer->GetLightProbeUsage()) << 16;
        node.cullingFlags = groupFlags | (uint32_t(renderer->GetShadowCastingMode() & 3) << kTreeNodeShadowShift);
        // Comes before SetProbeFlags, which passes the node's flags and baked probe on to the
        // source.
        ApplyBakedProbeRange(tree, node.rendererFlags, node.bakedProbe);
        const MeshRenderer* meshRenderer = ObjectCast<MeshRenderer>(const_cast<Renderer*>(renderer));
        // A renderer of another type gives a null mesh and with it an empty material list, but the
        // node is still added.
        Mesh* mesh = meshRenderer != nullptr ? meshRenderer->GetSharedMesh() : nullptr;
        node.source = std::make_unique<TreeRenderNode>(*this, kTreeNodeLODMesh, tree);
        node.source->SetMesh(mesh, LevelMaterials(*renderer, mesh));
        node.source->SetShadows(renderer->GetShadowCastingMode(), renderer->GetReceiveShadows());
        // The first material alone decides whether wind is off for the whole node.
        node.source->SetWind(
            wind, IsTreeWindOff(renderer->GetMaterialCount() > 0 ? renderer->GetMaterial(0).Resolve() : nullptr));
        node.source->SetProbeFlags(node.rendererFlags, node.bakedProbe);
        m_LODNodes.push_back(std::move(node));
    }
    if (billboard)
    {
        TreeLODNode node;
        node.kind = kTreeNodeLODBillboard;
        node.tree = tree;
        node.renderer = record.billboardRenderer;
        // The billboard is shown only at the group's last level: three levels give 1 << 2, a mask
        // of 4.
        node.lodMask = 1u << (group->GetLODCount() - 1);
        node.windRecord = wind;
        // Only usage 1 is carried over for a billboard; any other mode is stored as 0, unlike the
        // mesh nodes, which keep the value as it is.
        node.rendererFlags = billboardRenderer->GetLightProbeUsage() == 1 ? 1u << 16 : 0u;
        node.cullingFlags =
            groupFlags | (uint32_t(billboardRenderer->GetShadowCastingMode() & 3) << kTreeNodeShadowShift);
        ApplyBakedProbeRange(tree, node.rendererFlags, node.bakedProbe);
        node.source = std::make_unique<TreeRenderNode>(*this, kTreeNodeLODBillboard, tree);
        node.source->SetBillboard(entry.billboard);
        node.source->SetShadows(billboardRenderer->GetShadowCastingMode(), billboardRenderer->GetReceiveShadows());
        node.source->SetWind(wind, false);
        node.source->SetProbeFlags(node.rendererFlags, node.bakedProbe);
        m_LODNodes.push_back(std::move(node));
    }
    // Matrices and boxes are still unset up to here. They are filled in one pass that UpdateTree
    // shares, so a new tree and a moved one are placed by the same code.
    PlaceLODNodes(tree, first);
}

// Matrices, sizes and bounds of a tree's consecutive nodes from its instance.
void TreeDrawer::PlaceLODNodes(int tree, int first)
{
    const TreeCellPlacement placement = Placement();
    const TreeInstance& instance = placement.Instance(tree);
    const TreePrototypeData& record = placement.Prototype(tree);
    const Vector3f position = placement.WorldPosition(tree);
    const Matrix4x4f treeMatrix = GetTreeInstanceMatrix(position, instance, record);
    const AABB box = ScaledLocalBox(instance, record);
    const PrototypeRenderEntry& entry = m_PrototypeEntries[size_t(instance.index)];
    for (size_t i = size_t(first); i < m_LODNodes.size() && m_LODNodes[i].tree == tree; ++i)
    {
        TreeLODNode& node = m_LODNodes[i];
        // The bit is cleared before it is decided again, so a tree scaled back from zero becomes
        // visible. This also drops a disable set for a missing billboard material, which
        // UpdateTree therefore applies after this method.
        node.cullingFlags = (node.cullingFlags & ~kTreeNodeDisabled) | (HasZeroScale(instance) ? kTreeNodeDisabled : 0);
        if (node.kind == kTreeNodeLODBillboard)
        {
            node.billboardWidth = instance.widthScale * record.scale.x;
            node.billboardHeight = record.scale.y * instance.heightScale;
            // The rotation travels as a value of its own, which is why the matrix below is the one
            // without rotation.
            node.billboardRotation = instance.rotation;
            node.matrix = GetTreeInstanceMatrixNoRotation(position, instance, record);
            node.localBounds = box;
            node.worldBounds = AABB(position + box.m_Center, box.m_Extent);
            node.source->SetBillboardValues(node.billboardWidth, node.billboardHeight, node.billboardRotation);
            node.source->Place(node.matrix, node.localBounds, node.worldBounds);
            continue;
        }
        // The node stores only the renderer's ID, so its matrix relative to the tree is looked up
        // in the prototype's list. A node whose renderer is not listed keeps its last placement.
        auto listed = std::find_if(entry.lodRenderers.begin(), entry.lodRenderers.end(),
                                   [&](const LODRendererEntry& e) { return e.renderer == node.renderer; });
        if (listed == entry.lodRenderers.end())
            continue;
        // The part's own offset is applied first and the tree's transform after it, so parts stay
        // in position relative to each other when the tree turns or grows.
        MultiplyMatrices4x4(treeMatrix, listed->localMatrix, node.matrix);
        // When the renderer no longer resolves, the previous local box stays in use.
        if (Renderer* renderer = PPtr<Renderer>::FromInstanceID(node.renderer).Resolve())
            node.localBounds = renderer->GetLocalAABB();
        TransformAABB(node.localBounds, node.matrix, node.worldBounds);
        node.source->Place(node.matrix, node.localBounds, node.worldBounds);
    }
}

// Brings an existing tree's nodes in line with its changed instance without creating or removing
// any. For a level-of-detail tree the wind bounds and the LOD group are updated as well, as both
// hold the tree's position and size.
void TreeDrawer::UpdateTree(int tree)
{
    if (tree < 0 || size_t(tree) >= m_TreeSlots.size() || m_TreeSlots[size_t(tree)] < 0)
        return;
    const int first = m_TreeSlots[size_t(tree)];
    const TreeCellPlacement placement = Placement();
    const TreeInstance& instance = placement.Instance(tree);
    const TreePrototypeData& record = placement.Prototype(tree);
    const Vector3f position = placement.WorldPosition(tree);
    LODGroup* group = ResolvedGroup(record);
    if (group == nullptr)
    {
        // A level-of-detail tree whose group stopped resolving also arrives here, with a slot
        // meant for the other list. The tree comparison keeps it from moving some mesh tree's
        // node.
        if (size_t(first) >= m_MeshNodes.size() || m_MeshNodes[size_t(first)].tree != tree)
            return;
        TreeLODNode& node = m_MeshNodes[size_t(first)];
        node.cullingFlags = (node.cullingFlags & ~kTreeNodeDisabled) | (HasZeroScale(instance) ? kTreeNodeDisabled : 0);
        node.matrix = GetTreeInstanceMatrix(position, instance, record);
        TransformAABB(node.localBounds, node.matrix, node.worldBounds);
        node.source->Place(node.matrix, node.localBounds, node.worldBounds);
        return;
    }
    if (size_t(first) >= m_LODNodes.size() || m_LODNodes[size_t(first)].tree != tree)
        return;
    const AABB box = ScaledLocalBox(instance, record);
    const TreeLODNode& head = m_LODNodes[size_t(first)];
    // All nodes of a tree share one wind record, so the first node's index is enough; -1 means the
    // prototype has no wind.
    if (head.windRecord >= 0)
        m_WindRecords[size_t(head.windRecord)].bounds = AABB(position + box.m_Center, box.m_Extent);
    LODGroupParameters parameters;
    group->FillParameters(parameters);
    // The group's index is unpacked from the flags that CreateLODTreeNodes built, and the size
    // uses the same factor as there.
    m_LODManager.UpdateLODGroupParameters(int32_t(head.cullingFlags & kTreeNodeGroupMask), group, parameters, position,
                                          group->GetSize() * LODSizeFactor(instance, record));
    PlaceLODNodes(tree, first);
    // A billboard whose material does not resolve is left out of culling.
    for (size_t i = size_t(first); i < m_LODNodes.size() && m_LODNodes[i].tree == tree; ++i)
        if (m_LODNodes[i].kind == kTreeNodeLODBillboard && BillboardMaterialMissing(m_LODNodes[i]))
            m_LODNodes[i].cullingFlags |= kTreeNodeDisabled;
}

// Resolves every wind reference again and copies the results into the per-tree records only if at
// least one differs, so an unchanged frame costs just the walk over the prototypes.
void TreeDrawer::RefreshWindAssets()
{
    bool changed = false;
    for (PrototypeRenderEntry& entry : m_PrototypeEntries)
    {
        SpeedTreeWindAsset* asset = entry.windAssetReference.Resolve();
        // The flag only accumulates; the loop does not stop at the first difference, because every
        // entry needs its new pointer.
        changed = changed || asset != entry.windAsset;
        entry.windAsset = asset;
    }
    if (!changed)
        return;
    for (size_t i = 0; i < m_WindRecords.Size(); ++i)
    {
        LODTreeWindRecord& record = m_WindRecords[i];
        // Records name their prototype by index, and one beyond the current entries keeps the
        // asset it had.
        if (record.prototype < m_PrototypeEntries.size())
            record.asset = m_PrototypeEntries[record.prototype].windAsset;
    }
}

// Works like the wind refresh, except that the billboard lives in the nodes' sources. Each
// billboard node finds its asset through its tree's instance, and an asset that no longer resolves
// is passed on as null.
void TreeDrawer::RefreshBillboardAssets()
{
    bool changed = false;
    for (PrototypeRenderEntry& entry : m_PrototypeEntries)
    {
        BillboardAsset* asset = entry.billboardReference.Resolve();
        changed = changed || asset != entry.billboard;
        entry.billboard = asset;
    }
    if (!changed || m_Database == nullptr)
        return;
    const TreeCellPlacement placement = Placement();
    for (TreeLODNode& node : m_LODNodes)
        if (node.kind == kTreeNodeLODBillboard)
            node.source->SetBillboard(m_PrototypeEntries[size_t(placement.Instance(node.tree).index)].billboard);
}

void TreeDrawer::RefreshMeshes()
{
    if (m_Database == nullptr)
        return;
    const std::vector<TreePrototypeData>& records = m_Database->GetPrototypeData();
    bool changed = false;
    // Entries of other kinds are passed over, since only mesh trees draw the prototype's single
    // mesh.
    for (size_t i = 0; i < m_PrototypeEntries.size() && i < records.size(); ++i)
        if (records[i].kind == TreePrototypeData::kMeshTree)
        {
            Mesh* mesh = PPtr<Mesh>::FromInstanceID(records[i].mesh).Resolve();
            changed = changed || mesh != m_PrototypeEntries[i].mesh;
            m_PrototypeEntries[i].mesh = mesh;
        }
    if (!changed)
        return;
    const TreeCellPlacement placement = Placement();
    for (TreeLODNode& node : m_MeshNodes)
    {
        const size_t prototype = size_t(placement.Instance(node.tree).index);
        Mesh* mesh = m_PrototypeEntries[prototype].mesh;
        // The materials are paired again with the mesh because their number depends on its submesh
        // count; a mesh that became null gets an empty list.
        node.source->SetMesh(mesh, MeshTreeMaterials(records[prototype], mesh));
    }
}

// The manager number is packed into every level-of-detail node's flags, so a change has to reach
// the existing nodes; nodes created later take it from m_LODManagerId.
void TreeDrawer::SetLODManagerId(int id)
{
    if (id == m_LODManagerId)
        return;
    m_LODManagerId = id;
    for (TreeLODNode& node : m_LODNodes)
        node.cullingFlags =
            (node.cullingFlags & ~(0xFu << kTreeNodeManagerShift)) | ((uint32_t(id) & 0xFu) << kTreeNodeManagerShift);
}
