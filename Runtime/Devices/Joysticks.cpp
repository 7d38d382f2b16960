/*
 * Turns the raw items of a joystick device into the axis values and button transitions of a
 * JoystickState. Open gets the device's capabilities from the source, and BuildHandlers makes them
 * a lookup from item type and code to the slot to set. Poll then reads items, cuts them into
 * reports at the sync items and has DecodeReport apply each one to the shared state. Close drops
 * all of this but keeps path and number, so the same object can be opened again.
 */
#include "Runtime/Devices/Joysticks.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Devices/KeyNames.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
// Absolute axes of the evdev numbering.
constexpr int32_t kAbsX = 0x00;
constexpr int32_t kAbsZ = 0x02;
constexpr int32_t kAbsRz = 0x05;
constexpr int32_t kAbsThrottle = 0x06;
constexpr int32_t kAbsRudder = 0x07;
constexpr int32_t kAbsWheel = 0x08;
constexpr int32_t kAbsHat0X = 0x10;
constexpr int32_t kAbsHat3Y = 0x17;
constexpr int kMaxSliders = 2;
constexpr int kMaxHats = 4;
constexpr int32_t kLeftTriggerAxis = 8;
constexpr int32_t kRightTriggerAxis = 9;

// One over the square root of two, which gives a diagonal the same length of 1 as a straight
// direction.
constexpr float kDiagonal = 0.70710677f;
// Indexed by hat value, clockwise from up. Up is +1 here, while the evdev vertical hat axis grows
// downwards.
const float kHatDirections[8][2] = {{0, 1},  {kDiagonal, kDiagonal},   {1, 0},  {kDiagonal, -kDiagonal},
                                    {0, -1}, {-kDiagonal, -kDiagonal}, {-1, 0}, {-kDiagonal, kDiagonal}};

// The numeric order matters: BuildHandlers sorts by it, so plain axes get the lowest axis numbers,
// then sliders, then hats.
enum EntryKind
{
    kEntryAxis = 0,
    kEntrySlider = 1,
    kEntryHat = 2,
};
struct ValueEntry
{
    int kind;
    int slot;
    int32_t code;
    int32_t minimum;
    int32_t maximum;
};

void LogDisconnected(const std::string& productName)
{
    WarningString(FormatString("Joystick disconnected (\"%s\").", productName.c_str()));
}
} // namespace

float ScaleJoystickAxis(int32_t raw, int32_t minimum, int32_t maximum)
{
    // Computed in 64 bits, because the difference of two int32_t limits, and its double below, can
    // exceed 32 bits.
    const int64_t range = int64_t(maximum) - int64_t(minimum);
    if (range == 0)
        return 0.0f;
    // For raw 192 in 0..255 this is 2 * 192 - 255 = 129, and 129 / 255 gives about 0.51. A raw
    // value outside the limits is not clamped and lands outside -1..1.
    const int64_t numerator = 2 * (int64_t(raw) - int64_t(minimum)) - range;
    return float(double(numerator) / double(range));
}

void HatDirection(int32_t value, float& x, float& y)
{
    // This also takes the centred value -1, which has no entry in the table.
    if (value < 0 || value > 7)
    {
        x = y = 0.0f;
        return;
    }
    x = kHatDirections[value][0];
    y = kHatDirections[value][1];
}

int32_t HatValueFromAxes(int32_t x, int32_t y)
{
    // The evdev hat axes grow to the right and downwards.
    const int sx = (x > 0) - (x < 0);
    // Only the sign counts, so a hat reporting -1..1 and one with a wider range decode alike.
    const int sy = (y > 0) - (y < 0);
    static const int32_t kValues[3][3] = {// rows: up, centre, down; columns: left, centre, right
                                          {7, 0, 1},
                                          {6, -1, 2},
                                          {5, 4, 3}};
    // Right and up, x = 1 and y = -1, reads row 0, column 2 and gives 1, which HatDirection turns
    // into (0.707, 0.707).
    return kValues[sy + 1][sx + 1];
}

JoystickState::JoystickState(int32_t joystickNumber) : number(joystickNumber)
{
    for (int b = 0; b < kJoystickHandedButtons; ++b)
    {
        // Device numbers start at 0 but key names at "joystick 1", so number 0 gets codes 350 to
        // 369. A number of 11 or more has no names, and all its codes become -1.
        const int code = JoystickButtonToCode(joystickNumber + 1, b);
        buttonCodes[b] = code > 0 ? code : -1;
    }
    buttonEvents.reserve(256);
}

