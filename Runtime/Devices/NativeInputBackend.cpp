/*
 * Feeds keyboard, mouse, touch and joystick input into the native input event queue. Window events
 * arrive through HandleEvent and are queued on the caller's thread, while HidReader finds and
 * polls joysticks on a thread of its own. Each joystick is described once as a JSON HID
 * descriptor, and the same step builds the map that later turns raw items into control indices.
 * Initialize reports the keyboard and mouse and then starts the reader; Shutdown stops the thread
 * before the reader is destroyed. SetActive pauses only the reader.
 */
#include "Runtime/Devices/NativeInputBackend.h"

#include <algorithm>
#include <chrono>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <thread>

#include "Runtime/Devices/KeyNames.h"
#include "Runtime/Devices/Linux/X11KeyTable.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Loop/TimeSource.h"

namespace
{
constexpr int32_t kControlLeftButton = 11;
constexpr int32_t kControlRightButton = 12;
constexpr int32_t kControlMiddleButton = 13;
constexpr int32_t kControlWheel = 15;
constexpr int32_t kWheelUnitsPerStep = 120;
constexpr uint32_t kButtonUsagePage = 9;
constexpr uint32_t kGenericDesktopPage = 1;

double DefaultClock()
{
    return GetHighResolutionTime();
}

// Packs an item's type into the upper 16 bits and its code into the lower 16, so a key and an axis
// with equal codes stay apart. Type 3 with code 1 gives 0x30001. DescribeHidDevice and Poll must
// build keys the same way, or items would miss their controls.
uint32_t ControlKey(int32_t type, int32_t code)
{
    return (uint32_t(type) << 16) | uint32_t(code & 0xFFFF);
}

// The generic-desktop usage of an evdev absolute axis; 0 for none.
uint32_t AxisUsage(int32_t code)
{
    if (code >= 0 && code <= 5)
        return 0x30 + uint32_t(code); // X, Y, Z, Rx, Ry, Rz
    switch (code)
    {
    case 0x06: // throttle
        return 0x36;
    case 0x07: // rudder
        return 0x37;
    case 0x08: // wheel
        return 0x38;
    default:
        // The codes 0x10 to 0x17 all share the hat switch usage 0x39.
        return code >= 0x10 && code <= 0x17 ? 0x39 : 0; // hats
    }
}

// Held modifier keys: 1 left Shift, 2 right Shift, 4 left Alt, 8 right Alt,
// 0x10 left Control, 0x20 right Control.
uint32_t ModifierBit(int32_t keyCode)
{
    switch (keyCode)
    {
    case 304:
        return 0x01;
    case 303:
        return 0x02;
    case 308:
        return 0x04;
    case 307:
        return 0x08;
    case 306:
        return 0x10;
    case 305:
        return 0x20;
    // A zero bit leaves the mask in PostKey unchanged for ordinary keys.
    default:
        return 0;
    }
}

// Writes one element as a complete object, so the writer must be inside an open array when this is
// called.
void WriteElement(rapidjson::Writer<rapidjson::StringBuffer>& w, const HidElementDescriptor& e)
{
    w.StartObject();
    w.Key("index"), w.Int(e.index);
    w.Key("name"), w.String(e.name.c_str());
    w.Key("type"), w.String(e.type.c_str());
    w.Key("collectionType"), w.String(e.collectionType.c_str());
    w.Key("usage"), w.String(e.usage.c_str());
    w.Key("usagePage"), w.String(e.usagePage.c_str());
    w.Key("unit"), w.Int(e.unit);
    w.Key("unitExponent"), w.Int(e.unitExponent);
    w.Key("logicalMin"), w.Int(e.logicalMin);
    w.Key("logicalMax"), w.Int(e.logicalMax);
    w.Key("physicalMin"), w.Int(e.physicalMin);
    w.Key("physicalMax"), w.Int(e.physicalMax);
    w.Key("hasNullState"), w.Bool(e.hasNullState);
    w.Key("hasPreferredState"), w.Bool(e.hasPreferredState);
    w.Key("isArray"), w.Bool(e.isArray);
    w.Key("isNonLinear"), w.Bool(e.isNonLinear);
    w.Key("isRelative"), w.Bool(e.isRelative);
    w.Key("isVirtual"), w.Bool(e.isVirtual);
    w.Key("isWrapping"), w.Bool(e.isWrapping);
    w.EndObject();
}
} // namespace

