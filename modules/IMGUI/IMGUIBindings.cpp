// The script bindings of the least GUI library: events, the context's
// flags, control ids, styles, the native controls and windows.
#include "modules/IMGUI/IMGUIBindings.h"
#include "modules/IMGUI/GUIStateHelpers.h"

#include <iterator>

#include "Runtime/Devices/GUIEventQueue.h"
#include "Runtime/Devices/InputManager.h"
#include "Runtime/Shell/Linux/Clipboard.h"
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
// The cast is unchecked: ptr must be the address of a GUIStyleData that was handed out as a void
// pointer. Null stays null and goes on to the control as it is.
GUIStyleData* StyleOf(void* ptr)
{
    return static_cast<GUIStyleData*>(ptr);
}

// Builds the native content from the two strings that a script's content is split into. isNull has
// to travel apart from them, because ScriptingTextToUTF16 turns a null string into an empty one: a
// null content and a content with no text would otherwise look the same to MakeGUIContent.
GUIContentData ContentOf(ScriptingStringPtr text, ScriptingStringPtr tooltip, bool isNull)
{
    return MakeGUIContent(ScriptingTextToUTF16(text), ScriptingTextToUTF16(tooltip), isNull);
}

// The hot control is kept in the state that the contexts share, so it stays the same when the
// current context changes. The keyboard control below is a field of the current context instead,
// so its value depends on which context is current at the call.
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
int32_t GUIUtility_GetControlID(int32_t hint, int32_t focus)
{
    // This form passes no rectangle; GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2 goes to
    // the same GetControlID with one.
    return GetControlID(GetCurrentGUIContext(), hint, focus);
}

bool GUI_get_changed()
{
    return GetCurrentGUIContext().changed;
}
void GUI_set_changed(bool value)
{
    GetCurrentGUIContext().changed = value;
}
bool GUI_get_enabled()
{
    return GetCurrentGUIContext().enabled;
}
void GUI_set_enabled(bool value)
{
    GetCurrentGUIContext().enabled = value;
}
int32_t GUI_get_depth()
{
    return GetCurrentGUIContext().depth;
}
void GUI_set_depth(int32_t value)
{
    GetCurrentGUIContext().depth = value;
}

// The controls act on the state's current event; outside a GUI pass there
// is none and they do nothing (the content is still converted, so a null
// one is still reported).
void GUI_INTERNAL_CALL_DoLabel(const Rectf* rect, ScriptingStringPtr text, ScriptingStringPtr tooltip, bool isNull,
                               void* style)
{
    GUIContentData content = ContentOf(text, tooltip, isNull);
    // The context is bound by reference, so the label is drawn against the live state and not a
    // copy. DoLabel is reached only with an event set, which it needs to know what to do in this
    // pass.
    if (GUIContext& state = GetCurrentGUIContext(); state.event != nullptr)
        DoLabel(state, *rect, content, StyleOf(style));
}
bool GUI_INTERNAL_CALL_DoButton(const Rectf* rect, ScriptingStringPtr text, ScriptingStringPtr tooltip, bool isNull,
                                void* style)
{
    GUIContentData content = ContentOf(text, tooltip, isNull);
    GUIContext& state = GetCurrentGUIContext();
    // The short circuit matters: without an event DoButton is not called at all, and the button
    // reads as not pressed.
    return state.event != nullptr && DoButton(state, *rect, content, StyleOf(style));
}
bool GUI_INTERNAL_CALL_DoToggle(const Rectf* rect, int32_t id, bool value, ScriptingStringPtr text,
                                ScriptingStringPtr tooltip, bool isNull, void* style)
{
    GUIContentData content = ContentOf(text, tooltip, isNull);
    GUIContext& state = GetCurrentGUIContext();
    // Without an event the toggle hands back the value it was given, not false. A script writes
    // the result back to its own variable, so a fixed false would switch off a toggle that was on.
    return state.event != nullptr ? DoToggle(state, *rect, id, value, content, StyleOf(style)) : value;
}

