// What the core script API module installs, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"
#include "modules/Core/CoreBindingFrame.h"
#include "modules/Core/SpeechBindingFunctions.h"

void RegisterCoreModuleArea(RegistrationLevel level)
{
    if (level != RegistrationLevel::kCore)
        return;
    SetCoreBindingPass(&RunCoreBindingPass);
    InstallSpeechScriptEvents();
}
