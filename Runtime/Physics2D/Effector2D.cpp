/*
 * Lets colliders act on the bodies that touch them through area and point forces, buoyancy,
 * one-way platforms and moving surfaces. The filter functions first decide from both colliders'
 * effectors whether a pair may touch. When a contact begins, an EffectorContact sorts it into
 * effector side and other side; effectors that track contacts keep it in m_Contacts, and
 * ApplyForces works from that list. Area and point effectors sort the list so that a body is
 * handled once, while buoyancy and surface effectors work per record. Loaded values are repaired
 * in CheckConsistency, and numeric setters clamp.
 */
#include "Runtime/Physics2D/Effector2D.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Foundation/Serialize/OldFieldNames.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

using namespace Physics2DBox2D;

namespace
{
// Inverse of 0x7FFFFF, the largest value that Fraction keeps, so the product runs from 0 to 1 with
// both ends included.
constexpr float kRandomMultiplier = 1.0f / 8388607.0f;
constexpr float kDegrees = 0.01745329238474369f;
constexpr float kBound = 1000000.0f;
// Just under a full turn, so an angle of 360 is stored as 359.9999.
constexpr float kAngleBound = 359.9999f;

// Repairs loaded values: infinities go to the nearer bound, and NaN becomes the lower bound
// because std::clamp would pass it through. With bounds 0 and 1000000, NaN gives 0 and positive
// infinity gives 1000000.
float Clamp(float value, float low, float high)
{
    return std::isfinite(value) || std::isinf(value) ? std::clamp(value, low, high) : low;
}

// A setter's clamp: NaN keeps nothing new (the stored value stays).
void Store(float& field, float value, float low, float high)
{
    if (!std::isnan(value))
        field = std::clamp(value, low, high);
}

b2Body* BodyOf(const Collider2D& collider)
{
    return collider.GetFixtureBody();
}

// Midpoint of the fixture's bounding box, which can differ from its centre of mass.
Vector2f BoundsCenter(b2Fixture* fixture)
{
    Vector2f lower, upper;
    GetFixtureBounds(fixture, lower, upper);
    return (lower + upper) * 0.5f;
}

// Answers null when the collider's effector use is switched off, whatever effector it holds.
Effector2D* CachedEffector(const Collider2D& collider)
{
    return collider.GetUsedByEffector() ? collider.GetEffector() : nullptr;
}

// The wake rule of the effectors: static bodies are put to sleep instead.
void Wake(b2Body* body)
{
    if (body != nullptr)
        WakeBody(body);
}

// Scales velocities by 1 / (1 + drag * dt), a factor that stays above 0 for positive drag and so
// cannot reverse the motion. With drag 5 and dt 0.02 it is 1 / 1.1, about 0.909.
void ApplyDrag(b2Body* body, float drag, float angularDrag, float dt)
{
    if (drag > 0.0f)
        SetLinearVelocity(body, GetLinearVelocity(body) * (1.0f / (1.0f + drag * dt)));
    if (angularDrag > 0.0f && !IsFixedRotation(body))
        SetAngularVelocity(body, GetAngularVelocity(body) * (1.0f / (1.0f + angularDrag * dt)));
}
} // namespace

// ---- Records and the generator ---------------------------------------------

void EffectorContact::Init(bool effectorIsB, Collider2D& collider, Collider2D& other, b2Contact* c)
{
    // The effector may be on either side of a Box2D contact, so fixtures and child indices are
    // sorted here into effector and other. Later code can use otherBody without asking for the
    // side; only the normal still needs effectorIsFixtureA.
    effectorIsFixtureA = !effectorIsB;
    contact = c;
    effectorCollider = &collider;
    effectorBody = BodyOf(collider);
    otherCollider = &other;
    otherBody = BodyOf(other);
    effectorFixture = effectorIsB ? GetContactFixtureB(c) : GetContactFixtureA(c);
    effectorChildIndex = effectorIsB ? GetContactChildIndexB(c) : GetContactChildIndexA(c);
    otherFixture = effectorIsB ? GetContactFixtureA(c) : GetContactFixtureB(c);
    otherChildIndex = effectorIsB ? GetContactChildIndexA(c) : GetContactChildIndexB(c);
}

// Gives the first contact point and the normal from the effector towards the other collider.
// Box2D's manifold normal runs from A to B, so it is flipped when the effector is B. A false
// result means that there is no contact point to use.
bool EffectorContact::WorldNormal(Vector2f& normal, Vector2f& point) const
{
    WorldManifold2D manifold;
    GetContactWorldManifold(contact, manifold);
    normal = effectorIsFixtureA ? manifold.normal : -manifold.normal;
    point = manifold.points[0];
    return manifold.pointCount > 0;
}

// One xorshift step over four 32-bit words: the oldest word is mixed into the newest and the
// others move down by one. The sequence depends only on the four starting values.
uint32_t EffectorRandom::Next()
{
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
}

// Keeps the low 23 bits, which a float holds exactly, and scales them: 0 gives 0 and 0x7FFFFF
// gives 1.
float EffectorRandom::Fraction()
{
    return static_cast<float>(Next() & 0x7FFFFFu) * kRandomMultiplier;
}

// ---- Effector2D ------------------------------------------------------------

Effector2D::Effector2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_Contacts(kMemPhysics2D)
{
    m_ColliderMask.m_Bits = 0xFFFFFFFFu;
}

Effector2D::~Effector2D() = default;

void Effector2D::Reset()
{
    Super::Reset();
    m_UseColliderMask = true;
    m_ColliderMask.m_Bits = 0xFFFFFFFFu;
}

template <class TransferFunction> void Effector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_UseColliderMask, "m_UseColliderMask");
        transfer.Align();
        transfer.Transfer(m_ColliderMask, "m_ColliderMask");
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Effector2D)

void Effector2D::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    if (awakeMode == 0 || (awakeMode & (4 | 16)) != 0)
        RefreshEffector();
}

