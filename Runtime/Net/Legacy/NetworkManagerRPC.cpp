// The manager's remote procedure calls: sending, broadcasting, relaying
// and receiving script calls, and the buffer of calls replayed to clients
// that join later.
#include <algorithm>

#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/NetworkView.h"
#include "Runtime/Objects/GameObject.h"

// Sends, relays, receives and buffers script calls. PerformRPC sends a client's call to the
// server, while a server broadcasts to its players and may store the call. Incoming calls reach
// ReceiveRPC through handlers registered by name; it reads the header, passes a targeted call on
// or checks the view and group, then relays, buffers and runs the call on scripts. Messages to a
// player record go through RPCToPlayerRecord, which chooses the direct or the proxy route. A
// call's stream starts with the view id and mode bits, and these must stay in front whenever it is
// forwarded or stored.
#define NET_LOG(kind, ...) NetworkLogAtLevel(m_DebugLevel, kind, this, __VA_ARGS__)

namespace
{
// The list is built on first use, so names can be added during static initialisation whatever
// order the source files are initialised in.
std::vector<std::string>& RPCNames()
{
    static std::vector<std::string> names;
    return names;
}

// Tests one bit per group, for sending and receiving masks alike. The remainder keeps the shift
// below 32, where it is defined; group 33 therefore shares bit 1 with group 1.
bool SendsGroup(uint32_t mask, unsigned group)
{
    return (mask & (1u << (group % 32))) != 0;
}
} // namespace

// Returns the live list, not a copy. Adding a name can reallocate it, so do not hold iterators or
// element references across AddRegisteredRPCName.
const std::vector<std::string>& GetRegisteredRPCNames()
{
    return RPCNames();
}

void AddRegisteredRPCName(const char* name)
{
    std::vector<std::string>& names = RPCNames();
    // A name already listed is not registered with the peer a second time.
    if (name == nullptr || std::find(names.begin(), names.end(), name) != names.end())
        return;
    names.emplace_back(name);
    // Without a manager the name is still kept in the list, where GetRegisteredRPCNames exposes it
    // for later registration.
    if (NetworkManager* manager = GetNetworkManagerPointer())
        manager->RegisterRPCName(name);
}

void NetworkManager::RegisterRPCName(const char* name)
{
    // The handler holds a bare pointer to this manager, so the peer must not deliver calls after
    // the manager is gone. Every name leads to the same ReceiveRPC, which tells calls apart by
    // functionName.
    m_Peer->RegisterAsRemoteProcedureCall(name, [this](RPCParameters& call) { ReceiveRPC(call); });
}

RPCScriptDispatch& NetworkManager::GetScriptDispatch() const
{
    return m_ScriptDispatch != nullptr ? *m_ScriptDispatch : GetScriptingRPCDispatch();
}

// Gives -1 for an address that has no player record.
int NetworkManager::PlayerIndexOf(const SystemAddress& address) const
{
    const ConnectedPlayerRecord* player = FindPlayer(address);
    return player != nullptr ? player->playerId : -1;
}

// Expects a stream that already holds the header. A client does not act on mode here, because the
// server reads it from the stream and does the relaying and buffering. A manager that is neither
// client nor server sends nothing.
void NetworkManager::PerformRPC(const char* name, int mode, BitStream& stream, const NetworkViewID& viewID,
                                unsigned group)
{
    // Read once, so that all recipients of a broadcast get the same time stamp.
    const uint64_t now = RakNetGetTime();
    if (IsClient())
    {
        if (m_UseProxy)
        {
            NET_LOG(kNetworkLogFull, "Performing proxied RPC '%s' to server %s", name,
                    m_ServerAddress.ToString().c_str());
            if (!ProxiedRPC(kNetMsgProxyClientMessage, name, stream, m_ServerAddress, &now))
                NET_LOG(kNetworkLogError, "Couldn't send proxied RPC function '%s' to proxy server\n", name);
        }
        else if (!m_Peer->RPC(name, &stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ServerAddress, false, &now))
            NET_LOG(kNetworkLogError, "Couldn't send RPC function '%s' to server\n", name);
        return;
    }
    if (!IsServer())
        return;
    BroadcastRPC(name, stream, UNASSIGNED_SYSTEM_ADDRESS, &now, group);
    NET_LOG(kNetworkLogInfo, "Sent RPC call '%s' to all connected clients\n", name);
    // Buffering happens after the broadcast, under the server's own player id, whether or not the
    // sends succeeded.
    if ((mode & kRPCBuffered) != 0)
        AddRPCToBuffer(name, m_PlayerID, viewID, group, stream);
}

