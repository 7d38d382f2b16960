// SorviEngine.Input, Gyroscope, Compass and LocationService: keys, buttons,
// axes, the mouse, touches and the IME from the input manager; the desktop
// has no sensors, so those answer neutral values.
#include <cstdio>
#include <vector>

#include "Runtime/Devices/InputLayer.h"
#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/KeyNames.h"
#include "Runtime/Devices/RawInputBackend.h"
#include "Runtime/Devices/TouchTracker.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "modules/Core/CoreBindingFunctions.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
// 0 is no key; anything outside 1 to 569 is refused.
bool CheckKeyCode(int32_t code)
{
    // Zero passes this test and is turned away by the last return instead, so code 0 answers false
    // quietly while -1 or kKeyCodeCount raises an exception.
    if (code < 0 || code >= kKeyCodeCount)
    {
        RaiseArgumentException("Invalid KeyCode enum.");
        // Control comes back after the raise, so this false is what keeps the caller from querying
        // the manager with a refused code.
        return false;
    }
    return code != 0;
}

// Looks a key name up in the name table. An unknown name raises an argument exception and still
// returns 0, which the string variants below test before they query anything.
int KeyCodeOfName(ScriptingStringPtr name)
{
    // Held in a local because both the lookup and the error text read its characters through CStr.
    const String text = ScriptingStringToEngineString(name);
    const int code = KeyNameToCode(text.CStr());
    if (code == 0)
        RaiseArgumentException("Input Key named: %s is unknown", text.CStr());
    return code;
}

// Accepts 0 to kMouseButtonCount - 1. The mouse button calls add the index to a key code only
// after this check has passed.
bool CheckMouseButton(int32_t button)
{
    // The unsigned casts fold both bounds into one comparison: -1 becomes 4294967295 and fails
    // together with indices that are too large.
    if (static_cast<uint32_t>(button) >= static_cast<uint32_t>(kMouseButtonCount))
    {
        RaiseArgumentException("Invalid mouse button index.");
        return false;
    }
    return true;
}

// Shared tail of the key and mouse button calls. The manager's method is a template argument, so
// held, pressed and released queries differ only in the instantiation. There is no range check
// here: the code must have been validated by the caller. Without an input manager the answer is
// false.
template <bool (InputManager::*Query)(int) const> bool KeyQuery(int code)
{
    const InputManager* input = GetInputManager();
    return input != nullptr && (input->*Query)(code);
}

// The counterpart of KeyQuery for named buttons. The null test comes first, so the name is not
// converted without a manager. The converted text lives until the end of the full expression, long
// enough for the query to read its characters.
template <bool (InputManager::*Query)(const char*) const> bool ButtonQuery(ScriptingStringPtr name)
{
    const InputManager* input = GetInputManager();
    return input != nullptr && (input->*Query)(ScriptingStringToEngineString(name).CStr());
}
} // namespace

bool Input_GetKeyInt(int32_t key)
{
    // The check runs before the manager is fetched, so a bad code raises even when there is no
    // manager, and && skips the query for it.
    return CheckKeyCode(key) && KeyQuery<&InputManager::GetKey>(key);
}

bool Input_GetKeyDownInt(int32_t key)
{
    return CheckKeyCode(key) && KeyQuery<&InputManager::GetKeyDown>(key);
}

bool Input_GetKeyUpInt(int32_t key)
{
    return CheckKeyCode(key) && KeyQuery<&InputManager::GetKeyUp>(key);
}

bool Input_GetKeyString(ScriptingStringPtr name)
{
    // The name is resolved first, so an unknown one raises whether or not there is a manager.
    const int code = KeyCodeOfName(name);
    return code != 0 && KeyQuery<&InputManager::GetKey>(code);
}

bool Input_GetKeyDownString(ScriptingStringPtr name)
{
    const int code = KeyCodeOfName(name);
    return code != 0 && KeyQuery<&InputManager::GetKeyDown>(code);
}

bool Input_GetKeyUpString(ScriptingStringPtr name)
{
    const int code = KeyCodeOfName(name);
    return code != 0 && KeyQuery<&InputManager::GetKeyUp>(code);
}

