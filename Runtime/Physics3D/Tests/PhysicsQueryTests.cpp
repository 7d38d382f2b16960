/*
 * Builds small scenes of box, sphere and mesh colliders and checks what rays, sweeps, overlaps,
 * closest-point and penetration queries report about them. The scene tests place colliders first
 * and then query them directly, with no simulation step called in between, so the expected
 * distances follow from the placed positions and sizes. Most go through the PhysicsQuery held by
 * the fixture's manager and compare collider pointers. The last two use the service from
 * GetRaycastInterface instead, which identifies colliders and game objects by instance ID.
 */
#include <cmath>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Physics3D/Components/PhysicsQuery.h"
#include "Runtime/Physics3D/Tests/PhysicsTestScene.h"

// Scene queries against colliders of the test's own scene.
namespace
{
// Passed as a cast length, this leaves the ray or sweep unbounded.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// A layer mask has one bit per layer, so all 32 bits set lets every layer through.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
const Vector3f kOne(1, 1, 1);
const Vector3f kForward(0, 0, 1);

class PhysicsQueryTest : public FallingBodyTest
{
protected:
    // Unit boxes at z = 2, 4, 6, ... along the forward axis.
    std::vector<BoxCollider*> Row(int count)
    {
        std::vector<BoxCollider*> boxes;
        // Centres lie 2 apart and each box is 1 deep, so box i has its near face at z = 2(i + 1) -
        // 0.5: 1.5, 3.5, 5.5 and so on. The expected hit distances below derive from these faces.
        for (int i = 0; i < count; ++i)
            boxes.push_back(&Add<BoxCollider>(Make(Vector3f(0, 0, 2.0f * (i + 1)), kOne)));
        return boxes;
    }
    PhysicsQuery& Query() { return m_Manager->GetPhysicsQuery(); }
};

TEST_F(PhysicsQueryTest, RaysFindTheClosestBoxButNotOneTheyStartIn)
{
    const std::vector<BoxCollider*> boxes = Row(3);
    PhysicsRaycastHit hit;
    ASSERT_TRUE(Query().Raycast(Vector3f(0, 0, 0), kForward, kInfinity, hit, kAllLayers, 0));
    EXPECT_EQ(hit.collider, boxes[0]);
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    // The normal is that of the face struck, so it points back against the ray.
    EXPECT_EQ(hit.normal, Vector3f(0, 0, -1));
    // From inside the first box the second is the closest.
    ASSERT_TRUE(Query().Raycast(Vector3f(0, 0, 2), kForward, kInfinity, hit, kAllLayers, 0));
    EXPECT_EQ(hit.collider, boxes[1]);
    // The near face is at 1.5, so a ray of length 2 reaches it and one of length 1 stops short.
    EXPECT_TRUE(Query().RaycastTest(Vector3f(0, 0, 0), kForward, 2.0f, kAllLayers, 0));
    EXPECT_FALSE(Query().RaycastTest(Vector3f(0, 0, 0), kForward, 1.0f, kAllLayers, 0));
    // A layer left out of the mask is not hit.
    boxes[0]->GetGameObject()->SetLayer(8);
    // SetLayer changes the game object; the collider is then told explicitly, before the query
    // that filters by the new layer.
    boxes[0]->OnLayersChanged();
    // The mask has every bit set but bit 8, so the ray passes the first box and reports the one
    // behind it.
    ASSERT_TRUE(Query().Raycast(Vector3f(0, 0, 0), kForward, kInfinity, hit, ~(1u << 8), 0));
    EXPECT_EQ(hit.collider, boxes[1]);
}

TEST_F(PhysicsQueryTest, AllHitsFormsCollectEverythingOrStopWhenTheBufferIsFull)
{
    const std::vector<BoxCollider*> boxes = Row(5);
    const std::vector<PhysicsRaycastHit>& all = Query().RaycastAll(Vector3f(0, 0, 0), kForward, 100, kAllLayers, 0);
    // Comparing as sets leaves the order of the hits open; only which colliders were found
    // matters.
    std::set<Collider*> found;
    for (const PhysicsRaycastHit& hit : all)
        found.insert(hit.collider);
    EXPECT_EQ(found, std::set<Collider*>(boxes.begin(), boxes.end()));
    PhysicsRaycastHit two[2];
    // Five boxes lie on the ray but the buffer holds two, so the call returns the number written,
    // not the number that could be hit. Which two they are is left unchecked.
    EXPECT_EQ(Query().RaycastNonAlloc(Vector3f(0, 0, 0), kForward, two, 2, 100, kAllLayers, 0), 2);
    EXPECT_NE(two[0].collider, nullptr);
    EXPECT_NE(two[1].collider, nullptr);
    EXPECT_EQ(Query()
                  .BoxCastAll(Vector3f(0, 0, 0), Vector3f(0.2f, 0.2f, 0.2f), Quaternionf::Identity(), kForward, 100,
                              kAllLayers, 0)
                  .size(),
              5u);
    Collider* three[3] = {};
    // The query box reaches at least three boxes of the row, so the three slots fill up and the
    // count stops there.
    EXPECT_EQ(Query().OverlapBoxNonAlloc(Vector3f(0, 0, 6), Vector3f(0.5f, 0.5f, 5), Quaternionf::Identity(), three, 3,
                                         kAllLayers, 0),
              3);
}

TEST_F(PhysicsQueryTest, TriggersAreHitAsTheInteractionSays)
{
    BoxCollider& zone = Add<BoxCollider>(Make(Vector3f(0, 0, 2), kOne));
    zone.SetIsTrigger(true);
    PhysicsRaycastHit hit;
    // Interaction 0 follows the manager's global setting, 1 ignores triggers and 2 hits them. The
    // rows for 1 and 2 pair them with the opposite global value, which shows that the argument
    // overrides it.
    const struct
    {
        bool global;
        int32_t interaction;
        bool hits;
    } cases[] = {{true, 0, true}, {false, 0, false}, {true, 1, false}, {false, 2, true}};
    for (const auto& c : cases)
    {
        m_Manager->SetQueriesHitTriggers(c.global);
        // The streamed values name the failing row, since EXPECT_EQ lets the loop go on.
        EXPECT_EQ(Query().Raycast(Vector3f(0, 0, 0), kForward, 10, hit, kAllLayers, c.interaction), c.hits)
            << c.global << " " << c.interaction;
        EXPECT_EQ(Query().CheckSphere(Vector3f(0, 0, 2), 0.1f, kAllLayers, c.interaction), c.hits);
    }
}

TEST_F(PhysicsQueryTest, ShapesOfCastsAndOverlaps)
{
    // Starts at a value no capsule can have, so the 0 expected below must have been written by
    // CapsulePose.
    float halfHeight = -1;
    const PxTransform sphere = PhysicsQuery::CapsulePose(Vector3f(1, 2, 3), Vector3f(1, 2, 3), halfHeight);
    EXPECT_EQ(halfHeight, 0.0f);
    // Coinciding points give no axis to align with. The pose then uses a fixed rotation, half a
    // turn about z, rather than one computed from a zero-length direction.
    EXPECT_EQ(sphere.q.z, 1.0f);
    EXPECT_EQ(sphere.p, PxVec3(1, 2, 3));
    const PxTransform upright = PhysicsQuery::CapsulePose(Vector3f(0, 0, 0), Vector3f(0, 2, 0), halfHeight);
    EXPECT_EQ(halfHeight, 1.0f);
    // PhysX capsules extend along their local x axis, so the pose for a vertical segment has to
    // turn x onto y. The segment of length 2 gives the half height of 1.
    const PxVec3 axis = upright.q.rotate(PxVec3(1, 0, 0));
    EXPECT_NEAR(axis.y, 1.0f, 1e-6f);

    BoxCollider& box = *Row(1)[0];
    PhysicsRaycastHit hit;
    ASSERT_TRUE(Query().CapsuleCast(Vector3f(0, -1, 0), Vector3f(0, 1, 0), 0.25f, kForward, hit, 10, kAllLayers, 0));
    EXPECT_EQ(hit.collider, &box);
    // The capsule's surface leads its segment by the radius: 1.5 - 0.25 = 1.25.
    EXPECT_NEAR(hit.distance, 1.25f, 1e-3f);
    // An enormous radius is limited and still finds the box.
    const std::vector<Collider*>& near = Query().OverlapSphere(Vector3f(0, 0, 0), 1e30f, kAllLayers, 0);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0], &box);
    EXPECT_FALSE(Query().CheckCapsule(Vector3f(5, 0, 0), Vector3f(5, 3, 0), 0.5f, kAllLayers, 0));
}

