// The script bindings of GUIStyle and GUIStyleState: handle classes over
// native style records, their fields, fonts, measuring and drawing.
#include <iterator>
#include <string>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/ModuleSlots/GUIStyleData.h"
#include "Runtime/IMGUI/GUIDispatcher.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "modules/IMGUI/GUIStateHelpers.h"
#include "modules/IMGUI/IMGUIBindings.h"

namespace
{
constexpr int32_t kStyleStateCount = 8;
constexpr int32_t kRectOffsetCount = 4;

GUIStyleData* StyleOf(ScriptingObjectPtr self)
{
    return ManagedRecordOf<GUIStyleData>(self);
}
GUIStyleData* StylePtr(void* ptr)
{
    return static_cast<GUIStyleData*>(ptr);
}

int32_t InstanceIDOf(ScriptingObjectPtr object)
{
    Object* native = object != nullptr ? ScriptingObjectGetNativeObject(object) : nullptr;
    return native != nullptr ? native->GetInstanceID() : 0;
}

ScriptingObjectPtr WrapperOfInstanceID(int32_t id, bool duringLoad)
{
    if (id == 0)
        return nullptr;
    Object* object = duringLoad ? FindObjectDuringLoad(id, true) : Object::LoadByInstanceID(id);
    return object != nullptr ? GetScriptingWrapper(object) : nullptr;
}

void Store(ScriptingObjectPtr self, void* record)
{
    if (void** slot = ManagedRecordSlot(self))
        *slot = record;
}

bool InRange(int32_t index, int32_t count, const char* what)
{
    if (index >= 0 && index < count)
        return true;
    RaiseOutOfRangeException("%s (%d) is out of bounds (0-%d)", what, index, count - 1);
    return false;
}

// ---- GUIStyle: life, name, states and offsets ----

void GUIStyle_Init(ScriptingObjectPtr self)
{
    Store(self, CreateManagedRecord<GUIStyleData>());
}
void GUIStyle_InitCopy(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    void** slot = ManagedRecordSlot(other);
    GUIStyleData* source = slot != nullptr ? static_cast<GUIStyleData*>(*slot) : nullptr;
    if (source == nullptr)
    {
        RaiseNullReferenceExceptionFormat("GetRef");
        return;
    }
    Store(self, CreateManagedRecord<GUIStyleData>(*source));
}
void GUIStyle_Cleanup(ScriptingObjectPtr self)
{
    void** slot = ManagedRecordSlot(self);
    if (slot == nullptr || *slot == nullptr)
        return;
    DestroyManagedRecord(static_cast<GUIStyleData*>(*slot));
    *slot = nullptr;
}
ScriptingStringPtr GUIStyle_get_name(ScriptingObjectPtr self)
{
    GUIStyleData* style = StyleOf(self);
    return style != nullptr ? ScriptingStringNewUTF8(style->m_Name.CStr()) : nullptr;
}
void GUIStyle_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    if (GUIStyleData* style = StyleOf(self))
        style->m_Name = name != nullptr ? ScriptingStringToUTF8(name) : String();
}
// States 0..7 and offsets 0..3 name records inside the style; other indices
// are refused.
void GUIStyle_INTERNAL_CALL_GetStyleStatePtr(ScriptingObjectPtr self, int32_t index, void** ptr)
{
    GUIStyleData* style = StyleOf(self);
    if (style != nullptr && InRange(index, kStyleStateCount, "state"))
        *ptr = &style->states[index];
}
void GUIStyle_AssignStyleState(ScriptingObjectPtr self, int32_t index, const GUIStyleState* source)
{
    GUIStyleData* style = StyleOf(self);
    if (style != nullptr && InRange(index, kStyleStateCount, "state") && source != nullptr)
        style->states[index] = *source;
}
void GUIStyle_INTERNAL_CALL_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index, void** ptr)
{
    GUIStyleData* style = StyleOf(self);
    if (style != nullptr && InRange(index, kRectOffsetCount, "offset"))
        *ptr = &style->offsets[index];
}
void GUIStyle_AssignRectOffset(ScriptingObjectPtr self, int32_t index, const RectOffset* source)
{
    GUIStyleData* style = StyleOf(self);
    if (style != nullptr && InRange(index, kRectOffsetCount, "offset") && source != nullptr)
        style->offsets[index] = *source;
}

