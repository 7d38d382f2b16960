#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector2.h"

// The one door to Box2D: the 2D physics module reaches the library only
// through these functions, which take the library's objects as opaque
// pointers. They add what the module relies on beyond the published library:
// the module's mass rules (fixtures carry density 0 in Box2D and their mass
// data here), static bodies that stay asleep when woken, rope limits on the
// distance joint, stiffness from frequency and damping ratio, the mouse
// joint's anchor on body B, the limit state of hinge and slider joints, the
// polygon radius and velocity threshold of new shapes, allocations under the
// label "Physics2D", and a destruction listener that tells the module which
// joints a destroyed body took with it. A call that Box2D would refuse while
// the world steps (a locked world) warns and changes nothing.

class b2World;
class b2Body;
class b2Joint;
class b2Fixture;
class b2Contact;

namespace Physics2DBox2D
{
constexpr float kDegreesToRadians = 0.01745329f;
constexpr float kRadiansToDegrees = 57.29578f;

// ---- The world -------------------------------------------------------------

// What the module answers and hears of the world's contacts. Box2D calls it
// from inside StepWorld and from fixture and body destruction. Pairs of
// fixtures on two bodies that are not dynamic never reach Box2D's own
// contacts (it drops them before any filter); the adapter keeps contacts of
// its own for those pairs, offered to ShouldCollide after each step and
// reported through the same calls (they are never solved, so they get no
// PostSolve). A capsule's three fixtures are three fixtures here: each makes
// its own contacts.
struct ContactImpulse2D
{
    int count = 0;
    float normalImpulses[2] = {0.0f, 0.0f};
    float tangentImpulses[2] = {0.0f, 0.0f};
};
class ContactCallbacks2D
{
public:
    virtual bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) = 0;
    virtual void BeginContact(b2Contact* contact) = 0;
    virtual void EndContact(b2Contact* contact) = 0;
    // Touching contacts without a sensor, before they are solved.
    virtual void PreSolve(b2Contact* contact) = 0;
    virtual void PostSolve(b2Contact* contact, const ContactImpulse2D& impulse) = 0;

protected:
    ~ContactCallbacks2D() = default;
};

// Called for every joint Box2D destroys together with a body, with the
// joint's user data (a Joint2D), so that the module can forget the pointer.
using JointGoodbyeFunction = void (*)(void* jointUserData);

// A world with the gravity, a destruction listener and a static ground body at
// the origin (asleep, no user data). Non-finite gravity is taken as (0, 0).
b2World* CreateWorld(const Vector2f& gravity, JointGoodbyeFunction jointGoodbye,
                     ContactCallbacks2D* contacts = nullptr);
// Destroys the ground body, then the world (no contact is reported). Null
// does nothing.
void DestroyWorld(b2World* world);
b2Body* GetGroundBody(b2World* world);
void StepWorld(b2World* world, float timeStep, int velocityIterations, int positionIterations);
// Sets the gravity; a non-zero gravity wakes every dynamic body whose
// gravity scale is not 0.
void SetWorldGravity(b2World* world, const Vector2f& gravity);
Vector2f GetWorldGravity(b2World* world);
int GetBodyCount(b2World* world);
int GetJointCount(b2World* world);
// The bodies of the world, in Box2D's order, for walks that may not destroy.
b2Body* GetFirstBody(b2World* world);
b2Body* GetNextBody(b2Body* body);

// The solver values settings write. Debian's Box2D compiles its solver values
// in; the polygon radius and velocity threshold are applied per new shape and
// contact, the others are kept for the module to read back.
struct SolverTuning
{
    float polygonRadius = 0.01f;
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrection = 8.0f * kDegreesToRadians;
    float maxTranslation = 100.0f;
    float maxRotation = 360.0f * kDegreesToRadians;
    float baumgarte = 0.2f;
    float timeOfImpactBaumgarte = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 2.0f * kDegreesToRadians;
};
void SetSolverTuning(const SolverTuning& tuning);
const SolverTuning& GetSolverTuning();

