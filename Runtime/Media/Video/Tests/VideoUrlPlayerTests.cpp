// The player itself on a composed game whose script gives a video player
// URLs it cannot play: each one is said in the log with its extension and
// reaches the script's error event, and the player keeps no URL.
#include <gtest/gtest.h>

#include <string>

#include "Tools/Testing/PlayerRunSupport.h"

namespace
{
TEST(VideoUrlPlayerTest, ARefusedUrlIsLoggedWithItsExtensionAndRaisesTheErrorEvent)
{
    const std::string log = PlayComposedGame(
        "sorvi-video-url", "VideoUrl",
        "scene Assets/Scenes/Screen.sorvi\nobject Screen script VideoUrlProbe components VideoPlayer\n",
        "Player/VideoUrlProbe/Assembly-CSharp.dll");
    const std::string theora = "/VideoUrl_Data/StreamingAssets/ok.ogv]";
    EXPECT_EQ(CountInLog(log, theora +
                                  ": no video back end plays \".ogv\" URLs; a URL plays as mp4, avi, asf, wmv, "
                                  "vp8, webm, resource; Ogg Theora movies play through MovieTexture and WWW.movie"),
              1u)
        << log;
    EXPECT_EQ(CountInLog(log, "VideoUrlProbe: error [Can't play movie [file://"), 1u) << log;
    EXPECT_EQ(CountInLog(log, theora + "], url kept ''"), 1u) << log;
    // A kind the back ends open only by path is refused as a URL too.
    EXPECT_EQ(CountInLog(log, "VideoPlayer can't play [clip.mov]: no video back end plays \".mov\" URLs; a URL plays "
                              "as mp4, avi, asf, wmv, vp8, webm, resource\n"),
              1u)
        << log;
    EXPECT_EQ(CountInLog(log, "VideoUrlProbe: error [Can't play movie [clip.mov]], url kept ''"), 1u) << log;
}
} // namespace