// Plain fields: script name, field, script type.
#define GUISTYLE_FIELDS(X)                                                                                             \
    X(imagePosition, m_ImagePosition, int32_t)                                                                         \
    X(alignment, m_Alignment, int32_t)                                                                                 \
    X(wordWrap, m_WordWrap, bool)                                                                                      \
    X(clipping, m_TextClipping, int32_t)                                                                               \
    X(fixedWidth, m_FixedWidth, float)                                                                                 \
    X(fixedHeight, m_FixedHeight, float)                                                                               \
    X(stretchWidth, m_StretchWidth, bool)                                                                              \
    X(stretchHeight, m_StretchHeight, bool)                                                                            \
    X(fontSize, m_FontSize, int32_t)                                                                                   \
    X(fontStyle, m_FontStyle, int32_t)                                                                                 \
    X(richText, m_RichText, bool)

#define GUISTYLE_FIELD(Name, Field, Type)                                                                              \
    Type GUIStyle_get_##Name(ScriptingObjectPtr self)                                                                  \
    {                                                                                                                  \
        GUIStyleData* style = StyleOf(self);                                                                           \
        return style != nullptr ? Type(style->Field) : Type();                                                         \
    }                                                                                                                  \
    void GUIStyle_set_##Name(ScriptingObjectPtr self, Type value)                                                      \
    {                                                                                                                  \
        if (GUIStyleData* style = StyleOf(self))                                                                       \
            style->Field = value;                                                                                      \
    }
GUISTYLE_FIELDS(GUISTYLE_FIELD)
#undef GUISTYLE_FIELD

template <Vector2f GUIStyleData::*Field> void GetOffset(ScriptingObjectPtr self, Vector2f* value)
{
    if (GUIStyleData* style = StyleOf(self))
        *value = style->*Field;
}
template <Vector2f GUIStyleData::*Field> void SetOffset(ScriptingObjectPtr self, const Vector2f* value)
{
    if (GUIStyleData* style = StyleOf(self))
        style->*Field = *value;
}

// ---- Fonts ----

void GUIStyle_SetFontInternal(ScriptingObjectPtr self, ScriptingObjectPtr font)
{
    if (GUIStyleData* style = StyleOf(self))
        style->m_Font = InstanceIDOf(font);
}
ScriptingObjectPtr GUIStyle_GetFontInternal(ScriptingObjectPtr self)
{
    GUIStyleData* style = StyleOf(self);
    return style != nullptr ? WrapperOfInstanceID(style->m_Font, false) : nullptr;
}
ScriptingObjectPtr GUIStyle_GetFontInternalDuringLoadingThread(ScriptingObjectPtr self)
{
    GUIStyleData* style = StyleOf(self);
    return style != nullptr ? WrapperOfInstanceID(style->m_Font, true) : nullptr;
}
void GUIStyle_SetDefaultFont(ScriptingObjectPtr font)
{
    SetGUIStyleDefaultFont(InstanceIDOf(font));
}
float GUIStyle_Internal_GetLineHeight(void* style)
{
    return style != nullptr ? GetGUIStyleLineHeight(*StylePtr(style)) : 0.0f;
}

// ---- Drawing and measuring over a style pointer ----

// The script's draw arguments (a style pointer, the position, four flags).
struct DrawArguments
{
    void* style;
    Rectf position;
    int32_t hover, active, on, keyboardFocus;
};
struct DrawWithSelectionArguments
{
    void* style;
    Rectf position;
    int32_t firstPos, lastPos;
    ColorRGBA cursorColor, selectionColor;
    int32_t hover, active, on, keyboardFocus, drawSelectionAsComposition;
};

