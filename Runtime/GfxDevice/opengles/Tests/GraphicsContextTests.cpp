// The context rules against a scripted window system: the versioned
// fall-back loop, the ES and desktop families, the legacy context, formats of
// windows, activation and teardown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Tools/Testing/InactiveVRDevice.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDeviceInstalls.h"
#include "Runtime/GfxDevice/opengles/GraphicsContext.h"
#include "Runtime/GfxDevice/opengles/GraphicsContextInternals.h"
#include "Runtime/Shell/Tests/ScopedVSyncCount.h"

namespace
{
// Forgets the per-process profile choice and every window given a format, so
// that each case creates contexts under its own command line.
void ForgetProfileChoice()
{
    // This state is shared by the whole process. windowsWithFormat has to be emptied too, because
    // a window listed there keeps its format and leaves the stereo argument alone, and several
    // cases reuse window 7.
    GraphicsContextState& state = GetGraphicsContextState();
    state.profileChosen = false;
    state.desktopProfile = kGLProfileCore;
    state.windowsWithFormat.clear();
}
} // namespace

namespace
{
// Tests change this text before creating a context, to script the version a legacy context
// reports. SetUp puts the 4.5 text back.
const char* s_LegacyVersion = "4.5 (Compatibility Profile) Mesa";

// Ignores which string is asked for and answers with the scripted version every time. The
// platform's GetProcAddress hands it out as glGetString.
const unsigned char* FakeGetString(unsigned int)
{
    return reinterpret_cast<const unsigned char*>(s_LegacyVersion);
}

// A window system that accepts versioned contexts up to a limit.
class ScriptedPlatform final : public GLContextPlatform
{
public:
    int maxDesktop = 45; // major * 10 + minor; 0 refuses every versioned desktop context
    // Encoded like maxDesktop, and applied to requests for profile 4.
    int maxES = 32;
    bool profileExtension = true;
    bool esExtension = true;
    // While false, SetupPixelFormat turns a stereo request into a plain one.
    bool stereoFormats = false;
    // Log of the calls in the order they arrive. Some tests check entries by index, so logging one
    // more call in front of these would shift them.
    std::vector<std::string> calls;
    // Records what MakeCurrent last received, so a test can compare it with the context that the
    // tested code believes is current.
    Context current = 0;
    Drawable currentDrawable = 0;

    const char* GetName() const override { return "scripted"; }
    String GetLastErrorText() const override { return String("scripted failure"); }
    Window CreateHiddenWindow() override { return 100; }
    void DestroyHiddenWindow(Window) override { calls.push_back("destroy-window"); }
    // The answer goes back through the request: a stereo flag that can't be met is cleared, and
    // the caller reads it afterwards. The drawable is the window plus 1000, so window 7 gives 1007
    // and the two can't be mistaken for each other.
    Drawable SetupPixelFormat(Window window, FormatRequest& request) override
    {
        calls.push_back("format");
        if (request.stereo && !stereoFormats)
            request.stereo = false;
        return window + 1000;
    }
    void ReleaseDrawable(Window, Drawable) override {}
    bool ResizeDrawable(Drawable&, int&, int&) override { return false; }
    // Succeeds whatever maxDesktop says, which lets a test refuse every versioned context and
    // still get a legacy one.
    Context CreateLegacyContext(Drawable, Context) override
    {
        calls.push_back("legacy");
        return ++m_Next;
    }
    // The attempt is logged before it is judged, so refused versions show up in calls as well. The
    // p and f parts of the entry are the profile and the flags.
    Context CreateContextAttribs(Drawable, Context, int major, int minor, int flags, int profile) override
    {
        calls.push_back("attribs " + std::to_string(major) + "." + std::to_string(minor) + " p" +
                        std::to_string(profile) + " f" + std::to_string(flags));
        // With maxDesktop 43, a request for 4.5 gives 45 and is refused with 0, while 4.3 gives 43
        // and gets a context.
        const int version = major * 10 + minor;
        const int limit = profile == 4 ? maxES : maxDesktop;
        return version <= limit ? ++m_Next : 0;
    }
    // Ids are not reused within one platform object, so the number tells which context was
    // deleted.
    void DeleteContext(Context context) override { calls.push_back("delete " + std::to_string(context)); }
    bool MakeCurrent(Drawable drawable, Context context) override
    {
        current = context;
        currentDrawable = drawable;
        return true;
    }
    Context GetCurrentContext() const override { return current; }
    Drawable GetCurrentDrawable() const override { return currentDrawable; }
    void SwapBuffers(Drawable) override { calls.push_back("swap"); }
    bool SetSwapInterval(int interval) override
    {
        calls.push_back("interval " + std::to_string(interval));
        return true;
    }
    // Only glGetString resolves; any other name gives null.
    void* GetProcAddress(const char* name) override
    {
        return strcmp(name, "glGetString") == 0 ? reinterpret_cast<void*>(&FakeGetString) : nullptr;
    }
    void LoadExtensions() override {}
    bool HasCreateContextProfile() const override { return profileExtension; }
    bool HasCreateContextESProfile() const override { return esExtension; }
    bool HasColorspace() const override { return false; }

