/*
 * Keeps one heap-held record of managed class handles for the text bindings. The getter fills it
 * on first use and then registers the fill and clear functions as cache callbacks, which replace
 * or drop the record later. Callers should therefore fetch the record again for each use and not
 * hold on to the reference.
 */
#include "modules/TextRendering/TextScriptingClasses.h"

#include "Runtime/Foundation/StaticInit/DeferredStaticRecord.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
constexpr const char* kAssembly = "SorviEngine.dll";
constexpr const char* kNamespace = "SorviEngine";
TextRenderingScriptingClasses* s_Classes = nullptr;
bool s_CallbacksRegistered = false;
} // namespace

void FillTextRenderingScriptingClasses()
{
    // Drops the previous record first, so repeated fills don't pile up.
    DeleteLabelledObject(s_Classes, kMemScriptManager);
    s_Classes = NewLabelledObject<TextRenderingScriptingClasses>(kMemScriptManager);
    if (s_Classes == nullptr)
        return;
    TextRenderingScriptingClasses& c = *s_Classes;
    c.characterInfo = GetScriptingType(kAssembly, kNamespace, "CharacterInfo");
    if (ScriptingClassPtr font = GetScriptingType(kAssembly, kNamespace, "Font"))
        c.fontInvokeTextureRebuilt = FindScriptingMethodByName(font, "InvokeTextureRebuilt_Internal", 1);
    c.textGenerator = GetScriptingType(kAssembly, kNamespace, "TextGenerator");
    c.uiCharInfo = GetScriptingType(kAssembly, kNamespace, "UICharInfo");
    c.uiLineInfo = GetScriptingType(kAssembly, kNamespace, "UILineInfo");
    c.uiVertex = GetScriptingType(kAssembly, kNamespace, "UIVertex");
}

void ClearTextRenderingScriptingClasses()
{
    DeleteLabelledObject(s_Classes, kMemScriptManager);
}

const TextRenderingScriptingClasses& GetTextRenderingScriptingClasses()
{
    if (s_Classes == nullptr)
    {
        FillTextRenderingScriptingClasses();
        // The getter can fill the record more than once, but the callbacks must be registered a
        // single time.
        if (!s_CallbacksRegistered)
        {
            s_CallbacksRegistered = true;
            RegisterScriptingClassCacheCallbacks(&FillTextRenderingScriptingClasses,
                                                 &ClearTextRenderingScriptingClasses);
        }
    }
    // Stands in when allocation failed, so callers get null classes through a valid reference.
    static const TextRenderingScriptingClasses s_None;
    return s_Classes != nullptr ? *s_Classes : s_None;
}
