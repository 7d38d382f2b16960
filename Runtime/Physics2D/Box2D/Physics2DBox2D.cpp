#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"

#include <box2d/b2_collision.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

// Box2D's allocations: 16-byte aligned under the module's label. Defining
// them here replaces the library's defaults for the whole process.
void* b2Alloc_Default(int32 size)
{
    return LabelAlloc(static_cast<size_t>(size > 0 ? size : 1), 16, kMemPhysics2D, 0, __FILE__, __LINE__);
}

void b2Free_Default(void* mem)
{
    LabelFree(mem, kMemPhysics2D);
}

namespace physics2d
{
namespace
{
SolverTuning s_Tuning;

bool Finite(float value)
{
    return std::isfinite(value);
}

b2Vec2 ToB2(const Vector2f& v)
{
    return b2Vec2(v.x, v.y);
}

Vector2f FromB2(const b2Vec2& v)
{
    return Vector2f(v.x, v.y);
}

// The module's record of a fixture: its owner and the mass data of its shape
// at its own density (Box2D holds density 0).
struct FixtureRecord
{
    void* userData;
    float density;
    bool isSensor;
    b2MassData massData;
    float area;
    // The mass data at density 1 of the logical shape (zero on the fixtures
    // after the first of a shape), the shape's kind and whether this is its
    // first fixture.
    b2MassData unitMass{};
    ShapeKind2D kind = kShape2DPolygon;
    bool first = true;
    // A capsule's end centres and radius (on its first fixture).
    b2Vec2 capsuleP1{0.0f, 0.0f};
    b2Vec2 capsuleP2{0.0f, 0.0f};
    float capsuleRadius = 0.0f;
};

FixtureRecord* RecordOf(b2Fixture* fixture)
{
    return reinterpret_cast<FixtureRecord*>(fixture->GetUserData().pointer);
}

// The module's record of a joint: its owner, which form of Box2D joint
// serves it and the spring values the stiffness is derived from.
struct JointRecord
{
    void* userData;
    JointKind2D kind;
    float frequency;
    float dampingRatio;
};

JointRecord* RecordOf(b2Joint* joint)
{
    return reinterpret_cast<JointRecord*>(joint->GetUserData().pointer);
}

// Forgets the records of what Box2D destroys with a body.
class DestructionListener final : public b2DestructionListener
{
public:
    explicit DestructionListener(JointGoodbyeFunction goodbye) : m_Goodbye(goodbye) {}

    void SayGoodbye(b2Joint* joint) override
    {
        JointRecord* record = RecordOf(joint);
        joint->GetUserData().pointer = 0;
        if (record != nullptr && m_Goodbye != nullptr && record->userData != nullptr)
            m_Goodbye(record->userData);
        delete record;
    }
    void SayGoodbye(b2Fixture* fixture) override
    {
        delete RecordOf(fixture);
        fixture->GetUserData().pointer = 0;
    }

private:
    JointGoodbyeFunction m_Goodbye;
};

// A contact of the adapter's own, for a pair of fixtures on two bodies that
// are not dynamic: Box2D makes no contact for such pairs, so the adapter
// evaluates them after each step through the same update Box2D runs. Fixture
// A's shape type comes first in Box2D's order of collide functions.
class OwnContact final : public b2Contact
{
public:
    OwnContact(b2Fixture* fixtureA, int indexA, b2Fixture* fixtureB, int indexB)
        : b2Contact(fixtureA, indexA, fixtureB, indexB)
    {
    }
    ~OwnContact() override = default;

    void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override
    {
        const b2Shape* a = m_fixtureA->GetShape();
        const b2Shape* b = m_fixtureB->GetShape();
        manifold->pointCount = 0;
        const b2Shape::Type ta = a->GetType(), tb = b->GetType();
        if (ta == b2Shape::e_circle && tb == b2Shape::e_circle)
            b2CollideCircles(manifold, static_cast<const b2CircleShape*>(a), xfA, static_cast<const b2CircleShape*>(b),
                             xfB);
        else if (ta == b2Shape::e_polygon && tb == b2Shape::e_circle)
            b2CollidePolygonAndCircle(manifold, static_cast<const b2PolygonShape*>(a), xfA,
                                      static_cast<const b2CircleShape*>(b), xfB);
        else if (ta == b2Shape::e_polygon && tb == b2Shape::e_polygon)
            b2CollidePolygons(manifold, static_cast<const b2PolygonShape*>(a), xfA,
                              static_cast<const b2PolygonShape*>(b), xfB);
        else if (ta == b2Shape::e_edge && tb == b2Shape::e_circle)
            b2CollideEdgeAndCircle(manifold, static_cast<const b2EdgeShape*>(a), xfA,
                                   static_cast<const b2CircleShape*>(b), xfB);
        else if (ta == b2Shape::e_edge && tb == b2Shape::e_polygon)
            b2CollideEdgeAndPolygon(manifold, static_cast<const b2EdgeShape*>(a), xfA,
                                    static_cast<const b2PolygonShape*>(b), xfB);
    }
    void Refresh(b2ContactListener* listener) { Update(listener); }

    // Whether Box2D has a collide function for the shape types in this order.
    static bool Ordered(b2Shape::Type a, b2Shape::Type b)
    {
        return (a == b2Shape::e_circle && b == b2Shape::e_circle) ||
               (a == b2Shape::e_polygon && b != b2Shape::e_edge) || (a == b2Shape::e_edge && b != b2Shape::e_edge);
    }
};

// Box2D's listener and filter, handing everything to the module's callbacks.
class ContactBridge final : public b2ContactListener, public b2ContactFilter
{
public:
    ContactCallbacks2D* callbacks = nullptr;

    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override
    {
        return callbacks == nullptr || callbacks->ShouldCollide(a, b);
    }
    void BeginContact(b2Contact* contact) override
    {
        if (callbacks != nullptr)
            callbacks->BeginContact(contact);
    }
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold*) override
    {
        if (callbacks != nullptr)
            callbacks->PreSolve(contact);
    }
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override
    {
        if (callbacks == nullptr)
            return;
        ContactImpulse2D out;
        out.count = std::clamp(impulse->count, 0, 2);
        for (int i = 0; i < out.count; ++i)
        {
            out.normalImpulses[i] = impulse->normalImpulses[i];
            out.tangentImpulses[i] = impulse->tangentImpulses[i];
        }
        callbacks->PostSolve(contact, out);
    }
};

// The world together with what the module hangs on it; every world the
// module hands out is one of these.
class ModuleWorld final : public b2World
{
public:
    ModuleWorld(const b2Vec2& gravity, JointGoodbyeFunction goodbye) : b2World(gravity), listener(goodbye) {}
    ~ModuleWorld()
    {
        for (OwnContact* contact : ownContacts)
            delete contact;
    }
    DestructionListener listener;
    ContactBridge contacts;
    b2Body* ground = nullptr;
    // The contacts an effector disabled for the rest of their life.
    std::unordered_set<b2Contact*> oneWay;
    std::vector<OwnContact*> ownContacts;
};

ModuleWorld* ModuleWorldOf(b2World* world)
{
    return static_cast<ModuleWorld*>(world);
}

ModuleWorld* ModuleWorldOf(b2Contact* contact)
{
    return ModuleWorldOf(contact->GetFixtureA()->GetBody()->GetWorld());
}

void ContactBridge::EndContact(b2Contact* contact)
{
    if (callbacks != nullptr)
        callbacks->EndContact(contact);
    ModuleWorldOf(contact)->oneWay.erase(contact);
}

// Ends (reporting a touching one) and deletes the adapter's own contacts
// that the predicate picks.
template <class Predicate> void EndOwnContacts(ModuleWorld* world, Predicate&& pick)
{
    std::vector<OwnContact*>& list = world->ownContacts;
    for (size_t i = 0; i < list.size();)
    {
        OwnContact* contact = list[i];
        if (!pick(contact))
        {
            ++i;
            continue;
        }
        list[i] = list.back();
        list.pop_back();
        if (contact->IsTouching())
            world->contacts.EndContact(contact);
        world->oneWay.erase(contact);
        delete contact;
    }
}

void EndOwnContactsOfBody(b2Body* body)
{
    EndOwnContacts(ModuleWorldOf(body->GetWorld()), [body](OwnContact* contact)
                   { return contact->GetFixtureA()->GetBody() == body || contact->GetFixtureB()->GetBody() == body; });
}

// Whether Box2D leaves the pair to the adapter: two bodies, neither dynamic,
// both simulated, not joined by a joint that keeps them apart, with
// overlapping boxes.
bool IsOwnPair(b2Fixture* a, int indexA, b2Fixture* b, int indexB)
{
    b2Body* bodyA = a->GetBody();
    b2Body* bodyB = b->GetBody();
    if (bodyA == bodyB || bodyA->GetType() == b2_dynamicBody || bodyB->GetType() == b2_dynamicBody ||
        !bodyA->IsEnabled() || !bodyB->IsEnabled())
        return false;
    for (b2JointEdge* edge = bodyB->GetJointList(); edge != nullptr; edge = edge->next)
        if (edge->other == bodyA && !edge->joint->GetCollideConnected())
            return false;
    if (indexA >= a->GetShape()->GetChildCount() || indexB >= b->GetShape()->GetChildCount())
        return false;
    return b2TestOverlap(a->GetAABB(indexA), b->GetAABB(indexB));
}

bool SamePair(const OwnContact* contact, b2Fixture* a, int indexA, b2Fixture* b, int indexB)
{
    const b2Fixture* fa = contact->GetFixtureA();
    const b2Fixture* fb = contact->GetFixtureB();
    return (fa == a && fb == b && contact->GetChildIndexA() == indexA && contact->GetChildIndexB() == indexB) ||
           (fa == b && fb == a && contact->GetChildIndexA() == indexB && contact->GetChildIndexB() == indexA);
}

struct OwnPairQuery final : public b2QueryCallback
{
    ModuleWorld* world;
    b2Fixture* fixture;
    int index;
    bool ReportFixture(b2Fixture* other) override
    {
        for (int child = 0; child < other->GetShape()->GetChildCount(); ++child)
            Offer(other, child);
        return true;
    }
    void Offer(b2Fixture* other, int child)
    {
        if (!IsOwnPair(fixture, index, other, child))
            return;
        for (const OwnContact* contact : world->ownContacts)
            if (SamePair(contact, fixture, index, other, child))
                return;
        b2Fixture* a = fixture;
        b2Fixture* b = other;
        int ia = index, ib = child;
        if (!OwnContact::Ordered(a->GetType(), b->GetType()))
        {
            std::swap(a, b);
            std::swap(ia, ib);
        }
        if (!OwnContact::Ordered(a->GetType(), b->GetType()) || !world->contacts.ShouldCollide(a, b))
            return;
        world->ownContacts.push_back(new OwnContact(a, ia, b, ib));
    }
};

// After a step: drops the adapter's contacts that no longer qualify, finds
// the new pairs of kinematic bodies and of sensors on bodies that are not
// dynamic, and updates every one of them as Box2D updates its own.
void UpdateOwnContacts(ModuleWorld* world)
{
    EndOwnContacts(world,
                   [world](OwnContact* contact)
                   {
                       return !IsOwnPair(contact->GetFixtureA(), contact->GetChildIndexA(), contact->GetFixtureB(),
                                         contact->GetChildIndexB()) ||
                              !world->contacts.ShouldCollide(contact->GetFixtureA(), contact->GetFixtureB());
                   });
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == b2_dynamicBody || !body->IsEnabled())
            continue;
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        {
            if (body->GetType() != b2_kinematicBody && !fixture->IsSensor())
                continue;
            for (int child = 0; child < fixture->GetShape()->GetChildCount(); ++child)
            {
                OwnPairQuery query;
                query.world = world;
                query.fixture = fixture;
                query.index = child;
                world->QueryAABB(&query, fixture->GetAABB(child));
            }
        }
    }
    // A callback may end contacts (destroying fixtures): walk a snapshot and
    // skip what is gone.
    std::vector<OwnContact*> snapshot = world->ownContacts;
    for (OwnContact* contact : snapshot)
        if (std::find(world->ownContacts.begin(), world->ownContacts.end(), contact) != world->ownContacts.end())
            contact->Refresh(&world->contacts);
}

