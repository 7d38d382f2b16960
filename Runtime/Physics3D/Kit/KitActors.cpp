// Actors, shapes and the mass extension of the kit: Bullet bodies whose
// compound holds the solid shapes, and trigger objects beside them.

#include <algorithm>

#include "Runtime/Physics3D/Kit/KitInternal.h"

namespace
{
// Negative factors pass, so a mesh may be mirrored. A zero factor would flatten it to no
// thickness, and NaN or infinity would spread into every scaled vertex.
bool ValidMeshScale(const PxMeshScale& s)
{
    return s.scale.isFinite() && s.scale.x != 0 && s.scale.y != 0 && s.scale.z != 0;
}

// The scaled vertices of a mesh geometry's mesh.
std::vector<PxVec3> ScaledVertices(const KitGeometry& g)
{
    const std::vector<PxVec3>& source = g.convexMesh != nullptr ? g.convexMesh->m_Vertices : g.triangleMesh->m_Vertices;
    std::vector<PxVec3> out;
    out.reserve(source.size());
    const PxVec3& k = g.meshScale.scale;
    for (const PxVec3& v : source)
        out.emplace_back(v.x * k.x, v.y * k.y, v.z * k.z);
    return out;
}
} // namespace

// A KitGeometry is copied freely and does not count its meshes itself. Whoever stores one calls
// this once and later balances it with ReleaseMesh. CreateShape and setGeometry take the
// reference; setGeometry and ~KitShape give it back.
void HoldMesh(const KitGeometry& g)
{
    if (g.convexMesh != nullptr)
        g.convexMesh->AddReference();
    if (g.triangleMesh != nullptr)
        g.triangleMesh->AddReference();
    if (g.heightField != nullptr)
        g.heightField->AddReference();
}

void ReleaseMesh(const KitGeometry& g)
{
    if (g.convexMesh != nullptr)
        g.convexMesh->RemoveReference();
    if (g.triangleMesh != nullptr)
        g.triangleMesh->RemoveReference();
    if (g.heightField != nullptr)
        g.heightField->RemoveReference();
}

// Turns a caller's geometry into the kit's flat form. The result is built in a local and copied to
// out on success alone, so a rejected geometry leaves out as it was. A type without a case keeps
// valid at false and is reported like a bad size.
bool ReadGeometry(const PxGeometry& geometry, KitGeometry& out, const char* call, bool allowTriangleMesh)
{
    KitGeometry g;
    g.type = geometry.getType();
    bool valid = false;
    switch (g.type)
    {
    case PxGeometryType::eBOX:
    {
        const PxVec3& he = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
        // The finite test comes first, and the strict comparisons then refuse a box that is flat
        // along any axis.
        valid = he.isFinite() && he.x > 0 && he.y > 0 && he.z > 0;
        g.halfExtents = he;
        break;
    }
    case PxGeometryType::eSPHERE:
        g.radius = static_cast<const PxSphereGeometry&>(geometry).radius;
        valid = IsFinite(g.radius) && g.radius > 0;
        break;
    case PxGeometryType::eCAPSULE:
    {
        const PxCapsuleGeometry& c = static_cast<const PxCapsuleGeometry&>(geometry);
        g.radius = c.radius, g.halfHeight = c.halfHeight;
        // A capsule of half height 0 is a sphere (what a cast of coinciding points sweeps).
        valid = IsFinite(g.radius) && IsFinite(g.halfHeight) && g.radius > 0 && g.halfHeight >= 0;
        break;
    }
    case PxGeometryType::eCONVEXMESH:
    {
        const PxConvexMeshGeometry& c = static_cast<const PxConvexMeshGeometry&>(geometry);
        g.convexMesh = static_cast<KitConvexMesh*>(c.convexMesh);
        g.meshScale = c.scale;
        valid = g.convexMesh != nullptr && ValidMeshScale(c.scale);
        break;
    }
    case PxGeometryType::eTRIANGLEMESH:
    {
        const PxTriangleMeshGeometry& t = static_cast<const PxTriangleMeshGeometry&>(geometry);
        g.triangleMesh = static_cast<KitTriangleMesh*>(t.triangleMesh);
        g.meshScale = t.scale;
        g.meshFlags = t.meshFlags;
        valid = allowTriangleMesh && g.triangleMesh != nullptr && ValidMeshScale(t.scale);
        break;
    }
    case PxGeometryType::eHEIGHTFIELD:
    {
        const PxHeightFieldGeometry& h = static_cast<const PxHeightFieldGeometry&>(geometry);
        g.heightField = static_cast<KitHeightField*>(h.heightField);
        g.heightScale = h.heightScale, g.rowScale = h.rowScale, g.columnScale = h.columnScale;
        // The allowTriangleMesh switch covers height fields too: a caller that passes false gets
        // neither of the two surface types.
        valid = allowTriangleMesh && ValidHeightFieldGeometry(h);
        break;
    }
    default:
        break;
    }
    if (!valid)
    {
        KIT_INVALID("%s: the geometry is not valid", call);
        return false;
    }
    out = g;
    return true;
}

// Builds the convex types, and the caller owns the result. A triangle mesh gives null because it
// has no convex form. A height field would fall into the capsule default, so MakeShapeBullet sorts
// that type out before coming here.
btConvexShape* MakeBulletShape(const KitGeometry& g)
{
    switch (g.type)
    {
    case PxGeometryType::eBOX:
    {
        btBoxShape* box = new btBoxShape(ToBt(g.halfExtents));
        // A margin inside the box, never larger than a fifth of its thinnest side.
        const float smallest = std::min({g.halfExtents.x, g.halfExtents.y, g.halfExtents.z});
        // Bullet keeps the outer size of a box when its margin changes. The two limits meet at a
        // half extent of 0.2: a box of smallest half extent 1 gets 0.04, one of 0.1 gets 0.02.
        box->setMargin(std::min(0.04f, smallest * 0.2f));
        return box;
    }
    case PxGeometryType::eSPHERE:
        return new btSphereShape(g.radius);
    case PxGeometryType::eCONVEXMESH:
    {
        const std::vector<PxVec3>& v = g.convexMesh->m_Vertices;
        // Bullet copies the points, stepping by sizeof(PxVec3), so the hull does not depend on the
        // mesh's vector afterwards. Reading v[0] needs a mesh with at least one vertex. The scale
        // goes on through local scaling, which leaves the shared mesh vertices untouched.
        btConvexHullShape* hull = new btConvexHullShape(&v[0].x, int(v.size()), sizeof(PxVec3));
        hull->setLocalScaling(ToBt(g.meshScale.scale));
        // The margin lies outside a hull: keep it thin.
        hull->setMargin(0.005f);
        return hull;
    }
    case PxGeometryType::eTRIANGLEMESH:
        return nullptr;
    default:
        // The kit's capsule lies along x, hence the X variant. Bullet takes the full distance
        // between the two cap centres: a half height of 1.5 becomes 3, and the total length is
        // then 3 plus twice the radius.
        return new btCapsuleShapeX(g.radius, 2 * g.halfHeight);
    }
}

btCollisionShape* MakeShapeBullet(const KitGeometry& g)
{
    if (g.type == PxGeometryType::eHEIGHTFIELD)
        return MakeHeightFieldBullet(g);
    // The scaled shape is a thin wrapper around the mesh's own tree, so many shapes can share one
    // tree at different scales. The wrapper does not own the tree, so the mesh has to outlive it;
    // the reference from HoldMesh sees to that.
    if (g.type == PxGeometryType::eTRIANGLEMESH)
        return new btScaledBvhTriangleMeshShape(g.triangleMesh->m_Bvh.get(), ToBt(g.meshScale.scale));
    return MakeBulletShape(g);
}

