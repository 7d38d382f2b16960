/*
 * Tracks touching collider pairs from Box2D's contact callbacks, sends the script messages for
 * them and answers contact queries. The filter decides which fixtures may meet; the listener's
 * callbacks then keep m_Pairs up to date, with a count of touching contacts and a record of points
 * per solved contact. ReportContacts advances the pair states, so it has to follow the simulation
 * step, and it sends messages only after its walk over the map. Side A is the collider with the
 * lower instance ID, so data is swapped when Box2D's order differs and flipped when read from side
 * B.
 */
#include "Runtime/Physics2D/Physics2DContacts.h"

#include <algorithm>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

using namespace Physics2DBox2D;

// The user data is cast without a check, so whatever is stored there on a fixture must be a
// Collider2D. Where there is none, the filter lets the fixture collide and the listener keeps no
// pair for it.
Collider2D* ColliderOfFixture(b2Fixture* fixture)
{
    return fixture != nullptr ? static_cast<Collider2D*>(GetFixtureUserData(fixture)) : nullptr;
}

namespace
{
Rigidbody2D* RigidbodyOfBody(b2Body* body)
{
    return body != nullptr ? static_cast<Rigidbody2D*>(GetBodyUserData(body)) : nullptr;
}

// Goes through the body that carries the fixtures, so the rigidbody may sit on another game object
// than the collider. 0 stands for no rigidbody.
int32_t RigidbodyIdOf(const Collider2D& collider)
{
    const Rigidbody2D* rigidbody = RigidbodyOfBody(collider.GetFixtureBody());
    return rigidbody != nullptr ? rigidbody->GetInstanceID() : 0;
}

// Pairs and reports hold rigidbodies by ID and look them up at each use, so they keep no pointer
// to one between steps. ID 0 skips the lookup.
Rigidbody2D* FindRigidbody(int32_t instanceID)
{
    return instanceID != 0 ? ObjectCast<Rigidbody2D>(Object::FindByInstanceID(instanceID)) : nullptr;
}

uint32_t LayerOf(const Collider2D& collider)
{
    const GameObject* gameObject = collider.GetGameObject();
    // The remainder keeps the layer in 0 to 31, so that shifting 1u by it is valid. A collider
    // without a game object counts as layer 0.
    return gameObject != nullptr ? gameObject->GetLayer() % 32u : 0u;
}

// A kinematic body with no Rigidbody2D behind it does not count, as there is no setting to read.
bool FullKinematic(b2Body* body)
{
    if (GetBodyType(body) != kBody2DKinematic)
        return false;
    const Rigidbody2D* rigidbody = RigidbodyOfBody(body);
    return rigidbody != nullptr && rigidbody->GetUseFullKinematicContacts();
}

bool IsTouchingPair(const Physics2DContactPair& pair)
{
    // Judged by state, not by touchingCount: a pending pair whose contacts have all ended still
    // counts as touching until ReportContacts settles it. A disabled pair does not count, even
    // while its shapes overlap.
    return pair.enabled && (pair.state == kPairEnter || pair.state == kPairStay);
}

// The partner's layer and depth against the filter.
bool PartnerPasses(const Collider2D& partner, const QueryFilter2D& filter)
{
    // A partner on layer 5 needs bit 5 of the mask, value 32.
    if (filter.useLayerMask && (static_cast<uint32_t>(filter.layerMask) & (1u << LayerOf(partner))) == 0)
        return false;
    if (filter.useDepth)
    {
        const Transform* transform = partner.GetTransform();
        // The depth is the z position of the partner's transform, or 0 without one. A true result
        // is taken to mean that the depth is let through.
        if (!filter.IsFilteringDepth(transform != nullptr ? transform->GetPosition().z : 0.0f))
            return false;
    }
    return true;
}

bool RecordPassesAngle(const Physics2DContactRecord& record, bool fromB, const QueryFilter2D& filter)
{
    // Records store the normal as side A sees it. A normal of (0, 1) for A is tested as (0, -1)
    // for B.
    return filter.IsFilteringNormalAngle(fromB ? -record.normal : record.normal);
}

// A pair counts for the filter seen from one side: triggers when asked, and
// a pair that is not a trigger pair with a record inside the angle range.
bool PairPasses(const Physics2DContactPair& pair, bool fromB, const QueryFilter2D& filter)
{
    const Collider2D& partner = fromB ? *pair.colliderA : *pair.colliderB;
    if (!PartnerPasses(partner, filter))
        return false;
    // Trigger pairs are decided here, before the angle test, because Box2D runs no PreSolve for
    // sensors and so they have no normals to test.
    if (pair.isTrigger)
        return filter.useTriggers;
    if (!filter.useNormalAngle)
        return true;
    // One live record inside the range is enough. With the angle filter on, a pair that has no
    // records yet does not pass.
    for (size_t i = 0; i < pair.records.Size(); ++i)
        if (!pair.records[i].stale && RecordPassesAngle(pair.records[i], fromB, filter))
            return true;
    return false;
}

const ScriptMessageID& TriggerMessage(int state)
{
    // Any state other than enter or exit maps to the stay message, kPairEnterExit included;
    // ReportContacts therefore splits that state into two reports before sending. CollisionMessage
    // works the same way.
    return state == kPairEnter ? kOnTriggerEnter2D : state == kPairExit ? kOnTriggerExit2D : kOnTriggerStay2D;
}

const ScriptMessageID& CollisionMessage(int state)
{
    return state == kPairEnter ? kOnCollisionEnter2D : state == kPairExit ? kOnCollisionExit2D : kOnCollisionStay2D;
}

void Send(Object* target, const ScriptMessageID& message, MessagePayload payload)
{
    // SideRigidbody gives null for a side that needs no second message, so a null target is an
    // ordinary case.
    if (target == nullptr)
        return;
    GameObject* gameObject = target->Is<GameObject>() ? static_cast<GameObject*>(target) : nullptr;
    if (gameObject == nullptr)
        if (Component* component = ObjectCast<Component>(target))
            gameObject = component->GetGameObject();
    if (gameObject != nullptr)
        gameObject->SendMessage(message, payload);
}

// The rigidbody of a side, unless it sits on the side collider's game object.
Rigidbody2D* SideRigidbody(int32_t id, const Collider2D* collider)
{
    // Send delivers to the game object, so a rigidbody on the collider's own game object would
    // make it receive the same message twice. Null is returned for that case.
    Rigidbody2D* rigidbody = FindRigidbody(id);
    return rigidbody != nullptr && collider != nullptr && rigidbody->GetGameObject() == collider->GetGameObject()
               ? nullptr
               : rigidbody;
}
} // namespace

