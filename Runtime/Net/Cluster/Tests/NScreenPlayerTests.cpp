#include <gtest/gtest.h>

#include <sys/mman.h>

#include <filesystem>
#include <string>

#include "Runtime/Net/Cluster/NScreenSharedMem.h"
#include "Tools/Testing/PlayerRunSupport.h"

// The player itself, rendering with OpenGL headless, on a block of the
// test's own (the host's side, with its lock): the player copies its frames
// into it and takes the host's key events.
namespace
{
namespace fs = std::filesystem;

TEST(NScreenPlayerTest, ThePlayerSharesItsFramesAndTakesTheHostsKeys)
{
    const fs::path assembly = TestBuildFolder() / "Player" / "ClusterProbe" / "Assembly-CSharp.dll";
    ASSERT_TRUE(fs::exists(assembly));
    TemporaryFolder folder("sorvi-nscreen");
    const std::string player = CopyPlayerInto(folder, "ScreenGame");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeGameFor(player,
                             "product ScreenGame\nscene Assets/Scenes/Screen.sorvi\n"
                             "object Camera position 0 0 -5 clear 2 background 1 0 0 1 components Camera\n"
                             "object Probe script ClusterProbe\n",
                             assembly),
              "");
    shm_unlink("/SorviRemoteGameNScreen7");
    NScreenSharedMem host(7, true);
    ASSERT_TRUE(host.Open());
    using namespace NScreenLayout;
    // A size other than the screen's: the player switches to it first.
    host.WriteWord(kRequestedWidth, 80);
    host.WriteWord(kRequestedHeight, 60);
    host.WriteWord(kMouseButtonEvent, 2);
    const int32_t kinds[] = {4, 5, 4, 7, 5};
    for (int i = 0; i < 5; ++i)
    {
        host.WriteWord(kKeyCodes + 4 * i, 97 + i);
        host.WriteWord(kKeyKinds + 4 * i, kinds[i]);
    }
    host.WriteWord(kKeyEventCount, 5);
    memset(host.Pixels(), 0x11, 80 * 60 * 4);

    const std::string output =
        RunPlayer(player, "-screen-width 64 -screen-height 48 -screen-fullscreen 0 -nscreenid 7",
                  "DISPLAY= EGL_PLATFORM=surfaceless XDG_CONFIG_HOME='" + (folder / "config") + "'");
    EXPECT_NE(output.find("ClusterProbe frame 10"), std::string::npos) << output;
    EXPECT_EQ(host.ReadWord(kKeyEventCount), 0);
    // The last frames were captured at the new size: red, every fourth byte 255.
    const uint8_t* pixels = host.Pixels();
    size_t wrong = 0;
    for (size_t i = 0; i < 80 * 60; ++i)
        if (pixels[4 * i] != 255 || pixels[4 * i + 1] != 0 || pixels[4 * i + 2] != 0 || pixels[4 * i + 3] != 255)
            ++wrong;
    EXPECT_EQ(wrong, 0u) << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2]) << " " << int(pixels[3])
                         << "\n"
                         << output;
    host.Close();
    shm_unlink("/SorviRemoteGameNScreen7");
}
} // namespace
