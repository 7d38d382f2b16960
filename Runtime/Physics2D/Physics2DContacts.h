#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"

class b2Contact;
class b2Fixture;
class Collider2D;
class Rigidbody2D;
struct QueryFilter2D;

// One Box2D contact of a pair that is not a trigger pair: its fixtures in
// pair order and its manifold, the normal pointing from collider B to
// collider A, relative velocities B minus A.
struct Physics2DContactRecord
{
    bool stale = false;
    bool enabled = true;
    b2Fixture* fixtureA = nullptr;
    b2Fixture* fixtureB = nullptr;
    int childIndexA = 0;
    int childIndexB = 0;
    int pointCount = 0;
    Vector2f normal;
    Vector2f points[2];
    Vector2f relativeVelocities[2];
    float separations[2] = {0.0f, 0.0f};
    float normalImpulses[2] = {0.0f, 0.0f};
    float tangentImpulses[2] = {0.0f, 0.0f};
};

enum Physics2DPairState
{
    kPairNone = 0,
    kPairEnter = 1,
    kPairExit = 2,
    kPairEnterExit = 3,
    kPairStay = 4
};

// One unordered pair of touching colliders, collider A the one of lower
// instance id. Its rigidbodies are held by instance id (0 for none): one
// destroyed since the pair began is left out of the messages.
struct Physics2DContactPair
{
    DynamicArray<Physics2DContactRecord> records{kMemPhysics2D};
    int state = kPairEnter;
    int touchingCount = 0;
    int32_t rigidbodyA = 0;
    int32_t rigidbodyB = 0;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    bool enabled = true;
    bool isTrigger = false;
    bool pending = false;
};

// A pair as it was reported, with the collider the current message goes to.
// The collision messages carry a pointer to it.
struct Physics2DCollisionReport
{
    std::vector<Physics2DContactRecord> records;
    int state = kPairNone;
    int32_t rigidbodyA = 0;
    int32_t rigidbodyB = 0;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    bool enabled = true;
    bool isTrigger = false;
    Collider2D* receiving = nullptr;
};

// The element of the script-side contact arrays (56 bytes).
struct Collision2DContact
{
    Vector2f point;
    Vector2f normal;
    Vector2f relativeVelocity;
    float separation = 0.0f;
    float normalImpulse = 0.0f;
    float tangentImpulse = 0.0f;
    int32_t otherCollider = 0;
    int32_t collider = 0;
    int32_t otherRigidbody = 0;
    int32_t rigidbody = 0;
    int32_t enabled = 0;
};
static_assert(sizeof(Collision2DContact) == 56);

// The native fields of a "Collision2D", seen from the receiving collider.
struct Collision2DData
{
    int32_t otherCollider = 0;
    int32_t collider = 0;
    int32_t otherRigidbody = 0;
    int32_t rigidbody = 0;
    std::vector<Collision2DContact> contacts;
    Vector2f relativeVelocity;
    bool enabled = true;
};
// Builds the fields of the report for its receiving collider.
void BuildCollision2D(const Physics2DCollisionReport& report, Collision2DData& out);
// The contact points of one record seen from the collider (its side of the
// pair), appended to out; the records' own enabled flags.
void AppendCollisionContacts(const Physics2DContactRecord& record, bool fromB, int32_t ids[4], bool enabled,
                             std::vector<Collision2DContact>& out);

// Which pairs may touch: the world's contact filter.
class Physics2DContactFilter
{
public:
    bool ShouldCollide2D(b2Fixture* fixtureA, b2Fixture* fixtureB) const;
};

// The record of every touching pair, kept from Box2D's contact callbacks,
// the report that turns each step's changes into the six collision and
// trigger messages, and the touching and contact queries. Main thread only.
class Physics2DContactListener
{
public:
    Physics2DContactListener() = default;
    Physics2DContactListener(const Physics2DContactListener&) = delete;
    Physics2DContactListener& operator=(const Physics2DContactListener&) = delete;

    void BeginContact(b2Contact* contact);
    void EndContact(b2Contact* contact);
    void PreSolve(b2Contact* contact);
    void PostSolve(b2Contact* contact, const Physics2DBox2D::ContactImpulse2D& impulse);

    // The report of the changes: every pair, or those of the collider; the
    // messages are sent when asked.
    void ReportContacts(const Collider2D* collider, bool sendMessages);
    // The collider's shapes are being rebuilt: contacts that continue on the
    // new shapes send neither exit nor enter.
    void MarkColliderPairsPending(const Collider2D& collider);
    // Forgets every pair (the world went away).
    void Clear() { m_Pairs.clear(); }

    bool IsTouching(const Collider2D& collider1, const Collider2D& collider2) const;
    bool IsTouching(const Collider2D& collider1, const Collider2D& collider2, const QueryFilter2D& filter) const;
    bool IsTouching(const Collider2D& collider, const QueryFilter2D& filter) const;
    bool IsTouchingLayers(const Collider2D& collider, int32_t layerMask) const;
    // The contact records of the collider's (or the rigidbody's) pairs, seen
    // from it, as contact points; at most capacity points, whole records
    // only. Returns the number written.
    size_t GetColliderContacts(const Collider2D& collider, const QueryFilter2D& filter, Collision2DContact* out,
                               size_t capacity) const;
    size_t GetRigidbodyContacts(const Rigidbody2D& rigidbody, const QueryFilter2D& filter, Collision2DContact* out,
                                size_t capacity) const;
    // The partner colliders instead, each once.
    size_t GetColliderContactColliders(const Collider2D& collider, const QueryFilter2D& filter, Collider2D** out,
                                       size_t capacity) const;
    size_t GetRigidbodyContactColliders(const Rigidbody2D& rigidbody, const QueryFilter2D& filter, Collider2D** out,
                                        size_t capacity) const;

    // For tests: the pair of the two colliders, or null.
    const Physics2DContactPair* FindPair(const Collider2D& collider1, const Collider2D& collider2) const;
    size_t GetPairCount() const { return m_Pairs.size(); }

    // Sends the messages of the reports in order.
    static void SendMessages(std::vector<Physics2DCollisionReport>& reports);

    struct PairKey
    {
        const Collider2D* a;
        const Collider2D* b;
        bool operator==(const PairKey& other) const { return a == other.a && b == other.b; }
    };
    struct PairKeyHash
    {
        size_t operator()(const PairKey& key) const
        {
            // The pointers' low bits are alignment: mix every bit in.
            uint64_t h = reinterpret_cast<uintptr_t>(key.a) * 0x9E3779B97F4A7C15ull;
            h ^= reinterpret_cast<uintptr_t>(key.b) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    // The key of two colliders: the one of lower instance id first.
    static PairKey MakeKey(const Collider2D* collider1, const Collider2D* collider2);

private:
    using PairMap = std::unordered_map<PairKey, Physics2DContactPair, PairKeyHash>;
    Physics2DContactPair* PairOf(b2Contact* contact, bool& swapped);
    // Visits the touching pairs of the collider with its partner and whether
    // the collider is side B.
    template <class Visitor> void ForEachTouchingPair(const Collider2D& collider, Visitor&& visit) const;
    template <class Visitor> void ForEachRigidbodyPair(const Rigidbody2D& rigidbody, Visitor&& visit) const;

    PairMap m_Pairs;
};

// The collider of a fixture (its user data), or null.
Collider2D* ColliderOfFixture(b2Fixture* fixture);