// ---- The filter ------------------------------------------------------------

bool Physics2DContactFilter::ShouldCollide2D(b2Fixture* fixtureA, b2Fixture* fixtureB) const
{
    Collider2D* a = ColliderOfFixture(fixtureA);
    Collider2D* b = ColliderOfFixture(fixtureB);
    if (a == nullptr || b == nullptr)
        return true;
    if (!a->IsActiveAndEnabled() || !b->IsActiveAndEnabled())
        return false;
    b2Body* bodyA = GetFixtureBody(fixtureA);
    b2Body* bodyB = GetFixtureBody(fixtureB);
    // Two bodies that are both not dynamic meet only if one is fully kinematic or one fixture is a
    // sensor. A plain kinematic body against a solid static one is turned away; with full
    // kinematic contacts on, it goes on to the checks below.
    if (GetBodyType(bodyA) != kBody2DDynamic && GetBodyType(bodyB) != kBody2DDynamic &&
        !(FullKinematic(bodyA) || FullKinematic(bodyB) || IsFixtureSensor(fixtureA) || IsFixtureSensor(fixtureB)))
        return false;
    // An effector mask on either collider replaces the layer collision settings instead of adding
    // to them: in that branch the settings are not consulted.
    if (UsesEffectorMask(*a) || UsesEffectorMask(*b))
    {
        if (!EffectorShouldCollide(*a, *b))
            return false;
    }
    else if (const Physics2DSettings* settings = GetPhysics2DSettings();
             settings != nullptr &&
             settings->GetIgnoreLayerCollision(static_cast<int>(LayerOf(*a)), static_cast<int>(LayerOf(*b))))
        return false;
    // Pairs ignored one by one are turned away even where the layers or the effector allow them.
    const Physics2DManager* manager = GetPhysics2DManager();
    return manager == nullptr || !manager->GetIgnoreCollision(a, b);
}

// ---- The listener's callbacks ----------------------------------------------

Physics2DContactListener::PairKey Physics2DContactListener::MakeKey(const Collider2D* collider1,
                                                                    const Collider2D* collider2)
{
    // Ordering by instance ID gives both argument orders the same key: colliders with IDs 12 and 7
    // are stored with 7 as side A either way.
    return collider1->GetInstanceID() <= collider2->GetInstanceID() ? PairKey{collider1, collider2}
                                                                    : PairKey{collider2, collider1};
}

