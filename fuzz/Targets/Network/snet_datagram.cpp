// Datagrams into a transport host's receive path. The first byte picks the
// channel set's acknowledgement window; the rest is a list of datagrams, each
// a length byte and its bytes. The target first connects a peer through a
// connect request of its own, and writes that peer's connection id and session
// into every user packet so that the fuzzer's bytes reach the connection's
// parser. Every message area is also parsed alone in both layouts.

#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Net/Transport/SNetPacket.h"

#include <netinet/in.h>

#include <cstring>
#include <vector>

namespace
{
constexpr uint16_t kPeerSession = 0x1235;

struct AcceptAll final : SNetMessageVisitor
{
    bool OnReliableGroup(uint16_t) override { return true; }
    bool OnMessage(const SNetParsedMessage& message) override
    {
        if (message.payloadSize > 0 && message.payload[message.payloadSize - 1] == 0xA5)
            ++seen; // touch the payload
        return true;
    }
    int seen = 0;
};

SNetManager& Manager()
{
    static SNetManager s_Manager{SNetGlobalConfig()};
    return s_Manager;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    SNetConnectionConfig config;
    for (uint8_t kind = 0; kind < kSNetQosKindCount; ++kind)
        if ((data[0] & 1) || (SNetQosTable[kind].flags & kSNetQosReliable) == 0)
            config.AddChannel(kind);
    config.InitIsAcksLong((data[0] & 2) != 0);
    SNetManager& manager = Manager();
    const int host = manager.AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    if (host < 0)
        return 0;
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(9);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    uint8_t request[kSNetConnectRequestSize];
    WriteSNetConnectRequest(request, {1, kPeerSession, 1, 0}, 1, config.Resolved().ComputeChecksum());
    manager.ReceiveDatagram(host, request, sizeof(request), &peer, sizeof(peer));

    std::vector<uint8_t> datagram;
    for (size_t at = 1; at < size;)
    {
        const size_t length = data[at++];
        const size_t take = length < size - at ? length : size - at;
        datagram.assign(data + at, data + at + take);
        at += take;
        if (datagram.size() >= 6 && (datagram[0] | datagram[1]) != 0)
        {
            WriteBE16(datagram.data(), 1);
            WriteBE16(datagram.data() + 4, kPeerSession);
        }
        manager.ReceiveDatagram(host, datagram.data(), datagram.size(), &peer, sizeof(peer));
        AcceptAll visitor;
        for (int protocol = 0; protocol < 2; ++protocol)
            ParseSNetMessages(datagram.data(), datagram.size(), config.Channels.data(), config.Channels.size(),
                              protocol, (data[0] & 4) != 0, visitor);
    }
    int connection = 0, channel = 0, received = 0, hostId = 0;
    uint8_t error = 0;
    static uint8_t buffer[70000];
    while (manager.Receive(&hostId, &connection, &channel, buffer, sizeof(buffer), &received, &error) != EventNothing)
    {
    }
    manager.RemoveHost(host);
    return 0;
}
