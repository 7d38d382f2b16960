/*
 * Filters the shapes met by wheel suspension rays and builds the batch query that casts them. The
 * pre-filter unpacks collider, layer, flags and vehicle number from the filter words, then
 * consults the installed WheelRaycastQueries. That pointer is shared by the filter and
 * InitializeVehicles and is not owned here, so whoever installs it keeps it alive while it is set.
 */
#include "Runtime/Physics3D/Vehicles/WheelRaycast.h"

namespace
{
WheelRaycastQueries* s_Queries = nullptr;

const Collider* ColliderOf(const PxFilterData& data)
{
    // Word 1 is the low half and word 3 the high half: 0x10 and 0x1 give 0x100000010. Both widen
    // to 64 bits first, because shifting a 32-bit value by 32 is undefined.
    const uint64_t address = uint64_t(data.word1) | (uint64_t(data.word3) << 32);
    return reinterpret_cast<const Collider*>(static_cast<uintptr_t>(address));
}
} // namespace

void SetWheelRaycastQueries(WheelRaycastQueries* queries)
{
    s_Queries = queries;
}

WheelRaycastQueries* GetWheelRaycastQueries()
{
    return s_Queries;
}

PxQueryHitType::Enum WheelRaycastPreFilter(PxFilterData ray, PxFilterData shape, const void* constantBlock,
                                           uint32_t constantBlockSize, PxHitFlags& hitFlags)
{
    (void)constantBlock;
    (void)constantBlockSize;
    (void)hitFlags;
    // A wheel never hits its own vehicle.
    const uint32_t rayVehicle = ray.word2 >> 16;
    // Vehicle numbers are stored plus one, so 0 means no vehicle. Without the zero test, a ray and
    // a shape that both belong to no vehicle would count as the same one.
    if (rayVehicle != 0 && rayVehicle == (shape.word2 >> 16))
        return PxQueryHitType::eNONE;
    if (ColliderOf(ray) == nullptr)
        return PxQueryHitType::eNONE;
    const WheelRaycastQueries* queries = s_Queries;
    const Collider* shapeCollider = ColliderOf(shape);
    // With no services installed the trigger test is skipped, and below only the flag bit can
    // still reject the shape.
    if (queries != nullptr && shapeCollider != nullptr && queries->SupportsTrigger(*shapeCollider) &&
        queries->GetIsTrigger(*shapeCollider))
        return PxQueryHitType::eNONE;

    // All three are asked, in this order.
    const bool layers =
        queries != nullptr && queries->GetIgnoreLayerCollision(int(ray.word0 & 0xFF), int(shape.word0 & 0xFF));
    const bool pair = queries != nullptr && queries->IsCollisionIgnoredBetween(ray, shape);
    const bool flag = ((ray.word2 | shape.word2) & kWheelFilterIgnoreWheelHits) != 0;
    return layers || pair || flag ? PxQueryHitType::eNONE : PxQueryHitType::eBLOCK;
}

PxBatchQuery* CreateWheelRaycastBatchQuery(const WheelRaycastBuffers& buffers, PxScene& scene)
{
    PxBatchQueryDesc desc;
    desc.filterShaderData = nullptr;
    desc.filterShaderDataSize = 0;
    desc.preFilterShader = buffers.preFilter;
    desc.postFilterShader = nullptr;
    desc.spuPreFilterShader = buffers.reservedShader;
    desc.spuPreFilterShaderSize = buffers.reservedShaderSize;
    desc.spuPostFilterShader = nullptr;
    desc.spuPostFilterShaderSize = 0;
    desc.ownerClient = 0;
    desc.queryMemory.userRaycastResultBuffer = buffers.resultBuffer;
    desc.queryMemory.userRaycastTouchBuffer = buffers.hitBuffer;
    desc.queryMemory.raycastResultBufferSize = buffers.capacity;
    desc.queryMemory.raycastTouchBufferSize = buffers.capacity;
    desc.runOnSpu = 1;
    return scene.createBatchQuery(desc);
}

bool InitializeVehicles()
{
    return s_Queries != nullptr && s_Queries->InitVehicleSDK(nullptr);
}
