#pragma once

#include <string>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// The immediate-mode GUI's script bindings, registered in table order:
// Event, GUI with GUISettings, GUIStyle with GUIStyleState, GUIUtility with
// GUIClip.
namespace IMGUIModule
{
void RegisterBindings();
void RegisterEventBindings();
void RegisterStyleBindings();
} // namespace IMGUIModule

// A script string's UTF-16 text (empty for null).
std::u16string ScriptingTextToUTF16(ScriptingStringPtr text);
// The native copy of a script's GUIContent.
GUIContentData GUIContentOf(ScriptingObjectPtr content);
