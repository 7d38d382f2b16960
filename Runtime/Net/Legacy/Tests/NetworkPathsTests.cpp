#include <string>

#include "Runtime/Net/Legacy/Tests/LegacyNetTestSupport.h"
#include "Runtime/Net/Legacy/Tests/ObjectSideTestSupport.h"

using namespace LegacyNetTest;

namespace
{
// The test's facilitator: introduces a client to the target GUID it names,
// or answers that the target is not connected.
struct Facilitator : RawPeer
{
    Facilitator()
    {
        peer.SetPluginMessageHandler(
            [this](uint8_t plugin, const SystemAddress& from, const RakNetGUID& guid, BitStream& in)
            {
                uint8_t kind = 0;
                RakNetGUID target;
                if (plugin != kPluginNatPunchthrough || !in.Read(kind) || kind != 1 || !in.Read(target))
                    return;
                const SystemAddress targetAddress = peer.GetSystemAddressFromGuid(target);
                if (targetAddress == UNASSIGNED_SYSTEM_ADDRESS)
                {
                    BitStream missing;
                    missing.Write(static_cast<uint8_t>(2));
                    missing.Write(target);
                    peer.SendPluginMessage(plugin, missing, from);
                    return;
                }
                BitStream toClient, toTarget;
                toClient.Write(static_cast<uint8_t>(5));
                toClient.Write(static_cast<uint8_t>(1));
                toClient.Write(targetAddress);
                toClient.Write(target);
                peer.SendPluginMessage(plugin, toClient, from);
                toTarget.Write(static_cast<uint8_t>(5));
                toTarget.Write(static_cast<uint8_t>(0));
                toTarget.Write(from);
                toTarget.Write(guid);
                peer.SendPluginMessage(plugin, toTarget, targetAddress);
            });
    }
};

// The test's proxy: relays between its clients and the one server.
struct Proxy : RawPeer
{
    uint16_t relayPort = 40001;
    SystemAddress server = UNASSIGNED_SYSTEM_ADDRESS;
    std::vector<std::vector<uint8_t>> fromServer;  // the 134 messages as they came
    std::vector<std::vector<uint8_t>> fromClients; // the 133 messages as they came

    void Step()
    {
        Poll(
            [this](Packet* packet)
            {
                BitStream in(packet->data, packet->length);
                in.IgnoreBytes(1);
                switch (packet->data[0])
                {
                case kNetMsgProxyServerInit:
                {
                    server = packet->systemAddress;
                    BitStream answer;
                    answer.Write(static_cast<uint8_t>(kNetMsgProxyServerInit));
                    answer.Write(static_cast<int32_t>(1));
                    answer.Write(relayPort);
                    Send(answer, server);
                    break;
                }
                case kNetMsgProxyJoinRequest:
                {
                    BitStream relayed;
                    relayed.Write(static_cast<uint8_t>(kNetMsgProxyRelayed));
                    relayed.Write(packet->systemAddress);
                    relayed.Write(static_cast<uint8_t>(kNetMsgJoinRequest));
                    relayed.Write(static_cast<int32_t>(1)); // proxy version
                    relayed.Write(static_cast<int32_t>(1)); // protocol version
                    Send(relayed, server);
                    break;
                }
                case kNetMsgProxyRelayToClient:
                {
                    fromServer.emplace_back(packet->data, packet->data + packet->length);
                    SystemAddress client;
                    in.Read(client);
                    peer.Send(reinterpret_cast<const char*>(packet->data + 7), static_cast<int>(packet->length - 7),
                              HIGH_PRIORITY, RELIABLE_ORDERED, 0, client, false);
                    break;
                }
                case kNetMsgProxyClientMessage:
                    fromClients.emplace_back(packet->data, packet->data + packet->length);
                    break;
                default:
                    break;
                }
            });
    }
};

void UseFacilitator(Node& node, const Facilitator& facilitator)
{
    node->SetFacilitatorIP(String("127.0.0.1"));
    node->SetFacilitatorPort(facilitator.Port());
}

TEST(NetworkNatTest, PunchThroughTheFacilitatorJoinsTheClient)
{
    Facilitator facilitator;
    Node server, client;
    UseFacilitator(server, facilitator);
    UseFacilitator(client, facilitator);
    ASSERT_EQ(server->InitializeServer(4, 0, true), 0);
    EXPECT_TRUE(server->GetUseNat());
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            server->NetworkUpdate();
            facilitator.Poll();
        },
        [&] { return facilitator.peer.NumberOfConnections() == 1; }));

    ASSERT_EQ(client->ConnectToGuid(server->GetLocalGUID(), 0, String()), 0);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            server->NetworkUpdate();
            client->NetworkUpdate();
            facilitator.Poll();
        },
        [&] { return client->IsClient(); }));
    EXPECT_EQ(client->GetPlayerID(), 1);
    EXPECT_TRUE(server.Heard("OnPlayerConnected", 1));
}

