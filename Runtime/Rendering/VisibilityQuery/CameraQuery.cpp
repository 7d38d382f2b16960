/*
 * Runs one job of a camera query from checks to result. It opens a context on the workspace,
 * builds the job's frustum, binds the output, then fills it by casting depth rays or by walking
 * portals, as the flags ask. Both ways report through context.status and take their memory from
 * the context's arena, which is rewound afterwards. Once bound, the output is released on every
 * path, and each return goes through Finish, which closes the context.
 */
#include "Runtime/Rendering/VisibilityQuery/CameraQuery.h"

#include <cstring>

#include "Runtime/Rendering/VisibilityQuery/OutputBinding.h"
#include "Runtime/Rendering/VisibilityQuery/PortalTraversal.h"
#include "Runtime/Rendering/VisibilityQuery/QueryCamera.h"
#include "Runtime/Rendering/VisibilityQuery/QueryDebugDrawing.h"
#include "Runtime/Rendering/VisibilityQuery/QueryFrustum.h"
#include "Runtime/Rendering/VisibilityQuery/QueryRecords.h"
#include "Runtime/Rendering/VisibilityQuery/RaycastWalk.h"

namespace
{
constexpr uint32_t kTraversalSlots = 1024;
constexpr uint32_t kTraversalNodes = 4096;
constexpr int kMaxJobs = 16;

bool ValidJobSplit(int jobIndex, int jobCount, int jobColumns)
{
    // The unsigned cast also refuses negative columns. With columns given, the jobs must fill
    // whole rows, at most 4: 8 jobs in 4 columns make 2 rows and pass, 6 in 4 leave a row
    // unfilled, and 16 in 2 would need 8 rows. Columns of 0 accept any count from 1 to 16.
    if (jobCount < 1 || jobCount > kMaxJobs || jobIndex < 0 || jobIndex >= jobCount || uint32_t(jobColumns) > 4)
        return false;
    return jobColumns == 0 || (jobCount % jobColumns == 0 && jobCount / jobColumns <= 4);
}

// A resolved camera whose matrix has a uniform-scale upper 3 x 3 part was
// never set.
bool CameraUnset(const QueryCamera& camera)
{
    if (camera.unresolved != 0)
        return false;
    const float* m = camera.clip;
    // Only the 3 x 3 part is compared, so an identity matrix counts as unset whatever its
    // translation in m[3], m[7] and m[11].
    return m[0] == m[5] && m[5] == m[10] && m[1] == 0 && m[2] == 0 && m[4] == 0 && m[6] == 0 && m[8] == 0 && m[9] == 0;
}

// A job writes depth only under its coverage, which never leaves its full
// mask's units: that is all a job clears of its grid, unless the grid is read
// whole (wholeGrid: the first job's, which the others merge into, and one
// that is drawn).
int RunPortalTraversal(PortalTraversal& traversal, OutputBinding& binding, bool staticAllowed, bool nearStart,
                       bool wholeGrid)
{
    traversal.output = &binding;
    if (binding.output != nullptr && binding.output->grid != nullptr)
    {
        traversal.depthOut.grid = binding.output->grid;
        if (wholeGrid)
            std::memset(traversal.depthOut.grid, 0, sizeof(DepthGrid));
        traversal.depthClearPending = !wholeGrid;
        traversal.depthOut.largest = 0.0f;
        traversal.depthIn = {const_cast<DepthGrid*>(binding.inputGrid), binding.inputLargest};
    }
    if (BeginPortalTraversal(traversal, nearStart, staticAllowed))
        TraversePortals(traversal);
    // Still pending if the traversal never began or never did the clearing itself. Without this,
    // depth from earlier use of the grid would remain in the job's units.
    if (traversal.depthClearPending)
        traversal.depthOut.grid->ClearUnits(traversal.fullMask.rect);
    return traversal.context->status;
}

// The status is passed by value, so it is read from the context before Close runs.
int Finish(QueryContext& context, int status)
{
    context.Close();
    return status;
}
} // namespace

int RunCameraQuery(QueryWorkspace& workspace, uint32_t flags, VisibilityResult& result, QueryCamera& camera,
                   float boxPadding, float lodDistance, const QueryOverride* override, int jobIndex, int jobCount,
                   int jobColumns)
{
    QueryContext context;
    context.Open(workspace, flags);
    if (workspace.data == nullptr)
        return Finish(context, kQueryNoData);
    if (!ValidJobSplit(jobIndex, jobCount, jobColumns) || CameraUnset(camera))
        return Finish(context, kQueryInvalid);
    QueryFrustum frustum;
    SetupQueryFrustum(frustum, camera, boxPadding, jobIndex, jobCount, jobColumns);
    if (context.DebugEnabled(kQueryDrawFrustum))
        DrawFrustum(*workspace.sink, frustum);
    OutputBinding binding;
    binding.Bind(context, result, frustum);
    if (context.status != 0)
    {
        binding.Release();
        return Finish(context, context.status);
    }
    // Marked after Bind, so the rewind gives back only what the ray cast or the traversal took,
    // and anything Bind placed in the arena stays for Release.
    uint8_t* mark = context.arena.cursor;
    if ((flags & kQueryRaycast) != 0)
    {
        // An orthographic frustum gets no ray context and ends with kQueryMissingTile; running out
        // of arena memory is reported separately as kQueryExhausted.
        RaycastContext* rays =
            frustum.orthographic ? nullptr
                                 : RaycastContext::Create(context, frustum.cameraPosition, override, frustum, binding);
        if (frustum.orthographic)
            context.status = kQueryMissingTile;
        else if (rays == nullptr || rays->visitedCells == nullptr)
            context.status = kQueryExhausted;
        else
            context.status = CastDepthRays(*rays, binding);
    }
    else
    {
        PortalTraversal* traversal = static_cast<PortalTraversal*>(context.Allocate(sizeof(PortalTraversal)));
        if (traversal == nullptr ||
            !traversal->Construct(context, frustum, lodDistance, override, kTraversalSlots, kTraversalNodes))
            context.status = kQueryExhausted;
        else
            RunPortalTraversal(*traversal, binding, (flags & kQueryNoStaticCulling) == 0,
                               (flags & kQueryNearPlaneStart) != 0,
                               jobIndex == 0 || context.DebugEnabled(kQueryDrawRaysAndDepthGrid));
    }
    if (mark != nullptr)
        context.arena.cursor = mark;
    // Release may change context.status, so the earlier value is saved. If the traversal ended
    // with 2 and Release leaves 0, the 2 is put back; a non-zero status from Release itself wins.
    const int status = context.status;
    binding.Release();
    if (context.status == 0 && status != 0)
        context.status = status;
    if (context.status == 0 && context.DebugEnabled(kQueryDrawRaysAndDepthGrid) && binding.output != nullptr)
        DrawDepthGrid(*workspace.sink, binding.output->frustum, *binding.output->grid);
    return Finish(context, context.status);
}
