/*
 * Keeps a terrain's tree instances and prototypes in step and derives a record of bounds, sizes
 * and materials from each prototype's prefab. Records stand in the same order as the prototypes,
 * so a tree's index addresses both lists; a prefab that fails its checks keeps its place as an
 * unusable record. Changes to the instance list pass through ValidateTrees before the owner
 * notifies its users, while replacing a single tree has its own notification. New prototypes first
 * drop the trees that no longer fit and then rebuild all records. The records hold material copies
 * that DestroyPrototypeData must free before the list is cleared.
 */
#include "Runtime/Landscape/Terrain/TreeDatabase.h"

#include <algorithm>
#include <set>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Landscape/Terrain/TerrainData.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/Billboards/BillboardRenderer.h"
#include "Runtime/Rendering/Renderers/LODGroup.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/Shader.h"

namespace
{
constexpr uint32_t kHideAndDontSave = 61;

// The format must contain exactly one %s, which receives the prefab's name.
void WarnTree(const char* format, GameObject& prefab)
{
    WarningStringObject(FormatString(format, prefab.GetName()), &prefab);
}

FastPropertyName Property(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id;
}

// A renderer's world box; a mesh renderer that has not yet taken its
// filter's mesh (its prefab loads after the terrain data) has that mesh's.
AABB RendererWorldBounds(Renderer& renderer)
{
    AABB world = renderer.GetWorldAABB();
    GameObject* object = renderer.GetGameObject();
    // A box equal to the default one counts as not yet known, and only mesh renderers have another
    // source for it. If that fails too, the default box is returned and GroupLocalBounds skips it.
    if (!(world == AABB()) || ObjectCast<MeshRenderer>(&renderer) == nullptr || object == nullptr)
        return world;
    const MeshFilter* filter = object->FindComponent<MeshFilter>();
    const Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
    if (mesh != nullptr && object->GetTransform() != nullptr)
        TransformAABB(mesh->GetBounds(), object->GetTransform()->GetLocalToWorldMatrix(), world);
    return world;
}

// The bounds of every renderer of the group in the group's own space.
MinMaxAABB GroupLocalBounds(LODGroup& group)
{
    MinMaxAABB bounds;
    const Matrix4x4f worldToLocal = group.GetGameObject()->GetTransform()->GetWorldToLocalMatrix();
    for (const LOD& lod : group.GetLODs())
        for (const LODRenderer& reference : lod.renderers)
            if (Renderer* renderer = reference.renderer.Resolve())
            {
                const AABB world = RendererWorldBounds(*renderer);
                // An unknown box would pull a meaningless point into the bounds.
                if (world == AABB())
                    continue;
                AABB local;
                // Encloses the corners of a world box, so under a rotation the result can be
                // larger than the mesh itself.
                TransformAABBCorners(world, worldToLocal, local);
                bounds.Encapsulate(local.GetMin());
                bounds.Encapsulate(local.GetMax());
            }
    // If no renderer contributed, the bounds are still inverted and infinite; Build tests for
    // exactly that.
    return bounds;
}

// Walks the levels: a billboard only in the last, nothing but mesh and
// billboard renderers; false after the warning.
bool CheckLODGroup(LODGroup& group, GameObject& prefab, int32_t& billboard)
{
    const std::vector<LOD>& lods = group.GetLODs();
    for (size_t level = 0; level < lods.size(); ++level)
        for (const LODRenderer& reference : lods[level].renderers)
        {
            Renderer* renderer = reference.renderer.Resolve();
            if (MeshRenderer* mesh = ObjectCast<MeshRenderer>(renderer))
            {
                if (!CheckTreeMaterials(*mesh, prefab))
                    return false;
            }
            else if (ObjectCast<BillboardRenderer>(renderer) != nullptr)
            {
                // Written before the level is checked, so the ID is also set when the group is
                // then refused.
                billboard = renderer->GetInstanceID();
                // With three levels only level 2 may hold a billboard, since 2 + 1 equals the
                // count.
                if (level + 1 != lods.size())
                {
                    WarnTree("The tree %s couldn't be instanced because billboard can only appear as the last LOD.",
                             prefab);
                    return false;
                }
            }
            else
            {
                WarnTree("The tree %s couldn't be instanced because one of its LODs contains renderer of type other "
                         "than MeshRenderer and BillboardRenderer.",
                         prefab);
                return false;
            }
        }
    // A group without levels or renderers passes here and fails later in Build, for want of
    // bounds.
    return true;
}

bool AllInfinite(const Vector3f& v, float value)
{
    // Exact comparison is right here: an infinity that was never replaced is still the same value.
    return v.x == value && v.y == value && v.z == value;
}
} // namespace

