// The kit's joints over Bullet's six-degree-of-freedom spring constraint:
// every joint kind is that constraint with its axes locked, limited, free,
// driven or sprung. The constraint is made when the joint first enters a
// world and follows the actors' mass frames before each step.

#include <algorithm>

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "Runtime/Physics3D/Kit/KitInternal.h"
#include "Runtime/Physics3D/PhysicsKitJoints.h"

namespace
{
// Rescales the rotation to unit length and keeps the position: (0, 0, 0, 2) has a length of 2 and
// becomes (0, 0, 0, 1). A zero quaternion would divide by zero, so the callers test isValid()
// before they come here.
PxTransform Normalized(const PxTransform& t)
{
    const float n = std::sqrt(t.q.magnitudeSquared());
    return PxTransform(t.p, PxQuat(t.q.x / n, t.q.y / n, t.q.z / n, t.q.w / n));
}
} // namespace

// The part common to all joint kinds: the public joint classes write their settings here, and the
// step reads them. Prepare() puts the joint into a scene's world and applies the settings, Bullet
// solves, and AfterStep() reads the load and may break the joint. Settings changed between steps
// therefore take effect at the next Prepare(). A distance joint has no Bullet constraint;
// Prepare() applies its forces directly.
struct KitJointCore : PxConstraint
{
    explicit KitJointCore(PxJoint& self, PxJointType::Enum type) : m_Self(self), m_Type(type) {}
    ~KitJointCore() override
    {
        // The constraint may refer to the ground body, so it has to be gone before that body is
        // deleted.
        DropConstraint();
        delete m_Ground;
    }

    // Any value is taken: a negative one breaks the joint at its first solved step.
    void setBreakForce(float linear, float angular) override { m_BreakForce = linear, m_BreakTorque = angular; }
    void getBreakForce(float& linear, float& angular) const override { linear = m_BreakForce, angular = m_BreakTorque; }
    void setFlag(PxConstraintFlag::Enum flag, bool value) override
    {
        // BreakIfOverLimits() sets this flag, and nothing clears it again, so a broken joint stays
        // out of the world for the rest of its life.
        if (flag == PxConstraintFlag::eBROKEN)
            return KIT_INVALID("PxConstraint::setFlag: the broken flag is the kit's");
        m_Flags = value ? uint16_t(m_Flags | flag) : uint16_t(m_Flags & ~flag);
    }
    uint16_t getFlags() const override { return m_Flags; }
    void getForce(PxVec3& linear, PxVec3& angular) const override { linear = m_Force, angular = m_Torque; }
    void setMinResponseThreshold(float threshold) override
    {
        // The negated comparison also turns away NaN, for which every comparison is false;
        // IsFinite() then turns away infinity.
        if (!(threshold >= 0) || !IsFinite(threshold))
            return KIT_INVALID("PxConstraint::setMinResponseThreshold: the threshold is not valid");
        m_MinResponse = threshold;
    }
    float getMinResponseThreshold() const override { return m_MinResponse; }