// Gives an axis-aligned box in the space of pose. Box, capsule and sphere are symmetric about the
// pose, so half extents around pose.p are enough. Meshes need not be centred on their origin and
// are measured vertex by vertex. Inflation is a factor applied about the centre, so 1 means no
// growth.
PxBounds3 GeometryBounds(const KitGeometry& g, const PxTransform& pose, float inflation)
{
    PxVec3 extents;
    if (g.type == PxGeometryType::eHEIGHTFIELD)
        return HeightFieldBounds(g, pose, inflation);
    if (g.type == PxGeometryType::eBOX)
    {
        const PxVec3 ax = pose.q.rotate(PxVec3(g.halfExtents.x, 0, 0));
        const PxVec3 ay = pose.q.rotate(PxVec3(0, g.halfExtents.y, 0));
        const PxVec3 az = pose.q.rotate(PxVec3(0, 0, g.halfExtents.z));
        // The reach along a world axis is the sum of what the three rotated half axes contribute,
        // with signs dropped. A box of half extents (1, 1, 1) turned 45 degrees about z reaches
        // 0.707 + 0.707 = 1.414 in x and y, and still 1 in z.
        extents = PxVec3(std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
                         std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                         std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z));
    }
    else if (g.type == PxGeometryType::eCAPSULE)
    {
        const PxVec3 axis = pose.q.rotate(PxVec3(g.halfHeight, 0, 0));
        // The inner segment reaches as far as its rotated half axis, and the round caps add the
        // radius equally in each direction. With half height 2 along x and radius 0.5 the extents
        // are (2.5, 0.5, 0.5).
        extents = PxVec3(std::fabs(axis.x), std::fabs(axis.y), std::fabs(axis.z)) + PxVec3(g.radius);
    }
    else if (g.type == PxGeometryType::eCONVEXMESH || g.type == PxGeometryType::eTRIANGLEMESH)
    {
        const std::vector<PxVec3> scaled = ScaledVertices(g);
        // Starting from the first vertex, not from zero, keeps the origin out of the bounds when
        // the mesh lies away from it. The mesh must have at least one vertex.
        PxBounds3 b = {pose.transform(scaled[0]), pose.transform(scaled[0])};
        for (const PxVec3& v : scaled)
        {
            const PxVec3 w = pose.transform(v);
            b.minimum = PxVec3(std::min(b.minimum.x, w.x), std::min(b.minimum.y, w.y), std::min(b.minimum.z, w.z));
            b.maximum = PxVec3(std::max(b.maximum.x, w.x), std::max(b.maximum.y, w.y), std::max(b.maximum.z, w.z));
        }
        // Inflation scales the half size around the middle of the bounds: a span from 2 to 6 with
        // inflation 1.5 has centre 4 and half size 3, and becomes 1 to 7.
        const PxVec3 centre = (b.minimum + b.maximum) * 0.5f, half = (b.maximum - b.minimum) * (0.5f * inflation);
        return {centre - half, centre + half};
    }
    else
        extents = PxVec3(g.radius);
    extents = extents * inflation;
    return {pose.p - extents, pose.p + extents};
}

// Half the size of the scaled bounds in the mesh's own frame. Where those bounds sit relative to
// the mesh origin is lost here. SmallestSize and MassOf both use it to treat a mesh as a box.
PxVec3 MeshHalfExtents(const KitGeometry& g)
{
    const PxBounds3 b = GeometryBounds(g, PxTransform(), 1.0f);
    return (b.maximum - b.minimum) * 0.5f;
}

// A half size, not a full thickness: a box 2 by 2 by 0.2 gives 0.1. RebuildShapes takes the least
// of these over the solid shapes to set up continuous detection.
float SmallestSize(const KitGeometry& g)
{
    if (g.type == PxGeometryType::eBOX)
        return std::min({g.halfExtents.x, g.halfExtents.y, g.halfExtents.z});
    if (g.type == PxGeometryType::eCONVEXMESH || g.type == PxGeometryType::eTRIANGLEMESH)
    {
        const PxVec3 h = MeshHalfExtents(g);
        return std::min({h.x, h.y, h.z});
    }
    return g.radius;
}

// ---------------------------------------------------------------------------
// Shapes.

PxRigidActor* KitShape::getActor() const
{
    return m_Actor != nullptr ? &m_Actor->m_Self : nullptr;
}

// A shape without an actor has no world placement, so its local pose is returned as it is.
// Otherwise the local pose is applied first and the actor's pose after it.
PxTransform KitShape::GlobalPose() const
{
    return m_Actor != nullptr ? m_Actor->GetGlobalPose() * m_LocalPose : m_LocalPose;
}

PxTransform PxShapeExt::getGlobalPose(const PxShape& shape, const PxRigidActor& actor)
{
    return actor.getGlobalPose() * shape.getLocalPose();
}

PxBounds3 PxShapeExt::getWorldBounds(const PxShape& shape, const PxRigidActor& actor, float inflation)
{
    return GeometryBounds(static_cast<const KitShape&>(shape).m_Geometry, getGlobalPose(shape, actor), inflation);
}

// Falls back to the box member for an unset or eINVALID type, so the caller has to look at the
// type before trusting the reference. The reference points into the holder and dies with it.
const PxGeometry& PxGeometryHolder::any() const
{
    if (m_Type == PxGeometryType::eSPHERE)
        return m_Sphere;
    if (m_Type == PxGeometryType::eCAPSULE)
        return m_Capsule;
    if (m_Type == PxGeometryType::eCONVEXMESH)
        return m_Convex;
    if (m_Type == PxGeometryType::eTRIANGLEMESH)
        return m_Triangles;
    if (m_Type == PxGeometryType::eHEIGHTFIELD)
        return m_HeightField;
    return m_Box;
}

// The type tag chooses which member is written, and any() reads the same member back. An unknown
// type is recorded as eINVALID and no member is changed.
void PxGeometryHolder::storeAny(const PxGeometry& geometry)
{
    m_Type = geometry.getType();
    if (m_Type == PxGeometryType::eBOX)
        m_Box = static_cast<const PxBoxGeometry&>(geometry);
    else if (m_Type == PxGeometryType::eSPHERE)
        m_Sphere = static_cast<const PxSphereGeometry&>(geometry);
    else if (m_Type == PxGeometryType::eCAPSULE)
        m_Capsule = static_cast<const PxCapsuleGeometry&>(geometry);
    else if (m_Type == PxGeometryType::eCONVEXMESH)
        m_Convex = static_cast<const PxConvexMeshGeometry&>(geometry);
    else if (m_Type == PxGeometryType::eTRIANGLEMESH)
        m_Triangles = static_cast<const PxTriangleMeshGeometry&>(geometry);
    else if (m_Type == PxGeometryType::eHEIGHTFIELD)
        m_HeightField = static_cast<const PxHeightFieldGeometry&>(geometry);
    else
        m_Type = PxGeometryType::eINVALID;
}

// Rebuilds the public geometry from the stored flat form, so the holder is a snapshot: changing it
// does not change the shape. The last branch assumes a capsule, which holds because ReadGeometry
// lets no other type through.
PxGeometryHolder KitShape::getGeometry() const
{
    PxGeometryHolder holder;
    if (m_Geometry.type == PxGeometryType::eBOX)
        holder.storeAny(PxBoxGeometry(m_Geometry.halfExtents));
    else if (m_Geometry.type == PxGeometryType::eSPHERE)
        holder.storeAny(PxSphereGeometry(m_Geometry.radius));
    else if (m_Geometry.type == PxGeometryType::eCONVEXMESH)
        holder.storeAny(PxConvexMeshGeometry(m_Geometry.convexMesh, m_Geometry.meshScale));
    else if (m_Geometry.type == PxGeometryType::eTRIANGLEMESH)
        holder.storeAny(PxTriangleMeshGeometry(m_Geometry.triangleMesh, m_Geometry.meshScale, m_Geometry.meshFlags));
    else if (m_Geometry.type == PxGeometryType::eHEIGHTFIELD)
        holder.storeAny(PxHeightFieldGeometry(m_Geometry.heightField, 0, m_Geometry.heightScale, m_Geometry.rowScale,
                                              m_Geometry.columnScale));
    else
        holder.storeAny(PxCapsuleGeometry(m_Geometry.radius, m_Geometry.halfHeight));
    return holder;
}

