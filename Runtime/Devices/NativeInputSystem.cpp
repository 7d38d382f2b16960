/*
 * Builds small event records on the stack and passes them to the module's native input queue,
 * reports devices to it, and drives it from four player-loop phases. Each queue function fills a
 * header, writes its payload at fixed byte offsets and ends in QueueInputEvent. The two begin
 * phases and two end phases send an update kind, and two of them flush the queue first. The
 * offsets form a binary layout shared with the reader of the records, so writer and reader have to
 * change together. The HID lookups at the end turn numeric usages into fixed names.
 */
#include "Runtime/Devices/NativeInputSystem.h"

#include <cstring>

#include <cstdlib>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
// Copies the bytes instead of casting the pointer, because a byte array promises no alignment for
// a float or double. T sets how many bytes are written, so callers name it explicitly. Nothing
// checks the range: offset plus sizeof(T) must stay within the record.
template <class T> void Put(uint8_t* record, size_t offset, T value)
{
    std::memcpy(record + offset, &value, sizeof(T));
}

// A zeroed record of the size with its header filled.
template <size_t Size> struct RecordBuffer
{
    // The member initializer clears the bytes before this body runs, so gaps such as the reserved
    // field at offset 12 reach the queue as zero. Size must be at least 24, since the time
    // occupies bytes 16 to 23.
    RecordBuffer(int32_t type, int32_t deviceId, double time)
    {
        Put<int32_t>(bytes, 0, type);
        Put<int32_t>(bytes, 4, int32_t(Size));
        Put<int32_t>(bytes, 8, deviceId);
        Put<double>(bytes, 16, time);
    }
    uint8_t bytes[Size] = {};
};

// The time origin is set before the notification, so whoever reacts to the frame start already
// sees the current one. Without a time manager the earlier origin stays in force. This phase does
// not flush.
void FrameBeginPhase()
{
    // Scripts relate event times to game time through the time manager's origin.
    if (const TimeManager* time = GetTimeManager())
        NativeInputSetZeroEventTime(time->GetZeroTime());
    NativeInputNotifyUpdate(kNativeUpdateFrameBegin);
}
// The flush precedes the notification, so records queued up to now are handed over before the
// fixed step is announced.
void FixedBeginPhase()
{
    NativeInputFlush();
    NativeInputNotifyUpdate(kNativeUpdateFixedBegin);
}
// Only notifies; records queued during the fixed step wait for a later flush.
void FixedEndPhase()
{
    NativeInputNotifyUpdate(kNativeUpdateFixedEnd);
}
void FrameEndPhase()
{
    NativeInputFlush();
    NativeInputNotifyUpdate(kNativeUpdateFrameEnd);
}

// One row of the lookup tables below, which are searched linearly, so their order carries no
// meaning.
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
// Catches a row lost or added by accident; update the number when the table changes on purpose.
static_assert(sizeof(kGenericDesktopUsages) / sizeof(kGenericDesktopUsages[0]) == 70);

// Pages 128 to 135 and 0xFF00 to 0xFFFF are answered by range checks in HidUsagePageName before
// this table is searched, so rows for them would not be reached.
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

// Adapts the queue's callback to a handler object; userData must be the handler given to
// ReportInputDevice. strtol reads leading digits only, so "12 x" asks for request 12, and text
// without a number becomes request 0. When the handler declines, answer is left untouched.
bool AnswerFromHandler(void* userData, int32_t, const char* command, String& answer)
{
    std::string text;
    const int32_t request = int32_t(std::strtol(command, nullptr, 10));
    if (!static_cast<NativeInputDeviceHandler*>(userData)->GetControlConfiguration(request, text))
        return false;
    answer = String(text.c_str());
    return true;
}
} // namespace

// The builders below pass a buffer on their own stack, so the pointer is valid only for the
// duration of this call.
void QueueInputEvent(const void* record)
{
    NativeInputQueueEvent(record);
}

// A null handler also gets a null callback, so AnswerFromHandler is not registered with nothing to
// call. A handler that is given must outlive the registration, because its raw pointer is handed
// on as user data.
int32_t ReportInputDevice(const char* name, const char* descriptor, NativeInputDeviceHandler* handler)
{
    const int32_t id = NativeInputNextDeviceId();
    NativeInputReportDevice(id, name, descriptor, handler != nullptr ? &AnswerFromHandler : nullptr, handler);
    return id;
}

