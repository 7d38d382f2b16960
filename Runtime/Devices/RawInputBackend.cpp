/*
 * Turns window events and joystick reports into the key, axis and pointer state of the
 * InputManager. Raw motion, wheel steps and keyboard keys collect in buffers as HandleEvent
 * receives them, and Update publishes them together with the joystick state once the devices have
 * been polled. Mouse buttons, typed text and pointer positions skip the buffers and are written at
 * once. Losing activity releases whatever is held and empties the buffers. Joysticks are found by
 * comparing device paths between periodic rescans, and a device keeps its number while it is
 * unplugged.
 */
#include "Runtime/Devices/RawInputBackend.h"

#include <algorithm>
#include <set>

#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/KeyNames.h"
#include "Runtime/Devices/TextInput.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Shell/Loop/TimeSource.h"

namespace
{
constexpr int kPrintScreenKeyCode = 317;
constexpr int kAltGrKeyCode = 313;
constexpr int kRightAltKeyCode = 307;
// Inclusive upper end of the range ReleaseAllInput lets go of; a keyboard code above it would stay
// held after deactivation.
constexpr int kLastKeyboardKeyCode = 322;

double DefaultClock()
{
    return GetHighResolutionTime();
}

// Returns -1 for a button outside the engine's range, which callers must test before using the
// code.
int MouseButtonKeyCode(int button)
{
    return button >= 0 && button < kMouseButtonCount ? kMouseButton0KeyCode + button : -1;
}
} // namespace

// The table holds the codes for joystick argument 0, which Update sets for a button of whichever
// joystick changed, next to that joystick's own code. Results that are not positive become -1, so
// users of the table test for one value.
RawInputBackend::RawInputBackend(float dpi) : touchTracker(dpi, false), m_Clock(&DefaultClock)
{
    keyEvents.reserve(256);
    for (int n = 0; n < kJoystickHandedButtons; ++n)
    {
        const int code = JoystickButtonToCode(0, n);
        genericButtonCodes[n] = code > 0 ? code : -1;
    }
}

// The map entries come from the devices' GetState, so they go before the devices. The window is
// only forgotten, not deleted.
RawInputBackend::~RawInputBackend()
{
    joysticks.clear();
    joystickDevices.clear();
    window = nullptr;
}

// Initializing again shuts down first, which also resets m_Rescanned and so keeps the next scan
// quiet. The window has to be set before the cursor is read, since ReadCursorPosition does nothing
// without one.
bool RawInputBackend::Initialize(PlatformInputSource* target)
{
    if (window != nullptr)
        Shutdown();
    window = target;
    // The pointer is where it is from the start, before it first moves.
    ReadCursorPosition();
    // Devices present at start-up are taken without announcing them.
    RescanJoysticks();
    PrintfConsole("<RI> Input initialized.\r\n");
    return true;
}

void RawInputBackend::Shutdown()
{
    joysticks.clear();
    // Numbers handed out later continue from joystickCount.
    joystickDevices.clear();
    window = nullptr;
    // Makes the next scan count as a first scan, which adds devices without a log message.
    m_Rescanned = false;
}

// The full-screen flag plays no part. The pointer is read again because its engine coordinates are
// worked out relative to the window.
bool RawInputBackend::SetWindow(bool, PlatformInputSource* target)
{
    window = target;
    ReadCursorPosition();
    return true;
}

bool RawInputBackend::SetActive(bool becomeActive)
{
    if (becomeActive)
    {
        active = true;
        // Raw motion is added up even while inactive; without this reset it would arrive as one
        // jump in the first active frame.
        std::fill(std::begin(mouseMotion), std::end(mouseMotion), 0.0f);
        return true;
    }
    for (auto& device : joystickDevices)
        device->ForgetInput();
    ReleaseAllInput();
    return true;
}

