// The script bindings of the least GUI library: events, the context's
// flags, control ids, styles, the native controls and windows.
#include "modules/IMGUI/IMGUIBindings.h"

#include "Runtime/Devices/GUIEventQueue.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIDispatcher.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Shaders/Material.h"

namespace
{
InputEventRecord* EventOf(void* ptr)
{
    return static_cast<InputEventRecord*>(ptr);
}

GUIStyleData* StyleOf(void* ptr)
{
    return static_cast<GUIStyleData*>(ptr);
}

std::u16string ToUTF16(ScriptingStringPtr text)
{
    if (text == nullptr)
        return std::u16string();
    const uint16_t* chars = ScriptingStringChars(text);
    return std::u16string(reinterpret_cast<const char16_t*>(chars), size_t(ScriptingStringLength(text)));
}

GUIContentData ContentOf(ScriptingStringPtr text, ScriptingStringPtr tooltip, bool isNull)
{
    return MakeGUIContent(ToUTF16(text), ToUTF16(tooltip), isNull);
}

void* Event_Internal_Create(int32_t displayIndex)
{
    InputEventRecord* record = CreateManagedRecord<InputEventRecord>();
    record->Init(displayIndex);
    return record;
}
void Event_Internal_Destroy(void* ptr)
{
    if (InputEventRecord* record = EventOf(ptr))
    {
        for (int i = 0; i < kGUIDisplayCount; ++i)
            if (GUIContext* context = GetGUIContext(i); context != nullptr && context->event == record)
                return; // still a display's event: the context keeps it
        record->FreeOwnedText();
        DestroyManagedRecord(record);
    }
}
// The record becomes the event of the context of its display.
void Event_Internal_SetNativeEvent(void* ptr)
{
    InputEventRecord* record = EventOf(ptr);
    GUIContext* context = record != nullptr ? GetGUIContext(record->displayIndex) : nullptr;
    if (context == nullptr || context->event == record)
        return;
    if (context->ownsEvent)
    {
        context->event->FreeOwnedText();
        delete context->event;
    }
    context->event = record;
    context->ownsEvent = false;
}
int32_t Event_Internal_GetType(void* ptr)
{
    return ptr != nullptr ? GetEventTypeForGUI(*EventOf(ptr)) : 11;
}
int32_t Event_Internal_GetTypeForControl(void* ptr, int32_t controlId)
{
    return ptr != nullptr ? GetEventTypeForControl(*EventOf(ptr), controlId) : 11;
}
void Event_Internal_GetMousePosition(void* ptr, Vector2f* out)
{
    *out = ptr != nullptr ? Vector2f(EventOf(ptr)->position[0], EventOf(ptr)->position[1]) : Vector2f(0.0f, 0.0f);
}
void Event_Internal_Use(void* ptr)
{
    if (ptr != nullptr)
        EventOf(ptr)->type = 12;
}

// The GUI event queue as scripts read it: its length, and its oldest event
// moved into an event's record (the record unchanged when it is empty).
int32_t Event_GetEventCount()
{
    return int32_t(GetGUIEventManager().Size());
}
bool Event_PopEvent(ScriptingObjectPtr outEvent)
{
    void** slot = ManagedRecordSlot(outEvent);
    InputEventRecord* record = slot != nullptr ? EventOf(*slot) : nullptr;
    GUIEventQueue& queue = GetGUIEventManager();
    if (record == nullptr || queue.Size() == 0)
        return false;
    record->FreeOwnedText();
    return queue.PopFront(*record);
}

int32_t GUIUtility_Internal_GetHotControl()
{
    return GetGUISharedState().hotControl;
}
void GUIUtility_Internal_SetHotControl(int32_t value)
{
    GetGUISharedState().hotControl = value;
}
int32_t GUIUtility_Internal_GetKeyboardControl()
{
    return GetCurrentGUIContext().keyboardControl;
}
void GUIUtility_Internal_SetKeyboardControl(int32_t value)
{
    GetCurrentGUIContext().keyboardControl = value;
}
int32_t GUIUtility_Internal_GetControlID(int32_t hint, int32_t focus)
{
    return GetControlID(GetCurrentGUIContext(), hint, focus);
}

bool GUI_Internal_GetChanged()
{
    return GetCurrentGUIContext().changed;
}
void GUI_Internal_SetChanged(bool value)
{
    GetCurrentGUIContext().changed = value;
}
bool GUI_Internal_GetEnabled()
{
    return GetCurrentGUIContext().enabled;
}
void GUI_Internal_SetEnabled(bool value)
{
    GetCurrentGUIContext().enabled = value;
}
int32_t GUI_Internal_GetDepth()
{
    return GetCurrentGUIContext().depth;
}
void GUI_Internal_SetDepth(int32_t value)
{
    GetCurrentGUIContext().depth = value;
}

void GUI_INTERNAL_CALL_DoLabel(const Rectf* rect, ScriptingStringPtr text, ScriptingStringPtr tooltip, bool isNull,
                               void* style)
{
    DoLabel(GetCurrentGUIContext(), *rect, ContentOf(text, tooltip, isNull), StyleOf(style));
}
bool GUI_INTERNAL_CALL_DoButton(const Rectf* rect, ScriptingStringPtr text, ScriptingStringPtr tooltip, bool isNull,
                                void* style)
{
    return DoButton(GetCurrentGUIContext(), *rect, ContentOf(text, tooltip, isNull), StyleOf(style));
}
bool GUI_INTERNAL_CALL_DoToggle(const Rectf* rect, int32_t id, bool value, ScriptingStringPtr text,
                                ScriptingStringPtr tooltip, bool isNull, void* style)
{
    return DoToggle(GetCurrentGUIContext(), *rect, id, value, ContentOf(text, tooltip, isNull), StyleOf(style));
}

void DoWindowBinding(int32_t id, int32_t ownerValue, const Rectf* clientRect, ScriptingObjectPtr function,
                     ScriptingStringPtr title, ScriptingObjectPtr style, ScriptingObjectPtr skin, void* stylePtr,
                     bool forceRect, bool modal, Rectf* result)
{
    GUIContentData content;
    content.text = ToUTF16(title);
    GUIWindowCall call;
    call.id = id;
    call.ownerValue = ownerValue;
    call.clientRect = *clientRect;
    call.windowFunction = function;
    call.title = &content;
    call.style = style;
    call.nativeStyle = StyleOf(stylePtr);
    call.skin = skin;
    call.forceRect = forceRect || modal;
    *result = DoWindow(GetCurrentGUIContext(), call, modal);
}
void GUI_INTERNAL_CALL_Internal_DoWindow(int32_t id, int32_t ownerValue, const Rectf* clientRect,
                                         ScriptingObjectPtr function, ScriptingStringPtr title,
                                         ScriptingObjectPtr style, ScriptingObjectPtr skin, void* stylePtr,
                                         bool forceRect, Rectf* result)
{
    DoWindowBinding(id, ownerValue, clientRect, function, title, style, skin, stylePtr, forceRect, false, result);
}
void GUI_INTERNAL_CALL_Internal_DoModalWindow(int32_t id, int32_t ownerValue, const Rectf* clientRect,
                                              ScriptingObjectPtr function, ScriptingStringPtr title,
                                              ScriptingObjectPtr style, ScriptingObjectPtr skin, void* stylePtr,
                                              Rectf* result)
{
    DoWindowBinding(id, ownerValue, clientRect, function, title, style, skin, stylePtr, true, true, result);
}
void GUI_INTERNAL_CALL_DragWindow(const Rectf* rect)
{
    DragWindow(GetCurrentGUIContext(), *rect);
}

// The GUI's blit material and its clip material (the blend material of
// scripts), made on first use.
ScriptingObjectPtr GUI_get_blitMaterial()
{
    return GetScriptingWrapper(GetGUIBlitMaterial());
}
ScriptingObjectPtr GUI_get_blendMaterial()
{
    return GetScriptingWrapper(GetGUIClipMaterial());
}

// The context's tints.
void GUI_INTERNAL_get_color(ColorRGBA* out)
{
    *out = GetCurrentGUIContext().color;
}
void GUI_INTERNAL_set_color(const ColorRGBA* value)
{
    GetCurrentGUIContext().color = *value;
}
void GUI_INTERNAL_get_backgroundColor(ColorRGBA* out)
{
    *out = GetCurrentGUIContext().backgroundColor;
}
void GUI_INTERNAL_set_backgroundColor(const ColorRGBA* value)
{
    GetCurrentGUIContext().backgroundColor = *value;
}
void GUI_INTERNAL_get_contentColor(ColorRGBA* out)
{
    *out = GetCurrentGUIContext().contentColor;
}
void GUI_INTERNAL_set_contentColor(const ColorRGBA* value)
{
    GetCurrentGUIContext().contentColor = *value;
}
void GUI_FocusWindow(int32_t id)
{
    FocusWindow(GetCurrentGUIContext(), id);
}
void GUI_BringWindowToFront(int32_t id)
{
    BringWindowToFront(GetCurrentGUIContext(), id);
}
void GUI_BringWindowToBack(int32_t id)
{
    BringWindowToBack(GetCurrentGUIContext(), id);
}

// The built-in skin's managed object (null without one); the default skin
// is it whatever the skin mode.
ScriptingObjectPtr GUIUtility_Internal_GetBuiltinSkin(int32_t index)
{
    Object* skin = GetBuiltinGUISkin(index);
    return skin != nullptr ? GetScriptingWrapper(skin) : nullptr;
}
ScriptingObjectPtr GUIUtility_Internal_GetDefaultSkin(int32_t)
{
    return GUIUtility_Internal_GetBuiltinSkin(0);
}

int32_t GUIUtility_GetPermanentControlID()
{
    return GetGUISharedState().nextControlId++;
}
int32_t GUIUtility_Internal_GetGUIDepth()
{
    return GetCurrentGUIContext().guiDepth;
}
bool GUIUtility_get_hasModalWindow()
{
    return HasModalWindow(GetCurrentGUIContext());
}
float GUISettings_Internal_GetCursorFlashSpeed()
{
    return GetGUICursorFlashSpeed();
}
float GUIStyle_Internal_GetCursorFlashOffset()
{
    return GetGUILastInputTime(GetCurrentGUIContext().displayIndex);
}

// The clip stack of the current context.
void GUIClip_INTERNAL_CALL_Internal_Push(const Rectf* screenRect, const Vector2f* scrollOffset,
                                         const Vector2f* renderOffset, bool resetOffset)
{
    GUIContext& context = GetCurrentGUIContext();
    context.clip.Push(*context.event, *screenRect, *scrollOffset, *renderOffset, resetOffset);
}
void GUIClip_Internal_Pop()
{
    GUIContext& context = GetCurrentGUIContext();
    context.clip.Pop(*context.event);
}
void GUIClip_INTERNAL_CALL_GetMatrix(Matrix4x4f* out)
{
    *out = GetCurrentGUIContext().clip.GetMatrix();
}
void GUIClip_INTERNAL_CALL_SetMatrix(const Matrix4x4f* matrix)
{
    GUIContext& context = GetCurrentGUIContext();
    context.clip.SetMatrix(*context.event, *matrix);
}
void GUIClip_INTERNAL_get_visibleRect(Rectf* out)
{
    *out = GetCurrentGUIContext().clip.GetVisibleRect();
}

void* GUIStyle_Init()
{
    return CreateManagedRecord<GUIStyleData>();
}
void GUIStyle_Cleanup(void* ptr)
{
    DestroyManagedRecord(StyleOf(ptr));
}
int32_t GUIStyle_Internal_GetFontSize(void* ptr)
{
    return StyleOf(ptr)->m_FontSize;
}
void GUIStyle_Internal_SetFontSize(void* ptr, int32_t value)
{
    StyleOf(ptr)->m_FontSize = value;
}
int32_t GUIStyle_Internal_GetAlignment(void* ptr)
{
    return StyleOf(ptr)->m_Alignment;
}
void GUIStyle_Internal_SetAlignment(void* ptr, int32_t value)
{
    StyleOf(ptr)->m_Alignment = value;
}
void GUIStyle_Internal_SetTextColor(void* ptr, int32_t state, const ColorRGBA* color)
{
    if (state >= 0 && state < 8)
        StyleOf(ptr)->states[state].m_TextColor = *color;
}
void GUIStyle_Internal_SetBackground(void* ptr, int32_t state, ScriptingObjectPtr texture)
{
    Object* object = texture != nullptr ? ScriptingObjectGetNativeObject(texture) : nullptr;
    if (state >= 0 && state < 8)
        StyleOf(ptr)->states[state].m_Background = object != nullptr ? object->GetInstanceID() : 0;
}
void GUIStyle_Internal_SetOffset(void* ptr, int32_t which, int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    if (which >= 0 && which < 4)
        StyleOf(ptr)->offsets[which] = RectOffset{left, right, top, bottom};
}
void GUIStyle_Internal_CalcSize(void* ptr, ScriptingStringPtr text, bool isNull, Vector2f* size)
{
    *size = CalcGUIStyleSize(GetCurrentGUIContext(), *StyleOf(ptr), ContentOf(text, nullptr, isNull));
}

// Text cursors and fitting characters of a style.
void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* ptr, const Rectf* position, ScriptingStringPtr text,
                                                            bool isNull, int32_t index, Vector2f* point)
{
    *point = GetGUIStyleCursorPixelPosition(GetCurrentGUIContext(), *StyleOf(ptr), *position,
                                            ContentOf(text, nullptr, isNull), index);
}
int32_t GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(void* ptr, const Rectf* position, ScriptingStringPtr text,
                                                             bool isNull, const Vector2f* point)
{
    return GetGUIStyleCursorStringIndex(GetCurrentGUIContext(), *StyleOf(ptr), *position,
                                        ContentOf(text, nullptr, isNull), *point);
}
int32_t GUIStyle_Internal_GetNumCharactersThatFitWithinWidth(void* ptr, ScriptingStringPtr text, float width)
{
    return GetGUIStyleCharactersThatFit(*StyleOf(ptr), ToUTF16(text), width);
}

