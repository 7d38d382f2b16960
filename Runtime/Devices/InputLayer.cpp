/*
 * Connects a platform window to one of two input back ends and keeps the process-wide state they
 * share. InitializeInput picks the back end from the player settings; window events then reach it
 * through ForwardInputEvent, while UpdateInputFrame drives the classic one frame by frame. The
 * file also counts nested mouse captures and converts client pixels to engine coordinates.
 * Functions that need a missing back end do nothing or return a zero, false or null result.
 */
#include "Runtime/Devices/InputLayer.h"

#include <cmath>

#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/Linux/EvdevJoystickSource.h"
#include "Runtime/Devices/NativeInputBackend.h"
#include "Runtime/Devices/RawInputBackend.h"
#include "Runtime/Devices/TextInput.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
constexpr float kDefaultDpi = 96.0f;

// The input layer's process-wide state.
struct InputLayerState
{
    std::unique_ptr<InputBackend> backend;
    // Borrowed from backend, and set only when that is the classic one. It must be cleared
    // whenever backend is reset, or it would dangle.
    RawInputBackend* rawBackend = nullptr;
    PlatformInputSource* window = nullptr;
    PlatformInputSource* captureWindow = nullptr;
    int captureCount = 0;
    InputScreenInfoFunction screenInfo = nullptr;
    InputPauseStateFunction pauseState = nullptr;
    JoystickDeviceSource* joystickSource = nullptr;
    // Filled only when InitializeInput made the source itself, which is how ShutdownInput knows
    // whether to drop it.
    std::unique_ptr<JoystickDeviceSource> ownJoystickSource;
};

InputLayerState& Layer()
{
    // Built on the first call, so the setters can run before InitializeInput.
    static InputLayerState state;
    return state;
}

void SystemJoystickNames(std::vector<String>& names)
{
    // Clears the list on failure so that the registry does not keep old names.
    if (!GetJoystickNames(names))
        names.clear();
}

float FloorToFloat(double value)
{
    const float stored = float(value);
    // A cast alone would cut towards zero. Negative values are first lowered by almost one: -1.5
    // becomes about -2.5, then -2.
    if (stored < 0.0f)
        return float(std::trunc(stored - 0.99999994f));
    return float(std::trunc(stored));
}
} // namespace

void SetInputScreenInfoFunction(InputScreenInfoFunction function)
{
    Layer().screenInfo = function;
}

InputScreenInfo GetInputScreenInfo()
{
    InputScreenInfo info;
    // An installed function takes precedence over the window's client size; with neither, the
    // struct's defaults are returned.
    if (Layer().screenInfo != nullptr)
        Layer().screenInfo(info);
    else if (Layer().window != nullptr)
        Layer().window->GetClientSize(info.width, info.height);
    return info;
}

void SetInputPauseStateFunction(InputPauseStateFunction function)
{
    Layer().pauseState = function;
}

// The caller keeps ownership. A source set before InitializeInput is used in place of the evdev
// reader.
void SetJoystickDeviceSource(JoystickDeviceSource* source)
{
    Layer().joystickSource = source;
}

JoystickDeviceSource* GetJoystickDeviceSource()
{
    return Layer().joystickSource;
}

void InitializeInput(PlatformInputSource* window)
{
    InputLayerState& layer = Layer();
    // A repeated call leaves the current window in place; SetInputWindow is the way to change it.
    if (layer.backend)
        return;
    PrintfConsole("<RI> Initializing input.\r\n");
    if (layer.joystickSource == nullptr)
    {
        layer.ownJoystickSource = std::make_unique<EvdevJoystickSource>();
        layer.joystickSource = layer.ownJoystickSource.get();
    }
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings != nullptr && settings->enableNewInputSystem)
        layer.backend = std::make_unique<NativeInputBackend>();
    else
    {
        // Touch distances follow the screen's density when it is known.
        WindowsScreenManager* screen = GetScreenManager();
        const float screenDpi = screen != nullptr ? screen->GetDPI() : 0.0f;
        const float dpi = screenDpi > 0.0f ? screenDpi : kDefaultDpi;
        auto raw = std::make_unique<RawInputBackend>(dpi);
        // Taken before the move, which leaves raw empty.
        layer.rawBackend = raw.get();
        layer.backend = std::move(raw);
    }
    // Set before Initialize, so GetInputScreenInfo can already ask this window for its size.
    layer.window = window;
    GetJoystickNameRegistry().SetSystemNamesFunction(&SystemJoystickNames);
    if (!layer.backend->Initialize(window))
    {
        // Undoing these three lets a later call try again. The joystick source stays and is reused
        // by that attempt.
        layer.backend.reset();
        layer.rawBackend = nullptr;
        layer.window = nullptr;
        PrintfConsole("<RI> Input initialization failed.\r\n");
    }
}

