// The native side of the core script API's logging, clocks, key presses and
// quitting, and a component's transform (SorviEngine.DebugLogHandler, Time,
// Input, Application, Component).
#include <iterator>

#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Mono/MonoInstalls.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Bindings/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

namespace
{
// Log type and context object are not used yet: every message is a plain log line.
void DebugLogHandler_Internal_Log(int32_t, ScriptingStringPtr message, ScriptingObjectPtr)
{
    LogStringWithLocation(ScriptingStringToUTF8(message), 0, "", 0, kLogModeLogEntry);
}

float Time_get_deltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

float Time_get_time()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
}

int32_t Time_get_frameCount()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

bool Input_GetKeyDownInt(int32_t key)
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetKeyDown(key);
}

// The player answers a quit request at its next frame.
void Application_Quit()
{
    if (InputManager* input = GetInputManager())
        input->SetQuitRequested(true);
}

bool Application_get_isBatchMode()
{
    return IsBatchMode();
}

ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr self)
{
    Component* component = ObjectCast<Component>(ScriptingObjectGetNativeObject(self));
    if (component == nullptr || component->GetGameObject() == nullptr)
    {
        RaiseNullReferenceException();
        return nullptr;
    }
    return GetScriptingWrapper(component->GetGameObject()->GetTransform());
}

const char* const kNames[] = {
    "SorviEngine.DebugLogHandler::Internal_Log",
    "SorviEngine.Time::get_deltaTime",
    "SorviEngine.Time::get_time",
    "SorviEngine.Time::get_frameCount",
    "SorviEngine.Input::GetKeyDownInt",
    "SorviEngine.Application::Quit",
    "SorviEngine.Application::get_isBatchmode",
    "SorviEngine.Component::get_transform",
    nullptr,
};
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&DebugLogHandler_Internal_Log),
    reinterpret_cast<const void*>(&Time_get_deltaTime),
    reinterpret_cast<const void*>(&Time_get_time),
    reinterpret_cast<const void*>(&Time_get_frameCount),
    reinterpret_cast<const void*>(&Input_GetKeyDownInt),
    reinterpret_cast<const void*>(&Application_Quit),
    reinterpret_cast<const void*>(&Application_get_isBatchMode),
    reinterpret_cast<const void*>(&Component_get_transform),
};
// Every name has its function (the name list ends with a null entry).
static_assert(std::size(kNames) == std::size(kFunctions) + 1);
} // namespace

void ProvideCoreAPIBindings()
{
    ProvideCoreBindingFunctions(kNames, kFunctions);
}
