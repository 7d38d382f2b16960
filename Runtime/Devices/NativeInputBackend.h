#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Devices/InputLayer.h"
#include "Runtime/Devices/NativeInputSystem.h"
#include "Runtime/Foundation/Threads/Thread.h"

// A game controller as the experimental back end describes it: members in
// the order of the descriptor's JSON.
struct HidElementDescriptor
{
    int32_t index = -1;
    std::string name, type, collectionType, usage, usagePage;
    int32_t unit = 0, unitExponent = 0, logicalMin = 0, logicalMax = 0, physicalMin = 0, physicalMax = 0;
    bool hasNullState = false, hasPreferredState = false, isArray = false, isNonLinear = false, isRelative = false,
         isVirtual = false, isWrapping = false;
};

struct HidDeviceDescriptor
{
    int32_t vendorID = 0, productID = 0, versionNumber = 0;
    std::string manufacturer, product, serialNumber, usage, usagePage;
    std::vector<HidElementDescriptor> elements;
};

// Compact JSON (no whitespace), members in declaration order.
std::string HidDeviceDescriptorToJson(const HidDeviceDescriptor& descriptor);
// The descriptor and device name of an evdev device's capabilities, and the
// data index and scaling range of each of its controls.
struct HidControl
{
    int32_t dataIndex;
    int32_t minimum;
    int32_t maximum;
};
void DescribeHidDevice(const JoystickCapabilities& caps, HidDeviceDescriptor& descriptor, std::string& name,
                       std::map<uint32_t, HidControl>& controls);

// The game controllers of the experimental back end, read on the "HIDInput"
// thread: rescanned once a second, each control's changes queued as control
// values of its device.
class HidReader
{
public:
    using Clock = double (*)();
    explicit HidReader(JoystickDeviceSource* source, Clock clock = nullptr);
    ~HidReader();

    bool Start();
    void Stop();
    void SetPaused(bool paused);

    // One pass of the thread (tests call it directly): a rescan when a
    // second has passed since the last one, then a poll.
    void RunPass();
    void Rescan();
    void Poll();

private:
    enum Status
    {
        kConnected = 0,
        kClosed = 1,
        kNotSeen = 2,
    };
    struct Device
    {
        Status status = kClosed;
        int32_t deviceId = -1;
        std::string path;
        int handle = -1;
        bool readFailed = false;
        bool ignored = false;
        std::map<uint32_t, HidControl> controls;
        std::map<uint32_t, int32_t> lastValues;
    };
    static void* ThreadEntry(void* self);
    bool OpenDevice(Device& device, JoystickCapabilities& caps);
    void CloseDevice(Device& device);
    void AddDevice(Device& device);

    JoystickDeviceSource* m_Source;
    Clock m_Clock;
    std::vector<Device> m_Devices;
    Thread m_Thread;
    std::mutex m_PauseLock;
    std::condition_variable m_Resume;
    bool m_Paused = false;
    bool m_Scanned = false;
    double m_LastScan = 0.0;
};

// The experimental back end: every report becomes an event of the native
// input queue; nothing is interpreted.
class NativeInputBackend : public InputBackend
{
public:
    NativeInputBackend();
    ~NativeInputBackend() override;

    bool Initialize(PlatformInputSource* window) override;
    void Shutdown() override;
    bool SetActive(bool active) override;
    bool SetWindow(bool fullScreen, PlatformInputSource* window) override;
    int HandleEvent(PlatformInputSource* window, const PlatformInputEvent& event, int& handled) override;

    int32_t GetKeyboardId() const { return keyboardId; }
    int32_t GetMouseId() const { return mouseId; }

private:
    class KeyboardHandler : public NativeInputDeviceHandler
    {
    public:
        bool GetControlConfiguration(int32_t request, std::string& out) override;
    };
    void PostKey(const PlatformInputEvent& event);
    void PostMouse(PlatformInputSource* window, const PlatformInputEvent& event);

    int32_t keyboardId = 0;
    int32_t mouseId = 0;
    int32_t touchId = 0;
    uint32_t m_HeldModifiers = 0;
    float m_LastScreenPosition[2] = {};
    KeyboardHandler m_KeyboardHandler;
    std::unique_ptr<HidReader> m_Reader;
};