void Effector2D::AddToManager()
{
    // Effectors that keep no contact records stay off the manager's list.
    if (!TracksContacts())
        return;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddEffector(*this);
}

void Effector2D::RemoveFromManager()
{
    m_ListNode.Unlink();
}

bool Effector2D::IsActiveAndEnabled()
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled();
}

void Effector2D::AddContact(const EffectorContact& record)
{
    // The capacity doubles when the list is full; the minimum of 1 is needed because doubling an
    // empty list would stay at 0.
    if (m_Contacts.Size() == m_Contacts.Capacity())
        m_Contacts.Reserve(std::max<size_t>(1, m_Contacts.Capacity() * 2));
    m_Contacts.PushBack(record);
}

// The last record fills the gap, so removal does not keep the order of the list, and code that
// needs records grouped by body has to sort first. A contact without a record changes nothing.
void Effector2D::RemoveContact(b2Contact* contact)
{
    for (size_t i = 0; i < m_Contacts.Size(); ++i)
        if (m_Contacts[i].contact == contact)
        {
            m_Contacts.EraseSwapBack(i);
            return;
        }
}

// Brings contacts that already exist in line with changed settings: the active colliders here that
// use an effector and have fixtures are filtered again, then the touching bodies are woken. Does
// nothing while the effector is inactive, since it then has no effect to update.
void Effector2D::RefreshEffector()
{
    GameObject* gameObject = GetGameObject();
    if (!IsActiveAndEnabled() || gameObject == nullptr)
        return;
    bool any = false;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Collider2D* collider = ObjectCast<Collider2D>(gameObject->GetComponentAtIndex(i));
        if (collider == nullptr || !collider->GetUsedByEffector() || !collider->IsActiveAndEnabled() ||
            collider->GetFixtures().Empty())
            continue;
        collider->RefilterAndWake();
        any = true;
    }
    if (any)
        WakeContactBodies();
}

void Effector2D::WakeContactBodies()
{
    for (size_t i = 0; i < m_Contacts.Size(); ++i)
        Wake(m_Contacts[i].otherBody);
}

void Effector2D::SetUseColliderMask(bool use)
{
    m_UseColliderMask = use;
    RefreshEffector();
}

void Effector2D::SetColliderMask(uint32_t mask)
{
    m_ColliderMask.m_Bits = mask;
    RefreshEffector();
}

void Effector2D::SortContactsByBody()
{
    std::sort(m_Contacts.begin(), m_Contacts.end(),
              [](const EffectorContact& a, const EffectorContact& b)
              {
                  // Ordering by body first puts a body's records next to each other, which the
                  // area and point effectors rely on; the fixture breaks ties. std::less gives a
                  // total order for unrelated pointers, which a plain < does not promise. The
                  // order follows addresses, so it can differ between runs.
                  if (a.otherBody != b.otherBody)
                      return std::less<const void*>()(a.otherBody, b.otherBody);
                  return std::less<const void*>()(a.otherFixture, b.otherFixture);
              });
}

// ---- The listener's and the filter's steps ---------------------------------

void BeginEffectorContact(bool effectorIsB, Collider2D& collider, Collider2D& other, b2Contact* contact)
{
    Effector2D* effector = CachedEffector(collider);
    if (effector == nullptr)
        return;
    EffectorContact record;
    record.Init(effectorIsB, collider, other, contact);
    // The record is kept even while the effector is inactive, so it is there if the effector is
    // enabled during the contact. Only the reaction below needs an active effector.
    if (effector->TracksContacts())
        effector->AddContact(record);
    if (effector->IsActiveAndEnabled())
        effector->OnContactBegin(record);
}

void PreSolveEffectorContacts(b2Contact* contact)
{
    Collider2D* a = static_cast<Collider2D*>(GetFixtureUserData(GetContactFixtureA(contact)));
    Collider2D* b = static_cast<Collider2D*>(GetFixtureUserData(GetContactFixtureB(contact)));
    if (a == nullptr || b == nullptr)
        return;
    // Both colliders may have an effector, so the contact is offered once for each side, with that
    // side as the effector.
    for (int side = 0; side < 2; ++side)
    {
        Collider2D& collider = side == 0 ? *a : *b;
        Effector2D* effector = CachedEffector(collider);
        if (effector == nullptr || !effector->IsActiveAndEnabled())
            continue;
        EffectorContact record;
        record.Init(side == 1, collider, side == 0 ? *b : *a, contact);
        effector->OnContactPreSolve(record);
    }
}

bool UsesEffectorMask(const Collider2D& collider)
{
    const Effector2D* effector = CachedEffector(collider);
    return effector != nullptr && effector->GetUseColliderMask();
}

namespace
{
// Asks whether the first collider's effector accepts the second. A collider that uses no effector
// accepts everything, while one that is set to use an effector but has none refuses.
bool EffectorSideTest(const Collider2D& collider, const Collider2D& other)
{
    if (!collider.GetUsedByEffector())
        return true;
    const Effector2D* effector = collider.GetEffector();
    if (effector == nullptr || effector->BlocksAllContacts())
        return false;
    const GameObject* gameObject = other.GetGameObject();
    // The remainder keeps the shift below 32 bits. Layer 8 tests bit 0x100, and a collider without
    // a game object counts as layer 0.
    const uint32_t layer = gameObject != nullptr ? gameObject->GetLayer() % 32u : 0u;
    if ((effector->GetColliderMask() & (1u << layer)) == 0)
        return false;
    // Effectors move dynamic bodies only, so a static or kinematic body, or none at all, is
    // refused.
    b2Body* body = other.GetFixtureBody();
    return body != nullptr && GetBodyType(body) == kBody2DDynamic;
}
} // namespace

