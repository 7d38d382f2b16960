#pragma once

#include <vector>

#include "Runtime/Rendering/Scriptable/ScriptableRenderTypes.h"

class Camera;
class ComputeBuffer;
struct CameraFrameShared;
class ScriptableRenderLoop;

// The culling half of the scriptable render loop: a camera's culling
// parameters, the cull with parameters the script may have edited, and the
// questions a script asks about one cull. The light index of each query is
// an index into the cull's visible lights.
namespace ScriptableCulling
{
// False (output untouched) when the camera cannot render.
bool GetCullingParameters(const Camera& camera, CullingParameters& out);
// Culls into new engine cull results owned by the loop; null (after an
// error) when the parameters name no valid planes or camera.
CullResults* Cull(const CullingParameters& parameters, ScriptableRenderLoop& loop, std::vector<VisibleLight>& lights,
                  std::vector<VisibleReflectionProbe>& probes);

// The probe order of a sort mode over probes given by box extents and importance.
struct ProbeSortKey
{
    Vector3f extents;
    int32_t importance = 0;
};
void SortProbeOrder(int sortOrder, const std::vector<ProbeSortKey>& probes, std::vector<int>& order);
// The visible probes of a cull: its frame data's reflection probes in the sort order.
void FillVisibleProbes(int sortOrder, const CameraFrameShared& shared, std::vector<VisibleReflectionProbe>& probes);

bool GetShadowCasterBounds(CullResults& cull, int lightIndex, AABB& bounds);
int GetLightIndicesCount(CullResults& cull);
void FillLightIndices(CullResults& cull, ComputeBuffer* buffer);

bool ComputeSpotShadowMatrices(CullResults& cull, int lightIndex, Matrix4x4f& view, Matrix4x4f& projection,
                               ShadowSplitData& split);
bool ComputePointShadowMatrices(CullResults& cull, int lightIndex, int face, float fovBias, Matrix4x4f& view,
                                Matrix4x4f& projection, ShadowSplitData& split);
bool ComputeDirectionalShadowMatrices(CullResults& cull, int lightIndex, int cascadeIndex, int cascadeCount,
                                      const Vector3f& splitRatios, int resolution, float nearPlaneOffset,
                                      Matrix4x4f& view, Matrix4x4f& projection, ShadowSplitData& split);
} // namespace ScriptableCulling
