/*
 * Moves an upright capsule through the physics scene for a game object and keeps the two in step.
 * Create builds the kit controller from the component's sizes and the transform's scale, and the
 * setters either update it or build it anew. Move sweeps it, sends the touches to scripts and
 * writes the resulting position back to the transform; SimpleMove and OnAnimatorMove add gravity
 * and go through Move. One hit report and one controller filter are shared by all characters,
 * while each has a query filter of its own. The kit controller may be used only through
 * GetController's check, since a scene can go away under it.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsConversions.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

namespace
{
// Stands in for zero or negative sizes, so a flattened character still yields a positive radius
// and height.
constexpr float kMinimumCapsuleSize = 0.00001f;
// A bit in word2 of the shape's simulation filter data; when it is set, detecting collisions is
// off.
constexpr uint32_t kDisableCollisionsBit = 0x10u;

// Create stores the component in the controller's user data, which is what makes this cast valid.
CharacterController* ControllerComponentOf(const PxController& controller)
{
    return static_cast<CharacterController*>(controller.getUserData());
}

// A touch recorded during a move: the collider, point, normal, direction, length.
struct PendingHit
{
    // Null when the kit named no shape or no other controller for the touch.
    Collider* collider;
    Vector3f point;
    Vector3f normal;
    Vector3f direction;
    float length;
};

// Records the touches of the current move for the moving character's scripts.
class ControllerHitReport final : public PxUserControllerHitReport
{
public:
    void onShapeHit(const PxControllerShapeHit& hit) override
    {
        Record(hit, hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr);
    }
    void onControllerHit(const PxControllersHit& hit) override
    {
        // A character is itself a Collider, so the one that was hit is recorded like any other
        // collider.
        Record(hit, hit.other != nullptr ? ControllerComponentOf(*hit.other) : nullptr);
    }
    void onObstacleHit(const PxControllerObstacleHit&) override {}

    // Shared by all characters. Move empties it by swapping right after its sweep, so one
    // character's touches do not reach another's scripts.
    std::vector<PendingHit> PendingControllerHits;

private:
    // Only records: the kit is still in the middle of its move, so scripts are called later, from
    // Move. Touches are dropped at once when nothing on the object handles the message, which
    // saves building the records.
    void Record(const PxControllerHit& hit, Collider* collider)
    {
        CharacterController* mover = hit.controller != nullptr ? ControllerComponentOf(*hit.controller) : nullptr;
        GameObject* gameObject = mover != nullptr ? mover->GetGameObject() : nullptr;
        if (gameObject == nullptr || !gameObject->AnyComponentHandles(kOnControllerColliderHit))
            return;
        const Vector3f point(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
        PendingControllerHits.push_back({collider, point, FromKit(hit.worldNormal), FromKit(hit.dir), hit.length});
    }
};
ControllerHitReport s_HitReport;

// The low byte of word0 holds the layer. Without a manager only the check between the two
// colliders counts.
bool LayersOrCollidersIgnored(const PxFilterData& a, const PxFilterData& b)
{
    const PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr && manager->GetIgnoreLayerCollision(int(a.word0 & 0xFF), int(b.word0 & 0xFF)))
        return true;
    return CollidersIgnoreEachOther(a, b);
}

// Whether two characters meet in a move.
class ControllerFilterCallback final : public PxControllerFilterCallback
{
public:
    // True lets the two block each other. That is also the answer when a component, the manager or
    // a shape is missing, so lack of information never lets characters pass through each other.
    bool filter(const PxController& a, const PxController& b) override
    {
        CharacterController* ca = ControllerComponentOf(a);
        CharacterController* cb = ControllerComponentOf(b);
        const PhysicsManager* manager = GetPhysicsManager();
        if (ca == nullptr || cb == nullptr || manager == nullptr)
            return true;
        const GameObject* ga = ca->GetGameObject();
        const GameObject* gb = cb->GetGameObject();
        const int la = ga != nullptr ? int(ga->GetLayer()) : 0;
        const int lb = gb != nullptr ? int(gb->GetLayer()) : 0;
        // Each row is a bit mask by layer: for lb = 8 the test looks at bit 0x100 of la's row.
        if ((manager->GetLayerCollisionRow(la) & (1u << (lb & 31))) == 0)
            return false;
        PxShape* sa = ca->GetShape();
        PxShape* sb = cb->GetShape();
        if (sa == nullptr || sb == nullptr)
            return true;
        return !LayersOrCollidersIgnored(sa->getQueryFilterData(), sb->getQueryFilterData());
    }
};
ControllerFilterCallback s_ControllerFilter;

// The table was told to expect a RootMotionData payload; a null one is ignored.
void HandleAnimatorMove(Object* receiver, int, MessagePayload& data)
{
    if (RootMotionData* motion = data.GetPointer<RootMotionData>())
        static_cast<CharacterController*>(receiver)->OnAnimatorMove(*motion);
}
} // namespace

// Decides which shapes a move's sweeps see.
struct CharacterController::QueryFilter final : PxQueryFilterCallback
{
    explicit QueryFilter(CharacterController& owner) : owner(owner) {}
    // The checks run from cheap to costly, with the walk up the hierarchy last. eNONE lets the
    // sweep pass and eBLOCK stops it.
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor*,
                                   PxHitFlags&) override
    {
        // The sweep starts inside the character's own shape and would otherwise be blocked by it
        // at once.
        if (shape != nullptr && shape == m_ControllerShape)
            return PxQueryHitType::eNONE;
        if (shape == nullptr)
            return PxQueryHitType::eBLOCK;
        if (LayersOrCollidersIgnored(filterData, shape->getQueryFilterData()))
            return PxQueryHitType::eNONE;
        // Colliders parented under the character never stop it.
        const Collider* collider = static_cast<const Collider*>(shape->userData);
        const Transform* own = owner.GetTransform();
        // The walk starts at the collider's own transform, so further colliders on the character's
        // own object are passed over too. A shape without a collider, or a character without a
        // transform, skips the walk and blocks.
        for (const Transform* t = collider != nullptr ? collider->GetTransform() : nullptr; t != nullptr && own;
             t = t->GetParent())
            if (t == own)
                return PxQueryHitType::eNONE;
        return PxQueryHitType::eBLOCK;
    }
    // Required by the interface; Move does not ask for post-filtering.
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eBLOCK; }

    CharacterController& owner;
    // Compared by address only, so Create and Cleanup have to change it whenever the shape
    // changes.
    PxShape* m_ControllerShape = nullptr;
};

// The filter keeps a reference to this component and is deleted with it.
CharacterController::CharacterController(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_QueryFilter(new QueryFilter(*this))
{
}

CharacterController::~CharacterController()
{
    delete m_QueryFilter;
}

void CharacterController::InitializeClass()
{
    GetMessageDispatchTable().SetMessageHandler(TypeOf<CharacterController>(), kOnAnimatorMoveBuiltin,
                                                &HandleAnimatorMove, TypeOf<RootMotionData>());
}

void CharacterController::Reset()
{
    Super::Reset();
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_SkinWidth = 0.08f;
    m_MinMoveDistance = 0.001f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

template <class TransferFunction> void CharacterController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit");
    transfer.Transfer(m_StepOffset, "m_StepOffset");
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
    // Older data allowed steeper limits than walking handles.
    if (IsTypeTreeReadTransfer<TransferFunction>() && !transfer.IsCurrentVersion())
        m_SlopeLimit = std::min(m_SlopeLimit, 45.0f);
}

void CharacterController::PostReset()
{
    Super::PostReset();
    // Both sizes first, then the controller once: a fit never makes one of
    // half the new size.
    AABB bounds;
    if (GetFittingBounds(bounds))
    {
        // Sizes come from the far corner, centre plus extent, because the capsule is centred on
        // the object's origin after a reset. A centre of (0, 1, 0) with extents (0.5, 1, 0.5)
        // gives radius 0.5 and height 2 x (1 + 1) = 4.
        const Vector3f& c = bounds.m_Center;
        const Vector3f& e = bounds.m_Extent;
        m_Radius = std::max(c.x + e.x, c.z + e.z);
        m_Height = 2.0f * (c.y + e.y);
    }
    else
    {
        m_Radius = 0.5f;
        m_Height = 2.0f;
    }
    ApplySizeToController();
}

void CharacterController::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    GameObject* gameObject = GetGameObject();
    // An inactive object gets no controller here.
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
        Create(nullptr);
    Super::OnCreatedOrLoaded(awakeMode);
}

void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
        ErrorStringObject("A Character Controller cannot be a trigger.", this);
    // Stores false whatever was asked for.
    Collider::SetIsTrigger(false);
}

// The pointer counts only while the scene it was made in is the current one. Once the generation
// differs, the controller went with its scene, and even releasing it would touch freed memory.
PxController* CharacterController::GetController() const
{
    return m_Controller != nullptr && m_ControllerGeneration == GetPhysicsSceneGeneration() ? m_Controller : nullptr;
}

// The kit measures height between the centres of the two caps, while m_Height spans the whole
// capsule. Height 2 and radius 0.5 under scale (2, 3, 1) give a scaled height of 6, a radius of
// 0.5 x 2 = 1 and a kit height of 6 - 2 = 4.
CharacterController::ScaledCapsule CharacterController::ComputeScaledCapsule() const
{
    const Transform* transform = GetTransform();
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    ScaledCapsule c;
    c.scaledHeight = std::max(std::fabs(m_Height * s.y), kMinimumCapsuleSize);
    c.scaledRadius = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    c.radius = std::max(c.scaledRadius, kMinimumCapsuleSize);
    // When the caps alone are as tall as the capsule, the rest would be zero or negative: height 1
    // with radius 1 gives -1, and the minimum is used, which leaves nearly a sphere.
    c.height = std::max(c.scaledHeight - 2.0f * c.scaledRadius, kMinimumCapsuleSize);
    return c;
}

Vector3f CharacterController::WorldCenter() const
{
    const Transform* transform = GetTransform();
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

AABB CharacterController::GetBounds() const
{
    if (GetShape() == nullptr)
        return Super::GetBounds();
    const ScaledCapsule c = ComputeScaledCapsule();
    // Half the kit height plus one cap: for height 4 and radius 1 the box reaches 3 up and down.
    // The transform's rotation plays no part, as the capsule stays upright.
    return AABB(WorldCenter(), Vector3f(c.radius, c.height * 0.5f + c.radius, c.radius));
}

// Also serves to rebuild: an existing controller is released first. On failure the component is
// left without controller and shape, and the other methods then do nothing to the kit.
void CharacterController::Create(const Rigidbody*)
{
    const ScaledCapsule c = ComputeScaledCapsule();
    PxCapsuleControllerDesc desc;
    // The kit takes the cosine of the steepest angle: 60 degrees becomes 0.5. Beyond 90 the cosine
    // turns negative and is held at 0.
    desc.slopeLimit = std::max(std::cos(m_SlopeLimit * float(M_PI) / 180.0f), 0.0f);
    desc.contactOffset = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.radius = c.radius;
    desc.height = c.height;
    const Vector3f center = WorldCenter();
    desc.position = PxExtendedVec3(center.x, center.y, center.z);
    PxMaterial* material = nullptr;
    // Asks for one material from index 0 on, the first the physics object has.
    if (PxPhysics* physics = GetPhysicsObject())
        physics->getMaterials(&material, 1, 0);
    desc.material = material;
    desc.reportCallback = &s_HitReport;
    desc.userData = this;
    desc.climbingMode = PxCapsuleClimbingMode::eCONSTRAINED;
    desc.registerDeletionListener = true;

    if (GetController() != nullptr)
        m_Controller->release();
    // Cleared before the early returns below, so no way out leaves a pointer to the released
    // controller or its shape.
    m_Controller = nullptr;
    AdoptKitShape(nullptr);
    m_QueryFilter->m_ControllerShape = nullptr;

    // Without a scene (the module is not running) there is nothing to make.
    PxControllerManager* manager = GetPhysicsControllerManager();
    if (manager == nullptr)
        return;
    // The step may not exceed the whole scaled capsule, 2 x radius + kit height. For radius 0.3
    // and kit height 1.4 the limit is 2.
    if (desc.isValid() && c.radius > 0.0f && c.height > 0.0f && m_StepOffset <= 2.0f * c.radius + c.height)
    {
        PhysicsReportContext context(this);
        m_Controller = static_cast<PxCapsuleController*>(manager->createController(desc));
    }
    if (m_Controller == nullptr)
    {
        // CheckValues logs what is wrong with the settings. Only when it finds nothing is the
        // general error reported.
        if (CheckValues())
            ErrorStringObject("Uncaught error", this);
        return;
    }
    // Has to come before WriteDetectCollisions, which goes through GetController and would see no
    // controller under an old generation.
    m_ControllerGeneration = GetPhysicsSceneGeneration();
    PxShape* shape = nullptr;
    m_Controller->getActor()->getShapes(&shape, 1);
    AdoptKitShape(shape);
    if (shape == nullptr)
        return;
    // The hit report and the query filter get from a shape to its collider through this pointer.
    shape->userData = this;
    OnLayersChanged();
    // The setting lives in the component, so it has to be written to each new shape.
    WriteDetectCollisions();
    m_QueryFilter->m_ControllerShape = shape;
}

// Goes through all the checks without stopping at the first, so one attempt reports every setting
// that needs changing.
bool CharacterController::CheckValues() const
{
    bool ok = true;
    if (m_SlopeLimit > 90.0f)
    {
        ErrorStringObject("Slope Limit must be smaller than 90 degrees.", this);
        ok = false;
    }
    if (m_SlopeLimit < 0.0f)
    {
        WarningStringObject("Slope Limit should be positive or zero, clamping to zero.", this);
        ok = false;
    }
    if (m_SkinWidth <= 0.0f)
    {
        ErrorStringObject("Skin Width must be positive.", this);
        ok = false;
    }
    if (m_StepOffset <= 0.0f)
    {
        ErrorStringObject("Step Offset must be positive.", this);
        ok = false;
    }
    const ScaledCapsule c = ComputeScaledCapsule();
    if (m_StepOffset > 2.0f * c.radius + c.height)
    {
        ErrorStringObject(
            FormatString("Step Offset must be less or equal to %g + %g * 2", c.scaledHeight, c.scaledRadius).CStr(),
            this);
        ok = false;
    }
    return ok;
}

void CharacterController::Cleanup()
{
    if (GetController() != nullptr)
        m_Controller->release();
    // The pointers are cleared even when the scene is already gone and nothing was released.
    m_Controller = nullptr;
    m_QueryFilter->m_ControllerShape = nullptr;
    AdoptKitShape(nullptr);
}

// Both sizes are always written, because the kit height depends on the radius too: at height 2,
// going from radius 0.5 to 0.3 raises it from 1 to 1.4.
void CharacterController::ApplySizeToController()
{
    if (GetController() == nullptr)
        return;
    const ScaledCapsule c = ComputeScaledCapsule();
    m_Controller->setRadius(c.radius);
    m_Controller->setHeight(c.height);
}

void CharacterController::ScaleChanged()
{
    ApplySizeToController();
}

void CharacterController::TransformChanged(uint32_t changeMask)
{
    PxController* controller = GetController();
    if (controller == nullptr)
        return;
    if (changeMask & kTransformScaleChanged)
        ScaleChanged();
    // A position set from outside is a teleport: the controller jumps there without a sweep, and
    // the fall starts again from zero. Move keeps its own write to the transform from arriving
    // here.
    if (changeMask & kTransformPositionChanged)
    {
        const Vector3f center = WorldCenter();
        controller->setPosition(PxExtendedVec3(center.x, center.y, center.z));
        m_FallSpeed = 0.0f;
    }
}

void CharacterController::WriteDetectCollisions()
{
    PxShape* shape = GetShape();
    if (GetController() == nullptr || shape == nullptr)
        return;
    PxFilterData data = shape->getSimulationFilterData();
    // The bit means off, so detecting clears it. The rest of word2 is kept.
    data.word2 = m_DetectCollisions ? (data.word2 & ~kDisableCollisionsBit) : (data.word2 | kDisableCollisionsBit);
    shape->setSimulationFilterData(data);
}

// A controller that its size kept from being made (one of height 0) is made
// now: a size that fits brings it back.
void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    ApplySizeToController();
    CreateIfNeeded();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    ApplySizeToController();
    CreateIfNeeded();
}

// Moves the capsule and leaves the transform where it is.
void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (PxController* controller = GetController())
    {
        const Vector3f world = WorldCenter();
        controller->setPosition(PxExtendedVec3(world.x, world.y, world.z));
    }
}

void CharacterController::SetSlopeLimit(float degrees)
{
    m_SlopeLimit = degrees;
    // The limit reaches the kit through Create's descriptor, so a live controller is built anew.
    // Without one the value waits for the next Create.
    if (GetController() != nullptr)
        Create(nullptr);
}

void CharacterController::SetStepOffset(float offset)
{
    if (offset < 0.0f)
    {
        ErrorStringObject("Step offset can't be negative", this);
        offset = 0.0f;
    }
    // The bound is the unscaled height: with m_Height 2 an offset of 2.5 is stored as 2.
    if (offset > m_Height)
    {
        ErrorStringObject("Step offset can't be greater than the height of the character controller", this);
        offset = m_Height;
    }
    m_StepOffset = offset;
    if (PxController* controller = GetController())
        controller->setStepOffset(offset);
}

void CharacterController::SetSkinWidth(float width)
{
    if (width < 0.0f)
    {
        ErrorStringObject("Skin width can't be negative", this);
        width = 0.0f;
    }
    m_SkinWidth = width;
    if (PxController* controller = GetController())
        controller->setContactOffset(width);
}

void CharacterController::SetDetectCollisions(bool detect)
{
    m_DetectCollisions = detect;
    WriteDetectCollisions();
}

void CharacterController::SetEnableOverlapRecovery(bool enabled)
{
    m_EnableOverlapRecovery = enabled;
    // The manager is shared, so this switches recovery for all of its characters, and the last
    // call wins.
    if (PxControllerManager* manager = GetPhysicsControllerManager())
        manager->setOverlapRecoveryModule(enabled);
}

// Returns the kit's collision flags, or 0 with nothing changed when there is no controller. Script
// handlers run inside this call, after the sweep but before the velocity, the flags and the
// transform are updated, so they still see the values from before the move.
uint32_t CharacterController::Move(const Vector3f& motion)
{
    PxController* controller = GetController();
    if (controller == nullptr)
        return 0;
    const PxExtendedVec3 oldPosition = controller->getPosition();
    // Drops the geometry the kit remembers from the last move, so colliders that changed since are
    // seen.
    controller->invalidateCache();
    PxShape* shape = GetShape();
    // A named local because the filters keep a pointer to it, which has to stay valid throughout
    // the move.
    const PxFilterData filterData = shape != nullptr ? shape->getQueryFilterData() : PxFilterData();
    PxControllerFilters filters(&filterData, m_QueryFilter, &s_ControllerFilter);
    // Without ePREFILTER the kit would not call preFilter, and the sweep would see the character's
    // own shape and its children.
    filters.mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;

    TimeManager* time = GetTimeManager();
    const double now = time != nullptr ? time->GetFixedTime() : 0.0;
    // Time since the last move on the fixed clock: 0 for the first move and for a second one
    // within the same fixed step.
    const double elapsed = m_LastMoveTime > 0.0 ? now - m_LastMoveTime : 0.0;
    m_LastMoveTime = now;
    uint32_t flags;
    {
        PhysicsReportContext context(this);
        flags = controller->move(ToKit(motion), m_MinMoveDistance, float(elapsed), filters);
    }

    // Handlers may move characters again: those moves record a list of their own.
    std::vector<PendingHit> hits;
    // The swap also leaves the shared list empty, so a nested move cannot add to the list being
    // walked below.
    hits.swap(s_HitReport.PendingControllerHits);
    if (!hits.empty())
    {
        const int previous = SetObjectActivityFlags(1);
        PhysicsInterface* physics = GetPhysicsInterface();
        for (const PendingHit& hit : hits)
        {
            ControllerColliderHitRecord record;
            record.controller = this;
            record.collider = hit.collider;
            record.point = hit.point;
            record.normal = hit.normal;
            record.moveDirection = hit.direction;
            record.moveLength = hit.length;
            ScriptingObjectPtr object = physics != nullptr ? physics->CreateControllerColliderHit(record) : nullptr;
            SendMessage(kOnControllerColliderHit, MessagePayload::WithPointer(TypeOf<MonoObjectValueType>(), object));
            // A handler may have removed the controller. The local pointer is then no longer
            // valid, so the rest is skipped, but the activity flags are put back on this way out
            // as well.
            if (GetController() == nullptr)
            {
                SetObjectActivityFlags(previous);
                return flags;
            }
        }
        SetObjectActivityFlags(previous);
    }

    m_CollisionFlags = flags;
    // Standing on the ground must not let gravity build up from call to call. An upward speed is
    // kept.
    if ((flags & PxControllerCollisionFlag::eCOLLISION_DOWN) && m_FallSpeed < 0.0f)
        m_FallSpeed = 0.0f;
    const PxExtendedVec3 newPosition = controller->getPosition();
    const Vector3f moved(float(newPosition.x - oldPosition.x), float(newPosition.y - oldPosition.y),
                         float(newPosition.z - oldPosition.z));
    // Taken from the distance really covered, so a character pushing against a wall reads about 0.
    // Moving 0.1 in a frame of 0.02 seconds gives 5 per second.
    m_Velocity = moved * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);

    if (Transform* transform = GetTransform())
    {
        // The character's own move is no teleport.
        const Vector3f offset = WorldCenter() - transform->GetPosition();
        const Vector3f center(float(newPosition.x), float(newPosition.y), float(newPosition.z));
        MessageDispatchTable& table = GetMessageDispatchTable();
        const uint32_t typeIndex = GetType()->runtimeIndex;
        const PhysicsManager* manager = GetPhysicsManager();
        const bool handled = manager == nullptr || manager->GetColliderTransformSubscription();
        // Turns the change message off for this class while the position is written; otherwise
        // TransformChanged would set the controller again and clear m_FallSpeed on each move. It
        // is turned back to what the manager's subscription asks for, or later teleports would go
        // unnoticed.
        table.SetClassHandlesMessage(typeIndex, kOnTransformChanged.GetMessageID(), false);
        transform->SetPosition(center - offset);
        table.SetClassHandlesMessage(typeIndex, kOnTransformChanged.GetMessageID(), handled);
    }
    return flags;
}

bool CharacterController::SimpleMove(const Vector3f& speed)
{
    TimeManager* time = GetTimeManager();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const PhysicsManager* manager = GetPhysicsManager();
    const float g = manager != nullptr ? manager->GetGravity().y : 0.0f;
    // Gravity adds up over calls: -9.81 at 0.02 seconds adds about -0.196 each time. The y of the
    // given speed is not used.
    m_FallSpeed += g * dt;
    // Steering works only on the ground; in the air the character keeps the horizontal speed it
    // last had there. This reads the state before the move, while the return value comes after it.
    if (IsGrounded())
        m_GroundedSpeed = Vector3f(speed.x, m_FallSpeed, speed.z);
    Move(Vector3f(m_GroundedSpeed.x, m_FallSpeed, m_GroundedSpeed.z) * dt);
    return IsGrounded();
}

void CharacterController::OnAnimatorMove(RootMotionData& motion)
{
    if (!GetEnabled())
        return;
    TimeManager* time = GetTimeManager();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const PhysicsManager* manager = GetPhysicsManager();
    m_FallSpeed += (manager != nullptr ? manager->GetGravity().y : 0.0f) * dt;
    // A weight of 1 takes the vertical movement from the fall alone, 0 from the animation alone;
    // 0.25 mixes a quarter of the fall with three quarters of the animation.
    const float w = std::clamp(motion.gravityWeight, 0.0f, 1.0f);
    const Vector3f& delta = motion.deltaPosition;
    // deltaPosition is already a distance for this frame, so only the fall speed is multiplied by
    // dt.
    Move(Vector3f(delta.x, m_FallSpeed * dt * w + (1.0f - w) * delta.y, delta.z));
    if (Transform* transform = GetTransform())
        transform->SetRotation(motion.targetRotation);
    // Tells the sender that the motion was used; a disabled character returns earlier and leaves
    // it untouched.
    motion.didApply = true;
}
