/*
 * Checks the models behind the start-up dialog: the resolution, monitor and quality lists, and the
 * page that rebinds input axes. No dialog is opened; tests call the handlers a click would reach
 * and read the item lists, the axes and the stored preferences. Key presses and stick movement are
 * passed in as a series of captured frames. Tests that read displays or preferences need the
 * screen fixture, since both are global.
 */
#include <gtest/gtest.h>

#include "Runtime/Shell/Settings/InputPage.h"
#include "Runtime/Shell/Services/PlayerCommandLine.h"
#include "Runtime/Shell/Window/ScreenSelector.h"
#include "Runtime/Shell/Tests/ScreenTestSupport.h"

namespace
{
String KeyName(int code)
{
    // Only two codes have a name. For the rest the empty answer shows which names the page
    // supplies itself, such as "Right Mouse" for 324.
    return code == 97 ? "a" : code == 27 ? "escape" : "";
}

std::vector<std::string> Texts(const std::vector<String>& items)
{
    std::vector<std::string> texts;
    for (const String& item : items)
        texts.push_back(item.CStr());
    return texts;
}

InputCaptureFrame Joysticks(std::vector<std::vector<float>> axes)
{
    // The outer index is the joystick and the inner one its axis; no key is down in the frame.
    InputCaptureFrame frame;
    frame.joystickAxes = std::move(axes);
    return frame;
}
} // namespace

TEST(ScreenSelectorTest, ResolutionTextsAndWindowedFilter)
{
    ScreenFixture fixture;
    HeadlessDisplayBackend::Monitor& monitor = fixture.backend.AddMonitor("DP-1", 0, 0, 1280, 1024);
    monitor.modes = {
        {1024, 768, 60, 32}, {800, 600, 60, 32}, {600, 800, 60, 32}, {768, 1024, 60, 32}, {1280, 1024, 60, 32}};
    fixture.Start();
    ScreenSelectorModel model(ScreenSelectorEnvironment{});
    model.FillResolutionList(true);
    EXPECT_EQ(Texts(model.resolutionItems), (std::vector<std::string>{"800 x 600", "1024 x 768", "1280 x 1024",
                                                                      "600 x 800 (rotated)", "768 x 1024 (rotated)"}));
    // Windowed: the first mode always, then only modes smaller than the desktop.
    model.FillResolutionList(false);
    EXPECT_EQ(Texts(model.resolutionItems),
              (std::vector<std::string>{"800 x 600", "1024 x 768", "600 x 800 (rotated)"}));
    // Each item keeps its index in the full mode list, because the filter leaves gaps. Mode 2 is
    // the desktop size and mode 4 is as high as the desktop's 1024, so items 0, 1 and 2 stand for
    // modes 0, 1 and 3.
    EXPECT_EQ(model.modeForItem, (std::vector<int>{0, 1, 3}));
}

TEST(ScreenSelectorTest, MonitorNamesAndChoices)
{
    ScreenFixture fixture;
    fixture.backend.AddMonitor("main", 0, 0, 1920, 1080);
    fixture.backend.AddMonitor("left", -1280, 0, 1280, 1024);
    fixture.Start();
    ScreenSelectorModel model(ScreenSelectorEnvironment{{"Fast", "Good"}, 1, false, false, false});
    model.FillMonitorList();
    EXPECT_EQ(Texts(model.monitorItems), (std::vector<std::string>{"Display 1 (Right)", "Display 2 (Left)"}));

    // Three displays: only the first and the last carry a suffix.
    fixture.backend.AddMonitor("right", 1920, 0, 1280, 1024);
    // The new monitor is seen only after enumerating again. The order is then main, left, right,
    // since the main display leads and the rest go by position.
    EnumerateDisplays(fixture.backend);
    model.FillMonitorList();
    EXPECT_EQ(Texts(model.monitorItems),
              (std::vector<std::string>{"Display 1 (Right)", "Display 2", "Display 3 (Right)"}));

    // A new monitor is stored at once, even when the user then quits.
    model.OnMonitorSelected(1);
    EXPECT_EQ(ScreenFixture::PrefInt("SorviSelectMonitor"), 1);

    // The command-line monitor wins once, clamped to the list, then is forgotten.
    GetPlayerCommandLineValues().selectedMonitor = 7;
    model.FillMonitorList();
    // The value 7 is cut to 2, the last of three displays.
    EXPECT_EQ(model.monitorSelection, 2);
    EXPECT_EQ(GetPlayerCommandLineValues().selectedMonitor, -1);

    // "Play!" without a valid quality stores the current level.
    model.FillQualityList();
    // A selection of -1 is not a valid level, so the environment's current level, 1, is what gets
    // stored.
    model.OnQualitySelected(-1);
    model.windowed = true;
    EXPECT_TRUE(model.OnPlay());
    EXPECT_EQ(ScreenFixture::PrefInt("SorviGraphicsQuality"), 1);
    EXPECT_EQ(ScreenFixture::PrefInt("Screenmanager Is Fullscreen mode"), 0);
}