// Like the other typed getters, this returns false on a type mismatch and leaves the caller's
// geometry untouched.
bool KitShape::getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const
{
    if (m_Geometry.type != PxGeometryType::eCONVEXMESH)
        return false;
    geometry = PxConvexMeshGeometry(m_Geometry.convexMesh, m_Geometry.meshScale);
    return true;
}

bool KitShape::getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const
{
    if (m_Geometry.type != PxGeometryType::eTRIANGLEMESH)
        return false;
    geometry = PxTriangleMeshGeometry(m_Geometry.triangleMesh, m_Geometry.meshScale, m_Geometry.meshFlags);
    return true;
}

bool KitShape::getHeightFieldGeometry(PxHeightFieldGeometry& geometry) const
{
    if (m_Geometry.type != PxGeometryType::eHEIGHTFIELD)
        return false;
    geometry = PxHeightFieldGeometry(m_Geometry.heightField, 0, m_Geometry.heightScale, m_Geometry.rowScale,
                                     m_Geometry.columnScale);
    return true;
}

// The trigger object goes before the Bullet shape it points to, and the mesh reference goes last,
// because a triangle mesh's Bullet shape uses a tree that the mesh owns. Nothing is taken out of
// the world here: release() does that before it deletes the shape.
KitShape::~KitShape()
{
    for (KitMaterial* m : m_Materials)
        m->RemoveReference();
    delete m_TriggerObject;
    delete m_Bullet;
    ReleaseMesh(m_Geometry);
}

// The scene drops its pairs while the shape is still attached. The shape then leaves m_Shapes, so
// that RebuildShapes cannot take it up again. Deletion has to come last: until the rebuild, the
// actor's body or compound may still point to m_Bullet. The caller's pointer is dead afterwards.
void KitShape::release()
{
    if (KitActorCore* actor = m_Actor)
    {
        if (actor->m_Scene != nullptr)
            actor->m_Scene->ForgetShape(*this, PxContactPairFlag::eREMOVED_SHAPE_0);
        actor->m_Shapes.erase(std::find(actor->m_Shapes.begin(), actor->m_Shapes.end(), this));
        // The trigger object is taken out here by hand, since the shape has already left the list
        // that RebuildShapes works from.
        if (m_TriggerObject != nullptr && actor->m_Scene != nullptr)
            actor->m_Scene->World().removeCollisionObject(m_TriggerObject);
        actor->RebuildShapes();
    }
    delete this;
}

// Swaps the geometry in place, so the shape keeps its id, flags, materials and actor. Both checks
// run before anything changes, and a refused geometry leaves the shape as it was. Mass and inertia
// are not recomputed.
void KitShape::setGeometry(const PxGeometry& geometry)
{
    KitGeometry g;
    if (!ReadGeometry(geometry, g, "PxShape::setGeometry", true))
        return;
    if (g.type != m_Geometry.type)
        return KIT_INVALID("PxShape::setGeometry: the geometry type cannot change");
    // A height field set again after edits inside its built range keeps its
    // shape; edits outside it need new bounds.
    if (g.type == PxGeometryType::eHEIGHTFIELD && m_Bullet != nullptr && HeightFieldBulletServes(*m_Bullet, g))
        return;
    // Hold before release: when the same mesh is set again, for example with another scale, the
    // count goes 1, 2, 1. The other order could bring it to 0 and destroy the mesh that is about
    // to be used.
    HoldMesh(g);
    ReleaseMesh(m_Geometry);
    m_Geometry = g;
    btCollisionShape* old = m_Bullet;
    m_Bullet = MakeShapeBullet(g);
    m_Bullet->setUserPointer(this);
    m_Bullet->setUserIndex(kKitShapeTag);
    if (m_TriggerObject != nullptr)
        m_TriggerObject->setCollisionShape(m_Bullet);
    if (m_Actor != nullptr)
        m_Actor->RebuildShapes();
    // The old Bullet shape can be freed now and not earlier, because the body or its compound
    // pointed to it until RebuildShapes put the new one in place.
    delete old;
    // A static shape of new geometry may no longer hold what slept on it.
    if (m_Actor != nullptr && !m_Actor->m_Dynamic && m_Actor->m_Scene != nullptr)
        m_Actor->m_Scene->WakeTouching(*this);
}

bool KitShape::getBoxGeometry(PxBoxGeometry& geometry) const
{
    if (m_Geometry.type != PxGeometryType::eBOX)
        return false;
    geometry = PxBoxGeometry(m_Geometry.halfExtents);
    return true;
}

bool KitShape::getSphereGeometry(PxSphereGeometry& geometry) const
{
    if (m_Geometry.type != PxGeometryType::eSPHERE)
        return false;
    geometry = PxSphereGeometry(m_Geometry.radius);
    return true;
}

bool KitShape::getCapsuleGeometry(PxCapsuleGeometry& geometry) const
{
    if (m_Geometry.type != PxGeometryType::eCAPSULE)
        return false;
    geometry = PxCapsuleGeometry(m_Geometry.radius, m_Geometry.halfHeight);
    return true;
}

// The compound stores child transforms relative to the mass frame, so a new local pose reaches
// Bullet through a rebuild. The centre of mass and inertia stay as they are until they are set
// again.
void KitShape::setLocalPose(const PxTransform& pose)
{
    if (!pose.isValid())
        return KIT_INVALID("PxShape::setLocalPose: pose is not valid");
    m_LocalPose = pose;
    if (m_Actor != nullptr)
        m_Actor->RebuildShapes();
}

// Goes through setFlags, so the rule against being trigger and simulation shape at once applies
// after each single change. To turn a simulation shape into a trigger, clear eSIMULATION_SHAPE
// first and set eTRIGGER_SHAPE second; the other order is refused.
void KitShape::setFlag(PxShapeFlag::Enum flag, bool value)
{
    setFlags(value ? PxShapeFlags(m_Flags | flag) : PxShapeFlags(m_Flags & ~flag));
}

void KitShape::setFlags(PxShapeFlags flags)
{
    if ((flags & PxShapeFlag::eTRIGGER_SHAPE) && (flags & PxShapeFlag::eSIMULATION_SHAPE))
        return KIT_INVALID("PxShape::setFlags: a shape cannot be a trigger and a simulation shape at once");
    if (flags == m_Flags)
        return;
    // The XOR leaves the bits that differ. If neither the trigger nor the simulation bit is among
    // them, the Bullet objects stay valid and the flags are just stored.
    const bool pairsChange = ((flags ^ m_Flags) & (PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eSIMULATION_SHAPE)) != 0;
    // The scene is told while m_Flags and the Bullet objects still describe the old kind of shape.
    // RebuildShapes then creates or deletes the trigger object according to the new flags.
    if (pairsChange && m_Actor != nullptr && m_Actor->m_Scene != nullptr)
        m_Actor->m_Scene->ForgetShape(*this, 0);
    m_Flags = flags;
    if (pairsChange && m_Actor != nullptr)
        m_Actor->RebuildShapes();
}

