#include <gtest/gtest.h>

#include <unistd.h>

#include <future>
#include <string>

#include "Runtime/Net/Legacy/Sockets.h"
#include "Runtime/Net/Legacy/Tests/ObjectSideTestSupport.h"
#include "Tools/Testing/PlayerRunSupport.h"

// The player itself as a client of a server peer in another process: its
// composed folder carries a network prefab the server instantiates, and its
// script connects from the command line's port.
namespace
{
using namespace LegacyNetTest;

const GUID kShipGUID = {{0x0000000Au, 0x0000000Bu, 0x0000000Cu, 0x0000000Du}};

const char* const kGame = "network-prefab 0000000A0000000B0000000C0000000D Ship script Ship components NetworkView\n"
                          "network-prefab - Turret parent Ship components NetworkView\n"
                          "scene Assets/Scenes/Harbour.sorvi\n"
                          "object Client script ShipClient components NetworkView\n";

TEST(NetworkPlayerTest, APeersInstantiateArrivesAsTheComposedPrefabWithItsViews)
{
    TemporaryFolder folder("sorvi-network-player");
    const std::string player = CopyPlayerInto(folder, "Harbour");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeGameFor(player, kGame, TestBuildFolder() / "Player" / "NetworkShipProbe" / "Assembly-CSharp.dll"),
              "");

    // The server's own ship: a root view and a child view, listed under the
    // prefab's GUID. Once a player has joined it instantiates the ship there.
    PeerProcess server(
        {[](Peer& peer)
         {
             GameObject* ship = CreateGameObject("Ship", "Transform", "NetworkView", nullptr);
             GameObject* turret = CreateGameObject("Turret", "Transform", "NetworkView", nullptr);
             turret->GetTransform()->SetParent(ship->GetTransform());
             peer->AddPrefab(kShipGUID, ship);
             return peer->InitializeServer(4, 0, false) == 0 ? peer->GetLocalPort() : 0;
         },
         [](Peer& peer)
         {
             if (!PumpUntil([&] { peer->NetworkUpdate(); }, [&] { return !peer->GetConnections().empty(); }, 60000))
                 return 0;
             Object* copy = peer->Instantiate(*peer->GetAssetToPrefab().begin()->second, Vector3f(1, 2, 3),
                                              Quaternionf::Identity(), 0);
             peer.Pump(500);
             return copy != nullptr ? 1 : 0;
         }});
    const int port = server.Started();
    ASSERT_GT(port, 0);

    std::future<std::string> run = std::async(
        std::launch::async, [&] { return RunPlayerInBatchMode(player, "-ship-server-port " + std::to_string(port)); });
    EXPECT_EQ(server.Do(1), 1);
    const std::string log = run.get();
    server.Finish();

    EXPECT_NE(log.find("ShipClient: connect 0"), std::string::npos) << log;
    EXPECT_NE(log.find("ShipClient: connected as player 1"), std::string::npos) << log;
    // The server allocates its first ids 1 and 2 to the root and the child.
    EXPECT_NE(log.find("Ship: Ship(Clone) from player 0 view AllocatedID: 1 at (1.0, 2.0, 3.0) turret AllocatedID: 2"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("couldn't be found in the project"), std::string::npos) << log;
}

// A UDP port on loopback that was free a moment ago, or 0.
int FreeUdpPort()
{
    int family = 0;
    const int probe = CreateDualModeSocket("127.0.0.1", 0, &family);
    const int port = probe >= 0 ? GetBoundPort(probe) : 0;
    if (probe >= 0)
        close(probe);
    return port > 0 ? port : 0;
}

// Two players on loopback, a server and its client: the server closes the
// client's connection as it joins. The player leaves the server's list at
// once and the server's scripts hear of it once; the client hears the
// server's disconnection notice.
TEST(NetworkPlayerTest, AServerClosingAPlayersConnectionEndsItOnBothSides)
{
    TemporaryFolder folder("sorvi-network-close");
    const std::string server = CopyPlayerInto(folder, "Server"), client = CopyPlayerInto(folder, "Client");
    ASSERT_FALSE(server.empty() || client.empty());
    const char* const game = "scene Assets/Scenes/Dock.sorvi\nobject Closer script ConnectionCloser\n";
    const std::filesystem::path scripts = TestBuildFolder() / "Player" / "NetworkCloseProbe" / "Assembly-CSharp.dll";
    ASSERT_EQ(ComposeGameFor(server, game, scripts), "");
    ASSERT_EQ(ComposeGameFor(client, game, scripts), "");
    const int port = FreeUdpPort();
    ASSERT_GT(port, 0);
    const std::string where = " -closer-port " + std::to_string(port);
    std::future<std::string> serverRun =
        std::async(std::launch::async, [&] { return RunPlayerInBatchMode(server, "-closer-role server" + where); });
    const std::string clientLog = RunPlayerInBatchMode(client, "-closer-role client" + where);
    const std::string serverLog = serverRun.get();

    EXPECT_EQ(CountInLog(serverLog, "Closer: server listening 0"), 1u) << serverLog;
    EXPECT_EQ(CountInLog(serverLog, "Closer: player 1 connected, connections 1"), 1u) << serverLog;
    // The leaving player is no longer listed while its scripts hear of it.
    EXPECT_EQ(CountInLog(serverLog, "Closer: player 1 disconnected, connections 0"), 1u) << serverLog;
    EXPECT_EQ(CountInLog(serverLog, "Closer: closed player 1, connections 0"), 1u) << serverLog;
    EXPECT_EQ(CountInLog(serverLog, " disconnected"), 1u) << serverLog;
    EXPECT_EQ(serverLog.find("not in the connected player list"), std::string::npos) << serverLog;
    EXPECT_EQ(CountInLog(clientLog, "Closer: connected as player 1"), 1u) << clientLog;
    EXPECT_EQ(CountInLog(clientLog, "Closer: disconnected from the server: Disconnected"), 1u) << clientLog;
    EXPECT_EQ(clientLog.find("Closer: failed to connect"), std::string::npos) << clientLog;
}
} // namespace