TEST(ScreenSelectorTest, ShownBySettingAndModifier)
{
    EXPECT_TRUE(ShouldShowScreenSelector(1, false));
    EXPECT_TRUE(ShouldShowScreenSelector(2, true));
    // Setting 2 shows the dialog only with the modifier held, setting 1 shows it without, and
    // setting 0 does not show it even with the modifier.
    EXPECT_FALSE(ShouldShowScreenSelector(2, false));
    EXPECT_FALSE(ShouldShowScreenSelector(0, true));
}

TEST(InputPageTest, RowsLabelsAndKeyNames)
{
    std::vector<InputPageAxis> axes(3);
    axes[0].name = "Horizontal";
    axes[0].positiveButton = 275;
    axes[0].negativeButton = 276;
    axes[0].altPositiveButton = 100;
    axes[1].name = "Mouse X";
    axes[1].type = 1;
    axes[2].name = "Fire1";
    axes[2].descriptiveName = "Shoot";
    axes[2].positiveButton = 324;
    InputPageModel page(axes, KeyName);
    // "Horizontal" has a positive and a negative button and takes two rows, "Mouse X" of type 1
    // takes none, and "Fire1" takes one: 2 + 0 + 1 = 3. The alternative button adds no row.
    ASSERT_EQ(page.GetInputRowCount(), 3);
    EXPECT_STREQ(page.GetInputRowLabel(0).CStr(), "Horizontal (+)");
    EXPECT_STREQ(page.GetInputRowLabel(1).CStr(), "Horizontal (-)");
    EXPECT_STREQ(page.GetInputRowLabel(2).CStr(), "Shoot");
    bool negative = false;
    // The page hands back the caller's own axis, not a copy, so a rebinding made through it is
    // visible in the test's vector.
    EXPECT_EQ(page.GetInputRow(1, negative), &axes[0]);
    EXPECT_TRUE(negative);
    EXPECT_EQ(page.GetInputRow(3, negative), nullptr);
    EXPECT_STREQ(page.KeyCodeDisplayName(324).CStr(), "Right Mouse");
    EXPECT_STREQ(page.KeyCodeDisplayName(570).CStr(), "");
    page.FillInputList();
    EXPECT_STREQ(page.rows[2].primary.CStr(), "Right Mouse");
}

TEST(InputPageTest, CapturedBindingsAreStoredAndSaved)
{
    ScreenFixture fixture;
    std::vector<InputPageAxis> axes(2);
    axes[0].name = "Fire1";
    axes[0].positiveButton = 97;
    axes[1].name = "Steer";
    axes[1].type = 2;
    InputPageModel page(axes, KeyName);
    page.FillInputList();

    InputCaptureFrame pressed;
    pressed.keysDown.set(324);
    // Frames without input are passed over until one has a key down; the third frame binds 324.
    page.OnInputCellDoubleClicked(0, false, {InputCaptureFrame{}, InputCaptureFrame{}, pressed});
    EXPECT_EQ(axes[0].positiveButton, 324);
    EXPECT_STREQ(page.rows[0].primary.CStr(), "Right Mouse");
    EXPECT_STREQ(PlayerPrefsGetString("__Input Key PosFire1", "").CStr(), "Right Mouse");

    // Two axes move by 0.5 and 0.9: the 0.9 one is bound.
    const std::vector<InputCaptureFrame> moved = {Joysticks({{0}, {0, 0, 0}}), Joysticks({{0}, {0.5f, 0, 0.9f}})};
    page.OnInputCellDoubleClicked(1, false, moved);
    EXPECT_EQ(axes[1].joyNum, 1);
    EXPECT_EQ(axes[1].axis, 2);
    EXPECT_STREQ(page.rows[1].primary.CStr(), "Joystick 1 axis 2");
    EXPECT_STREQ(PlayerPrefsGetString("__Input Joystick Axis Steer", "").CStr(), "2");
    EXPECT_STREQ(PlayerPrefsGetString("__Input Joystick Number Steer", "").CStr(), "1");

    // The secondary column of a joystick row does nothing.
    page.OnInputCellDoubleClicked(1, true, {Joysticks({{0}, {0}}), Joysticks({{0}, {1}})});
    EXPECT_EQ(axes[1].axis, 2);
}

TEST(InputPageTest, JoystickAxisMovement)
{
    int joystick = -1, axis = -1;
    // Exactly 0.3 is not taken; joystick 0 is never looked at.
    EXPECT_FALSE(FindMovedJoystickAxis({{0}, {0}}, {{1}, {0.3f}}, joystick, axis));
    // Movement counts in either direction, so -0.9 on joystick 2 beats 0.5 on joystick 1.
    EXPECT_TRUE(FindMovedJoystickAxis({{0}, {0, 0}, {0}}, {{0}, {0.5f, 0}, {-0.9f}}, joystick, axis));
    EXPECT_EQ(joystick, 2);
    EXPECT_EQ(axis, 0);
    std::bitset<kInputKeyCodeCount> keys;
    keys.set(340);
    // Code 340 is not reported as a key press. It stays set below, and 351 is still found.
    EXPECT_EQ(GetAnyKeyDown(keys), -1);
    keys.set(351);
    EXPECT_EQ(GetAnyKeyDown(keys), 351);
}