bool RefuseWhileLocked(b2World* world, const char* what)
{
    if (world == nullptr || !world->IsLocked())
        return false;
    WarningString(FormatString("%s was refused: the 2D world is stepping.", what));
    return true;
}
} // namespace

// ---- The world -------------------------------------------------------------

b2World* CreateWorld(const Vector2f& gravity, JointGoodbyeFunction jointGoodbye, ContactCallbacks2D* contacts)
{
    b2Vec2 g = Finite(gravity.x) && Finite(gravity.y) ? ToB2(gravity) : b2Vec2(0.0f, 0.0f);
    ModuleWorld* world = new ModuleWorld(g, jointGoodbye);
    world->SetDestructionListener(&world->listener);
    world->contacts.callbacks = contacts;
    world->SetContactListener(&world->contacts);
    world->SetContactFilter(&world->contacts);
    b2BodyDef ground;
    ground.type = b2_staticBody;
    ground.awake = false;
    world->ground = world->CreateBody(&ground);
    return world;
}

void DestroyWorld(b2World* world)
{
    if (world == nullptr)
        return;
    ModuleWorld* moduleWorld = ModuleWorldOf(world);
    // ~b2World tells no listener: forget every record first.
    for (OwnContact* contact : moduleWorld->ownContacts)
        delete contact;
    moduleWorld->ownContacts.clear();
    moduleWorld->oneWay.clear();
    moduleWorld->contacts.callbacks = nullptr;
    for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
        moduleWorld->listener.SayGoodbye(joint);
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            moduleWorld->listener.SayGoodbye(fixture);
    if (moduleWorld->ground != nullptr)
        world->DestroyBody(moduleWorld->ground);
    delete moduleWorld;
}

b2Body* GetGroundBody(b2World* world)
{
    return world != nullptr ? ModuleWorldOf(world)->ground : nullptr;
}

bool IsWorldLocked(b2World* world)
{
    return world != nullptr && world->IsLocked();
}

void StepWorld(b2World* world, float timeStep, int velocityIterations, int positionIterations)
{
    if (world == nullptr || world->IsLocked() || !Finite(timeStep))
        return;
    world->Step(timeStep, velocityIterations, positionIterations);
    UpdateOwnContacts(ModuleWorldOf(world));
}

void SetWorldGravity(b2World* world, const Vector2f& gravity)
{
    if (world == nullptr || !Finite(gravity.x) || !Finite(gravity.y))
        return;
    world->SetGravity(ToB2(gravity));
    if (gravity.x == 0.0f && gravity.y == 0.0f)
        return;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
            body->SetAwake(true);
}

Vector2f GetWorldGravity(b2World* world)
{
    return world != nullptr ? FromB2(world->GetGravity()) : Vector2f();
}

int GetBodyCount(b2World* world)
{
    return world != nullptr ? world->GetBodyCount() : 0;
}

int GetJointCount(b2World* world)
{
    return world != nullptr ? world->GetJointCount() : 0;
}

b2Body* GetFirstBody(b2World* world)
{
    return world != nullptr ? world->GetBodyList() : nullptr;
}

b2Body* GetNextBody(b2Body* body)
{
    return body->GetNext();
}

void SetSolverTuning(const SolverTuning& tuning)
{
    s_Tuning = tuning;
}

const SolverTuning& GetSolverTuning()
{
    return s_Tuning;
}
} // namespace physics2d

namespace physics2d
{
// ---- Bodies ----------------------------------------------------------------

b2Body* CreateBody(b2World* world, const BodyDefinition& definition)
{
    if (world == nullptr || RefuseWhileLocked(world, "Creating a 2D body"))
        return nullptr;
    b2BodyDef def;
    def.type = static_cast<b2BodyType>(definition.type);
    bool finitePose = Finite(definition.position.x) && Finite(definition.position.y) && Finite(definition.angle);
    def.position = finitePose ? ToB2(definition.position) : b2Vec2(0.0f, 0.0f);
    def.angle = finitePose ? definition.angle : 0.0f;
    def.linearDamping = Finite(definition.linearDamping) ? definition.linearDamping : 0.0f;
    def.angularDamping = Finite(definition.angularDamping) ? definition.angularDamping : 0.0f;
    def.gravityScale = Finite(definition.gravityScale) ? definition.gravityScale : 1.0f;
    def.allowSleep = definition.allowSleep;
    def.awake = definition.awake;
    def.bullet = definition.bullet;
    def.fixedRotation = definition.fixedRotation;
    def.enabled = definition.active;
    def.userData.pointer = reinterpret_cast<uintptr_t>(definition.userData);
    return world->CreateBody(&def);
}

void DestroyBody(b2Body* body)
{
    if (body == nullptr || RefuseWhileLocked(body->GetWorld(), "Destroying a 2D body"))
        return;
    EndOwnContactsOfBody(body);
    body->GetWorld()->DestroyBody(body);
}

void* GetBodyUserData(b2Body* body)
{
    return reinterpret_cast<void*>(body->GetUserData().pointer);
}

BodyType2D GetBodyType(b2Body* body)
{
    return static_cast<BodyType2D>(body->GetType());
}

void SetBodyType(b2Body* body, BodyType2D type)
{
    if (RefuseWhileLocked(body->GetWorld(), "Changing a 2D body type"))
        return;
    if (type == kBody2DDynamic)
        EndOwnContactsOfBody(body);
    body->SetType(static_cast<b2BodyType>(type));
    if (type == kBody2DStatic)
        SleepBody(body);
}

Vector2f GetBodyPosition(b2Body* body)
{
    return FromB2(body->GetPosition());
}

float GetBodyAngle(b2Body* body)
{
    return body->GetAngle();
}

void SetBodyTransform(b2Body* body, const Vector2f& position, float angle)
{
    if (RefuseWhileLocked(body->GetWorld(), "Moving a 2D body"))
        return;
    bool finite = Finite(position.x) && Finite(position.y) && Finite(angle);
    body->SetTransform(finite ? ToB2(position) : b2Vec2(0.0f, 0.0f), finite ? angle : 0.0f);
}

Vector2f GetLinearVelocity(b2Body* body)
{
    return FromB2(body->GetLinearVelocity());
}

void SetLinearVelocity(b2Body* body, const Vector2f& velocity)
{
    if (Finite(velocity.x) && Finite(velocity.y))
        body->SetLinearVelocity(ToB2(velocity));
}

float GetAngularVelocity(b2Body* body)
{
    return body->GetAngularVelocity();
}

void SetAngularVelocity(b2Body* body, float velocity)
{
    if (Finite(velocity))
        body->SetAngularVelocity(velocity);
}

void SetLinearDamping(b2Body* body, float damping)
{
    if (Finite(damping))
        body->SetLinearDamping(damping);
}

void SetAngularDamping(b2Body* body, float damping)
{
    if (Finite(damping))
        body->SetAngularDamping(damping);
}

float GetGravityScale(b2Body* body)
{
    return body->GetGravityScale();
}

void SetGravityScale(b2Body* body, float scale)
{
    if (Finite(scale))
        body->SetGravityScale(scale);
}

bool IsBodyAwake(b2Body* body)
{
    return body->IsAwake();
}

void WakeBody(b2Body* body)
{
    if (body->GetType() == b2_staticBody)
        SleepBody(body);
    else
        body->SetAwake(true);
}

void SleepBody(b2Body* body)
{
    // Box2D keeps static bodies asleep with zero velocities already.
    if (body->GetType() != b2_staticBody)
        body->SetAwake(false);
}

void SetSleepingAllowed(b2Body* body, bool allowed)
{
    body->SetSleepingAllowed(allowed);
}

void SetBullet(b2Body* body, bool bullet)
{
    body->SetBullet(bullet);
}

void SetFixedRotation(b2Body* body, bool fixed)
{
    // Box2D resets the mass when the flag changes; the caller's mass pass follows.
    if (body->IsFixedRotation() != fixed)
        body->SetFixedRotation(fixed);
}

bool IsFixedRotation(b2Body* body)
{
    return body->IsFixedRotation();
}

void SetBodyActive(b2Body* body, bool active)
{
    if (body->IsEnabled() == active || RefuseWhileLocked(body->GetWorld(), "Changing a 2D body's simulation"))
        return;
    if (!active)
        EndOwnContactsOfBody(body);
    body->SetEnabled(active);
}

bool IsBodyActive(b2Body* body)
{
    return body->IsEnabled();
}

float GetMass(b2Body* body)
{
    return body->GetMass();
}

float GetInertia(b2Body* body)
{
    // Box2D answers the inertia about the body origin.
    b2Vec2 c = body->GetLocalCenter();
    return body->GetInertia() - body->GetMass() * b2Dot(c, c);
}

Vector2f GetLocalCenter(b2Body* body)
{
    return FromB2(body->GetLocalCenter());
}

Vector2f GetWorldCenter(b2Body* body)
{
    return FromB2(body->GetWorldCenter());
}

Vector2f GetWorldPoint(b2Body* body, const Vector2f& localPoint)
{
    return FromB2(body->GetWorldPoint(ToB2(localPoint)));
}

Vector2f GetLocalPoint(b2Body* body, const Vector2f& worldPoint)
{
    return FromB2(body->GetLocalPoint(ToB2(worldPoint)));
}

Vector2f GetWorldVector(b2Body* body, const Vector2f& localVector)
{
    return FromB2(body->GetWorldVector(ToB2(localVector)));
}

Vector2f GetLocalVector(b2Body* body, const Vector2f& worldVector)
{
    return FromB2(body->GetLocalVector(ToB2(worldVector)));
}

Vector2f GetLinearVelocityFromWorldPoint(b2Body* body, const Vector2f& worldPoint)
{
    return FromB2(body->GetLinearVelocityFromWorldPoint(ToB2(worldPoint)));
}

void ApplyForce(b2Body* body, const Vector2f& force, const Vector2f& point, bool impulse)
{
    if (!Finite(force.x) || !Finite(force.y) || !Finite(point.x) || !Finite(point.y))
        return;
    if (impulse)
        body->ApplyLinearImpulse(ToB2(force), ToB2(point), true);
    else
        body->ApplyForce(ToB2(force), ToB2(point), true);
}

void ApplyForceToCenter(b2Body* body, const Vector2f& force, bool impulse)
{
    if (!Finite(force.x) || !Finite(force.y))
        return;
    if (impulse)
        body->ApplyLinearImpulseToCenter(ToB2(force), true);
    else
        body->ApplyForceToCenter(ToB2(force), true);
}

void ApplyTorque(b2Body* body, float torque, bool impulse)
{
    if (!Finite(torque))
        return;
    if (impulse)
        body->ApplyAngularImpulse(torque, true);
    else
        body->ApplyTorque(torque, true);
}

int GetFixtureCount(b2Body* body)
{
    int count = 0;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        ++count;
    return count;
}

int GetBodyJointCount(b2Body* body)
{
    int count = 0;
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
        ++count;
    return count;
}

int GetBodyJointUserData(b2Body* body, void** out, int capacity)
{
    int count = 0;
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr && count < capacity; edge = edge->next)
    {
        JointRecord* record = RecordOf(edge->joint);
        if (record != nullptr && record->userData != nullptr)
            out[count++] = record->userData;
    }
    return count;
}

