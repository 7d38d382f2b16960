// The NAT punch-through, address-list and proxy paths of the manager.
#include "Runtime/Net/Legacy/NetworkManager.h"

#include "Runtime/Net/Legacy/RakNet/Plugins.h"
#include "Runtime/Net/Legacy/Sockets.h"
#include "Runtime/Objects/MessageIdentifier.h"

// Reaches servers through a NAT facilitator, by pinging a list of addresses, or through a relaying
// proxy. The connect methods merely start the work: ConnectToGuid stores a target and password,
// ConnectToAddressList sends pings, and the game connection is requested later, when
// HandleNatResult or HandlePong gets the reply. Facilitator and proxy addresses are looked up on
// first need and then kept. HandleProxyInit records the port the proxy offers, and HandleRelayed
// unwraps client messages that come through it. The packet handlers share m_Stream, so a handler
// must load its own packet before reading.
#define NET_LOG(kind, ...) NetworkLogAtLevel(m_DebugLevel, kind, this, __VA_ARGS__)

// Looks the host up only while the address is unset, so an address given by a setter or found
// earlier wins over the service host. On failure it logs the caller's text and returns false.
bool NetworkManager::ResolveService(SystemAddress& address, const String& host, const char* failure)
{
    if (address.IsSet())
        return true;
    // An empty host skips the lookup and takes the same failure path as a name that does not
    // resolve.
    const char* dotted = host.Empty() ? nullptr : DNSLookup(host.CStr());
    if (dotted == nullptr || !address.SetBinaryAddress(dotted))
    {
        NET_LOG(kNetworkLogError, "%s", failure);
        return false;
    }
    return true;
}

bool NetworkManager::ResolveFacilitator()
{
    return ResolveService(m_FacilitatorAddress, GetNetworkServiceHosts().facilitator,
                          "Cannot resolve facilitator address, make sure you are connected to the internet before "
                          "connecting to a server with NAT punchthrough enabled");
}

bool NetworkManager::ResolveProxy()
{
    return ResolveService(m_ProxyAddress, GetNetworkServiceHosts().proxy,
                          "Cannot resolve proxy address, make sure you are connected to the internet before "
                          "connecting to a server.");
}

// Not a plain getter: the first call may do a DNS lookup and log an error. The result of the
// lookup is ignored, so the text comes from whatever the address then holds.
String NetworkManager::GetFacilitatorIP()
{
    ResolveFacilitator();
    return String(m_FacilitatorAddress.ToString(false).c_str());
}

int NetworkManager::GetFacilitatorPort()
{
    ResolveFacilitator();
    return m_FacilitatorAddress.port;
}

void NetworkManager::SetFacilitatorIP(const String& address)
{
    // Text that does not parse zeroes the binary address, so the earlier facilitator is not kept.
    // The port is not touched by that assignment.
    if (!m_FacilitatorAddress.SetBinaryAddress(address.CStr()))
        m_FacilitatorAddress.binaryAddress = 0;
}

void NetworkManager::SetProxyIP(const String& address)
{
    if (!m_ProxyAddress.SetBinaryAddress(address.CStr()))
        m_ProxyAddress.binaryAddress = 0;
}

// Success means only that the connect request to the facilitator went out. The target's GUID and
// the password are kept for the steps that follow, and the outcome arrives later in
// HandleNatResult.
int NetworkManager::ConnectToGuid(const String& guid, int localPort, const String& password)
{
    if (!m_UseNat)
        SetUseNat(true);
    // The old session must end before StartPeer opens the peer again on the requested local port.
    Disconnect(200, true);
    if (!StartPeer(2, localPort))
    {
        NET_LOG(kNetworkLogError, "Failed to initialize network connection before connecting.");
        return kCreateSocketOrThreadFailure;
    }
    // The order of the two tests matters: the address is resolved before its text and port are
    // read for the connect call.
    if (!ResolveFacilitator() ||
        !m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0))
    {
        NET_LOG(kNetworkLogError, "Failed to connect to NAT facilitator at %s\n",
                m_FacilitatorAddress.ToString().c_str());
        return kCreateSocketOrThreadFailure;
    }
    NET_LOG(kNetworkLogInfo, "Sent connect request to facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
    // An empty password leaves the stored one in place, so a password from an earlier attempt
    // stays in use.
    if (!password.Empty())
        m_ServerPassword = password;
    m_NatTargetGUID.FromString(guid.CStr());
    return kConnectionNoError;
}

