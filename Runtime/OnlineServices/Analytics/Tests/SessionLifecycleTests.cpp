/*
 * Drives PlayerSessionTracker through its states with a hand-moved clock and in-memory
 * preferences, then compares what it announces with what it stores. The fixture registers Record
 * as a state callback, which appends to s_Announced. The tests advance the clock between state
 * changes to separate foreground time, which counts as elapsed, from background time, which
 * decides whether the session expires.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/OnlineServices/Analytics/PlayerSessionTracker.h"
#include "Runtime/OnlineServices/Analytics/Tests/AnalyticsTestSupport.h"

namespace
{
struct Announcement
{
    int32_t state;
    uint64_t sessionId;
    uint64_t elapsed;
};
std::vector<Announcement> s_Announced;

void Record(int32_t state, uint32_t idLow, uint32_t idHigh, uint32_t elapsedLow, uint32_t elapsedHigh)
{
    // The id and the elapsed time arrive as 32-bit halves. The high half is widened before the
    // shift, because shifting a 32-bit value by 32 is undefined. High 1 and low 2 give 4294967298.
    s_Announced.push_back({state, (uint64_t(idHigh) << 32) | idLow, (uint64_t(elapsedHigh) << 32) | elapsedLow});
}

class SessionTrackerTest : public ::testing::Test
{
protected:
    SessionTrackerTest() : clock(1700000000000) { GetPlayerSessionStateCallbacks().Register(&Record); }
    ~SessionTrackerTest() override
    {
        // The callback list outlives the fixture, so Record must be taken out again. Clearing the
        // records lets the next test start with none.
        GetPlayerSessionStateCallbacks().Unregister(&Record);
        s_Announced.clear();
    }
    // Members are built in this order and destroyed in reverse, so the tracker lives entirely
    // within the time both fakes are installed.
    ScopedAnalyticsPreferences preferences;
    ScopedAnalyticsClock clock;
    PlayerSessionTracker tracker;
};
} // namespace

TEST_F(SessionTrackerTest, TheFirstStartCreatesAndStoresASession)
{
    tracker.SetSessionState(PlayerSessionTracker::kStarted);
    ASSERT_EQ(s_Announced.size(), 1u);
    EXPECT_NE(s_Announced[0].sessionId, 0u);
    // The top bit is clear, so the id also fits a signed 64-bit number.
    EXPECT_EQ(s_Announced[0].sessionId >> 63, 0u);
    EXPECT_EQ(s_Announced[0].elapsed, 0u);
    EXPECT_EQ(preferences.Get(kSessionIdKey), std::to_string(s_Announced[0].sessionId));
    EXPECT_EQ(preferences.Get(kSessionElapsedKey), "0");
    // A second start is no change.
    tracker.SetSessionState(PlayerSessionTracker::kStarted);
    EXPECT_EQ(s_Announced.size(), 1u);
}

TEST_F(SessionTrackerTest, StatesOtherThanStartAreIgnoredWhileStopped)
{
    tracker.SetSessionState(PlayerSessionTracker::kPaused);
    tracker.SetSessionState(PlayerSessionTracker::kResumed);
    EXPECT_TRUE(s_Announced.empty());
    EXPECT_EQ(tracker.GetState(), PlayerSessionTracker::kStopped);
}

TEST_F(SessionTrackerTest, ABackgroundOfMoreThanThirtyMinutesStartsANewSession)
{
    tracker.SetSessionState(PlayerSessionTracker::kStarted);
    const uint64_t first = tracker.GetSessionId();
    // Ten seconds in the foreground give 10000 at the pause. The following background time adds
    // nothing, and five more seconds after the resume give 15000.
    clock.Advance(10000);
    tracker.SetSessionState(PlayerSessionTracker::kPaused);
    EXPECT_EQ(s_Announced.back().elapsed, 10000u);
    EXPECT_EQ(preferences.Get(kSessionElapsedKey), "10000");
    // Exactly the limit keeps the session and its elapsed time.
    clock.Advance(PlayerSessionTracker::kSessionExpiryMs);
    tracker.SetSessionState(PlayerSessionTracker::kResumed);
    EXPECT_EQ(s_Announced.back().sessionId, first);
    EXPECT_EQ(s_Announced.back().elapsed, 10000u);
    clock.Advance(5000);
    tracker.SetSessionState(PlayerSessionTracker::kPaused);
    EXPECT_EQ(s_Announced.back().elapsed, 15000u);
    // One millisecond past the limit is enough: the resume gets a new id and the elapsed time
    // starts at 0.
    clock.Advance(PlayerSessionTracker::kSessionExpiryMs + 1);
    tracker.SetSessionState(PlayerSessionTracker::kResumed);
    // The announced state is still "resumed", so a listener recognizes the new session by its id
    // and not by the state.
    EXPECT_EQ(s_Announced.back().state, PlayerSessionTracker::kResumed);
    EXPECT_NE(s_Announced.back().sessionId, first);
    EXPECT_EQ(s_Announced.back().elapsed, 0u);
    EXPECT_EQ(preferences.Get(kSessionIdKey), std::to_string(s_Announced.back().sessionId));
}

TEST_F(SessionTrackerTest, ABackgroundTimeInTheFutureKeepsTheStoredSession)
{
    preferences.Set(kSessionIdKey, "1234");
    preferences.Set(kSessionElapsedKey, "5000");
    // One hour ahead of the fake clock, as after a clock was set back. The time since then is
    // negative and does not count as expired, so session 1234 goes on with its 5000 ms.
    preferences.Set(kSessionBackgroundKey, std::to_string(clock.Now().load() + 3600000));
    tracker.SetSessionState(PlayerSessionTracker::kStarted);
    EXPECT_EQ(s_Announced.back().sessionId, 1234u);
    EXPECT_EQ(s_Announced.back().elapsed, 5000u);
}

TEST_F(SessionTrackerTest, StoredValuesThatAreNotNumbersStartANewSession)
{
    // The leading digits must not be taken as 12. The elapsed time is a valid number, but it is
    // dropped together with the id it belonged to.
    preferences.Set(kSessionIdKey, "12ab");
    preferences.Set(kSessionElapsedKey, "5000");
    tracker.SetSessionState(PlayerSessionTracker::kStarted);
    EXPECT_NE(s_Announced.back().sessionId, 0u);
    EXPECT_EQ(s_Announced.back().elapsed, 0u);
}

TEST_F(SessionTrackerTest, StopAddsTheForegroundTimeAndAnnouncesStateZero)
{
    tracker.SetSessionState(PlayerSessionTracker::kStarted);
    clock.Advance(2500);
    tracker.StopSession();
    EXPECT_EQ(s_Announced.back().state, PlayerSessionTracker::kStopped);
    EXPECT_EQ(s_Announced.back().elapsed, 2500u);
    // Stopping also stores the current time as the start of the background period.
    EXPECT_EQ(preferences.Get(kSessionBackgroundKey), std::to_string(clock.Now().load()));
    const size_t count = s_Announced.size();
    // The session is already stopped, so this call must announce nothing.
    tracker.StopSession();
    EXPECT_EQ(s_Announced.size(), count);
}
