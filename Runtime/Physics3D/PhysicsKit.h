#pragma once

#include <cstdint>

// The physics kit's types as the engine's glue code sees them so far: the
// filter data of shapes and queries, batched scene queries and the scene that
// makes them.

// Four words the engine attaches to every shape and to every query.
struct PxFilterData
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;
};

namespace PxQueryHitType
{
enum Enum : uint32_t
{
    eNONE = 0,  // the shape is ignored
    eTOUCH = 1, // a touching hit
    eBLOCK = 2, // a blocking hit
};
}

using PxHitFlags = uint16_t;

// Called for every shape a batched query meets, before the hit is computed.
using PxBatchQueryPreFilterShader = PxQueryHitType::Enum (*)(PxFilterData queryFilterData,
                                                             PxFilterData objectFilterData, const void* constantBlock,
                                                             uint32_t constantBlockSize, PxHitFlags& hitFlags);
using PxBatchQueryPostFilterShader = PxQueryHitType::Enum (*)(PxFilterData queryFilterData,
                                                              PxFilterData objectFilterData, const void* constantBlock,
                                                              uint32_t constantBlockSize, const void* hit);

// Result and hit records of raycasts; their layout is the kit's.
struct PxRaycastQueryResult;
struct PxRaycastHit;
struct PxSweepQueryResult;
struct PxSweepHit;
struct PxOverlapQueryResult;
struct PxOverlapHit;

// The caller's memory a batch query writes its results into.
struct PxBatchQueryMemory
{
    PxRaycastQueryResult* userRaycastResultBuffer = nullptr;
    PxRaycastHit* userRaycastTouchBuffer = nullptr;
    PxSweepQueryResult* userSweepResultBuffer = nullptr;
    PxSweepHit* userSweepTouchBuffer = nullptr;
    PxOverlapQueryResult* userOverlapResultBuffer = nullptr;
    PxOverlapHit* userOverlapTouchBuffer = nullptr;
    uint32_t raycastTouchBufferSize = 0;
    uint32_t sweepTouchBufferSize = 0;
    uint32_t overlapTouchBufferSize = 0;
    uint32_t raycastResultBufferSize = 0;
    uint32_t sweepResultBufferSize = 0;
    uint32_t overlapResultBufferSize = 0;
};

struct PxBatchQueryDesc
{
    void* filterShaderData = nullptr;
    uint32_t filterShaderDataSize = 0;
    PxBatchQueryPreFilterShader preFilterShader = nullptr;
    PxBatchQueryPostFilterShader postFilterShader = nullptr;
    // A further pre-filter program and its size, and the matching post-filter ones.
    const void* spuPreFilterShader = nullptr;
    uint32_t spuPreFilterShaderSize = 0;
    const void* spuPostFilterShader = nullptr;
    uint32_t spuPostFilterShaderSize = 0;
    uint8_t ownerClient = 0;
    PxBatchQueryMemory queryMemory;
    uint8_t runOnSpu = 0;
};

class PxBatchQuery
{
public:
    virtual void release() = 0;

protected:
    virtual ~PxBatchQuery() = default;
};

// STAND-IN: PxScene: no physics library scene exists; only the batch-query interface the wheel glue calls
class PxScene
{
public:
    virtual PxBatchQuery* createBatchQuery(const PxBatchQueryDesc& desc) = 0;

protected:
    virtual ~PxScene() = default;
};

class PxPhysics;
