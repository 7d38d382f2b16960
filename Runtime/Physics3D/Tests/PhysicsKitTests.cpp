/*
 * Exercises the physics kit through its PhysX interface: object creation, stepping, contact and
 * trigger reports, filtering, materials, queries, mass and height fields. Most tests build a small
 * scene from the fixture's helpers, step it, and compare the outcome with figures worked out by
 * hand. For event tests, a shape's filter data carries the wanted pair flags, the filter shader
 * hands them to the simulation, and RecordingEvents copies what comes back so that it can be
 * counted after the step. Recorded events pile up until they are cleared, so a test clears them
 * before the steps it wants to judge. The counting shader keeps its state in globals, which each
 * test using it has to reset first.
 */
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Physics3D/PhysicsKit.h"
#include "Runtime/Physics3D/Tests/KitTestSupport.h"

namespace
{
// Every event of a step, copied out of the callback.
struct RecordedContact
{
    // Kept as addresses for comparison. The order within a pair is not fixed, so tests look up
    // which side holds the shape they care about.
    PxShape* shapes[2];
    uint32_t events;
    uint16_t pairFlags;
    uint16_t headerFlags;
    // Stays empty when the pair brings no points, as with a lost touch.
    std::vector<PxContactPairPoint> points;
    PxVec3 preSolverVelocity[2];
};

// Callback that stores the reports and judges nothing itself, so a test can assert on them once
// the step has returned. Constraint breaks are ignored.
class RecordingEvents : public PxSimulationEventCallback
{
public:
    void onConstraintBreak(PxConstraintInfo*, uint32_t) override {}
    void onWake(PxActor** actors, uint32_t count) override { woken.insert(woken.end(), actors, actors + count); }
    void onSleep(PxActor** actors, uint32_t count) override { slept.insert(slept.end(), actors, actors + count); }
    void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            // The points and velocities are copied by value because the header and pair data
            // belong to the simulation and may be gone after the callback returns.
            RecordedContact c{{pairs[i].shapes[0], pairs[i].shapes[1]},
                              pairs[i].events,
                              pairs[i].flags,
                              header.flags,
                              {},
                              {header.preSolverVelocity[0], header.preSolverVelocity[1]}};
            c.points.resize(pairs[i].contactCount);
            // Sized first to the announced contact count, then cut to the number really written,
            // so no default points are left at the end to distort an impulse sum.
            c.points.resize(pairs[i].extractContacts(c.points.data(), uint32_t(c.points.size())));
            contacts.push_back(c);
        }
    }
    void onTrigger(PxTriggerPair* pairs, uint32_t count) override
    {
        triggers.insert(triggers.end(), pairs, pairs + count);
    }
    // Counts recorded pairs with at least one bit of the event set, not callbacks. A body touching
    // the floor with two shapes therefore counts twice. With several bits in the argument, a pair
    // having just one of them still counts.
    int Count(uint32_t event) const
    {
        int n = 0;
        for (const RecordedContact& c : contacts)
            n += (c.events & event) != 0;
        return n;
    }
    void Clear() { contacts.clear(), triggers.clear(), woken.clear(), slept.clear(); }

    std::vector<RecordedContact> contacts;
    std::vector<PxTriggerPair> triggers;
    std::vector<PxActor*> woken, slept;
};

// The engine's rule: report flags from word 0 of both shapes over the kit's defaults.
PxFilterFlags ReportFlagsShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1,
                                PxFilterData d1, PxPairFlags& flags, const void*, uint32_t)
{
    // Undoes the shift made by ReportFlags and merges the wishes of both shapes, so it is enough
    // for one shape of a pair to carry them. A word of 532 << 8 gives 532 again, and a shape
    // without filter data adds nothing.
    flags = (d0.word0 >> 8) | (d1.word0 >> 8);
    // The conditional applies to the whole || expression, and its result is added to the flags.
    // One trigger in the pair is enough to choose the trigger defaults.
    flags |= PxFilterObjectIsTrigger(a0) || PxFilterObjectIsTrigger(a1) ? PxPairFlag::eTRIGGER_DEFAULT
                                                                        : PxPairFlag::eCONTACT_DEFAULT;
    return PxFilterFlag::eDEFAULT;
}

// Atomic because the simulation may run the filter shader on worker threads while the test thread
// owns the counter.
std::atomic<int> s_ShaderCalls{0};
// Changed by the tests between steps, not during one. It outlives a test, so whoever sets it must
// put it back to false.
bool s_Suppress = false;
PxFilterFlags CountingShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1, PxFilterData d1,
                             PxPairFlags& flags, const void* block, uint32_t size)
{
    ++s_ShaderCalls;
    // The pair flags are filled in even when the pair is then suppressed, so the two modes differ
    // in the returned filter flag alone.
    ReportFlagsShader(a0, d0, a1, d1, flags, block, size);
    return s_Suppress ? PxFilterFlags(PxFilterFlag::eSUPPRESS) : PxFilterFlags(PxFilterFlag::eDEFAULT);
}

// Packs pair flags for ReportFlagsShader, which reads them from bit 8 upwards. The low byte stays
// zero, and flags needing more than 24 bits would be cut off by the shift.
PxFilterData ReportFlags(uint32_t pairFlags)
{
    PxFilterData d;
    d.word0 = pairFlags << 8;
    return d;
}

// Compares component by component, so a failure names the axis that is off. The tolerance is
// inclusive, and a tolerance of 0 demands equal values.
void ExpectVec(const PxVec3& expected, const PxVec3& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Turns a box's z extent onto x and its x extent onto z while y stays, which makes the expected
// bounds easy to state.
const PxQuat kQuarterTurnY(3.14159265f / 2, PxVec3(0, 1, 0));

using PhysicsKitTest = KitFixture;
} // namespace

TEST(PhysicsKitCreationTest, VersionsScaleAndOneFoundationAtATime)
{
    LabelAllocator3D allocator;
    RecordingErrors errors;
    // A version number that does not match the kit's must give no foundation and exactly one
    // report. Take also empties the list, so the next check starts from nothing.
    EXPECT_EQ(nullptr, PxCreateFoundation(0x03030200, allocator, errors));
    EXPECT_EQ(1u, errors.Take().size());

    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(nullptr, foundation);
    // The first foundation is still alive here, so a second request is refused as an invalid
    // operation instead of returning the existing object.
    EXPECT_EQ(nullptr, PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors));
    EXPECT_EQ(PxErrorCode::eINVALID_OPERATION, errors.Take().at(0).code);

    PxTolerancesScale scale;
    EXPECT_EQ(1.0f, scale.length);
    EXPECT_EQ(1000.0f, scale.mass);
    EXPECT_EQ(10.0f, scale.speed);
    PxTolerancesScale bad;
    // A zero length makes the scale unusable, and creation has to refuse it without taking the
    // single physics slot, since the valid call that follows must succeed.
    bad.length = 0;
    EXPECT_EQ(nullptr, PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, bad));
    PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, scale);
    ASSERT_NE(nullptr, physics);
    EXPECT_EQ(nullptr, PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, scale));
    // The foundation outlives the physics object.
    errors.Take();
    // The physics object still depends on the foundation, so this release is refused with one
    // report. The foundation stays usable for the scene work below and is released for good after
    // the physics object. The Take before it removes reports from the refused creations, which
    // would spoil the count.
    foundation->release();
    EXPECT_EQ(1u, errors.Take().size());

    // Everything the scene's Bullet world holds came from the allocator and goes back to it.
    const int before = allocator.total.load();
    ThreadDispatcher dispatcher;
    PxSceneDesc desc(physics->getTolerancesScale());
    // The default threshold follows the scale: a fifth of the default speed of 10.
    EXPECT_FLOAT_EQ(2.0f, desc.bounceThresholdVelocity);
    EXPECT_FALSE(desc.isValid()); // no shader, no dispatcher
    EXPECT_EQ(nullptr, physics->createScene(desc));
    desc.filterShader = &PxDefaultSimulationFilterShader;
    desc.cpuDispatcher = &dispatcher;
    PxScene* scene = physics->createScene(desc);
    ASSERT_NE(nullptr, scene);
    // Compares against the total taken just before, so allocations made for the foundation and
    // physics object do not count towards the scene's.
    EXPECT_GT(allocator.total.load() - before, 5);
    // The scene is deliberately left to the physics object, whose release has to take it along.
    // Only then can the foundation go, and the allocator must end with nothing outstanding.
    physics->release();
    foundation->release();
    EXPECT_EQ(0, allocator.outstanding.load());
    EXPECT_EQ(nullptr, PxGetFoundation());
}

