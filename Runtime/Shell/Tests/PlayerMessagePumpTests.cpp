/*
 * Drives the player's message pump and single idle ticks without a real window, input system or
 * quit sequence. A function in phase 0 counts frames, and the installed interfaces supply the
 * script's quit request and record each attempt to quit. Quit requests come either from the script
 * or from a signal, and both end in TryQuit, whose answer decides whether the player goes on. The
 * pause tests follow the pause state through 0, 1 and 2. State is shared through globals, so SetUp
 * and TearDown both reset it.
 */
#include <gtest/gtest.h>

#include <vector>

#include <signal.h>
#include <unistd.h>

#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Loop/BatchModeWindow.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "Runtime/Shell/Services/PlayerServices.h"

namespace
{
int s_Frames = 0;
bool s_QuitRequested = false;
std::vector<bool> s_QuitCalls; // the force flag of each call
// The answer TryQuit gives; tests set it to false to play a refused quit.
bool s_AcceptQuit = true;
std::vector<bool> s_PauseNotices;

void RecordPause(bool paused)
{
    s_PauseNotices.push_back(paused);
}

class RecordQuit final : public PlayerQuitSequenceInterface
{
public:
    bool TryQuit(bool force) override
    {
        s_QuitCalls.push_back(force);
        return s_AcceptQuit;
    }
};

// The script's quit request as the test sets it.
class QuitRequestInput final : public PlayerInputInterface
{
public:
    bool IsQuitRequested() override { return s_QuitRequested; }

public:
    // The rest answers as while nothing is installed.
    void SetQuitFlags() override {}
    bool AreQuitFlagsClear() override { return false; }
    void UpdateInputFrame(bool paused) override { (void)paused; }
    void ResetInput() override {}
};

// A frame counter in phase 0, a script quit request the test sets, build
// settings (pausing needs them) and a recorded quit sequence.
class PlayerMessagePumpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPlayerLoopPhase(PlayerLoopPhase::kUpdateFrameTiming, [] { ++s_Frames; });
        s_Frames = 0;
        s_QuitRequested = false;
        s_QuitCalls.clear();
        s_AcceptQuit = true;
        s_PauseNotices.clear();
        GetPlayerState() = PlayerState();
        // A new PlayerState is not relied on to be running; the quit tests need this flag set so
        // that they can see it cleared or kept.
        GetPlayerState().playerRunning = true;
        SetPlayerPauseStateValue(0);
        GetPlayerPauseCallbacks().Register(&RecordPause);
        m_Build = Object::Produce<BuildSettings>();
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, m_Build);
        ClearPlayerMessages();
    }
    void TearDown() override
    {
        // The slot is emptied before the object is destroyed, so the manager table never points at
        // a dead BuildSettings.
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, nullptr);
        DestroyObjectInstance(m_Build);
        GetPlayerPauseCallbacks().Unregister(&RecordPause);
        SetPlayerPauseStateValue(0);
        GetPlayerState() = PlayerState();
        ClearPlayerMessages();
    }

    ScopedPlayerLoopTable m_Table;
    RecordQuit m_Quit;
    ScopedSeamInstall<PlayerQuitSequenceInterface> m_QuitInstall{PlayerQuitSequenceSeam(), &m_Quit};
    QuitRequestInput m_Input;
    ScopedSeamInstall<PlayerInputInterface> m_InputInstall{PlayerInputSeam(), &m_Input};
    // No time manager to pause.
    ScopedSeamInstall<PlayerTimeInterface> m_TimeInstall{PlayerTimeSeam(), &PlayerTimeSeam().GetNullImplementation()};
    BuildSettings* m_Build = nullptr;
};

TEST_F(PlayerMessagePumpTest, ScriptQuitEndsThePumpWithCodeZero)
{
    // This phase runs after phase 0, so s_Frames already includes the current frame. The request
    // made in frame 3 is seen before a fourth frame starts, which is why the count stays at 3.
    SetPlayerLoopPhase(PlayerLoopPhase::kAsyncUploadTimeSlice,
                       []
                       {
                           if (s_Frames == 3)
                               s_QuitRequested = true;
                       });
    EXPECT_EQ(PlayerMessagePump(), 0);
    EXPECT_EQ(s_Frames, 3);
    EXPECT_EQ(s_QuitCalls, std::vector<bool>{false});
    EXPECT_TRUE(GetPlayerState().quitAccepted);
    EXPECT_FALSE(GetPlayerState().playerRunning);
}

TEST_F(PlayerMessagePumpTest, RefusedScriptQuitKeepsThePlayerRunning)
{
    s_AcceptQuit = false;
    s_QuitRequested = true;
    PlayerIdleTick();
    EXPECT_EQ(s_QuitCalls.size(), 1u);
    EXPECT_TRUE(GetPlayerState().playerRunning);
    EXPECT_FALSE(GetPlayerState().quitAccepted);
    EXPECT_EQ(s_Frames, 1);
    // A refused quit must leave no message behind, or a later pump would act on it.
    PlayerMessage message;
    EXPECT_FALSE(PeekPlayerMessage(message));
}

