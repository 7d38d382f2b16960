#pragma once

#include "Runtime/Animation/Animator/AnimationEvents.h"
#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// Registers the script calls of parameters by hash and of the parameter
// lists, of the controller playable and of the override controller.
void AddAnimatorParameterBindings();
// The controller playable's registered names, null-terminated.
const char* const* GetControllerPlayableBindingNames();

// Writes the clips into a script's List<AnimatorClipInfo> (never null).
void FillScriptClipInfoList(const DynamicArray<AnimatorClipInfo>& clips, ScriptingObjectPtr list);
