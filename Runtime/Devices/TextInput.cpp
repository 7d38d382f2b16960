/*
 * Turns platform input events into records for the GUI event queue, and filters typed text for the
 * input string. For a record, SetTypeForEvent first picks the type; modifiers and the mouse
 * position follow, and then mouse, text and key events take separate ways. One event can give no
 * record, one, or several. Mouse deltas depend on the last position kept here between calls, so
 * events must be converted in the order they happened.
 */
#include "Runtime/Devices/TextInput.h"

#include <cstring>

#include "Runtime/Devices/GUIEventQueue.h"
#include "Runtime/Devices/InputLayer.h"
#include "Runtime/Devices/InputManager.h"
#include "Runtime/Foundation/Strings/UTF8.h"

namespace
{
// Values for the type of a record. kRecordIgnore marks one that is not passed on.
enum GUIRecordType
{
    kRecordMouseDown = 0,
    kRecordMouseUp = 1,
    kRecordMouseMove = 2,
    kRecordMouseDrag = 3,
    kRecordKeyDown = 4,
    kRecordKeyUp = 5,
    kRecordScrollWheel = 6,
    kRecordIgnore = 11,
    kRecordMouseEntered = 20,
    kRecordMouseLeft = 21,
};
constexpr int32_t kFunctionKeyModifier = 0x40;

// Where the last mouse event other than a wheel event took place, with y counted from the top as
// in the records.
float s_LastMousePosition[2] = {0.0f, 0.0f};

// Backspace, tab, line feed and carriage return stay in the input string; other codes below 32 do
// not.
bool IsKeptControlCharacter(unsigned char c)
{
    return c == 8 || c == 9 || c == 10 || c == 13;
}

// Keys the GUI marks as function keys: F1 to F15, the navigation block,
// the lock and modifier keys, Print Screen, Delete and Backspace.
bool IsFunctionKey(int code)
{
    return (code >= 273 && code <= 296) || code == 300 || (code >= 302 && code <= 308) || code == 317 || code == 127 ||
           code == 8;
}

// Unlike the filter for the input string, this one drops backspace (8) and delete (127). Tab, 10
// and 13 pass.
bool IsIgnoredCharacter(uint16_t c)
{
    return c <= 8 || c == 11 || c == 12 || (c >= 14 && c <= 31) || c == 127;
}

// Needs the type and position already set. From a last position of (10, 20), an event at (15, 20)
// gets the delta (5, 0).
void FillMouseFields(const PlatformInputEvent& event, InputEventRecord& record)
{
    record.pressure = 1.0f;
    // The delta of a wheel event already holds the scroll amount and must not be overwritten. The
    // last position stays too, so the next move still covers the whole way.
    if (event.type == kPlatformWheel)
        return;
    record.delta[0] = record.position[0] - s_LastMousePosition[0];
    record.delta[1] = record.position[1] - s_LastMousePosition[1];
    s_LastMousePosition[0] = record.position[0];
    s_LastMousePosition[1] = record.position[1];
    const bool moved = record.delta[0] != 0.0f || record.delta[1] != 0.0f;
    // Only moves and drags are dropped for standing still; a press at the same spot must get
    // through.
    if ((record.type == kRecordMouseMove || record.type == kRecordMouseDrag) && !moved)
        record.type = kRecordIgnore;
}

void SetTypeForEvent(const PlatformInputEvent& event, InputEventRecord& record)
{
    switch (event.type)
    {
    case kPlatformKeyDown:
        record.type = kRecordKeyDown;
        break;
    case kPlatformKeyUp:
        record.type = kRecordKeyUp;
        break;
    case kPlatformPointerMove:
        // Any of the lowest three bits makes the move a drag. Bit 2 alone gives button 1, bit 4
        // alone button 2.
        record.type = event.heldButtons & 7u ? kRecordMouseDrag : kRecordMouseMove;
        record.button = (event.heldButtons & 2u ? 1 : 0) + (event.heldButtons & 4u ? 2 : 0);
        break;
    case kPlatformButtonDown:
    case kPlatformButtonUp:
        if (event.button < 0 || event.button > 2)
            break;
        record.type = event.type == kPlatformButtonDown ? kRecordMouseDown : kRecordMouseUp;
        record.button = event.button;
        // Only the press of a double click reports 2; its release reports 1.
        record.clickCount = event.type == kPlatformButtonDown && event.doubleClick ? 2 : 1;
        break;
    case kPlatformWheel:
        record.type = kRecordScrollWheel;
        record.delta[0] = event.dx * 3.0f;
        // The sign is turned round: a dy of 1 gives -3.
        record.delta[1] = -event.dy * 3.0f;
        break;
    case kPlatformPointerEnter:
        record.type = kRecordMouseEntered;
        break;
    case kPlatformPointerLeave:
        record.type = kRecordMouseLeft;
        break;
    default:
        break;
    }
}

bool IsMouseEvent(int type)
{
    return type == kPlatformPointerMove || type == kPlatformButtonDown || type == kPlatformButtonUp ||
           type == kPlatformWheel || type == kPlatformPointerEnter || type == kPlatformPointerLeave;
}
} // namespace