// ---- Bodies ----------------------------------------------------------------

enum BodyType2D
{
    kBody2DStatic = 0,
    kBody2DKinematic = 1,
    kBody2DDynamic = 2,
};

struct BodyDefinition
{
    BodyType2D type = kBody2DStatic;
    Vector2f position;
    float angle = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float gravityScale = 1.0f;
    bool allowSleep = true;
    bool awake = true;
    bool bullet = false;
    bool fixedRotation = false;
    bool active = true;
    void* userData = nullptr;
};
// Null (with a warning) while the world is locked. Non-finite poses are taken
// as (0, 0) and angle 0.
b2Body* CreateBody(b2World* world, const BodyDefinition& definition);
// Destroys the body with its fixtures and joints (the joints are announced
// through the world's goodbye function first).
void DestroyBody(b2Body* body);

void* GetBodyUserData(b2Body* body);
BodyType2D GetBodyType(b2Body* body);
// Box2D resets the mass on a type change; the module runs its mass pass after.
void SetBodyType(b2Body* body, BodyType2D type);
Vector2f GetBodyPosition(b2Body* body);
float GetBodyAngle(b2Body* body);
// Non-finite values are taken as (0, 0) and 0.
void SetBodyTransform(b2Body* body, const Vector2f& position, float angle);
Vector2f GetLinearVelocity(b2Body* body);
// Wakes the body when the velocity is not zero; non-finite values are ignored.
void SetLinearVelocity(b2Body* body, const Vector2f& velocity);
float GetAngularVelocity(b2Body* body);
void SetAngularVelocity(b2Body* body, float velocity);
void SetLinearDamping(b2Body* body, float damping);
void SetAngularDamping(b2Body* body, float damping);
float GetGravityScale(b2Body* body);
void SetGravityScale(b2Body* body, float scale);
bool IsBodyAwake(b2Body* body);
// Wakes a body that is not static; a static body is put to sleep instead
// (velocities, force and torque zeroed).
void WakeBody(b2Body* body);
void SleepBody(b2Body* body);
void SetSleepingAllowed(b2Body* body, bool allowed);
void SetBullet(b2Body* body, bool bullet);
void SetFixedRotation(b2Body* body, bool fixed);
bool IsFixedRotation(b2Body* body);
void SetBodyActive(b2Body* body, bool active);
float GetMass(b2Body* body);
float GetInertia(b2Body* body); // about the centre of mass
Vector2f GetLocalCenter(b2Body* body);
Vector2f GetWorldCenter(b2Body* body);
Vector2f GetWorldPoint(b2Body* body, const Vector2f& localPoint);
Vector2f GetLocalPoint(b2Body* body, const Vector2f& worldPoint);
Vector2f GetWorldVector(b2Body* body, const Vector2f& localVector);
Vector2f GetLocalVector(b2Body* body, const Vector2f& worldVector);
Vector2f GetLinearVelocityFromWorldPoint(b2Body* body, const Vector2f& worldPoint);
// Force mode accumulates for the next step; impulses change the velocity now.
// Both wake the body.
void ApplyForce(b2Body* body, const Vector2f& force, const Vector2f& point, bool impulse);
void ApplyForceToCenter(b2Body* body, const Vector2f& force, bool impulse);
void ApplyTorque(b2Body* body, float torque, bool impulse);
int GetFixtureCount(b2Body* body);
int GetBodyJointCount(b2Body* body);
// The user data of every joint on the body (null entries skipped), at most
// capacity of them; returns the count written.
int GetBodyJointUserData(b2Body* body, void** out, int capacity);

