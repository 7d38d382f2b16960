/*
 * Implements the whole occlusion culling interface with fixed answers, so that a test can derive
 * from it and override just the calls it watches. The stub keeps no state and reads or writes none
 * of its arguments. Loading and creating return null, which leaves the matching unload and destroy
 * calls nothing to release. Code run against it must therefore cope with null data, workspaces and
 * buffers.
 */
#pragma once

#include "Runtime/Rendering/Scene/OcclusionCullingBackend.h"

// A backend that does nothing; tests override what they observe.
class OcclusionBackendStub : public OcclusionCullingBackend
{
public:
    const void* LoadData(const uint8_t*, size_t) override { return nullptr; }
    void UnloadData(const void*) override {}
    size_t GetDataSize(const void*) const override { return 0; }
    int GetStaticObjectCount(const void*) const override { return 0; }
    // Consistent with the object count of 0: no index has an object, so each one gives -1.
    int GetStaticObjectID(const void*, int) const override { return -1; }
    void* CreateQueryWorkspace() override { return nullptr; }
    void DestroyQueryWorkspace(void*) override {}
    OcclusionObjectVisibility* GetObjectVisibility(const OcclusionVisibilityBuffer*) const override { return nullptr; }
    OcclusionVisibilityBuffer* CreateVisibilityBuffer(const void*, int32_t*, MemoryLabel) override { return nullptr; }
    void DestroyVisibilityBuffer(OcclusionVisibilityBuffer*, bool, MemoryLabel) override {}
    void SetPortalState(const void*, uint32_t*, int, bool) override {}
    uint32_t* CreatePortalStateBuffer(const void*) override { return nullptr; }
    void CullLights(const OcclusionLightCullJob&, const OcclusionIndexRange&) override {}
    int32_t CullShadowCasterRange(const OcclusionShadowCasterJob&, const OcclusionIndexRange&, int) override
    {
        return 0;
    }
    void MergeVisibilityBuffers(OcclusionCullResult&, const void*, OcclusionVisibilityBuffer* const*, int) override {}
    // Reports success although the visibility buffer is left unwritten; a test that reads the
    // buffer has to fill it in its override.
    bool QueryCameraVisibility(OcclusionVisibilityBuffer*, const SceneCullSetup&, uint32_t, int, int) override
    {
        return true;
    }
    int QueryShadowCasterVisibility(void*, const OcclusionVisibilityBuffer*, const SceneCullSetup&, const void*,
                                    const float (*)[2][3], int) override
    {
        return 5;
    }
    // Leaves the index list as it came, so nothing is culled.
    void FilterVisibleIndices(const AABB*, const OcclusionObjectVisibility*, OcclusionIndexList&) const override {}
    void MarkVisibleSpheres(const float (*)[4], const OcclusionObjectVisibility*, int, int, uint8_t*, uint8_t,
                            bool) const override
    {
    }
};
