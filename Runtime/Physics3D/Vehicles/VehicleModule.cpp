/*
 * Keeps the scene's wheeled vehicles in a dense array, with their wheel query results in a
 * parallel one, and simulates them once per Update. Registering, removing or marking a vehicle
 * queues its index; Update first writes queued indices into the filter words, then makes sure the
 * ray buffer is large enough, casts the suspension rays and steps the vehicles. The arrays live in
 * shared start-up objects, while the buffer, batch query and friction table belong to the
 * registry. OnSceneCreated must run before Update can simulate, and OnSceneReleased frees what the
 * scene's vehicles used.
 */
#include "Runtime/Physics3D/Vehicles/VehicleModule.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Physics3D/Components/PhysicsClasses.h"
#include "Runtime/Physics3D/Components/PhysicsManager.h"
#include "Runtime/Physics3D/Components/PhysicsStartupObjects.h"
#include "Runtime/Physics3D/Vehicles/WheelCollider.h"

namespace
{
VehicleRegistry s_Registry;
constexpr size_t kInitialCapacity = 256;
constexpr uint32_t kFirstRaycastCapacity = 128;
// Spare slots added when Update rebuilds the ray buffer, so that a few more wheels do not force
// another rebuild: a total of 132 slots gives a capacity of 164.
constexpr uint32_t kRaycastHeadroom = 32;
constexpr uint32_t kShapeBatch = 8;

// Both pieces meet at the extremum, so the curve has no jump there. With the default curve, slip
// 0.2 gives t = 0.5 and 0.5 + 0.25 - 0.125 = 0.625; slip 0.6 gives t = 0.5 on the falling piece
// and 1 - 0.5 * 0.5 = 0.75. The strict comparisons also keep a zero extremum slip, or an asymptote
// slip not above the extremum, from causing a division by zero.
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

// Clears the low two bits, so 9 becomes 8. A caller that adds 3 first rounds up instead.
uint32_t RoundDownToFour(uint32_t value)
{
    return value & ~3u;
}

// Word 2's upper half names the vehicle (index + 1).
uint32_t WithVehicle(uint32_t word2, int32_t index)
{
    return (word2 & 0xFFFFu) | (uint32_t(index + 1) << 16);
}

// Holds references, so changes reach the shared start-up objects directly. Two rules tie the
// members together: vehicles and results have the same length and order, and an index waiting in
// dirty has its bit set in bits, which keeps it from being queued twice.
struct VehicleStorage
{
    DynamicArray<PxVehicleNoDrive*>& vehicles;
    DynamicArray<PxVehicleWheelQueryResult>& results;
    DynamicArray<int32_t>& dirty;
    WheelHitBuffer& bits;
};

// Gives the storage only when all four start-up objects exist, so callers have one test to make
// and never work on a part of it.
std::optional<VehicleStorage> Storage()
{
    WheelVehicleList* vehicles = GetWheelVehicleList();
    WheelQueryResultList* results = GetWheelQueryResultList();
    WheelDirtyList* dirty = GetWheelDirtyList();
    WheelHitBuffer* bits = GetWheelHitBuffer();
    if (vehicles == nullptr || results == nullptr || dirty == nullptr || bits == nullptr)
        return std::nullopt;
    return VehicleStorage{vehicles->vehicles, results->results, dirty->indices, *bits};
}

// The actor's user data must be its Rigidbody or null, as the cast is unchecked.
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
    // Each force is measured against its own peak; a squared sum above 1 lies outside the friction
    // ellipse and both are scaled back onto it. With default curves and both slips at 0.4, a = 1
    // and b = -1, so k = 2 and both forces shrink to about 0.707 of their peak.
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
    // Uses the longitudinal force after its finite check, with the sign reversed because the
    // ground's push on the tyre turns the wheel the other way.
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
    // Each pointer is cleared only if it still names this registry, so another implementation
    // installed since then stays in place.
    if (GetVehiclesInterface() == &s_Registry)
        SetVehiclesInterface(nullptr);
    if (GetWheelRaycastQueries() == &s_Registry)
        SetWheelRaycastQueries(nullptr);
}

namespace
{
class VehicleModuleLifetime final : public VehicleModuleLifetimeInterface
{
public:
    void InstallModule() override { InstallVehicleModule(); }
    void RemoveModule() override { RemoveVehicleModule(); }
};
// Initialised at compile time, so it can be installed from other static initialisers whatever
// their order.
constinit VehicleModuleLifetime s_Lifetime;
} // namespace

