#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Physics2D/Physics2DList.h"
#include "Runtime/Rendering/Lighting/Projector.h"

class b2Body;
class b2Contact;
class b2Fixture;
class Collider2D;
class TypeRegistry;

// One contact between a fixture of a collider an effector uses and a fixture
// of another collider, seen from the effector.
struct EffectorContact
{
    b2Body* effectorBody = nullptr;
    Collider2D* effectorCollider = nullptr;
    b2Fixture* effectorFixture = nullptr;
    int effectorChildIndex = 0;
    b2Body* otherBody = nullptr;
    Collider2D* otherCollider = nullptr;
    b2Fixture* otherFixture = nullptr;
    int otherChildIndex = 0;
    b2Contact* contact = nullptr;
    // The contact's normal points from the effector when this is set, else
    // it is negated.
    bool effectorIsFixtureA = true;

    void Init(bool effectorIsB, Collider2D& collider, Collider2D& other, b2Contact* contact);
    // The world normal from the effector toward the other collider and the
    // first world point; false without points.
    bool WorldNormal(Vector2f& normal, Vector2f& point) const;
};

// The effectors' generator: xorshift128 seeded with 0, one fraction in [0, 1]
// per draw.
struct EffectorRandom
{
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
    uint32_t Next();
    float Fraction();
};

// The base of the components that act on the bodies touching the colliders
// of their game object that are marked as used by an effector. Contacts are
// tracked whether the effector is enabled or not; the step calls ApplyForces
// of every enabled effector that tracks contacts and has some. Main thread.
class Effector2D : public Behaviour
{
    SORVI_DECLARE_OBJECT_CLASS(Effector2D, Behaviour)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    Effector2D(MemoryLabel label, ObjectCreationMode mode);
    ~Effector2D() override;

    void Reset() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void OnContactBegin(const EffectorContact& record) { (void)record; }
    virtual void OnContactPreSolve(const EffectorContact& record) { (void)record; }
    virtual void ApplyForces(float timeStep) { (void)timeStep; }
    virtual bool TracksContacts() const { return true; }
    virtual bool BlocksAllContacts() const { return false; }
    virtual bool GetRequiresCollider() const { return true; }
    virtual bool GetDesignedForTrigger() const { return true; }
    virtual bool GetDesignedForNonTrigger() const { return false; }
    // Box2D filters the effector's colliders again and what they touch wakes.
    virtual void RefreshEffector();

    void AddContact(const EffectorContact& record);
    void RemoveContact(b2Contact* contact);
    const DynamicArray<EffectorContact>& GetContacts() const { return m_Contacts; }
    void WakeContactBodies();
    bool IsActiveAndEnabled();

    bool GetUseColliderMask() const { return m_UseColliderMask; }
    void SetUseColliderMask(bool use);
    uint32_t GetColliderMask() const { return m_ColliderMask.m_Bits; }
    void SetColliderMask(uint32_t mask);

    Physics2DListNode<Effector2D>& ListNode() { return m_ListNode; }

protected:
    // Sorts the tracked contacts so that the records of one body are
    // adjacent.
    void SortContactsByBody();
    DynamicArray<EffectorContact> m_Contacts;

private:
    bool m_UseColliderMask = true;
    BitField m_ColliderMask;
    Physics2DListNode<Effector2D> m_ListNode{this};
};

// Pushes every touching body in one direction, at its centre of mass or the
// centre of its touching fixtures' bounds, and damps it.
class AreaEffector2D : public Effector2D
{
    SORVI_DECLARE_OBJECT_CLASS(AreaEffector2D, Effector2D)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    AreaEffector2D(MemoryLabel label, ObjectCreationMode mode) : Effector2D(label, mode) {}
    void Reset() override;
    void CheckConsistency() override;
    void ApplyForces(float timeStep) override;

    bool m_UseGlobalAngle = false;
    float m_ForceAngle = 0.0f;
    float m_ForceMagnitude = 10.0f;
    float m_ForceVariation = 0.0f;
    int32_t m_ForceTarget = 0;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.0f;
    EffectorRandom m_Random;

    void SetForceAngle(float value);
    void SetForceMagnitude(float value);
    void SetForceVariation(float value);
    void SetDrag(float value);
    void SetAngularDrag(float value);
};

// Attracts or repels touching bodies from a source point with constant,
// inverse-linear or inverse-square falloff, and damps them.
class PointEffector2D : public Effector2D
{
    SORVI_DECLARE_OBJECT_CLASS(PointEffector2D, Effector2D)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    PointEffector2D(MemoryLabel label, ObjectCreationMode mode) : Effector2D(label, mode) {}
    void Reset() override;
    void CheckConsistency() override;
    void ApplyForces(float timeStep) override;

    float m_ForceMagnitude = -10.0f;
    float m_ForceVariation = 0.0f;
    float m_DistanceScale = 1.0f;
    int32_t m_ForceSource = 0;
    int32_t m_ForceTarget = 0;
    int32_t m_ForceMode = 0;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.0f;
    EffectorRandom m_Random;

    void SetForceMagnitude(float value);
    void SetForceVariation(float value);
    void SetDistanceScale(float value);
    void SetDrag(float value);
    void SetAngularDrag(float value);
};

