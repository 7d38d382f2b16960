/*
 * Keeps at most one Box2D joint per component in step with its fields and activation state.
 * Loading, activation and setters that change the definition release the current joint and then,
 * if the component is active and enabled, call the virtual CreateJoint. A concrete class fills a
 * definition there and hands it to FinishCreateJoint. m_Joint is the shared state: null means no
 * live joint, and reaction queries then return zero. Joints with a finite break limit are
 * registered with the manager, and TestBreak compares their reactions with it. AnchoredJoint2D
 * turns its two anchors into body-local points.
 */
#include "Runtime/Physics2D/Joint2D.h"

#include <cmath>
#include <limits>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Shell/Objects/DestroyObjects.h"

using namespace Physics2DBox2D;

namespace
{
// Derived Transfer methods ask IsVersionAtMost to adapt data stored before this version.
constexpr int kSerializedVersion = 4;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

b2World* World()
{
    Physics2DWorld* world = GetPhysics2DWorld();
    return world != nullptr ? world->GetWorld() : nullptr;
}

// [0, +infinity]; NaN becomes +infinity (never breaks).
float ClampBreak(float value)
{
    // NaN has to be caught first: NaN < 0 is false, so it would pass through as a limit that
    // differs from kInfinity yet can never be exceeded. Example: -5 becomes 0, which lets any
    // non-zero reaction break the joint.
    return std::isnan(value) ? kInfinity : (value < 0.0f ? 0.0f : value);
}

bool Finite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
} // namespace

Joint2D::Joint2D(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_BreakForce(kInfinity), m_BreakTorque(kInfinity)
{
}

Joint2D::~Joint2D()
{
    if (m_Joint != nullptr)
        Joint2D::DestroyJoint(true);
}

void Joint2D::BeforeDestroy()
{
    // The qualified call skips the derived overrides, which would only update a reference angle
    // that a dying joint no longer needs.
    if (m_Joint != nullptr)
        Joint2D::DestroyJoint(true);
    // Leaves the breakable list first, otherwise the breaking pass could reach a destroyed joint.
    m_BreakableNode.Unlink();
    Super::BeforeDestroy();
}

void Joint2D::Reset()
{
    Super::Reset();
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_EnableCollision = false;
    m_BreakForce = kInfinity;
    m_BreakTorque = kInfinity;
}

void Joint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_BreakForce = ClampBreak(m_BreakForce);
    m_BreakTorque = ClampBreak(m_BreakTorque);
}

template <class TransferFunction> void Joint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Derived classes call Super::Transfer first, so the version is set before they query it.
    transfer.SetVersion(kSerializedVersion);
    const TransferMetaFlags connectFlags = CanConnectBody() ? 0 : 1;
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody", connectFlags);
    }
    else
    {
        transfer.Transfer(m_EnableCollision, "m_EnableCollision", connectFlags);
        transfer.Align();
        transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody", connectFlags);
        transfer.Transfer(m_BreakForce, "m_BreakForce", 1);
        transfer.Transfer(m_BreakTorque, "m_BreakTorque", 1);
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Joint2D)

bool Joint2D::IsActiveAndEnabled() const
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled();
}

void Joint2D::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    if (awakeMode == 0 || (awakeMode & 4) != 0)
    {
        // A changed connected body makes the kept reference angle meaningless, so it is dropped;
        // with the same body it survives the rebuild. The comparison must come before
        // m_PreviousConnectedBody is updated below.
        DestroyJoint(m_ConnectedRigidBody.GetInstanceID() != m_PreviousConnectedBody);
        if (IsActiveAndEnabled())
            CreateJoint();
    }
    m_PreviousConnectedBody = m_ConnectedRigidBody.GetInstanceID();
    UpdateBreakRegistration();
}

void Joint2D::Deactivate(DeactivateMode mode)
{
    DestroyJoint(mode == 1 || mode == 2);
    Super::Deactivate(mode);
}

void Joint2D::AddToManager()
{
    // CreateJoint overwrites m_Joint, so a joint still held here would be orphaned in the world.
    DestroyJoint(false);
    if (IsActiveAndEnabled())
        CreateJoint();
}

void Joint2D::RemoveFromManager()
{
    DestroyJoint(false);
}

