/*
 * Checks NetworkManager from start to disconnect: joining, passwords, player limits, dispatch,
 * sending groups and stored settings. Join tests use loopback connections, with the server in a
 * forked child or as a Node beside the clients; in the second case the test has to update both
 * sides. Other tests need no connection and hand their own packets to DispatchPacket or stored
 * bytes to a transfer. Results are read from the notifications heard, the captured log and the
 * manager's state.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"

#include "Runtime/Net/Legacy/Tests/LegacyNetTestSupport.h"
#include "Runtime/Objects/GlobalManagers.h"

using namespace LegacyNetTest;

namespace
{
const char kWrongPassword[] = "The remote system is using a password and has refused our connection because we did "
                              "not set the correct password.";

// A client node joined to the server node, both pumped.
bool Join(Node& server, Node& client, int port, const String& password = String())
{
    // A connect call that fails at once gives false without waiting. A refusal that arrives later,
    // such as for a wrong password, gives false only when PumpUntil runs out of time.
    if (client->ConnectToAddress(String("127.0.0.1"), port, 0, password) != 0)
        return false;
    return PumpUntil(
        [&]
        {
            server->NetworkUpdate();
            client->NetworkUpdate();
        },
        [&] { return client->IsClient(); });
}

// The server runs in a child process; it reports what its scripts heard when
// the parent closes the command pipe.
class ServerProcess
{
public:
    ServerProcess()
    {
        // One pipe for each direction: closing the first tells the child to stop, and the second
        // carries the port and later the report.
        int toChild[2], fromChild[2];
        EXPECT_EQ(pipe(toChild), 0);
        EXPECT_EQ(pipe(fromChild), 0);
        m_Pid = fork();
        // RunChild does not return, so the child never goes on into the test body.
        if (m_Pid == 0)
        {
            // If the child kept this write end, the parent's close would not end the command pipe
            // and the child would run on.
            close(toChild[1]);
            close(fromChild[0]);
            RunChild(toChild[0], fromChild[1]);
        }
        close(toChild[0]);
        // The parent's copy of the write end has to be closed too, or the read loop in Finish
        // would never see the end of the pipe.
        close(fromChild[1]);
        m_Command = toChild[1];
        m_Report = fromChild[0];
        int port = 0;
        // This blocks until the child has tried to start its server, so a port other than 0 is
        // already open when the constructor returns. If the child dies first, read gives 0 and the
        // port stays 0.
        if (read(m_Report, &port, sizeof(port)) == sizeof(port))
            m_Port = port;
    }
    ~ServerProcess()
    {
        // Finish sets m_Command to -1, so after an explicit call the pipe is not closed and the
        // child not waited for again.
        if (m_Command >= 0)
            Finish();
    }
    int Port() const { return m_Port; }
    // Stops the child and returns its report.
    std::string Finish()
    {
        close(m_Command);
        m_Command = -1;
        std::string report;
        char buffer[512];
        ssize_t n;
        // The report is read to its end before waitpid: a child whose text fills the pipe blocks
        // in write, and waiting for it first would never end.
        while ((n = read(m_Report, buffer, sizeof(buffer))) > 0)
            report.append(buffer, static_cast<size_t>(n));
        close(m_Report);
        int status = 0;
        waitpid(m_Pid, &status, 0);
        return report;
    }

private:
    [[noreturn]] static void RunChild(int command, int report)
    {
        Node server;
        const int result = server->InitializeServer(8, 0, false);
        int port = result == 0 ? server->GetLocalPort() : 0;
        if (write(report, &port, sizeof(port)) != sizeof(port))
            _exit(1);
        for (;;)
        {
            server->NetworkUpdate();
            pollfd wait = {command, POLLIN, 0};
            // Nothing is written to the command pipe. Its closing makes poll return 1 with
            // POLLHUP, which is reported even though only POLLIN was asked for. The 1 ms limit
            // also paces the updates.
            if (poll(&wait, 1, 1) > 0)
                break;
        }
        std::string text;
        for (const LegacyNetTest::Notification& heard : server.heard)
            text += heard.message + " " + std::to_string(heard.argument) + "\n";
        if (write(report, text.data(), text.size()) < 0)
            _exit(1);
        // _exit skips exit handlers and stdio flushing, so output buffered before the fork is not
        // printed a second time by the child.
        _exit(0);
    }

    pid_t m_Pid = -1;
    int m_Command = -1;
    int m_Report = -1;
    int m_Port = 0;
};

TEST(NetworkManagerJoinTest, ServerInAnotherProcessWelcomesClientsWithFreshIds)
{
    ServerProcess server;
    ASSERT_NE(server.Port(), 0);

    // A hand-driven client sees the welcome's exact bytes.
    RawPeer raw;
    ASSERT_TRUE(raw.peer.Connect("127.0.0.1", static_cast<unsigned short>(server.Port()), nullptr, 0));
    ASSERT_TRUE(PumpUntil([&] { raw.Poll(); }, [&] { return raw.Find(ID_CONNECTION_REQUEST_ACCEPTED) >= 0; }));
    BitStream join;
    join.Write(static_cast<uint8_t>(kNetMsgJoinRequest));
    join.Write(static_cast<int32_t>(1));
    // The raw peer talks to the server alone, so the first sender is the server's address.
    ASSERT_TRUE(raw.peer.Send(&join, HIGH_PRIORITY, RELIABLE_ORDERED, 0, raw.senders[0], false));
    ASSERT_TRUE(PumpUntil([&] { raw.Poll(); }, [&] { return raw.Find(kNetMsgWelcome) >= 0; }));
    // This refers into raw.packets, so raw must not be polled while it is in use: a growing vector
    // would move the entry.
    const std::vector<uint8_t>& welcome = raw.packets[static_cast<size_t>(raw.Find(kNetMsgWelcome))];
    EXPECT_EQ(welcome.size(), 29u);
    // One id byte and seven 32-bit words, high byte first, make 1 + 7 * 4 = 29 bytes. The words
    // are version 1, server id 0, own id 1, batch size 0x32 = 50, a count of two batches, and the
    // batches 1 and 2.
    EXPECT_EQ(Hex(welcome), "8100000001000000000000000100000032000000020000000100000002");

    // Two manager clients: ids 2 and 3, each told it is connected.
    for (int expected : {2, 3})
    {
        // The raw peer stays connected as player 1. This Node is destroyed at the end of its pass,
        // yet the second client gets 3 and not 2 again.
        Node client;
        ASSERT_EQ(client->ConnectToAddress(String("127.0.0.1"), server.Port(), 0, String()), 0);
        ASSERT_TRUE(PumpUntil([&] { client->NetworkUpdate(); }, [&] { return client->IsClient(); }));
        EXPECT_EQ(client->GetPlayerID(), expected);
        EXPECT_TRUE(client.Heard("OnConnectedToServer", kNoArgument));
        EXPECT_EQ(client->GetConnections(), std::vector<int>{0});
    }

    const std::string report = server.Finish();
    EXPECT_NE(report.find("OnServerInitialized 0\n"), std::string::npos) << report;
    // The newline belongs to the searched text, so that player 1 does not match 10.
    for (const char* line : {"OnPlayerConnected 1\n", "OnPlayerConnected 2\n", "OnPlayerConnected 3\n"})
        EXPECT_NE(report.find(line), std::string::npos) << report;
}

TEST(NetworkManagerJoinTest, PasswordIsProvedWithoutCrossingTheWire)
{
    LogCapture log;
    Node server;
    ASSERT_EQ(server->InitializeServer(4, 0, false), 0);
    server->SetIncomingPassword(String("secret"));
    EXPECT_STREQ(server->GetIncomingPassword().CStr(), "secret");
    const int port = server->GetLocalPort();

    Node wrong;
    ASSERT_EQ(wrong->ConnectToAddress(String("127.0.0.1"), port, 0, String("guess")), 0);
    // Join does not fit here, since it waits for IsClient, which a refused client does not reach.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            server->NetworkUpdate();
            wrong->NetworkUpdate();
        },
        [&] { return wrong.Heard("OnFailedToConnect", kInvalidPassword); }));
    EXPECT_TRUE(Logged(log, kWrongPassword));
    EXPECT_FALSE(wrong->IsClient());

    Node right;
    ASSERT_TRUE(Join(server, right, port, String("secret")));
    EXPECT_EQ(right->GetPlayerID(), 1); // a refused client was never given an id
    EXPECT_TRUE(server.Heard("OnPlayerConnected", 1));
}

TEST(NetworkManagerJoinTest, StartFailuresReturnTheirCodes)
{
    LogCapture log;
    Node first, second;
    ASSERT_EQ(first->InitializeServer(4, 0, false), 0);
    EXPECT_TRUE(first.Heard("OnServerInitialized", 0));
    // The first node holds this port, so the second cannot bind it and has to remain disconnected.
    EXPECT_EQ(second->InitializeServer(4, first->GetLocalPort(), false), kCreateSocketOrThreadFailure);
    EXPECT_TRUE(Logged(log, "Failed to initialize network interface. Is the listen port already in use?"));
    EXPECT_EQ(second->GetPeerType(), kDisconnected);

    EXPECT_EQ(second->ConnectToAddressList({}, 1234, 0, String()), kEmptyConnectTarget);
    EXPECT_TRUE(Logged(log, "Empty host IP list given in Connect\n"));
}

// The server's connections as its scripts see them when a player's leaving is told.
void ListConnectionsWhenTold(Node& server, std::vector<std::vector<int>>& listed)
{
    // This replaces the observer set by Node, so it has to fill heard itself for Heard and Count
    // to keep working. The connections are read inside the callback because a later look could not
    // tell whether the player was removed before or after the notice.
    server->SetNotificationObserver(
        [&server, &listed](const char* message, bool hasArgument, int argument)
        {
            server.heard.push_back({message, hasArgument ? argument : LegacyNetTest::kNoArgument});
            if (std::string(message) == "OnPlayerDisconnected")
                listed.push_back(server->GetConnections());
        });
}

TEST(NetworkManagerJoinTest, PlayerLimitFollowsTheListedPlayersAndLeavingIsTold)
{
    Node server;
    std::vector<std::vector<int>> listedWhenTold;
    ListConnectionsWhenTold(server, listedWhenTold);
    ASSERT_EQ(server->InitializeServer(8, 0, false), 0);
    const int port = server->GetLocalPort();
    std::vector<std::unique_ptr<Node>> clients;
    for (int i = 0; i < 3; ++i)
    {
        clients.push_back(std::make_unique<Node>());
        ASSERT_TRUE(Join(server, *clients.back(), port));
    }
    EXPECT_EQ(server->GetConnections(), (std::vector<int>{1, 2, 3}));
    // -1 sets the limit to the number of players connected now, three here, and the peer's own
    // limit follows.
    server->SetMaxConnections(-1);
    EXPECT_EQ(server->GetMaxConnections(), 3);
    EXPECT_EQ(server->GetPeer().GetMaximumIncomingConnections(), 3);

    Node extra;
    ASSERT_EQ(extra->ConnectToAddress(String("127.0.0.1"), port, 0, String()), 0);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            server->NetworkUpdate();
            extra->NetworkUpdate();
        },
        [&] { return extra.Heard("OnFailedToConnect", kTooManyConnectedPlayers); }));

    // Ids follow the order of joining, so clients[1] is player 2.
    clients[1]->manager->Disconnect(200);
    EXPECT_TRUE(clients[1]->Heard("OnDisconnectedFromServer", kNetworkDisconnected));
    ASSERT_TRUE(PumpUntil([&] { server->NetworkUpdate(); }, [&] { return server.Heard("OnPlayerDisconnected", 2); }));
    EXPECT_EQ(server->GetConnections(), (std::vector<int>{1, 3}));
    // The player who left is gone from the connections when it is told.
    EXPECT_EQ(listedWhenTold, (std::vector<std::vector<int>>{{1, 3}}));
}

TEST(NetworkManagerDispatchTest, TimeStampedPacketsDispatchByTheByteAfterTheTime)
{
    LogCapture log;
    Node node;
    uint8_t bytes[12] = {ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 0, 99, 0, 0};
    Packet packet;
    packet.systemAddress = Loopback(1234);
    packet.data = bytes;
    // Byte 0 is the time stamp id and bytes 1 to 8 are the time, which puts the message id at
    // index 9. Length 9 ends just before it, although the array goes on; length 12 includes it,
    // and 99 has no handler.
    packet.length = 9;
    node->DispatchPacket(&packet);
    EXPECT_TRUE(Logged(log, "Unhandled message 27 from 127.0.0.1:1234"));
    packet.length = 12;
    node->DispatchPacket(&packet);
    // The unhandled line names the packet's first byte.
    EXPECT_EQ(log.Count("Unhandled message 27 from 127.0.0.1:1234"), 2u);

    // The proxy's messages from anyone else while the proxy is off.
    uint8_t relayed[] = {kNetMsgProxyRelayed, 0, 0, 0, 0, 0, 0, kNetMsgJoinRequest};
    // If this were taken as relayed, the join request after the first seven bytes could add a
    // player, which the empty player list below rules out.
    packet.data = relayed;
    packet.length = sizeof(relayed);
    node->DispatchPacket(&packet);
    EXPECT_TRUE(Logged(log, "Unhandled message 135 from 127.0.0.1:1234"));
    EXPECT_TRUE(node->GetPlayers().empty());
}

TEST(NetworkManagerSettingsTest, LevelsGroupsAndTheSettingsHelpers)
{
    LogCapture log;
    Node node;
    Object* saved = GlobalManagerSlots::GetManager(kNetworkManagerSlot);
    // NetworkError, NetworkInfo and NetworkLogFull are given no manager; they follow the level of
    // the one in this slot.
    GlobalManagerSlots::SetManager(kNetworkManagerSlot, node.manager);
    // Level -1 silences network errors and the unhandled message line, but not the failure of
    // SetSendingEnabled.
    node->SetDebugLevel(-1);
    NetworkError(nullptr, "net error %d", 1);
    uint8_t unknown[] = {99};
    Packet packet;
    packet.systemAddress = Loopback(4000);
    packet.data = unknown;
    packet.length = 1;
    node->DispatchPacket(&packet);
    node->SetSendingEnabled(5, 1, true);
    EXPECT_FALSE(Logged(log, "net error 1"));
    EXPECT_FALSE(Logged(log, "Unhandled message 99 from 127.0.0.1:4000"));
    EXPECT_TRUE(Logged(log, "SetSendingEnabled failed because the player is not connected."));

    // Level 0 lets errors through and holds info back. Each call has its own number, so a check
    // cannot match a line logged at an earlier level.
    node->SetDebugLevel(0);
    NetworkError(nullptr, "net error %d", 2);
    NetworkInfo(nullptr, "info %d", 2);
    node->SetDebugLevel(2);
    NetworkLogFull(nullptr, "full %d", 3);
    EXPECT_TRUE(Logged(log, "net error 2"));
    EXPECT_FALSE(Logged(log, "info 2"));
    EXPECT_TRUE(Logged(log, "full 3"));
    // The slot must not point to the node once the test has destroyed it. This comes before the
    // ASSERT below, which may leave the test early.
    GlobalManagerSlots::SetManager(kNetworkManagerSlot, saved);

    ASSERT_EQ(node->InitializeServer(2, 0, false), 0);
    EXPECT_EQ(node->GetSendingGroupMask(), 0xFFFFFFFFu);
    node->SetSendingEnabledGlobal(33, false);
    // 33 modulo 32 is group 1, so bit 1 is cleared and 0xFFFFFFFF becomes 0xFFFFFFFD.
    EXPECT_EQ(node->GetSendingGroupMask(), 0xFFFFFFFDu);
    node->Disconnect(0);
    EXPECT_EQ(node->GetSendingGroupMask(), 0u);
    EXPECT_EQ(node->GetPlayerID(), -1);

    node->Reset();
    EXPECT_EQ(node->GetDebugLevel(), 0);
    EXPECT_EQ(node->GetSendRate(), 15.0f);
}
} // namespace

namespace
{
// Appends the low byte first whatever the host's order: 0x01020304 becomes 04 03 02 01.
void PutWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

// A welcome makes the server a connected player: its sending groups answer
// by address, the group number taken modulo 32; an unknown address is not
// connected.
TEST(NetworkManagerSettingsTest, SendingGroupsAreAnsweredByTheConnectedAddress)
{
    LogCapture log;
    Node node;
    Object* saved = GlobalManagerSlots::GetManager(kNetworkManagerSlot);
    GlobalManagerSlots::SetManager(kNetworkManagerSlot, node.manager);
    node->SetDebugLevel(2);
    // No connection to port 4100 is made; the address in the packet alone decides which player the
    // welcome adds.
    BitStream welcome;
    welcome.Write(static_cast<uint8_t>(kNetMsgWelcome));
    for (int32_t word : {1, 0, 2, 50, 0}) // version, server id, own id, batch size, no batches
        welcome.Write(word);
    std::vector<uint8_t> bytes(welcome.GetData(), welcome.GetData() + welcome.GetNumberOfBytesUsed());
    Packet packet;
    packet.systemAddress = Loopback(4100);
    packet.data = bytes.data();
    packet.length = static_cast<uint32_t>(bytes.size());
    node->DispatchPacket(&packet);
    ASSERT_EQ(node->GetPlayers().size(), 1u);
    EXPECT_TRUE(node->IsSendingEnabled(Loopback(4100), 3));
    // Player 0 is the server, the same player the address 4100 leads to. Since 35 modulo 32 is 3,
    // group 35 is off as well, while group 4 stays on.
    node->SetSendingEnabled(0, 3, false);
    EXPECT_FALSE(node->IsSendingEnabled(Loopback(4100), 3));
    EXPECT_FALSE(node->IsSendingEnabled(Loopback(4100), 35));
    EXPECT_TRUE(node->IsSendingEnabled(Loopback(4100), 4));
    EXPECT_FALSE(node->IsSendingEnabled(Loopback(4101), 4));
    EXPECT_TRUE(Logged(log, "NetworkPlayer instance not found for address 127.0.0.1:4101, probably not connected"));
    GlobalManagerSlots::SetManager(kNetworkManagerSlot, saved);
}

TEST(NetworkManagerSettingsTest, StoredSettingsKeepTheFirstPrefabOfARepeatedGUID)
{
    // m_DebugLevel 2, m_Sendrate 30, then two pairs with one GUID.
    std::vector<uint8_t> bytes;
    PutWord(bytes, 2);
    const float rate = 30.0f;
    uint32_t rateBits = 0;
    // The float's bits are copied, not its value: 30.0f is 0x41F00000 and is stored as 00 00 F0
    // 41.
    memcpy(&rateBits, &rate, 4);
    PutWord(bytes, rateBits);
    PutWord(bytes, 2);
    // Each pair takes 28 bytes: 16 of GUID, 4 of file id and 8 of path id. The two differ only in
    // the path id.
    for (uint32_t pathId : {5u, 6u})
    {
        for (uint32_t word : {1u, 2u, 3u, 4u})
            PutWord(bytes, word);
        PutWord(bytes, 0);      // file id
        PutWord(bytes, pathId); // path id, low word
        PutWord(bytes, 0);
    }
    Node node;
    BinaryReadTransfer reader(bytes.data(), bytes.size(), 0, kMemBaseObject);
    node->TransferBinaryRead(reader);
    // A pair that is dropped must still be read in full: 12 + 2 * 28 = 68 bytes.
    EXPECT_EQ(reader.GetPosition(), bytes.size());
    EXPECT_EQ(node->GetDebugLevel(), 2);
    EXPECT_EQ(node->GetSendRate(), 30.0f);
    ASSERT_EQ(node->GetAssetToPrefab().size(), 1u);
    EXPECT_EQ(node->GetAssetToPrefab().begin()->first.data[3], 4u);

    // Written back: the level, the rate and the one pair left.
    DynamicArray<uint8_t> written(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(written, 0);
        node->TransferBinaryWrite(writer);
    }
    // Level, rate and pair count take 12 bytes, and a single pair follows.
    EXPECT_EQ(written.Size(), 12u + 28u);
}
} // namespace

namespace
{
TEST(NetworkManagerDispatchTest, StrangersLeavingAndAStoppedQueue)
{
    LogCapture log;
    Node server;
    std::vector<std::vector<int>> listedWhenTold;
    ListConnectionsWhenTold(server, listedWhenTold);
    ASSERT_EQ(server->InitializeServer(4, 0, false), 0);
    uint8_t notice[] = {ID_DISCONNECTION_NOTIFICATION};
    Packet packet;
    packet.systemAddress = Loopback(4321);
    packet.data = notice;
    packet.length = 1;
    // No player has this address, so the notice is logged but scripts are not told.
    server->DispatchPacket(&packet);
    EXPECT_TRUE(Logged(log, "A client which was not in the connected player list disconnected. ???"));
    EXPECT_EQ(server.Count("OnPlayerDisconnected"), 0);

    // A script that stops the queue when it joins: what follows stays in the peer.
    Node client;
    client->SetNotificationObserver(
        [&](const char* message, bool, int)
        {
            if (std::string(message) == "OnConnectedToServer")
                client->SetMessageQueueRunning(false);
        });
    ASSERT_TRUE(Join(server, client, server->GetLocalPort()));
    // The closing server's player leaves at once, and only once.
    server->CloseConnection(1, true);
    // No update has run since the close, so the removal and the notice must both have happened
    // inside CloseConnection.
    EXPECT_TRUE(server->GetConnections().empty());
    EXPECT_EQ(server.Count("OnPlayerDisconnected"), 1);
    // One notice was given, and the list was already empty at that moment.
    EXPECT_EQ(listedWhenTold, (std::vector<std::vector<int>>{{}}));
    // About 100 ms of updates leave time for a further disconnect notice from the peer, which must
    // not be told to scripts again.
    for (int i = 0; i < 50; ++i)
    {
        server->NetworkUpdate();
        client->NetworkUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(server.Count("OnPlayerDisconnected"), 1);
    EXPECT_TRUE(client->IsClient()); // the notice waits in the peer
    client->SetMessageQueueRunning(true);
    ASSERT_TRUE(PumpUntil([&] { client->NetworkUpdate(); }, [&] { return !client->IsClient(); }));
}
} // namespace