TEST_F(PhysicsKitTest, ErrorLevelDropsMaskedCodes)
{
    // The level decides what is reported, not what is accepted. The negative mass is refused both
    // times, but just the second refusal, under the full mask, reaches the error list.
    m_Foundation->setErrorLevel(PxErrorCode::eMASK_ALL & ~PxErrorCode::eINVALID_PARAMETER);
    PxRigidDynamic* body = m_Physics->createRigidDynamic(PxTransform());
    body->setMass(-1);
    EXPECT_TRUE(m_Errors.Take().empty());
    m_Foundation->setErrorLevel(PxErrorCode::eMASK_ALL);
    body->setMass(-1);
    EXPECT_EQ(1u, m_Errors.Take().size());
    // Still the default mass, after two refused attempts to make it -1.
    EXPECT_EQ(1.0f, body->getMass());
}

TEST_F(PhysicsKitTest, BoxComesToRestOnStaticBoxWithTouchEventsAndImpulse)
{
    // The two values differ by 8. The pass with 540 must see persisting touches while the box is
    // awake, and the pass with 532 must see none.
    for (uint32_t pairFlags : {540u, 532u})
    {
        SCOPED_TRACE(pairFlags);
        RecordingEvents events;
        PxScene* scene = MakeScene(&ReportFlagsShader, &events);
        // Centre -0.5 and half height 0.5 put the top face at y = 0, so a box of half size 0.5
        // rests with its centre at 0.5.
        PxRigidStatic* ground = AddStaticBox(*scene, PxVec3(0, -0.5f, 0), PxVec3(5, 0.5f, 5));
        PxRigidDynamic* box = AddDynamic(*scene, PxVec3(0, 3, 0), PxBoxGeometry(PxVec3(0.5f)));
        PxShape* boxShape;
        box->getShapes(&boxShape, 1);
        boxShape->setSimulationFilterData(ReportFlags(pairFlags));

        int step = 0, foundAt = -1, asleepAt = -1, persistsWhileAwake = 0, persistsAsleep = 0;
        float restImpulse = 0;
        PxVec3 restNormal;
        for (; step < 400; ++step)
        {
            // Emptied before every step, so each count below speaks about this step alone.
            events.Clear();
            Step(*scene);
            if (events.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND))
                foundAt = step;
            const bool asleep = box->isSleeping();
            if (asleep && asleepAt < 0)
                asleepAt = step;
            if (events.Count(PxPairFlag::eNOTIFY_TOUCH_PERSISTS))
            {
                // The conditional picks the counter to increment. The step in which the box falls
                // asleep still counts as awake: with asleepAt = 120, a touch persisting in step
                // 120 is an awake one and in step 121 an asleep one.
                ++(asleep && asleepAt < step ? persistsAsleep : persistsWhileAwake);
                const RecordedContact& c = events.contacts.back();
                // A late resting step: the impulse of one step carries the weight.
                float impulse = 0;
                for (const PxContactPairPoint& p : c.points)
                    impulse += p.impulse.magnitude();
                // Overwritten on each persisting step, so after the loop it holds the last one,
                // when the bounce has died down and the impulse carries nothing but the weight.
                restImpulse = impulse;
                // The contact normal points towards the first shape. Flipping it when the box is
                // second gives the direction from ground to box whatever the pair order.
                const float sign = c.shapes[0] == boxShape ? 1.0f : -1.0f;
                restNormal = c.points.at(0).normal * sign;
            }
            else if (foundAt >= 0 && step > foundAt && !asleep && pairFlags == 540)
                ADD_FAILURE() << "no touch persists in awake step " << step;
            // Runs on for six steps after falling asleep, giving a sleeping pair the chance to
            // report a persisting touch, which must not happen.
            if (asleepAt >= 0 && step > asleepAt + 5)
                break;
        }
        EXPECT_GE(foundAt, 0);
        EXPECT_GE(asleepAt, 0);
        EXPECT_LT(asleepAt, 300);
        EXPECT_NEAR(0.5f, box->getGlobalPose().p.y, 0.02f);
        EXPECT_EQ(0, persistsAsleep);
        if (pairFlags == 540)
        {
            EXPECT_GT(persistsWhileAwake, 10);
            // Weight times step length: 1 kg * 9.81 * 0.02 s = 0.1962, allowed to be off by 5
            // percent.
            EXPECT_NEAR(1 * 9.81f * 0.02f, restImpulse, 0.1962f * 0.05f);
            ExpectVec(PxVec3(0, 1, 0), restNormal, 1e-3f);
        }
        else
            EXPECT_EQ(0, persistsWhileAwake);

        // Moved away: touch lost once, then nothing.
        events.Clear();
        // Teleporting the sleeping box breaks the touch. Three steps are run to show that the loss
        // is reported in one of them and not repeated, and the record has no points because
        // nothing touches any more.
        box->setGlobalPose(PxTransform(PxVec3(0, 10, 0)));
        Step(*scene, 3);
        EXPECT_EQ(1, events.Count(PxPairFlag::eNOTIFY_TOUCH_LOST));
        EXPECT_EQ(1u, events.contacts.size());
        EXPECT_TRUE(events.contacts[0].points.empty());
        (void)ground;
        // The scene goes first. The actors are separate objects that outlive it and are released
        // one by one before the next pass builds its own.
        scene->release();
        box->release();
        ground->release();
    }
}

TEST_F(PhysicsKitTest, FilterShaderIsAskedOncePerNewOrRefilteredPair)
{
    // Both globals survive from earlier tests in the same process, so the count would be wrong
    // without this reset.
    s_ShaderCalls = 0;
    s_Suppress = false;
    RecordingEvents events;
    PxScene* scene = MakeScene(&CountingShader, &events);
    PxRigidStatic* ground = AddStaticBox(*scene, PxVec3(0, -0.5f, 0), PxVec3(5, 0.5f, 5));
    PxRigidDynamic* box = AddDynamic(*scene, PxVec3(0, 0.6f, 0), PxBoxGeometry(PxVec3(0.5f)));
    Step(*scene, 50);
    // Fifty steps with one call: the answer is kept with the pair for as long as it lives.
    EXPECT_EQ(1, s_ShaderCalls.load());

    PxShape* boxShape;
    box->getShapes(&boxShape, 1);
    // Writing back the same data still counts as a refilter, so the shader is asked a second time
    // even though no bit has changed.
    boxShape->setSimulationFilterData(boxShape->getSimulationFilterData());
    Step(*scene, 10);
    EXPECT_EQ(2, s_ShaderCalls.load());
    // Resetting the static side reaches the same pair as resetting the box would, for a third
    // call.
    scene->resetFiltering(*ground);
    Step(*scene, 10);
    EXPECT_EQ(3, s_ShaderCalls.load());
    EXPECT_NEAR(0.5f, box->getGlobalPose().p.y, 0.02f);

    // A suppressed pair never touches: the box falls through.
    s_Suppress = true;
    box->setGlobalPose(PxTransform(PxVec3(0, 2, 0)));
    // The flag alone does not touch answers already given, so the pair has to be asked again
    // before suppression takes effect. Sixty steps are 1.2 s, a free fall of about 7 m, which
    // carries the box from 2 well past the ground's underside at -1.
    scene->resetFiltering(*box);
    Step(*scene, 60);
    EXPECT_LT(box->getGlobalPose().p.y, -2.0f);
    scene->release();
    // Restored so that a later test with the counting shader does not start with suppressed pairs.
    s_Suppress = false;
}

// Refiltering a box asleep on the ground keeps its touch: no report while it
// rests, and one loss once it is moved away.
TEST_F(PhysicsKitTest, RefilteringASleepingBodyKeepsItsTouch)
{
    RecordingEvents events;
    PxScene* scene = MakeScene(&ReportFlagsShader, &events);
    PxRigidStatic* ground = AddStaticBox(*scene, PxVec3(0, -0.5f, 0), PxVec3(5, 0.5f, 5));
    PxRigidDynamic* box = AddDynamic(*scene, PxVec3(0, 0.5f, 0), PxBoxGeometry(PxVec3(0.5f)));
    PxShape* boxShape;
    box->getShapes(&boxShape, 1);
    boxShape->setSimulationFilterData(ReportFlags(532));
    // Bounded so that a box that never settles ends in a failed assertion instead of an endless
    // loop.
    for (int i = 0; i < 400 && !box->isSleeping(); ++i)
        Step(*scene);
    ASSERT_TRUE(box->isSleeping());
    // Events have not been cleared since the scene was made, so this covers the whole settling
    // phase: one touch, found once.
    EXPECT_EQ(1, events.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND));
    // The three ways to refilter the pair: through the shape's data, through the dynamic actor and
    // through the static one. They capture by reference and must run before the scene is released.
    const std::function<void()> refilters[] = {
        [&] { boxShape->setSimulationFilterData(boxShape->getSimulationFilterData()); },
        [&] { scene->resetFiltering(*box); }, [&] { scene->resetFiltering(*ground); }};
    for (const std::function<void()>& refilter : refilters)
    {
        events.Clear();
        refilter();
        Step(*scene, 5);
        // A refilter that dropped and rebuilt the pair would show here as a lost or found touch,
        // or as a box woken up.
        EXPECT_EQ(0u, events.contacts.size());
        EXPECT_TRUE(box->isSleeping());
    }
    box->setGlobalPose(PxTransform(PxVec3(0, 10, 0)));
    Step(*scene, 3);
    // One loss even after three refilters, so the touch found at the start was carried through and
    // not duplicated.
    EXPECT_EQ(1, events.Count(PxPairFlag::eNOTIFY_TOUCH_LOST));
    EXPECT_EQ(1u, events.contacts.size());
    scene->release();
}