namespace
{
// The inertia about the body origin that Box2D turns back into inertiaAbout
// the centre: at least one float step above m·|c|² so that Box2D's float
// subtraction stays positive.
float OriginInertia(double centreInertia, float mass, const b2Vec2& centre)
{
    float shift = mass * b2Dot(centre, centre);
    float inertia =
        static_cast<float>(centreInertia + static_cast<double>(mass) * (static_cast<double>(centre.x) * centre.x +
                                                                        static_cast<double>(centre.y) * centre.y));
    while (!(inertia - shift > 0.0f))
        inertia = std::nextafter(inertia > 0.0f ? inertia : FLT_MIN, FLT_MAX);
    return inertia;
}
} // namespace

float ResetMassData(b2Body* body, const MassRules& rules)
{
    if (body->GetType() != b2_dynamicBody)
        return 0.0f;
    double mass = 0.0, inertia = 0.0, cx = 0.0, cy = 0.0;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        const FixtureRecord* record = RecordOf(fixture);
        if (record == nullptr || record->density == 0.0f || record->isSensor)
            continue;
        mass += record->massData.mass;
        cx += static_cast<double>(record->massData.mass) * record->massData.center.x;
        cy += static_cast<double>(record->massData.mass) * record->massData.center.y;
        inertia += record->massData.I;
    }
    float computedMass = 1.0f;
    if (mass > 0.0)
    {
        cx /= mass;
        cy /= mass;
        computedMass = static_cast<float>(mass);
    }
    float bodyMass = rules.useAutoMass ? b2Clamp(computedMass, 0.0001f, 1000000.0f) : rules.mass;
    if (!(bodyMass > 0.0f) || !Finite(bodyMass))
        bodyMass = 1.0f;
    b2Vec2 centre = rules.useCustomCenterOfMass ? ToB2(rules.customCenterOfMass)
                                                : b2Vec2(static_cast<float>(cx), static_cast<float>(cy));
    if (!Finite(centre.x) || !Finite(centre.y))
        centre.SetZero();
    double centreInertia = 0.0;
    if (!body->IsFixedRotation())
    {
        if (inertia > 0.0)
        {
            double shifted = std::max(inertia - mass * (cx * cx + cy * cy), static_cast<double>(FLT_EPSILON));
            centreInertia = rules.useCustomInertia ? rules.customInertia : shifted * bodyMass / computedMass;
        }
        else
        {
            centreInertia = rules.useCustomInertia ? rules.customInertia : 1.0;
        }
    }
    b2MassData data;
    data.mass = bodyMass;
    data.center = centre;
    data.I = body->IsFixedRotation() ? 0.0f : OriginInertia(centreInertia, bodyMass, centre);
    if (!RefuseWhileLocked(body->GetWorld(), "Setting a 2D body's mass"))
        body->SetMassData(&data);
    return computedMass;
}

// ---- Fixtures --------------------------------------------------------------

b2Fixture* CreateBoxFixture(b2Body* body, const Vector2f& halfExtents, const Vector2f& center,
                            const FixtureDefinition& definition)
{
    if (RefuseWhileLocked(body->GetWorld(), "Creating a 2D shape"))
        return nullptr;
    float hx = Finite(halfExtents.x) ? std::max(std::fabs(halfExtents.x), b2_linearSlop) : 0.5f;
    float hy = Finite(halfExtents.y) ? std::max(std::fabs(halfExtents.y), b2_linearSlop) : 0.5f;
    b2PolygonShape box;
    box.SetAsBox(hx, hy, Finite(center.x) && Finite(center.y) ? ToB2(center) : b2Vec2(0.0f, 0.0f), 0.0f);
    box.m_radius = s_Tuning.polygonRadius;
    FixtureRecord* record = new FixtureRecord{
        definition.userData, Finite(definition.density) ? definition.density : 0.0f, definition.isSensor, {}, 0.0f};
    box.ComputeMass(&record->unitMass, 1.0f);
    record->area = record->unitMass.mass;
    box.ComputeMass(&record->massData, record->density);
    b2FixtureDef def;
    def.shape = &box;
    def.density = 0.0f;
    def.friction = definition.friction;
    def.restitution = definition.bounciness;
    def.restitutionThreshold = s_Tuning.velocityThreshold;
    def.isSensor = definition.isSensor;
    def.userData.pointer = reinterpret_cast<uintptr_t>(record);
    return body->CreateFixture(&def);
}

void DestroyFixture(b2Fixture* fixture)
{
    if (fixture == nullptr || RefuseWhileLocked(fixture->GetBody()->GetWorld(), "Destroying a 2D shape"))
        return;
    // The contacts end while the fixture still names its owner.
    EndOwnContacts(ModuleWorldOf(fixture->GetBody()->GetWorld()), [fixture](OwnContact* contact)
                   { return contact->GetFixtureA() == fixture || contact->GetFixtureB() == fixture; });
    FixtureRecord* record = RecordOf(fixture);
    fixture->GetBody()->DestroyFixture(fixture);
    delete record;
}

float GetFixtureArea(b2Fixture* fixture)
{
    const FixtureRecord* record = RecordOf(fixture);
    return record != nullptr ? record->area : 0.0f;
}

Vector2f GetFixtureMassCenter(b2Fixture* fixture)
{
    const FixtureRecord* record = RecordOf(fixture);
    return record != nullptr ? FromB2(record->unitMass.center) : Vector2f();
}

bool IsFixtureSensor(b2Fixture* fixture)
{
    return fixture->IsSensor();
}

namespace
{
b2MassData ScaledMass(const b2MassData& unit, float density)
{
    b2MassData data;
    data.mass = unit.mass * density;
    data.center = unit.center;
    data.I = unit.I * density;
    return data;
}

// The mass at density 1 of the rounded segment p1-p2 of the radius: the
// rectangle between the end centres and the two half discs, about the body
// origin.
b2MassData CapsuleUnitMass(const b2Vec2& p1, const b2Vec2& p2, float radius)
{
    const float length = b2Distance(p1, p2);
    const float rr = radius * radius;
    const float boxMass = 2.0f * radius * length;
    const float circleMass = b2_pi * rr;
    b2MassData data;
    data.mass = boxMass + circleMass;
    data.center = 0.5f * (p1 + p2);
    const float lc = 4.0f * radius / (3.0f * b2_pi);
    const float h = 0.5f * length;
    const float circleInertia = circleMass * (0.5f * rr + h * h + 2.0f * h * lc);
    const float boxInertia = boxMass * (4.0f * rr + length * length) / 12.0f;
    data.I = circleInertia + boxInertia + data.mass * b2Dot(data.center, data.center);
    return data;
}

bool FinitePoint(const Vector2f& v)
{
    return Finite(v.x) && Finite(v.y);
}

b2Fixture* AddFixture(b2Body* body, const b2Shape& shape, const FixtureDefinition& definition, ShapeKind2D kind,
                      bool first, const b2MassData& unitMass)
{
    const float density = Finite(definition.density) ? definition.density : 0.0f;
    FixtureRecord* record = new FixtureRecord{definition.userData, density, definition.isSensor, {}, unitMass.mass};
    record->unitMass = unitMass;
    record->kind = kind;
    record->first = first;
    record->massData = ScaledMass(unitMass, density);
    b2FixtureDef def;
    def.shape = &shape;
    def.density = 0.0f;
    def.friction = definition.friction;
    def.restitution = definition.bounciness;
    def.restitutionThreshold = s_Tuning.velocityThreshold;
    def.isSensor = definition.isSensor;
    def.userData.pointer = reinterpret_cast<uintptr_t>(record);
    return body->CreateFixture(&def);
}
} // namespace