// Sends to the players whose sending mask has the group, leaving out the excluded address and
// those already disconnecting. A failed send is logged and the loop goes on.
void NetworkManager::BroadcastRPC(const char* name, const BitStream& stream, const SystemAddress& excluded,
                                  const uint64_t* timestamp, unsigned group)
{
    // Sending may report a disconnection: walk a copy.
    const std::vector<ConnectedPlayerRecord> players = m_Players;
    for (const ConnectedPlayerRecord& player : players)
    {
        if (player.address == excluded || !SendsGroup(player.sendingGroups, group) || player.disconnecting)
            continue;
        if (!RPCToPlayerRecord(name, stream, player, timestamp))
            NET_LOG(kNetworkLogError,
                    player.relayed ? "Couldn't send RPC function '%s' through proxy\n"
                                   : "Couldn't send RPC function '%s'\n",
                    name);
    }
}

// A closed group drops the call silently, without the failure message. A client behind a proxy has
// to address the proxy itself; in other cases the player's record decides the route.
void NetworkManager::SendRPCToPlayer(const char* name, const ConnectedPlayerRecord& player, const BitStream& stream,
                                     unsigned group, const uint64_t* timestamp)
{
    if (!SendsGroup(player.sendingGroups, group))
        return;
    bool sent = false;
    if (IsClient() && m_UseProxy)
    {
        NET_LOG(kNetworkLogFull, "Client sending specific target RPC '%s' to %s", name,
                player.address.ToString().c_str());
        sent = ProxiedRPC(kNetMsgProxyClientMessage, name, stream, player.address, timestamp);
    }
    else
    {
        if (player.relayed)
            NET_LOG(kNetworkLogFull, "Server sending specific target RPC '%s' to %s", name,
                    player.address.ToString().c_str());
        sent = RPCToPlayerRecord(name, stream, player, timestamp);
    }
    if (!sent)
        NET_LOG(kNetworkLogError, "Couldn't send RPC function '%s'\n", name);
}

// Puts the proxy message id and the destination in front of the message and sends the result to
// the proxy. A true result means that the peer took the message, not that it arrived.
bool NetworkManager::SendThroughProxy(uint8_t proxyMessageId, const SystemAddress& destination,
                                      const BitStream& message, PacketReliability reliability)
{
    BitStream wrapped;
    wrapped.Write(proxyMessageId);
    wrapped.Write(destination);
    // Copies by bit count, so a partly filled last byte gains no padding; false says its bits are
    // already left-aligned, as a BitStream stores them.
    wrapped.WriteBits(message.GetData(), message.GetNumberOfBitsUsed(), false);
    return m_Peer->Send(&wrapped, HIGH_PRIORITY, reliability, 0, m_ProxyAddress, false);
}

bool NetworkManager::ProxiedRPC(uint8_t proxyMessageId, const char* name, const BitStream& stream,
                                const SystemAddress& destination, const uint64_t* timestamp)
{
    BitStream call;
    // Writes the call out as an ordinary message, since it has to be wrapped in the proxy envelope
    // instead of being sent by the peer's own RPC function.
    RakPeerInterface::WriteRPCMessage(call, name, &stream, timestamp);
    return SendThroughProxy(proxyMessageId, destination, call, RELIABLE_ORDERED);
}

bool NetworkManager::RPCToPlayerRecord(const char* name, const BitStream& stream, const ConnectedPlayerRecord& player,
                                       const uint64_t* timestamp)
{
    if (player.relayed)
        return ProxiedRPC(kNetMsgProxyRelayToClient, name, stream, player.address, timestamp);
    return m_Peer->RPC(name, &stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, player.address, false, timestamp);
}

