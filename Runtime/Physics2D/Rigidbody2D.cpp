/*
 * Mirrors a rigidbody component onto a Box2D body: the fields hold the settings, and m_Body exists
 * while the component is active in a live world. CreateBody builds the body from the fields and
 * the transform; DestroyBody detaches joints and colliders before removing it. Setters store their
 * value in the field and pass it on if there is a body. Mass, type and rotation freezing meet in
 * ResetMassData and UpdateConstraints, which call each other. MovePosition and MoveRotation borrow
 * the body's velocity and set the real one aside until the Restore methods return it.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"

using namespace Physics2DBox2D;

namespace
{
constexpr int kSerializedVersion = 4;
constexpr float kBound = 1000000.0f;
constexpr float kMinimumMass = 0.0001f;
constexpr int kMaxBodyJoints = 256;

// A NaN comes out of std::clamp unchanged, so the setters test for it first; infinities land on a
// bound.
float Clamp(float value, float low, float high)
{
    return std::clamp(value, low, high);
}

bool Finite(float value)
{
    return std::isfinite(value);
}

bool Finite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// A value that is neither kinematic nor static, even one out of range, gives a dynamic body.
BodyType2D ToBox2D(int type)
{
    return type == Rigidbody2D::kKinematic ? kBody2DKinematic
           : type == Rigidbody2D::kStatic  ? kBody2DStatic
                                           : kBody2DDynamic;
}

// The warning of a setter given a value that is not a number (or an infinity).
void WarnNonFinite(const char* property, const Object* context)
{
    WarningStringObject(FormatString("Rigidbody2D.%s must be a finite number; the value is unchanged.", property),
                        context);
}

float FixedDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFixedDeltaTime() : TimeManager::kStartupDeltaTime;
}

b2World* World()
{
    Physics2DWorld* world = GetPhysics2DWorld();
    return world != nullptr ? world->GetWorld() : nullptr;
}
} // namespace

// A quaternion and its negation are the same rotation, so w is made non-negative first, which
// keeps the result within -pi to pi. A turn of 270 degrees about z has z 0.707 and w -0.707;
// negated, it gives 2 * atan2(-0.707, 0.707), which is -90 degrees.
float ZAngleOfRotation(const Quaternionf& rotation)
{
    Quaternionf q = rotation.w < 0.0f ? -rotation : rotation;
    return 2.0f * std::atan2(q.z, q.w);
}

Rigidbody2D::Rigidbody2D(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

Rigidbody2D::~Rigidbody2D()
{
    if (m_Body != nullptr)
        DestroyBody(2);
}

void Rigidbody2D::BeforeDestroy()
{
    if (m_Body != nullptr)
        DestroyBody(2);
    Super::BeforeDestroy();
}

// Only the settings return to their defaults. A live body, its pending moves and a custom inertia
// or centre of mass are left as they are.
void Rigidbody2D::Reset()
{
    Super::Reset();
    m_BodyType = kDynamic;
    m_Simulated = true;
    m_UseFullKinematicContacts = false;
    m_UseAutoMass = false;
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_Material = PPtr<PhysicsMaterial2D>();
    m_Interpolate = kInterpolateNone;
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
    m_Constraints = 0;
}

void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_BodyType < kDynamic || m_BodyType > kStatic)
        m_BodyType = kDynamic;
    // Values that are not numbers take their reset values.
    m_Mass = Finite(m_Mass) ? Clamp(m_Mass, kMinimumMass, kBound) : 1.0f;
    // Finite values out of range are clamped, not reset: a drag of -3 becomes 0, while an angular
    // drag that is NaN becomes 0.05.
    m_LinearDrag = Finite(m_LinearDrag) ? Clamp(m_LinearDrag, 0.0f, kBound) : 0.0f;
    m_AngularDrag = Finite(m_AngularDrag) ? Clamp(m_AngularDrag, 0.0f, kBound) : 0.05f;
    m_GravityScale = Finite(m_GravityScale) ? Clamp(m_GravityScale, -kBound, kBound) : 1.0f;
    if (m_Interpolate < 0 || m_Interpolate > 2)
        m_Interpolate = kInterpolateNone;
    if (m_SleepingMode < 0 || m_SleepingMode > 2)
        m_SleepingMode = 1;
    if (m_CollisionDetection < 0 || m_CollisionDetection > 1)
        m_CollisionDetection = 0;
}

template <class TransferFunction> void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    // A remapping pass is concerned with object references alone, and the material is the only one
    // declared here.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Material, "m_Material");
        return;
    }
    else
    {
        transfer.Transfer(m_BodyType, "m_BodyType", 0x800000);
        transfer.Transfer(m_Simulated, "m_Simulated");
        transfer.Transfer(m_UseFullKinematicContacts, "m_UseFullKinematicContacts");
        transfer.Transfer(m_UseAutoMass, "m_UseAutoMass");
        // The three flags before this are single bytes, so the alignment is restored before the
        // floats.
        transfer.Align();
        transfer.Transfer(m_Mass, "m_Mass");
        transfer.Transfer(m_LinearDrag, "m_LinearDrag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        transfer.Transfer(m_GravityScale, "m_GravityScale");
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_Interpolate, "m_Interpolate");
        transfer.Transfer(m_SleepingMode, "m_SleepingMode");
        transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
        transfer.Transfer(m_Constraints, "m_Constraints", 0x400000);
        // Comes after the current fields, because the old flags must overwrite the body type and
        // constraints just read.
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
            TransferOldData(transfer);
    }
}

// Version 1 kept the fixed angle as a flag, versions up to 3 the kinematic flag.
template <class TransferFunction> void Rigidbody2D::TransferOldData(TransferFunction& transfer)
{
    if (transfer.IsVersionAtMost(1))
    {
        bool fixedAngle = false;
        transfer.Transfer(fixedAngle, "m_FixedAngle");
        // Only the rotation bit changes; the position bits keep their values.
        m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
    }
    // Version 1 data takes this step as well as the one above. The flag can only say kinematic or
    // dynamic, so data this old does not load as static.
    if (transfer.IsVersionAtMost(3))
    {
        bool isKinematic = false;
        transfer.Transfer(isKinematic, "m_IsKinematic");
        m_BodyType = isKinematic ? kKinematic : kDynamic;
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody2D)

void Rigidbody2D::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && m_Body == nullptr)
        CreateBody();
    // Awake mode 0 passes both this test and the next, so settings and material are pushed even to
    // a body made just above. Mode 4 fails this one and passes the next, so it applies the
    // material alone.
    if ((awakeMode & (1 | 2 | 4)) == 0 && m_Body != nullptr)
        ApplySettingsToBody(awakeMode);
    if ((awakeMode == 0 || (awakeMode & (4 | 16)) != 0) && m_Body != nullptr)
        ApplyMaterialToColliders(m_Body);
}

// Stops at the first collider that passes the test. Without a body the answer is false, so the
// touching queries below need no check of their own.
template <class Test> static bool AnyAttachedCollider(b2Body* body, Test&& test)
{
    if (body == nullptr)
        return false;
    for (Collider2D* collider : GetCollidersOnBody(body))
        if (test(*collider))
            return true;
    return false;
}

bool Rigidbody2D::IsTouching(const Collider2D* collider) const
{
    return collider != nullptr &&
           AnyAttachedCollider(m_Body, [collider](const Collider2D& own) { return own.IsTouching(collider); });
}

bool Rigidbody2D::IsTouching(const Collider2D* collider, const QueryFilter2D& filter) const
{
    return collider != nullptr && AnyAttachedCollider(m_Body, [collider, &filter](const Collider2D& own)
                                                      { return own.IsTouching(collider, filter); });
}

bool Rigidbody2D::IsTouching(const QueryFilter2D& filter) const
{
    return AnyAttachedCollider(m_Body, [&filter](const Collider2D& own) { return own.IsTouching(filter); });
}

bool Rigidbody2D::IsTouchingLayers(int32_t layerMask) const
{
    return AnyAttachedCollider(m_Body, [layerMask](const Collider2D& own) { return own.IsTouchingLayers(layerMask); });
}

bool Rigidbody2D::OverlapPoint(const Vector2f& point) const
{
    if (m_Body == nullptr)
        return false;
    for (Collider2D* collider : GetCollidersOnBody(m_Body))
        if (collider->OverlapPoint(point))
            return true;
    return false;
}

namespace
{
// Every attached collider's cast, merged one hit per collider (the nearer
// kept) and ordered by fraction.
size_t CastColliders(b2Body* body, const Vector2f& direction, float distance, const QueryFilter2D* filter,
                     QueryHit2D* results, size_t capacity)
{
    if (body == nullptr || results == nullptr || capacity == 0)
        return 0;
    QueryHits2D all, hits;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    for (Collider2D* collider : GetCollidersOnBody(body))
    {
        // Without a filter from the caller, each collider uses the collision mask of its own
        // layer, so two colliders on the same body may hit different layers. If there are no
        // settings, the mask lets all layers through.
        QueryFilter2D layerFilter;
        if (filter == nullptr)
        {
            layerFilter.useLayerMask = true;
            const GameObject* gameObject = collider->GetGameObject();
            const int layer = gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
            layerFilter.layerMask =
                static_cast<int32_t>(settings != nullptr ? settings->GetLayerCollisionMask(layer) : 0xFFFFFFFFu);
        }
        Physics2DQueries::CastCollider(*collider, direction, distance, filter != nullptr ? *filter : layerFilter, hits);
        for (const QueryHit2D& hit : hits)
        {
            // Two colliders of this body may hit the same target: with fractions 0.6 and then 0.3,
            // the entry is replaced by the 0.3 hit. On a tie the first one found stays.
            auto kept = std::find_if(all.begin(), all.end(),
                                     [&](const QueryHit2D& other) { return other.collider == hit.collider; });
            if (kept == all.end())
                all.push_back(hit);
            else if (hit.fraction < kept->fraction)
                *kept = hit;
        }
    }
    // Sorted before copying, so that the hits are handed over nearest first when the caller's
    // buffer is too small for all. The stable sort leaves equal fractions in the order found.
    std::stable_sort(all.begin(), all.end(),
                     [](const QueryHit2D& a, const QueryHit2D& b) { return a.fraction < b.fraction; });
    return Physics2DQueries::CopyLimited(all, results, capacity);
}
} // namespace

size_t Rigidbody2D::Cast(const Vector2f& direction, float distance, QueryHit2D* results, size_t capacity) const
{
    return CastColliders(m_Body, direction, distance, nullptr, results, capacity);
}

size_t Rigidbody2D::Cast(const Vector2f& direction, float distance, const QueryFilter2D& filter, QueryHit2D* results,
                         size_t capacity) const
{
    return CastColliders(m_Body, direction, distance, &filter, results, capacity);
}

void Rigidbody2D::SetSharedMaterial(PhysicsMaterial2D* material)
{
    // Fixtures hold copies of the friction and bounciness, so storing the reference is not enough:
    // the colliders already on the body have to be given the new values.
    m_Material = PPtr<PhysicsMaterial2D>(material);
    if (m_Body != nullptr)
        ApplyMaterialToColliders(m_Body);
}

void Rigidbody2D::ApplySettingsToBody(AwakeMode awakeMode)
{
    SetBodyActive(m_Body, m_Simulated);
    // Forced, because m_BodyType already holds the new value and SetBodyType would otherwise see
    // no change and skip the Box2D call.
    SetBodyType(m_BodyType, true);
    if (!m_UseAutoMass)
        m_Mass = Clamp(m_Mass, kMinimumMass, kBound);
    ResetMassData();
    m_LinearDrag = Clamp(m_LinearDrag, 0.0f, kBound);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, kBound);
    // A pending move has set the damping to zero. It must stay so until the move ends, when the
    // Restore methods apply the stored drag.
    if (!m_MovePositionPending)
        SetLinearDamping(m_Body, m_LinearDrag);
    if (!m_MoveRotationPending)
        SetAngularDamping(m_Body, m_AngularDrag);
    Physics2DBox2D::SetGravityScale(m_Body, m_GravityScale);
    SetInterpolation(m_Interpolate);
    SetBullet(m_Body, m_CollisionDetection == 1);
    SetSleepingAllowed(m_Body, m_SleepingMode != 0);
    // Done last, because SetBodyType above wakes the body and would undo an earlier sleep. Mode 0
    // forbids sleeping, so the body has to be awake; in the other modes the state is touched only
    // if bit 8 is set, and then mode 2 sleeps and mode 1 wakes.
    if (m_SleepingMode == 0)
        WakeBody(m_Body);
    else if ((awakeMode & 8) != 0)
        m_SleepingMode == 2 ? SleepBody(m_Body) : WakeBody(m_Body);
}

void Rigidbody2D::Deactivate(DeactivateMode mode)
{
    DestroyBody(mode);
    Super::Deactivate(mode);
}

// Does nothing if a body exists already or there is no world, so the component can stay without a
// body and the other methods have to allow for that.
void Rigidbody2D::CreateBody()
{
    b2World* world = World();
    if (m_Body != nullptr || world == nullptr)
        return;
    BodyDefinition def;
    def.type = ToBox2D(m_BodyType);
    def.bullet = m_CollisionDetection == 1;
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    def.userData = this;
    def.gravityScale = m_GravityScale;
    def.active = m_Simulated;
    // A static body may sleep and starts asleep whatever the sleeping mode says.
    def.allowSleep = m_BodyType == kStatic || m_SleepingMode != 0;
    def.awake = m_BodyType != kStatic && m_SleepingMode != 2;
    GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
    {
        if (Transform* transform = GetTransform())
        {
            // The pose is also kept in m_TransformPose, from which SetInterpolation below fills
            // the previous and current poses.
            transform->GetPositionAndRotation(m_TransformPose.position, m_TransformPose.rotation);
            // A pose that is not finite is taken as the origin.
            if (Finite(m_TransformPose.position.x) && Finite(m_TransformPose.position.y))
                def.position = Vector2f(m_TransformPose.position.x, m_TransformPose.position.y);
            float angle = ZAngleOfRotation(m_TransformPose.rotation);
            def.angle = Finite(angle) ? angle : 0.0f;
        }
    }
    m_Body = Physics2DBox2D::CreateBody(world, def);
    if (m_Body == nullptr)
        return;
    // Needs m_Body to be set already. It also creates the freeze joints, by way of
    // UpdateConstraints.
    ResetMassData();
    SetInterpolation(m_Interpolate);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddRigidbody(*this);
    // The colliders of the game object and its children move onto the body.
    RebindCollidersToBody(*this);
}

// Has to run before the body is destroyed: Box2D deletes a body's joints along with it, and the
// two pointers would then dangle. Clearing them makes a repeated call harmless.
void Rigidbody2D::DestroyConstraintJoints()
{
    if (m_FreezeXJoint != nullptr)
        Physics2DBox2D::DestroyJoint(World(), m_FreezeXJoint);
    if (m_FreezeYJoint != nullptr)
        Physics2DBox2D::DestroyJoint(World(), m_FreezeYJoint);
    m_FreezeXJoint = m_FreezeYJoint = nullptr;
}

// The order matters. Box2D deletes the joints and fixtures still attached to a body, so the freeze
// joints, the joint components and the colliders must all let go before the body does. Kinds 1 and
// 2 pass true to the joints, other kinds false.
void Rigidbody2D::DestroyBody(DeactivateMode kind)
{
    if (m_Body == nullptr)
        return;
    DestroyConstraintJoints();
    void* joints[kMaxBodyJoints];
    // The joints are gathered into an array first, because destroying one alters the body's joint
    // list.
    int count = GetBodyJointUserData(m_Body, joints, kMaxBodyJoints);
    for (int i = 0; i < count; ++i)
        static_cast<Joint2D*>(joints[i])->DestroyJoint(kind == 1 || kind == 2);
    // The colliders on the body move to the next body up or the ground.
    ReleaseCollidersOfBody(*this, m_Body);
    Physics2DBox2D::DestroyBody(m_Body);
    // BeforeDestroy and the destructor may both come here for one object; the null pointer makes
    // the second visit do nothing.
    m_Body = nullptr;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveRigidbody(*this);
}

// Rebuilds mass, inertia and centre of mass from the fields in one pass, so a setter only has to
// change its field and call this. Custom values survive later calls because they are handed over
// again each time.
void Rigidbody2D::ResetMassData()
{
    if (m_Body == nullptr)
        return;
    MassRules rules;
    rules.useAutoMass = m_UseAutoMass;
    rules.mass = m_Mass;
    rules.useCustomInertia = m_UseCustomInertia;
    rules.customInertia = m_CustomInertia;
    rules.useCustomCenterOfMass = m_UseCustomCenterOfMass;
    rules.customCenterOfMass = m_CustomCenterOfMass;
    float computed = Physics2DBox2D::ResetMassData(m_Body, rules);
    // The mass is written back only for a dynamic body. Box2D gives the other types no mass, and
    // storing that would turn the field into 0.0001.
    if (m_UseAutoMass && Physics2DBox2D::GetBodyType(m_Body) == kBody2DDynamic)
        m_Mass = Clamp(computed, kMinimumMass, kBound);
    // The freeze joints are anchored at the centre of mass, which may just have moved.
    UpdateConstraints();
}

void Rigidbody2D::UpdateConstraints()
{
    if (m_Body == nullptr)
        return;
    bool fixed = (m_Constraints & kFreezeRotation) != 0;
    // ResetMassData calls this method again, but by then the flag matches, so the recursion ends
    // after one round. That inner call has built the joints, hence the return.
    if (Physics2DBox2D::IsFixedRotation(m_Body) != fixed)
    {
        // Box2D resets the mass when the flag changes: the module's pass again.
        Physics2DBox2D::SetFixedRotation(m_Body, fixed);
        ResetMassData();
        return;
    }
    DestroyConstraintJoints();
    // Tested after the old joints are gone, so a body that turns static loses them and gets no new
    // ones.
    if (Physics2DBox2D::GetBodyType(m_Body) == kBody2DStatic)
        return;
    // A wheel joint to the ground leaves rotation and motion along its axis free, and holds the
    // body on the line through the anchor.
    auto constraint = [this](const Vector2f& axis)
    {
        JointDefinition def;
        def.kind = kJoint2DWheel;
        def.bodyA = GetPhysics2DGroundBody();
        def.bodyB = m_Body;
        Vector2f centre = Physics2DBox2D::GetWorldCenter(m_Body);
        // The world centre serves directly as a point local to the ground body, which holds only
        // while that body sits unrotated at the origin.
        def.localAnchorA = centre;
        def.localAnchorB = Physics2DBox2D::GetLocalPoint(m_Body, centre);
        def.localAxisA = axis;
        // The ground body carries the colliders that have no rigidbody. Box2D stops joined bodies
        // from colliding unless told otherwise, so without this a frozen body would fall through
        // them.
        def.collideConnected = true;
        // A frequency of zero turns the joint's spring off, so nothing pulls the body back along
        // the free axis.
        def.frequency = 0.0f;
        def.dampingRatio = 0.7f;
        return Physics2DBox2D::CreateJoint(World(), def);
    };
    // The axis is the direction that stays free: freezing X uses the Y axis, and freezing Y uses
    // the X axis.
    if ((m_Constraints & kFreezePositionX) != 0)
        m_FreezeXJoint = constraint(Vector2f(0.0f, 1.0f));
    if ((m_Constraints & kFreezePositionY) != 0)
        m_FreezeYJoint = constraint(Vector2f(1.0f, 0.0f));
}

// The type is stored even without a body, and CreateBody uses it later. With a body, an unchanged
// type is skipped unless force is set.
void Rigidbody2D::SetBodyType(int type, bool force)
{
    bool changed = type != m_BodyType;
    m_BodyType = type;
    if (m_Body == nullptr || (!changed && !force))
        return;
    Physics2DBox2D::SetBodyType(m_Body, ToBox2D(type));
    ResetMassData();
    ResetInterpolationPoses(true);
    // Ends any pending move. Box2D already has the new type at this point, so a body that has
    // become static gets its damping back but no velocity.
    RestoreMoveVelocity();
    RestoreMoveAngularVelocity();
    UpdateConstraints();
    WakeBody(m_Body);
}

void Rigidbody2D::NotifyAttachedJoints()
{
    if (m_Body == nullptr)
        return;
    void* joints[kMaxBodyJoints];
    // Collected before the loop, since recreating a joint may change the list that belongs to the
    // body.
    int count = GetBodyJointUserData(m_Body, joints, kMaxBodyJoints);
    for (int i = 0; i < count; ++i)
        static_cast<Joint2D*>(joints[i])->RecreateJoint();
}

// With copy, both poses collapse onto the last known transform pose, so there is no distance left
// to interpolate. Without it, only the previous pose is marked as missing.
void Rigidbody2D::ResetInterpolationPoses(bool copy)
{
    if (copy)
        m_PreviousPose = m_CurrentPose = m_TransformPose;
    m_HasPreviousPose = false;
}

// Call this before a new current pose is written, or the previous and current poses would be the
// same.
void Rigidbody2D::StorePreviousPose()
{
    m_PreviousPose = m_CurrentPose;
    m_HasPreviousPose = true;
}

// Does nothing unless a MovePosition is pending, so callers need not check. It gives back the
// velocity saved by the move and the drag that the move had switched off.
void Rigidbody2D::RestoreMoveVelocity()
{
    if (!m_MovePositionPending || m_Body == nullptr)
        return;
    m_MovePositionPending = false;
    if (Physics2DBox2D::GetBodyType(m_Body) != kBody2DStatic)
        Physics2DBox2D::SetLinearVelocity(m_Body, m_SavedVelocity);
    SetLinearDamping(m_Body, m_LinearDrag);
}

void Rigidbody2D::RestoreMoveAngularVelocity()
{
    if (!m_MoveRotationPending || m_Body == nullptr)
        return;
    m_MoveRotationPending = false;
    // A body with fixed rotation gets no spin back, even if one was saved before the rotation was
    // frozen.
    if (Physics2DBox2D::GetBodyType(m_Body) != kBody2DStatic && !Physics2DBox2D::IsFixedRotation(m_Body))
        Physics2DBox2D::SetAngularVelocity(m_Body, m_SavedAngularVelocity);
    SetAngularDamping(m_Body, m_AngularDrag);
}

// Puts the body at the origin, at rest and unrotated, then has the attached joints made again for
// the new pose. The transform is not written here.
void Rigidbody2D::ResetNonFinitePose()
{
    if (m_Body == nullptr)
        return;
    SetBodyTransform(m_Body, Vector2f(), 0.0f);
    Physics2DBox2D::SetLinearVelocity(m_Body, Vector2f());
    if (!Physics2DBox2D::IsFixedRotation(m_Body))
        Physics2DBox2D::SetAngularVelocity(m_Body, 0.0f);
    NotifyAttachedJoints();
}

// Goes by the component's own type, so it also warns when there is no body. Callers use the result
// to leave early.
bool Rigidbody2D::IsBodyTypeStatic(const char* operation) const
{
    if (m_BodyType != kStatic)
        return false;
    WarningStringObject(FormatString("Cannot use '%s' on a static body.", operation), this);
    return true;
}

// ---- Forces ----------------------------------------------------------------

void Rigidbody2D::AddForce(const Vector2f& force, int mode)
{
    // Both types are tested because they can differ: SetDragBehaviour makes the Box2D body
    // kinematic while m_BodyType stays dynamic, and forces are ignored during that time.
    if (m_Body == nullptr || m_BodyType != kDynamic || Physics2DBox2D::GetBodyType(m_Body) != kBody2DDynamic)
        return;
    if (!Finite(force))
        return WarnNonFinite("AddForce", this);
    ApplyForceToCenter(m_Body, force, mode != 0);
}

void Rigidbody2D::AddRelativeForce(const Vector2f& force, int mode)
{
    if (m_Body == nullptr || m_BodyType != kDynamic || Physics2DBox2D::GetBodyType(m_Body) != kBody2DDynamic)
        return;
    if (!Finite(force))
        return WarnNonFinite("AddRelativeForce", this);
    // The force is given in the body's own axes and is turned into world space: on a body rotated
    // by 90 degrees, (1, 0) pushes along (0, 1).
    ApplyForceToCenter(m_Body, GetWorldVector(m_Body, force), mode != 0);
}

void Rigidbody2D::AddForceAtPosition(const Vector2f& force, const Vector2f& position, int mode)
{
    if (m_Body == nullptr || m_BodyType != kDynamic || Physics2DBox2D::GetBodyType(m_Body) != kBody2DDynamic)
        return;
    if (!Finite(force) || !Finite(position))
        return WarnNonFinite("AddForceAtPosition", this);
    // The position is in world space. A force that does not pass through the centre of mass also
    // turns the body.
    ApplyForce(m_Body, force, position, mode != 0);
}

void Rigidbody2D::AddTorque(float torque, int mode)
{
    if (m_Body == nullptr || m_BodyType != kDynamic || Physics2DBox2D::GetBodyType(m_Body) != kBody2DDynamic)
        return;
    if (!Finite(torque))
        return WarnNonFinite("AddTorque", this);
    ApplyTorque(m_Body, torque, mode != 0);
}

// ---- Properties ------------------------------------------------------------

Vector2f Rigidbody2D::GetPosition() const
{
    if (m_Body != nullptr)
        return GetBodyPosition(m_Body);
    // Without a body, for instance on an inactive object, the transform supplies the position.
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return Vector2f();
    Vector3f p = transform->GetPosition();
    return Vector2f(p.x, p.y);
}

void Rigidbody2D::SetPosition(const Vector2f& position)
{
    if (m_Body == nullptr)
        return;
    if (!Finite(position))
        return WarnNonFinite("position", this);
    Vector2f p(Clamp(position.x, -kBound, kBound), Clamp(position.y, -kBound, kBound));
    SetBodyTransform(m_Body, p, GetBodyAngle(m_Body));
    WakeBody(m_Body);
    // Setting the position is a jump, so a pending move is dropped. Otherwise the body would carry
    // on from its new place at the speed of the move.
    RestoreMoveVelocity();
    // Without a previous pose, interpolation does not sweep across the jump.
    m_HasPreviousPose = false;
}

float Rigidbody2D::GetRotation() const
{
    // Box2D does not wrap a body's angle, so after several turns this may exceed 360. The
    // transform's angle below stays within -180 to 180.
    if (m_Body != nullptr)
        return GetBodyAngle(m_Body) * kRadiansToDegrees;
    Transform* transform = GetTransform();
    return transform != nullptr ? ZAngleOfRotation(transform->GetRotation()) * kRadiansToDegrees : 0.0f;
}

void Rigidbody2D::SetRotation(float degrees)
{
    if (m_Body == nullptr)
        return;
    if (!Finite(degrees))
        return WarnNonFinite("rotation", this);
    // The limit applies to the degrees, before they are converted to radians.
    SetBodyTransform(m_Body, GetBodyPosition(m_Body), Clamp(degrees, -kBound, kBound) * kDegreesToRadians);
    WakeBody(m_Body);
    RestoreMoveAngularVelocity();
    m_HasPreviousPose = false;
}

void Rigidbody2D::MovePosition(const Vector2f& target)
{
    if (IsBodyTypeStatic("MovePosition") || m_Body == nullptr)
        return;
    if (!Finite(target))
        return WarnNonFinite("MovePosition", this);
    Vector2f from = GetBodyPosition(m_Body);
    float inverseStep = 1.0f / FixedDeltaTime();
    // The velocity that covers the distance in one fixed step: from x = 1 to x = 1.5 with a step
    // of 0.02 gives 25 units per second.
    Vector2f v((target.x - from.x) * inverseStep, (target.y - from.y) * inverseStep);
    // Only the first of several calls saves the velocity. A second call would otherwise save the
    // speed of the first move as if it were the body's own.
    if (!m_MovePositionPending)
        m_SavedVelocity = Physics2DBox2D::GetLinearVelocity(m_Body);
    if (Physics2DBox2D::GetBodyType(m_Body) != kBody2DStatic)
        Physics2DBox2D::SetLinearVelocity(m_Body, v);
    // Damping would slow the body during the step and leave it short of the target.
    SetLinearDamping(m_Body, 0.0f);
    m_MovePositionPending = true;
}

void Rigidbody2D::MoveRotation(float degrees)
{
    if (IsBodyTypeStatic("MoveRotation") || m_Body == nullptr)
        return;
    if (!Finite(degrees))
        return WarnNonFinite("MoveRotation", this);
    float d = degrees * kDegreesToRadians - GetBodyAngle(m_Body);
    // Sine and cosine wrap the difference to the shorter way round: from 350 to 10 degrees, -340
    // becomes +20, which at a step of 0.02 is 1000 degrees per second.
    float w = std::atan2(std::sin(d), std::cos(d)) * (1.0f / FixedDeltaTime());
    if (!m_MoveRotationPending)
        m_SavedAngularVelocity = Physics2DBox2D::GetAngularVelocity(m_Body);
    if (Physics2DBox2D::GetBodyType(m_Body) != kBody2DStatic && !Physics2DBox2D::IsFixedRotation(m_Body))
        Physics2DBox2D::SetAngularVelocity(m_Body, w);
    SetAngularDamping(m_Body, 0.0f);
    m_MoveRotationPending = true;
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr || m_BodyType == kStatic)
        return Vector2f();
    // During a move the body's velocity is only a means to reach the target, so the saved one is
    // reported.
    return m_MovePositionPending ? m_SavedVelocity : Physics2DBox2D::GetLinearVelocity(m_Body);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (IsBodyTypeStatic("velocity"))
        return;
    if (!Finite(velocity))
        return WarnNonFinite("velocity", this);
    if (m_Body == nullptr)
        return;
    // Writing to the body now would spoil the move. The value waits here and takes effect when
    // RestoreMoveVelocity runs.
    if (m_MovePositionPending)
        m_SavedVelocity = velocity;
    else
        Physics2DBox2D::SetLinearVelocity(m_Body, velocity);
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr || m_BodyType == kStatic)
        return 0.0f;
    // Box2D and the saved value use radians per second, while callers see degrees.
    return (m_MoveRotationPending ? m_SavedAngularVelocity : Physics2DBox2D::GetAngularVelocity(m_Body)) *
           kRadiansToDegrees;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (IsBodyTypeStatic("angularVelocity"))
        return;
    if (!Finite(degreesPerSecond))
        return WarnNonFinite("angularVelocity", this);
    if (m_Body == nullptr)
        return;
    float radians = degreesPerSecond * kDegreesToRadians;
    // As with the linear velocity, a pending rotation keeps its speed and the new value applies
    // afterwards.
    if (m_MoveRotationPending)
        m_SavedAngularVelocity = radians;
    else if (!Physics2DBox2D::IsFixedRotation(m_Body))
        Physics2DBox2D::SetAngularVelocity(m_Body, radians);
}

void Rigidbody2D::SetUseAutoMass(bool value)
{
    m_UseAutoMass = value;
    // On a dynamic body, switching auto-mass on replaces m_Mass by the computed mass. Switching it
    // off keeps the last computed mass as the fixed one.
    ResetMassData();
}

void Rigidbody2D::SetMass(float mass)
{
    // A value set now would be overwritten by the next mass computation.
    if (m_UseAutoMass)
    {
        WarningStringObject("Mass cannot be set on the rigid-body when it is using auto-mass.", this);
        return;
    }
    if (std::isnan(mass))
        return WarnNonFinite("mass", this);
    // Only NaN is refused: a mass of 0 becomes 0.0001, and infinity becomes 1000000.
    m_Mass = Clamp(mass, kMinimumMass, kBound);
    ResetMassData();
}

Vector2f Rigidbody2D::GetCenterOfMass() const
{
    return m_Body != nullptr && m_BodyType != kStatic ? GetLocalCenter(m_Body) : Vector2f();
}

void Rigidbody2D::SetCenterOfMass(const Vector2f& center)
{
    if (m_Body == nullptr)
        return;
    if (!Finite(center))
        return WarnNonFinite("centerOfMass", this);
    m_CustomCenterOfMass = center;
    // From here on the given centre replaces the one computed from the colliders at each mass
    // reset.
    m_UseCustomCenterOfMass = true;
    ResetMassData();
}

Vector2f Rigidbody2D::GetWorldCenterOfMass() const
{
    return m_Body != nullptr && m_BodyType != kStatic ? GetWorldCenter(m_Body) : Vector2f();
}

float Rigidbody2D::GetInertia() const
{
    if (m_Body == nullptr || m_BodyType == kStatic)
        return 0.0f;
    // A custom inertia is reported as it was set, after clamping, and not read back from Box2D.
    return m_UseCustomInertia ? m_CustomInertia : Physics2DBox2D::GetInertia(m_Body);
}

void Rigidbody2D::SetInertia(float inertia)
{
    if (m_Body == nullptr)
        return;
    if (std::isnan(inertia))
        return WarnNonFinite("inertia", this);
    // The lower bound keeps the inertia above zero.
    m_CustomInertia = Clamp(inertia, kMinimumMass, kBound);
    m_UseCustomInertia = true;
    ResetMassData();
}

void Rigidbody2D::SetDrag(float drag)
{
    if (std::isnan(drag))
        return WarnNonFinite("drag", this);
    m_LinearDrag = Clamp(drag, 0.0f, kBound);
    // While a move is pending the damping has to stay zero; RestoreMoveVelocity applies the stored
    // drag afterwards.
    if (m_Body != nullptr && !m_MovePositionPending)
        SetLinearDamping(m_Body, m_LinearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    if (std::isnan(drag))
        return WarnNonFinite("angularDrag", this);
    m_AngularDrag = Clamp(drag, 0.0f, kBound);
    if (m_Body != nullptr && !m_MoveRotationPending)
        SetAngularDamping(m_Body, m_AngularDrag);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    if (std::isnan(scale))
        return WarnNonFinite("gravityScale", this);
    m_GravityScale = Clamp(scale, -kBound, kBound);
    // A difference of up to 0.000001 counts as no change, so setting the same scale again does not
    // wake a sleeping body.
    if (m_Body == nullptr || std::fabs(m_GravityScale - Physics2DBox2D::GetGravityScale(m_Body)) <= 0.000001f)
        return;
    Physics2DBox2D::SetGravityScale(m_Body, m_GravityScale);
    // A scale of zero adds no pull that a resting body would have to answer, so the body may go on
    // sleeping.
    if (m_GravityScale != 0.0f)
        WakeBody(m_Body);
}

void Rigidbody2D::SetConstraints(int constraints)
{
    // Leaving early avoids destroying and rebuilding the freeze joints for nothing.
    if (constraints == m_Constraints)
        return;
    m_Constraints = constraints;
    UpdateConstraints();
    // The constraints are stored in spite of the warning and take effect once the body stops being
    // static, since SetBodyType updates them.
    if (constraints != 0 && m_BodyType == kStatic)
        WarningStringObject("Cannot use 'constraints' on a static body.", this);
}

void Rigidbody2D::SetFreezeRotation(bool freeze)
{
    SetConstraints(freeze ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation));
}

bool Rigidbody2D::IsSleeping() const
{
    // Without a body this is false, so false does not prove that an awake body exists.
    return m_Body != nullptr && !IsBodyAwake(m_Body);
}

void Rigidbody2D::Sleep()
{
    if (m_Body != nullptr)
        SleepBody(m_Body);
}

void Rigidbody2D::WakeUp()
{
    if (m_Body != nullptr)
        WakeBody(m_Body);
}

void Rigidbody2D::SetSimulated(bool simulated)
{
    m_Simulated = simulated;
    if (m_Body != nullptr)
        SetBodyActive(m_Body, simulated);
}

void Rigidbody2D::SetUseFullKinematicContacts(bool use)
{
    // Stored first, so that colliders recreated below find the new value if they ask this
    // rigidbody.
    m_UseFullKinematicContacts = use;
    if (m_Body == nullptr)
        return;
    for (Collider2D* collider : GetCollidersOnBody(m_Body))
        collider->Recreate(nullptr);
    RefreshAttachedColliders();
}

size_t Rigidbody2D::GetAttachedColliders(std::vector<Collider2D*>& out) const
{
    const std::vector<Collider2D*> colliders = GetCollidersOnBody(m_Body);
    // Appends without clearing, while the result counts this body's colliders only: with 2 entries
    // in the vector and 3 colliders here, the vector ends with 5 and 3 is returned.
    out.insert(out.end(), colliders.begin(), colliders.end());
    return colliders.size();
}

void Rigidbody2D::RefreshAttachedColliders()
{
    if (m_Body == nullptr)
        return;
    for (Collider2D* collider : GetCollidersOnBody(m_Body))
    {
        // Colliders that are disabled, used by an effector or without fixtures are passed over.
        if (!collider->GetEnabled() || collider->GetUsedByEffector() || collider->GetFixtures().Empty())
            continue;
        collider->RefilterAndWake();
        // Waking a static body moves nothing, so the bodies touching it are woken to react to the
        // change.
        if (m_BodyType == kStatic)
            WakeContactBodies(m_Body);
    }
    WakeBody(m_Body);
}

void Rigidbody2D::SetDragBehaviour(bool dragged)
{
    if (m_Body == nullptr || m_BodyType != kDynamic)
        return;
    // Only Box2D's type changes. m_BodyType stays dynamic, so the end of the drag can switch the
    // body back.
    Physics2DBox2D::SetBodyType(m_Body, dragged ? kBody2DKinematic : kBody2DDynamic);
    // Box2D resets the mass when the type changes, so the rules of this component are applied
    // again.
    ResetMassData();
}

void Rigidbody2D::SetInterpolation(int mode)
{
    // A mode out of range switches interpolation off. The poses start afresh even if the mode is
    // the same as before.
    m_Interpolate = mode >= 0 && mode <= 2 ? mode : kInterpolateNone;
    ResetInterpolationPoses(true);
}

void Rigidbody2D::SetSleepMode(int mode)
{
    m_SleepingMode = mode;
    if (m_Body != nullptr)
        SetSleepingAllowed(m_Body, mode != 0);
}

void Rigidbody2D::SetCollisionDetectionMode(int mode)
{
    m_CollisionDetection = mode;
    if (m_Body != nullptr)
        SetBullet(m_Body, mode == 1);
}

Vector2f Rigidbody2D::GetPointVelocity(const Vector2f& worldPoint) const
{
    if (m_Body == nullptr || m_BodyType == kStatic || !Finite(worldPoint))
        return Vector2f();
    // Includes the part that comes from spinning: with a velocity of (1, 0) and 2 radians per
    // second, a point one unit above the centre of mass moves at (-1, 0).
    return GetLinearVelocityFromWorldPoint(m_Body, worldPoint);
}

Vector2f Rigidbody2D::GetRelativePointVelocity(const Vector2f& localPoint) const
{
    if (m_Body == nullptr || m_BodyType == kStatic || !Finite(localPoint))
        return Vector2f();
    return GetLinearVelocityFromWorldPoint(m_Body, GetWorldPoint(m_Body, localPoint));
}

// Converts from world to local space, and GetRelativePoint goes the other way. For an unrotated
// body at (5, 0), the world point (6, 0) is (1, 0).
Vector2f Rigidbody2D::GetPoint(const Vector2f& worldPoint) const
{
    return m_Body != nullptr && Finite(worldPoint) ? Physics2DBox2D::GetLocalPoint(m_Body, worldPoint) : Vector2f();
}

Vector2f Rigidbody2D::GetRelativePoint(const Vector2f& localPoint) const
{
    return m_Body != nullptr && Finite(localPoint) ? GetWorldPoint(m_Body, localPoint) : Vector2f();
}

// Vectors are only rotated; the body's position plays no part, unlike in GetPoint.
Vector2f Rigidbody2D::GetVector(const Vector2f& worldVector) const
{
    return m_Body != nullptr && Finite(worldVector) ? GetLocalVector(m_Body, worldVector) : Vector2f();
}

Vector2f Rigidbody2D::GetRelativeVector(const Vector2f& localVector) const
{
    return m_Body != nullptr && Finite(localVector) ? GetWorldVector(m_Body, localVector) : Vector2f();
}

// Carries a transform change over to the body. Animated changes become moves through velocity,
// others place the body directly; changes that the manager causes itself while writing poses back
// are mostly filtered out at the start.
void Rigidbody2D::OnTransformChanged(uint32_t changeMask)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysics2DManager();
    // Without a manager, changes count as coming from outside and are handled in full.
    const bool interest = manager == nullptr || manager->IsHandlingTransformChanges();
    const BodyType2D boxType = Physics2DBox2D::GetBodyType(m_Body);
    // During the manager's own write-back only outside moves of bodies it
    // does not drive count.
    if (!interest &&
        (m_IsWritingTransform || m_BodyType == kStatic || (m_BodyType != kKinematic && IsBodyAwake(m_Body))))
        return;
    // Stands before the returns below, so the rigidbody is added even if neither position nor
    // rotation changed.
    if ((changeMask & 0x40) != 0 && manager != nullptr)
        manager->AddRigidbody(*this);
    const bool animated = (changeMask & 0x20) != 0 && boxType != kBody2DStatic;
    const bool positionBit = (changeMask & 1) != 0, rotationBit = (changeMask & 2) != 0;
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return;
    if (!positionBit && !rotationBit)
    {
        if (!animated && (changeMask & 8) != 0)
            NotifyAttachedJoints();
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    bool moved = positionBit;
    // With interpolation on, a position within 0.0001 of the last one seen is not a real move.
    // Otherwise the body would be set back to a pose that was only being displayed.
    if (moved && m_HasPreviousPose && m_Interpolate == kInterpolate &&
        std::fabs(position.x - m_TransformPose.position.x) <= 0.0001f &&
        std::fabs(position.y - m_TransformPose.position.y) <= 0.0001f)
        moved = false;
    // Stored before the body is changed, because ResetInterpolationPoses copies this pose further
    // down.
    m_TransformPose.position = position;
    m_TransformPose.rotation = rotation;
    // Starts from the body's own pose, so a part that did not change, or is not finite, keeps the
    // body's value and not the transform's.
    Vector2f target = GetBodyPosition(m_Body);
    if (positionBit && Finite(position.x) && Finite(position.y))
        target = Vector2f(position.x, position.y);
    float angle = GetBodyAngle(m_Body);
    if (rotationBit && Finite(ZAngleOfRotation(rotation)))
        angle = ZAngleOfRotation(rotation);
    if (moved || rotationBit)
    {
        if (animated)
        {
            // The velocities carry the body to the target over the next step, so it can push
            // others on the way. MoveRotation takes degrees, hence the conversion back.
            MovePosition(target);
            MoveRotation(angle * kRadiansToDegrees);
            return;
        }
        SetBodyTransform(m_Body, target, angle);
        RefreshAttachedColliders();
        // The freeze joints are still anchored at the old centre and would drag the body back if
        // they were not rebuilt.
        UpdateConstraints();
    }
    if (animated)
        return;
    if (interest)
    {
        if (moved || rotationBit)
            ResetInterpolationPoses(true);
        // A position or rotation set from outside cancels the matching pending move, as
        // SetPosition and SetRotation do.
        if (positionBit)
            RestoreMoveVelocity();
        if (rotationBit)
            RestoreMoveAngularVelocity();
    }
    NotifyAttachedJoints();
}

void Rigidbody2D::InitializeClass()
{
    // The message carries the change mask as an int, and the handler passes it on as unsigned
    // bits.
    GetMessageDispatchTable().SetMessageHandler(
        TypeOf<Rigidbody2D>(), kOnTransformChanged,
        [](Object* receiver, int, MessagePayload& data)
        { static_cast<Rigidbody2D*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data.GetInt())); },
        TypeOf<int>());
    GetMessageDispatchTable().SetMessageHandler(
        TypeOf<Rigidbody2D>(), kOnLayersChanged,
        [](Object* receiver, int, MessagePayload&)
        {
            // A sleeping body would not react to its new layer until something else woke it.
            if (b2Body* body = static_cast<Rigidbody2D*>(receiver)->GetBody())
                WakeBody(body);
        },
        nullptr);
}

void Rigidbody2D::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{50, "Rigidbody2D"};
    info.facts.families = kFamilyPhysics2D;
    info.facts.conflictsWith = kFamilyBodies3D | kFamilyJoints3D | kFamilyForces3D;
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.facts.awakeBucket = kAwakeBucketBodies;
    info.facts.awakeBucketExact = true;
    // Set before the registration below, which receives the filled-in info; the message handlers
    // are installed through this callback.
    info.initCallback = &Rigidbody2D::InitializeClass;
    RegisterObjectClass<Rigidbody2D>(registry, info);
}

// The search begins at the object itself and climbs through its parents, so the nearest rigidbody
// wins. One on an inactive object is passed over, as is the excluded one, which lets a caller look
// past a rigidbody to the next one up.
Rigidbody2D* FindAttachedRigidbody2D(GameObject* gameObject, const Rigidbody2D* excluded)
{
    for (Transform* transform = gameObject != nullptr ? gameObject->FindComponent<Transform>() : nullptr;
         transform != nullptr; transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObject();
        Rigidbody2D* rigidbody = owner != nullptr ? owner->FindComponent<Rigidbody2D>() : nullptr;
        if (rigidbody != nullptr && rigidbody != excluded && owner->IsActiveInHierarchy())
            return rigidbody;
    }
    return nullptr;
}
