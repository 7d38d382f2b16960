// One frame of a scene of 2,000 cubes with 20 unlit materials, rendered by a
// camera through the player's display rendering (culling, the forward loop,
// its draw jobs and the per-job draw state) on the null graphics device: the
// CPU time of a frame, with the draws per second in the program's log. For
// reference, the same frame with the camera turned away from every cube
// (culling and the loop's fixed cost only).

#include <string>

#include "Runtime/GfxDevice/Core/LoggingGfxDevice.h"
#include "Runtime/Rendering/Scriptable/ScriptableCulling.h"
#include "Runtime/Rendering/Scriptable/ScriptableRenderLoop.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Shaders/ShaderTags.h"
#include "bench/CubeScene.h"

namespace
{
using Bench::CubeScene;
using Bench::kCubeCount;

CubeScene& Scene()
{
    static CubeScene scene;
    return scene;
}

void RenderCubes(benchmark::State& state, bool facing, bool batching = true)
{
    CubeScene& scene = Scene();
    if (!scene.error.empty())
        return Bench::Fail(state, scene.error);
    scene.Face(facing);
    scene.BatchDynamically(batching);
    // A check frame: the cubes in view are drawn, each once, alone or as one
    // mesh of a dynamic batch.
    LoggingGfxDevice counter(&scene.NullDevice());
    scene.RenderFrame(counter);
    const int cubes = counter.CountCalls(kGfxOp_DrawBuffers) + counter.CountCalls(kGfxOp_DynamicBatchMesh);
    if (facing && cubes < kCubeCount)
        return Bench::Fail(state, "a frame drew " + std::to_string(cubes) + " of the 2000 cubes");
    const int draws = counter.CountCalls(kGfxOp_DrawBuffers) + counter.CountCalls(kGfxOp_EndDynamicBatching);
    for (auto _ : state)
        scene.RenderFrame(scene.NullDevice());
    // The table prints time per item where a case counts items, so the frame
    // counts none: its time is per frame. Draws per second go to the log.
    state.counters["draws_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * draws, benchmark::Counter::kIsRate);
}

// What the script pipelines of the tests do, without the scripting runtime:
// cull each camera, set it up and draw the "Always" passes of what it sees.
bool NativePipeline(Camera* const* cameras, int count)
{
    ScriptableRenderLoop loop;
    static const int32_t s_Always = GetShaderTagID(String("Always"));
    for (int i = 0; i < count; ++i)
    {
        CullingParameters parameters;
        if (cameras[i] == nullptr || !ScriptableCulling::GetCullingParameters(*cameras[i], parameters))
            continue;
        std::vector<VisibleLight> lights;
        std::vector<VisibleReflectionProbe> probes;
        DrawRendererSettings settings;
        settings.cullResults = ScriptableCulling::Cull(parameters, loop, lights, probes);
        settings.sorting.worldToCamera = cameras[i]->GetWorldToCameraMatrix();
        settings.shaderPassName = s_Always;
        settings.highestQueue = 5000;
        settings.layerMask = -1;
        settings.drawSwitches = 1;
        loop.SetupCameraProperties(cameras[i]->GetInstanceID());
        loop.DrawRenderers(settings);
        loop.Submit();
    }
    return true;
}

void RenderCubesThroughPipeline(benchmark::State& state)
{
    CubeScene& scene = Scene();
    if (!scene.error.empty())
        return Bench::Fail(state, scene.error);
    scene.Face(true);
    scene.BatchDynamically(true);
    // The frame goes through a scriptable pipeline for as long as it runs.
    struct Pipeline final : CameraFrameSteps
    {
        bool RenderScripted(Camera* const* cameras, int count) override { return NativePipeline(cameras, count); }
    } pipeline;
    LoggingGfxDevice counter(&scene.NullDevice());
    scene.RenderFrame(counter, &pipeline);
    const int cubes = counter.CountCalls(kGfxOp_DrawBuffers) + counter.CountCalls(kGfxOp_DynamicBatchMesh);
    if (cubes < kCubeCount)
        return Bench::Fail(state, "the pipeline's frame drew " + std::to_string(cubes) + " of the 2000 cubes");
    for (auto _ : state)
        scene.RenderFrame(scene.NullDevice(), &pipeline);
}

const bool s_Registered = []
{
    const std::string name = "render a frame of 2000 cubes, 20 materials (null device)";
    Bench::Register(name, Bench::kOurs, [](benchmark::State& state) { RenderCubes(state, true); });
    Bench::Register(name, "the same frame with no cube in view",
                    [](benchmark::State& state) { RenderCubes(state, false); });
    // Batching the small cubes must pay for itself.
    Bench::Register(
        name, "the same frame without dynamic batching",
        [](benchmark::State& state) { RenderCubes(state, true, false); }, "<= 0.8");
    // A script pipeline's cull and DrawRenderers against the forward loop.
    const std::string pipeline = "render a frame of 2000 cubes through a script pipeline (null device)";
    Bench::Register(pipeline, Bench::kOurs, &RenderCubesThroughPipeline);
    Bench::Register(
        pipeline, "the same frame through the forward loop", [](benchmark::State& state) { RenderCubes(state, true); },
        "<= 1.25");
    return true;
}();
} // namespace