bool ValidatePolygonPiece(const Vector2f* points, int count, float threshold)
{
    if (points == nullptr || count < 3 || count > b2_maxPolygonVertices)
        return false;
    b2Vec2 kept[b2_maxPolygonVertices];
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        const b2Vec2 v = ToB2(points[i]);
        if (!Finite(v.x) || !Finite(v.y))
            return false;
        bool unique = true;
        for (int j = 0; j < n && unique; ++j)
            unique = b2DistanceSquared(v, kept[j]) >= threshold;
        if (unique)
            kept[n++] = v;
    }
    if (n < 3)
        return false;
    // Gift wrapping from the vertex of largest x (ties: smaller y).
    int start = 0;
    for (int i = 1; i < n; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    int hull[b2_maxPolygonVertices];
    int m = 0;
    int current = start;
    for (;;)
    {
        if (m >= b2_maxPolygonVertices)
            return false;
        hull[m++] = current;
        int next = 0;
        for (int j = 1; j < n; ++j)
        {
            if (next == current)
            {
                next = j;
                continue;
            }
            const b2Vec2 r = kept[next] - kept[current];
            const b2Vec2 v = kept[j] - kept[current];
            const float c = b2Cross(r, v);
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared()))
                next = j;
        }
        current = next;
        if (next == start)
            break;
    }
    if (m < 3)
        return false;
    b2Vec2 centroid(0.0f, 0.0f);
    for (int i = 0; i < m; ++i)
        centroid += kept[hull[i]];
    centroid *= 1.0f / static_cast<float>(m);
    float area = 0.0f;
    for (int i = 0; i < m; ++i)
    {
        const b2Vec2& a = kept[hull[i]];
        const b2Vec2& b = kept[hull[(i + 1) % m]];
        if (b2DistanceSquared(a, b) <= 1.4210855e-14f)
            return false;
        area += 0.5f * b2Cross(a - centroid, b - centroid);
    }
    return area > 1.1920929e-7f;
}

int FixturesOfShape(const ShapeDescription2D& shape)
{
    switch (shape.kind)
    {
    case kShape2DCapsule:
        return shape.pointCount == 4 ? 3 : 1;
    case kShape2DEdge:
        return shape.chainCount >= 2 ? shape.chainCount - 1 : 0;
    case kShape2DChain:
        return shape.chainCount >= 3 ? shape.chainCount : 0;
    default:
        return 1;
    }
}

bool ShapeWithinBox2DRange(const ShapeDescription2D& shape)
{
    const auto within = [](float value) { return !(std::fabs(value) > kLargestShapeCoordinate2D); };
    const auto pointWithin = [&](const Vector2f& v) { return within(v.x) && within(v.y); };
    bool ok = pointWithin(shape.center) && pointWithin(shape.p1) && pointWithin(shape.p2) && within(shape.radius);
    for (int i = 0; i < shape.pointCount && i < 8; ++i)
        ok = ok && pointWithin(shape.points[i]);
    for (int i = 0; i < shape.chainCount && shape.chainPoints != nullptr; ++i)
        ok = ok && pointWithin(shape.chainPoints[i]);
    return ok;
}

int CreateShapeFixtures(b2Body* body, const ShapeDescription2D& shape, const FixtureDefinition& definition,
                        b2Fixture** out, int capacity)
{
    if (body == nullptr || RefuseWhileLocked(body->GetWorld(), "Creating a 2D shape"))
        return 0;
    const int needed = FixturesOfShape(shape);
    if (needed == 0 || needed > capacity)
        return 0;
    int made = 0;
    b2MassData noMass{};
    switch (shape.kind)
    {
    case kShape2DCircle:
    {
        if (!FinitePoint(shape.center) || !(shape.radius > 0.0f) || !Finite(shape.radius))
            return 0;
        b2CircleShape circle;
        circle.m_p = ToB2(shape.center);
        circle.m_radius = shape.radius;
        b2MassData unit;
        circle.ComputeMass(&unit, 1.0f);
        out[made++] = AddFixture(body, circle, definition, kShape2DCircle, true, unit);
        break;
    }
    case kShape2DPolygon:
    {
        if (shape.pointCount < 3 || shape.pointCount > b2_maxPolygonVertices)
            return 0;
        b2Vec2 points[b2_maxPolygonVertices];
        for (int i = 0; i < shape.pointCount; ++i)
            points[i] = ToB2(shape.points[i]);
        // Box2D welds closer than half the linear slop and cannot refuse.
        if (!ValidatePolygonPiece(shape.points, shape.pointCount, 0.25f * b2_linearSlop * b2_linearSlop))
            return 0;
        b2PolygonShape polygon;
        polygon.Set(points, shape.pointCount);
        polygon.m_radius = s_Tuning.polygonRadius;
        b2MassData unit;
        polygon.ComputeMass(&unit, 1.0f);
        out[made++] = AddFixture(body, polygon, definition, kShape2DPolygon, true, unit);
        break;
    }
    case kShape2DCapsule:
    {
        if (!(shape.radius > 0.0f) || !Finite(shape.radius) || !FinitePoint(shape.p1) || !FinitePoint(shape.p2))
            return 0;
        const b2MassData unit = CapsuleUnitMass(ToB2(shape.p1), ToB2(shape.p2), shape.radius);
        b2CircleShape end;
        end.m_radius = shape.radius;
        if (shape.pointCount != 4)
        {
            // Ends closer than the weld distance: the capsule is one circle.
            end.m_p = 0.5f * (ToB2(shape.p1) + ToB2(shape.p2));
            out[made++] = AddFixture(body, end, definition, kShape2DCapsule, true, unit);
            RecordOf(out[0])->capsuleP1 = RecordOf(out[0])->capsuleP2 = end.m_p;
            RecordOf(out[0])->capsuleRadius = shape.radius;
            break;
        }
        b2Vec2 points[4];
        for (int i = 0; i < 4; ++i)
            points[i] = ToB2(shape.points[i]);
        if (!ValidatePolygonPiece(shape.points, 4, 0.25f * b2_linearSlop * b2_linearSlop))
            return 0;
        b2PolygonShape rectangle;
        rectangle.Set(points, 4);
        rectangle.m_radius = s_Tuning.polygonRadius;
        out[made++] = AddFixture(body, rectangle, definition, kShape2DCapsule, true, unit);
        RecordOf(out[0])->capsuleP1 = ToB2(shape.p1);
        RecordOf(out[0])->capsuleP2 = ToB2(shape.p2);
        RecordOf(out[0])->capsuleRadius = shape.radius;
        end.m_p = ToB2(shape.p1);
        out[made++] = AddFixture(body, end, definition, kShape2DCapsule, false, noMass);
        end.m_p = ToB2(shape.p2);
        out[made++] = AddFixture(body, end, definition, kShape2DCapsule, false, noMass);
        break;
    }
    case kShape2DEdge:
    case kShape2DChain:
    {
        // Two-sided edges (Box2D's chains collide from one side only).
        const bool loop = shape.kind == kShape2DChain;
        for (int i = 0; i < needed; ++i)
        {
            const Vector2f& a = shape.chainPoints[i];
            const Vector2f& b = shape.chainPoints[(i + 1) % shape.chainCount];
            if (!FinitePoint(a) || !FinitePoint(b))
                continue;
            b2EdgeShape edge;
            edge.SetTwoSided(ToB2(a), ToB2(b));
            edge.m_radius = s_Tuning.polygonRadius;
            out[made] = AddFixture(body, edge, definition, loop ? kShape2DChain : kShape2DEdge, made == 0, noMass);
            ++made;
        }
        break;
    }
    }
    return made;
}

bool IsFirstFixtureOfShape(b2Fixture* fixture)
{
    const FixtureRecord* record = RecordOf(fixture);
    return record == nullptr || record->first;
}

b2Body* GetFixtureBody(b2Fixture* fixture)
{
    return fixture->GetBody();
}

b2Fixture* GetFirstFixture(b2Body* body)
{
    return body->GetFixtureList();
}

b2Fixture* GetNextFixture(b2Fixture* fixture)
{
    return fixture->GetNext();
}

void RefilterFixture(b2Fixture* fixture)
{
    fixture->Refilter();
}

void* GetFixtureUserData(b2Fixture* fixture)
{
    const FixtureRecord* record = RecordOf(fixture);
    return record != nullptr ? record->userData : nullptr;
}

ShapeKind2D GetFixtureShapeKind(b2Fixture* fixture)
{
    const FixtureRecord* record = RecordOf(fixture);
    return record != nullptr ? record->kind : static_cast<ShapeKind2D>(fixture->GetType());
}

float GetFixtureFriction(b2Fixture* fixture)
{
    return fixture->GetFriction();
}

float GetFixtureBounciness(b2Fixture* fixture)
{
    return fixture->GetRestitution();
}

void SetFixtureMaterial(b2Fixture* fixture, float friction, float bounciness)
{
    fixture->SetFriction(friction);
    fixture->SetRestitution(bounciness);
}

float GetFixtureDensity(b2Fixture* fixture)
{
    const FixtureRecord* record = RecordOf(fixture);
    return record != nullptr ? record->density : 0.0f;
}

void SetFixtureDensity(b2Fixture* fixture, float density)
{
    FixtureRecord* record = RecordOf(fixture);
    if (record == nullptr || !Finite(density))
        return;
    record->density = density;
    record->massData = ScaledMass(record->unitMass, density);
}

float GetFixtureRadius(b2Fixture* fixture)
{
    return fixture->GetShape()->m_radius;
}

int GetFixtureVertices(b2Fixture* fixture, Vector2f* out, int capacity)
{
    switch (fixture->GetType())
    {
    case b2Shape::e_polygon:
    {
        const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
        const int count = std::min(polygon->m_count, capacity);
        for (int i = 0; i < count; ++i)
            out[i] = FromB2(polygon->m_vertices[i]);
        return count;
    }
    case b2Shape::e_edge:
    {
        const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(fixture->GetShape());
        if (capacity < 2)
            return 0;
        out[0] = FromB2(edge->m_vertex1);
        out[1] = FromB2(edge->m_vertex2);
        return 2;
    }
    case b2Shape::e_circle:
        if (capacity < 1)
            return 0;
        out[0] = FromB2(static_cast<const b2CircleShape*>(fixture->GetShape())->m_p);
        return 1;
    default:
        return 0;
    }
}

bool FixtureTestPoint(b2Fixture* fixture, const Vector2f& worldPoint)
{
    if (!FinitePoint(worldPoint))
        return false;
    if (fixture->GetType() == b2Shape::e_edge)
        return false;
    return fixture->TestPoint(ToB2(worldPoint));
}

void GetFixtureBounds(b2Fixture* fixture, Vector2f& lower, Vector2f& upper)
{
    const b2Shape* shape = fixture->GetShape();
    const b2Transform& xf = fixture->GetBody()->GetTransform();
    b2AABB box;
    shape->ComputeAABB(&box, xf, 0);
    for (int child = 1; child < shape->GetChildCount(); ++child)
    {
        b2AABB more;
        shape->ComputeAABB(&more, xf, child);
        box.Combine(more);
    }
    lower = FromB2(box.lowerBound);
    upper = FromB2(box.upperBound);
}