TEST_F(PhysicsKitTest, TriggerReportsEnterAndLeaveAndRemovedShape)
{
    RecordingEvents events;
    PxScene* scene = MakeScene(&ReportFlagsShader, &events);
    PxRigidStatic* zone = m_Physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    PxShape* trigger = zone->createShape(PxBoxGeometry(PxVec3(1)), *m_Material);
    // Replaces the whole flag set, so the shape stops being a simulation shape and is a trigger
    // that queries can still see.
    trigger->setFlags(PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE);
    EXPECT_EQ(PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE, trigger->getFlags());
    scene->addActor(*zone);
    // With radius 0.25 the ball enters the zone, which spans -1 to 1, at a centre height of 1.25
    // and has left it below -1.25.
    PxRigidDynamic* ball = AddDynamic(*scene, PxVec3(0, 3, 0), PxSphereGeometry(0.25f));
    std::vector<uint32_t> statuses;
    for (int i = 0; i < 60; ++i)
    {
        Step(*scene);
        for (const PxTriggerPair& p : events.triggers)
        {
            statuses.push_back(p.status);
            EXPECT_EQ(trigger, p.triggerShape);
            EXPECT_EQ(ball, p.otherActor);
            EXPECT_EQ(0, p.flags);
        }
        events.triggers.clear();
    }
    // One enter and one leave in that order, with nothing reported for the steps spent inside. The
    // values are those of the touch found and touch lost bits.
    EXPECT_EQ((std::vector<uint32_t>{4, 16}), statuses);
    EXPECT_TRUE(events.contacts.empty());
    EXPECT_LT(ball->getGlobalPose().p.y, -1.5f); // a trigger does not hold it up

    // Released while the ball is inside it.
    ball->setGlobalPose(PxTransform(PxVec3(0, 0, 0)));
    // Without gravity and with its speed set to zero the ball stays in the zone, so the loss
    // reported below can only come from the release of the trigger shape.
    ball->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    ball->setLinearVelocity(PxVec3());
    Step(*scene, 2);
    ASSERT_EQ(1u, events.triggers.size());
    EXPECT_EQ(uint32_t(PxPairFlag::eNOTIFY_TOUCH_FOUND), events.triggers[0].status);
    events.Clear();
    // The release itself calls nothing back. The loss is delivered by the next step, with a flag
    // telling that the trigger shape was removed.
    trigger->release();
    Step(*scene);
    ASSERT_EQ(1u, events.triggers.size());
    EXPECT_EQ(uint32_t(PxPairFlag::eNOTIFY_TOUCH_LOST), events.triggers[0].status);
    EXPECT_EQ(PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER, events.triggers[0].flags);
    // The shape is already released here, so it serves as an address to compare and must not be
    // read through.
    EXPECT_EQ(trigger, events.triggers[0].triggerShape);
    scene->release();
}

TEST_F(PhysicsKitTest, RemovedActorReportsLostWithItsFlag)
{
    RecordingEvents events;
    PxScene* scene = MakeScene(&ReportFlagsShader, &events);
    PxRigidStatic* ground = AddStaticBox(*scene, PxVec3(0, -0.5f, 0), PxVec3(5, 0.5f, 5));
    PxRigidDynamic* box = AddDynamic(*scene, PxVec3(0, 0.5f, 0), PxBoxGeometry(PxVec3(0.5f)));
    PxShape* boxShape;
    box->getShapes(&boxShape, 1);
    boxShape->setSimulationFilterData(ReportFlags(532));
    Step(*scene, 3);
    EXPECT_EQ(1, events.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND));
    events.Clear();
    // Removing the actor detaches it from the scene at once, but the lost touch waits for the next
    // step.
    scene->removeActor(*box);
    EXPECT_EQ(nullptr, box->getScene());
    Step(*scene);
    ASSERT_EQ(1u, events.contacts.size());
    const RecordedContact& c = events.contacts[0];
    // Equality, not a bit test: the report may carry no event besides the loss.
    EXPECT_EQ(uint32_t(PxPairFlag::eNOTIFY_TOUCH_LOST), c.events);
    // The removal flags name a side, so the expected ones depend on which place the box took in
    // the pair. Shape and actor flags have to agree on that side.
    const int side = c.shapes[0] == boxShape ? 0 : 1;
    EXPECT_EQ(side == 0 ? PxContactPairFlag::eREMOVED_SHAPE_0 : PxContactPairFlag::eREMOVED_SHAPE_1, c.pairFlags);
    EXPECT_EQ(side == 0 ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0 : PxContactPairHeaderFlag::eREMOVED_ACTOR_1,
              c.headerFlags);
    scene->release();
    (void)ground;
}

// Checks the combining function by itself, without a scene. The mode with the larger enum value
// decides for both materials.
TEST(PhysicsKitMaterialTest, PairsCombineWithTheLargerMode)
{
    using M = PxCombineMode::Enum;
    struct Case
    {
        M a, b;
        float expected;
    } cases[] = {
        {PxCombineMode::eAVERAGE, PxCombineMode::eAVERAGE, 0.45f},
        {PxCombineMode::eAVERAGE, PxCombineMode::eMIN, 0.4f},
        {PxCombineMode::eMIN, PxCombineMode::eMULTIPLY, 0.2f},
        {PxCombineMode::eMULTIPLY, PxCombineMode::eAVERAGE, 0.2f},
        {PxCombineMode::eMAX, PxCombineMode::eMIN, 0.5f},
        {PxCombineMode::eAVERAGE, PxCombineMode::eMAX, 0.5f},
    };
    for (const Case& c : cases)
    {
        // For 0.5 and 0.4 the average is 0.45, the minimum 0.4, the product 0.2 and the maximum
        // 0.5. Average with minimum takes the minimum, and minimum with multiply takes the
        // product.
        EXPECT_FLOAT_EQ(c.expected, PxCombineMaterialValues(0.5f, c.a, 0.4f, c.b)) << c.a << " " << c.b;
        // Values and modes are swapped together, since the result must not depend on which
        // material comes first.
        EXPECT_FLOAT_EQ(c.expected, PxCombineMaterialValues(0.4f, c.b, 0.5f, c.a));
    }
}

TEST_F(PhysicsKitTest, SlidingBoxStopsAfterTheCombinedFrictionDistance)
{
    PxMaterial* floor = m_Physics->createMaterial(0.5f, 0.5f, 0);
    // Multiply outranks the block's average, so the pair slides with 0.5 * 0.4 = 0.2. Averaging
    // would give 0.45 and a slide less than half as long.
    floor->setFrictionCombineMode(PxCombineMode::eMULTIPLY);
    PxMaterial* block = m_Physics->createMaterial(0.4f, 0.4f, 0);
    block->setFrictionCombineMode(PxCombineMode::eAVERAGE);
    PxScene* scene = MakeScene();
    AddStaticBox(*scene, PxVec3(0, -0.5f, 0), PxVec3(50, 0.5f, 5), floor);
    PxRigidDynamic* box = AddDynamic(*scene, PxVec3(0, 0.5f, 0), PxBoxGeometry(PxVec3(0.5f)), block);
    // Lets the box settle on the floor before it is pushed, so the contact exists from the first
    // sliding step.
    Step(*scene, 5);
    box->setLinearVelocity(PxVec3(5, 0, 0));
    const float start = box->getGlobalPose().p.x;
    for (int i = 0; i < 300 && !box->isSleeping(); ++i)
        Step(*scene);
    // Distance to a stop is v * v / (2 * friction * g) with v = 5. It takes about 2.5 s, or 127
    // steps, well within the limit of 300.
    const float expected = 25 / (2 * 0.2f * 9.81f); // 6.37 m
    EXPECT_NEAR(expected, box->getGlobalPose().p.x - start, expected * 0.1f);
    scene->release();
}