// Overrides must read what they need from m_Joint before calling this version, because the pointer
// is null afterwards. A second call does nothing.
void Joint2D::DestroyJoint(bool resetReferenceAngle)
{
    (void)resetReferenceAngle;
    if (m_Joint == nullptr)
        return;
    Physics2DBox2D::DestroyJoint(World(), m_Joint);
    m_Joint = nullptr;
}

void Joint2D::RecreateJoint()
{
    DestroyJoint(false);
    if (IsActiveAndEnabled())
        CreateJoint();
}

bool Joint2D::CanCreateJoint() const
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() ||
        gameObject->FindComponent<Rigidbody2D>() == nullptr)
        return false;
    // A null connected body is allowed and stands for the ground; only an existing body on an
    // inactive object blocks the creation.
    if (Rigidbody2D* connected = m_ConnectedRigidBody.Resolve())
    {
        GameObject* other = connected->GetGameObject();
        if (other == nullptr || !other->IsActiveInHierarchy())
            return false;
    }
    return World() != nullptr;
}

b2Body* Joint2D::GetOwnBody() const
{
    GameObject* gameObject = GetGameObject();
    Rigidbody2D* own = gameObject != nullptr ? gameObject->FindComponent<Rigidbody2D>() : nullptr;
    if (own == nullptr)
        return nullptr;
    // Asks for the body before reading it, so a joint that wakes ahead of its rigidbody does not
    // depend on activation order.
    own->CreateBody();
    return own->GetBody();
}

b2Body* Joint2D::GetConnectedBodyOrGround() const
{
    if (Rigidbody2D* connected = m_ConnectedRigidBody.Resolve())
    {
        connected->CreateBody();
        return connected->GetBody();
    }
    return GetPhysics2DGroundBody();
}

// Last step of a creation. m_Joint must be null on entry, since it is overwritten without a
// release. Each early return leaves the component without a joint.
void Joint2D::FinishCreateJoint(JointDefinition& definition)
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    b2Body* own = GetOwnBody();
    if (own == nullptr)
        return;
    b2Body* connected = GetConnectedBodyOrGround();
    if (connected == nullptr)
        return;
    if (own == connected)
    {
        WarningStringObject(
            FormatString("Cannot create 2D joint on '%s' as it connects to itself.\n", gameObject->GetName()), this);
        return;
    }
    // A class that puts its own body second must also put its own anchor in localAnchorB.
    definition.bodyA = OwnBodyIsBodyB() ? connected : own;
    definition.bodyB = OwnBodyIsBodyB() ? own : connected;
    definition.collideConnected = m_EnableCollision;
    definition.userData = this;
    m_Joint = Physics2DBox2D::CreateJoint(World(), definition);
    // Sleeping bodies would not react to the new constraint until something else woke them.
    WakeBody(own);
    WakeBody(connected);
    UpdateBreakRegistration();
}

void Joint2D::SetEnableCollision(bool enable)
{
    if (!CanConnectBody())
    {
        WarningStringObject(
            FormatString("The enable collision flag for the '%s' type cannot be changed.", GetTypeName()), this);
        return;
    }
    m_EnableCollision = enable;
    DestroyJoint(false);
    if (IsActiveAndEnabled())
        CreateJoint();
}

Rigidbody2D* Joint2D::GetConnectedBody() const
{
    return m_ConnectedRigidBody.Resolve();
}

void Joint2D::SetConnectedBody(Rigidbody2D* body)
{
    if (!CanConnectBody())
    {
        WarningStringObject(FormatString("The connected body for the '%s' type cannot be set.", GetTypeName()), this);
        return;
    }
    m_ConnectedRigidBody = PPtr<Rigidbody2D>(body);
    // Recorded now so that a later OnCreatedOrLoaded sees no change and keeps the reference angle
    // measured for this body.
    m_PreviousConnectedBody = m_ConnectedRigidBody.GetInstanceID();
    DestroyJoint(true);
    if (IsActiveAndEnabled())
        CreateJoint();
}

bool Joint2D::AcceptFinite(float value, const char* property) const
{
    if (std::isfinite(value))
        return true;
    WarningStringObject(FormatString("%s.%s must be a finite number; the value is unchanged.", GetTypeName(), property),
                        this);
    return false;
}

