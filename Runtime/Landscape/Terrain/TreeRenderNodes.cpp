/*
 * Supplies what the camera's culling and drawing need from single trees: the packed flag words,
 * the baked probe choice, the per-tree wind records and the render node with its culling entry.
 * BuildPrototypeRenderEntry resolves what a prototype draws with. Wind is computed lazily:
 * ClearFrameFlags opens a frame, the first node that asks through GetWindProperties fills both
 * sheets of its tree's record, and later askers read them. A node reaches its record through its
 * drawer, either when UpdateVisibleTreeWind runs over the visible entries or when the node is
 * queued.
 */
#include "Runtime/Landscape/Terrain/TreeRenderNodes.h"

#include <algorithm>

#include "Runtime/Landscape/Terrain/Tree.h"
#include "Runtime/Landscape/Terrain/TreeDatabase.h"
#include "Runtime/Landscape/Terrain/TreeRenderer.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardAsset.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardRenderer.h"
#include "Runtime/Rendering/Renderers/LODGroup.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

// Group 5, manager 2, enabled and shadow mode 1 give 0x42000005. Each value is masked to its
// field, so a group index beyond 24 bits, a manager id above 15 or a mode above 3 loses its high
// bits instead of spilling into a neighbouring field.
uint32_t MakeTreeNodeFlags(int32_t group, int managerId, bool disabled, int shadowCasting)
{
    return (uint32_t(group) & kTreeNodeGroupMask) | ((uint32_t(managerId) & 0xFu) << kTreeNodeManagerShift) |
           (disabled ? kTreeNodeDisabled : 0u) | ((uint32_t(shadowCasting) & 3u) << kTreeNodeShadowShift);
}

void ApplyBakedTreeProbe(int tree, uint32_t& rendererFlags, int32_t& bakedProbe, int first, int count)
{
    // A node that uses no light probes keeps both its flags and its probe index unchanged.
    if ((rendererFlags & kTreeNodeLightProbeUsageMask) == 0)
        return;
    // With first 100 and count 50, tree 3 takes probe 103, while tree 50 is outside the range. The
    // bit and the index change together, so a node marked as using a baked probe has a real index.
    if (first < 0 || tree >= count)
    {
        bakedProbe = -1;
        rendererFlags &= ~kTreeNodeUsesBakedProbe;
        return;
    }
    bakedProbe = first + tree;
    rendererFlags |= kTreeNodeUsesBakedProbe;
}

// Appends a record and returns its position. Records are only appended until Clear, so that index
// stays valid, but a reference to a record may not survive the next Add because the vector can
// reallocate. The sheets created here belong to the record and are released in Clear.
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

// The index must exist, as it isn't checked. A sheet that already has entries is left alone, so
// computed wind isn't overwritten by the no-wind values.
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

// Drops kComputed and kWindPresent together. The sheets and the local wind stay with the record
// and are reused by the next computation.
void LODTreeWindRecords::ClearFrameFlags()
{
    for (LODTreeWindRecord& record : m_Records)
        record.flags = 0;
}

