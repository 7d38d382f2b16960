#pragma once

// The kit's cloth: a fabric cooked from a triangle mesh and a cloth actor
// that simulates it, position-based, in a cloth scene of its own. Particle
// positions live in the cloth's local frame (its global pose); the solver
// steps a scene in solver-frequency sub-steps.

#include <cstdint>
#include <mutex>
#include <vector>

#include "Runtime/Physics3D/PhysicsKit.h"

struct PxClothParticle
{
    PxVec3 pos;
    float invWeight = 1; // 0: fixed
};

struct PxClothParticleMotionConstraint
{
    PxVec3 pos;
    float radius = PX_MAX_F32;
};

struct PxClothCollisionSphere
{
    PxVec3 pos;
    float radius = 0;
};

// count items of stride bytes each.
struct PxClothStridedData
{
    const void* data = nullptr;
    uint32_t stride = 0;
    uint32_t count = 0;
};

struct PxClothMeshDesc
{
    PxClothStridedData points;    // PxVec3 at the start of each item
    PxClothStridedData invMasses; // float at the start of each item
    PxClothStridedData triangles; // three 16-bit indices per item
};

namespace PxClothFabricPhaseType
{
enum Enum : int
{
    eVERTICAL = 0,
    eHORIZONTAL = 1,
    eBENDING = 2,
    eSHEARING = 3,
};
}

namespace PxClothFlag
{
enum Enum : uint32_t
{
    eSWEPT_CONTACT = 1 << 0,
};
}

struct PxClothStretchConfig
{
    float stiffness = 1;
    float stiffnessMultiplier = 1;
    float compressionLimit = 1;
    float stretchLimit = 1;
};

struct PxClothTetherConfig
{
    float stiffness = 1;
    float stretchLimit = 1;
};

// The constraints cooked from a mesh: distance constraints in phases (mesh
// edges split by their direction against gravity, and bending links across
// shared edges) and one tether per particle to its geodesically nearest
// fixed particle.
class PxClothFabric
{
public:
    struct Link
    {
        uint16_t a, b;
        float restLength;
    };
    struct Tether
    {
        uint16_t anchor; // 0xFFFF: none
        float length;
    };

    void release() { delete this; }
    uint32_t getNbParticles() const { return particleCount; }

    uint32_t particleCount = 0;
    std::vector<std::vector<Link>> phases; // one list per phase type above
    std::vector<Tether> tethers;           // empty when no particle is fixed
};

// Null when the description is empty, has an index past the points or a
// non-finite point. useGeodesicTether: tether lengths along the mesh edges
// (else straight).
PxClothFabric* PxClothFabricCreate(PxPhysics* physics, const PxClothMeshDesc& desc, const PxVec3& gravityDirection,
                                   bool useGeodesicTether = true);

class PxClothScene;

namespace PxClothActorType
{
constexpr int eCLOTH = 2; // beside PxActorType's rigid kinds
}

class PxCloth
{
public:
    PxCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles, uint32_t flags);
    ~PxCloth();
    PxCloth(const PxCloth&) = delete;
    PxCloth& operator=(const PxCloth&) = delete;

    // Removes the cloth from its scene and frees it and its fabric.
    void release();
    PxClothScene* getScene() const { return m_Scene; }
    uint32_t getNbParticles() const { return uint32_t(m_Particles.size()); }

    // Read access between lock and unlock; the solver holds the same lock.
    void lockParticleData() const;
    void unlockParticleData() const;
    const PxClothParticle* getParticles() const { return m_Particles.data(); }
    // Current and previous positions (null previous: the same).
    void setParticles(const PxClothParticle* current, const PxClothParticle* previous);

    void setGlobalPose(const PxTransform& pose);
    PxTransform getGlobalPose() const { return m_GlobalPose; }
    void setTargetPose(const PxTransform& pose);
    // Forgets the motion of the frame (the next step starts at rest relative to it).
    void clearInterpolation();

    void setMotionConstraints(const PxClothParticleMotionConstraint* constraints);
    uint32_t getNbMotionConstraints() const { return uint32_t(m_Motion.size()); }
    bool getMotionConstraints(PxClothParticleMotionConstraint* out) const;
    void setSeparationConstraints(const PxClothParticleMotionConstraint* constraints);
    uint32_t getNbSeparationConstraints() const { return uint32_t(m_Separation.size()); }

    // Spheres in the cloth's local frame; capsules join two of them (tapered
    // by their radii). Setting the spheres drops the capsules.
    void setCollisionSpheres(const PxClothCollisionSphere* spheres, uint32_t count);
    uint32_t getNbCollisionSpheres() const { return uint32_t(m_Spheres.size()); }
    void addCollisionCapsule(uint32_t first, uint32_t second);
    uint32_t getNbCollisionCapsules() const { return uint32_t(m_Capsules.size()); }

    // One virtual particle per entry of indices (three particles and a weight
    // set index); weights are three floats per set.
    void setVirtualParticles(uint32_t count, const uint32_t* indices, uint32_t weightCount, const PxVec3* weights);
    uint32_t getNbVirtualParticles() const { return uint32_t(m_Virtual.size() / 4); }

    void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config);
    PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const;
    void setTetherConfig(const PxClothTetherConfig& config) { m_Tether = config; }
    PxClothTetherConfig getTetherConfig() const { return m_Tether; }
    void setDampingCoefficient(const PxVec3& damping) { m_Damping = damping; }
    void setInertiaScale(float scale) { m_InertiaScale = scale; }
    float getInertiaScale() const { return m_InertiaScale; }
    void setFrictionCoefficient(float value) { m_Friction = value; }
    void setCollisionMassScale(float value) { m_CollisionMassScale = value; }
    void setSolverFrequency(float value) { m_SolverFrequency = value; }
    float getSolverFrequency() const { return m_SolverFrequency; }
    void setSleepLinearVelocity(float value) { m_SleepVelocity = value; }
    void setExternalAcceleration(const PxVec3& value) { m_ExternalAcceleration = value; }
    void setClothFlag(PxClothFlag::Enum flag, bool value);
    void setActorFlag(PxActorFlag::Enum flag, bool value);
    uint8_t getActorFlags() const { return m_ActorFlags; }

    bool isSleeping() const { return m_Sleeping; }
    void putToSleep() { m_Sleeping = true; }
    void wakeUp();

    // The particles' box in world space, scaled about its centre by inflation.
    PxBounds3 getWorldBounds(float inflation = 1.01f) const;
    // Sub-steps the last simulate used: ceil(solver frequency x step).
    uint32_t getLastIterationCount() const { return m_LastIterations; }

    void* userData = nullptr;

