#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

struct SceneCullSetup;
struct AABB;
struct OcclusionObjectVisibility; // the runtime's record; opaque here

// {indices, capacity, count}; the valid count is min(capacity, count).
struct OcclusionIndexList
{
    int32_t* indices = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t GetValidCount() const
    {
        const int32_t n = count < capacity ? count : capacity;
        return n > 0 ? n : 0;
    }
};

// The result of one visibility query: visible static objects, visible cells
// and the record box tests consult.
struct OcclusionVisibilityBuffer
{
    OcclusionIndexList* staticList = nullptr;
    OcclusionObjectVisibility* objectVisibility = nullptr;
    OcclusionIndexList* cellList = nullptr;
};

// The occlusion part of a cull's results: whether occlusion is in use and the
// merged visible static objects.
struct OcclusionCullResult
{
    bool enabled = false;
    int32_t* visibleStatic = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    OcclusionVisibilityBuffer* visibility = nullptr;
};

struct OcclusionIndexRange
{
    int32_t first = 0;
    int32_t count = 0;
    int32_t extra = 0;
};

// One light-culling job as the occlusion pass reads it.
struct OcclusionLightCullJob
{
    const SceneCullSetup* scene = nullptr;
    const OcclusionCullResult* result = nullptr;
    int32_t* lightIndices = nullptr;
    // Per light (by light index): nonzero when the light takes part in the query.
    const uint8_t* queryFlags = nullptr;
    // Per light (by light index): centre and radius.
    const float (*spheres)[4] = nullptr;
    // The new count of each range, by range start.
    int32_t* rangeCounts = nullptr;
};

// One shadow-caster culling job over one renderer list.
struct OcclusionShadowCasterJob
{
    const SceneCullSetup* scene = nullptr;
    int32_t listIndex = 0; // 0 = the static list
    const AABB* bounds = nullptr;
    int32_t* indices = nullptr;
    const OcclusionObjectVisibility* objectVisibility = nullptr; // the light's shadow buffer
};

// The interface every caller reaches the occlusion runtime through; the
// occlusion module installs it at start-up (SetOcclusionCullingInterface).
// Operations in table order.
class OcclusionCullingBackend
{
public:
    virtual ~OcclusionCullingBackend() = default;
    // None for no bytes, or data of an unusable format (which logs a warning).
    virtual const void* LoadData(const uint8_t* bytes, size_t size) = 0;
    virtual void UnloadData(const void* data) = 0;
    // The blob size; the data is written back as that many bytes from its start.
    virtual size_t GetDataSize(const void* data) const = 0;
    virtual int GetStaticObjectCount(const void* data) const = 0;
    // -1 when the data carries its ids in the other layout.
    virtual int GetStaticObjectID(const void* data, int index) const = 0;
    virtual void* CreateQueryWorkspace() = 0;
    virtual void DestroyQueryWorkspace(void* workspace) = 0;
    virtual OcclusionObjectVisibility* GetObjectVisibility(const OcclusionVisibilityBuffer* buffer) const = 0;
    virtual OcclusionVisibilityBuffer* CreateVisibilityBuffer(const void* data, int32_t* indices,
                                                              MemoryLabel label) = 0;
    virtual void DestroyVisibilityBuffer(OcclusionVisibilityBuffer* buffer, bool freeIndices, MemoryLabel label) = 0;
    // Logs "Invalid portal index" for an index past the data's portal count.
    virtual void SetPortalState(const void* data, uint32_t* buffer, int portalIndex, bool open) = 0;
    // One bit per portal under "Culling" (freed with LabelFree); none when the
    // data has no portals or no loaded scene names any.
    virtual uint32_t* CreatePortalStateBuffer(const void* data) = 0;
    virtual void CullLights(const OcclusionLightCullJob& job, const OcclusionIndexRange& range) = 0;
    virtual int32_t CullShadowCasterRange(const OcclusionShadowCasterJob& job, const OcclusionIndexRange& range,
                                          int rangeIndex) = 0;
    virtual void MergeVisibilityBuffers(OcclusionCullResult& result, const void* data,
                                        OcclusionVisibilityBuffer* const* buffers, int count) = 0;
    // True when the query failed.
    virtual bool QueryCameraVisibility(OcclusionVisibilityBuffer* buffer, const SceneCullSetup& setup,
                                       uint32_t customInput, int jobIndex, int jobCount) = 0;
    virtual int QueryShadowCasterVisibility(void* workspace, const OcclusionVisibilityBuffer* cameraBuffer,
                                            const SceneCullSetup& setup, const void* light, const float (*boxes)[2][3],
                                            int boxCount) = 0;
    // Keeps, in order and in place, the indices whose box is visible.
    virtual void FilterVisibleIndices(const AABB* boxes, const OcclusionObjectVisibility* visibility,
                                      OcclusionIndexList& list) const = 0;
    virtual void MarkVisibleSpheres(const float (*spheres)[4], const OcclusionObjectVisibility* visibility, int first,
                                    int end, uint8_t* flags, uint8_t bit, bool clear) const = 0;
};
