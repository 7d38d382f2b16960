#pragma once

#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Rendering/Scene/OcclusionCullingBackend.h"

// What the backend uses of the occlusion runtime, which computes the queries.
// The rendering area installs the runtime over the baked visibility block
// (VisibilityRuntime.cpp); tests that isolate the backend install their own.
class OcclusionRuntimeInterface
{
public:
    virtual ~OcclusionRuntimeInterface() = default;
    // A copy of the blob on the system heap (16-byte aligned, the distance to
    // the allocation start in the word before it), or none.
    virtual const void* BuildData(const uint8_t* bytes, size_t size) = 0;
    // Frees what BuildData made beside the copy, before the copy itself is freed.
    virtual void ReleaseData(const void* data) = 0;
    // 0 valid; 1 none; 2 not occlusion data; 3/4 version below/above; 5 byte-swapped; 6 misaligned.
    virtual int GetDataStatus(const void* data) const = 0;
    virtual int GetStaticObjectCount(const void* data) const = 0;
    virtual int GetStaticObjectID(const void* data, int index) const = 0;
    virtual int GetPortalCount(const void* data) const = 0;
    virtual int GetPortalID(const void* data, int index) const = 0;
    virtual int GetCellCount(const void* data) const = 0;

    virtual size_t GetWorkspaceSize() const = 0;
    virtual void InitWorkspace(void* workspace) = 0;
    virtual size_t GetObjectVisibilitySize() const = 0;
    virtual void InitObjectVisibility(OcclusionObjectVisibility* visibility) = 0;
    virtual void MergeObjectVisibility(OcclusionObjectVisibility* into, const OcclusionObjectVisibility* from) = 0;
    // Every box counts as visible while the record holds no query result.
    virtual bool IsBoxVisible(const OcclusionObjectVisibility* visibility, const Vector3f& min,
                              const Vector3f& max) const = 0;
    // Whether a caster box can throw a shadow onto a receiver the camera sees,
    // by the shadow buffer a directional light's set-up filled.
    virtual bool IsBoxInShadowReach(const OcclusionObjectVisibility* shadowBuffer, const Vector3f& min,
                                    const Vector3f& max) const = 0;

    // One query: its state lives in a block of getQueryStateSize bytes.
    virtual size_t GetQueryStateSize() const = 0;
    virtual void InitQueryState(void* state, const void* data, const uint32_t* portalStates, uint32_t mode) = 0;
    virtual void CleanupQueryState(void* state) = 0;
    // Camera query of one job slice; 5 is failure. planes holds the planes past
    // the sixth (planeCount of them).
    virtual int QueryCamera(void* state, uint32_t flags, OcclusionVisibilityBuffer* output, const Plane* planes,
                            int planeCount, const float* cullingMatrix, const Vector3f& position, float viewValue,
                            int limit, int jobIndex, int jobCount) = 0;
    // Keeps a subset of indices in order against the visible cells; returns the kept count.
    virtual int QueryLights(void* state, int32_t* indices, int count, const OcclusionIndexList* visibleCells,
                            const float (*spheres)[4]) = 0;
    virtual void QueryStaticObjects(void* state, const OcclusionObjectVisibility* visibility, OcclusionIndexList& list,
                                    int rangeIndex, int value) = 0;
    virtual int QueryShadowCasters(void* workspace, void* state, const OcclusionVisibilityBuffer* cameraBuffer,
                                   const void* light, const float (*boxes)[2][3], int boxCount) = 0;
};

// No runtime: no data, nothing to query, every box visible.
class NullOcclusionRuntimeInterface final : public OcclusionRuntimeInterface
{
public:
    const void* BuildData(const uint8_t*, size_t) override { return nullptr; }
    void ReleaseData(const void*) override {}
    int GetDataStatus(const void*) const override { return 1; }
    int GetStaticObjectCount(const void*) const override { return 0; }
    int GetStaticObjectID(const void*, int) const override { return -1; }
    int GetPortalCount(const void*) const override { return 0; }
    int GetPortalID(const void*, int) const override { return -1; }
    int GetCellCount(const void*) const override { return 0; }
    size_t GetWorkspaceSize() const override { return 0; }
    void InitWorkspace(void*) override {}
    size_t GetObjectVisibilitySize() const override { return 0; }
    void InitObjectVisibility(OcclusionObjectVisibility*) override {}
    void MergeObjectVisibility(OcclusionObjectVisibility*, const OcclusionObjectVisibility*) override {}
    bool IsBoxVisible(const OcclusionObjectVisibility*, const Vector3f&, const Vector3f&) const override
    {
        return true;
    }
    bool IsBoxInShadowReach(const OcclusionObjectVisibility*, const Vector3f&, const Vector3f&) const override
    {
        return true;
    }
    size_t GetQueryStateSize() const override { return 0; }
    void InitQueryState(void*, const void*, const uint32_t*, uint32_t) override {}
    void CleanupQueryState(void*) override {}
    int QueryCamera(void*, uint32_t, OcclusionVisibilityBuffer*, const Plane*, int, const float*, const Vector3f&,
                    float, int, int, int) override
    {
        return 5;
    }
    int QueryLights(void*, int32_t*, int count, const OcclusionIndexList*, const float (*)[4]) override
    {
        return count;
    }
    void QueryStaticObjects(void*, const OcclusionObjectVisibility*, OcclusionIndexList&, int, int) override {}
    int QueryShadowCasters(void*, void*, const OcclusionVisibilityBuffer*, const void*, const float (*)[2][3],
                           int boxCount) override
    {
        return boxCount;
    }
};

// The runtime the module's start-up builds its backend over.
Seam<OcclusionRuntimeInterface>& OcclusionRuntimeSeam();

class TypeRegistry;

// The occlusion module: creation of the backend over a runtime (installed as
// the interface) and its destruction.
void CreateOcclusionCullingModule(OcclusionRuntimeInterface& runtime);
void DestroyOcclusionCullingModule();

// The module's start-up and shutdown entries: the backend over the provided
// runtime (nothing without one), and its removal.
void InitializeOcclusionCullingModule();
void CleanupOcclusionCullingModule();
// The module's registration: the OcclusionCullingSettings class (29, unless
// the registry has it already), then an empty script-binding entry (the
// module has no bindings), its initialise and its cleanup entries.
void RegisterOcclusionCullingModule(TypeRegistry& registry);
void RegisterOcclusionCullingBindings();