Physics2DContactPair* Physics2DContactListener::PairOf(b2Contact* contact, bool& swapped)
{
    Collider2D* a = ColliderOfFixture(GetContactFixtureA(contact));
    Collider2D* b = ColliderOfFixture(GetContactFixtureB(contact));
    if (a == nullptr || b == nullptr)
        return nullptr;
    const PairKey key = MakeKey(a, b);
    // Box2D's fixture A need not belong to side A of the pair. Callers use swapped to put
    // fixtures, child indices and normals into the pair's order.
    swapped = key.a != a;
    auto it = m_Pairs.find(key);
    return it != m_Pairs.end() ? &it->second : nullptr;
}

void Physics2DContactListener::BeginContact(b2Contact* contact)
{
    Collider2D* a = ColliderOfFixture(GetContactFixtureA(contact));
    Collider2D* b = ColliderOfFixture(GetContactFixtureB(contact));
    if (a == nullptr || b == nullptr)
        return;
    // Each collider gets its turn as the first argument. Both calls come before IsContactEnabled
    // is read below, so a change they make to the contact is what the pair stores.
    BeginEffectorContact(false, *a, *b, contact);
    BeginEffectorContact(true, *b, *a, contact);
    const bool trigger = IsFixtureSensor(GetContactFixtureA(contact)) || IsFixtureSensor(GetContactFixtureB(contact));
    const PairKey key = MakeKey(a, b);
    auto it = m_Pairs.find(key);
    if (it == m_Pairs.end())
    {
        Physics2DContactPair& pair = m_Pairs[key];
        pair.records.Reserve(4);
        // The count is of Box2D contacts, not colliders, since a collider may have several
        // fixtures. The pair ends when the last of them ends.
        pair.touchingCount = 1;
        pair.state = kPairEnter;
        pair.enabled = IsContactEnabled(contact);
        pair.isTrigger = trigger;
        pair.colliderA = const_cast<Collider2D*>(key.a);
        pair.colliderB = const_cast<Collider2D*>(key.b);
        pair.rigidbodyA = RigidbodyIdOf(*key.a);
        pair.rigidbodyB = RigidbodyIdOf(*key.b);
        return;
    }
    Physics2DContactPair& pair = it->second;
    pair.enabled = IsContactEnabled(contact);
    pair.isTrigger = trigger;
    ++pair.touchingCount;
    // A pending pair keeps its state here, so contacts that are torn down and made again do not
    // look like a fresh touch.
    if (!pair.pending && (pair.state == kPairExit || pair.state == kPairEnterExit))
        pair.state = kPairEnter;
}

namespace
{
// The fixtures alone do not identify a contact, because a chain shape has a contact per child
// edge; the child indices tell those apart. All four values are compared in the pair's order.
Physics2DContactRecord* FindRecord(Physics2DContactPair& pair, b2Contact* contact, bool swapped)
{
    b2Fixture* fa = swapped ? GetContactFixtureB(contact) : GetContactFixtureA(contact);
    b2Fixture* fb = swapped ? GetContactFixtureA(contact) : GetContactFixtureB(contact);
    const int ia = swapped ? GetContactChildIndexB(contact) : GetContactChildIndexA(contact);
    const int ib = swapped ? GetContactChildIndexA(contact) : GetContactChildIndexB(contact);
    for (size_t i = 0; i < pair.records.Size(); ++i)
    {
        Physics2DContactRecord& record = pair.records[i];
        if (record.fixtureA == fa && record.fixtureB == fb && record.childIndexA == ia && record.childIndexB == ib)
            return &record;
    }
    return nullptr;
}
} // namespace