// With several addresses, each non-empty one is pinged and the first to answer is the one
// connected to. A single address needs no race and goes straight to ConnectToAddress.
int NetworkManager::ConnectToAddressList(const std::vector<String>& addresses, int remotePort, int localPort,
                                         const String& password)
{
    if (addresses.empty())
    {
        NET_LOG(kNetworkLogError, "Empty host IP list given in Connect\n");
        return kEmptyConnectTarget;
    }
    if (addresses.size() == 1)
        return ConnectToAddress(addresses[0], remotePort, localPort, password);
    if (!password.Empty())
        m_ServerPassword = password;
    for (const String& address : addresses)
    {
        if (address.Empty())
            continue;
        // The peer is started at most once for the list, by the first usable address; an already
        // active peer is reused and localPort then has no effect.
        if (!m_Peer->IsActive() && !StartPeer(2, localPort))
        {
            NET_LOG(kNetworkLogError, "Failed to initialize network connection before connecting.");
            return kCreateSocketOrThreadFailure;
        }
        m_Peer->Ping(address.CStr(), static_cast<unsigned short>(remotePort), false);
        m_WaitingForPong = true;
        m_PingTime = CalendarNow();
    }
    return kConnectionNoError;
}

void NetworkManager::HandlePong(Packet* packet)
{
    NET_LOG(kNetworkLogPlain, "Received pong from %s", packet->systemAddress.ToString().c_str());
    if (!m_WaitingForPong)
        return;
    // Cleared before connecting, so that slower answers from other addresses in the list do not
    // start further connections.
    m_WaitingForPong = false;
    Connect(packet->systemAddress, m_ServerPassword);
}

// Handles both sides of a punch-through. The side that asked for it goes on to connect to the
// server or reports the failure to the network views; the other side just logs.
void NetworkManager::HandleNatResult(Packet* packet, uint8_t id)
{
    m_Stream.SetData(packet->data, packet->length);
    // A time-stamped packet starts with the stamp id, 8 bytes of time and then the real id, 1 + 8
    // + 1 = 10 bytes; otherwise the id alone is skipped.
    m_Stream.IgnoreBytes(packet->data[0] == ID_TIMESTAMP ? 10 : 1);
    const std::string sender = packet->systemAddress.ToString();
    switch (id)
    {
    case ID_NAT_TARGET_NOT_CONNECTED:
    case ID_NAT_CONNECTION_TO_TARGET_LOST:
    {
        RakNetGUID target;
        m_Stream.Read(target);
        if (id == ID_NAT_TARGET_NOT_CONNECTED)
            NET_LOG(kNetworkLogError, "NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(),
                    sender.c_str());
        else
            NET_LOG(kNetworkLogError, "Connection to target %s lost\n", target.ToString().c_str());
        SendToAllNetworkViews(kOnFailedToConnect, id);
        return;
    }
    case ID_NAT_PUNCHTHROUGH_FAILED:
    {
        bool weInitiated = false;
        m_Stream.Read(weInitiated);
        const std::string guidText = packet->guid.ToString();
        if (weInitiated)
        {
            NET_LOG(kNetworkLogError, "Initiating NAT punchthrough attempt to target %s failed\n", guidText.c_str());
            SendToAllNetworkViews(kOnFailedToConnect, kNATPunchthroughFailed);
        }
        else
            NET_LOG(kNetworkLogError, "Receiving NAT punchthrough attempt from target %s failed\n", guidText.c_str());
        return;
    }
    default:
        // The byte after the id tells the sides apart: zero, or no such byte, means the remote end
        // began the punch-through, so this side waits for its connection instead of opening one.
        if (packet->length < 2 || packet->data[1] == 0)
        {
            NET_LOG(kNetworkLogInfo, "Successfully accepted NAT punchthrough connection from %s\n", sender.c_str());
            return;
        }
        NET_LOG(kNetworkLogInfo, "Successfully performed NAT punchthrough to %s\n", sender.c_str());
        m_ServerAddress = packet->systemAddress;
        if (!m_Peer->Connect(m_ServerAddress.ToString(false).c_str(), m_ServerAddress.port, m_ServerPassword.CStr(),
                             static_cast<int>(m_ServerPassword.Length())))
            NET_LOG(kNetworkLogError, "Failed to connect. This is caused by an incorrect parameters, internal error "
                                      "or too many existing connections.");
        return;
    }
}

