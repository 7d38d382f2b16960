#pragma once

// The adapter's own records and Box2D listeners, shared by its files: what it
// hangs on fixtures, joints and the world. Only the adapter's sources include it.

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

namespace Physics2DBox2D::Box2DAdapter
{
extern SolverTuning s_Tuning;

inline bool Finite(float value)
{
    return std::isfinite(value);
}

inline b2Vec2 ToB2(const Vector2f& v)
{
    return b2Vec2(v.x, v.y);
}

inline Vector2f FromB2(const b2Vec2& v)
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
    // The query facts beside the owner, in the line a query reads.
    bool soleFixture;
    uint32_t layerBit;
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

inline FixtureRecord* RecordOf(b2Fixture* fixture)
{
    return reinterpret_cast<FixtureRecord*>(fixture->GetUserData().pointer);
}

inline FixtureQueryFacts QueryFactsOf(b2Fixture* fixture)
{
    const FixtureRecord* record = RecordOf(fixture);
    if (record == nullptr)
        return {};
    return {record->userData, record->layerBit, record->isSensor, record->soleFixture};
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

inline JointRecord* RecordOf(b2Joint* joint)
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

inline ModuleWorld* ModuleWorldOf(b2World* world)
{
    return static_cast<ModuleWorld*>(world);
}

inline ModuleWorld* ModuleWorldOf(b2Contact* contact)
{
    return ModuleWorldOf(contact->GetFixtureA()->GetBody()->GetWorld());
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

void EndOwnContactsOfBody(b2Body* body);
bool RefuseWhileLocked(b2World* world, const char* what);

inline bool FinitePoint(const Vector2f& v)
{
    return Finite(v.x) && Finite(v.y);
}

} // namespace Physics2DBox2D::Box2DAdapter
