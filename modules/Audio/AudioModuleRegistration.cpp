// What the audio script module installs, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/Audio/AudioBindings.h"

void RegisterAudioModuleArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    AddModuleScriptBindingsStep(&RegisterAudioBindings);
}