TEST_F(PhysicsQueryTest, CastsOfCoincidingPointsSweepASphere)
{
    BoxCollider& box = Add<BoxCollider>(Make(Vector3f(300, 0, 4), kOne));
    const Vector3f point(300, 0, 0);
    PhysicsRaycastHit hit;
    ASSERT_TRUE(Query().CapsuleCast(point, point, 0.5f, kForward, hit, kInfinity, kAllLayers, 0));
    EXPECT_EQ(hit.collider, &box);
    // The near face is at z = 3.5 and the sphere's radius is 0.5, so its centre travels 3.0 before
    // contact.
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
    EXPECT_EQ(Query().CapsuleCastAll(point, point, 0.5f, kForward, 10, kAllLayers, 0).size(), 1u);
    // The sphere centred at z = 3.2 reaches 3.7, past the face at 3.5.
    EXPECT_TRUE(Query().CheckCapsule(Vector3f(300, 0, 3.2f), Vector3f(300, 0, 3.2f), 0.5f, kAllLayers, 0));
}

// A cast whose shape overlaps a box where it starts hits that box at
// distance 0 with no point, whatever lies further on.
TEST_F(PhysicsQueryTest, CastsThatStartOverlappingHitAtDistanceZero)
{
    const std::vector<BoxCollider*> boxes = Row(2);
    // The first box spans z = 1.5 to 2.5, so both shapes start wholly within it.
    const Vector3f inside(0, 0, 2.2f);
    PhysicsRaycastHit hits[2];
    ASSERT_TRUE(Query().CapsuleCast(inside, inside, 0.1f, kForward, hits[0], 10, kAllLayers, 0));
    ASSERT_TRUE(Query().BoxCast(inside, Vector3f(0.1f, 0.1f, 0.1f), Quaternionf::Identity(), kForward, hits[1], 10,
                                kAllLayers, 0));
    for (const PhysicsRaycastHit& hit : hits)
    {
        EXPECT_EQ(hit.collider, boxes[0]);
        EXPECT_EQ(hit.distance, 0.0f);
        EXPECT_EQ(hit.point, Vector3f(0, 0, 0));
    }
    // The overlapped box counts as a hit and does not end the sweep, so the second box is found as
    // well.
    EXPECT_EQ(Query().CapsuleCastAll(inside, inside, 0.1f, kForward, 10, kAllLayers, 0).size(), 2u);
}

