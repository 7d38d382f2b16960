/*
 * Samples scene lighting at one point: lightmap and render settings fill a sampling setup, a
 * tetrahedron search fills the sample if the setup reports probes, and a final call turns both
 * into coefficients.
 */
#include "Runtime/Rendering/Scripting/SceneLightProbe.h"

#include <algorithm>

#include "Runtime/Rendering/Lighting/DrawState/RenderLoopDrawState.h"
#include "Runtime/Rendering/Lighting/LightProbes.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Renderers/Renderer.h"

void InterpolateSceneLightProbe(const Vector3f& position, const Renderer* renderer, SphericalHarmonicsL2& out)
{
    const LightmapSettings* lightmaps = GetLightmapSettings();
    ProbeSamplingSetup context;
    context.Init(lightmaps, GetRenderSettings());
    LightProbeSample sample;
    if ((context.flags & ProbeSamplingSetup::kHasProbes) != 0)
    {
        // Here -1 means no hint. The hint is copied into a local, so the search cannot alter the
        // renderer's node data through it.
        int32_t start = renderer != nullptr ? renderer->GetNodeData().lightProbeSearchHint : -1;
        TetrahedronWeights weights;
        lightmaps->GetLightProbes()->FindTetrahedron(position, start, weights);
        sample.tetrahedron = weights.tetrahedronIndex;
        std::copy(weights.weights, weights.weights + 4, sample.weights);
    }
    GetLightProbeSHOrAmbient(context, sample, out.sh);
}