void Joint2D::SetBreakForce(float force)
{
    // Only NaN is refused, since +infinity is the valid value for an unbreakable joint.
    // AcceptFinite is called just for its warning.
    if (std::isnan(force))
    {
        AcceptFinite(force, "breakForce");
        return;
    }
    m_BreakForce = ClampBreak(force);
    UpdateBreakRegistration();
}

void Joint2D::SetBreakTorque(float torque)
{
    if (std::isnan(torque))
    {
        AcceptFinite(torque, "breakTorque");
        return;
    }
    m_BreakTorque = ClampBreak(torque);
    UpdateBreakRegistration();
}

void Joint2D::UpdateBreakRegistration()
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (manager == nullptr)
        return;
    // One finite limit is enough to need testing. This runs after each creation and limit change,
    // so the same joint can be added or removed repeatedly.
    if (m_BreakForce != kInfinity || m_BreakTorque != kInfinity)
        manager->AddBreakableJoint(*this);
    else
        manager->RemoveBreakableJoint(*this);
}

Vector2f Joint2D::GetReactionForce(float timeStep) const
{
    // The negated comparison refuses a NaN step as well. Box2D takes the inverse step: 0.02 gives
    // 50.
    if (m_Joint == nullptr || !(timeStep >= 0.0001f))
        return Vector2f();
    return Physics2DBox2D::GetReactionForce(m_Joint, 1.0f / timeStep);
}

float Joint2D::GetReactionTorque(float timeStep) const
{
    if (m_Joint == nullptr || !(timeStep >= 0.0001f))
        return 0.0f;
    return Physics2DBox2D::GetReactionTorque(m_Joint, 1.0f / timeStep);
}

// Torque is tested only if the force held. The comparisons are strict, so a joint without a
// reaction stays whole even at a limit of 0. Example: a reaction of (3, 4) has length 5, which
// breaks a limit of 4.9 but not one of 5.
void Joint2D::TestBreak(float timeStep)
{
    bool breaks = false;
    if (m_BreakForce != kInfinity)
    {
        Vector2f force = GetReactionForce(timeStep);
        breaks = std::sqrt(force.x * force.x + force.y * force.y) > m_BreakForce;
    }
    if (!breaks && m_BreakTorque != kInfinity)
        breaks = std::fabs(GetReactionTorque(timeStep)) > m_BreakTorque;
    if (!breaks)
        return;
    // The message handler may destroy this joint, so the ID is taken beforehand and the component
    // is looked up again afterwards. It is destroyed only if it still exists on a game object.
    const int32_t instanceID = GetInstanceID();
    const int previous = SetObjectActivityFlags(1);
    if (GameObject* gameObject = GetGameObject())
        gameObject->SendMessage(kOnJointBreak2D, MessagePayload::WithObject<Joint2D>(this));
    SetObjectActivityFlags(previous);
    Joint2D* alive = ObjectCast<Joint2D>(Object::FindByInstanceID(instanceID));
    if (alive != nullptr && alive->GetGameObject() != nullptr)
        DestroyObjectChecked(alive, true);
}

void Joint2D::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{230, "Joint2D", "", true};
    info.facts.families = kFamilyPhysics2D;
    info.facts.conflictsWith = kFamilyBodies3D | kFamilyJoints3D | kFamilyForces3D;
    info.facts.requiredComponents[0] = TypeOf<Transform>();
    info.facts.requiredComponents[1] = TypeOf<Rigidbody2D>();
    RegisterObjectClass<Joint2D>(registry, info);
    ObjectClassInfo anchoredJoint2DInfo{229, "AnchoredJoint2D", "", true};
    anchoredJoint2DInfo.facts.requiredComponents[0] = TypeOf<Transform>();
    anchoredJoint2DInfo.facts.requiredComponents[1] = TypeOf<Rigidbody2D>();
    RegisterObjectClass<AnchoredJoint2D>(registry, anchoredJoint2DInfo);
}

// ---- AnchoredJoint2D -------------------------------------------------------

