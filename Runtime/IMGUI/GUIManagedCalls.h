#pragma once

#include <cstdint>

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

typedef struct _MonoMethod MonoMethod;

struct GUIWindowRecord;

// The GUI library's managed entry points the dispatch calls; each does
// nothing (and answers its neutral value) while the method is not there.
namespace GUIManagedCalls
{
void MakeMasterEventCurrent(int32_t displayIndex);
void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t layoutFlag);
void EndGUI(int32_t layoutFlag);
// Whether the exception was the GUI library's own exit signal.
bool EndGUIFromException(ScriptingObjectPtr exception);
// Runs the window's delegate; an exception goes through EndGUIFromException
// and is reported unless it was the exit signal.
void CallWindowDelegate(GUIWindowRecord& window);
// The display mask of the class's OnGUI: 1 when it cannot be asked.
int32_t GetTargetDisplays(ScriptingClassPtr scriptClass);
ScriptingClassPtr GetGUIStyleClass();
// Tells the scripts' mouse events that the GUI used the mouse this event.
void SetMouseMoved();
// Runs OnGUI on the object; the exception, or null.
ScriptingObjectPtr InvokeOnGUI(ScriptingObjectPtr target, MonoMethod* method);
} // namespace GUIManagedCalls