// Pairs that were filtered with the old data are forgotten, then the Bullet object is filtered
// again. A trigger has an object of its own; a solid shape shares the actor's body, so there the
// refilter concerns its sibling shapes as well.
void KitShape::setSimulationFilterData(const PxFilterData& data)
{
    m_SimulationFilter = data;
    if (m_Actor == nullptr || m_Actor->m_Scene == nullptr)
        return;
    m_Actor->m_Scene->ForgetShape(*this, 0xFFFF);
    m_Actor->m_Scene->RefilterObject(m_TriggerObject != nullptr ? *m_TriggerObject
                                                                : *static_cast<btCollisionObject*>(m_Actor->m_Body));
}

// Together with setRestOffset this keeps the rest offset strictly below the contact offset. To
// move both past each other's old value the order matters: from rest 0 and contact 0.02, going to
// 0.05 and 0.1 needs the contact offset first.
void KitShape::setContactOffset(float offset)
{
    if (!IsFinite(offset) || offset < 0 || offset <= m_RestOffset)
        return KIT_INVALID("PxShape::setContactOffset: the offset is not valid");
    m_ContactOffset = offset;
}

void KitShape::setRestOffset(float offset)
{
    if (!IsFinite(offset) || offset >= m_ContactOffset)
        return KIT_INVALID("PxShape::setRestOffset: the offset is not valid");
    m_RestOffset = offset;
}

void KitShape::setMaterials(PxMaterial* const* materials, uint16_t count)
{
    // The whole list is checked for null before the old materials are let go, so a bad entry
    // cannot leave the shape with half a list or none.
    if (materials == nullptr || count == 0 || std::find(materials, materials + count, nullptr) != materials + count)
        return KIT_INVALID("PxShape::setMaterials: the materials are not valid");
    std::vector<KitMaterial*> old;
    old.swap(m_Materials);
    for (uint16_t i = 0; i < count; ++i)
    {
        KitMaterial* m = static_cast<KitMaterial*>(materials[i]);
        m->AddReference();
        m_Materials.push_back(m);
    }
    // The old references are dropped after the new ones are taken. A material present in both
    // lists therefore keeps a count above zero throughout.
    for (KitMaterial* m : old)
        m->RemoveReference();
}

// Copies as many as fit and returns the number written, not the number the shape has. No
// references are added for the caller.
uint32_t KitShape::getMaterials(PxMaterial** buffer, uint32_t bufferSize) const
{
    uint32_t n = 0;
    for (; n < bufferSize && n < m_Materials.size(); ++n)
        buffer[n] = m_Materials[n];
    return n;
}

// ---------------------------------------------------------------------------
// Actors.

KitActorCore& CoreOf(PxActor& actor)
{
    if (actor.getType() == PxActorType::eRIGID_STATIC)
        return static_cast<KitRigidStatic&>(actor);
    return static_cast<KitRigidDynamic&>(actor);
}

const KitActorCore& CoreOf(const PxActor& actor)
{
    return CoreOf(const_cast<PxActor&>(actor));
}

// The body starts with mass 0 and an empty compound; ApplyMassProperties gives a dynamic body its
// real values later. The user pointers and tags lead from a Bullet object back to the kit's. The
// custom material flag is what makes Bullet call the contact-added callback for this body.
KitActorCore::KitActorCore(PxRigidActor& self, bool dynamic, const PxTransform& pose) : m_Self(self), m_Dynamic(dynamic)
{
    m_Compound = new btCompoundShape(true, 0);
    m_Compound->setUserPointer(this);
    m_Compound->setUserIndex(kKitCompoundTag);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, m_Compound, btVector3(0, 0, 0));
    m_Body = new btRigidBody(info);
    m_Body->setUserPointer(this);
    m_Body->setUserIndex(kKitCompoundTag);
    m_Body->setCollisionFlags(m_Body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    m_Body->setWorldTransform(ToBt(pose));
    m_Body->setInterpolationWorldTransform(ToBt(pose));
    if (dynamic)
        m_SleepThreshold =
            5e-5f * GetKitPhysics()->getTolerancesScale().speed * GetKitPhysics()->getTolerancesScale().speed;
}

// The actor owns its shapes and destroys them with itself. The body goes before the compound it
// may be using. Removal from the scene must already have happened, as KitRigidActor::release does
// it.
KitActorCore::~KitActorCore()
{
    for (KitShape* shape : m_Shapes)
    {
        shape->m_Actor = nullptr;
        delete shape;
    }
    delete m_Body;
    delete m_Compound;
}

// Bullet's body sits at the mass frame, not at the actor's origin: body = actor * massFrame.
// Undoing the mass frame gives the actor back. With a mass frame offset of (1, 0, 0), no rotation
// and the body at (5, 0, 0), the actor is at (4, 0, 0).
PxTransform KitActorCore::GetGlobalPose() const
{
    return ToPx(m_Body->getWorldTransform()) * m_MassFrame.getInverse();
}

void KitActorCore::SetGlobalPose(const PxTransform& pose, bool autowake)
{
    const btTransform t = ToBt(pose * m_MassFrame);
    m_Body->setWorldTransform(t);
    // The interpolation transform moves along with the world transform. Left behind, it would make
    // Bullet read the jump of a kinematic body as velocity.
    m_Body->setInterpolationWorldTransform(t);
    if (m_Scene != nullptr)
        m_Scene->World().updateSingleAabb(m_Body);
    SyncTriggers();
    if (autowake && m_Dynamic && m_Scene != nullptr)
        m_Body->activate(true);
}

// Everything that can be refused is checked before the shape is allocated, so failure returns null
// with nothing to undo. The new shape belongs to the actor, holds one reference on its mesh and
// one on its material, and enters the Bullet world through RebuildShapes.
PxShape* KitActorCore::CreateShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& localPose)
{
    KitGeometry g;
    if (!ReadGeometry(geometry, g, "PxRigidActor::createShape", true))
        return nullptr;
    if (!localPose.isValid())
    {
        KIT_INVALID("PxRigidActor::createShape: local pose is not valid");
        return nullptr;
    }
    if (g.type == PxGeometryType::eHEIGHTFIELD && m_Dynamic)
    {
        KIT_INVALID("PxRigidActor::createShape: a height field belongs on a static actor");
        return nullptr;
    }
    KitShape* shape = new KitShape;
    shape->m_Actor = this;
    shape->m_Id = GetKitPhysics()->NextShapeId();
    shape->m_Geometry = g;
    HoldMesh(g);
    shape->m_Bullet = MakeShapeBullet(g);
    shape->m_Bullet->setUserPointer(shape);
    shape->m_Bullet->setUserIndex(kKitShapeTag);
    shape->m_LocalPose = localPose;
    // The reference count changes even though the caller passes the material as const, hence the
    // cast.
    KitMaterial* m = const_cast<KitMaterial*>(static_cast<const KitMaterial*>(&material));
    m->AddReference();
    shape->m_Materials.push_back(m);
    m_Shapes.push_back(shape);
    RebuildShapes();
    return shape;
}

// Tolerates rounding: up to about 1e-6 in offset and in the summed vector part of the quaternion.
// Since w is not looked at, q and -q, which are the same rotation, both count as identity.
static bool IsIdentity(const PxTransform& t)
{
    return t.p.magnitudeSquared() < 1e-12f && std::fabs(t.q.x) + std::fabs(t.q.y) + std::fabs(t.q.z) < 1e-6f;
}

