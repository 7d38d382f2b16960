// Gathering build sources from the scene (main thread).
#include <algorithm>
#include <cstring>
#include <cmath>
#include <utility>
#include <vector>

#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Foundation/ModuleSlots/TerrainInterface.h"
#include "Runtime/Navigation/Builder/RuntimeNavMeshBuilder.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Renderers/RendererUpdater.h"

namespace
{
// Markup results keyed by transform instance id, sorted; every transform
// visited on the way to a hit is cached with the result found.
template <class Value> class MarkupTable
{
public:
    // The fallback is the answer for a transform with no entry on itself or on any ancestor.
    explicit MarkupTable(Value fallback) : m_Default(fallback) {}

    // Inserting at the position Find returns keeps the entries sorted, which the binary search
    // relies on. A second value for the same key replaces the first, so the later of two markups
    // on one transform wins.
    void Set(int32_t key, Value value)
    {
        auto it = Find(key);
        if (it != m_Entries.end() && it->first == key)
            it->second = value;
        else
            m_Entries.insert(it, {key, value});
    }

    // The nearest entry on the way up to the scene root wins. If A is marked 3 and has child B
    // with child C, resolving C returns 3 and stores 3 for C and B, so a sibling of C stops at B.
    // Because of this caching, all markups must be set before the first Resolve: a cached entry
    // would hide one added later to an ancestor.
    Value Resolve(Transform* transform)
    {
        std::vector<int32_t> visited;
        Value result = m_Default;
        for (Transform* t = transform; t != nullptr; t = t->GetParent())
        {
            const int32_t id = t->GetInstanceID();
            auto it = Find(id);
            if (it != m_Entries.end() && it->first == id)
            {
                result = it->second;
                break;
            }
            visited.push_back(id);
        }
        // Done after the walk because the result is not known earlier. A walk that finds nothing
        // caches the fallback in the same way.
        for (int32_t id : visited)
            Set(id, result);
        return result;
    }

private:
    // Returns the first entry whose key is not below the one asked for. That may be the end or a
    // different key, so callers compare the key before they use the value.
    typename std::vector<std::pair<int32_t, Value>>::iterator Find(int32_t key)
    {
        return std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                                [](const std::pair<int32_t, Value>& e, int32_t k) { return e.first < k; });
    }

    std::vector<std::pair<int32_t, Value>> m_Entries;
    Value m_Default;
};

// Every component of the active game objects at and below the root: a game
// object's own in component order, then its children depth first.
template <class Visit> void VisitActiveComponents(GameObject& gameObject, Visit& visit)
{
    // An inactive object ends the descent, so its whole subtree is left out whatever the
    // children's own flags say.
    if (!gameObject.IsSelfActive())
        return;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Component* component = gameObject.GetComponentAtIndex(i))
            visit(*component);
    Transform* transform = gameObject.GetTransform();
    for (size_t c = 0; transform != nullptr && c < transform->GetChildrenCount(); ++c)
        if (GameObject* child = transform->GetChild(c)->GetGameObject())
            VisitActiveComponents(*child, visit);
}

