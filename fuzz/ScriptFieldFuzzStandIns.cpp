// What the script-field commands reach in the shell, for the fuzz programs:
// they run without a scripting runtime, so no runtime is ever loaded (whose
// loader reports through the player log), no binding is registered and no
// script destroys an object.

#include "Runtime/Shell/Objects/DestroyObjects.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"
#include "Runtime/Shell/Startup/ScriptBindingRegistration.h"

void LogPlayerMessage(const char*, ...) {}

void DestroyObjectChecked(Object*, bool) {}

void RegisterAllScriptBindings() {}