// Builds the shape with the first material and no offset, then applies the full list and the
// flags. The materials and the flag combination are checked up front because setMaterials and
// setFlags return nothing, so a refusal there would go unnoticed and leave a half-configured
// shape.
PxShape* KitActorCore::CreateShape(const PxGeometry& geometry, PxMaterial* const* materials, uint16_t count,
                                   uint8_t flags)
{
    if (materials == nullptr || count == 0 || std::find(materials, materials + count, nullptr) != materials + count)
    {
        KIT_INVALID("PxRigidActor::createShape: the materials are not valid");
        return nullptr;
    }
    if ((flags & PxShapeFlag::eTRIGGER_SHAPE) && (flags & PxShapeFlag::eSIMULATION_SHAPE))
    {
        KIT_INVALID("PxRigidActor::createShape: a shape cannot be a trigger and a simulation shape at once");
        return nullptr;
    }
    PxShape* shape = CreateShape(geometry, *materials[0], PxTransform());
    if (shape == nullptr)
        return nullptr;
    shape->setMaterials(materials, count);
    shape->setFlags(flags);
    return shape;
}

// Derives the Bullet side from m_Shapes anew: trigger objects, the body's collision shape, a
// static body's frame and the continuous detection settings. It is called after each change to
// these inputs. The objects leave the scene first and return at the end, since Bullet should not
// see them change shape or kind while they are in the world.
void KitActorCore::RebuildShapes()
{
    KitScene* scene = m_Scene;
    if (scene != nullptr)
        scene->RemoveBulletObjects(*this);
    // Bullet fills the gap of a removed child with the last one, so removing from the back avoids
    // moving children around.
    while (m_Compound->getNumChildShapes() > 0)
        m_Compound->removeChildShapeByIndex(m_Compound->getNumChildShapes() - 1);
    std::vector<KitShape*> solid;
    float smallest = PX_MAX_F32;
    for (KitShape* shape : m_Shapes)
    {
        if (shape->IsTrigger())
        {
            if (shape->m_TriggerObject == nullptr)
            {
                btCollisionObject* o = new btCollisionObject;
                o->setUserPointer(shape);
                o->setUserIndex(kKitTriggerTag);
                int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
                // A trigger on a dynamic actor follows that actor through SyncTriggers, so Bullet
                // sees it as kinematic and it is kept from going to sleep. On a static actor it is
                // a plain static object.
                flags |= m_Dynamic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
                o->setCollisionFlags(flags);
                if (m_Dynamic)
                    o->setActivationState(DISABLE_DEACTIVATION);
                shape->m_TriggerObject = o;
            }
            shape->m_TriggerObject->setCollisionShape(shape->m_Bullet);
            continue;
        }
        // Reached by shapes that are not triggers, including one that has just stopped being a
        // trigger. Deleting null is harmless, and the object left the world at the top of this
        // function.
        delete shape->m_TriggerObject;
        shape->m_TriggerObject = nullptr;
        // A shape with neither flag stays in m_Shapes but gets no part in the body and no trigger
        // object.
        if ((shape->m_Flags & PxShapeFlag::eSIMULATION_SHAPE) == 0)
            continue;
        solid.push_back(shape);
        const KitGeometry& g = shape->m_Geometry;
        smallest = std::min(smallest, SmallestSize(g));
    }
    // A static body's frame is free: with one solid shape it is that shape's,
    // so that the shape needs no compound around it.
    if (!m_Dynamic)
    {
        // The actor's pose is read before m_MassFrame changes, because GetGlobalPose depends on
        // it. The body transform is then set from the new frame, so the actor itself does not
        // move.
        const PxTransform pose = GetGlobalPose();
        m_MassFrame = solid.size() == 1 ? solid[0]->m_LocalPose : PxTransform();
        const btTransform t = ToBt(pose * m_MassFrame);
        m_Body->setWorldTransform(t);
        m_Body->setInterpolationWorldTransform(t);
    }
    const PxTransform toMass = m_MassFrame.getInverse();
    // The shape can serve directly if it sits exactly at the body's frame. For a static actor with
    // one solid shape at (2, 0, 0) the frame was just set to that offset and the difference is
    // zero. A dynamic body qualifies when its mass frame coincides with the shape's pose.
    if (solid.size() == 1 && IsIdentity(toMass * solid[0]->m_LocalPose))
        m_Body->setCollisionShape(solid[0]->m_Bullet);
    else
    {
        for (KitShape* shape : solid)
            m_Compound->addChildShape(ToBt(toMass * shape->m_LocalPose), shape->m_Bullet);
        m_Compound->recalculateLocalAabb();
        m_Body->setCollisionShape(m_Compound);
    }
    if (m_Dynamic)
    {
        // Continuous detection sweeps a sphere inside the thinnest shape.
        const bool ccd = (m_BodyFlags & PxRigidBodyFlag::eENABLE_CCD) && scene != nullptr &&
                         (scene->getFlags() & PxSceneFlag::eENABLE_CCD) && smallest < PX_MAX_F32;
        m_Body->setCcdMotionThreshold(ccd ? smallest : 0);
        m_Body->setCcdSweptSphereRadius(ccd ? smallest * 0.5f : 0);
    }
    // The triggers are placed before the objects go back into the scene, so they enter it at their
    // current pose.
    SyncTriggers();
    if (scene != nullptr)
        scene->AddBulletObjects(*this);
}

// Trigger objects are not children of the body, so Bullet does not carry them along. This puts
// each one at the actor's pose times its local pose and has to run after the actor has moved.
void KitActorCore::SyncTriggers()
{
    const PxTransform pose = GetGlobalPose();
    for (KitShape* shape : m_Shapes)
    {
        if (shape->m_TriggerObject == nullptr)
            continue;
        const btTransform t = ToBt(pose * shape->m_LocalPose);
        shape->m_TriggerObject->setWorldTransform(t);
        shape->m_TriggerObject->setInterpolationWorldTransform(t);
        // An object has a broadphase handle only while it is in the world. During RebuildShapes
        // there is none, and there is no box to update.
        if (m_Scene != nullptr && shape->m_TriggerObject->getBroadphaseHandle() != nullptr)
            m_Scene->World().updateSingleAabb(shape->m_TriggerObject);
    }
}

// Covers all the actor's shapes, triggers included. The start value is an inside-out box, so the
// first shape replaces it in full. An actor without shapes gives a single point at its position.
PxBounds3 KitActorCore::WorldBounds(float inflation) const
{
    const PxTransform pose = GetGlobalPose();
    if (m_Shapes.empty())
        return {pose.p, pose.p};
    PxBounds3 all{PxVec3(PX_MAX_F32), PxVec3(-PX_MAX_F32)};
    for (const KitShape* shape : m_Shapes)
    {
        const PxBounds3 b = GeometryBounds(shape->m_Geometry, pose * shape->m_LocalPose, inflation);
        all.minimum = PxVec3(std::min(all.minimum.x, b.minimum.x), std::min(all.minimum.y, b.minimum.y),
                             std::min(all.minimum.z, b.minimum.z));
        all.maximum = PxVec3(std::max(all.maximum.x, b.maximum.x), std::max(all.maximum.y, b.maximum.y),
                             std::max(all.maximum.z, b.maximum.z));
    }
    return all;
}

// A static actor counts as sleeping, so callers need no separate test for it.
bool KitActorCore::IsSleeping() const
{
    return !m_Dynamic || m_Body->getActivationState() == ISLAND_SLEEPING;
}

