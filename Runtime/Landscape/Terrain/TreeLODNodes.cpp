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
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

namespace
{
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

float LODSizeFactor(const TreeInstance& instance, const TreePrototypeData& record)
{
    return std::max(record.scale.y * instance.heightScale,
                    instance.widthScale * std::max(record.scale.z, record.scale.x));
}

LODGroup* ResolvedGroup(const TreePrototypeData& record)
{
    return record.kind == TreePrototypeData::kLODTree ? PPtr<LODGroup>::FromInstanceID(record.lodGroup).Resolve()
                                                      : nullptr;
}
} // namespace

void TreeDrawer::RebuildPrototypeEntries()
{
    m_PrototypeEntries.clear();
    if (m_Database == nullptr)
        return;
    for (const TreePrototypeData& record : m_Database->GetPrototypeData())
        m_PrototypeEntries.push_back(BuildPrototypeRenderEntry(record));
}

void TreeDrawer::CreateRenderNodes()
{
    if (m_Database == nullptr)
        return;
    const std::vector<TreePrototypeData>& records = m_Database->GetPrototypeData();
    if (std::none_of(records.begin(), records.end(),
                     [](const TreePrototypeData& r) { return r.kind != TreePrototypeData::kUnusable; }))
        return;
    RebuildPrototypeEntries();
    const TreeCellPlacement placement = Placement();
    m_TreeSlots.assign(placement.Count(), -1);
    for (int tree = 0; tree < int(placement.Count()); ++tree)
        if (ResolvedGroup(placement.Prototype(tree)) != nullptr)
            CreateLODTreeNodes(tree);
    m_WindRecords.FillAllDefaults();
}

void TreeDrawer::DestroyRenderNodes()
{
    m_TreeSlots.clear();
    m_LODNodes.clear();
    m_LODManager.Clear();
    m_WindRecords.Clear();
    m_PrototypeEntries.clear();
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
    const int first = int(m_LODNodes.size());
    m_TreeSlots[size_t(tree)] = first;

    const Vector3f position = placement.WorldPosition(tree);
    const AABB box = ScaledLocalBox(instance, record);
    const BillboardRenderer* billboardRenderer =
        PPtr<BillboardRenderer>::FromInstanceID(record.billboardRenderer).Resolve();
    const bool billboard = billboardRenderer != nullptr && entry.billboard != nullptr;
    int wind = -1;
    if (entry.windAssetReference.GetInstanceID() != 0)
    {
        const int meshLevels = group->GetLODCount() + (billboardRenderer != nullptr ? 0 : 1);
        wind = m_WindRecords.Add(uint16_t(instance.index), AABB(position + box.m_Center, box.m_Extent), entry.windAsset,
                                 meshLevels > 1, billboard);
    }
    LODGroupParameters parameters;
    group->FillParameters(parameters);
    const int32_t index =
        m_LODManager.AddLODGroup(group, parameters, position, group->GetSize() * LODSizeFactor(instance, record));
    const uint32_t groupFlags = MakeTreeNodeFlags(index, m_LODManagerId, HasZeroScale(instance), 0);

    for (const LODRendererEntry& listed : entry.lodRenderers)
    {
        const Renderer* renderer = PPtr<Renderer>::FromInstanceID(listed.renderer).Resolve();
        if (renderer == nullptr)
            continue;
        TreeLODNode node;
        node.kind = kTreeNodeLODMesh;
        node.tree = tree;
        node.renderer = listed.renderer;
        node.lodMask = listed.lodMask;
        node.windRecord = wind;
        node.rendererFlags = uint32_t(renderer->GetLightProbeUsage()) << 16;
        node.cullingFlags = groupFlags | (uint32_t(renderer->GetShadowCastingMode() & 3) << kTreeNodeShadowShift);
        ApplyBakedProbeRange(tree, node.rendererFlags, node.bakedProbe);
        m_LODNodes.push_back(node);
    }
    if (billboard)
    {
        TreeLODNode node;
        node.kind = kTreeNodeLODBillboard;
        node.tree = tree;
        node.renderer = record.billboardRenderer;
        node.lodMask = 1u << (group->GetLODCount() - 1);
        node.windRecord = wind;
        node.rendererFlags = billboardRenderer->GetLightProbeUsage() == 1 ? 1u << 16 : 0u;
        node.cullingFlags =
            groupFlags | (uint32_t(billboardRenderer->GetShadowCastingMode() & 3) << kTreeNodeShadowShift);
        ApplyBakedProbeRange(tree, node.rendererFlags, node.bakedProbe);
        m_LODNodes.push_back(node);
    }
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
        node.cullingFlags = (node.cullingFlags & ~kTreeNodeDisabled) | (HasZeroScale(instance) ? kTreeNodeDisabled : 0);
        if (node.kind == kTreeNodeLODBillboard)
        {
            node.billboardWidth = instance.widthScale * record.scale.x;
            node.billboardHeight = record.scale.y * instance.heightScale;
            node.billboardRotation = instance.rotation;
            node.matrix = GetTreeInstanceMatrixNoRotation(position, instance, record);
            node.localBounds = box;
            node.worldBounds = AABB(position + box.m_Center, box.m_Extent);
            continue;
        }
        auto listed = std::find_if(entry.lodRenderers.begin(), entry.lodRenderers.end(),
                                   [&](const LODRendererEntry& e) { return e.renderer == node.renderer; });
        if (listed == entry.lodRenderers.end())
            continue;
        MultiplyMatrices4x4(treeMatrix, listed->localMatrix, node.matrix);
        if (Renderer* renderer = PPtr<Renderer>::FromInstanceID(node.renderer).Resolve())
            node.localBounds = renderer->GetLocalAABB();
        TransformAABB(node.localBounds, node.matrix, node.worldBounds);
    }
}