void EnableNativeInputSystem()
{
    if (NativeInputIsEnabled())
        return;
    PrintfConsole("New input system (experimental) enabled\n");
    // Sent while the system still counts as disabled; the enabled flag follows.
    NativeInputNotifyUpdate(kNativeUpdateFixedEnd);
    NativeInputSetEnabled(true);
}

bool IsNativeInputSystemEnabled()
{
    return NativeInputIsEnabled();
}

void QueueDeviceEvent(int32_t type, int32_t deviceId)
{
    // Header only, with -1.0 in place of a real time stamp.
    RecordBuffer<24> record(type, deviceId, -1.0);
    QueueInputEvent(record.bytes);
}

// Carries the value both as an integer and as a double. The payload fills the record exactly: 24
// header bytes, 4 for the control, 4 for the integer and 8 for the double make 40.
void QueueControlValueEvent(int32_t type, int32_t deviceId, double time, int32_t control, int32_t value,
                            double floatValue)
{
    RecordBuffer<40> record(type, deviceId, time);
    Put<int32_t>(record.bytes, 24, control);
    Put<int32_t>(record.bytes, 28, value);
    Put<double>(record.bytes, 32, floatValue);
    QueueInputEvent(record.bytes);
}

void QueueKeyEvent(int32_t type, int32_t deviceId, double time, int32_t keyCode, int32_t value)
{
    RecordBuffer<32> record(type, deviceId, time);
    Put<int32_t>(record.bytes, 24, keyCode);
    Put<int32_t>(record.bytes, 28, value);
    QueueInputEvent(record.bytes);
}

// Uses the same 88-byte size and position offsets as QueueTouchEvent. That matters because pointer
// moves and touch moves share type 7. Offset 24, the touch id there, stays zero here.
void QueuePointerMoveEvent(int32_t type, int32_t deviceId, double time, const float position[2],
                           const float movement[2], int32_t value)
{
    RecordBuffer<88> record(type, deviceId, time);
    Put<float>(record.bytes, 28, position[0]);
    Put<float>(record.bytes, 32, position[1]);
    Put<float>(record.bytes, 40, movement[0]);
    Put<float>(record.bytes, 44, movement[1]);
    Put<int32_t>(record.bytes, 80, value);
    QueueInputEvent(record.bytes);
}

// The movement fields at offsets 40 and 44 stay zero in touch records.
void QueueTouchEvent(int32_t type, int32_t deviceId, double time, int32_t touchId, const float position[2],
                     const float contactSize[2])
{
    RecordBuffer<88> record(type, deviceId, time);
    Put<int32_t>(record.bytes, 24, touchId);
    Put<float>(record.bytes, 28, position[0]);
    Put<float>(record.bytes, 32, position[1]);
    Put<float>(record.bytes, 64, contactSize[0]);
    Put<float>(record.bytes, 68, contactSize[1]);
    QueueInputEvent(record.bytes);
}

// Ranges are tested before the table: page 130 gives "Monitor", while page 14 matches neither a
// range nor a row and gives the unknown text. The result is a string literal, never null, and is
// not to be freed.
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

// Only page 1 has usage names. Page 1 with usage 57 gives "Hatswitch", page 1 with usage 3 gives
// "<UnknownGDUsage>", and page 9 with any usage gives "<UnknownUsage>".
const char* HidUsageName(uint32_t page, uint32_t usage)
{
    if (page != 1)
        return "<UnknownUsage>";
    for (const UsageName& entry : kGenericDesktopUsages)
        if (entry.usage == usage)
            return entry.name;
    return "<UnknownGDUsage>";
}

// The slot names differ from the functions they run: the dynamic-update slot begins the frame and
// the plain update slot ends it.
void InstallNativeInputPlayerLoopPhases()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kInputEventsDynamicUpdate, &FrameBeginPhase);
    SetPlayerLoopPhase(PlayerLoopPhase::kInputEventsFixedUpdate, &FixedBeginPhase);
    SetPlayerLoopPhase(PlayerLoopPhase::kInputEventsFixedEnd, &FixedEndPhase);
    SetPlayerLoopPhase(PlayerLoopPhase::kInputEventsUpdate, &FrameEndPhase);
}
