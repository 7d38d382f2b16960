#include "Runtime/Landscape/Terrain/TreeRenderNodes.h"

#include <algorithm>

#include "Runtime/Landscape/Terrain/Tree.h"
#include "Runtime/Landscape/Terrain/TreeDatabase.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardAsset.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardRenderer.h"
#include "Runtime/Rendering/Renderers/LODGroup.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

uint32_t MakeTreeNodeFlags(int32_t group, int managerId, bool disabled, int shadowCasting)
{
    return (uint32_t(group) & kTreeNodeGroupMask) | ((uint32_t(managerId) & 0xFu) << kTreeNodeManagerShift) |
           (disabled ? kTreeNodeDisabled : 0u) | ((uint32_t(shadowCasting) & 3u) << kTreeNodeShadowShift);
}

void ApplyBakedTreeProbe(int tree, uint32_t& rendererFlags, int32_t& bakedProbe, int first, int count)
{
    if ((rendererFlags & kTreeNodeLightProbeUsageMask) == 0)
        return;
    if (first < 0 || tree >= count)
    {
        bakedProbe = -1;
        rendererFlags &= ~kTreeNodeUsesBakedProbe;
        return;
    }
    bakedProbe = first + tree;
    rendererFlags |= kTreeNodeUsesBakedProbe;
}

int LODTreeWindRecords::Add(uint16_t prototype, const AABB& bounds, SpeedTreeWindAsset* asset, bool meshSheet,
                            bool billboardSheet)
{
    LODTreeWindRecord record;
    record.prototype = prototype;
    record.bounds = bounds;
    record.asset = asset;
    if (meshSheet)
        record.meshSheet = new PropertyValueSheet(kMemTerrain);
    if (billboardSheet)
        record.billboardSheet = new PropertyValueSheet(kMemTerrain);
    m_Records.push_back(record);
    return int(m_Records.size() - 1);
}

void LODTreeWindRecords::FillDefaults(size_t index)
{
    LODTreeWindRecord& record = m_Records[index];
    if (record.meshSheet != nullptr && record.meshSheet->GetEntryCount() == 0)
        SetWindProperties(*record.meshSheet, false, nullptr, record.state);
    if (record.billboardSheet != nullptr && record.billboardSheet->GetEntryCount() == 0)
        SetWindProperties(*record.billboardSheet, true, nullptr, record.state);
}

void LODTreeWindRecords::FillAllDefaults()
{
    for (size_t i = 0; i < m_Records.size(); ++i)
        FillDefaults(i);
}

void LODTreeWindRecords::ClearFrameFlags()
{
    for (LODTreeWindRecord& record : m_Records)
        record.flags = 0;
}

TreeWindProperties LODTreeWindRecords::GetWindProperties(int index, bool billboard)
{
    if (index < 0 || size_t(index) >= m_Records.size() || m_Records[size_t(index)].asset == nullptr)
        return {};
    LODTreeWindRecord& record = m_Records[size_t(index)];
    if ((record.flags & LODTreeWindRecord::kComputed) == 0)
    {
        SpeedTreeWind* wind = nullptr;
        if (WindManager* manager = GetWindManager())
            wind = manager->GetWindForRenderer(record.state, record.localWind, record.bounds, *record.asset);
        if (wind != nullptr)
            record.flags |= LODTreeWindRecord::kWindPresent;
        record.flags |= LODTreeWindRecord::kComputed;
        if (record.meshSheet != nullptr)
        {
            if (wind != nullptr)
                SetupWindPropertyLayout(*record.meshSheet, false);
            SetWindProperties(*record.meshSheet, false, wind, record.state);
        }
        if (record.billboardSheet != nullptr)
        {
            if (wind != nullptr)
                SetupWindPropertyLayout(*record.billboardSheet, true);
            SetWindProperties(*record.billboardSheet, true, wind, record.state);
        }
    }
    TreeWindProperties answer;
    answer.sheet = billboard ? record.billboardSheet : record.meshSheet;
    answer.windPresent = (record.flags & LODTreeWindRecord::kWindPresent) != 0;
    answer.state = record.flags;
    return answer;
}