void InstallVehicleModuleLifetime()
{
    VehicleModuleLifetimeSeam().Install(&s_Lifetime);
}

bool VehicleRegistry::SupportsTrigger(const Collider& collider) const
{
    return collider.SupportsTrigger();
}

bool VehicleRegistry::GetIsTrigger(const Collider& collider) const
{
    return collider.GetIsTrigger();
}

// Without a physics manager no layer pair is ignored.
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

// InitializeVehicles goes through the installed wheel raycast queries and fails without them, so
// InstallVehicleModule has to come first.
void VehicleRegistry::OnPhysicsCreated()
{
    InitializeVehicles();
}

bool VehicleRegistry::HasVehicles() const
{
    const std::optional<VehicleStorage> storage = Storage();
    return storage && (storage->dirty.Size() != 0 || storage->vehicles.Size() != 0);
}

size_t VehicleRegistry::GetVehicleCount() const
{
    const std::optional<VehicleStorage> storage = Storage();
    return storage ? storage->vehicles.Size() : 0;
}

// An index outside the array gives null. RewriteFilterWords relies on this for queued indices,
// including a negative one, which turns into a huge size_t.
PxVehicleNoDrive* VehicleRegistry::GetVehicle(size_t index) const
{
    const std::optional<VehicleStorage> storage = Storage();
    return storage && index < storage->vehicles.Size() ? storage->vehicles[index] : nullptr;
}

// Drops the arrays without freeing the vehicles they point to; OnSceneReleased does that and has
// to run earlier.
void VehicleRegistry::Shutdown()
{
    if (std::optional<VehicleStorage> storage = Storage())
    {
        storage->vehicles.ClearDealloc();
        storage->results.ClearDealloc();
        storage->dirty.ClearDealloc();
        storage->bits.Release();
    }
    PxCloseVehicleSDK(nullptr);
}

// Places the header, the query results and the hits in one allocation, so a single LabelFree
// releases them. With no scene or no memory, the members stay as FreeBuffer left them, null, and
// the next Update tries again.
void VehicleRegistry::MakeBuffer(uint32_t capacity)
{
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    // The extra 16 bytes cover the rounding of the header size below, which adds at most 15.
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
    // The batch query points into the buffer, so it is released before the memory.
    if (m_BatchQuery != nullptr)
        m_BatchQuery->release();
    m_BatchQuery = nullptr;
    if (m_Buffer != nullptr)
        LabelFree(m_Buffer, kMemPhysics);
    m_Buffer = nullptr;
}

void VehicleRegistry::OnSceneCreated()
{
    if (std::optional<VehicleStorage> storage = Storage())
    {
        storage->vehicles.Reserve(kInitialCapacity);
        storage->results.Reserve(kInitialCapacity);
        storage->dirty.Reserve(kInitialCapacity);
        storage->bits.Reserve(kInitialCapacity);
        storage->bits.ClearAll();
    }
    m_WheelSlotTotal = 0;
    FreeBuffer();
    MakeBuffer(kFirstRaycastCapacity);
    // The table has one tyre type and one surface. WheelTireForce ignores the friction value it is
    // handed, so finer pairs would not change its forces.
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
    // The batch query was created from the scene, so it goes before the vehicles are taken down.
    FreeBuffer();
    if (m_FrictionPairs != nullptr)
        m_FrictionPairs->release();
    m_FrictionPairs = nullptr;
    m_WheelSlotTotal = 0;
    std::optional<VehicleStorage> storage = Storage();
    if (!storage)
        return;
    for (PxVehicleNoDrive* vehicle : storage->vehicles)
    {
        // Neither the bodies nor the wheels keep a vehicle of a scene that is gone.
        for (uint32_t i = 0; i < vehicle->getNbWheels(); ++i)
            if (WheelCollider* wheel = GetWheel(*vehicle, i))
                wheel->ForgetVehicle();
        if (Rigidbody* body = BodyOf(*vehicle))
            body->ForgetVehicle();
        // Freed last, because the wheels and the body are both found through the vehicle.
        vehicle->free();
    }
    storage->vehicles.Clear();
    storage->results.Clear();
    storage->dirty.Clear();
    storage->bits.Release();
}