    bool Broken() const { return (m_Flags & PxConstraintFlag::eBROKEN) != 0; }
    // The Bullet body of an actor side (a fixed body of the joint's own for the
    // world, so that no body outlives the kit's allocator).
    btRigidBody& BodyOf(int index)
    {
        if (m_Actors[index] != nullptr)
            return *CoreOf(*m_Actors[index]).m_Body;
        // Made on first need and kept until the joint is destroyed, even when the constraint is
        // dropped and made anew. It is never added to a world and stays at the identity transform
        // with a mass of 0.
        if (m_Ground == nullptr)
        {
            m_Ground = new btRigidBody(0, nullptr, nullptr);
            m_Ground->setMassProps(0, btVector3(0, 0, 0));
        }
        return *m_Ground;
    }
    // The joint frame relative to the Bullet body (which sits at the mass frame).
    btTransform BulletFrame(int index) const
    {
        // The ground body sits at the world origin, so the pose of a side without an actor is
        // already a frame in world space.
        if (m_Actors[index] == nullptr)
            return ToBt(m_Poses[index]);
        // The pose is given relative to the actor, while Bullet wants it relative to the body at
        // the mass frame. Without rotations, a mass frame at (0, 1, 0) and a joint pose at (0, 3,
        // 0) give (0, 2, 0).
        return ToBt(CoreOf(*m_Actors[index]).m_MassFrame.getInverse() * m_Poses[index]);
    }
    // The scene both sides are in (a null side is in every scene); null when none.
    KitScene* Scene() const
    {
        KitScene* scene = nullptr;
        for (PxRigidActor* actor : m_Actors)
        {
            if (actor == nullptr)
                continue;
            KitScene* own = CoreOf(*actor).m_Scene;
            // One actor outside any scene, or two actors in different scenes, is enough to leave
            // the joint without a scene.
            if (own == nullptr || (scene != nullptr && scene != own))
                return nullptr;
            scene = own;
        }
        return scene;
    }
    // Being in a scene is not enough: an actor that is marked as overflowed, or whose body has no
    // broadphase proxy, is not in the Bullet world, and a constraint must not tie to it.
    bool BodiesSimulated() const
    {
        for (PxRigidActor* actor : m_Actors)
            if (actor != nullptr)
            {
                const KitActorCore& core = CoreOf(*actor);
                if (core.m_Overflowed || core.m_Body->getBroadphaseHandle() == nullptr)
                    return false;
            }
        return true;
    }
    void LeaveWorld()
    {
        // Distance joints set m_World without having a constraint, so both are tested before
        // anything is removed from Bullet.
        if (m_World != nullptr && m_Constraint != nullptr)
            m_World->World().removeConstraint(m_Constraint);
        m_World = nullptr;
    }
    // Takes the constraint out of its world before deleting it, since the world keeps a plain
    // pointer to it. Calling this without a constraint does no harm; the next Prepare() builds a
    // new one if the joint is still wanted.
    void DropConstraint()
    {
        LeaveWorld();
        delete m_Constraint;
        m_Constraint = nullptr;
    }
    // Limits, springs and motors as the joint kind asks.
    void ApplySettings(btGeneric6DofSpring2Constraint& c) const
    {
        // Bullet reads equal limits as a locked axis and a lower limit above the upper one as a
        // free axis, hence 0, 0 and 1, -1. A limited linear axis gets a range around zero: a value
        // of 0.5 gives -0.5 to 0.5. Limited angular axes match none of the branches here and get
        // their own ranges below.
        for (int axis = 0; axis < 6; ++axis)
        {
            const int motion = m_Motion[axis];
            if (motion == PxD6Motion::eLOCKED)
                c.setLimit(axis, 0, 0);
            else if (motion == PxD6Motion::eFREE)
                c.setLimit(axis, 1, -1);
            else if (axis < 3)
            {
                c.setLimit(axis, -m_Linear.value, m_Linear.value);
                c.setBounce(axis, m_Linear.restitution);
            }
        }
        // Constraint axis 3 is the rotation about the joint's x axis, the twist. Unlike the
        // swings, its range need not be symmetric.
        if (m_Motion[PxD6Axis::eTWIST] == PxD6Motion::eLIMITED)
        {
            c.setLimit(3, m_Twist.lower, m_Twist.upper);
            c.setBounce(3, m_Twist.restitution);
        }
        // The cone as two separate swing ranges (Bullet's y range stops short of a quarter turn).
        if (m_Motion[PxD6Axis::eSWING1] == PxD6Motion::eLIMITED)
        {
            // The default angle of 1.5707964 is cut to 1.5607964 here, while 1.2 passes unchanged.
            const float y = std::min(m_Swing.yAngle, 1.5607964f);
            c.setLimit(4, -y, y);
            c.setBounce(4, m_Swing.restitution);
        }
        if (m_Motion[PxD6Axis::eSWING2] == PxD6Motion::eLIMITED)
        {
            c.setLimit(5, -m_Swing.zAngle, m_Swing.zAngle);
            c.setBounce(5, m_Swing.restitution);
        }
        // The same constraint is set up again before each step, so the springs and motors of the
        // previous step are switched off first. Without this, a drive that has since been set to
        // zero would keep working.
        for (int axis = 0; axis < 6; ++axis)
        {
            c.enableSpring(axis, false);
            c.enableMotor(axis, false);
        }
        // The drive velocity and force limit of a revolute joint are kept even while its drive
        // flag is off; they reach Bullet only with the flag set.
        const bool motor =
            m_Type == PxJointType::eREVOLUTE && (m_RevoluteFlags & PxRevoluteJointFlag::eDRIVE_ENABLED) != 0;
        if (motor)
        {
            c.enableMotor(3, true);
            c.setTargetVelocity(3, m_DriveVelocity);
            c.setMaxMotorForce(3, m_DriveForceLimit);
        }
        if (m_Type == PxJointType::eD6)
            ApplyDrives(c);
    }
    // The D6 drives: springs towards the drive pose on their constraint axes
    // (the slerp drive on all three angular ones) and, where a drive damps
    // towards a velocity, a motor with the force that damping gives at rest.
    void ApplyDrives(btGeneric6DofSpring2Constraint& c) const
    {
        // Indexed by drive slot, giving the constraint axis. Slot 3 (swing) maps to axis 4 and the
        // loop below adds axis 5 for it; slot 4 (twist) maps to axis 3.
        const int driveAxes[5] = {0, 1, 2, 4, 3}; // x, y, z, swing (and swing 2), twist
        // Indexed by constraint axis, not by drive slot: the x component of the angular velocity
        // belongs to axis 3, the twist.
        const float velocities[6] = {m_DriveLinearVelocity.x,  m_DriveLinearVelocity.y,  m_DriveLinearVelocity.z,
                                     m_DriveAngularVelocity.x, m_DriveAngularVelocity.y, m_DriveAngularVelocity.z};
        auto drive = [&](int axis, const PxD6JointDrive& d)
        {
            // A drive with neither stiffness nor damping leaves the axis as ApplySettings() reset
            // it, without spring or motor.
            if (d.stiffness <= 0 && d.damping <= 0)
                return;
            const bool limited = d.forceLimit < PX_MAX_F32;
            c.enableSpring(axis, true);
            c.setStiffness(axis, d.stiffness, limited);
            c.setDamping(axis, d.damping, limited);
            // With a target velocity of 0 the spring's damping already pulls towards rest, so no
            // motor is needed.
            if (d.damping > 0 && velocities[axis] != 0)
            {
                c.enableMotor(axis, true);
                c.setTargetVelocity(axis, velocities[axis]);
                // With a damping of 10 and a target velocity of -2 the motor may use a force of
                // 20; a force limit of 15 lowers that to 15.
                c.setMaxMotorForce(axis, std::min(d.forceLimit, d.damping * std::fabs(velocities[axis])));
            }
        };
        for (int d = 0; d <= PxD6Drive::eTWIST; ++d)
        {
            drive(driveAxes[d], m_Drives[d]);
            if (d == PxD6Drive::eSWING)
                drive(5, m_Drives[d]);
        }
        // Runs after the separate drives, so a slerp drive that is set overwrites the stiffness
        // and damping that the swing and twist drives left on axes 3 to 5.
        const PxD6JointDrive& slerp = m_Drives[PxD6Drive::eSLERP];
        if (slerp.stiffness > 0 || slerp.damping > 0)
            for (int axis = 3; axis < 6; ++axis)
                drive(axis, slerp);
        // Equilibrium from the drive pose: its offset and its rotation as
        // the constraint's x-y-z angles.
        const PxTransform& target = m_DrivePose;
        c.setEquilibriumPoint(0, target.p.x);
        c.setEquilibriumPoint(1, target.p.y);
        c.setEquilibriumPoint(2, target.p.z);
        const btMatrix3x3 m(btQuaternion(target.q.x, target.q.y, target.q.z, target.q.w));
        // Rounding can push this matrix element just past 1, for which asin() would return NaN, so
        // it is clamped.
        const float sy = std::clamp(float(m[0][2]), -1.0f, 1.0f);
        // The angles are read back from a rotation matrix composed as x, then y, then z. For a
        // quarter turn about x, m[1][2] is -1 and m[2][2] is 0, so this gives atan2(1, 0), about
        // 1.5708, and the other two angles are 0.
        c.setEquilibriumPoint(3, std::atan2(-float(m[1][2]), float(m[2][2])));
        c.setEquilibriumPoint(4, std::asin(sy));
        c.setEquilibriumPoint(5, std::atan2(-float(m[0][1]), float(m[0][0])));
    }
    // The distance joint's step: a spring force past an enabled end (give
    // or take the tolerance), or, without the spring, an impulse that stops
    // the bodies moving further past it.
    void PrepareDistance(float dt)
    {
        // Either body may be the ground body, whose velocity and inverse mass are 0, so the
        // formulas below need no special case for a side without an actor.
        btRigidBody& a = BodyOf(0);
        btRigidBody& b = BodyOf(1);
        const btVector3 pa = a.getWorldTransform() * BulletFrame(0).getOrigin();
        const btVector3 pb = b.getWorldTransform() * BulletFrame(1).getOrigin();
        const btVector3 delta = pb - pa;
        const float distance = delta.length();
        // Cleared first, because the early returns below must leave a load of zero for AfterStep()
        // and getForce() rather than that of an earlier step.
        m_Force = m_Torque = PxVec3();
        const bool useMax = (m_DistanceFlags & PxDistanceJointFlag::eMAX_DISTANCE_ENABLED) != 0;
        const bool useMin = (m_DistanceFlags & PxDistanceJointFlag::eMIN_DISTANCE_ENABLED) != 0;
        float excess = 0;
        // The tolerance decides whether the joint acts, but the excess counts from the end itself.
        // With a maximum of 2 and a tolerance of 0.025, a distance of 2.02 does nothing and 2.1
        // gives an excess of 0.1. Below the minimum the excess is negative.
        if (useMax && distance > m_MaxDistance + m_Tolerance)
            excess = distance - m_MaxDistance;
        else if (useMin && distance < m_MinDistance - m_Tolerance)
            excess = distance - m_MinDistance;
        // Points that nearly coincide have no usable direction between them, and dividing by their
        // distance would give a meaningless one.
        if (excess == 0 || distance < 1e-6f)
            return;
        const btVector3 dir = delta / distance;
        const btVector3 ra = pa - a.getCenterOfMassPosition();
        const btVector3 rb = pb - b.getCenterOfMassPosition();
        // Speed at which the two joint points move apart along the line between them, with the
        // bodies' spin included; negative while they approach.
        const float opening = (b.getVelocityInLocalPoint(rb) - a.getVelocityInLocalPoint(ra)).dot(dir);
        float force = 0;
        // A positive force pulls the bodies together, a negative one pushes them apart. A
        // stiffness of 100 with an excess of 0.1 and a damping of 5 with an opening speed of 1
        // give 10 + 5 = 15.
        if (m_DistanceFlags & PxDistanceJointFlag::eSPRING_ENABLED)
            force = m_Stiffness * excess + m_Damping * opening;
        else
        {
            // When neither body can be moved there is nothing to correct, and the division below
            // would be by zero.
            const float inverseMass = a.getInvMass() + b.getInvMass();
            if (inverseMass <= 0)
                return;
            // The impulse that cancels the opening speed and takes back a fifth of the excess in
            // this step, spread over the step as a force. With an opening speed of 1, an excess of
            // 0.1, a dt of 0.02 and an inverse mass of 1 this is (1 + 1) / 0.02 = 100. The step
            // time must be above 0. If the bodies are already returning faster than that, the sign
            // turns and the joint leaves them alone.
            force = (opening + 0.2f * excess / dt) / (inverseMass * dt);
            // Only against moving further past the end.
            if ((excess > 0 && force < 0) || (excess < 0 && force > 0))
                return;
        }
        const btVector3 pull = dir * force;
        if (a.getInvMass() > 0)
        {
            // A sleeping body would not respond to the force, so it is woken first.
            a.activate();
            a.applyForce(pull, ra);
        }
        if (b.getInvMass() > 0)
        {
            b.activate();
            b.applyForce(-pull, rb);
        }
        // Kept as the force on side 0; side 1 received its opposite. The torque stays zero for
        // this joint kind.
        m_Force = ToPx(pull);
    }
    // Before a step of the scene: in its world when it should be simulated there.
    void Prepare(KitScene& scene, float dt)
    {
        // Having at least one actor is tested separately because two null sides can remain after
        // their actors are gone. A broken joint fails here too, which keeps it from being added
        // again.
        const bool here =
            Scene() == &scene && !Broken() && (m_Actors[0] != nullptr || m_Actors[1] != nullptr) && BodiesSimulated();
        if (!here)
        {
            // Each scene prepares every joint of the physics object, so a joint that is in another
            // scene's world must be left there.
            if (m_World == &scene)
                LeaveWorld();
            return;
        }
        if (m_Type == PxJointType::eDISTANCE)
        {
            // Only marks the joint as taking part, so that AfterStep() checks its limits; nothing
            // is added to Bullet.
            m_World = &scene;
            PrepareDistance(dt);
            return;
        }
        const bool collide = (m_Flags & PxConstraintFlag::eCOLLISION_ENABLED) != 0;
        if (m_Constraint == nullptr)
        {
            // The bodies are fixed when the constraint is constructed, which is why setActors()
            // drops it. The frames can be replaced, so the other branch renews them before each
            // step and picks up a changed local pose or mass frame.
            m_Constraint = new btGeneric6DofSpring2Constraint(BodyOf(0), BodyOf(1), BulletFrame(0), BulletFrame(1));
            m_Constraint->setJointFeedback(&m_Feedback);
            m_Constraint->enableFeedback(true);
        }
        else
            m_Constraint->setFrames(BulletFrame(0), BulletFrame(1));
        // Whether the linked bodies collide is told to Bullet only when the constraint is added,
        // so a changed flag means taking it out and adding it again below.
        if (m_World != nullptr && m_Collide != collide)
            LeaveWorld();
        if (m_World == nullptr)
        {
            // Bullet's second argument disables collisions between the linked bodies, the opposite
            // of the joint's flag.
            scene.World().addConstraint(m_Constraint, !collide);
            m_World = &scene;
            m_Collide = collide;
        }
        ApplySettings(*m_Constraint);
        // Cleared so that a step in which Bullet writes no feedback reads as no load instead of
        // repeating the last one.
        m_Feedback = btJointFeedback();
    }
    // After a step: what the constraint carried, and a break when that was too much.
    void AfterStep(KitScene& scene)
    {
        // Passes over joints that Prepare() did not put into this scene's world, including those
        // of other scenes.
        if (m_World != &scene)
            return;
        if (m_Type == PxJointType::eDISTANCE)
        {
            BreakIfOverLimits();
            return;
        }
        if (m_Constraint == nullptr)
            return;
        // Reads the side that has an actor, preferring side 0. Values from body B are negated, so
        // the result is the load on side 0 whichever side was read.
        const int side = m_Actors[0] != nullptr ? 0 : 1;
        const btVector3 force = side == 0 ? m_Feedback.m_appliedForceBodyA : -m_Feedback.m_appliedForceBodyB;
        const btVector3 torque = side == 0 ? m_Feedback.m_appliedTorqueBodyA : -m_Feedback.m_appliedTorqueBodyB;
        // Torque about the joint point rather than the body's centre of mass.
        const btRigidBody& body = BodyOf(side);
        const btVector3 point = (body.getWorldTransform() * BulletFrame(side)).getOrigin();
        // Bullet gives the torque about the centre of mass, which includes the turning effect of
        // the force at the joint point. With an arm of (1, 0, 0) and a force of (0, 10, 0) that
        // part is (0, 0, 10), so a measured torque of (0, 0, 10) leaves none carried by the joint
        // itself.
        const btVector3 arm = point - body.getCenterOfMassPosition();
        m_Force = ToPx(force);
        m_Torque = ToPx(torque - arm.cross(force));
        BreakIfOverLimits();
    }
    void BreakIfOverLimits()
    {
        // A load equal to the limit still holds; it has to be exceeded. The constraint leaves the
        // world at once but is not deleted, and the event waits in m_BreakPending until
        // KitJointsDeliver().
        if (m_Force.magnitude() > m_BreakForce || m_Torque.magnitude() > m_BreakTorque)
        {
            m_Flags |= PxConstraintFlag::eBROKEN;
            m_BreakPending = true;
            LeaveWorld();
        }
    }