// Both directions must agree, because either collider may have an effector with a mask of its own.
bool EffectorShouldCollide(Collider2D& colliderA, Collider2D& colliderB)
{
    return colliderA.IsActiveAndEnabled() && colliderB.IsActiveAndEnabled() && EffectorSideTest(colliderA, colliderB) &&
           EffectorSideTest(colliderB, colliderA);
}

// ---- AreaEffector2D --------------------------------------------------------

void AreaEffector2D::Reset()
{
    Super::Reset();
    m_UseGlobalAngle = false;
    m_ForceAngle = 0.0f;
    m_ForceMagnitude = 10.0f;
    m_ForceVariation = 0.0f;
    m_ForceTarget = 0;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
}

void AreaEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_ForceAngle = Clamp(m_ForceAngle, -kAngleBound, kAngleBound);
    m_ForceMagnitude = Clamp(m_ForceMagnitude, -kBound, kBound);
    m_ForceVariation = Clamp(m_ForceVariation, -kBound, kBound);
    m_Drag = Clamp(m_Drag, 0.0f, kBound);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, kBound);
    // The field is only checked against its upper limit; a larger value falls back to target 0.
    if (m_ForceTarget > 1)
        m_ForceTarget = 0;
}

template <class TransferFunction> void AreaEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_UseGlobalAngle, "m_UseGlobalAngle");
        transfer.Align();
        transfer.Transfer(m_ForceAngle, "m_ForceAngle");
        transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
        transfer.Transfer(m_ForceVariation, "m_ForceVariation");
        transfer.Transfer(m_ForceTarget, "m_ForceTarget");
        transfer.Transfer(m_Drag, "m_Drag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        // Data of version 1 or lower is taken to use a global angle. This has to follow the field
        // reads, which would otherwise overwrite the value.
        if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
            if (transfer.IsVersionAtMost(1))
                m_UseGlobalAngle = true;
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(AreaEffector2D)

void AreaEffector2D::SetForceAngle(float value)
{
    Store(m_ForceAngle, value, -kAngleBound, kAngleBound);
}
void AreaEffector2D::SetForceMagnitude(float value)
{
    Store(m_ForceMagnitude, value, -kBound, kBound);
}
void AreaEffector2D::SetForceVariation(float value)
{
    Store(m_ForceVariation, value, -kBound, kBound);
}
void AreaEffector2D::SetDrag(float value)
{
    Store(m_Drag, value, 0.0f, kBound);
}
void AreaEffector2D::SetAngularDrag(float value)
{
    Store(m_AngularDrag, value, 0.0f, kBound);
}

void AreaEffector2D::ApplyForces(float dt)
{
    // One random draw serves all bodies of this call: magnitude 10 with variation 5 gives a value
    // from 10 to 15, and a negative variation lowers it instead.
    const float magnitude = m_ForceMagnitude + m_Random.Fraction() * m_ForceVariation;
    float angle = m_ForceAngle * kDegrees;
    // Without the global switch the angle counts from the object's own z rotation: a force angle
    // of 30 on an object turned by 60 degrees pushes along 90.
    if (!m_UseGlobalAngle)
        if (const Transform* transform = GetTransform())
            angle += ZAngleOfRotation(transform->GetRotation());
    const Vector2f force(std::cos(angle) * magnitude, std::sin(angle) * magnitude);
    // The loop below recognises a body by its run of neighbouring records. Without the sort, a
    // body with several touching fixtures could be pushed more than once.
    SortContactsByBody();
    // Targets outside 0..1 act as 0.
    const bool atBounds = m_ForceTarget == 1;
    for (size_t i = 0; i < m_Contacts.Size();)
    {
        size_t end = i;
        b2Body* body = m_Contacts[i].otherBody;
        Vector2f lower(FLT_MAX, FLT_MAX), upper(-FLT_MAX, -FLT_MAX);
        // Joins the bounds of the body's touching fixtures and stops at the first record of
        // another body.
        for (; end < m_Contacts.Size() && m_Contacts[end].otherBody == body; ++end)
        {
            Vector2f low, high;
            GetFixtureBounds(m_Contacts[end].otherFixture, low, high);
            lower = Vector2f(std::min(lower.x, low.x), std::min(lower.y, low.y));
            upper = Vector2f(std::max(upper.x, high.x), std::max(upper.y, high.y));
        }
        // Moves past the run before the checks, so a body that is skipped cannot stall the loop.
        i = end;
        if (body == nullptr || GetBodyType(body) != kBody2DDynamic)
            continue;
        // A force at the centre of mass adds no spin; at the centre of the joined bounds it can.
        const Vector2f point = atBounds ? (lower + upper) * 0.5f : GetWorldCenter(body);
        ApplyForce(body, force, point, false);
        ApplyDrag(body, m_Drag, m_AngularDrag, dt);
    }
}

// ---- PointEffector2D -------------------------------------------------------

void PointEffector2D::Reset()
{
    Super::Reset();
    m_ForceMagnitude = -10.0f;
    m_ForceVariation = 0.0f;
    m_DistanceScale = 1.0f;
    m_ForceSource = 0;
    m_ForceTarget = 0;
    m_ForceMode = 0;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
}

void PointEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_ForceMagnitude = Clamp(m_ForceMagnitude, -kBound, kBound);
    m_ForceVariation = Clamp(m_ForceVariation, -kBound, kBound);
    // The lower limit stays above zero, so distance always keeps some influence on the falloff
    // modes.
    m_DistanceScale = Clamp(m_DistanceScale, 0.0001f, kBound);
    m_Drag = Clamp(m_Drag, 0.0f, kBound);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, kBound);
    if (m_ForceSource > 1)
        m_ForceSource = 0;
    if (m_ForceTarget > 1)
        m_ForceTarget = 0;
    if (m_ForceMode > 2)
        m_ForceMode = 2;
}