TreeWindProperties LODTreeWindRecords::GetWindProperties(int index, bool billboard)
{
    // Callers pass -1 for a node without wind. The range is tested before the element is read, and
    // the result then has no sheet and no wind.
    if (index < 0 || size_t(index) >= m_Records.size() || m_Records[size_t(index)].asset == nullptr)
        return {};
    LODTreeWindRecord& record = m_Records[size_t(index)];
    // The first request of a frame fills the mesh and the billboard sheet in one go, whichever
    // kind asked, so both nodes of a tree show the same wind.
    if ((record.flags & LODTreeWindRecord::kComputed) == 0)
    {
        SpeedTreeWind* wind = nullptr;
        if (WindManager* manager = GetWindManager())
            wind = manager->GetWindForRenderer(record.state, record.localWind, record.bounds, *record.asset);
        if (wind != nullptr)
            record.flags |= LODTreeWindRecord::kWindPresent;
        // Set even when no wind was found; otherwise each further request in the frame would
        // repeat the search.
        record.flags |= LODTreeWindRecord::kComputed;
        if (record.meshSheet != nullptr)
        {
            // The layout is prepared only when there is wind to store. The values are written in
            // both cases, so a tree whose wind has ceased doesn't keep the old ones.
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
    // Null when the record was added without that kind of sheet, even if wind is present.
    answer.sheet = billboard ? record.billboardSheet : record.meshSheet;
    answer.windPresent = (record.flags & LODTreeWindRecord::kWindPresent) != 0;
    // The raw flags: 1 means computed without wind, 3 computed with wind.
    answer.state = record.flags;
    return answer;
}

void LODTreeWindRecords::Clear()
{
    // The wind manager may already be gone, for example when the destructor calls this late. The
    // sheets are released either way.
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

bool IsTreeWindOff(Material* material)
{
    // The property name is initialised once, on the first call, and shared by later calls.
    static const FastPropertyName kWindQuality = []
    {
        FastPropertyName id;
        id.Init("_WindQuality");
        return id;
    }();
    // The order matters: the null test guards the two calls on the material, and the value is read
    // only if the property exists.
    return material == nullptr || !material->HasProperty(kWindQuality) || material->GetFloat(kWindQuality) == 0.0f;
}

void UpdateVisibleTreeWind(const CullingEntry* entries, const int32_t* visible, int32_t visibleCount,
                           std::vector<uint8_t>& processed)
{
    if (!IsPlayModeActive() || entries == nullptr)
        return;
    for (int32_t i = 0; i < visibleCount; ++i)
    {
        const int32_t index = visible[i];
        // An index counts only if processed has a slot for it, so that vector must be as long as
        // the entry list for every entry to be served. Repeated indices are skipped by their mark.
        if (index < 0 || size_t(index) >= processed.size() || processed[size_t(index)] != 0)
            continue;
        // Marked before the type is known, so entries of other renderers are passed over quickly
        // next time as well.
        processed[size_t(index)] = 1;
        if (auto* node = dynamic_cast<TreeRenderNode*>(entries[index].source))
            node->FetchWind();
    }
}

TreeRenderNode::TreeRenderNode(TreeDrawer& drawer, int kind, int tree) : m_Drawer(drawer), m_Kind(kind), m_Tree(tree) {}

void TreeRenderNode::SetMesh(Mesh* mesh, std::vector<PPtr<Material>> materials)
{
    // The materials replace the earlier list as a whole; GetMaterialCount then reports its length
    // for mesh kinds.
    AttachMesh(mesh, 0);
    m_Materials = std::move(materials);
}

void TreeRenderNode::SetBillboardValues(float width, float height, float rotation)
{
    m_BillboardWidth = width, m_BillboardHeight = height, m_BillboardRotation = rotation;
}

void TreeRenderNode::SetShadows(int castShadows, bool receiveShadows)
{
    // Only the shadow bits are rewritten, so the probe bits from SetProbeFlags survive. The mode
    // is masked after the shift and can't reach other flags.
    uint32_t& flags = m_NodeData.flags;
    flags &= ~(RendererFlags::kShadowCastingMask | RendererFlags::kReceiveShadows);
    flags |= (uint32_t(castShadows) << RendererFlags::kShadowCastingShift) & RendererFlags::kShadowCastingMask;
    if (receiveShadows)
        flags |= RendererFlags::kReceiveShadows;
}

void TreeRenderNode::SetProbeFlags(uint32_t rendererFlags, int32_t bakedProbe)
{
    // Just these three bits are taken from the caller's word; shadow and other flags of the node
    // stay as they are.
    constexpr uint32_t kProbeBits = kTreeNodeLightProbeUsageMask | kTreeNodeUsesBakedProbe;
    m_NodeData.flags = (m_NodeData.flags & ~kProbeBits) | (rendererFlags & kProbeBits);
    // The search hint field carries the baked probe index here, with -1 for none.
    m_NodeData.lightProbeSearchHint = bakedProbe;
}

void TreeRenderNode::Place(const Matrix4x4f& matrix, const AABB& localBounds, const AABB& worldBounds)
{
    m_NodeData.worldMatrix = matrix;
    // The previous matrix equals the current one, so placing a node doesn't register as movement.
    m_NodeData.previousWorldMatrix = matrix;
    m_NodeData.transformType = matrix.ClassifyScale(0.00001f);
    m_NodeData.localAABB = localBounds;
    m_NodeData.worldAABB = worldBounds;
}

void TreeRenderNode::SetWind(int record, bool windOff)
{
    m_WindRecord = record;
    m_WindOff = windOff;
}

void TreeRenderNode::FetchWind()
{
    // Other kinds keep the properties they were given, such as the sheet that the drawer fills for
    // near mesh trees.
    if (m_Kind != kTreeNodeLODMesh && m_Kind != kTreeNodeLODBillboard)
        return;
    // Wind that is off is requested as record -1, which stands for no record.
    const TreeWindProperties wind =
        m_Drawer.GetWindProperties(m_WindOff ? -1 : m_WindRecord, m_Kind == kTreeNodeLODBillboard);
    SetActiveProperties(wind.sheet);
    m_HasWindData = wind.windPresent;
}

int TreeRenderNode::GetLayer() const
{
    return m_Drawer.GetNodeLayer();
}

int TreeRenderNode::GetMaterialCount() const
{
    // A billboard takes its single material from its asset, not from m_Materials, and counts 0
    // while it has no asset or the asset has no material.
    if (m_Kind == kTreeNodeLODBillboard)
        return m_Billboard != nullptr && m_Billboard->GetMaterial().GetInstanceID() != 0 ? 1 : 0;
    return int(m_Materials.size());
}

PPtr<Material> TreeRenderNode::GetMaterial(int index) const
{
    if (m_Kind == kTreeNodeLODBillboard)
        return m_Billboard != nullptr ? m_Billboard->GetMaterial() : PPtr<Material>();
    // Not range checked: the index must be below GetMaterialCount.
    return m_Materials[size_t(index)];
}

int32_t TreeRenderNode::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddRequest& request)
{
    // Level-of-detail nodes refresh their wind before drawing.
    FetchWind();
    // Mesh kinds go the common mesh way; a billboard is queued from its asset with the size and
    // turn stored by SetBillboardValues.
    if (m_Kind != kTreeNodeLODBillboard)
        return MeshIntermediateRenderer::AddAsRenderNode(queue, request);
    BillboardNodeData values;
    values.widthScale = m_BillboardWidth;
    values.heightScale = m_BillboardHeight;
    values.rotation = m_BillboardRotation;
    return AddBillboardAssetRenderNode(queue, request, m_Billboard, values);
}

CullingEntry TreeLODNode::MakeCullingEntry() const
{
    CullingEntry entry;
    // A borrowed pointer: the node keeps ownership, so the entry must not be used after the node
    // is destroyed. Without a render node the layer falls back to 0.
    entry.source = source.get();
    entry.layer = source != nullptr ? source->GetLayer() : 0;
    entry.staticIndex = -1;
    entry.lodMask = lodMask;
    entry.flags = cullingFlags;
    return entry;
}

namespace
{
Matrix4x4f RendererLocalMatrix(const Renderer& renderer)
{
    Matrix4x4f matrix;
    // Stays identity when the renderer has no game object or the object no transform.
    matrix.SetIdentity();
    const GameObject* object = renderer.GetGameObject();
    if (const Transform* transform = object != nullptr ? object->GetTransform() : nullptr)
        matrix.SetTRS(transform->GetLocalPosition(), transform->GetLocalRotation(), transform->GetLocalScale());
    return matrix;
}
} // namespace

// Levels and their renderers are searched in order and the first hit wins. References that don't
// resolve are skipped.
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
    // A mesh tree needs only its mesh; the wind, billboard and level fields stay empty.
    if (record.kind == TreePrototypeData::kMeshTree)
    {
        entry.mesh = PPtr<Mesh>::FromInstanceID(record.mesh).Resolve();
        return entry;
    }
    const LODGroup* group = record.kind == TreePrototypeData::kLODTree
                                ? PPtr<LODGroup>::FromInstanceID(record.lodGroup).Resolve()
                                : nullptr;
    // Other kinds, and a group that no longer resolves, give an empty entry rather than an error.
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
            // A renderer may be listed by several levels. It gets one entry, found by instance id,
            // so that it isn't drawn by two nodes.
            auto found = std::find_if(entry.lodRenderers.begin(), entry.lodRenderers.end(),
                                      [id](const LODRendererEntry& e) { return e.renderer == id; });
            if (found == entry.lodRenderers.end())
            {
                entry.lodRenderers.push_back({id, RendererLocalMatrix(*renderer), 0u});
                // The iterator is taken again because push_back may have moved the elements.
                found = entry.lodRenderers.end() - 1;
            }
            // One bit per level: a renderer used by levels 0 and 2 ends with mask 5.
            found->lodMask |= 1u << level;
        }
    entry.windAssetReference = FindPrototypeWindAsset(*group);
    // The reference is kept next to the resolved pointer, so the pointer can be resolved anew from
    // it.
    entry.windAsset = entry.windAssetReference.Resolve();
    if (const BillboardRenderer* billboard =
            PPtr<BillboardRenderer>::FromInstanceID(record.billboardRenderer).Resolve())
    {
        entry.billboardReference = billboard->GetBillboard();
        entry.billboard = entry.billboardReference.Resolve();
    }
    return entry;
}