TEST_F(PhysicsKitTest, RestitutionBouncesOnlyAboveTheBounceThreshold)
{
    // No friction and full restitution, so a ball above the threshold should come back at nearly
    // its impact speed.
    PxMaterial* bouncy = m_Physics->createMaterial(0, 0, 1);
    bouncy->setRestitutionCombineMode(PxCombineMode::eMAX);
    for (float impactSpeed : {4.0f, 1.0f})
    {
        PxScene* scene = MakeScene();
        scene->setBounceThresholdVelocity(2);
        AddStaticBox(*scene, PxVec3(0, -0.5f, 0), PxVec3(5, 0.5f, 5), bouncy);
        // The ball starts 0.05 above the ground. Gravity over that gap raises 1 m/s to about 1.4,
        // still under the threshold of 2, and 4 m/s to about 4.1.
        PxRigidDynamic* ball = AddDynamic(*scene, PxVec3(0, 0.3f, 0), PxSphereGeometry(0.25f), bouncy);
        ball->setLinearVelocity(PxVec3(0, -impactSpeed, 0));
        float highestUp = 0;
        for (int i = 0; i < 30; ++i)
        {
            Step(*scene);
            // Keeps the fastest upward speed seen, since the exact step of the bounce is not known
            // beforehand and gravity slows the ball right after it.
            highestUp = std::max(highestUp, ball->getLinearVelocity().y);
        }
        // The fast ball must return with more than 3.2 m/s. The slow one must be treated as not
        // bouncing, with at most a small push from the contact.
        if (impactSpeed > 2)
            EXPECT_GT(highestUp, 0.8f * impactSpeed);
        else
            EXPECT_LT(highestUp, 0.3f);
        scene->release();
    }
}

TEST_F(PhysicsKitTest, BoundsOfTurnedShapes)
{
    const PxTransform pose(PxVec3(10, 0, 0), kQuarterTurnY);
    // The quarter turn swaps the half extents (1, 2, 3) to (3, 2, 1), which around x = 10 gives 7
    // to 13, -2 to 2 and -1 to 1.
    const PxBounds3 b = PxGeometryQuery::getWorldBounds(PxBoxGeometry(PxVec3(1, 2, 3)), pose, 1);
    ExpectVec(PxVec3(7, -2, -1), b.minimum, 1e-5f);
    ExpectVec(PxVec3(13, 2, 1), b.maximum, 1e-5f);

    PxRigidStatic* actor = m_Physics->createRigidStatic(PxTransform(PxVec3(10, 0, 0)));
    // The same turn, now in the shape's local pose instead of the actor's, has to lead to the same
    // bounds.
    actor->createShape(PxBoxGeometry(PxVec3(1, 2, 3)), *m_Material, PxTransform(PxVec3(), kQuarterTurnY));
    const PxBounds3 a = actor->getWorldBounds(1);
    ExpectVec(PxVec3(7, -2, -1), a.minimum, 1e-5f);
    ExpectVec(PxVec3(13, 2, 1), a.maximum, 1e-5f);
    // A capsule lies along its +X axis; inflation scales about the centre.
    const PxBounds3 c = PxGeometryQuery::getWorldBounds(PxCapsuleGeometry(0.5f, 1), PxTransform(), 2);
    ExpectVec(PxVec3(-3, -1, -1), c.minimum, 1e-5f);
    ExpectVec(PxVec3(3, 1, 1), c.maximum, 1e-5f);
}

TEST_F(PhysicsKitTest, RaycastHitsUnitSphereAtAnyDistance)
{
    PxScene* scene = MakeScene();
    PxRigidStatic* ball = m_Physics->createRigidStatic(PxTransform());
    ball->createShape(PxSphereGeometry(1), *m_Material);
    scene->addActor(*ball);
    // Huge and infinite lengths are allowed ray lengths. Computing the ray's end as origin +
    // direction * distance would give values that later arithmetic cannot handle, so the hit must
    // come out the same as for 100.
    for (float distance : {100.0f, PX_MAX_F32, std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(distance);
        PxRaycastBuffer hit;
        ASSERT_TRUE(scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 1), distance, hit));
        ASSERT_TRUE(hit.hasBlock);
        // From z = -5 to the sphere's near side at -1 is 4 units.
        EXPECT_NEAR(4, hit.block.distance, 1e-4f);
        ExpectVec(PxVec3(0, 0, -1), hit.block.position, 1e-4f);
        ExpectVec(PxVec3(0, 0, -1), hit.block.normal, 1e-4f);
        EXPECT_EQ(ball, hit.block.actor);

        PxRaycastHit geometryHit;
        // The same ray against the bare geometry, without scene or actor, must agree with the
        // scene query.
        ASSERT_EQ(1u, PxGeometryQuery::raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 1), PxSphereGeometry(1), PxTransform(),
                                               distance, PxHitFlag::eDEFAULT, 1, &geometryHit));
        EXPECT_NEAR(4, geometryHit.distance, 1e-4f);
        ExpectVec(PxVec3(0, 0, -1), geometryHit.normal, 1e-4f);
    }
    PxRaycastBuffer miss;
    // Stops 0.1 short of the surface, so the length limit is really applied.
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, -5), PxVec3(0, 0, 1), 3.9f, miss));
    scene->release();
}

namespace
{
// Keeps shapes whose query word 0 is set, as touches, and counts its calls.
struct TouchFilter : PxQueryFilterCallback
{
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*, PxHitFlags&) override
    {
        ++preCalls;
        // A rejected shape goes no further, which is why postCalls can be lower than preCalls.
        return shape->getQueryFilterData().word0 ? PxQueryHitType::eTOUCH : PxQueryHitType::eNONE;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override
    {
        ++postCalls;
        return PxQueryHitType::eTOUCH;
    }
    int preCalls = 0, postCalls = 0;
};

// Five spheres along +x at 2, 4, ..., 10; the odd ones carry query word 0.
std::vector<PxRigidStatic*> BallsAlongX(PxPhysics& physics, PxMaterial& material, PxScene& scene)
{
    std::vector<PxRigidStatic*> balls;
    for (int i = 1; i <= 5; ++i)
    {
        PxRigidStatic* a = physics.createRigidStatic(PxTransform(PxVec3(2.0f * i, 0, 0)));
        PxShape* s = a->createShape(PxSphereGeometry(0.5f), material);
        PxFilterData d;
        // Spheres 1, 3 and 5, at x = 2, 6 and 10, get word 1. Those at 4 and 8 get 0.
        d.word0 = i % 2;
        s->setQueryFilterData(d);
        scene.addActor(*a);
        balls.push_back(a);
    }
    return balls;
}

struct BatchedTouches : PxRaycastCallback
{
    using PxRaycastCallback::PxRaycastCallback;
    // Called when the touch buffer is full. Returning true lets the query go on and refill the
    // buffer, so the batch sizes show how the hits were split.
    bool processTouches(const PxRaycastHit*, uint32_t count) override
    {
        batches.push_back(count);
        return true;
    }
    std::vector<uint32_t> batches;
};
} // namespace

TEST_F(PhysicsKitTest, QueriesFilterTouchBlockAndAnyHit)
{
    PxScene* scene = MakeScene(&PxDefaultSimulationFilterShader, nullptr, PxVec3());
    const std::vector<PxRigidStatic*> balls = BallsAlongX(*m_Physics, *m_Material, *scene);
    PxRaycastHit buffer[2];
    BatchedTouches touches(buffer, 2);
    TouchFilter filter;
    // The filter callback is consulted just for the stages named here. Leaving out a flag would
    // leave its counter at 0.
    PxQueryFilterData data(PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER);
    EXPECT_TRUE(scene->raycast(PxVec3(), PxVec3(1, 0, 0), PX_MAX_F32, touches, PxHitFlag::eDEFAULT, data, &filter));
    // The query returns true because of its touches, though nothing blocks it. All five spheres
    // reach the pre-filter, and the three it keeps reach the post-filter.
    EXPECT_FALSE(touches.hasBlock);
    EXPECT_EQ(5, filter.preCalls);
    EXPECT_EQ(3, filter.postCalls);
    // Three touches through a buffer of two: one full batch, one left in the buffer.
    EXPECT_EQ((std::vector<uint32_t>{2}), touches.batches);
    EXPECT_EQ(1u, touches.nbTouches);

    // Default filtering by words; dynamic-only finds nothing here.
    PxFilterData words;
    // With words set in the query, a shape must share a bit with them to be hit. The sphere at x =
    // 2 has word 1 and radius 0.5, so the hit lies at 1.5.
    words.word0 = 1;
    PxRaycastBuffer closest;
    ASSERT_TRUE(scene->raycast(PxVec3(), PxVec3(1, 0, 0), 100, closest, PxHitFlag::eDEFAULT,
                               PxQueryFilterData(words, PxQueryFlag::eSTATIC)));
    EXPECT_EQ(balls[0], closest.block.actor);
    EXPECT_NEAR(1.5f, closest.block.distance, 1e-4f);
    EXPECT_FALSE(scene->raycast(PxVec3(), PxVec3(1, 0, 0), 100, closest, PxHitFlag::eDEFAULT,
                                PxQueryFilterData(PxQueryFlag::eDYNAMIC)));

    PxSweepBuffer sweep;
    // A sphere of radius 0.5 at x = 5 reaches 5.5, exactly where the sphere at x = 6 begins, so
    // the sweep hits without moving.
    ASSERT_TRUE(scene->sweep(PxSphereGeometry(0.5f), PxTransform(PxVec3(5, 0, 0)), PxVec3(1, 0, 0), 100, sweep));
    EXPECT_EQ(balls[2], sweep.block.actor);
    EXPECT_NEAR(0, sweep.block.distance, 1e-3f); // overlapping at the start

    PxOverlapHit overlaps[8];
    PxOverlapBuffer all(overlaps, 8);
    // The box covers x from 3.6 to 6.4 and so meets the spheres at 4 and 6. Those at 2 and 8 end
    // at 2.5 and begin at 7.5. The no-block flag turns both hits into touches.
    EXPECT_TRUE(scene->overlap(PxBoxGeometry(PxVec3(1.4f, 1, 1)), PxTransform(PxVec3(5, 0, 0)), all,
                               PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::eNO_BLOCK)));
    EXPECT_EQ(2u, all.nbTouches);
    PxOverlapBuffer any;
    // Any hit ends the query, and it is returned as the block, so no touch buffer is needed. Which
    // sphere is found is left open and not checked.
    EXPECT_TRUE(scene->overlap(PxBoxGeometry(PxVec3(1.4f, 1, 1)), PxTransform(PxVec3(5, 0, 0)), any,
                               PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::eANY_HIT)));
    EXPECT_TRUE(any.hasBlock);
    scene->release();
}