    // The public joint that contains this core; releasing the joint destroys both.
    PxJoint& m_Self;
    PxJointType::Enum m_Type;
    // Not owned. Null stands for the world; KitJointsForgetActor() clears a side when its actor
    // goes away.
    PxRigidActor* m_Actors[2] = {nullptr, nullptr};
    // Each relative to its actor, or in world space for a null side, with the rotation kept at
    // unit length.
    PxTransform m_Poses[2];
    float m_BreakForce = PX_MAX_F32, m_BreakTorque = PX_MAX_F32;
    uint16_t m_Flags = PxConstraintFlag::eVISUALIZATION;
    float m_MinResponse = 0;
    PxVec3 m_Force, m_Torque;
    bool m_BreakPending = false;
    // The kind's settings, one constraint axis each (x, y, z, twist, swing 1, swing 2).
    uint8_t m_Motion[6] = {PxD6Motion::eLOCKED, PxD6Motion::eLOCKED, PxD6Motion::eLOCKED,
                           PxD6Motion::eLOCKED, PxD6Motion::eLOCKED, PxD6Motion::eLOCKED};
    // Has an effect only while the twist axis is set to limited; the same holds for the linear and
    // swing limits and their axes.
    PxJointAngularLimitPair m_Twist{-PxHalfPi(), PxHalfPi()};
    uint16_t m_RevoluteFlags = 0;
    float m_DriveVelocity = 0, m_DriveForceLimit = PX_MAX_F32;
    PxD6JointDrive m_Drives[PxD6Drive::eCOUNT];
    PxTransform m_DrivePose;
    PxVec3 m_DriveLinearVelocity, m_DriveAngularVelocity;
    PxJointLinearLimit m_Linear{PX_MAX_F32};
    PxJointLimitCone m_Swing{PxHalfPi(), PxHalfPi()};
    float m_ProjectionLinear = 1e10f, m_ProjectionAngular = 3.1415927f;
    // The distance joint's.
    float m_MinDistance = 0, m_MaxDistance = 0, m_Tolerance = 0.025f, m_Stiffness = 0, m_Damping = 0;
    // Only the upper end is enabled at first. As m_MaxDistance starts at 0, a joint with default
    // settings acts once its points are more than the tolerance of 0.025 apart.
    uint16_t m_DistanceFlags = PxDistanceJointFlag::eMAX_DISTANCE_ENABLED;
    // The Bullet side.
    btGeneric6DofSpring2Constraint* m_Constraint = nullptr;
    // Bullet writes here through a pointer held by the constraint, so this must live as long as
    // the constraint does.
    btJointFeedback m_Feedback;
    btRigidBody* m_Ground = nullptr;
    // The scene whose step the joint currently takes part in, or null. It can differ from Scene(),
    // which looks at where the actors are now, until the next Prepare().
    KitScene* m_World = nullptr;
    // The collision setting the constraint was last added with, compared with the flag to notice a
    // change.
    bool m_Collide = false;