template <class TransferFunction> void PointEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
        transfer.Transfer(m_ForceVariation, "m_ForceVariation");
        transfer.Transfer(m_DistanceScale, "m_DistanceScale");
        transfer.Transfer(m_ForceSource, "m_ForceSource");
        transfer.Transfer(m_ForceTarget, "m_ForceTarget");
        transfer.Transfer(m_ForceMode, "m_ForceMode");
        transfer.Transfer(m_Drag, "m_Drag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(PointEffector2D)

void PointEffector2D::SetForceMagnitude(float value)
{
    Store(m_ForceMagnitude, value, -kBound, kBound);
}
void PointEffector2D::SetForceVariation(float value)
{
    Store(m_ForceVariation, value, -kBound, kBound);
}
void PointEffector2D::SetDistanceScale(float value)
{
    Store(m_DistanceScale, value, 0.0001f, kBound);
}
void PointEffector2D::SetDrag(float value)
{
    Store(m_Drag, value, 0.0f, kBound);
}
void PointEffector2D::SetAngularDrag(float value)
{
    Store(m_AngularDrag, value, 0.0f, kBound);
}

// Pushes touching dynamic bodies away from a source point, or towards it when the magnitude is
// negative. A body gets one force, the mean over its touching fixtures.
void PointEffector2D::ApplyForces(float dt)
{
    const float magnitude = m_ForceMagnitude + m_Random.Fraction() * m_ForceVariation;
    SortContactsByBody();
    // An empty list has to end here, because the source below is read from record 0.
    if (m_Contacts.Empty())
        return;
    // Sources, targets and modes outside their ranges act as 0.
    const bool sourceAtBounds = m_ForceSource == 1;
    const bool targetAtBounds = m_ForceTarget == 1;
    Vector2f fixedSource;
    // A source that does not depend on the fixture is found once, from the first record: the
    // position of the effector's body if that body has user data, otherwise the collider's
    // transform.
    if (!sourceAtBounds)
    {
        const EffectorContact& first = m_Contacts[0];
        if (first.effectorBody != nullptr && GetBodyUserData(first.effectorBody) != nullptr)
            fixedSource = GetBodyPosition(first.effectorBody);
        else if (const Transform* transform =
                     first.effectorCollider != nullptr ? first.effectorCollider->GetTransform() : nullptr)
            fixedSource = Vector2f(transform->GetPosition().x, transform->GetPosition().y);
    }
    for (size_t i = 0; i < m_Contacts.Size();)
    {
        b2Body* body = m_Contacts[i].otherBody;
        size_t end = i;
        while (end < m_Contacts.Size() && m_Contacts[end].otherBody == body)
            ++end;
        if (body == nullptr || GetBodyType(body) != kBody2DDynamic)
        {
            i = end;
            continue;
        }
        Vector2f forceSum, pointSum;
        for (size_t r = i; r < end; ++r)
        {
            const EffectorContact& record = m_Contacts[r];
            const Vector2f source = sourceAtBounds ? BoundsCenter(record.effectorFixture) : fixedSource;
            const Vector2f target = targetAtBounds ? BoundsCenter(record.otherFixture) : GetWorldCenter(body);
            Vector2f d = target - source;
            float length = std::sqrt(d.x * d.x + d.y * d.y);
            // Closer than this there is no usable direction. d stays unscaled and almost zero, so
            // the force fades out instead of being divided by zero.
            if (length < FLT_EPSILON)
                length = 0.0f;
            else
                d = d * (1.0f / length);
            const float scaled = length * m_DistanceScale;
            // k never drops below 1, so the falloff cannot raise the force above the magnitude
            // near the source. With magnitude -10, scale 1 and distance 2, mode 0 gives -10, mode
            // 1 gives -5 and mode 2 gives -2.5; at distance 0.5 all three give -10.
            const float k = scaled > 1.0f ? scaled : 1.0f;
            const float amount = m_ForceMode == 1 ? magnitude / k : m_ForceMode == 2 ? magnitude / (k * k) : magnitude;
            forceSum = forceSum + d * amount;
            pointSum = pointSum + target;
        }
        // The mean keeps a body with many touching fixtures from getting a multiple of the force.
        // The run holds at least record i, so the divisor is not zero.
        const float inverse = 1.0f / static_cast<float>(end - i);
        ApplyForce(body, forceSum * inverse, pointSum * inverse, false);
        ApplyDrag(body, m_Drag, m_AngularDrag, dt);
        i = end;
    }
}

// ---- BuoyancyEffector2D ----------------------------------------------------

namespace
{
// The z part of the cross product, twice the signed area of the triangle spanned by a and b;
// positive when b lies counter-clockwise of a.
float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}
} // namespace

// Area and centroid of the part of a disc under the horizontal line y = h. d is the height of that
// line above the centre: under -r nothing is covered, and above r the whole disc is.
SubmergedArea2D ComputeCircleSubmergedArea(const BodyPose2D& pose, const Vector2f& center, float r, float h)
{
    SubmergedArea2D out;
    const Vector2f p = pose.Apply(center);
    const float d = h - p.y;
    if (d < FLT_MIN - r)
        return out;
    if (r < d)
    {
        out.area = 3.1415927f * r * r;
        out.centroid = p;
        return out;
    }
    // Circular segment formula. With r = 1 and the surface through the centre, d is 0, so the area
    // is 1.5707964, half the disc, and the centroid lies 0.6666667 / 1.5707964, about 0.424, under
    // the centre.
    const float rest = r * r - d * d;
    out.area = d * std::sqrt(rest) + (std::asin(d / r) + 1.5707964f) * r * r;
    out.centroid = p + Vector2f(0.0f, -0.6666667f * std::pow(rest, 1.5f) / out.area);
    return out;
}

