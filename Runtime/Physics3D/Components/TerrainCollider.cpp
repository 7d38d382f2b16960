/*
 * Builds and maintains PhysX collision for a terrain. Create is the centre: it clears earlier
 * state through Cleanup, resolves the terrain data, makes the height-field shape, links the
 * collider into the heightmap's list and then, if wanted, adds the tree actors. Tree creation
 * first turns each prototype prefab into shape records, then stamps those records once per tree
 * instance onto the static actor of the tree's grid cell. The tree actors sit at the terrain's own
 * position with their shapes placed locally, so a moved terrain only needs new actor poses.
 * Cleanup undoes all of this and may run repeatedly.
 */
#include "Runtime/Physics3D/Components/TerrainCollider.h"

#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/ModuleSlots/TerrainInterface.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"

namespace
{
// "OnTerrainChanged" with this value: the terrain data goes away.
constexpr int32_t kTerrainRemoved = 256;
constexpr PxShapeFlags kTreeShapeFlags =
    PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION;

// Registered for kOnTerrainChanged in InitializeClass; other payload values leave the collider as
// it is.
void HandleTerrainChanged(Object* receiver, int, MessagePayload& data)
{
    if (data.GetInt() == kTerrainRemoved)
        static_cast<TerrainCollider*>(receiver)->Cleanup();
}

bool IsTreeColliderClass(const Collider& collider)
{
    // Compares exact types, so a class derived from one of these three is refused too.
    // CreateTreeShapes relies on this filter: it has a geometry branch for these three classes and
    // no fallback.
    const TypeDescriptor* type = collider.GetType();
    return type == TypeOf<BoxCollider>() || type == TypeOf<CapsuleCollider>() || type == TypeOf<SphereCollider>();
}

// The colliders of a game object, then those of its children, depth first.
void CollectColliders(GameObject& gameObject, std::vector<Collider*>& out)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Collider* collider = ObjectCast<Collider>(gameObject.GetComponentAtIndex(i)))
            out.push_back(collider);
    // Without a transform there are no children to walk, but the object's own colliders are
    // already in the list.
    const Transform* transform = gameObject.GetTransform();
    if (transform == nullptr)
        return;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i)->GetGameObject())
            CollectColliders(*child, out);
}
} // namespace

SORVI_IMPLEMENT_OBJECT_SERIALIZE(TerrainCollider)

TerrainCollider::TerrainCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode)
{
    // The list holds bare nodes; this back pointer leads from a node to its collider.
    m_HeightmapLink.collider = this;
}

TerrainCollider::~TerrainCollider()
{
    m_HeightmapLink.RemoveFromList();
}

void TerrainCollider::InitializeClass()
{
    GetMessageDispatchTable().SetMessageHandler(TypeOf<TerrainCollider>(), kOnTerrainChanged, &HandleTerrainChanged,
                                                TypeOf<int>());
}

template <class TransferFunction> void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_TerrainData, "m_TerrainData");
    transfer.Transfer(m_EnableTreeColliders, "m_EnableTreeColliders");
    transfer.Align();
}

void TerrainCollider::BeforeDestroy()
{
    // Unlinked here, ahead of the base class teardown, and again in the destructor, so
    // RemoveFromList has to accept a node that is in no list.
    m_HeightmapLink.RemoveFromList();
    Super::BeforeDestroy();
}

void TerrainCollider::SetIsTrigger(bool trigger)
{
    if (trigger)
        WarningStringObject("TerrainColliders can no longer act as triggers since Sorvi 5.0", this);
}

Object* TerrainCollider::GetTerrainData() const
{
    // An instance ID of 0 means that no terrain data is assigned.
    return m_TerrainData.instanceID != 0 ? ResolvePPtr(m_TerrainData.instanceID) : nullptr;
}

void TerrainCollider::SetTerrainData(int32_t instanceID)
{
    // Only the ID is compared, so assigning the same terrain data again does not rebuild after its
    // contents have changed.
    if (instanceID == m_TerrainData.instanceID)
        return;
    // Stored before Create, which reads it back through GetTerrainData. With an ID of 0, Create
    // still removes the old shape and trees and then stops.
    m_TerrainData.instanceID = instanceID;
    Create(nullptr);
}

