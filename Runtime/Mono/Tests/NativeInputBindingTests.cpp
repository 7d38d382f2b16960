/*
 * Checks the path of input records and device reports from native code to a subscribed script, and
 * the calls the script makes back. The probe script writes each notification into a text log; a
 * test queues records or reports devices, runs a player loop phase, and compares the log taken
 * since the last look. Native input state and the script's log both outlast a test, so the fixture
 * clears them around each one.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Devices/NativeInputSystem.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
// A device that answers control requests for one key.
class KeyHandler : public NativeInputDeviceHandler
{
public:
    bool GetControlConfiguration(int32_t request, std::string& out) override
    {
        // Any other request is declined, and out is left untouched.
        if (request != 65)
            return false;
        out = "{ \"keyCode\" : \"65\" }";
        return true;
    }
};

// The experimental input path with the engine assembly's NativeInputSystem
// and a script (GameCode.InputProbe) subscribed to its notifications.
class NativeInputBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        // The reset comes before the subscription, so that the script subscribes to a fresh input
        // system.
        NativeInputReset();
        InstallNativeInputPlayerLoopPhases();
        Call("Subscribe").Invoke(nullptr);
        // Throws away what earlier tests left in the script's log, which lives as long as the
        // shared runtime.
        TakeLog();
    }
    void TearDown() override { NativeInputReset(); }

    static ScriptingClassPtr Probe() { return GetScriptingType("Game.dll", "GameCode", "InputProbe"); }
    static ManagedCall Call(const char* method, int arguments = 0)
    {
        return ManagedCall(FindScriptingMethodByName(Probe(), method, arguments));
    }
    static std::string Text(ScriptingObjectPtr result)
    {
        // The cast is unchecked, so this may be used only with script methods that return a
        // string.
        return ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr();
    }
    static std::string TakeLog() { return Text(Call("TakeLog").Invoke(nullptr)); }
    static std::string Send(int32_t size, int32_t length)
    {
        ManagedCall call = Call("Send", 2);
        call.AddInt(size);
        call.AddInt(length);
        return Text(call.Invoke(nullptr));
    }
};

// A record of the size whose first payload byte is 7.
void QueueRecord(int32_t type, int32_t size)
{
    // The layout is the type at byte 0, the size at byte 4 and the payload from byte 8. The buffer
    // has 16 bytes, so a larger size must not be passed: the queue would be told of bytes that are
    // not there.
    uint8_t bytes[16] = {};
    memcpy(bytes, &type, 4);
    memcpy(bytes + 4, &size, 4);
    bytes[8] = 7;
    QueueInputEvent(bytes);
}

TEST_F(NativeInputBindingTest, EnablingNotifiesTheScriptAndShowsInItsProperty)
{
    // A managed bool fills one byte, so only the low byte of the integer is looked at.
    EXPECT_FALSE(Call("Enabled").InvokeInt(nullptr) & 0xFF);
    EnableNativeInputSystem();
    EXPECT_TRUE(Call("Enabled").InvokeInt(nullptr) & 0xFF);
    EXPECT_EQ(TakeLog(), "update 0;");
}

TEST_F(NativeInputBindingTest, QueuedRecordsReachTheScriptAtTheFlushingPhases)
{
    EnableNativeInputSystem();
    TakeLog();
    // Eight bytes are just the header, which is enough. The log shows such a record as "3:8:-":
    // type 3, size 8, no payload.
    QueueRecord(3, 8);
    QueueRecord(3, 4); // too short: dropped
    RunPlayerLoopPhase(PlayerLoopPhase::kInputEventsDynamicUpdate);
    EXPECT_EQ(TakeLog(), "update 2;") << "the frame's start does not flush";
    RunPlayerLoopPhase(PlayerLoopPhase::kInputEventsFixedUpdate);
    // The count is 1 because the 4-byte record never entered the queue. Events are delivered
    // before the update notification.
    EXPECT_EQ(TakeLog(), "events 1 3:8:-;update 1;");
    QueueRecord(4, 16);
    RunPlayerLoopPhase(PlayerLoopPhase::kInputEventsFixedEnd);
    // The fixed end does not flush either, so the record of type 4 waits for the update phase.
    // There its payload byte 7 shows up in "4:16:7".
    EXPECT_EQ(TakeLog(), "update 0;");
    RunPlayerLoopPhase(PlayerLoopPhase::kInputEventsUpdate);
    EXPECT_EQ(TakeLog(), "events 1 4:16:7;update 3;");
    RunPlayerLoopPhase(PlayerLoopPhase::kInputEventsUpdate);
    EXPECT_EQ(TakeLog(), "events 0 null;update 3;") << "nothing queued: (0, null)";
}

TEST_F(NativeInputBindingTest, DevicesReportedBeforeTheFirstFlushAreAnnouncedInOrder)
{
    KeyHandler keys;
    // Device numbers start at 1 and follow the order of the reports.
    EXPECT_EQ(ReportInputDevice("Keyboard", "", &keys), 1);
    EXPECT_EQ(ReportInputDevice("Pad", "{\"vendorID\":1}", nullptr), 2);
    RunPlayerLoopPhase(PlayerLoopPhase::kInputEventsUpdate);
    EXPECT_EQ(TakeLog(), "device 1 Keyboard ;device 2 Pad {\"vendorID\":1};events 0 null;update 3;");
    RunPlayerLoopPhase(PlayerLoopPhase::kInputEventsUpdate);
    EXPECT_EQ(TakeLog(), "events 0 null;update 3;") << "each device is announced once";

    ManagedCall answered = Call("ControlConfiguration", 2);
    answered.AddInt(1);
    answered.AddInt(65);
    EXPECT_EQ(Text(answered.Invoke(nullptr)), "{ \"keyCode\" : \"65\" }");
    // Three ways to get no answer: the handler declines request 66, device 2 was reported without
    // a handler, and device 9 was never reported.
    for (const auto& [device, request] : {std::pair{1, 66}, std::pair{2, 65}, std::pair{9, 65}})
    {
        ManagedCall declined = Call("ControlConfiguration", 2);
        declined.AddInt(device);
        declined.AddInt(request);
        EXPECT_EQ(Text(declined.Invoke(nullptr)), "null") << device << " " << request;
    }
    ManagedCall configuration = Call("DeviceConfiguration", 1);
    configuration.AddInt(1);
    // KeyHandler overrides only the control request, so the device's configuration has no answer.
    EXPECT_EQ(Text(configuration.Invoke(nullptr)), "null");
}

TEST_F(NativeInputBindingTest, SendInputQueuesOnlyRecordsThatFitTheirBuffer)
{
    struct Case
    {
        int32_t size, length;
        const char* result;
    };
    // Each case is a record size, the length of the buffer holding it, and the script's result. A
    // record needs at least its 8-byte header and must not be longer than the buffer, but 12 shows
    // that it need not be a multiple of 8. The case above the maximum fits its buffer exactly and
    // is refused for its size alone. A length of -1 brings the null-argument exception instead.
    const Case cases[] = {
        {8, 8, "ok"},
        {16, 16, "ok"},
        {12, 16, "ok"},
        {4, 16, "System.ArgumentException"},
        {0, 8, "System.ArgumentException"},
        {-8, 8, "System.ArgumentException"},
        {24, 16, "System.ArgumentException"},
        {0, 4, "System.ArgumentException"}, // no room for a header
        {0, 0, "System.ArgumentException"},
        {kNativeInputMaxScriptEventSize + 8, kNativeInputMaxScriptEventSize + 8, "System.ArgumentException"},
        {0, -1, "System.ArgumentNullException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Send(c.size, c.length), c.result) << c.size << " in " << c.length;
    // Only the three accepted cases were queued; a refused record leaves nothing behind.
    EXPECT_EQ(NativeInputGetQueuedEventCount(), 3);
    RunPlayerLoopPhase(PlayerLoopPhase::kInputEventsFixedUpdate);
    EXPECT_EQ(TakeLog(), "events 3 5:8:- 5:16:42 5:12:42;update 1;");
}

TEST_F(NativeInputBindingTest, PollingFrequencyMustBePositive)
{
    for (float frequency : {0.0f, -5.0f})
    {
        ManagedCall call = Call("SetPollingFrequency", 1);
        call.AddFloat(frequency);
        EXPECT_EQ(Text(call.Invoke(nullptr)), "System.ArgumentException");
    }
    // The refused values 0 and -5 left the frequency at 30. Both 30 and 60 are exact as float, so
    // comparing them with a double is exact too.
    EXPECT_EQ(NativeInputGetPollingFrequency(), 30.0);
    ManagedCall call = Call("SetPollingFrequency", 1);
    call.AddFloat(60.0f);
    EXPECT_EQ(Text(call.Invoke(nullptr)), "ok");
    EXPECT_EQ(NativeInputGetPollingFrequency(), 60.0);
}
} // namespace
