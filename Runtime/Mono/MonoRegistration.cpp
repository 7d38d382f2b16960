// What this area installs for the others, level by level (see AreaRegistry.h).
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Mono/Serialization/JsonFieldCommands.h"
#include "Runtime/Mono/Bindings/MonoBehaviourBindings.h"
#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Mono/Behaviours/MonoPlayerServices.h"
#include "Runtime/Mono/Behaviours/RectTransformNotifications.h"
#include "Runtime/Mono/Behaviours/SceneManagerNotifications.h"
#include "Runtime/Mono/Behaviours/ScriptBehaviours.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// The module callbacks run in this order: the JSON module's cleanup removes
// its field-command extensions before the extension table is freed.
void RegisterMonoCoreTables()
{
    ProvideMonoClassRegistrations();
    ProvideCoreAPIBindings();
    ProvideMonoBehaviourBindings();
    ProvideEngineValueBindings();
    RegisterJsonSerializationModule();
    RegisterFieldCommandExtensionCleanup();
    RegisterPreloadThreadAttach();
}
} // namespace

void RegisterMonoArea(RegistrationLevel level)
{
    switch (level)
    {
    case RegistrationLevel::kCore:
        RegisterMonoCoreTables();
        break;
    case RegistrationLevel::kServices:
        InstallPlayerScriptingServices();
        InstallCloneScriptCopier();
        InstallNativePluginLookup();
        // The object model's and persistence's seams.
        InstallMonoScriptBehaviours();
        InstallScriptingManagerLookup();
        InstallSceneManagerNotifications();
        InstallRectTransformNotifications();
        InstallRunOnLoadCalls();
        InstallManagedFrameLookup();
        InstallComponentScripting();
        InstallLoadingScripts();
        break;
    case RegistrationLevel::kScene:
        // What the player's frame runs.
        InstallMouseEventsPhase();
        break;
    case RegistrationLevel::kCount:
        break;
    }
}
