#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Devices/PlatformInputSource.h"
#include "Runtime/Foundation/Strings/String.h"

// The platform input layer: one back end at a time between the window
// system (a PlatformInputSource) and the engine's input state.
class InputBackend
{
public:
    virtual ~InputBackend() = default;
    virtual bool Initialize(PlatformInputSource* window) = 0;
    virtual void Shutdown() = 0;
    virtual bool SetActive(bool active) = 0;
    virtual bool SetWindow(bool fullScreen, PlatformInputSource* window) = 0;
    // One event of the window; handled is set when the default processing
    // should not run.
    virtual int HandleEvent(PlatformInputSource* window, const PlatformInputEvent& event, int& handled) = 0;
};

class RawInputBackend;

// The rendering area inside the window: its size, its origin in the client
// area and its scale from client to engine pixels.
struct InputScreenInfo
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    bool fullScreen = false;
};
// Filled by the screen code; without it the window's client size is the
// screen at scale 1.
using InputScreenInfoFunction = void (*)(InputScreenInfo& info);
void SetInputScreenInfoFunction(InputScreenInfoFunction function);
InputScreenInfo GetInputScreenInfo();

// The player's pause state (0 running, 1 pause requested, 2 paused); filled
// by the player shell, 0 without it.
using InputPauseStateFunction = int (*)();
void SetInputPauseStateFunction(InputPauseStateFunction function);

// Where joysticks come from; null means none. The evdev source is made by
// InitializeInput when none was given.
void SetJoystickDeviceSource(JoystickDeviceSource* source);
JoystickDeviceSource* GetJoystickDeviceSource();

// Free functions the player shell calls.
// Creates the back end chosen by the player settings' enableNewInputSystem.
void InitializeInput(PlatformInputSource* window);
bool IsInputInitialized();
void AttachInputWindow(PlatformInputSource* window);
void SetInputWindow(PlatformInputSource* window, bool fullScreen);
void SetInputActive(bool active);
// Prints whether the window receives touches.
void InitializeTouchInput(PlatformInputSource* window);
// One event to the back end, then to the GUI event queue. Focus events
// activate and deactivate the back end.
int ForwardInputEvent(PlatformInputSource* window, const PlatformInputEvent& event, int& handled);
// Reads the window's pending events and forwards each.
void PumpInputEvents(PlatformInputSource* window);
// Once per idle tick, before the player loop.
void UpdateInputFrame();
// Drops the classic back end's queued input, then resets the input manager's
// axes. Run for the script call, on pause changes and after scene loads.
void ResetInput();
void ShutdownInput();
InputBackend* GetInputBackend();
RawInputBackend* GetRawInputBackend();

// Counted pointer capture.
void CaptureMouse(PlatformInputSource* window);
void ReleaseMouse();
void ClearMouseCapture();
// Ends the capture when the window (any window for null) holds it; a window
// going away calls it.
void ReleaseCaptureOf(PlatformInputSource* window);
int GetMouseCaptureCount();

// Engine points have their origin at the bottom left. With clamp the point
// stays in [0, width] x [0, height].
void ClientToEngineCoordinates(const InputScreenInfo& screen, int32_t clientX, int32_t clientY, bool clamp,
                               float out[2]);
// Fails quietly for an invisible window; a failed conversion is logged.
bool ScreenToEngineCoordinates(PlatformInputSource* window, int32_t screenX, int32_t screenY, bool clamp, float out[2]);

// The experimental back end's keyboard answer and the script-facing
// queries that only a classic back end answers.
bool GetJoystickNames(std::vector<String>& names);
int GetTouchCount();
bool GetTouchRecord(int index, struct Touch& out);
bool IsMultiTouchEnabled();
void SetMultiTouchEnabled(bool enabled);
// Whether a digitizer is ready: this desktop layer has no such query, so the
// answer, fixed for the process, is that none is (Input.touchSupported and
// the device report's sensors read it).
bool IsTouchInputAvailable();