void GUIStyle_Internal_Draw(ScriptingObjectPtr content, const DrawArguments* args)
{
    if (args->style != nullptr)
        DrawGUIStyle(GetGUIState(), *StylePtr(args->style), args->position, GUIContentOf(content), args->hover != 0,
                     args->active != 0, args->on != 0, args->keyboardFocus != 0);
}
void GUIStyle_INTERNAL_CALL_Internal_Draw2(void* style, const Rectf* position, ScriptingObjectPtr content,
                                           int32_t controlId, bool on)
{
    if (style != nullptr)
        DrawGUIStyleControl(GetGUIState(), *StylePtr(style), *position, GUIContentOf(content), controlId, on);
}
void GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel(void* style, const Rectf* position, ScriptingObjectPtr content,
                                                     int32_t controlId, bool on)
{
    // Its own content record: the control's content may still be in use.
    const GUIContentData label = GUIContentOf(content);
    if (style != nullptr)
        DrawGUIStyleControl(GetGUIState(), *StylePtr(style), *position, label, controlId, on);
}
void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(void*, const Rectf*, ScriptingObjectPtr, int32_t, const ColorRGBA*)
{
    // The text layer draws no separate caret yet.
}
void GUIStyle_Internal_DrawWithTextSelection(ScriptingObjectPtr content, const DrawWithSelectionArguments* args)
{
    if (args->style != nullptr)
        DrawGUIStyle(GetGUIState(), *StylePtr(args->style), args->position, GUIContentOf(content), args->hover != 0,
                     args->active != 0, args->on != 0, args->keyboardFocus != 0);
}
float GUIStyle_Internal_GetCursorFlashOffset()
{
    return GetGUILastInputTime(GUIManager::GetCurrentDisplay());
}
void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, const Rectf* position,
                                                            ScriptingObjectPtr content, int32_t index, Vector2f* point)
{
    *point = style != nullptr ? GetGUIStyleCursorPixelPosition(GetGUIState(), *StylePtr(style), *position,
                                                               GUIContentOf(content), index)
                              : Vector2f(0, 0);
}
int32_t GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(void* style, const Rectf* position,
                                                             ScriptingObjectPtr content, const Vector2f* point)
{
    return style != nullptr
               ? GetGUIStyleCursorStringIndex(GetGUIState(), *StylePtr(style), *position, GUIContentOf(content), *point)
               : 0;
}
void GUIStyle_Internal_CalcSize(void* style, ScriptingObjectPtr content, Vector2f* size)
{
    *size =
        style != nullptr ? CalcGUIStyleSize(GetGUIState(), *StylePtr(style), GUIContentOf(content)) : Vector2f(0, 0);
}
void GUIStyle_INTERNAL_CALL_Internal_CalcSizeWithConstraints(void* style, ScriptingObjectPtr content,
                                                             const Vector2f* constraints, Vector2f* size)
{
    *size = style != nullptr ? CalcGUIStyleSize(GetGUIState(), *StylePtr(style), GUIContentOf(content), *constraints)
                             : Vector2f(0, 0);
}
float GUIStyle_Internal_CalcHeight(void* style, ScriptingObjectPtr content, float width)
{
    return style != nullptr ? CalcGUIStyleHeight(GetGUIState(), *StylePtr(style), GUIContentOf(content), width) : 0.0f;
}
void GUIStyle_Internal_CalcMinMaxWidth(void* style, ScriptingObjectPtr content, float* minWidth, float* maxWidth)
{
    Vector2f widths = style != nullptr ? CalcGUIStyleMinMaxWidth(GetGUIState(), *StylePtr(style), GUIContentOf(content))
                                       : Vector2f(0, 0);
    *minWidth = widths.x;
    *maxWidth = widths.y;
}
int32_t GUIStyle_Internal_GetNumCharactersThatFitWithinWidth(void* style, ScriptingStringPtr text, float width)
{
    return style != nullptr ? GetGUIStyleCharactersThatFit(*StylePtr(style), ScriptingTextToUTF16(text), width) : 0;
}
void GUIStyle_INTERNAL_CALL_SetMouseTooltip(ScriptingObjectPtr self, ScriptingStringPtr tooltip, const Rectf*)
{
    if (StyleOf(self) == nullptr)
        return;
    std::u16string text = ScriptingTextToUTF16(tooltip);
    SetGUIMouseTooltip(GetGUIState(), text.data(), int32_t(text.size()));
}

