#include "Runtime/Devices/NativeInputSystem.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Shell/PlayerLoopPhases.h"

namespace
{
enum NativeInputPlayerLoopPhase
{
    kPhaseFrameBegin = 31,
    kPhaseFixedBegin = 33,
    kPhaseFixedEnd = 44,
    kPhaseFrameEnd = 49,
};

template <class T> void Put(uint8_t* record, size_t offset, T value)
{
    std::memcpy(record + offset, &value, sizeof(T));
}

// A zeroed record of the size with its header filled.
template <size_t Size> struct RecordBuffer
{
    RecordBuffer(int32_t type, int32_t deviceId, double time)
    {
        Put<int32_t>(bytes, 0, type);
        Put<int32_t>(bytes, 4, int32_t(Size));
        Put<int32_t>(bytes, 8, deviceId);
        Put<double>(bytes, 16, time);
    }
    uint8_t bytes[Size] = {};
};

void FrameBeginPhase()
{
    GetNativeInputSystem().NotifyUpdate(kNativeUpdateFrameBegin);
}
void FixedBeginPhase()
{
    GetNativeInputSystem().Flush();
    GetNativeInputSystem().NotifyUpdate(kNativeUpdateFixedBegin);
}
void FixedEndPhase()
{
    GetNativeInputSystem().NotifyUpdate(kNativeUpdateFixedEnd);
}
void FrameEndPhase()
{
    GetNativeInputSystem().Flush();
    GetNativeInputSystem().NotifyUpdate(kNativeUpdateFrameEnd);
}

[[maybe_unused]] const int s_Installed = []
{
    InstallNativeInputPlayerLoopPhases();
    return 0;
}();

struct UsageName
{
    uint32_t usage;
    const char* name;
};
const UsageName kGenericDesktopUsages[] = {
    {0, "Undefined"},
    {1, "Pointer"},
    {2, "Mouse"},
    {4, "Joystick"},
    {5, "Gamepad"},
    {6, "Keyboard"},
    {7, "Keypad"},
    {8, "MultiAxisController"},
    {9, "TabletPCSystemControls"},
    {48, "X"},
    {49, "Y"},
    {50, "Z"},
    {51, "Rx"},
    {52, "Ry"},
    {53, "Rz"},
    {54, "Slider"},
    {55, "Dial"},
    {56, "Wheel"},
    {57, "Hatswitch"},
    {58, "CountedBuffer"},
    {59, "ByteCount"},
    {60, "MotionWakeup"},
    {61, "Start"},
    {62, "Select"},
    {64, "Vx"},
    {65, "Vy"},
    {66, "Vz"},
    {67, "Vbrx"},
    {68, "Vbry"},
    {69, "Vbrz"},
    {70, "Vno"},
    {71, "FeatureNotification"},
    {72, "ResolutionMultiplier"},
    {128, "SystemControl"},
    {129, "SystemPowerDown"},
    {130, "SystemSleep"},
    {131, "SystemWakeUp"},
    {132, "SystemContextMenu"},
    {133, "SystemMainMenu"},
    {134, "SystemAppMenu"},
    {135, "SystemMenuHelp"},
    {136, "SystemMenuExit"},
    {137, "SystemMenuSelect"},
    {138, "SystemMenuRight"},
    {139, "SystemMenuLeft"},
    {140, "SystemMenuUp"},
    {141, "SystemMenuDown"},
    {142, "SystemColdRestart"},
    {143, "SystemWarmRestart"},
    {144, "DPadUp"},
    {145, "DPadDown"},
    {146, "DPadRight"},
    {147, "DPadLeft"},
    {160, "SystemDock"},
    {161, "SystemUndock"},
    {162, "SystemSetup"},
    {163, "SystemBreak"},
    {164, "SystemDebuggerBreak"},
    {165, "ApplicationBreak"},
    {166, "ApplicationDebuggerBreak"},
    {167, "SystemSpeakerMute"},
    {168, "SystemHibernate"},
    {176, "SystemDisplayInvert"},
    {177, "SystemDisplayInternal"},
    {178, "SystemDisplayExternal"},
    {179, "SystemDisplayBoth"},
    {180, "SystemDisplayDual"},
    {181, "SystemDisplayToggle"},
    {182, "SystemDisplaySwap"},
    {183, "SystemDisplayLCDAutoscale"},
};
static_assert(sizeof(kGenericDesktopUsages) / sizeof(kGenericDesktopUsages[0]) == 70);

const UsageName kUsagePages[] = {
    {0, "Undefined"},
    {1, "GenericDesktop"},
    {2, "Simulation"},
    {3, "VR"},
    {4, "Sport"},
    {5, "Game"},
    {6, "GenericDevice"},
    {7, "Keyboard"},
    {8, "LED"},
    {9, "Button"},
    {10, "Ordinal"},
    {11, "Telephony"},
    {12, "Consumer"},
    {13, "Digitizer"},
    {15, "PID"},
    {16, "Unicode"},
    {20, "AlphanumericDisplay"},
    {64, "Medical"},
    {140, "BarCodeScanner"},
    {141, "Scale"},
    {142, "MagneticStripeReader"},
    {144, "Camera"},
    {145, "Arcade"},
};
} // namespace

