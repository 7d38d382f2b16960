// Gives the core registration sequence the classes of this area.
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Objects/ResourceManager.h"
#include "Runtime/Shell/Startup/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Shell/Window/Cursors.h"
#include "Runtime/Shell/ShellInstalls.h"

// Hands over the addresses of the RegisterClass functions without calling them. PlayerMain
// registers the areas before InitializeEngine reaches RegisterCoreClasses.
void ProvideShellClasses()
{
    ProvideCoreClassRegistration(kCoreClassBuildSettings, &BuildSettings::RegisterClass);
    // Passes the cursor step in as a function pointer, ahead of the PlayerSettings registration on
    // the next line.
    SetPlayerSettingsPostInit(&ApplyDefaultCursor);
    ProvideCoreClassRegistration(kCoreClassPlayerSettings, &PlayerSettings::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassRuntimeInitializeOnLoadManager,
                                 &RuntimeInitializeOnLoadManager::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassResourceManager, &ResourceManager::RegisterClass);
}
