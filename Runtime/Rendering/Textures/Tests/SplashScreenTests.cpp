// The splash sequence's timing, read from the player settings with the
// engine's logo from the built-in resource file our composer writes.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Rendering/ScreenGUI/GUITextureDrawing.h"
#include "Runtime/Rendering/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Sprites/Sprite.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/TextureDrawing/SplashScreen.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Shell/Objects/BuiltinResourceManager.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Tools/DataFolder/BuiltinResourceFile.h"

namespace
{
// Classes already present under their name are skipped, so this can run against a registry that
// other test files have partly filled without registering a class twice.
void RegisterSplashClasses(TypeRegistry& registry)
{
    // The first entry alone spells out std::pair. It fixes the element type of the list, and the
    // entries in plain braces are converted to it, so a class added here needs a RegisterClass of
    // the same signature.
    for (auto [name, add] : {std::pair{"PlayerSettings", &PlayerSettings::RegisterClass},
                             {"Sprite", &Sprite::RegisterClass},
                             {"Texture2D", &Texture2D::RegisterClass}})
        if (registry.FindByName(name) == nullptr)
            add(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterSplashClasses);

// Time for both fixtures in this file. It moves when a test writes to it, so the expected step
// changes are exact and no test waits.
double s_Now = 0.0;
class TestClock final : public SplashScreenClockInterface
{
public:
    double Now() override { return s_Now; }
};
TestClock s_TestClock;

class SplashScreenTest : public ::testing::Test
{
protected:
    // The order matters: the memory handler has to be there before a file is written under mem:/,
    // and the registry is replaced before the redirect is added to it. The built-in resources are
    // initialised once the file exists and the redirect points to it.
    void SetUp() override
    {
        GetFileSystem().AcquireMemoryHandler();
        DestroySerializedFileRegistry();
        CreateSerializedFileRegistry();
        // Remembers whether the property name registry was made here, so that TearDown leaves one
        // that was already there alone.
        ownsPropertyNames = !PropertyNameRegistryExists();
        if (ownsPropertyNames)
            CreatePropertyNameRegistry();
        const char* const file = "mem:/Resources/sorvi default resources";
        std::string error;
        ASSERT_TRUE(WriteBuiltinResourceFile(file, error)) << error;
        GetSerializedFileRegistry().AddPathRedirect(kBuiltinResourceReference, file);
        GetBuiltinResourceManager().InitializeBuiltinResources();
        settings = Object::Produce<PlayerSettings>();
        settings->Reset();
        GlobalManagerSlots::SetManager(kPlayerSettingsSlot, settings);
        // The start value is arbitrary. What the tests check is the time passed since Begin, so a
        // non-zero start also shows that absolute time does not matter.
        s_Now = 100.0;
        SplashScreen::Reset();
    }
    void TearDown() override
    {
        SplashScreen::Reset();
        // The slot is cleared before the object is destroyed, so it is never left pointing at a
        // dead PlayerSettings.
        GlobalManagerSlots::ClearManager(settings);
        DestroyObjectInstance(settings);
        GetBuiltinResourceManager().DestroyBuiltinResources();
        // Emptied, the process's manager keeps its filled flag: put back the
        // unfilled one the other tests start from.
        GetBuiltinResourceManager() = BuiltinResourceManager();
        // A fresh registry drops the redirect to the mem:/ file before the memory handler behind
        // that file is released.
        DestroySerializedFileRegistry();
        CreateSerializedFileRegistry();
        GetFileSystem().ReleaseMemoryHandler();
        if (ownsPropertyNames)
            DestroyPropertyNameRegistry();
    }
    // Adds a step to the settings. With the default null sprite the step has a duration but
    // resolves to no texture, which is enough for the timing tests.
    void AddLogo(float duration, Sprite* sprite = nullptr)
    {
        SplashScreenLogo logo;
        logo.logo = PPtr<Sprite>(sprite);
        logo.duration = duration;
        settings->splashScreen.m_SplashScreenLogos.push_back(logo);
    }
    // Moves the clock on and advances the sequence.
    void After(double seconds)
    {
        s_Now += seconds;
        SplashScreen::Update();
    }
    const SplashScreen::Status& Status() const { return SplashScreen::GetStatus(); }

    PlayerSettings* settings = nullptr;
    // As a member this is installed before SetUp and lasts past TearDown, so both calls to Reset
    // run with the test clock in place.
    ScopedSeamInstall<SplashScreenClockInterface> m_Clock{SplashScreenClockSeam(), &s_TestClock};
    bool ownsPropertyNames = false;
};

// The first logo asks for 1 second and is raised to 2, the second keeps its 5, hence a total of 7.
// Starting at 100, the second logo takes over at 102, the fade-out begins at 107 and the splash is
// finished at 107.5.
TEST_F(SplashScreenTest, EachLogoShowsAtLeastTwoSecondsThenTheSplashFadesOut)
{
    AddLogo(1.0f);
    AddLogo(5.0f);
    SplashScreen::Begin();
    EXPECT_EQ(Status().state, SplashScreen::kShowingLogos);
    EXPECT_EQ(Status().totalLogoTime, 7.0);
    EXPECT_EQ(Status().stepDuration, 2.0);
    EXPECT_TRUE(Status().showEngineLogo) << "the engine logo shows under the user's";
    EXPECT_EQ(Status().logoTexture, nullptr) << "an unresolved logo is an empty step";
    After(1.9);
    EXPECT_EQ(Status().logoIndex, 0);
    After(0.1);
    EXPECT_EQ(Status().logoIndex, 1);
    EXPECT_EQ(Status().stepDuration, 5.0);
    After(5.0);
    EXPECT_EQ(Status().state, SplashScreen::kFadingOut);
    EXPECT_EQ(Status().stepDuration, 0.5);
    EXPECT_FALSE(SplashScreen::IsFinished());
    // The clock moves without an Update here: IsFinished has to notice by itself that the fade-out
    // time has run out.
    s_Now += 0.5;
    EXPECT_TRUE(SplashScreen::IsFinished());
}

// With an empty list the engine logo becomes the one logo step, so its texture appears as
// logoTexture. The separate showEngineLogo flag is then false, or the logo would be drawn twice.
TEST_F(SplashScreenTest, WithoutLogosTheEngineLogoShowsAloneForTwoSeconds)
{
    SplashScreen::Begin();
    const Sprite* engineLogo = Status().engineLogo;
    ASSERT_NE(engineLogo, nullptr) << "the built-in resource file carries the logo";
    EXPECT_EQ(Status().logoTexture, engineLogo->GetTexture());
    EXPECT_FALSE(Status().showEngineLogo) << "drawn once, centred";
    EXPECT_EQ(Status().logoAspect, float(kSplashLogoWidth) / float(kSplashLogoHeight));
    EXPECT_EQ(Status().logoTint, ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f)) << "light logo style";
    EXPECT_EQ(Status().stepDuration, 2.0);
    After(2.0);
    EXPECT_EQ(Status().state, SplashScreen::kFadingOut);
    After(0.5);
    EXPECT_EQ(Status().state, SplashScreen::kFinished);
}

TEST_F(SplashScreenTest, TheEngineLogoAmongTheLogosIsNotDrawnAgainUnderneath)
{
    // This first Begin serves to get hold of the engine logo sprite. The second one starts over
    // and picks up the style and the logo list changed in between.
    SplashScreen::Begin();
    Sprite* engineLogo = Status().engineLogo;
    ASSERT_NE(engineLogo, nullptr);
    settings->splashScreen.m_SplashScreenLogoStyle = 0;
    AddLogo(3.0f, engineLogo);
    SplashScreen::Begin();
    EXPECT_FALSE(Status().showEngineLogo);
    EXPECT_EQ(Status().stepDuration, 3.0);
    EXPECT_EQ(Status().logoTexture, engineLogo->GetTexture());
    EXPECT_EQ(Status().logoTint, ColorRGBA(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f)) << "dark style";
}

TEST_F(SplashScreenTest, ShowingAndFinishedFollowTheStates)
{
    // Not begun: showing; finished exactly when the splash is disabled.
    EXPECT_FALSE(SplashScreen::IsPastLogos());
    EXPECT_FALSE(SplashScreen::IsFinished());
    settings->splashScreen.m_ShowSorviSplashScreen = false;
    EXPECT_TRUE(SplashScreen::IsFinished());
    EXPECT_EQ(Status().state, SplashScreen::kNotBegun) << "asking begins nothing";

    // The splash is still disabled in the settings at this point, yet an explicit Begin runs the
    // whole sequence. From here on IsFinished follows the sequence and not the setting.
    SplashScreen::Begin();
    EXPECT_FALSE(SplashScreen::IsPastLogos());
    After(2.0);
    EXPECT_TRUE(SplashScreen::IsPastLogos()) << "fading out";
    After(0.5);
    EXPECT_TRUE(SplashScreen::IsPastLogos());
    EXPECT_TRUE(SplashScreen::IsFinished());

    // The shell's second stage: half a second of fade-out from now.
    SplashScreen::RestartFadeOut();
    // The clock has not moved since the splash finished, so RestartFadeOut alone makes it
    // unfinished again.
    EXPECT_FALSE(SplashScreen::IsFinished());
    s_Now += 0.5;
    EXPECT_TRUE(SplashScreen::IsFinished());
}

// Animation 0 stands still, 1 uses fixed speeds and 2 takes the two zoom values from the settings.
// An unknown value such as 7 behaves like 0. The settings hold 3 and 4 in all the cases, which
// shows that the other modes ignore them.
TEST_F(SplashScreenTest, ZoomSpeedsFollowTheAnimation)
{
    const struct
    {
        int animation;
        float background, logo;
    } cases[] = {{0, 0.0f, 0.0f}, {1, 0.2f, 0.6f}, {2, 3.0f, 4.0f}, {7, 0.0f, 0.0f}};
    settings->splashScreen.m_SplashScreenBackgroundAnimationZoom = 3.0f;
    settings->splashScreen.m_SplashScreenLogoAnimationZoom = 4.0f;
    for (const auto& c : cases)
    {
        settings->splashScreen.m_SplashScreenAnimation = c.animation;
        // The speeds are checked after a new Begin for each case, since that is where the changed
        // animation is picked up.
        SplashScreen::Begin();
        EXPECT_EQ(Status().backgroundZoomSpeed, c.background) << c.animation;
        EXPECT_EQ(Status().logoZoomSpeed, c.logo) << c.animation;
    }
}
} // namespace