void Physics2DContactListener::PreSolve(b2Contact* contact)
{
    // Box2D enables a contact again at each update, so a one-way contact has to be disabled in
    // every PreSolve. Contacts without the flag go to the effectors instead.
    if (HasContactOneWayFlag(contact))
        SetContactEnabled(contact, false);
    else
        PreSolveEffectorContacts(contact);
    bool swapped = false;
    Physics2DContactPair* pair = PairOf(contact, swapped);
    if (pair == nullptr)
        return;
    Physics2DContactRecord* record = FindRecord(*pair, contact, swapped);
    // The first PreSolve of a contact creates its record; later ones overwrite the points in
    // place, so the record shows the latest solve.
    if (record == nullptr)
    {
        Physics2DContactRecord added;
        added.fixtureA = swapped ? GetContactFixtureB(contact) : GetContactFixtureA(contact);
        added.fixtureB = swapped ? GetContactFixtureA(contact) : GetContactFixtureB(contact);
        added.childIndexA = swapped ? GetContactChildIndexB(contact) : GetContactChildIndexA(contact);
        added.childIndexB = swapped ? GetContactChildIndexA(contact) : GetContactChildIndexB(contact);
        pair->records.PushBack(added);
        record = &pair->records[pair->records.Size() - 1];
    }
    // Read after the effector handling above, so the result includes it. With several contacts,
    // the pair keeps the value of the one handled last.
    pair->enabled = record->enabled = IsContactEnabled(contact);
    WorldManifold2D manifold;
    GetContactWorldManifold(contact, manifold);
    record->pointCount = manifold.pointCount;
    // Box2D's normal points from its fixture A to its fixture B. The stored one points from the
    // pair's side B towards side A, so it is negated when the orders agree and kept when they are
    // swapped.
    record->normal = swapped ? manifold.normal : -manifold.normal;
    b2Body* bodyA = GetFixtureBody(record->fixtureA);
    b2Body* bodyB = GetFixtureBody(record->fixtureB);
    for (int i = 0; i < manifold.pointCount; ++i)
    {
        record->points[i] = manifold.points[i];
        record->separations[i] = manifold.separations[i];
        // The velocity of side B relative to side A at the contact point, so spin counts as well
        // as linear motion.
        record->relativeVelocities[i] = GetLinearVelocityFromWorldPoint(bodyB, manifold.points[i]) -
                                        GetLinearVelocityFromWorldPoint(bodyA, manifold.points[i]);
    }
}

void Physics2DContactListener::PostSolve(b2Contact* contact, const ContactImpulse2D& impulse)
{
    bool swapped = false;
    Physics2DContactPair* pair = PairOf(contact, swapped);
    // PreSolve makes the record, so a contact that has none is left alone here.
    Physics2DContactRecord* record = pair != nullptr ? FindRecord(*pair, contact, swapped) : nullptr;
    if (record == nullptr)
        return;
    for (int i = 0; i < impulse.count; ++i)
    {
        // Impulse i belongs to manifold point i, which PreSolve stored at the same index.
        // Magnitudes are the same from both sides, so swapped does not matter.
        record->normalImpulses[i] = impulse.normalImpulses[i];
        record->tangentImpulses[i] = impulse.tangentImpulses[i];
    }
}

void Physics2DContactListener::EndContact(b2Contact* contact)
{
    Collider2D* a = ColliderOfFixture(GetContactFixtureA(contact));
    Collider2D* b = ColliderOfFixture(GetContactFixtureB(contact));
    // Effectors must drop the contact even when no pair is found for it, so this comes before the
    // lookup and its early return.
    for (Collider2D* side : {a, b})
        if (Effector2D* effector = side != nullptr ? side->GetEffector() : nullptr)
            effector->RemoveContact(contact);
    // Box2D keeps the contact object while the bounding boxes overlap, so the same object can
    // begin touching again. Without the reset, an old one-way flag would carry over into that next
    // touch.
    SetContactEnabled(contact, true);
    SetContactOneWayFlag(contact, false);
    bool swapped = false;
    Physics2DContactPair* pair = PairOf(contact, swapped);
    if (pair == nullptr)
        return;
    --pair->touchingCount;
    if (!pair->isTrigger)
        if (Physics2DContactRecord* record = FindRecord(*pair, contact, swapped))
        {
            // The start of this touch is still to be reported, so the record is only marked and
            // its points can go out with the enter message.
            if (pair->state == kPairEnter || pair->state == kPairEnterExit)
                record->stale = true;
            else
            {
                *record = pair->records[pair->records.Size() - 1];
                pair->records.Resize(pair->records.Size() - 1);
            }
        }
    // Other contacts may still hold the pair together: with 3 touching, the end of one leaves 2
    // and the state as it was. For a pending pair the decision is left to ReportContacts.
    if (pair->touchingCount > 0 || pair->pending)
        return;
    // A touch that begins and ends between two reports becomes kPairEnterExit, so that neither
    // message is lost.
    if (pair->state == kPairEnter)
        pair->state = kPairEnterExit;
    else if (pair->state == kPairStay)
        pair->state = kPairExit;
}

// Meant to be called before a collider's contacts are torn down and made again. A staying pair
// then goes from count 1 to 0 and back to 1 without changing state, so no exit and enter messages
// result.
void Physics2DContactListener::MarkColliderPairsPending(const Collider2D& collider)
{
    for (auto& [key, pair] : m_Pairs)
        if (key.a == &collider || key.b == &collider)
            pair.pending = true;
}

// ---- The report ------------------------------------------------------------