void LODTreeWindRecords::Clear()
{
    WindManager* manager = GetWindManager();
    for (LODTreeWindRecord& record : m_Records)
    {
        if (manager != nullptr)
            manager->ReleaseLocalWind(record.localWind);
        if (record.meshSheet != nullptr)
            record.meshSheet->Release();
        if (record.billboardSheet != nullptr)
            record.billboardSheet->Release();
    }
    m_Records.clear();
}

void UpdateVisibleTreeWind(const std::vector<int>& visible, std::vector<TreeWindNode>& nodes,
                           std::vector<uint8_t>& processed, LODTreeWindRecords& records)
{
    if (!IsPlayModeActive())
        return;
    if (processed.size() < nodes.size())
        processed.resize(nodes.size(), 0);
    for (int index : visible)
    {
        if (index < 0 || size_t(index) >= nodes.size() || processed[size_t(index)] != 0)
            continue;
        TreeWindNode& node = nodes[size_t(index)];
        const TreeWindProperties wind = records.GetWindProperties(node.windRecord, node.kind == kTreeNodeLODBillboard);
        node.windSheet = wind.sheet;
        node.windPresent = wind.windPresent;
        processed[size_t(index)] = 1;
    }
}

namespace
{
Matrix4x4f RendererLocalMatrix(const Renderer& renderer)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    const GameObject* object = renderer.GetGameObject();
    if (const Transform* transform = object != nullptr ? object->GetTransform() : nullptr)
        matrix.SetTRS(transform->GetLocalPosition(), transform->GetLocalRotation(), transform->GetLocalScale());
    return matrix;
}
} // namespace

PPtr<SpeedTreeWindAsset> FindPrototypeWindAsset(const LODGroup& group)
{
    for (const LOD& lod : group.GetLODs())
        for (const LODRenderer& entry : lod.renderers)
        {
            const Renderer* renderer = entry.renderer.Resolve();
            const GameObject* object = renderer != nullptr ? renderer->GetGameObject() : nullptr;
            const Tree* tree = object != nullptr ? object->FindComponent<Tree>() : nullptr;
            if (tree != nullptr && tree->HasSpeedTreeWind())
                return PPtr<SpeedTreeWindAsset>(tree->GetWindAsset());
        }
    return PPtr<SpeedTreeWindAsset>();
}

PrototypeRenderEntry BuildPrototypeRenderEntry(const TreePrototypeData& record)
{
    PrototypeRenderEntry entry;
    if (record.kind == TreePrototypeData::kMeshTree)
    {
        entry.mesh = PPtr<Mesh>::FromInstanceID(record.mesh).Resolve();
        return entry;
    }
    const LODGroup* group = record.kind == TreePrototypeData::kLODTree
                                ? PPtr<LODGroup>::FromInstanceID(record.lodGroup).Resolve()
                                : nullptr;
    if (group == nullptr)
        return entry;
    const std::vector<LOD>& lods = group->GetLODs();
    for (size_t level = 0; level < lods.size(); ++level)
        for (const LODRenderer& listed : lods[level].renderers)
        {
            const Renderer* renderer = listed.renderer.Resolve();
            if (renderer == nullptr)
                continue;
            const int32_t id = renderer->GetInstanceID();
            auto found = std::find_if(entry.lodRenderers.begin(), entry.lodRenderers.end(),
                                      [id](const LODRendererEntry& e) { return e.renderer == id; });
            if (found == entry.lodRenderers.end())
            {
                entry.lodRenderers.push_back({id, RendererLocalMatrix(*renderer), 0u});
                found = entry.lodRenderers.end() - 1;
            }
            found->lodMask |= 1u << level;
        }
    entry.windAssetReference = FindPrototypeWindAsset(*group);
    entry.windAsset = entry.windAssetReference.Resolve();
    if (const BillboardRenderer* billboard =
            PPtr<BillboardRenderer>::FromInstanceID(record.billboardRenderer).Resolve())
    {
        entry.billboardReference = billboard->GetBillboard();
        entry.billboard = entry.billboardReference.Resolve();
    }
    return entry;
}