namespace
{
class AnyPass final : public GUITexturePassInterface
{
public:
    int32_t BindPass(Texture*) override { return 0; }
};

// Frames drawn on the logging device, with the GUI-texture pass bound by a
// stand-in binder.
class SplashScreenDrawTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        settings = Own(Object::Produce<PlayerSettings>());
        settings->Reset();
        GlobalManagerSlots::SetManager(kPlayerSettingsSlot, settings);
        SplashScreen::Reset();
        s_Now = 10.0;
    }
    void TearDown() override
    {
        // The sequence is reset and the slot emptied before the base class tears down, so neither
        // still refers to the settings by then.
        SplashScreen::Reset();
        GlobalManagerSlots::ClearManager(settings);
        CameraTest::TearDown();
    }
    Texture2D* NewTexture()
    {
        Texture2D* texture = Own(Object::Produce<Texture2D>());
        texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1);
        return texture;
    }
    // Returns the logged calls that start with the prefix, in the order they were made, so an
    // index into the result is a position in the drawing order. Searching backwards from position
    // 0 can match at the start of the line and nowhere else.
    std::vector<std::string> Lines(const char* prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : device.GetLog())
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }
    PlayerSettings* settings = nullptr;
    ScopedSeamInstall<SplashScreenClockInterface> m_Clock{SplashScreenClockSeam(), &s_TestClock};
    AnyPass m_Pass;
    ScopedSeamInstall<GUITexturePassInterface> m_PassInstall{GUITexturePassSeam(), &m_Pass};
};

