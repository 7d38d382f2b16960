#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Net/Transport/SNetWorkers.h"

namespace
{
std::atomic<int> s_EventsAnnounced{0};
std::atomic<int> s_SendableCalls{0};

void CountSendable(int, int)
{
    s_SendableCalls.fetch_add(1, std::memory_order_relaxed);
}

void CountEvent(int)
{
    s_EventsAnnounced.fetch_add(1, std::memory_order_relaxed);
}

SNetEventType ReceiveOne(SNetManager& manager, int* connection, std::vector<uint8_t>& buffer, uint8_t* error)
{
    int host = 0, channel = 0, size = 0;
    return manager.Receive(&host, connection, &channel, buffer.data(), static_cast<int>(buffer.size()), &size, error);
}

// The caller's threads queue and receive while the reactors run; each side
// sees every reliable message once, and hosts go away with traffic in flight.
TEST(SNetConcurrencyTest, SendersReceiversAndHostRemovalShareTheManagers)
{
    SNetGlobalConfig global;
    global.ThreadAwakeTimeout = 2;
    global.OnEventAvailable = &CountEvent;
    global.OnConnectionSendable = &CountSendable;
    SNetManager a(global);
    SNetManager b(global);
    SNetConnectionConfig config;
    config.AddChannel(3);
    config.AddChannel(0);
    const SNetHostTopology topology(config, 2);
    const int hostA = a.AddHost(topology, "127.0.0.1", 0);
    const int hostB = b.AddHost(topology, "127.0.0.1", 0);
    uint8_t error = 0;
    const int connection = a.Connect(hostA, "127.0.0.1", b.GetHostPort(hostB), 0, &error);
    std::vector<uint8_t> buffer(2048);
    int peer = 0;
    for (int i = 0; i < 3000 && ReceiveOne(a, &peer, buffer, &error) != EventConnect; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    constexpr int kMessages = 100;
    std::atomic<int> delivered{0};
    std::atomic<bool> stop{false};
    std::thread receiver(
        [&]
        {
            std::vector<uint8_t> local(2048);
            uint8_t receiveError = 0;
            int from = 0;
            while (!stop.load())
            {
                const SNetEventType type = ReceiveOne(b, &from, local, &receiveError);
                if (type == EventData)
                    delivered.fetch_add(1);
                else if (type == EventNothing)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    std::thread sender(
        [&]
        {
            uint8_t sendError = 0;
            for (int i = 0; i < kMessages; ++i)
            {
                const uint8_t body[4] = {static_cast<uint8_t>(i), 1, 2, 3};
                while (!a.Send(hostA, connection, 0, body, 4, &sendError))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                a.Send(hostA, connection, 1, body, 4, &sendError);
            }
        });
    sender.join();
    a.NotifyConnectionSendable(hostA, connection, &error);
    for (int i = 0; i < 5000 && delivered.load() < kMessages; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(delivered.load(), kMessages); // every reliable one, and the unreliable ones that made it
    // Removed while the other side keeps sending to it.
    std::thread remover([&] { EXPECT_TRUE(b.RemoveHost(hostB)); });
    for (int i = 0; i < 20; ++i)
    {
        const uint8_t body[1] = {9};
        a.Send(hostA, connection, 1, body, 1, &error);
    }
    remover.join();
    stop.store(true);
    receiver.join();
    EXPECT_GT(s_EventsAnnounced.load(), 0);
    for (int i = 0; i < 3000 && s_SendableCalls.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(s_SendableCalls.load(), 1); // once, on the next ping
    EXPECT_GT(b.GetIncomingPacketCountForAllHosts(), 0u);
}

// A test's own UDP socket on 127.0.0.1.
struct LoopbackSocket
{
    LoopbackSocket()
    {
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(descriptor, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    }
    ~LoopbackSocket() { close(descriptor); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;
    int Port() const
    {
        sockaddr_in bound = {};
        socklen_t length = sizeof(bound);
        getsockname(descriptor, reinterpret_cast<sockaddr*>(&bound), &length);
        return ntohs(bound.sin_port);
    }
    void SendTo(int port, const std::vector<uint8_t>& datagram) const
    {
        sockaddr_in target = {};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<uint16_t>(port));
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(descriptor, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target),
               sizeof(target));
    }
    // The next datagram within the time, or nothing.
    std::vector<uint8_t> Next(int milliseconds) const
    {
        pollfd wait = {descriptor, POLLIN, 0};
        if (poll(&wait, 1, milliseconds) <= 0)
            return {};
        std::vector<uint8_t> datagram(2048);
        const ssize_t n = recv(descriptor, datagram.data(), datagram.size(), 0);
        datagram.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return datagram;
    }
    int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
};

template <typename Condition> bool WaitFor(Condition condition, int milliseconds = 3000)
{
    for (int i = 0; i < milliseconds && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

// The names of this process's threads.
std::multiset<std::string> ThreadNames()
{
    std::multiset<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    return names;
}

// Three peers connect to one host whose connections spread over three
// workers; each peer sends from its own thread, and every reliable sequenced
// message arrives once and in order on its connection.
TEST(SNetConcurrencyTest, WorkersShareTheConnectionsOfAHost)
{
    SNetGlobalConfig serverConfig;
    serverConfig.ThreadPoolSize = 3;
    serverConfig.ThreadAwakeTimeout = 2;
    SNetGlobalConfig clientConfig;
    clientConfig.ThreadAwakeTimeout = 2;
    SNetManager server(serverConfig);
    // Each thread names itself as it starts.
    EXPECT_TRUE(WaitFor(
        [&]
        {
            const std::multiset<std::string> names = ThreadNames();
            return names.count("snetworker 0") == 1 && names.count("snetworker 1") == 1 &&
                   names.count("snetworker 2") == 1 && names.count("SNET") >= 1;
        }));

    SNetConnectionConfig config;
    config.AddChannel(5); // reliable sequenced
    const SNetHostTopology topology(config, 4);
    const int serverHost = server.AddHost(topology, "127.0.0.1", 0);
    constexpr int kPeers = 3, kMessages = 60;
    std::vector<std::unique_ptr<SNetManager>> peers;
    std::vector<int> peerHosts, peerConnections;
    uint8_t error = 0;
    for (int i = 0; i < kPeers; ++i)
    {
        peers.push_back(std::make_unique<SNetManager>(clientConfig));
        peerHosts.push_back(peers.back()->AddHost(topology, "127.0.0.1", 0));
        peerConnections.push_back(
            peers.back()->Connect(peerHosts.back(), "127.0.0.1", server.GetHostPort(serverHost), 0, &error));
    }
    std::vector<uint8_t> buffer(2048);
    std::map<int, int> connected; // server connection -> peer, from the first message
    int connects = 0;
    for (int i = 0; i < 3000 && connects < kPeers; ++i)
    {
        int connection = 0;
        if (ReceiveOne(server, &connection, buffer, &error) == EventConnect)
            ++connects;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(connects, kPeers);
    for (int i = 0; i < kPeers; ++i)
        for (int tries = 0; tries < 3000; ++tries)
        {
            int connection = 0;
            if (ReceiveOne(*peers[i], &connection, buffer, &error) == EventConnect)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }

    std::vector<std::thread> senders;
    for (int i = 0; i < kPeers; ++i)
        senders.emplace_back(
            [&, i]
            {
                uint8_t sendError = 0;
                for (int m = 0; m < kMessages; ++m)
                {
                    const uint8_t body[2] = {static_cast<uint8_t>(i), static_cast<uint8_t>(m)};
                    while (!peers[i]->Send(peerHosts[i], peerConnections[i], 0, body, 2, &sendError))
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
    std::map<int, std::vector<int>> arrived; // peer -> message numbers
    std::map<int, int> peerOf;
    int total = 0;
    for (int i = 0; i < 10000 && total < kPeers * kMessages; ++i)
    {
        int connection = 0;
        const SNetEventType type = ReceiveOne(server, &connection, buffer, &error);
        if (type != EventData)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const int peer = buffer[0];
        // One connection carries one peer's messages.
        EXPECT_EQ(peerOf.emplace(connection, peer).first->second, peer);
        arrived[peer].push_back(buffer[1]);
        ++total;
    }
    for (std::thread& sender : senders)
        sender.join();
    ASSERT_EQ(total, kPeers * kMessages);
    EXPECT_EQ(peerOf.size(), static_cast<size_t>(kPeers));
    for (int i = 0; i < kPeers; ++i)
    {
        std::vector<int> expected(kMessages);
        for (int m = 0; m < kMessages; ++m)
            expected[m] = m;
        EXPECT_EQ(arrived[i], expected) << "peer " << i;
    }
}

// A burst read in one reactor pass needs more buffers than the received-packet
// pool holds: the workers discard the user packets past its capacity, count
// them, and the next measurement after a second gives their percentage.
TEST(SNetConcurrencyTest, UserPacketsPastTheReceivedPoolAreDiscardedAndCounted)
{
    SNetGlobalConfig global;
    global.ReactorModel = 1; // reads once per ThreadAwakeTimeout
    global.ThreadAwakeTimeout = 200;
    global.ThreadPoolSize = 2;
    global.ReactorMaximumReceivedMessages = 1;
    SNetManager manager(global);
    SNetConnectionConfig config;
    config.AddChannel(0);
    const int host = manager.AddHost(SNetHostTopology(config, 4), "127.0.0.1", 0);
    ASSERT_GE(host, 0);
    LoopbackSocket sender;
    // A connection being set up has its worker, so its user packets reach it
    // (a free slot's are dropped at the reactor).
    uint8_t error = 0;
    const int connection = manager.Connect(host, "127.0.0.1", sender.Port(), 0, &error);
    ASSERT_GT(connection, 0);
    auto send = [&](const std::vector<uint8_t>& datagram) { sender.SendTo(manager.GetHostPort(host), datagram); };
    constexpr int kBurst = 40;
    for (int i = 0; i < kBurst; ++i)
        send({0, static_cast<uint8_t>(connection), 0, static_cast<uint8_t>(i), 0, 1, 0, 0, 0, 0, 0, 0});
    for (int i = 0; i < 2000 && manager.GetIncomingPacketCountForAllHosts() < kBurst; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(manager.GetIncomingPacketCountForAllHosts(), static_cast<uint64_t>(kBurst));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the workers' turn
    const uint64_t dropped = manager.GetIncomingPacketDropCountForAllHosts();
    EXPECT_GE(dropped, 30u);
    EXPECT_LT(dropped, static_cast<uint64_t>(kBurst));
    EXPECT_EQ(manager.GetIncomingPacketDiscardPercent(), 0); // no measurement within the first second

    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    send({1, 2, 3}); // too short to be dispatched, but counted
    // The reactor counts the datagram before it measures.
    for (int i = 0; i < 2000 && manager.GetIncomingPacketDiscardPercent() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(manager.GetIncomingPacketCountForAllHosts(), static_cast<uint64_t>(kBurst + 1));
    EXPECT_EQ(manager.GetIncomingPacketDiscardPercent(), static_cast<int>(dropped * 100 / (kBurst + 1)));
    EXPECT_EQ(manager.GetIncomingPacketDropCountForAllHosts(), dropped);
}

std::atomic<bool> s_HoldWorker{false};
std::atomic<int> s_WorkerHeld{0};

// Keeps the first worker that announces an event in its callback while the
// test holds it.
void HoldFirstAnnouncement(int)
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    if (std::string(name).rfind("snetworker", 0) == 0 && s_WorkerHeld.fetch_add(1) == 0)
        while (s_HoldWorker.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A host removed while a datagram for it waits at its worker: the slot stays
// taken until that worker lets go (another host goes elsewhere meanwhile),
// the late datagram is dropped, and a new host in the freed slot never sees it.
TEST(SNetConcurrencyTest, LateDatagramsOfARemovedHostMissTheHostInItsSlot)
{
    SNetConnectionConfig config;
    config.AddChannel(0);
    const SNetHostTopology topology(config, 4);
    // A real connect request, caught at a test socket.
    std::vector<uint8_t> request;
    {
        SNetManager requester((SNetGlobalConfig()));
        LoopbackSocket silent;
        uint8_t error = 0;
        const int host = requester.AddHost(topology, "127.0.0.1", 0);
        requester.Connect(host, "127.0.0.1", silent.Port(), 0, &error);
        request = silent.Next(3000);
    }
    ASSERT_EQ(request.size(), 19u);

    SNetGlobalConfig global;
    global.ThreadAwakeTimeout = 2;
    global.OnEventAvailable = &HoldFirstAnnouncement;
    s_HoldWorker.store(true);
    s_WorkerHeld.store(0);
    SNetManager manager(global);
    const int oldHost = manager.AddHost(topology, "127.0.0.1", 0);
    // A peer's connection completes on the worker, which then sits in its callback.
    SNetManager peer((SNetGlobalConfig()));
    const int peerHost = peer.AddHost(topology, "127.0.0.1", 0);
    uint8_t error = 0;
    peer.Connect(peerHost, "127.0.0.1", manager.GetHostPort(oldHost), 0, &error);
    ASSERT_TRUE(WaitFor([] { return s_WorkerHeld.load() == 1; }));
    LoopbackSocket late;
    const uint64_t before = manager.GetIncomingPacketCountForAllHosts();
    late.SendTo(manager.GetHostPort(oldHost), request);
    ASSERT_TRUE(WaitFor([&] { return manager.GetIncomingPacketCountForAllHosts() > before; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // read, and queued at the held worker
    ASSERT_TRUE(manager.RemoveHost(oldHost));
    EXPECT_FALSE(manager.RemoveHost(oldHost));
    const int otherHost = manager.AddHost(topology, "127.0.0.1", 0);
    EXPECT_NE(otherHost, oldHost);
    EXPECT_EQ(manager.GetHostSlotState(oldHost), 2); // the held worker still holds it
    s_HoldWorker.store(false);
    ASSERT_TRUE(WaitFor([&] { return manager.GetHostSlotState(oldHost) == 0; }));
    const int newHost = manager.AddHost(topology, "127.0.0.1", 0);
    EXPECT_EQ(newHost, oldHost);

    EXPECT_TRUE(late.Next(300).empty()); // no acceptance from the new host
    std::vector<uint8_t> buffer(64);
    int connection = 0, channel = 0, size = 0;
    EXPECT_EQ(manager.ReceiveFromHost(newHost, &connection, &channel, buffer.data(), 64, &size, &error), EventNothing);
    EXPECT_EQ(s_WorkerHeld.load(), 1);
    // The new host itself accepts the same request.
    late.SendTo(manager.GetHostPort(newHost), request);
    EXPECT_FALSE(late.Next(3000).empty());
}
} // namespace

// Callers on several threads take records and post requests to one worker
// while the worker drains its queue and gives the records back: each request
// arrives once, each caller's in the order posted, and the records' blocks
// (64 records each here) are used again instead of growing without end.
TEST(SNetConcurrencyTest, CallersPostRequestsToAWorkerThroughItsEventQueue)
{
    SNet::WorkerEventPool pool(64);
    SNet::Worker worker;
    worker.eventRecords = &pool;
    constexpr int kCallers = 4, kRequests = 5000;
    std::atomic<bool> done{false};
    std::vector<std::vector<int>> seen(kCallers);
    std::set<const SNet::WorkerEvent*> records;
    std::thread consumer(
        [&]
        {
            int received = 0;
            while (received < kCallers * kRequests)
            {
                worker.wake.acquire();
                while (SNet::WorkerEvent* event = worker.events.Pop())
                {
                    seen[static_cast<size_t>(event->hostId)].push_back(event->connection);
                    records.insert(event);
                    worker.eventRecords->Give(event);
                    ++received;
                }
            }
            done.store(true);
        });
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back(
            [&, c]
            {
                for (int r = 0; r < kRequests; ++r)
                {
                    SNet::WorkerEvent* event = worker.eventRecords->Take();
                    event->kind = SNet::WorkerEventKind::Flush;
                    event->hostId = c;
                    event->connection = r;
                    worker.events.Push(event);
                    worker.wake.release();
                }
            });
    for (std::thread& caller : callers)
        caller.join();
    // A request can sit between a producer's two steps when the last wake-up
    // is taken: keep waking until the worker has seen everything.
    while (!done.load())
    {
        worker.wake.release();
        std::this_thread::yield();
    }
    consumer.join();
    std::vector<int> expected(kRequests);
    for (int r = 0; r < kRequests; ++r)
        expected[static_cast<size_t>(r)] = r;
    for (int c = 0; c < kCallers; ++c)
        EXPECT_EQ(seen[static_cast<size_t>(c)], expected) << "caller " << c;
    // Records given back are taken again: how many were made while the run
    // went on depends on how the threads were scheduled, but once every one
    // is back the next request takes one of them.
    SNet::WorkerEvent* again = worker.eventRecords->Take();
    EXPECT_EQ(records.count(again), 1u);
    worker.eventRecords->Give(again);
}

std::mutex s_AnnouncersLock;
std::vector<std::string> s_Announcers;

void RecordAnnouncer(int)
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    std::lock_guard<std::mutex> guard(s_AnnouncersLock);
    s_Announcers.emplace_back(name);
}

// Each connection goes to the worker with the fewest connections ever given
// to it, so one slot taken again and again alternates between two workers
// (its worker answers the caller's connect: one allowed attempt fails at once).
TEST(SNetConcurrencyTest, EachConnectionGoesToTheWorkerWithTheFewestConnections)
{
    SNetGlobalConfig global;
    global.ThreadPoolSize = 2;
    global.ThreadAwakeTimeout = 2;
    global.OnEventAvailable = &RecordAnnouncer;
    SNetManager manager(global);
    SNetConnectionConfig config;
    config.AddChannel(0);
    config.MaxConnectionAttempt = 1;
    const int host = manager.AddHost(SNetHostTopology(config, 1), "127.0.0.1", 0);
    ASSERT_GE(host, 0);
    LoopbackSocket silent;
    std::vector<uint8_t> buffer(64);
    std::vector<int> slots;
    for (int round = 0; round < 4; ++round)
    {
        uint8_t error = 0;
        slots.push_back(manager.Connect(host, "127.0.0.1", silent.Port(), 0, &error));
        int connection = 0;
        bool disconnected = false;
        ASSERT_TRUE(WaitFor(
            [&]
            {
                disconnected = disconnected || ReceiveOne(manager, &connection, buffer, &error) == EventDisconnect;
                return disconnected;
            }));
        EXPECT_EQ(connection, slots.back());
    }
    EXPECT_EQ(slots, std::vector<int>(4, slots.front()));
    std::vector<std::string> announcers;
    {
        std::lock_guard<std::mutex> guard(s_AnnouncersLock);
        announcers.swap(s_Announcers);
    }
    const std::vector<std::string> expected = {"snetworker 0", "snetworker 1", "snetworker 0", "snetworker 1"};
    EXPECT_EQ(announcers, expected);
}

// A slot taken again goes to the other worker: the old worker takes the
// connection's timers off its wheel at once instead of keeping them until
// they would have fired (a ping of 5 s here).
TEST(SNetConcurrencyTest, AConnectionGivenToAnotherWorkerLeavesNothingOnTheOldWheel)
{
    SNetGlobalConfig global;
    global.ThreadPoolSize = 2;
    global.ThreadAwakeTimeout = 2;
    SNetManager manager(global);
    SNetManager peer((SNetGlobalConfig()));
    SNetConnectionConfig config;
    config.AddChannel(0);
    config.PingTimeout = 5000;
    const int host = manager.AddHost(SNetHostTopology(config, 1), "127.0.0.1", 0);
    const int peerHost = peer.AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    ASSERT_GE(host, 0);
    ASSERT_GE(peerHost, 0);
    std::vector<uint8_t> buffer(64);
    auto nextOf = [&](SNetManager& side, SNetEventType wanted)
    {
        uint8_t error = 0;
        int connection = 0;
        bool seen = false;
        return WaitFor([&] { return seen = seen || ReceiveOne(side, &connection, buffer, &error) == wanted; });
    };
    auto next = [&](SNetEventType wanted) { return nextOf(manager, wanted); };
    uint8_t error = 0;
    const int first = manager.Connect(host, "127.0.0.1", peer.GetHostPort(peerHost), 0, &error);
    ASSERT_TRUE(next(EventConnect));
    ASSERT_TRUE(nextOf(peer, EventConnect));
    ASSERT_TRUE(WaitFor([&] { return manager.GetArmedTimerCount(0) > 0; }));
    EXPECT_EQ(manager.GetArmedTimerCount(1), 0u);
    manager.Disconnect(host, first, &error);
    ASSERT_TRUE(next(EventDisconnect));
    // The peer lets the old connection go before the same address connects
    // again: a connect request meeting the old session is refused as another
    // session's.
    ASSERT_TRUE(nextOf(peer, EventDisconnect));
    EXPECT_EQ(manager.Connect(host, "127.0.0.1", peer.GetHostPort(peerHost), 0, &error), first);
    ASSERT_TRUE(next(EventConnect));
    EXPECT_TRUE(WaitFor([&] { return manager.GetArmedTimerCount(0) == 0; }, 1000));
    EXPECT_GT(manager.GetArmedTimerCount(1), 0u);
}

namespace
{
// A polling reactor with a long tick, and a connect whose first request the
// worker has put into the host's bus, waiting for the reactor's tick.
struct QueuedConnectRequest
{
    static SNetGlobalConfig SlowPollingReactor()
    {
        SNetGlobalConfig global;
        global.ReactorModel = 1;
        global.ThreadAwakeTimeout = 1000;
        return global;
    }
    QueuedConnectRequest() : manager(SlowPollingReactor())
    {
        SNetConnectionConfig config;
        config.AddChannel(0);
        host = manager.AddHost(SNetHostTopology(config, 4), "127.0.0.1", 0);
        uint8_t error = 0;
        queued = host >= 0 && manager.Connect(host, "127.0.0.1", peer.Port(), 0, &error) != 0 &&
                 WaitFor([&] { return manager.GetSentPacketsInUse() == 1; }, 500);
    }
    SNetManager manager;
    LoopbackSocket peer;
    int host = -1;
    bool queued = false;
};
} // namespace

// The worker's first connect request goes into the host's bus, not onto the
// socket: the reactor sends it at its tick and the buffer goes back to the
// "SentPacketBus".
TEST(SNetConcurrencyTest, TheReactorSendsWhatTheWorkersQueueInTheHostsBus)
{
    QueuedConnectRequest pending;
    ASSERT_TRUE(pending.queued);
    EXPECT_TRUE(pending.peer.Next(300).empty()); // the first tick is a second after the start
    const std::vector<uint8_t> request = pending.peer.Next(3000);
    ASSERT_EQ(request.size(), 19u);
    EXPECT_EQ(request[2], 1); // a connect request
    EXPECT_TRUE(WaitFor([&] { return pending.manager.GetSentPacketsInUse() == 0; }));
}

// A host removed while its bus still holds packets: they are released, never
// sent, and the host is freed.
TEST(SNetConcurrencyTest, PacketsWaitingForARemovedHostAreReleasedUnsent)
{
    QueuedConnectRequest pending;
    ASSERT_TRUE(pending.queued);
    ASSERT_TRUE(pending.manager.RemoveHost(pending.host));
    ASSERT_TRUE(WaitFor([&] { return pending.manager.GetHostSlotState(pending.host) == 0; }));
    EXPECT_EQ(pending.manager.GetSentPacketsInUse(), 0u);
    EXPECT_TRUE(pending.peer.Next(1500).empty()); // past the reactor's tick
}

namespace
{
// Waits for the next event of the given type on the manager, dropping the others.
bool AwaitEvent(SNetManager& manager, SNetEventType wanted, int* connection)
{
    std::vector<uint8_t> buffer(4096);
    uint8_t error = 0;
    for (int i = 0; i < 5000; ++i)
    {
        if (ReceiveOne(manager, connection, buffer, &error) == wanted)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Sends and disconnects run without the manager's lock on connected
// connections: while callers on several threads keep sending, the
// connection closes (two callers ask at once, one is taken), its slot is
// taken again by a new connect, and at last the host goes away. The
// channels and worker a sender reads stay until it is done, a fragmented
// message of each sender joins whole at the peer (each takes its own
// fragment set), and once the host is removed every send is refused.
TEST(SNetConcurrencyTest, CallersWithoutTheLockOutlastNeitherTheirConnectionNorTheirHost)
{
    SNetGlobalConfig global;
    global.ThreadAwakeTimeout = 2;
    global.ThreadPoolSize = 2;
    SNetManager a(global);
    SNetManager b(global);
    SNetConnectionConfig config;
    config.AddChannel(4); // reliable, fragmented
    config.AddChannel(6); // state update
    config.FragmentSize = 300;
    const SNetHostTopology topology(config, 2);
    const int hostA = a.AddHost(topology, "127.0.0.1", 0);
    const int hostB = b.AddHost(topology, "127.0.0.1", 0);
    uint8_t error = 0;
    const int connection = a.Connect(hostA, "127.0.0.1", b.GetHostPort(hostB), 0, &error);
    int peer = 0;
    ASSERT_TRUE(AwaitEvent(a, EventConnect, &peer));

    constexpr int kSenders = 3;
    std::atomic<bool> stop{false};
    std::atomic<int> queued{0};
    std::atomic<int> afterRemoval{0}, refusedAfterRemoval{0};
    std::atomic<bool> removed{false};
    std::vector<std::thread> senders;
    for (int sender = 0; sender < kSenders; ++sender)
        senders.emplace_back(
            [&, sender]
            {
                // 1000 bytes, all the sender's number: four fragments.
                const std::vector<uint8_t> body(1000, static_cast<uint8_t>(sender + 1));
                uint8_t sendError = 0;
                while (!stop.load())
                {
                    const bool gone = removed.load();
                    const bool ok = a.QueueMessageForSending(hostA, connection, sender == 0 ? 1 : 0, body.data(),
                                                             static_cast<int>(body.size()), &sendError) &&
                                    a.SendQueuedMessages(hostA, connection, &sendError);
                    if (ok)
                        queued.fetch_add(1);
                    if (gone)
                    {
                        afterRemoval.fetch_add(1);
                        if (!ok && sendError == ErrHost)
                            refusedAfterRemoval.fetch_add(1);
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            });
    std::atomic<int> joined{0}, torn{0};
    std::thread receiver(
        [&]
        {
            std::vector<uint8_t> local(4096);
            int host = 0, from = 0, channel = 0, size = 0;
            uint8_t receiveError = 0;
            while (!stop.load())
                if (b.Receive(&host, &from, &channel, local.data(), static_cast<int>(local.size()), &size,
                              &receiveError) == EventData)
                {
                    // Whole, and of one sender only.
                    const bool whole =
                        size == 1000 && std::count(local.begin(), local.begin() + size, local[0]) == size;
                    (whole ? joined : torn).fetch_add(1);
                }
                else
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
        });

    for (int round = 0; round < 5; ++round)
    {
        const int before = joined.load();
        ASSERT_TRUE(WaitFor([&] { return joined.load() >= before + 10; }));
        // Closed under the senders (the worker resets the slot once they are
        // out), asked by two callers at once: one request is taken.
        std::atomic<int> taken{0};
        std::vector<std::thread> closers;
        for (int closer = 0; closer < 2; ++closer)
            closers.emplace_back(
                [&]
                {
                    uint8_t closeError = 0;
                    a.Disconnect(hostA, connection, &closeError);
                    if (closeError == ErrNone)
                        taken.fetch_add(1);
                    else
                        EXPECT_EQ(closeError, ErrConnection);
                });
        for (std::thread& closer : closers)
            closer.join();
        EXPECT_EQ(taken.load(), 1);
        ASSERT_TRUE(AwaitEvent(a, EventDisconnect, &peer));
        // The same slot again, reset by the connect while the senders keep trying.
        ASSERT_EQ(a.Connect(hostA, "127.0.0.1", b.GetHostPort(hostB), 0, &error), connection);
        ASSERT_TRUE(AwaitEvent(a, EventConnect, &peer));
    }
    EXPECT_TRUE(a.RemoveHost(hostA));
    removed.store(true);
    ASSERT_TRUE(WaitFor([&] { return afterRemoval.load() >= 30; }));
    stop.store(true);
    for (std::thread& sender : senders)
        sender.join();
    receiver.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(queued.load(), 40);
    EXPECT_EQ(refusedAfterRemoval.load(), afterRemoval.load());
}
// Three callers receive on one host at once while two connections come, carry
// reliable messages and states, and go: each event reaches exactly one caller.
// A transport ticking every 2 ms with the workers given.
SNetGlobalConfig QuickConfig(uint8_t workers)
{
    SNetGlobalConfig global;
    global.ThreadAwakeTimeout = 2;
    global.ThreadPoolSize = workers;
    return global;
}

TEST(SNetConcurrencyTest, SeveralCallersTakeEachEventOnce)
{
    const SNetGlobalConfig global = QuickConfig(2);
    SNetManager a(global);
    SNetManager b(global);
    SNetConnectionConfig config;
    config.AddChannel(3); // reliable
    config.AddChannel(6); // state update
    const SNetHostTopology topology(config, 3);
    const int hostA = a.AddHost(topology, "127.0.0.1", 0);
    const int hostB = b.AddHost(topology, "127.0.0.1", 0);

    constexpr int kMessages = 300;
    std::vector<std::atomic<int>> seen(kMessages);
    std::atomic<int> connects{0}, disconnects{0}, states{0}, brokenStates{0}, data{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> receivers;
    for (int r = 0; r < 3; ++r)
        receivers.emplace_back(
            [&, r]
            {
                // One caller's buffer is too small for a state: it is kept
                // for the next call, which that caller makes with a buffer
                // of the size reported (a second call too small would drop it).
                std::vector<uint8_t> local(r == 0 ? 2 : 64);
                int host = 0, from = 0, channel = 0, size = 0;
                uint8_t receiveError = 0;
                while (!stop.load())
                {
                    const SNetEventType type = b.Receive(&host, &from, &channel, local.data(),
                                                         static_cast<int>(local.size()), &size, &receiveError);
                    if (type == EventConnect)
                        connects.fetch_add(1);
                    else if (type == EventDisconnect)
                        disconnects.fetch_add(1);
                    else if (type == EventData && receiveError == ErrMessageTooLong)
                        EXPECT_GT(size, static_cast<int>(local.size()));
                    else if (type == EventData && channel == 0 && size == 2)
                    {
                        seen[static_cast<size_t>(local[0] | local[1] << 8)].fetch_add(1);
                        data.fetch_add(1);
                    }
                    else if (type == EventData && channel == 1)
                    {
                        states.fetch_add(1);
                        if (size != 8 || std::count(local.begin(), local.begin() + 8, local[0]) != 8)
                            brokenStates.fetch_add(1);
                    }
                    else if (type == EventNothing)
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                    if (r == 0)
                        local.resize(type == EventData && receiveError == ErrMessageTooLong ? static_cast<size_t>(size)
                                                                                            : 2);
                }
            });
    std::thread watcher(
        [&]
        {
            // The statistics are read while the workers write them.
            uint8_t watchError = 0;
            while (!stop.load())
            {
                EXPECT_GE(b.GetIncomingMessageQueueSize(hostB, &watchError), 0);
                for (int connection = 1; connection <= 3; ++connection)
                {
                    EXPECT_GE(b.GetCurrentRTT(hostB, connection, &watchError), 0);
                    EXPECT_GE(b.GetIncomingPacketCount(hostB, connection, &watchError), 0);
                    EXPECT_GE(b.GetAckBufferCount(hostB, connection, &watchError), 0);
                    b.GetMaxAllowedBandwidth(hostB, connection, &watchError);
                }
                b.GetArmedTimerCount(0);
            }
        });

    uint8_t error = 0;
    int connections[2] = {};
    for (int& connection : connections)
    {
        connection = a.Connect(hostA, "127.0.0.1", b.GetHostPort(hostB), 0, &error);
        int peer = 0;
        ASSERT_TRUE(AwaitEvent(a, EventConnect, &peer));
    }
    ASSERT_TRUE(WaitFor([&] { return connects.load() == 2; }));
    for (int i = 0; i < kMessages; ++i)
    {
        const int connection = connections[i & 1];
        const uint8_t body[2] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
        while (!a.Send(hostA, connection, 0, body, 2, &error))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::vector<uint8_t> state(8, static_cast<uint8_t>(i));
        a.Send(hostA, connection, 1, state.data(), 8, &error);
    }
    EXPECT_TRUE(WaitFor([&] { return data.load() >= kMessages; }, 10000));
    // The state channel keeps only the newest state, which may still be on
    // its way when the last message has arrived on a busy machine.
    EXPECT_TRUE(WaitFor([&] { return states.load() > 0; }, 10000));
    for (int connection : connections)
        a.Disconnect(hostA, connection, &error);
    EXPECT_TRUE(WaitFor([&] { return disconnects.load() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.store(true);
    for (std::thread& receiver : receivers)
        receiver.join();
    watcher.join();
    int once = 0;
    for (const std::atomic<int>& count : seen)
        once += count.load() == 1 ? 1 : 0;
    EXPECT_EQ(once, kMessages);
    EXPECT_EQ(connects.load(), 2);
    EXPECT_EQ(disconnects.load(), 2);
    EXPECT_GT(states.load(), 0);
    EXPECT_EQ(brokenStates.load(), 0);
}
// One host connects out to three peers while three others connect in, its
// workers and the caller taking free slots at once: no slot is given twice,
// and every connection comes up at both ends.
TEST(SNetConcurrencyTest, ConnectsAndIncomingRequestsNeverShareASlot)
{
    const SNetGlobalConfig global = QuickConfig(3);
    SNetConnectionConfig config;
    config.AddChannel(0);
    SNetManager centre(global);
    const int hub = centre.AddHost(SNetHostTopology(config, 6), "127.0.0.1", 0);
    constexpr int kPeers = 3;
    std::vector<std::unique_ptr<SNetManager>> incoming, outgoing;
    std::vector<int> incomingHosts, outgoingHosts;
    for (int i = 0; i < kPeers; ++i)
    {
        incoming.push_back(std::make_unique<SNetManager>(global));
        incomingHosts.push_back(incoming.back()->AddHost(SNetHostTopology(config, 1), "127.0.0.1", 0));
        outgoing.push_back(std::make_unique<SNetManager>(global));
        outgoingHosts.push_back(outgoing.back()->AddHost(SNetHostTopology(config, 1), "127.0.0.1", 0));
    }
    std::vector<std::thread> callers;
    std::vector<int> outgoingIds(kPeers);
    for (int i = 0; i < kPeers; ++i)
    {
        callers.emplace_back(
            [&, i]
            {
                uint8_t error = 0;
                incoming[static_cast<size_t>(i)]->Connect(incomingHosts[static_cast<size_t>(i)], "127.0.0.1",
                                                          centre.GetHostPort(hub), 0, &error);
            });
        callers.emplace_back(
            [&, i]
            {
                uint8_t error = 0;
                outgoingIds[static_cast<size_t>(i)] = centre.Connect(
                    hub, "127.0.0.1",
                    outgoing[static_cast<size_t>(i)]->GetHostPort(outgoingHosts[static_cast<size_t>(i)]), 0, &error);
            });
    }
    for (std::thread& caller : callers)
        caller.join();
    std::set<int> connected;
    std::vector<uint8_t> buffer(256);
    for (int i = 0; i < 5000 && connected.size() < 2 * kPeers; ++i)
    {
        int connection = 0;
        uint8_t error = 0;
        if (ReceiveOne(centre, &connection, buffer, &error) == EventConnect)
            EXPECT_TRUE(connected.insert(connection).second) << connection;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(connected.size(), 2u * kPeers);
    for (int id : outgoingIds)
        EXPECT_EQ(connected.count(id), 1u) << id;
    int peer = 0;
    for (std::unique_ptr<SNetManager>& manager : incoming)
        EXPECT_TRUE(AwaitEvent(*manager, EventConnect, &peer));
    for (std::unique_ptr<SNetManager>& manager : outgoing)
        EXPECT_TRUE(AwaitEvent(*manager, EventConnect, &peer));
}
} // namespace