// The shared path of plain and modal windows: it packs the script's loose arguments into one
// GUIWindowCall, runs DoWindow on the current context and writes the rectangle that comes back
// through result. The two bindings after it differ only in the forceRect and modal values they
// pass. Unlike the label, button and toggle, it does not test for an event before the call.
void DoWindowBinding(int32_t id, int32_t ownerValue, const Rectf* clientRect, ScriptingObjectPtr function,
                     ScriptingStringPtr title, ScriptingObjectPtr style, ScriptingObjectPtr skin, void* stylePtr,
                     bool forceRect, bool modal, Rectf* result)
{
    GUIContentData content;
    // Only the text is filled in; the tooltip and the image of the title keep the defaults of
    // GUIContentData.
    content.text = ScriptingTextToUTF16(title);
    GUIWindowCall call;
    call.id = id;
    call.ownerValue = ownerValue;
    // The rectangle is copied into the call, so result may point at the same memory as clientRect:
    // the input has been read before the output is written.
    call.clientRect = *clientRect;
    call.windowFunction = function;
    // The call holds a pointer to the local content, not a copy. It is valid only until this
    // function returns, so content must be declared in this scope and outlive the DoWindow call.
    call.title = &content;
    // The style goes along in two forms: the managed object here and the native data behind
    // stylePtr on the next line. Both must describe the same style, and nothing here compares
    // them.
    call.style = style;
    call.nativeStyle = StyleOf(stylePtr);
    call.skin = skin;
    // A modal window always forces its rectangle, whatever the caller asked for: forceRect false
    // with modal true gives true, while false with false stays false and leaves a plain window's
    // rectangle unforced.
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
    // The modal binding has no forceRect parameter of its own, so the first true fills that place
    // and the second one marks the window as modal.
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
// Structures cross the script border by address. A setter copies the value into the context and a
// getter writes a copy through its out pointer, so neither side keeps a pointer into the other's
// memory.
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
    // The null test comes before the wrapper call, so an index that has no skin reaches the script
    // as a null reference.
    return skin != nullptr ? GetScriptingWrapper(skin) : nullptr;
}
ScriptingObjectPtr GUIUtility_Internal_GetDefaultSkin(int32_t)
{
    return GUIUtility_Internal_GetBuiltinSkin(0);
}