namespace
{
// Casts a second ray, across the first, from inside each pre-filter call.
struct NestedRayFilter : PxQueryFilterCallback
{
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor*, PxHitFlags&) override
    {
        PxRaycastBuffer inner;
        // Passes no filter of its own, so the nested ray does not come back here and the recursion
        // ends at one level. It falls along x = 6 onto the third sphere.
        if (scene->raycast(PxVec3(6, 5, 0), PxVec3(0, -1, 0), 100, inner) && inner.hasBlock)
            innerHits.push_back(inner.block.actor);
        return PxQueryHitType::eBLOCK;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eBLOCK; }
    // Has to be set before the filter is handed to a query, as the pre-filter uses it without a
    // check.
    PxScene* scene = nullptr;
    std::vector<const PxRigidActor*> innerHits;
};
} // namespace

TEST_F(PhysicsKitTest, RaycastFromInsideAFilterKeepsBothQueriesApart)
{
    PxScene* scene = MakeScene(&PxDefaultSimulationFilterShader, nullptr, PxVec3());
    const std::vector<PxRigidStatic*> balls = BallsAlongX(*m_Physics, *m_Material, *scene);
    NestedRayFilter filter;
    filter.scene = scene;
    PxRaycastBuffer outer;
    // If both queries shared their working data, the nested ray would disturb the outer candidates
    // while they are still being walked, giving a wrong closest sphere or a wrong number of filter
    // calls.
    ASSERT_TRUE(scene->raycast(PxVec3(), PxVec3(1, 0, 0), 100, outer, PxHitFlag::eDEFAULT,
                               PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER), &filter));
    EXPECT_EQ(balls[0], outer.block.actor);
    EXPECT_NEAR(1.5f, outer.block.distance, 1e-4f);
    // Every one of the five candidates asked the filter, and each nested ray met the third ball.
    EXPECT_EQ(std::vector<const PxRigidActor*>(5, balls[2]), filter.innerHits);
    // The next ray on the thread starts from empty candidates.
    PxRaycastBuffer again;
    // Comes from the far side, so a candidate left over from the earlier rays would show up as
    // something other than the last sphere.
    ASSERT_TRUE(scene->raycast(PxVec3(12, 0, 0), PxVec3(-1, 0, 0), 100, again));
    EXPECT_EQ(balls[4], again.block.actor);
    scene->release();
}

TEST_F(PhysicsKitTest, GeometryQueriesOverlapPenetrationAndDistance)
{
    const PxBoxGeometry box(PxVec3(1));
    // At 1.4 the sphere reaches back to 0.9, inside the box's face at 1. At 1.6 it reaches 1.1 and
    // misses.
    EXPECT_TRUE(PxGeometryQuery::overlap(PxSphereGeometry(0.5f), PxTransform(PxVec3(1.4f, 0, 0)), box, PxTransform()));
    EXPECT_FALSE(PxGeometryQuery::overlap(PxSphereGeometry(0.5f), PxTransform(PxVec3(1.6f, 0, 0)), box, PxTransform()));
    PxVec3 direction;
    float depth = 0;
    ASSERT_TRUE(PxGeometryQuery::computePenetration(direction, depth, PxSphereGeometry(0.5f),
                                                    PxTransform(PxVec3(1.3f, 0, 0)), box, PxTransform()));
    // The sphere at 1.3 reaches 0.8, which is 0.2 deep. The direction is the one that moves the
    // first geometry out of the second.
    EXPECT_NEAR(0.2f, depth, 1e-3f);
    ExpectVec(PxVec3(1, 0, 0), direction, 1e-3f);
    PxVec3 closest;
    // The result is the squared distance: the point is 2 away from the face at x = 1, giving 4. A
    // point inside the box gives 0, and the closest point may be left out.
    EXPECT_NEAR(4.0f, PxGeometryQuery::pointDistance(PxVec3(3, 0, 0), box, PxTransform(), &closest), 1e-3f);
    ExpectVec(PxVec3(1, 0, 0), closest, 1e-3f);
    EXPECT_EQ(0.0f, PxGeometryQuery::pointDistance(PxVec3(0.5f, 0, 0), box, PxTransform()));
}

TEST_F(PhysicsKitTest, BadInputIsRefusedWithOneReportAndNothingChanges)
{
    PxScene* scene = MakeScene();
    PxRigidDynamic* body = AddDynamic(*scene, PxVec3(1, 2, 3), PxBoxGeometry(PxVec3(0.5f)));
    // Drops whatever the setup reported, so the list below belongs to the refused calls alone.
    m_Errors.Take();
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();

    body->setGlobalPose(PxTransform(PxVec3(nan, 0, 0)));
    EXPECT_EQ(PxVec3(1, 2, 3), body->getGlobalPose().p);
    EXPECT_EQ(nullptr, body->createShape(PxBoxGeometry(PxVec3(1, 0, 1)), *m_Material));
    EXPECT_EQ(1u, body->getNbShapes());
    body->addForce(PxVec3(inf, 0, 0));
    body->setLinearVelocity(PxVec3(0, nan, 0));
    body->setMass(inf);
    m_Material->setRestitution(nan);
    // Refused because the body is already in this scene.
    scene->addActor(*body);
    std::vector<KitReportRecord> reports = m_Errors.Take();
    ASSERT_EQ(7u, reports.size());
    // In the order of the calls above, because the reports are matched with it by index.
    const char* calls[] = {"PxRigidActor::setGlobalPose",
                           "PxRigidActor::createShape",
                           "PxRigidBody::addForce",
                           "PxRigidBody::setLinearVelocity",
                           "PxRigidBody::setMass",
                           "PxMaterial::setRestitution",
                           "PxScene::addActor"};
    for (size_t i = 0; i < reports.size(); ++i)
    {
        EXPECT_EQ(PxErrorCode::eINVALID_PARAMETER, reports[i].code);
        // Position 0 means the message begins with the name of the refused call.
        EXPECT_EQ(0u, reports[i].message.find(calls[i])) << reports[i].message;
    }
    EXPECT_EQ(1.0f, body->getMass());
    EXPECT_EQ(0.0f, m_Material->getRestitution());
    // Gravity would move the body by itself. With it off, two steps must leave speed and position
    // exactly unchanged, which also shows that no infinite force was stored for the next step.
    body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    Step(*scene, 2);
    EXPECT_EQ(PxVec3(), body->getLinearVelocity());
    EXPECT_EQ(PxVec3(1, 2, 3), body->getGlobalPose().p);
    scene->release();
}

TEST_F(PhysicsKitTest, OverflowingBodyLeavesTheSimulationWithOneError)
{
    PxScene* scene = MakeScene();
    PxRigidDynamic* body = AddDynamic(*scene, PxVec3(), PxSphereGeometry(0.5f));
    // A healthy neighbour, there to show that it goes on being simulated and can still be hit by a
    // ray after the other body has been taken out.
    AddDynamic(*scene, PxVec3(5, 0, 0), PxSphereGeometry(0.5f));
    // Finite, and so accepted, but one step moves the body by 2e28, and the square of such a
    // number no longer fits a float.
    body->setLinearVelocity(PxVec3(1e30f, 0, 0));
    m_Errors.Take();
    Step(*scene, 5);
    // One report over five steps: the body is taken out once and not reported again in later
    // steps.
    EXPECT_EQ(1u, m_Errors.Take().size());
    PxSimulationStatistics stats;
    scene->getSimulationStatistics(stats);
    // Just the neighbour is left. In 0.1 s it falls only about 5 cm, so the ray along y = 0 still
    // meets it.
    EXPECT_EQ(1u, stats.nbActiveDynamicBodies);
    PxRaycastBuffer hit;
    EXPECT_TRUE(scene->raycast(PxVec3(-5, 0, 0), PxVec3(1, 0, 0), PX_MAX_F32, hit));
    scene->release();
}