TEST_F(PhysicsQueryTest, ABodysSweepNeverMeetsItself)
{
    BoxCollider& wall = *Row(2)[1];
    GameObject& ball = Make(Vector3f(0, 0, 0), kOne);
    Add<SphereCollider>(ball);
    Rigidbody& body = Add<Rigidbody>(ball);
    PhysicsRaycastHit hit;
    ASSERT_TRUE(Query().SweepTest(body, kForward, 10, hit, 0));
    EXPECT_NE(hit.collider, ball.FindComponent<SphereCollider>());
    // The ball's surface starts 0.5 ahead of its centre, leaving 1.5 - 0.5 = 1.0 to the first box.
    EXPECT_NEAR(hit.distance, 1.0f, 1e-3f);
    // Both boxes of the row are reported, and the body's own sphere is not among them.
    EXPECT_EQ(Query().SweepTestAll(body, kForward, 10, 0).size(), 2u);
    EXPECT_FALSE(Query().SweepTest(body, Vector3f(0, 0, -1), 10, hit, 0));
    (void)wall;
}

TEST_F(PhysicsQueryTest, ClosestPointsAndPenetrationOfPlacedColliders)
{
    BoxCollider& box = Add<BoxCollider>(Make(Vector3f(0, 0, 0), kOne));
    box.SetCenter(Vector3f(0, 1, 0));
    // Placed at (5, 0, 0): the centre moves it to (5, 1, 0).
    EXPECT_EQ(Query().ClosestPoint(Vector3f(8, 1, 0), box, Vector3f(5, 0, 0), Quaternionf::Identity()),
              Vector3f(5.5f, 1, 0));
    // A point inside the collider is its own closest point.
    EXPECT_EQ(Query().ClosestPoint(Vector3f(5, 1, 0), box, Vector3f(5, 0, 0), Quaternionf::Identity()),
              Vector3f(5, 1, 0));
    // Where its own transform places it.
    EXPECT_EQ(box.ClosestPoint(Vector3f(0, 3, 0)), Vector3f(0, 1.5f, 0));
    MeshCollider& mesh = Add<MeshCollider>(Make(Vector3f(0, 0, 0), kOne));
    // Created before the query so that the message it logs is counted.
    LogCapture log;
    // An unsupported collider yields the query point unchanged along with one logged message.
    EXPECT_EQ(Query().ClosestPoint(Vector3f(1, 2, 3), mesh, Vector3f(), Quaternionf::Identity()), Vector3f(1, 2, 3));
    EXPECT_EQ(log.Count("Physics.ClosestPoint can only be used with a BoxCollider, SphereCollider, CapsuleCollider and "
                        "a convex MeshCollider."),
              1u);

    SphereCollider& sphere = Add<SphereCollider>(Make(Vector3f(0, 0, 0), kOne));
    Vector3f direction;
    float distance = 0;
    // Both colliders are tested at the poses given here, not where their objects stand. The box's
    // centre offset puts it at (0, 1, 0), so the overlap along x is 0.5 + 0.5 - 0.8 = 0.2. The
    // direction is the way to move the first collider, the sphere, out of the second.
    ASSERT_TRUE(Query().ComputePenetration(sphere, Vector3f(0.8f, 1, 0), Quaternionf::Identity(), box,
                                           Vector3f(0, 0, 0), Quaternionf::Identity(), direction, distance));
    EXPECT_NEAR(direction.x, 1.0f, 1e-3f);
    EXPECT_NEAR(distance, 0.2f, 1e-3f);
    EXPECT_FALSE(Query().ComputePenetration(sphere, Vector3f(3, 0, 0), Quaternionf::Identity(), box, Vector3f(),
                                            Quaternionf::Identity(), direction, distance));
}