    // Matching by prefix lets a test leave out the end of an entry: "attribs 4.5 p1" also counts
    // "attribs 4.5 p1 f2".
    int CountPrefix(const std::string& prefix) const
    {
        int count = 0;
        for (const std::string& call : calls)
            count += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return count;
    }

private:
    // Incremented before use, so the first context is 1 and 0 remains the value for a refused one.
    Context m_Next = 0;
};

// The context code without a device.
class DeviceLessServices final : public GraphicsContextServicesInterface
{
public:
    // With no device reported, the tests exercise the context code alone, and this thread passes
    // for the device's thread.
    bool IsDeviceCreated() override { return false; }
    bool IsGLDevice() override { return false; }
    bool IsRealDeviceThread() override { return true; }
    int GetThreadingMode() override { return 0; }
    void AcquireThreadOwnership() override {}
    void ReleaseThreadOwnership() override {}
    void MakeContextCurrent(GraphicsContextHandle, bool) override {}
    void FinishDeviceWork() override {}
    void ContextDestroyed(GraphicsContextHandle) override {}
    // Forwards to the seam's null implementation instead of fixing an answer, so the tests see the
    // default stereo decision.
    bool GetVRStereo() override { return GraphicsContextServicesSeam().GetNullImplementation().GetVRStereo(); }
    void BeforePresent() override {}
    void AfterPresent() override {}
};

// Runs each case with the scripted platform and the device-less services installed, an empty
// command line and no remembered profile. Cases script the platform, create contexts through the
// public functions, then check the returned level and the call log.
class GraphicsContextRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCommandLine({});
        ForgetProfileChoice();
        s_LegacyVersion = "4.5 (Compatibility Profile) Mesa";
    }
    void TearDown() override
    {
        // Must happen here and not later: destroying the master calls the platform, and the
        // fixture's members, with their seam installs, are destroyed only after TearDown.
        DestroyMasterGraphicsContext();
        SetCommandLine({});
        ForgetProfileChoice();
    }
    void SetCommandLine(std::vector<const char*> arguments)
    {
        // The array lives in a member so that the pointer given to SetupCommandLine stays valid
        // after this function returns, until the next call rebuilds it. The first entry takes the
        // place of the program name.
        m_Arguments = {"player"};
        m_Arguments.insert(m_Arguments.end(), arguments.begin(), arguments.end());
        SetupCommandLine(int(m_Arguments.size()), m_Arguments.data());
    }

    // Each object is declared before the install that points to it. Members are destroyed in
    // reverse order, so the seam lets go of the object before it dies.
    ScriptedPlatform platform;
    ScopedSeamInstall<GLContextPlatform, ModuleInterfaceSeam> installedPlatform{GLContextPlatformSeam(), &platform};
    DeviceLessServices services;
    ScopedSeamInstall<GraphicsContextServicesInterface> installedServices{GraphicsContextServicesSeam(), &services};

private:
    std::vector<const char*> m_Arguments;
};
} // namespace

