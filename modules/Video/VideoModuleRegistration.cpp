// What the video script module installs, level by level (see AreaRegistry.h):
// the player manager as the video interface, its two player-loop phases and
// the script calls.
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Media/Video/VideoPlayerManager.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "modules/Video/VideoBindings.h"

namespace
{
void UpdateVideoPlayers()
{
    if (VideoPlayerManager* manager = VideoPlayerManager::Get())
        manager->UpdatePlayers();
}

// Only while the game runs and the device can render now.
void RenderVideoTextureTargets()
{
    if (!IsGameRunning())
        return;
    GfxDevice* device = GetGfxDevice();
    VideoInterface* video = GetVideoInterface();
    if (device != nullptr && device->IsValidState() && video != nullptr)
        video->RenderToTextureTargets();
}

// The application's pause and resume reach the players through the interface.
void PauseVideoPlayers(bool paused)
{
    if (VideoInterface* video = GetVideoInterface())
        video->SetPaused(paused);
}

void InitializeVideoModule()
{
    VideoPlayerManager::Create();
    InstallVideoPlayerScriptEvents();
    GetPlayerPauseCallbacks().Register(&PauseVideoPlayers);
}

void CleanupVideoModule()
{
    GetPlayerPauseCallbacks().Unregister(&PauseVideoPlayers);
    RemoveVideoPlayerScriptEvents();
    VideoPlayerManager::Destroy();
}

void RegisterVideoModule(TypeRegistry&)
{
    AddModuleScriptBindingsStep(&RegisterVideoBindings);
    AddModuleInitializeStep(&InitializeVideoModule);
    GetModuleCallbacks().cleanup.Register(&CleanupVideoModule);
}
} // namespace

void RegisterVideoModuleArea(RegistrationLevel level)
{
    if (level == RegistrationLevel::kCore)
        AddModuleClassRegistration(&RegisterVideoModule);
    // The phases do nothing while the module's manager is absent.
    if (level == RegistrationLevel::kScene)
    {
        SetPlayerLoopPhase(PlayerLoopPhase::kVideoUpdate, &UpdateVideoPlayers);
        SetPlayerLoopPhase(PlayerLoopPhase::kVideoRenderTextures, &RenderVideoTextureTargets);
    }
}