TEST_F(PhysicsQueryTest, OtherModulesRayThroughTheInstalledService)
{
    BoxCollider& box = *Row(1)[0];
    RaycastInterface* raycast = GetRaycastInterface();
    ASSERT_NE(raycast, nullptr);
    RaycastHit hit;
    ASSERT_TRUE(raycast->Raycast(Vector3f(0, 0, 0), kForward, 10, kAllLayers, 0, &hit));
    EXPECT_EQ(hit.colliderInstanceID, box.GetInstanceID());
    EXPECT_FALSE(raycast->Raycast(Vector3f(0, 0, 0), Vector3f(0, 1, 0), 10, kAllLayers, 0, &hit));

    // All hits, and the game object of the hit: the body's where the collider rides one.
    const std::vector<BoxCollider*> more = Row(3);
    GameObject* holder = more[2]->GetGameObject();
    Add<Rigidbody>(*holder).SetIsKinematic(true);
    std::vector<RaycastHit> hits;
    EXPECT_EQ(raycast->RaycastAll(Vector3f(0, 0, 0), kForward, 100, kAllLayers, 0, hits), 4u);
    ASSERT_EQ(hits.size(), 4u);
    for (const RaycastHit& h : hits)
        if (h.colliderInstanceID == more[2]->GetInstanceID())
        {
            EXPECT_EQ(raycast->GetHitGameObject(h), holder->GetInstanceID());
        }
    // A default-constructed hit refers to no collider, and the lookup answers with ID 0.
    EXPECT_EQ(raycast->GetHitGameObject(RaycastHit()), 0);
}

