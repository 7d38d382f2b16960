#pragma once

// The kit's vehicles: a rigid dynamic actor carried by up to 20 wheels
// without a drive train. Each wheel is a suspension ray along its travel
// direction (batched for all vehicles), a spring-damper that carries the
// wheel's sprung mass, a tyre whose forces come from the vehicle's tyre
// force shader, and a wheel that spins under drive, brake and tyre torque.
// Wheel data lives relative to the actor's centre of mass.

#include <cstdint>

#include "Runtime/Physics3D/PhysicsKit.h"

constexpr uint32_t PX_MAX_NB_WHEELS = 20;

struct PxVehicleSuspensionData
{
    float mSpringStrength = 0;
    float mSpringDamperRate = 0;
    float mMaxCompression = 0.3f;
    float mMaxDroop = 0.1f;
    float mSprungMass = 0;
    float mCamberAtRest = 0;
    float mCamberAtMaxCompression = 0;
    float mCamberAtMaxDroop = 0;
};

struct PxVehicleWheelData
{
    float mRadius = 0;
    float mWidth = 0;
    float mMass = 20;
    float mMOI = 0;
    float mDampingRate = 0.25f;
    float mMaxBrakeTorque = 1500;
    float mMaxHandBrakeTorque = 0;
    float mMaxSteer = 0;
    float mToeAngle = 0;
};

struct PxVehicleTireData
{
    float mLatStiffX = 2;
    float mLatStiffY = 17.90493f;
    float mLongitudinalStiffnessPerUnitGravity = 1000;
    float mCamberStiffnessPerUnitGravity = 5.729578f;
    float mFrictionVsSlipGraph[3][2] = {{0, 1}, {0.1f, 1}, {1, 1}};
    uint32_t mType = 0;
};

// The forces of one tyre: called per wheel and substep with the wheel's
// shader data and its state; writes the wheel torque, the longitudinal and
// lateral forces and the aligning moment.
using PxVehicleComputeTireForce = void (*)(const void* shaderData, float tireFriction, float longSlip, float latSlip,
                                           float camber, float wheelOmega, float wheelRadius, float recipWheelRadius,
                                           float restTireLoad, float normalisedTireLoad, float tireLoad, float gravity,
                                           float recipGravity, float& wheelTorque, float& tireLongForceMag,
                                           float& tireLatForceMag, float& tireAlignMoment);

// Per-wheel settings of a vehicle; wheels start disabled.
class PxVehicleWheelsSimData
{
public:
    uint32_t getNbWheels() const { return m_Count; }
    void enableWheel(uint32_t wheel);
    void disableWheel(uint32_t wheel);
    bool getIsWheelDisabled(uint32_t wheel) const;
    void setSuspensionData(uint32_t wheel, const PxVehicleSuspensionData& data);
    const PxVehicleSuspensionData& getSuspensionData(uint32_t wheel) const;
    void setWheelData(uint32_t wheel, const PxVehicleWheelData& data);
    const PxVehicleWheelData& getWheelData(uint32_t wheel) const;
    void setTireData(uint32_t wheel, const PxVehicleTireData& data);
    const PxVehicleTireData& getTireData(uint32_t wheel) const;
    void setSuspTravelDirection(uint32_t wheel, const PxVec3& direction);
    const PxVec3& getSuspTravelDirection(uint32_t wheel) const;
    void setWheelCentreOffset(uint32_t wheel, const PxVec3& offset);
    const PxVec3& getWheelCentreOffset(uint32_t wheel) const;
    void setSuspForceAppPointOffset(uint32_t wheel, const PxVec3& offset);
    const PxVec3& getSuspForceAppPointOffset(uint32_t wheel) const;
    void setTireForceAppPointOffset(uint32_t wheel, const PxVec3& offset);
    const PxVec3& getTireForceAppPointOffset(uint32_t wheel) const;
    void setWheelShapeMapping(uint32_t wheel, int32_t shape);
    void setSceneQueryFilterData(uint32_t wheel, const PxFilterData& data);
    const PxFilterData& getSceneQueryFilterData(uint32_t wheel) const;
    // Below the forward speed threshold the wheels take belowThreshold steps
    // per update, above it aboveThreshold.
    void setSubStepCount(float thresholdLongitudinalSpeed, uint32_t belowThreshold, uint32_t aboveThreshold);
    void getSubStepCount(float& threshold, uint32_t& below, uint32_t& above) const;
    void setMinLongSlipDenominator(float denominator);
    // Load filtering of the tyres, copied between vehicles as it is.
    void setTireLoadFilterData(const float (&filter)[4]);
    const float* getTireLoadFilterData() const { return m_TireLoadFilter; }
    // Wheel srcWheel of another vehicle's data into wheel of this one.
    void copy(const PxVehicleWheelsSimData& source, uint32_t sourceWheel, uint32_t wheel);