bool JoystickDevice::Open(const std::string& path)
{
    // Reopening releases the old handle and handlers first. Close leaves m_Path alone, and the new
    // path is stored even if opening then fails.
    Close();
    m_Path = path;
    if (m_Source == nullptr)
        return false;
    JoystickCapabilities caps;
    int errorCode = 0;
    std::string error;
    const int handle = m_Source->Open(path, caps, errorCode, error);
    if (handle < 0)
    {
        // A failed open with error code 0 is not logged. EvdevJoystickSource uses this for devices
        // the user has no permission to read.
        if (errorCode != 0)
            ErrorString(
                FormatString("<RI.Hid> Failed to create device file:\r\n %x %s", unsigned(errorCode), error.c_str()));
        return false;
    }
    m_Handle = handle;
    m_ProductName = caps.name;
    if (!caps.joystick)
    {
        // The source did open the device, so its handle has to be given back before refusing it.
        Close();
        return false;
    }
    BuildHandlers(caps);
    // Each successful open makes a new state, so a holder of the pointer from an earlier open
    // keeps the old values and gets no more updates.
    m_State = std::make_shared<JoystickState>(m_Number);
    m_State->hasTriggers = caps.gamepad;
    return true;
}

void JoystickDevice::BuildHandlers(const JoystickCapabilities& caps)
{
    int32_t buttonCounter = 0;
    // Buttons are numbered by their position in the capability list, not by code: the first listed
    // code is button 0.
    for (int32_t code : caps.buttons)
        m_Handlers[HandlerKey(kJoystickItemKey, code)] = {kSetButton, buttonCounter++, 0, 1};
    // At least 20 bits even when the device has fewer buttons. Buttons past 20 get bits and events
    // too, though JoystickState holds no key codes for them.
    const size_t bits = size_t(std::max(buttonCounter, int32_t(kJoystickHandedButtons)));
    m_Buttons.assign(bits, false);
    m_PreviousButtons.assign(bits, false);

    std::vector<ValueEntry> entries;
    int sliders = 0;
    int hats = 0;
    for (const JoystickAxisInfo& axis : caps.axes)
    {
        const int32_t code = axis.code;
        // On a game pad these two codes are the triggers, with fixed slots. They skip the sorted
        // entries and so use up no axis number; on other joysticks they fall through to the plain
        // axes.
        if (caps.gamepad && (code == kAbsZ || code == kAbsRz))
        {
            const int32_t slot = code == kAbsZ ? kLeftTriggerAxis : kRightTriggerAxis;
            m_Handlers.emplace(HandlerKey(kJoystickItemAbsolute, code),
                               Handler{kSetTrigger, slot, axis.minimum, axis.maximum});
        }
        else if (code >= kAbsX && code <= kAbsRz)
            entries.push_back({kEntryAxis, code - kAbsX, code, axis.minimum, axis.maximum});
        else if (code == kAbsThrottle || code == kAbsWheel)
        {
            // Throttle and wheel share the two slider slots in the order announced; further ones
            // are ignored.
            if (sliders < kMaxSliders)
                entries.push_back({kEntrySlider, sliders++, code, axis.minimum, axis.maximum});
        }
        else if (code == kAbsRudder)
            entries.push_back({kEntryAxis, 2, code, axis.minimum, axis.maximum});
        else if (code >= kAbsHat0X && code <= kAbsHat3Y && ((code - kAbsHat0X) & 1) == 0)
        {
            // A hat is its pair of axes, announced by the first one.
            if (hats < kMaxHats)
                entries.push_back({kEntryHat, hats++, code, axis.minimum, axis.maximum});
        }
    }
    // Axis numbers follow kind and slot rather than code. X, Y, throttle and one hat become axes
    // 0, 1, 2 and the pair 3 and 4. The rudder shares slot 2 with Z, and the stable sort keeps
    // those two in announced order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ValueEntry& a, const ValueEntry& b)
                     { return a.kind != b.kind ? a.kind < b.kind : a.slot < b.slot; });
    int32_t axisCounter = 0;
    for (const ValueEntry& entry : entries)
    {
        if (entry.kind == kEntryHat)
        {
            // A hat takes two axis numbers, x then y. Both of its codes lead to the same handler,
            // whose slot is also the hat's key in m_Hats.
            const Handler hat{kSetHat, axisCounter, 0, 0};
            m_Handlers.emplace(HandlerKey(kJoystickItemAbsolute, entry.code), hat);
            m_Handlers.emplace(HandlerKey(kJoystickItemAbsolute, entry.code + 1), hat);
            m_Hats[axisCounter] = Hat{};
            axisCounter += 2;
        }
        else
            m_Handlers.emplace(HandlerKey(kJoystickItemAbsolute, entry.code),
                               Handler{kSetAxis, axisCounter++, entry.minimum, entry.maximum});
    }
}

void JoystickDevice::Close()
{
    // A second Close finds the handle at -1 and does not call the source again, so the destructor
    // can follow an explicit Close.
    if (m_Handle >= 0 && m_Source != nullptr)
        m_Source->Close(m_Handle);
    m_Handle = -1;
    m_Buttons.clear();
    m_PreviousButtons.clear();
    m_Hats.clear();
    m_State.reset();
    m_ProductName.clear();
    m_Handlers.clear();
    m_Items.clear();
}

