/*
 * Checks how views in synchronization modes 1 and 2 send and accept state. The first test drives a
 * server through numbered steps held in PeerProcess while a client peer joins it; both sides build
 * the same scene views, and the checks count exact log lines. The second test needs no connection:
 * it packs a transform by hand and feeds the bytes straight to UnpackState.
 */
#include <gtest/gtest.h>

#include "Runtime/Net/Legacy/DeltaBitPacker.h"
#include "Runtime/Net/Legacy/Tests/ObjectSideTestSupport.h"

using namespace LegacyNetTest;

namespace
{
// Views 1 (reliable delta) and 2 (unreliable) observing their transforms.
void MakeStateViews(Peer& peer)
{
    peer->SetDebugLevel(2);
    // The id doubles as the synchronization mode, so view 1 runs in mode 1 and view 2 in mode 2.
    for (uint32_t id : {1u, 2u})
    {
        NetworkView* view = MakeSceneView(id == 1 ? "Delta" : "Unreliable", id);
        view->SetObserved(view->GetGameObject()->GetTransform());
        view->SetStateSynchronization(static_cast<int>(id));
    }
}

std::string Received(uint32_t id)
{
    return "Received state update for view ID " + NetworkViewID::Scene(id).ToString() + "\n";
}

std::string InitialSent(uint32_t id)
{
    return "Sending generic initial state update, broadcast on, view ID '" + NetworkViewID::Scene(id).ToString() +
           "'\n";
}

int SetScope(Peer& peer, int player, bool relevant)
{
    for (uint32_t id : {1u, 2u})
        peer->FindNetworkView(NetworkViewID::Scene(id))->SetScope(player, relevant);
    return 1;
}

TEST(StateSyncTest, RoundsScopeAndReusedScopeIndices)
{
    PeerProcess server({[](Peer& peer)
                        {
                            // Step 0 reports the listening port, which the client joins; 0 tells
                            // the test that the start failed.
                            if (peer->InitializeServer(8, 0, false) != 0)
                                return 0;
                            MakeStateViews(peer);
                            return peer->GetLocalPort();
                        },
                        // One send round (send rate 15).
                        [](Peer& peer)
                        {
                            // At 15 sends a second the interval is about 0.067 s, so moving the
                            // clock 0.1 s makes one round due.
                            peer.now += 0.1;
                            peer->NetworkUpdate();
                            return 1;
                        },
                        [](Peer& peer) { return SetScope(peer, 1, false); },
                        [](Peer& peer) { return SetScope(peer, 1, true); },
                        [](Peer& peer) { return int(peer.log.Count(InitialSent(1))); }});
    ASSERT_NE(server.Started(), 0);
    Peer client;
    MakeStateViews(client);
    ASSERT_TRUE(client.JoinServer(server.Started()));
    auto expect = [&](size_t delta, size_t unreliable)
    {
        // Waiting for view 2 first and then pumping on gives surplus messages time to arrive, so
        // the equality checks also catch one update too many.
        PumpUntil([&] { client->NetworkUpdate(); }, [&] { return client.log.Count(Received(2)) >= unreliable; });
        client.Pump(100);
        EXPECT_EQ(client.log.Count(Received(1)), delta);
        EXPECT_EQ(client.log.Count(Received(2)), unreliable);
    };
    // The initial states, then rounds: the still transform in mode 1 sends
    // nothing more, mode 2 sends every round.
    expect(1, 1);
    for (int round = 0; round < 3; ++round)
        server.Do(1);
    expect(1, 4);
    // Out of scope: nothing; back in scope: updates, no new initial state.
    server.Do(2);
    server.Do(1);
    server.Do(1);
    expect(1, 4);
    server.Do(3);
    server.Do(1);
    expect(1, 5);
    // Step 4 counts view 1's initial sends on the server: still one, so returning to scope did not
    // repeat it.
    EXPECT_EQ(server.Do(4), 1);

    // A new player in the freed scope index gets the initial states again.
    client->Disconnect(100);
    client.Pump(300);
    ASSERT_TRUE(client.JoinServer(server.Started()));
    client.Pump(100);
    server.Do(1);
    // One more of each than before the client left: 1 to 2 for view 1 and 5 to 6 for view 2.
    expect(2, 6);
    EXPECT_EQ(server.Do(4), 2);
}

TEST(StateSyncTest, UpdatesBeforeTheInitialStateByMode)
{
    Peer peer;
    NetworkView* view = MakeSceneView("Observed", 1);
    Transform* transform = view->GetGameObject()->GetTransform();
    view->SetObserved(transform);
    BitStream state;
    DeltaBitPacker packer(state, false);
    Vector3f position(4, 5, 6), scale(1, 1, 1);
    Quaternionf rotation = Quaternionf::Identity();
    packer.Serialize(position, 0);
    packer.Serialize(rotation, 0);
    packer.Serialize(scale, 0);
    NetworkMessageInfo info;
    info.networkView = view->GetViewID();

    view->SetStateSynchronization(1);
    // Each unpack reads from its own stream over the same bytes, so the second call starts at the
    // beginning again.
    BitStream first(state.GetData(), state.GetNumberOfBytesUsed());
    view->UnpackState(first, info, kNetMsgStateUpdate);
    EXPECT_EQ(peer.log.Count("Received state update for view ID SceneID: 1 Level Prefix: 0 but no initial state "
                             "has ever been sent. Ignoring message.\n"),
              1u);
    EXPECT_EQ(transform->GetLocalPosition(), Vector3f(0, 0, 0));

    view->SetStateSynchronization(2);
    BitStream second(state.GetData(), state.GetNumberOfBytesUsed());
    view->UnpackState(second, info, kNetMsgStateUpdate);
    EXPECT_EQ(transform->GetLocalPosition(), position);
}
} // namespace