    struct Wheel
    {
        PxVehicleSuspensionData suspension;
        PxVehicleWheelData wheel;
        PxVehicleTireData tire;
        PxVec3 travel{0, -1, 0};
        PxVec3 centre, suspensionForcePoint, tireForcePoint;
        int32_t shape = -1;
        PxFilterData filter;
        bool disabled = true;
    };

private:
    friend class PxVehicleNoDrive;
    bool Valid(uint32_t wheel, const char* call) const;

    uint32_t m_Count = 0;
    Wheel m_Wheels[PX_MAX_NB_WHEELS];
    float m_Threshold = 5.0f;
    uint32_t m_Below = 3, m_Above = 1;
    float m_MinLongSlipDenominator = 4.0f;
    float m_TireLoadFilter[4] = {0, 0, 2, 3};
};

// The spinning state of the wheels and the tyre shader.
class PxVehicleWheelsDynData
{
public:
    void setWheelRotationSpeed(uint32_t wheel, float speed);
    float getWheelRotationSpeed(uint32_t wheel) const;
    void setWheelRotationAngle(uint32_t wheel, float angle);
    float getWheelRotationAngle(uint32_t wheel) const;
    void setTireForceShaderFunction(PxVehicleComputeTireForce shader) { m_Shader = shader; }
    void setTireForceShaderData(uint32_t wheel, const void* data);
    const void* getTireForceShaderData(uint32_t wheel) const;
    // A user slot per wheel.
    void setUserData(uint32_t wheel, void* data);
    void* getUserData(uint32_t wheel) const;

private:
    friend class PxVehicleNoDrive;
    uint32_t m_Count = 0;
    float m_Speed[PX_MAX_NB_WHEELS] = {};
    float m_Angle[PX_MAX_NB_WHEELS] = {};
    float m_Jounce[PX_MAX_NB_WHEELS] = {};
    const void* m_ShaderData[PX_MAX_NB_WHEELS] = {};
    void* m_User[PX_MAX_NB_WHEELS] = {};
    PxVehicleComputeTireForce m_Shader = nullptr;
};

// What a wheel met in the last update.
struct PxWheelQueryResult
{
    PxVec3 suspLineStart, suspLineDir;
    float suspLineLength = 0;
    bool isInAir = true;
    PxRigidActor* tireContactActor = nullptr;
    PxShape* tireContactShape = nullptr;
    const PxMaterial* tireSurfaceMaterial = nullptr;
    uint32_t tireSurfaceType = 0xFFFFFFFF;
    PxVec3 tireContactPoint, tireContactNormal;
    float tireFriction = 0;
    float suspJounce = 0;
    float suspSpringForce = 0;
    PxVec3 tireLongitudinalDir, tireLateralDir;
    float longitudinalSlip = 0, lateralSlip = 0;
    float steerAngle = 0;
    PxTransform localPose;
};

// One vehicle's results, as the update writes them.
struct PxVehicleWheelQueryResult
{
    PxWheelQueryResult* wheelQueryResults = nullptr;
    uint32_t nbWheelQueryResults = 0;
};