PxTransform TerrainCollider::GetShapeWorldPose(const Transform& transform) const
{
    return PxTransform(ToKit(transform.GetPosition()));
}

// Rounds the square root up, with a bias just below 1 so that exact squares stay put: 64 trees
// give 1.99999994 and so 1, 65 trees give about 2.008 and so 2. No trees give 0.
int TerrainCollider::TreeGridSide(size_t treeCount)
{
    // In double: in float the sum for exactly 64 trees rounds up to 2.
    return int(std::sqrt(double(treeCount) / 64.0) + 0.99999994);
}

int TerrainCollider::TreeCell(const Vector3f& position, int side)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.z) || side <= 0)
        return 0;
    // In double, so that no position is too far out to convert.
    const double cell =
        double(side) * std::trunc(double(float(side) * position.z)) + std::trunc(double(float(side) * position.x));
    // Positions beyond the grid are clamped, so the result indexes a grid of side * side cells
    // whenever side is positive. With side 4, x 1 and z 1 give 20, which becomes 15.
    const double last = double(side) * side - 1;
    if (std::isnan(cell) || cell < 0)
        return 0;
    return int(cell > last ? last : cell);
}

void TerrainCollider::Create(const Rigidbody* skip)
{
    // Runs before any of the checks, so a collider that is disabled, inactive or without data ends
    // up with no shape, no trees and no list entry.
    Cleanup();
    Object* terrainData = GetTerrainData();
    GameObject* gameObject = GetGameObject();
    TerrainInterface* terrains = GetTerrainInterface();
    if (terrainData == nullptr || gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !GetEnabled() ||
        terrains == nullptr)
        return;
    Heightmap* heightmap = terrains->GetHeightmap(terrainData);
    PxHeightField* field = heightmap != nullptr ? terrains->GetHeightField(*heightmap) : nullptr;
    if (field == nullptr)
        return;
    const Vector3f size = terrains->GetTerrainSize(*heightmap);
    // Reciprocals per axis: a terrain 500 wide stores 0.002 for x.
    m_InvTerrainSize = Vector3f(1.0f / size.x, 1.0f / size.y, 1.0f / size.z);
    const Vector3f scale = terrains->GetHeightmapScale(*heightmap);
    const PxHeightFieldGeometry geometry(field, 0, scale.y / 32766.0f, scale.x, scale.z);
    FinalizeCreate(geometry, skip);
    // The list entry and the trees depend on the height-field shape, so neither is made without
    // it.
    if (GetShape() == nullptr)
        return;
    if (ListNode* colliders = terrains->GetHeightmapColliders(*heightmap))
        m_HeightmapLink.InsertBefore(*colliders->next);
    // The flag is read only here; SetEnableTreeColliders just stores it, so a change shows at the
    // next Create.
    if (m_EnableTreeColliders && IsPlayModeActive())
        CreateTreeColliders(*terrainData, size);
}

std::vector<TerrainCollider::TreeShapeRecord> TerrainCollider::CollectTreePrototypeShapes(GameObject* prefab) const
{
    std::vector<TreeShapeRecord> records;
    Transform* root = prefab != nullptr ? prefab->GetTransform() : nullptr;
    if (root == nullptr)
        return records;
    std::vector<Collider*> colliders;
    CollectColliders(*prefab, colliders);
    for (Collider* collider : colliders)
    {
        GameObject* owner = collider->GetGameObject();
        if (!collider->GetEnabled() || owner == nullptr || !owner->IsActiveIgnoringCache())
            continue;
        if (!IsTreeColliderClass(*collider))
        {
            WarningStringObject(
                FormatString("TerrainCollider: %s is not supported on terrain at the moment.", collider->GetTypeName()),
                prefab);
            continue;
        }
        // Kept even when the pose is not finite (the kit then keeps its own).
        PxTransform pose;
        // The pose is relative to the prefab's root, which lets CreateTreeShapes place the same
        // record at any tree.
        collider->ComputeShapeLocalMatrix(*root, pose);
        // The layer is cut to 8 bits because it is later OR-ed into the low byte of a filter word,
        // where higher bits would spoil the rest.
        records.push_back({collider, pose, uint32_t(owner->GetLayer()) & 0xFFu});
    }
    return records;
}