// In these cases level 12 is 4.5, 10 is 4.3, 8 is 4.1 and 5 is 3.2. For {43, 12, 10} the platform
// refuses 4.5 because 45 > 43, and the loop walks down until 4.3 is accepted. The last case shows
// that a driver capable of 4.5 doesn't raise a request for 3.2.
TEST_F(GraphicsContextRules, FallbackLoopStopsAtTheFirstVersionTheDriverAccepts)
{
    struct Case
    {
        int maxDesktop;
        GLContextLevel requested;
        GLContextLevel obtained;
    } cases[] = {{45, 12, 12}, {43, 12, 10}, {41, 12, 8}, {32, 8, 5}, {45, 5, 5}};
    for (const Case& c : cases)
    {
        // The old master goes before the log is cleared, so its delete entry doesn't end up in
        // front of the entries checked by index below.
        DestroyMasterGraphicsContext();
        ForgetProfileChoice();
        platform.maxDesktop = c.maxDesktop;
        platform.calls.clear();
        EXPECT_EQ(CreateMasterGraphicsContext(c.requested), c.obtained) << c.maxDesktop;
        EXPECT_EQ(GetGraphicsContextLevel(), c.obtained);
        EXPECT_EQ(platform.calls.front(), "format");
        // The legacy context is made before any versioned attempt, which puts the first attempt at
        // index 2.
        EXPECT_EQ(platform.calls[1], "legacy");
        // The first try is the requested version; core contexts are forward-compatible.
        EXPECT_EQ(platform.calls[2], c.requested == 12  ? "attribs 4.5 p1 f2"
                                     : c.requested == 8 ? "attribs 4.1 p1 f2"
                                                        : "attribs 3.2 p1 f2");
    }
}

// An ES level is asked for as profile 4 without flags. When ES contexts are missing, the returned
// level is a desktop one, so callers must use the result and not the level they requested.
TEST_F(GraphicsContextRules, ESLevelsUseTheESProfileOrADesktopContextWithoutIt)
{
    EXPECT_EQ(CreateMasterGraphicsContext(kGLContextLevelES31), kGLContextLevelES31);
    EXPECT_EQ(platform.CountPrefix("attribs 3.1 p4 f0"), 1);
    DestroyMasterGraphicsContext();
    ForgetProfileChoice();

    // Without ES contexts a desktop context from 4.5 downwards takes the place.
    platform.esExtension = false;
    platform.calls.clear();
    EXPECT_EQ(CreateMasterGraphicsContext(kGLContextLevelES31AEP), kGLContextLevelCore45);
    EXPECT_EQ(platform.CountPrefix("attribs 4.5 p1"), 1);
}

// The switch separates the version asked of the driver from the level reported: 4.5 with the
// compatibility profile (p2) and no flags is requested, yet the level stays 4.1.
// GetContextVersionAttribs likewise answers 4.5 for level 3.3.
TEST_F(GraphicsContextRules, ForcedDesktopContextAsksFor45CompatibilityAndKeepsTheLevel)
{
    SetCommandLine({"-force-desktop-glcontext"});
    EXPECT_EQ(CreateMasterGraphicsContext(kGLContextLevelCore41), kGLContextLevelCore41);
    EXPECT_EQ(platform.calls[2], "attribs 4.5 p2 f0");
    const GLContextVersion version = GetContextVersionAttribs(kGLContextLevelCore33);
    EXPECT_EQ(version.major, 4);
    EXPECT_EQ(version.minor, 5);
    EXPECT_EQ(version.profile, kGLProfileCompatibility);
}

// Differs from a driver that refuses every version, where the legacy context is used: without the
// extension, creation fails outright. The hidden window made for the attempt must still be
// destroyed, exactly once.
TEST_F(GraphicsContextRules, WithoutProfileContextsADesktopLevelFails)
{
    platform.profileExtension = false;
    EXPECT_EQ(CreateMasterGraphicsContext(kGLContextLevelCore45), kGLContextLevelNone);
    EXPECT_FALSE(HasMasterGraphicsContext());
    EXPECT_EQ(platform.CountPrefix("destroy-window"), 1);
}