void WakeContactBodies(b2Body* body)
{
    for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        WakeBody(edge->contact->GetFixtureA()->GetBody());
        WakeBody(edge->contact->GetFixtureB()->GetBody());
    }
}

bool GetContactValues(b2Fixture* a, b2Fixture* b, float& friction, float& restitution)
{
    for (b2ContactEdge* edge = a->GetBody()->GetContactList(); edge != nullptr; edge = edge->next)
    {
        b2Contact* contact = edge->contact;
        const bool pair = (contact->GetFixtureA() == a && contact->GetFixtureB() == b) ||
                          (contact->GetFixtureA() == b && contact->GetFixtureB() == a);
        if (pair && contact->IsTouching())
        {
            friction = contact->GetFriction();
            restitution = contact->GetRestitution();
            return true;
        }
    }
    return false;
}

// ---- Queries ---------------------------------------------------------------

namespace
{
struct BoxQuery final : public b2QueryCallback
{
    FixtureVisitor visitor;
    void* userData;
    bool ReportFixture(b2Fixture* fixture) override { return visitor(userData, fixture); }
};

struct RayQuery final : public b2RayCastCallback
{
    RayVisitor visitor;
    void* userData;
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        return visitor(userData, fixture, FromB2(point), FromB2(normal), fraction);
    }
};

// A distance proxy of the query shape in its own space.
bool MakeProxy(const ShapeDescription2D& shape, b2DistanceProxy& proxy)
{
    switch (shape.kind)
    {
    case kShape2DCircle:
        proxy.m_buffer[0] = ToB2(shape.center);
        proxy.m_vertices = proxy.m_buffer;
        proxy.m_count = 1;
        proxy.m_radius = shape.radius;
        return true;
    case kShape2DCapsule:
    case kShape2DEdge:
        proxy.m_buffer[0] = ToB2(shape.p1);
        proxy.m_buffer[1] = ToB2(shape.p2);
        proxy.m_vertices = proxy.m_buffer;
        proxy.m_count = b2DistanceSquared(proxy.m_buffer[0], proxy.m_buffer[1]) > 0.0f ? 2 : 1;
        proxy.m_radius = shape.radius;
        return true;
    case kShape2DPolygon:
        return false; // needs a polygon shape to point at; see PolygonProxy
    default:
        return false;
    }
}

// A query shape with the storage its proxy points into.
struct QueryProxy
{
    b2PolygonShape polygon;
    b2DistanceProxy proxy;
    bool Set(const ShapeDescription2D& shape)
    {
        if (shape.kind != kShape2DPolygon)
            return MakeProxy(shape, proxy);
        if (!ValidatePolygonPiece(shape.points, shape.pointCount, 0.25f * b2_linearSlop * b2_linearSlop))
            return false;
        b2Vec2 points[b2_maxPolygonVertices];
        for (int i = 0; i < shape.pointCount; ++i)
            points[i] = ToB2(shape.points[i]);
        polygon.Set(points, shape.pointCount);
        polygon.m_radius = shape.radius;
        proxy.Set(&polygon, 0);
        return true;
    }
};

b2Transform FixturePose(b2Fixture* fixture)
{
    return fixture->GetBody()->GetTransform();
}

b2Transform Pose(const Vector2f& position, float angle)
{
    return b2Transform(ToB2(position), b2Rot(angle));
}

// Box2D's time of impact of the proxy swept from start to end at the fixed
// angle against the fixture's proxy at its body's pose.
b2TOIOutput SweepAgainstFixture(const b2DistanceProxy& moving, const b2DistanceProxy& target, const Vector2f& start,
                                const Vector2f& end, float angle, b2Fixture* fixture)
{
    b2TOIInput input;
    input.proxyA = moving;
    input.proxyB = target;
    input.sweepA.localCenter.SetZero();
    input.sweepA.c0 = ToB2(start);
    input.sweepA.c = ToB2(end);
    input.sweepA.a0 = input.sweepA.a = angle;
    input.sweepA.alpha0 = 0.0f;
    const b2Transform fixturePose = FixturePose(fixture);
    input.sweepB.localCenter.SetZero();
    input.sweepB.c0 = input.sweepB.c = fixturePose.p;
    input.sweepB.a0 = input.sweepB.a = fixturePose.q.GetAngle();
    input.sweepB.alpha0 = 0.0f;
    input.tMax = 1.0f;
    b2TOIOutput output;
    b2TimeOfImpact(&output, &input);
    return output;
}

// The contact normal (from the fixture towards the shape) and point of the
// shape at its pose touching the fixture, from a temporary manifold where
// Box2D has a collide function for the pair, else from the closest points.
void ContactOf(const ShapeDescription2D& shape, const QueryProxy& query, const b2Transform& shapePose,
               b2Fixture* fixture, const b2DistanceProxy& target, Vector2f& point, Vector2f& normal,
               float* separation = nullptr)
{
    const b2Transform fixturePose = FixturePose(fixture);
    b2Manifold manifold;
    manifold.pointCount = 0;
    float radiusA = fixture->GetShape()->m_radius, radiusB = shape.radius;
    bool flip = false;
    const b2Shape* fixtureShape = fixture->GetShape();
    const bool capsuleTarget = RecordOf(fixture) != nullptr && RecordOf(fixture)->kind == kShape2DCapsule;
    if (!capsuleTarget)
    {
        b2CircleShape circle;
        circle.m_p = ToB2(shape.center);
        circle.m_radius = shape.radius;
        const b2Shape::Type type = fixtureShape->GetType();
        if (shape.kind == kShape2DCircle)
        {
            if (type == b2Shape::e_circle)
                b2CollideCircles(&manifold, static_cast<const b2CircleShape*>(fixtureShape), fixturePose, &circle,
                                 shapePose);
            else if (type == b2Shape::e_polygon)
                b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(fixtureShape), fixturePose,
                                          &circle, shapePose);
            else if (type == b2Shape::e_edge)
                b2CollideEdgeAndCircle(&manifold, static_cast<const b2EdgeShape*>(fixtureShape), fixturePose, &circle,
                                       shapePose);
        }
        else if (shape.kind == kShape2DPolygon)
        {
            if (type == b2Shape::e_polygon)
                b2CollidePolygons(&manifold, static_cast<const b2PolygonShape*>(fixtureShape), fixturePose,
                                  &query.polygon, shapePose);
            else if (type == b2Shape::e_edge)
                b2CollideEdgeAndPolygon(&manifold, static_cast<const b2EdgeShape*>(fixtureShape), fixturePose,
                                        &query.polygon, shapePose);
            else if (type == b2Shape::e_circle)
            {
                b2CollidePolygonAndCircle(&manifold, &query.polygon, shapePose,
                                          static_cast<const b2CircleShape*>(fixtureShape), fixturePose);
                flip = true;
                std::swap(radiusA, radiusB);
            }
        }
    }
    if (manifold.pointCount > 0)
    {
        b2WorldManifold world;
        if (flip)
            world.Initialize(&manifold, shapePose, radiusA, fixturePose, radiusB);
        else
            world.Initialize(&manifold, fixturePose, radiusA, shapePose, radiusB);
        b2Vec2 n = flip ? -world.normal : world.normal;
        normal = FromB2(n);
        if (separation != nullptr)
            *separation =
                manifold.pointCount == 1 ? world.separations[0] : std::min(world.separations[0], world.separations[1]);
        if (manifold.pointCount == 1)
        {
            point = FromB2(world.points[0]);
        }
        else
        {
            const float s0 = world.separations[0], s1 = world.separations[1];
            point = std::fabs(s0 - s1) <= 0.000025f ? FromB2(0.5f * (world.points[0] + world.points[1]))
                                                    : FromB2(world.points[s0 < s1 ? 0 : 1]);
        }
        return;
    }
    // The closest points of the cores.
    b2DistanceInput input;
    input.proxyA = target;
    input.proxyB = query.proxy;
    input.transformA = fixturePose;
    input.transformB = shapePose;
    input.useRadii = false;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    b2Vec2 n = output.pointB - output.pointA;
    if (n.Normalize() < b2_epsilon)
        n = b2Mul(shapePose.q, b2Vec2(0.0f, 1.0f));
    normal = FromB2(n);
    point = FromB2(output.pointA + target.m_radius * n);
    if (separation != nullptr)
        *separation = output.distance - target.m_radius - shape.radius;
}

// The proxy of the fixture's logical shape, in body space.
bool FixtureProxy(b2Fixture* fixture, b2DistanceProxy& proxy)
{
    const FixtureRecord* record = RecordOf(fixture);
    if (record != nullptr && record->kind == kShape2DCapsule)
    {
        if (!record->first)
            return false;
        proxy.m_buffer[0] = record->capsuleP1;
        proxy.m_buffer[1] = record->capsuleP2;
        proxy.m_vertices = proxy.m_buffer;
        proxy.m_count = b2DistanceSquared(record->capsuleP1, record->capsuleP2) > 0.0f ? 2 : 1;
        proxy.m_radius = record->capsuleRadius;
        return true;
    }
    proxy.Set(fixture->GetShape(), 0);
    return true;
}
} // namespace

void QueryWorldBox(b2World* world, const Vector2f& lower, const Vector2f& upper, FixtureVisitor visitor, void* userData)
{
    if (world == nullptr || !FinitePoint(lower) || !FinitePoint(upper))
        return;
    BoxQuery query;
    query.visitor = visitor;
    query.userData = userData;
    b2AABB box;
    box.lowerBound = ToB2(lower);
    box.upperBound = ToB2(upper);
    world->QueryAABB(&query, box);
}

void RayCastWorld(b2World* world, const Vector2f& start, const Vector2f& end, RayVisitor visitor, void* userData)
{
    if (world == nullptr || !FinitePoint(start) || !FinitePoint(end) || b2DistanceSquared(ToB2(start), ToB2(end)) <= 0)
        return;
    RayQuery query;
    query.visitor = visitor;
    query.userData = userData;
    world->RayCast(&query, ToB2(start), ToB2(end));
}

bool IsQueryFixture(b2Fixture* fixture)
{
    const FixtureRecord* record = RecordOf(fixture);
    return record == nullptr || record->kind != kShape2DCapsule || record->first;
}