int32_t GUIUtility_GetPermanentControlID()
{
    // The post-increment returns the current counter and then advances it: with the counter at 5
    // the caller gets 5 and the next caller gets 6. The counter sits in the shared state, so two
    // contexts do not receive the same id from it, and nothing here gives an id back.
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
// The clip stack of the current context.
void GUIClip_INTERNAL_CALL_Internal_Push(const Rectf* screenRect, const Vector2f* scrollOffset,
                                         const Vector2f* renderOffset, bool resetOffset)
{
    GUIContext& context = GetCurrentGUIContext();
    // Push takes the event by reference as well as the rectangle and the offsets, so this binding
    // must be called while the context has a current event. Each push is meant to be matched by
    // one GUIClip_Internal_Pop on the same context; otherwise later controls are clipped by a
    // rectangle that should be gone.
    context.clip.Push(*context.event, *screenRect, *scrollOffset, *renderOffset, resetOffset);
}
void GUIClip_Internal_Pop()
{
    GUIContext& context = GetCurrentGUIContext();
    // Pop also takes the event by reference, so it has the same precondition as the push: the
    // context must have a current event.
    context.clip.Pop(*context.event);
}
void GUIClip_INTERNAL_CALL_GetMatrix(Matrix4x4f* out)
{
    *out = GetCurrentGUIContext().clip.GetMatrix();
}
void GUIClip_INTERNAL_CALL_SetMatrix(const Matrix4x4f* matrix)
{
    GUIContext& context = GetCurrentGUIContext();
    // Setting the matrix involves the event, while GUIClip_INTERNAL_CALL_GetMatrix reads it from
    // the clip stack alone. Only the setter therefore depends on a current event.
    context.clip.SetMatrix(*context.event, *matrix);
}
void GUIClip_INTERNAL_get_visibleRect(Rectf* out)
{
    *out = GetCurrentGUIContext().clip.GetVisibleRect();
}

// Tooltips: a script's tooltip sets both, the mouse tooltip reads first.
void GUI_Internal_SetTooltip(ScriptingStringPtr text)
{
    // The text is converted once and both setters get the same characters as pointer and length.
    // The length counts UTF-16 units, so a character outside the basic plane counts as two. A null
    // string arrives as an empty one with length 0.
    std::u16string tooltip = ScriptingTextToUTF16(text);
    GUIContext& state = GetGUIState();
    SetGUIMouseTooltip(state, tooltip.data(), int32_t(tooltip.size()));
    SetGUITooltip(state, tooltip.data(), int32_t(tooltip.size()));
}
ScriptingStringPtr NewUTF16String(const std::u16string& text)
{
    // Only a pointer is passed, so the end of the text is found by its terminating zero, which
    // c_str() guarantees. The cast changes just the type, since char16_t and uint16_t have the
    // same width here.
    return ScriptingStringNewUTF16(reinterpret_cast<const uint16_t*>(text.c_str()));
}
ScriptingStringPtr GUI_Internal_GetTooltip()
{
    GUIContext& state = GetGUIState();
    if (state.hasMouseTooltip)
        return NewUTF16String(state.mouseTooltip);
    // The flags decide, not the text: a tooltip whose flag is set comes back as a string even when
    // it is empty, and null means that neither the mouse nor the keyboard tooltip is set.
    return state.hasKeyboardTooltip ? NewUTF16String(state.keyboardTooltip) : nullptr;
}
ScriptingStringPtr GUI_Internal_GetMouseTooltip()
{
    GUIContext& state = GetGUIState();
    // Unlike GUI_Internal_GetTooltip this does not fall back to the keyboard tooltip, so a script
    // can tell the two apart.
    return state.hasMouseTooltip ? NewUTF16String(state.mouseTooltip) : nullptr;
}
void GUI_SetNextControlName(ScriptingStringPtr name)
{
    // The conversion has to stay inside the call. The UTF-8 string is a temporary that lives until
    // the end of the whole expression; a CStr() pointer stored in a variable first would dangle on
    // the next line. A null name is passed as an empty one, so SetNextControlName never sees a
    // null pointer from here.
    SetNextControlName(GetGUIState(), name != nullptr ? ScriptingStringToUTF8(name).CStr() : "");
}
ScriptingStringPtr GUI_GetNameOfFocusedControl()
{
    return ScriptingStringNewUTF8(GetNameOfFocusedControl(GetGUIState()));
}
void GUI_FocusControl(ScriptingStringPtr name)
{
    // Follows the same rules as GUI_SetNextControlName: null becomes an empty name, and the
    // converted text lives just as long as this call.
    FocusControl(GetGUIState(), name != nullptr ? ScriptingStringToUTF8(name).CStr() : "");
}
void GUI_UnfocusWindow()
{
    // Taking the focus away is a focus call with -1 in place of a window id.
    FocusWindow(GetGUIState(), -1);
}
bool GUI_get_usePageScrollbars()
{
    return true;
}
// Does nothing, but it must exist: its entry in GUI_BINDINGS takes the function's address, and the
// script side finds the call by its registered name.
void GUI_InternalRepaintEditorWindow() {}
void GUI_InitializeGUIClipTexture()
{
    GetGUIClipTexture();
}

void GUI_Internal_BeginWindows()
{
    BeginWindows(GetGUIState(), true, false);
}
void GUI_Internal_EndWindows()
{
    EndWindows(GetGUIState(), false);
}

void GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect(int32_t id, Rectf* rect)
{
    *rect = GetWindowRect(GetGUIState(), id);
}
void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int32_t id, const Rectf* rect)
{
    MoveWindow(GetGUIState(), id, *rect);
}
void GUILayoutUtility_INTERNAL_CALL_GetWindowsBounds(Rectf* rect)
{
    *rect = GetWindowsBounds(GetGUIState());
}