bool Input_GetMouseButton(int32_t button)
{
    // Mouse buttons are read as keys: button 0 is kMouseButton0KeyCode itself and button 1 the
    // code after it, so these codes have to stay consecutive.
    return CheckMouseButton(button) && KeyQuery<&InputManager::GetKey>(kMouseButton0KeyCode + button);
}

bool Input_GetMouseButtonDown(int32_t button)
{
    return CheckMouseButton(button) && KeyQuery<&InputManager::GetKeyDown>(kMouseButton0KeyCode + button);
}

bool Input_GetMouseButtonUp(int32_t button)
{
    return CheckMouseButton(button) && KeyQuery<&InputManager::GetKeyUp>(kMouseButton0KeyCode + button);
}

float Input_GetAxis(ScriptingStringPtr name)
{
    const InputManager* input = GetInputManager();
    // Without a manager the axis reads 0. Unlike key names, axis names are not checked here but
    // handed to the manager as they are.
    return input != nullptr ? input->GetAxis(ScriptingStringToEngineString(name).CStr()) : 0.0f;
}

float Input_GetAxisRaw(ScriptingStringPtr name)
{
    const InputManager* input = GetInputManager();
    return input != nullptr ? input->GetAxisRaw(ScriptingStringToEngineString(name).CStr()) : 0.0f;
}

bool Input_GetButton(ScriptingStringPtr name)
{
    return ButtonQuery<&InputManager::GetButton>(name);
}

bool Input_GetButtonDown(ScriptingStringPtr name)
{
    return ButtonQuery<&InputManager::GetButtonDown>(name);
}

bool Input_GetButtonUp(ScriptingStringPtr name)
{
    return ButtonQuery<&InputManager::GetButtonUp>(name);
}

bool Input_get_anyKey()
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetAnyKey();
}

bool Input_get_anyKeyDown()
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetAnyKeyDown();
}

// The platform device's pending state first, then the manager's axes, keys
// and mouse deltas.
void Input_ResetInputAxes()
{
    ResetInput();
}

ScriptingStringPtr Input_get_inputString()
{
    const InputManager* input = GetInputManager();
    return NewScriptingString(input != nullptr ? input->inputString : String());
}

ScriptingStringPtr Input_get_compositionString()
{
    const InputManager* input = GetInputManager();
    return NewScriptingString(input != nullptr ? input->compositionString : String());
}

// The platform device's names, then the input manager's own.
ScriptingArrayPtr Input_GetJoystickNames()
{
    // Each source fills its own vector before they are joined, so platform names keep the lowest
    // indices and duplicates stay: two platform names and one registered name end up at 0, 1 and
    // 2.
    std::vector<String> names;
    GetJoystickNames(names);
    std::vector<String> registered;
    GetJoystickNameRegistry().GetRegisteredJoystickNames(registered);
    names.insert(names.end(), registered.begin(), registered.end());
    return ScriptingStringArrayFromVector(names);
}

// The manager keeps two coordinates; z is filled with 0 because the script side takes a
// three-component vector.
void Input_INTERNAL_get_mousePosition(Vector3f* value)
{
    const InputManager* input = GetInputManager();
    *value = input != nullptr ? Vector3f(input->mousePosition[0], input->mousePosition[1], 0.0f) : Vector3f();
}

void Input_INTERNAL_get_mouseScrollDelta(Vector2f* value)
{
    // Scrolling is stored in elements 2 and 3 of mouseDelta, which become x and y here.
    const InputManager* input = GetInputManager();
    *value = input != nullptr ? Vector2f(input->mouseDelta[2], input->mouseDelta[3]) : Vector2f();
}

// The platform's pointer device is the input layer's own back end.
bool Input_get_mousePresent()
{
    return GetRawInputBackend() != nullptr;
}

int32_t Input_get_touchCount()
{
    return GetTouchCount();
}

