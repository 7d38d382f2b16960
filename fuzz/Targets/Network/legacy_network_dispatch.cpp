// The network manager's dispatch of received messages: engine messages,
// the proxy's wrappers and the master server's replies. Input: a settings
// byte (bit 0 use proxy, bits 1-2 the log level), then packets, each a
// sender byte (0 the proxy, 1 the master server, else another peer), a
// 16-bit length (little end first) and the packet's bytes.

#include "Runtime/Net/Legacy/MasterServerInterface.h"
#include "Runtime/Net/Legacy/NetworkManager.h"

namespace
{
SystemAddress Loopback(uint16_t port)
{
    SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = port;
    return address;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    NetworkManager* manager =
        static_cast<NetworkManager*>(ProduceObjectOfClass<NetworkManager>(kMemBaseObject, kCreateObjectDefault));
    MasterServerInterface* master = static_cast<MasterServerInterface*>(
        ProduceObjectOfClass<MasterServerInterface>(kMemBaseObject, kCreateObjectDefault));
    manager->SetMasterServer(master);
    master->SetNetworkManager(manager);
    master->SetIPAddress(String("127.0.0.1"));
    master->SetPort(23466);
    manager->SetUseProxy((data[0] & 1) != 0);
    manager->SetProxyIP(String("127.0.0.1"));
    manager->SetProxyPort(10746);
    manager->SetDebugLevel((data[0] >> 1) & 3);
    const SystemAddress senders[3] = {Loopback(10746), Loopback(23466), Loopback(4000)};
    size_t at = 1;
    while (at + 3 <= size)
    {
        const SystemAddress& sender = senders[data[at] < 2 ? data[at] : 2];
        const size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
        at += 3;
        if (length == 0 || at + length > size)
            break;
        Packet packet;
        packet.systemAddress = sender;
        packet.data = const_cast<uint8_t*>(data + at);
        packet.length = static_cast<uint32_t>(length);
        packet.bitSize = static_cast<uint32_t>(length * 8);
        manager->DispatchPacket(&packet);
        at += length;
    }
    manager->SetMasterServer(nullptr);
    DestroyObjectInstance(master);
    DestroyObjectInstance(manager);
    return 0;
}
