// The scene manager's notifications to the managed SceneManager (scene
// loaded with its mode, scene unloaded, active scene changed), through the
// methods of the common class cache.
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Behaviours/SceneManagerNotifications.h"
#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Persistence/Scenes/SceneManager.h"

namespace
{
// Sends one or two integers, in the order the managed method declares them. A null second means
// the method takes a single argument; a method missing from the class cache makes the notification
// do nothing.
void Notify(const ScriptingMethod& method, int32_t first, const int32_t* second)
{
    if (method.IsNull())
        return;
    ManagedCall call(method);
    call.AddInt(first);
    if (second != nullptr)
        call.AddInt(*second);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

void SceneLoaded(int32_t handle, int32_t mode)
{
    Notify(GetCommonScriptingClasses().SceneManager_Internal_SceneLoaded, handle, &mode);
}

void SceneUnloaded(int32_t handle)
{
    Notify(GetCommonScriptingClasses().SceneManager_Internal_SceneUnloaded, handle, nullptr);
}

void ActiveSceneChanged(int32_t oldHandle, int32_t newHandle)
{
    // The old handle goes first: a change from scene 3 to scene 5 is sent as (3, 5).
    Notify(GetCommonScriptingClasses().SceneManager_Internal_ActiveSceneChanged, oldHandle, &newHandle);
}

class ManagedSceneManagerNotifications final : public SceneManagerScriptInterface
{
public:
    // The leading :: is needed: without it the name would find this member again and recurse
    // without end.
    void SceneLoaded(int32_t handle, int32_t mode) override { ::SceneLoaded(handle, mode); }
    void SceneUnloaded(int32_t handle) override { ::SceneUnloaded(handle); }
    void ActiveSceneChanged(int32_t oldHandle, int32_t newHandle) override
    {
        ::ActiveSceneChanged(oldHandle, newHandle);
    }
};
// Has static lifetime because only its address is given to the seam, which may call it long after
// installation.
ManagedSceneManagerNotifications s_Notifications;
} // namespace

void InstallSceneManagerNotifications()
{
    SceneManagerScriptSeam().Install(&s_Notifications);
}
