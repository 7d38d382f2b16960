#pragma once

// The physics kit's scene queries and batched queries (see PhysicsKit.h).

#include "Runtime/Physics3D/PhysicsKitActors.h"

// ---------------------------------------------------------------------------
// Scene queries.

namespace PxHitFlag
{
enum Enum : uint16_t
{
    ePOSITION = 1 << 0,
    eIMPACT = 1 << 1,
    eNORMAL = 1 << 2,
    eDISTANCE = 1 << 3,
    eUV = 1 << 4,
    eASSUME_NO_INITIAL_OVERLAP = 1 << 5,
    eMESH_MULTIPLE = 1 << 6,
    eMESH_ANY = 1 << 7,
    eMESH_BOTH_SIDES = 1 << 8,
    ePRECISE_SWEEP = 1 << 9,
    eINITIAL_OVERLAP = 1 << 10,
    eDEFAULT = ePOSITION | eNORMAL | eDISTANCE,
};
}
using PxHitFlags = uint16_t;

namespace PxQueryHitType
{
enum Enum : uint32_t
{
    eNONE = 0,  // the shape is ignored
    eTOUCH = 1, // a touching hit
    eBLOCK = 2, // a blocking hit
};
}

namespace PxQueryFlag
{
enum Enum : uint16_t
{
    eSTATIC = 1 << 0,
    eDYNAMIC = 1 << 1,
    ePREFILTER = 1 << 2,
    ePOSTFILTER = 1 << 3,
    eANY_HIT = 1 << 4,
    eNO_BLOCK = 1 << 5,
};
}
using PxQueryFlags = uint16_t;

// Which actors a query meets, and its words: without a pre-filter, a shape
// is skipped when nonzero query words share no bit with its query words.
struct PxQueryFilterData
{
    PxQueryFilterData() = default;
    PxQueryFilterData(const PxFilterData& d, PxQueryFlags f) : data(d), flags(f) {}
    explicit PxQueryFilterData(PxQueryFlags f) : flags(f) {}
    PxFilterData data;
    PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
};

struct PxQueryHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    uint32_t faceIndex = 0xFFFFFFFF;
};

struct PxLocationHit : PxQueryHit
{
    PxHitFlags flags = 0;
    PxVec3 position;
    PxVec3 normal;
    float distance = PX_MAX_F32;
};

struct PxRaycastHit : PxLocationHit
{
    float u = 0, v = 0;
};
struct PxSweepHit : PxLocationHit
{
};
struct PxOverlapHit : PxQueryHit
{
};

class PxQueryFilterCallback
{
public:
    virtual ~PxQueryFilterCallback() = default;
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape,
                                           const PxRigidActor* actor, PxHitFlags& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
};

// Receives a query's blocking hit and its touches. Touches beyond the buffer
// are handed to processTouches in buffer-sized batches; returning false stops.
template <typename HitType> struct PxHitCallback
{
    PxHitCallback(HitType* buffer, uint32_t count) : touches(buffer), maxNbTouches(count) {}
    virtual ~PxHitCallback() = default;
    virtual bool processTouches(const HitType* buffer, uint32_t count)
    {
        (void)buffer, (void)count;
        return false;
    }
    virtual void finalizeQuery() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }
    HitType block;
    bool hasBlock = false;
    HitType* touches;
    uint32_t maxNbTouches;
    uint32_t nbTouches = 0;
};

template <typename HitType, uint32_t N = 1> struct PxHitBuffer : PxHitCallback<HitType>
{
    PxHitBuffer(HitType* buffer = nullptr, uint32_t count = 0) : PxHitCallback<HitType>(buffer, count) {}
};
using PxRaycastCallback = PxHitCallback<PxRaycastHit>;
using PxSweepCallback = PxHitCallback<PxSweepHit>;
using PxOverlapCallback = PxHitCallback<PxOverlapHit>;
using PxRaycastBuffer = PxHitBuffer<PxRaycastHit>;
using PxSweepBuffer = PxHitBuffer<PxSweepHit>;
using PxOverlapBuffer = PxHitBuffer<PxOverlapHit>;

// Called for every shape a batched query meets, before the hit is computed.
using PxBatchQueryPreFilterShader = PxQueryHitType::Enum (*)(PxFilterData queryFilterData,
                                                             PxFilterData objectFilterData, const void* constantBlock,
                                                             uint32_t constantBlockSize, PxHitFlags& hitFlags);
using PxBatchQueryPostFilterShader = PxQueryHitType::Enum (*)(PxFilterData queryFilterData,
                                                              PxFilterData objectFilterData, const void* constantBlock,
                                                              uint32_t constantBlockSize, const void* hit);

namespace PxBatchQueryStatus
{
enum Enum : uint8_t
{
    ePENDING = 0,
    eSUCCESS = 1,
    eOVERFLOW = 2,
};
}

// One batched raycast's answer: its block, and its touches in the batch's touch buffer.
struct PxRaycastQueryResult
{
    PxRaycastHit block;
    PxRaycastHit* touches = nullptr;
    uint32_t nbTouches = 0;
    void* userData = nullptr;
    uint8_t queryStatus = PxBatchQueryStatus::ePENDING;
    bool hasBlock = false;
};
struct PxSweepQueryResult;
struct PxOverlapQueryResult;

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

// Raycasts queued with raycast and answered together by execute, in order,
// into the descriptor's memory; a query whose touches do not fit reports eOVERFLOW.
class PxBatchQuery
{
public:
    virtual void release() = 0;
    virtual void raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, uint16_t maxTouchHits = 0,
                         PxHitFlags hitFlags = PxHitFlag::eDEFAULT,
                         const PxQueryFilterData& filterData = PxQueryFilterData(), void* userData = nullptr) = 0;
    virtual void execute() = 0;
    virtual PxBatchQueryPreFilterShader getPreFilterShader() const = 0;
    virtual PxBatchQueryPostFilterShader getPostFilterShader() const = 0;
    virtual const void* getFilterShaderData() const = 0;
    virtual uint32_t getFilterShaderDataSize() const = 0;
    virtual const PxBatchQueryDesc& getDesc() const = 0;

protected:
    virtual ~PxBatchQuery() = default;
};