void Input_INTERNAL_CALL_GetTouch(int32_t index, Touch* touch)
{
    // Valid indices end at GetTouchCount() - 1, so with no touches even index 0 is refused. The
    // caller's record is not written on this path.
    if (index < 0 || index >= GetTouchCount())
    {
        RaiseArgumentException("Index out of bounds.");
        return;
    }
    // The index has already passed the range test, so a failed read is reported as an internal
    // error and not as a bad argument.
    if (!GetTouchRecord(index, *touch))
        RaiseSorviException("Internal error.");
}

bool Input_get_touchSupported()
{
    return IsTouchInputAvailable();
}

bool Input_get_multiTouchEnabled()
{
    return IsMultiTouchEnabled();
}

void Input_set_multiTouchEnabled(bool enabled)
{
    SetMultiTouchEnabled(enabled);
}

bool Input_get_simulateMouseWithTouches()
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->simulateMouseWithTouches;
}

void Input_set_simulateMouseWithTouches(bool value)
{
    // Without a manager the value is dropped, and the getter goes on answering false.
    if (InputManager* input = GetInputManager())
        input->simulateMouseWithTouches = value;
}

bool Input_get_eatKeyPressOnTextFieldFocus()
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->eatKeyPressOnTextFieldFocus;
}

void Input_set_eatKeyPressOnTextFieldFocus(bool value)
{
    if (InputManager* input = GetInputManager())
        input->eatKeyPressOnTextFieldFocus = value;
}

int32_t Input_get_imeCompositionMode()
{
    const InputManager* input = GetInputManager();
    return input != nullptr ? input->imeCompositionMode : 0;
}

void Input_set_imeCompositionMode(int32_t mode)
{
    if (InputManager* input = GetInputManager())
        input->imeCompositionMode = mode;
}

bool Input_get_imeIsSelected()
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->imeIsSelected;
}

void Input_INTERNAL_get_compositionCursorPos(Vector2f* value)
{
    const InputManager* input = GetInputManager();
    *value = input != nullptr ? Vector2f(input->compositionCursorPos[0], input->compositionCursorPos[1]) : Vector2f();
}

void Input_INTERNAL_set_compositionCursorPos(const Vector2f* value)
{
    // The caller's vector is read only when there is a manager to store it in.
    if (InputManager* input = GetInputManager())
    {
        input->compositionCursorPos[0] = value->x;
        input->compositionCursorPos[1] = value->y;
    }
}

// Writes the out parameter even though there is no reading, so the caller does not see whatever
// its memory held before.
void ZeroVector3(Vector3f* value)
{
    *value = Vector3f(0.0f, 0.0f, 0.0f);
}

int32_t ReturnZeroInt()
{
    return 0;
}

// There are no acceleration events to hand out, so every index is refused and the out pointer
// stays untouched.
void Input_INTERNAL_CALL_GetAccelerationEvent(int32_t, void*)
{
    RaiseArgumentException("Index out of bounds.");
}

void Gyroscope_INTERNAL_CALL_Vector3_Internal(int32_t, Vector3f* value)
{
    *value = Vector3f(0.0f, 0.0f, 0.0f);
}

// The neutral attitude is the identity rotation with w at 1. Four zeros would describe no rotation
// and could not be normalised.
void Gyroscope_INTERNAL_CALL_attitude_Internal(int32_t, Quaternionf* value)
{
    *value = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

float Gyroscope_getUpdateInterval_Internal(int32_t)
{
    return 0.0f;
}

float Compass_get_heading(ScriptingObjectPtr)
{
    return 0.0f;
}

double Compass_get_timestamp(ScriptingObjectPtr)
{
    return 0.0;
}

void Compass_INTERNAL_get_rawVector(ScriptingObjectPtr, Vector3f* value)
{
    *value = Vector3f(0.0f, 0.0f, 0.0f);
}

// The service never runs on the desktop: the console hears why, the
// caller gets the zero record.
void LocationService_get_lastData(ScriptingObjectPtr, LocationRecord* record)
{
    std::printf("Location service updates are not enabled. Check LocationService.status before querying last "
                "location.\n");
    // Pushes the message out at once, also when stdout is a pipe or a file and therefore buffered.
    std::fflush(stdout);
    *record = LocationRecord{};
}
