// Gives the core registration sequence the classes of this area, and the
// loading threads their attachment to the scripting runtime.
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Mono/Scripts/MonoLoader.h"
#include "Runtime/Mono/Scripts/MonoManager.h"
#include "Runtime/Mono/Scripts/MonoScript.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Objects/CoreClassRegistration.h"

namespace
{
// Objects loaded on the preload thread look their script classes up.
void AttachPreloadThread()
{
    if (IsMonoLoaded())
        AttachScriptingThreadIfNeeded(ScriptingRootDomainGet());
}
} // namespace

void ProvideMonoClassRegistrations()
{
    ProvideCoreClassRegistration(kCoreClassMonoBehaviour, &MonoBehaviour::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassMonoManager, &MonoManager::RegisterClass);
    ProvideCoreClassRegistration(kCoreClassMonoScript, &MonoScript::RegisterClass);
}

void RegisterPreloadThreadAttach()
{
    GetGlobalCallbacks().preloadThread.Register(&AttachPreloadThread);
}
