#pragma once

// The physics kit's rigid actors (see PhysicsKit.h).

#include "Runtime/Physics3D/PhysicsKitShapes.h"

// ---------------------------------------------------------------------------
// Actors and shapes.

namespace PxActorType
{
enum Enum : int
{
    eRIGID_STATIC = 0,
    eRIGID_DYNAMIC = 1,
};
}

namespace PxActorFlag
{
enum Enum : uint8_t
{
    eVISUALIZATION = 1 << 0,
    eDISABLE_GRAVITY = 1 << 1,
    eSEND_SLEEP_NOTIFIES = 1 << 2,
    eDISABLE_SIMULATION = 1 << 3,
};
}

class PxActor
{
public:
    // Removes the actor from its scene (reporting lost touches) and frees it with its shapes.
    virtual void release() = 0;
    virtual PxActorType::Enum getType() const = 0;
    virtual PxScene* getScene() const = 0;
    // The union of its shapes' world bounds, each scaled about its centre by inflation.
    virtual PxBounds3 getWorldBounds(float inflation = 1.01f) const = 0;
    virtual void setActorFlag(PxActorFlag::Enum flag, bool value) = 0;
    virtual uint8_t getActorFlags() const = 0;
    void* userData = nullptr;

protected:
    virtual ~PxActor() = default;
};

class PxRigidActor : public PxActor
{
public:
    virtual PxTransform getGlobalPose() const = 0;
    virtual void setGlobalPose(const PxTransform& pose, bool autowake = true) = 0;
    // A new shape of this actor only; null (with a report) for bad geometry.
    virtual PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material,
                                 const PxTransform& localPose = PxTransform()) = 0;
    // With count materials (the first one is simulated) and the shape's flags.
    virtual PxShape* createShape(const PxGeometry& geometry, PxMaterial* const* materials, uint16_t count,
                                 uint8_t shapeFlags = 11) = 0;
    // Releases the shape, reporting its lost touches.
    virtual void detachShape(PxShape& shape, bool wakeOnLostTouch = true) = 0;
    virtual uint32_t getNbShapes() const = 0;
    virtual uint32_t getShapes(PxShape** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const = 0;
};

class PxRigidStatic : public PxRigidActor
{
};

namespace PxForceMode
{
enum Enum : int
{
    eFORCE = 0,
    eIMPULSE = 1,
    eVELOCITY_CHANGE = 2,
    eACCELERATION = 3,
};
}

namespace PxRigidBodyFlag
{
enum Enum : uint8_t
{
    eKINEMATIC = 1 << 0,
    eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES = 1 << 1,
    eENABLE_CCD = 1 << 2,
};
}

class PxRigidBody : public PxRigidActor
{
public:
    // The mass frame relative to the actor.
    virtual void setCMassLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getCMassLocalPose() const = 0;
    virtual void setMass(float mass) = 0;
    virtual float getMass() const = 0;
    virtual float getInvMass() const = 0;
    // Diagonal inertia in the mass frame; a zero component is infinite.
    virtual void setMassSpaceInertiaTensor(const PxVec3& inertia) = 0;
    virtual PxVec3 getMassSpaceInertiaTensor() const = 0;
    virtual void setLinearDamping(float damping) = 0;
    virtual float getLinearDamping() const = 0;
    virtual void setAngularDamping(float damping) = 0;
    virtual float getAngularDamping() const = 0;
    virtual PxVec3 getLinearVelocity() const = 0;
    virtual void setLinearVelocity(const PxVec3& velocity, bool autowake = true) = 0;
    virtual PxVec3 getAngularVelocity() const = 0;
    virtual void setAngularVelocity(const PxVec3& velocity, bool autowake = true) = 0;
    virtual void setMaxAngularVelocity(float value) = 0;
    virtual float getMaxAngularVelocity() const = 0;
    // Applied at the centre of mass in the next step.
    virtual void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true) = 0;
    virtual void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE,
                           bool autowake = true) = 0;
    virtual void clearForce(PxForceMode::Enum mode = PxForceMode::eFORCE) = 0;
    virtual void clearTorque(PxForceMode::Enum mode = PxForceMode::eFORCE) = 0;
    virtual void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) = 0;
    virtual uint8_t getRigidBodyFlags() const = 0;
};

class PxRigidDynamic : public PxRigidBody
{
public:
    // A kinematic body reaches the target at the end of the next step.
    virtual void setKinematicTarget(const PxTransform& destination) = 0;
    virtual bool getKinematicTarget(PxTransform& target) const = 0;
    virtual bool isSleeping() const = 0;
    virtual void wakeUp() = 0;
    virtual void putToSleep() = 0;
    virtual void setSleepThreshold(float threshold) = 0;
    virtual float getSleepThreshold() const = 0;
    virtual void setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations = 1) = 0;
    virtual void getSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const = 0;
    virtual void setMaxDepenetrationVelocity(float value) = 0;
    virtual float getMaxDepenetrationVelocity() const = 0;
};