private:
    friend class PxClothScene;
    void Simulate(float dt, const PxVec3& gravity);
    void SubStep(float h, const PxVec3& acceleration, float dampingFactor, float t0, float t1);
    void SolveLinks(const std::vector<PxClothFabric::Link>& links, float stiffness);
    void SolveTethers();
    void SolveMotionAndSeparation(float blend);
    void SolveCollisions(const std::vector<PxVec3>& start);
    void SolveVirtualCollisions();
    bool PushOutOfSpheres(PxVec3& p, const PxVec3& from, float invWeight, PxVec3& correction) const;
    void ApplyFrameMotion();

    PxClothFabric* m_Fabric;
    PxClothScene* m_Scene = nullptr;
    std::vector<PxClothParticle> m_Particles, m_Previous;
    std::vector<PxClothParticleMotionConstraint> m_Motion, m_Separation;
    std::vector<PxClothCollisionSphere> m_Spheres;
    std::vector<std::pair<uint32_t, uint32_t>> m_Capsules;
    std::vector<uint32_t> m_Virtual; // four per virtual particle
    std::vector<PxVec3> m_VirtualWeights;
    PxClothStretchConfig m_Stretch[4];
    PxClothTetherConfig m_Tether;
    PxTransform m_GlobalPose, m_TargetPose;
    PxVec3 m_Damping, m_ExternalAcceleration;
    float m_InertiaScale = 1, m_Friction = 0, m_CollisionMassScale = 0, m_SolverFrequency = 60, m_SleepVelocity = 0;
    uint32_t m_Flags, m_LastIterations = 0, m_SleepSteps = 0;
    uint8_t m_ActorFlags = 0;
    bool m_Sleeping = false;
    mutable std::recursive_mutex m_Lock;
};

// The scene all cloths step in. Owns nothing but the list: cloths outlive
// their membership and leave at release.
class PxClothScene
{
public:
    PxClothScene() = default;
    ~PxClothScene();
    PxClothScene(const PxClothScene&) = delete;
    PxClothScene& operator=(const PxClothScene&) = delete;

    // Detaches the cloths still in the scene and frees it.
    void release() { delete this; }
    void setGravity(const PxVec3& gravity) { m_Gravity = gravity; }
    PxVec3 getGravity() const { return m_Gravity; }
    void addActor(PxCloth& cloth);
    void removeActor(PxCloth& cloth, bool wakeOnLostTouch = true);
    uint32_t getNbActors() const { return uint32_t(m_Cloths.size()); }
    uint32_t getActors(PxCloth** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const;
    // Steps every awake cloth by elapsedTime; the completion task, when
    // given, is released when the step has run.
    void simulate(float elapsedTime, PxBaseTask* completionTask = nullptr);
    // True when a step's results were waiting (they are then taken).
    bool fetchResults(bool block = false);

private:
    std::vector<PxCloth*> m_Cloths;
    PxVec3 m_Gravity;
    bool m_HasResults = false;
};

// A new empty cloth scene with the given gravity.
PxClothScene* PxCreateClothScene(const PxVec3& gravity);