namespace
{
Physics2DCollisionReport ReportOf(const Physics2DContactPair& pair)
{
    Physics2DCollisionReport report;
    // The records are copied because the pair's own are trimmed, or erased with the pair, before
    // the messages go out.
    report.records.assign(pair.records.begin(), pair.records.end());
    report.state = pair.state;
    report.rigidbodyA = pair.rigidbodyA;
    report.rigidbodyB = pair.rigidbodyB;
    report.colliderA = pair.colliderA;
    report.colliderB = pair.colliderB;
    report.enabled = pair.enabled;
    report.isTrigger = pair.isTrigger;
    return report;
}

// A side without a rigidbody adds nothing, so a sleeping body resting on a plain collider counts
// as asleep.
bool EitherAwake(const Physics2DContactPair& pair)
{
    for (int32_t id : {pair.rigidbodyA, pair.rigidbodyB})
        if (const Rigidbody2D* rigidbody = FindRigidbody(id); rigidbody != nullptr && rigidbody->IsAwake())
            return true;
    return false;
}

bool Handles(const GameObject* gameObject, uint32_t mask)
{
    return gameObject != nullptr && (gameObject->GetHandledMessages() & mask) != 0;
}

// Whether any game object of a collision pair handles a collision message
// (those messages are tracked in the game objects' message masks); trigger
// pairs are always reported.
bool AnyReceiver(const Physics2DContactPair& pair)
{
    if (pair.isTrigger)
        return true;
    // One handler for any of the three messages is enough, whatever the pair's state. The test
    // spares a copy of the records when nobody listens.
    const uint32_t mask =
        kOnCollisionEnter2D.GetMaskBit() | kOnCollisionStay2D.GetMaskBit() | kOnCollisionExit2D.GetMaskBit();
    const Collider2D* colliders[2] = {pair.colliderA, pair.colliderB};
    const int32_t rigidbodies[2] = {pair.rigidbodyA, pair.rigidbodyB};
    for (int side = 0; side < 2; ++side)
    {
        if (Handles(colliders[side]->GetGameObject(), mask))
            return true;
        if (rigidbodies[side] == 0)
            continue;
        // The rigidbody the collider hangs on now is usually the pair's own.
        const Rigidbody2D* rigidbody = RigidbodyOfBody(colliders[side]->GetFixtureBody());
        // The collider may have moved to another body since the pair began. The stored ID decides,
        // and the lookup by ID is made only when the quick route gives a different rigidbody.
        if (rigidbody == nullptr || rigidbody->GetInstanceID() != rigidbodies[side])
            rigidbody = FindRigidbody(rigidbodies[side]);
        if (rigidbody != nullptr && Handles(rigidbody->GetGameObject(), mask))
            return true;
    }
    return false;
}

void RemoveStaleRecords(Physics2DContactPair& pair)
{
    DynamicArray<Physics2DContactRecord>& records = pair.records;
    // Moves the live records to the front in their order and cuts off the rest, without a second
    // array.
    size_t kept = 0;
    for (size_t i = 0; i < records.Size(); ++i)
        if (!records[i].stale)
            records[kept++] = records[i];
    records.Resize(kept);
}
} // namespace

// With a null collider all pairs are handled; otherwise only those of the given collider, which
// are then erased whatever their state.
void Physics2DContactListener::ReportContacts(const Collider2D* collider, bool sendMessages)
{
    // Reports are gathered first and sent after the loop, because a message handler may destroy
    // colliders and so change m_Pairs, which would invalidate the iterator.
    std::vector<Physics2DCollisionReport> reports;
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
    {
        Physics2DContactPair& pair = it->second;
        if (collider != nullptr && pair.colliderA != collider && pair.colliderB != collider)
        {
            ++it;
            continue;
        }
        if (pair.pending)
        {
            // Settles what EndContact put off: contacts that came back leave the state alone,
            // while a count still at 0 makes this an exit.
            pair.pending = false;
            if (pair.touchingCount == 0)
                pair.state = kPairExit;
        }
        // Staying pairs are silent while neither rigidbody is awake. Enter and exit are reported
        // even for sleeping bodies.
        const bool reported = sendMessages && AnyReceiver(pair) && !(pair.state == kPairStay && !EitherAwake(pair));
        if (reported)
            reports.push_back(ReportOf(pair));
        // Two records with a touchingCount of 1 mean that one contact has ended. This comes after
        // ReportOf, so the report still has the stale record's points.
        if (pair.records.Size() != static_cast<size_t>(std::max(pair.touchingCount, 0)))
            RemoveStaleRecords(pair);
        bool erase = false;
        if (pair.state == kPairEnter)
            pair.state = kPairStay;
        else if (pair.state == kPairExit)
            erase = true;
        else if (pair.state == kPairEnterExit)
        {
            if (reported)
            {
                // The report just added becomes the enter report with its points, and a copy
                // without records follows as the exit. The receivers thus get both messages, in
                // that order.
                reports.back().state = kPairEnter;
                Physics2DCollisionReport exit = reports.back();
                exit.state = kPairExit;
                exit.records.clear();
                reports.push_back(std::move(exit));
            }
            erase = true;
        }
        // A collider that goes away is forgotten with its pairs.
        erase = erase || collider != nullptr;
        // erase returns the next iterator, so the loop goes on validly after removing a pair.
        it = erase ? m_Pairs.erase(it) : std::next(it);
    }
    if (sendMessages && !reports.empty())
        SendMessages(reports);
}