TEST(NetworkNatTest, TargetUnknownToTheFacilitatorFailsWith69)
{
    LogCapture log;
    Facilitator facilitator;
    Node client;
    UseFacilitator(client, facilitator);
    ASSERT_EQ(client->ConnectToGuid(String("12345"), 0, String()), 0);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            client->NetworkUpdate();
            facilitator.Poll();
        },
        [&] { return client.Heard("OnFailedToConnect", kNATTargetNotConnected); }));
    const std::string expected =
        "NAT target 12345 not connected to NAT facilitator 127.0.0.1:" + std::to_string(facilitator.Port()) + "\n";
    EXPECT_TRUE(Logged(log, expected));
}

TEST(NetworkAddressListTest, FirstPongConnectsAndLaterOnesAreLogged)
{
    LogCapture log;
    RawPeer first(4, 0, "127.0.0.1");
    RawPeer second(4, first.Port(), "127.0.0.2");
    Node client;
    const std::vector<String> addresses = {String("127.0.0.1"), String(), String("127.0.0.2")};
    ASSERT_EQ(client->ConnectToAddressList(addresses, first.Port(), 0, String()), 0);
    const std::string a = "Received pong from 127.0.0.1:" + std::to_string(first.Port());
    const std::string b = "Received pong from 127.0.0.2:" + std::to_string(first.Port());
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            client->NetworkUpdate();
            first.Poll();
            second.Poll();
        },
        [&] {
            return Logged(log, a) && Logged(log, b) &&
                   first.Find(kNetMsgJoinRequest) + second.Find(kNetMsgJoinRequest) > -2;
        }));
    // Exactly one of them was joined: the first to answer.
    EXPECT_NE(first.Find(kNetMsgJoinRequest) >= 0, second.Find(kNetMsgJoinRequest) >= 0);
    EXPECT_GE(first.Find(ID_PING), 0);
    EXPECT_GE(second.Find(ID_PING), 0);
}

TEST(NetworkAddressListTest, NoPongWithinFiveSecondsFails)
{
    LogCapture log;
    Node client;
    ASSERT_EQ(client->ConnectToAddressList({String("127.0.0.1"), String("127.0.0.1")}, 9, 0, String()), 0);
    client.calendar += 5;
    client->NetworkUpdate();
    EXPECT_FALSE(client.Heard("OnFailedToConnect", kInternalDirectConnectFailed));
    client.calendar += 1;
    client->NetworkUpdate();
    EXPECT_TRUE(client.Heard("OnFailedToConnect", kInternalDirectConnectFailed));
    EXPECT_TRUE(Logged(log, "Unable to connect internally to NAT target(s), no response."));
    client->NetworkUpdate();
    EXPECT_EQ(client.Count("OnFailedToConnect"), 1);
}

void UseProxy(Node& node, const Proxy& proxy)
{
    node->SetUseProxy(true);
    node->SetProxyIP(String("127.0.0.1"));
    node->SetProxyPort(proxy.Port());
}

