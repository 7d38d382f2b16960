// Discovery announcements and relay datagrams into a transport host's receive
// path. The host is registering with a relay and holds one connection that
// waits for its relay slot, so replies for both reach their handlers. The
// input is a list of datagrams, each a length byte, a kind byte (announcement,
// relay reply, relay disconnect, relayed connect request) and the bytes after
// the system packet's first three.

#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Net/Transport/SNetPacket.h"

#include <netinet/in.h>

#include <vector>

namespace
{
SNetManager& Manager()
{
    static SNetManager s_Manager{SNetGlobalConfig()};
    return s_Manager;
}

constexpr uint8_t kKinds[] = {kSNetBroadcastDiscovery, kSNetRelayConnect, kSNetRelayDisconnect,
                              kSNetRelayConnectRequest};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SNetConnectionConfig config;
    config.AddChannel(3);
    config.AddChannel(4);
    SNetManager& manager = Manager();
    const int host = manager.AddHost(SNetHostTopology(config, 3), "127.0.0.1", 0);
    if (host < 0)
        return 0;
    uint8_t error = 0;
    manager.ConnectAsNetworkHost(host, "127.0.0.1", 9, 1, 2, 3, &error);
    manager.ConnectToNetworkPeer(host, "127.0.0.1", 9, 0, 0, 1, 2, 3, 0, 0.0f, &error);
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    from.sin_port = htons(9);
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<uint8_t> datagram;
    for (size_t at = 0; at + 1 < size;)
    {
        const size_t length = data[at++];
        const uint8_t kind = kKinds[data[at++] % 4];
        const size_t take = length < size - at ? length : size - at;
        datagram.assign({0, 0, kind});
        datagram.insert(datagram.end(), data + at, data + at + take);
        at += take;
        manager.ReceiveDatagram(host, datagram.data(), datagram.size(), &from, sizeof(from));
        manager.ReceiveRelayEventFromHost(host, &error);
    }
    int connection = 0, channel = 0, received = 0;
    static uint8_t buffer[70000];
    while (manager.ReceiveFromHost(host, &connection, &channel, buffer, sizeof(buffer), &received, &error) !=
           EventNothing)
    {
        int port = 0;
        manager.GetBroadcastConnectionInfo(host, &port, &error);
        manager.GetBroadcastConnectionMessage(host, buffer, 16, &received, &error);
    }
    manager.RemoveHost(host);
    return 0;
}