    static float PxHalfPi() { return 1.5707964f; }
};

namespace
{
// Joins a public joint interface to its core. The core is a member rather than a base, and its
// address is what the physics object's joint list holds, so a joint must leave that list before it
// is deleted.
template <class Interface> class KitJoint : public Interface, public KitAllocated
{
public:
    explicit KitJoint(PxJointType::Enum type) : m_Core(*this, type) {}
    void release() override;
    PxJointType::Enum getType() const override { return m_Core.m_Type; }
    void setActors(PxRigidActor* actor0, PxRigidActor* actor1) override
    {
        if (actor0 == actor1 && actor0 != nullptr)
            return KIT_INVALID("PxJoint::setActors: the two actors are the same");
        if (actor0 == nullptr && actor1 == nullptr)
            return KIT_INVALID("PxJoint::setActors: at least one actor must be given");
        // Setting the same actors again keeps the constraint, and with it what the solver has
        // stored in it.
        if (actor0 == m_Core.m_Actors[0] && actor1 == m_Core.m_Actors[1])
            return;
        // The constraint is bound to the bodies of the old actors; the next Prepare() makes one
        // for the new pair.
        m_Core.DropConstraint();
        m_Core.m_Actors[0] = actor0, m_Core.m_Actors[1] = actor1;
    }
    void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const override
    {
        actor0 = m_Core.m_Actors[0], actor1 = m_Core.m_Actors[1];
    }
    void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& pose) override
    {
        if (!pose.isValid())
            return KIT_INVALID("PxJoint::setLocalPose: the pose is not valid");
        m_Core.m_Poses[actor] = Normalized(pose);
    }
    PxTransform getLocalPose(PxJointActorIndex::Enum actor) const override { return m_Core.m_Poses[actor]; }
    // The interface hands out a changeable constraint from a const call, hence the cast.
    PxConstraint* getConstraint() const override { return const_cast<KitJointCore*>(&m_Core); }

