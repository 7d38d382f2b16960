/*
 * Merges the outlines of colliders on a game object and its descendants into one set of united
 * paths and builds the physics shapes of a single collider from them. Contributors hand over their
 * paths through AddColliderPaths, which keeps one record per collider and marks the result dirty.
 * CreateShapes unites the records when they are dirty, then turns the cached paths into polygons
 * or closed chains. m_Rebinding holds back rebuilds while many contributors are linked or released
 * together, and m_Releasing makes the composite refuse contributors during the hand-back. Callers
 * of ReleaseContributors clear the records afterwards.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

using namespace Physics2DBox2D;

namespace
{
// Floor of the stored distance after a reset or a consistency check. Shape building applies its
// own, larger floor of 0.005.
constexpr float kMinimumVertexDistance = 0.0005f;
constexpr float kBound = 1000000.0f;

float SquaredDistance(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

IntPaths ToIntPaths(const TransferVector<TransferVector<IntPoint>>& stored)
{
    IntPaths paths;
    for (const TransferVector<IntPoint>& path : stored)
        paths.emplace_back(path.begin(), path.end());
    return paths;
}

// Replaces the stored paths as a whole, so a contributor that hands its paths over again does not
// pile them up.
void StorePaths(const IntPaths& paths, TransferVector<TransferVector<IntPoint>>& stored)
{
    stored.clear();
    for (const IntPath& path : paths)
    {
        stored.emplace_back();
        stored.back().assign(path.begin(), path.end());
    }
}
} // namespace

CompositeCollider2D::~CompositeCollider2D() = default;

void CompositeCollider2D::Reset()
{
    Super::Reset();
    m_CompositePaths.Clear();
    m_GeometryType = kOutlines;
    m_GenerationType = kSynchronous;
    m_VertexDistance = kMinimumVertexDistance;
}

void CompositeCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_GeometryType != kOutlines && m_GeometryType != kPolygons)
        m_GeometryType = kOutlines;
    // The range test relies on kSynchronous being the lowest and kManual the highest generation
    // value.
    if (m_GenerationType < kSynchronous || m_GenerationType > kManual)
        m_GenerationType = kSynchronous;
    m_CompositePaths.ReplaceNonFinitePoints();
    m_VertexDistance =
        std::isfinite(m_VertexDistance) ? std::clamp(m_VertexDistance, kMinimumVertexDistance, kBound) : 0.0005f;
}

template <class TransferFunction> void CompositeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // A remap pass visits object references only, and the collider of each record is the only
        // reference this class adds.
        for (SubCollider& record : m_ColliderPaths)
            transfer.Transfer(record.m_Collider, "m_Collider");
    }
    else
    {
        transfer.Transfer(m_GeometryType, "m_GeometryType", 0x800000);
        transfer.Transfer(m_GenerationType, "m_GenerationType", 0x800000);
        transfer.Transfer(m_ColliderPaths, "m_ColliderPaths", 0x800000);
        // The united paths travel through a plain record, filled from m_CompositePaths before the
        // transfer and copied back only when reading.
        Polygon2DRecord record;
        for (size_t p = 0; p < m_CompositePaths.GetPathCount(); ++p)
        {
            const PathCollection2D::Path& path = m_CompositePaths.GetPath(p);
            record.m_Paths.emplace_back();
            for (size_t i = 0; i < path.Size(); ++i)
                record.m_Paths.back().push_back(path[i]);
        }
        transfer.Transfer(record, "m_CompositePaths", 0x800000);
        if constexpr (TransferFunction::IsReading())
        {
            // Emptying the collection first makes sure that no path from before the load remains.
            m_CompositePaths.SetPathCount(0);
            m_CompositePaths.SetPathCount(record.m_Paths.size());
            for (size_t p = 0; p < record.m_Paths.size(); ++p)
            {
                PathCollection2D::Path path(kMemPhysics2D);
                for (const Vector2f& point : record.m_Paths[p])
                    path.PushBack(point);
                m_CompositePaths.SetPath(static_cast<int>(p), path);
            }
            // Loaded united paths are used as they are until something changes.
            m_Dirty = false;
        }
        transfer.Transfer(m_VertexDistance, "m_VertexDistance", 0x800000);
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(CompositeCollider2D)

bool CompositeCollider2D::IsTakingContributors()
{
    // Turns false while ReleaseContributors runs, so a collider that asks during the hand-back is
    // not taken in again.
    GameObject* gameObject = GetGameObject();
    return !m_Releasing && GetEnabled() && gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// Compares instance IDs, so a stored reference need not be resolved to be matched. The returned
// pointer points into m_ColliderPaths and becomes invalid when a record is added or erased.
SubCollider* CompositeCollider2D::FindRecord(const Collider2D& collider)
{
    for (SubCollider& record : m_ColliderPaths)
        if (record.m_Collider.GetInstanceID() == collider.GetInstanceID())
            return &record;
    return nullptr;
}

bool CompositeCollider2D::ContainsCollider(const Collider2D& collider) const
{
    return const_cast<CompositeCollider2D*>(this)->FindRecord(collider) != nullptr;
}

// Creates the collider's record on the first call and overwrites its paths on later ones, so a
// collider never counts twice.
void CompositeCollider2D::AddColliderPaths(const Collider2D& collider, const IntPaths& paths)
{
    SubCollider* record = FindRecord(collider);
    if (record == nullptr)
    {
        m_ColliderPaths.emplace_back();
        record = &m_ColliderPaths.back();
        record->m_Collider = PPtr<Collider2D>(&collider);
    }
    // Several paths of one collider are united with the even-odd rule, which keeps holes: a square
    // inside a larger square leaves a ring. A single path has nothing to combine with and is
    // stored as given.
    if (paths.size() >= 2)
    {
        IntPaths united;
        Physics2DClipper::UnionPaths(paths, Physics2DClipper::kFillEvenOdd, true, 0.0, united);
        StorePaths(united, record->m_ColliderPaths);
    }
    else
    {
        StorePaths(paths, record->m_ColliderPaths);
    }
    m_Dirty = true;
    // While RelinkContributors runs, a rebuild here would repeat for each contributor; the dirty
    // flag alone is enough, and the caller builds once at the end.
    if (!m_Rebinding)
        Recreate(nullptr);
}

void CompositeCollider2D::RemoveCollider(const Collider2D& collider)
{
    for (size_t i = 0; i < m_ColliderPaths.size(); ++i)
    {
        if (m_ColliderPaths[i].m_Collider.GetInstanceID() != collider.GetInstanceID())
            continue;
        // Erasing shifts the later records, so the loop must not go on with its index. Returning
        // is enough because a collider has at most one record.
        m_ColliderPaths.erase(m_ColliderPaths.begin() + static_cast<std::ptrdiff_t>(i));
        m_Dirty = true;
        if (!m_Rebinding)
            Recreate(nullptr);
        return;
    }
}

void CompositeCollider2D::Recreate(const Rigidbody2D* ignore)
{
    // Manual generation ignores automatic rebuilds. GenerateGeometry and SetEnabled get past this
    // by calling Collider2D::Recreate directly.
    if (m_GenerationType == kManual)
        return;
    Super::Recreate(ignore);
}

void CompositeCollider2D::SetOffset(const Vector2f& offset)
{
    // This check has to come before the distance test: a comparison with NaN is false, so NaN
    // would otherwise be stored.
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
    {
        WarnNonFinite("offset");
        return;
    }
    // The limit is a squared distance, so moves of up to 0.00001 units are ignored.
    if (SquaredDistance(offset, m_Offset) <= 1e-10f)
        return;
    // The offset is baked into the united paths, so they have to be made again and not just turned
    // into new shapes.
    m_Dirty = true;
    m_Offset = offset;
    Recreate(nullptr);
}

void CompositeCollider2D::SetGeometryType(int type)
{
    if (type == m_GeometryType)
        return;
    m_GeometryType = type;
    m_Dirty = true;
    Recreate(nullptr);
}

void CompositeCollider2D::SetVertexDistance(float distance)
{
    if (!std::isfinite(distance))
    {
        WarnNonFinite("vertexDistance");
        return;
    }
    if (std::fabs(distance - m_VertexDistance) <= 1e-6f)
        return;
    // The dirty flag stays as it is, because the distance is applied only when shapes are made
    // from the united paths, not while uniting.
    m_VertexDistance = distance;
    Recreate(nullptr);
}

void CompositeCollider2D::GenerateGeometry()
{
    // In manual mode this call is the request to unite again, so the cached paths are discarded
    // even if nothing marked them dirty.
    if (m_GenerationType == kManual)
        m_Dirty = true;
    Collider2D::Recreate(nullptr);
}

int CompositeCollider2D::GetPathPointCount(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_CompositePaths.GetPathCount())
        return 0;
    return static_cast<int>(m_CompositePaths.GetPath(static_cast<size_t>(index)).Size());
}

bool CompositeCollider2D::GetPath(int index, std::vector<Vector2f>& out) const
{
    // The output is emptied before the index check, so a failed call leaves no points of an
    // earlier path behind.
    out.clear();
    if (index < 0 || static_cast<size_t>(index) >= m_CompositePaths.GetPathCount())
        return false;
    const PathCollection2D::Path& path = m_CompositePaths.GetPath(static_cast<size_t>(index));
    for (size_t i = 0; i < path.Size(); ++i)
        out.push_back(path[i]);
    return true;
}

// Works in two stages: unite the contributor paths if they are dirty, then build shapes from the
// cached result. Returns true only when at least one shape was made by the outline stage or the
// polygon decomposition reports success.
bool CompositeCollider2D::CreateShapes(Collider2DShapeList& shapes, const Matrix4x4f& matrix)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return false;
    const float distance = m_VertexDistance > 0.005f ? m_VertexDistance : 0.005f;
    if (m_Dirty)
    {
        m_CompositePaths.SetPathCount(0);
        if (!m_ColliderPaths.empty())
        {
            IntPaths all;
            for (const SubCollider& record : m_ColliderPaths)
                for (IntPath& path : ToIntPaths(record.m_ColliderPaths))
                    all.push_back(std::move(path));
            IntPaths united;
            // The non-zero rule merges overlapping contributors into one area, where even-odd
            // would cut a hole into the overlap.
            Physics2DClipper::UnionPaths(all, Physics2DClipper::kFillNonZero, false, 0.0, united);
            // Cleared before the test for an empty result, so a union that yields nothing is not
            // repeated until something changes.
            m_Dirty = false;
            if (united.empty())
                return false;
            // The matrix moves the offset, rotation and scale included, into the target space. The
            // path points below get only this translation, so they must already be turned and
            // scaled.
            const Vector2f o(matrix.Get(0, 0) * m_Offset.x + matrix.Get(0, 1) * m_Offset.y + matrix.Get(0, 3),
                             matrix.Get(1, 0) * m_Offset.x + matrix.Get(1, 1) * m_Offset.y + matrix.Get(1, 3));
            m_CompositePaths.SetPathCount(united.size());
            for (size_t p = 0; p < united.size(); ++p)
            {
                PathCollection2D::Path path(kMemPhysics2D);
                // Clipper coordinates are whole numbers in steps of 1e-7 units: X = 25000000
                // becomes 2.5. The product is formed in double because a float cannot hold such
                // integers exactly.
                for (const IntPoint& point : united[p])
                    path.PushBack(Vector2f(o.x + static_cast<float>(static_cast<double>(point.X) * 1e-7),
                                           o.y + static_cast<float>(static_cast<double>(point.Y) * 1e-7)));
                m_CompositePaths.SetPath(static_cast<int>(p), path);
            }
        }
    }
    if (m_GeometryType == kPolygons)
    {
        // Matrix and offset are already part of the united paths, so the decomposition gets an
        // identity matrix and a zero offset; passing them again would apply them twice.
        Matrix4x4f identity;
        identity.SetIdentity();
        int errorState = GetErrorState();
        const bool made = DecomposePolygonPaths(m_CompositePaths, identity, Vector2f(), distance, errorState, shapes);
        // The composite's error state is not touched by its pieces.
        return made;
    }
    if (m_GeometryType != kOutlines)
        return false;
    // Outlines: closed two-sided edge loops with welded vertices.
    const float t = std::max(m_VertexDistance * m_VertexDistance, 2.5e-5f);
    bool made = false;
    for (size_t p = 0; p < m_CompositePaths.GetPathCount(); ++p)
    {
        const PathCollection2D::Path& path = m_CompositePaths.GetPath(p);
        if (path.Size() <= 2)
            continue;
        std::vector<Vector2f> kept;
        kept.reserve(path.Size());
        // t is a squared distance. With m_VertexDistance at 0.0005 it is the larger of 2.5e-7 and
        // 2.5e-5, so a point within 0.005 of the last kept one is dropped.
        for (size_t i = 0; i < path.Size(); ++i)
            if (kept.empty() || SquaredDistance(path[i], kept.back()) > t)
                kept.push_back(path[i]);
        // The chain closes from the last point to the first, so that gap needs welding too. An end
        // point 0.001 away from the start is removed.
        while (kept.size() > 2 && SquaredDistance(kept.back(), kept.front()) <= t)
            kept.pop_back();
        // Fewer than three points enclose nothing, so such a path gives no chain.
        if (kept.size() <= 2)
            continue;
        shapes.emplace_back();
        shapes.back().description.kind = kShape2DChain;
        shapes.back().chain = std::move(kept);
        made = true;
    }
    return made;
}

void CompositeCollider2D::GatherContributors()
{
    // Depth first over the game object and its descendants; inactive game
    // objects and those with a composite of their own are passed over with
    // their subtrees.
    std::vector<Transform*> pending;
    if (Transform* own = GetTransform())
        pending.push_back(own);
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        GameObject* gameObject = transform->GetGameObject();
        if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
            continue;
        // The composite's own transform is exempt from this test, or it would find itself and
        // gather nothing.
        if (transform != GetTransform() && gameObject->FindComponent<CompositeCollider2D>() != nullptr)
            continue;
        for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Collider2D* collider = ObjectCast<Collider2D>(gameObject->GetComponentAtIndex(i));
            // Colliders that already have a record are passed over, which keeps the records unique
            // when gathering runs again.
            if (collider == nullptr || collider->Is<CompositeCollider2D>() || !collider->GetEnabled() ||
                !collider->IsCompositeCapable() || !collider->GetUsedByComposite() || FindRecord(*collider) != nullptr)
                continue;
            m_ColliderPaths.emplace_back();
            m_ColliderPaths.back().m_Collider = PPtr<Collider2D>(collider);
        }
        // Children are pushed in reverse, so the first child is taken off the stack first and the
        // records follow hierarchy order.
        for (size_t i = transform->GetChildrenCount(); i-- > 0;)
            if (Transform* child = transform->GetChild(i))
                pending.push_back(child);
    }
    // The records added above hold a reference but no paths yet; relinking has the contributors
    // hand them over.
    RelinkContributors();
}

void CompositeCollider2D::RelinkContributors()
{
    m_Rebinding = true;
    // Relinking a collider can add or erase records, which would break a loop over
    // m_ColliderPaths, so the references are copied first.
    std::vector<PPtr<Collider2D>> snapshot;
    for (const SubCollider& record : m_ColliderPaths)
        snapshot.push_back(record.m_Collider);
    for (const PPtr<Collider2D>& reference : snapshot)
    {
        Collider2D* collider = reference.Resolve();
        GameObject* gameObject = collider != nullptr ? collider->GetGameObject() : nullptr;
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && collider->GetEnabled())
            collider->RelinkComposite();
    }
    m_Rebinding = false;
}

// Gives contributors that are still linked here their own fixtures back. The records stay in
// place, so callers clear them afterwards.
void CompositeCollider2D::ReleaseContributors()
{
    m_Rebinding = true;
    m_Releasing = true;
    std::vector<PPtr<Collider2D>> snapshot;
    for (const SubCollider& record : m_ColliderPaths)
        snapshot.push_back(record.m_Collider);
    for (const PPtr<Collider2D>& reference : snapshot)
    {
        Collider2D* collider = reference.Resolve();
        GameObject* gameObject = collider != nullptr ? collider->GetGameObject() : nullptr;
        if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !collider->GetEnabled() ||
            !collider->IsLinkedTo(*this))
            continue;
        // The order matters: shapes go while the link still exists, and the new fixtures come
        // after unlinking, so they are built for the collider itself and not for the composite.
        collider->DestroyShapes(kDestroyRebuild, true);
        collider->UnlinkComposite();
        collider->CreateFixtures(nullptr);
    }
    m_Releasing = false;
    m_Rebinding = false;
}

void CompositeCollider2D::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled())
    {
        // A new, cloned or activated composite takes its contributors over;
        // a loaded one builds from its stored paths.
        if ((awakeMode & (1 | 2)) == 0 || (awakeMode & (4 | 8)) != 0)
            GatherContributors();
        // Mode 0 gathers and unites again; mode 1 does neither and keeps the loaded paths; mode 5
        // gathers because bit 4 is set.
        if (awakeMode == 0 || (awakeMode & 0x10) != 0)
            m_Dirty = true;
    }
    Super::OnCreatedOrLoaded(awakeMode);
}

void CompositeCollider2D::Deactivate(DeactivateMode mode)
{
    DestroyShapes(kDestroyRemoval, mode != 2);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveIgnoredPairsOf(*this);
    // Calls Behaviour directly, so anything added to Collider2D's own Deactivate does not run for
    // a composite.
    Behaviour::Deactivate(mode);
    // Mode 2 leaves the contributors alone and only drops the records.
    if (mode != 2)
        ReleaseContributors();
    m_ColliderPaths.clear();
}

void CompositeCollider2D::BeforeDestroy()
{
    // Contributors of a composite destroyed without being deactivated get
    // their own fixtures back.
    Super::BeforeDestroy();
    // Handing back creates fixtures, which needs a living physics world; without one the records
    // are just dropped.
    if (GetPhysics2DWorld() != nullptr && GetPhysics2DWorld()->GetWorld() != nullptr)
        ReleaseContributors();
    m_ColliderPaths.clear();
}

void CompositeCollider2D::SetEnabled(bool enabled)
{
    if (GetEnabled() == enabled)
        return;
    if (!enabled)
    {
        // Disabling comes before the release, so IsTakingContributors is already false when the
        // colliders are unlinked.
        Super::SetEnabled(false);
        ReleaseContributors();
        m_ColliderPaths.clear();
        return;
    }
    Super::SetEnabled(true);
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
    {
        m_Dirty = true;
        GatherContributors();
        // The qualified call skips the manual check in Recreate, so enabling builds the shapes in
        // manual mode too.
        Collider2D::Recreate(nullptr);
    }
}

void CompositeCollider2D::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{66, "CompositeCollider2D"};
    // A composite needs a Rigidbody2D and a Transform on its game object, and it awakes in a
    // bucket of its own.
    info.facts.requiredComponents[0] = TypeOf<Rigidbody2D>();
    info.facts.requiredComponents[1] = TypeOf<Transform>();
    info.facts.awakeBucket = kAwakeBucketCompositeColliders;
    info.facts.awakeBucketExact = true;
    RegisterObjectClass<CompositeCollider2D>(registry, info);
}
