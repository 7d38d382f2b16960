// The occlusion runtime the module's backend runs over: the baked visibility
// block and the queries of Runtime/Rendering/Occlusion.
#include <cstring>

#include "Runtime/Rendering/Lighting/Occlusion/OcclusionCullingModule.h"
#include "Runtime/Rendering/Occlusion/BoxVisibility.h"
#include "Runtime/Rendering/Occlusion/QueryCamera.h"
#include "Runtime/Rendering/Occlusion/QueryRecords.h"
#include "Runtime/Rendering/Occlusion/VisibilityData.h"
#include "Runtime/Rendering/RenderingInstalls.h"

namespace
{
constexpr int kCameraQueryFailed = 5;

const VisibilityData* Data(const void* data)
{
    return static_cast<const VisibilityData*>(data);
}

class VisibilityRuntime final : public OcclusionRuntimeInterface
{
public:
    const void* BuildData(const uint8_t* bytes, size_t size) override
    {
        return LoadVisibilityDataFromMemory(bytes, size, nullptr);
    }
    // Validation, then the layout check: a block whose references leave it
    // counts as foreign data.
    int GetDataStatus(const void* data) const override
    {
        const DataStatus status = ValidateVisibilityData(Data(data));
        if (status != DataStatus::Ok)
            return int(status);
        return CheckVisibilityDataLayout(Data(data)) ? 0 : int(DataStatus::NotVisibilityData);
    }
    int GetStaticObjectCount(const void* data) const override { return ::GetStaticObjectCount(Data(data)); }
    int GetStaticObjectID(const void* data, int index) const override { return ::GetStaticObjectId(Data(data), index); }
    int GetPortalCount(const void* data) const override { return GetGateCount(Data(data)); }
    int GetPortalID(const void* data, int index) const override { return GetGateId(Data(data), index); }
    int GetCellCount(const void* data) const override { return GetCellGroupCount(Data(data)); }

    size_t GetWorkspaceSize() const override { return kShadowBufferBlockSize; }
    void InitWorkspace(void* workspace) override { std::memset(workspace, 0, kShadowBufferBlockSize); }
    size_t GetObjectVisibilitySize() const override { return kVisibilityBufferBlockSize; }
    void InitObjectVisibility(OcclusionObjectVisibility* visibility) override { VisibilityBuffer::Init(visibility); }
    void MergeObjectVisibility(OcclusionObjectVisibility* into, const OcclusionObjectVisibility* from) override
    {
        MergeVisibilityBuffer(into, from);
    }
    bool IsBoxVisible(const OcclusionObjectVisibility* visibility, const Vector3f& min,
                      const Vector3f& max) const override
    {
        if (visibility == nullptr)
            return true;
        return TestBoxVisible(visibility, {min.x, min.y, min.z}, {max.x, max.y, max.z}) != 0;
    }

    size_t GetQueryStateSize() const override { return kQueryWorkspaceBlockSize; }
    void InitQueryState(void* state, const void* data, const uint32_t* portalStates, uint32_t) override
    {
        QueryWorkspace* workspace = CreateQueryWorkspace(state, Data(data));
        SetPortalStates(*workspace, portalStates);
    }
    void CleanupQueryState(void* state) override { QueryWorkspace::At(state)->BindData(nullptr); }

    // The camera's view is set up as the query job does; the portal
    // traversal that fills the result is not here yet, so the query answers
    // as for a camera outside the baked volume and the camera culls without
    // occlusion.
    int QueryCamera(void*, uint32_t, OcclusionVisibilityBuffer*, const Plane*, int, const float*, const Vector3f&,
                    float, int, int, int) override
    {
        return kCameraQueryFailed;
    }
    // Without the per-object query every candidate stays.
    int QueryLights(void*, int32_t*, int count, const OcclusionIndexList*, const float (*)[4]) override
    {
        return count;
    }
    // The static caster query is not here yet: it claims no caster.
    void QueryStaticObjects(void*, const OcclusionObjectVisibility*, OcclusionIndexList& list, int, int) override
    {
        list.count = 0;
    }
    int QueryShadowCasters(void*, void*, const OcclusionVisibilityBuffer*, const void*, const float (*)[2][3],
                           int boxCount) override
    {
        return boxCount;
    }
};

VisibilityRuntime s_Runtime;
} // namespace

void InstallOcclusionRuntime()
{
    OcclusionRuntimeSeam().Install(&s_Runtime);
}
