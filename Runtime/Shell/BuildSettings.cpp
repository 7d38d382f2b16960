/*
 * Hooks native plug-in preloading into start-up: constructing a settings object adds
 * PreloadNativePlugins to the callbacks run once the early global managers are loaded, unless a
 * scan of that list finds it there already.
 */
#include "Runtime/Shell/BuildSettings.h"

#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/PluginPreload.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
bool IsRegistered(const GlobalCallbackListBase& list, GlobalCallbackListBase::AnyFunction function)
{
    // An entry that takes user data is no match, even with the same function pointer.
    for (int i = 0; i < list.Count(); ++i)
        if (list.EntryAt(i).function == function && !list.EntryAt(i).takesUserData)
            return true;
    return false;
}
} // namespace

BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // A second registration would load every plug-in a second time.
    GlobalCallbackList<>& list = GetGlobalCallbacks().earlyGlobalManagersLoaded;
    if (!IsRegistered(list, &PreloadNativePlugins))
        list.Register(&PreloadNativePlugins);
}

void BuildSettings::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<BuildSettings>(registry, {141, "BuildSettings"});
}