// What the mass pass needs of the rigidbody.
struct MassRules
{
    bool useAutoMass = false;
    float mass = 1.0f;
    bool useCustomInertia = false;
    float customInertia = 1.0f;
    bool useCustomCenterOfMass = false;
    Vector2f customCenterOfMass;
};
// The module's mass pass. Static and kinematic bodies get no mass. For a
// dynamic body the fixtures with density that are not sensors sum mass,
// centre and inertia; returns the computed mass (1 when nothing has mass),
// which auto-mass stores, and sets the body's mass data by the rules. The
// inertia handed to Box2D always leaves a positive inertia about the centre.
float ResetMassData(b2Body* body, const MassRules& rules);

// ---- Fixtures (the shapes colliders make; boxes for now) -------------------

struct FixtureDefinition
{
    float density = 1.0f;
    float friction = 0.4f;
    float bounciness = 0.0f;
    bool isSensor = false;
    void* userData = nullptr;
    // The layer bit of the owner's game object (0 without one), which the
    // scene queries filter by.
    uint32_t layerBit = 0;
};
// A box of the half extents about the local centre, with the polygon radius
// and velocity threshold of the current tuning. The fixture keeps density 0 in
// Box2D; its mass data (area included) is kept for the mass pass, which does
// not run here.
b2Fixture* CreateBoxFixture(b2Body* body, const Vector2f& halfExtents, const Vector2f& center,
                            const FixtureDefinition& definition);
void DestroyFixture(b2Fixture* fixture);
float GetFixtureArea(b2Fixture* fixture);
// The centre of the fixture's logical shape in body space (zero on the
// fixtures after the first of a shape).
Vector2f GetFixtureMassCenter(b2Fixture* fixture);
bool IsFixtureSensor(b2Fixture* fixture);

// One logical shape of a collider, in body space. A logical shape may stand
// for several Box2D fixtures: an open edge chain is one two-sided edge
// fixture per segment, a capsule is its skinned rectangle and two end
// circles (only the first fixture of a shape carries the mass of the whole
// rounded segment).
enum ShapeKind2D
{
    kShape2DCircle = 0,
    kShape2DEdge = 1,
    kShape2DPolygon = 2,
    kShape2DChain = 3,
    kShape2DCapsule = 4,
};
struct ShapeDescription2D
{
    ShapeKind2D kind = kShape2DPolygon;
    // Circle: centre and radius. Capsule: end centres p1, p2 and radius;
    // the rectangle between the end circles is points[0..3] (none for a
    // capsule that is a circle).
    Vector2f center;
    Vector2f p1, p2;
    float radius = 0.0f;
    // Polygon (convex, at most 8) or capsule rectangle.
    Vector2f points[8];
    int pointCount = 0;
    // Edge chains: open (kShape2DEdge) or closed loops (kShape2DChain).
    const Vector2f* chainPoints = nullptr;
    int chainCount = 0;
};
// Whether Box2D builds a proper convex polygon of the points: 3 to 8 of
// them, at least 3 left after welding vertices closer than the squared
// threshold, a hull of at least 3 vertices with no vanishing edge and a
// positive area.
bool ValidatePolygonPiece(const Vector2f* points, int count, float threshold);
// Creates the fixtures of one logical shape with the skin radius of the
// current tuning for polygons and edges. Returns the number created (0 when
// the world is locked or the shape is degenerate); the fixtures are appended
// to out, at most capacity of them.
int CreateShapeFixtures(b2Body* body, const ShapeDescription2D& shape, const FixtureDefinition& definition,
                        b2Fixture** out, int capacity);