// The friction of tyre types on surface types (the engine's tyre shader
// reads none of it).
class PxVehicleDrivableSurfaceToTireFrictionPairs
{
public:
    static PxVehicleDrivableSurfaceToTireFrictionPairs* allocate(uint32_t tireTypes, uint32_t surfaceTypes);
    void setup(uint32_t tireTypes, uint32_t surfaceTypes, const PxMaterial** materials, const uint32_t* surfaceKinds);
    void release();

private:
    uint32_t m_Tires = 0, m_Surfaces = 0;
};

// A vehicle whose wheels are driven, braked and steered one by one.
class PxVehicleNoDrive
{
public:
    // Null (with a report) for more than 20 wheels.
    static PxVehicleNoDrive* allocate(uint32_t wheelCount);
    void free();
    // Takes the actor and a copy of the wheel data.
    void setup(PxPhysics& physics, PxRigidDynamic& actor, const PxVehicleWheelsSimData& wheels);
    void setToRestState();
    PxRigidDynamic* getRigidDynamicActor() const { return m_Actor; }
    uint32_t getNbWheels() const { return m_Count; }
    void setDriveTorque(uint32_t wheel, float torque);
    float getDriveTorque(uint32_t wheel) const;
    void setBrakeTorque(uint32_t wheel, float torque);
    float getBrakeTorque(uint32_t wheel) const;
    void setSteerAngle(uint32_t wheel, float radians);
    float getSteerAngle(uint32_t wheel) const;

    PxVehicleWheelsSimData mWheelsSimData;
    PxVehicleWheelsDynData mWheelsDynData;

    // The kit's side of the batched rays and the update (KitVehicles.cpp).
    struct RayRecord
    {
        PxRaycastQueryResult* result = nullptr;
    };
    RayRecord m_Rays[PX_MAX_NB_WHEELS];
    void Update(float dt, const PxVec3& gravity, PxVehicleWheelQueryResult& results);

private:
    PxVehicleNoDrive() = default;
    bool IsOnGround(uint32_t wheel) const;
    void UpdateWheel(uint32_t wheel, float dt, float gravity, const PxVec3& up, uint32_t grounded,
                     PxWheelQueryResult& result, PxVec3& force, PxVec3& torque);

    uint32_t m_Count = 0;
    PxRigidDynamic* m_Actor = nullptr;
    float m_Drive[PX_MAX_NB_WHEELS] = {};
    float m_Brake[PX_MAX_NB_WHEELS] = {};
    float m_Steer[PX_MAX_NB_WHEELS] = {};
};

bool PxInitVehicleSDK(PxPhysics& physics, void* serializationRegistry = nullptr);
void PxCloseVehicleSDK(void* serializationRegistry = nullptr);
// One suspension ray per enabled wheel of the vehicles, through the batch
// query, answered into the results (at least one per wheel).
void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, uint32_t nbVehicles, PxVehicleNoDrive** vehicles,
                                 uint32_t nbSceneQueryResults, PxRaycastQueryResult* sceneQueryResults,
                                 const bool* vehiclesToRaycast = nullptr);
// Suspension, tyre and wheel forces of the vehicles for dt, from the last rays.
void PxVehicleUpdates(float timestep, const PxVec3& gravity,
                      const PxVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs, uint32_t nbVehicles,
                      PxVehicleNoDrive** vehicles, PxVehicleWheelQueryResult* vehicleWheelQueryResults);
// The sprung masses that put the centre of mass where the wheels carry it:
// their weighted centre lies at the centre of mass along the two axes other
// than gravity's. Negative masses mean no such share exists.
void PxVehicleComputeSprungMasses(uint32_t nbSprungMasses, const PxVec3* sprungMassCoordinates,
                                  const PxVec3& centreOfMass, float totalMass, uint32_t gravityDirection,
                                  float* sprungMasses);