bool JoystickDevice::Poll()
{
    // A closed device is not a failure, so polling it reports true.
    if (m_Handle < 0)
        return true;
    std::string error;
    const JoystickReadResult result = m_Source->Read(m_Handle, m_Items, error);
    if (result == kJoystickReadDisconnected)
    {
        // Copied because Close clears m_ProductName before the message is written.
        const std::string name = m_ProductName;
        Close();
        LogDisconnected(name);
        return false;
    }
    if (result != kJoystickReadOk)
    {
        ErrorString(FormatString("<RI.Hid> Failed to read input report:\r\n%s", error.c_str()));
        // Half-read items are dropped, but the device stays open and the next Poll tries again.
        m_Items.clear();
        return false;
    }
    // Every complete report in order; a report still arriving waits.
    size_t start = 0;
    std::vector<JoystickInputItem> report;
    for (size_t i = 0; i < m_Items.size(); ++i)
    {
        if (m_Items[i].type != kJoystickItemSync)
            continue;
        // The sync item itself is left out. With items A, B, sync, C, the report is A and B, start
        // becomes 3 and C stays.
        report.assign(m_Items.begin() + std::ptrdiff_t(start), m_Items.begin() + std::ptrdiff_t(i));
        DecodeReport(report);
        start = i + 1;
    }
    // The unfinished tail moves to the front, where the next Read appends the rest of its report.
    m_Items.erase(m_Items.begin(), m_Items.begin() + std::ptrdiff_t(start));
    return true;
}

void JoystickDevice::DecodeReport(const std::vector<JoystickInputItem>& items)
{
    if (!m_State)
        return;
    float* axes = m_State->axes;
    for (const JoystickInputItem& item : items)
    {
        auto found = m_Handlers.find(HandlerKey(item.type, item.code));
        if (found == m_Handlers.end())
            continue;
        const Handler& handler = found->second;
        switch (handler.kind)
        {
        case kSetButton:
            if (size_t(handler.slot) < m_Buttons.size())
                m_Buttons[size_t(handler.slot)] = item.value != 0;
            break;
        case kSetAxis:
            // Axis numbers beyond the 28 slots are ignored here, since BuildHandlers hands them
            // out without a limit.
            if (handler.slot >= 0 && handler.slot < kJoystickAxisSlots)
                axes[handler.slot] = ScaleJoystickAxis(item.value, handler.minimum, handler.maximum);
            break;
        case kSetTrigger:
        {
            // Triggers run from 0 to 1, not from -1 to 1: a value of 51 in 0..255 gives 0.2. The
            // slot is 8 or 9 by construction, so it needs no range check.
            const int64_t range = int64_t(handler.maximum) - handler.minimum;
            axes[handler.slot] =
                range == 0 ? 0.0f : float(double(int64_t(item.value) - handler.minimum) / double(range));
            break;
        }
        case kSetHat:
        {
            auto hat = m_Hats.find(handler.slot);
            if (hat == m_Hats.end())
                break;
            // An even distance from the first hat code is the horizontal axis, an odd one the
            // vertical. The other raw value is kept from earlier items, since a report may carry
            // just one of them.
            if (((item.code - kAbsHat0X) & 1) == 0)
                hat->second.rawX = item.value;
            else
                hat->second.rawY = item.value;
            hat->second.value = HatValueFromAxes(hat->second.rawX, hat->second.rawY);
            break;
        }
        }
    }
    // Compared once per report, after all items are applied. A press and release in separate
    // reports give two events even within one Poll; inside a single report they cancel out.
    for (size_t b = 0; b < m_Buttons.size(); ++b)
    {
        if (m_Buttons[b] != m_PreviousButtons[b])
            m_State->buttonEvents.push_back({int32_t(b), m_Buttons[b]});
        m_PreviousButtons[b] = m_Buttons[b];
    }
    // Hat axes are written only when the 8-way value changes. Going back to the centre gives -1,
    // which writes (0, 0).
    for (auto& [key, hat] : m_Hats)
    {
        if (hat.value != hat.previous)
        {
            float x, y;
            HatDirection(hat.value, x, y);
            if (key < kJoystickAxisSlots)
                axes[key] = x;
            if (key + 1 < kJoystickAxisSlots)
                axes[key + 1] = y;
        }
        hat.previous = hat.value;
    }
}

void JoystickDevice::ForgetInput()
{
    if (m_Handle < 0)
        return;
    // Current and previous bits are cleared together, so the next DecodeReport sees no difference
    // and posts no releases. A button still held counts as pressed again only when the device
    // sends an item for it.
    std::fill(m_Buttons.begin(), m_Buttons.end(), false);
    std::fill(m_PreviousButtons.begin(), m_PreviousButtons.end(), false);
    for (auto& [key, hat] : m_Hats)
        hat = Hat{};
}