NativeInputSystemState& GetNativeInputSystem()
{
    static NativeInputSystemState state;
    return state;
}

void NativeInputSystemState::QueueInputEvent(const void* record)
{
    if (record == nullptr)
        return;
    int32_t size = 0;
    std::memcpy(&size, static_cast<const uint8_t*>(record) + 4, sizeof(size));
    if (size < kNativeInputMinimumEventSize)
        return;
    std::lock_guard<std::mutex> lock(m_EventLock);
    const uint8_t* bytes = static_cast<const uint8_t*>(record);
    m_Events.insert(m_Events.end(), bytes, bytes + size);
    ++m_EventCount;
}

int32_t NativeInputSystemState::ReportInputDevice(const char* name, const char* descriptor,
                                                  NativeInputDeviceHandler* handler)
{
    std::lock_guard<std::mutex> lock(m_DeviceLock);
    const int32_t id = ++m_LastDeviceId;
    m_WaitingDevices.push_back({id, name != nullptr ? name : "", descriptor != nullptr ? descriptor : ""});
    if (handler != nullptr)
        m_Handlers.push_back({id, handler});
    return id;
}

void NativeInputSystemState::Enable()
{
    if (m_Enabled)
        return;
    PrintfConsole("New input system (experimental) enabled\n");
    NotifyUpdate(kNativeUpdateFixedEnd);
    m_Enabled = true;
}

void NativeInputSystemState::NotifyUpdate(int32_t kind)
{
    if (m_Methods.notifyUpdate != nullptr)
        m_Methods.notifyUpdate(kind);
}

void NativeInputSystemState::Flush()
{
    FlushDeviceAnnouncements();
    FlushInputEvents();
}

void NativeInputSystemState::FlushDeviceAnnouncements()
{
    if (m_Methods.notifyDeviceDiscovered == nullptr)
        return;
    std::vector<WaitingDevice> waiting;
    {
        std::lock_guard<std::mutex> lock(m_DeviceLock);
        waiting.swap(m_WaitingDevices);
    }
    // Managed code runs outside the lock, so that a device reported from
    // inside the notification cannot deadlock.
    for (const WaitingDevice& device : waiting)
        m_Methods.notifyDeviceDiscovered(device.id, device.name.c_str(), device.descriptor.c_str());
}

void NativeInputSystemState::FlushInputEvents()
{
    if (m_Methods.notifyEvents == nullptr)
        return;
    std::vector<uint8_t> events;
    int32_t count = 0;
    {
        std::lock_guard<std::mutex> lock(m_EventLock);
        events.swap(m_Events);
        count = m_EventCount;
        m_EventCount = 0;
    }
    m_Methods.notifyEvents(count, count > 0 ? events.data() : nullptr);
}

bool NativeInputSystemState::QueryDeviceHandler(int32_t deviceId, int32_t request, std::string& out)
{
    NativeInputDeviceHandler* handler = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_DeviceLock);
        for (const HandlerEntry& entry : m_Handlers)
            if (entry.id == deviceId)
                handler = entry.handler;
    }
    return handler != nullptr && handler->GetControlConfiguration(request, out);
}

int32_t NativeInputSystemState::GetQueuedEventCount()
{
    std::lock_guard<std::mutex> lock(m_EventLock);
    return m_EventCount;
}

