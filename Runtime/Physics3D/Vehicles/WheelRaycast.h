#pragma once

#include <cstdint>

#include "Runtime/Physics3D/PhysicsKit.h"

class Collider;

// Filter data words of shapes and suspension rays: word 0 bits 0-7 the layer,
// words 1 and 3 the low and high halves of the Collider pointer, word 2 flags
// (bit 4: wheel hits ignored) with the vehicle number + 1 in bits 16-31.
constexpr uint32_t kWheelFilterIgnoreWheelHits = 1u << 4;

// The physics services the wheel glue reads; the physics module installs them.
class WheelRaycastQueries
{
public:
    virtual ~WheelRaycastQueries() = default;
    // Collider::SupportsTrigger and Collider::GetIsTrigger.
    virtual bool SupportsTrigger(const Collider& collider) const = 0;
    virtual bool GetIsTrigger(const Collider& collider) const = 0;
    // PhysicsManager::GetIgnoreLayerCollision of the physics manager.
    virtual bool GetIgnoreLayerCollision(int layerA, int layerB) const = 0;
    // Whether the first collider's ignore list holds the second.
    virtual bool IsCollisionIgnoredBetween(const PxFilterData& a, const PxFilterData& b) const = 0;
    // The kit's vehicle SDK start-up on the engine's physics object.
    virtual bool InitVehicleSDK(void* serializationRegistry) = 0;
};

void SetWheelRaycastQueries(WheelRaycastQueries* queries);
WheelRaycastQueries* GetWheelRaycastQueries();

// The raycast buffers of the wheel system, which makes and owns them.
struct WheelRaycastBuffers
{
    PxRaycastQueryResult* resultBuffer;
    PxRaycastHit* hitBuffer;
    PxBatchQueryPreFilterShader preFilter;
    // A pre-filter program pointer and its size; both 0.
    const void* reservedShader;
    uint32_t reservedShaderSize;
    uint32_t capacity;
};

// Whether a shape a suspension ray meets counts: eNONE or eBLOCK, never eTOUCH.
// The constant block and the hit flags are neither read nor changed.
PxQueryHitType::Enum WheelRaycastPreFilter(PxFilterData ray, PxFilterData shape, const void* constantBlock,
                                           uint32_t constantBlockSize, PxHitFlags& hitFlags);
// The batch query over the wheel system's buffers, made by the scene.
PxBatchQuery* CreateWheelRaycastBatchQuery(const WheelRaycastBuffers& buffers, PxScene& scene);
// Starts the kit's vehicle SDK without a serialization registry; false without physics.
bool InitializeVehicles();
