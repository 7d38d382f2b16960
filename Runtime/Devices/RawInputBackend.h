#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Devices/InputLayer.h"
#include "Runtime/Devices/Joysticks.h"
#include "Runtime/Devices/TouchTracker.h"

// The classic back end: keyboard, mouse, touch and joysticks feed the input
// manager, the touch tracker and the GUI event queue.
class RawInputBackend : public InputBackend
{
public:
    // Joystick devices are looked for again this often (seconds).
    static constexpr double kRescanInterval = 1.0;
    using Clock = double (*)();

    explicit RawInputBackend(float dpi);
    ~RawInputBackend() override;

    bool Initialize(PlatformInputSource* window) override;
    void Shutdown() override;
    bool SetActive(bool active) override;
    bool SetWindow(bool fullScreen, PlatformInputSource* window) override;
    int HandleEvent(PlatformInputSource* window, const PlatformInputEvent& event, int& handled) override;

    bool GetJoystickNames(std::vector<String>& names) const;
    // Hands the frame's input to the input manager; discarding drops it.
    bool Update(bool discard);
    void HandleKeyEvent(const PlatformInputEvent& event);
    void HandleRawMotion(const PlatformInputEvent& event);
    void HandleDeviceChange(const std::string& path, bool arrived);
    void HandleTouchEvent(PlatformInputSource* window, const PlatformInputEvent& event);
    bool PollDevices();
    // The joystick paths of the source, compared with the known devices.
    void RescanJoysticks();

    // Tests move the rescan clock by hand.
    void SetClock(Clock clock) { m_Clock = clock; }
    TouchTracker& GetTouchTracker() { return touchTracker; }
    const std::map<int32_t, std::shared_ptr<JoystickState>>& GetJoysticks() const { return joysticks; }
    bool IsActive() const { return active; }

private:
    struct KeyEvent
    {
        int32_t code;
        bool down;
    };
    // False when the path is no joystick that could be opened.
    bool AddJoystick(const std::string& path, bool announce);
    void ReadCursorPosition();
    void ReleaseAllInput();

    float mouseMotion[4] = {};
    std::vector<KeyEvent> keyEvents;
    std::map<int32_t, std::shared_ptr<JoystickState>> joysticks;
    PlatformInputSource* window = nullptr;
    TouchTracker touchTracker;
    int32_t genericButtonCodes[kJoystickHandedButtons];
    bool active = false;
    std::vector<std::unique_ptr<JoystickDevice>> joystickDevices;
    int32_t joystickCount = 0;
    Clock m_Clock;
    double m_LastRescan = -1.0;
    bool m_Rescanned = false;
    std::set<std::string> m_NotJoysticks;
};