// Clips a polygon at the surface and sums a fan of triangles over the submerged part. It needs at
// most 8 vertices, the size of the depth array, in convex, counter-clockwise order: convexity
// limits the surface to two crossings, and the winding makes the triangle areas positive.
SubmergedArea2D ComputePolygonSubmergedArea(const BodyPose2D& pose, int n, const Vector2f* v, float cachedArea,
                                            const Vector2f& cachedCenter, float h)
{
    SubmergedArea2D out;
    if (n < 3)
        return out;
    // The surface in the polygon's space: normal R^T (0, 1), offset h - y.
    const Vector2f normal(pose.s, pose.c);
    const float offset = h - pose.position.y;
    float depth[8];
    int entry = -1, exit = -1, crossings = 0;
    bool lastSubmerged = false;
    for (int i = 0; i < n; ++i)
    {
        // Signed height above the surface, negative when submerged. A vertex within FLT_EPSILON of
        // the surface counts as dry.
        depth[i] = normal.x * v[i].x + normal.y * v[i].y - offset;
        const bool submerged = depth[i] < -FLT_EPSILON;
        // entry and exit hold the vertex before the crossed edge: entry leads from dry to
        // submerged, exit from submerged to dry.
        if (i > 0 && submerged != lastSubmerged)
        {
            (submerged ? entry : exit) = i - 1;
            ++crossings;
        }
        lastSubmerged = submerged;
    }
    // No change of side means that the polygon is wholly submerged or wholly dry. In the first
    // case the cached area and centre are used, in the second the result stays empty.
    if (crossings == 0)
    {
        if (lastSubmerged)
        {
            out.area = cachedArea;
            out.centroid = pose.Apply(cachedCenter);
        }
        return out;
    }
    // The loop does not test the edge from the last vertex to the first, so a single crossing puts
    // the other one there. For a unit square around the origin, starting at the lower left, and h
    // = 0, the depths are -0.5, -0.5, 0.5, 0.5: exit is 1 and entry becomes 3.
    if (crossings == 1)
        (entry == -1 ? entry : exit) = n - 1;
    const int entry2 = (entry + 1) % n, exit2 = (exit + 1) % n;
    // Finds where the depth reaches 0 along each crossed edge. Both factors are 0.5 for that
    // square, which gives the points (-0.5, 0) and (0.5, 0). The two ends of a crossed edge lie on
    // different sides, so the divisor is not zero.
    const float entryT = -depth[entry] / (depth[entry2] - depth[entry]);
    const float exitT = -depth[exit] / (depth[exit2] - depth[exit]);
    const Vector2f entryPoint = v[entry] + (v[entry2] - v[entry]) * entryT;
    const Vector2f exitPoint = v[exit] + (v[exit2] - v[exit]) * exitT;
    Vector2f sum;
    Vector2f p2 = v[entry2];
    // Walks the submerged vertices from entry to exit and puts the exit point in place of the
    // first dry vertex. The square gives two triangles of 0.25, so an area of 0.5 and a centroid
    // of (0, -0.25).
    for (int i = entry2; i != exit2;)
    {
        i = (i + 1) % n;
        const Vector2f p3 = i == exit2 ? exitPoint : v[i];
        const float triangle = 0.5f * Cross(p2 - entryPoint, p3 - entryPoint);
        out.area += triangle;
        sum = sum + (entryPoint + p2 + p3) * (triangle * 0.33333334f);
        p2 = p3;
    }
    if (out.area != 0.0f)
        out.centroid = pose.Apply(sum * (1.0f / out.area));
    return out;
}

SubmergedArea2D ComputeCapsuleSubmergedArea(const BodyPose2D& pose, const Vector2f& c1, const Vector2f& c2, float r,
                                            float cachedArea, const Vector2f& cachedCenter, float h)
{
    Vector2f u = c2 - c1;
    const float length = std::sqrt(u.x * u.x + u.y * u.y);
    if (length >= FLT_EPSILON)
        u = u * (1.0f / length);
    const Vector2f p(-u.y, u.x);
    // The corners run counter-clockwise, as the polygon clipping needs: for u = (1, 0) they are
    // upper left, lower left, lower right and upper right.
    const Vector2f box[4] = {c1 - u * r + p * r, c1 - u * r - p * r, c2 + u * r - p * r, c2 + u * r + p * r};
    return ComputePolygonSubmergedArea(pose, 4, box, cachedArea, cachedCenter, h);
}

void BuoyancyEffector2D::Reset()
{
    Super::Reset();
    m_SurfaceLevel = 0.0f;
    m_Density = 2.0f;
    m_LinearDrag = 5.0f;
    m_AngularDrag = 5.0f;
    m_FlowAngle = 0.0f;
    m_FlowMagnitude = 0.0f;
    m_FlowVariation = 0.0f;
}

void BuoyancyEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_SurfaceLevel = Clamp(m_SurfaceLevel, -kBound, kBound);
    m_Density = Clamp(m_Density, 0.0f, kBound);
    m_LinearDrag = Clamp(m_LinearDrag, 0.0f, kBound);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, kBound);
    m_FlowAngle = Clamp(m_FlowAngle, -kAngleBound, kAngleBound);
    m_FlowMagnitude = Clamp(m_FlowMagnitude, -kBound, kBound);
    m_FlowVariation = Clamp(m_FlowVariation, -kBound, kBound);
}