std::string HidDeviceDescriptorToJson(const HidDeviceDescriptor& d)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("vendorID"), w.Int(d.vendorID);
    w.Key("productID"), w.Int(d.productID);
    w.Key("versionNumber"), w.Int(d.versionNumber);
    w.Key("manufacturer"), w.String(d.manufacturer.c_str());
    w.Key("product"), w.String(d.product.c_str());
    w.Key("serialNumber"), w.String(d.serialNumber.c_str());
    w.Key("usage"), w.String(d.usage.c_str());
    w.Key("usagePage"), w.String(d.usagePage.c_str());
    w.Key("elements");
    w.StartArray();
    for (const HidElementDescriptor& element : d.elements)
        WriteElement(w, element);
    w.EndArray();
    w.EndObject();
    // Takes the length from the buffer, so the text is not measured again.
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Fills the descriptor, the display name and the control map in one pass. Buttons are numbered
// first and axes continue the count: two buttons and one axis get the indices 0, 1 and 2. An
// element's position in the descriptor, its index and the dataIndex in the map have to agree,
// because queued events carry only the index. Elements are appended, so the descriptor should come
// in without any.
void DescribeHidDevice(const JoystickCapabilities& caps, HidDeviceDescriptor& d, std::string& name,
                       std::map<uint32_t, HidControl>& controls)
{
    // On the generic desktop page, usage 5 is a game pad and 4 is a joystick.
    const uint32_t topUsage = caps.gamepad ? 5 : 4;
    d.vendorID = caps.vendor;
    d.productID = caps.product;
    d.versionNumber = caps.version;
    d.product = caps.name;
    d.serialNumber = caps.uniqueId;
    d.usage = HidUsageName(kGenericDesktopPage, topUsage);
    d.usagePage = HidUsagePageName(kGenericDesktopPage);
    name = FormatString("Windows %s %s %s %s %s (HID)", d.usagePage.c_str(), d.usage.c_str(), d.product.c_str(),
                        d.manufacturer.c_str(), d.serialNumber.c_str())
               .CStr();
    int32_t dataIndex = 0;
    for (size_t b = 0; b < caps.buttons.size(); ++b)
    {
        HidElementDescriptor element;
        element.index = dataIndex;
        // HID button usages count from 1, so the button at position 0 is usage 1.
        element.usage = HidUsageName(kButtonUsagePage, uint32_t(b + 1));
        element.usagePage = HidUsagePageName(kButtonUsagePage);
        d.elements.push_back(element);
        controls[ControlKey(kJoystickItemKey, caps.buttons[b])] = {dataIndex++, 0, 1};
    }
    for (const JoystickAxisInfo& axis : caps.axes)
    {
        HidElementDescriptor element;
        element.index = dataIndex;
        element.usage = HidUsageName(kGenericDesktopPage, AxisUsage(axis.code));
        element.usagePage = HidUsagePageName(kGenericDesktopPage);
        // The range the device reports serves as both the logical and the physical one.
        element.logicalMin = element.physicalMin = axis.minimum;
        element.logicalMax = element.physicalMax = axis.maximum;
        d.elements.push_back(element);
        controls[ControlKey(kJoystickItemAbsolute, axis.code)] = {dataIndex++, axis.minimum, axis.maximum};
    }
}

// Sets up the reader without starting its thread; Start does that. A null clock falls back to the
// high-resolution time. The clock paces the scans in RunPass.
HidReader::HidReader(JoystickDeviceSource* source, Clock clock)
    : m_Source(source), m_Clock(clock != nullptr ? clock : &DefaultClock)
{
    m_Thread.SetName("HIDInput");
}

HidReader::~HidReader()
{
    // The thread has to be finished before the devices are closed, since it reads from their
    // handles.
    Stop();
    for (Device& device : m_Devices)
        CloseDevice(device);
}

bool HidReader::Start()
{
    return m_Thread.Run(&ThreadEntry, this);
}

void HidReader::Stop()
{
    // Lifts the pause first, because a paused thread sleeps on m_Resume and would not get to its
    // quit test. The second wake-up after SignalQuit covers a thread that is still waiting, and
    // the join then ends the use of the device list by that thread.
    SetPaused(false);
    if (m_Thread.IsRunning())
    {
        m_Thread.SignalQuit();
        m_Resume.notify_all();
        m_Thread.WaitForExit(true);
    }
}