TEST_F(PhysicsKitTest, StatisticsActorsAndShapeTypes)
{
    PxScene* scene = MakeScene();
    AddStaticBox(*scene, PxVec3(0, -1, 0), PxVec3(5, 0.5f, 5));
    PxRigidDynamic* a = AddDynamic(*scene, PxVec3(0, 1, 0), PxSphereGeometry(0.5f));
    AddDynamic(*scene, PxVec3(3, 1, 0), PxCapsuleGeometry(0.25f, 0.5f));
    PxRigidDynamic* kinematic = AddDynamic(*scene, PxVec3(-3, 1, 0), PxBoxGeometry(PxVec3(0.5f)));
    kinematic->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    PxSimulationStatistics stats;
    scene->getSimulationStatistics(stats);
    EXPECT_EQ(1u, stats.nbStaticBodies);
    EXPECT_EQ(2u, stats.nbDynamicBodies);
    // The kinematic body is counted here and left out of the dynamic and active counts, though as
    // an actor its type is still rigid dynamic, hence the 3 in the actor count below.
    EXPECT_EQ(1u, stats.nbKinematicBodies);
    EXPECT_EQ(2u, stats.nbActiveDynamicBodies);
    // The static ground and the kinematic body.
    EXPECT_EQ(2u, stats.nbShapes[PxGeometryType::eBOX]);
    EXPECT_EQ(1u, stats.nbShapes[PxGeometryType::eSPHERE]);
    EXPECT_EQ(1u, stats.nbShapes[PxGeometryType::eCAPSULE]);

    EXPECT_EQ(3u, scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC));
    EXPECT_EQ(4u,
              scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC | PxActorTypeSelectionFlag::eRIGID_STATIC));
    PxActor* some[2];
    // Starts at index 1 of the three dynamic actors, so the two that remain just fill the buffer.
    EXPECT_EQ(2u, scene->getActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC, some, 2, 1));
    EXPECT_EQ(PxActorType::eRIGID_DYNAMIC, some[0]->getType());

    a->putToSleep();
    scene->getSimulationStatistics(stats);
    // Sleeping lowers the active count alone. The body stays in the dynamic count until it is
    // removed from the scene.
    EXPECT_EQ(1u, stats.nbActiveDynamicBodies);
    scene->removeActor(*a);
    scene->getSimulationStatistics(stats);
    EXPECT_EQ(1u, stats.nbDynamicBodies);
    scene->release();
}

TEST_F(PhysicsKitTest, KinematicTargetForcesAndMass)
{
    PxScene* scene = MakeScene(&PxDefaultSimulationFilterShader, nullptr, PxVec3());
    PxRigidDynamic* kinematic = AddDynamic(*scene, PxVec3(), PxBoxGeometry(PxVec3(0.5f)));
    kinematic->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    kinematic->setKinematicTarget(PxTransform(PxVec3(0, 0, 1)));
    Step(*scene);
    // The target is reached in a single step, however far away it is.
    ExpectVec(PxVec3(0, 0, 1), kinematic->getGlobalPose().p, 1e-5f);
    PxTransform target;
    // The step has used up the target, so there is none to read until the next one is set.
    EXPECT_FALSE(kinematic->getKinematicTarget(target));

    // Mass 2, one step of 0.02 s: each mode's velocity from (2, 0, 0).
    struct Case
    {
        PxForceMode::Enum mode;
        // Force gives 2 * 0.02 / 2 = 0.02 and impulse 2 / 2 = 1. Velocity change ignores the mass
        // and gives 2, and acceleration gives 2 * 0.02 = 0.04.
        float velocity;
    } cases[] = {{PxForceMode::eFORCE, 0.02f},
                 {PxForceMode::eIMPULSE, 1},
                 {PxForceMode::eVELOCITY_CHANGE, 2},
                 {PxForceMode::eACCELERATION, 0.04f}};
    for (const Case& c : cases)
    {
        PxRigidDynamic* body =
            AddDynamic(*scene, PxVec3(0, 10.0f * float(c.mode) + 10, 0), PxSphereGeometry(0.5f), nullptr, 2);
        // Any damping would take a little off the speed within the step and miss the tight
        // tolerance.
        body->setLinearDamping(0);
        body->addForce(PxVec3(2, 0, 0), c.mode);
        Step(*scene);
        EXPECT_NEAR(c.velocity, body->getLinearVelocity().x, 1e-5f) << c.mode;
    }

    // Box of 1 x 1 x 1 and mass 6: inertia m (1 + 1) / 12 = 1 about each axis.
    PxRigidDynamic* box = m_Physics->createRigidDynamic(PxTransform());
    box->createShape(PxBoxGeometry(PxVec3(0.5f)), *m_Material, PxTransform(PxVec3(1, 0, 0)));
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*box, 6));
    EXPECT_FLOAT_EQ(6, box->getMass());
    // Measured about the centre of mass, which follows the shape to x = 1. About the actor's
    // origin the y and z values would be 1 + 6 * 1 * 1 = 7.
    ExpectVec(PxVec3(1, 1, 1), box->getMassSpaceInertiaTensor(), 1e-4f);
    ExpectVec(PxVec3(1, 0, 0), box->getCMassLocalPose().p, 1e-5f);
    scene->release();
    // This body was never added to the scene, so it is released on its own.
    box->release();
}

TEST_F(PhysicsKitTest, CompletionTaskRunsAfterTheStep)
{
    struct Completion : PxLightCpuTask
    {
        void run() override { ran = true; }
        const char* getName() const override { return "Completion Task"; }
        // Written on a worker thread and polled by the test thread, hence atomic.
        std::atomic<bool> ran{false};
    } completion;
    PxScene* scene = MakeScene();
    PxRigidDynamic* body = AddDynamic(*scene, PxVec3(0, 5, 0), PxSphereGeometry(0.5f));
    // Arms the task before the scene sees it. The test holds a reference of its own, so the task
    // cannot run before that is given up below, and the scene's share keeps it waiting until the
    // step is done.
    completion.setContinuation(m_Dispatcher);
    scene->simulate(0.02f, &completion);
    completion.removeReference();
    while (!completion.ran.load())
        std::this_thread::yield();
    // The completion task does not collect the results. They still have to be fetched once before
    // the new pose may be read.
    EXPECT_TRUE(scene->fetchResults(true));
    EXPECT_LT(body->getGlobalPose().p.y, 5.0f);
    EXPECT_FALSE(scene->fetchResults(true)); // nothing left to fetch
    // The task lives on this stack frame, and the flag turns true while run is still executing, so
    // the workers must be finished with it before the test returns.
    m_Dispatcher.Join();
    scene->release();
}

TEST_F(PhysicsKitTest, CompoundBodyOnOffsetStaticShapeReportsEachShapePair)
{
    RecordingEvents events;
    PxScene* scene = MakeScene(&ReportFlagsShader, &events);
    // The floor's shape sits below its actor, whose pose stays its own.
    PxRigidStatic* floor = m_Physics->createRigidStatic(PxTransform(PxVec3(0, 1, 0)));
    PxShape* floorShape =
        floor->createShape(PxBoxGeometry(PxVec3(5, 0.5f, 5)), *m_Material, PxTransform(PxVec3(0, -1.5f, 0)));
    scene->addActor(*floor);
    ExpectVec(PxVec3(0, 1, 0), floor->getGlobalPose().p, 1e-6f);

    // Two boxes side by side on one body: two shape pairs with the floor.
    PxRigidDynamic* body = m_Physics->createRigidDynamic(PxTransform(PxVec3(0, 2, 0)));
    PxShape* left = body->createShape(PxBoxGeometry(PxVec3(0.5f)), *m_Material, PxTransform(PxVec3(-1, 0, 0)));
    PxShape* right = body->createShape(PxBoxGeometry(PxVec3(0.5f)), *m_Material, PxTransform(PxVec3(1, 0, 0)));
    for (PxShape* s : {left, right})
        s->setSimulationFilterData(ReportFlags(532));
    PxRigidBodyExt::setMassAndUpdateInertia(*body, 2);
    // Sleep and wake reports are opt-in per actor. Without this flag both lists would stay empty.
    body->setActorFlag(PxActorFlag::eSEND_SLEEP_NOTIFIES, true);
    scene->addActor(*body);
    for (int i = 0; i < 300 && !body->isSleeping(); ++i)
        Step(*scene);
    EXPECT_TRUE(body->isSleeping());
    EXPECT_NEAR(0.5f, body->getGlobalPose().p.y, 0.02f);
    std::vector<PxShape*> found;
    for (const RecordedContact& c : events.contacts)
        if (c.events & PxPairFlag::eNOTIFY_TOUCH_FOUND)
        {
            // The two boxes belong to one body and must not report each other, so each found touch
            // has the floor on one side.
            EXPECT_TRUE(c.shapes[0] == floorShape || c.shapes[1] == floorShape);
            found.push_back(c.shapes[0] == floorShape ? c.shapes[1] : c.shapes[0]);
        }
    // The order in which the pairs are reported is not fixed, so both lists are sorted before they
    // are compared.
    std::sort(found.begin(), found.end());
    std::vector<PxShape*> expected{left, right};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, found);
    // Exactly one entry: the body went to sleep once, and the floor is not reported.
    EXPECT_EQ((std::vector<PxActor*>{body}), events.slept);
    body->wakeUp();
    Step(*scene);
    EXPECT_EQ((std::vector<PxActor*>{body}), events.woken);

    // A ray finds the floor's shape where it is, not at its actor.
    PxRaycastBuffer hit;
    // At x = 4 the ray passes the boxes, which end at 1.5, and still meets the floor, which ends
    // at 5. From y = 5 down to the top face at 0 it travels 5.
    ASSERT_TRUE(scene->raycast(PxVec3(4, 5, 0), PxVec3(0, -1, 0), 10, hit));
    EXPECT_EQ(floorShape, hit.block.shape);
    EXPECT_NEAR(5, hit.block.distance, 1e-3f);
    scene->release();
}