bool CheckTreeMaterials(Renderer& renderer, GameObject& prefab)
{
    if (renderer.GetMaterialCount() == 0)
    {
        WarnTree("The tree %s couldn't be instanced because it has no material.", prefab);
        return false;
    }
    // Stops at the first missing material, so a renderer causes one warning at most.
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
        if (renderer.GetMaterial(i).Resolve() == nullptr)
        {
            WarnTree("The tree %s couldn't be instanced because one of the materials is missing.", prefab);
            return false;
        }
    return true;
}

// Expects the mesh's unscaled bounds. The sizes derived here stay unscaled, as
// MakeTreeBillboardQuad multiplies them by the record's scale.
void TreePrototypeData::SetMeshTreeExtents(const AABB& meshBounds)
{
    bounds = meshBounds;
    // Top is measured from the mesh origin, height from the lowest point: centre y 4 and extent y
    // 5 give top 9 and height 10, so the tree reaches 1 below its origin.
    top = meshBounds.m_Center.y + meshBounds.m_Extent.y;
    height = 2.0f * meshBounds.m_Extent.y;
    const Vector3f& c = meshBounds.m_Center;
    const Vector3f& e = meshBounds.m_Extent;
    // The farthest reach from the origin on either side, so that an off-centre mesh still fits:
    // centre x 1 and extent x 2 reach 3 and -1, which gives 3 and a width of about 5.7.
    const float reachX = std::max(std::fabs(c.x + e.x), std::fabs(c.x - e.x));
    const float reachZ = std::max(std::fabs(c.z + e.z), std::fabs(c.z - e.z));
    billboardWidth = 1.899999976158142f * std::max(reachX, reachZ);
    billboardAspect = billboardWidth / height;
}

void TreePrototypeData::Build(GameObject& prefabObject, float bend, bool ignorePrefabScale)
{
    // Set first, so that each early return below leaves the record unusable.
    kind = kUnusable;
    prefab = prefabObject.GetInstanceID();
    MeshFilter* filter = prefabObject.FindComponent<MeshFilter>();
    Renderer* renderer = prefabObject.FindComponent<Renderer>();
    // A LOD group takes precedence: a mesh filter on the same object is then ignored.
    if (LODGroup* group = prefabObject.FindComponent<LODGroup>())
    {
        if (!CheckLODGroup(*group, prefabObject, billboardRenderer))
            return;
        const MinMaxAABB local = GroupLocalBounds(*group);
        if (AllInfinite(local.m_Min, kInfinity) || AllInfinite(local.m_Max, -kInfinity))
        {
            WarnTree("The tree %s couldn't be instanced because bounds could not be determined.", prefabObject);
            return;
        }
        // These bounds are in the group's own space, so the prefab's scale is not yet in them and
        // is applied at the end.
        bounds = local.ToAABB();
        kind = kLODTree;
        lodGroup = group->GetInstanceID();
    }
    else
    {
        Mesh* sharedMesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
        if (sharedMesh == nullptr || renderer == nullptr)
        {
            WarnTree("The tree %s couldn't be instanced because the prefab contains no valid mesh renderer.",
                     prefabObject);
            return;
        }
        if (!CheckTreeMaterials(*renderer, prefabObject))
            return;
        kind = kMeshTree;
        mesh = sharedMesh->GetInstanceID();
        // The lists need their full size before the loop, because SetupBillboardMaterial ignores
        // an index outside them.
        const size_t count = size_t(renderer->GetMaterialCount());
        halfOverCutoff.resize(count);
        colors.resize(count);
        materialCopies.assign(count, nullptr);
        billboardMaterials.assign(count, nullptr);
        // A material without a billboard shader only causes a warning; the prototype remains a
        // mesh tree.
        for (size_t i = 0; i < count; ++i)
            if (!SetupBillboardMaterial(i, *renderer->GetMaterial(int(i)).Resolve()))
                WarnTree("The tree %s must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will "
                         "not work correctly.",
                         prefabObject);
        // Must come before the scaling below, which changes bounds but not top, height or
        // billboardWidth. With a height of 10, a prefab scale of 2 and an instance heightScale of
        // 1.5, the billboard box becomes 30 high.
        SetMeshTreeExtents(sharedMesh->GetBounds());
        bendFactor = bend;
    }
    scale = ignorePrefabScale ? Vector3f(1.0f, 1.0f, 1.0f) : prefabObject.GetTransform()->GetLossyScale();
    bounds.m_Center = Scale(bounds.m_Center, scale);
    bounds.m_Extent = Scale(bounds.m_Extent, scale);
}

