// What the VR layer does for the rest of the player: the headset's audio
// devices, the output window made again, the output stopped before the
// graphics resources go, and the device's own start-up splash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Tools/Testing/InactiveVRDevice.h"
#include "Runtime/Devices/VR/Tests/VRFakeAudio.h"
#include "Runtime/Devices/VR/Tests/VRFakeGraphicsDevice.h"
#include "Runtime/Devices/VR/Tests/VRFakeRendering.h"
#include "Runtime/Devices/VR/VRDevice.h"
#include "Runtime/Devices/VR/VRPlayerHooks.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Shell/Loop/PlayerMessagePump.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Services/PlayerServices.h"

namespace
{
// What the headset names; null names nothing.
const uint8_t kNoDevice[16] = {};
uint8_t s_Output[16];
uint8_t s_Input[16];
// The callbacks hand out these pointers, so a test can change the answer to null, or change the
// bytes behind an unchanged pointer.
const void* s_OutputAnswer = nullptr;
const void* s_InputAnswer = nullptr;
const void* HeadsetOutput()
{
    return s_OutputAnswer;
}
const void* HeadsetInput()
{
    return s_InputAnswer;
}
bool Present()
{
    return true;
}
// The render-thread events the module receives, as "event value".
std::vector<std::string> s_RenderEvents;
void RecordRenderEvent(int event, uint32_t value)
{
    s_RenderEvents.push_back(std::to_string(event) + " " + std::to_string(value));
}
bool Initialize(VRDeviceInfo* info)
{
    // Without this hook the events RecreateWindow sends would not reach s_RenderEvents.
    info->OnRenderThreadEvent = &RecordRenderEvent;
    return true;
}

// Builds a descriptor whose audio callbacks are present only as asked. The name has to match the
// one SetUp enables and Load requests.
VRDeviceDescriptor Headset(bool output, bool input)
{
    VRDeviceDescriptor descriptor;
    // Leaves each callback not set below null.
    std::memset(&descriptor, 0, sizeof(descriptor));
    std::strcpy(descriptor.name, "Headset");
    std::strcpy(descriptor.familyName, "Headset");
    descriptor.Initialize = &Initialize;
    descriptor.IsPresent = &Present;
    descriptor.GetAudioOutputId = output ? &HeadsetOutput : nullptr;
    descriptor.GetAudioInputId = input ? &HeadsetInput : nullptr;
    return descriptor;
}

// Spells an id the way the audio fake records it, so both sides of a comparison use the same text.
std::string Bytes(const uint8_t* id)
{
    return FakeVRAudio::Name(id);
}

class VRPlayerHooksTest : public ::testing::Test
{
protected:
    // The fixture's members are built before this runs, so the fakes already sit in their seams
    // when the hooks register and a device loads.
    void SetUp() override
    {
        m_PreviousBuild = GlobalManagerSlots::GetManager(kBuildSettingsSlot);
        m_Build = Object::Produce<BuildSettings>();
        m_Build->Reset();
        m_Build->enabledVRDevices.push_back(String("Headset"));
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, m_Build);
        // Registrations are global, so one left by another test could otherwise be picked up here.
        ClearRegisteredVRDevices();
        std::memset(s_Output, 'o', sizeof(s_Output));
        std::memset(s_Input, 'i', sizeof(s_Input));
        s_OutputAnswer = s_Output;
        s_InputAnswer = s_Input;
        RegisterVRPlayerHooks();
    }
    void TearDown() override
    {
        // The hooks go first, then the device while its build settings are still in the slot. The
        // slot gets its previous object back before m_Build is destroyed, so it never points at a
        // dead object.
        UnregisterVRPlayerHooks();
        manager.DestroyDevice();
        ClearRegisteredVRDevices();
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, m_PreviousBuild);
        DestroyObjectInstance(m_Build);
    }
    // Only for a descriptor that is expected to load, since the active device is dereferenced
    // unchecked.
    VRActiveDevice& Load(const VRDeviceDescriptor& descriptor)
    {
        RegisterVRDevice(descriptor);
        manager.CreateDeviceFromList({String("Headset")}, true);
        return *VRDevice::GetActiveDevice();
    }

    // Members are destroyed in reverse order, so each install must be declared after its fake: the
    // seam then lets go before the fake dies.
    VRDevice manager;
    FakeVRAudio audio;
    ScopedSeamInstall<AudioInterface, ModuleInterfaceSeam> audioInstall{AudioSeam(), &audio};
    FakeVRRendering rendering;
    ScopedSeamInstall<VRRenderingInterface> renderingInstall{VRRenderingSeam(), &rendering};
    FakeVRGraphicsDevice graphics;
    ScopedSeamInstall<VRGraphicsDeviceInterface> graphicsInstall{VRGraphicsDeviceSeam(), &graphics};

