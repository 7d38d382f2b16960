#pragma once

#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// The managed classes and the method the text bindings use, looked up in
// "SorviEngine.dll" on first use, cleared before each domain unload and
// filled again after each load; a missing one stays null.
struct TextRenderingScriptingClasses
{
    ScriptingClassPtr characterInfo = nullptr;
    ScriptingMethod fontInvokeTextureRebuilt;
    ScriptingClassPtr textGenerator = nullptr;
    ScriptingClassPtr uiCharInfo = nullptr;
    ScriptingClassPtr uiLineInfo = nullptr;
    ScriptingClassPtr uiVertex = nullptr;
};

void FillTextRenderingScriptingClasses();
void ClearTextRenderingScriptingClasses();
const TextRenderingScriptingClasses& GetTextRenderingScriptingClasses();