size_t NativeInputSystemState::GetQueuedByteCount()
{
    std::lock_guard<std::mutex> lock(m_EventLock);
    return m_Events.size();
}

void QueueDeviceEvent(int32_t type, int32_t deviceId)
{
    RecordBuffer<24> record(type, deviceId, -1.0);
    GetNativeInputSystem().QueueInputEvent(record.bytes);
}

void QueueControlValueEvent(int32_t type, int32_t deviceId, double time, int32_t control, int32_t value,
                            double floatValue)
{
    RecordBuffer<40> record(type, deviceId, time);
    Put<int32_t>(record.bytes, 24, control);
    Put<int32_t>(record.bytes, 28, value);
    Put<double>(record.bytes, 32, floatValue);
    GetNativeInputSystem().QueueInputEvent(record.bytes);
}

void QueueKeyEvent(int32_t type, int32_t deviceId, double time, int32_t keyCode, int32_t value)
{
    RecordBuffer<32> record(type, deviceId, time);
    Put<int32_t>(record.bytes, 24, keyCode);
    Put<int32_t>(record.bytes, 28, value);
    GetNativeInputSystem().QueueInputEvent(record.bytes);
}

void QueuePointerMoveEvent(int32_t type, int32_t deviceId, double time, const float position[2],
                           const float movement[2], int32_t value)
{
    RecordBuffer<88> record(type, deviceId, time);
    Put<float>(record.bytes, 28, position[0]);
    Put<float>(record.bytes, 32, position[1]);
    Put<float>(record.bytes, 40, movement[0]);
    Put<float>(record.bytes, 44, movement[1]);
    Put<int32_t>(record.bytes, 80, value);
    GetNativeInputSystem().QueueInputEvent(record.bytes);
}

void QueueTouchEvent(int32_t type, int32_t deviceId, double time, int32_t touchId, const float position[2],
                     const float contactSize[2])
{
    RecordBuffer<88> record(type, deviceId, time);
    Put<int32_t>(record.bytes, 24, touchId);
    Put<float>(record.bytes, 28, position[0]);
    Put<float>(record.bytes, 32, position[1]);
    Put<float>(record.bytes, 64, contactSize[0]);
    Put<float>(record.bytes, 68, contactSize[1]);
    GetNativeInputSystem().QueueInputEvent(record.bytes);
}

bool SendInputFromScript(const void* record, size_t bufferLength)
{
    if (record == nullptr || bufferLength < size_t(kNativeInputMinimumEventSize))
        return false;
    int32_t size = 0;
    std::memcpy(&size, static_cast<const uint8_t*>(record) + 4, sizeof(size));
    if (size < kNativeInputMinimumEventSize || size_t(size) > bufferLength || size > kNativeInputMaximumSendSize)
        return false;
    GetNativeInputSystem().QueueInputEvent(record);
    return true;
}

const char* HidUsagePageName(uint32_t page)
{
    if (page >= 128 && page <= 131)
        return "Monitor";
    if (page >= 132 && page <= 135)
        return "Power";
    if (page >= 0xFF00 && page <= 0xFFFF)
        return "VendorDefined";
    for (const UsageName& entry : kUsagePages)
        if (entry.usage == page)
            return entry.name;
    return "<UnknownUsagePage>";
}

const char* HidUsageName(uint32_t page, uint32_t usage)
{
    if (page != 1)
        return "<UnknownUsage>";
    for (const UsageName& entry : kGenericDesktopUsages)
        if (entry.usage == usage)
            return entry.name;
    return "<UnknownGDUsage>";
}

void InstallNativeInputPlayerLoopPhases()
{
    SetPlayerLoopPhase(kPhaseFrameBegin, &FrameBeginPhase);
    SetPlayerLoopPhase(kPhaseFixedBegin, &FixedBeginPhase);
    SetPlayerLoopPhase(kPhaseFixedEnd, &FixedEndPhase);
    SetPlayerLoopPhase(kPhaseFrameEnd, &FrameEndPhase);
}

void RemoveNativeInputPlayerLoopPhases()
{
    SetPlayerLoopPhase(kPhaseFrameBegin, nullptr);
    SetPlayerLoopPhase(kPhaseFixedBegin, nullptr);
    SetPlayerLoopPhase(kPhaseFixedEnd, nullptr);
    SetPlayerLoopPhase(kPhaseFrameEnd, nullptr);
}