bool GetFixtureQueryShape(b2Fixture* fixture, ShapeDescription2D& shape)
{
    const FixtureRecord* record = RecordOf(fixture);
    if (record != nullptr && record->kind == kShape2DCapsule)
    {
        if (!record->first)
            return false;
        shape.kind = kShape2DCapsule;
        shape.p1 = FromB2(record->capsuleP1);
        shape.p2 = FromB2(record->capsuleP2);
        shape.radius = record->capsuleRadius;
        return true;
    }
    switch (fixture->GetType())
    {
    case b2Shape::e_circle:
    {
        const b2CircleShape* circle = static_cast<const b2CircleShape*>(fixture->GetShape());
        shape.kind = kShape2DCircle;
        shape.center = FromB2(circle->m_p);
        shape.radius = circle->m_radius;
        return true;
    }
    case b2Shape::e_polygon:
    {
        const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
        shape.kind = kShape2DPolygon;
        shape.pointCount = polygon->m_count;
        for (int i = 0; i < polygon->m_count; ++i)
            shape.points[i] = FromB2(polygon->m_vertices[i]);
        shape.radius = polygon->m_radius;
        return true;
    }
    case b2Shape::e_edge:
    {
        const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(fixture->GetShape());
        shape.kind = kShape2DEdge;
        shape.p1 = FromB2(edge->m_vertex1);
        shape.p2 = FromB2(edge->m_vertex2);
        shape.radius = edge->m_radius;
        return true;
    }
    default:
        return false;
    }
}

void GetQueryShapeBounds(const ShapeDescription2D& shape, const Vector2f& position, float angle, Vector2f& lower,
                         Vector2f& upper)
{
    QueryProxy query;
    if (!query.Set(shape))
    {
        lower = upper = position;
        return;
    }
    const b2Transform pose = Pose(position, angle);
    b2Vec2 low(b2_maxFloat, b2_maxFloat), high(-b2_maxFloat, -b2_maxFloat);
    for (int i = 0; i < query.proxy.m_count; ++i)
    {
        const b2Vec2 v = b2Mul(pose, query.proxy.m_vertices[i]);
        low = b2Min(low, v);
        high = b2Max(high, v);
    }
    const b2Vec2 r(query.proxy.m_radius, query.proxy.m_radius);
    lower = FromB2(low - r);
    upper = FromB2(high + r);
}

bool QueryShapeOverlapsFixture(const ShapeDescription2D& shape, const Vector2f& position, float angle,
                               b2Fixture* fixture)
{
    QueryProxy query;
    b2DistanceProxy target;
    if (!query.Set(shape) || !FixtureProxy(fixture, target))
        return false;
    b2DistanceInput input;
    input.proxyA = query.proxy;
    input.proxyB = target;
    input.transformA = Pose(position, angle);
    input.transformB = FixturePose(fixture);
    input.useRadii = true;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return output.distance < 10.0f * b2_epsilon;
}

bool CastQueryShape(const ShapeDescription2D& shape, const Vector2f& start, const Vector2f& end, float angle,
                    b2Fixture* fixture, bool startInside, ShapeCastHit2D& hit)
{
    QueryProxy query;
    b2DistanceProxy target;
    if (!query.Set(shape) || !FixtureProxy(fixture, target) || !FinitePoint(start) || !FinitePoint(end) ||
        !Finite(angle))
        return false;
    const b2TOIOutput output = SweepAgainstFixture(query.proxy, target, start, end, angle, fixture);
    if (output.state == b2TOIOutput::e_overlapped)
    {
        if (!startInside)
            return false;
        hit.overlapped = true;
        hit.time = 0.0f;
    }
    else if (output.state == b2TOIOutput::e_touching)
    {
        hit.overlapped = false;
        hit.time = output.t;
        if (!startInside && output.t <= 1.1920929e-6f && QueryShapeOverlapsFixture(shape, start, angle, fixture))
            return false;
    }
    else
    {
        return false;
    }
    const b2Vec2 centroid = ToB2(start) + hit.time * (ToB2(end) - ToB2(start));
    hit.centroid = FromB2(centroid);
    ContactOf(shape, query, b2Transform(centroid, b2Rot(angle)), fixture, target, hit.point, hit.normal);
    return true;
}

bool CollideParticleWithFixture(const Vector2f& start, const Vector2f& end, float radius, b2Fixture* fixture,
                                ParticleContact2D& contact)
{
    if (!FinitePoint(start) || !FinitePoint(end) || !Finite(radius))
        return false;
    ShapeDescription2D circle;
    circle.kind = kShape2DCircle;
    circle.radius = radius;
    QueryProxy query;
    b2DistanceProxy target;
    if (!query.Set(circle) || !FixtureProxy(fixture, target))
        return false;
    const b2TOIOutput output = SweepAgainstFixture(query.proxy, target, start, end, 0.0f, fixture);
    if (output.state != b2TOIOutput::e_touching && output.state != b2TOIOutput::e_overlapped)
        return false;
    contact.time = output.state == b2TOIOutput::e_overlapped ? 0.0f : output.t;
    const b2Vec2 centre = ToB2(start) + contact.time * (ToB2(end) - ToB2(start));
    ContactOf(circle, query, b2Transform(centre, b2Rot(0.0f)), fixture, target, contact.point, contact.normal,
              &contact.separation);
    return true;
}

bool FixtureShapeTouchesSegment(b2Fixture* fixture, const Vector2f& start, const Vector2f& point)
{
    if (!FinitePoint(start) || !FinitePoint(point))
        return false;
    const b2Shape* shape = fixture->GetShape();
    const b2Transform& pose = fixture->GetBody()->GetTransform();
    if (shape->TestPoint(pose, ToB2(point)))
        return true;
    b2RayCastInput input;
    input.p1 = ToB2(start);
    input.p2 = ToB2(point);
    input.maxFraction = 1.0f;
    if (b2DistanceSquared(input.p1, input.p2) <= 0.0f)
        return false;
    for (int child = 0; child < shape->GetChildCount(); ++child)
    {
        b2RayCastOutput output;
        if (shape->RayCast(&output, input, pose, child))
            return true;
    }
    return false;
}

float GetFixturePolygonRadius(b2Fixture* fixture)
{
    return fixture->GetShape()->m_radius;
}

float GetFixtureVelocityThreshold(b2Fixture* fixture)
{
    return fixture->GetRestitutionThreshold();
}
} // namespace physics2d