template <class TransferFunction> void BuoyancyEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_SurfaceLevel, "m_SurfaceLevel");
        transfer.Transfer(m_Density, "m_Density");
        transfer.Transfer(m_LinearDrag, "m_LinearDrag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        transfer.Transfer(m_FlowAngle, "m_FlowAngle");
        transfer.Transfer(m_FlowMagnitude, "m_FlowMagnitude");
        transfer.Transfer(m_FlowVariation, "m_FlowVariation");
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(BuoyancyEffector2D)

void BuoyancyEffector2D::SetDensity(float value)
{
    Store(m_Density, value, 0.0f, kBound);
    // Wakes the touching bodies, so that a floating body at rest responds to the new density.
    WakeContactBodies();
}

namespace
{
// The submerged part of one fixture of a body at its pose.
SubmergedArea2D SubmergedPart(b2Fixture* fixture, const BodyPose2D& pose, float h)
{
    ShapeDescription2D shape;
    const float area = GetFixtureArea(fixture);
    const Vector2f center = GetFixtureMassCenter(fixture);
    switch (GetFixtureShapeKind(fixture))
    {
    case kShape2DCircle:
    {
        Vector2f points[1];
        GetFixtureVertices(fixture, points, 1);
        return ComputeCircleSubmergedArea(pose, points[0], GetFixtureRadius(fixture), h);
    }
    case kShape2DPolygon:
    {
        Vector2f points[8];
        // The limit of 8 matches the depth array in ComputePolygonSubmergedArea; the two have to
        // change together.
        const int count = GetFixtureVertices(fixture, points, 8);
        return ComputePolygonSubmergedArea(pose, count, points, area, center, h);
    }
    case kShape2DCapsule:
        if (GetFixtureQueryShape(fixture, shape))
            return ComputeCapsuleSubmergedArea(pose, shape.p1, shape.p2, shape.radius, area, center, h);
        return SubmergedArea2D();
    // Other shape kinds give an empty result, which the caller drops with its area test.
    default:
        return SubmergedArea2D();
    }
}
} // namespace

void BuoyancyEffector2D::ApplyForces(float dt)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const Vector2f gravity = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f);
    const float flow = m_FlowMagnitude + m_Random.Fraction() * m_FlowVariation;
    const float flowAngle = m_FlowAngle * kDegrees;
    const Vector2f flowVector(std::cos(flowAngle) * flow, std::sin(flowAngle) * flow);
    const Transform* transform = GetTransform();
    // dt divides the drag limits below, so a zero, negative or NaN step ends here.
    if (transform == nullptr || !(dt > 0.0f))
        return;
    // The surface is a level line in world space, whatever the object's rotation. An object at
    // height 3 with y scale 2 and surface level 0.5 puts it at 4.
    const float h = transform->GetPosition().y + transform->GetLossyScale().y * m_SurfaceLevel;
    const SolverTuning& tuning = GetSolverTuning();
    for (size_t i = 0; i < m_Contacts.Size(); ++i)
    {
        const EffectorContact& record = m_Contacts[i];
        b2Body* body = record.otherBody;
        b2Fixture* fixture = record.otherFixture;
        // Sensors and fixtures without area displace nothing, and only dynamic bodies can be
        // moved.
        if (body == nullptr || GetBodyType(body) != kBody2DDynamic || IsFixtureSensor(fixture) ||
            GetFixtureArea(fixture) == 0.0f)
            continue;
        const Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(GetBodyUserData(body));
        if (rigidbody != nullptr && rigidbody->GetUseAutoMass() && GetFixtureDensity(fixture) == 0.0f)
            continue;
        BodyPose2D pose;
        pose.position = GetBodyPosition(body);
        pose.c = std::cos(GetBodyAngle(body));
        pose.s = std::sin(GetBodyAngle(body));
        const SubmergedArea2D part = SubmergedPart(fixture, pose, h);
        if (part.area < FLT_EPSILON)
            continue;
        const float gravityScale = rigidbody != nullptr ? rigidbody->GetGravityScale() : GetGravityScale(body);
        // Lift works against gravity in proportion to density and submerged area: gravity -9.81,
        // density 2, area 0.5 and gravity scale 1 give 9.81 upwards. The flow also grows with the
        // submerged area.
        Vector2f force = gravity * (-m_Density * part.area) * gravityScale + flowVector * part.area;
        Vector2f relative = GetLinearVelocityFromWorldPoint(body, part.centroid);
        // Drag counts motion relative to the effector's own body at the submerged centroid, so a
        // moving effector drags bodies along with it.
        if (record.effectorBody != nullptr)
            relative = relative - GetLinearVelocityFromWorldPoint(record.effectorBody, part.centroid);
        // Mass / dt is the factor that would stop the mass within one step, so the cap keeps
        // strong drag from throwing the body backwards. With drag 5, area 0.5, mass 0.02 and dt
        // 0.02, the factor 2.5 is cut to 1.
        force = force - relative * std::min(m_LinearDrag * part.area, GetMass(body) / dt);
        // Compares squares to save a root. A force within the linear sleep tolerance is not
        // applied at all.
        if (force.x * force.x + force.y * force.y > tuning.linearSleepTolerance * tuning.linearSleepTolerance)
            ApplyForce(body, force, part.centroid, false);
        // The same cap for spin, with inertia in place of mass.
        const float torque = -GetAngularVelocity(body) * std::min(m_AngularDrag * part.area, GetInertia(body) / dt);
        if (torque * torque > tuning.angularSleepTolerance * tuning.angularSleepTolerance)
            ApplyTorque(body, torque, false);
    }
}

// ---- PlatformEffector2D ----------------------------------------------------

void PlatformEffector2D::Reset()
{
    Super::Reset();
    m_UseOneWay = true;
    m_UseOneWayGrouping = false;
    m_UseSideFriction = false;
    m_UseSideBounce = false;
    m_SurfaceArc = 180.0f;
    m_SideArc = 1.0f;
    m_RotationalOffset = 0.0f;
}

void PlatformEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Here infinities become 0 as well as NaN, unlike with Clamp, which sends them to a bound.
    m_RotationalOffset =
        std::isfinite(m_RotationalOffset) ? std::clamp(m_RotationalOffset, -kAngleBound, kAngleBound) : 0.0f;
    m_SurfaceArc = std::isfinite(m_SurfaceArc) ? std::clamp(m_SurfaceArc, 0.0f, 360.0f) : 0.0f;
    m_SideArc = std::isfinite(m_SideArc) ? std::clamp(m_SideArc, 0.0f, 180.0f) : 0.0f;
}

