#include "Runtime/Physics2D/Box2D/Physics2DBox2DInternal.h"

namespace physics2d
{
using namespace box2d_adapter;

// ---- Joints ----------------------------------------------------------------

namespace
{
template <class Def> void FillHeader(Def& def, const JointDefinition& definition, JointRecord* record)
{
    def.bodyA = definition.bodyA;
    def.bodyB = definition.bodyB;
    def.collideConnected = definition.collideConnected;
    def.userData.pointer = reinterpret_cast<uintptr_t>(record);
}

float FiniteOr(float value, float fallback)
{
    return Finite(value) ? value : fallback;
}

// The distance joint's three forms: rigid (minimum = maximum = length), rope
// (maximum only) and spring (no limits, soft when it has a frequency; a
// spring without frequency is rigid).
void SetDistanceLimits(b2DistanceJoint* joint, JointKind2D kind, float length, float frequency)
{
    joint->SetLength(length);
    joint->SetMaxLength(b2_maxFloat);
    bool rigid = kind == kJoint2DDistance || (kind == kJoint2DSpring && !(frequency > 0.0f));
    joint->SetMinLength(rigid ? length : 0.0f);
    joint->SetMaxLength(kind == kJoint2DSpring && !rigid ? b2_maxFloat : length);
}

// Box2D 2.4 takes stiffness and damping; the module gives frequency and
// damping ratio, turned into them with the masses of the two bodies.
void ApplySpring(b2Joint* joint, JointRecord* record)
{
    float stiffness = 0.0f, damping = 0.0f;
    if (record->frequency > 0.0f)
    {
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
        distance->SetStiffness(record->kind == kJoint2DSpring ? stiffness : 0.0f);
        distance->SetDamping(record->kind == kJoint2DSpring ? damping : 0.0f);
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
    default:
        break;
    }
}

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
        def.linearOffset = Finite(d.linearOffset.x) && Finite(d.linearOffset.y) ? ToB2(d.linearOffset) : b2Vec2_zero;
        def.angularOffset = FiniteOr(d.angularOffset, 0.0f);
        def.maxForce = FiniteOr(d.maxForce, 0.0f);
        def.maxTorque = FiniteOr(d.maxTorque, 0.0f);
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
        def.lowerAngle = FiniteOr(std::min(d.lower, d.upper), 0.0f);
        def.upperAngle = FiniteOr(std::max(d.lower, d.upper), 0.0f);
        def.enableMotor = d.enableMotor;
        def.motorSpeed = FiniteOr(d.motorSpeed, 0.0f);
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

b2Joint* CreateJoint(b2World* world, const JointDefinition& definition)
{
    if (world == nullptr || definition.bodyA == nullptr || definition.bodyB == nullptr ||
        definition.bodyA == definition.bodyB || RefuseWhileLocked(world, "Creating a 2D joint"))
        return nullptr;
    JointRecord* record =
        new JointRecord{definition.userData, definition.kind, std::max(FiniteOr(definition.frequency, 0.0f), 0.0f),
                        b2Clamp(FiniteOr(definition.dampingRatio, 0.0f), 0.0f, 1.0f)};
    b2Joint* joint = CreateBox2DJoint(world, definition, record);
    if (joint == nullptr)
    {
        delete record;
        return nullptr;
    }
    ApplySpring(joint, record);
    return joint;
}

void DestroyJoint(b2World* world, b2Joint* joint)
{
    if (world == nullptr || joint == nullptr || RefuseWhileLocked(world, "Destroying a 2D joint"))
        return;
    delete RecordOf(joint);
    joint->GetUserData().pointer = 0;
    world->DestroyJoint(joint);
}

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

Vector2f GetReactionForce(b2Joint* joint, float inverseTimeStep)
{
    return FromB2(joint->GetReactionForce(inverseTimeStep));
}

float GetReactionTorque(b2Joint* joint, float inverseTimeStep)
{
    return joint->GetReactionTorque(inverseTimeStep);
}

namespace
{
// Box2D 2.4 no longer reports the limit state; it is derived as 2.3 did.
int LimitState(bool enabled, float value, float lower, float upper, float slop)
{
    if (!enabled)
        return 0;
    if (std::fabs(upper - lower) < 2.0f * slop)
        return 3;
    if (value <= lower)
        return 1;
    if (value >= upper)
        return 2;
    return 0;
}
} // namespace

float GetJointValue(b2Joint* joint, JointValue2D value)
{
    JointRecord* record = RecordOf(joint);
    switch (record->kind)
    {
    case kJoint2DDistance:
    case kJoint2DRope:
    case kJoint2DSpring:
    {
        auto* j = static_cast<b2DistanceJoint*>(joint);
        switch (value)
        {
        case kJointLength:
            return record->kind == kJoint2DRope ? j->GetMaxLength() : j->GetLength();
        case kJointMinLength:
            return j->GetMinLength();
        case kJointMaxLength:
            return j->GetMaxLength();
        case kJointFrequency:
            return record->frequency;
        case kJointDampingRatio:
            return record->dampingRatio;
        case kJointStiffness:
            return j->GetStiffness();
        case kJointDamping:
            return j->GetDamping();
        default:
            return 0.0f;
        }
    }
    case kJoint2DWeld:
    {
        auto* j = static_cast<b2WeldJoint*>(joint);
        switch (value)
        {
        case kJointFrequency:
            return record->frequency;
        case kJointDampingRatio:
            return record->dampingRatio;
        case kJointStiffness:
            return j->GetStiffness();
        case kJointDamping:
            return j->GetDamping();
        case kJointReferenceAngle:
            return j->GetReferenceAngle();
        default:
            return 0.0f;
        }
    }
    case kJoint2DFriction:
    {
        auto* j = static_cast<b2FrictionJoint*>(joint);
        return value == kJointMaxForce ? j->GetMaxForce() : value == kJointMaxTorque ? j->GetMaxTorque() : 0.0f;
    }
    case kJoint2DMotor:
    {
        auto* j = static_cast<b2MotorJoint*>(joint);
        switch (value)
        {
        case kJointMaxForce:
            return j->GetMaxForce();
        case kJointMaxTorque:
            return j->GetMaxTorque();
        case kJointCorrectionFactor:
            return j->GetCorrectionFactor();
        case kJointLinearOffsetX:
            return j->GetLinearOffset().x;
        case kJointLinearOffsetY:
            return j->GetLinearOffset().y;
        case kJointAngularOffset:
            return j->GetAngularOffset();
        default:
            return 0.0f;
        }
    }
    case kJoint2DMouse:
    {
        auto* j = static_cast<b2MouseJoint*>(joint);
        b2Vec2 anchor = j->GetBodyB()->GetLocalPoint(j->GetAnchorB());
        switch (value)
        {
        case kJointMaxForce:
            return j->GetMaxForce();
        case kJointFrequency:
            return record->frequency;
        case kJointDampingRatio:
            return record->dampingRatio;
        case kJointStiffness:
            return j->GetStiffness();
        case kJointDamping:
            return j->GetDamping();
        case kJointTargetX:
            return j->GetTarget().x;
        case kJointTargetY:
            return j->GetTarget().y;
        case kJointLocalAnchorBX:
            return anchor.x;
        case kJointLocalAnchorBY:
            return anchor.y;
        default:
            return 0.0f;
        }
    }
    case kJoint2DRevolute:
    {
        auto* j = static_cast<b2RevoluteJoint*>(joint);
        switch (value)
        {
        case kJointReferenceAngle:
            return j->GetReferenceAngle();
        case kJointAngle:
            return j->GetJointAngle();
        case kJointSpeed:
            return j->GetJointSpeed();
        case kJointMotorSpeed:
            return j->GetMotorSpeed();
        case kJointMaxMotorForce:
            return j->GetMaxMotorTorque();
        case kJointLower:
            return j->GetLowerLimit();
        case kJointUpper:
            return j->GetUpperLimit();
        default:
            return 0.0f;
        }
    }
    case kJoint2DPrismatic:
    {
        auto* j = static_cast<b2PrismaticJoint*>(joint);
        switch (value)
        {
        case kJointReferenceAngle:
            return j->GetReferenceAngle();
        case kJointTranslation:
            return j->GetJointTranslation();
        case kJointSpeed:
            return j->GetJointSpeed();
        case kJointMotorSpeed:
            return j->GetMotorSpeed();
        case kJointMaxMotorForce:
            return j->GetMaxMotorForce();
        case kJointLower:
            return j->GetLowerLimit();
        case kJointUpper:
            return j->GetUpperLimit();
        default:
            return 0.0f;
        }
    }
    case kJoint2DWheel:
    {
        auto* j = static_cast<b2WheelJoint*>(joint);
        switch (value)
        {
        case kJointFrequency:
            return record->frequency;
        case kJointDampingRatio:
            return record->dampingRatio;
        case kJointStiffness:
            return j->GetStiffness();
        case kJointDamping:
            return j->GetDamping();
        case kJointTranslation:
            return j->GetJointTranslation();
        case kJointSpeed:
            return j->GetJointAngularSpeed();
        case kJointMotorSpeed:
            return j->GetMotorSpeed();
        case kJointMaxMotorForce:
            return j->GetMaxMotorTorque();
        default:
            return 0.0f;
        }
    }
    }
    return 0.0f;
}

void SetJointValue(b2Joint* joint, JointValue2D value, float number)
{
    if (!Finite(number))
        return;
    JointRecord* record = RecordOf(joint);
    if (value == kJointFrequency || value == kJointDampingRatio)
    {
        if (value == kJointFrequency)
            record->frequency = std::max(number, 0.0f);
        else
            record->dampingRatio = b2Clamp(number, 0.0f, 1.0f);
        ApplySpring(joint, record);
        return;
    }
    switch (record->kind)
    {
    case kJoint2DDistance:
    case kJoint2DRope:
    case kJoint2DSpring:
        if (value == kJointLength)
            SetDistanceLimits(static_cast<b2DistanceJoint*>(joint), record->kind, number, record->frequency);
        break;
    case kJoint2DFriction:
        if (value == kJointMaxForce)
            static_cast<b2FrictionJoint*>(joint)->SetMaxForce(std::max(number, 0.0f));
        else if (value == kJointMaxTorque)
            static_cast<b2FrictionJoint*>(joint)->SetMaxTorque(std::max(number, 0.0f));
        break;
    case kJoint2DMotor:
    {
        auto* j = static_cast<b2MotorJoint*>(joint);
        b2Vec2 offset = j->GetLinearOffset();
        switch (value)
        {
        case kJointMaxForce:
            j->SetMaxForce(std::max(number, 0.0f));
            break;
        case kJointMaxTorque:
            j->SetMaxTorque(std::max(number, 0.0f));
            break;
        case kJointCorrectionFactor:
            j->SetCorrectionFactor(b2Clamp(number, 0.0f, 1.0f));
            break;
        case kJointLinearOffsetX:
            j->SetLinearOffset(b2Vec2(number, offset.y));
            break;
        case kJointLinearOffsetY:
            j->SetLinearOffset(b2Vec2(offset.x, number));
            break;
        case kJointAngularOffset:
            j->SetAngularOffset(number);
            break;
        default:
            break;
        }
        break;
    }
    case kJoint2DMouse:
        if (value == kJointMaxForce)
            static_cast<b2MouseJoint*>(joint)->SetMaxForce(std::max(number, 0.0f));
        break;
    case kJoint2DRevolute:
        if (value == kJointMotorSpeed)
            static_cast<b2RevoluteJoint*>(joint)->SetMotorSpeed(number);
        else if (value == kJointMaxMotorForce)
            static_cast<b2RevoluteJoint*>(joint)->SetMaxMotorTorque(std::max(number, 0.0f));
        break;
    case kJoint2DPrismatic:
        if (value == kJointMotorSpeed)
            static_cast<b2PrismaticJoint*>(joint)->SetMotorSpeed(number);
        else if (value == kJointMaxMotorForce)
            static_cast<b2PrismaticJoint*>(joint)->SetMaxMotorForce(std::max(number, 0.0f));
        break;
    case kJoint2DWheel:
        if (value == kJointMotorSpeed)
            static_cast<b2WheelJoint*>(joint)->SetMotorSpeed(number);
        else if (value == kJointMaxMotorForce)
            static_cast<b2WheelJoint*>(joint)->SetMaxMotorTorque(std::max(number, 0.0f));
        break;
    default:
        break;
    }
}

void SetJointTarget(b2Joint* joint, const Vector2f& target)
{
    if (RecordOf(joint)->kind == kJoint2DMouse && Finite(target.x) && Finite(target.y))
        static_cast<b2MouseJoint*>(joint)->SetTarget(ToB2(target));
}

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

bool IsJointMotorEnabled(b2Joint* joint)
{
    switch (RecordOf(joint)->kind)
    {
    case kJoint2DRevolute:
        return static_cast<b2RevoluteJoint*>(joint)->IsMotorEnabled();
    case kJoint2DPrismatic:
        return static_cast<b2PrismaticJoint*>(joint)->IsMotorEnabled();
    case kJoint2DWheel:
        return static_cast<b2WheelJoint*>(joint)->IsMotorEnabled();
    default:
        return false;
    }
}

bool IsJointLimitEnabled(b2Joint* joint)
{
    switch (RecordOf(joint)->kind)
    {
    case kJoint2DRevolute:
        return static_cast<b2RevoluteJoint*>(joint)->IsLimitEnabled();
    case kJoint2DPrismatic:
        return static_cast<b2PrismaticJoint*>(joint)->IsLimitEnabled();
    default:
        return false;
    }
}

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
} // namespace physics2d