// Forwards a targeted call from the server to one player. On entry the stream's read position must
// be just past the target id, because everything after it is taken as parameters.
void NetworkManager::RelayRPCToPlayer(const char* name, BitStream& stream, int target)
{
    const ConnectedPlayerRecord* player = FindPlayer(target);
    if (player == nullptr)
    {
        NET_LOG(kNetworkLogError, "Couldn't relay RPC call '%s' because the player %d is not connected", name, target);
        return;
    }
    // The header again with relay flag 0, then the parameters as they came.
    BitStream relay;
    const size_t end = stream.GetNumberOfBitsUsed();
    // Remembered before the rewind; the header is then read again from the start, and the relay
    // flag and target id are left behind.
    const size_t rest = stream.GetReadOffset();
    stream.ResetReadPointer();
    NetworkViewID id;
    uint8_t mode = 0;
    id.Read(stream);
    stream.ReadBits(&mode, kRPCModeBits);
    id.Write(relay);
    relay.WriteBits(&mode, kRPCModeBits);
    // The zero flag tells the receiver that it is the target. With the flag still set, it would
    // try to relay the call and drop it.
    relay.Write0();
    stream.SetReadOffset(rest);
    // Rounds up to whole bytes plus one spare: 12 bits give (12 + 7) / 8 + 1 = 3 bytes. A call
    // without parameters still gets one byte, so data() has storage behind it.
    std::vector<uint8_t> bits((end - rest + 7) / 8 + 1, 0);
    // Reading and writing both use left-aligned bits, so a partial last byte is carried over
    // unchanged.
    stream.ReadBits(bits.data(), end - rest, false);
    relay.WriteBits(bits.data(), end - rest, false);
    // The relayed call gets a new time stamp, so the target sees the time of relaying. Broadcast
    // relays keep the sender's stamp instead.
    const uint64_t now = RakNetGetTime();
    if (player->relayed)
        NET_LOG(kNetworkLogFull, "Server sending proxied relay specific target RPC '%s' to %s", name,
                player->address.ToString().c_str());
    if (!RPCToPlayerRecord(name, relay, *player, &now))
        NET_LOG(kNetworkLogError, "Couldn't relay RPC call '%s'", name);
}