namespace physics2d
{
// ---- Joints ----------------------------------------------------------------

namespace
{
template <class Def> void FillHeader(Def& def, const JointDefinition& definition, JointRecord* record)
{
    def.bodyA = definition.bodyA;
    def.bodyB = definition.bodyB;
    def.collideConnected = definition.collideConnected;
    def.userData.pointer = reinterpret_cast<uintptr_t>(record);
}

float FiniteOr(float value, float fallback)
{
    return Finite(value) ? value : fallback;
}

// The distance joint's three forms: rigid (minimum = maximum = length), rope
// (maximum only) and spring (no limits, soft when it has a frequency; a
// spring without frequency is rigid).
void SetDistanceLimits(b2DistanceJoint* joint, JointKind2D kind, float length, float frequency)
{
    joint->SetLength(length);
    joint->SetMaxLength(b2_maxFloat);
    bool rigid = kind == kJoint2DDistance || (kind == kJoint2DSpring && !(frequency > 0.0f));
    joint->SetMinLength(rigid ? length : 0.0f);
    joint->SetMaxLength(kind == kJoint2DSpring && !rigid ? b2_maxFloat : length);
}

// Box2D 2.4 takes stiffness and damping; the module gives frequency and
// damping ratio, turned into them with the masses of the two bodies.
void ApplySpring(b2Joint* joint, JointRecord* record)
{
    float stiffness = 0.0f, damping = 0.0f;
    if (record->frequency > 0.0f)
    {
        if (record->kind == kJoint2DWeld)
            b2AngularStiffness(stiffness, damping, record->frequency, record->dampingRatio, joint->GetBodyA(),
                               joint->GetBodyB());
        else
            b2LinearStiffness(stiffness, damping, record->frequency, record->dampingRatio, joint->GetBodyA(),
                              joint->GetBodyB());
    }
    switch (record->kind)
    {
    case kJoint2DSpring:
    case kJoint2DDistance:
    case kJoint2DRope:
    {
        auto* distance = static_cast<b2DistanceJoint*>(joint);
        distance->SetStiffness(record->kind == kJoint2DSpring ? stiffness : 0.0f);
        distance->SetDamping(record->kind == kJoint2DSpring ? damping : 0.0f);
        SetDistanceLimits(distance, record->kind, distance->GetLength(), record->frequency);
        break;
    }
    case kJoint2DWeld:
        static_cast<b2WeldJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WeldJoint*>(joint)->SetDamping(damping);
        break;
    case kJoint2DMouse:
        static_cast<b2MouseJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2MouseJoint*>(joint)->SetDamping(damping);
        break;
    case kJoint2DWheel:
        static_cast<b2WheelJoint*>(joint)->SetStiffness(stiffness);
        static_cast<b2WheelJoint*>(joint)->SetDamping(damping);
        break;
    default:
        break;
    }
}

b2Joint* CreateBox2DJoint(b2World* world, const JointDefinition& d, JointRecord* record)
{
    b2Vec2 anchorA = ToB2(d.localAnchorA), anchorB = ToB2(d.localAnchorB);
    switch (d.kind)
    {
    case kJoint2DDistance:
    case kJoint2DRope:
    case kJoint2DSpring:
    {
        b2DistanceJointDef def;
        FillHeader(def, d, record);
        def.localAnchorA = anchorA;
        def.localAnchorB = anchorB;
        def.length = def.minLength = def.maxLength = FiniteOr(d.length, 1.0f);
        return world->CreateJoint(&def);
    }
    case kJoint2DWeld:
    {
        b2WeldJointDef def;
        FillHeader(def, d, record);
        def.localAnchorA = anchorA;
        def.localAnchorB = anchorB;
        def.referenceAngle = FiniteOr(d.referenceAngle, 0.0f);
        return world->CreateJoint(&def);
    }
    case kJoint2DFriction:
    {
        b2FrictionJointDef def;
        FillHeader(def, d, record);
        def.localAnchorA = anchorA;
        def.localAnchorB = anchorB;
        def.maxForce = FiniteOr(d.maxForce, 0.0f);
        def.maxTorque = FiniteOr(d.maxTorque, 0.0f);
        return world->CreateJoint(&def);
    }
    case kJoint2DMotor:
    {
        b2MotorJointDef def;
        FillHeader(def, d, record);
        def.linearOffset = Finite(d.linearOffset.x) && Finite(d.linearOffset.y) ? ToB2(d.linearOffset) : b2Vec2_zero;
        def.angularOffset = FiniteOr(d.angularOffset, 0.0f);
        def.maxForce = FiniteOr(d.maxForce, 0.0f);
        def.maxTorque = FiniteOr(d.maxTorque, 0.0f);
        def.correctionFactor = b2Clamp(FiniteOr(d.correctionFactor, 0.3f), 0.0f, 1.0f);
        return world->CreateJoint(&def);
    }
    case kJoint2DMouse:
    {
        // Box2D derives the anchor on body B from the first target: give it
        // the anchor's world point, then move the target where it belongs.
        b2MouseJointDef def;
        FillHeader(def, d, record);
        def.target = d.bodyB->GetWorldPoint(anchorB);
        def.maxForce = FiniteOr(d.maxForce, 0.0f);
        b2MouseJoint* joint = static_cast<b2MouseJoint*>(world->CreateJoint(&def));
        if (joint != nullptr && Finite(d.target.x) && Finite(d.target.y))
            joint->SetTarget(ToB2(d.target));
        return joint;
    }
    case kJoint2DRevolute:
    {
        b2RevoluteJointDef def;
        FillHeader(def, d, record);
        def.localAnchorA = anchorA;
        def.localAnchorB = anchorB;
        def.referenceAngle = FiniteOr(d.referenceAngle, 0.0f);
        def.enableLimit = d.enableLimit;
        def.lowerAngle = FiniteOr(std::min(d.lower, d.upper), 0.0f);
        def.upperAngle = FiniteOr(std::max(d.lower, d.upper), 0.0f);
        def.enableMotor = d.enableMotor;
        def.motorSpeed = FiniteOr(d.motorSpeed, 0.0f);
        def.maxMotorTorque = FiniteOr(d.maxMotorForce, 0.0f);
        return world->CreateJoint(&def);
    }
    case kJoint2DPrismatic:
    {
        b2PrismaticJointDef def;
        FillHeader(def, d, record);
        def.localAnchorA = anchorA;
        def.localAnchorB = anchorB;
        b2Vec2 axis = ToB2(d.localAxisA);
        def.localAxisA = axis.Normalize() > b2_epsilon && Finite(axis.x) && Finite(axis.y) ? axis : b2Vec2(1.0f, 0.0f);
        def.referenceAngle = FiniteOr(d.referenceAngle, 0.0f);
        def.enableLimit = d.enableLimit;
        def.lowerTranslation = FiniteOr(std::min(d.lower, d.upper), 0.0f);
        def.upperTranslation = FiniteOr(std::max(d.lower, d.upper), 0.0f);
        def.enableMotor = d.enableMotor;
        def.motorSpeed = FiniteOr(d.motorSpeed, 0.0f);
        def.maxMotorForce = FiniteOr(d.maxMotorForce, 0.0f);
        return world->CreateJoint(&def);
    }
    case kJoint2DWheel:
    {
        b2WheelJointDef def;
        FillHeader(def, d, record);
        def.localAnchorA = anchorA;
        def.localAnchorB = anchorB;
        b2Vec2 axis = ToB2(d.localAxisA);
        def.localAxisA = axis.Normalize() > b2_epsilon && Finite(axis.x) && Finite(axis.y) ? axis : b2Vec2(1.0f, 0.0f);
        def.enableMotor = d.enableMotor;
        def.motorSpeed = FiniteOr(d.motorSpeed, 0.0f);
        def.maxMotorTorque = FiniteOr(d.maxMotorForce, 0.0f);
        return world->CreateJoint(&def);
    }
    }
    return nullptr;
}
} // namespace

b2Joint* CreateJoint(b2World* world, const JointDefinition& definition)
{
    if (world == nullptr || definition.bodyA == nullptr || definition.bodyB == nullptr ||
        definition.bodyA == definition.bodyB || RefuseWhileLocked(world, "Creating a 2D joint"))
        return nullptr;
    JointRecord* record =
        new JointRecord{definition.userData, definition.kind, std::max(FiniteOr(definition.frequency, 0.0f), 0.0f),
                        b2Clamp(FiniteOr(definition.dampingRatio, 0.0f), 0.0f, 1.0f)};
    b2Joint* joint = CreateBox2DJoint(world, definition, record);
    if (joint == nullptr)
    {
        delete record;
        return nullptr;
    }
    ApplySpring(joint, record);
    return joint;
}

void DestroyJoint(b2World* world, b2Joint* joint)
{
    if (world == nullptr || joint == nullptr || RefuseWhileLocked(world, "Destroying a 2D joint"))
        return;
    delete RecordOf(joint);
    joint->GetUserData().pointer = 0;
    world->DestroyJoint(joint);
}

JointKind2D GetJointKind(b2Joint* joint)
{
    return RecordOf(joint)->kind;
}

b2Body* GetJointBodyA(b2Joint* joint)
{
    return joint->GetBodyA();
}

b2Body* GetJointBodyB(b2Joint* joint)
{
    return joint->GetBodyB();
}

bool GetJointCollideConnected(b2Joint* joint)
{
    return joint->GetCollideConnected();
}

Vector2f GetReactionForce(b2Joint* joint, float inverseTimeStep)
{
    return FromB2(joint->GetReactionForce(inverseTimeStep));
}

float GetReactionTorque(b2Joint* joint, float inverseTimeStep)
{
    return joint->GetReactionTorque(inverseTimeStep);
}

namespace
{
// Box2D 2.4 no longer reports the limit state; it is derived as 2.3 did.
int LimitState(bool enabled, float value, float lower, float upper, float slop)
{
    if (!enabled)
        return 0;
    if (std::fabs(upper - lower) < 2.0f * slop)
        return 3;
    if (value <= lower)
        return 1;
    if (value >= upper)
        return 2;
    return 0;
}
} // namespace

float GetJointValue(b2Joint* joint, JointValue2D value)
{
    JointRecord* record = RecordOf(joint);
    switch (record->kind)
    {
    case kJoint2DDistance:
    case kJoint2DRope:
    case kJoint2DSpring:
    {
        auto* j = static_cast<b2DistanceJoint*>(joint);
        switch (value)
        {
        case kJointLength:
            return record->kind == kJoint2DRope ? j->GetMaxLength() : j->GetLength();
        case kJointMinLength:
            return j->GetMinLength();
        case kJointMaxLength:
            return j->GetMaxLength();
        case kJointFrequency:
            return record->frequency;
        case kJointDampingRatio:
            return record->dampingRatio;
        case kJointStiffness:
            return j->GetStiffness();
        case kJointDamping:
            return j->GetDamping();
        default:
            return 0.0f;
        }
    }
    case kJoint2DWeld:
    {
        auto* j = static_cast<b2WeldJoint*>(joint);
        switch (value)
        {
        case kJointFrequency:
            return record->frequency;
        case kJointDampingRatio:
            return record->dampingRatio;
        case kJointStiffness:
            return j->GetStiffness();
        case kJointDamping:
            return j->GetDamping();
        case kJointReferenceAngle:
            return j->GetReferenceAngle();
        default:
            return 0.0f;
        }
    }
    case kJoint2DFriction:
    {
        auto* j = static_cast<b2FrictionJoint*>(joint);
        return value == kJointMaxForce ? j->GetMaxForce() : value == kJointMaxTorque ? j->GetMaxTorque() : 0.0f;
    }
    case kJoint2DMotor:
    {
        auto* j = static_cast<b2MotorJoint*>(joint);
        switch (value)
        {
        case kJointMaxForce:
            return j->GetMaxForce();
        case kJointMaxTorque:
            return j->GetMaxTorque();
        case kJointCorrectionFactor:
            return j->GetCorrectionFactor();
        case kJointLinearOffsetX:
            return j->GetLinearOffset().x;
        case kJointLinearOffsetY:
            return j->GetLinearOffset().y;
        case kJointAngularOffset:
            return j->GetAngularOffset();
        default:
            return 0.0f;
        }
    }
    case kJoint2DMouse:
    {
        auto* j = static_cast<b2MouseJoint*>(joint);
        b2Vec2 anchor = j->GetBodyB()->GetLocalPoint(j->GetAnchorB());
        switch (value)
        {
        case kJointMaxForce:
            return j->GetMaxForce();
        case kJointFrequency:
            return record->frequency;
        case kJointDampingRatio:
            return record->dampingRatio;
        case kJointStiffness:
            return j->GetStiffness();
        case kJointDamping:
            return j->GetDamping();
        case kJointTargetX:
            return j->GetTarget().x;
        case kJointTargetY:
            return j->GetTarget().y;
        case kJointLocalAnchorBX:
            return anchor.x;
        case kJointLocalAnchorBY:
            return anchor.y;
        default:
            return 0.0f;
        }
    }
    case kJoint2DRevolute:
    {
        auto* j = static_cast<b2RevoluteJoint*>(joint);
        switch (value)
        {
        case kJointReferenceAngle:
            return j->GetReferenceAngle();
        case kJointAngle:
            return j->GetJointAngle();
        case kJointSpeed:
            return j->GetJointSpeed();
        case kJointMotorSpeed:
            return j->GetMotorSpeed();
        case kJointMaxMotorForce:
            return j->GetMaxMotorTorque();
        case kJointLower:
            return j->GetLowerLimit();
        case kJointUpper:
            return j->GetUpperLimit();
        default:
            return 0.0f;
        }
    }
    case kJoint2DPrismatic:
    {
        auto* j = static_cast<b2PrismaticJoint*>(joint);
        switch (value)
        {
        case kJointReferenceAngle:
            return j->GetReferenceAngle();
        case kJointTranslation:
            return j->GetJointTranslation();
        case kJointSpeed:
            return j->GetJointSpeed();
        case kJointMotorSpeed:
            return j->GetMotorSpeed();
        case kJointMaxMotorForce:
            return j->GetMaxMotorForce();
        case kJointLower:
            return j->GetLowerLimit();
        case kJointUpper:
            return j->GetUpperLimit();
        default:
            return 0.0f;
        }
    }
    case kJoint2DWheel:
    {
        auto* j = static_cast<b2WheelJoint*>(joint);
        switch (value)
        {
        case kJointFrequency:
            return record->frequency;
        case kJointDampingRatio:
            return record->dampingRatio;
        case kJointStiffness:
            return j->GetStiffness();
        case kJointDamping:
            return j->GetDamping();
        case kJointTranslation:
            return j->GetJointTranslation();
        case kJointSpeed:
            return j->GetJointAngularSpeed();
        case kJointMotorSpeed:
            return j->GetMotorSpeed();
        case kJointMaxMotorForce:
            return j->GetMaxMotorTorque();
        default:
            return 0.0f;
        }
    }
    }
    return 0.0f;
}

void SetJointValue(b2Joint* joint, JointValue2D value, float number)
{
    if (!Finite(number))
        return;
    JointRecord* record = RecordOf(joint);
    if (value == kJointFrequency || value == kJointDampingRatio)
    {
        if (value == kJointFrequency)
            record->frequency = std::max(number, 0.0f);
        else
            record->dampingRatio = b2Clamp(number, 0.0f, 1.0f);
        ApplySpring(joint, record);
        return;
    }
    switch (record->kind)
    {
    case kJoint2DDistance:
    case kJoint2DRope:
    case kJoint2DSpring:
        if (value == kJointLength)
            SetDistanceLimits(static_cast<b2DistanceJoint*>(joint), record->kind, number, record->frequency);
        break;
    case kJoint2DFriction:
        if (value == kJointMaxForce)
            static_cast<b2FrictionJoint*>(joint)->SetMaxForce(std::max(number, 0.0f));
        else if (value == kJointMaxTorque)
            static_cast<b2FrictionJoint*>(joint)->SetMaxTorque(std::max(number, 0.0f));
        break;
    case kJoint2DMotor:
    {
        auto* j = static_cast<b2MotorJoint*>(joint);
        b2Vec2 offset = j->GetLinearOffset();
        switch (value)
        {
        case kJointMaxForce:
            j->SetMaxForce(std::max(number, 0.0f));
            break;
        case kJointMaxTorque:
            j->SetMaxTorque(std::max(number, 0.0f));
            break;
        case kJointCorrectionFactor:
            j->SetCorrectionFactor(b2Clamp(number, 0.0f, 1.0f));
            break;
        case kJointLinearOffsetX:
            j->SetLinearOffset(b2Vec2(number, offset.y));
            break;
        case kJointLinearOffsetY:
            j->SetLinearOffset(b2Vec2(offset.x, number));
            break;
        case kJointAngularOffset:
            j->SetAngularOffset(number);
            break;
        default:
            break;
        }
        break;
    }
    case kJoint2DMouse:
        if (value == kJointMaxForce)
            static_cast<b2MouseJoint*>(joint)->SetMaxForce(std::max(number, 0.0f));
        break;
    case kJoint2DRevolute:
        if (value == kJointMotorSpeed)
            static_cast<b2RevoluteJoint*>(joint)->SetMotorSpeed(number);
        else if (value == kJointMaxMotorForce)
            static_cast<b2RevoluteJoint*>(joint)->SetMaxMotorTorque(std::max(number, 0.0f));
        break;
    case kJoint2DPrismatic:
        if (value == kJointMotorSpeed)
            static_cast<b2PrismaticJoint*>(joint)->SetMotorSpeed(number);
        else if (value == kJointMaxMotorForce)
            static_cast<b2PrismaticJoint*>(joint)->SetMaxMotorForce(std::max(number, 0.0f));
        break;
    case kJoint2DWheel:
        if (value == kJointMotorSpeed)
            static_cast<b2WheelJoint*>(joint)->SetMotorSpeed(number);
        else if (value == kJointMaxMotorForce)
            static_cast<b2WheelJoint*>(joint)->SetMaxMotorTorque(std::max(number, 0.0f));
        break;
    default:
        break;
    }
}

void SetJointTarget(b2Joint* joint, const Vector2f& target)
{
    if (RecordOf(joint)->kind == kJoint2DMouse && Finite(target.x) && Finite(target.y))
        static_cast<b2MouseJoint*>(joint)->SetTarget(ToB2(target));
}

void SetJointLimits(b2Joint* joint, float lower, float upper)
{
    if (!Finite(lower) || !Finite(upper))
        return;
    float low = std::min(lower, upper), high = std::max(lower, upper);
    JointKind2D kind = RecordOf(joint)->kind;
    if (kind == kJoint2DRevolute)
        static_cast<b2RevoluteJoint*>(joint)->SetLimits(low, high);
    else if (kind == kJoint2DPrismatic)
        static_cast<b2PrismaticJoint*>(joint)->SetLimits(low, high);
}

void EnableJointMotor(b2Joint* joint, bool enable)
{
    switch (RecordOf(joint)->kind)
    {
    case kJoint2DRevolute:
        static_cast<b2RevoluteJoint*>(joint)->EnableMotor(enable);
        break;
    case kJoint2DPrismatic:
        static_cast<b2PrismaticJoint*>(joint)->EnableMotor(enable);
        break;
    case kJoint2DWheel:
        static_cast<b2WheelJoint*>(joint)->EnableMotor(enable);
        break;
    default:
        break;
    }
}

void EnableJointLimit(b2Joint* joint, bool enable)
{
    switch (RecordOf(joint)->kind)
    {
    case kJoint2DRevolute:
        static_cast<b2RevoluteJoint*>(joint)->EnableLimit(enable);
        break;
    case kJoint2DPrismatic:
        static_cast<b2PrismaticJoint*>(joint)->EnableLimit(enable);
        break;
    default:
        break;
    }
}

bool IsJointMotorEnabled(b2Joint* joint)
{
    switch (RecordOf(joint)->kind)
    {
    case kJoint2DRevolute:
        return static_cast<b2RevoluteJoint*>(joint)->IsMotorEnabled();
    case kJoint2DPrismatic:
        return static_cast<b2PrismaticJoint*>(joint)->IsMotorEnabled();
    case kJoint2DWheel:
        return static_cast<b2WheelJoint*>(joint)->IsMotorEnabled();
    default:
        return false;
    }
}

bool IsJointLimitEnabled(b2Joint* joint)
{
    switch (RecordOf(joint)->kind)
    {
    case kJoint2DRevolute:
        return static_cast<b2RevoluteJoint*>(joint)->IsLimitEnabled();
    case kJoint2DPrismatic:
        return static_cast<b2PrismaticJoint*>(joint)->IsLimitEnabled();
    default:
        return false;
    }
}

int GetJointLimitState(b2Joint* joint)
{
    switch (RecordOf(joint)->kind)
    {
    case kJoint2DRevolute:
    {
        auto* j = static_cast<b2RevoluteJoint*>(joint);
        return LimitState(j->IsLimitEnabled(), j->GetJointAngle(), j->GetLowerLimit(), j->GetUpperLimit(),
                          b2_angularSlop);
    }
    case kJoint2DPrismatic:
    {
        auto* j = static_cast<b2PrismaticJoint*>(joint);
        return LimitState(j->IsLimitEnabled(), j->GetJointTranslation(), j->GetLowerLimit(), j->GetUpperLimit(),
                          b2_linearSlop);
    }
    default:
        return 0;
    }
}

float GetMotorForce(b2Joint* joint, float inverseTimeStep)
{
    switch (RecordOf(joint)->kind)
    {
    case kJoint2DRevolute:
        return static_cast<b2RevoluteJoint*>(joint)->GetMotorTorque(inverseTimeStep);
    case kJoint2DPrismatic:
        return static_cast<b2PrismaticJoint*>(joint)->GetMotorForce(inverseTimeStep);
    case kJoint2DWheel:
        return static_cast<b2WheelJoint*>(joint)->GetMotorTorque(inverseTimeStep);
    default:
        return 0.0f;
    }
}
} // namespace physics2d