// A fluid with a horizontal surface: buoyancy against gravity by submerged
// area, a flow force and drag relative to the fluid, per touching fixture.
class BuoyancyEffector2D : public Effector2D
{
    SORVI_DECLARE_OBJECT_CLASS(BuoyancyEffector2D, Effector2D)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    BuoyancyEffector2D(MemoryLabel label, ObjectCreationMode mode) : Effector2D(label, mode) {}
    void Reset() override;
    void CheckConsistency() override;
    void ApplyForces(float timeStep) override;

    float m_SurfaceLevel = 0.0f;
    float m_Density = 2.0f;
    float m_LinearDrag = 5.0f;
    float m_AngularDrag = 5.0f;
    float m_FlowAngle = 0.0f;
    float m_FlowMagnitude = 0.0f;
    float m_FlowVariation = 0.0f;
    EffectorRandom m_Random;

    // Stores the clamped density and wakes every body it touches.
    void SetDensity(float value);
};

// A one-way platform: contacts from outside its surface arc are disabled for
// their life; side contacts may lose friction and bounce.
class PlatformEffector2D : public Effector2D
{
    SORVI_DECLARE_OBJECT_CLASS(PlatformEffector2D, Effector2D)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    PlatformEffector2D(MemoryLabel label, ObjectCreationMode mode) : Effector2D(label, mode) {}
    void Reset() override;
    void CheckConsistency() override;
    void OnContactBegin(const EffectorContact& record) override;
    bool TracksContacts() const override { return false; }
    bool GetDesignedForTrigger() const override { return false; }
    bool GetDesignedForNonTrigger() const override { return true; }

    bool m_UseOneWay = true;
    bool m_UseOneWayGrouping = false;
    bool m_UseSideFriction = false;
    bool m_UseSideBounce = false;
    float m_SurfaceArc = 180.0f;
    float m_SideArc = 1.0f;
    float m_RotationalOffset = 0.0f;

    void SetSurfaceArc(float value);
    void SetSideArc(float value);
    void SetRotationalOffset(float value);

private:
    void ApplyGroupDisable(const EffectorContact& record);
};

// A conveyor belt: drives touching bodies along the contact surface and may
// take friction and bounce from its contacts.
class SurfaceEffector2D : public Effector2D
{
    SORVI_DECLARE_OBJECT_CLASS(SurfaceEffector2D, Effector2D)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    SurfaceEffector2D(MemoryLabel label, ObjectCreationMode mode) : Effector2D(label, mode) {}
    void Reset() override;
    void CheckConsistency() override;
    void OnContactBegin(const EffectorContact& record) override;
    void ApplyForces(float timeStep) override;
    bool GetDesignedForTrigger() const override { return false; }
    bool GetDesignedForNonTrigger() const override { return true; }
    // The friction and bounce rules again for every tracked contact.
    void ApplyContactSettings();

    float m_Speed = 1.0f;
    float m_SpeedVariation = 0.0f;
    float m_ForceScale = 0.1f;
    bool m_UseContactForce = false;
    bool m_UseFriction = true;
    bool m_UseBounce = true;
    EffectorRandom m_Random;

    void SetSpeed(float value);
    void SetSpeedVariation(float value);
    void SetForceScale(float value);
    void SetUseFriction(bool value);
    void SetUseBounce(bool value);

private:
    void ApplyContactRules(b2Contact* contact) const;
};

// The submerged part of a shape of a body at its pose under the horizontal
// surface y = h (world area and centroid). Polygons that lie wholly under
// take the fixture's cached area and centre (body space); a capsule counts
// as its bounding rectangle.
struct BodyPose2D
{
    Vector2f position;
    float c = 1.0f, s = 0.0f; // cosine and sine of the angle
    Vector2f Apply(const Vector2f& v) const
    {
        return Vector2f(c * v.x - s * v.y + position.x, s * v.x + c * v.y + position.y);
    }
};
struct SubmergedArea2D
{
    float area = 0.0f;
    Vector2f centroid;
};
SubmergedArea2D ComputeCircleSubmergedArea(const BodyPose2D& pose, const Vector2f& center, float radius, float h);
SubmergedArea2D ComputePolygonSubmergedArea(const BodyPose2D& pose, int count, const Vector2f* vertices,
                                            float cachedArea, const Vector2f& cachedCenter, float h);
SubmergedArea2D ComputeCapsuleSubmergedArea(const BodyPose2D& pose, const Vector2f& c1, const Vector2f& c2,
                                            float radius, float cachedArea, const Vector2f& cachedCenter, float h);

// The contact listener's and the contact filter's steps.
void BeginEffectorContact(bool effectorIsB, Collider2D& collider, Collider2D& other, b2Contact* contact);
void PreSolveEffectorContacts(b2Contact* contact);
// Whether the collider is used by an effector that filters by its mask.
bool UsesEffectorMask(const Collider2D& collider);
bool EffectorShouldCollide(Collider2D& colliderA, Collider2D& colliderB);

// Registers the six effector classes in the module's order.
void RegisterEffector2DClasses(TypeRegistry& registry);