bool TreePrototypeData::SetupBillboardMaterial(size_t index, Material& source)
{
    // An index without a slot is no failure: there is nothing to set up, as in a LOD tree's
    // record, whose lists Build does not fill.
    if (index >= materialCopies.size())
        return true;
    static const FastPropertyName kColor = Property("_Color"), kCutoff = Property("_Cutoff"),
                                  kHalfOverCutoff = Property("_HalfOverCutoff"),
                                  kBendTree = Property("_TerrainEngineBendTree");
    colors[index] = source.HasProperty(kColor) ? source.GetColor(kColor) : ColorRGBA(1, 1, 1, 1);
    // Gives 1 for a cutoff of 0.5 and 2 for 0.25; a material without the property counts as 1.
    halfOverCutoff[index] = source.HasProperty(kCutoff) ? 0.5f / source.GetFloat(kCutoff) : 1.0f;
    // The earlier copies go first, so the method can run again for the same index without leaking
    // them.
    DestroyObjectInstance(materialCopies[index]);
    materialCopies[index] = Material::CreateCopy(source, kHideAndDontSave);
    DestroyObjectInstance(billboardMaterials[index]);
    billboardMaterials[index] = Material::CreateCopy(source, kHideAndDontSave);
    Material& billboard = *billboardMaterials[index];
    Shader* shader = billboard.GetShader();
    Shader* billboardShader = shader != nullptr ? shader->GetDependency("BillboardShader") : nullptr;
    // Both copies exist by now and stay in the record; the billboard one keeps the source's
    // shader.
    if (billboardShader == nullptr)
        return false;
    billboard.SetShader(billboardShader);
    // The values go in after the shader change, and come from the record because the source may
    // lack the properties.
    billboard.SetColor(kColor, colors[index]);
    billboard.SetFloat(kHalfOverCutoff, halfOverCutoff[index]);
    Matrix4x4f identity;
    // The identity leaves the billboard unbent.
    billboard.SetMatrix(kBendTree, identity.SetIdentity());
    return true;
}

void TreePrototypeData::DestroyMaterialCopies()
{
    for (Material* material : materialCopies)
        DestroyObjectInstance(material);
    for (Material* material : billboardMaterials)
        DestroyObjectInstance(material);
    // Emptying the lists leaves no pointer to a destroyed material, and a second call does
    // nothing.
    materialCopies.clear();
    billboardMaterials.clear();
}

TreeDatabase::~TreeDatabase()
{
    DestroyPrototypeData();
}

void TreeDatabase::DestroyPrototypeData()
{
    for (TreePrototypeData& record : m_PrototypeData)
        record.DestroyMaterialCopies();
    m_PrototypeData.clear();
}

void TreeDatabase::ValidateTrees()
{
    const int count = int(m_Prototypes.size());
    // A set, so that each bad index is reported once however many trees had it.
    std::set<int> removed;
    size_t kept = 0;
    for (TreeInstance& tree : m_Instances)
    {
        tree.position.x = std::clamp(tree.position.x, 0.0f, 1.0f);
        tree.position.y = std::clamp(tree.position.y, 0.0f, 1.0f);
        tree.position.z = std::clamp(tree.position.z, 0.0f, 1.0f);
        if (tree.index < 0 || tree.index >= count)
            removed.insert(tree.index);
        else
            m_Instances[kept++] = tree;
    }
    m_Instances.resize(kept);
    for (int index : removed)
        ErrorStringObject(FormatString("Tree removed: invalid prototype %d", index), m_Owner);
}

void TreeDatabase::SetTreeInstances(const std::vector<TreeInstance>& instances)
{
    m_Instances.assign(instances.begin(), instances.end());
    ValidateTrees();
    m_Owner->NotifyUsers(kTerrainChangedTreeInstances);
}

void TreeDatabase::SetTreePrototypes(const std::vector<TreePrototype>& prototypes)
{
    m_Prototypes.assign(prototypes.begin(), prototypes.end());
    // Must precede the refresh, which notifies the users: by then no tree may point past the new
    // prototypes.
    ValidateTrees();
    RefreshPrototypes();
}