void VehicleRegistry::MarkVehicleDirty(int32_t index)
{
    std::optional<VehicleStorage> storage = Storage();
    if (index < 0 || !storage || !storage->bits.Reserve(size_t(index) + 1))
        return;
    if (storage->bits.Test(size_t(index)))
        return;
    // The bit is set only once the index is in the list. Set after a failed push, it would make
    // later calls return early and the vehicle would never be rewritten.
    if (storage->dirty.PushBack(index) != nullptr)
        storage->bits.Set(size_t(index), true);
}

// Both arrays are reserved before anything changes, so a failure returns -1 and leaves them
// equally long. The results pointer is stored as given, so the caller must keep that memory alive
// until the vehicle is unregistered.
int32_t VehicleRegistry::RegisterVehicle(PxVehicleNoDrive& vehicle, PxWheelQueryResult* results, uint32_t wheelCount)
{
    std::optional<VehicleStorage> storage = Storage();
    if (!storage || !storage->vehicles.Reserve(storage->vehicles.Size() + 1) ||
        !storage->results.Reserve(storage->results.Size() + 1))
        return -1;
    const int32_t index = int32_t(storage->vehicles.Size());
    // Rays are counted in blocks of four wheels, so the count is rounded up: 6 wheels give 0 + 6 +
    // 3 = 9, cut to 8.
    m_WheelSlotTotal = RoundDownToFour(m_WheelSlotTotal + vehicle.getNbWheels() + 3);
    storage->vehicles.PushBack(&vehicle);
    storage->results.PushBack({results, wheelCount});
    MarkVehicleDirty(index);
    return index;
}

// Fills the gap with the last vehicle to keep the arrays dense. Removing index 1 of five moves
// vehicle 4 into slot 1, tells its body the new index and queues slot 1, so the next Update
// changes its filter value from 5 to 2. A stale index or a different vehicle in the slot changes
// nothing. The vehicle is not freed here, but must still be alive for its wheel count.
void VehicleRegistry::UnregisterVehicle(PxVehicleNoDrive& vehicle, int32_t index)
{
    std::optional<VehicleStorage> storage = Storage();
    if (!storage)
        return;
    DynamicArray<PxVehicleNoDrive*>& vehicles = storage->vehicles;
    if (index < 0 || size_t(index) >= vehicles.Size() || vehicles[size_t(index)] != &vehicle)
        return;
    // Undoes the rounding done on registering: 8 - 6 = 2, cut to 0. The min keeps the unsigned
    // total from wrapping below zero.
    m_WheelSlotTotal = RoundDownToFour(m_WheelSlotTotal - std::min(m_WheelSlotTotal, vehicle.getNbWheels()));
    const size_t last = vehicles.Size() - 1;
    if (size_t(index) < last)
    {
        vehicles[size_t(index)] = vehicles[last];
        storage->results[size_t(index)] = storage->results[last];
        MarkVehicleDirty(index);
        if (Rigidbody* moved = BodyOf(*vehicles[size_t(index)]))
            moved->SetVehicleIndex(index);
    }
    // The last index stops existing, so its bit and its queue entry go as well; a vehicle
    // registered there later can then be queued afresh.
    storage->bits.Set(last, false);
    DynamicArray<int32_t>& dirty = storage->dirty;
    // Walks backwards so that an erase does not shift entries still to be visited.
    for (size_t i = dirty.Size(); i-- > 0;)
        if (dirty[i] == int32_t(last))
            dirty.Erase(i);
    vehicles.PopBack();
    storage->results.PopBack();
}