// Passes the stored mass, inertia and kinematic state to Bullet. A kinematic body is given mass 0
// there while m_Mass and m_Inertia keep their values, so leaving the kinematic state brings them
// back.
void KitActorCore::ApplyMassProperties()
{
    if (!m_Dynamic)
        return;
    const bool kinematic = IsKinematic();
    m_Body->setMassProps(kinematic ? 0 : m_Mass, kinematic ? btVector3(0, 0, 0) : ToBt(m_Inertia));
    // Bullet marks a body static when its mass is set to 0, and the constructor did just that.
    // Both kind bits are therefore cleared after setMassProps and the kinematic one is put back if
    // needed.
    int flags =
        m_Body->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (kinematic)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    m_Body->setCollisionFlags(flags);
    m_Body->updateInertiaTensor();
    if (kinematic)
        m_Body->setActivationState(DISABLE_DEACTIVATION);
    else if (m_Body->getActivationState() == DISABLE_DEACTIVATION)
        m_Body->forceActivationState(ACTIVE_TAG);
}

PxFilterObjectAttributes KitActorCore::Attributes(const KitShape& shape) const
{
    PxFilterObjectAttributes a = m_Dynamic ? PxFilterObjectFlag::eRIGID_DYNAMIC : PxFilterObjectFlag::eRIGID_STATIC;
    if (IsKinematic())
        a |= PxFilterObjectFlag::eKINEMATIC;
    if (shape.IsTrigger())
        a |= PxFilterObjectFlag::eTRIGGER;
    return a;
}

// The scene and the physics object let go of the actor before it is destroyed, and its shapes go
// with it. GetKitPhysics may return null, in which case there is no registry to update.
template <class Interface> void KitRigidActor<Interface>::release()
{
    if (m_Scene != nullptr)
        m_Scene->removeActor(*this, true);
    if (KitPhysics* physics = GetKitPhysics())
        physics->ForgetActor(this);
    delete this;
}

template <class Interface> PxScene* KitRigidActor<Interface>::getScene() const
{
    return m_Scene;
}

template <class Interface> void KitRigidActor<Interface>::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    m_ActorFlags = value ? uint8_t(m_ActorFlags | flag) : uint8_t(m_ActorFlags & ~flag);
    if (flag == PxActorFlag::eDISABLE_GRAVITY && m_Dynamic)
    {
        int flags = m_Body->getFlags();
        // The flag stops the Bullet world from giving the body its gravity, but gravity already
        // stored in the body would stay. It is therefore also set here: zero when disabled or
        // outside a scene, the scene's value otherwise.
        m_Body->setFlags(value ? flags | BT_DISABLE_WORLD_GRAVITY : flags & ~BT_DISABLE_WORLD_GRAVITY);
        m_Body->setGravity(value || m_Scene == nullptr ? btVector3(0, 0, 0) : ToBt(m_Scene->getGravity()));
    }
}

// Detaching destroys the shape, so the caller's reference must not be used afterwards. Touching
// bodies are woken first, while the shape and its pairs still exist.
template <class Interface> void KitRigidActor<Interface>::detachShape(PxShape& shape, bool wakeOnLostTouch)
{
    KitShape& kit = static_cast<KitShape&>(shape);
    if (kit.m_Actor != this)
        return KIT_INVALID("PxRigidActor::detachShape: the shape is not this actor's");
    if (wakeOnLostTouch && m_Scene != nullptr)
        m_Scene->WakeTouching(kit);
    kit.release();
}

template <class Interface> void KitRigidActor<Interface>::setGlobalPose(const PxTransform& pose, bool autowake)
{
    if (!pose.isValid())
        return KIT_INVALID("PxRigidActor::setGlobalPose: pose is not valid");
    SetGlobalPose(pose, autowake);
}

// Lets a caller page through the shapes with startIndex. A start past the end writes nothing and
// returns 0.
template <class Interface>
uint32_t KitRigidActor<Interface>::getShapes(PxShape** buffer, uint32_t bufferSize, uint32_t startIndex) const
{
    uint32_t n = 0;
    for (size_t i = startIndex; i < m_Shapes.size() && n < bufferSize; ++i)
        buffer[n++] = m_Shapes[i];
    return n;
}

// The member templates are defined in this source file, so other sources can link to them only
// through these two instantiations.
template class KitRigidActor<PxRigidStatic>;
template class KitRigidActor<PxRigidDynamic>;

// ---------------------------------------------------------------------------
// Dynamic bodies.

void KitRigidDynamic::setCMassLocalPose(const PxTransform& pose)
{
    if (!pose.isValid())
        return KIT_INVALID("PxRigidBody::setCMassLocalPose: pose is not valid");
    // The actor's pose has to be read before m_MassFrame is replaced, or the actor would jump by
    // the difference of the two frames. The rebuild then expresses the shapes relative to the new
    // frame, so they stay where they are in the world.
    const PxTransform actorPose = GetGlobalPose();
    m_MassFrame = pose;
    const btTransform t = ToBt(actorPose * m_MassFrame);
    m_Body->setWorldTransform(t);
    m_Body->setInterpolationWorldTransform(t);
    RebuildShapes();
}

void KitRigidDynamic::setMass(float mass)
{
    if (!IsFinite(mass) || mass < 0)
        return KIT_INVALID("PxRigidBody::setMass: the mass is not valid");
    StoreMass(mass);
    ApplyMassProperties();
}

// The values are the inertia about the three axes of the mass frame. Zero is accepted, and
// ApplyInverseInertia treats it as an axis that torque cannot turn.
void KitRigidDynamic::setMassSpaceInertiaTensor(const PxVec3& inertia)
{
    if (!inertia.isFinite() || inertia.x < 0 || inertia.y < 0 || inertia.z < 0)
        return KIT_INVALID("PxRigidBody::setMassSpaceInertiaTensor: the inertia is not valid");
    m_Inertia = inertia;
    ApplyMassProperties();
}

void KitRigidDynamic::setLinearDamping(float damping)
{
    if (!IsFinite(damping) || damping < 0)
        return KIT_INVALID("PxRigidBody::setLinearDamping: the damping is not valid");
    m_LinearDamping = damping;
}

void KitRigidDynamic::setAngularDamping(float damping)
{
    if (!IsFinite(damping) || damping < 0)
        return KIT_INVALID("PxRigidBody::setAngularDamping: the damping is not valid");
    m_AngularDamping = damping;
}

// The velocity is stored even if the body is asleep or outside a scene. A zero velocity does not
// wake the body, so stopping a sleeping body leaves it asleep.
void KitRigidDynamic::setLinearVelocity(const PxVec3& velocity, bool autowake)
{
    if (!velocity.isFinite())
        return KIT_INVALID("PxRigidBody::setLinearVelocity: the velocity is not valid");
    m_Body->setLinearVelocity(ToBt(velocity));
    if (autowake && m_Scene != nullptr && !velocity.isZero())
        m_Body->activate(true);
}

void KitRigidDynamic::setAngularVelocity(const PxVec3& velocity, bool autowake)
{
    if (!velocity.isFinite())
        return KIT_INVALID("PxRigidBody::setAngularVelocity: the velocity is not valid");
    m_Body->setAngularVelocity(ToBt(velocity));
    if (autowake && m_Scene != nullptr && !velocity.isZero())
        m_Body->activate(true);
}

void KitRigidDynamic::setMaxAngularVelocity(float value)
{
    if (!IsFinite(value) || value < 0)
        return KIT_INVALID("PxRigidBody::setMaxAngularVelocity: the value is not valid");
    m_MaxAngularVelocity = value;
}

// The inertia is diagonal only in the mass frame, so the vector is turned into that frame, divided
// per axis and turned back. Inertia (2, 4, 0) and a local torque of (2, 2, 2) give (1, 0.5, 0):
// the zero axis gets no response and no division by zero.
PxVec3 KitRigidDynamic::ApplyInverseInertia(const PxVec3& v) const
{
    const PxQuat q = GetGlobalPose().q * m_MassFrame.q;
    const PxVec3 local = q.rotateInv(v);
    const PxVec3 scaled(m_Inertia.x > 0 ? local.x / m_Inertia.x : 0, m_Inertia.y > 0 ? local.y / m_Inertia.y : 0,
                        m_Inertia.z > 0 ? local.z / m_Inertia.z : 0);
    return q.rotate(scaled);
}