void Physics2DContactListener::SendMessages(std::vector<Physics2DCollisionReport>& reports)
{
    // The previous flags are put back after the last report. The loop has no early return, and a
    // new one would have to restore them too.
    const int previous = SetObjectActivityFlags(GetObjectActivityFlags() | 1);
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const bool changeStops = settings != nullptr && settings->GetChangeStopsCallbacks();
    for (Physics2DCollisionReport& report : reports)
    {
        if (report.state == kPairNone)
            continue;
        Rigidbody2D* rigidbodyA = SideRigidbody(report.rigidbodyA, report.colliderA);
        Rigidbody2D* rigidbodyB = SideRigidbody(report.rigidbodyB, report.colliderB);
        if (report.isTrigger)
        {
            const ScriptMessageID& message = TriggerMessage(report.state);
            // Side A's collider and rigidbody come first, then side B's; others holds the opposite
            // collider for each target.
            Object* targets[4] = {report.colliderA, rigidbodyA, report.colliderB, rigidbodyB};
            Collider2D* others[4] = {report.colliderB, report.colliderB, report.colliderA, report.colliderA};
            for (int i = 0; i < 4; ++i)
            {
                Send(targets[i], message, MessagePayload::WithObject<Collider2D>(others[i]));
                if (changeStops && report.state == kPairNone)
                    break;
            }
            continue;
        }
        const ScriptMessageID& message = CollisionMessage(report.state);
        Object* targets[4] = {report.colliderA, rigidbodyA, report.colliderB, rigidbodyB};
        for (int i = 0; i < 4; ++i)
        {
            // Tells BuildCollision2D from which side to describe the collision, so it must be set
            // before each Send.
            report.receiving = i < 2 ? report.colliderA : report.colliderB;
            // The payload points into the caller's local vector, so a receiver must not keep the
            // pointer after the message returns.
            Send(targets[i], message, MessagePayload::WithPointer(TypeOf<Collision2D>(), &report));
            // With the setting on, a report whose state has become kPairNone during a message goes
            // to none of the remaining targets.
            if (changeStops && report.state == kPairNone)
                break;
        }
    }
    SetObjectActivityFlags(previous);
}

// ---- Collision2D -----------------------------------------------------------

void AppendCollisionContacts(const Physics2DContactRecord& record, bool fromB, int32_t ids[4], bool enabled,
                             std::vector<Collision2DContact>& out)
{
    // Adds one contact per point. Only the normal and the relative velocity change sign for side
    // B; the separation and impulses are equal from both sides. ids must be in the order SideIds
    // writes, the other side first.
    for (int i = 0; i < record.pointCount; ++i)
    {
        Collision2DContact contact;
        contact.point = record.points[i];
        contact.normal = fromB ? -record.normal : record.normal;
        contact.relativeVelocity = fromB ? -record.relativeVelocities[i] : record.relativeVelocities[i];
        contact.separation = record.separations[i];
        contact.normalImpulse = record.normalImpulses[i];
        contact.tangentImpulse = record.tangentImpulses[i];
        contact.otherCollider = ids[0];
        contact.collider = ids[1];
        contact.otherRigidbody = ids[2];
        contact.rigidbody = ids[3];
        contact.enabled = enabled ? 1 : 0;
        out.push_back(contact);
    }
}

namespace
{
// Other collider, receiving collider, other rigidbody, receiving rigidbody.
void SideIds(const Collider2D* colliderA, const Collider2D* colliderB, int32_t rigidbodyA, int32_t rigidbodyB,
             bool fromB, int32_t ids[4])
{
    const int32_t a = colliderA != nullptr ? colliderA->GetInstanceID() : 0;
    const int32_t b = colliderB != nullptr ? colliderB->GetInstanceID() : 0;
    // A handler that ran earlier may have destroyed the rigidbody, so an ID that no longer
    // resolves is given out as 0.
    rigidbodyA = FindRigidbody(rigidbodyA) != nullptr ? rigidbodyA : 0;
    rigidbodyB = FindRigidbody(rigidbodyB) != nullptr ? rigidbodyB : 0;
    ids[0] = fromB ? a : b;
    ids[1] = fromB ? b : a;
    ids[2] = fromB ? rigidbodyA : rigidbodyB;
    ids[3] = fromB ? rigidbodyB : rigidbodyA;
}
} // namespace