TEST(NetworkProxyTest, ClientJoinsThroughTheProxy)
{
    Proxy proxy;
    Node server, client;
    UseProxy(server, proxy);
    UseProxy(client, proxy);
    ASSERT_EQ(server->InitializeServer(4, 0, false), 0);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            server->NetworkUpdate();
            proxy.Step();
        },
        [&] { return server.Heard("OnServerInitialized", -2); }));
    EXPECT_EQ(server->GetRelayedPort(), 40001);
    EXPECT_EQ(server->GetPort(-2), 40001);
    EXPECT_STREQ(server->GetIPAddress(-2).CStr(), "127.0.0.1");

    ASSERT_EQ(client->ConnectToAddress(String("127.0.0.1"), server->GetLocalPort(), 0, String()), 0);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            server->NetworkUpdate();
            client->NetworkUpdate();
            proxy.Step();
        },
        [&] { return client->IsClient(); }));
    EXPECT_EQ(client->GetPlayerID(), 1);
    ASSERT_EQ(proxy.fromServer.size(), 1u);
    const std::vector<uint8_t>& relayed = proxy.fromServer[0];
    ASSERT_EQ(relayed.size(), 7u + 29u);
    BitStream prefix(relayed.data(), 7);
    prefix.IgnoreBytes(1);
    SystemAddress client_address;
    ASSERT_TRUE(prefix.Read(client_address));
    EXPECT_EQ(client_address.port, client->GetLocalPort());
    EXPECT_EQ(relayed[7], kNetMsgWelcome);
    ASSERT_EQ(server->GetPlayers().size(), 1u);
    EXPECT_TRUE(server->GetPlayers()[0].relayed);
    EXPECT_EQ(server->GetPlayers()[0].address, client_address);
}

TEST(NetworkProxyTest, RelayRefusalsReachScripts)
{
    LogCapture log;
    Proxy proxy;
    proxy.relayPort = 0;
    Node server;
    UseProxy(server, proxy);
    ASSERT_EQ(server->InitializeServer(4, 0, false), 0);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            server->NetworkUpdate();
            proxy.Step();
        },
        [&] { return server.Heard("OnServerInitialized", -1); }));
    EXPECT_TRUE(server->IsServer());

    // A relayed message too short for its inner id.
    uint8_t shortRelay[] = {kNetMsgProxyRelayed, 0, 0, 0, 0, 0, 0};
    Packet packet;
    packet.systemAddress = Loopback(proxy.Port());
    packet.data = shortRelay;
    packet.length = sizeof(shortRelay);
    server->DispatchPacket(&packet);
    EXPECT_TRUE(Logged(log, "Unhandled relayed message 135 from 127.0.0.1:" + std::to_string(proxy.Port())));

    // No proxy to reach: the start still succeeds and scripts hear -1 at once.
    Node alone;
    alone->SetUseProxy(true);
    alone->SetProxyPort(10746);
    EXPECT_EQ(alone->InitializeServer(4, 0, false), 0);
    EXPECT_TRUE(alone.Heard("OnServerInitialized", -1));
    EXPECT_FALSE(alone.Heard("OnServerInitialized", 0));
}
// The server's messages to a proxied player as the proxy got them: its
// address, then the inner message.
struct Wrapped
{
    SystemAddress destination;
    std::vector<uint8_t> inner;
};

Wrapped Unwrap(const std::vector<uint8_t>& message)
{
    Wrapped wrapped;
    BitStream prefix(message.data(), message.size());
    prefix.IgnoreBytes(1);
    EXPECT_TRUE(prefix.Read(wrapped.destination));
    wrapped.inner.assign(message.begin() + 7, message.end());
    return wrapped;
}

