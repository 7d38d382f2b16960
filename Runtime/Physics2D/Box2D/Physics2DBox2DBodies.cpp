/*
 * Wraps Box2D body calls for the module: creation, motion, activation, forces, queries and mass.
 * Calls that Box2D forbids during a step first ask RefuseWhileLocked and give up when it answers
 * true. Destroying a body, disabling it or making it dynamic first ends the adapter's own contacts
 * on it, because Box2D doesn't know about them. Box2D's fixtures hold density 0, so mass comes
 * from the fixture records: ResetMassData sums them and hands Box2D the result. That pass must run
 * again after any change that makes Box2D recompute mass itself, such as a new body type.
 */
#include "Runtime/Physics2D/Box2D/Physics2DBox2DInternal.h"

namespace Physics2DBox2D
{
using namespace Box2DAdapter;

// ---- Bodies ----------------------------------------------------------------

b2Body* CreateBody(b2World* world, const BodyDefinition& definition)
{
    if (world == nullptr || RefuseWhileLocked(world, "Creating a 2D body"))
        return nullptr;
    b2BodyDef def;
    // The cast relies on both enums giving the same number to the same type.
    def.type = static_cast<b2BodyType>(definition.type);
    // One bad component discards the whole pose: position (5, NaN) with angle 1 becomes the origin
    // with angle 0.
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
    // Must come first: ending a touching contact reports it through EndContact, and its fixtures
    // must still exist then.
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

// The adapter's own contacts serve only pairs without a dynamic body. Once this body is dynamic
// Box2D makes those contacts itself, so keeping the old ones would report a pair twice.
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

// A non-finite pose moves the body to the origin with angle 0, whereas the velocity setters ignore
// bad input and keep the old value.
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

// Setting the current state again returns before the lock check, so it is accepted even during a
// step.
void SetBodyActive(b2Body* body, bool active)
{
    if (body->IsEnabled() == active || RefuseWhileLocked(body->GetWorld(), "Changing a 2D body's simulation"))
        return;
    if (!active)
        EndOwnContactsOfBody(body);
    body->SetEnabled(active);
}

float GetMass(b2Body* body)
{
    return body->GetMass();
}

// Moves the inertia to the centre of mass by the parallel axis theorem. With mass 1, centre (3, 0)
// and an origin inertia of 11, the answer is 11 - 1 * 9 = 2.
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

// An impulse changes velocity at once, while a force accumulates until the next step. Both wake
// the body, and both also turn it when the point is off the centre of mass.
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

// Counts Box2D fixtures, so a shape made of several fixtures counts once for each.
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

// Writes at most capacity entries and returns how many it wrote. Joints without a record or an
// owner are skipped, so the result can be lower than GetBodyJointCount.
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
    // Rounding can swallow a small centre inertia. With mass 1, centre (3, 0) and 1e-7, the sum
    // rounds to 9 and 9 - 9 is 0; one float step up leaves about 9.5e-7. Starting from FLT_MIN
    // avoids crawling through the denormals.
    while (!(inertia - shift > 0.0f))
        inertia = std::nextafter(inertia > 0.0f ? inertia : FLT_MIN, FLT_MAX);
    return inertia;
}
} // namespace

// Returns the mass summed from the fixtures before clamping or rules.mass: 0 for a body that isn't
// dynamic, 1 when no fixture adds mass. The value is returned even if the lock check keeps it from
// being applied.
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
        // Weighted by mass: 1 at x = 0 and 3 at x = 4 sum to 12, and dividing by 4 below gives a
        // centre at x = 3.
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
    // Only the automatic mass is clamped. The negated test below turns zero, negative and NaN
    // masses into 1.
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
            // The sum is about the body origin, so it is shifted to the computed centre, then
            // scaled to the mass in use. A sum of 50 with mass 4 and centre x = 3 gives 50 - 36 =
            // 14; a body mass of 8 doubles it to 28. The floor keeps rounding from making it zero
            // or negative.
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
    // Box2D expects inertia about the body origin and subtracts the centre's share itself.
    data.I = body->IsFixedRotation() ? 0.0f : OriginInertia(centreInertia, bodyMass, centre);
    if (!RefuseWhileLocked(body->GetWorld(), "Setting a 2D body's mass"))
        body->SetMassData(&data);
    return computedMass;
}
} // namespace Physics2DBox2D
