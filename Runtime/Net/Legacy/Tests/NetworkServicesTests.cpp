#include <cstring>
#include <string>

#include "Runtime/Net/Legacy/ConnectionTester.h"
#include "Runtime/Net/Legacy/Tests/LegacyNetTestSupport.h"
#include "Runtime/Net/Legacy/Tests/MasterServerTestSupport.h"

using namespace LegacyNetTest;

namespace
{
struct MasterClient
{
    MasterServerInterface* master;
    Node& node;
    MasterClient(Node& owner, const MasterServer& server) : node(owner)
    {
        master = Object::Produce<MasterServerInterface>();
        master->SetNetworkManager(node.manager);
        node->SetMasterServer(master);
        master->SetIPAddress(String("127.0.0.1"));
        master->SetPort(server.Port());
    }
    ~MasterClient()
    {
        node->SetMasterServer(nullptr);
        DestroyObjectInstance(master);
    }
    MasterServerInterface* operator->() { return master; }
};

TEST(MasterServerTest, RegistrationSendsOneRowOfEightCells)
{
    MasterServer service;
    Node server;
    MasterClient master(server, service);
    ASSERT_EQ(server->InitializeServer(4, 0, false), 0);
    master->RegisterHost(String("race"), String("Fast laps"), String("come in"));
    master->RegisterHost(String("race"), String("Other name"), String(""));
    auto step = [&]
    {
        server->NetworkUpdate();
        master->NetworkUpdate();
        service.Poll();
    };
    ASSERT_TRUE(PumpUntil(step, [&] { return server.Heard("OnMasterServerEvent", kRegistrationSucceeded); }));
    server.calendar += 1;
    master->RegisterHost(String("race"), String("Third"), String("x"));
    PumpUntil(
        step, [] { return false; }, 200);
    ASSERT_EQ(service.Updates(), 1);
    EXPECT_EQ(master->GetRowId(), 7);
    const DatabaseRequest& row = service.requests[0];
    EXPECT_EQ(row.table, "race");
    const char* const names[] = {
        "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
    ASSERT_EQ(row.cells.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(row.cells[i].columnName, names[i]);
    EXPECT_EQ(row.cells[1].cell.bytes, "Fast laps");
    EXPECT_EQ(row.cells[2].cell.number, 1); // the server counts itself
    EXPECT_EQ(row.cells[3].cell.number, 5);
    EXPECT_EQ(row.cells[5].cell.bytes.size() % 16, 0u);
    EXPECT_EQ(row.cells[6].cell.number, server->GetLocalPort());
    EXPECT_EQ(row.cells[7].cell.bytes, "come in");
}

TEST(MasterServerTest, QueryReplyBecomesHostData)
{
    LogCapture log;
    MasterServer service;
    const DatabaseColumnType types[13] = {kDatabaseNumeric, kDatabaseNumeric, kDatabaseNumeric, kDatabaseNumeric,
                                          kDatabaseNumeric, kDatabaseString,  kDatabaseNumeric, kDatabaseNumeric,
                                          kDatabaseNumeric, kDatabaseBinary,  kDatabaseNumeric, kDatabaseString,
                                          kDatabaseString};
    for (DatabaseColumnType type : types)
        service.reply.columns.push_back({"c", type});
    std::string two(32, '\0');
    memcpy(&two[0], "10.0.0.1", 8);
    memcpy(&two[16], "10.0.0.2", 8);
    service.reply.rows.push_back(HostRow("Good", two, "111"));
    service.reply.rows.push_back(HostRow("Odd", std::string(20, 'x'), "222"));
    service.reply.rows.push_back(HostRow("", two, "333")); // no name: skipped

    Node client;
    MasterClient master(client, service);
    master->RequestHostList(String("race"));
    master->RequestHostList(String("other")); // the waiting request keeps its type
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            master->NetworkUpdate();
            service.Poll();
        },
        [&] { return client.Heard("OnMasterServerEvent", kHostListReceived); }));
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0].table, "race");
    const std::vector<HostData>& hosts = master->PollHostList();
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_STREQ(hosts[0].gameName.CStr(), "Good");
    EXPECT_STREQ(hosts[0].gameType.CStr(), "race");
    ASSERT_EQ(hosts[0].IP.size(), 2u);
    EXPECT_STREQ(hosts[0].IP[1].CStr(), "10.0.0.2");
    EXPECT_EQ(hosts[0].port, 25000);
    EXPECT_EQ(hosts[0].playerLimit, 8);
    EXPECT_STREQ(hosts[0].guid.CStr(), "111");
    EXPECT_STREQ(hosts[1].gameName.CStr(), "Odd");
    EXPECT_TRUE(hosts[1].IP.empty());
    EXPECT_TRUE(Logged(log, "Malformed data inside IP information packet. Size was 20"));
    EXPECT_TRUE(Logged(log, "Received malformed data in the host list from the master server\n"));
}