bool IsInputInitialized()
{
    return Layer().backend != nullptr;
}

void AttachInputWindow(PlatformInputSource* window)
{
    InputLayerState& layer = Layer();
    // With the native back end the new window is not recorded here; only the manager's frame input
    // is cleared.
    if (layer.rawBackend != nullptr)
    {
        layer.window = window;
        layer.rawBackend->SetWindow(false, window);
        layer.rawBackend->Update(true);
    }
    // Comes after the update above, so input which that update handed to the manager is cleared as
    // well.
    if (InputManager* input = GetInputManager())
        input->ClearFrameInput();
}

void SetInputWindow(PlatformInputSource* window, bool fullScreen)
{
    InputLayerState& layer = Layer();
    layer.window = window;
    if (layer.backend)
        layer.backend->SetWindow(fullScreen, window);
}

void SetInputActive(bool active)
{
    if (Layer().backend)
        Layer().backend->SetActive(active);
}

void InitializeTouchInput(PlatformInputSource* window)
{
    if (window == nullptr)
        return;
    std::string error;
    if (window->RegisterTouch(error))
        PrintfConsole("<RI> Initialized touch support.\r\n");
    else
        PrintfConsole("<RI> Touch support initialization failed: %s.\r\n", error.c_str());
}

int ForwardInputEvent(PlatformInputSource* window, const PlatformInputEvent& event, int& handled)
{
    // The active state changes first, so the back end is already switched when it handles the
    // focus event itself.
    if (event.type == kPlatformFocusIn || event.type == kPlatformFocusOut)
        SetInputActive(event.type == kPlatformFocusIn);
    int result = 0;
    if (Layer().backend)
        result = Layer().backend->HandleEvent(window, event, handled);
    // The GUI queue is offered the event whether or not a back end exists or has handled it.
    QueueGUIEventForEvent(event);
    return result;
}

void PumpInputEvents(PlatformInputSource* window)
{
    if (window == nullptr)
        return;
    std::vector<PlatformInputEvent> events;
    // The whole batch is fetched before the first event is dispatched, and the results of the
    // handlers are dropped.
    window->Poll(events);
    for (const PlatformInputEvent& event : events)
    {
        int handled = 0;
        ForwardInputEvent(window, event, handled);
    }
}

void UpdateInputFrame()
{
    InputLayerState& layer = Layer();
    if (layer.rawBackend == nullptr)
        return;
    const int pause = layer.pauseState != nullptr ? layer.pauseState() : 0;
    // Only pause state 2 counts as paused; any other value, or no installed function, updates
    // normally.
    layer.rawBackend->Update(pause == 2);
}

void ResetInput()
{
    if (Layer().rawBackend != nullptr)
        Layer().rawBackend->Update(true);
    // The axes are reset after the update because the update writes to the input manager; the
    // other order would let its values through.
    if (InputManager* input = GetInputManager())
        input->ResetInputAxes();
}

void ShutdownInput()
{
    InputLayerState& layer = Layer();
    if (layer.backend)
        layer.backend->Shutdown();
    layer.backend.reset();
    layer.rawBackend = nullptr;
    layer.window = nullptr;
    // Null releases the capture whichever window holds it.
    ReleaseCaptureOf(nullptr);
    if (layer.ownJoystickSource)
    {
        // The back end is gone by now, so nothing it did during shutdown could meet a freed
        // source. A source supplied from outside stays set for the next InitializeInput.
        layer.joystickSource = nullptr;
        layer.ownJoystickSource.reset();
    }
}

InputBackend* GetInputBackend()
{
    return Layer().backend.get();
}

RawInputBackend* GetRawInputBackend()
{
    return Layer().rawBackend;
}

