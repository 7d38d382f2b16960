/*
 * Ties the canvases to the module's lifetime, the player loop and the camera callbacks. Small
 * adapter functions give the hooks a plain function to call. Those that need the canvas manager
 * look it up and forward to it, while the two submit adapters differ only in the argument they
 * pass on. Registration sets up the manager's creation and destruction, and a separate install
 * step places the adapters in the frame.
 */
#include "Runtime/UserInterface/UserInterfaceModule.h"

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/UserInterface/Canvas.h"
#include "Runtime/UserInterface/CanvasGroup.h"
#include "Runtime/UserInterface/CanvasManager.h"
#include "Runtime/UserInterface/CanvasRenderer.h"
#include "Runtime/UserInterface/CanvasRendering.h"

namespace
{
// Screen fitting of every listed canvas, early in the frame and again after the scripts.
void FitCanvasesToScreen()
{
    // The pointer is fetched on each call and not kept, because the installed hook can run when
    // StopUserInterfaceModule has already destroyed the manager. The null result then skips the
    // work.
    if (CanvasManager* manager = GetCanvasManager())
        manager->UpdateCanvasRectTransforms();
}

void PlaceCameraCanvases()
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->UpdateCameraPlacements();
}

void SubmitWorldCanvases()
{
    SubmitCanvasesToCameras(2);
}

void SubmitCameraCanvases()
{
    SubmitCanvasesToCameras(1);
}

void WillRenderCanvases()
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->WillRenderCanvases();
}

// Finds the canvases by an object search and not through the manager. The search asks for Canvas,
// which is what the unchecked static_cast in the loop relies on.
void InvalidateAllCanvases()
{
    DynamicArray<Object*> canvases(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Canvas>(), canvases);
    for (Object* canvas : canvases)
        static_cast<Canvas*>(canvas)->InvalidateBatches();
}

void StartUserInterfaceModule()
{
    CreateCanvasManager();
}

void StopUserInterfaceModule()
{
    DestroyCanvasManager();
}
} // namespace

void RegisterUserInterfaceModule(TypeRegistry& registry)
{
    Canvas::RegisterClass(registry);
    CanvasGroup::RegisterClass(registry);
    CanvasRenderer::RegisterClass(registry);
    // Start and stop are registered as a pair: the manager made by the initialise step lives until
    // the module cleanup callbacks run.
    AddModuleInitializeStep(&StartUserInterfaceModule);
    GetModuleCallbacks().cleanup.Register(&StopUserInterfaceModule);
}

void InstallUserInterfacePlayerLoop()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kCanvasUpdateBeforeLayout, &FitCanvasesToScreen);
    SetPlayerLoopPhase(PlayerLoopPhase::kCanvasUpdate, &FitCanvasesToScreen);
    SetPlayerLoopHook(PlayerLoopHook::kPlaceCameraCanvases, &PlaceCameraCanvases);
    SetPlayerLoopHook(PlayerLoopHook::kWillRenderCanvases, &WillRenderCanvases);
    // The player runs hook 4 first: cameras that render into textures, then the on-screen ones.
    SetPlayerLoopHook(PlayerLoopHook::kSubmitWorldCanvases, &SubmitWorldCanvases);
    SetPlayerLoopHook(PlayerLoopHook::kSubmitCameraCanvases, &SubmitCameraCanvases);
    SetPlayerLoopDisplayHook(PlayerLoopHook::kCanvasDisplay, &RenderCanvasOverlays);
    GetGlobalCallbacks().graphicsResourcesReleased.Register(&InvalidateAllCanvases);
    // A camera rendered on a script's request draws the canvases it shows.
    GetCameraRenderCallbacks().Register(&SubmitCanvasesToCamera);
}
