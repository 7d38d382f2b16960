// The occlusion runtime the module's backend runs over: the baked visibility
// block and the queries of Runtime/Rendering/VisibilityQuery.
#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Rendering/OcclusionCulling/OcclusionCullingModule.h"
#include "Runtime/Rendering/VisibilityQuery/BoxVisibility.h"
#include "Runtime/Rendering/VisibilityQuery/CameraQuery.h"
#include "Runtime/Rendering/VisibilityQuery/CellGroups.h"
#include "Runtime/Rendering/VisibilityQuery/ObjectRunBoxes.h"
#include "Runtime/Rendering/VisibilityQuery/ShadowCulling.h"
#include "Runtime/Rendering/Lighting/LightCulling.h"
#include "Runtime/Rendering/Lighting/SharedLightData.h"
#include "Runtime/Rendering/VisibilityQuery/QueryCamera.h"
#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/VisibilityData.h"
#include "Runtime/Rendering/RenderingInstalls.h"

namespace
{
// Answers the occlusion module's calls by turning its untyped blocks, integer lists and vectors
// into the visibility query's own types and back. Baked data is loaded and checked first;
// InitQueryState then builds a query workspace over it in memory the caller owns. QueryCamera
// fills the index lists and the visibility record, which the light and shadow queries take as
// input afterwards. QueryShadowCasters has to fill a shadow buffer before QueryStaticObjects reads
// it. The runtime object has no fields, so what lasts between calls lives in the blocks passed in.
constexpr int kCameraQueryFailed = 5;
// Stands in for a query's status when QueryStaticObjects has nothing to run on; being neither 0
// nor 2, it makes the list come out empty.
constexpr int kStatusNoAnswer = 6;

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
    // The object-run boxes made at load live in an allocation of their own.
    void ReleaseData(const void* data) override
    {
        // The interface hands the block around as const, and giving it back needs write access,
        // hence the cast.
        ReleaseObjectRunBoxes(const_cast<VisibilityData*>(Data(data)), nullptr);
    }
    // Validation, then the layout check: a block whose references leave it
    // counts as foreign data.
    int GetDataStatus(const void* data) const override
    {
        // The first check that fails decides the result, and its status goes out unchanged. The
        // layout is only looked at in a block that has passed validation.
        const DataStatus status = ValidateVisibilityData(Data(data));
        if (status != DataStatus::Ok)
            return int(status);
        return CheckVisibilityDataLayout(Data(data)) ? 0 : int(DataStatus::NotVisibilityData);
    }
    int GetStaticObjectCount(const void* data) const override { return ::GetStaticObjectCount(Data(data)); }
    int GetStaticObjectID(const void* data, int index) const override { return ::GetStaticObjectId(Data(data), index); }
    // The interface's portals are the gates of the baked data, so indices and IDs pass through
    // without translation.
    int GetPortalCount(const void* data) const override { return GetGateCount(Data(data)); }
    int GetPortalID(const void* data, int index) const override { return GetGateId(Data(data), index); }
    int GetCellCount(const void* data) const override { return GetCellGroupCount(Data(data)); }

    // The interface's workspace is a shadow buffer: the caller allocates this many bytes and
    // InitWorkspace constructs the buffer in them, so no memory is owned here.
    size_t GetWorkspaceSize() const override { return kShadowBufferBlockSize; }
    void InitWorkspace(void* workspace) override { ShadowBuffer::ConstructInPlace(workspace); }
    size_t GetObjectVisibilitySize() const override { return kVisibilityBufferBlockSize; }
    void InitObjectVisibility(OcclusionObjectVisibility* visibility) override { VisibilityBuffer::Init(visibility); }
    void MergeObjectVisibility(OcclusionObjectVisibility* into, const OcclusionObjectVisibility* from) override
    {
        MergeVisibilityBuffer(into, from);
    }
    bool IsBoxVisible(const OcclusionObjectVisibility* visibility, const Vector3f& min,
                      const Vector3f& max) const override
    {
        // Without a visibility record there is no proof that the box is hidden, so it counts as
        // visible.
        if (visibility == nullptr)
            return true;
        return TestBoxVisible(visibility, {min.x, min.y, min.z}, {max.x, max.y, max.z}) != 0;
    }
    bool IsBoxInShadowReach(const OcclusionObjectVisibility* shadowBuffer, const Vector3f& min,
                            const Vector3f& max) const override
    {
        // As in IsBoxVisible, a missing buffer must not cull anything.
        if (shadowBuffer == nullptr)
            return true;
        return TestBoxAgainstShadowBuffer(shadowBuffer, {min.x, min.y, min.z}, {max.x, max.y, max.z});
    }