// The number of fixtures the shape takes.
int FixturesOfShape(const ShapeDescription2D& shape);
// Box2D's float arithmetic (areas, inertia, tree bounds) overflows, and its
// assertions abort, for shapes much larger than this many units from the
// body's origin.
constexpr float kLargestShapeCoordinate2D = 1.0e6f;
// Whether every size and position of the shape lies within that range.
bool ShapeWithinBox2DRange(const ShapeDescription2D& shape);
// Whether the fixture is the first of its logical shape.
bool IsFirstFixtureOfShape(b2Fixture* fixture);
b2Body* GetFixtureBody(b2Fixture* fixture);
b2Fixture* GetFirstFixture(b2Body* body);
b2Fixture* GetNextFixture(b2Fixture* fixture);
// Box2D filters the fixture's contacts again.
void RefilterFixture(b2Fixture* fixture);
void* GetFixtureUserData(b2Fixture* fixture);
// What the scene queries filter every fixture they meet by, kept on the
// fixture so that a query reads neither its owner nor the owner's game
// object: the owner, its layer bit, whether the fixture is a sensor and
// whether it is its owner's only fixture. The owner keeps the layer bit and
// the sole flag current.
struct FixtureQueryFacts
{
    void* userData = nullptr;
    uint32_t layerBit = 0;
    bool isSensor = false;
    bool soleFixture = false;
};
FixtureQueryFacts GetFixtureQueryFacts(b2Fixture* fixture);
void SetFixtureLayerBit(b2Fixture* fixture, uint32_t layerBit);
void SetFixtureSole(b2Fixture* fixture, bool sole);
ShapeKind2D GetFixtureShapeKind(b2Fixture* fixture);
float GetFixtureFriction(b2Fixture* fixture);
float GetFixtureBounciness(b2Fixture* fixture);
// Existing contacts keep their mixed values.
void SetFixtureMaterial(b2Fixture* fixture, float friction, float bounciness);
float GetFixtureDensity(b2Fixture* fixture);
// The module's density of the fixture (the mass pass reads it).
void SetFixtureDensity(b2Fixture* fixture, float density);
// The circle radius, or the polygon or edge skin radius.
float GetFixtureRadius(b2Fixture* fixture);
// The fixture's points in body space, at most capacity: a polygon's
// vertices, an edge's two ends or a circle's centre; returns the count.
int GetFixtureVertices(b2Fixture* fixture, Vector2f* out, int capacity);
// Whether the world point lies in the logical shape the fixture belongs to.
bool FixtureTestPoint(b2Fixture* fixture, const Vector2f& worldPoint);
// The world box of the fixture's shape.
void GetFixtureBounds(b2Fixture* fixture, Vector2f& lower, Vector2f& upper);
// Wakes both bodies of every contact on the body (static ones stay asleep).
void WakeContactBodies(b2Body* body);
// The mixed friction and restitution of the touching contact between the
// two fixtures; false when they do not touch.
bool GetContactValues(b2Fixture* a, b2Fixture* b, float& friction, float& restitution);

// ---- Queries ---------------------------------------------------------------

// Visits every fixture whose box overlaps the world box; false stops.
using FixtureVisitor = bool (*)(void* userData, b2Fixture* fixture);
void QueryWorldBox(b2World* world, const Vector2f& lower, const Vector2f& upper, FixtureVisitor visitor,
                   void* userData);
// Box2D's ray cast from start to end: the visitor returns -1 to ignore the
// fixture, 0 to stop, a fraction to clip, 1 to continue.
using RayVisitor = float (*)(void* userData, b2Fixture* fixture, const Vector2f& point, const Vector2f& normal,
                             float fraction);
void RayCastWorld(b2World* world, const Vector2f& start, const Vector2f& end, RayVisitor visitor, void* userData);
// The same walk for the scene queries, the visitor handed each fixture's
// query facts with it.
using RayFactsVisitor = float (*)(void* userData, b2Fixture* fixture, FixtureQueryFacts facts, const Vector2f& point,
                                  const Vector2f& normal, float fraction);
void RayCastWorld(b2World* world, const Vector2f& start, const Vector2f& end, RayFactsVisitor visitor, void* userData);
// Whether a query meets the fixture itself. The end circles of a capsule do
// not: the capsule's first fixture answers for the whole rounded segment.
bool IsQueryFixture(b2Fixture* fixture);
// A query shape (circle, polygon, capsule or a two-point edge) in its own
// space; polygons get the skin radius of the current tuning.
// The fixture's logical shape in body space as such a shape; false for
// fixtures that are not query fixtures.
bool GetFixtureQueryShape(b2Fixture* fixture, ShapeDescription2D& shape);
// The world box of the shape at the pose (position, angle in radians).
void GetQueryShapeBounds(const ShapeDescription2D& shape, const Vector2f& position, float angle, Vector2f& lower,
                         Vector2f& upper);