    KitJointCore m_Core;
};

template <class Interface> void KitJoint<Interface>::release()
{
    // Taken off the list before the delete, since the step functions walk that list and would
    // otherwise reach a destroyed core. Without a physics object there is no list to clean.
    if (KitPhysics* physics = GetKitPhysics())
        physics->m_Joints.erase(std::remove(physics->m_Joints.begin(), physics->m_Joints.end(), &m_Core),
                                physics->m_Joints.end());
    // Also destroys the core, whose destructor takes the constraint out of its world, so that
    // world must still exist if the joint is in one.
    delete this;
}

class KitFixedJoint final : public KitJoint<PxFixedJoint>
{
public:
    KitFixedJoint() : KitJoint(PxJointType::eFIXED) {}
};

// A hinge about the joint's x axis: the twist is free or limited, and the other five axes stay
// locked as the core sets them up.
class KitRevoluteJoint final : public KitJoint<PxRevoluteJoint>
{
public:
    KitRevoluteJoint() : KitJoint(PxJointType::eREVOLUTE) { m_Core.m_Motion[PxD6Axis::eTWIST] = PxD6Motion::eFREE; }
    void setLimit(const PxJointAngularLimitPair& limit) override
    {
        if (!limit.isValid())
            return KIT_INVALID("PxRevoluteJoint::setLimit: the limit is not valid");
        // The limit is stored even while limits are switched off and comes into force when the
        // flag is set.
        m_Core.m_Twist = limit;
        Follow();
    }
    PxJointAngularLimitPair getLimit() const override { return m_Core.m_Twist; }
    void setDriveVelocity(float velocity) override
    {
        if (!IsFinite(velocity))
            return KIT_INVALID("PxRevoluteJoint::setDriveVelocity: the velocity is not valid");
        m_Core.m_DriveVelocity = velocity;
    }
    float getDriveVelocity() const override { return m_Core.m_DriveVelocity; }
    void setDriveForceLimit(float limit) override
    {
        // Turns away negative values and NaN but lets infinity through, so an unlimited motor can
        // be asked for.
        if (!(limit >= 0))
            return KIT_INVALID("PxRevoluteJoint::setDriveForceLimit: the limit is not valid");
        m_Core.m_DriveForceLimit = limit;
    }
    float getDriveForceLimit() const override { return m_Core.m_DriveForceLimit; }
    void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) override
    {
        m_Core.m_RevoluteFlags =
            value ? uint16_t(m_Core.m_RevoluteFlags | flag) : uint16_t(m_Core.m_RevoluteFlags & ~flag);
        Follow();
    }
    uint16_t getRevoluteJointFlags() const override { return m_Core.m_RevoluteFlags; }