private:
    Object* m_PreviousBuild = nullptr;
    BuildSettings* m_Build = nullptr;
};

TEST_F(VRPlayerHooksTest, TheHeadsetsAudioDevicesAreAppliedAtStartWhenTheyChangeAndAfterAnAudioReinit)
{
    // Loading alone applies both ids; output is not enabled yet.
    VRActiveDevice& device = Load(Headset(true, true));
    EXPECT_EQ(audio.outputs, std::vector<std::string>{Bytes(s_Output)});
    EXPECT_EQ(audio.inputs, std::vector<std::string>{Bytes(s_Input)});
    EXPECT_EQ(Bytes(device.GetAppliedAudioOutputId()), Bytes(s_Output));

    // Each frame of output looks for other devices; the same ones are left be.
    device.EnableOutput();
    device.EarlyUpdate();
    EXPECT_EQ(audio.outputs.size(), 1u);
    const std::string firstInput = Bytes(s_Input);
    // The callback still returns the same pointer, so the change is found only if the device
    // compares bytes with a copy it kept.
    s_Input[0] = 'j';
    device.EarlyUpdate();
    EXPECT_EQ(audio.inputs, (std::vector<std::string>{firstInput, Bytes(s_Input)}));
    EXPECT_EQ(audio.outputs.size(), 2u) << "both are applied again";
    // A device that names nothing is no change.
    s_InputAnswer = nullptr;
    // Both counts stand at 2 by now, and the null answer adds no input.
    device.EarlyUpdate();
    EXPECT_EQ(audio.inputs.size(), 2u);

    // The audio system made its output again: the headset's devices again.
    GetGlobalCallbacks().audioOutputReinitialized.Invoke();
    // The third output comes from the reinit. Unlike the per-frame check, this applies the null
    // input too, which turns into the default one.
    EXPECT_EQ(audio.outputs.size(), 3u);
    EXPECT_EQ(audio.inputs.back(), "default");
    EXPECT_EQ(Bytes(device.GetAppliedAudioInputId()), Bytes(kNoDevice)) << "no microphone stores zeros";

    // Going away puts the default output back.
    manager.DestroyDevice();
    EXPECT_EQ(audio.outputs.back(), "default");
}

TEST_F(VRPlayerHooksTest, ARefusedOutputWarnsAndKeepsTheLastIdsAndDisabledAudioIsLeftAlone)
{
    // Set before Load, because the output is applied while the device loads.
    audio.acceptOutput = false;
    LogCapture log;
    VRActiveDevice& device = Load(Headset(true, false));
    EXPECT_EQ(log.Count("VR: Error setting active audio output driver.  Falling back to default."), 1u);
    // Nothing was accepted before the refusal, so the last ids are still the initial zeros.
    EXPECT_EQ(Bytes(device.GetAppliedAudioOutputId()), Bytes(kNoDevice));
    // Only a device that names both devices is asked for changes.
    device.EnableOutput();
    // This descriptor names no input, so the frame does not try the output a second time.
    device.EarlyUpdate();
    EXPECT_EQ(audio.outputs.size(), 1u);

    audio.disabled = true;
    // Called directly, so the disabled audio system is what keeps the counts unchanged, not the
    // per-frame check.
    device.ApplyAudioDevices();
    EXPECT_EQ(audio.outputs.size(), 1u);
    EXPECT_TRUE(audio.inputs.empty());
}

