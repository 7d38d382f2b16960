#include "Runtime/Physics3D/Vehicles/VehicleModule.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"
#include "Runtime/Physics3D/PhysicsClasses.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/WheelCollider.h"

namespace
{
VehicleRegistry s_Registry;
constexpr size_t kInitialCapacity = 256;
constexpr uint32_t kFirstRaycastCapacity = 128;
constexpr uint32_t kRaycastHeadroom = 32;
constexpr uint32_t kShapeBatch = 8;

float CurveValue(const WheelFrictionCurve& curve, float slip)
{
    const float s = std::fabs(slip);
    if (s < curve.m_ExtremumSlip)
    {
        const float t = s / curve.m_ExtremumSlip;
        return (t + t * t - t * t * t) * curve.m_ExtremumValue;
    }
    if (s < curve.m_AsymptoteSlip)
    {
        const float t = (s - curve.m_ExtremumSlip) / (curve.m_AsymptoteSlip - curve.m_ExtremumSlip);
        return curve.m_ExtremumValue + (curve.m_AsymptoteValue - curve.m_ExtremumValue) * (3 * t * t - 2 * t * t * t);
    }
    return curve.m_AsymptoteValue;
}

float Sign(float value)
{
    return value >= 0 ? 1.0f : -1.0f;
}

float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

uint32_t RoundDownToFour(uint32_t value)
{
    return value & ~3u;
}

// Word 2's upper half names the vehicle (index + 1).
uint32_t WithVehicle(uint32_t word2, int32_t index)
{
    return (word2 & 0xFFFFu) | (uint32_t(index + 1) << 16);
}

Rigidbody* BodyOf(const PxVehicleNoDrive& vehicle)
{
    PxRigidDynamic* actor = vehicle.getRigidDynamicActor();
    return actor != nullptr ? static_cast<Rigidbody*>(actor->userData) : nullptr;
}
} // namespace

void WheelTireForce(const void* shaderData, float, float longSlip, float latSlip, float, float, float wheelRadius,
                    float, float, float, float tireLoad, float, float, float& wheelTorque, float& tireLongForceMag,
                    float& tireLatForceMag, float& tireAlignMoment)
{
    const WheelFrictionCurve* curves = static_cast<const WheelFrictionCurve*>(shaderData);
    const WheelFrictionCurve& forward = curves[0];
    const WheelFrictionCurve& sideways = curves[1];
    float fLong = CurveValue(forward, longSlip) * Sign(longSlip);
    float fLat = -CurveValue(sideways, latSlip) * Sign(latSlip);
    const float a = fLong / forward.m_ExtremumValue, b = fLat / sideways.m_ExtremumValue;
    const float k = a * a + b * b;
    if (k > 1)
    {
        const float scale = 1.0f / std::sqrt(k);
        fLong *= scale;
        fLat *= scale;
    }
    tireLongForceMag = FiniteOrZero(forward.m_Stiffness * fLong * tireLoad);
    tireLatForceMag = FiniteOrZero(sideways.m_Stiffness * fLat * tireLoad);
    wheelTorque = FiniteOrZero(-tireLongForceMag * wheelRadius);
    tireAlignMoment = 0;
}

VehicleRegistry& GetVehicleRegistry()
{
    return s_Registry;
}

void InstallVehicleModule()
{
    SetVehiclesInterface(&s_Registry);
    SetWheelRaycastQueries(&s_Registry);
}

void RemoveVehicleModule()
{
    if (GetVehiclesInterface() == &s_Registry)
        SetVehiclesInterface(nullptr);
    if (GetWheelRaycastQueries() == &s_Registry)
        SetWheelRaycastQueries(nullptr);
}

bool VehicleRegistry::SupportsTrigger(const Collider& collider) const
{
    return collider.SupportsTrigger();
}

bool VehicleRegistry::GetIsTrigger(const Collider& collider) const
{
    return collider.GetIsTrigger();
}

bool VehicleRegistry::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    const PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr && manager->GetIgnoreLayerCollision(layerA, layerB);
}

bool VehicleRegistry::IsCollisionIgnoredBetween(const PxFilterData& a, const PxFilterData& b) const
{
    return CollidersIgnoreEachOther(a, b);
}

bool VehicleRegistry::InitVehicleSDK(void* serializationRegistry)
{
    PxPhysics* physics = GetPhysicsObject();
    return physics != nullptr && PxInitVehicleSDK(*physics, serializationRegistry);
}

void VehicleRegistry::OnPhysicsCreated()
{
    InitializeVehicles();
}

void VehicleRegistry::Shutdown()
{
    std::vector<PxVehicleNoDrive*>().swap(m_Vehicles);
    std::vector<PxVehicleWheelQueryResult>().swap(m_Results);
    std::vector<int32_t>().swap(m_Dirty);
    std::vector<bool>().swap(m_DirtyBits);
    PxCloseVehicleSDK(nullptr);
}

