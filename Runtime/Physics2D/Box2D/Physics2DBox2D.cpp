/*
 * Wraps Box2D's world and contacts for the 2D physics module and adds contacts the library does
 * not make. CreateWorld builds a ModuleWorld whose contact bridge is both listener and filter;
 * StepWorld lets Box2D step and then runs UpdateOwnContacts, which maintains the contacts between
 * bodies that are not dynamic. One-way flags live in a set beside the contacts and are dropped
 * when a contact ends. The solver tuning is shared by the whole process, while contacts, flags and
 * the ground body belong to a world.
 */
#include "Runtime/Physics2D/Box2D/Physics2DBox2DInternal.h"

// Box2D's allocations: 16-byte aligned under the module's label. Defining
// them here replaces the library's defaults for the whole process.
void* b2Alloc_Default(int32 size)
{
    // A size of 0 or less still gets a 1-byte block. The label has to match the one b2Free_Default
    // passes.
    return LabelAlloc(static_cast<size_t>(size > 0 ? size : 1), 16, kMemPhysics2D, 0, __FILE__, __LINE__);
}

void b2Free_Default(void* mem)
{
    LabelFree(mem, kMemPhysics2D);
}

namespace Physics2DBox2D
{
namespace Box2DAdapter
{
SolverTuning s_Tuning;

// The module is told first, while the one-way flag can still be read. The flag must then go, or a
// later contact at the same address would inherit it.
void ContactBridge::EndContact(b2Contact* contact)
{
    if (callbacks != nullptr)
        callbacks->EndContact(contact);
    ModuleWorldOf(contact)->oneWay.erase(contact);
}

// Box2D does not know these contacts, so destroying a body does not end them. Call this while the
// fixtures still exist, since the test reads the body through them.
void EndOwnContactsOfBody(b2Body* body)
{
    EndOwnContacts(ModuleWorldOf(body->GetWorld()), [body](OwnContact* contact)
                   { return contact->GetFixtureA()->GetBody() == body || contact->GetFixtureB()->GetBody() == body; });
}

namespace
{
// Whether Box2D leaves the pair to the adapter: two bodies, neither dynamic,
// both simulated, not joined by a joint that keeps them apart, with
// overlapping boxes.
bool IsOwnPair(b2Fixture* a, int indexA, b2Fixture* b, int indexB)
{
    b2Body* bodyA = a->GetBody();
    b2Body* bodyB = b->GetBody();
    // The enabled test comes before the boxes are read, since a disabled body has no broad-phase
    // proxies and so no box for GetAABB to return.
    if (bodyA == bodyB || bodyA->GetType() == b2_dynamicBody || bodyB->GetType() == b2_dynamicBody ||
        !bodyA->IsEnabled() || !bodyB->IsEnabled())
        return false;
    // A joint is listed on both of its bodies, so walking one list finds it. A single joint that
    // forbids collision is enough to refuse the pair.
    for (b2JointEdge* edge = bodyB->GetJointList(); edge != nullptr; edge = edge->next)
        if (edge->other == bodyA && !edge->joint->GetCollideConnected())
            return false;
    // Contacts from earlier steps are tested again with their stored indices, so these are checked
    // against the shapes' present child counts.
    if (indexA >= a->GetShape()->GetChildCount() || indexB >= b->GetShape()->GetChildCount())
        return false;
    // Overlapping boxes are enough to keep a contact; the shapes themselves may still be apart.
    return b2TestOverlap(a->GetAABB(indexA), b->GetAABB(indexB));
}

// A pair can be met from either side, so both orders match: a contact of fixture a child 0 with
// fixture b child 2 is also found when asked for as b 2, a 0.
bool SamePair(const OwnContact* contact, b2Fixture* a, int indexA, b2Fixture* b, int indexB)
{
    const b2Fixture* fa = contact->GetFixtureA();
    const b2Fixture* fb = contact->GetFixtureB();
    return (fa == a && fb == b && contact->GetChildIndexA() == indexA && contact->GetChildIndexB() == indexB) ||
           (fa == b && fb == a && contact->GetChildIndexA() == indexB && contact->GetChildIndexB() == indexA);
}

// Collects new contacts for one child of one fixture. All three fields must be set before the
// query starts.
struct OwnPairQuery final : public b2QueryCallback
{
    ModuleWorld* world;
    b2Fixture* fixture;
    int index;
    bool ReportFixture(b2Fixture* other) override
    {
        // Box2D reports the fixture without saying which child was hit, so all children are
        // offered and IsOwnPair picks out those whose boxes overlap.
        for (int child = 0; child < other->GetShape()->GetChildCount(); ++child)
            Offer(other, child);
        return true;
    }
    void Offer(b2Fixture* other, int child)
    {
        if (!IsOwnPair(fixture, index, other, child))
            return;
        // Two kinematic bodies find each other once from each side, and a fixture can be reported
        // once per child; without this search the pair would get a second contact.
        for (const OwnContact* contact : world->ownContacts)
            if (SamePair(contact, fixture, index, other, child))
                return;
        b2Fixture* a = fixture;
        b2Fixture* b = other;
        int ia = index, ib = child;
        // The contact needs its shape types in a given order, so the fixtures are swapped together
        // with their child indices. If neither order is accepted, no contact is made.
        if (!OwnContact::Ordered(a->GetType(), b->GetType()))
        {
            std::swap(a, b);
            std::swap(ia, ib);
        }
        if (!OwnContact::Ordered(a->GetType(), b->GetType()) || !world->contacts.ShouldCollide(a, b))
            return;
        // Stays in the world's list until EndOwnContacts or DestroyWorld removes it.
        world->ownContacts.push_back(new OwnContact(a, ia, b, ib));
    }
};

// After a step: drops the adapter's contacts that no longer qualify, finds
// the new pairs of kinematic bodies and of sensors on bodies that are not
// dynamic, and updates every one of them as Box2D updates its own.
void UpdateOwnContacts(ModuleWorld* world)
{
    // The filter is asked again for each contact that still overlaps, so a changed answer ends the
    // contact after the next step.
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
            // Solid fixtures of a static body do not search. Their pairs with kinematic bodies or
            // with sensors are found from the other side, and two static solids get no contact at
            // all.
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
    // The search compares pointers without dereferencing them, as an entry may be deleted by now.
    // Contacts made above are in the snapshot too, so a new pair is refreshed in the same step.
    for (OwnContact* contact : snapshot)
        if (std::find(world->ownContacts.begin(), world->ownContacts.end(), contact) != world->ownContacts.end())
            contact->Refresh(&world->contacts);
}

} // namespace

// True means the caller must give up. A null world gives false, so null has to be handled
// separately.
bool RefuseWhileLocked(b2World* world, const char* what)
{
    if (world == nullptr || !world->IsLocked())
        return false;
    WarningString(FormatString("%s was refused: the 2D world is stepping.", what));
    return true;
}
} // namespace Box2DAdapter

using namespace Box2DAdapter;

// ---- The world -------------------------------------------------------------

b2World* CreateWorld(const Vector2f& gravity, JointGoodbyeFunction jointGoodbye, ContactCallbacks2D* contacts)
{
    b2Vec2 g = Finite(gravity.x) && Finite(gravity.y) ? ToB2(gravity) : b2Vec2(0.0f, 0.0f);
    ModuleWorld* world = new ModuleWorld(g, jointGoodbye);
    world->SetDestructionListener(&world->listener);
    // May be null; ContactBridge::EndContact checks before it calls.
    world->contacts.callbacks = contacts;
    world->SetContactListener(&world->contacts);
    world->SetContactFilter(&world->contacts);
    b2BodyDef ground;
    ground.type = b2_staticBody;
    ground.awake = false;
    // It joins the world's body list, so GetBodyCount and the GetFirstBody walk include it.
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
    // With no callbacks set, the bridge reports no ended contacts during the destruction that
    // follows.
    moduleWorld->contacts.callbacks = nullptr;
    // The goodbyes are said while joints and fixtures still exist.
    for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
        moduleWorld->listener.SayGoodbye(joint);
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            moduleWorld->listener.SayGoodbye(fixture);
    if (moduleWorld->ground != nullptr)
        world->DestroyBody(moduleWorld->ground);
    // Deleted as the ModuleWorld that CreateWorld made, because b2World's destructor is not
    // virtual.
    delete moduleWorld;
}

b2Body* GetGroundBody(b2World* world)
{
    return world != nullptr ? ModuleWorldOf(world)->ground : nullptr;
}

void StepWorld(b2World* world, float timeStep, int velocityIterations, int positionIterations)
{
    // A call from a contact callback inside Step finds the world locked and does nothing.
    if (world == nullptr || world->IsLocked() || !Finite(timeStep))
        return;
    world->Step(timeStep, velocityIterations, positionIterations);
    // Step has unlocked the world by now, so callbacks made from here can destroy fixtures.
    UpdateOwnContacts(ModuleWorldOf(world));
}

void SetWorldGravity(b2World* world, const Vector2f& gravity)
{
    if (world == nullptr || !Finite(gravity.x) || !Finite(gravity.y))
        return;
    world->SetGravity(ToB2(gravity));
    if (gravity.x == 0.0f && gravity.y == 0.0f)
        return;
    // Box2D applies no gravity to sleeping bodies, so without this a body at rest would ignore the
    // new value until something else woke it.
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

// Unlike the functions that take a world, this one needs a non-null body. A null result ends the
// walk.
b2Body* GetNextBody(b2Body* body)
{
    return body->GetNext();
}

// Replaces the whole set; existing shapes and contacts are not touched here.
void SetSolverTuning(const SolverTuning& tuning)
{
    s_Tuning = tuning;
}

const SolverTuning& GetSolverTuning()
{
    return s_Tuning;
}
} // namespace Physics2DBox2D

namespace Physics2DBox2D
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

// Setting a flag twice or clearing an absent one changes nothing. ContactBridge::EndContact drops
// it at the end.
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

// A NaN or infinite value is ignored and the contact keeps its present friction.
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
    // Cleared first, so a contact without points returns a zero normal and no stale points;
    // b2WorldManifold::Initialize fills in nothing in that case.
    out = WorldManifold2D();
    out.pointCount = std::clamp(manifold->pointCount, 0, 2);
    if (out.pointCount == 0)
        return;
    b2WorldManifold world;
    const b2Fixture* a = contact->GetFixtureA();
    const b2Fixture* b = contact->GetFixtureB();
    // Two circles of radius 0.5 centred at (0, 0) and (0.8, 0) give normal (1, 0). Their surfaces
    // lie at x = 0.5 and x = 0.3, so the point is (0.4, 0) and the separation -0.2, negative for
    // an overlap.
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
        // Read before the visitor runs, so the visitor may end the contact it is given, but not
        // the one after it.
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
} // namespace Physics2DBox2D
