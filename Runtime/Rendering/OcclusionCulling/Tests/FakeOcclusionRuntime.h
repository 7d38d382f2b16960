#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingModule.h"

// A runtime whose data is a copy of the blob with its counts taken from the
// fake's fields; boxes are visible unless their minimum x is in hiddenMinX.
struct FakeOcclusionRecord
{
    bool queried = false;
    int merges = 0;
};

class FakeOcclusionRuntime : public OcclusionRuntimeInterface
{
public:
    int status = 0;
    int staticCount = 0;
    std::vector<int> staticIDs;
    std::vector<int> portalIDs;
    int cellCount = 0;
    std::vector<float> hiddenMinX;
    int cameraAnswer = 0;
    // What the last query saw.
    uint32_t lastFlags = 0;
    uint32_t lastMode = 0;
    int lastPlaneCount = 0;
    float lastFirstExtraPlaneDistance = 0;
    const uint32_t* lastPortalStates = nullptr;
    std::atomic<int> liveStates{0};
    std::mutex m_StateLock;
    int keepLights = 0;
    // Camera queries: how many ran, the job count job 0 saw, the job that fails.
    std::atomic<int> cameraQueries{0};
    int lastJobCount = 0;
    int failJob = -1;
    // Workspaces made, and the shadow queries: workspace, light, receiver count, first box's maximum x.
    std::atomic<int> workspaces{0};
    struct ShadowQuery
    {
        void* workspace;
        const void* light;
        int boxCount;
        float firstMaxX;
    };
    std::vector<ShadowQuery> shadowQueries;

    static constexpr uint32_t kTag = 0xD6000012u;

    // A blob with the tag and the size in its third word.
    static std::vector<uint8_t> MakeBlob(size_t size)
    {
        std::vector<uint8_t> blob(size < 12 ? 12 : size, 0);
        const uint32_t words[3] = {kTag, 0, static_cast<uint32_t>(blob.size())};
        memcpy(blob.data(), words, sizeof(words));
        return blob;
    }

    const void* BuildData(const uint8_t* bytes, size_t size) override
    {
        // 16-byte aligned copy with the distance to the allocation start before it.
        uint8_t* block = static_cast<uint8_t*>(malloc(size + 32));
        uint8_t* data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block) + 4 + 15) & ~uintptr_t(15));
        const uint32_t distance = static_cast<uint32_t>(data - block);
        memcpy(data - 4, &distance, 4);
        memcpy(data, bytes, size);
        return data;
    }
    void ReleaseData(const void*) override {}
    int GetDataStatus(const void* data) const override { return data == nullptr ? 1 : status; }
    int GetStaticObjectCount(const void*) const override { return staticCount; }
    int GetStaticObjectID(const void*, int i) const override
    {
        return i >= 0 && static_cast<size_t>(i) < staticIDs.size() ? staticIDs[static_cast<size_t>(i)] : -1;
    }
    int GetPortalCount(const void*) const override { return static_cast<int>(portalIDs.size()); }
    int GetPortalID(const void*, int i) const override { return portalIDs[static_cast<size_t>(i)]; }
    int GetCellCount(const void*) const override { return cellCount; }

    size_t GetWorkspaceSize() const override { return 64; }
    void InitWorkspace(void* workspace) override
    {
        memset(workspace, 0x5A, 64);
        ++workspaces;
    }
    size_t GetObjectVisibilitySize() const override { return sizeof(FakeOcclusionRecord); }
    void InitObjectVisibility(OcclusionObjectVisibility* visibility) override
    {
        new (visibility) FakeOcclusionRecord();
    }
    void MergeObjectVisibility(OcclusionObjectVisibility* into, const OcclusionObjectVisibility*) override
    {
        ++reinterpret_cast<FakeOcclusionRecord*>(into)->merges;
    }
    bool IsBoxInShadowReach(const OcclusionObjectVisibility* buffer, const Vector3f& min,
                            const Vector3f& max) const override
    {
        return IsBoxVisible(buffer, min, max);
    }
    bool IsBoxVisible(const OcclusionObjectVisibility*, const Vector3f& min, const Vector3f&) const override
    {
        for (float x : hiddenMinX)
            if (x == min.x)
                return false;
        return true;
    }

    size_t GetQueryStateSize() const override { return 32; }
    void InitQueryState(void*, const void*, const uint32_t* portalStates, uint32_t mode) override
    {
        ++liveStates;
        // Query jobs set up their states at the same time.
        std::lock_guard<std::mutex> lock(m_StateLock);
        lastPortalStates = portalStates;
        lastMode = mode;
    }
    void CleanupQueryState(void*) override { --liveStates; }
    // Each job finds the static objects of its slice (index modulo the job count) visible.
    int QueryCamera(void*, uint32_t flags, OcclusionVisibilityBuffer* output, const Plane* planes, int planeCount,
                    const float*, const Vector3f&, float, int, int jobIndex, int jobCount) override
    {
        ++cameraQueries;
        if (jobIndex == 0)
        {
            lastFlags = flags;
            lastPlaneCount = planeCount;
            lastFirstExtraPlaneDistance = planeCount > 0 ? planes[0].distance : 0;
            lastJobCount = jobCount;
        }
        if (output != nullptr && output->staticList != nullptr && output->staticList->indices != nullptr)
        {
            OcclusionIndexList& list = *output->staticList;
            for (int i = jobIndex; i < staticCount && list.count < list.capacity; i += jobCount)
                list.indices[list.count++] = i;
        }
        return jobIndex == failJob ? 5 : cameraAnswer;
    }
    // Keeps the first keepLights of them.
    int QueryLights(void*, int32_t*, int count, const OcclusionIndexList*, const float (*)[4]) override
    {
        return count < keepLights ? count : keepLights;
    }
    void QueryStaticObjects(void*, const OcclusionObjectVisibility*, OcclusionIndexList& list, int, int) override
    {
        list.count = 0;
    }
    int QueryShadowCasters(void* workspace, void*, const OcclusionVisibilityBuffer*, const void* light,
                           const float (*boxes)[2][3], int boxCount) override
    {
        std::lock_guard<std::mutex> lock(m_StateLock);
        shadowQueries.push_back({workspace, light, boxCount, boxCount > 0 ? boxes[0][1][0] : 0.0f});
        return 0;
    }
};
