// The video bindings run as script cases, and the module's table and phases.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/NullGfxDevice.h"
#include "Runtime/Media/Video/VideoPlayerManager.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Loop/PlayerLoop.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "modules/Video/VideoBindings.h"

namespace
{
// Runs managed cases against the video bindings, spot-checks the name tables and drives the
// render-texture phase with a fake device and a fake video interface. A case passes by returning
// an empty string; a null result is turned into the text "null", so it fails the comparison
// instead of being converted. The tests that need the script runtime or the module's start-up
// steps ask for the Mono runtime first, while the table test reads static arrays only.
std::string RunCase(const char* name)
{
    ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "VideoBindingCases"), name, 0));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr) << name;
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr() : "null";
}

TEST(VideoBindingTest, ControlledTrackCountAbove64RaisesTheArgumentError)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    EXPECT_EQ(RunCase("ControlledTrackCount"), "");
}

TEST(VideoBindingTest, UnpreparedPlayersAnswerZeroAndDestroyedOnesRaise)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    EXPECT_EQ(RunCase("AnswersBeforePreparing"), "");
}

TEST(VideoBindingTest, TablesNameTheVideoClasses)
{
    // Indexes 71 and 9 are the last entries before the terminators, so an entry added or removed
    // earlier in either list shifts them and fails here.
    EXPECT_STREQ(GetVideoPlayerBindingNames()[0], "SorviEngine.Video.VideoPlayer::get_source");
    EXPECT_STREQ(GetVideoPlayerBindingNames()[71], "SorviEngine.Video.VideoPlayer::set_sendFrameReadyEvents");
    EXPECT_STREQ(GetVideoClipBindingNames()[9], "SorviEngine.Video.VideoClip::GetAudioLanguage");
}

TEST(VideoBindingTest, StartUpInstallsBothVideoPhases)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr); // the modules' initialise steps ran
    // The phases are only looked up, not run, so this checks installation alone.
    EXPECT_NE(GetPlayerLoopPhase(PlayerLoopPhase::kVideoUpdate), nullptr);
    EXPECT_NE(GetPlayerLoopPhase(PlayerLoopPhase::kVideoRenderTextures), nullptr);
}

// The render-texture phase calls the video interface only while the game
// runs and the device can render; without an interface it is skipped.
TEST(VideoBindingTest, TheRenderTexturePhaseWaitsForARunningGameAndAValidDevice)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    // A null device whose validity the test can switch from one row to the next.
    struct Device : NullGfxDevice
    {
        Device() : NullGfxDevice(kMemGfxDevice) {}
        bool IsValidState() override { return valid; }
        bool valid = true;
    } device;
    // Counts render calls; the other overrides do nothing.
    struct Video : VideoInterface
    {
        void RenderToTextureTargets() override { ++renders; }
        void SetPaused(bool) override {}
        void UpdateClocks() override {}
        int renders = 0;
    } video;
    // The phase works on process-wide state, so the earlier values are kept to be put back at the
    // end.
    GfxDevice* previousDevice = GetGfxDevice();
    VideoInterface* previousVideo = GetVideoInterface();
    const bool wasRunning = IsGameRunning();
    SetGfxDeviceForThread(&device);
    struct Case
    {
        bool running, valid, interface;
        int renders;
    };
    // The first row meets all three conditions and expects one call. Each later row turns off
    // exactly one of them and expects none, which shows that no condition can be left out.
    for (const Case& c : {Case{true, true, true, 1}, Case{false, true, true, 0}, Case{true, false, true, 0},
                          Case{true, true, false, 0}})
    {
        // Reset per row, so the expected number is for one run of the phase and not a running
        // total.
        video.renders = 0;
        SetGameRunning(c.running);
        device.valid = c.valid;
        SetVideoInterface(c.interface ? &video : nullptr);
        RunPlayerLoopPhase(PlayerLoopPhase::kVideoRenderTextures);
        EXPECT_EQ(video.renders, c.renders) << c.running << c.valid << c.interface;
    }
    // The fakes live on this function's stack, so the globals must stop pointing at them before it
    // returns. The loop uses non-fatal checks, so a failed row still reaches this point.
    SetVideoInterface(previousVideo);
    SetGameRunning(wasRunning);
    SetGfxDeviceForThread(previousDevice);
}
} // namespace