// Boxes that only touch do not intersect.
bool StrictlyIntersect(const AABB& a, const AABB& b)
{
    // On each axis the centre distance must be below the sum of the half sizes. Centres 0 and 3
    // with extents 1 and 2 give 3 < 3, which fails. The negated comparison also rejects NaN
    // values.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

// Filters candidates and appends the accepted ones to the caller's array. One instance serves a
// single CollectSources call, so the cached markup results do not outlive a change in the
// hierarchy.
struct Collector
{
    int32_t layerMask;
    AABB bounds;
    bool useBounds;
    MarkupTable<bool> excluded{false};
    MarkupTable<int32_t> areas;
    DynamicArray<NavMeshBuildSource>& results;

    Collector(int32_t mask, const AABB& b, bool use, int32_t defaultArea, DynamicArray<NavMeshBuildSource>& out)
        : layerMask(mask), bounds(b), useBounds(use), areas(defaultArea), results(out)
    {
    }

    // The layer, exclusion and bounds tests; the area on success.
    bool Accept(GameObject& gameObject, const AABB* worldBounds, int32_t& area)
    {
        // Layer 8 tests bit 0x100. The remainder keeps the shift below 32, and unsigned arithmetic
        // makes bit 31 usable. This cheap test comes before the ones that walk up the hierarchy.
        if ((uint32_t(layerMask) & (1u << (gameObject.GetLayer() % 32))) == 0)
            return false;
        Transform* transform = gameObject.GetTransform();
        if (excluded.Resolve(transform))
            return false;
        area = areas.Resolve(transform);
        // The area is already written when the bounds test fails, so callers may use it only after
        // a true result. A null box means the caller has bounded the object by other means.
        return !useBounds || worldBounds == nullptr || StrictlyIntersect(*worldBounds, bounds);
    }

    void AddRenderer(MeshRenderer& renderer)
    {
        if (!renderer.GetEnabled() || renderer.GetGameObject() == nullptr)
            return;
        Mesh* mesh = renderer.GetSharedMesh();
        if (mesh == nullptr)
            return;
        // The world box is fetched just when it is needed. The default box passed otherwise is not
        // read, because Accept looks at useBounds first.
        const AABB world = useBounds ? renderer.GetWorldAABB() : AABB();
        int32_t area = 0;
        if (!Accept(*renderer.GetGameObject(), &world, area))
            return;
        NavMeshBuildSource source;
        source.transform = renderer.GetGameObject()->GetTransform()->GetLocalToWorldMatrix();
        source.shape = kShapeMesh;
        source.area = area;
        // Sources carry instance ids, not pointers; PrepareSources looks the mesh up again and
        // reports it if it is gone.
        source.sourceObjectID = mesh->GetInstanceID();
        source.componentID = renderer.GetInstanceID();
        results.PushBack(source);
    }

    void AddCollider(PhysicsInterface& physics, Component& collider)
    {
        // With a root, any enabled component is passed in, so a false result here is also what
        // sorts out the ones that are not colliders.
        ColliderShapeDescription shape;
        if (collider.GetGameObject() == nullptr || !physics.DescribeColliderShape(collider, shape))
            return;
        int32_t area = 0;
        // The overlap query or the root already bounded the colliders.
        if (!Accept(*collider.GetGameObject(), nullptr, area))
            return;
        NavMeshBuildSource source;
        // Type 0 is a mesh, whose size goes into the matrix as scale. The other shapes keep a
        // matrix of position and rotation alone and carry their dimensions in source.size.
        if (shape.type == 0)
        {
            source.transform.SetTRS(shape.position, shape.rotation, shape.size);
            source.shape = kShapeMesh;
            source.sourceObjectID = shape.mesh->GetInstanceID();
        }
        else
        {
            source.transform.SetTR(shape.position, shape.rotation);
            // Type 2 is a sphere and 3 a capsule; any other non-zero type is treated as a box.
            source.shape = shape.type == 2 ? kShapeSphere : shape.type == 3 ? kShapeCapsule : kShapeBox;
            source.size = shape.size;
        }
        source.area = area;
        source.componentID = collider.GetInstanceID();
        results.PushBack(source);
    }

    // Terrains come after the other sources, with either geometry. With
    // colliders (gathered, sorted instance ids) a terrain needs its own
    // terrain collider among them; with a root it must lie below the root.
    void AddTerrains(Transform* root, const std::vector<int32_t>* colliders)
    {
        TerrainInterface* terrains = GetTerrainInterface();
        if (terrains == nullptr)
            return;
        std::vector<TerrainSourceView> views;
        terrains->CollectTerrainSources(views);
        for (const TerrainSourceView& view : views)
        {
            GameObject* gameObject = view.terrain != nullptr ? view.terrain->GetGameObject() : nullptr;
            if (gameObject == nullptr)
                continue;
            // A null list means renderer geometry, where a terrain needs no collider.
            if (colliders != nullptr && !HasGatheredTerrainCollider(*gameObject, *colliders))
                continue;
            if (root != nullptr && !IsAtOrBelow(gameObject->GetTransform(), root))
                continue;
            const AABB world(view.boundsCenter, view.boundsExtent);
            int32_t area = 0;
            if (!Accept(*gameObject, &world, area))
                continue;
            NavMeshBuildSource source;
            // Translation alone: a rotation or scale on the terrain's game object does not reach
            // the source.
            source.transform.SetTranslate(view.position);
            source.shape = kShapeTerrain;
            source.area = area;
            source.sourceObjectID = view.terrainData->GetInstanceID();
            source.componentID = view.terrain->GetInstanceID();
            results.PushBack(source);
        }
    }

    static bool HasGatheredTerrainCollider(GameObject& gameObject, const std::vector<int32_t>& colliders)
    {
        // Compares class names, so no terrain collider type is needed here. The binary search
        // requires the ids in ascending order, which CollectSources ensures by sorting them first.
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component* component = gameObject.GetComponentAtIndex(i);
            if (component != nullptr && std::strcmp(component->GetType()->className, "TerrainCollider") == 0 &&
                std::binary_search(colliders.begin(), colliders.end(), component->GetInstanceID()))
                return true;
        }
        return false;
    }

    static bool IsAtOrBelow(Transform* transform, const Transform* root)
    {
        // The root itself counts as a match, and a null transform gives false.
        for (Transform* t = transform; t != nullptr; t = t->GetParent())
            if (t == root)
                return true;
        return false;
    }
};
} // namespace

