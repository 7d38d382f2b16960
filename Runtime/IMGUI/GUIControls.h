#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/ModuleSlots/IMGUIInterface.h"

struct GUIContext;
struct GUIContentData;
struct GUIStyleData;
struct InputEventRecord;

// Control ids, the event filters, keyboard focus and the native controls.

// The hint of the native button's ids.
constexpr int32_t kGUIButtonHint = 2001146706;

void ResetControlIdList(ControlIdList& list);
// The id of the next control with the hint in the list: the same control
// gets the same id from event to event, a new one a fresh shared id.
int32_t GetIdForHint(ControlIdList& list, int32_t hint, bool focusable);
// The id of a control of the current GUI code (-1 during a used event);
// with a rect, the rect is stored for focusable controls.
int32_t GetControlID(GUIContext& context, int32_t hint, int32_t focusType, const Rectf* rect = nullptr);

void SetNextControlName(GUIContext& context, const char* name);
void FocusControl(GUIContext& context, const char* name);
// The name of the keyboard-focused control, or empty.
const char* GetNameOfFocusedControl(GUIContext& context);

// The next (forward) or previous focusable control over the lists; 0 when
// there is none.
int32_t NextKeyboardControl(ControlIdList* const* lists, int count, bool forward);

// The event's type as the GUI code sees it, and as one control sees it.
int32_t GetEventTypeForGUI(const InputEventRecord& event);
int32_t GetEventTypeForControl(const InputEventRecord& event, int32_t controlId);

// The native controls; they act on the current event of the context.
bool DoButton(GUIContext& context, const Rectf& rect, const GUIContentData& content, const GUIStyleData* style);
bool DoToggle(GUIContext& context, const Rectf& rect, int32_t controlId, bool value, const GUIContentData& content,
              const GUIStyleData* style);
void DoLabel(GUIContext& context, const Rectf& rect, const GUIContentData& content, const GUIStyleData* style);

// Left and top edges inside, right and bottom outside.
bool GUIRectContains(const Rectf& r, float x, float y);