#define IMGUI_BINDINGS(X)                                                                                              \
    X(Event, Internal_Create)                                                                                          \
    X(Event, Internal_Destroy)                                                                                         \
    X(Event, Internal_SetNativeEvent)                                                                                  \
    X(Event, Internal_GetType)                                                                                         \
    X(Event, Internal_GetTypeForControl)                                                                               \
    X(Event, Internal_GetMousePosition)                                                                                \
    X(Event, Internal_Use)                                                                                             \
    X(Event, GetEventCount)                                                                                            \
    X(Event, PopEvent)                                                                                                 \
    X(GUIUtility, Internal_GetHotControl)                                                                              \
    X(GUIUtility, Internal_SetHotControl)                                                                              \
    X(GUIUtility, Internal_GetKeyboardControl)                                                                         \
    X(GUIUtility, Internal_SetKeyboardControl)                                                                         \
    X(GUIUtility, Internal_GetControlID)                                                                               \
    X(GUI, Internal_GetChanged)                                                                                        \
    X(GUI, Internal_SetChanged)                                                                                        \
    X(GUI, Internal_GetEnabled)                                                                                        \
    X(GUI, Internal_SetEnabled)                                                                                        \
    X(GUI, Internal_GetDepth)                                                                                          \
    X(GUI, Internal_SetDepth)                                                                                          \
    X(GUI, INTERNAL_CALL_DoLabel)                                                                                      \
    X(GUI, INTERNAL_CALL_DoButton)                                                                                     \
    X(GUI, INTERNAL_CALL_DoToggle)                                                                                     \
    X(GUI, INTERNAL_CALL_Internal_DoWindow)                                                                            \
    X(GUI, INTERNAL_CALL_Internal_DoModalWindow)                                                                       \
    X(GUI, INTERNAL_CALL_DragWindow)                                                                                   \
    X(GUI, get_blitMaterial)                                                                                           \
    X(GUI, get_blendMaterial)                                                                                          \
    X(GUI, INTERNAL_get_color)                                                                                         \
    X(GUI, INTERNAL_set_color)                                                                                         \
    X(GUI, INTERNAL_get_backgroundColor)                                                                               \
    X(GUI, INTERNAL_set_backgroundColor)                                                                               \
    X(GUI, INTERNAL_get_contentColor)                                                                                  \
    X(GUI, INTERNAL_set_contentColor)                                                                                  \
    X(GUI, FocusWindow)                                                                                                \
    X(GUI, BringWindowToFront)                                                                                         \
    X(GUI, BringWindowToBack)                                                                                          \
    X(GUIUtility, GetPermanentControlID)                                                                               \
    X(GUIUtility, Internal_GetBuiltinSkin)                                                                             \
    X(GUIUtility, Internal_GetDefaultSkin)                                                                             \
    X(GUIUtility, Internal_GetGUIDepth)                                                                                \
    X(GUIUtility, get_hasModalWindow)                                                                                  \
    X(GUISettings, Internal_GetCursorFlashSpeed)                                                                       \
    X(GUIStyle, Internal_GetCursorFlashOffset)                                                                         \
    X(GUIClip, INTERNAL_CALL_Internal_Push)                                                                            \
    X(GUIClip, Internal_Pop)                                                                                           \
    X(GUIClip, INTERNAL_CALL_GetMatrix)                                                                                \
    X(GUIClip, INTERNAL_CALL_SetMatrix)                                                                                \
    X(GUIClip, INTERNAL_get_visibleRect)                                                                               \
    X(GUIStyle, Init)                                                                                                  \
    X(GUIStyle, Cleanup)                                                                                               \
    X(GUIStyle, Internal_GetFontSize)                                                                                  \
    X(GUIStyle, Internal_SetFontSize)                                                                                  \
    X(GUIStyle, Internal_GetAlignment)                                                                                 \
    X(GUIStyle, Internal_SetAlignment)                                                                                 \
    X(GUIStyle, Internal_SetTextColor)                                                                                 \
    X(GUIStyle, Internal_SetBackground)                                                                                \
    X(GUIStyle, Internal_SetOffset)                                                                                    \
    X(GUIStyle, Internal_CalcSize)                                                                                     \
    X(GUIStyle, INTERNAL_CALL_Internal_GetCursorPixelPosition)                                                         \
    X(GUIStyle, INTERNAL_CALL_Internal_GetCursorStringIndex)                                                           \
    X(GUIStyle, Internal_GetNumCharactersThatFitWithinWidth)

#define IMGUI_BINDING_NAME(Class, Name) "SorviEngine." #Class "::" #Name,
const char* const kNames[] = {IMGUI_BINDINGS(IMGUI_BINDING_NAME) nullptr};
#define IMGUI_BINDING_FUNCTION(Class, Name) reinterpret_cast<const void*>(&Class##_##Name),
const void* const kFunctions[] = {IMGUI_BINDINGS(IMGUI_BINDING_FUNCTION) nullptr};
} // namespace

void IMGUIModule::RegisterBindings()
{
    RegisterBindingTable(kNames, kFunctions);
}