private:
    // Derives the twist motion from the limit flag, so the two cannot drift apart; it has to run
    // after each change of the flags.
    void Follow()
    {
        const bool limited = (m_Core.m_RevoluteFlags & PxRevoluteJointFlag::eLIMIT_ENABLED) != 0;
        m_Core.m_Motion[PxD6Axis::eTWIST] = uint8_t(limited ? PxD6Motion::eLIMITED : PxD6Motion::eFREE);
    }
};

// Starts with all six axes locked, so it behaves like a fixed joint until setMotion() opens some.
// Limits and drives may be set in any order, as they are combined only at the next Prepare().
class KitD6Joint final : public KitJoint<PxD6Joint>
{
public:
    KitD6Joint() : KitJoint(PxJointType::eD6) {}
    void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum motion) override
    {
        // The axis is used as an array index for the write below, so values outside 0 to 5 are
        // refused.
        if (axis < 0 || axis >= PxD6Axis::eCOUNT)
            return KIT_INVALID("PxD6Joint::setMotion: the axis is not valid");
        m_Core.m_Motion[axis] = uint8_t(motion);
    }
    PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const override { return PxD6Motion::Enum(m_Core.m_Motion[axis]); }
    void setTwistLimit(const PxJointAngularLimitPair& limit) override
    {
        if (!limit.isValid())
            return KIT_INVALID("PxD6Joint::setTwistLimit: the limit is not valid");
        m_Core.m_Twist = limit;
    }
    PxJointAngularLimitPair getTwistLimit() const override { return m_Core.m_Twist; }
    void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive) override
    {
        // Written as negated comparisons so that NaN is refused along with negative values. A
        // force limit of PX_MAX_F32 or more counts as no limit in ApplyDrives().
        if (index < 0 || index >= PxD6Drive::eCOUNT || !(drive.stiffness >= 0) || !(drive.damping >= 0) ||
            !(drive.forceLimit >= 0))
            return KIT_INVALID("PxD6Joint::setDrive: the drive is not valid");
        m_Core.m_Drives[index] = drive;
    }
    PxD6JointDrive getDrive(PxD6Drive::Enum index) const override { return m_Core.m_Drives[index]; }
    void setDrivePosition(const PxTransform& pose) override
    {
        if (!pose.isValid())
            return KIT_INVALID("PxD6Joint::setDrivePosition: the pose is not valid");
        // ApplyDrives() turns this rotation into angles and needs it at unit length.
        m_Core.m_DrivePose = Normalized(pose);
    }
    PxTransform getDrivePosition() const override { return m_Core.m_DrivePose; }
    void setDriveVelocity(const PxVec3& linear, const PxVec3& angular) override
    {
        if (!linear.isFinite() || !angular.isFinite())
            return KIT_INVALID("PxD6Joint::setDriveVelocity: the velocity is not valid");
        m_Core.m_DriveLinearVelocity = linear, m_Core.m_DriveAngularVelocity = angular;
    }
    void getDriveVelocity(PxVec3& linear, PxVec3& angular) const override
    {
        linear = m_Core.m_DriveLinearVelocity, angular = m_Core.m_DriveAngularVelocity;
    }
    void setLinearLimit(const PxJointLinearLimit& limit) override
    {
        if (!limit.isValid())
            return KIT_INVALID("PxD6Joint::setLinearLimit: the limit is not valid");
        m_Core.m_Linear = limit;
    }
    PxJointLinearLimit getLinearLimit() const override { return m_Core.m_Linear; }
    void setSwingLimit(const PxJointLimitCone& limit) override
    {
        if (!limit.isValid())
            return KIT_INVALID("PxD6Joint::setSwingLimit: the limit is not valid");
        m_Core.m_Swing = limit;
    }
    PxJointLimitCone getSwingLimit() const override { return m_Core.m_Swing; }
    void setProjectionLinearTolerance(float tolerance) override
    {
        if (!(tolerance >= 0))
            return KIT_INVALID("PxD6Joint::setProjectionLinearTolerance: the tolerance is not valid");
        m_Core.m_ProjectionLinear = tolerance;
    }
    float getProjectionLinearTolerance() const override { return m_Core.m_ProjectionLinear; }
    void setProjectionAngularTolerance(float tolerance) override
    {
        if (!(tolerance >= 0) || !(tolerance <= 3.1415927f))
            return KIT_INVALID("PxD6Joint::setProjectionAngularTolerance: the tolerance is not valid");
        m_Core.m_ProjectionAngular = tolerance;
    }
    float getProjectionAngularTolerance() const override { return m_Core.m_ProjectionAngular; }
};