    size_t GetQueryStateSize() const override { return kQueryWorkspaceBlockSize; }
    // The workspace is created in the caller's memory before the portal states are set, because
    // they are stored through it. The last argument is not read.
    void InitQueryState(void* state, const void* data, const uint32_t* portalStates, uint32_t) override
    {
        QueryWorkspace* workspace = CreateQueryWorkspace(state, Data(data));
        SetPortalStates(*workspace, portalStates);
    }
    // Binding null takes the baked data away from the state; the state's memory stays with the
    // caller.
    void CleanupQueryState(void* state) override { QueryWorkspace::At(state)->BindData(nullptr); }

    // One camera job: the culling matrix (column-major, clip z from -w to w)
    // with the planes past the sixth, through the portal traversal into the
    // buffer's lists and visibility record.
    int QueryCamera(void* state, uint32_t flags, OcclusionVisibilityBuffer* output, const Plane* planes, int planeCount,
                    const float* cullingMatrix, const Vector3f& position, float, int, int jobIndex,
                    int jobCount) override
    {
        if (state == nullptr || output == nullptr)
            return kCameraQueryFailed;
        // The query camera is constructed in an aligned stack block, so a camera job makes no heap
        // allocation for it here.
        alignas(16) uint8_t cameraBlock[kQueryCameraBlockSize];
        ::QueryCamera* camera = new (cameraBlock)::QueryCamera();
        camera->Init();
        Vec4 extra[16];
        // The count is clamped to the size of the array above: 20 planes give the first 16, and -1
        // gives none.
        const int extraCount = planeCount < 0 ? 0 : planeCount > 16 ? 16 : planeCount;
        for (int i = 0; i < extraCount; ++i)
            extra[i] = {planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance};
        if (extraCount > 0)
            camera->SetExtraPlanes(extra, extraCount);
        camera->SetMatrices(cullingMatrix, {position.x, position.y, position.z}, 1, 0);
        IndexList objects = {}, cells = {};
        VisibilityResult result = {};
        // A list takes part only if it has storage. Otherwise the result's pointer stays null and
        // the local count stays 0, which is what the caller's list then reports.
        if (output->staticList != nullptr && output->staticList->indices != nullptr)
        {
            // The query writes straight into the caller's array, limited by its capacity; the
            // count starts at 0 and is copied back after the run.
            objects = {reinterpret_cast<uint32_t*>(output->staticList->indices), uint32_t(output->staticList->capacity),
                       0, 0};
            result.objects = &objects;
        }
        if (output->cellList != nullptr && output->cellList->indices != nullptr)
        {
            cells = {reinterpret_cast<uint32_t*>(output->cellList->indices), uint32_t(output->cellList->capacity), 0,
                     0};
            result.cellGroups = &cells;
        }
        result.output = reinterpret_cast<VisibilityBuffer*>(output->objectVisibility);
        const int status = RunCameraQuery(*QueryWorkspace::At(state), flags, result, *camera, 0.0f, -1.0f, nullptr,
                                          jobIndex, jobCount, 0);
        if (output->staticList != nullptr)
            output->staticList->count = int32_t(objects.count);
        if (output->cellList != nullptr)
            output->cellList->count = int32_t(cells.count);
        if (status == 0)
            return 0;
        // A query that stopped early (arena, budget, bad camera) leaves partial
        // lists: the camera culls without occlusion and boxes stay visible.
        if (output->objectVisibility != nullptr)
            VisibilityBuffer::Init(output->objectVisibility);
        return kCameraQueryFailed;
    }
    // Lights whose sphere cannot reach a cell group the camera saw drop out;
    // the kept ones stay in order at the front.
    int QueryLights(void* state, int32_t* indices, int count, const OcclusionIndexList* visibleCells,
                    const float (*spheres)[4]) override
    {
        // Returning the count as given drops no light, which is the answer whenever the cells or
        // the state are missing.
        if (state == nullptr || indices == nullptr || visibleCells == nullptr || visibleCells->indices == nullptr ||
            count <= 0)
            return count;
        // The spheres are looked up by light index, so the query needs a bound above the largest
        // one: indices 2, 7 and 4 give 8, although only three lights are tested.
        int32_t largest = 0;
        for (int i = 0; i < count; ++i)
            largest = std::max(largest, indices[i]);
        // Negative sizes become 0 before the cast, since -1 as an unsigned number would be
        // 4294967295 entries.
        IndexList groups = {reinterpret_cast<uint32_t*>(visibleCells->indices),
                            uint32_t(std::max(0, visibleCells->capacity)), uint32_t(std::max(0, visibleCells->count)),
                            0};
        // Both lists lie over the same array: the candidates start full and the kept list empty,
        // so the survivors are written over the front of the input.
        IndexList candidates = {reinterpret_cast<uint32_t*>(indices), uint32_t(count), uint32_t(count), 0};
        IndexList kept = {reinterpret_cast<uint32_t*>(indices), uint32_t(count), 0, 0};
        const int status =
            CullObjectsByCells(*QueryWorkspace::At(state), kept, spheres, largest + 1, groups, &candidates);
        return status == 0 ? int(kept.count) : count;
    }
    // The static casters of a light's range: the camera's visible static
    // objects and those whose shadow reaches a visible receiver of the light's
    // shadow buffer (set up by QueryShadowCasters).
    void QueryStaticObjects(void* state, const OcclusionObjectVisibility* shadowBuffer, OcclusionIndexList& list,
                            int rangeIndex, int rangeCount) override
    {
        IndexList out = {reinterpret_cast<uint32_t*>(list.indices), uint32_t(std::max(0, list.capacity)), 0, 0};
        // The range count is raised to at least 1, so a caller passing 0 gets one range for the
        // whole set.
        const int status =
            state != nullptr && shadowBuffer != nullptr
                ? CullShadowCasters(*QueryWorkspace::At(state), shadowBuffer, out, rangeIndex, std::max(1, rangeCount))
                : kStatusNoAnswer;
        // Statuses 0 and 2 both keep what was written; with any other the list is emptied, so no
        // partial result gets out.
        list.count = status == 0 || status == 2 ? int32_t(out.count) : 0;
    }
    // The shadow set-up of a directional light from the camera's result and
    // the boxes of the visible receivers; other lights keep every caster.
    int QueryShadowCasters(void* workspace, void* state, const OcclusionVisibilityBuffer* cameraBuffer,
                           const void* light, const float (*boxes)[2][3], int boxCount) override
    {
        const ActiveLight* active = static_cast<const ActiveLight*>(light);
        // The light data pointer is tested before its type is read, so the order of these tests
        // matters.
        if (workspace == nullptr || state == nullptr || cameraBuffer == nullptr || active == nullptr ||
            active->lightData == nullptr || active->lightData->m_Type != kLightDirectional)
            return boxCount;
        const Vector3f forward = active->lightData->GetForward();
        // This rebuilds the camera's result from the buffer QueryCamera filled. Here the list is
        // input, so it carries its real count rather than 0.
        IndexList objects = {};
        VisibilityResult camera = {};
        if (cameraBuffer->staticList != nullptr && cameraBuffer->staticList->indices != nullptr)
        {
            objects = {reinterpret_cast<uint32_t*>(cameraBuffer->staticList->indices),
                       uint32_t(std::max(0, cameraBuffer->staticList->capacity)),
                       uint32_t(std::max(0, cameraBuffer->staticList->count)), 0};
            camera.objects = &objects;
        }
        camera.output = reinterpret_cast<VisibilityBuffer*>(cameraBuffer->objectVisibility);
        // The cast below reads the boxes as a flat run of points: box i is points 2i and 2i + 1,
        // so three boxes are six points. The assertion stops the build if the sizes ever differ.
        static_assert(sizeof(float[2][3]) == 2 * sizeof(Vec3), "receiver boxes are two points");
        return SetUpDirectionalShadow(*QueryWorkspace::At(state), workspace, camera, {forward.x, forward.y, forward.z},
                                      reinterpret_cast<const Vec3*>(boxes), boxCount);
    }
};

// The seam is given this object's address, so it has static storage and outlives the installation.
VisibilityRuntime s_Runtime;
} // namespace

void InstallOcclusionRuntime()
{
    OcclusionRuntimeSeam().Install(&s_Runtime);
}