TEST_F(PhysicsKitTest, BatchedRaycastsUseThePreFilterShaderAndFillTheirResults)
{
    PxScene* scene = MakeScene(&PxDefaultSimulationFilterShader, nullptr, PxVec3());
    AddStaticBox(*scene, PxVec3(0, -0.5f, 0), PxVec3(5, 0.5f, 5));
    // The batch writes into these arrays through the addresses in the descriptor, so they have to
    // live until the batch has run. There is one result slot for each of the two queries.
    PxRaycastQueryResult results[2];
    PxRaycastHit touches[4];
    PxBatchQueryDesc desc;
    desc.queryMemory.userRaycastResultBuffer = results;
    desc.queryMemory.raycastResultBufferSize = 2;
    desc.queryMemory.userRaycastTouchBuffer = touches;
    desc.queryMemory.raycastTouchBufferSize = 4;
    // Blocks only for queries whose word 0 is set.
    desc.preFilterShader = [](PxFilterData query, PxFilterData, const void*, uint32_t, PxHitFlags&)
    { return query.word0 != 0 ? PxQueryHitType::eBLOCK : PxQueryHitType::eNONE; };
    PxBatchQuery* batch = scene->createBatchQuery(desc);
    ASSERT_NE(nullptr, batch);
    PxFilterData blocking;
    blocking.word0 = 1;
    int tag = 0;
    batch->raycast(PxVec3(0, 3, 0), PxVec3(0, -1, 0), 10, 0, PxHitFlag::eDEFAULT,
                   PxQueryFilterData(blocking, PxQueryFlag::eSTATIC), &tag);
    // The same ray without filter words, so the shader answers none and the result must show no
    // block.
    batch->raycast(PxVec3(0, 3, 0), PxVec3(0, -1, 0), 10, 0, PxHitFlag::eDEFAULT,
                   PxQueryFilterData(PxQueryFlag::eSTATIC));
    // The raycast calls above only queue their queries. The results may be read after this call,
    // in the order of queueing.
    batch->execute();
    EXPECT_EQ(PxBatchQueryStatus::eSUCCESS, results[0].queryStatus);
    ASSERT_TRUE(results[0].hasBlock);
    EXPECT_NEAR(3, results[0].block.distance, 1e-4f);
    // The pointer is handed back untouched, which lets a caller match a result with its query.
    EXPECT_EQ(&tag, results[0].userData);
    EXPECT_FALSE(results[1].hasBlock);
    batch->release();
    scene->release();
}

TEST_F(PhysicsKitTest, ShapesDetachReadBackAndSweepWithTheirBody)
{
    RecordingEvents events;
    PxScene* scene = MakeScene(&ReportFlagsShader, &events, PxVec3());
    PxRigidStatic* wall = AddStaticBox(*scene, PxVec3(10, 0, 0), PxVec3(0.5f, 5, 5));
    PxMaterial* materials[] = {m_Material, m_Physics->createMaterial(0.1f, 0.1f, 0.5f)};
    PxRigidDynamic* body = m_Physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    PxShape* capsule = body->createShape(PxCapsuleGeometry(0.5f, 1), materials, 2,
                                         PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE);
    ASSERT_NE(nullptr, capsule);
    EXPECT_EQ(2, capsule->getNbMaterials());
    EXPECT_EQ(PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE, capsule->getFlags());
    PxShape* ball = body->createShape(PxSphereGeometry(0.5f), *m_Material, PxTransform(PxVec3(0, 3, 0)));
    scene->addActor(*body);

    const PxGeometryHolder held = capsule->getGeometry();
    ASSERT_EQ(PxGeometryType::eCAPSULE, held.getType());
    EXPECT_EQ(1.0f, held.capsule().halfHeight);
    PxSphereGeometry sphere;
    // Asking for the wrong geometry type fails instead of converting, and the caller has to look
    // at the return value.
    EXPECT_FALSE(capsule->getSphereGeometry(sphere));
    capsule->setGeometry(PxSphereGeometry(1)); // a shape keeps its type
    EXPECT_EQ(PxGeometryType::eCAPSULE, capsule->getGeometryType());
    // The +X capsule reaches 1.5 from its centre along x.
    const PxBounds3 b = PxShapeExt::getWorldBounds(*capsule, *body, 1);
    ExpectVec(PxVec3(-1.5f, -0.5f, -0.5f), b.minimum, 1e-5f);

    // The capsule's tip meets the wall's face at 9.5 after 8 m.
    PxSweepHit hit;
    // Starts at a value no shape has, so the 0 expected below must have been written by the sweep.
    uint32_t index = 99;
    // Sweeps both shapes of the body and keeps the nearest hit. The capsule has 9.5 - 1.5 = 8 to
    // go and the ball 9.5 - 0.5 = 9, so the capsule wins with index 0.
    ASSERT_TRUE(PxRigidBodyExt::linearSweepSingle(*body, *scene, PxVec3(1, 0, 0), 20, PxHitFlag::eDEFAULT, hit, index,
                                                  PxQueryFilterData(PxQueryFlag::eSTATIC)));
    EXPECT_EQ(0u, index);
    EXPECT_NEAR(8, hit.distance, 1e-2f);
    EXPECT_EQ(wall, hit.actor);
    PxSweepHit touches[4];
    uint32_t indices[4];
    PxSweepHit block;
    int32_t blockIndex = 0;
    // Starts as true so that the check proves the call has cleared it. The wall blocks, so no
    // touches are returned and the buffer of four cannot overflow.
    bool overflow = true;
    EXPECT_EQ(0u, PxRigidBodyExt::linearSweepMultiple(*body, *scene, PxVec3(1, 0, 0), 20, PxHitFlag::eDEFAULT, touches,
                                                      indices, 4, block, blockIndex, overflow,
                                                      PxQueryFilterData(PxQueryFlag::eSTATIC)));
    EXPECT_EQ(0, blockIndex);
    EXPECT_FALSE(overflow);

    body->detachShape(*ball);
    EXPECT_EQ(1u, body->getNbShapes());
    // Clears earlier reports, such as any from the refused geometry change, so the count belongs
    // to the detach that follows.
    m_Errors.Take();
    wall->detachShape(*capsule); // not the wall's
    EXPECT_EQ(1u, m_Errors.Take().size());
    scene->release();
}

TEST_F(PhysicsKitTest, KinematicBodiesMeetTriggersButNotStaticSolids)
{
    s_ShaderCalls = 0;
    s_Suppress = false;
    RecordingEvents events;
    PxScene* scene = MakeScene(&CountingShader, &events);
    AddStaticBox(*scene, PxVec3(0, -0.5f, 0), PxVec3(5, 0.5f, 5));
    PxRigidStatic* zone = m_Physics->createRigidStatic(PxTransform(PxVec3(3, 0.5f, 0)));
    zone->createShape(PxBoxGeometry(PxVec3(0.5f)), *m_Material)
        ->setFlags(PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE);
    scene->addActor(*zone);
    // At 0.45 the mover's underside is at -0.05, inside the floor. The overlap is intended: a
    // kinematic body and a static solid must give no contact even then.
    PxRigidDynamic* mover = m_Physics->createRigidDynamic(PxTransform(PxVec3(0, 0.45f, 0)));
    mover->createShape(PxBoxGeometry(PxVec3(0.5f)), *m_Material)->setSimulationFilterData(ReportFlags(540));
    mover->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    scene->addActor(*mover);
    for (int i = 1; i <= 20; ++i)
    {
        // Moves 0.15 a step and ends at x = 3, the middle of the zone. Its front passes the zone's
        // edge at 2.5 in step 14, where 2.1 + 0.5 = 2.6, and it stays inside, so there is one
        // enter and no leave.
        mover->setKinematicTarget(PxTransform(PxVec3(0.15f * i, 0.45f, 0)));
        Step(*scene);
    }
    EXPECT_TRUE(events.contacts.empty());
    ASSERT_EQ(1u, events.triggers.size());
    EXPECT_EQ(uint32_t(PxPairFlag::eNOTIFY_TOUCH_FOUND), events.triggers[0].status);
    EXPECT_EQ(mover, events.triggers[0].otherActor);
    EXPECT_EQ(1, s_ShaderCalls.load()); // the trigger pair only
    scene->release();
}

