#pragma once

// The kit's joints: constraints between two rigid actors (or one actor and
// the world, a null actor) with a local frame on each side. The joint frame's
// x axis is the twist axis. Joints break when the force or torque they carry
// after a step exceeds their break values; the scene's event callback hears
// of each break (onConstraintBreak, externalReference = the PxJoint) when the
// step's results are fetched.

#include <cmath>

#include "Runtime/Physics3D/PhysicsKit.h"

namespace PxConstraintFlag
{
enum Enum : uint16_t
{
    eBROKEN = 1 << 0,
    eCOLLISION_ENABLED = 1 << 3,
    eVISUALIZATION = 1 << 4,
    eDISABLE_PREPROCESSING = 1 << 5,
    ePROJECTION = 1 << 6,
};
}

namespace PxJointActorIndex
{
enum Enum
{
    eACTOR0 = 0,
    eACTOR1 = 1,
};
}

namespace PxJointType
{
enum Enum
{
    eFIXED,
    eREVOLUTE,
    eD6,
    eDISTANCE,
};
}

// What a joint's constraint in the solver carries.
class PxConstraint
{
public:
    virtual void setBreakForce(float linear, float angular) = 0;
    virtual void getBreakForce(float& linear, float& angular) const = 0;
    virtual void setFlag(PxConstraintFlag::Enum flag, bool value) = 0;
    virtual uint16_t getFlags() const = 0;
    // The force and torque (about the joint point) the constraint applied to
    // actor 0 in the last step.
    virtual void getForce(PxVec3& linear, PxVec3& angular) const = 0;
    virtual void setMinResponseThreshold(float threshold) = 0;
    virtual float getMinResponseThreshold() const = 0;

protected:
    virtual ~PxConstraint() = default;
};

class PxJoint
{
public:
    virtual void release() = 0;
    virtual PxJointType::Enum getType() const = 0;
    virtual void setActors(PxRigidActor* actor0, PxRigidActor* actor1) = 0;
    virtual void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const = 0;
    // The joint frame relative to the actor (to the world for a null actor).
    virtual void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& pose) = 0;
    virtual PxTransform getLocalPose(PxJointActorIndex::Enum actor) const = 0;
    virtual PxConstraint* getConstraint() const = 0;
    void* userData = nullptr;

protected:
    virtual ~PxJoint() = default;
};

struct PxJointLimitParameters
{
    float restitution = 0;
    float bounceThreshold = 0;
    float stiffness = 0;
    float damping = 0;
    float contactDistance = 0;
};

// Angular limits in radians.
struct PxJointAngularLimitPair : PxJointLimitParameters
{
    PxJointAngularLimitPair(float lowerLimit, float upperLimit, float contact = 0.01f)
        : lower(lowerLimit), upper(upperLimit)
    {
        contactDistance = contact;
    }
    bool isValid() const
    {
        return std::isfinite(lower) && std::isfinite(upper) && lower <= upper && lower > -6.2831853f &&
               upper < 6.2831853f && contactDistance >= 0;
    }
    float lower, upper;
};

namespace PxRevoluteJointFlag
{
enum Enum : uint16_t
{
    eLIMIT_ENABLED = 1 << 0,
    eDRIVE_ENABLED = 1 << 1,
    eDRIVE_FREESPIN = 1 << 2,
};
}

class PxRevoluteJoint : public PxJoint
{
public:
    virtual void setLimit(const PxJointAngularLimitPair& limit) = 0;
    virtual PxJointAngularLimitPair getLimit() const = 0;
    // Radians per second of actor 1 about the x axis relative to actor 0.
    virtual void setDriveVelocity(float velocity) = 0;
    virtual float getDriveVelocity() const = 0;
    virtual void setDriveForceLimit(float limit) = 0;
    virtual float getDriveForceLimit() const = 0;
    virtual void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) = 0;
    virtual uint16_t getRevoluteJointFlags() const = 0;
};

class PxFixedJoint : public PxJoint
{
};

namespace PxD6Axis
{
enum Enum
{
    eX = 0,
    eY = 1,
    eZ = 2,
    eTWIST = 3,
    eSWING1 = 4,
    eSWING2 = 5,
    eCOUNT = 6,
};
}

namespace PxD6Motion
{
enum Enum
{
    eLOCKED,
    eLIMITED,
    eFREE,
};
}

namespace PxD6Drive
{
enum Enum
{
    eX = 0,
    eY = 1,
    eZ = 2,
    eSWING = 3,
    eTWIST = 4,
    eSLERP = 5,
    eCOUNT = 6,
};
}