void BuildCollision2D(const Physics2DCollisionReport& report, Collision2DData& out)
{
    // If no receiver is set, the collision is described from side A.
    const bool fromB = report.receiving != nullptr && report.receiving == report.colliderB;
    int32_t ids[4];
    SideIds(report.colliderA, report.colliderB, report.rigidbodyA, report.rigidbodyB, fromB, ids);
    // Starts from a fresh value, so contacts from an earlier use of out do not remain.
    out = Collision2DData();
    out.otherCollider = ids[0];
    out.collider = ids[1];
    out.otherRigidbody = ids[2];
    out.rigidbody = ids[3];
    out.enabled = report.enabled;
    for (const Physics2DContactRecord& record : report.records)
        AppendCollisionContacts(record, fromB, ids, report.enabled, out.contacts);
    // Takes the first point of the first record as the velocity of the whole collision. An exit
    // report split off from an enter has no records and keeps the default.
    if (!report.records.empty())
        out.relativeVelocity =
            fromB ? -report.records[0].relativeVelocities[0] : report.records[0].relativeVelocities[0];
}

// ---- Touching and contact queries ------------------------------------------

const Physics2DContactPair* Physics2DContactListener::FindPair(const Collider2D& collider1,
                                                               const Collider2D& collider2) const
{
    // MakeKey sorts the two, so the callers may pass the colliders in either order.
    auto it = m_Pairs.find(MakeKey(&collider1, &collider2));
    return it != m_Pairs.end() ? &it->second : nullptr;
}

template <class Visitor>
void Physics2DContactListener::ForEachTouchingPair(const Collider2D& collider, Visitor&& visit) const
{
    // Looks at every pair in the map, as the key serves only lookups with both colliders known.
    // The visitor is told whether the collider is side B, and returns false to stop the walk.
    for (const auto& [key, pair] : m_Pairs)
        if ((key.a == &collider || key.b == &collider) && IsTouchingPair(pair))
            if (!visit(pair, key.b == &collider))
                return;
}

bool Physics2DContactListener::IsTouching(const Collider2D& collider1, const Collider2D& collider2) const
{
    if (&collider1 == &collider2)
        return false;
    const Physics2DContactPair* pair = FindPair(collider1, collider2);
    return pair != nullptr && IsTouchingPair(*pair);
}

bool Physics2DContactListener::IsTouching(const Collider2D& collider1, const Collider2D& collider2,
                                          const QueryFilter2D& filter) const
{
    if (&collider1 == &collider2)
        return false;
    const Physics2DContactPair* pair = FindPair(collider1, collider2);
    if (pair == nullptr || !IsTouchingPair(*pair))
        return false;
    // The filter is normalised in a copy, since the caller's is const; the other filtered queries
    // do the same.
    QueryFilter2D normalized = filter;
    normalized.Normalize();
    // The pair is seen from collider1, so the layer, depth and angle tests apply to collider2 as
    // the partner.
    return PairPasses(*pair, pair->colliderB == &collider1, normalized);
}

bool Physics2DContactListener::IsTouching(const Collider2D& collider, const QueryFilter2D& filter) const
{
    QueryFilter2D normalized = filter;
    normalized.Normalize();
    bool found = false;
    // The assignment inside the return stops the walk at the first pair that passes.
    ForEachTouchingPair(collider, [&](const Physics2DContactPair& pair, bool fromB)
                        { return !(found = PairPasses(pair, fromB, normalized)); });
    return found;
}

bool Physics2DContactListener::IsTouchingLayers(const Collider2D& collider, int32_t layerMask) const
{
    bool found = false;
    ForEachTouchingPair(collider,
                        [&](const Physics2DContactPair& pair, bool fromB)
                        {
                            const Collider2D& partner = fromB ? *pair.colliderA : *pair.colliderB;
                            found = (static_cast<uint32_t>(layerMask) & (1u << LayerOf(partner))) != 0;
                            return !found;
                        });
    return found;
}

template <class Visitor>
void Physics2DContactListener::ForEachRigidbodyPair(const Rigidbody2D& rigidbody, Visitor&& visit) const
{
    const int32_t id = rigidbody.GetInstanceID();
    // Goes by touchingCount, not by state and enabled, so unlike IsTouching it also visits
    // disabled pairs. It matches the rigidbody ID stored when the pair began.
    for (const auto& [key, pair] : m_Pairs)
        if (pair.touchingCount > 0 && (pair.rigidbodyA == id || pair.rigidbodyB == id))
            if (!visit(pair, pair.rigidbodyB == id))
                return;
}