// ---- GUIStyleState ----

GUIStyleState* StateOf(ScriptingObjectPtr self)
{
    return ManagedRecordOf<GUIStyleState>(self);
}
void GUIStyleState_Init(ScriptingObjectPtr self)
{
    Store(self, CreateManagedRecord<GUIStyleState>());
}
void GUIStyleState_Cleanup(ScriptingObjectPtr self)
{
    void** slot = ManagedRecordSlot(self);
    if (slot == nullptr || *slot == nullptr)
        return;
    DestroyManagedRecord(static_cast<GUIStyleState*>(*slot));
    *slot = nullptr;
}
void GUIStyleState_SetBackgroundInternal(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    if (GUIStyleState* state = StateOf(self))
        state->m_Background = InstanceIDOf(texture);
}
ScriptingObjectPtr GUIStyleState_GetBackgroundInternal(ScriptingObjectPtr self)
{
    GUIStyleState* state = StateOf(self);
    return state != nullptr ? WrapperOfInstanceID(state->m_Background, false) : nullptr;
}
ScriptingObjectPtr GUIStyleState_GetBackgroundInternalFromDeserialization(ScriptingObjectPtr self)
{
    GUIStyleState* state = StateOf(self);
    return state != nullptr ? WrapperOfInstanceID(state->m_Background, true) : nullptr;
}
void GUIStyleState_INTERNAL_get_textColor(ScriptingObjectPtr self, ColorRGBA* value)
{
    if (GUIStyleState* state = StateOf(self))
        *value = state->m_TextColor;
}
void GUIStyleState_INTERNAL_set_textColor(ScriptingObjectPtr self, const ColorRGBA* value)
{
    if (GUIStyleState* state = StateOf(self))
        state->m_TextColor = *value;
}

