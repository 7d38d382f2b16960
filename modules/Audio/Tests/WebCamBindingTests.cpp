// The webcam and movie texture bindings run as script cases over a fake capture device.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Media/Video/CustomWebCamDevices.h"
#include "Runtime/Media/Video/MovieTexture.h"
#include "Runtime/Media/WebCam/DirectShowCapture.h"
#include "Runtime/Media/WebCam/Tests/FakeCaptureLayer.h"
#include "Runtime/Media/WebCam/WebCamTexture.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingClassLookup.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Tools/Media/OggTheoraTestWriter.h"
#include "modules/Audio/AudioBindings.h"

namespace
{
// Runs a case; an answer "log:<text>" asks for that text in the log.
void RunCase(const char* name, Object* argument = nullptr)
{
    // The parameter count is part of the lookup, so a case that takes an object must declare
    // exactly one parameter and the others none.
    ManagedCall call(FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "WebCamBindingCases"), name,
                                               argument != nullptr ? 1 : 0));
    ASSERT_FALSE(call.method.IsNull()) << name;
    if (argument != nullptr)
        call.AddObject(GetScriptingWrapper(argument));
    // Capturing starts after the lookup and the wrapping of the argument, so only messages from
    // the call itself are counted.
    LogCapture log;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    ASSERT_EQ(exception, nullptr) << name;
    const std::string answer = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr();
    // An answer of "log:abc" is cut after its four-character prefix, and "abc" must then have been
    // logged exactly once. Without the prefix, anything but an empty answer is the script's own
    // account of what failed.
    if (answer.rfind("log:", 0) == 0)
        EXPECT_EQ(log.Count(answer.substr(4)), 1u) << name << ": " << answer;
    else
        EXPECT_EQ(answer, "") << name;
}

// A fake layer in the seam; the device list and slots are put back to no devices at the end.
class WebCamBindingTest : public ::testing::Test
{
protected:
    // Declared before the install that points at it: members are destroyed in reverse order, so
    // the seam is released while the layer still exists.
    FakeCaptureLayer layer;
    ScopedSeamInstall<CaptureLayerInterface> install{CaptureLayerSeam(), &layer};

    void SetUp() override
    {
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        ASSERT_NE(GetWebCamBackend(), nullptr);
    }
    void TearDown() override
    {
        RemoveCustomWebCamDevices();
        // Goes over every slot rather than the ones a test used, so a case that fails halfway
        // leaves no device running.
        for (int i = 0; i < DirectShowCapture::kMaxDevices; ++i)
            GetWebCamBackend()->StopDevice(i);
        // Nested over the fake layer for the rest of this function. Enumerating through it leaves
        // the device list empty, so no later test sees this test's cameras.
        NullCaptureLayerInterface none;
        ScopedSeamInstall<CaptureLayerInterface> noDevices(CaptureLayerSeam(), &none);
        std::vector<WebCamDeviceEntry> devices;
        WebCamTexture::EnumerateDevices(devices, true);
    }
    void Refresh()
    {
        // The returned list is dropped; the call is made for its refresh, which picks up devices
        // added to the fake layer after construction.
        std::vector<WebCamDeviceEntry> devices;
        WebCamTexture::EnumerateDevices(devices, true);
    }
};

TEST_F(WebCamBindingTest, PixelArraysCheckTheirSizes)
{
    FakeCaptureDevice& device = layer.AddDevice("Cam");
    // One 4 by 4 size is offered. The interval expected below, 10000000 / 29 = 344827, lies
    // between the last two numbers.
    device.capabilities[0] = {kCaptureSubtypeRGB32, 4, 4, 1, 4, 4, 1, 333333, 2000000};
    device.streamIntervalMs = 0;
    Refresh();
    RunCase("PixelArrays");
    // 29.97 frames a second were asked as 29.
    EXPECT_EQ(device.GetFormat().averageTimePerFrame, 10000000 / 29);
}

TEST_F(WebCamBindingTest, DevicesListCustomOnesAfterTheHardwareOnesOnce)
{
    layer.AddDevice("Cam");
    layer.AddDevice("Back");
    // "Cam" is now both a hardware and a custom device and must be listed once, while "Extra"
    // exists only as a custom one and comes last.
    AddCustomWebCamDevice(CustomWebCamDevice{"Cam", false, nullptr});
    AddCustomWebCamDevice(CustomWebCamDevice{"Extra", false, nullptr});
    RunCase("Devices");
}

TEST_F(WebCamBindingTest, WithoutACameraTheTextureDoesNotPlay)
{
    Refresh();
    RunCase("NoCamera");
}

TEST(MovieTextureBindingTest, AMovieWithoutItsDurationCommentAnswersMinusOne)
{
    ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
    OggTheoraTestFile file;
    file.frameCount = 3;
    const std::vector<uint8_t> bytes = WriteOggTheoraTestFile(file);
    MovieTexture* movie = Object::Produce<MovieTexture>();
    movie->SetMovieData(bytes.data(), bytes.size());
    movie->OnCreatedOrLoaded(kAwakeModeDefault);
    RunCase("MovieDuration", movie);
    // The movie was produced by this test, so the test also destroys it, after the script case has
    // finished with its wrapper.
    DestroyObjectInstance(movie);
}

TEST(WebCamBindingTableTest, TheWebCamTableHoldsTwentyBindings)
{
    const char* const* names = GetWebCamTextureBindingNames();
    // The table carries no length; its null entry ends the walk and is not counted.
    int count = 0;
    while (names[count] != nullptr)
        ++count;
    EXPECT_EQ(count, 20);
    EXPECT_STREQ(names[0], "SorviEngine.WebCamTexture::Internal_CreateWebCamTexture");
    // The first and last names pin the order of the table as well as its size.
    EXPECT_STREQ(names[19], "SorviEngine.WebCamTexture::get_devices");
}
} // namespace
