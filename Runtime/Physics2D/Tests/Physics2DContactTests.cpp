/*
 * Checks which 2D contact messages are sent, when, to whom and with what content, and what the
 * contact listener answers when asked directly. A test component on chosen game objects appends
 * each message it gets to one file-wide list, in order of arrival. The fixture empties that list
 * around each test, and tests empty it again midway so that later expectations cover only later
 * steps. A test builds its scene, steps the world, then compares names and instance ids. Receivers
 * are recorded by game object id, while the other side is recorded by collider id.
 */
#include <algorithm>
#include <string>

#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Physics2D/Box2D/Physics2DBox2D.h"
#include "Runtime/Physics2D/Physics2DContacts.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Shell/Objects/DestroyObjects.h"

namespace
{
// One message as a script would see it.
struct Received
{
    std::string message;
    int32_t receiver = 0; // the game object
    int32_t other = 0;    // trigger: the other collider; collision: the other collider's id
    Collision2DData collision;
};
// File-wide because the handler is a static function with no access to the fixture. The order of
// the entries is the order of delivery, which several tests compare directly.
std::vector<Received> s_Received;

// Both the handled-message mask and the handler registration walk this table, so a message added
// here is announced and recorded alike.
const ScriptMessageID* const kMessages[] = {&kOnCollisionEnter2D, &kOnCollisionStay2D, &kOnCollisionExit2D,
                                            &kOnTriggerEnter2D,   &kOnTriggerStay2D,   &kOnTriggerExit2D};

// Records the six messages its game object receives.
class ContactRecorder2D : public Component
{
    SORVI_DECLARE_OBJECT_CLASS(ContactRecorder2D, Component)
    ContactRecorder2D(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    uint32_t QueryHandledMessages() const override
    {
        // One bit per message is combined, so the mask names exactly the messages that
        // InitializeClass registers a handler for.
        uint32_t mask = 0;
        for (const ScriptMessageID* message : kMessages)
            mask |= message->GetMaskBit();
        return mask;
    }
    // One handler serves all six messages, and the payload's type decides how it is read.
    // Collision payloads are converted here, during the call, so the stored record holds values
    // and no pointer to the report.
    static void Record(Object* receiver, int messageId, MessagePayload& data)
    {
        Received received;
        received.message = GetMessageByID(messageId)->GetName();
        // The receiver arrives as the recorder component itself. Its game object's id is stored,
        // which is what Id() gives the tests to compare with.
        received.receiver = static_cast<Component*>(receiver)->GetGameObject()->GetInstanceID();
        if (data.type == TypeOf<Collision2D>())
        {
            // The payload is tagged Collision2D, yet its pointer is read as a
            // Physics2DCollisionReport. The tag and the pointed-to type differ, so a change to
            // either on the sending side must be matched here.
            BuildCollision2D(*data.GetPointer<Physics2DCollisionReport>(), received.collision);
            received.other = received.collision.otherCollider;
        }
        else if (Collider2D* other = data.GetPointer<Collider2D>())
            received.other = other->GetInstanceID();
        s_Received.push_back(received);
    }
    static void InitializeClass()
    {
        // Each message supplies its own parameter type, so the trigger and collision messages can
        // share Record although their payloads differ.
        for (const ScriptMessageID* message : kMessages)
            GetMessageDispatchTable().SetMessageHandler(TypeOf<ContactRecorder2D>(), *message, &Record,
                                                        message->GetParameterType());
    }
};

const RegisterTestClass s_ContactRecorder2D(
    [](TypeRegistry& registry)
    {
        ObjectClassInfo info{990523, "ContactRecorder2D"};
        info.initCallback = &ContactRecorder2D::InitializeClass;
        RegisterObjectClass<ContactRecorder2D>(registry, info);
    });

class Physics2DContactTest : public Physics2DTest
{
protected:
    void SetUp() override
    {
        Physics2DTest::SetUp();
        s_Received.clear();
    }
    void TearDown() override
    {
        // The list is cleared after the base teardown, so messages sent while the scene is taken
        // down are dropped too.
        Physics2DTest::TearDown();
        s_Received.clear();
    }
    static Physics2DContactListener& Listener() { return GetPhysics2DWorld()->GetContactListener(); }

