/*
 * Gives the network tests two kinds of endpoint and a way to drive them. A Node wraps a whole
 * NetworkManager and records its notifications, while a RawPeer uses RakPeerInterface directly and
 * keeps the received bytes, so a test can send hand-built messages and check exact replies.
 * Neither polls by itself: the test passes PumpUntil a step that updates its endpoints and a
 * condition on what they recorded.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Net/Legacy/MasterServerInterface.h"
#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/RakNet/PeerProtocol.h"
#include "Runtime/Net/Legacy/RakNet/Plugins.h"
#include "Runtime/Objects/BaseObject.h"

namespace LegacyNetTest
{
// 0 is a real argument, as in OnServerInitialized, so a notification without one needs a value of
// its own.
constexpr int kNoArgument = INT_MIN;

struct Notification
{
    std::string message;
    int argument;
    bool operator==(const Notification& other) const { return message == other.message && argument == other.argument; }
};

// GoogleTest prints failed comparisons through this operator, which it finds because it is in
// Notification's namespace.
inline std::ostream& operator<<(std::ostream& out, const Notification& heard)
{
    return out << heard.message << "(" << heard.argument << ")";
}

// One network manager of the test with what scripts would hear and a clock
// the test moves.
struct Node
{
    NetworkManager* manager;
    std::vector<Notification> heard;
    int64_t calendar = 1000;

    Node()
    {
        manager = Object::Produce<NetworkManager>();
        manager->SetMasterServer(nullptr);
        // This callback and the observer below hold the Node's address, so a Node must not be
        // copied or moved; containers have to hold it by pointer.
        manager->SetClocks({nullptr, [this] { return calendar; }});
        manager->SetNotificationObserver(
            [this](const char* message, bool hasArgument, int argument) {
                heard.push_back({message, hasArgument ? argument : kNoArgument});
            });
    }
    ~Node()
    {
        // Disconnecting can still notify the observer, which is possible here because heard lives
        // until this body ends.
        manager->Disconnect(0);
        DestroyObjectInstance(manager);
    }
    NetworkManager* operator->() { return manager; }
    bool Heard(const std::string& message, int argument) const
    {
        for (const LegacyNetTest::Notification& h : heard)
            if (h.message == message && h.argument == argument)
                return true;
        return false;
    }
    int Count(const std::string& message) const
    {
        int count = 0;
        for (const LegacyNetTest::Notification& h : heard)
            count += h.message == message;
        return count;
    }
};

// Runs the steps (each frame) until done or the time is up.
inline bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done, int milliseconds = 8000)
{
    // The step runs before the condition is checked, so a condition that already holds still costs
    // one step. Running out of time gives false, which the caller has to check.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        step();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

inline SystemAddress Loopback(int port)
{
    SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = static_cast<uint16_t>(port);
    return address;
}

// A raw peer of the test (a service, or a hand-driven client) that keeps
// every packet it receives.
struct RawPeer
{
    RakPeerInterface peer;
    // Entry i of packets, senders and guids describes the same packet.
    std::vector<std::vector<uint8_t>> packets;
    std::vector<SystemAddress> senders;
    std::vector<RakNetGUID> guids;

    explicit RawPeer(int slots = 8, int port = 0, const char* host = "127.0.0.1")
    {
        SocketDescriptor where;
        where.port = static_cast<uint16_t>(port);
        strcpy(where.hostAddress, host);
        // Port 0 leaves the choice to the system, and Port() reads it back. GoogleTest's fatal
        // assertions cannot be used in a constructor, so a failed start is recorded and the test
        // goes on.
        EXPECT_TRUE(peer.Startup(static_cast<unsigned short>(slots), 1, &where, 1));
        peer.SetMaximumIncomingConnections(static_cast<unsigned short>(slots));
    }
    int Port() const { return peer.GetInternalID().port; }
    SystemAddress Address() const { return Loopback(Port()); }
    void Send(const BitStream& stream, const SystemAddress& to)
    {
        peer.Send(&stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
    }
    // Takes what arrived; handler sees each packet first.
    void Poll(const std::function<void(Packet*)>& handler = nullptr)
    {
        while (Packet* packet = peer.Receive())
        {
            // The bytes are copied because the packet is given back below; a handler must not keep
            // the pointer either.
            packets.emplace_back(packet->data, packet->data + packet->length);
            senders.push_back(packet->systemAddress);
            guids.push_back(packet->guid);
            if (handler)
                handler(packet);
            peer.DeallocatePacket(packet);
        }
    }
    // Gives the first packet with this leading byte, even if later ones match too, or -1, which
    // has to be ruled out before indexing.
    int Find(uint8_t id) const
    {
        for (size_t i = 0; i < packets.size(); ++i)
            if (!packets[i].empty() && packets[i][0] == id)
                return static_cast<int>(i);
        return -1;
    }
};

inline std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char* kDigits = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes)
    {
        // High nibble first, so 0x81 gives "81".
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

inline bool Logged(LogCapture& log, const std::string& message)
{
    return log.Count(message) > 0;
}
} // namespace LegacyNetTest