bool QueryShapeOverlapsFixture(const ShapeDescription2D& shape, const Vector2f& position, float angle,
                               b2Fixture* fixture);
struct ShapeCastHit2D
{
    float time = 0.0f;       // 0..1 along the sweep
    bool overlapped = false; // already overlapping at the start
    Vector2f centroid;       // the shape's origin at the hit
    Vector2f point;
    Vector2f normal; // from the fixture towards the shape
};
// The time of impact of the shape swept from start to end at the fixed
// angle with the fixture at its body's pose. Overlapping at the start counts
// only when startInside is set. False when the shape misses.
bool CastQueryShape(const ShapeDescription2D& shape, const Vector2f& start, const Vector2f& end, float angle,
                    b2Fixture* fixture, bool startInside, ShapeCastHit2D& hit);

// ---- Particles -------------------------------------------------------------

// A particle's circle of the radius swept from start to end against the
// fixture's logical shape at its body's pose. True when Box2D's time of
// impact finds them touching or overlapped; then the time (0..1), and from a
// temporary contact of the circle at the impact pose with the fixture the
// normal (from the fixture towards the particle), the first contact point
// and its separation.
struct ParticleContact2D
{
    float time = 0.0f;
    Vector2f point;
    Vector2f normal;
    float separation = 0.0f;
};
bool CollideParticleWithFixture(const Vector2f& start, const Vector2f& end, float radius, b2Fixture* fixture,
                                ParticleContact2D& contact);
// Box2D's point test of the fixture's own shape at the point, then its ray
// cast over the segment from start to point (maximum fraction 1).
bool FixtureShapeTouchesSegment(b2Fixture* fixture, const Vector2f& start, const Vector2f& point);

// ---- Joints ----------------------------------------------------------------

enum JointKind2D
{
    kJoint2DDistance, // rigid distance (length)
    kJoint2DRope,     // maximum distance only
    kJoint2DSpring,   // soft distance (frequency, damping ratio)
    kJoint2DWeld,
    kJoint2DFriction,
    kJoint2DMotor,
    kJoint2DMouse,
    kJoint2DRevolute,
    kJoint2DPrismatic,
    kJoint2DWheel,
};

struct JointDefinition
{
    JointKind2D kind = kJoint2DDistance;
    b2Body* bodyA = nullptr;
    b2Body* bodyB = nullptr;
    bool collideConnected = false;
    void* userData = nullptr;
    Vector2f localAnchorA;
    Vector2f localAnchorB;
    Vector2f localAxisA{1.0f, 0.0f};
    float length = 1.0f;           // distance, rope (maximum), spring
    float frequency = 0.0f;        // spring, weld, mouse, wheel (Hz)
    float dampingRatio = 0.0f;     // spring, weld, mouse, wheel
    float referenceAngle = 0.0f;   // weld, revolute, prismatic (radians)
    float maxForce = 0.0f;         // friction, motor, mouse
    float maxTorque = 0.0f;        // friction, motor
    Vector2f linearOffset;         // motor
    float angularOffset = 0.0f;    // motor (radians)
    float correctionFactor = 0.3f; // motor
    Vector2f target;               // mouse: world target; localAnchorB is the anchor on body B
    bool enableMotor = false;
    float motorSpeed = 0.0f;    // radians or units per second
    float maxMotorForce = 0.0f; // torque for revolute and wheel
    bool enableLimit = false;
    float lower = 0.0f; // radians (revolute) or units (prismatic)
    float upper = 0.0f;
};
// Null (with a warning) while the world is locked or when both bodies are the
// same.
b2Joint* CreateJoint(b2World* world, const JointDefinition& definition);
void DestroyJoint(b2World* world, b2Joint* joint);
JointKind2D GetJointKind(b2Joint* joint);
b2Body* GetJointBodyA(b2Joint* joint);
b2Body* GetJointBodyB(b2Joint* joint);
bool GetJointCollideConnected(b2Joint* joint);
Vector2f GetReactionForce(b2Joint* joint, float inverseTimeStep);
float GetReactionTorque(b2Joint* joint, float inverseTimeStep);