template <class TransferFunction> void PlatformEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_RotationalOffset, "m_RotationalOffset");
        transfer.Transfer(m_UseOneWay, "m_UseOneWay");
        transfer.Transfer(m_UseOneWayGrouping, "m_UseOneWayGrouping");
        transfer.Align();
        transfer.Transfer(m_SurfaceArc, "m_SurfaceArc");
        transfer.Transfer(m_UseSideFriction, "m_UseSideFriction");
        transfer.Transfer(m_UseSideBounce, "m_UseSideBounce");
        transfer.Align();
        transfer.Transfer(m_SideArc, "m_SideArc");
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(PlatformEffector2D)

void PlatformEffector2D::SetSurfaceArc(float value)
{
    Store(m_SurfaceArc, value, 0.0f, 360.0f);
    // A new arc changes which contacts pass through, so those judged by the old one have to be
    // decided again.
    RefreshEffector();
}
void PlatformEffector2D::SetSideArc(float value)
{
    Store(m_SideArc, value, 0.0f, 180.0f);
    RefreshEffector();
}
void PlatformEffector2D::SetRotationalOffset(float value)
{
    Store(m_RotationalOffset, value, -kAngleBound, kAngleBound);
    RefreshEffector();
}

namespace
{
// In Box2D, disabling a contact holds for the current step only. The one-way flag marks the
// contact beyond that, and HasContactOneWayFlag looks for it later.
void DisableForLife(b2Contact* contact)
{
    SetContactEnabled(contact, false);
    SetContactOneWayFlag(contact, true);
}

// Passed to the callback through its void pointer, because the lambda captures nothing.
struct GroupSearch
{
    const PlatformEffector2D* platform;
    bool found = false;
};
} // namespace

// Lets a body pass the platform as a whole: if one of its contacts with this platform has the
// one-way flag, the new contact gets it too. Otherwise a body made of several fixtures could get
// through with one and be stopped by the next.
void PlatformEffector2D::ApplyGroupDisable(const EffectorContact& record)
{
    if (record.otherBody == nullptr)
        return;
    GroupSearch search{this};
    ForEachBodyContact(
        record.otherBody,
        [](void* userData, b2Contact* contact)
        {
            GroupSearch& search = *static_cast<GroupSearch*>(userData);
            if (!HasContactOneWayFlag(contact))
                return true;
            for (b2Fixture* fixture : {GetContactFixtureA(contact), GetContactFixtureB(contact)})
            {
                const Collider2D* collider = static_cast<Collider2D*>(GetFixtureUserData(fixture));
                if (collider != nullptr && CachedEffector(*collider) == search.platform)
                    search.found = true;
            }
            // Gives false once a match is found, since further contacts cannot change the answer.
            return !search.found;
        },
        &search);
    if (search.found)
        DisableForLife(record.contact);
}

void PlatformEffector2D::OnContactBegin(const EffectorContact& record)
{
    // With one-way off and both side effects allowed there is nothing to alter on the contact.
    if (!m_UseOneWay && m_UseSideFriction && m_UseSideBounce)
        return;
    if (m_UseOneWayGrouping)
        ApplyGroupDisable(record);
    // Covers a contact that the grouping step has just disabled; its friction and bounce no longer
    // matter.
    if (HasContactOneWayFlag(record.contact))
        return;
    // A zero arc accepts no direction, so the contact is disabled without looking at its normal.
    if (m_UseOneWay && m_SurfaceArc < FLT_EPSILON)
    {
        DisableForLife(record.contact);
        return;
    }
    const float theta = m_RotationalOffset * kDegrees;
    // A positive offset turns the up direction counter-clockwise: 90 degrees gives (-1, 0).
    const Vector3f localUp(std::sin(-theta), std::cos(-theta), 0.0f);
    const Transform* transform = record.effectorCollider != nullptr ? record.effectorCollider->GetTransform() : nullptr;
    const Vector3f worldUp3 = transform != nullptr ? transform->TransformVector(localUp) : localUp;
    Vector2f up(worldUp3.x, worldUp3.y);
    const float upLength = std::sqrt(worldUp3.x * worldUp3.x + worldUp3.y * worldUp3.y + worldUp3.z * worldUp3.z);
    // The transformed vector can carry scale, so it is divided by its length; one that has shrunk
    // to nothing has no direction and ends the method.
    if (upLength < FLT_EPSILON)
        return;
    up = up * (1.0f / upLength);
    Vector2f normal, point;
    record.WorldNormal(normal, point);
    if (m_UseOneWay)
    {
        // s is the cosine of the angle between the contact normal and up, c the cosine of half the
        // arc. An arc of 180 gives c = 0, so normals pointing below the horizontal of an upright
        // platform pass through; an arc of 90 sets the limit at 45 degrees, about 0.707. The 1e-6
        // margin keeps borderline contacts solid.
        const float s = normal.x * up.x + normal.y * up.y;
        const float c = std::cos(0.5f * m_SurfaceArc * kDegrees);
        if (std::fabs(s - c) > 1e-6f && s < c)
        {
            DisableForLife(record.contact);
            return;
        }
    }
    if (m_UseSideFriction && m_UseSideBounce)
        return;
    // q is near 1 or -1 when the normal is at right angles to up, which means a side hit. With a
    // side arc of 1, c is the cosine of 0.5 degrees, about 0.99996, so only nearly exact side hits
    // count.
    const float q = normal.x * up.y - normal.y * up.x;
    const float c = std::cos(0.5f * m_SideArc * kDegrees);
    if (q < -c || q > c)
    {
        if (!m_UseSideFriction)
            SetContactFriction(record.contact, 0.0f);
        if (!m_UseSideBounce)
            SetContactRestitution(record.contact, 0.0f);
    }
    else
    {
        // A contact that is not on a side gets its normal friction and bounce back, in case they
        // were set to zero before.
        ResetContactFriction(record.contact);
        ResetContactRestitution(record.contact);
    }
}

// ---- SurfaceEffector2D -----------------------------------------------------