// Sets everything held back to neutral, since the release of a key may not be delivered once the
// window is inactive. It also clears the active flag, after which Update stops before polling or
// publishing. The buffers are emptied even when there is no InputManager.
void RawInputBackend::ReleaseAllInput()
{
    active = false;
    std::fill(std::begin(mouseMotion), std::end(mouseMotion), 0.0f);
    InputManager* input = GetInputManager();
    if (input != nullptr)
    {
        std::fill(std::begin(input->mouseDelta), std::end(input->mouseDelta), 0.0f);
        for (int code = kMouseButton0KeyCode; code < kMouseButton0KeyCode + kMouseButtonCount; ++code)
            input->SetKeyState(code, false);
        for (int code = 0; code <= kLastKeyboardKeyCode; ++code)
            input->SetKeyState(code, false);
    }
    // A press still waiting here would otherwise be replayed by the first Update after
    // reactivation and undo the release above.
    keyEvents.clear();
    for (auto& [number, state] : joysticks)
    {
        state->buttonEvents.clear();
        std::fill(std::begin(state->axes), std::end(state->axes), 0.0f);
        if (input == nullptr)
            continue;
        for (int axis = 0; axis < kJoystickAxisSlots; ++axis)
            input->SetJoystickAxis(number + 1, axis, 0.0f);
        for (int b = 0; b < kJoystickHandedButtons; ++b)
        {
            if (genericButtonCodes[b] != -1)
                input->SetKeyState(genericButtonCodes[b], false);
            if (state->buttonCodes[b] != -1)
                input->SetKeyState(state->buttonCodes[b], false);
        }
    }
}

// The return value is 0 for every event. handled is written only for raw motion and wheel events;
// for others the caller's value stands. Focus, enter and leave events fall through to the default
// and change nothing.
int RawInputBackend::HandleEvent(PlatformInputSource* source, const PlatformInputEvent& event, int& handled)
{
    InputManager* input = GetInputManager();
    switch (event.type)
    {
    case kPlatformRawMotion:
        HandleRawMotion(event);
        handled = 0;
        break;
    case kPlatformKeyDown:
    case kPlatformKeyUp:
        HandleKeyEvent(event);
        break;
    case kPlatformText:
        if (input != nullptr)
            AppendTypedText(event.text, input->inputString);
        break;
    case kPlatformPointerMove:
    {
        float point[2];
        if (input != nullptr && ScreenToEngineCoordinates(source, event.screenX, event.screenY, false, point))
        {
            input->mousePosition[0] = point[0];
            input->mousePosition[1] = point[1];
        }
        break;
    }
    case kPlatformButtonDown:
    {
        const int code = MouseButtonKeyCode(event.button);
        // Unknown buttons leave before the capture, as they do before the release below, so that
        // presses and releases stay paired.
        if (code < 0)
            break;
        CaptureMouse(source);
        if (input != nullptr)
            input->SetKeyState(code, true);
        break;
    }
    case kPlatformButtonUp:
    {
        const int code = MouseButtonKeyCode(event.button);
        if (code < 0)
            break;
        if (input != nullptr)
            input->SetKeyState(code, false);
        ReleaseMouse();
        break;
    }
    case kPlatformWheel:
        // Each wheel report counts as at most one step, whatever its size.
        mouseMotion[2] += std::clamp(event.dx, -1.0f, 1.0f);
        // The limit applies to each report, not to the sum: reports of 3 and 1 before one Update
        // add up to 2, and a fractional step of 0.25 is kept. Slot 2 is horizontal and slot 3
        // vertical.
        mouseMotion[3] += std::clamp(event.dy, -1.0f, 1.0f);
        handled = 1;
        break;
    case kPlatformCaptureLost:
        ClearMouseCapture();
        break;
    case kPlatformTouch:
        HandleTouchEvent(source, event);
        break;
    default:
        break;
    }
    return 0;
}

// Queues key changes in order of arrival for Update to apply. Auto-repeats are not filtered and
// queue a further press.
void RawInputBackend::HandleKeyEvent(const PlatformInputEvent& event)
{
    const bool down = event.type == kPlatformKeyDown;
    if (event.keyCode == kPrintScreenKeyCode)
    {
        // Reported as one tap when the key comes up, so that a press and a
        // release reach the same frame.
        if (!down)
        {
            keyEvents.push_back({kPrintScreenKeyCode, true});
            keyEvents.push_back({kPrintScreenKeyCode, false});
        }
        return;
    }
    // Tested before the key code, so AltGr produces both its own code and right Alt, on press and
    // on release alike, whatever symbol code the event carries.
    if (event.altGr)
    {
        keyEvents.push_back({kAltGrKeyCode, down});
        keyEvents.push_back({kRightAltKeyCode, down});
        return;
    }
    // Code 0 means the key has no symbol. The bounds keep codes outside the key range from
    // reaching SetKeyState.
    if (event.keyCode > 0 && event.keyCode < kKeyCodeCount)
        keyEvents.push_back({event.keyCode, down});
}

// Adds up until Update takes the sum: moves of 3 and 4 between two updates count as 7.
void RawInputBackend::HandleRawMotion(const PlatformInputEvent& event)
{
    mouseMotion[0] += event.dx;
    mouseMotion[1] += event.dy;
}