void AppendTypedText(const char* utf8, String& inputString)
{
    for (const char* p = utf8; *p != '\0'; ++p)
    {
        // Plain char may be signed, and then the bytes of a non-ASCII character would be negative
        // and fail the test for codes below 32.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 && !IsKeptControlCharacter(c))
            continue;
        inputString += *p;
    }
}

// Appends to out without clearing it.
void MakeInputEventRecords(const PlatformInputEvent& event, std::vector<InputEventRecord>& out)
{
    InputEventRecord record;
    record.Init(0);
    SetTypeForEvent(event, record);
    // Typed text goes out as key-down records that carry a character but get no key code here.
    if (event.type == kPlatformText)
        record.type = kRecordKeyDown;
    if (record.type == kRecordIgnore)
        return;
    const uint32_t m = event.modifiers;
    record.modifiers = (m & kPlatformModShift ? 1 : 0) | (m & kPlatformModControl ? 2 : 0) |
                       (m & kPlatformModAlt ? 4 : 0) | (m & kPlatformModSuper ? 8 : 0) |
                       (m & kPlatformModCapsLock ? 0x20 : 0);
    if (const InputManager* input = GetInputManager())
    {
        record.position[0] = input->mousePosition[0];
        // Counts y from the top: with a height of 200, a mouse y of 150 becomes 50.
        record.position[1] = float(GetInputScreenInfo().height) - input->mousePosition[1];
    }
    if (IsMouseEvent(event.type))
    {
        FillMouseFields(event, record);
        if (record.type != kRecordIgnore)
            out.push_back(record);
        return;
    }
    record.keyRepeat = event.repeat;
    if (event.type == kPlatformText)
    {
        // UTF-8 never turns into more UTF-16 units than it has bytes, so the buffer cannot
        // overflow.
        uint16_t units[sizeof(event.text)];
        size_t count = 0;
        if (!ConvertUTF8toUTF16Buffer(event.text, std::strlen(event.text), units, &count))
            return;
        for (size_t i = 0; i < count; ++i)
        {
            if (IsIgnoredCharacter(units[i]))
                continue;
            // Carriage return becomes line feed. A character above U+FFFF takes two units and so
            // gives two records.
            record.character = units[i] == 13 ? 10 : units[i];
            out.push_back(record);
        }
        return;
    }
    // The record stores the code in 16 bits, so larger codes are dropped and not cut short.
    if (event.keyCode <= 0 || event.keyCode > 0xFFFF)
        return;
    record.keyCode = uint16_t(event.keyCode);
    if (IsFunctionKey(event.keyCode))
        record.modifiers |= kFunctionKeyModifier;
    out.push_back(record);
}

void QueueGUIEventForEvent(const PlatformInputEvent& event)
{
    std::vector<InputEventRecord> records;
    MakeInputEventRecords(event, records);
    for (const InputEventRecord& record : records)
        GetGUIEventManager().QueueEvent(record);
}

// The next mouse event then gets its own position as delta, unless it is a wheel event.
void ResetLastGUIMousePosition()
{
    s_LastMousePosition[0] = s_LastMousePosition[1] = 0.0f;
}