#define GUISTYLE_BINDINGS(X)                                                                                           \
    X(GUIStyle, Init)                                                                                                  \
    X(GUIStyle, InitCopy)                                                                                              \
    X(GUIStyle, Cleanup)                                                                                               \
    X(GUIStyle, get_name)                                                                                              \
    X(GUIStyle, set_name)                                                                                              \
    X(GUIStyle, INTERNAL_CALL_GetStyleStatePtr)                                                                        \
    X(GUIStyle, AssignStyleState)                                                                                      \
    X(GUIStyle, INTERNAL_CALL_GetRectOffsetPtr)                                                                        \
    X(GUIStyle, AssignRectOffset)                                                                                      \
    X(GUIStyle, get_imagePosition)                                                                                     \
    X(GUIStyle, set_imagePosition)                                                                                     \
    X(GUIStyle, get_alignment)                                                                                         \
    X(GUIStyle, set_alignment)                                                                                         \
    X(GUIStyle, get_wordWrap)                                                                                          \
    X(GUIStyle, set_wordWrap)                                                                                          \
    X(GUIStyle, get_clipping)                                                                                          \
    X(GUIStyle, set_clipping)                                                                                          \
    X(GUIStyle, get_fixedWidth)                                                                                        \
    X(GUIStyle, set_fixedWidth)                                                                                        \
    X(GUIStyle, get_fixedHeight)                                                                                       \
    X(GUIStyle, set_fixedHeight)                                                                                       \
    X(GUIStyle, get_stretchWidth)                                                                                      \
    X(GUIStyle, set_stretchWidth)                                                                                      \
    X(GUIStyle, get_stretchHeight)                                                                                     \
    X(GUIStyle, set_stretchHeight)                                                                                     \
    X(GUIStyle, get_fontSize)                                                                                          \
    X(GUIStyle, set_fontSize)                                                                                          \
    X(GUIStyle, get_fontStyle)                                                                                         \
    X(GUIStyle, set_fontStyle)                                                                                         \
    X(GUIStyle, get_richText)                                                                                          \
    X(GUIStyle, set_richText)                                                                                          \
    Y(GUIStyle, INTERNAL_get_contentOffset, GetOffset<&GUIStyleData::m_ContentOffset>)                                 \
    Y(GUIStyle, INTERNAL_set_contentOffset, SetOffset<&GUIStyleData::m_ContentOffset>)                                 \
    Y(GUIStyle, INTERNAL_get_Internal_clipOffset, GetOffset<&GUIStyleData::clipOffset>)                                \
    Y(GUIStyle, INTERNAL_set_Internal_clipOffset, SetOffset<&GUIStyleData::clipOffset>)                                \
    X(GUIStyle, SetFontInternal)                                                                                       \
    X(GUIStyle, GetFontInternal)                                                                                       \
    X(GUIStyle, GetFontInternalDuringLoadingThread)                                                                    \
    X(GUIStyle, SetDefaultFont)                                                                                        \
    X(GUIStyle, Internal_GetLineHeight)                                                                                \
    X(GUIStyle, Internal_Draw)                                                                                         \
    X(GUIStyle, INTERNAL_CALL_Internal_Draw2)                                                                          \
    X(GUIStyle, INTERNAL_CALL_Internal_DrawPrefixLabel)                                                                \
    X(GUIStyle, INTERNAL_CALL_Internal_DrawCursor)                                                                     \
    X(GUIStyle, Internal_DrawWithTextSelection)                                                                        \
    X(GUIStyle, Internal_GetCursorFlashOffset)                                                                         \
    X(GUIStyle, INTERNAL_CALL_Internal_GetCursorPixelPosition)                                                         \
    X(GUIStyle, INTERNAL_CALL_Internal_GetCursorStringIndex)                                                           \
    X(GUIStyle, Internal_CalcSize)                                                                                     \
    X(GUIStyle, INTERNAL_CALL_Internal_CalcSizeWithConstraints)                                                        \
    X(GUIStyle, Internal_CalcHeight)                                                                                   \
    X(GUIStyle, Internal_CalcMinMaxWidth)                                                                              \
    X(GUIStyle, Internal_GetNumCharactersThatFitWithinWidth)                                                           \
    X(GUIStyle, INTERNAL_CALL_SetMouseTooltip)                                                                         \
    X(GUIStyleState, Init)                                                                                             \
    X(GUIStyleState, Cleanup)                                                                                          \
    X(GUIStyleState, SetBackgroundInternal)                                                                            \
    X(GUIStyleState, GetBackgroundInternal)                                                                            \
    X(GUIStyleState, GetBackgroundInternalFromDeserialization)                                                         \
    X(GUIStyleState, INTERNAL_get_textColor)                                                                           \
    X(GUIStyleState, INTERNAL_set_textColor)

#define X(Class, Name) "SorviEngine." #Class "::" #Name,
#define Y(Class, Name, Function) "SorviEngine." #Class "::" #Name,
const char* const kNames[] = {GUISTYLE_BINDINGS(X) nullptr};
#undef X
#undef Y
#define X(Class, Name) reinterpret_cast<const void*>(&Class##_##Name),
#define Y(Class, Name, Function) reinterpret_cast<const void*>(&Function),
const void* const kFunctions[] = {GUISTYLE_BINDINGS(X) nullptr};
#undef X
#undef Y
static_assert(std::size(kNames) == 62, "GUIStyle has 54 bindings and GUIStyleState 7");
} // namespace

void IMGUIModule::RegisterStyleBindings()
{
    RegisterBindingTable(kNames, kFunctions);
}
