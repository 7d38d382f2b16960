/*
 * Renders a frame's cameras: the off-screen ones first, then those of each display, unless the
 * scriptable pipeline takes the display over. RenderCameraList gathers cameras that share a stack
 * state, puts that state into the camera registry and has each camera culled and rendered through
 * the CameraFrameSteps it was given. CullAndRenderCameraOnce picks the state up from the registry
 * again, or makes one of its own when none is set. The registry's current state is thus the link
 * between the two, and has to be set before a camera renders and cleared after its group.
 */
#include "Runtime/Rendering/CameraFrame.h"

#include <vector>

#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/Camera/CameraExplicitRendering.h"
#include "Runtime/Rendering/Camera/CameraFrameStacks.h"
#include "Runtime/Rendering/Camera/CameraLoops.h"
#include "Runtime/Rendering/Camera/CameraStack.h"
#include "Runtime/Rendering/Lighting/ReflectionProbeRegistry.h"
#include "Runtime/Rendering/RenderLoops/CameraRendering.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Scene/RendererSet.h"
#include "Runtime/Rendering/Scriptable/ScriptableRenderLoop.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderRepairQueue.h"
#include "Runtime/Shell/Window/Displays.h"

namespace
{
// The flag is cleared before the build, so a request raised while the map is being built is not
// wiped out and leads to another build at the next check.
void RebuildStaticMapIfNeeded()
{
    RendererSet* set = GetRendererSet();
    if (set != nullptr && set->IsRebuildNeeded())
    {
        set->ClearRebuildNeeded();
        set->BuildStaticOccluderMap();
    }
}

void ProcessPendingRendererRemovals()
{
    if (RendererSet* set = GetRendererSet())
        set->ProcessPendingRemovals();
}

// Cameras that share a render state form one group, groups in the order of
// their first camera and cameras in list order inside a group. Answers how
// many cameras rendered.
int RenderCameraList(CameraRegistry& registry, const std::vector<int32_t>& ids, bool offscreen, int display,
                     CameraFrameSteps& steps, CameraFrameCallback callback)
{
    // Ids that no longer resolve are dropped here, so that cameras, states and done share one
    // index.
    std::vector<Camera*> cameras;
    for (int32_t id : ids)
        if (Camera* camera = PPtr<Camera>::FromInstanceID(id).Resolve())
            cameras.push_back(camera);
    std::vector<void*> states(cameras.size(), nullptr);
    // Every camera joins before any renders, including those that the checks below pass over, so
    // the groups are known from the start.
    for (size_t i = 0; i < cameras.size(); ++i)
        states[i] = steps.JoinStack(*cameras[i]);
    std::vector<bool> done(cameras.size(), false);
    int rendered = 0;
    // With the states A, B, A the order is camera 0, 2, 1, and A is finished before camera 1
    // starts. Cameras with a null state form a group too, but one with no stack to finish.
    for (size_t first = 0; first < cameras.size(); ++first)
    {
        if (done[first])
            continue;
        void* state = states[first];
        registry.SetCurrentRenderState(state);
        for (size_t i = first; i < cameras.size(); ++i)
        {
            if (done[i] || states[i] != state)
                continue;
            // Marked before the checks, so a camera that is passed over is not taken up again as
            // the first of a new group.
            done[i] = true;
            Camera& camera = *cameras[i];
            // Asked at the camera's turn and not when the list is made, so a camera that was
            // disabled while an earlier one rendered is left out.
            if (!camera.IsEnabledAndActive())
                continue;
            // Off-screen cameras ignore the display argument; on-screen ones need both the right
            // display and an active one.
            if (!offscreen && (camera.GetTargetDisplay() != display || !IsDisplayActive(display)))
                continue;
            if (!offscreen)
                RebuildStaticMapIfNeeded();
            // Sets the state along with the camera, because CullAndRenderCameraOnce reads it from
            // the registry.
            registry.SetCurrentCamera(camera.GetInstanceID(), state);
            steps.CullAndRender(camera);
            ClearCameraIntermediateRendererList(camera);
            ++rendered;
            if (offscreen)
                continue;
            // Removals wait until the camera has rendered, and are done before the callback and
            // the next camera.
            ProcessPendingRendererRemovals();
            if (callback != nullptr)
                callback(camera);
        }
        // Runs once for a group, while its state is still the current one, even if none of its
        // cameras rendered.
        if (state != nullptr)
            steps.FinishStack(state);
        // Without this reset, a camera rendered outside the list would join a stack that is
        // already finished.
        registry.SetCurrentRenderState(nullptr);
    }
    return rendered;
}

// The display's enabled cameras offered to the scriptable pipeline.
bool TryScriptableRender(CameraRegistry& registry, int display, CameraFrameSteps& steps)
{
    std::vector<Camera*> cameras;
    for (int32_t id : registry.GetOnscreenCameraIDs())
    {
        Camera* camera = PPtr<Camera>::FromInstanceID(id).Resolve();
        if (camera != nullptr && camera->GetTargetDisplay() == display && IsDisplayActive(display))
            cameras.push_back(camera);
    }
    // The map is brought up to date before the pipeline is asked, and removals are processed after
    // it, whether or not it rendered. The pipeline is asked even when no camera was found.
    RebuildStaticMapIfNeeded();
    const bool rendered = steps.RenderScripted(cameras.data(), static_cast<int>(cameras.size()));
    ProcessPendingRendererRemovals();
    return rendered;
}

// The built-in loops a camera makes its loop state with and renders through,
// the scriptable pipeline's hand-off with the render.
class CameraLoops final : public CameraLoopsInterface
{
public:
    // The caller owns the loop and must return it through DestroyRenderLoop, which pairs this new
    // with its delete.
    CameraRenderLoop* CreateRenderLoop(Camera& camera) override { return new CameraRenderLoop(camera); }
    void DestroyRenderLoop(CameraRenderLoop* loop) override { delete loop; }
    bool HasImageEffects(const CameraRenderLoop& loop) override { return loop.HasImageEffects(); }
    void Render(Camera& camera, CullResults& cullResults, ShaderGlobalState& context, const CameraMatrices* matrices,
                uint32_t flags, CameraRenderLoopFunction* renderLoop) override
    {
        // The scriptable pipeline's entry point goes along as an argument, as it also does in
        // CullAndRenderCameraOnce.
        CameraRendering::Render(camera, cullResults, context, matrices, flags, renderLoop,
                                &ScriptableRenderLoop::Render);
    }
    void CleanupAfterRendering(Camera& camera, CullResults* cullResults) override
    {
        CameraRendering::CleanupAfterRendering(camera, cullResults);
    }
    void ReleaseFrameShared(CameraFrameShared& shared) override { shared.Release(); }
};

CameraLoops s_CameraLoops;
} // namespace