// A call from the proxy's client as the proxy hands it to the server.
void DispatchRelayedCall(Peer& server, const SystemAddress& client, const SystemAddress& proxy, const char* name,
                         int32_t value)
{
    BitStream parameters, message;
    NetworkViewID::Scene(1).Write(parameters);
    const uint8_t mode = kRPCServer;
    parameters.WriteBits(&mode, kRPCModeBits);
    parameters.Write(value);
    message.Write(static_cast<uint8_t>(kNetMsgProxyRelayed));
    message.Write(client);
    const uint64_t now = RakNetGetTime();
    RakPeerInterface::WriteRPCMessage(message, name, &parameters, &now);
    Packet packet;
    packet.systemAddress = proxy;
    packet.data = const_cast<uint8_t*>(message.GetData());
    packet.length = static_cast<uint32_t>(message.GetNumberOfBytesUsed());
    server->DispatchPacket(&packet);
}

TEST(NetworkProxyTest, CallsAndStatesOfProxiedPlayersTravelThroughTheProxy)
{
    Proxy proxy;
    Peer server;
    Node client;
    UseProxy(server, proxy);
    UseProxy(client, proxy);
    ASSERT_EQ(server->InitializeServer(4, 0, false), 0);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            server->NetworkUpdate();
            proxy.Step();
        },
        [&] { return server.Heard("OnServerInitialized", -2); }));
    ASSERT_EQ(client->ConnectToAddress(String("127.0.0.1"), server->GetLocalPort(), 0, String()), 0);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            server->NetworkUpdate();
            client->NetworkUpdate();
            proxy.Step();
        },
        [&] { return client->IsClient(); }));
    ASSERT_EQ(server->GetPlayers().size(), 1u);
    const SystemAddress clientAddress = server->GetPlayers()[0].address;
    proxy.fromServer.clear();

    // A call to the others and the initial state go to the proxy wrapped
    // for the client.
    NetworkView* view = MakeSceneView("Proxied", 1);
    view->SetObserved(view->GetGameObject()->GetTransform());
    view->SetStateSynchronization(2);
    int32_t value = 7;
    view->RPC("Count", kRPCOthers, &value);
    view->SendState(UNASSIGNED_SYSTEM_ADDRESS, true);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            server->NetworkUpdate();
            proxy.Step();
        },
        [&] { return proxy.fromServer.size() >= 2; }));
    const Wrapped call = Unwrap(proxy.fromServer[0]);
    const Wrapped state = Unwrap(proxy.fromServer[1]);
    EXPECT_EQ(call.destination, clientAddress);
    EXPECT_EQ(state.destination, clientAddress);
    ASSERT_FALSE(call.inner.empty());
    EXPECT_EQ(call.inner[0], ID_RPC);
    ASSERT_GT(state.inner.size(), 9u);
    EXPECT_EQ(state.inner[0], ID_TIMESTAMP);
    EXPECT_EQ(state.inner[9], kNetMsgStateInitial);

    // A relayed call runs with the client as its sender; an unknown one is
    // an error of the proxied call.
    DispatchRelayedCall(server, clientAddress, Loopback(proxy.Port()), "Count", 5);
    EXPECT_EQ(server.scripts.heard, std::vector<std::string>{"Count 5 from 1"});
    DispatchRelayedCall(server, clientAddress, Loopback(proxy.Port()), "Missing", 5);
    EXPECT_TRUE(Logged(server.log, "Error receiving proxy RPC: the call is malformed or names no registered function"));

    // The client's call to the server goes to the proxy as 133 with the
    // server's address, which after the welcome through the proxy is the
    // proxy's.
    BitStream parameters;
    client->PerformRPC("Count", kRPCServer, parameters, NetworkViewID::Scene(1), 0);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            client->NetworkUpdate();
            proxy.Step();
        },
        [&] { return !proxy.fromClients.empty(); }));
    const Wrapped toServer = Unwrap(proxy.fromClients[0]);
    EXPECT_EQ(toServer.destination.port, proxy.Port());
    ASSERT_FALSE(toServer.inner.empty());
    EXPECT_EQ(toServer.inner[0], ID_RPC);
}
} // namespace