namespace physics2d
{
// ---- Contacts --------------------------------------------------------------

b2Fixture* GetContactFixtureA(b2Contact* contact)
{
    return contact->GetFixtureA();
}

b2Fixture* GetContactFixtureB(b2Contact* contact)
{
    return contact->GetFixtureB();
}

int GetContactChildIndexA(b2Contact* contact)
{
    return contact->GetChildIndexA();
}

int GetContactChildIndexB(b2Contact* contact)
{
    return contact->GetChildIndexB();
}

bool IsContactTouching(b2Contact* contact)
{
    return contact->IsTouching();
}

bool IsContactEnabled(b2Contact* contact)
{
    return contact->IsEnabled();
}

void SetContactEnabled(b2Contact* contact, bool enabled)
{
    contact->SetEnabled(enabled);
}

bool HasContactOneWayFlag(b2Contact* contact)
{
    const ModuleWorld* world = ModuleWorldOf(contact);
    return world->oneWay.find(contact) != world->oneWay.end();
}

void SetContactOneWayFlag(b2Contact* contact, bool set)
{
    ModuleWorld* world = ModuleWorldOf(contact);
    if (set)
        world->oneWay.insert(contact);
    else
        world->oneWay.erase(contact);
}

float GetContactFriction(b2Contact* contact)
{
    return contact->GetFriction();
}

float GetContactRestitution(b2Contact* contact)
{
    return contact->GetRestitution();
}

void SetContactFriction(b2Contact* contact, float friction)
{
    if (Finite(friction))
        contact->SetFriction(friction);
}

void SetContactRestitution(b2Contact* contact, float restitution)
{
    if (Finite(restitution))
        contact->SetRestitution(restitution);
}

void ResetContactFriction(b2Contact* contact)
{
    contact->ResetFriction();
}

void ResetContactRestitution(b2Contact* contact)
{
    contact->ResetRestitution();
}

void GetContactWorldManifold(b2Contact* contact, WorldManifold2D& out)
{
    const b2Manifold* manifold = contact->GetManifold();
    out = WorldManifold2D();
    out.pointCount = std::clamp(manifold->pointCount, 0, 2);
    if (out.pointCount == 0)
        return;
    b2WorldManifold world;
    const b2Fixture* a = contact->GetFixtureA();
    const b2Fixture* b = contact->GetFixtureB();
    world.Initialize(manifold, a->GetBody()->GetTransform(), a->GetShape()->m_radius, b->GetBody()->GetTransform(),
                     b->GetShape()->m_radius);
    out.normal = FromB2(world.normal);
    for (int i = 0; i < out.pointCount; ++i)
    {
        out.points[i] = FromB2(world.points[i]);
        out.separations[i] = world.separations[i];
    }
}

void ForEachBodyContact(b2Body* body, ContactVisitor visitor, void* userData)
{
    for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr;)
    {
        b2ContactEdge* next = edge->next;
        if (!visitor(userData, edge->contact))
            return;
        edge = next;
    }
}

int GetOwnContactCount(b2World* world)
{
    return world != nullptr ? static_cast<int>(ModuleWorldOf(world)->ownContacts.size()) : 0;
}
} // namespace physics2d