void* CameraFrameSteps::JoinStack(Camera& camera)
{
    return JoinFrameStack(camera);
}

void CameraFrameSteps::FinishStack(void* state)
{
    FinishFrameStack(static_cast<CameraStackState*>(state));
}

void CameraFrameSteps::CullAndRender(Camera& camera)
{
    CullAndRenderCameraOnce(camera);
}

bool CameraFrameSteps::RenderScripted(Camera* const* cameras, int count)
{
    return ScriptableRenderLoop::Render(cameras, count);
}

// One shared instance, made at the first call.
CameraFrameSteps& PlayerCameraFrameSteps()
{
    static CameraFrameSteps steps;
    return steps;
}

// Without a registry nothing happens, the probe update included. The probes come after the camera
// pass has ended.
void RenderOffscreenCameras(CameraFrameSteps& steps)
{
    if (CameraRegistry* registry = GetCameraRegistry())
    {
        registry->BeginCameraPass();
        RenderCameraList(*registry, registry->GetOffscreenCameraIDs(), true, 0, steps, nullptr);
        registry->EndCameraPass();
        // Realtime reflection probes: this frame's requests, the culling data
        // the on-screen cameras copy, then one update step.
        UpdateRealtimeReflectionProbes();
    }
}

// True when something was drawn: by the scriptable pipeline, or by at least one camera of the
// built-in path. The callback belongs to the built-in path and is not called when the pipeline
// took the display.
bool RenderDisplayCameras(int display, CameraFrameSteps& steps, CameraFrameCallback callback)
{
    CameraRegistry* registry = GetCameraRegistry();
    if (registry == nullptr)
        return false;
    // A scripted pipeline that took the display drew it.
    if (TryScriptableRender(*registry, display, steps))
        return true;
    registry->BeginCameraPass();
    const int rendered = RenderCameraList(*registry, registry->GetOnscreenCameraIDs(), false, display, steps, callback);
    registry->EndCameraPass();
    return rendered > 0;
}

void RenderFrameOffscreenCameras()
{
    // Queued shader repairs are done before the frame's first camera renders with those shaders.
    ProcessQueuedShaderRepairs();
    RenderOffscreenCameras(PlayerCameraFrameSteps());
}

bool RenderFrameDisplayCameras(int displayIndex)
{
    return RenderDisplayCameras(displayIndex, PlayerCameraFrameSteps());
}

// Renders one camera within the stack state set in the registry, or within a local one when there
// is none. A shared state is left for FinishStack to end after the group's last camera; a local
// one is released here.
void CullAndRenderCameraOnce(Camera& camera)
{
    CameraRegistry* registry = GetCameraRegistry();
    auto* state = registry != nullptr ? static_cast<CameraStackState*>(registry->GetCurrentRenderState()) : nullptr;
    CameraStackState own;
    if (state == nullptr)
    {
        own.InitForCamera(camera);
        state = &own;
    }
    // The camera is entered into the state before the state is asked for its target.
    state->SetCurrentCamera(&camera);
    camera.SetCurrentTargetTexture(CameraStacks::GetStackTarget(*state));
    // A stereo camera of an active VR device renders per eye through it.
    VRDeviceInterface* vr = GetVRDeviceInterface();
    if (vr != nullptr && vr->IsActive() && camera.IsStereoEnabled())
    {
        camera.RenderStereo(kRenderFlagBindTarget, 0, &RenderCameraEyeDefault, nullptr);
        // This path returns early and so needs its own release, the same as at the end of the
        // function.
        if (state == &own)
            own.ReleaseTextures();
        return;
    }
    CullResults results;
    CameraCulling::CullForRegistry(camera, results);
    // If culling gives no valid result, neither the velocity nor the picture is updated, but a
    // local state is still released below.
    if (results.valid)
    {
        camera.UpdateVelocity();
        if (ShaderGlobalState* context = GetShaderGlobalState())
            CameraRendering::Render(camera, results, *context, nullptr, kRenderFlagBindTarget, nullptr,
                                    &ScriptableRenderLoop::Render);
    }
    if (state == &own)
        own.ReleaseTextures();
}

void InstallCameraLoops()
{
    CameraLoopsSeam().Install(&s_CameraLoops);
}
