/*
 * Runs a timer wheel on a hand-counted clock and checks when, in what order and how often its
 * timers fire. Each test arms entries with a byte of armed bits for their connection, then steps
 * the time. The callback records each firing and clears the bit for that kind, which lets the
 * connection be armed again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Net/Transport/SNetTimerWheel.h"
#include "Runtime/Net/Transport/Tests/SNetTestSupport.h"

namespace
{
using namespace SNet;

struct Fired
{
    TimerKind kind;
    int connection;
    uint32_t at;
};

// A wheel of 1 ms ticks up to 100 ms, started at time 0, advanced ms by ms.
struct WheelRun
{
    TimerWheel wheel{1, 100, 0};
    std::vector<Fired> fired;
    // Indexed by connection number, so a test may use only 0 to 7.
    uint8_t armed[8] = {};

    void AdvanceTo(uint32_t end)
    {
        // Counts from 0 on each call, so a second call repeats times the wheel has already seen;
        // the tests expect nothing to fire again during them.
        for (uint32_t now = 0; now <= end; ++now)
            wheel.Advance(now,
                          [&](TimerKind kind, const TimerEntry& entry)
                          {
                              armed[entry.connection] &= static_cast<uint8_t>(~(1u << kind));
                              fired.push_back({kind, entry.connection, now});
                          });
    }
};

TEST(SNetTimerWheelTest, TimersFireByTicksInKindOrderAndLongOnesWaitInTheLastSlot)
{
    ConsoleText console;
    WheelRun run;
    EXPECT_EQ(run.wheel.SlotCount(), 101u);
    // Armed in the reverse of the expected order, so the firing order below can't come from the
    // order of arming.
    EXPECT_TRUE(run.wheel.Arm(kTimerAck, {0, 0, 1}, 5, run.armed[1]));
    EXPECT_TRUE(run.wheel.Arm(kTimerPing, {0, 0, 2}, 5, run.armed[2]));
    EXPECT_TRUE(run.wheel.Arm(kTimerConnect, {0, 0, 3}, 5, run.armed[3]));
    EXPECT_TRUE(run.wheel.Arm(kTimerSend, {0, 0, 4}, 0, run.armed[4])); // at least one tick
    // Beyond the 100 ms range, yet accepted: it logs the complaint and waits as if 100 had been
    // asked, firing at 101.
    EXPECT_TRUE(run.wheel.Arm(kTimerConnect, {0, 0, 5}, 500, run.armed[5]));
    EXPECT_NE(console.Text().find("Requested timeout for connecting request is to big: {500}"), std::string::npos);
    run.AdvanceTo(100);
    ASSERT_EQ(run.fired.size(), 4u);
    EXPECT_EQ(run.fired[0].connection, 4);
    // A wait of 0 counts as 1 and fires at 2, just as 5 fires at 6.
    EXPECT_EQ(run.fired[0].at, 2u);
    // Slot 5 fires at the sixth tick: connect, then ping, then ack.
    EXPECT_EQ(run.fired[1].connection, 3);
    EXPECT_EQ(run.fired[2].connection, 2);
    EXPECT_EQ(run.fired[3].connection, 1);
    EXPECT_EQ(run.fired[3].at, 6u);
    run.AdvanceTo(101);
    ASSERT_EQ(run.fired.size(), 5u);
    EXPECT_EQ(run.fired[4].connection, 5); // after the wheel's longest wait
    EXPECT_EQ(run.fired[4].at, 101u);
}

TEST(SNetTimerWheelTest, AConnectionStandsOnceInEachList)
{
    struct Case
    {
        TimerKind kind;
        const char* complaint; // null: kept without a word
    };
    const Case cases[] = {
        {kTimerPing, "AddPing: Connection {3} has already in the list"},
        {kTimerConnect, "AddConnection: Connection {3} has already in the list"},
        {kTimerResend, "Event has already in the list"},
        {kTimerAck, nullptr},
        {kTimerSend, nullptr},
    };
    for (const Case& c : cases)
    {
        ConsoleText console;
        WheelRun run;
        EXPECT_TRUE(run.wheel.Arm(c.kind, {0, 0, 3}, 10, run.armed[3]));
        EXPECT_FALSE(run.wheel.Arm(c.kind, {0, 0, 3}, 20, run.armed[3]));
        const std::string text = console.Text();
        if (c.complaint != nullptr)
            EXPECT_NE(text.find(c.complaint), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("already"), std::string::npos) << text;
        // Runs past 21, when the refused 20 ms timer would have fired, so a second entry would
        // show up in the count.
        run.AdvanceTo(40);
        ASSERT_EQ(run.fired.size(), 1u);
        EXPECT_EQ(run.fired[0].at, 11u); // the first one stands
        // Once fired it may be armed again.
        EXPECT_TRUE(run.wheel.Arm(c.kind, {0, 0, 3}, 10, run.armed[3]));
    }
}
} // namespace