TEST_F(VRPlayerHooksTest, RecreatingTheWindowGoesToTheRenderThreadAndALostDeviceIsLogged)
{
    VRActiveDevice& device = Load(Headset(false, false));
    // Drops whatever loading sent, so the check below sees RecreateWindow's events alone.
    s_RenderEvents.clear();
    device.RecreateWindow(false);
    EXPECT_TRUE(s_RenderEvents.empty()) << "nothing while the output does not run";
    device.EnableOutput();
    // The event text is "6" followed by destroyFirst as 0 or 1, and it is sent even when the
    // device is lost. The message is logged only for a lost device with destroyFirst false.
    const struct
    {
        bool destroyFirst, lost;
        const char* event;
        size_t logged;
    } cases[] = {
        {false, false, "6 0", 0},
        {false, true, "6 0", 1},
        {true, true, "6 1", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("event ") + c.event + (c.lost ? ", device lost" : ""));
        graphics.lost = c.lost;
        s_RenderEvents.clear();
        // A new capture for each case, so a message from the case before is not counted again.
        LogCapture log;
        device.RecreateWindow(c.destroyFirst);
        EXPECT_EQ(s_RenderEvents, std::vector<std::string>{c.event});
        EXPECT_EQ(log.Count("Could not recreate VR window because GfxDevice is in an invalid state (device lost)"),
                  c.logged);
    }
}

TEST_F(VRPlayerHooksTest, TheOutputStopsBeforeTheGraphicsResourcesGo)
{
    // Without a device the list has nothing to stop.
    GetGlobalCallbacks().graphicsResourcesReleased.Invoke();
    VRActiveDevice& device = Load(Headset(false, false));
    device.EnableOutput();
    // Without this, a device that never started would pass the check for a stopped one.
    ASSERT_TRUE(device.IsActive());
    GetGlobalCallbacks().graphicsResourcesReleased.Invoke();
    EXPECT_FALSE(device.IsActive());
    EXPECT_EQ(VRDevice::GetActiveDevice(), &device) << "only the output stops";
}

TEST_F(VRPlayerHooksTest, TheStartupSceneIsTheDevicesSplashWhenItWantsOne)
{
    EXPECT_FALSE(PlayerVRDeviceSeam()->StartVRSplash()) << "no device";
    // The splash's scene itself is another test's: it makes nothing here.
    ScopedSeamInstall<VRSplashSceneInterface> scene{VRSplashSceneSeam(), &VRSplashSceneSeam().GetNullImplementation()};
    Object* previous = GlobalManagerSlots::GetManager(kPlayerSettingsSlot);
    PlayerSettings* settings = Object::Produce<PlayerSettings>();
    settings->Reset();
    GlobalManagerSlots::SetManager(kPlayerSettingsSlot, settings);
    VRActiveDevice& device = Load(Headset(false, false));
    for (bool wanted : {false, true})
    {
        // Changed while the device is loaded: each call to StartVRSplash has to read the setting
        // afresh.
        settings->splashScreen.m_ShowSorviSplashScreen = wanted;
        EXPECT_EQ(PlayerVRDeviceSeam()->StartVRSplash(), wanted);
        EXPECT_EQ(device.ShowsSplashScreen(), wanted);
    }
    // Destroyed here rather than left to TearDown, so the device is gone before the settings it
    // was using.
    manager.DestroyDevice();
    GlobalManagerSlots::SetManager(kPlayerSettingsSlot, previous);
    DestroyObjectInstance(settings);
}
} // namespace