// A batch of particles as the particle systems hand it over.
TEST_F(PhysicsQueryTest, ParticleSegmentsMeetCollidersAndStopOutsideThem)
{
    BoxCollider& floor = Add<BoxCollider>(Make(Vector3f(0, -0.5f, 0), Vector3f(10, 1, 10)));
    BoxCollider& trigger = Add<BoxCollider>(Make(Vector3f(3, 2, 0), kOne));
    trigger.SetIsTrigger(true);
    // Each index is one particle. Particle 0 falls through the floor's top at y = 0, 1 enters only
    // the trigger, 2 moves within the floor, and 3 falls at x = 20, beyond the floor's edge at x =
    // 5.
    const Vector3f previous[] = {{0, 1, 0}, {3, 3, 0}, {-2, -0.5f, 0}, {20, 1, 0}};
    const Vector3f next[] = {{0, -1, 0}, {3, 1.5f, 0}, {-1.9f, -0.5f, 0}, {20, -1, 0}};
    const float radii[] = {0.1f, 0.1f, 0.2f, 0.1f};
    ParticleCollisionInput batch{previous, next, radii, 4};
    RaycastInterface& service = *GetRaycastInterface();
    std::vector<ParticleCollisionRecord> records;
    // Particles 0 and 2 produce records. Particle 1 gives none, because the world query passes
    // over the trigger.
    ASSERT_EQ(service.CollideParticlesWithWorld(batch, kAllLayers, true, 256, false, records), 2u);
    // The falling particle stops a radius above the floor.
    EXPECT_EQ(records[0].particleIndex, 0);
    EXPECT_EQ(records[0].colliderInstanceID, floor.GetInstanceID());
    // The floor has no Rigidbody, so the collider's own ID stands in for the body's.
    EXPECT_EQ(records[0].bodyInstanceID, floor.GetInstanceID());
    EXPECT_NEAR(records[0].point.y, 0.1f, 1e-4f);
    EXPECT_NEAR(records[0].normal.y, 1.0f, 1e-4f);
    // The segment is the particle's whole move, next minus previous, not just the part up to the
    // contact.
    EXPECT_EQ(records[0].segment, Vector3f(0, -2, 0));
    // One starting inside gets a normal across its path and a point a radius back.
    EXPECT_EQ(records[1].particleIndex, 2);
    EXPECT_NEAR(Magnitude(records[1].normal), 1.0f, 1e-4f);
    EXPECT_NEAR(Dot(records[1].normal, Vector3f(0, 1, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(Magnitude(records[1].point - previous[2]), 0.2f, 1e-4f);

    // Layers outside the mask, no collider allowed, and colliders not given
    // are not met; a given trigger is (the particle trigger test).
    records.clear();
    EXPECT_EQ(service.CollideParticlesWithWorld(batch, 0, true, 256, false, records), 0u);
    EXPECT_EQ(service.CollideParticlesWithWorld(batch, kAllLayers, true, 0, false, records), 0u);
    const int32_t given[] = {trigger.GetInstanceID()};
    // With only the trigger given, particle 1 is the single one to meet something.
    EXPECT_EQ(service.CollideParticlesWithColliders(batch, given, 1, false, records), 1u);
    records.clear();
    const int32_t theFloor[] = {floor.GetInstanceID()};
    // With only the floor given, the result is again particles 0 and 2, as in the world query.
    EXPECT_EQ(service.CollideParticlesWithColliders(batch, theFloor, 1, false, records), 2u);
}
} // namespace