void VehicleRegistry::RewriteFilterWords(int32_t index)
{
    PxVehicleNoDrive* entry = GetVehicle(size_t(index));
    if (entry == nullptr)
        return;
    PxVehicleNoDrive& vehicle = *entry;
    if (PxRigidDynamic* actor = vehicle.getRigidDynamicActor())
    {
        PxShape* shapes[kShapeBatch];
        const uint32_t count = actor->getNbShapes();
        // Fetches shapes in batches so that a small stack array serves any count: 20 shapes arrive
        // as 8, 8 and 4.
        for (uint32_t start = 0; start < count; start += kShapeBatch)
        {
            const uint32_t got = actor->getShapes(shapes, kShapeBatch, start);
            for (uint32_t i = 0; i < got; ++i)
            {
                PxFilterData data = shapes[i]->getQueryFilterData();
                // Replaces only the upper half; the flags in the lower half survive.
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
    std::optional<VehicleStorage> storage = Storage();
    if (!storage)
        return;
    // Must run before the rays are cast: the filter tells a vehicle's own shapes by the index in
    // these words, and a vehicle moved by a removal still carries its old one.
    for (int32_t index : storage->dirty)
    {
        if (!storage->bits.Test(size_t(index)))
            continue;
        storage->bits.Set(size_t(index), false);
        RewriteFilterWords(index);
    }
    storage->dirty.Clear();
    storage->bits.ClearAll();
    DynamicArray<PxVehicleNoDrive*>& vehicles = storage->vehicles;
    // The buffer needs a slot for every counted wheel. It is replaced only when missing or too
    // small, so it does not shrink here.
    if (m_Buffer == nullptr || m_Buffer->capacity < m_WheelSlotTotal)
    {
        const uint32_t capacity = m_WheelSlotTotal + kRaycastHeadroom;
        FreeBuffer();
        MakeBuffer(capacity);
    }
    PxScene* scene = GetPhysicsScene();
    if (vehicles.Size() == 0 || m_BatchQuery == nullptr || scene == nullptr || m_FrictionPairs == nullptr)
        return;
    // The rays come first because the vehicle step works from their hits. Entry i of the results
    // array receives the output for vehicle i, which is why both arrays must keep the same order.
    PxVehicleSuspensionRaycasts(m_BatchQuery, uint32_t(vehicles.Size()), vehicles.Data(), m_Buffer->capacity,
                                m_Buffer->resultBuffer);
    PxVehicleUpdates(dt, scene->getGravity(), *m_FrictionPairs, uint32_t(vehicles.Size()), vehicles.Data(),
                     storage->results.Data());
}

// The wheel results of the last step hold raw pointers to the shape they touched. Wheels resting
// on this shape are set to airborne, so nobody follows a pointer to a removed shape before the
// next step.
void VehicleRegistry::OnShapeRemoved(const Collider& collider)
{
    const PxShape* shape = collider.GetShape();
    if (shape == nullptr)
        return;
    std::optional<VehicleStorage> storage = Storage();
    if (!storage)
        return;
    for (const PxVehicleWheelQueryResult& entry : storage->results)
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

WheelCollider* VehicleRegistry::GetWheel(const PxVehicleNoDrive& vehicle, uint32_t wheel) const
{
    return static_cast<WheelCollider*>(vehicle.mWheelsDynData.getUserData(wheel));
}

Collider* VehicleRegistry::GetWheelCollider(const PxVehicleNoDrive& vehicle, uint32_t wheel) const
{
    return GetWheel(vehicle, wheel);
}

// Works on enabled wheels only: the offsets are packed without gaps and wheels[k] remembers the
// real wheel number. With wheel 1 of four disabled, k = 0, 1, 2 stand for wheels 0, 2, 3.
void VehicleRegistry::UpdateSprungMasses(PxVehicleNoDrive& vehicle, float totalMass)
{
    PxVec3 offsets[PX_MAX_NB_WHEELS];
    uint32_t wheels[PX_MAX_NB_WHEELS];
    uint32_t count = 0;
    for (uint32_t i = 0; i < vehicle.getNbWheels(); ++i)
    {
        if (vehicle.mWheelsSimData.getIsWheelDisabled(i))
            continue;
        // Comes before the offset is read, so a change it makes to the wheel centre is counted.
        if (WheelCollider* wheel = GetWheel(vehicle, i))
            wheel->PlaceWheel();
        offsets[count] = vehicle.mWheelsSimData.getWheelCentreOffset(i);
        wheels[count++] = i;
    }
    if (count == 0)
        return;
    float masses[PX_MAX_NB_WHEELS];
    // The offsets are taken relative to a centre of mass at the origin, and axis 1 makes y the
    // direction of gravity.
    PxVehicleComputeSprungMasses(count, offsets, PxVec3(0, 0, 0), totalMass, 1, masses);
    bool negative = false;
    for (uint32_t k = 0; k < count; ++k)
        negative = negative || masses[k] < 0;
    for (uint32_t k = 0; k < count; ++k)
    {
        PxVehicleSuspensionData suspension = vehicle.mWheelsSimData.getSuspensionData(wheels[k]);
        // One negative mass discards the whole solution in favour of equal shares: 1200 over four
        // wheels gives 300 each. The lower bound keeps the sprung mass above zero.
        suspension.mSprungMass = std::max(negative ? totalMass / float(count) : masses[k], 0.00001f);
        vehicle.mWheelsSimData.setSuspensionData(wheels[k], suspension);
    }
}
