/*
 * Connects the camera registry to camera stacks, culling and the render loops. The registry
 * reaches this code through the installed hooks: RenderStateOf gives a camera the state of the
 * stack sharing its target, CullAndRenderCameraOnce draws the camera with that state, and
 * FinishRenderState releases the stack. The two RenderFrame functions drive the registry from the
 * player frame, off-screen cameras and displays apart. Live stacks and the count of rendered
 * display cameras are kept in statics here.
 */
#include "Runtime/Rendering/Camera/CameraRenderHooks.h"

#include <memory>
#include <vector>

#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Foundation/Utilities/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/CameraExplicitRendering.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/Camera/CameraLoops.h"
#include "Runtime/Rendering/Camera/CameraStack.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/Image/RenderHelpers.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderRepairQueue.h"

namespace
{
// File-level because the counting lambda in RenderFrameDisplayCameras captures nothing; it is
// reset there before each registry pass.
int s_DisplayCamerasRendered = 0;

// A stack being formed and rendered: its record grows with each camera the
// registry asks about, and the state follows the record.
struct StackInProgress
{
    CameraStackRecord record;
    CameraStackState state;
};

std::vector<std::unique_ptr<StackInProgress>>& LiveStacks()
{
    // The registry holds plain pointers to the states inside, so each stack has its own allocation
    // that vector growth does not move.
    static std::vector<std::unique_ptr<StackInProgress>> stacks;
    return stacks;
}

// A camera with a new target starts a stack; one with a known target extends it. For two cameras
// on one target, the second call rebuilds the record from both ids and returns the same state
// pointer as the first.
void* RenderStateOf(Camera& camera)
{
    const CameraTargetSnapshot snapshot = CameraTargetSnapshot::Of(camera);
    StackInProgress* stack = nullptr;
    for (const std::unique_ptr<StackInProgress>& live : LiveStacks())
        if (live->record.target == snapshot)
        {
            stack = live.get();
            break;
        }
    if (stack == nullptr)
    {
        LiveStacks().push_back(std::make_unique<StackInProgress>());
        stack = LiveStacks().back().get();
    }
    // The stack's flags are those of its cameras together, as in
    // BuildCameraStacks; rebuilding from the ids keeps both in one place.
    std::vector<int32_t> ids = stack->record.cameras;
    ids.push_back(camera.GetInstanceID());
    std::vector<CameraStackRecord> records;
    CameraStacks::BuildCameraStacks(ids, records);
    if (!records.empty())
        stack->record = records.front();
    stack->state.BeginStack(stack->record);
    return &stack->state;
}

void FinishRenderState(void* state)
{
    std::vector<std::unique_ptr<StackInProgress>>& stacks = LiveStacks();
    // Matching is by address, so a null or already finished state falls through without effect.
    // The loop must end at the erase, since state then points to a destroyed object.
    for (size_t i = 0; i < stacks.size(); ++i)
        if (&stacks[i]->state == state)
        {
            stacks[i]->state.ReleaseTextures();
            stacks.erase(stacks.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

bool CurrentCameraInfoQuery(CurrentCameraInfo* out)
{
    CameraRegistry* registry = GetCameraRegistry();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    if (camera == nullptr || out == nullptr)
        return false;
    out->pixelRect = RectfToRectInt(camera->GetPixelRect());
    out->targetColorFormat = CameraStacks::ChooseColorFormat(camera->GetHDR(), false, true);
    out->rendering = camera->IsRendering();
    return true;
}
} // namespace

void CullAndRenderCameraOnce(Camera& camera)
{
    CameraRegistry* registry = GetCameraRegistry();
    auto* state = registry != nullptr ? static_cast<CameraStackState*>(registry->GetCurrentRenderState()) : nullptr;
    // Used only when the registry has no current render state, as for a camera rendered outside
    // its loop. This function then owns the textures and releases them on both ways out; a
    // registry state is left for FinishRenderState.
    CameraStackState own;
    if (state == nullptr)
    {
        own.InitForCamera(camera);
        state = &own;
    }
    state->SetCurrentCamera(&camera);
    camera.SetCurrentTargetTexture(CameraStacks::GetStackTarget(*state));
    // A stereo camera of an active VR device renders per eye through it.
    VRDeviceInterface* vr = GetVRDeviceInterface();
    // The stereo path leaves before the cull below; the eyes are drawn through the
    // RenderCameraEyeDefault callback.
    if (vr != nullptr && vr->IsActive() && camera.IsStereoEnabled())
    {
        camera.RenderStereo(kRenderFlagBindTarget, 0, &RenderCameraEyeDefault, nullptr);
        if (state == &own)
            own.ReleaseTextures();
        return;
    }
    CullResults results;
    CameraCulling::CullForRegistry(camera, results);
    // An invalid cull draws nothing and leaves the velocity as it was, but still reaches the
    // release below.
    if (results.valid)
    {
        camera.UpdateVelocity();
        if (ShaderGlobalState* context = GetShaderGlobalState())
            CameraLoopsSeam()->Render(camera, results, *context, nullptr, kRenderFlagBindTarget, nullptr);
    }
    if (state == &own)
        own.ReleaseTextures();
}

void RenderFrameOffscreenCameras()
{
    ProcessQueuedShaderRepairs();
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->RenderOffscreenCameras();
}

bool RenderFrameDisplayCameras(int displayIndex)
{
    CameraRegistry* registry = GetCameraRegistry();
    if (registry == nullptr)
        return false;
    // A scripted pipeline that took the display drew it.
    if (registry->TryScriptableRender(displayIndex))
        return true;
    s_DisplayCamerasRendered = 0;
    registry->RenderCameras(displayIndex, [](Camera&) { ++s_DisplayCamerasRendered; });
    return s_DisplayCamerasRendered > 0;
}

namespace
{
class CameraStackRenderHooks final : public CameraRenderHooksInterface
{
public:
    // The leading :: is needed: the member hides the free function of the same name, and an
    // unqualified call would recurse into itself.
    void* RenderStateOf(Camera& camera) override { return ::RenderStateOf(camera); }
    void FinishRenderState(void* state) override { ::FinishRenderState(state); }
    void CullAndRender(Camera& camera) override { CullAndRenderCameraOnce(camera); }
    void ClearIntermediateRenderers(Camera& camera) override { ClearCameraIntermediateRendererList(camera); }
};

// Static lifetime, because the seam is given this object's address.
CameraStackRenderHooks s_RenderHooks;
} // namespace

void InstallCameraRenderHooks()
{
    CameraRenderHooksSeam().Install(&s_RenderHooks);
}

void InstallCurrentCameraQuery()
{
    SetCurrentCameraQuery(&CurrentCameraInfoQuery);
}
