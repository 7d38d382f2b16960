/*
 * Groups the cameras of a frame's loop into stacks by equal target snapshot and keeps each stack
 * alive between calls. JoinFrameStack finds or adds the camera's stack in LiveStacks, rebuilds its
 * record with the camera included and begins the state again from it. The returned pointer stays
 * good until FinishFrameStack gets it back, releases the textures and drops the stack.
 */
#include "Runtime/Rendering/Camera/CameraFrameStacks.h"

#include <memory>
#include <vector>

#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/CameraStack.h"
#include "Runtime/Rendering/Image/RenderHelpers.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"

namespace
{
// A stack being formed and rendered: its record grows with each camera the
// loop asks about, and the state follows the record.
struct StackInProgress
{
    CameraStackRecord record;
    CameraStackState state;
};

std::vector<std::unique_ptr<StackInProgress>>& LiveStacks()
{
    // Stacks are held by unique_ptr so that growing or erasing from the vector moves only the
    // pointers; the state addresses given to callers stay the same.
    static std::vector<std::unique_ptr<StackInProgress>> stacks;
    return stacks;
}

} // namespace

CameraStackState* JoinFrameStack(Camera& camera)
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
    // With no record built, the stack keeps the one it had.
    if (!records.empty())
        stack->record = records.front();
    stack->state.BeginStack(stack->record);
    return &stack->state;
}

void FinishFrameStack(CameraStackState* state)
{
    std::vector<std::unique_ptr<StackInProgress>>& stacks = LiveStacks();
    // A null or unknown state matches no entry and changes nothing. The textures go first, as the
    // erase destroys the state.
    for (size_t i = 0; i < stacks.size(); ++i)
        if (&stacks[i]->state == state)
        {
            stacks[i]->state.ReleaseTextures();
            stacks.erase(stacks.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

namespace
{
bool CurrentCameraInfoQuery(CurrentCameraInfo* out)
{
    CameraRegistry* registry = GetCameraRegistry();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    // On false, out is left untouched.
    if (camera == nullptr || out == nullptr)
        return false;
    out->pixelRect = RectfToRectInt(camera->GetPixelRect());
    out->targetColorFormat = CameraStacks::ChooseColorFormat(camera->GetHDR(), false, true);
    out->rendering = camera->IsRendering();
    return true;
}
} // namespace

void InstallCurrentCameraQuery()
{
    SetCurrentCameraQuery(&CurrentCameraInfoQuery);
}