namespace RuntimeNavMeshBuilder
{
bool CollectSources(int32_t layerMask, const AABB& includedWorldBounds, Transform* root, bool useBounds,
                    int32_t geometry, int32_t defaultArea, const NavMeshBuildMarkup* markups, int32_t markupCount,
                    DynamicArray<NavMeshBuildSource>& results)
{
    // Emptied before anything can fail, so a false return leaves no sources from an earlier call.
    results.Clear();
    results.ShrinkToFit();
    Collector collector(layerMask, includedWorldBounds, useBounds, defaultArea, results);
    // Runs before any source is tested, as MarkupTable caches results. One markup can both exclude
    // and set an area. Exclusion is stored only when set, so a markup without it cannot bring back
    // a child of an excluded transform.
    for (int32_t i = 0; i < markupCount; ++i)
    {
        if (markups[i].excluded != 0)
            collector.excluded.Set(markups[i].rootTransformID, true);
        if (markups[i].overridesArea != 0)
            collector.areas.Set(markups[i].rootTransformID, markups[i].area);
    }
    if (geometry == kColliderGeometry)
    {
        PhysicsInterface* physics = GetPhysicsInterface();
        // The one failing case; the renderer path returns true even when it finds nothing.
        if (physics == nullptr)
            return false;
        std::vector<int32_t> gathered;
        if (root != nullptr)
        {
            auto visit = [&](Component& component)
            {
                if (component.GetEnabled())
                {
                    // Recorded before AddCollider decides, so a collider that yields no source of
                    // its own can still vouch for its terrain in AddTerrains.
                    gathered.push_back(component.GetInstanceID());
                    collector.AddCollider(*physics, component);
                }
            };
            if (GameObject* gameObject = root->GetGameObject())
                VisitActiveComponents(*gameObject, visit);
        }
        else
        {
            std::vector<Component*> found;
            // Without bounds, a box of half size 1e10 around the origin stands in for the whole
            // scene.
            const Vector3f centre = useBounds ? includedWorldBounds.m_Center : Vector3f(0, 0, 0);
            const Vector3f extents = useBounds ? includedWorldBounds.m_Extent : Vector3f(1e10f, 1e10f, 1e10f);
            // The query applies the bounds, which is why AddCollider passes no box to Accept.
            physics->OverlapBoxColliders(centre, extents, Quaternionf::Identity(), uint32_t(layerMask), 0, found);
            for (Component* collider : found)
            {
                gathered.push_back(collider->GetInstanceID());
                collector.AddCollider(*physics, *collider);
            }
        }
        // HasGatheredTerrainCollider searches this list with a binary search, so it must be sorted
        // before AddTerrains runs.
        std::sort(gathered.begin(), gathered.end());
        collector.AddTerrains(root, &gathered);
        return true;
    }
    if (root != nullptr)
    {
        auto visit = [&](Component& component)
        {
            if (component.GetType() == TypeOf<MeshRenderer>())
                collector.AddRenderer(static_cast<MeshRenderer&>(component));
        };
        if (GameObject* gameObject = root->GetGameObject())
            VisitActiveComponents(*gameObject, visit);
    }
    else if (RendererSet* set = GetRendererSet())
    {
        // Brings the set up to date before its nodes are read.
        if (RendererUpdater* updater = GetRendererUpdater())
            updater->UpdateAll(set);
        // Nodes can come from other kinds of renderer; the cast gives null for those and they are
        // skipped.
        for (int32_t i = 0; i < set->GetNodeCount(); ++i)
            if (MeshRenderer* renderer = dynamic_cast<MeshRenderer*>(set->GetNodes()[i].source))
                collector.AddRenderer(*renderer);
    }
    collector.AddTerrains(root, nullptr);
    return true;
}
} // namespace RuntimeNavMeshBuilder