float GUIUtility_Internal_GetPixelsPerPoint()
{
    return GetGUIState().pixelsPerPoint;
}
int32_t GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(int32_t hint, int32_t focus, const Rectf* rect)
{
    // The rectangle goes along as a pointer, which selects the form of GetControlID that takes the
    // control's position into account next to hint and focus.
    return GetControlID(GetGUIState(), hint, focus, rect);
}
bool GUIUtility_GetChanged()
{
    return GetGUIState().changed;
}
void GUIUtility_SetChanged(bool value)
{
    GetGUIState().changed = value;
}
void GUIUtility_SetDidGUIWindowsEatLastEvent(bool value)
{
    SetDidGUIWindowsEatLastEvent(value);
}
ScriptingStringPtr GUIUtility_get_systemCopyBuffer()
{
    // The clipboard text is held by a temporary until the end of this statement, long enough for
    // the script string to be made from it.
    return ScriptingStringNewUTF8(GetClipboardText().CStr());
}
void GUIUtility_set_systemCopyBuffer(ScriptingStringPtr text)
{
    // Null is passed on as an empty String, so a script that assigns null replaces the clipboard
    // text with an empty one instead of leaving the old text there.
    SetClipboardText(text != nullptr ? ScriptingStringToUTF8(text) : String());
}
bool GUIUtility_get_mouseUsed()
{
    return GetGUIState().mouseUsed;
}
void GUIUtility_set_mouseUsed(bool value)
{
    GetGUIState().mouseUsed = value;
}
bool GUIUtility_get_textFieldInput()
{
    InputManager* input = GetInputManager();
    // Without an input manager the flag reads as false. The setter below makes the same test and
    // drops the value in that case, so a write made before the manager exists is not remembered.
    return input != nullptr && input->textFieldInput;
}
void GUIUtility_set_textFieldInput(bool value)
{
    if (InputManager* input = GetInputManager())
        input->textFieldInput = value;
}
void GUIUtility_Internal_BeginContainer(int32_t key)
{
    BeginGUIContainer(key);
}
void GUIUtility_Internal_EndContainer()
{
    EndGUIContainer();
}
// This and the next binding have no effect when called; like GUI_InternalRepaintEditorWindow they
// are here so that their table entries have an address to register.
void GUIUtility_Internal_ExitGUI() {}
void GUIUtility_UpdateUndoName() {}

// The clip stack's rectangles and conversions.
void GUIClip_INTERNAL_CALL_GetTopRect(Rectf* rect)
{
    *rect = GetGUIState().clip.GetTopRect();
}
void GUIClip_INTERNAL_get_topmostRect(Rectf* rect)
{
    *rect = GetGUIState().clip.GetTopmostRect();
}
bool GUIClip_get_enabled()
{
    return GetGUIState().clip.GetEnabled();
}
// The point is input and output at once: the converted value overwrites the script's own. The next
// three bindings work the same way. Their names spell out the type because a binding is looked up
// by name, while the clip stack picks its overload by the argument's type.
void GUIClip_INTERNAL_CALL_Unclip_Vector2(Vector2f* point)
{
    *point = GetGUIState().clip.Unclip(*point);
}
void GUIClip_INTERNAL_CALL_Clip_Vector2(Vector2f* point)
{
    *point = GetGUIState().clip.Clip(*point);
}
void GUIClip_INTERNAL_CALL_Unclip_Rect(Rectf* rect)
{
    *rect = GetGUIState().clip.Unclip(*rect);
}
void GUIClip_INTERNAL_CALL_Internal_Clip_Rect(Rectf* rect)
{
    *rect = GetGUIState().clip.Clip(*rect);
}
void GUIClip_Reapply()
{
    GUIContext& state = GetGUIState();
    // Reapply needs an event to work on, so outside a GUI pass the call is skipped and the clip
    // stack stays as it was.
    if (state.event != nullptr)
        state.clip.Reapply(*state.event);
}
void GUIClip_INTERNAL_CALL_SetTransform(const Matrix4x4f* objectTransform, const Matrix4x4f* clipTransform,
                                        const Rectf* clipRect)
{
    GUIContext& state = GetGUIState();
    // Without an event the transforms and the rectangle are dropped, not kept for the next pass,
    // so a caller has to set them again once an event is current.
    if (state.event != nullptr)
        state.clip.SetTransform(*state.event, *objectTransform, *clipTransform, *clipRect);
}
void GUIClip_Internal_GetAbsoluteMousePosition(Vector2f* point)
{
    *point = GetGUIState().clip.GetAbsoluteMousePosition();
}

