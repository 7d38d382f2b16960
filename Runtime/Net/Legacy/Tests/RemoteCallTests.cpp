/*
 * Sends remote calls between a server and clients and checks who runs them, under which sender
 * number, and what the server's buffer keeps for late clients. Peers other than the test's own run
 * in child processes, since a process has one manager slot. Each peer makes its own view under the
 * same scene id, which is how a call finds its target on the other side. The recorded lines read
 * "<name> <value> from <sender>", where -1 marks a call run locally by its caller.
 */
#include <gtest/gtest.h>

#include "Runtime/Net/Legacy/Tests/ObjectSideTestSupport.h"

using namespace LegacyNetTest;

namespace
{
NetworkView* ViewOf(Peer& peer)
{
    return peer->FindNetworkView(NetworkViewID::Scene(1));
}

// Returns 1 so that it can serve as a command of a child process.
int Call(Peer& peer, int mode, int value)
{
    ViewOf(peer)->RPC("Count", mode, &value);
    return 1;
}

// A server with one scene view.
int StartServer(Peer& peer)
{
    // The view exists before the server opens, so no call can arrive ahead of it. Port 0 leaves
    // the choice to the system, and the real port is the answer; 0 means failure.
    MakeSceneView("Thing", 1);
    return peer->InitializeServer(8, 0, false) == 0 ? peer->GetLocalPort() : 0;
}

TEST(RemoteCallTest, ModesRunWhereTheyAreSentAndTargetedCallsAreRelayed)
{
    // Both children are forked before this process makes its own peer.
    PeerProcess server({StartServer});
    ASSERT_NE(server.Started(), 0);
    const int port = server.Started();
    PeerProcess first({[port](Peer& peer)
                       {
                           MakeSceneView("Thing", 1);
                           return peer.JoinServer(port) ? peer->GetPlayerID() : -1;
                       },
                       [](Peer& peer) { return Call(peer, kRPCAll, 7); },
                       [](Peer& peer) { return Call(peer, kRPCServer, 8); }});
    // Player numbers follow the order of joining, so the first client must be in before the second
    // one starts.
    ASSERT_EQ(first.Started(), 1);
    Peer second;
    MakeSceneView("Thing", 1);
    ASSERT_TRUE(second.JoinServer(port));
    EXPECT_EQ(second->GetPlayerID(), 2);

    first.Do(1);
    first.Do(2);
    // Player 1 is not in a client's list: the call goes through the server.
    int value = 9;
    ViewOf(second)->RPCToPlayer("Count", 1, &value);
    PumpUntil([&] { second->NetworkUpdate(); }, [&] { return !second.scripts.heard.empty(); });
    // Time for the targeted call to leave through the server, and for any call that should not
    // come here to show up.
    second.Pump(200);

    // The first client was forked later and inherited a copy of the server's command pipe. It has
    // to end before server.Finish(), or the server would not see its pipe close and the wait would
    // not return.
    const std::vector<std::string> firstHeard = first.Finish();
    const std::vector<std::string> serverHeard = server.Finish();
    // The relayed call arrives as sent by 0, the server, not by player 2. The server's own list
    // below lacks 9: it passes a targeted call on without running it.
    EXPECT_EQ(firstHeard, (std::vector<std::string>{"Count 7 from -1", "Count 9 from 0"}));
    EXPECT_EQ(serverHeard, (std::vector<std::string>{"Count 7 from 1", "Count 8 from 1"}));
    // The call to all is also relayed, hence from 0; the call with 8 stops at the server.
    EXPECT_EQ(second.scripts.heard, std::vector<std::string>{"Count 7 from 0"});
}

TEST(RemoteCallTest, LateClientsReplayTheBufferAndRemovalsReachTheServer)
{
    PeerProcess server({[](Peer& peer)
                        {
                            const int port = StartServer(peer);
                            // Buffered before any client exists, so a client can get these three
                            // only by replay.
                            for (int value : {1, 2, 3})
                                Call(peer, kRPCAllBuffered, value);
                            return port;
                        },
                        [](Peer& peer) { return Call(peer, kRPCAll, 4); },
                        [](Peer& peer)
                        {
                            peer->RemoveRPCs(-1, NetworkViewID::GetUnassigned(), 0);
                            return static_cast<int>(peer->GetRPCBuffer().size());
                        },
                        [](Peer& peer) { return static_cast<int>(peer->GetRPCBuffer().size()); }});
    ASSERT_NE(server.Started(), 0);
    Peer client;
    MakeSceneView("Thing", 1);
    ASSERT_TRUE(client.JoinServer(server.Started()));
    server.Do(1);
    PumpUntil([&] { client->NetworkUpdate(); }, [&] { return client.scripts.heard.size() >= 4; });
    // Replay comes first and in the order of the calls, then the live one.
    EXPECT_EQ(client.scripts.heard,
              (std::vector<std::string>{"Count 1 from 0", "Count 2 from 0", "Count 3 from 0", "Count 4 from 0"}));

    // Mask 0 removes nothing; a client's removal changes nothing locally and
    // empties the server's buffer.
    EXPECT_EQ(server.Do(2), 3);
    // -1 stands for any player, the unassigned id for any view, and the mask has a bit for each of
    // the 32 groups.
    client->RemoveRPCs(-1, NetworkViewID::GetUnassigned(), 0xFFFFFFFFu);
    client.Pump(200);
    EXPECT_EQ(server.Do(3), 0);
    const std::vector<std::string> serverHeard = server.Finish();
    EXPECT_TRUE(Contains(serverHeard, "Count 4 from -1"));
}

TEST(RemoteCallTest, BufferRemovalMatchesPlayerViewAndGroup)
{
    Peer server;
    ASSERT_EQ(server->InitializeServer(4, 0, false), 0);
    BitStream data;
    data.Write(static_cast<int32_t>(5));
    // The arguments after the name are player, view id and group.
    server->AddRPCToBuffer("A", 0, NetworkViewID::Allocated(1), 0, data);
    server->AddRPCToBuffer("B", 1, NetworkViewID::GetUnassigned(), 2, data);
    server->AddRPCToBuffer("C", 1, NetworkViewID::Allocated(60), 2, data);
    server->RemoveRPCs(-1, NetworkViewID::GetUnassigned(), 0);
    EXPECT_EQ(server->GetRPCBuffer().size(), 3u);
    // By view: the instantiation held under the unassigned id stays.
    server->RemoveRPCs(-1, NetworkViewID::Allocated(60), 0xFFFFFFFFu);
    ASSERT_EQ(server->GetRPCBuffer().size(), 2u);
    EXPECT_STREQ(server->GetRPCBuffer()[1].name.CStr(), "B");
    // The mask 1 << 2 selects group 2. Entry B matches both player 1 and that group; entry A has
    // player 0 and group 0 and stays.
    server->RemoveRPCs(1, NetworkViewID::GetUnassigned(), 1u << 2);
    ASSERT_EQ(server->GetRPCBuffer().size(), 1u);
    server->RemoveRPCs(-1, NetworkViewID::GetUnassigned(), 0xFFFFFFFFu);
    EXPECT_TRUE(server->GetRPCBuffer().empty());
}
// Lines of the log that hold the text.
int LinesHolding(Peer& peer, const char* text)
{
    int lines = 0;
    for (const std::string& message : peer.log.Messages())
        lines += message.find(text) != std::string::npos ? 1 : 0;
    return lines;
}

// A hostile client calls into a view the server lacks, again and again: the
// server logs the first call and counts the rest, not two lines a call.
TEST(RemoteCallTest, CallsToAMissingViewCostALineASecondNotTwoEach)
{
    constexpr int kCalls = 300;
    PeerProcess server({[](Peer& peer)
                        {
                            MakeSceneView("Marker", 2);
                            return peer->InitializeServer(4, 0, false) == 0 ? peer->GetLocalPort() : 0;
                        },
                        [](Peer& peer)
                        {
                            // The marker call comes after every hostile one.
                            PumpUntil([&] { peer->NetworkUpdate(); }, [&] { return !peer.scripts.heard.empty(); });
                            // One missing view can be reported by two different messages, so both
                            // are counted. Unlimited, 300 calls would come to 600 lines.
                            return LinesHolding(peer, "doesn't exist") + LinesHolding(peer, "not found during lookup");
                        }});
    const int port = server.Started();
    ASSERT_NE(port, 0);
    Peer client;
    MakeSceneView("Ghost", 1);
    MakeSceneView("Marker", 2);
    ASSERT_TRUE(client.JoinServer(port));
    int value = 1;
    for (int i = 0; i < kCalls; ++i)
        client->FindNetworkView(NetworkViewID::Scene(1))->RPC("Count", kRPCServer, &value);
    value = 2;
    client->FindNetworkView(NetworkViewID::Scene(2))->RPC("Count", kRPCServer, &value);
    // The calls must be sent before Do, which blocks this process and so stops the client's
    // pumping.
    client.Pump(300);
    const int lines = server.Do(1);
    // One line a second at most while the server pumps (at most 8 s).
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 10);
    // The marker ran, and none of the calls to the missing view did.
    EXPECT_EQ(server.Finish(), std::vector<std::string>{"Count 2 from 1"});
}
} // namespace