namespace
{
// A device that refuses one pause state and notes what it hears.
class PauseDevice final : public InactiveVRDevice
{
public:
    bool AllowPause(int pauseState) override { return pauseState != refused; }
    void SetPaused(bool paused) override { heard.push_back(paused); }
    bool IsActive() override { return active; }
    bool IsHeadMounted() override { return headMounted; }
    // Tests pass pause states 0 to 2, so -1 refuses none of them.
    int refused = -1;
    // One entry per SetPaused call, true for paused and false for running, in order.
    std::vector<bool> heard;
    bool active = false;
    bool headMounted = false;
};

// Player settings of the test's own in the global slot, put back after.
class ScopedPlayerSettings
{
public:
    // The settings are not reset here, so a test sets the fields it depends on.
    ScopedPlayerSettings()
    {
        m_Previous = GlobalManagerSlots::GetManager(kPlayerSettingsSlot);
        settings = Object::Produce<PlayerSettings>();
        GlobalManagerSlots::SetManager(kPlayerSettingsSlot, settings);
    }
    ~ScopedPlayerSettings()
    {
        // Put back before the delete, so the slot never holds a destroyed object.
        GlobalManagerSlots::SetManager(kPlayerSettingsSlot, m_Previous);
        DestroyObjectInstance(settings);
    }
    PlayerSettings* settings = nullptr;

private:
    Object* m_Previous = nullptr;
};

// An active head-mounted device keeps the player running without focus and
// holds the setting; any other device leaves both to the player settings.
TEST_F(VRPlayerHooksTest, AnActiveHeadsetRunsThePlayerInTheBackgroundAndHoldsTheSetting)
{
    ScopedPlayerSettings scoped;
    PauseDevice device;
    const struct
    {
        // The last column is whether the device itself demands running in the background, which
        // takes all three conditions before it.
        bool installed, active, headMounted, required;
    } cases[] = {
        {false, false, false, false},
        {true, false, true, false},
        {true, true, false, false},
        {true, true, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.installed) + std::to_string(c.active) + std::to_string(c.headMounted));
        // Each case starts from off, since the case before may have turned the setting on.
        scoped.settings->runInBackground = false;
        device.active = c.active;
        device.headMounted = c.headMounted;
        SetVRDeviceInterface(c.installed ? &device : nullptr);
        EXPECT_EQ(ShouldRunInBackground(), c.required);
        EXPECT_FALSE(GetRunInBackground()) << "the getter reads the setting itself";
        SetRunInBackground(true);
        // In the last case the write is ignored and the setting stays false; in the other three it
        // becomes true.
        EXPECT_EQ(scoped.settings->runInBackground, !c.required);
        // True for either reason: the headset demands it, or the setting has just been turned on.
        EXPECT_TRUE(ShouldRunInBackground());
    }
    // The device is a local, so the global seam must forget it before the test returns.
    SetVRDeviceInterface(nullptr);
}

// Turning it on resumes a paused player when the device accepts running,
// and tells the device; a refusing device keeps the pause.
TEST_F(VRPlayerHooksTest, TurningRunInBackgroundOnResumesOnlyWhenTheDeviceAllowsIt)
{
    ScopedPlayerSettings scoped;
    // The pause state is global and outlives the test, so it is saved here and put back at the
    // end.
    const int previous = GetPlayerPauseState();
    PauseDevice device;
    SetVRDeviceInterface(&device);
    // Refusing state 0 means refusing to run, so the pause stays at 2 and the device hears
    // nothing. With -1 the state goes from 2 to 0 and the device hears one false.
    for (int refused : {0, -1})
    {
        SCOPED_TRACE(refused);
        scoped.settings->runInBackground = false;
        device.heard.clear();
        device.refused = refused;
        // Sets the state without telling the device; otherwise heard would hold an entry in the
        // refused case too.
        SetPlayerPauseStateValue(2);
        SetRunInBackground(true);
        // The setting changes even when the device refuses to resume.
        EXPECT_TRUE(scoped.settings->runInBackground);
        EXPECT_EQ(GetPlayerPauseState(), refused == 0 ? 2 : 0);
        EXPECT_EQ(device.heard, refused == 0 ? std::vector<bool>{} : std::vector<bool>{false});
    }
    SetVRDeviceInterface(nullptr);
    SetPlayerPauseStateValue(previous);
}

TEST_F(VRPlayerHooksTest, TheDeviceMayRefuseAPauseAndHearsOfTheOnesThatHappen)
{
    const int previous = GetPlayerPauseState();
    SetPlayerPauseStateValue(0);
    PauseDevice device;
    SetVRDeviceInterface(&device);
    device.refused = 2;
    // Refused, so the state stays 0 and the device is not told; the expected list below has no
    // entry for it.
    SetPlayerPause(2, false);
    EXPECT_EQ(GetPlayerPauseState(), 0);
    device.refused = -1;
    // Three accepted changes, to 1, 2 and 0, give only two notices: one true, then false for
    // running again.
    SetPlayerPause(1, false);
    SetPlayerPause(2, false);
    SetPlayerPause(0, false);
    EXPECT_EQ(GetPlayerPauseState(), 0);
    EXPECT_EQ(device.heard, (std::vector<bool>{true, false})) << "only the paused and the running state are told";
    SetVRDeviceInterface(nullptr);
    SetPlayerPauseStateValue(previous);
}
} // namespace
