// The scene load's hooks that belong to input and time: the input reset
// after the previous scenes are gone and the time manager's level-loaded step.
#include "Runtime/Devices/DevicesLoadingHooks.h"

#include "Runtime/Devices/InputLayer.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Persistence/Scenes/LoadSceneOperation.h"

namespace
{
void NotifyTimeManagerSceneLoaded()
{
    if (TimeManager* time = GetTimeManager())
        time->NotifySceneLoaded();
}
} // namespace

void InstallDevicesLoadingHooks()
{
    SceneLoadServices& loads = GetSceneLoadServices();
    loads.resetInputState = &ResetInput;
    loads.didFinishLoadingLevel = &NotifyTimeManagerSceneLoaded;
}