void TerrainCollider::CreateTreeColliders(Object& terrainData, const Vector3f& size)
{
    TerrainInterface* terrains = GetTerrainInterface();
    PxPhysics* physics = GetPhysicsObject();
    PxScene* scene = GetPhysicsScene();
    const Transform* transform = GetTransform();
    if (terrains == nullptr || physics == nullptr || scene == nullptr || transform == nullptr)
        return;
    std::vector<std::vector<TreeShapeRecord>> prototypes;
    bool anyRecord = false;
    for (size_t i = 0; i < terrains->GetTreePrototypeCount(terrainData); ++i)
    {
        // An entry is pushed even for a prefab that yields no records, since tree instances
        // address this list by prototype index.
        prototypes.push_back(CollectTreePrototypeShapes(terrains->GetTreePrototypePrefab(terrainData, i)));
        anyRecord = anyRecord || !prototypes.back().empty();
    }
    if (!anyRecord)
        return;
    const size_t treeCount = terrains->GetTreeInstanceCount(terrainData);
    const int side = TreeGridSide(treeCount);
    // Cells start out null and get an actor when their first tree arrives, so users of the list
    // must expect null entries. For 1000 trees the side is 4, giving 16 cells.
    m_TreeActors.assign(size_t(side) * size_t(side), nullptr);
    // Remembered so that ReleaseTreeColliders can tell whether these actors still exist.
    m_TreeSceneGeneration = GetPhysicsSceneGeneration();
    const PxTransform pose(ToKit(transform->GetPosition()));
    PhysicMaterial* shared = GetSharedMaterial();
    PxMaterial* material = shared != nullptr ? shared->GetKitMaterial() : nullptr;
    // With no shared material, the first material registered with the PhysX object is borrowed; if
    // there is none, no trees are built.
    if (material == nullptr && physics->getMaterials(&material, 1, 0) != 1)
        return;
    bool warnedMissingPrototype = false;
    for (size_t i = 0; i < treeCount; ++i)
    {
        const TerrainTreeView tree = terrains->GetTreeInstance(terrainData, i);
        if (tree.prototypeIndex < 0 || size_t(tree.prototypeIndex) >= prototypes.size())
        {
            // No prototype, no collider; said once per creation.
            if (!warnedMissingPrototype)
                WarningStringObject(
                    FormatString("TerrainCollider: tree instance names missing prototype %d.", tree.prototypeIndex),
                    this);
            warnedMissingPrototype = true;
            continue;
        }
        // A reference to the slot, so that a newly created actor is recorded at once and
        // ReleaseTreeColliders finds it after a later failure.
        PxRigidStatic*& actor = m_TreeActors[size_t(TreeCell(tree.position, side))];
        if (actor == nullptr)
        {
            actor = physics->createRigidStatic(pose);
            if (actor == nullptr)
            {
                ErrorStringObject("Could not create tree colliders. Maybe there are more trees than PhysX can handle?",
                                  this);
                ReleaseTreeColliders();
                return;
            }
            scene->addActor(*actor);
        }
        // Tree positions are fractions of the terrain size: 0.5 on an axis 500 long becomes 250.
        // The result is local to the actor, so the terrain's position is not added.
        const Vector3f position(size.x * tree.position.x, size.y * tree.position.y, size.z * tree.position.z);
        if (!CreateTreeShapes(*actor, prototypes[size_t(tree.prototypeIndex)], tree.widthScale, tree.heightScale,
                              position, *material))
        {
            ErrorString("Could not create tree colliders. Maybe there are more Trees than PhysX can handle?");
            // One failed shape drops the trees of all cells; the height-field shape stays.
            ReleaseTreeColliders();
            return;
        }
    }
}