// Does the server's share of a received call; other peers only log. The stream must hold the
// complete call with its header, since it is both forwarded and stored as it is.
void NetworkManager::RelayAndBufferRPC(const char* name, int mode, const NetworkViewID& viewID, unsigned group,
                                       uint64_t timestamp, const SystemAddress& sender, const BitStream& stream)
{
    NET_LOG(kNetworkLogFull, "Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    if (!IsServer())
        return;
    // The low two bits of mode choose the recipients and kRPCBuffered is tested apart from them,
    // so a call can be buffered without being broadcast. The sender is excluded for kRPCAll as
    // well as for kRPCOthers.
    if ((mode & 3) == kRPCOthers || (mode & 3) == kRPCAll)
        BroadcastRPC(name, stream, sender, &timestamp, group);
    if ((mode & kRPCBuffered) != 0)
        AddRPCToBuffer(name, PlayerIndexOf(sender), viewID, group, stream);
}

// Entry point for calls from the peer. The checks come before relaying and buffering, so a call
// with a bad header, an unknown view or a closed group is neither passed on nor stored.
void NetworkManager::ReceiveRPC(RPCParameters& call)
{
    BitStream stream;
    stream.SetDataBits(call.input, call.numberOfBitsOfData);
    NetworkViewID id;
    uint8_t mode = 0;
    if (!id.Read(stream) || !stream.ReadBits(&mode, kRPCModeBits))
    {
        PeerError(call.sender, "Received a malformed RPC '%s' from %s", call.functionName,
                  call.sender.ToString().c_str());
        return;
    }
    NET_LOG(kNetworkLogFull, "Received RPC '%s'- mode %d - sender %s", call.functionName, mode & 3,
            call.sender.ToString().c_str());
    // Only targeted calls carry a relay flag after the mode bits. If it is set, a 32-bit player id
    // follows and the server forwards the call without running it; if it is clear, the parameters
    // follow at once.
    if ((mode & 3) == kRPCTarget)
    {
        bool relay = false;
        if (!stream.Read(relay))
            return;
        if (relay)
        {
            int32_t target = -1;
            if (!IsServer() || !stream.Read(target))
                return;
            NET_LOG(kNetworkLogFull, "Relaying RPC to player %d", target);
            RelayRPCToPlayer(call.functionName, stream, target);
            return;
        }
    }
    NetworkView* view = LookupNetworkView(id);
    if (view == nullptr)
    {
        PeerError(call.sender, "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist",
                  call.functionName, id.ToString().c_str());
        return;
    }
    const ConnectedPlayerRecord* sender = FindPlayer(call.sender);
    if (sender == nullptr || !SendsGroup(sender->receivingGroups, view->GetGroup()))
    {
        NET_LOG(kNetworkLogInfo, "RPC %s is ignored since the group of the network view is disabled.",
                call.functionName);
        return;
    }
    // The position after the header is saved because the stream is rewound for relaying. Restoring
    // it afterwards lets the scripts start at the first parameter instead of the view id.
    const size_t parameters = stream.GetReadOffset();
    stream.ResetReadPointer();
    RelayAndBufferRPC(call.functionName, mode, id, view->GetGroup(), call.remoteTimestamp, call.sender, stream);
    stream.SetReadOffset(parameters);
    NetworkMessageInfo info;
    // Milliseconds become seconds; the cast comes first to keep the fraction, so 2500 gives 2.5.
    info.timestamp = static_cast<double>(call.remoteTimestamp) / 1000.0;
    info.sender = sender->playerId;
    info.networkView = id;
    // A view without a game object has nothing to run the call on, but the call has been relayed
    // and buffered by this point.
    if (GameObject* gameObject = view->GetGameObject())
        GetScriptDispatch().InvokeRPCOnScripts(*gameObject, call.functionName, stream, info);
}

// ---- the RPC buffer

void NetworkManager::AddRPCToBuffer(const char* name, int player, const NetworkViewID& viewID, unsigned group,
                                    const BitStream& data)
{
    RPCBufferEntry entry;
    entry.name = String(name);
    entry.viewID = viewID;
    entry.player = player;
    entry.group = group;
    // Stores whole bytes: a call of 12 bits is kept as 2 bytes, so its replay can end in a few
    // padding bits.
    entry.data.SetData(data.GetData(), data.GetNumberOfBytesUsed());
    m_RPCBuffer.push_back(std::move(entry));
    // Logs the parameter, because entry has been moved from by now.
    NET_LOG(kNetworkLogInfo, "Added RPC '%s' to buffer.", name);
}

// Replays the buffer to one player, oldest call first; reliable ordered sending on one channel
// keeps that order on arrival. Each call is stamped with the time of replay, and the player's
// group mask is not consulted. A failed send does not stop the rest.
void NetworkManager::SendBufferedRPCs(const ConnectedPlayerRecord& player)
{
    for (const RPCBufferEntry& entry : m_RPCBuffer)
    {
        const uint64_t now = RakNetGetTime();
        if (!RPCToPlayerRecord(entry.name.CStr(), entry.data, player, &now))
            NET_LOG(kNetworkLogError, "%s",
                    player.relayed ? "Couldn't send buffered RPCs to proxied client"
                                   : "Couldn't send buffered RPCs to client");
    }
}

// Removes buffered calls that match the player, view and group mask together. A client only sends
// the request to the server; the local buffer is edited in the other case.
void NetworkManager::RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        // The field order is id, player, view, mask, and HandleRemoveRPCs must read it in the same
        // order.
        m_Stream.Reset();
        m_Stream.Write(static_cast<uint8_t>(kNetMsgRemoveBufferedRpcs));
        m_Stream.Write(static_cast<int32_t>(player));
        viewID.Write(m_Stream);
        m_Stream.Write(groupMask);
        if (m_Peer->Send(&m_Stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ServerAddress, false))
            NET_LOG(kNetworkLogInfo, "Sent remove RPCs player command to server");
        else
            NET_LOG(kNetworkLogError, "Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    for (auto entry = m_RPCBuffer.begin(); entry != m_RPCBuffer.end();)
    {
        // Player -1 and an unassigned view id act as wildcards, but the mask has none: a mask of 0
        // removes nothing. With both wildcards and mask 2, entries of group 1 go, and of group 33
        // too.
        const bool matches = (groupMask & (1u << (entry->group % 32))) != 0 &&
                             (viewID.IsUnassigned() || entry->viewID == viewID) &&
                             (player == -1 || entry->player == player);
        if (!matches)
        {
            ++entry;
            continue;
        }
        NET_LOG(kNetworkLogInfo, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.",
                entry->name.CStr(), entry->viewID.ToString().c_str(), entry->player, int(entry->group));
        // Erasing invalidates the iterator, so the loop continues from the one returned; the log
        // line above has to read the entry first.
        entry = m_RPCBuffer.erase(entry);
        ++removed;
    }
    NET_LOG(kNetworkLogInfo, "%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::HandleRemoveRPCs(Packet* packet)
{
    // Without this test a client that got the command would send it on to the server through
    // RemoveRPCs.
    if (!IsServer())
        return;
    BitStream in(packet->data, packet->length);
    in.IgnoreBytes(1);
    int32_t player = 0;
    NetworkViewID id;
    uint32_t mask = 0;
    // All three fields must be read before anything is removed; a truncated command would
    // otherwise run with the defaults, and player 0 is not a wildcard.
    if (!in.Read(player) || !id.Read(in) || !in.Read(mask))
    {
        NET_LOG(kNetworkLogError, "Received a malformed remove RPCs command from %s",
                packet->systemAddress.ToString().c_str());
        return;
    }
    RemoveRPCs(player, id, mask);
}