// Slot 0 is for modes that depend on mass (eFORCE, eIMPULSE), slot 1 for those that do not.
// Together with AtOnce, which picks the array, each of the four modes has an accumulator of its
// own, so clearForce can remove one and leave the others.
static int ForceSlot(PxForceMode::Enum mode)
{
    return mode == PxForceMode::eACCELERATION || mode == PxForceMode::eVELOCITY_CHANGE ? 1 : 0;
}

static bool AtOnce(PxForceMode::Enum mode)
{
    return mode == PxForceMode::eIMPULSE || mode == PxForceMode::eVELOCITY_CHANGE;
}

void KitRigidDynamic::addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake)
{
    if (!force.isFinite())
        return KIT_INVALID("PxRigidBody::addForce: force is not valid");
    if (m_Scene == nullptr || IsKinematic())
        return KIT_INVALID_OPERATION("PxRigidBody::addForce: the body is kinematic or not in a scene");
    const int slot = ForceSlot(mode);
    // What is stored is already a change of velocity, or one per second, so later code needs no
    // mass. With an inverse mass of 0.5 a force of 10 adds 5. A mass set afterwards does not alter
    // what has been accumulated.
    const PxVec3 dv = slot == 0 ? force * getInvMass() : force;
    (AtOnce(mode) ? m_LinearAtOnce : m_LinearPerSecond)[slot] += dv;
    if (autowake)
        WakeForForce();
}

void KitRigidDynamic::addTorque(const PxVec3& torque, PxForceMode::Enum mode, bool autowake)
{
    if (!torque.isFinite())
        return KIT_INVALID("PxRigidBody::addTorque: torque is not valid");
    if (m_Scene == nullptr || IsKinematic())
        return KIT_INVALID_OPERATION("PxRigidBody::addTorque: the body is kinematic or not in a scene");
    const int slot = ForceSlot(mode);
    // The torque counterpart of addForce: mass-dependent modes go through the inverse inertia at
    // the body's present orientation, the others are added as given.
    const PxVec3 dw = slot == 0 ? ApplyInverseInertia(torque) : torque;
    (AtOnce(mode) ? m_AngularAtOnce : m_AngularPerSecond)[slot] += dw;
    if (autowake)
        WakeForForce();
}

void KitRigidDynamic::clearForce(PxForceMode::Enum mode)
{
    (AtOnce(mode) ? m_LinearAtOnce : m_LinearPerSecond)[ForceSlot(mode)] = PxVec3();
}

void KitRigidDynamic::clearTorque(PxForceMode::Enum mode)
{
    (AtOnce(mode) ? m_AngularAtOnce : m_AngularPerSecond)[ForceSlot(mode)] = PxVec3();
}

// Work is done just for bits that really change; setting a flag to the value it has costs nothing.
void KitRigidDynamic::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value)
{
    const uint8_t old = m_BodyFlags;
    m_BodyFlags = value ? uint8_t(m_BodyFlags | flag) : uint8_t(m_BodyFlags & ~flag);
    if ((old ^ m_BodyFlags) & PxRigidBodyFlag::eKINEMATIC)
    {
        // A target set under the earlier state must not be picked up after the switch.
        m_HasTarget = false;
        ApplyMassProperties();
        if (m_Scene != nullptr)
            RebuildShapes(); // re-enters the world with the new kind
    }
    if ((old ^ m_BodyFlags) & PxRigidBodyFlag::eENABLE_CCD)
        RebuildShapes();
}

// Nothing moves here: the target is only remembered, and a second call before it is used replaces
// the first.
void KitRigidDynamic::setKinematicTarget(const PxTransform& destination)
{
    if (!destination.isValid())
        return KIT_INVALID("PxRigidDynamic::setKinematicTarget: the target is not valid");
    if (!IsKinematic() || m_Scene == nullptr)
        return KIT_INVALID_OPERATION("PxRigidDynamic::setKinematicTarget: the body is not kinematic or not in a scene");
    m_Target = destination;
    m_HasTarget = true;
}

bool KitRigidDynamic::getKinematicTarget(PxTransform& target) const
{
    if (!m_HasTarget)
        return false;
    target = m_Target;
    return true;
}

void KitRigidDynamic::wakeUp()
{
    if (m_Scene != nullptr)
        m_Body->activate(true);
}

void KitRigidDynamic::putToSleep()
{
    // A kinematic body is held in DISABLE_DEACTIVATION, which setActivationState would not leave
    // anyway.
    if (IsKinematic())
        return;
    m_Body->setLinearVelocity(btVector3(0, 0, 0));
    m_Body->setAngularVelocity(btVector3(0, 0, 0));
    // Pending forces are dropped with the velocities, so that none of them acts on the body after
    // it wakes.
    for (int i = 0; i < 2; ++i)
        m_LinearPerSecond[i] = m_LinearAtOnce[i] = m_AngularPerSecond[i] = m_AngularAtOnce[i] = PxVec3();
    m_Body->setActivationState(ISLAND_SLEEPING);
}

// The threshold is kinetic energy per unit mass, v * v / 2, while Bullet compares speeds, so v =
// sqrt(2 * threshold). A threshold of 0.005 becomes 0.1, used for both linear and angular speed.
void KitRigidDynamic::ApplySleepThreshold()
{
    const float speed = std::sqrt(2 * m_SleepThreshold);
    m_Body->setSleepingThresholds(speed, speed);
}

void KitRigidDynamic::setSleepThreshold(float threshold)
{
    if (!IsFinite(threshold) || threshold < 0)
        return KIT_INVALID("PxRigidDynamic::setSleepThreshold: the threshold is not valid");
    m_SleepThreshold = threshold;
    ApplySleepThreshold();
}

void KitRigidDynamic::setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations)
{
    if (positionIterations < 1 || positionIterations > 255 || velocityIterations < 1 || velocityIterations > 255)
        return KIT_INVALID("PxRigidDynamic::setSolverIterationCounts: the counts are not in 1..255");
    m_PositionIterations = positionIterations;
    m_VelocityIterations = velocityIterations;
}

void KitRigidDynamic::setMaxDepenetrationVelocity(float value)
{
    if (!IsFinite(value) || value <= 0)
        return KIT_INVALID("PxRigidDynamic::setMaxDepenetrationVelocity: the value is not valid");
    m_MaxDepenetrationVelocity = value;
}

// ---------------------------------------------------------------------------
// Mass from shapes.