// The settings of a live joint, by name. A value the joint's kind does not
// have reads 0 and is not written.
enum JointValue2D
{
    kJointLength, // distance, spring: length; rope: maximum length
    kJointMinLength,
    kJointMaxLength,
    kJointFrequency, // spring, weld, mouse, wheel: stiffness from it
    kJointDampingRatio,
    kJointStiffness, // what Box2D holds
    kJointDamping,
    kJointMaxForce,
    kJointMaxTorque,
    kJointCorrectionFactor,
    kJointLinearOffsetX,
    kJointLinearOffsetY,
    kJointAngularOffset,
    kJointTargetX,
    kJointTargetY,
    kJointLocalAnchorBX,
    kJointLocalAnchorBY,
    kJointReferenceAngle,
    kJointAngle,
    kJointSpeed,
    kJointTranslation,
    kJointMotorSpeed,
    kJointMaxMotorForce, // torque for revolute and wheel
    kJointLower,
    kJointUpper,
};
float GetJointValue(b2Joint* joint, JointValue2D value);
void SetJointValue(b2Joint* joint, JointValue2D value, float number);
// Sets the mouse joint's target (both coordinates, waking body B).
void SetJointTarget(b2Joint* joint, const Vector2f& target);
void SetJointLimits(b2Joint* joint, float lower, float upper);
void EnableJointMotor(b2Joint* joint, bool enable);
void EnableJointLimit(b2Joint* joint, bool enable);
// 0 inactive, 1 at the lower limit, 2 at the upper limit, 3 equal limits,
// derived from the joint's angle or translation and its limits.
int GetJointLimitState(b2Joint* joint);
float GetMotorForce(b2Joint* joint, float inverseTimeStep);

// ---- Contacts --------------------------------------------------------------

b2Fixture* GetContactFixtureA(b2Contact* contact);
b2Fixture* GetContactFixtureB(b2Contact* contact);
int GetContactChildIndexA(b2Contact* contact);
int GetContactChildIndexB(b2Contact* contact);
bool IsContactEnabled(b2Contact* contact);
// Box2D enables every contact again before each update; PreSolve may
// disable it for the step.
void SetContactEnabled(b2Contact* contact, bool enabled);
// The flag an effector sets to disable the contact for the rest of its life:
// kept beside Box2D's contacts, dropped when the contact ends.
bool HasContactOneWayFlag(b2Contact* contact);
void SetContactOneWayFlag(b2Contact* contact, bool set);
float GetContactFriction(b2Contact* contact);
void SetContactFriction(b2Contact* contact, float friction);
void SetContactRestitution(b2Contact* contact, float restitution);
// Back to the mixed values of the two fixtures.
void ResetContactFriction(b2Contact* contact);
void ResetContactRestitution(b2Contact* contact);
// The contact's manifold in world space, with both shapes' radii; the
// normal points from fixture A to fixture B.
struct WorldManifold2D
{
    int pointCount = 0;
    Vector2f normal;
    Vector2f points[2];
    float separations[2] = {0.0f, 0.0f};
};
void GetContactWorldManifold(b2Contact* contact, WorldManifold2D& manifold);
// Box2D's contacts of the body (not the adapter's own); false stops.
using ContactVisitor = bool (*)(void* userData, b2Contact* contact);
void ForEachBodyContact(b2Body* body, ContactVisitor visitor, void* userData);
// The number of the adapter's own contacts (pairs without a dynamic body).
int GetOwnContactCount(b2World* world);
} // namespace Physics2DBox2D
