#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Devices/PlatformInputSource.h"

constexpr int kJoystickAxisSlots = 28;
constexpr int kJoystickHandedButtons = 20;

// What a joystick gives the input manager: 28 axes and the button
// transitions since the last frame.
struct JoystickState
{
    struct ButtonEvent
    {
        int32_t button;
        bool down;
    };

    explicit JoystickState(int32_t joystickNumber);

    int32_t number;
    // A game pad whose two triggers are axes 8 and 9.
    bool hasTriggers = false;
    // Key codes of "joystick <number + 1> button <b>", -1 when there is none.
    int32_t buttonCodes[kJoystickHandedButtons];
    std::vector<ButtonEvent> buttonEvents;
    float axes[kJoystickAxisSlots] = {};
};

// One system device behind a joystick number. Closed devices stay, with
// their path and number, so that a device plugged back in keeps its number.
class JoystickDevice
{
public:
    enum HandlerKind
    {
        kSetButton,
        kSetAxis,
        kSetHat,
        kSetTrigger,
    };
    struct Handler
    {
        HandlerKind kind;
        int32_t slot;
        int32_t minimum;
        int32_t maximum;
    };

    JoystickDevice(int32_t number, JoystickDeviceSource* source) : m_Number(number), m_Source(source) {}
    ~JoystickDevice() { Close(); }
    JoystickDevice(const JoystickDevice&) = delete;
    JoystickDevice& operator=(const JoystickDevice&) = delete;

    // Opens the device and builds its handlers; false (closed) when it cannot
    // be opened or is no joystick.
    bool Open(const std::string& path);
    void Close();
    // Reads and decodes every report that arrived; false when the device went
    // away (it is then closed and the disconnection logged) or a read failed.
    bool Poll();
    // Buttons and hats forget their state (the back end lost the focus).
    void ForgetInput();
    // Decodes one report's items (the items up to a sync item).
    void DecodeReport(const std::vector<JoystickInputItem>& items);

    bool IsOpen() const { return m_Handle >= 0; }
    int32_t GetNumber() const { return m_Number; }
    const std::string& GetPath() const { return m_Path; }
    const std::string& GetProductName() const { return m_ProductName; }
    const std::shared_ptr<JoystickState>& GetState() const { return m_State; }
    size_t GetButtonBitCount() const { return m_Buttons.size(); }

private:
    static uint32_t HandlerKey(int32_t type, int32_t code) { return (uint32_t(type) << 16) | uint32_t(code & 0xFFFF); }
    void BuildHandlers(const JoystickCapabilities& caps);

    int32_t m_Number;
    JoystickDeviceSource* m_Source;
    int m_Handle = -1;
    std::string m_Path;
    std::string m_ProductName;
    std::map<uint32_t, Handler> m_Handlers;
    std::vector<bool> m_Buttons;
    std::vector<bool> m_PreviousButtons;
    // Per hat (key = its first axis): the two raw values and the 8-way value.
    struct Hat
    {
        int32_t rawX = 0;
        int32_t rawY = 0;
        int32_t value = -1;
        int32_t previous = -1;
    };
    std::map<int32_t, Hat> m_Hats;
    std::shared_ptr<JoystickState> m_State;
    std::vector<JoystickInputItem> m_Items;
};

// -1 at the minimum, +1 at the maximum; 0 for an axis without range.
float ScaleJoystickAxis(int32_t raw, int32_t minimum, int32_t maximum);
// The direction of a hat value 0..7 (0 up, clockwise); (0, 0) otherwise.
void HatDirection(int32_t value, float& x, float& y);
// The 8-way value of a hat's two axes (each below 0, 0 or above 0), -1 centred.
int32_t HatValueFromAxes(int32_t x, int32_t y);