namespace
{
// Writes the records of a pair that pass the angle test, seen from one side;
// false once a record no longer fits.
bool WriteRecords(const Physics2DContactPair& pair, bool fromB, const QueryFilter2D& filter, Collision2DContact* out,
                  size_t capacity, size_t& written)
{
    // A trigger pair or a partner that is filtered out is no reason to stop, so true lets the
    // caller go on to the next pair.
    if (pair.isTrigger || !PartnerPasses(fromB ? *pair.colliderA : *pair.colliderB, filter))
        return true;
    int32_t ids[4];
    SideIds(pair.colliderA, pair.colliderB, pair.rigidbodyA, pair.rigidbodyB, fromB, ids);
    std::vector<Collision2DContact> points;
    for (size_t i = 0; i < pair.records.Size(); ++i)
    {
        const Physics2DContactRecord& record = pair.records[i];
        if (record.stale || !RecordPassesAngle(record, fromB, filter))
            continue;
        // Records are written whole or not at all. With capacity 3 and 2 written, a record of 2
        // points would need 4, so the search ends and the caller returns 2.
        if (written + static_cast<size_t>(record.pointCount) > capacity)
            return false;
        points.clear();
        // Here each point gets its own record's enabled flag, whereas BuildCollision2D gives all
        // points that of the report.
        AppendCollisionContacts(record, fromB, ids, record.enabled, points);
        std::copy(points.begin(), points.end(), out + written);
        written += points.size();
    }
    return true;
}

void AddOnce(Collider2D* collider, Collider2D** out, size_t capacity, size_t& written)
{
    // A rigidbody with several colliders can meet the same partner in several pairs, so the list
    // is searched before adding. Once it is full, further colliders are dropped silently.
    if (std::find(out, out + written, collider) == out + written && written < capacity)
        out[written++] = collider;
}
} // namespace

size_t Physics2DContactListener::GetColliderContacts(const Collider2D& collider, const QueryFilter2D& filter,
                                                     Collision2DContact* out, size_t capacity) const
{
    QueryFilter2D normalized = filter;
    normalized.Normalize();
    size_t written = 0;
    for (const auto& [key, pair] : m_Pairs)
        if ((key.a == &collider || key.b == &collider) && pair.touchingCount > 0)
            if (!WriteRecords(pair, key.b == &collider, normalized, out, capacity, written))
                break;
    return written;
}

size_t Physics2DContactListener::GetRigidbodyContacts(const Rigidbody2D& rigidbody, const QueryFilter2D& filter,
                                                      Collision2DContact* out, size_t capacity) const
{
    QueryFilter2D normalized = filter;
    normalized.Normalize();
    size_t written = 0;
    ForEachRigidbodyPair(rigidbody, [&](const Physics2DContactPair& pair, bool fromB)
                         { return WriteRecords(pair, fromB, normalized, out, capacity, written); });
    return written;
}

size_t Physics2DContactListener::GetColliderContactColliders(const Collider2D& collider, const QueryFilter2D& filter,
                                                             Collider2D** out, size_t capacity) const
{
    QueryFilter2D normalized = filter;
    normalized.Normalize();
    size_t written = 0;
    // PairPasses lets trigger pairs through when the filter asks for them, so this list can name
    // colliders for which GetColliderContacts gives no points.
    for (const auto& [key, pair] : m_Pairs)
        if ((key.a == &collider || key.b == &collider) && pair.touchingCount > 0 &&
            PairPasses(pair, key.b == &collider, normalized))
            AddOnce(key.b == &collider ? pair.colliderA : pair.colliderB, out, capacity, written);
    return written;
}

size_t Physics2DContactListener::GetRigidbodyContactColliders(const Rigidbody2D& rigidbody, const QueryFilter2D& filter,
                                                              Collider2D** out, size_t capacity) const
{
    QueryFilter2D normalized = filter;
    normalized.Normalize();
    size_t written = 0;
    ForEachRigidbodyPair(rigidbody,
                         [&](const Physics2DContactPair& pair, bool fromB)
                         {
                             // fromB means that the rigidbody is on side B, so the collider to
                             // list is the one on side A.
                             if (PairPasses(pair, fromB, normalized))
                                 AddOnce(fromB ? pair.colliderA : pair.colliderB, out, capacity, written);
                             // The walk goes on even when the output is full; AddOnce then adds
                             // nothing more.
                             return true;
                         });
    return written;
}