// The tables in registration order: GUI with GUISettings, then (after the
// style tables) GUIUtility with GUIClip.
#define GUI_BINDINGS(X)                                                                                                \
    X(GUI, INTERNAL_get_color)                                                                                         \
    X(GUI, INTERNAL_set_color)                                                                                         \
    X(GUI, INTERNAL_get_backgroundColor)                                                                               \
    X(GUI, INTERNAL_set_backgroundColor)                                                                               \
    X(GUI, INTERNAL_get_contentColor)                                                                                  \
    X(GUI, INTERNAL_set_contentColor)                                                                                  \
    X(GUI, get_changed)                                                                                                \
    X(GUI, set_changed)                                                                                                \
    X(GUI, get_enabled)                                                                                                \
    X(GUI, set_enabled)                                                                                                \
    X(GUI, get_depth)                                                                                                  \
    X(GUI, set_depth)                                                                                                  \
    X(GUI, Internal_SetTooltip)                                                                                        \
    X(GUI, Internal_GetTooltip)                                                                                        \
    X(GUI, Internal_GetMouseTooltip)                                                                                   \
    X(GUI, SetNextControlName)                                                                                         \
    X(GUI, GetNameOfFocusedControl)                                                                                    \
    X(GUI, FocusControl)                                                                                               \
    X(GUI, INTERNAL_CALL_DoLabel)                                                                                      \
    X(GUI, INTERNAL_CALL_DoButton)                                                                                     \
    X(GUI, INTERNAL_CALL_DoToggle)                                                                                     \
    X(GUI, INTERNAL_CALL_Internal_DoWindow)                                                                            \
    X(GUI, INTERNAL_CALL_Internal_DoModalWindow)                                                                       \
    X(GUI, INTERNAL_CALL_DragWindow)                                                                                   \
    X(GUI, BringWindowToFront)                                                                                         \
    X(GUI, BringWindowToBack)                                                                                          \
    X(GUI, FocusWindow)                                                                                                \
    X(GUI, UnfocusWindow)                                                                                              \
    X(GUI, Internal_BeginWindows)                                                                                      \
    X(GUI, Internal_EndWindows)                                                                                        \
    X(GUI, InitializeGUIClipTexture)                                                                                   \
    X(GUI, get_blendMaterial)                                                                                          \
    X(GUI, get_blitMaterial)                                                                                           \
    X(GUI, get_usePageScrollbars)                                                                                      \
    X(GUI, InternalRepaintEditorWindow)                                                                                \
    X(GUILayoutUtility, INTERNAL_CALL_Internal_GetWindowRect)                                                          \
    X(GUILayoutUtility, INTERNAL_CALL_Internal_MoveWindow)                                                             \
    X(GUILayoutUtility, INTERNAL_CALL_GetWindowsBounds)                                                                \
    X(GUISettings, Internal_GetCursorFlashSpeed)

