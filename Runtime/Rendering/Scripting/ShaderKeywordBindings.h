#pragma once

#include "Runtime/Foundation/Scripting/ScriptingTypes.h"

// The global keyword calls of SorviEngine.Shader: they act on the keyword set
// of the shader global state (nothing happens, and false is answered, before
// graphics start-up created it). A name seen for the first time is registered.
void Shader_EnableKeyword(ScriptingStringPtr name);
void Shader_DisableKeyword(ScriptingStringPtr name);
bool Shader_IsKeywordEnabled(ScriptingStringPtr name);

// The binding names, null-terminated.
const char* const* GetShaderKeywordBindingNames();