// A limit of 0 refuses every versioned context, so the legacy one is used. The level obtained is
// the lower of the request and the version string: a 4.1 request on a 4.5 driver gives 4.1, and a
// 4.5 request on a 3.3 driver gives 3.3.
TEST_F(GraphicsContextRules, LegacyContextReportsTheLevelItReallyHas)
{
    platform.maxDesktop = 0;
    s_LegacyVersion = "4.5 (Compatibility Profile) Mesa";
    EXPECT_EQ(CreateMasterGraphicsContext(kGLContextLevelCore41), kGLContextLevelCore41);
    DestroyMasterGraphicsContext();

    s_LegacyVersion = "3.3 (Compatibility Profile) Mesa";
    EXPECT_EQ(CreateMasterGraphicsContext(kGLContextLevelCore45), kGLContextLevelCore33);
    DestroyMasterGraphicsContext();

    // Below the family's minimum: no level, so that device selection moves on.
    s_LegacyVersion = "2.1 Mesa";
    EXPECT_EQ(CreateMasterGraphicsContext(kGLContextLevelCore45), kGLContextLevelNone);
    EXPECT_FALSE(HasMasterGraphicsContext());
}

TEST_F(GraphicsContextRules, SwapIntervalFollowsTheQualityLevelsVSyncCount)
{
    // Set before the master is created, because creation is what applies the interval. The count
    // of one also shows that it is applied only once.
    const ScopedVSyncCount quality(2);
    ASSERT_EQ(CreateMasterGraphicsContext(kGLContextLevelCore45), kGLContextLevelCore45);
    EXPECT_EQ(platform.CountPrefix("interval 2"), 1);
}

TEST_F(GraphicsContextRules, WindowContextsShareTheMasterAndGoBackToItWhenReleased)
{
    ASSERT_NE(CreateMasterGraphicsContext(kGLContextLevelCore45), kGLContextLevelNone);
    const GraphicsContextHandle master = GetMasterGraphicsContext();
    // Starts as true so that the false checked below must have been written by the call.
    bool stereo = true;
    GraphicsContextHandle window = CreateAndActivateWindowGraphicsContext(7, 640, 480, &stereo);
    ASSERT_TRUE(window.IsValid());
    EXPECT_FALSE(stereo); // no stereo format was asked for or found
    EXPECT_TRUE(GetCurrentGraphicsContext() == window);
    EXPECT_EQ(platform.current, window.Get()->context);

    // A window that already has a format keeps it and leaves stereo alone.
    stereo = true;
    // Window 7 got its format from the first call, so this one must not touch stereo. It is set to
    // true beforehand because that call left it false.
    GraphicsContextHandle second = CreateGraphicsContextForWindow(7, &stereo);
    EXPECT_TRUE(stereo);
    DestroyGraphicsContext(&second);
    EXPECT_FALSE(second.IsValid());

    ReleaseWindowGraphicsContext();
    EXPECT_TRUE(GetCurrentGraphicsContext() == master);
    EXPECT_EQ(platform.current, master.Get()->context);

    // With the window context released, presenting acts on the master and still swaps exactly
    // once.
    PresentCurrentGraphicsContext();
    EXPECT_EQ(platform.CountPrefix("swap"), 1);
}

TEST_F(GraphicsContextRules, AWindowContextMadeForANewModeDestroysTheOneItReplaces)
{
    ASSERT_NE(CreateMasterGraphicsContext(kGLContextLevelCore45), kGLContextLevelNone);
    GraphicsContextHandle first = CreateAndActivateWindowGraphicsContext(7, 640, 480, nullptr);
    ASSERT_TRUE(first.IsValid());
    // The id is taken now because the next creation destroys this context, after which the handle
    // can't be used to look it up.
    const std::string firstDeleted = "delete " + std::to_string(first.Get()->context);
    GraphicsContextHandle second = CreateAndActivateWindowGraphicsContext(7, 800, 600, nullptr);
    ASSERT_TRUE(second.IsValid());
    // Exactly one deletion: the replaced context is neither left behind nor deleted twice.
    EXPECT_EQ(platform.CountPrefix(firstDeleted), 1);
    EXPECT_TRUE(GetCurrentGraphicsContext() == second);
    EXPECT_EQ(platform.current, second.Get()->context);
    ReleaseWindowGraphicsContext();
    EXPECT_TRUE(GetCurrentGraphicsContext() == GetMasterGraphicsContext());
}

