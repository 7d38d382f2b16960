// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Mono/MonoPlayerServices.h"
#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Mono/SceneManagerNotifications.h"
#include "Runtime/Mono/ScriptBehaviours.h"

void RegisterMonoArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kServices:
        InstallPlayerScriptingServices();
        InstallCloneScriptCopier();
        // The object model's and persistence's seams.
        InstallMonoScriptBehaviours();
        InstallSceneManagerNotifications();
        break;
    default:
        break;
    }
}