class KitDistanceJoint final : public KitJoint<PxDistanceJoint>
{
public:
    KitDistanceJoint() : KitJoint(PxJointType::eDISTANCE) {}
    // Measures between the same two points as PrepareDistance(), from the bodies' current
    // transforms, so it also works before the joint has been in a scene. The cast is needed
    // because BodyOf() may have to create the ground body.
    float getDistance() const override
    {
        KitJointCore& core = const_cast<KitJointCore&>(m_Core);
        const btVector3 pa = core.BodyOf(0).getWorldTransform() * core.BulletFrame(0).getOrigin();
        const btVector3 pb = core.BodyOf(1).getWorldTransform() * core.BulletFrame(1).getOrigin();
        return (pb - pa).length();
    }
    void setMinDistance(float distance) override { SetNonNegative(m_Core.m_MinDistance, distance, "setMinDistance"); }
    float getMinDistance() const override { return m_Core.m_MinDistance; }
    void setMaxDistance(float distance) override { SetNonNegative(m_Core.m_MaxDistance, distance, "setMaxDistance"); }
    float getMaxDistance() const override { return m_Core.m_MaxDistance; }
    void setTolerance(float tolerance) override { SetNonNegative(m_Core.m_Tolerance, tolerance, "setTolerance"); }
    float getTolerance() const override { return m_Core.m_Tolerance; }
    void setStiffness(float stiffness) override { SetNonNegative(m_Core.m_Stiffness, stiffness, "setStiffness"); }
    float getStiffness() const override { return m_Core.m_Stiffness; }
    void setDamping(float damping) override { SetNonNegative(m_Core.m_Damping, damping, "setDamping"); }
    float getDamping() const override { return m_Core.m_Damping; }
    void setDistanceJointFlags(uint16_t flags) override { m_Core.m_DistanceFlags = flags; }
    void setDistanceJointFlag(PxDistanceJointFlag::Enum flag, bool value) override
    {
        m_Core.m_DistanceFlags =
            value ? uint16_t(m_Core.m_DistanceFlags | flag) : uint16_t(m_Core.m_DistanceFlags & ~flag);
    }
    uint16_t getDistanceJointFlags() const override { return m_Core.m_DistanceFlags; }

private:
    // On a negative, infinite or NaN value it reports under the given method name and leaves the
    // old value in place.
    static void SetNonNegative(float& field, float value, const char* what)
    {
        if (!(value >= 0) || !IsFinite(value))
            return KIT_INVALID("PxDistanceJoint::%s: the value is not valid", what);
        field = value;
    }
};

