/*
 * Builds, tunes, reads and destroys Box2D joints for the 2D physics module. CreateJoint allocates
 * a JointRecord, creates the joint of the requested kind with the record's address in its user
 * data, and then derives the spring. Calls that depend on the kind take it from that record and
 * cast to the matching Box2D class, so their joint must come from CreateJoint and not yet have
 * gone through DestroyJoint. Numbers pass through one table keyed by kind and value; limits, the
 * mouse target and the motor and limit switches have functions of their own.
 */
#include "Runtime/Physics2D/Box2D/Physics2DBox2DInternal.h"

namespace Physics2DBox2D
{
using namespace Box2DAdapter;

// ---- Joints ----------------------------------------------------------------

namespace
{
// Fills the fields that the Box2D definitions share. The record must exist before the joint does,
// because its address is stored here and later read back through RecordOf.
template <class Def> void FillHeader(Def& def, const JointDefinition& definition, JointRecord* record)
{
    def.bodyA = definition.bodyA;
    def.bodyB = definition.bodyB;
    def.collideConnected = definition.collideConnected;
    def.userData.pointer = reinterpret_cast<uintptr_t>(record);
}

// Keeps NaN and infinities out of the solver: FiniteOr(NaN, 1.0f) gives 1, while FiniteOr(2.5f,
// 1.0f) gives 2.5.
float FiniteOr(float value, float fallback)
{
    return Finite(value) ? value : fallback;
}

// The distance joint's three forms: rigid (minimum = maximum = length), rope
// (maximum only) and spring (no limits, soft when it has a frequency; a
// spring without frequency is rigid).
void SetDistanceLimits(b2DistanceJoint* joint, JointKind2D kind, float length, float frequency)
{
    // The order of the four setters matters, because Box2D holds the minimum at or below the
    // current maximum and the maximum at or above the current minimum. Going from a rigid length
    // of 1 to 3, a minimum of 3 set first would be cut back to 1, so the maximum is opened wide
    // before the minimum moves and takes its final value last.
    joint->SetLength(length);
    joint->SetMaxLength(b2_maxFloat);
    // Written as a negated comparison so that a frequency of 0 makes the spring rigid. A length of
    // 5 then gives 5 to 5 for distance and rigid springs, 0 to 5 for a rope and 0 to b2_maxFloat
    // for a soft spring; Box2D raises the 0 to its small least length.
    bool rigid = kind == kJoint2DDistance || (kind == kJoint2DSpring && !(frequency > 0.0f));
    joint->SetMinLength(rigid ? length : 0.0f);
    joint->SetMaxLength(kind == kJoint2DSpring && !rigid ? b2_maxFloat : length);
}

// Box2D 2.4 takes stiffness and damping; the module gives frequency and
// damping ratio, turned into them with the masses of the two bodies.
void ApplySpring(b2Joint* joint, JointRecord* record)
{
    // Both stay 0 without a frequency. For a weld that means a rigid angle, for a wheel no
    // suspension spring.
    float stiffness = 0.0f, damping = 0.0f;
    if (record->frequency > 0.0f)
    {
        // A weld's spring resists turning, so it is derived from the rotational inertias; the
        // other kinds use the masses. With two bodies of mass 1 the effective mass is 0.5, so 1 Hz
        // and a ratio of 0.5 give a stiffness of about 19.7 and a damping of about 3.14. The
        // masses are read now, so a later change of mass shows only once this function runs again.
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
        // Distance and rope joints share the Box2D class with the spring but must not be soft, so
        // they get 0 here even when the record holds a frequency.
        distance->SetStiffness(record->kind == kJoint2DSpring ? stiffness : 0.0f);
        distance->SetDamping(record->kind == kJoint2DSpring ? damping : 0.0f);
        // The limits depend on the frequency: a spring whose frequency drops to 0 has to become
        // rigid, and one that gains a frequency has to be freed. The length passed in is the
        // joint's own, so it is kept.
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
    // Friction, motor, revolute and prismatic joints have no spring, and their record's frequency
    // is without effect.
    default:
        break;
    }
}

// Maps the module's definition onto the Box2D definition of its kind and creates the joint. The
// bodies must be valid, which CreateJoint checks beforehand. A kind without a case yields null,
// and the caller still owns the record then.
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
        // The three lengths start out equal, which is the rigid form. ApplySpring, called right
        // after creation, spreads them for ropes and soft springs.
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
        // The offset is replaced as a pair: one coordinate that is not finite resets both to zero.
        def.linearOffset = Finite(d.linearOffset.x) && Finite(d.linearOffset.y) ? ToB2(d.linearOffset) : b2Vec2_zero;
        def.angularOffset = FiniteOr(d.angularOffset, 0.0f);
        def.maxForce = FiniteOr(d.maxForce, 0.0f);
        def.maxTorque = FiniteOr(d.maxTorque, 0.0f);
        // FiniteOr has to come before the clamp, since b2Clamp compares its way past NaN and would
        // return the upper bound of 1 instead of 0.3.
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
        // Without a finite target the joint keeps the anchor's own world point as its target, so
        // it starts with nothing to pull towards.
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
        // Limits given the wrong way round are swapped, so 2 and -1 become a range from -1 to 2.
        // Box2D expects the lower limit not to exceed the upper one.
        def.lowerAngle = FiniteOr(std::min(d.lower, d.upper), 0.0f);
        def.upperAngle = FiniteOr(std::max(d.lower, d.upper), 0.0f);
        def.enableMotor = d.enableMotor;
        def.motorSpeed = FiniteOr(d.motorSpeed, 0.0f);
        // The definition has one field for the motor's strength; for a turning joint it is taken
        // as a torque.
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
        // Normalize changes the axis in place and returns its former length, and it runs before
        // the axis is read on the right. So (3, 4) has length 5 and becomes (0.6, 0.8), while a
        // zero vector returns 0 and falls back to the X axis. An infinite coordinate turns into
        // NaN during the division and is caught by the two Finite tests.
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
        // Same rule as for the prismatic axis: unit length, or the X axis when the given one is
        // zero or not finite.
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

// Returns null, with nothing allocated, when the world or a body is missing, when both bodies are
// the same, or when the world is locked. Box2D does not allow joints to be created during a step.
// On success the joint carries the record, and DestroyJoint is what frees it.
b2Joint* CreateJoint(b2World* world, const JointDefinition& definition)
{
    if (world == nullptr || definition.bodyA == nullptr || definition.bodyB == nullptr ||
        definition.bodyA == definition.bodyB || RefuseWhileLocked(world, "Creating a 2D joint"))
        return nullptr;
    // The record holds cleaned values, and ApplySpring relies on that: a frequency of -2 becomes 0
    // and a damping ratio of 1.5 becomes 1.
    JointRecord* record =
        new JointRecord{definition.userData, definition.kind, std::max(FiniteOr(definition.frequency, 0.0f), 0.0f),
                        b2Clamp(FiniteOr(definition.dampingRatio, 0.0f), 0.0f, 1.0f)};
    b2Joint* joint = CreateBox2DJoint(world, definition, record);
    if (joint == nullptr)
    {
        // No joint took the record over, so it is freed here.
        delete record;
        return nullptr;
    }
    // Runs after creation because it works on the finished joint and its bodies. CreateBox2DJoint
    // sets no stiffness or damping in the definitions.
    ApplySpring(joint, record);
    return joint;
}

// Frees the record and then the joint; a null world or joint is ignored. The lock test must come
// before the delete, because a locked Box2D world refuses to destroy a joint, which would then
// live on without its record.
void DestroyJoint(b2World* world, b2Joint* joint)
{
    if (world == nullptr || joint == nullptr || RefuseWhileLocked(world, "Destroying a 2D joint"))
        return;
    delete RecordOf(joint);
    // Cleared so that the joint does not carry the address of the freed record while Box2D takes
    // it apart.
    joint->GetUserData().pointer = 0;
    world->DestroyJoint(joint);
}

// The kind comes from the record because Box2D's own type cannot tell distance, rope and spring
// apart: all three are b2DistanceJoint.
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

// Box2D keeps the impulse of the last step and multiplies it by the inverse time step to get a
// force. An impulse of 0.2 at 50 steps a second reads as 10.
Vector2f GetReactionForce(b2Joint* joint, float inverseTimeStep)
{
    return FromB2(joint->GetReactionForce(inverseTimeStep));
}

// Uses the inverse time step in the same way. The distance forms read 0, because their force runs
// along the line between the anchors.
float GetReactionTorque(b2Joint* joint, float inverseTimeStep)
{
    return joint->GetReactionTorque(inverseTimeStep);
}

namespace
{
// Box2D 2.4 no longer reports the limit state; it is derived as 2.3 did.
int LimitState(bool enabled, float value, float lower, float upper, float slop)
{
    // The results are 0 for no limit reached, 1 for the lower, 2 for the upper and 3 for limits so
    // close that they lock the joint.
    if (!enabled)
        return 0;
    // Tested before the two ends, since in such a narrow range the value would flicker between
    // them. With a slop of 0.005, limits of 0 and 0.008 differ by less than 0.01 and give 3.
    if (std::fabs(upper - lower) < 2.0f * slop)
        return 3;
    if (value <= lower)
        return 1;
    if (value >= upper)
        return 2;
    return 0;
}
} // namespace

namespace
{
// One bit per kind, so that a table row can name several kinds in one number: a kind with the
// value 3 gives 8. The kinds' values must stay below the number of bits in an unsigned.
constexpr unsigned Kinds(JointKind2D kind)
{
    return 1u << kind;
}
// Peels off one kind at a time and combines the bits; the recursion ends in the overload that
// takes a single kind.
template <class... More> constexpr unsigned Kinds(JointKind2D kind, More... more)
{
    return Kinds(kind) | Kinds(more...);
}
constexpr unsigned kDistanceForms = Kinds(kJoint2DDistance, kJoint2DRope, kJoint2DSpring);
// The kinds whose frequency and damping ratio the record keeps (stiffness
// and damping derived from them).
constexpr unsigned kSprings = kDistanceForms | Kinds(kJoint2DWeld, kJoint2DMouse, kJoint2DWheel);

// The cast is unchecked. It holds because a row is used only for the kinds in its mask, so the
// class named in a row must fit all of them.
template <class Joint> Joint* As(b2Joint* joint)
{
    return static_cast<Joint*>(joint);
}

// The field must belong to the same record: it is written first, and ApplySpring then derives
// stiffness and damping from the record as a whole. In the other order the joint would be tuned
// from the old number.
void SetSpring(b2Joint* joint, JointRecord& record, float& field, float number)
{
    field = number;
    ApplySpring(joint, &record);
}

// Box2D takes the offset as a whole, so the row that writes one coordinate passes the current
// value of the other.
void SetMotorOffset(b2Joint* joint, float x, float y)
{
    As<b2MotorJoint>(joint)->SetLinearOffset(b2Vec2(x, y));
}

// One joint value of the kinds: how it is read and, where it can be set, how
// it is written (the number is finite).
struct JointValueRow
{
    // Bits made by Kinds. A row applies when the bit of the joint's kind is set.
    unsigned kinds;
    JointValue2D value;
    // Must not be null, since GetJointValue calls it without a test.
    float (*get)(b2Joint* joint, const JointRecord& record);
    // Null marks a value that can be read but not written, such as a stiffness, which follows from
    // the frequency. A setter brings its number into range itself, for example by raising a
    // negative force to 0.
    void (*set)(b2Joint* joint, JointRecord& record, float number);
};

using R = const JointRecord&;
using W = JointRecord&;

// A value that no row of the joint's kind names reads 0 and ignores writes.
const JointValueRow kJointValues[] = {
    // Distance, rope and spring.
    {kDistanceForms, kJointLength,
     [](b2Joint* j, R r)
     { return r.kind == kJoint2DRope ? As<b2DistanceJoint>(j)->GetMaxLength() : As<b2DistanceJoint>(j)->GetLength(); },
     [](b2Joint* j, W r, float n) { SetDistanceLimits(As<b2DistanceJoint>(j), r.kind, n, r.frequency); }},
    {kDistanceForms, kJointMinLength, [](b2Joint* j, R) { return As<b2DistanceJoint>(j)->GetMinLength(); }, nullptr},
    {kDistanceForms, kJointMaxLength, [](b2Joint* j, R) { return As<b2DistanceJoint>(j)->GetMaxLength(); }, nullptr},
    {kDistanceForms, kJointStiffness, [](b2Joint* j, R) { return As<b2DistanceJoint>(j)->GetStiffness(); }, nullptr},
    {kDistanceForms, kJointDamping, [](b2Joint* j, R) { return As<b2DistanceJoint>(j)->GetDamping(); }, nullptr},
    // Every spring: frequency and damping ratio.
    {kSprings, kJointFrequency, [](b2Joint*, R r) { return r.frequency; },
     [](b2Joint* j, W r, float n) { SetSpring(j, r, r.frequency, std::max(n, 0.0f)); }},
    {kSprings, kJointDampingRatio, [](b2Joint*, R r) { return r.dampingRatio; },
     [](b2Joint* j, W r, float n) { SetSpring(j, r, r.dampingRatio, b2Clamp(n, 0.0f, 1.0f)); }},
    // Weld.
    {Kinds(kJoint2DWeld), kJointStiffness, [](b2Joint* j, R) { return As<b2WeldJoint>(j)->GetStiffness(); }, nullptr},
    {Kinds(kJoint2DWeld), kJointDamping, [](b2Joint* j, R) { return As<b2WeldJoint>(j)->GetDamping(); }, nullptr},
    {Kinds(kJoint2DWeld), kJointReferenceAngle, [](b2Joint* j, R) { return As<b2WeldJoint>(j)->GetReferenceAngle(); },
     nullptr},
    // Friction.
    {Kinds(kJoint2DFriction), kJointMaxForce, [](b2Joint* j, R) { return As<b2FrictionJoint>(j)->GetMaxForce(); },
     [](b2Joint* j, W, float n) { As<b2FrictionJoint>(j)->SetMaxForce(std::max(n, 0.0f)); }},
    {Kinds(kJoint2DFriction), kJointMaxTorque, [](b2Joint* j, R) { return As<b2FrictionJoint>(j)->GetMaxTorque(); },
     [](b2Joint* j, W, float n) { As<b2FrictionJoint>(j)->SetMaxTorque(std::max(n, 0.0f)); }},
    // Motor.
    {Kinds(kJoint2DMotor), kJointMaxForce, [](b2Joint* j, R) { return As<b2MotorJoint>(j)->GetMaxForce(); },
     [](b2Joint* j, W, float n) { As<b2MotorJoint>(j)->SetMaxForce(std::max(n, 0.0f)); }},
    {Kinds(kJoint2DMotor), kJointMaxTorque, [](b2Joint* j, R) { return As<b2MotorJoint>(j)->GetMaxTorque(); },
     [](b2Joint* j, W, float n) { As<b2MotorJoint>(j)->SetMaxTorque(std::max(n, 0.0f)); }},
    {Kinds(kJoint2DMotor), kJointCorrectionFactor,
     [](b2Joint* j, R) { return As<b2MotorJoint>(j)->GetCorrectionFactor(); },
     [](b2Joint* j, W, float n) { As<b2MotorJoint>(j)->SetCorrectionFactor(b2Clamp(n, 0.0f, 1.0f)); }},
    {Kinds(kJoint2DMotor), kJointLinearOffsetX, [](b2Joint* j, R) { return As<b2MotorJoint>(j)->GetLinearOffset().x; },
     [](b2Joint* j, W, float n) { SetMotorOffset(j, n, As<b2MotorJoint>(j)->GetLinearOffset().y); }},
    {Kinds(kJoint2DMotor), kJointLinearOffsetY, [](b2Joint* j, R) { return As<b2MotorJoint>(j)->GetLinearOffset().y; },
     [](b2Joint* j, W, float n) { SetMotorOffset(j, As<b2MotorJoint>(j)->GetLinearOffset().x, n); }},
    {Kinds(kJoint2DMotor), kJointAngularOffset, [](b2Joint* j, R) { return As<b2MotorJoint>(j)->GetAngularOffset(); },
     [](b2Joint* j, W, float n) { As<b2MotorJoint>(j)->SetAngularOffset(n); }},
    // Mouse: the anchor on body B in its local space.
    {Kinds(kJoint2DMouse), kJointMaxForce, [](b2Joint* j, R) { return As<b2MouseJoint>(j)->GetMaxForce(); },
     [](b2Joint* j, W, float n) { As<b2MouseJoint>(j)->SetMaxForce(std::max(n, 0.0f)); }},
    {Kinds(kJoint2DMouse), kJointStiffness, [](b2Joint* j, R) { return As<b2MouseJoint>(j)->GetStiffness(); }, nullptr},
    {Kinds(kJoint2DMouse), kJointDamping, [](b2Joint* j, R) { return As<b2MouseJoint>(j)->GetDamping(); }, nullptr},
    {Kinds(kJoint2DMouse), kJointTargetX, [](b2Joint* j, R) { return As<b2MouseJoint>(j)->GetTarget().x; }, nullptr},
    {Kinds(kJoint2DMouse), kJointTargetY, [](b2Joint* j, R) { return As<b2MouseJoint>(j)->GetTarget().y; }, nullptr},
    {Kinds(kJoint2DMouse), kJointLocalAnchorBX,
     [](b2Joint* j, R) { return j->GetBodyB()->GetLocalPoint(j->GetAnchorB()).x; }, nullptr},
    {Kinds(kJoint2DMouse), kJointLocalAnchorBY,
     [](b2Joint* j, R) { return j->GetBodyB()->GetLocalPoint(j->GetAnchorB()).y; }, nullptr},
    // Revolute (the motor's force is its torque).
    {Kinds(kJoint2DRevolute), kJointReferenceAngle,
     [](b2Joint* j, R) { return As<b2RevoluteJoint>(j)->GetReferenceAngle(); }, nullptr},
    {Kinds(kJoint2DRevolute), kJointAngle, [](b2Joint* j, R) { return As<b2RevoluteJoint>(j)->GetJointAngle(); },
     nullptr},
    {Kinds(kJoint2DRevolute), kJointSpeed, [](b2Joint* j, R) { return As<b2RevoluteJoint>(j)->GetJointSpeed(); },
     nullptr},
    {Kinds(kJoint2DRevolute), kJointMotorSpeed, [](b2Joint* j, R) { return As<b2RevoluteJoint>(j)->GetMotorSpeed(); },
     [](b2Joint* j, W, float n) { As<b2RevoluteJoint>(j)->SetMotorSpeed(n); }},
    {Kinds(kJoint2DRevolute), kJointMaxMotorForce,
     [](b2Joint* j, R) { return As<b2RevoluteJoint>(j)->GetMaxMotorTorque(); },
     [](b2Joint* j, W, float n) { As<b2RevoluteJoint>(j)->SetMaxMotorTorque(std::max(n, 0.0f)); }},
    {Kinds(kJoint2DRevolute), kJointLower, [](b2Joint* j, R) { return As<b2RevoluteJoint>(j)->GetLowerLimit(); },
     nullptr},
    {Kinds(kJoint2DRevolute), kJointUpper, [](b2Joint* j, R) { return As<b2RevoluteJoint>(j)->GetUpperLimit(); },
     nullptr},
    // Prismatic.
    {Kinds(kJoint2DPrismatic), kJointReferenceAngle,
     [](b2Joint* j, R) { return As<b2PrismaticJoint>(j)->GetReferenceAngle(); }, nullptr},
    {Kinds(kJoint2DPrismatic), kJointTranslation,
     [](b2Joint* j, R) { return As<b2PrismaticJoint>(j)->GetJointTranslation(); }, nullptr},
    {Kinds(kJoint2DPrismatic), kJointSpeed, [](b2Joint* j, R) { return As<b2PrismaticJoint>(j)->GetJointSpeed(); },
     nullptr},
    {Kinds(kJoint2DPrismatic), kJointMotorSpeed, [](b2Joint* j, R) { return As<b2PrismaticJoint>(j)->GetMotorSpeed(); },
     [](b2Joint* j, W, float n) { As<b2PrismaticJoint>(j)->SetMotorSpeed(n); }},
    {Kinds(kJoint2DPrismatic), kJointMaxMotorForce,
     [](b2Joint* j, R) { return As<b2PrismaticJoint>(j)->GetMaxMotorForce(); },
     [](b2Joint* j, W, float n) { As<b2PrismaticJoint>(j)->SetMaxMotorForce(std::max(n, 0.0f)); }},
    {Kinds(kJoint2DPrismatic), kJointLower, [](b2Joint* j, R) { return As<b2PrismaticJoint>(j)->GetLowerLimit(); },
     nullptr},
    {Kinds(kJoint2DPrismatic), kJointUpper, [](b2Joint* j, R) { return As<b2PrismaticJoint>(j)->GetUpperLimit(); },
     nullptr},
    // Wheel (its speed is the wheel's turning speed, the motor's force its torque).
    {Kinds(kJoint2DWheel), kJointStiffness, [](b2Joint* j, R) { return As<b2WheelJoint>(j)->GetStiffness(); }, nullptr},
    {Kinds(kJoint2DWheel), kJointDamping, [](b2Joint* j, R) { return As<b2WheelJoint>(j)->GetDamping(); }, nullptr},
    {Kinds(kJoint2DWheel), kJointTranslation, [](b2Joint* j, R) { return As<b2WheelJoint>(j)->GetJointTranslation(); },
     nullptr},
    {Kinds(kJoint2DWheel), kJointSpeed, [](b2Joint* j, R) { return As<b2WheelJoint>(j)->GetJointAngularSpeed(); },
     nullptr},
    {Kinds(kJoint2DWheel), kJointMotorSpeed, [](b2Joint* j, R) { return As<b2WheelJoint>(j)->GetMotorSpeed(); },
     [](b2Joint* j, W, float n) { As<b2WheelJoint>(j)->SetMotorSpeed(n); }},
    {Kinds(kJoint2DWheel), kJointMaxMotorForce, [](b2Joint* j, R) { return As<b2WheelJoint>(j)->GetMaxMotorTorque(); },
     [](b2Joint* j, W, float n) { As<b2WheelJoint>(j)->SetMaxMotorTorque(std::max(n, 0.0f)); }},
};

// Both parts of the key are needed, because a value such as kJointStiffness has separate rows for
// the distance forms, the weld, the mouse and the wheel joint. The first match wins, so a pair of
// kind and value should stand in one row. Returns null if there is none.
const JointValueRow* FindJointValue(JointKind2D kind, JointValue2D value)
{
    for (const JointValueRow& row : kJointValues)
        if (row.value == value && (row.kinds & Kinds(kind)) != 0)
            return &row;
    return nullptr;
}
} // namespace

// A value the kind does not have reads 0, for example kJointLower on a wheel joint, so a caller
// cannot tell it from a real 0.
float GetJointValue(b2Joint* joint, JointValue2D value)
{
    const JointRecord* record = RecordOf(joint);
    const JointValueRow* row = FindJointValue(record->kind, value);
    return row != nullptr ? row->get(joint, *record) : 0.0f;
}

// Numbers that are not finite are dropped before the lookup, so the setters in the table need no
// such test. Values without a setter are left alone; limits, for instance, go through
// SetJointLimits.
void SetJointValue(b2Joint* joint, JointValue2D value, float number)
{
    if (!Finite(number))
        return;
    JointRecord* record = RecordOf(joint);
    const JointValueRow* row = FindJointValue(record->kind, value);
    if (row != nullptr && row->set != nullptr)
        row->set(joint, *record, number);
}

// Sets both coordinates at once, whereas the table offers them for reading only. Other kinds and
// targets that are not finite are ignored.
void SetJointTarget(b2Joint* joint, const Vector2f& target)
{
    if (RecordOf(joint)->kind == kJoint2DMouse && Finite(target.x) && Finite(target.y))
        static_cast<b2MouseJoint*>(joint)->SetTarget(ToB2(target));
}

// Takes the limits as a pair, so that they can be put in order before Box2D sees them: 2 and -1
// are stored as -1 and 2. If either is not finite, both old limits stay. This does not switch the
// limit on.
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

// Switches the motor and leaves its speed and strength as they are. A kJoint2DMotor joint has no
// such switch and falls to the default with the remaining kinds.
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

// The limits themselves are kept while switched off, so they can be set before or after this call.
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

// The slop has to match the unit of the value: an angle in radians for the revolute joint, a
// length for the prismatic one. Other kinds report 0, the same as a limit that is not reached.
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

// The unit depends on the kind: a torque for revolute and wheel joints, a force for prismatic
// ones. It is what the motor applied in the last step, not its maximum.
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
} // namespace Physics2DBox2D