// Unwraps a client message forwarded by the proxy. Byte 0 is the outer id, bytes 1 to 6 hold the
// client's address and the inner message begins at byte 7.
void NetworkManager::HandleRelayed(Packet* packet)
{
    m_Stream.SetData(packet->data, packet->length);
    m_Stream.IgnoreBytes(1);
    SystemAddress client;
    // The inner id is byte 7, or byte 16 after an inner time stamp.
    const bool stamped = packet->length > 7 && packet->data[7] == ID_TIMESTAMP;
    // An inner stamp takes 1 id byte and 8 time bytes, so the real id moves from 7 to 7 + 9 = 16.
    const uint32_t at = stamped ? 16 : 7;
    // The length must exceed the index: a stamped packet of exactly 16 bytes ends at byte 15 and
    // is rejected before the inner id is read.
    if (!m_Stream.Read(client) || packet->length <= at)
    {
        NET_LOG(kNetworkLogNetError, "Unhandled relayed message %d from %s", packet->data[0],
                packet->systemAddress.ToString().c_str());
        return;
    }
    // From here the packet carries the proxy's address, while the client's own is passed
    // separately to whatever handles the message.
    packet->systemAddress = m_ProxyAddress;
    const uint8_t inner = packet->data[at];
    switch (inner)
    {
    case ID_RPC:
    {
        // The peer's call layer runs on the inner call, sent by the client.
        Packet call = *packet;
        // Starts at byte 7 even for a stamped call, so the inner time stamp stays part of the
        // message given to the call layer.
        call.data = packet->data + 7;
        call.length = packet->length - 7;
        call.systemAddress = client;
        if (!m_Peer->HandleRPC(call))
            NET_LOG(kNetworkLogNetError, "Error receiving proxy RPC: %s",
                    "the call is malformed or names no registered function");
        return;
    }
    case ID_DISCONNECTION_NOTIFICATION:
    {
        // The record is looked up before PlayerLeaves so that the log can still show the id; an
        // unknown client is logged as -1.
        const ConnectedPlayerRecord* player = FindPlayer(client);
        NET_LOG(kNetworkLogInfo, "A proxied client has disconnected from this server. Player ID %d, IP %s",
                player != nullptr ? player->playerId : -1, client.ToString().c_str());
        PlayerLeaves(client);
        return;
    }
    case kNetMsgStateUpdate:
    case kNetMsgStateInitial:
        NET_LOG(kNetworkLogFull, "State update from client %s, through proxy", client.ToString().c_str());
        // Offsets are in bits. Reading restarts at the inner message's first byte, so
        // ReceiveStateMessage sees its id and any time stamp.
        m_Stream.SetReadOffset(7 * 8);
        ReceiveStateMessage(m_Stream, client);
        return;
    case kNetMsgJoinRequest:
    {
        // Skips the inner id: bit 64 for a plain request, bit 136 for a stamped one.
        m_Stream.SetReadOffset(static_cast<size_t>(at + 1) * 8);
        int32_t proxyVersion = 0;
        m_Stream.Read(proxyVersion);
        NET_LOG(kNetworkLogFull, "Proxy version %d", proxyVersion);
        AcceptClient(packet, client, true);
        return;
    }
    default:
        NET_LOG(kNetworkLogNetError, "Unhandled relayed message %d from %s", inner,
                packet->systemAddress.ToString().c_str());
        return;
    }
}

// Takes the proxy's answer to a relay request. The views get kOnServerInitialized in both outcomes
// and must tell them apart by the value: -1 when no port was available, -2 when relaying works.
void NetworkManager::HandleProxyInit(Packet* packet)
{
    m_Stream.SetData(packet->data, packet->length);
    m_Stream.IgnoreBytes(1);
    int32_t version = 0;
    uint16_t port = 0;
    if (!m_Stream.Read(version) || !m_Stream.Read(port))
        return;
    NET_LOG(kNetworkLogFull, "Proxy version %d", version);
    if (port == 0)
    {
        NET_LOG(kNetworkLogFull, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendToAllNetworkViews(kOnServerInitialized, -1);
        return;
    }
    // Stored before the views are notified, so code run by the notification can already read the
    // port.
    m_RelayedPort = port;
    NET_LOG(kNetworkLogFull, "Successfully initialized relay service from proxy server. Using port %u.", port);
    SendToAllNetworkViews(kOnServerInitialized, -2);
}

// Moves to another facilitator, reconnecting only if the old one was connected.
void NetworkManager::SwapFacilitator(const SystemAddress& address)
{
    // Must be asked before CloseConnection, and both calls need the old address, so they come
    // before it is overwritten.
    const bool wasConnected = m_Peer->IsConnected(m_FacilitatorAddress, false);
    m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, LOW_PRIORITY);
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (wasConnected &&
        !m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0))
        NET_LOG(kNetworkLogError, "Internal problem connecting to new facilitator address");
}