// With multi-touch off only the primary contact passes. A point that cannot be converted, or an
// unknown phase, drops the event before the tracker sees it.
void RawInputBackend::HandleTouchEvent(PlatformInputSource* source, const PlatformInputEvent& event)
{
    if (!touchTracker.IsMultiTouchEnabled() && !event.primary)
        return;
    float point[2];
    if (!ScreenToEngineCoordinates(source, event.screenX, event.screenY, true, point))
        return;
    int32_t phase;
    switch (event.touchPhase)
    {
    case kPlatformTouchBegin:
        phase = kTouchBegan;
        break;
    case kPlatformTouchEnd:
        phase = kTouchEnded;
        break;
    case kPlatformTouchUpdate:
        phase = kTouchMoved;
        break;
    default:
        return;
    }
    // Seconds become whole milliseconds, so 1.5 gives 1500. Zero and negative times map to 0,
    // because converting a negative double to an unsigned integer is undefined.
    const uint64_t milliseconds = event.time > 0.0 ? uint64_t(event.time * 1000.0) : 0;
    touchTracker.ProcessTouchEvent(event.touchId, point[0], point[1], phase, milliseconds, 1000);
}

// Asks the window system directly instead of relying on move events. On failure the error is
// logged and the previous mouse position stays.
void RawInputBackend::ReadCursorPosition()
{
    InputManager* input = GetInputManager();
    if (input == nullptr || window == nullptr)
        return;
    int32_t x = 0, y = 0;
    std::string error;
    if (!window->GetCursorScreenPosition(x, y, error))
    {
        ErrorString(FormatString("<I> Failed to get cursor position:\r\n%s", error.c_str()));
        return;
    }
    float point[2];
    if (ScreenToEngineCoordinates(window, x, y, false, point))
    {
        input->mousePosition[0] = point[0];
        input->mousePosition[1] = point[1];
    }
}

// Publishes one frame of input. With discard set, devices are still polled and the buffers
// emptied, but nothing buffered is written, so the old input cannot surface in a later frame.
// While inactive only the cursor position is refreshed.
bool RawInputBackend::Update(bool discard)
{
    if (!discard)
        ReadCursorPosition();
    if (!active)
        return true;
    // A failed poll leaves before the buffers are cleared, so collected motion and keys remain for
    // the next call.
    if (!PollDevices())
        return false;
    InputManager* input = GetInputManager();
    if (!discard && input != nullptr)
    {
        // Motion is halved and its vertical sign flipped: a raw sum of (10, 4) becomes (5, -2).
        // Wheel steps pass through unscaled.
        input->mouseDelta[0] = mouseMotion[0] * 0.5f;
        input->mouseDelta[1] = mouseMotion[1] * -0.5f;
        input->mouseDelta[2] = mouseMotion[2];
        input->mouseDelta[3] = mouseMotion[3];
        // While a text field has focus and swallows keys, presses and releases alike are skipped.
        // They are still cleared below, so they do not arrive late once the field loses focus.
        if (!(input->eatKeyPressOnTextFieldFocus && input->textFieldInput))
            for (const KeyEvent& key : keyEvents)
                input->SetKeyState(key.code, key.down);
        for (auto& [number, state] : joysticks)
        {
            // Joystick numbers start at 0 but the InputManager is addressed from 1, so joystick 0
            // writes to 1. ReleaseAllInput uses the same offset.
            for (int axis = 0; axis < kJoystickAxisSlots; ++axis)
                input->SetJoystickAxis(number + 1, axis, state->axes[axis]);
            for (const JoystickState::ButtonEvent& button : state->buttonEvents)
            {
                // Both code tables have kJoystickHandedButtons entries, so a higher button number
                // would index past their ends.
                if (button.button < 0 || button.button >= kJoystickHandedButtons)
                    continue;
                if (genericButtonCodes[button.button] != -1)
                    input->SetKeyState(genericButtonCodes[button.button], button.down);
                if (state->buttonCodes[button.button] != -1)
                    input->SetKeyState(state->buttonCodes[button.button], button.down);
            }
        }
    }
    // Only changes are cleared. The joystick axes hold a position, not a change, and keep their
    // value until a new report.
    std::fill(std::begin(mouseMotion), std::end(mouseMotion), 0.0f);
    keyEvents.clear();
    for (auto& [number, state] : joysticks)
        state->buttonEvents.clear();
    return true;
}