// Checks the input and registers the joint, returning null after a report when an actor pair or
// frame is refused. No Bullet object is made here; that waits for the first Prepare() with the
// actors in a scene.
template <class Joint>
Joint* CreateJoint(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                   const PxTransform& frame1, const char* what)
{
    if ((actor0 == nullptr && actor1 == nullptr) || actor0 == actor1)
    {
        KIT_INVALID("%s: the actors must differ and at least one must be given", what);
        return nullptr;
    }
    if (!frame0.isValid() || !frame1.isValid())
    {
        KIT_INVALID("%s: a local frame is not valid", what);
        return nullptr;
    }
    Joint* joint = new Joint;
    // Written straight into the core, as a new joint has no constraint that setActors() would need
    // to drop.
    joint->m_Core.m_Actors[0] = actor0, joint->m_Core.m_Actors[1] = actor1;
    joint->m_Core.m_Poses[0] = Normalized(frame0), joint->m_Core.m_Poses[1] = Normalized(frame1);
    // From here on each scene's step visits the joint. The cast requires the physics object to be
    // the kit's own.
    static_cast<KitPhysics&>(physics).m_Joints.push_back(&joint->m_Core);
    return joint;
}
} // namespace

// The four create functions differ only in the joint class and in the name used for reports.
PxFixedJoint* PxFixedJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                 PxRigidActor* actor1, const PxTransform& localFrame1)
{
    return CreateJoint<KitFixedJoint>(physics, actor0, localFrame0, actor1, localFrame1, "PxFixedJointCreate");
}

PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1)
{
    return CreateJoint<KitRevoluteJoint>(physics, actor0, localFrame0, actor1, localFrame1, "PxRevoluteJointCreate");
}

PxDistanceJoint* PxDistanceJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1)
{
    return CreateJoint<KitDistanceJoint>(physics, actor0, localFrame0, actor1, localFrame1, "PxDistanceJointCreate");
}

PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                           PxRigidActor* actor1, const PxTransform& localFrame1)
{
    return CreateJoint<KitD6Joint>(physics, actor0, localFrame0, actor1, localFrame1, "PxD6JointCreate");
}

// The constraint refers to the actor's body, so this must run while that body still exists. The
// joint itself lives on: a cleared side counts as the world from then on, and with both sides
// cleared Prepare() keeps the joint out.
void KitJointsForgetActor(KitPhysics& physics, PxRigidActor& actor)
{
    for (KitJointCore* joint : physics.m_Joints)
        for (PxRigidActor*& side : joint->m_Actors)
            if (side == &actor)
            {
                joint->DropConstraint();
                side = nullptr;
            }
}

// Must run while the scene's Bullet world still exists, because dropping removes the constraint
// from it. The joints keep their actors and settings and get a new constraint if those actors
// enter a scene again.
void KitJointsForgetScene(KitPhysics& physics, KitScene& scene)
{
    for (KitJointCore* joint : physics.m_Joints)
        if (joint->m_World == &scene)
            joint->DropConstraint();
}

void KitJointsReleaseAll(KitPhysics& physics)
{
    // Each release() erases its own entry from this list, so the loop takes the last one afresh
    // every time instead of iterating. It ends only because GetKitPhysics() still returns this
    // same object, whose list then shrinks.
    while (!physics.m_Joints.empty())
        physics.m_Joints.back()->m_Self.release();
}

void KitJointsPrepare(KitPhysics& physics, KitScene& scene, float dt)
{
    // Goes through the joints of all scenes; Prepare() itself sorts out which ones belong to this
    // one.
    for (KitJointCore* joint : physics.m_Joints)
        joint->Prepare(scene, dt);
}

void KitJointsAfterStep(KitPhysics& physics, KitScene& scene)
{
    for (KitJointCore* joint : physics.m_Joints)
        joint->AfterStep(scene);
}

void KitJointsDeliver(KitPhysics& physics, KitScene& scene, PxSimulationEventCallback& events)
{
    // Goes by index and reads the size again each time, because the callback may create or release
    // joints, which would invalidate iterators.
    for (size_t i = 0; i < physics.m_Joints.size(); ++i)
    {
        KitJointCore* joint = physics.m_Joints[i];
        // A broken joint without a common scene is reported as well, since an actor may have left
        // its scene between the break and this call.
        if (!joint->m_BreakPending || (joint->Scene() != &scene && joint->Scene() != nullptr))
            continue;
        // Cleared before the callback, so that each break is reported once and the joint is not
        // touched afterwards, when the callback may have released it.
        joint->m_BreakPending = false;
        PxConstraintInfo info;
        info.constraint = static_cast<PxConstraint*>(joint);
        info.externalReference = &joint->m_Self;
        info.type = 1;
        events.onConstraintBreak(&info, 1);
    }
}
