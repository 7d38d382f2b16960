// The kit's vehicles without drive train, a wheel model of our own: each
// enabled wheel's suspension ray gives its compression; a spring-damper that
// carries the wheel's sprung mass pushes the body up along the travel; the
// tyre's forces come from the vehicle's shader at the slips of the contact;
// the wheel spins under drive, brake, damping and tyre torque (integrated
// implicitly in the tyre's response, in substeps).

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Physics3D/Kit/KitInternal.h"
#include "Runtime/Physics3D/PhysicsKitVehicles.h"

namespace
{
bool s_VehicleSDK = false;

PxVec3 Cross(const PxVec3& a, const PxVec3& b)
{
    return PxVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

PxVec3 Normalised(const PxVec3& v, const PxVec3& fallback)
{
    const float length = v.magnitude();
    return length > 1e-6f ? v * (1.0f / length) : fallback;
}

PxQuat AxisAngle(const PxVec3& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return PxQuat(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

// The mass of the body as a push along the direction at the offset from
// its centre of mass feels it.
float EffectiveMass(const PxRigidDynamic& actor, const PxTransform& frame, const PxVec3& offset,
                    const PxVec3& direction)
{
    const float inverseMass = actor.getInvMass();
    const PxQuat massRotation = frame.q * actor.getCMassLocalPose().q;
    const PxVec3 arm = massRotation.rotateInv(Cross(offset, direction));
    const PxVec3 inertia = actor.getMassSpaceInertiaTensor();
    const float angular = (inertia.x > 0 ? arm.x * arm.x / inertia.x : 0) +
                          (inertia.y > 0 ? arm.y * arm.y / inertia.y : 0) +
                          (inertia.z > 0 ? arm.z * arm.z / inertia.z : 0);
    const float total = inverseMass + angular;
    return total > 0 ? 1.0f / total : 0.0f;
}

// The world frame the wheel data is given in: the centre of mass with the actor's rotation.
PxTransform MassFrame(const PxRigidDynamic& actor)
{
    const PxTransform pose = actor.getGlobalPose();
    return PxTransform(pose.transform(actor.getCMassLocalPose().p), pose.q);
}
} // namespace

// ---- wheel data ----------------------------------------------------------------

bool PxVehicleWheelsSimData::Valid(uint32_t wheel, const char* call) const
{
    if (wheel < m_Count)
        return true;
    KIT_INVALID("%s: the wheel is not valid", call);
    return false;
}

void PxVehicleWheelsSimData::enableWheel(uint32_t wheel)
{
    if (Valid(wheel, "PxVehicleWheelsSimData::enableWheel"))
        m_Wheels[wheel].disabled = false;
}

void PxVehicleWheelsSimData::disableWheel(uint32_t wheel)
{
    if (Valid(wheel, "PxVehicleWheelsSimData::disableWheel"))
        m_Wheels[wheel].disabled = true;
}

bool PxVehicleWheelsSimData::getIsWheelDisabled(uint32_t wheel) const
{
    return wheel >= m_Count || m_Wheels[wheel].disabled;
}

// The per-wheel values: set on a valid wheel (else reported), read from the
// wheel (the last slot for an index past it).
#define SORVI_WHEEL_FIELD(Type, Setter, Getter, member, transform)                                                     \
    void PxVehicleWheelsSimData::Setter(uint32_t wheel, const Type& value)                                             \
    {                                                                                                                  \
        if (Valid(wheel, "PxVehicleWheelsSimData::" #Setter))                                                          \
            m_Wheels[wheel].member = transform;                                                                        \
    }                                                                                                                  \
    const Type& PxVehicleWheelsSimData::Getter(uint32_t wheel) const                                                   \
    {                                                                                                                  \
        return m_Wheels[std::min(wheel, PX_MAX_NB_WHEELS - 1)].member;                                                 \
    }
SORVI_WHEEL_FIELD(PxVehicleSuspensionData, setSuspensionData, getSuspensionData, suspension, value)
SORVI_WHEEL_FIELD(PxVehicleWheelData, setWheelData, getWheelData, wheel, value)
SORVI_WHEEL_FIELD(PxVehicleTireData, setTireData, getTireData, tire, value)
SORVI_WHEEL_FIELD(PxVec3, setSuspTravelDirection, getSuspTravelDirection, travel, Normalised(value, PxVec3(0, -1, 0)))
SORVI_WHEEL_FIELD(PxVec3, setWheelCentreOffset, getWheelCentreOffset, centre, value)
SORVI_WHEEL_FIELD(PxVec3, setSuspForceAppPointOffset, getSuspForceAppPointOffset, suspensionForcePoint, value)
SORVI_WHEEL_FIELD(PxVec3, setTireForceAppPointOffset, getTireForceAppPointOffset, tireForcePoint, value)
SORVI_WHEEL_FIELD(PxFilterData, setSceneQueryFilterData, getSceneQueryFilterData, filter, value)
#undef SORVI_WHEEL_FIELD

void PxVehicleWheelsSimData::setWheelShapeMapping(uint32_t wheel, int32_t shape)
{
    if (Valid(wheel, "PxVehicleWheelsSimData::setWheelShapeMapping"))
        m_Wheels[wheel].shape = shape;
}

void PxVehicleWheelsSimData::setSubStepCount(float threshold, uint32_t below, uint32_t above)
{
    if (!(threshold > 0) || below == 0 || above == 0)
        return KIT_INVALID("PxVehicleWheelsSimData::setSubStepCount: the counts are not valid");
    m_Threshold = threshold, m_Below = below, m_Above = above;
}

void PxVehicleWheelsSimData::getSubStepCount(float& threshold, uint32_t& below, uint32_t& above) const
{
    threshold = m_Threshold, below = m_Below, above = m_Above;
}

void PxVehicleWheelsSimData::setMinLongSlipDenominator(float denominator)
{
    if (!(denominator > 0))
        return KIT_INVALID("PxVehicleWheelsSimData::setMinLongSlipDenominator: the value is not valid");
    m_MinLongSlipDenominator = denominator;
}

void PxVehicleWheelsSimData::setTireLoadFilterData(const float (&filter)[4])
{
    std::copy(filter, filter + 4, m_TireLoadFilter);
}

void PxVehicleWheelsSimData::copy(const PxVehicleWheelsSimData& source, uint32_t sourceWheel, uint32_t wheel)
{
    if (sourceWheel >= source.m_Count || !Valid(wheel, "PxVehicleWheelsSimData::copy"))
        return;
    m_Wheels[wheel] = source.m_Wheels[sourceWheel];
}

// ---- dynamic data ----------------------------------------------------------------

void PxVehicleWheelsDynData::setWheelRotationSpeed(uint32_t wheel, float speed)
{
    if (wheel < m_Count && std::isfinite(speed))
        m_Speed[wheel] = speed;
}

float PxVehicleWheelsDynData::getWheelRotationSpeed(uint32_t wheel) const
{
    return wheel < m_Count ? m_Speed[wheel] : 0.0f;
}

void PxVehicleWheelsDynData::setWheelRotationAngle(uint32_t wheel, float angle)
{
    if (wheel < m_Count && std::isfinite(angle))
        m_Angle[wheel] = angle;
}

float PxVehicleWheelsDynData::getWheelRotationAngle(uint32_t wheel) const
{
    return wheel < m_Count ? m_Angle[wheel] : 0.0f;
}

void PxVehicleWheelsDynData::setTireForceShaderData(uint32_t wheel, const void* data)
{
    if (wheel < m_Count)
        m_ShaderData[wheel] = data;
}

const void* PxVehicleWheelsDynData::getTireForceShaderData(uint32_t wheel) const
{
    return wheel < m_Count ? m_ShaderData[wheel] : nullptr;
}

void PxVehicleWheelsDynData::setUserData(uint32_t wheel, void* data)
{
    if (wheel < m_Count)
        m_User[wheel] = data;
}

void* PxVehicleWheelsDynData::getUserData(uint32_t wheel) const
{
    return wheel < m_Count ? m_User[wheel] : nullptr;
}

// ---- friction pairs ------------------------------------------------------------

PxVehicleDrivableSurfaceToTireFrictionPairs* PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(uint32_t tires,
                                                                                                   uint32_t surfaces)
{
    auto* pairs = new (std::nothrow) PxVehicleDrivableSurfaceToTireFrictionPairs;
    if (pairs != nullptr)
        pairs->m_Tires = tires, pairs->m_Surfaces = surfaces;
    return pairs;
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::setup(uint32_t tires, uint32_t surfaces, const PxMaterial**,
                                                        const uint32_t*)
{
    m_Tires = tires, m_Surfaces = surfaces;
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::release()
{
    delete this;
}

// ---- the vehicle -----------------------------------------------------------------

PxVehicleNoDrive* PxVehicleNoDrive::allocate(uint32_t wheelCount)
{
    if (wheelCount == 0 || wheelCount > PX_MAX_NB_WHEELS)
    {
        KIT_INVALID("PxVehicleNoDrive::allocate: a vehicle has 1 to 20 wheels");
        return nullptr;
    }
    auto* vehicle = new (std::nothrow) PxVehicleNoDrive;
    if (vehicle == nullptr)
        return nullptr;
    vehicle->m_Count = wheelCount;
    vehicle->mWheelsSimData.m_Count = wheelCount;
    vehicle->mWheelsDynData.m_Count = wheelCount;
    return vehicle;
}

void PxVehicleNoDrive::free()
{
    delete this;
}

void PxVehicleNoDrive::setup(PxPhysics&, PxRigidDynamic& actor, const PxVehicleWheelsSimData& wheels)
{
    m_Actor = &actor;
    const uint32_t count = m_Count;
    mWheelsSimData = wheels;
    mWheelsSimData.m_Count = count;
}

void PxVehicleNoDrive::setToRestState()
{
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        mWheelsDynData.m_Speed[i] = mWheelsDynData.m_Angle[i] = mWheelsDynData.m_Jounce[i] = 0;
        m_Drive[i] = m_Brake[i] = m_Steer[i] = 0;
    }
}

void PxVehicleNoDrive::setDriveTorque(uint32_t wheel, float torque)
{
    if (wheel < m_Count && std::isfinite(torque))
        m_Drive[wheel] = torque;
}

float PxVehicleNoDrive::getDriveTorque(uint32_t wheel) const
{
    return wheel < m_Count ? m_Drive[wheel] : 0.0f;
}

void PxVehicleNoDrive::setBrakeTorque(uint32_t wheel, float torque)
{
    if (wheel < m_Count && std::isfinite(torque))
        m_Brake[wheel] = std::max(torque, 0.0f);
}

float PxVehicleNoDrive::getBrakeTorque(uint32_t wheel) const
{
    return wheel < m_Count ? m_Brake[wheel] : 0.0f;
}

void PxVehicleNoDrive::setSteerAngle(uint32_t wheel, float radians)
{
    if (wheel < m_Count && std::isfinite(radians))
        m_Steer[wheel] = radians;
}

float PxVehicleNoDrive::getSteerAngle(uint32_t wheel) const
{
    return wheel < m_Count ? m_Steer[wheel] : 0.0f;
}

bool PxVehicleNoDrive::IsOnGround(uint32_t i) const
{
    const PxVehicleWheelsSimData::Wheel& sim = mWheelsSimData.m_Wheels[i];
    const PxRaycastQueryResult* ray = m_Rays[i].result;
    const float length = sim.suspension.mMaxCompression + sim.suspension.mMaxDroop + std::max(sim.wheel.mRadius, 1e-5f);
    return ray != nullptr && ray->hasBlock && ray->block.distance <= length;
}

void PxVehicleNoDrive::Update(float dt, const PxVec3& gravity, PxVehicleWheelQueryResult& results)
{
    if (m_Actor == nullptr || m_Actor->getScene() == nullptr || !(dt > 0))
        return;
    const float g = gravity.magnitude();
    const PxVec3 up = Normalised(gravity * -1.0f, PxVec3(0, 1, 0));
    PxVec3 force, torque;
    uint32_t grounded = 0;
    for (uint32_t i = 0; i < m_Count; ++i)
        grounded += !mWheelsSimData.m_Wheels[i].disabled && IsOnGround(i) ? 1u : 0u;
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        if (mWheelsSimData.m_Wheels[i].disabled || results.wheelQueryResults == nullptr ||
            i >= results.nbWheelQueryResults)
            continue;
        UpdateWheel(i, dt, g, up, grounded, results.wheelQueryResults[i], force, torque);
    }
    if (force.magnitudeSquared() > 0 || torque.magnitudeSquared() > 0)
    {
        m_Actor->addForce(force, PxForceMode::eFORCE, true);
        m_Actor->addTorque(torque, PxForceMode::eFORCE, true);
    }
}

void PxVehicleNoDrive::UpdateWheel(uint32_t i, float dt, float g, const PxVec3& up, uint32_t grounded,
                                   PxWheelQueryResult& result, PxVec3& force, PxVec3& torque)
{
    const PxVehicleWheelsSimData::Wheel& sim = mWheelsSimData.m_Wheels[i];
    const PxTransform frame = MassFrame(*m_Actor);
    const PxVec3 travel = frame.q.rotate(sim.travel);
    const PxVec3 centre = frame.transform(sim.centre);
    const float radius = std::max(sim.wheel.mRadius, 1e-5f);
    const float compression = sim.suspension.mMaxCompression, droop = sim.suspension.mMaxDroop;
    result.suspLineStart = centre - travel * compression;
    result.suspLineDir = travel;
    result.suspLineLength = compression + droop + radius;
    result.steerAngle = m_Steer[i];

    const PxRaycastQueryResult* ray = m_Rays[i].result;
    const bool onGround = IsOnGround(i);
    float& jounce = mWheelsDynData.m_Jounce[i];
    const float previousJounce = jounce;
    jounce = onGround ? std::clamp(compression - (ray->block.distance - radius), -droop, compression) : -droop;
    result.isInAir = !onGround;
    result.suspJounce = jounce;
    result.tireContactActor = onGround ? ray->block.actor : nullptr;
    result.tireContactShape = onGround ? ray->block.shape : nullptr;
    result.tireSurfaceType = onGround ? 0u : 0xFFFFFFFFu;
    result.tireFriction = onGround ? 1.0f : 0.0f;
    float& speed = mWheelsDynData.m_Speed[i];
    const float inertia = std::max(sim.wheel.mMOI, 1e-5f);
    const float sprung = sim.suspension.mSprungMass;
    const PxVec3 com = frame.p;
    if (!onGround)
    {
        result.suspSpringForce = 0;
        result.tireContactPoint = result.tireContactNormal = PxVec3();
        result.longitudinalSlip = result.lateralSlip = 0;
        speed += dt * (m_Drive[i] - sim.wheel.mDampingRate * speed) / inertia;
        const float stop = m_Brake[i] * dt / inertia;
        speed = std::fabs(speed) <= stop ? 0.0f : speed - std::copysign(stop, speed);
        mWheelsDynData.m_Angle[i] += speed * dt;
        result.localPose =
            PxTransform(sim.centre - sim.travel * jounce,
                        AxisAngle(PxVec3(0, 1, 0), m_Steer[i]) * AxisAngle(PxVec3(1, 0, 0), mWheelsDynData.m_Angle[i]));
        return;
    }
    // The suspension carries the sprung mass at rest and pushes by compression and its speed.
    const float spring = std::max(0.0f, sprung * g + sim.suspension.mSpringStrength * jounce +
                                            sim.suspension.mSpringDamperRate * (jounce - previousJounce) / dt);
    result.suspSpringForce = spring;
    const PxVec3 push = travel * -spring;
    const PxVec3 suspensionPoint = frame.transform(sim.suspensionForcePoint);
    force += push;
    torque += Cross(suspensionPoint - com, push);

    // The tyre: its directions on the ground, the contact's velocity and the slips.
    const PxVec3 normal = Normalised(ray->block.normal, up);
    const PxVec3 forward = frame.q.rotate(AxisAngle(PxVec3(0, 1, 0), m_Steer[i]).rotate(PxVec3(0, 0, 1)));
    const PxVec3 longitudinal = Normalised(forward - normal * forward.dot(normal), forward);
    const PxVec3 lateral = Normalised(Cross(normal, longitudinal), PxVec3(1, 0, 0));
    const PxVec3 contact = ray->block.position;
    const PxVec3 velocity = PxRigidBodyExt::getVelocityAtPos(*m_Actor, contact);
    const float vLong = velocity.dot(longitudinal), vLat = velocity.dot(lateral);
    const float longDenominator = std::max(std::fabs(vLong), mWheelsSimData.m_MinLongSlipDenominator);
    const float latSlip = std::atan2(vLat, std::max(std::fabs(vLong), 1.0f));
    const PxVehicleComputeTireForce shader = mWheelsDynData.m_Shader;
    const void* data = mWheelsDynData.m_ShaderData[i];
    const float restLoad = std::max(sprung * g, 1e-5f);
    auto tire = [&](float omega, float& longForce, float& latForce, float& wheelTorque)
    {
        longForce = latForce = wheelTorque = 0;
        if (shader == nullptr || data == nullptr)
            return;
        float align = 0;
        const float longSlip = (omega * radius - vLong) / longDenominator;
        shader(data, result.tireFriction, longSlip, latSlip, 0, omega, radius, 1.0f / radius, restLoad,
               spring / restLoad, spring, g, g > 0 ? 1.0f / g : 0.0f, wheelTorque, longForce, latForce, align);
    };
    float threshold = 0;
    uint32_t below = 1, above = 1;
    mWheelsSimData.getSubStepCount(threshold, below, above);
    const uint32_t steps = std::max(1u, std::fabs(vLong) < threshold ? below : above);
    const float h = dt / float(steps);
    float longSum = 0, latSum = 0;
    for (uint32_t step = 0; step < steps; ++step)
    {
        float longForce, latForce, wheelTorque;
        tire(speed, longForce, latForce, wheelTorque);
        // The tyre's torque answers the spin: integrate it implicitly.
        const float delta = 1e-3f * std::max(1.0f, std::fabs(speed));
        float longNext, latNext, torqueNext;
        tire(speed + delta, longNext, latNext, torqueNext);
        const float slope = std::min(0.0f, (torqueNext - wheelTorque) / delta) - sim.wheel.mDampingRate;
        const float total = m_Drive[i] + wheelTorque - sim.wheel.mDampingRate * speed;
        speed += h * total / (inertia - h * slope);
        const float stop = m_Brake[i] * h / inertia;
        speed = std::fabs(speed) <= stop ? 0.0f : speed - std::copysign(stop, speed);
        longSum += longForce;
        latSum += latForce;
    }
    mWheelsDynData.m_Angle[i] += speed * dt;
    float longForce = longSum / float(steps), latForce = latSum / float(steps);
    // A tyre's grip stops its share of the contact's sliding within a step,
    // never reverses it: the body's mass as the contact point feels it
    // sideways, shared by the wheels on the ground.
    const float share = EffectiveMass(*m_Actor, frame, contact - com, lateral) / (dt * float(std::max(grounded, 1u)));
    latForce = std::clamp(latForce, -share * std::fabs(vLat), share * std::fabs(vLat));
    const PxVec3 tireForce = longitudinal * longForce + lateral * latForce;
    const PxVec3 tirePoint = frame.transform(sim.tireForcePoint);
    force += tireForce;
    torque += Cross(tirePoint - com, tireForce);

    result.tireContactPoint = contact;
    result.tireContactNormal = normal;
    result.tireLongitudinalDir = longitudinal;
    result.tireLateralDir = lateral;
    result.longitudinalSlip = (speed * radius - vLong) / longDenominator;
    result.lateralSlip = latSlip;
    result.localPose =
        PxTransform(sim.centre - sim.travel * jounce,
                    AxisAngle(PxVec3(0, 1, 0), m_Steer[i]) * AxisAngle(PxVec3(1, 0, 0), mWheelsDynData.m_Angle[i]));
}

// ---- the passes ----------------------------------------------------------------

bool PxInitVehicleSDK(PxPhysics&, void*)
{
    s_VehicleSDK = true;
    return true;
}

void PxCloseVehicleSDK(void*)
{
    s_VehicleSDK = false;
}

void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, uint32_t nbVehicles, PxVehicleNoDrive** vehicles,
                                 uint32_t nbSceneQueryResults, PxRaycastQueryResult* sceneQueryResults,
                                 const bool* vehiclesToRaycast)
{
    if (batchQuery == nullptr || vehicles == nullptr || sceneQueryResults == nullptr)
        return KIT_INVALID("PxVehicleSuspensionRaycasts: the batch query, vehicles and results are required");
    uint32_t used = 0;
    for (uint32_t v = 0; v < nbVehicles; ++v)
    {
        PxVehicleNoDrive* vehicle = vehicles[v];
        for (PxVehicleNoDrive::RayRecord& record : vehicle->m_Rays)
            record.result = nullptr;
        PxRigidDynamic* actor = vehicle->getRigidDynamicActor();
        if (actor == nullptr || (vehiclesToRaycast != nullptr && !vehiclesToRaycast[v]))
            continue;
        const PxTransform frame = MassFrame(*actor);
        for (uint32_t i = 0; i < vehicle->getNbWheels() && used < nbSceneQueryResults; ++i)
        {
            const PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
            if (sim.getIsWheelDisabled(i))
                continue;
            const PxVehicleSuspensionData& suspension = sim.getSuspensionData(i);
            const PxVec3 travel = frame.q.rotate(sim.getSuspTravelDirection(i));
            const PxVec3 start = frame.transform(sim.getWheelCentreOffset(i)) - travel * suspension.mMaxCompression;
            const float length =
                suspension.mMaxCompression + suspension.mMaxDroop + std::max(sim.getWheelData(i).mRadius, 1e-5f);
            batchQuery->raycast(
                start, travel, length, 0, PxHitFlag::eDEFAULT,
                PxQueryFilterData(sim.getSceneQueryFilterData(i), PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC),
                nullptr);
            vehicle->m_Rays[i].result = &sceneQueryResults[used++];
        }
    }
    batchQuery->execute();
}

void PxVehicleUpdates(float timestep, const PxVec3& gravity, const PxVehicleDrivableSurfaceToTireFrictionPairs&,
                      uint32_t nbVehicles, PxVehicleNoDrive** vehicles, PxVehicleWheelQueryResult* results)
{
    if (vehicles == nullptr || results == nullptr)
        return KIT_INVALID("PxVehicleUpdates: the vehicles and their results are required");
    for (uint32_t v = 0; v < nbVehicles; ++v)
        vehicles[v]->Update(timestep, gravity, results[v]);
}

void PxVehicleComputeSprungMasses(uint32_t count, const PxVec3* points, const PxVec3& centre, float total,
                                  uint32_t gravityDirection, float* masses)
{
    if (count == 0 || points == nullptr || masses == nullptr)
        return;
    // The two axes across gravity.
    const int a = gravityDirection == 0 ? 1 : 0, b = gravityDirection == 2 ? 1 : 2;
    auto coordinate = [](const PxVec3& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); };
    const double even = double(total) / count;
    if (count == 1)
    {
        masses[0] = total;
        return;
    }
    // The masses nearest to an even share whose weighted centre is the
    // centre of mass: even + A^T l with (A A^T) l = b - A even, A's rows
    // being 1, the a coordinates and the b coordinates.
    double rows[3][PX_MAX_NB_WHEELS];
    for (uint32_t i = 0; i < count; ++i)
    {
        rows[0][i] = 1;
        rows[1][i] = coordinate(points[i], a) - coordinate(centre, a);
        rows[2][i] = coordinate(points[i], b) - coordinate(centre, b);
    }
    double m[3][3] = {}, rhs[3] = {0, 0, 0};
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            for (uint32_t i = 0; i < count; ++i)
                m[r][c] += rows[r][i] * rows[c][i];
        for (uint32_t i = 0; i < count; ++i)
            rhs[r] -= rows[r][i] * even;
    }
    rhs[0] += total;
    // Solve with Gauss-Jordan; a direction without spread (wheels in a line) drops out.
    double lambda[3] = {0, 0, 0};
    int pivotOf[3] = {-1, -1, -1};
    for (int c = 0; c < 3; ++c)
    {
        int pivot = -1;
        double best = 1e-9;
        for (int r = 0; r < 3; ++r)
        {
            bool used = false;
            for (int k = 0; k < c; ++k)
                used = used || pivotOf[k] == r;
            if (!used && std::fabs(m[r][c]) > best)
                best = std::fabs(m[r][c]), pivot = r;
        }
        if (pivot < 0)
            continue;
        pivotOf[c] = pivot;
        for (int r = 0; r < 3; ++r)
        {
            if (r == pivot)
                continue;
            const double f = m[r][c] / m[pivot][c];
            for (int k = 0; k < 3; ++k)
                m[r][k] -= f * m[pivot][k];
            rhs[r] -= f * rhs[pivot];
        }
    }
    for (int c = 0; c < 3; ++c)
        if (pivotOf[c] >= 0)
            lambda[c] = rhs[pivotOf[c]] / m[pivotOf[c]][c];
    for (uint32_t i = 0; i < count; ++i)
        masses[i] = float(even + lambda[0] * rows[0][i] + lambda[1] * rows[1][i] + lambda[2] * rows[2][i]);
}
