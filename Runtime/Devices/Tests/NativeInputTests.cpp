/*
 * Tests the queue that hands native input to managed code and what feeds it: the record builders,
 * the script entry, the HID reader and the window back end. The fixture installs a fake scripting
 * lookup whose hook, Record, sorts calls by method into a ManagedLog, and the tests compare that
 * log with what they queued. Until a test calls Resolve the managed methods cannot be found, so
 * queued items wait. The queue, the device ids and the callback cache outlive a single test, which
 * is why the fixture resets them on both sides.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Devices/InputLayer.h"
#include "Runtime/Devices/NativeInputBackend.h"
#include "Runtime/Devices/NativeInputSystem.h"
#include "Runtime/Devices/Tests/InputTestSupport.h"
#include "Runtime/Objects/Tests/FakeScriptingLookup.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
// What the managed side was told, in order.
struct ManagedLog
{
    std::vector<int32_t> updates;
    std::vector<std::pair<int32_t, bool>> eventCalls; // count, pointer given
    // One copy per record, in delivery order; copied because the tests look at them after the call
    // has returned.
    std::vector<std::vector<uint8_t>> eventBytes;
    std::vector<std::string> devices; // "id name descriptor"
    // Makes Record queue one more event while it handles NotifyEvents.
    bool queueFromInside = false;
};

// Handles the fake lookup gives out. They have to differ from one another, since Record tells the
// methods apart by them.
constexpr int kNotifyUpdateMethod = 0x4001;
constexpr int kNotifyEventsMethod = 0x4002;
constexpr int kNotifyDeviceMethod = 0x4003;

// The queue of the module glue with a runtime whose managed input system
// records what it is told; emptied before and after.
class NativeInputTest : public ::testing::Test
{
protected:
    NativeInputTest()
    {
        // Record is static and reaches the log through this pointer, so it is set before the hook
        // is installed.
        s_Current = this;
        m_Previous = SetScriptingLookup(&m_Lookup);
        m_Lookup.onInvoke = &Record;
        NativeInputReset();
        GetManagedCallbackCache(kManagedCacheExperimentalInput).Clear();
    }
    ~NativeInputTest() override
    {
        NativeInputReset();
        GetManagedCallbackCache(kManagedCacheExperimentalInput).Clear();
        // Runs before the members are destroyed, so the global lookup does not keep pointing at
        // m_Lookup.
        SetScriptingLookup(m_Previous);
        s_Current = nullptr;
    }
    // The scripts are loaded: the three methods resolve.
    void Resolve()
    {
        const std::string input = FakeLookup::Key("SorviEngine", "SorviEngineInternal.Input", "NativeInputSystem");
        m_Lookup.classes[input] = 0x4000;
        m_Lookup.methods[input + "::NotifyUpdate"] = kNotifyUpdateMethod;
        m_Lookup.methods[input + "::NotifyEvents"] = kNotifyEventsMethod;
        m_Lookup.methods[input + "::NotifyDeviceDiscovered"] = kNotifyDeviceMethod;
        // Cleared once more so that a lookup made before the methods were registered does not
        // stand.
        GetManagedCallbackCache(kManagedCacheExperimentalInput).Clear();
    }

    static void Record(const FakeLookup::Call& call)
    {
        ManagedLog& log = s_Current->m_Log;
        const int method = int(reinterpret_cast<intptr_t>(call.method));
        if (method == kNotifyUpdateMethod)
            log.updates.push_back(call.firstInt);
        else if (method == kNotifyDeviceMethod)
            log.devices.push_back(std::to_string(call.firstInt) + " " +
                                  s_Current->m_Lookup.StringOf(call.arguments[1]) + " " +
                                  s_Current->m_Lookup.StringOf(call.arguments[2]));
        else if (method == kNotifyEventsMethod)
        {
            const int32_t count = call.firstInt;
            // The argument is the address of a pointer, hence the extra dereference. The pointer
            // is null when the count is 0, and then the loop below does not touch it.
            const uint8_t* bytes = *static_cast<uint8_t* const*>(call.arguments[1]);
            log.eventCalls.push_back({count, bytes != nullptr});
            for (int32_t i = 0; i < count; ++i)
            {
                // Each record states its full size at offset 4, header included, so records of 8
                // and 24 bytes start at offsets 0 and 8.
                int32_t size = 0;
                std::memcpy(&size, bytes + 4, 4);
                log.eventBytes.emplace_back(bytes, bytes + size);
                bytes += size;
            }
            if (log.queueFromInside)
            {
                // Producers are not blocked while managed code runs.
                const uint8_t record[8] = {9, 0, 0, 0, 8, 0, 0, 0};
                // The bytes spell type 9 and size 8 in little-endian order, the smallest record
                // the queue takes. The array is a local, so the queue has to copy it before this
                // call returns.
                QueueInputEvent(record);
            }
        }
    }

    static NativeInputTest* s_Current;
    FakeLookup m_Lookup;
    ScriptingLookup* m_Previous = nullptr;
    ManagedLog m_Log;
};
NativeInputTest* NativeInputTest::s_Current = nullptr;

// Allocates at least 8 bytes whatever size is claimed, so that both header fields fit: Header(2,
// 4) is 8 bytes long but says 4.
std::vector<uint8_t> Header(int32_t type, int32_t size)
{
    std::vector<uint8_t> record(size_t(std::max(size, 8)), 0);
    std::memcpy(record.data(), &type, 4);
    std::memcpy(record.data() + 4, &size, 4);
    return record;
}

// Copies the value out, so the offset need not be aligned for T; offset plus sizeof(T) must stay
// within the record.
template <class T> T At(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// A size of 4 is refused and 8 is accepted. The flush before Resolve has no method to call and
// must keep the event. Of the two flushes after it, the first delivers the event and the second
// still calls, with an empty batch.
TEST_F(NativeInputTest, RecordsBelowEightBytesAreDroppedAndTheFlushHandsOverEverything)
{
    QueueInputEvent(Header(2, 4).data());
    EXPECT_EQ(NativeInputGetQueuedEventCount(), 0);
    QueueInputEvent(Header(2, 8).data());
    EXPECT_EQ(NativeInputGetQueuedEventCount(), 1);
    EXPECT_EQ(NativeInputGetQueuedEventBytes(), 8u);

    NativeInputFlushEvents();
    EXPECT_EQ(NativeInputGetQueuedEventCount(), 1) << "unresolved: events wait";
    Resolve();
    NativeInputFlushEvents();
    NativeInputFlushEvents();
    ASSERT_EQ(m_Log.eventCalls.size(), 2u);
    EXPECT_EQ(m_Log.eventCalls[0], std::make_pair(1, true));
    EXPECT_EQ(m_Log.eventCalls[1], std::make_pair(0, false)) << "nothing queued: (0, null)";
}

// The first flush ends with the type 9 record waiting instead of chasing its own output. The flag
// is switched off before the second flush, which would otherwise leave yet another event behind.
TEST_F(NativeInputTest, EventsQueuedFromInsideTheNotificationWaitForTheNextFlush)
{
    Resolve();
    m_Log.queueFromInside = true;
    QueueInputEvent(Header(2, 8).data());
    NativeInputFlushEvents();
    EXPECT_EQ(NativeInputGetQueuedEventCount(), 1);
    m_Log.queueFromInside = false;
    NativeInputFlushEvents();
    ASSERT_EQ(m_Log.eventBytes.size(), 2u);
    EXPECT_EQ(At<int32_t>(m_Log.eventBytes[1], 0), 9);
}

// Ids start at 1 after a reset. The flush before Resolve must not drop the reports, and the last
// flush must not announce them again.
TEST_F(NativeInputTest, DevicesReportedEarlyAreAnnouncedInOrderOnce)
{
    const int32_t first = ReportInputDevice("First", "{}", nullptr);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(ReportInputDevice("Second", "", nullptr), 2);
    NativeInputFlushDevices();
    Resolve();
    NativeInputFlush();
    NativeInputFlush();
    EXPECT_EQ(m_Log.devices,
              (std::vector<std::string>{std::to_string(first) + " First {}", std::to_string(first + 1) + " Second "}));
}

// Resolve comes first, as the notification needs a method to reach. The second call must neither
// print nor notify.
TEST_F(NativeInputTest, EnablingPrintsOnceAndNotifiesKindZero)
{
    Resolve();
    ::testing::internal::CaptureStdout();
    EnableNativeInputSystem();
    EnableNativeInputSystem();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "New input system (experimental) enabled\n");
    EXPECT_TRUE(IsNativeInputSystemEnabled());
    EXPECT_EQ(m_Log.updates, (std::vector<int32_t>{0}));
}

// Echoes the request number and refuses request 0 after writing its text, so a test can check the
// answer and the return value separately.
class DeclineHandler : public NativeInputDeviceHandler
{
public:
    bool GetControlConfiguration(int32_t request, std::string& out) override
    {
        out = "r" + std::to_string(request);
        return request != 0;
    }
};

// The command text is the request number: "7" reaches the handler as 7 and comes back as "r7".
// False covers both a handler that refuses and a device reported without one. The handler is
// passed by address, so it has to outlive the commands.
TEST_F(NativeInputTest, ControlConfigurationAsksTheDevicesHandler)
{
    DeclineHandler handler;
    const int32_t withHandler = ReportInputDevice("A", "", &handler);
    const int32_t without = ReportInputDevice("B", "", nullptr);
    String answer;
    EXPECT_TRUE(NativeInputDeviceCommand(withHandler, "7", answer));
    EXPECT_STREQ(answer.CStr(), "r7");
    EXPECT_FALSE(NativeInputDeviceCommand(withHandler, "0", answer));
    EXPECT_FALSE(NativeInputDeviceCommand(without, "7", answer));
}

// Pins the byte offsets shared with managed code. The common header is type at 0, size at 4,
// device at 8, a reserved word at 12 and the time, a double, at 16; the event's own fields start
// at 24.
TEST_F(NativeInputTest, BuildersWriteTheirLayouts)
{
    Resolve();
    ManagedLog& log = m_Log;

    // Takes no time argument; the record carries -1.0 in that field instead.
    QueueDeviceEvent(kNativeDeviceRemoved, 3);
    QueueControlValueEvent(2, 4, 1.5, 11, 1, 1.0);
    QueueKeyEvent(kNativeKeyDown, 5, 2.0, 97, 0x10);
    const float position[2] = {-10.0f, 20.0f}, movement[2] = {3.0f, -4.0f};
    QueuePointerMoveEvent(7, 6, 2.5, position, movement, 0);
    QueueTouchEvent(kNativeTouchBegan, 0, 3.0, 42, position, movement);
    NativeInputFlushEvents();

    ASSERT_EQ(log.eventBytes.size(), 5u);
    const auto& device = log.eventBytes[0];
    EXPECT_EQ(device.size(), 24u);
    // Compared with a literal, so renumbering the constant would fail here.
    EXPECT_EQ(At<int32_t>(device, 0), 1);
    EXPECT_EQ(At<int32_t>(device, 8), 3);
    EXPECT_EQ(At<double>(device, 16), -1.0);
    const auto& control = log.eventBytes[1];
    EXPECT_EQ(control.size(), 40u);
    EXPECT_EQ(At<int32_t>(control, 24), 11);
    EXPECT_EQ(At<int32_t>(control, 28), 1);
    EXPECT_EQ(At<double>(control, 32), 1.0);
    EXPECT_EQ(At<double>(control, 16), 1.5);
    const auto& key = log.eventBytes[2];
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(At<int32_t>(key, 24), 97);
    EXPECT_EQ(At<int32_t>(key, 28), 0x10);
    const auto& pointer = log.eventBytes[3];
    EXPECT_EQ(pointer.size(), 88u);
    EXPECT_EQ(At<float>(pointer, 28), -10.0f);
    EXPECT_EQ(At<float>(pointer, 44), -4.0f);
    const auto& touch = log.eventBytes[4];
    EXPECT_EQ(At<int32_t>(touch, 24), 42);
    EXPECT_EQ(At<float>(touch, 64), 3.0f);
    EXPECT_EQ(At<int32_t>(touch, 12), 0) << "the reserved word stays zero";
}

// Four calls are refused and each raises one argument exception: a 16-byte record in a 12-byte
// buffer, a size below 8, a size over the script limit, and null. The queue ends with just the
// first, valid record.
TEST_F(NativeInputTest, ScriptsSendOnlyWholeRecordsOfTheirBuffer)
{
    const std::vector<uint8_t> record = Header(2, 16);
    EXPECT_TRUE(NativeInputSendInput(record.data(), 16));
    EXPECT_TRUE(m_Lookup.argumentExceptions.empty());
    EXPECT_FALSE(NativeInputSendInput(record.data(), 12)) << "larger than the buffer";
    EXPECT_FALSE(NativeInputSendInput(Header(2, 4).data(), 8));
    // The buffer really is as long as its header says, so the limit alone can be the reason for
    // the refusal.
    std::vector<uint8_t> huge = Header(2, kNativeInputMaxScriptEventSize + 1);
    EXPECT_FALSE(NativeInputSendInput(huge.data(), int32_t(huge.size())));
    EXPECT_FALSE(NativeInputSendInput(nullptr, 16));
    EXPECT_EQ(m_Lookup.argumentExceptions.size(), 4u);
    EXPECT_EQ(NativeInputGetQueuedEventCount(), 1);
}

// Vendor pages are matched as a range, so both 0xFF00 and 0xFFFF give one name. Unlisted values
// yield a bracketed text, not null, and which text depends on the page: page 1 has its own.
TEST(NativeInputRecordsTest, HidUsageNames)
{
    EXPECT_STREQ(HidUsagePageName(0x85), "Power");
    EXPECT_STREQ(HidUsagePageName(0xFF00), "VendorDefined");
    EXPECT_STREQ(HidUsagePageName(0xFFFF), "VendorDefined");
    EXPECT_STREQ(HidUsagePageName(14), "<UnknownUsagePage>");
    EXPECT_STREQ(HidUsagePageName(128), "Monitor");
    EXPECT_STREQ(HidUsagePageName(145), "Arcade");
    EXPECT_STREQ(HidUsageName(1, 0x39), "Hatswitch");
    EXPECT_STREQ(HidUsageName(1, 183), "SystemDisplayLCDAutoscale");
    EXPECT_STREQ(HidUsageName(1, 3), "<UnknownGDUsage>");
    EXPECT_STREQ(HidUsageName(9, 1), "<UnknownUsage>");
}

// The kinds are compared in the order the phases ran. Nothing is queued, yet a flush still calls
// NotifyEvents with a count of 0, so the number of event calls equals the number of flushes.
TEST_F(NativeInputTest, AFixedStepFlushesAndFramesSendTheirKinds)
{
    Resolve();
    ManagedLog& log = m_Log;
    RunPlayerLoopPhase(PlayerLoopPhase::kInputEventsDynamicUpdate);
    RunPlayerLoopPhase(PlayerLoopPhase::kInputEventsFixedUpdate);
    RunPlayerLoopPhase(PlayerLoopPhase::kInputEventsFixedEnd);
    RunPlayerLoopPhase(PlayerLoopPhase::kInputEventsUpdate);
    EXPECT_EQ(log.updates, (std::vector<int32_t>{2, 1, 0, 3}));
    EXPECT_EQ(log.eventCalls.size(), 2u) << "the fixed update and the update flush";
}

TEST(HidDescriptorTest, TheDescriptorIsCompactJsonInMemberOrder)
{
    JoystickCapabilities caps;
    caps.name = "Pad";
    caps.vendor = 1;
    caps.product = 2;
    caps.version = 3;
    caps.uniqueId = "s1";
    // With both flags set the usage is Gamepad; the pad in the reader test below, with joystick
    // alone, is named Joystick.
    caps.gamepad = true;
    caps.joystick = true;
    caps.buttons = {0x130};
    // An axis with code 0x10 is described as a hat switch, and its range fills both the logical
    // and the physical limits.
    caps.axes = {{0x10, -1, 1}};
    HidDeviceDescriptor descriptor;
    std::string name;
    std::map<uint32_t, HidControl> controls;
    DescribeHidDevice(caps, descriptor, name, controls);
    EXPECT_EQ(name, "Windows GenericDesktop Gamepad Pad  s1 (HID)");
    const std::string json = HidDeviceDescriptorToJson(descriptor);
    EXPECT_EQ(json.find_first_of(" \t\r\n"), std::string::npos);
    // These two runs are the same for both elements, so the expected text spells out just what
    // differs. Indices run on from buttons to axes: the button is 0 and the hat 1.
    const std::string element = "\"name\":\"\",\"type\":\"\",\"collectionType\":\"\",";
    const std::string flags = "\"hasNullState\":false,\"hasPreferredState\":false,\"isArray\":false,"
                              "\"isNonLinear\":false,\"isRelative\":false,\"isVirtual\":false,\"isWrapping\":false}";
    EXPECT_EQ(json, "{\"vendorID\":1,\"productID\":2,\"versionNumber\":3,\"manufacturer\":\"\",\"product\":\"Pad\","
                    "\"serialNumber\":\"s1\",\"usage\":\"Gamepad\",\"usagePage\":\"GenericDesktop\",\"elements\":["
                    "{\"index\":0," +
                        element +
                        "\"usage\":\"<UnknownUsage>\",\"usagePage\":\"Button\",\"unit\":0,\"unitExponent\":0,"
                        "\"logicalMin\":0,\"logicalMax\":0,\"physicalMin\":0,\"physicalMax\":0," +
                        flags + ",{\"index\":1," + element +
                        "\"usage\":\"Hatswitch\",\"usagePage\":\"GenericDesktop\",\"unit\":0,\"unitExponent\":0,"
                        "\"logicalMin\":-1,\"logicalMax\":1,\"physicalMin\":-1,\"physicalMax\":1," +
                        flags + "]}");
    // A device without elements still writes the member, as an empty array.
    HidDeviceDescriptor empty;
    EXPECT_NE(HidDeviceDescriptorToJson(empty).find("\"elements\":[]"), std::string::npos);
}

// The reader's clock, moved by hand. It lives outside the test so that the lambda can read it
// without a capture.
double s_ReaderNow = 0.0;

// Follows one pad through a timeline: found at 0.0, read, lost at 1.0, plugged in again but not
// looked for at 1.5, found again at 2.0. Coming back must reuse the id and must not announce the
// device a second time.
TEST_F(NativeInputTest, HidDevicesAreReportedOnceAndComeBackWithTheirId)
{
    Resolve();
    ManagedLog& log = m_Log;

    FakeJoystickSource source;
    source.devices["pad"].caps = PadCapabilities("Pad", 2);
    JoystickCapabilities keyboard;
    keyboard.name = "Keys";
    source.devices["keys"].caps = keyboard;
    HidReader reader(&source, [] { return s_ReaderNow; });
    s_ReaderNow = 0.0;
    reader.RunPass();
    // 32767 is the top of the axis range and scales to 1.0. Controls are numbered buttons first:
    // 0x120 is 0, 0x121 is 1, and the first axis is 2.
    source.Push("pad", {{kJoystickItemAbsolute, 0x00, 32767}, {kJoystickItemKey, 0x121, 1}});
    reader.RunPass();
    source.Unplug("pad");
    s_ReaderNow = 1.0;
    reader.RunPass();
    // Restores the path alone; reads work again once the reader has opened it.
    source.devices["pad"].present = true;
    s_ReaderNow = 1.5;
    reader.RunPass(); // no rescan yet
    s_ReaderNow = 2.0;
    reader.RunPass();
    NativeInputFlush();

    ASSERT_EQ(log.devices.size(), 1u) << "the keyboard is not a controller";
    // Reads the leading number of "id name descriptor" and stops at the space.
    const int32_t id = std::stoi(log.devices[0]);
    EXPECT_NE(log.devices[0].find("Windows GenericDesktop Joystick Pad"), std::string::npos);
    ASSERT_EQ(log.eventBytes.size(), 4u);
    EXPECT_EQ(At<int32_t>(log.eventBytes[0], 0), kNativeControlValue);
    EXPECT_EQ(At<int32_t>(log.eventBytes[0], 8), id);
    EXPECT_EQ(At<int32_t>(log.eventBytes[0], 24), 2) << "after the two buttons";
    EXPECT_EQ(At<double>(log.eventBytes[0], 32), 1.0);
    EXPECT_EQ(At<int32_t>(log.eventBytes[1], 24), 1);
    EXPECT_EQ(At<int32_t>(log.eventBytes[2], 0), kNativeDeviceRemoved);
    EXPECT_EQ(At<int32_t>(log.eventBytes[3], 0), kNativeDeviceReturned);
    EXPECT_EQ(At<int32_t>(log.eventBytes[3], 8), id);
}

// Sends six window events through the back end and expects six records in the same order. The
// joystick source has no devices, so the reader thread adds nothing and the two devices announced
// are the keyboard and the mouse.
TEST_F(NativeInputTest, TheBackEndQueuesKeysAndTheMouseAndRunsTheReaderThread)
{
    Resolve();
    ManagedLog& log = m_Log;
    FakeJoystickSource source;
    // Set before Initialize, so that the reader thread finds this source.
    SetJoystickDeviceSource(&source);
    FakeInputWindow window;
    {
        // The inner block destroys the back end before the source is withdrawn and goes out of
        // scope.
        NativeInputBackend backend;
        ASSERT_TRUE(backend.Initialize(&window));
        int handled = 0;
        // This Shift press stays held, which is why the next key's record carries modifier 1.
        backend.HandleEvent(&window, KeyEvent(304, true), handled);
        PlatformInputEvent a = KeyEvent('a', true);
        backend.HandleEvent(&window, a, handled);
        // The same press marked as a repeat must become a repeat record, not a second key down.
        a.repeat = true;
        backend.HandleEvent(&window, a, handled);
        backend.HandleEvent(&window, KeyEvent('a', false), handled);
        PlatformInputEvent wheel = SimpleEvent(kPlatformWheel);
        // One notch is 120 units in the record, and the sign is kept: -1.0 becomes -120.
        wheel.dy = -1.0f;
        backend.HandleEvent(&window, wheel, handled);
        PlatformInputEvent right = SimpleEvent(kPlatformButtonDown);
        right.button = 1;
        backend.HandleEvent(&window, right, handled);
        // Losing and regaining activity adds no record, as the final count of six shows.
        backend.SetActive(false);
        backend.SetActive(true);
        backend.Shutdown();
        String answer;
        // The keyboard's handler still answers after Shutdown, and the queued records survive it
        // until the flush below.
        ASSERT_TRUE(NativeInputDeviceCommand(backend.GetKeyboardId(), "97", answer));
        EXPECT_STREQ(answer.CStr(), "{ \"keyCode\" : \"97\", \"scanCode\" : \"30\", \"symbol\" : \"a\" }");
        NativeInputFlush();
        const std::string keyboard = std::to_string(backend.GetKeyboardId());
        ASSERT_EQ(log.devices.size(), 2u);
        // The trailing space is the separator before an empty descriptor.
        EXPECT_EQ(log.devices[0], keyboard + " Windows Generic PC Keyboard ");
        EXPECT_EQ(log.devices[1], std::to_string(backend.GetMouseId()) + " Windows Generic PC Mouse ");
    }
    SetJoystickDeviceSource(nullptr);
    ASSERT_EQ(log.eventBytes.size(), 6u);
    EXPECT_EQ(At<int32_t>(log.eventBytes[0], 0), kNativeKeyDown);
    EXPECT_EQ(At<int32_t>(log.eventBytes[1], 28), 1) << "left Shift held";
    EXPECT_EQ(At<int32_t>(log.eventBytes[2], 0), kNativeKeyRepeat);
    EXPECT_EQ(At<int32_t>(log.eventBytes[3], 0), kNativeKeyUp);
    EXPECT_EQ(At<int32_t>(log.eventBytes[4], 24), 15);
    EXPECT_EQ(At<int32_t>(log.eventBytes[4], 28), -120) << "a notch towards the user";
    EXPECT_EQ(At<int32_t>(log.eventBytes[5], 24), 12);
}
} // namespace