bool RawInputBackend::PollDevices()
{
    touchTracker.ResolveSameFrameTaps();
    touchTracker.SimulateMouseFromTouches(0);
    const double now = m_Clock();
    // Runs at once when no scan has been made yet, otherwise after the interval has passed.
    if (!m_Rescanned || now - m_LastRescan >= kRescanInterval)
        RescanJoysticks();
    bool result = true;
    // Poll stands on the left of the && so that each device is polled even after an earlier one
    // failed; swapping the operands would skip the rest.
    for (auto& device : joystickDevices)
        result = device->Poll() && result;
    return result;
}

// Compares the paths present now with the known devices: vanished ones are closed first, then
// returning and new ones are opened. The scan time is recorded even when there is no device
// source.
void RawInputBackend::RescanJoysticks()
{
    JoystickDeviceSource* source = GetJoystickDeviceSource();
    // Read before the flag is set, so the first scan is silent and later ones report new devices.
    const bool announce = m_Rescanned;
    m_Rescanned = true;
    m_LastRescan = m_Clock();
    if (source == nullptr)
        return;
    std::vector<std::string> paths;
    source->ListDevicePaths(paths);
    const std::set<std::string> present(paths.begin(), paths.end());
    // HandleDeviceChange closes the device but leaves it in the list, so this loop's iterators
    // stay valid.
    for (auto& device : joystickDevices)
        if (device->IsOpen() && present.count(device->GetPath()) == 0)
            HandleDeviceChange(device->GetPath(), false);
    // Paths that are no joystick are tried again only after they went away.
    for (auto it = m_NotJoysticks.begin(); it != m_NotJoysticks.end();)
        it = present.count(*it) == 0 ? m_NotJoysticks.erase(it) : std::next(it);
    for (const std::string& path : paths)
    {
        auto known = std::find_if(joystickDevices.begin(), joystickDevices.end(),
                                  [&](const std::unique_ptr<JoystickDevice>& d) { return d->GetPath() == path; });
        if (known != joystickDevices.end())
        {
            // Passes true even during a silent scan, because AddJoystick looks for an existing
            // device to reopen only when announcing. A reopening that fails is tried again at the
            // next scan.
            if (!(*known)->IsOpen())
                AddJoystick(path, true);
        }
        else if (m_NotJoysticks.count(path) == 0 && !AddJoystick(path, announce))
            m_NotJoysticks.insert(path);
    }
}

// Returns false only when a new device cannot be opened, which makes the rescan remember the path
// as no joystick. A known device that fails to reopen still returns true, so its path is not put
// on that list.
bool RawInputBackend::AddJoystick(const std::string& path, bool announce)
{
    if (announce)
    {
        for (auto& device : joystickDevices)
        {
            if (device->GetPath() != path)
                continue;
            if (!device->Open(path))
                return true;
            joysticks[device->GetNumber()] = device->GetState();
            LogString(FormatString("Joystick reconnected (\"%s\").", device->GetProductName().c_str()));
            return true;
        }
    }
    // The count grows only after a successful open, so a failed path uses up no number: after
    // joysticks 0 and 1, the next one to open is 2.
    auto device = std::make_unique<JoystickDevice>(joystickCount, GetJoystickDeviceSource());
    if (!device->Open(path))
        return false;
    joysticks.emplace(device->GetNumber(), device->GetState());
    ++joystickCount;
    if (announce)
        LogString(FormatString("Joystick connected (\"%s\").", device->GetProductName().c_str()));
    // Comes last because the move empties the local pointer, which the log message above still
    // needs.
    joystickDevices.push_back(std::move(device));
    return true;
}

void RawInputBackend::HandleDeviceChange(const std::string& path, bool arrived)
{
    if (arrived)
    {
        AddJoystick(path, true);
        return;
    }
    for (auto& device : joystickDevices)
    {
        if (device->GetPath() != path)
            continue;
        if (device->IsOpen())
        {
            // Copied before closing, so the message does not depend on what Close leaves behind.
            const std::string name = device->GetProductName();
            device->Close();
            WarningString(FormatString("Joystick disconnected (\"%s\").", name.c_str()));
        }
        return;
    }
}

// Positions in the list are joystick numbers, so closed devices and unused numbers leave empty
// names. With device 0 closed and device 2 open, the list has three entries and only the last is
// filled. Without devices, largest stays -1 and the list is empty.
bool RawInputBackend::GetJoystickNames(std::vector<String>& names) const
{
    names.clear();
    int32_t largest = -1;
    for (const auto& device : joystickDevices)
        largest = std::max(largest, device->GetNumber());
    names.resize(size_t(largest + 1));
    for (const auto& device : joystickDevices)
        if (device->IsOpen())
            names[size_t(device->GetNumber())] = String(device->GetProductName().c_str());
    return true;
}