// The 600 x 800 screen has the shape 0.75, the same as the portrait background, so its rectangle
// is used uncropped and u runs from 0.5 to 1. Entries 0 and 2 are opposite corners of the quad.
TEST_F(SplashScreenDrawTest, APortraitScreenUsesThePortraitBackground)
{
    SplashScreenSettings& splash = settings->splashScreen;
    // Without a zoom animation the expected coordinates depend on the rectangle, its aspect and
    // the screen alone.
    splash.m_SplashScreenAnimation = 0;
    splash.m_SplashScreenBackgroundLandscape = PPtr<Texture2D>(NewTexture());
    splash.m_SplashScreenBackgroundPortrait = PPtr<Texture2D>(NewTexture());
    splash.m_SplashScreenBackgroundLandscapeUvs = Rectf(0.0f, 0.0f, 0.5f, 1.0f);
    splash.m_SplashScreenBackgroundPortraitUvs = Rectf(0.5f, 0.0f, 0.5f, 1.0f);
    splash.m_SplashScreenBackgroundLandscapeAspect = 2.0f;
    splash.m_SplashScreenBackgroundPortraitAspect = 0.75f;
    GetScreenManager()->screen.width = 600;
    GetScreenManager()->screen.height = 800;
    SplashScreen::Begin();
    // Drops whatever was logged before, so the lines checked below come from this one Draw.
    device.ClearLog();
    SplashScreen::Draw(true);
    std::vector<std::string> coords = Lines("ImmediateTexCoordAll");
    ASSERT_GE(coords.size(), 4u);
    EXPECT_EQ(coords[0], "ImmediateTexCoordAll(0.5, 0, 0)");
    EXPECT_EQ(coords[2], "ImmediateTexCoordAll(1, 1, 0)");
    EXPECT_EQ(Lines("ImmediateVertex")[2], "ImmediateVertex(600, 800, 0)") << "over the whole screen";
    EXPECT_EQ(Lines("PresentFrame").size(), 1u);

    // A landscape screen: the landscape rectangle, cropped to the screen's shape.
    GetScreenManager()->screen.width = 800;
    // A square screen counts as landscape. Its shape is 1 against the background's 2, so half of
    // the 0.5 wide rectangle is kept: 0.25 about the centre at 0.25, which is 0.125 to 0.375.
    GetScreenManager()->screen.height = 800;
    SplashScreen::Begin();
    device.ClearLog();
    SplashScreen::Draw(true);
    coords = Lines("ImmediateTexCoordAll");
    ASSERT_GE(coords.size(), 4u);
    EXPECT_EQ(coords[0], "ImmediateTexCoordAll(0.125, 0, 0)") << "half the width kept about the centre";
    EXPECT_EQ(coords[2], "ImmediateTexCoordAll(0.375, 1, 0)");
}
} // namespace