float TreeDatabase::GroundHeight(const Vector3f& position) const
{
    const Heightmap& heights = m_Owner->GetHeightmap();
    const float scale = heights.GetScale().y;
    // Yields a fraction of the terrain's height scale, the form instance positions use: a height
    // of 150 at scale 600 gives 0.25. A scale of zero gives 0 instead of a division by zero.
    return scale != 0.0f ? heights.GetInterpolatedHeight(position.x, position.z) / scale : 0.0f;
}

bool TreeDatabase::AddTree(const TreeInstance& instance)
{
    // Tested before the tree is stored, so a refusal changes nothing and notifies no one.
    if (instance.index < 0 || size_t(instance.index) >= m_Prototypes.size())
    {
        ErrorString(FormatString("Cannot add tree instance: invalid prototype index %d", instance.index));
        return false;
    }
    m_Instances.push_back(instance);
    // The caller's y is replaced by the ground height. The tree stays last in the list, where
    // InsertTreeIntoCells looks for it.
    m_Instances.back().position.y = GroundHeight(instance.position);
    ValidateTrees();
    m_Owner->NotifyUsers(kTerrainChangedTreeInstances);
    return true;
}

int TreeDatabase::RemoveTrees(const Vector2f& centre, float radius, int prototypeIndex)
{
    TransferVector<TreeInstance> survivors;
    for (const TreeInstance& tree : m_Instances)
    {
        // The centre is a point on the ground, so its y is compared with the tree's z. Centre and
        // radius are in the same terrain fractions as the positions.
        const float dx = tree.position.x - centre.x, dz = tree.position.z - centre.y;
        // A tree survives if it is of another prototype or lies outside the circle; one exactly on
        // the edge is removed. An index of -1 matches all prototypes.
        if ((prototypeIndex != -1 && tree.index != prototypeIndex) || radius * radius < dx * dx + dz * dz)
            survivors.push_back(tree);
    }
    const int removed = int(m_Instances.size() - survivors.size());
    // Nothing matched, so the list stays as it is and the users are not disturbed.
    if (removed == 0)
        return 0;
    m_Instances.swap(survivors);
    ValidateTrees();
    m_Owner->NotifyUsers(kTerrainChangedTreeInstances);
    return removed;
}

void TreeDatabase::SetTreeInstance(int index, const TreeInstance& instance)
{
    // An index outside the list is ignored without a message.
    if (index < 0 || size_t(index) >= m_Instances.size())
        return;
    m_Instances[size_t(index)] = instance;
    // The number and order of the trees are unchanged, so only this one index is announced.
    m_Owner->NotifyTreeInstanceChanged(index);
}

void TreeDatabase::RecalculateTreePositions()
{
    // Sets the trees back on the ground from the current heightmap; x and z only serve as the
    // place to sample.
    for (TreeInstance& tree : m_Instances)
        tree.position.y = GroundHeight(tree.position);
    ValidateTrees();
    m_Owner->NotifyUsers(kTerrainChangedTreeInstances);
}

void TreeDatabase::RefreshPrototypes()
{
    DestroyPrototypeData();
    // Every prototype gets a record, even one whose prefab is missing, so later indices do not
    // shift.
    m_PrototypeData.resize(m_Prototypes.size());
    for (size_t i = 0; i < m_Prototypes.size(); ++i)
    {
        if (GameObject* prefab = m_Prototypes[i].prefab.Resolve())
            m_PrototypeData[i].Build(*prefab, m_Prototypes[i].bendFactor, m_IgnorePrefabScale);
        else
            ErrorStringObject("A tree couldn't be loaded because the prefab is missing.", m_Owner);
    }
    // Sent once, after all records are built, so no user sees a half-filled list.
    m_Owner->NotifyUsers(kTerrainChangedEverything);
}

bool TreeDatabase::NeedUpgradeScaledTreePrototypes() const
{
    // Prefab scales matter here only while they are being ignored; otherwise Build already applies
    // them.
    if (!m_IgnorePrefabScale)
        return false;
    for (const TreePrototype& prototype : m_Prototypes)
        if (GameObject* prefab = prototype.prefab.Resolve())
        {
            const Vector3f d = prefab->GetTransform()->GetLossyScale() - Vector3f(1.0f, 1.0f, 1.0f);
            // Compares squared lengths, which saves a root, and the tolerance absorbs rounding. A
            // scale of (1, 1.1, 1) gives about 0.01, far above 1e-10, so the answer is true.
            if (Dot(d, d) > 1e-5f * 1e-5f)
                return true;
        }
    return false;
}
