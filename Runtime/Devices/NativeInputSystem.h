#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The experimental input path: fixed-layout event records collected in one
// byte buffer and handed to the managed input system at fixed phases, and
// the devices announced to it with a name and a descriptor. The buffer, the
// device lists and the managed calls belong to the module glue.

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

// The device layer's side of the queue the module glue keeps: any thread may
// queue and report.
void QueueInputEvent(const void* record);
// The next device id, with the device waiting to be announced.
int32_t ReportInputDevice(const char* name, const char* descriptor, NativeInputDeviceHandler* handler);
// Once only: prints the message, notifies kind 0, enables.
void EnableNativeInputSystem();
bool IsNativeInputSystemEnabled();

// Record builders (all bytes not named are zero).
void QueueDeviceEvent(int32_t type, int32_t deviceId);
void QueueControlValueEvent(int32_t type, int32_t deviceId, double time, int32_t control, int32_t value,
                            double floatValue);
void QueueKeyEvent(int32_t type, int32_t deviceId, double time, int32_t keyCode, int32_t value);
void QueuePointerMoveEvent(int32_t type, int32_t deviceId, double time, const float position[2],
                           const float movement[2], int32_t value);
void QueueTouchEvent(int32_t type, int32_t deviceId, double time, int32_t touchId, const float position[2],
                     const float contactSize[2]);

const char* HidUsagePageName(uint32_t page);
const char* HidUsageName(uint32_t page, uint32_t usage);

// The player-loop phases 31, 33, 44 and 49 (installed at start-up).
void InstallNativeInputPlayerLoopPhases();
