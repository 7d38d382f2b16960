// The frame's mouse events to scripts: the managed dispatcher (OnMouseEnter,
// OnMouseDown and the others) runs once a frame, after the input and GUI
// events, when the build uses mouse events.
#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Mono/Runtime/CommonScriptingClasses.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Settings/BuildSettings.h"

namespace
{
void SendMouseEventsPhase()
{
    const BuildSettings* settings = GetBuildSettings();
    if (settings != nullptr && !settings->usesOnMouseEvents)
        return;
    const CommonScriptingClasses* common = PeekCommonScriptingClasses();
    if (common == nullptr || common->SendMouseEvents_DoSendMouseEvents.IsNull())
        return;
    ManagedCall call(common->SendMouseEvents_DoSendMouseEvents);
    // Cameras that render into a texture take no mouse events.
    call.AddInt(1);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr);
}
} // namespace

void InstallMouseEventsPhase()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kManagedMouseEvents, &SendMouseEventsPhase);
}