void AnchoredJoint2D::Reset()
{
    Super::Reset();
    m_Anchor = Vector2f();
    m_ConnectedAnchor = Vector2f();
    m_AutoConfigureConnectedAnchor = true;
}

void AnchoredJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (!Finite(m_Anchor))
        m_Anchor = Vector2f();
    if (!Finite(m_ConnectedAnchor))
        m_ConnectedAnchor = Vector2f();
}

template <class TransferFunction> void AnchoredJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
        transfer.Align();
        transfer.Transfer(m_Anchor, "m_Anchor");
        transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
        // Older joints keep their stored connected anchor.
        if (IsTypeTreeReadTransfer<TransferFunction>() && transfer.IsVersionAtMost(3))
            m_AutoConfigureConnectedAnchor = false;
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(AnchoredJoint2D)

void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    if (!AcceptFinite(anchor.x, "anchor") || !AcceptFinite(anchor.y, "anchor"))
        return;
    m_Anchor = anchor;
    // The anchor is part of the definition, so a live joint is rebuilt; without one the value
    // waits for the next creation.
    if (m_Joint != nullptr)
        RecreateJoint();
}

void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    if (!AcceptFinite(anchor.x, "connectedAnchor") || !AcceptFinite(anchor.y, "connectedAnchor"))
        return;
    m_ConnectedAnchor = anchor;
    if (m_Joint != nullptr)
        RecreateJoint();
}

void AnchoredJoint2D::SetAutoConfigureConnectedAnchor(bool value)
{
    m_AutoConfigureConnectedAnchor = value;
    if (m_Joint != nullptr)
        RecreateJoint();
}

Vector3f AnchoredJoint2D::GetConnectedScale() const
{
    // The ground gets unit scale, so its anchor is read in world units.
    Rigidbody2D* connected = m_ConnectedRigidBody.Resolve();
    Transform* transform = connected != nullptr ? connected->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

// Automatic placement carries the own anchor to world space and back into the connected body,
// overwriting m_ConnectedAnchor. Example: anchor (1, 0.5) at scale 2 gives (2, 1). With the own
// body at (10, 0) and the connected one at (14, 1), both unrotated, the world point is (12, 1) and
// the local one (-2, 0); at a connected scale of 2 the stored anchor is (-1, 0).
void AnchoredJoint2D::ConfigureAnchors(JointDefinition& definition)
{
    Transform* own = GetTransform();
    Vector3f sA = own != nullptr ? own->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f sB = GetConnectedScale();
    definition.localAnchorA = Vector2f(m_Anchor.x * sA.x, m_Anchor.y * sA.y);
    if (!m_AutoConfigureConnectedAnchor)
    {
        definition.localAnchorB = Vector2f(m_ConnectedAnchor.x * sB.x, m_ConnectedAnchor.y * sB.y);
        return;
    }
    b2Body* ownBody = GetOwnBody();
    if (ownBody == nullptr)
        return;
    Vector2f world = GetWorldPoint(ownBody, definition.localAnchorA);
    if (m_ConnectedRigidBody.Resolve() != nullptr)
    {
        b2Body* connected = GetConnectedBodyOrGround();
        Vector2f local = connected != nullptr ? GetLocalPoint(connected, world) : world;
        // Stored with the scale divided out, the inverse of the manual branch above; a zero scale
        // gives 0 instead of a division by zero.
        m_ConnectedAnchor = Vector2f(sB.x != 0.0f ? local.x / sB.x : 0.0f, sB.y != 0.0f ? local.y / sB.y : 0.0f);
        definition.localAnchorB = local;
    }
    else
    {
        m_ConnectedAnchor = world;
        definition.localAnchorB = world;
    }
}

float AnchoredJoint2D::GetAnchorDistance(const Vector2f& localAnchorA, const Vector2f& localAnchorB) const
{
    // Expects anchors already scaled, as ConfigureAnchors leaves them. A missing body gives 0,
    // which callers raise to their minimum distance.
    b2Body* own = GetOwnBody();
    b2Body* connected = GetConnectedBodyOrGround();
    if (own == nullptr || connected == nullptr)
        return 0.0f;
    Vector2f a = GetWorldPoint(own, localAnchorA);
    Vector2f b = GetWorldPoint(connected, localAnchorB);
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}