TEST_F(PlayerMessagePumpTest, PauseRequestRunsOneMoreFrameThenHolds)
{
    SetPlayerPause(1, true);
    EXPECT_EQ(GetPlayerPauseState(), 1);
    EXPECT_TRUE(s_PauseNotices.empty()); // a request sends nothing
    // The tick with state 1 still runs a frame, then moves the state to 2 and sends the pause
    // notice. The next tick finds 2 and runs no frame.
    PlayerIdleTick();
    EXPECT_EQ(GetPlayerPauseState(), 2);
    EXPECT_EQ(s_Frames, 1);
    EXPECT_EQ(s_PauseNotices, std::vector<bool>{true});
    PlayerIdleTick();
    EXPECT_EQ(s_Frames, 1);
    // A request for 1 never replaces 2; resuming notifies once.
    SetPlayerPause(1, true);
    EXPECT_EQ(GetPlayerPauseState(), 2);
    SetPlayerPause(0, true);
    EXPECT_EQ(s_PauseNotices, (std::vector<bool>{true, false}));
    PlayerIdleTick();
    EXPECT_EQ(s_Frames, 2);
}

TEST_F(PlayerMessagePumpTest, PauseNeedsBuildSettings)
{
    // With the slot empty even a direct request for 2 is dropped, and the state stays 0.
    GlobalManagerSlots::SetManager(kBuildSettingsSlot, nullptr);
    SetPlayerPause(2, true);
    EXPECT_EQ(GetPlayerPauseState(), 0);
}

TEST_F(PlayerMessagePumpTest, SignalClosesTheBatchWindowAndEndsThePump)
{
    BatchModeWindow* window = BatchModeWindow::Create(String("Test"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetBatchModeWindow(), window);
    SetPlayerLoopPhase(PlayerLoopPhase::kAsyncUploadTimeSlice,
                       []
                       {
                           // Called from inside a frame, as a signal could arrive; the pump picks
                           // the request up afterwards and turns it into a close of the batch
                           // window.
                           if (s_Frames == 2)
                               RequestCloseFromSignal();
                       });
    EXPECT_EQ(PlayerMessagePump(), 0);
    EXPECT_EQ(s_QuitCalls, std::vector<bool>{false});
    // An accepted close removes the window but not the BatchModeWindow object, which has to be
    // destroyed separately.
    EXPECT_FALSE(window->HasWindow());
    window->Destroy();
    EXPECT_EQ(GetBatchModeWindow(), nullptr);
}

TEST_F(PlayerMessagePumpTest, WithoutABatchWindowASignalStaysForTheMainWindow)
{
    ASSERT_EQ(GetBatchModeWindow(), nullptr);
    RequestCloseFromSignal();
    PlayerMessage message;
    EXPECT_FALSE(PeekPlayerMessage(message));
    // Taking the request also clears it, so the second call finds nothing.
    EXPECT_TRUE(TakeCloseRequestFromSignal());
    EXPECT_FALSE(TakeCloseRequestFromSignal());
}

TEST_F(PlayerMessagePumpTest, RefusedCloseKeepsTheBatchWindow)
{
    s_AcceptQuit = false;
    BatchModeWindow* window = BatchModeWindow::Create(String("Test"));
    ASSERT_NE(window, nullptr);
    RequestCloseFromSignal();
    PlayerMessage message;
    // With a batch window present, peeking turns the pending signal into a close message;
    // dispatching that message is what asks TryQuit.
    ASSERT_TRUE(PeekPlayerMessage(message));
    EXPECT_EQ(message.kind, kPlayerMessageClose);
    DispatchPlayerMessage(message);
    EXPECT_TRUE(window->HasWindow());
    // The signal was used up by the first peek, so a refusal does not bring the close back.
    EXPECT_FALSE(PeekPlayerMessage(message));
    window->Destroy();
}

// After the player's end its quit handlers stay: a signal during the exit
// work that follows is one more quit request, not a death by the signal.
TEST_F(PlayerMessagePumpTest, AfterThePlayersEndAQuitSignalIsStillAQuitRequest)
{
    struct sigaction term = {}, interrupt = {}, alarmed = {};
    // A null new action only reads the current one. The handlers belong to the whole test process,
    // so they are saved before anything is installed.
    sigaction(SIGTERM, nullptr, &term);
    sigaction(SIGINT, nullptr, &interrupt);
    sigaction(SIGALRM, nullptr, &alarmed);
    InstallQuitSignalHandlers();
    KeepQuitSignalHandlersToTheEnd();
    // raise returns only after the handler has run, so the request can be checked at once. Under
    // the default action this signal would end the test process.
    raise(SIGTERM);
    EXPECT_TRUE(TakeCloseRequestFromSignal());
    // Put back what the test found.
    alarm(0);
    sigaction(SIGTERM, &term, nullptr);
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGALRM, &alarmed, nullptr);
    ClearPlayerMessages();
}
} // namespace
