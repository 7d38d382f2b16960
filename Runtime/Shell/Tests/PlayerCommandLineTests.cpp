/*
 * Checks how command-line options become PlayerCommandLineValues, and which side effects parsing
 * has on exit, dialogs and the graphics layer. Each test goes through Parse, which stores the
 * options, resets the values and runs ParsePlayerCommandLine. Process exit is redirected to
 * RecordExit and the graphics interface is replaced by a counter, so both can be observed from
 * inside the running test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Utilities/Tests/TerminateCapture.h"
#include "Runtime/Shell/Services/ErrorDialogs.h"
#include "Runtime/Shell/Services/PlayerCommandLine.h"
#include "Runtime/Shell/Services/PlayerServices.h"
#include "Runtime/Shell/Tests/ShellTestProcesses.h"

namespace
{
// -100 means that no exit was asked for; the tests expect 1 for a rejected command line.
int s_ExitCode = -100;
void RecordExit(int code)
{
    s_ExitCode = code;
}

// Counts the graphics options handed to the device layer.
class CountingGraphics final : public PlayerGraphicsInterface
{
public:
    void ApplyGraphicsCommandLine() override { ++calls; }
    void StartGraphicsWarmUp() override {}
    int calls = 0;

public:
    // The rest answers as while nothing is installed.
    bool InitializeGraphicsDevice() override { return true; }
    void DestroyGraphicsDevice() override {}
    int GetDeviceVSyncInterval() override { return 0; }
};

// Parses the options (after a program path) with fresh values; the
// arguments stay alive for the command-line store.
class PlayerCommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override { s_ExitCode = -100; }
    // The dialog flag lives outside the parsed values, so Parse does not reset it and
    // -silent-crashes would leak into later tests.
    void TearDown() override { SetNoDialogs(false); }

    bool Parse(std::vector<std::string> options)
    {
        m_CommandLine.Set(options);
        // Without fresh values, a number accepted by one case would still be there when the next
        // case expects -1.
        GetPlayerCommandLineValues() = PlayerCommandLineValues();
        return ParsePlayerCommandLine();
    }

    ScopedTerminateRedirect m_Exit{&RecordExit};
    // Declared before the install that takes its address: members are destroyed in reverse order,
    // so the object outlives the install.
    CountingGraphics m_Graphics;
    ScopedSeamInstall<PlayerGraphicsInterface> m_GraphicsInstall{PlayerGraphicsSeam(), &m_Graphics};
    TestCommandLine m_CommandLine;
};

TEST_F(PlayerCommandLineTest, ScreenValuesKeepOnlyAcceptedNumbers)
{
    struct Case
    {
        std::vector<std::string> options;
        int width, height, quality, fullscreen, monitor;
    };
    // -1 stands for an option that is absent or rejected. Width is accepted from 300 and height
    // from 200, while 299 and 199 are dropped without failing the parse. Monitors count from 1 on
    // the command line and from 0 in the values, so "-monitor 1" gives 0 and "-monitor 0" is
    // rejected.
    const Case cases[] = {
        {{"-screen-width", "299", "-screen-height", "199"}, -1, -1, -1, -1, -1},
        {{"-screen-width", "300", "-screen-height", "200"}, 300, 200, -1, -1, -1},
        {{"-screen-quality", "0"}, -1, -1, -1, -1, -1},
        {{"-screen-quality", "3", "-screen-fullscreen", "0"}, -1, -1, 3, 0, -1},
        {{"-screen-fullscreen"}, -1, -1, -1, -1, -1},
        {{"-monitor", "1"}, -1, -1, -1, -1, 0},
        {{"-monitor", "0"}, -1, -1, -1, -1, -1},
        {{"-SCREEN-WIDTH", "abc"}, -1, -1, -1, -1, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Parse(c.options));
        const PlayerCommandLineValues& values = GetPlayerCommandLineValues();
        const std::string label = c.options.front();
        EXPECT_EQ(values.width, c.width) << label;
        EXPECT_EQ(values.height, c.height) << label;
        EXPECT_EQ(values.quality, c.quality) << label;
        EXPECT_EQ(values.fullscreen, c.fullscreen) << label;
        EXPECT_EQ(values.selectedMonitor, c.monitor) << label;
    }
}

TEST_F(PlayerCommandLineTest, AdapterGoesToEveryDeviceKind)
{
    EXPECT_TRUE(Parse({"-adapter", "2"}));
    for (int adapter : GetPlayerCommandLineValues().adapterIndex)
        EXPECT_EQ(adapter, 2);
}

TEST_F(PlayerCommandLineTest, NoGraphicsNeedsBatchMode)
{
    // RecordExit returns instead of ending the process, so parsing carries on after the exit
    // request; the result is not checked here.
    Parse({"-nographics"});
    EXPECT_EQ(s_ExitCode, 1);
    EXPECT_NE(GetAccumulatedPlayerMessages().Find("-nographics requires -batchmode"), String::npos);
    EXPECT_EQ(GetShownErrorText(), "Bad command line arguments");

    s_ExitCode = -100;
    EXPECT_TRUE(Parse({"-NoGraphics", "-BATCHMODE"}));
    EXPECT_EQ(s_ExitCode, -100);
    EXPECT_EQ(GetPlayerCommandLineValues().graphicsApiKind, 4);
}

TEST_F(PlayerCommandLineTest, GraphicsOptionsGoToTheDeviceLayer)
{
    Parse({"-batchmode"});
    EXPECT_EQ(m_Graphics.calls, 1);
}

TEST_F(PlayerCommandLineTest, DialogFlagsAndPopupWindow)
{
    EXPECT_TRUE(Parse({"-popupwindow"}));
    EXPECT_TRUE(GetPlayerCommandLineValues().popupWindow);
    EXPECT_FALSE(GetNoDialogs());
    EXPECT_TRUE(Parse({"-silent-crashes"}));
    EXPECT_TRUE(GetNoDialogs());
}
} // namespace