void ReleaseCaptureOf(PlatformInputSource* window)
{
    InputLayerState& layer = Layer();
    if (window != nullptr && layer.captureWindow != window)
        return;
    // One ungrab is enough whatever the count, since nested captures by a window grab the pointer
    // only once.
    if (layer.captureWindow != nullptr && layer.captureCount > 0)
        layer.captureWindow->UngrabPointer();
    ClearMouseCapture();
}

void CaptureMouse(PlatformInputSource* window)
{
    InputLayerState& layer = Layer();
    if (window != nullptr && window == layer.captureWindow && layer.captureCount > 0)
    {
        // A nested capture only raises the count: three captures by one window need three calls of
        // ReleaseMouse before the pointer is freed.
        ++layer.captureCount;
        return;
    }
    if (layer.captureWindow != nullptr)
        layer.captureWindow->UngrabPointer();
    layer.captureWindow = window;
    // A different window starts again at 1, however deep the earlier capture was.
    layer.captureCount = 1;
    if (window != nullptr)
        window->GrabPointer();
}

void ReleaseMouse()
{
    InputLayerState& layer = Layer();
    // Surplus releases are ignored, so the count cannot go below zero.
    if (layer.captureCount <= 0)
        return;
    if (--layer.captureCount == 0)
    {
        if (layer.captureWindow != nullptr)
            layer.captureWindow->UngrabPointer();
        layer.captureWindow = nullptr;
    }
}

// Only forgets the capture, without ungrabbing the pointer; ReleaseCaptureOf does that first.
void ClearMouseCapture()
{
    Layer().captureWindow = nullptr;
    Layer().captureCount = 0;
}

int GetMouseCaptureCount()
{
    return Layer().captureCount;
}

void ClientToEngineCoordinates(const InputScreenInfo& screen, int32_t clientX, int32_t clientY, bool clamp,
                               float out[2])
{
    const float fx = FloorToFloat((double(clientX) - screen.originX) * screen.scaleX + 0.5);
    const float fy = FloorToFloat((double(clientY) - screen.originY) * screen.scaleY + 0.5);
    float x = fx;
    // Client rows count down from the top and engine rows up from the bottom. With a height of
    // 600, origin 0 and scale 1, row 10 becomes 589, row 0 becomes 599 and row 599 becomes 0.
    float y = float(screen.height) - fy - 1.0f;
    if (clamp)
    {
        x = std::fmin(std::fmax(x, 0.0f), float(screen.width));
        y = std::fmin(std::fmax(y, 0.0f), float(screen.height));
    }
    out[0] = x;
    out[1] = y;
}

bool ScreenToEngineCoordinates(PlatformInputSource* window, int32_t screenX, int32_t screenY, bool clamp, float out[2])
{
    // A missing or hidden window is an ordinary false without a message, while a failed conversion
    // is logged. In both cases out stays unchanged.
    if (window == nullptr || !window->IsWindowVisible())
        return false;
    int32_t clientX = 0, clientY = 0;
    std::string error;
    if (!window->ScreenToClient(screenX, screenY, clientX, clientY, error))
    {
        ErrorString(FormatString("<I.%s> Failed to convert screen coordinates to client:\r\n%s",
                                 clamp ? "Touch" : "Mouse", error.c_str()));
        return false;
    }
    ClientToEngineCoordinates(GetInputScreenInfo(), clientX, clientY, clamp, out);
    return true;
}

bool GetJoystickNames(std::vector<String>& names)
{
    // The list is left as it was here, so a caller must check the result before using it.
    if (Layer().rawBackend == nullptr)
        return false;
    return Layer().rawBackend->GetJoystickNames(names);
}

int GetTouchCount()
{
    return Layer().rawBackend != nullptr ? Layer().rawBackend->GetTouchTracker().CountTouchesThisFrame() : 0;
}

bool GetTouchRecord(int index, Touch& out)
{
    return Layer().rawBackend != nullptr && Layer().rawBackend->GetTouchTracker().GetTouch(index, out);
}

bool IsTouchInputAvailable()
{
    return false;
}

bool IsMultiTouchEnabled()
{
    return Layer().rawBackend != nullptr && Layer().rawBackend->GetTouchTracker().IsMultiTouchEnabled();
}

void SetMultiTouchEnabled(bool enabled)
{
    // Without the classic back end the setting is dropped, not remembered for later.
    if (Layer().rawBackend != nullptr)
        Layer().rawBackend->GetTouchTracker().SetMultiTouchEnabled(enabled);
}