void HidReader::SetPaused(bool paused)
{
    {
        // The flag changes under the lock that the waiting thread holds while it tests the flag,
        // so a resume cannot slip in between its test and its sleep.
        std::lock_guard<std::mutex> lock(m_PauseLock);
        m_Paused = paused;
    }
    if (!paused)
        m_Resume.notify_all();
}

void* HidReader::ThreadEntry(void* self)
{
    HidReader& reader = *static_cast<HidReader*>(self);
    while (!reader.m_Thread.IsQuitSignaled())
    {
        {
            // Sleeps here while paused, without polling. The inner scope releases the lock before
            // the pass, so SetPaused never has to wait for device reads.
            std::unique_lock<std::mutex> lock(reader.m_PauseLock);
            reader.m_Resume.wait(lock, [&] { return !reader.m_Paused || reader.m_Thread.IsQuitSignaled(); });
        }
        if (reader.m_Thread.IsQuitSignaled())
            break;
        reader.RunPass();
        const double frequency = NativeInputGetPollingFrequency();
        // A frequency of zero or less falls back to 30 passes a second. At 60 the sleep is about
        // 16.7 ms, and the time of the pass itself comes on top.
        const double seconds = frequency > 0.0 ? 1.0 / frequency : 1.0 / 30.0;
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    return nullptr;
}

void HidReader::RunPass()
{
    const double now = m_Clock();
    // Scans on the first pass and then once at least a second has gone by, while polling happens
    // on every pass. Scanning first lets a new device be read in the pass that finds it.
    if (!m_Scanned || now - m_LastScan >= 1.0)
    {
        m_Scanned = true;
        m_LastScan = now;
        Rescan();
    }
    Poll();
}

// Opens the path and forgets what was remembered about the previous handle. Clearing lastValues
// makes the first values after a reconnect count as new; the control map and the device id are
// kept. A negative handle means failure.
bool HidReader::OpenDevice(Device& device, JoystickCapabilities& caps)
{
    if (m_Source == nullptr)
        return false;
    int errorCode = 0;
    std::string error;
    device.handle = m_Source->Open(device.path, caps, errorCode, error);
    device.readFailed = false;
    device.lastValues.clear();
    return device.handle >= 0;
}

void HidReader::CloseDevice(Device& device)
{
    // The handle becomes -1 afterwards, so a second call does not close it again.
    if (device.handle >= 0 && m_Source != nullptr)
        m_Source->Close(device.handle);
    device.handle = -1;
    device.status = kClosed;
}

void HidReader::AddDevice(Device& device)
{
    JoystickCapabilities caps;
    // A failed open leaves the device without an id, and Rescan tries again as long as the id is
    // negative.
    if (!OpenDevice(device, caps))
        return;
    if (!caps.joystick)
    {
        // Keyboards and mice reach this back end through the window.
        CloseDevice(device);
        // Keeps later scans from opening this path again while it stays listed.
        device.ignored = true;
        return;
    }
    HidDeviceDescriptor descriptor;
    std::string name;
    DescribeHidDevice(caps, descriptor, name, device.controls);
    device.deviceId = ReportInputDevice(name.c_str(), HidDeviceDescriptorToJson(descriptor).c_str(), nullptr);
    device.status = kConnected;
}

void HidReader::Rescan()
{
    if (m_Source == nullptr)
        return;
    std::vector<std::string> paths;
    m_Source->ListDevicePaths(paths);
    // Marks and sweeps: connected devices become kNotSeen, each path found again turns its device
    // back to kConnected, and what is still kNotSeen after the loop has gone away.
    for (Device& device : m_Devices)
        if (device.status == kConnected)
            device.status = kNotSeen;
    for (const std::string& path : paths)
    {
        Device* known = nullptr;
        for (Device& device : m_Devices)
            if (device.path == path)
                known = &device;
        if (known == nullptr)
        {
            m_Devices.push_back(Device{});
            m_Devices.back().path = path;
            AddDevice(m_Devices.back());
            continue;
        }
        if (known->ignored)
            continue;
        // A negative id means the device has not been reported yet, so it takes the full path with
        // a descriptor instead of the return event.
        if (known->deviceId < 0)
            AddDevice(*known);
        else if (known->status == kClosed)
        {
            // A device keeps its id and descriptor: it is only told to have come back.
            JoystickCapabilities caps;
            // If the open fails, the status stays kClosed and the next scan tries again.
            if (OpenDevice(*known, caps))
            {
                QueueDeviceEvent(kNativeDeviceReturned, known->deviceId);
                known->status = kConnected;
            }
        }
        else
            known->status = kConnected;
    }
    for (Device& device : m_Devices)
    {
        if (device.status != kNotSeen)
            continue;
        // The entry stays in the list with its id after closing, which is what lets the same path
        // return under that id.
        QueueDeviceEvent(kNativeDeviceRemoved, device.deviceId);
        CloseDevice(device);
    }
    // A path that went away may hold another device next time.
    for (Device& device : m_Devices)
        if (device.ignored && std::find(paths.begin(), paths.end(), device.path) == paths.end())
            device.ignored = false;
}

void HidReader::Poll()
{
    // One time stamps all events of this pass.
    const double t = GetHighResolutionTime();
    std::vector<JoystickInputItem> items;
    for (Device& device : m_Devices)
    {
        if (device.status != kConnected || device.readFailed)
            continue;
        items.clear();
        std::string error;
        // Only a successful OpenDevice leads to kConnected, and that needs a source, so m_Source
        // is not null here.
        if (m_Source->Read(device.handle, items, error) != kJoystickReadOk)
        {
            // Silent until a scan finds it gone and it comes back.
            device.readFailed = true;
            continue;
        }
        for (const JoystickInputItem& item : items)
        {
            // Items without a described element are dropped.
            auto control = device.controls.find(ControlKey(item.type, item.code));
            if (control == device.controls.end())
                continue;
            const uint32_t key = control->first;
            auto last = device.lastValues.find(key);
            if (last != device.lastValues.end() && last->second == item.value)
                continue;
            // A control first seen at zero is only remembered, so controls at rest raise no events
            // after a connect. A first value other than zero goes on to be queued.
            if (last == device.lastValues.end() && item.value == 0)
            {
                device.lastValues[key] = 0;
                continue;
            }
            const HidControl& c = control->second;
            // Maps the control's range onto -1 to 1: with limits -100 and 100, a value of 50 gives
            // 150 / 200 * 2 - 1 = 0.5. The 64-bit differences keep a range as wide as 32 bits from
            // overflowing. Equal limits give 0 instead of a division by zero, but when both are 0
            // the raw value passes through.
            double scaled = item.value;
            if (c.minimum != 0 || c.maximum != 0)
                scaled =
                    c.maximum == c.minimum
                        ? 0.0
                        : double(int64_t(item.value) - c.minimum) / double(int64_t(c.maximum) - c.minimum) * 2.0 - 1.0;
            QueueControlValueEvent(kNativeControlValue, device.deviceId, t, c.dataIndex, item.value, scaled);
            device.lastValues[key] = item.value;
        }
    }
}

NativeInputBackend::NativeInputBackend()
{
    EnableNativeInputSystem();
}

NativeInputBackend::~NativeInputBackend()
{
    Shutdown();
}

bool NativeInputBackend::Initialize(PlatformInputSource*)
{
    // The keyboard comes with a handler that answers questions about its keys; the mouse has none.
    // Both are reported before the reader starts, so their ids are set ahead of any joystick
    // report.
    keyboardId = ReportInputDevice("Windows Generic PC Keyboard", "", &m_KeyboardHandler);
    mouseId = ReportInputDevice("Windows Generic PC Mouse", "", nullptr);
    m_Reader = std::make_unique<HidReader>(GetJoystickDeviceSource());
    m_Reader->Start();
    return true;
}

void NativeInputBackend::Shutdown()
{
    // Does nothing when there is no reader, so the destructor may call this after an explicit
    // Shutdown.
    if (m_Reader)
        m_Reader->Stop();
    m_Reader.reset();
}

bool NativeInputBackend::SetActive(bool active)
{
    if (m_Reader)
        m_Reader->SetPaused(!active);
    return true;
}

bool NativeInputBackend::SetWindow(bool, PlatformInputSource*)
{
    return true;
}

// Sorts window events into the queue calls for keys, mouse and touch. It returns 0 and leaves the
// handled argument untouched for every event type.
int NativeInputBackend::HandleEvent(PlatformInputSource* window, const PlatformInputEvent& event, int&)
{
    switch (event.type)
    {
    case kPlatformKeyDown:
    case kPlatformKeyUp:
        PostKey(event);
        break;
    case kPlatformButtonDown:
        CaptureMouse(window);
        PostMouse(window, event);
        break;
    case kPlatformButtonUp:
        ReleaseMouse();
        PostMouse(window, event);
        break;
    case kPlatformCaptureLost:
        ClearMouseCapture();
        break;
    case kPlatformPointerMove:
        // A pointer move queues nothing itself. It stores the position that the next raw motion
        // event will carry.
        m_LastScreenPosition[0] = float(event.screenX);
        m_LastScreenPosition[1] = float(event.screenY);
        break;
    case kPlatformRawMotion:
    case kPlatformWheel:
        PostMouse(window, event);
        break;
    case kPlatformTouch:
    {
        // Any phase other than begin or end counts as a move.
        const int32_t type = event.touchPhase == kPlatformTouchBegin ? kNativeTouchBegan
                             : event.touchPhase == kPlatformTouchEnd ? kNativeTouchEnded
                                                                     : kNativeTouchMoved;
        const float position[2] = {float(event.screenX), float(event.screenY)};
        const float size[2] = {event.dx, event.dy};
        QueueTouchEvent(type, touchId, event.time, event.touchId, position, size);
        break;
    }
    default:
        break;
    }
    return 0;
}

void NativeInputBackend::PostKey(const PlatformInputEvent& event)
{
    const bool down = event.type == kPlatformKeyDown;
    // Uses the physical key, so the code does not follow the active keyboard layout. Keys without
    // a code are dropped.
    const int32_t code = event.physicalKeyCode;
    if (code == 0)
        return;
    const uint32_t bit = ModifierBit(code);
    // The mask changes before the event is queued, so a modifier's own event already shows its new
    // state. Pressing left Shift with right Control held sends 0x21, and releasing it sends 0x20.
    m_HeldModifiers = down ? m_HeldModifiers | bit : m_HeldModifiers & ~bit;
    const int32_t type = !down ? kNativeKeyUp : event.repeat ? kNativeKeyRepeat : kNativeKeyDown;
    QueueKeyEvent(type, keyboardId, event.time, code, int32_t(m_HeldModifiers));
}

void NativeInputBackend::PostMouse(PlatformInputSource*, const PlatformInputEvent& event)
{
    if (event.type == kPlatformRawMotion)
    {
        // The movement is the raw delta, while the position is the one from the last pointer move.
        const float movement[2] = {event.dx, event.dy};
        QueuePointerMoveEvent(kNativePointerMove, mouseId, event.time, m_LastScreenPosition, movement, 0);
        return;
    }
    if (event.type == kPlatformWheel)
    {
        if (event.dy != 0.0f)
        {
            // One step is 120 units, so a dy of -0.5 gives -60; the cast drops any fraction.
            // Events without vertical movement queue nothing.
            const int32_t d = int32_t(event.dy * kWheelUnitsPerStep);
            QueueControlValueEvent(kNativeControlValue, mouseId, event.time, kControlWheel, d, d);
        }
        return;
    }
    // Indexed by the event's button number, 0 left, 1 right and 2 middle. The range check below
    // has to come before the lookup.
    static const int32_t kControls[3] = {kControlLeftButton, kControlRightButton, kControlMiddleButton};
    if (event.button < 0 || event.button > 2)
        return;
    const bool down = event.type == kPlatformButtonDown;
    QueueControlValueEvent(kNativeControlValue, mouseId, event.time, kControls[event.button], down ? 1 : 0,
                           down ? 1.0 : 0.0);
}

bool NativeInputBackend::KeyboardHandler::GetControlConfiguration(int32_t request, std::string& out)
{
    // The request is read as a key code, and the reply gives its numbers as quoted strings. For 97
    // the keyCode is 97 and the scanCode is 30, the Linux key at the place of A; a code without a
    // Linux key gets scanCode 0.
    out = FormatString("{ \"keyCode\" : \"%i\", \"scanCode\" : \"%i\", \"symbol\" : \"%s\" }", request,
                       KeyCodeToLinuxKey(request), KeyCodeToName(request))
              .CStr();
    return true;
}