void TreeDrawer::UpdateTree(int tree)
{
    if (tree < 0 || size_t(tree) >= m_TreeSlots.size() || m_TreeSlots[size_t(tree)] < 0)
        return;
    const int first = m_TreeSlots[size_t(tree)];
    if (size_t(first) >= m_LODNodes.size() || m_LODNodes[size_t(first)].tree != tree)
        return;
    const TreeCellPlacement placement = Placement();
    const TreeInstance& instance = placement.Instance(tree);
    const TreePrototypeData& record = placement.Prototype(tree);
    LODGroup* group = ResolvedGroup(record);
    if (group == nullptr)
        return;
    const Vector3f position = placement.WorldPosition(tree);
    const AABB box = ScaledLocalBox(instance, record);
    const TreeLODNode& head = m_LODNodes[size_t(first)];
    if (head.windRecord >= 0)
        m_WindRecords[size_t(head.windRecord)].bounds = AABB(position + box.m_Center, box.m_Extent);
    LODGroupParameters parameters;
    group->FillParameters(parameters);
    m_LODManager.UpdateLODGroupParameters(int32_t(head.cullingFlags & kTreeNodeGroupMask), group, parameters, position,
                                          group->GetSize() * LODSizeFactor(instance, record));
    PlaceLODNodes(tree, first);
}

void TreeDrawer::RefreshWindAssets()
{
    bool changed = false;
    for (PrototypeRenderEntry& entry : m_PrototypeEntries)
    {
        SpeedTreeWindAsset* asset = entry.windAssetReference.Resolve();
        changed = changed || asset != entry.windAsset;
        entry.windAsset = asset;
    }
    if (!changed)
        return;
    for (size_t i = 0; i < m_WindRecords.Size(); ++i)
    {
        LODTreeWindRecord& record = m_WindRecords[i];
        if (record.prototype < m_PrototypeEntries.size())
            record.asset = m_PrototypeEntries[record.prototype].windAsset;
    }
}

void TreeDrawer::RefreshBillboardAssets()
{
    for (PrototypeRenderEntry& entry : m_PrototypeEntries)
        entry.billboard = entry.billboardReference.Resolve();
}

void TreeDrawer::RefreshMeshes()
{
    if (m_Database == nullptr)
        return;
    const std::vector<TreePrototypeData>& records = m_Database->GetPrototypeData();
    for (size_t i = 0; i < m_PrototypeEntries.size() && i < records.size(); ++i)
        if (records[i].kind == TreePrototypeData::kMeshTree)
            m_PrototypeEntries[i].mesh = PPtr<Mesh>::FromInstanceID(records[i].mesh).Resolve();
}

void TreeDrawer::SetLODManagerId(int id)
{
    if (id == m_LODManagerId)
        return;
    m_LODManagerId = id;
    for (TreeLODNode& node : m_LODNodes)
        node.cullingFlags =
            (node.cullingFlags & ~(0xFu << kTreeNodeManagerShift)) | ((uint32_t(id) & 0xFu) << kTreeNodeManagerShift);
}