TEST(MasterServerTest, ServerMessagesAreLoggedOnlyWhenWhole)
{
    LogCapture log;
    Node node;
    MasterServer service;
    MasterClient master(node, service);
    const uint8_t message[] = {kMasterServerMessage, 0, 0, 0, 2, 'h', 'i'};
    const uint8_t tooLong[] = {kMasterServerMessage, 0, 0, 0, 9, 'h', 'i'};
    const uint8_t empty[] = {kMasterServerMessage, 0, 0, 0, 0};
    for (const auto& [bytes, length] : {std::pair<const uint8_t*, size_t>{message, sizeof(message)},
                                        {tooLong, sizeof(tooLong)},
                                        {empty, sizeof(empty)}})
    {
        Packet packet;
        packet.systemAddress = service.Address();
        packet.data = const_cast<uint8_t*>(bytes);
        packet.length = static_cast<uint32_t>(length);
        node->DispatchPacket(&packet); // from the master server's address: handed over
    }
    size_t lines = 0;
    for (const std::string& line : log.Messages())
        lines += line.rfind("Message from master server: ", 0) == 0;
    EXPECT_EQ(lines, 1u);
    EXPECT_TRUE(Logged(log, "Message from master server: hi"));
}

// The test's connection tester: answers a NAT type request with the type it
// is given, or with the blocked-port message.
struct TesterService : RawPeer
{
    int natType = 1;
    bool blocked = false;
    TesterService()
    {
        peer.SetPluginMessageHandler(
            [this](uint8_t plugin, const SystemAddress& from, const RakNetGUID&, BitStream&)
            {
                if (plugin != kPluginNatTypeDetection)
                    return;
                if (blocked)
                {
                    BitStream answer;
                    answer.Write(static_cast<uint8_t>(254));
                    Send(answer, from);
                    return;
                }
                BitStream answer;
                answer.Write(static_cast<uint8_t>(2));
                answer.Write(static_cast<uint8_t>(natType));
                peer.SendPluginMessage(plugin, answer, from);
            });
    }
};

int RunTest(Node& node, TesterService& tester)
{
    node->SetConnectionTesterAddress(String("127.0.0.1"), tester.Port());
    EXPECT_EQ(node->TestConnection(true, true), -1);
    EXPECT_EQ(node->TestConnection(true, true), -1); // one test at a time
    PumpUntil(
        [&]
        {
            node->NetworkUpdate();
            tester.Poll();
        },
        [&] { return node->TestConnection(false, false) != -1; });
    return node->TestConnection(false, false);
}

TEST(ConnectionTesterTest, NatTypeAnswersBecomeStatuses)
{
    LogCapture log;
    TesterService tester;
    Node node;
    tester.natType = 1;
    EXPECT_EQ(RunTest(node, tester), 7);
    tester.natType = 5;
    EXPECT_EQ(RunTest(node, tester), -2);
    EXPECT_TRUE(Logged(log, "Connection Tester returned invalid NAT type."));
    tester.blocked = true;
    EXPECT_EQ(RunTest(node, tester), 3);
}

// Two addresses, the last of which decides.
class TwoAddresses final : public LocalAddressListInterface
{
public:
    TwoAddresses(const char* first, const char* last) : m_First(first), m_Last(last) {}
    int ListAddresses(char (&addresses)[10][16]) override
    {
        strcpy(addresses[0], m_First);
        strcpy(addresses[1], m_Last);
        return 2;
    }

private:
    const char* m_First;
    const char* m_Last;
};

TEST(ConnectionTesterTest, PublicTestNeedsARunningServer)
{
    TwoAddresses privateLast("8.8.4.4", "172.16.0.9");
    {
        ScopedSeamInstall<LocalAddressListInterface> install(LocalAddressListSeam(), &privateLast);
        EXPECT_FALSE(NetworkManager::HavePublicAddress());
    }
    TwoAddresses publicLast("192.168.1.4", "8.8.4.4");
    ScopedSeamInstall<LocalAddressListInterface> install(LocalAddressListSeam(), &publicLast);
    EXPECT_TRUE(NetworkManager::HavePublicAddress());
    TesterService tester;
    Node node;
    node->SetConnectionTesterAddress(String("127.0.0.1"), tester.Port());
    EXPECT_EQ(node->TestConnection(false, true), 4);
    EXPECT_EQ(node->TestConnection(false, false), 4); // cached, the tester is not asked again
}
} // namespace