namespace
{
struct ShapeMass
{
    float volume;
    btMatrix3x3 inertia; // per unit density, about the shape's centre, in its frame
};

ShapeMass MassOf(const KitGeometry& g)
{
    const float pi = 3.14159265f;
    if (g.type == PxGeometryType::eBOX || g.type == PxGeometryType::eCONVEXMESH ||
        g.type == PxGeometryType::eTRIANGLEMESH)
    {
        // A mesh weighs as the box of its scaled bounds.
        const PxVec3 h = g.type == PxGeometryType::eBOX ? g.halfExtents : MeshHalfExtents(g);
        const float v = 8 * h.x * h.y * h.z;
        return {v, btMatrix3x3(v / 3 * (h.y * h.y + h.z * h.z), 0, 0, 0, v / 3 * (h.x * h.x + h.z * h.z), 0, 0, 0,
                               v / 3 * (h.x * h.x + h.y * h.y))};
    }
    const float r = g.radius;
    const float sphere = 4.0f / 3 * pi * r * r * r;
    if (g.type == PxGeometryType::eSPHERE)
    {
        const float i = 0.4f * sphere * r * r;
        return {sphere, btMatrix3x3(i, 0, 0, 0, i, 0, 0, 0, i)};
    }
    const float l = 2 * g.halfHeight;
    const float cylinder = pi * r * r * l;
    const float ix = cylinder * r * r / 2 + sphere * 0.4f * r * r;
    // The two caps form one sphere but sit at the ends of the cylinder, which the terms in l
    // account for. With l = 0 this reduces to the sphere's 0.4 * r * r. For r = 1 and half height
    // 1 the volume is 10.47, ix is about 4.82 and iy about 12.67.
    const float iy = cylinder * (l * l / 12 + r * r / 4) + sphere * (0.4f * r * r + l * l / 4 + 3 * l * r / 8);
    return {cylinder + sphere, btMatrix3x3(ix, 0, 0, 0, iy, 0, 0, 0, iy)};
}

// Works in two passes: the first finds the volume and centre of mass, the second sums each shape's
// inertia about that centre. Triggers and shapes without eSIMULATION_SHAPE weigh nothing. A
// negative mass means that it is to be computed from density. Shapes share one density, so their
// volumes act as weights.
bool SetMassFromShapes(PxRigidBody& body, float mass, float density, const PxVec3* massLocalPose, const char* call)
{
    if (body.getType() != PxActorType::eRIGID_DYNAMIC)
        return false;
    KitRigidDynamic& dynamic = static_cast<KitRigidDynamic&>(body);
    float volume = 0;
    btVector3 moment(0, 0, 0);
    for (const KitShape* s : dynamic.m_Shapes)
        if ((s->m_Flags & PxShapeFlag::eSIMULATION_SHAPE) && !s->IsTrigger())
        {
            const float v = MassOf(s->m_Geometry).volume;
            volume += v;
            moment += ToBt(s->m_LocalPose.p) * v;
        }
    // Without solid volume there is nothing to derive from. A given mass is still set, the inertia
    // becomes (1, 1, 1) so the body can turn, and false tells the caller that the shapes were not
    // used.
    if (volume <= 0)
    {
        if (mass > 0)
            dynamic.setMass(mass);
        dynamic.setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
        return false;
    }
    if (mass < 0)
        mass = density * volume;
    if (!IsFinite(mass) || mass <= 0)
    {
        KIT_INVALID("%s: the mass is not valid", call);
        return false;
    }
    const float rho = mass / volume;
    // Volume 1 at x = 0 and volume 3 at x = 4 give a centre of 12 / 4 = 3. A centre supplied by
    // the caller replaces this, and the inertia below is then taken about that point.
    const btVector3 com = massLocalPose != nullptr ? ToBt(*massLocalPose) : moment / volume;
    btMatrix3x3 total(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const KitShape* s : dynamic.m_Shapes)
    {
        if (!(s->m_Flags & PxShapeFlag::eSIMULATION_SHAPE) || s->IsTrigger())
            continue;
        const ShapeMass sm = MassOf(s->m_Geometry);
        const btMatrix3x3 r(
            btQuaternion(s->m_LocalPose.q.x, s->m_LocalPose.q.y, s->m_LocalPose.q.z, s->m_LocalPose.q.w));
        // Turns the shape's inertia from its own axes to the actor's, so that contributions of
        // differently rotated shapes can be added.
        btMatrix3x3 i = r * sm.inertia * r.transpose();
        const btVector3 d = ToBt(s->m_LocalPose.p) - com;
        const float m = sm.volume;
        const float dd = d.length2();
        // Parallel axis: m (|d|^2 E - d d^T).
        i += btMatrix3x3(m * (dd - d.x() * d.x()), -m * d.x() * d.y(), -m * d.x() * d.z(), -m * d.y() * d.x(),
                         m * (dd - d.y() * d.y()), -m * d.y() * d.z(), -m * d.z() * d.x(), -m * d.z() * d.y(),
                         m * (dd - d.z() * d.z()));
        total += i;
    }
    total = total.scaled(btVector3(rho, rho, rho));
    btMatrix3x3 rotation;
    rotation.setIdentity();
    // Bullet stores three principal moments, not a full matrix. Diagonalizing leaves those moments
    // on the diagonal of total and the axes they belong to in rotation, which becomes the
    // orientation of the mass frame.
    total.diagonalize(rotation, 1e-7f, 32);
    btQuaternion q;
    rotation.getRotation(q);
    // Mass and inertia are written directly instead of through their setters, so Bullet receives
    // the finished pair once, after the mass frame is in place.
    dynamic.StoreMass(mass);
    dynamic.m_Inertia = PxVec3(total[0][0], total[1][1], total[2][2]);
    dynamic.setCMassLocalPose(PxTransform(ToPx(com), PxQuat(q.x(), q.y(), q.z(), q.w())));
    dynamic.ApplyMassProperties();
    return true;
}
} // namespace

bool PxRigidBodyExt::setMassAndUpdateInertia(PxRigidBody& body, float mass, const PxVec3* massLocalPose)
{
    if (!IsFinite(mass) || mass <= 0)
    {
        KIT_INVALID("PxRigidBodyExt::setMassAndUpdateInertia: the mass is not valid");
        return false;
    }
    return SetMassFromShapes(body, mass, 0, massLocalPose, "PxRigidBodyExt::setMassAndUpdateInertia");
}

bool PxRigidBodyExt::updateMassAndInertia(PxRigidBody& body, float density, const PxVec3* massLocalPose)
{
    if (!IsFinite(density) || density <= 0)
    {
        KIT_INVALID("PxRigidBodyExt::updateMassAndInertia: the density is not valid");
        return false;
    }
    // The -1 asks SetMassFromShapes to compute mass as density times volume: density 1000 and a
    // box of volume 0.5 give 500.
    return SetMassFromShapes(body, -1, density, massLocalPose, "PxRigidBodyExt::updateMassAndInertia");
}

static PxVec3 WorldCentreOfMass(const PxRigidBody& body)
{
    return body.getGlobalPose().transform(body.getCMassLocalPose().p);
}

PxVec3 PxRigidBodyExt::getVelocityAtPos(const PxRigidBody& body, const PxVec3& worldPosition)
{
    // Velocity at a point is the linear velocity plus angular velocity cross the arm from the
    // centre of mass. Spinning at (0, 0, 2) with an arm of (1, 0, 0) adds (0, 2, 0).
    return body.getLinearVelocity() + body.getAngularVelocity().cross(worldPosition - WorldCentreOfMass(body));
}

void PxRigidBodyExt::addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& worldPosition,
                                   PxForceMode::Enum mode, bool wakeup)
{
    if (!force.isFinite() || !worldPosition.isFinite())
        return KIT_INVALID("PxRigidBodyExt::addForceAtPos: force or position is not valid");
    body.addForce(force, mode, wakeup);
    // A force off the centre of mass also turns the body by arm cross force: (0, 10, 0) applied
    // one unit along x from the centre gives a torque of (0, 0, 10). Through the centre the torque
    // is zero.
    body.addTorque((worldPosition - WorldCentreOfMass(body)).cross(force), mode, wakeup);
}

void PxRigidBodyExt::addLocalForceAtLocalPos(PxRigidBody& body, const PxVec3& localForce, const PxVec3& localPosition,
                                             PxForceMode::Enum mode, bool wakeup)
{
    const PxTransform pose = body.getGlobalPose();
    // The force is a direction and is only rotated, while the position is also translated. Both
    // are given in the actor's frame, not in the mass frame.
    addForceAtPos(body, pose.q.rotate(localForce), pose.transform(localPosition), mode, wakeup);
}