void SurfaceEffector2D::Reset()
{
    Super::Reset();
    m_Speed = 1.0f;
    m_SpeedVariation = 0.0f;
    m_ForceScale = 0.1f;
    m_UseContactForce = false;
    m_UseFriction = true;
    m_UseBounce = true;
}

void SurfaceEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Speed = Clamp(m_Speed, -kBound, kBound);
    m_SpeedVariation = Clamp(m_SpeedVariation, -kBound, kBound);
    m_ForceScale = Clamp(m_ForceScale, 0.0f, 1.0f);
}

template <class TransferFunction> void SurfaceEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_SpeedVariation, "m_SpeedVariation");
        transfer.Transfer(m_ForceScale, "m_ForceScale");
        transfer.Transfer(m_UseContactForce, "m_UseContactForce");
        transfer.Transfer(m_UseFriction, "m_UseFriction");
        transfer.Transfer(m_UseBounce, "m_UseBounce");
        transfer.Align();
    }
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(SurfaceEffector2D)

void SurfaceEffector2D::SetSpeed(float value)
{
    Store(m_Speed, value, -kBound, kBound);
}
void SurfaceEffector2D::SetSpeedVariation(float value)
{
    Store(m_SpeedVariation, value, -kBound, kBound);
}
void SurfaceEffector2D::SetForceScale(float value)
{
    Store(m_ForceScale, value, 0.0f, 1.0f);
}
void SurfaceEffector2D::SetUseFriction(bool value)
{
    m_UseFriction = value;
    // Friction is stored on the contact, so a change has to be written to the tracked contacts
    // that already exist.
    ApplyContactSettings();
}
void SurfaceEffector2D::SetUseBounce(bool value)
{
    m_UseBounce = value;
    ApplyContactSettings();
}

// Handles both states of each switch, unlike OnContactBegin, because an existing contact may hold
// a zero from an earlier setting that has to be undone.
void SurfaceEffector2D::ApplyContactRules(b2Contact* contact) const
{
    if (m_UseFriction)
        ResetContactFriction(contact);
    else
        SetContactFriction(contact, 0.0f);
    if (m_UseBounce)
        ResetContactRestitution(contact);
    else
        SetContactRestitution(contact, 0.0f);
}

void SurfaceEffector2D::OnContactBegin(const EffectorContact& record)
{
    if (!m_UseFriction)
        SetContactFriction(record.contact, 0.0f);
    if (!m_UseBounce)
        SetContactRestitution(record.contact, 0.0f);
}

void SurfaceEffector2D::ApplyContactSettings()
{
    for (size_t i = 0; i < m_Contacts.Size(); ++i)
        ApplyContactRules(m_Contacts[i].contact);
}

// Drives touching dynamic bodies towards a set speed along the surface. The step length is not
// used: m_ForceScale alone sets what share of the speed difference is applied per call.
void SurfaceEffector2D::ApplyForces(float)
{
    for (size_t i = 0; i < m_Contacts.Size(); ++i)
    {
        const EffectorContact& record = m_Contacts[i];
        Vector2f normal, point;
        const bool hasPoint = record.WorldNormal(normal, point);
        // Drawn once per contact, before the body is checked, so records do not share one
        // variation.
        const float speed = m_Speed + m_Random.Fraction() * m_SpeedVariation;
        // The normal turned a quarter clockwise: (0, 1) on top of a floor gives (1, 0), so a
        // positive speed carries bodies to the right there.
        const Vector2f tangent(normal.y, -normal.x);
        b2Body* body = record.otherBody;
        if (body == nullptr || GetBodyType(body) != kBody2DDynamic)
            continue;
        const Vector2f v = GetLinearVelocity(body);
        const float along = v.x * tangent.x + v.y * tangent.y;
        // Only the difference to the wanted speed counts, so a body that is too fast is slowed.
        // Speed 1, a body at rest, scale 0.1 and mass 2 give 0.2.
        const Vector2f impulse = tangent * ((speed - along) * m_ForceScale * GetMass(body));
        // The contact point can add spin, the centre of mass does not. Without a contact point the
        // centre is used even if the contact force is switched on.
        const Vector2f at = m_UseContactForce && hasPoint ? point : GetWorldCenter(body);
        ApplyForce(body, impulse, at, true);
    }
}

// ---- Registration ----------------------------------------------------------

void RegisterEffector2DClasses(TypeRegistry& registry)
{
    ObjectClassInfo info{248, "Effector2D", "", true};
    info.facts.families = kFamilyEffectors2D;
    // The effector family is part of its own conflict set, so one 2D effector conflicts with
    // another as well as with 3D bodies.
    info.facts.conflictsWith = kFamilyBodies3D | kFamilyEffectors2D;
    RegisterObjectClass<Effector2D>(registry, info);
    RegisterObjectClass<AreaEffector2D>(registry, {249, "AreaEffector2D"});
    RegisterObjectClass<BuoyancyEffector2D>(registry, {253, "BuoyancyEffector2D"});
    RegisterObjectClass<PointEffector2D>(registry, {250, "PointEffector2D"});
    RegisterObjectClass<PlatformEffector2D>(registry, {251, "PlatformEffector2D"});
    RegisterObjectClass<SurfaceEffector2D>(registry, {252, "SurfaceEffector2D"});
    // Maps former field names to the present ones, so data that still has m_ForceDirection fills
    // m_ForceAngle. Renaming a serialized field again needs another entry here.
    RegisterRenamedField("AreaEffector2D", "m_ForceDirection", "m_ForceAngle");
    RegisterRenamedField("PlatformEffector2D", "m_OneWay", "m_UseOneWay");
    RegisterRenamedField("PlatformEffector2D", "m_SideFriction", "m_UseSideFriction");
    RegisterRenamedField("PlatformEffector2D", "m_SideBounce", "m_UseSideBounce");
    RegisterRenamedField("PlatformEffector2D", "m_SideAngleVariance", "m_SideArc");
}