void VehicleRegistry::MakeBuffer(uint32_t capacity)
{
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    const size_t bytes =
        sizeof(WheelRaycastBuffers) + capacity * (sizeof(PxRaycastQueryResult) + sizeof(PxRaycastHit)) + 16;
    void* block = LabelAlloc(bytes, 16, kMemPhysics, 0, __FILE__, __LINE__);
    if (block == nullptr)
        return;
    auto* buffer = new (block) WheelRaycastBuffers();
    uint8_t* after = static_cast<uint8_t*>(block) + ((sizeof(WheelRaycastBuffers) + 15) & ~size_t(15));
    buffer->resultBuffer = new (after) PxRaycastQueryResult[capacity];
    buffer->hitBuffer = new (after + capacity * sizeof(PxRaycastQueryResult)) PxRaycastHit[capacity];
    buffer->preFilter = &WheelRaycastPreFilter;
    buffer->reservedShader = nullptr;
    buffer->reservedShaderSize = 0;
    buffer->capacity = capacity;
    m_Buffer = buffer;
    m_BatchQuery = CreateWheelRaycastBatchQuery(*buffer, *scene);
}

void VehicleRegistry::FreeBuffer()
{
    if (m_BatchQuery != nullptr)
        m_BatchQuery->release();
    m_BatchQuery = nullptr;
    if (m_Buffer != nullptr)
        LabelFree(m_Buffer, kMemPhysics);
    m_Buffer = nullptr;
}

void VehicleRegistry::OnSceneCreated()
{
    m_Vehicles.reserve(kInitialCapacity);
    m_Results.reserve(kInitialCapacity);
    m_Dirty.reserve(kInitialCapacity);
    m_DirtyBits.assign(kInitialCapacity, false);
    m_WheelSlotTotal = 0;
    FreeBuffer();
    MakeBuffer(kFirstRaycastCapacity);
    if (m_FrictionPairs == nullptr)
        m_FrictionPairs = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
    if (m_FrictionPairs != nullptr)
    {
        const PxMaterial* materials[1] = {nullptr};
        const uint32_t surfaces[1] = {0};
        m_FrictionPairs->setup(1, 1, materials, surfaces);
    }
}

void VehicleRegistry::OnSceneReleased()
{
    FreeBuffer();
    if (m_FrictionPairs != nullptr)
        m_FrictionPairs->release();
    m_FrictionPairs = nullptr;
    for (PxVehicleNoDrive* vehicle : m_Vehicles)
    {
        // Neither the bodies nor the wheels keep a vehicle of a scene that is gone.
        for (uint32_t i = 0; i < vehicle->getNbWheels(); ++i)
            if (WheelCollider* wheel = GetWheelCollider(*vehicle, i))
                wheel->ForgetVehicle();
        if (Rigidbody* body = BodyOf(*vehicle))
            body->ForgetVehicle();
        vehicle->free();
    }
    m_Vehicles.clear();
    m_Results.clear();
    m_Dirty.clear();
    std::vector<bool>().swap(m_DirtyBits);
    m_WheelSlotTotal = 0;
}

void VehicleRegistry::MarkVehicleDirty(int32_t index)
{
    if (index < 0)
        return;
    if (size_t(index) >= m_DirtyBits.size())
        m_DirtyBits.resize(std::max(size_t(index) + 1, m_DirtyBits.size() * 2), false);
    if (m_DirtyBits[size_t(index)])
        return;
    m_DirtyBits[size_t(index)] = true;
    m_Dirty.push_back(index);
}

int32_t VehicleRegistry::RegisterVehicle(PxVehicleNoDrive& vehicle, PxWheelQueryResult* results, uint32_t wheelCount)
{
    const int32_t index = int32_t(m_Vehicles.size());
    m_WheelSlotTotal = RoundDownToFour(m_WheelSlotTotal + vehicle.getNbWheels() + 3);
    m_Vehicles.push_back(&vehicle);
    m_Results.push_back({results, wheelCount});
    MarkVehicleDirty(index);
    return index;
}

void VehicleRegistry::UnregisterVehicle(PxVehicleNoDrive& vehicle, int32_t index)
{
    if (index < 0 || size_t(index) >= m_Vehicles.size() || m_Vehicles[size_t(index)] != &vehicle)
        return;
    m_WheelSlotTotal = RoundDownToFour(m_WheelSlotTotal - std::min(m_WheelSlotTotal, vehicle.getNbWheels()));
    const size_t last = m_Vehicles.size() - 1;
    if (size_t(index) < last)
    {
        m_Vehicles[size_t(index)] = m_Vehicles[last];
        m_Results[size_t(index)] = m_Results[last];
        MarkVehicleDirty(index);
        if (Rigidbody* moved = BodyOf(*m_Vehicles[size_t(index)]))
            moved->SetVehicleIndex(index);
    }
    if (last < m_DirtyBits.size())
        m_DirtyBits[last] = false;
    m_Dirty.erase(std::remove(m_Dirty.begin(), m_Dirty.end(), int32_t(last)), m_Dirty.end());
    m_Vehicles.pop_back();
    m_Results.pop_back();
}

