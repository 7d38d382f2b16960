#include <gtest/gtest.h>

#include <string>

#include "Tools/Testing/PlayerRunSupport.h"

// The player's own start-up with a composed folder whose script starts the
// process-wide transport, connects one of its hosts to the other and sends a
// message across loopback.
namespace
{
TEST(TransportPlayerTest, AScriptsTwoHostsExchangeAMessageThroughThePlayer)
{
    TemporaryFolder folder("sorvi-transport-player");
    const std::string player = CopyPlayerInto(folder, "Courier");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeGameFor(player, "scene Assets/Scenes/Post.sorvi\nobject Courier script TransportProbe\n",
                             TestBuildFolder() / "Player" / "TransportProbe" / "Assembly-CSharp.dll"),
              "");
    const std::string log = RunPlayerInBatchMode(player);
    EXPECT_NE(log.find("TransportProbe: hosts 0 1 connect 1 error 0"), std::string::npos) << log;
    EXPECT_NE(log.find("TransportProbe: connected, sent 24 bytes error 0"), std::string::npos) << log;
    EXPECT_NE(log.find("TransportProbe: received \"hello over the transport\" on channel 1 datagrams True dropped 0"),
              std::string::npos)
        << log;
}
} // namespace