struct PxD6JointDrive
{
    PxD6JointDrive() = default;
    PxD6JointDrive(float driveStiffness, float driveDamping, float driveForceLimit, bool isAcceleration = false)
        : stiffness(driveStiffness), damping(driveDamping), forceLimit(driveForceLimit), acceleration(isAcceleration)
    {
    }
    float stiffness = 0;
    float damping = 0;
    float forceLimit = PX_MAX_F32;
    bool acceleration = false;
};

// The distance a limited linear motion may move from the frame's origin.
struct PxJointLinearLimit : PxJointLimitParameters
{
    explicit PxJointLinearLimit(float extent, float contact = 0.01f) : value(extent) { contactDistance = contact; }
    bool isValid() const { return std::isfinite(value) && value >= 0 && contactDistance >= 0; }
    float value;
};

// Swing limits in radians about the joint frame's y and z axes.
struct PxJointLimitCone : PxJointLimitParameters
{
    PxJointLimitCone(float y, float z, float contact = 0.01f) : yAngle(y), zAngle(z) { contactDistance = contact; }
    bool isValid() const
    {
        return std::isfinite(yAngle) && std::isfinite(zAngle) && yAngle > 0 && zAngle > 0 && yAngle < 3.1415927f &&
               zAngle < 3.1415927f && contactDistance >= 0;
    }
    float yAngle, zAngle;
};

class PxD6Joint : public PxJoint
{
public:
    virtual void setSwingLimit(const PxJointLimitCone& limit) = 0;
    virtual PxJointLimitCone getSwingLimit() const = 0;
    // How far the bodies may drift apart before projection pulls them back.
    virtual void setProjectionLinearTolerance(float tolerance) = 0;
    virtual float getProjectionLinearTolerance() const = 0;
    virtual void setProjectionAngularTolerance(float tolerance) = 0;
    virtual float getProjectionAngularTolerance() const = 0;
    virtual void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum motion) = 0;
    virtual PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const = 0;
    virtual void setTwistLimit(const PxJointAngularLimitPair& limit) = 0;
    virtual PxJointAngularLimitPair getTwistLimit() const = 0;
    virtual void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive) = 0;
    virtual PxD6JointDrive getDrive(PxD6Drive::Enum index) const = 0;
    // The pose of actor 1's frame relative to actor 0's the drives pull towards.
    virtual void setDrivePosition(const PxTransform& pose) = 0;
    virtual PxTransform getDrivePosition() const = 0;
    // The velocities (of actor 1's frame relative to actor 0's, in actor 0's
    // frame) the drives' damping pulls towards.
    virtual void setDriveVelocity(const PxVec3& linear, const PxVec3& angular) = 0;
    virtual void getDriveVelocity(PxVec3& linear, PxVec3& angular) const = 0;
    virtual void setLinearLimit(const PxJointLinearLimit& limit) = 0;
    virtual PxJointLinearLimit getLinearLimit() const = 0;
};

namespace PxDistanceJointFlag
{
enum Enum : uint16_t
{
    eMAX_DISTANCE_ENABLED = 1 << 1,
    eMIN_DISTANCE_ENABLED = 1 << 2,
    eSPRING_ENABLED = 1 << 3,
};
}

// Keeps the distance between the two frame origins within [min, max] (each
// end when enabled, give or take the tolerance): stiffly, or with the spring.
class PxDistanceJoint : public PxJoint
{
public:
    virtual float getDistance() const = 0;
    virtual void setMinDistance(float distance) = 0;
    virtual float getMinDistance() const = 0;
    virtual void setMaxDistance(float distance) = 0;
    virtual float getMaxDistance() const = 0;
    virtual void setTolerance(float tolerance) = 0;
    virtual float getTolerance() const = 0;
    virtual void setStiffness(float stiffness) = 0;
    virtual float getStiffness() const = 0;
    virtual void setDamping(float damping) = 0;
    virtual float getDamping() const = 0;
    virtual void setDistanceJointFlags(uint16_t flags) = 0;
    virtual void setDistanceJointFlag(PxDistanceJointFlag::Enum flag, bool value) = 0;
    virtual uint16_t getDistanceJointFlags() const = 0;
};

// Null (with a report) for actors that are not rigid actors of this kit, the
// same actor twice or two null actors, or invalid poses.
PxFixedJoint* PxFixedJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                 PxRigidActor* actor1, const PxTransform& localFrame1);
PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1);
PxDistanceJoint* PxDistanceJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1);
PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                           PxRigidActor* actor1, const PxTransform& localFrame1);