void VehicleRegistry::RewriteFilterWords(int32_t index)
{
    PxVehicleNoDrive& vehicle = *m_Vehicles[size_t(index)];
    if (PxRigidDynamic* actor = vehicle.getRigidDynamicActor())
    {
        PxShape* shapes[kShapeBatch];
        const uint32_t count = actor->getNbShapes();
        for (uint32_t start = 0; start < count; start += kShapeBatch)
        {
            const uint32_t got = actor->getShapes(shapes, kShapeBatch, start);
            for (uint32_t i = 0; i < got; ++i)
            {
                PxFilterData data = shapes[i]->getQueryFilterData();
                data.word2 = WithVehicle(data.word2, index);
                shapes[i]->setQueryFilterData(data);
            }
        }
    }
    for (uint32_t wheel = 0; wheel < vehicle.getNbWheels(); ++wheel)
    {
        PxFilterData data = vehicle.mWheelsSimData.getSceneQueryFilterData(wheel);
        if (data.word1 == 0 && data.word3 == 0)
            continue; // a disabled slot keeps its zero words
        data.word2 = WithVehicle(data.word2, index);
        vehicle.mWheelsSimData.setSceneQueryFilterData(wheel, data);
    }
}

void VehicleRegistry::Update(float dt)
{
    for (int32_t index : m_Dirty)
    {
        if (size_t(index) >= m_DirtyBits.size() || !m_DirtyBits[size_t(index)])
            continue;
        m_DirtyBits[size_t(index)] = false;
        if (size_t(index) < m_Vehicles.size())
            RewriteFilterWords(index);
    }
    m_Dirty.clear();
    std::fill(m_DirtyBits.begin(), m_DirtyBits.end(), false);
    if (m_Buffer == nullptr || m_Buffer->capacity < m_WheelSlotTotal)
    {
        const uint32_t capacity = m_WheelSlotTotal + kRaycastHeadroom;
        FreeBuffer();
        MakeBuffer(capacity);
    }
    PxScene* scene = GetPhysicsScene();
    if (m_Vehicles.empty() || m_BatchQuery == nullptr || scene == nullptr || m_FrictionPairs == nullptr)
        return;
    PxVehicleSuspensionRaycasts(m_BatchQuery, uint32_t(m_Vehicles.size()), m_Vehicles.data(), m_Buffer->capacity,
                                m_Buffer->resultBuffer);
    PxVehicleUpdates(dt, scene->getGravity(), *m_FrictionPairs, uint32_t(m_Vehicles.size()), m_Vehicles.data(),
                     m_Results.data());
}

void VehicleRegistry::OnShapeRemoved(const Collider& collider)
{
    const PxShape* shape = collider.GetShape();
    if (shape == nullptr)
        return;
    for (const PxVehicleWheelQueryResult& entry : m_Results)
        for (uint32_t i = 0; i < entry.nbWheelQueryResults; ++i)
        {
            PxWheelQueryResult& result = entry.wheelQueryResults[i];
            if (result.tireContactShape != shape)
                continue;
            result.tireContactActor = nullptr;
            result.tireContactShape = nullptr;
            result.isInAir = true;
        }
}

WheelCollider* VehicleRegistry::GetWheelCollider(const PxVehicleNoDrive& vehicle, uint32_t wheel) const
{
    return static_cast<WheelCollider*>(vehicle.mWheelsDynData.getUserData(wheel));
}

void VehicleRegistry::UpdateSprungMasses(PxVehicleNoDrive& vehicle, float totalMass)
{
    PxVec3 offsets[PX_MAX_NB_WHEELS];
    uint32_t wheels[PX_MAX_NB_WHEELS];
    uint32_t count = 0;
    for (uint32_t i = 0; i < vehicle.getNbWheels(); ++i)
    {
        if (vehicle.mWheelsSimData.getIsWheelDisabled(i))
            continue;
        if (WheelCollider* wheel = GetWheelCollider(vehicle, i))
            wheel->PlaceWheel();
        offsets[count] = vehicle.mWheelsSimData.getWheelCentreOffset(i);
        wheels[count++] = i;
    }
    if (count == 0)
        return;
    float masses[PX_MAX_NB_WHEELS];
    PxVehicleComputeSprungMasses(count, offsets, PxVec3(0, 0, 0), totalMass, 1, masses);
    bool negative = false;
    for (uint32_t k = 0; k < count; ++k)
        negative = negative || masses[k] < 0;
    for (uint32_t k = 0; k < count; ++k)
    {
        PxVehicleSuspensionData suspension = vehicle.mWheelsSimData.getSuspensionData(wheels[k]);
        suspension.mSprungMass = std::max(negative ? totalMass / float(count) : masses[k], 0.00001f);
        vehicle.mWheelsSimData.setSuspensionData(wheels[k], suspension);
    }
}