// Each entry is the single source of a binding's name and of its function. To add one, define
// Class_Name above with the signature the script declares, add the X line here or in GUI_BINDINGS,
// and raise the matching count in the static_assert; a misspelt entry fails to compile because the
// function it names does not exist.
#define UTILITY_BINDINGS(X)                                                                                            \
    X(GUIUtility, Internal_GetPixelsPerPoint)                                                                          \
    X(GUIUtility, GetControlID)                                                                                        \
    X(GUIUtility, INTERNAL_CALL_Internal_GetNextControlID2)                                                            \
    X(GUIUtility, GetPermanentControlID)                                                                               \
    X(GUIUtility, Internal_GetHotControl)                                                                              \
    X(GUIUtility, Internal_SetHotControl)                                                                              \
    X(GUIUtility, Internal_GetKeyboardControl)                                                                         \
    X(GUIUtility, Internal_SetKeyboardControl)                                                                         \
    X(GUIUtility, GetChanged)                                                                                          \
    X(GUIUtility, SetChanged)                                                                                          \
    X(GUIUtility, SetDidGUIWindowsEatLastEvent)                                                                        \
    X(GUIUtility, get_systemCopyBuffer)                                                                                \
    X(GUIUtility, set_systemCopyBuffer)                                                                                \
    X(GUIUtility, Internal_GetDefaultSkin)                                                                             \
    X(GUIUtility, Internal_GetBuiltinSkin)                                                                             \
    X(GUIUtility, Internal_GetGUIDepth)                                                                                \
    X(GUIUtility, get_mouseUsed)                                                                                       \
    X(GUIUtility, set_mouseUsed)                                                                                       \
    X(GUIUtility, get_hasModalWindow)                                                                                  \
    X(GUIUtility, get_textFieldInput)                                                                                  \
    X(GUIUtility, set_textFieldInput)                                                                                  \
    X(GUIUtility, Internal_BeginContainer)                                                                             \
    X(GUIUtility, Internal_EndContainer)                                                                               \
    X(GUIUtility, Internal_ExitGUI)                                                                                    \
    X(GUIUtility, UpdateUndoName)                                                                                      \
    X(GUIClip, INTERNAL_CALL_Internal_Push)                                                                            \
    X(GUIClip, Internal_Pop)                                                                                           \
    X(GUIClip, INTERNAL_CALL_GetTopRect)                                                                               \
    X(GUIClip, INTERNAL_get_topmostRect)                                                                               \
    X(GUIClip, get_enabled)                                                                                            \
    X(GUIClip, INTERNAL_CALL_Unclip_Vector2)                                                                           \
    X(GUIClip, INTERNAL_CALL_Clip_Vector2)                                                                             \
    X(GUIClip, INTERNAL_CALL_Unclip_Rect)                                                                              \
    X(GUIClip, INTERNAL_CALL_Internal_Clip_Rect)                                                                       \
    X(GUIClip, Reapply)                                                                                                \
    X(GUIClip, INTERNAL_CALL_GetMatrix)                                                                                \
    X(GUIClip, INTERNAL_CALL_SetMatrix)                                                                                \
    X(GUIClip, INTERNAL_CALL_SetTransform)                                                                             \
    X(GUIClip, INTERNAL_get_visibleRect)                                                                               \
    X(GUIClip, Internal_GetAbsoluteMousePosition)

// Joins the two parts into the full name that scripts are bound by: X(GUIClip, Reapply) gives the
// namespace prefix followed by "GUIClip::Reapply". The trailing comma lets the entries follow one
// another in an initializer and leaves room for the closing nullptr.
#define IMGUI_BINDING_NAME(Class, Name) "SorviEngine." #Class "::" #Name,
// Pastes the same two parts into the function's identifier, so X(GUIClip, Reapply) gives the
// address of GUIClip_Reapply. The cast drops the signature: the compiler cannot check it against
// the script's declaration, so parameters and return type have to be kept in step by hand.
#define IMGUI_BINDING_FUNCTION(Class, Name) reinterpret_cast<const void*>(&Class##_##Name),
// The names and the functions are expanded from the same list, so entry i of one belongs to entry
// i of the other. Both end in nullptr, which marks the end of a table that is passed on without a
// length.
const char* const kGUINames[] = {GUI_BINDINGS(IMGUI_BINDING_NAME) nullptr};
const void* const kGUIFunctions[] = {GUI_BINDINGS(IMGUI_BINDING_FUNCTION) nullptr};
const char* const kUtilityNames[] = {UTILITY_BINDINGS(IMGUI_BINDING_NAME) nullptr};
const void* const kUtilityFunctions[] = {UTILITY_BINDINGS(IMGUI_BINDING_FUNCTION) nullptr};
// The last 1 is the closing nullptr: 35 + 3 + 1 bindings and the terminator make 40 elements. The
// check stops the build when an entry is added or lost unnoticed. The function table needs no
// check of its own, as it comes from the same list.
static_assert(std::size(kGUINames) == 35 + 3 + 1 + 1, "GUI 35, GUILayoutUtility 3, GUISettings 1");
// Here 25 + 15 bindings and the terminator make 41 elements.
static_assert(std::size(kUtilityNames) == 25 + 15 + 1, "GUIUtility 25, GUIClip 15");
} // namespace

