// The native side of the core script API's logging, clocks, key presses and
// quitting (SorviEngine.Debug, Time, Input, Application).
#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
void Debug_Internal_Log(ScriptingStringPtr message)
{
    LogStringWithLocation(ScriptingStringToUTF8(message), 0, "", 0, kLogModeLogEntry);
}

// The getters here answer 0 while there is no time manager, so a script can read them at that
// point without an exception.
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

// Without an input manager no key counts as pressed.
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

// Runs parallel to kFunctions: entry n here names function n there, so both lists must be changed
// together and in the same order. The closing null marks the end; kFunctions has none, which makes
// it one entry shorter.
const char* const kNames[] = {
    "SorviEngine.Debug::Internal_Log",
    "SorviEngine.Time::get_deltaTime",
    "SorviEngine.Time::get_time",
    "SorviEngine.Time::get_frameCount",
    "SorviEngine.Input::GetKeyDownInt",
    "SorviEngine.Application::Quit",
    "SorviEngine.Application::get_isBatchMode",
    nullptr,
};
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Debug_Internal_Log),
    reinterpret_cast<const void*>(&Time_get_deltaTime),
    reinterpret_cast<const void*>(&Time_get_time),
    reinterpret_cast<const void*>(&Time_get_frameCount),
    reinterpret_cast<const void*>(&Input_GetKeyDownInt),
    reinterpret_cast<const void*>(&Application_Quit),
    reinterpret_cast<const void*>(&Application_get_isBatchMode),
};

void RegisterCoreAPIBindings()
{
    RegisterBindingTable(kNames, kFunctions);
}

// Initialising this constant registers the callback during static initialisation, before any
// binding table is filled. The comma expression drops the result of Register and leaves 0 as the
// value.
[[maybe_unused]] const int s_Registered = (GetModuleCallbacks().scriptBindings.Register(&RegisterCoreAPIBindings), 0);
} // namespace
