/*
 * Ties a scene collider to one PhysX shape: picks the actor that carries the shape, writes its
 * flags, filter data and pose, and takes it down again. Life cycle calls lead to Create, while
 * FinalizeCreate attaches the shape either to the nearest active Rigidbody's actor or to a static
 * actor made for this collider alone. The actor's userData tells the two cases apart later: it
 * holds the Rigidbody, or null for a static actor. Messages for layer, transform and forced
 * recreation then update or rebuild the shape. A stored scene generation keeps shapes of an
 * earlier physics scene from being used.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/Transform/TransformTree.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Physics3D/Components/VehiclesInterface.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshFilter.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Shell/Objects/GameObjectQueries.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Collider)

namespace
{
// Starting flags for createShape only. SetupShape passes them through ShapeFlagsFor, which edits
// the simulation, query and trigger bits and leaves others alone, so the visualization bit given
// here survives.
constexpr PxShapeFlags kNewShapeFlags =
    PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION;
// Top bit of a transform change mask, set when the collider itself changed.
// TransformChangedWithCenter tests it to decide whether the body's mass must be worked out again.
constexpr uint32_t kColliderOwnChange = 0x80000000u;
// The collider's own centre change (with position and rotation).
constexpr uint32_t kCenterChanged = 0x80000003u;

// Fallback when a collider has no usable material: the first one registered with PxPhysics.
// Returns null if there is no physics object or no material yet, so callers must check before
// handing it to a shape.
PxMaterial* KitMaterialZero()
{
    PxPhysics* physics = GetPhysicsObject();
    PxMaterial* material = nullptr;
    if (physics == nullptr || physics->getMaterials(&material, 1, 0) != 1)
        return nullptr;
    return material;
}

// PxTransform holds position and rotation only, so the transform's scale is lost here and has to
// reach the shape by way of its geometry.
PxTransform TransformPose(const Transform& transform)
{
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    return PxTransform(ToKit(position), ToKit(rotation));
}

void HandleLayersChanged(Object* receiver, int, MessagePayload&)
{
    static_cast<Collider*>(receiver)->OnLayersChanged();
}

void HandleForceRecreate(Object* receiver, int, MessagePayload&)
{
    static_cast<Collider*>(receiver)->CreateIfActive(nullptr);
}

void HandleTransformChanged(Object* receiver, int, MessagePayload& data)
{
    static_cast<Collider*>(receiver)->TransformChanged(static_cast<uint32_t>(data.GetInt()));
}

bool IsDynamic(const PxRigidActor& actor)
{
    return actor.getType() == PxActorType::eRIGID_DYNAMIC;
}

// The type test must come first, because the cast to PxRigidDynamic is valid only for a dynamic
// actor.
bool IsKinematic(const PxRigidActor& actor)
{
    return IsDynamic(actor) &&
           (static_cast<const PxRigidDynamic&>(actor).getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
}
} // namespace

Collider::Collider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode)
{
    // Without a manager the field keeps its initial value. SetupShape passes the offset to PhysX
    // only when it is above zero.
    if (const PhysicsManager* manager = GetPhysicsManager())
        m_ContactOffset = manager->GetDefaultContactOffset();
}

Collider::~Collider() = default;

void Collider::InitializeClass()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.SetMessageHandler(TypeOf<Collider>(), kOnLayersChanged, &HandleLayersChanged, nullptr);
    table.SetMessageHandler(TypeOf<Collider>(), kForceRecreateCollider, &HandleForceRecreate, nullptr);
    // This handler reads an int change mask from its payload, so it is registered with the int
    // type; the other two ignore their payload and register none.
    table.SetMessageHandler(TypeOf<Collider>(), kOnTransformChanged, &HandleTransformChanged, TypeOf<int>());
}

// The support checks decide whether a field is transferred at all, so changing their answer for a
// collider type changes that type's serialized layout, as does reordering these calls.
template <class TransferFunction> void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material");
    if (SupportsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_Enabled, "m_Enabled", 257);
    transfer.Align();
}

// A non-null pointer is not enough: the shape also has to belong to the current scene generation,
// since a shape from an earlier one is gone although m_Shape may still hold its address.
bool Collider::HasLiveShape() const
{
    return m_Shape != nullptr && m_SceneGeneration == GetPhysicsSceneGeneration();
}

// ---- finding the body and making the shape -----------------------------------------

Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* skip) const
{
    // Looks on the collider's own object first and then up the parents, so the nearest body wins.
    // Bodies on inactive objects are passed over and the climb goes on. The skip argument leaves
    // one body out, which gives the attachment the collider would have without it. Null means the
    // collider belongs on a static actor.
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return nullptr;
    Rigidbody* own = gameObject->FindComponent<Rigidbody>();
    if (own != nullptr && own != skip && gameObject->IsActiveInHierarchy())
        return own;
    const Transform* transform = GetTransform();
    for (Transform* up = transform != nullptr ? transform->GetParent() : nullptr; up != nullptr; up = up->GetParent())
    {
        GameObject* ancestor = up->GetGameObject();
        Rigidbody* body = ancestor != nullptr ? ancestor->FindComponent<Rigidbody>() : nullptr;
        if (body != nullptr && body != skip && ancestor->IsActiveInHierarchy())
            return body;
    }
    return nullptr;
}

// Attaches the given geometry to an actor. On a body the shape gets a pose relative to that body
// and the body's mass is recomputed; otherwise a new static actor is made, posed and added to the
// scene. On failure m_Shape is not set here, and a static actor made on the way is released.
void Collider::FinalizeCreate(const PxGeometry& geometry, const Rigidbody* skip)
{
    static const char* const kNoActor =
        "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
    Rigidbody* body = FindNewAttachedRigidbody(skip);
    if (body != nullptr)
    {
        // The body may not have its actor yet, so it is asked to create one before GetActor is
        // read.
        body->Create(true);
        PxRigidDynamic* actor = body->GetActor();
        if (actor == nullptr)
        {
            ErrorStringObject(kNoActor, this);
            return;
        }
        const int32_t mode = body->GetAppliedCollisionDetectionMode();
        actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, mode == 1 || mode == 2);
        SetupShape(geometry, *actor, mode, !body->GetAppliedDetectCollisions());
        if (m_Shape == nullptr)
            return;
        PxTransform local;
        // If the local pose is not finite, the shape stays attached with the pose it was created
        // with.
        if (body->GetTransform() != nullptr && ComputeShapeLocalMatrix(*body->GetTransform(), local))
            m_Shape->setLocalPose(local);
        body->UpdateMassDistribution();
        return;
    }
    PxPhysics* physics = GetPhysicsObject();
    PxScene* scene = GetPhysicsScene();
    PxRigidStatic* actor = physics != nullptr ? physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0))) : nullptr;
    if (actor == nullptr || scene == nullptr)
    {
        if (actor != nullptr)
            actor->release();
        ErrorStringObject(kNoActor, this);
        return;
    }
    // Null userData marks the actor as owned by this collider. GetAttachedRigidbody and Cleanup
    // both depend on that, and SetupShape reads the field as a Rigidbody pointer, so it has to be
    // settled before the call.
    actor->userData = nullptr;
    SetupShape(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        actor->release();
        return;
    }
    // The pose is set before the actor enters the scene, so it is never in the simulation at the
    // origin where it was created.
    UpdateStaticPose();
    scene->addActor(*actor);
    if (GameObject* gameObject = GetGameObject())
        HandledMessagesChanged(gameObject->GetHandledMessages());
}

// Derives new flags from the current ones. The simulation bit is removed whenever the trigger bit
// is set, because PhysX does not accept both on one shape. A mesh or height field on a
// non-kinematic dynamic actor stays visible to queries but takes no part in the simulation.
PxShapeFlags Collider::ShapeFlagsFor(PxShapeFlags current, PxGeometryType::Enum type, const PxRigidActor& actor) const
{
    if (m_IsTrigger)
        return (current & ~PxShapeFlag::eSIMULATION_SHAPE) | PxShapeFlag::eSCENE_QUERY_SHAPE |
               PxShapeFlag::eTRIGGER_SHAPE;
    PxShapeFlags flags = (current & ~PxShapeFlag::eTRIGGER_SHAPE) | PxShapeFlag::eSCENE_QUERY_SHAPE;
    // A dynamic body cannot simulate triangle meshes or height fields.
    const bool unsupported = (type == PxGeometryType::eTRIANGLEMESH || type == PxGeometryType::eHEIGHTFIELD) &&
                             IsDynamic(actor) && !IsKinematic(actor);
    return unsupported ? (flags & ~PxShapeFlag::eSIMULATION_SHAPE) : (flags | PxShapeFlag::eSIMULATION_SHAPE);
}

// Creates the shape and stores everything PhysX callbacks need to find and filter this collider.
// With no material, or if createShape fails, m_Shape is null or unchanged and the caller has to
// test it.
void Collider::SetupShape(const PxGeometry& geometry, PxRigidActor& actor, int32_t collisionDetection,
                          bool disableCollisions)
{
    PhysicMaterial* shared = GetSharedMaterial();
    PxMaterial* material =
        shared != nullptr && shared->GetKitMaterial() != nullptr ? shared->GetKitMaterial() : KitMaterialZero();
    if (material == nullptr)
        return;
    {
        // The context lives only for this block, so just the reports raised by createShape are
        // tied to this collider.
        PhysicsReportContext context(this);
        m_Shape = actor.createShape(geometry, &material, 1, kNewShapeFlags);
    }
    if (m_Shape == nullptr)
        return;
    m_SceneGeneration = GetPhysicsSceneGeneration();
    // The back pointer from shape to collider; Cleanup must therefore run before the collider goes
    // away.
    m_Shape->userData = this;
    const PxShapeFlags flags = ShapeFlagsFor(m_Shape->getFlags(), geometry.getType(), actor);

    // Packs detection mode, actor kind and the disabled state into one word. Mode 2 on a dynamic
    // actor gives 12 + 2 = 14, and 30 with collisions disabled; a static actor in mode 0 gives 1.
    uint32_t word2 = collisionDetection == 1 ? 4u : (collisionDetection == 2 ? 12u : 0u);
    word2 += IsDynamic(actor) ? 2u : 1u;
    if (disableCollisions)
        word2 += 16u;
    const GameObject* gameObject = GetGameObject();
    uint32_t messages = gameObject != nullptr ? gameObject->GetHandledMessages() : 0u;
    // Contact messages also go to the body's object, so the handlers of both objects count. A
    // static actor has null userData and adds nothing.
    if (const Rigidbody* body = static_cast<const Rigidbody*>(actor.userData))
        if (const GameObject* bodyObject = body->GetGameObject())
            messages |= bodyObject->GetHandledMessages();
    const uint32_t layer = gameObject != nullptr ? gameObject->GetLayer() & 0xFF : 0u;
    // The layer takes the low 8 bits and the pair flags start at bit 8. With a stay handler on
    // layer 5 this is 540 * 256 + 5 = 138245. HandledMessagesChanged and OnLayersChanged each
    // replace one half and must keep to this split.
    const uint32_t word0 = (ContactPairFlagsForMessages(messages) << 8) | layer;

    PxFilterData simulation{word0, 0, word2, 0};
    WriteColliderToFilterData(simulation, this);
    PxFilterData query{word0, 0, 0, 0};
    WriteColliderToFilterData(query, this);
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
    m_Shape->setFlags(flags);
    m_Shape->setRestOffset(0.0f);
    if (m_ContactOffset > 0.0f)
        m_Shape->setContactOffset(m_ContactOffset);
    PxFilterData readBack = m_Shape->getSimulationFilterData();
    readBack.word2 = disableCollisions ? (readBack.word2 | 16u) : (readBack.word2 & ~16u);
    m_Shape->setSimulationFilterData(readBack);
}

// Expresses the collider's world pose in the body's space: the inverse of the body pose times the
// shape pose. With no rotation, a body at x = 10 and a collider at x = 12 give a local x of 2. The
// result may be used only when true is returned, since local is also written when the check for
// finite numbers fails.
bool Collider::ComputeShapeLocalMatrix(const Transform& bodyTransform, PxTransform& local) const
{
    const Transform* transform = GetTransform();
    if (transform == nullptr)
        return false;
    local = TransformPose(bodyTransform).getInverse() * GetShapeWorldPose(*transform);
    if (IsFinite(local))
        return true;
    ErrorStringObject(String("Infinity or NaN floating point numbers appear when calculating the transform matrix "
                             "for a Collider. ") +
                          GetSceneHierarchyPathText(this),
                      this);
    return false;
}

void Collider::SetShapeLocalPose(PxShape& shape, PxRigidActor& actor, const PxTransform& pose)
{
    shape.setLocalPose(pose);
    // PhysX allows wakeUp only on a non-kinematic dynamic actor that is already in a scene, hence
    // all three tests.
    if (IsDynamic(actor) && actor.getScene() != nullptr && !IsKinematic(actor))
        static_cast<PxRigidDynamic&>(actor).wakeUp();
}

PxTransform Collider::GetShapeWorldPose(const Transform& transform) const
{
    return TransformPose(transform);
}

Matrix4x4f Collider::GetShapeWorldMatrix(const Transform& transform) const
{
    const PxTransform pose = GetShapeWorldPose(transform);
    Matrix4x4f matrix;
    matrix.SetTR(FromKit(pose.p), FromKit(pose.q));
    return matrix;
}

// Moves the whole static actor to the collider's world pose. It does nothing for a shape on a
// body, because there the actor's pose belongs to the body and would drag its other shapes along.
void Collider::UpdateStaticPose()
{
    PxShape* shape = GetShape();
    const Transform* transform = GetTransform();
    if (shape == nullptr || transform == nullptr || GetAttachedRigidbody() != nullptr)
        return;
    const PxTransform pose = GetShapeWorldPose(*transform);
    if (!IsFinite(pose))
        return;
    shape->getActor()->setGlobalPose(pose, true);
}

// Like UpdateStaticPose, but places the actor at a point given in the transform's local space, so
// scale affects the offset. It does not look for a body; the caller must know that the actor is
// static.
void Collider::SetStaticPoseAt(const Vector3f& localCenter)
{
    PxShape* shape = GetShape();
    const Transform* transform = GetTransform();
    if (shape == nullptr || transform == nullptr)
        return;
    const PxTransform pose(ToKit(transform->TransformPoint(localCenter)), ToKit(transform->GetRotation()));
    if (IsFinite(pose))
        shape->getActor()->setGlobalPose(pose, true);
}

// ---- life cycle ---------------------------------------------------------------------

void Collider::AdoptKitShape(PxShape* shape)
{
    m_Shape = shape;
    m_SceneGeneration = GetPhysicsSceneGeneration();
}

// Lets go of the shape and can be called repeatedly. On a body only the shape is detached, since
// the actor belongs to the Rigidbody; a static actor exists for this shape alone and is released
// with it.
void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    // Wheels standing on the shape lose it first.
    if (VehiclesInterface* vehicles = GetVehiclesInterface(); vehicles != nullptr && GetShape() != nullptr)
        vehicles->OnShapeRemoved(*this);
    PxShape* shape = m_Shape;
    // Cleared before the generation test, so a stale pointer is forgotten without ever being
    // dereferenced.
    m_Shape = nullptr;
    // A shape of an earlier scene went with it.
    if (m_SceneGeneration != GetPhysicsSceneGeneration())
        return;
    PxRigidActor* actor = shape->getActor();
    if (actor == nullptr)
        return;
    if (actor->userData != nullptr)
    {
        actor->detachShape(*shape, true);
        return;
    }
    if (PxScene* scene = actor->getScene())
        scene->removeActor(*actor);
    actor->release();
}

// Finds a local box for fitting a collider, from the renderer first and then from the shared mesh.
// One non-zero extent is enough, so a flat quad with extents (0.5, 0.5, 0) counts. After a false
// return the contents of bounds mean nothing, as an empty renderer box may have been written
// there.
bool Collider::GetFittingBounds(AABB& bounds) const
{
    const auto hasExtents = [](const AABB& box)
    { return box.m_Extent.x != 0.0f || box.m_Extent.y != 0.0f || box.m_Extent.z != 0.0f; };
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return false;
    if (Renderer* renderer = gameObject->FindComponent<Renderer>())
    {
        bounds = renderer->GetLocalAABB();
        if (hasExtents(bounds))
            return true;
    }
    const MeshFilter* filter = gameObject->FindComponent<MeshFilter>();
    const Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
    if (mesh == nullptr || !hasExtents(mesh->GetBounds()))
        return false;
    bounds = mesh->GetBounds();
    return true;
}

// Rebuilds only what exists. A disabled or inactive collider has no live shape and must not gain
// one here.
void Collider::Recreate()
{
    if (GetShape() == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::CreateIfNeeded()
{
    GameObject* gameObject = GetGameObject();
    if (GetShape() == nullptr && gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled())
        Create(nullptr);
}

// Unlike CreateIfNeeded this calls Create even when a shape exists, which is what a forced
// recreate asks for. The skip body is passed on so that the collider does not attach to it again.
void Collider::CreateIfActive(const Rigidbody* skip)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled())
        Create(skip);
}

void Collider::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !GetEnabled())
    {
        Cleanup();
        return;
    }
    // A shape that is already live is kept, and the serialized material and trigger state are
    // pushed into it, since loading changes only the fields.
    if (GetShape() != nullptr)
    {
        if (SupportsMaterial())
            SetMaterial(GetSharedMaterial());
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfNeeded();
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassDistribution();
}

void Collider::Deactivate(DeactivateMode mode)
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->RemoveTriggerPairsOfCollider(this);
    Cleanup();
    Super::Deactivate(mode);
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    // Trigger pairs that refer to this collider are removed while its shape still exists; Cleanup
    // comes after.
    if (!enabled)
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->RemoveTriggerPairsOfCollider(this);
    Cleanup();
    // Does nothing after a disable, because it checks the enabled state, so m_Enabled has to be
    // set before this point.
    CreateIfNeeded();
}

// Takes this collider out of the ignore lists of the colliders it ignores, so none of them keeps a
// pointer to it. They are found through its own list, which works only if an ignored pair is
// recorded on both sides.
void Collider::BeforeDestroy()
{
    for (Collider* other : m_IgnoredColliders)
    {
        // Erasing from its own list here would invalidate the loop's iterators.
        if (other == this)
            continue;
        other->RefilterShape();
        auto it = std::lower_bound(other->m_IgnoredColliders.begin(), other->m_IgnoredColliders.end(), this);
        if (it != other->m_IgnoredColliders.end() && *it == this)
            other->m_IgnoredColliders.erase(it);
    }
    m_IgnoredColliders.clear();
    // A shape never outlives its collider (its user data would dangle).
    Cleanup();
    Super::BeforeDestroy();
}

// ---- shape settings -------------------------------------------------------------------

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    PxShape* shape = GetShape();
    if (shape == nullptr)
        return;
    PxRigidActor* actor = shape->getActor();
    shape->setFlags(ShapeFlagsFor(shape->getFlags(), shape->getGeometryType(), *actor));
    // Trigger shapes carry no mass.
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassDistribution();
}

// Reads the body the shape is attached to now, unlike FindNewAttachedRigidbody, which works out
// where it should be. TransformChanged compares the two. Null means no shape, no actor or a static
// actor.
Rigidbody* Collider::GetAttachedRigidbody() const
{
    PxShape* shape = GetShape();
    PxRigidActor* actor = shape != nullptr ? shape->getActor() : nullptr;
    return actor != nullptr ? static_cast<Rigidbody*>(actor->userData) : nullptr;
}

// The stay handler is tested first because its value includes the other one: 540 is 532 with the
// bit of value 8 added. An object handling both enter and stay thus gets 540.
uint32_t Collider::ContactPairFlagsForMessages(uint32_t handledMessages)
{
    if ((handledMessages & kOnCollisionStay.GetMaskBit()) != 0)
        return 540;
    if ((handledMessages & (kOnCollisionEnter.GetMaskBit() | kOnCollisionExit.GetMaskBit())) != 0)
        return 532;
    return 0;
}

void Collider::HandledMessagesChanged(uint32_t handledMessages)
{
    Super::HandledMessagesChanged(handledMessages);
    PxShape* shape = GetShape();
    // A body sets the flags of its own shapes.
    if (shape == nullptr || GetAttachedRigidbody() != nullptr)
        return;
    const uint32_t pairFlags = ContactPairFlagsForMessages(handledMessages);
    if ((handledMessages & kOnTriggerStay.GetMaskBit()) != 0)
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->PromoteTriggerPairsOfCollider(this);
    PxFilterData data = shape->getSimulationFilterData();
    // Replaces the pair flags above bit 8 and keeps the layer byte. Layer 5 with only an enter
    // handler gives 532 * 256 + 5 = 136197.
    data.word0 = (pairFlags << 8) | (data.word0 & 0xFF);
    shape->setSimulationFilterData(data);
}

void Collider::OnLayersChanged()
{
    PxShape* shape = GetShape();
    const GameObject* gameObject = GetGameObject();
    if (shape == nullptr || gameObject == nullptr)
        return;
    const PxFilterData oldSimulation = shape->getSimulationFilterData();
    const PxFilterData oldQuery = shape->getQueryFilterData();
    // Swaps only the layer byte, so the pair flags stay: 138245 on layer 5 becomes 138249 on layer
    // 9.
    const uint32_t word0 = (oldSimulation.word0 & ~0xFFu) | (gameObject->GetLayer() & 0xFF);
    // The new filter data starts with zeros in its second and fourth words, so the collider has to
    // be written in again before it is set. Each word2 comes from its own old data, which keeps
    // the detection and disabled bits of the simulation side.
    PxFilterData simulation{word0, 0, oldSimulation.word2, 0};
    WriteColliderToFilterData(simulation, this);
    PxFilterData query{word0, 0, oldQuery.word2, 0};
    WriteColliderToFilterData(query, this);
    shape->setSimulationFilterData(simulation);
    shape->setQueryFilterData(query);
}

// A new parent matters only if it leads to a different body. Moving within the same body's
// hierarchy keeps the shape and avoids a rebuild.
void Collider::TransformChanged(uint32_t changeMask)
{
    if (GetShape() != nullptr && (changeMask & kTransformParentChanged) != 0 &&
        GetAttachedRigidbody() != FindNewAttachedRigidbody(nullptr))
        Recreate();
}

// Transform handling for colliders whose pose or size follows the transform. The order counts:
// first the attachment, then the scale, then the pose, which goes to the static actor or into the
// body's space.
void Collider::TransformChangedWithCenter(uint32_t changeMask)
{
    if (GetShape() == nullptr)
        return;
    Collider::TransformChanged(changeMask);
    // Fetched only after TransformChanged, which may have destroyed the old shape and made
    // another, or none.
    PxShape* shape = GetShape();
    if (shape == nullptr)
        return;
    if ((changeMask & kTransformScaleChanged) != 0)
        ScaleChanged();
    Rigidbody* body = GetAttachedRigidbody();
    if (body == nullptr)
    {
        UpdateStaticPose();
        return;
    }
    PxTransform local;
    if (body->GetTransform() != nullptr && ComputeShapeLocalMatrix(*body->GetTransform(), local))
        SetShapeLocalPose(*shape, *shape->getActor(), local);
    // A collider on a child object shifts the body's centre of mass when it moves. One on the
    // body's own object moves along with it, so only its own change or a new scale calls for new
    // mass values.
    if (body->GetGameObject() != GetGameObject() || (changeMask & (kColliderOwnChange | kTransformScaleChanged)) != 0)
        body->UpdateMassDistribution();
}

// Stores a new centre and reports it as a transform change. The top bit of the mask makes
// TransformChangedWithCenter update the mass even if the collider sits on the body's own object.
void Collider::ApplyCenter(Vector3f& field, const Vector3f& value)
{
    if (!(field == value))
        field = value;
    if (GetShape() != nullptr)
        TransformChanged(kCenterChanged);
}

void Collider::UpdateBodyMass()
{
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassDistribution();
}

void Collider::QueueMessage(ColliderMessageRecord& record, const char* message)
{
    record.message = message;
    record.context = this;
    record.warning = true;
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->QueueColliderMessage(record);
}

PhysicMaterial* Collider::GetSharedMaterial() const
{
    return m_Material;
}

void Collider::SetMaterial(PhysicMaterial* material)
{
    if (!SupportsMaterial())
        ErrorStringObject(
            FormatString("Setting the Material property is not supported for Colliders of type %s.", GetTypeName()),
            this);
    m_Material = material;
    PxShape* shape = GetShape();
    if (shape == nullptr)
        return;
    PhysicMaterial* resolved = GetSharedMaterial();
    PxMaterial* kit =
        resolved != nullptr && resolved->GetKitMaterial() != nullptr ? resolved->GetKitMaterial() : KitMaterialZero();
    if (kit != nullptr)
        shape->setMaterials(&kit, 1);
}

// Gives the caller a material meant for this collider, so that edits do not reach others sharing
// the original. If the instance returned is the one already in use, nothing is assigned again.
PhysicMaterial* Collider::GetMaterial()
{
    PhysicMaterial* shared = GetSharedMaterial();
    PhysicMaterial* copy = PhysicMaterial::CreateInstanceForCollider(shared, this);
    if (copy != shared)
        SetMaterial(copy);
    return copy;
}

void Collider::SetContactOffset(float offset)
{
    PxShape* shape = GetShape();
    if (shape == nullptr)
        return;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(offset > 0.0f))
    {
        ErrorStringObject("Contact offset must be greater than zero", this);
        return;
    }
    m_ContactOffset = offset;
    shape->setContactOffset(offset);
}

// The data is not changed; writing it back is meant to have PhysX filter the shape's existing
// pairs again.
void Collider::RefilterShape()
{
    if (PxShape* shape = GetShape())
        shape->setSimulationFilterData(shape->getSimulationFilterData());
}

// The binary search requires m_IgnoredColliders to stay sorted by pointer, which
// SetIgnoreCollisionWith ensures by inserting at the lower bound.
bool Collider::IsIgnoringCollisionWith(const Collider* other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other);
}

// Changes this collider's list only; the other side needs its own call. Repeating a call neither
// adds a duplicate nor removes anything twice.
void Collider::SetIgnoreCollisionWith(Collider* other, bool ignore)
{
    if (other == this)
        return;
    RefilterShape();
    auto it = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), other);
    const bool present = it != m_IgnoredColliders.end() && *it == other;
    if (ignore && !present)
        m_IgnoredColliders.insert(it, other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(it);
}

// ---- bounds and queries -----------------------------------------------------------------

AABB Collider::GetShapeWorldBounds(const PxShape& shape)
{
    const PxRigidActor* actor = shape.getActor();
    if (actor == nullptr)
        return AABB();
    // An inflation of 1 gives the exact box instead of PhysX's slightly enlarged default.
    const PxBounds3 bounds = PxShapeExt::getWorldBounds(shape, *actor, 1.0f);
    const Vector3f minimum = FromKit(bounds.minimum), maximum = FromKit(bounds.maximum);
    // AABB takes centre and half size: corners (0, 0, 0) and (2, 4, 6) give (1, 2, 3) for both.
    return AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

// Without a shape the result is a box of zero size at the transform's position, or at a default
// vector if there is no transform.
AABB Collider::GetBounds() const
{
    if (PxShape* shape = GetShape())
        return GetShapeWorldBounds(*shape);
    const Transform* transform = GetTransform();
    return AABB(transform != nullptr ? transform->GetPosition() : Vector3f(), Vector3f());
}

Vector3f Collider::ClosestPointOnBounds(const Vector3f& point, float* squaredDistance) const
{
    Vector3f closest;
    if (PxShape* shape = GetShape())
    {
        const AABB bounds = GetShapeWorldBounds(*shape);
        const Vector3f minimum = bounds.GetMin(), maximum = bounds.GetMax();
        // Clamping each axis leaves a point inside the box where it is. For a box from 0 to 2 on
        // each axis, (5, 1, -1) becomes (2, 1, 0), with a squared distance of 9 + 0 + 1 = 10.
        closest = Vector3f(std::clamp(point.x, minimum.x, maximum.x), std::clamp(point.y, minimum.y, maximum.y),
                           std::clamp(point.z, minimum.z, maximum.z));
    }
    else if (const Transform* transform = GetTransform())
    {
        closest = transform->GetPosition();
    }
    if (squaredDistance != nullptr)
        *squaredDistance = SqrMagnitude(point - closest);
    return closest;
}

Vector3f Collider::ClosestPoint(const Vector3f& point)
{
    PhysicsManager* manager = GetPhysicsManager();
    const Transform* transform = GetTransform();
    if (manager == nullptr || transform == nullptr)
        return point;
    return manager->GetPhysicsQuery().ClosestPoint(point, *this, transform->GetPosition(), transform->GetRotation());
}

// Tests the ray against this one shape without a scene query, so layers and other colliders play
// no part. The hit is filled in only when true is returned.
bool Collider::Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit) const
{
    PxShape* shape = GetShape();
    if (shape == nullptr || shape->getActor() == nullptr)
        return false;
    // PhysX expects a finite length, so an infinite ray becomes the longest finite one.
    if (maxDistance == std::numeric_limits<float>::infinity())
        maxDistance = FLT_MAX;
    const PxGeometryHolder geometry = shape->getGeometry();
    const PxTransform pose = PxShapeExt::getGlobalPose(*shape, *shape->getActor());
    PxRaycastHit kitHit;
    const PxHitFlags flags = PxHitFlag::ePOSITION | PxHitFlag::eIMPACT | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
    // A ray that starts inside a solid shape is reported at distance 0; the second test turns
    // that, and NaN, into a miss.
    if (PxGeometryQuery::raycast(ToKit(origin), ToKit(direction), geometry.any(), pose, maxDistance, flags, 1,
                                 &kitHit) == 0 ||
        !(kitHit.distance > 0.0f))
        return false;
    hit.point = FromKit(kitHit.position);
    hit.normal = FromKit(kitHit.normal);
    hit.distance = kitHit.distance;
    hit.colliderInstanceID = GetInstanceID();
    return true;
}