// Registers four groups, with the event bindings first and the style bindings between the two
// tables of this file. The order of these calls is the registration order, so a new table has to
// be put in at its proper place and not just at the end.
void IMGUIModule::RegisterBindings()
{
    RegisterEventBindings();
    RegisterBindingTable(kGUINames, kGUIFunctions);
    RegisterStyleBindings();
    RegisterBindingTable(kUtilityNames, kUtilityFunctions);
}

// Copies a script string into a native one, so the result does not depend on the managed object
// afterwards. Null gives an empty string; a caller that must tell null from empty has to test
// before the call, as GUIContentOf does.
std::u16string ScriptingTextToUTF16(ScriptingStringPtr text)
{
    if (text == nullptr)
        return std::u16string();
    const uint16_t* chars = ScriptingStringChars(text);
    // The length is taken from the script string and not from a terminator, so a zero character
    // inside the text is kept. It counts UTF-16 units, which is also what the u16string
    // constructor expects.
    return std::u16string(reinterpret_cast<const char16_t*>(chars), size_t(ScriptingStringLength(text)));
}

// A script's GUIContent: its text and tooltip (the image crosses as its
// instance id); null warns and reads as empty.
GUIContentData GUIContentOf(ScriptingObjectPtr content)
{
    // This has to come first, since the class lookup below needs an object. The true passed here
    // is the null mark that the bindings above receive as isNull.
    if (content == nullptr)
        return MakeGUIContent(std::u16string(), std::u16string(), true);
    ScriptingClassPtr klass = ScriptingObjectGetClass(content);
    // Reads a reference field by its name: it finds the field in the object's class and loads the
    // pointer stored at the field's offset from the start of the object. It fits only fields that
    // hold references, as the bytes of a number or a structure would be taken for a pointer. A
    // name the class does not have gives null instead of a read at a wrong place.
    auto field = [&](const char* name) -> ScriptingObjectPtr
    {
        ScriptingFieldPtr f = ScriptingClassGetFieldFromName(klass, name);
        return f != nullptr ? *reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(content) +
                                                                     ScriptingFieldGetOffset(f))
                            : nullptr;
    };
    // A missing or null text field ends up as an empty string through ScriptingTextToUTF16. The
    // false says that the content object itself exists, even when both strings are empty.
    GUIContentData data =
        MakeGUIContent(ScriptingTextToUTF16(reinterpret_cast<ScriptingStringPtr>(field("m_Text"))),
                       ScriptingTextToUTF16(reinterpret_cast<ScriptingStringPtr>(field("m_Tooltip"))), false);
    ScriptingObjectPtr image = field("m_Image");
    // There are two ways to have no image: the field is null, or the managed object has no native
    // object behind it. Both leave native null and give the id 0 below.
    Object* native = image != nullptr ? ScriptingObjectGetNativeObject(image) : nullptr;
    // The id is stored instead of a pointer, so the content does not hold on to the native image;
    // whoever draws it has to look the object up by id.
    data.image = native != nullptr ? native->GetInstanceID() : 0;
    return data;
}