    // A static box without a rigidbody.
    BoxCollider2D& Ground(const Vector3f& position = Vector3f(0.0f, -0.5f, 0.0f),
                          const Vector2f& size = Vector2f(10.0f, 1.0f))
    {
        // With the default arguments the box is 1 high and centred at y = -0.5, so its top lies at
        // y = 0. A crate centred at y = 0.5 therefore starts just resting on it.
        BoxCollider2D& box = Add<BoxCollider2D>(Make("Ground", position));
        box.SetSize(size);
        return box;
    }
    // A dynamic 1 x 1 box.
    BoxCollider2D& Crate(const Vector3f& position, Rigidbody2D** body = nullptr)
    {
        // The collider goes on the rigidbody's own game object, so Id() gives the same value for
        // the crate and for its body.
        Rigidbody2D& rigidbody = MakeBody("Crate", position);
        if (body != nullptr)
            *body = &rigidbody;
        return Add<BoxCollider2D>(*rigidbody.GetGameObject());
    }
    // Receiver 0 selects the messages of all receivers; other values keep one game object's
    // messages. The order of arrival is preserved.
    static std::vector<std::string> Names(int32_t receiver = 0)
    {
        std::vector<std::string> names;
        for (const Received& received : s_Received)
            if (receiver == 0 || received.receiver == receiver)
                names.push_back(received.message);
        return names;
    }
    static int Count(const char* message, int32_t receiver)
    {
        int count = 0;
        for (const Received& received : s_Received)
            count += received.message == message && received.receiver == receiver ? 1 : 0;
        return count;
    }
    // Gives the id of the game object, not of the component. Expectations about a collider as the
    // other side use the collider's own GetInstanceID().
    static int32_t Id(const Component& component) { return component.GetGameObject()->GetInstanceID(); }
};

using Strings = std::vector<std::string>;

TEST_F(Physics2DContactTest, AContactThatBeginsAndEndsBeforeAReportSendsEnterThenAnEmptyExit)
{
    BoxCollider2D& ground = Ground();
    Add<ContactRecorder2D>(*ground.GetGameObject());
    Rigidbody2D* body = nullptr;
    // Centred at 0.49, the crate reaches down to y = -0.01. It overlaps the ground by 0.01, so the
    // first raw step already begins the contact.
    Crate(Vector3f(0.0f, 0.49f, 0.0f), &body);
    // Two raw steps with no report between: the contact begins, the box is
    // moved away, the contact ends.
    Physics2DBox2D::StepWorld(World(), 0.02f, 8, 3);
    // The pair is tracked from the moment the contact begins, before anything has been reported.
    ASSERT_EQ(Listener().GetPairCount(), 1u);
    body->SetPosition(Vector2f(0.0f, 5.0f));
    Physics2DBox2D::StepWorld(World(), 0.02f, 8, 3);
    Listener().ReportContacts(nullptr, true);
    // A single report delivers both messages in order. No stay comes between them, although two
    // steps have passed.
    EXPECT_EQ(Names(Id(ground)), (Strings{"OnCollisionEnter2D", "OnCollisionExit2D"}));
    ASSERT_EQ(s_Received.size(), 2u);
    // The enter still carries the contact points of the first step, although the boxes were apart
    // by the time of the report. The exit has none.
    EXPECT_FALSE(s_Received[0].collision.contacts.empty());
    EXPECT_TRUE(s_Received[1].collision.contacts.empty());
    // The pair is kept until its exit has been reported and is then dropped.
    EXPECT_EQ(Listener().GetPairCount(), 0u);
}

TEST_F(Physics2DContactTest, MessagesReachBothSidesOnceWithNormalsSeenFromEachSide)
{
    BoxCollider2D& ground = Ground();
    Add<ContactRecorder2D>(*ground.GetGameObject());
    Rigidbody2D* body = nullptr;
    // The crate's bottom starts 0.1 above the ground, so the contact begins during the stepping
    // and not at the start. The velocity has an x and a y part because both components are
    // compared further down.
    BoxCollider2D& crate = Crate(Vector3f(0.0f, 0.6f, 0.0f), &body);
    body->SetVelocity(Vector2f(1.0f, -2.0f));
    Add<ContactRecorder2D>(*crate.GetGameObject()); // the rigidbody's own game object
    // Stops at the first step that sends anything, so the records hold the enters alone. If no
    // contact comes in ten steps, the counts below fail the test.
    for (int i = 0; i < 10 && s_Received.empty(); ++i)
        Step();
    ASSERT_EQ(Count("OnCollisionEnter2D", Id(crate)), 1);
    ASSERT_EQ(Count("OnCollisionEnter2D", Id(ground)), 1);
    const Collision2DData* fromGround = nullptr;
    const Collision2DData* fromCrate = nullptr;
    // The conditional picks which of the two pointers is assigned. The counts asserted above
    // guarantee one record for each side, so neither pointer stays null.
    for (const Received& received : s_Received)
        (received.receiver == Id(ground) ? fromGround : fromCrate) = &received.collision;
    ASSERT_FALSE(fromGround->contacts.empty());
    ASSERT_FALSE(fromCrate->contacts.empty());
    EXPECT_EQ(fromGround->otherCollider, crate.GetInstanceID());
    EXPECT_EQ(fromCrate->otherCollider, ground.GetInstanceID());
    // The same body appears as the receiver's own in the crate's record and as the other one in
    // the ground's record.
    EXPECT_EQ(fromCrate->rigidbody, body->GetInstanceID());
    EXPECT_EQ(fromGround->otherRigidbody, body->GetInstanceID());
    // The normal points from the other collider towards the receiving one.
    EXPECT_NEAR(fromCrate->contacts[0].normal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(fromGround->contacts[0].normal.y, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(fromGround->relativeVelocity.x, -fromCrate->relativeVelocity.x);
    EXPECT_FLOAT_EQ(fromGround->relativeVelocity.y, -fromCrate->relativeVelocity.y);
    // Without this check the sign comparison of y would also pass if both velocities were zero.
    EXPECT_NE(fromCrate->relativeVelocity.y, 0.0f);
    // Both record pointers point into this list and must not be used after the clear.
    s_Received.clear();
    Step();
    // The pair is already known, so the next step sends a stay and does not repeat the enter.
    EXPECT_EQ(Names(Id(crate)), (Strings{"OnCollisionStay2D"}));
}

TEST_F(Physics2DContactTest, APairTouchingThroughTwoFixturesIsOneMessagePerReport)
{
    EdgeCollider2D& edge = Add<EdgeCollider2D>(Make("Edge"));
    // Three points give two segments that meet at x = 0. The crate spans -0.5 to 0.5 and so rests
    // on both.
    const Vector2f points[] = {{-2.0f, 0.0f}, {0.0f, 0.0f}, {2.0f, 0.0f}};
    ASSERT_TRUE(edge.SetPoints(points, 3));
    Add<ContactRecorder2D>(*edge.GetGameObject());
    BoxCollider2D& crate = Crate(Vector3f(0.0f, 0.5f, 0.0f));
    Step(3);
    const Physics2DContactPair* pair = Listener().FindPair(edge, crate);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->touchingCount, 2);
    // Three steps give one enter and two stays. A message for each touching fixture would double
    // that number.
    EXPECT_EQ(Names(Id(edge)), (Strings{"OnCollisionEnter2D", "OnCollisionStay2D", "OnCollisionStay2D"}));
}

TEST_F(Physics2DContactTest, SleepingBodiesGetNoStayAndResizingSendsNoExit)
{
    BoxCollider2D& ground = Ground();
    Add<ContactRecorder2D>(*ground.GetGameObject());
    Rigidbody2D* body = nullptr;
    BoxCollider2D& crate = Crate(Vector3f(0.0f, 0.5f, 0.0f), &body);
    // The number of steps until the body falls asleep is not fixed, so the loop runs until it
    // does. The limit of 200 ends the loop if the body stays awake, and the assertion then fails.
    for (int i = 0; i < 200 && body->IsAwake(); ++i)
        Step();
    ASSERT_FALSE(body->IsAwake());
    s_Received.clear();
    Step(3);
    EXPECT_TRUE(s_Received.empty());
    body->WakeUp();
    Step();
    // The pair outlives the sleep, so waking the body resumes the stays without a new enter.
    EXPECT_EQ(Names(), (Strings{"OnCollisionStay2D"}));
    s_Received.clear();
    // Widening the box from 1 to 1.2 must not look like the contact ending and beginning again.
    // The loop below accepts any number of stays but no enter or exit.
    crate.SetSize(Vector2f(1.2f, 1.0f));
    Step(2);
    for (const std::string& name : Names())
        EXPECT_EQ(name, "OnCollisionStay2D");
    EXPECT_TRUE(Listener().IsTouching(crate, ground));
}

TEST_F(Physics2DContactTest, TriggerMessagesGoToEachColliderAndRigidbodyInOrder)
{
    Rigidbody2D& holderA = MakeBody("HolderA", Vector3f(), Rigidbody2D::kStatic);
    // The colliders sit on child objects and the bodies on their parents. Each side thus has two
    // separate game objects, and the message to the collider can be told from the one to the body.
    GameObject& childA = Make("ChildA", Vector3f(), holderA.GetTransform());
    BoxCollider2D& sensor = Add<BoxCollider2D>(childA);
    sensor.SetIsTrigger(true);
    Rigidbody2D& holderB = MakeBody("HolderB", Vector3f(0.2f, 0.0f, 0.0f));
    // Without gravity the second body stays over the sensor during the steps.
    holderB.SetGravityScale(0.0f);
    GameObject& childB = Make("ChildB", Vector3f(0.2f, 0.0f, 0.0f), holderB.GetTransform());
    BoxCollider2D& other = Add<BoxCollider2D>(childB);
    for (GameObject* gameObject : {&childA, holderA.GetGameObject(), &childB, holderB.GetGameObject()})
        Add<ContactRecorder2D>(*gameObject);
    Step(2);
    // Colliders in the pair's order: the lower instance id is side A.
    const bool sensorIsA = sensor.GetInstanceID() < other.GetInstanceID();
    const BoxCollider2D& a = sensorIsA ? sensor : other;
    const BoxCollider2D& b = sensorIsA ? other : sensor;
    const Rigidbody2D& bodyA = sensorIsA ? holderA : holderB;
    const Rigidbody2D& bodyB = sensorIsA ? holderB : holderA;
    // The first four records are the enters. The second step may add further messages, so the size
    // is only a lower bound.
    ASSERT_GE(s_Received.size(), 4u);
    // Side A is served completely before side B, the collider's object before its body's. If the
    // sensor has the lower id, the receivers are ChildA, HolderA, ChildB, HolderB, and the first
    // two are told about the collider on ChildB.
    const int32_t expected[4][2] = {{Id(a), b.GetInstanceID()},
                                    {Id(bodyA), b.GetInstanceID()},
                                    {Id(b), a.GetInstanceID()},
                                    {Id(bodyB), a.GetInstanceID()}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(s_Received[i].message, "OnTriggerEnter2D");
        EXPECT_EQ(s_Received[i].receiver, expected[i][0]) << i;
        EXPECT_EQ(s_Received[i].other, expected[i][1]) << i;
    }
    EXPECT_TRUE(Listener().IsTouching(sensor, other));
    QueryFilter2D filter;
    // A default filter leaves triggers out, so the filtered query says no where the unfiltered one
    // above says yes.
    EXPECT_FALSE(Listener().IsTouching(sensor, other, filter));
    filter.useTriggers = true;
    EXPECT_TRUE(Listener().IsTouching(sensor, other, filter));
}

TEST_F(Physics2DContactTest, BodiesThatAreNotDynamicTouchOnlyThroughTriggersOrFullKinematicContacts)
{
    // The ground covers -1 to 1 on both axes. The kinematic box covers x from 0 to 1 and the
    // static box x from -1 to 0, so both overlap the ground and share an edge at x = 0.
    BoxCollider2D& ground = Ground(Vector3f(), Vector2f(2.0f, 2.0f));
    Rigidbody2D& kinematic = MakeBody("Kinematic", Vector3f(0.5f, 0.0f, 0.0f), Rigidbody2D::kKinematic);
    BoxCollider2D& solid = Add<BoxCollider2D>(*kinematic.GetGameObject());
    Rigidbody2D& still = MakeBody("Static", Vector3f(-0.5f, 0.0f, 0.0f), Rigidbody2D::kStatic);
    BoxCollider2D& staticBox = Add<BoxCollider2D>(*still.GetGameObject());
    Step(2);
    // All three overlap or meet, yet no pair contains a dynamic body, so none of them counts as
    // touching.
    EXPECT_FALSE(Listener().IsTouching(solid, ground));
    EXPECT_FALSE(Listener().IsTouching(staticBox, ground));
    EXPECT_FALSE(Listener().IsTouching(solid, staticBox));
    // A kinematic sensor over a static fixture reports its trigger.
    Add<ContactRecorder2D>(*kinematic.GetGameObject());
    solid.SetIsTrigger(true);
    Step(2);
    EXPECT_TRUE(Listener().IsTouching(solid, ground));
    EXPECT_EQ(Count("OnTriggerEnter2D", Id(kinematic)), 2); // the ground and the static box
    // Moved away, the trigger exits.
    s_Received.clear();
    kinematic.SetPosition(Vector2f(10.0f, 0.0f));
    Step(2);
    EXPECT_EQ(Count("OnTriggerExit2D", Id(kinematic)), 2);
    // Once the trigger has left, no contact between these bodies may remain in the count.
    EXPECT_EQ(Physics2DBox2D::GetOwnContactCount(World()), 0);
    // With full kinematic contacts a solid kinematic box collides with the
    // static ones, seen from either side.
    solid.SetIsTrigger(false);
    kinematic.SetPosition(Vector2f(0.5f, 0.0f));
    kinematic.SetUseFullKinematicContacts(true);
    s_Received.clear();
    Step(2);
    EXPECT_TRUE(Listener().IsTouching(solid, ground));
    EXPECT_TRUE(Listener().IsTouching(solid, staticBox));
    // The kinematic body's setting affects only its own pairs. Two static colliders still do not
    // touch, even though they overlap.
    EXPECT_FALSE(Listener().IsTouching(staticBox, ground));
    EXPECT_EQ(Count("OnCollisionEnter2D", Id(kinematic)), 2);
    QueryFilter2D filter;
    Collision2DContact contacts[8];
    EXPECT_GT(Listener().GetColliderContacts(solid, filter, contacts, 8), 0u);
}

TEST_F(Physics2DContactTest, IgnoredPairsEndAtTheNextStepWithExitsAndCollideAgainWhenReleased)
{
    BoxCollider2D& ground = Ground();
    Add<ContactRecorder2D>(*ground.GetGameObject());
    BoxCollider2D& crate = Crate(Vector3f(0.0f, 0.5f, 0.0f));
    Step(2);
    ASSERT_TRUE(Listener().IsTouching(ground, crate));
    // The pair has no order: it is set here as ground and crate, read back as crate and ground,
    // and released below in that reversed order.
    GetPhysics2DManager()->IgnoreCollision(&ground, &crate, true);
    EXPECT_TRUE(GetPhysics2DManager()->GetIgnoreCollision(&crate, &ground));
    s_Received.clear();
    // The exit comes with this step, not from the call that ignores the pair.
    Step();
    EXPECT_EQ(Names(), (Strings{"OnCollisionExit2D"}));
    EXPECT_FALSE(Listener().IsTouching(ground, crate));
    GetPhysics2DManager()->IgnoreCollision(&crate, &ground, false);
    // The crate was unsupported during the ignored step, so it is put back on the ground before
    // the contact is expected again.
    crate.GetAttachedRigidbody(false)->SetPosition(Vector2f(0.0f, 0.5f));
    Step(2);
    EXPECT_TRUE(Listener().IsTouching(ground, crate));
    // A collider that goes away takes its ignored pairs with it.
    GetPhysics2DManager()->IgnoreCollision(&ground, &crate, true);
    // Deactivating the crate removes the ignored pair, so the lookup afterwards reports false
    // without an explicit release.
    crate.GetGameObject()->SetActive(false);
    EXPECT_FALSE(GetPhysics2DManager()->GetIgnoreCollision(&crate, &ground));
}

TEST_F(Physics2DContactTest, ContactQueriesWriteWholeRecordsSeenFromTheCollider)
{
    // The two static boxes meet at x = 0 with their tops at y = 0. The plank, 3 wide, covers -1.5
    // to 1.5 and rests on both, with two contact points on each.
    BoxCollider2D& left = Ground(Vector3f(-1.0f, -0.5f, 0.0f), Vector2f(2.0f, 1.0f));
    Ground(Vector3f(1.0f, -0.5f, 0.0f), Vector2f(2.0f, 1.0f));
    left.GetGameObject()->SetLayer(4);
    Rigidbody2D* body = nullptr;
    BoxCollider2D& plank = Crate(Vector3f(0.0f, 0.5f, 0.0f), &body);
    plank.SetSize(Vector2f(3.0f, 1.0f));
    Step(3);
    QueryFilter2D filter;
    Collision2DContact contacts[4];
    // There are four points, two for each partner. With room for three, the second partner's two
    // points do not fit and are left out whole, so the result is 2 and not 3.
    EXPECT_EQ(Listener().GetColliderContacts(plank, filter, contacts, 3), 2u);
    EXPECT_EQ(Listener().GetColliderContacts(plank, filter, contacts, 4), 4u);
    for (const Collision2DContact& contact : contacts)
    {
        // The queried collider is reported as the contact's own side, and the normal points up,
        // away from the ground.
        EXPECT_EQ(contact.collider, plank.GetInstanceID());
        EXPECT_NEAR(contact.normal.y, 1.0f, 1e-5f);
    }
    EXPECT_EQ(Listener().GetRigidbodyContacts(*body, filter, contacts, 4), 4u);
    filter.useLayerMask = true;
    // Only the left box is on layer 4, so the mask selects one of the two partners.
    filter.layerMask = 1 << 4;
    Collider2D* partners[4] = {};
    // Partners are listed once each, so the two points on the left box give one entry.
    EXPECT_EQ(Listener().GetColliderContactColliders(plank, filter, partners, 4), 1u);
    EXPECT_EQ(partners[0], &left);
    EXPECT_TRUE(Listener().IsTouchingLayers(plank, 1 << 4));
    EXPECT_TRUE(body->IsTouching(&left));
    EXPECT_TRUE(body->IsTouchingLayers(1 << 4));
    EXPECT_TRUE(left.IsTouching(&plank));
    // A collider does not touch itself, and a null collider is answered with false.
    EXPECT_FALSE(left.IsTouching(&left));
    EXPECT_FALSE(body->IsTouching(nullptr));
    EXPECT_FALSE(Listener().IsTouchingLayers(plank, 1 << 5));
    // A normal range that excludes "up" finds nothing.
    QueryFilter2D angles;
    // The plank's normals point up, at 90 degrees, while 181 to 359 covers only downward
    // directions.
    angles.useNormalAngle = true;
    angles.minNormalAngle = 181.0f;
    angles.maxNormalAngle = 359.0f;
    EXPECT_FALSE(Listener().IsTouching(plank, angles));
    EXPECT_EQ(Listener().GetColliderContacts(plank, angles, contacts, 4), 0u);
}

TEST_F(Physics2DContactTest, ARemovedColliderSendsItsExitsAtOnce)
{
    BoxCollider2D& ground = Ground();
    Add<ContactRecorder2D>(*ground.GetGameObject());
    BoxCollider2D& crate = Crate(Vector3f(0.0f, 0.5f, 0.0f));
    Step(2);
    s_Received.clear();
    // Deactivating the object sends the exit during this call, with no step in between, and drops
    // the pair as well.
    crate.GetGameObject()->SetActive(false);
    EXPECT_EQ(Names(), (Strings{"OnCollisionExit2D"}));
    EXPECT_EQ(Listener().GetPairCount(), 0u);
    // Disabling leaves the exit to the next report.
    BoxCollider2D& second = Crate(Vector3f(3.0f, 0.5f, 0.0f));
    Step(2);
    s_Received.clear();
    // Unlike deactivation above, disabling the component sends nothing by itself. The exit follows
    // with the next step.
    second.SetEnabled(false);
    EXPECT_TRUE(s_Received.empty());
    Step();
    EXPECT_EQ(Names(), (Strings{"OnCollisionExit2D"}));
}
TEST_F(Physics2DContactTest, CollidersFromInstanceIDsSkipDestroyedObjectsAndObjectsWithoutOne)
{
    BoxCollider2D& ground = Ground();
    Rigidbody2D& bare = MakeBody("Bare");
    GameObject& gone = Make("Gone");
    Add<BoxCollider2D>(gone);
    // The id must be read before the object is destroyed, as the reference is dangling afterwards.
    const int32_t goneID = gone.GetInstanceID();
    // The fixture's list must not keep a pointer to an object that the test destroys itself.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &gone));
    Destroy(&gone);
    const int32_t ids[] = {ground.GetGameObject()->GetInstanceID(), goneID, bare.GetInstanceID(),
                           ground.GetInstanceID()};
    Component* out[4] = {};
    // Of the four ids, the destroyed object and the body without a collider give nothing. The game
    // object and its collider both resolve to the ground, so results are packed at the front and
    // duplicates are kept.
    EXPECT_EQ(GetPhysics2DManager()->GetCollidersFromInstanceIDs(ids, out, 4), 2);
    EXPECT_EQ(out[0], &ground);
    EXPECT_EQ(out[1], &ground);
}
TEST_F(Physics2DContactTest, ARigidbodyDestroyedSinceThePairBeganIsLeftOutOfTheMessages)
{
    BoxCollider2D& ground = Ground();
    Add<ContactRecorder2D>(*ground.GetGameObject());
    Rigidbody2D& holder = MakeBody("Holder", Vector3f(0.0f, 0.5f, 0.0f));
    Add<ContactRecorder2D>(*holder.GetGameObject());
    // The collider sits on a child, so it survives when the holder's rigidbody is destroyed.
    GameObject& child = Make("Child", Vector3f(0.0f, 0.5f, 0.0f), holder.GetTransform());
    BoxCollider2D& box = Add<BoxCollider2D>(child);
    Step(2);
    ASSERT_TRUE(Listener().IsTouching(box, ground));
    // The stay shows that the holder's object did receive messages while its body existed.
    ASSERT_EQ(Count("OnCollisionStay2D", Id(holder)), 1);
    // Taken now because Id() goes through the rigidbody, which is gone after the destruction.
    const int32_t holderID = Id(holder);
    s_Received.clear();
    // The box goes to the ground body with the ground: the pair ends.
    DestroyObjectChecked(&holder, false);
    Step();
    EXPECT_EQ(Count("OnCollisionExit2D", Id(ground)), 1);
    // The holder's game object still exists and still has its recorder, so a count of 0 means that
    // no exit was sent to it.
    EXPECT_EQ(Count("OnCollisionExit2D", holderID), 0);
    // Id 0 stands for no rigidbody, so the exit to the ground must not name the destroyed one.
    for (const Received& received : s_Received)
        EXPECT_EQ(received.collision.otherRigidbody, 0);
}
} // namespace