// A contact carries the velocities the bodies met with, not those the
// solver left them: a ball dropped 5 units hits the ground at sqrt(2 g h)
// and is stopped in the same step; a kinematic box moving 0.1 a step meets
// a resting box at its move's 5 m/s; the ground's side is still.
TEST_F(PhysicsKitTest, ContactsCarryTheVelocitiesTheBodiesMetWith)
{
    RecordingEvents events;
    PxScene* scene = MakeScene(&ReportFlagsShader, &events);
    PxRigidStatic* ground = AddStaticBox(*scene, PxVec3(0, -0.5f, 0), PxVec3(20, 0.5f, 20));
    PxRigidDynamic* ball = AddDynamic(*scene, PxVec3(0, 5.5f, 0), PxSphereGeometry(0.5f));
    PxShape* ballShape;
    ball->getShapes(&ballShape, 1);
    ballShape->setSimulationFilterData(ReportFlags(532));
    int steps = 0;
    // The recorder is not cleared between steps, so the loop ends at the first touch. A ball that
    // never lands ends it after 100 steps.
    while (events.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND) == 0 && steps++ < 100)
        Step(*scene);
    ASSERT_EQ(1u, events.contacts.size());
    const RecordedContact& hit = events.contacts[0];
    const int side = hit.shapes[0] == ballShape ? 0 : 1;
    // The square root of 2 * 9.81 * 5 is about 9.9. The tolerance allows for a step's worth of
    // gravity, 9.81 * 0.02 = 0.196, as the impact rarely falls on a step's end.
    EXPECT_NEAR(-std::sqrt(2 * 9.81f * 5), hit.preSolverVelocity[side].y, 0.25f);
    EXPECT_EQ(0.0f, hit.preSolverVelocity[side].x);
    // The ground is static, so its velocity must be exactly zero, not just small.
    ExpectVec(PxVec3(), hit.preSolverVelocity[1 - side], 0);
    EXPECT_LT(std::fabs(ball->getLinearVelocity().y), 1.0f);

    // Its shape asks for no reports, so its own contact with the ground stays silent and does not
    // mix with the mover's.
    PxRigidDynamic* resting = AddDynamic(*scene, PxVec3(10, 0.5f, 0), PxBoxGeometry(PxVec3(0.5f)));
    PxRigidDynamic* mover = m_Physics->createRigidDynamic(PxTransform(PxVec3(8.4f, 0.5f, 0)));
    PxShape* moverShape = mover->createShape(PxBoxGeometry(PxVec3(0.5f)), *m_Material);
    moverShape->setSimulationFilterData(ReportFlags(532));
    mover->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    scene->addActor(*mover);
    // Destroys the recorded contacts, so the reference taken to the first hit must not be used
    // from here on.
    events.Clear();
    for (int i = 1; i <= 10 && events.contacts.empty(); ++i)
    {
        // The gap between the boxes is 9.5 - 8.9 = 0.6 and closes by 0.1 a step, so they meet
        // around the sixth step. A move of 0.1 in 0.02 s is the 5 m/s expected below.
        mover->setKinematicTarget(PxTransform(PxVec3(8.4f + 0.1f * i, 0.5f, 0)));
        Step(*scene);
    }
    ASSERT_EQ(1u, events.contacts.size());
    const RecordedContact& push = events.contacts[0];
    const int moverSide = push.shapes[0] == moverShape ? 0 : 1;
    ExpectVec(PxVec3(5, 0, 0), push.preSolverVelocity[moverSide], 1e-3f);
    // The push must not show yet: the resting box is reported with the speed it had before the
    // solver acted.
    EXPECT_NEAR(0.0f, push.preSolverVelocity[1 - moverSide].x, 1e-3f);
    scene->release();
    for (PxRigidActor* actor : {static_cast<PxRigidActor*>(ground), static_cast<PxRigidActor*>(ball),
                                static_cast<PxRigidActor*>(resting), static_cast<PxRigidActor*>(mover)})
        actor->release();
}

// A 3 x 3 field rising along x (rows) only, placed with its first sample at
// the actor: rays find the slope's height where the row scale puts it, a ball
// rolls down it, and the field outlives the physics object that made it.
TEST_F(PhysicsKitTest, HeightFieldRowsRunAlongXFromTheActorsCorner)
{
    PxHeightFieldSample samples[9];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            samples[row * 3 + column].height = int16_t(row * 100);
    PxHeightFieldDesc desc;
    desc.nbRows = desc.nbColumns = 3;
    desc.samples.data = samples;
    desc.samples.stride = sizeof(PxHeightFieldSample);
    desc.samples.count = 9;
    PxHeightField* field = m_Physics->createHeightField(desc);
    ASSERT_NE(nullptr, field);
    // Unscaled sample units. The factor 0.01 belongs to the geometry, not to the field.
    EXPECT_EQ(200.0f, field->getHeight(2, 0));
    // Row 3 is past the last row, 2, and gives 0 instead of reading outside the samples.
    EXPECT_EQ(0.0f, field->getHeight(3, 0));

    PxScene* scene = MakeScene();
    PxRigidStatic* ground = m_Physics->createRigidStatic(PxTransform(PxVec3(10, 1, 20)));
    // Heights 0, 1, 2 at x = 10, 14, 18 (4 units per row); z 20 to 24.
    ASSERT_NE(nullptr, ground->createShape(PxHeightFieldGeometry(field, 0, 0.01f, 4, 2), *m_Material));
    scene->addActor(*ground);
    for (const float x : {11.0f, 14.0f, 17.0f})
    {
        SCOPED_TRACE(x);
        PxRaycastBuffer hit;
        ASSERT_TRUE(scene->raycast(PxVec3(x, 10, 22), PxVec3(0, -1, 0), 20, hit));
        // Actor height 1 plus 0.25 per unit of x, as each row is 4 long and 1 high: at x = 14 the
        // surface is at 2. Swapped rows and columns would give a different slope.
        EXPECT_NEAR(1 + (x - 10) * 0.25f, hit.block.position.y, 1e-3f);
    }
    PxRaycastBuffer beside;
    // One unit before the first row. A field centred on its actor would be hit here.
    EXPECT_FALSE(scene->raycast(PxVec3(9, 10, 22), PxVec3(0, -1, 0), 20, beside));
    const PxBounds3 bounds = ground->getWorldBounds(1.0f);
    ExpectVec(PxVec3(10, 1, 20), bounds.minimum, 1e-4f);
    // Two row steps of 4, a height of 200 * 0.01 and two column steps of 2, added to the actor's
    // position.
    ExpectVec(PxVec3(18, 3, 24), bounds.maximum, 1e-4f);

    // The surface under x = 16 is at 2.5, so the ball drops a short way and then rolls towards
    // smaller x.
    PxRigidDynamic* ball = AddDynamic(*scene, PxVec3(16, 4, 22), PxSphereGeometry(0.5f));
    Step(*scene, 100);
    const PxVec3 at = ball->getGlobalPose().p;
    EXPECT_LT(at.x, 15.0f);
    // Still above the slope, so it rolled on the surface and did not sink through. The slope has
    // no part along z, hence no drift there.
    EXPECT_GT(at.y, 1.0f + (at.x - 10) * 0.25f);
    EXPECT_NEAR(22, at.z, 0.05f);

    PxRigidDynamic* body = m_Physics->createRigidDynamic(PxTransform());
    // A height field has no volume to give a moving body, so the shape is refused for a dynamic
    // actor.
    EXPECT_EQ(nullptr, body->createShape(PxHeightFieldGeometry(field, 0, 1, 1, 1), *m_Material));
    body->release();
    m_Errors.Take();
    scene->release();
    m_Physics->release();
    // The physics object is gone, so the fixture's pointer is cleared to keep it from being used
    // again.
    m_Physics = nullptr;
    // The shape's reference went with the physics object, leaving the one from creation. The
    // caller owns that and gives it up with its own release.
    EXPECT_EQ(1u, field->getReferenceCount());
    field->release();
}