TEST_F(GraphicsContextRules, StereoRequestFallsBackToAPlainFormat)
{
    SetCommandLine({"-enable-stereoscopic3d"});
    ASSERT_NE(CreateMasterGraphicsContext(kGLContextLevelCore45), kGLContextLevelNone);
    bool stereo = true;
    GraphicsContextHandle window = CreateGraphicsContextForWindow(9, &stereo);
    EXPECT_FALSE(stereo);
    // The second window has another number on purpose: window 9 already has a plain format and
    // would keep it. Here stereo goes in as false and comes out true, so the request comes from
    // the command line and the argument only carries the result.
    platform.stereoFormats = true;
    GraphicsContextHandle other = CreateGraphicsContextForWindow(10, &stereo);
    EXPECT_TRUE(stereo);
    DestroyGraphicsContext(&window);
    DestroyGraphicsContext(&other);
}

TEST_F(GraphicsContextRules, DestroyingTheCurrentWindowContextMakesTheMasterCurrent)
{
    ASSERT_NE(CreateMasterGraphicsContext(kGLContextLevelCore45), kGLContextLevelNone);
    // A zero size and a null stereo pointer are both accepted.
    GraphicsContextHandle window = CreateAndActivateWindowGraphicsContext(7, 0, 0, nullptr);
    DestroyGraphicsContext(&window);
    EXPECT_TRUE(GetCurrentGraphicsContext() == GetMasterGraphicsContext());

    // The master is not destroyed as a window context.
    GraphicsContextHandle master = GetMasterGraphicsContext();
    {
        LogCapture log;
        // The refusal shows up as one logged assertion, and the master stays usable. The capture
        // is scoped to this call so that no other message is counted.
        DestroyGraphicsContext(&master);
        EXPECT_EQ(log.Count("GetMasterGraphicsContext () == contextHandle"), 1u);
    }
    EXPECT_TRUE(HasMasterGraphicsContext());
    // Preset to the opposite of the expected result, to prove that the check writes it.
    bool lost = true;
    EXPECT_TRUE(CheckMasterGraphicsContext(&lost));
    EXPECT_FALSE(lost);

    DestroyMasterGraphicsContext();
    EXPECT_FALSE(HasMasterGraphicsContext());
    EXPECT_FALSE(GetCurrentGraphicsContext().IsValid());
}

namespace
{
// A VR device that may ask for a stereo swap chain.
class StereoVRDevice final : public InactiveVRDevice
{
public:
    bool UsesStereoBackBuffer() override { return stereo; }
    bool stereo = false;
};

// The OpenGL device's context services ask for a stereo format when the VR
// device renders into the left and right back buffers, else only when the
// command line asks for it.
TEST(GLContextServices, AVRDeviceWithAStereoBackBufferAsksForAStereoFormat)
{
    // This test doesn't use the fixture, so it saves the installed services and the VR device
    // itself and restores both at the end.
    GraphicsContextServicesInterface* previous = GraphicsContextServicesSeam().Installed();
    InstallGLContextServices();
    GraphicsContextServicesInterface& services = GraphicsContextServicesSeam().Get();
    StereoVRDevice device;
    VRDeviceInterface* previousVR = GetVRDeviceInterface();
    // The command line is whatever the process has at this point, so its stereo option is read and
    // added to each expectation instead of being assumed absent.
    const bool byCommandLine = HasCommandLineArgument(CommandLineOption::EnableStereoscopic3d);
    const struct
    {
        // The pair {false, true} is left out: a device that isn't installed can't ask for
        // anything.
        bool installed, stereo;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const auto& c : cases)
    {
        device.stereo = c.stereo;
        SetVRDeviceInterface(c.installed ? &device : nullptr);
        EXPECT_EQ(services.GetVRStereo(), c.stereo || byCommandLine) << c.installed << c.stereo;
    }
    // The device is a local object, so the global pointer must stop referring to it before the
    // test returns.
    SetVRDeviceInterface(previousVR);
    GraphicsContextServicesSeam().Install(previous);
}
} // namespace
