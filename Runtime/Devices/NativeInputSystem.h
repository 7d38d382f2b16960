#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The experimental input path: fixed-layout event records collected in one
// byte buffer and handed to the managed input system at fixed phases, and
// the devices announced to it with a name and a descriptor.

// The header of every record (little-endian, packed).
struct NativeInputEventHeader
{
    int32_t type;
    int32_t sizeInBytes;
    int32_t deviceId;
    int32_t reserved;
    double time;
};
static_assert(sizeof(NativeInputEventHeader) == 24);

constexpr int32_t kNativeInputMinimumEventSize = 8;
// The largest record scripts may send.
constexpr int32_t kNativeInputMaximumSendSize = 4096;

enum NativeInputEventType
{
    kNativeDeviceReturned = 0,
    kNativeDeviceRemoved = 1,
    kNativeControlValue = 2,
    kNativeKeyDown = 3,
    kNativeKeyUp = 4,
    kNativeKeyRepeat = 5,
    kNativeTouchBegan = 6,
    kNativePointerMove = 7,
    kNativeTouchMoved = 7,
    kNativeTouchEnded = 8,
};

// Update kinds the managed side receives.
enum NativeInputUpdateKind
{
    kNativeUpdateFixedEnd = 0,
    kNativeUpdateFixedBegin = 1,
    kNativeUpdateFrameBegin = 2,
    kNativeUpdateFrameEnd = 3,
};

// Answers a device's control-configuration request; false declines.
class NativeInputDeviceHandler
{
public:
    virtual ~NativeInputDeviceHandler() = default;
    virtual bool GetControlConfiguration(int32_t request, std::string& out) = 0;
};

// The managed methods, as the scripting layer resolves them: each null
// until resolved. The scripting layer installs them (it sits above this
// one) and resolves them again after every load of the script assemblies.
struct NativeInputManagedMethods
{
    void (*notifyUpdate)(int32_t kind) = nullptr;
    void (*notifyEvents)(int32_t count, const void* firstEvent) = nullptr;
    void (*notifyDeviceDiscovered)(int32_t deviceId, const char* name, const char* descriptor) = nullptr;
};

class NativeInputSystemState
{
public:
    // Refuses records below 8 bytes; any thread.
    void QueueInputEvent(const void* record);
    int32_t ReportInputDevice(const char* name, const char* descriptor, NativeInputDeviceHandler* handler);
    // Once only: prints the message, notifies kind 0, enables.
    void Enable();
    bool IsEnabled() const { return m_Enabled; }

    void SetManagedMethods(const NativeInputManagedMethods& methods) { m_Methods = methods; }
    const NativeInputManagedMethods& GetManagedMethods() const { return m_Methods; }

    void NotifyUpdate(int32_t kind);
    // Announcements, then events; each waits while its method is unresolved.
    void Flush();
    void FlushDeviceAnnouncements();
    void FlushInputEvents();

    // The device's handler answer, false without a handler or when it declines.
    bool QueryDeviceHandler(int32_t deviceId, int32_t request, std::string& out);

    // Set by scripts, read by the reader thread each pass (a single float, no lock).
    void SetPollingFrequency(float frequency) { m_PollingFrequency.store(frequency, std::memory_order_relaxed); }
    float GetPollingFrequency() const { return m_PollingFrequency.load(std::memory_order_relaxed); }

    int32_t GetQueuedEventCount();
    size_t GetQueuedByteCount();

private:
    struct WaitingDevice
    {
        int32_t id;
        std::string name;
        std::string descriptor;
    };
    struct HandlerEntry
    {
        int32_t id;
        NativeInputDeviceHandler* handler;
    };

    std::mutex m_EventLock;
    std::vector<uint8_t> m_Events;
    int32_t m_EventCount = 0;
    std::mutex m_DeviceLock;
    int32_t m_LastDeviceId = 0;
    std::vector<WaitingDevice> m_WaitingDevices;
    std::vector<HandlerEntry> m_Handlers;
    NativeInputManagedMethods m_Methods;
    bool m_Enabled = false;
    std::atomic<float> m_PollingFrequency{30.0f};
};

// The process-wide state.
NativeInputSystemState& GetNativeInputSystem();

// Record builders (all bytes not named are zero).
void QueueDeviceEvent(int32_t type, int32_t deviceId);
void QueueControlValueEvent(int32_t type, int32_t deviceId, double time, int32_t control, int32_t value,
                            double floatValue);
void QueueKeyEvent(int32_t type, int32_t deviceId, double time, int32_t keyCode, int32_t value);
void QueuePointerMoveEvent(int32_t type, int32_t deviceId, double time, const float position[2],
                           const float movement[2], int32_t value);
void QueueTouchEvent(int32_t type, int32_t deviceId, double time, int32_t touchId, const float position[2],
                     const float contactSize[2]);

// The script's SendInput: false (the binding raises ArgumentException) unless
// 8 <= sizeInBytes <= the managed buffer's length and the fixed maximum.
bool SendInputFromScript(const void* record, size_t bufferLength);

const char* HidUsagePageName(uint32_t page);
const char* HidUsageName(uint32_t page, uint32_t usage);

// The player-loop phases 31, 33, 44 and 49 (installed at start-up).
void InstallNativeInputPlayerLoopPhases();
void RemoveNativeInputPlayerLoopPhases();