bool TerrainCollider::CreateTreeShapes(PxRigidStatic& actor, const std::vector<TreeShapeRecord>& records, float width,
                                       float height, const Vector3f& treePosition, PxMaterial& material) const
{
    PxShape* terrainShape = GetShape();
    PxMaterial* materials[1] = {&material};
    // Trees scale by width on both x and z, and by height on y.
    const Vector3f scale(width, height, width);
    for (const TreeShapeRecord& record : records)
    {
        PxGeometryHolder geometry;
        if (BoxCollider* box = ObjectCast<BoxCollider>(record.collider))
            geometry.storeAny(PxBoxGeometry(ToKit(box->ComputeScaledHalfExtents(scale))));
        else if (CapsuleCollider* capsule = ObjectCast<CapsuleCollider>(record.collider))
        {
            const CapsuleCollider::RadiusAndLength sizes = capsule->ComputeScaledRadiusAndLength(scale);
            // PhysX takes half the length of a capsule: a length of 3 is passed as 1.5.
            geometry.storeAny(PxCapsuleGeometry(sizes.radius, sizes.length * 0.5f));
        }
        else if (SphereCollider* sphere = ObjectCast<SphereCollider>(record.collider))
            geometry.storeAny(PxSphereGeometry(sphere->ComputeScaledRadius(scale)));
        PxShape* shape = actor.createShape(geometry.any(), materials, 1, kTreeShapeFlags);
        if (shape == nullptr)
            return false;
        // The record's offset scales with the tree while its rotation is kept. An offset of (1, 2,
        // 0) with width 2 and height 1.5 becomes (2, 3, 0) from the tree's position.
        const PxVec3& t = record.pose.p;
        shape->setLocalPose(
            PxTransform(ToKit(treePosition) + PxVec3(t.x * width, t.y * height, t.z * width), record.pose.q));
        if (terrainShape == nullptr)
            continue;
        // From here the tree shape takes over the terrain shape's settings, replacing the creation
        // flags. Sharing userData makes a hit on a tree lead to the same object as a hit on the
        // terrain.
        shape->setFlags(terrainShape->getFlags());
        shape->setContactOffset(terrainShape->getContactOffset());
        shape->setRestOffset(terrainShape->getRestOffset());
        shape->userData = terrainShape->userData;
        PxFilterData simulation = terrainShape->getSimulationFilterData();
        // Only the low byte, the layer, differs from the terrain: 0x1203 with layer 8 becomes
        // 0x1208.
        simulation.word0 = (simulation.word0 & ~0xFFu) | record.layer;
        PxFilterData query = terrainShape->getQueryFilterData();
        query.word0 = (query.word0 & ~0xFFu) | record.layer;
        shape->setSimulationFilterData(simulation);
        shape->setQueryFilterData(query);
    }
    return true;
}

void TerrainCollider::ReleaseTreeColliders()
{
    // Actors of an earlier scene went with it.
    const bool live = m_TreeSceneGeneration == GetPhysicsSceneGeneration();
    // With a changed generation the pointers are stale, so they are dropped without being
    // dereferenced.
    for (PxRigidStatic* actor : m_TreeActors)
        if (actor != nullptr && live)
        {
            if (PxScene* scene = actor->getScene())
                scene->removeActor(*actor);
            actor->release();
        }
    // The swap also frees the vector's storage, which clear would keep.
    std::vector<PxRigidStatic*>().swap(m_TreeActors);
}

void TerrainCollider::Cleanup()
{
    Collider::Cleanup();
    ReleaseTreeColliders();
    m_HeightmapLink.RemoveFromList();
}

void TerrainCollider::UpdateStaticPose()
{
    PxShape* shape = GetShape();
    const Transform* transform = GetTransform();
    if (shape == nullptr || transform == nullptr)
        return;
    const PxTransform pose(ToKit(transform->GetPosition()));
    if (!IsFinite(pose))
        return;
    // Tree shapes are local to their actors, so the same pose moves terrain and trees together.
    shape->getActor()->setGlobalPose(pose, true);
    for (PxRigidStatic* actor : m_TreeActors)
        if (actor != nullptr)
            actor->setGlobalPose(pose, true);
}

void TerrainCollider::TransformChanged(uint32_t changeMask)
{
    Collider::TransformChanged(changeMask);
    if (GetShape() != nullptr)
        UpdateStaticPose();
}

void TerrainCollider::OnHeightsChanged()
{
    PxShape* shape = GetShape();
    // Set again, so that heights edited outside the range the shape was
    // built for widen its bounds (the kit keeps a shape that still serves).
    PxHeightFieldGeometry geometry;
    if (shape != nullptr && shape->getHeightFieldGeometry(geometry))
        shape->setGeometry(geometry);
    // Filtering can only be reset for an actor that is in a scene.
    PxRigidActor* actor = shape != nullptr ? shape->getActor() : nullptr;
    if (actor != nullptr && actor->getScene() != nullptr)
        actor->getScene()->resetFiltering(*actor);
}
