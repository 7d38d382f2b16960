/*
 * Checks that instantiating a prefab over the network gives the calling client and the server
 * copies with the same view ids, and that a call which does not fit the prefab is refused. The
 * first test drives a server and a client through PeerProcess by numbered steps, adds a third peer
 * of its own, and compares the reports of both processes at the end. The second joins a RawPeer to
 * a server and sends it a hand-built RPC.
 */
#include <gtest/gtest.h>

#include "Runtime/Net/Legacy/RakNet/RakPeerInterface.h"
#include "Runtime/Net/Legacy/Tests/ObjectSideTestSupport.h"

using namespace LegacyNetTest;

namespace
{
const GUID kShipGUID = {{0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u}};

// A prefab "Ship" with a view on its root and one on its child "Turret".
GameObject* MakeShip(Peer& peer, bool listed = true)
{
    // With a view on root and child, each copy needs two ids. When listed is false the objects
    // exist, but kShipGUID does not lead to them.
    GameObject* ship = CreateGameObject("Ship", "Transform", "NetworkView", nullptr);
    GameObject* turret = CreateGameObject("Turret", "Transform", "NetworkView", nullptr);
    turret->GetTransform()->SetParent(ship->GetTransform());
    if (listed)
        peer->AddPrefab(kShipGUID, ship);
    return ship;
}

std::string ViewNames(Peer& peer, std::initializer_list<uint32_t> ids)
{
    std::string names;
    // Writes one entry for each id in the order given, so a missing view shows as "none;" in its
    // place. Once the copy exists, {50, 51} gives "Ship(Clone);Turret;": only the root's name gets
    // the suffix.
    for (uint32_t id : ids)
    {
        NetworkView* view = peer->FindNetworkView(NetworkViewID::Allocated(id));
        names += view != nullptr ? std::string(view->GetGameObject()->GetName()) + ";" : "none;";
    }
    return names;
}

TEST(NetworkInstantiateTest, PrefabCopiesCarryTheSameIdsOnEveryPeer)
{
    PeerProcess server({[](Peer& peer)
                        {
                            MakeShip(peer);
                            // A failed start is reported as port 0, which the test asserts
                            // against.
                            return peer->InitializeServer(8, 0, false) == 0 ? peer->GetLocalPort() : 0;
                        },
                        [](Peer& peer)
                        {
                            peer.notes.push_back(ViewNames(peer, {50, 51}));
                            return 1;
                        }});
    const int port = server.Started();
    ASSERT_NE(port, 0);
    PeerProcess client(
        {[port](Peer& peer)
         {
             MakeShip(peer);
             return peer.JoinServer(port) ? peer->GetPlayerID() : -1;
         },
         [](Peer& peer)
         {
             Object* clone = peer->Instantiate(*peer->GetAssetToPrefab().begin()->second, Vector3f(1, 2, 3),
                                               Quaternionf::Identity(), 0);
             peer.notes.push_back(clone != nullptr ? clone->GetName() : "none");
             peer.notes.push_back(ViewNames(peer, {50, 51}));
             return 1;
         },
         [](Peer& peer)
         {
             // This client is player 1, so 2 is someone else's id. The number of refusals in the
             // log is the step's result.
             peer->DestroyPlayerObjects(2);
             return int(peer.log.Count("A client can only destroy his own player objects, 2 is a remote player"));
         }});
    ASSERT_EQ(client.Started(), 1);
    // This client's table lacks the prefab.
    Peer late;
    MakeShip(late, false);
    ASSERT_TRUE(late.JoinServer(port));

    // The late peer has joined before this step, so the call is made while it is connected.
    EXPECT_EQ(client.Do(1), 1);
    PumpUntil([&] { late->NetworkUpdate(); },
              [&]
              {
                  return late.log.Count("Network.Instantiate on the receiving client failed because the asset "
                                        "couldn't be found in the project") > 0;
              });
    // The count is compared with 1 because a repeated error for one call would also be wrong.
    EXPECT_EQ(late.log.Count("Network.Instantiate on the receiving client failed because the asset couldn't be "
                             "found in the project"),
              1u);
    EXPECT_EQ(client.Do(2), 1);
    EXPECT_EQ(server.Do(1), 1);

    const std::vector<std::string> clientReport = client.Finish();
    const std::vector<std::string> serverReport = server.Finish();
    // The caller hears -1 as the sender of its own call, while the server hears player 1.
    EXPECT_TRUE(Contains(clientReport, "OnNetworkInstantiate Ship(Clone) from -1"));
    EXPECT_TRUE(Contains(clientReport, "Ship(Clone)"));
    EXPECT_TRUE(Contains(clientReport, "Ship(Clone);Turret;"));
    EXPECT_TRUE(Contains(serverReport, "OnNetworkInstantiate Ship(Clone) from 1"));
    EXPECT_TRUE(Contains(serverReport, "Ship(Clone);Turret;"));
}

// A listed test peer sends an instantiation claiming more ids than its bits
// can hold: refused, nothing made.
TEST(NetworkInstantiateTest, CraftedCountPastTheStreamIsRefused)
{
    Peer server;
    MakeShip(server);
    ASSERT_EQ(server->InitializeServer(4, 0, false), 0);
    RawPeer raw;
    ASSERT_TRUE(raw.peer.Connect("127.0.0.1", static_cast<unsigned short>(server->GetLocalPort()), nullptr, 0));
    // Both ends belong to this test, so each pass has to update the server and read the raw peer.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            server->NetworkUpdate();
            raw.Poll();
        },
        [&] { return raw.Find(kNetMsgWelcome) >= 0 || raw.Find(ID_CONNECTION_REQUEST_ACCEPTED) >= 0; }));
    BitStream join;
    join.Write(static_cast<uint8_t>(kNetMsgJoinRequest));
    join.Write(static_cast<int32_t>(1));
    raw.Send(join, raw.senders[0]);
    // The raw peer has to be welcomed as a player before it sends the RPC, so that the refusal
    // comes from the id count and not from an unknown sender.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            server->NetworkUpdate();
            raw.Poll();
        },
        [&] { return raw.Find(kNetMsgWelcome) >= 0; }));

    BitStream payload;
    payload.Write(static_cast<int32_t>(0));
    for (uint32_t word : kShipGUID.data)
        payload.Write(word);
    payload.Write(static_cast<uint8_t>(255));
    for (int i = 0; i < 7; ++i)
        payload.Write(static_cast<uint32_t>(0));
    // 1000 ids are announced and a single one follows, while the prefab has two views, so the
    // count fits neither the stream nor the prefab.
    payload.Write(static_cast<int32_t>(1000));
    NetworkViewID::Allocated(70).Write(payload);
    BitStream call;
    RakPeerInterface::WriteRPCMessage(call, "__RPCNetworkInstantiate", &payload, nullptr);
    // The prefab's own views may be counted already, so the check is that the number does not
    // grow, not that it is zero.
    const size_t viewsBefore = server->GetAllViews().size();
    raw.Send(call, raw.senders[0]);
    const char* refusal = "Network.Instantiate received non-matching number of view id's as contained in prefab";
    EXPECT_TRUE(PumpUntil([&] { server->NetworkUpdate(); }, [&] { return server.log.Count(refusal) > 0; }));
    EXPECT_EQ(server->GetAllViews().size(), viewsBefore);
}
} // namespace
