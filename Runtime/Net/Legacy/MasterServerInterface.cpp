/*
 * Registers a running game with the master server over the game's own network peer, and fetches
 * lists of other hosts over a separate peer, m_Peer. Connecting finishes later, so RegisterHost
 * and RequestHostList store their arguments, set a pending flag and return; HandlePacket repeats
 * the request when the connection is accepted. NetworkUpdate must run regularly: it sends changed
 * host rows, shuts down an idle query peer and drains that peer's packets. Both paths share
 * m_Address and m_GameType, and a redirect from the master server replaces the address and starts
 * the matching path again.
 */
#include "Runtime/Net/Legacy/MasterServerInterface.h"

#include <cstdarg>
#include <cstring>
#include <ctime>

#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/Sockets.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace
{
// The eight cells of a host row, in order.
const char* const kHostColumns[] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
// These values index kHostColumns, m_HostRow and, shifted by kReplyFirstHostColumn, the cells of a
// reply row. A change of order here must be made in kHostColumns too; kHostColumnCount stays last
// because it sizes the row.
enum HostColumn
{
    kColumnNat,
    kColumnName,
    kColumnPlayers,
    kColumnLimit,
    kColumnPassword,
    kColumnAddresses,
    kColumnPort,
    kColumnComment,
    kHostColumnCount
};
// Reply columns: the master server's own four, then the row, then the GUID.
constexpr size_t kReplyFirstHostColumn = 4;
// The GUID follows the eight host cells directly: 4 + 8 = 12.
constexpr size_t kReplyGuidColumn = 12;

// Without a manager the message is dropped, so callers may pass null and need no check of their
// own.
void Notify(NetworkManager* manager, const ScriptMessageID& message, int argument)
{
    if (manager != nullptr)
        manager->SendToAllNetworkViews(message, argument);
}

// Null stands for both a row too short to have the column and a cell marked empty, so callers test
// one thing. The pointer leads into the row and is valid only as long as the row is.
const DatabaseCell* CellAt(const DatabaseTable::Row& row, size_t column)
{
    return column < row.cells.size() && !row.cells[column].isEmpty ? &row.cells[column] : nullptr;
}

// An absent cell reads as 0, which is why HandleHostList can treat port 0 as missing. Fractions
// are cut off by the cast.
int NumberAt(const DatabaseTable::Row& row, size_t column)
{
    const DatabaseCell* cell = CellAt(row, column);
    return cell != nullptr ? static_cast<int>(cell->number) : 0;
}

// An absent cell gives an empty string. Going through c_str() ends the text at its first zero
// byte.
String TextAt(const DatabaseTable::Row& row, size_t column)
{
    const DatabaseCell* cell = CellAt(row, column);
    return cell != nullptr ? String(cell->bytes.c_str()) : String();
}
} // namespace

// Expands to a call of the member Log, so it works only inside member functions.
#define MS_LOG(kind, ...) Log(kind, __VA_ARGS__)

void MasterServerInterface::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{155, "MasterServerInterface"};
    info.facts.globalManagerSlot = kMasterServerInterfaceSlot;
    RegisterObjectClass<MasterServerInterface>(registry, info);
}

// The query peer is only created here; ConnectOwnPeer starts it on the first host list request.
// The idle clock starts at the current time, so that NetworkUpdate measures from creation and not
// from zero.
MasterServerInterface::MasterServerInterface(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    m_LastHostListRequest = Now();
}

void MasterServerInterface::BeforeDestroy()
{
    // The registration client rides on the game's peer, which may outlive us.
    if (RakPeerInterface* game = m_RegistrationClient.GetPeer())
        game->DetachPlugin(&m_RegistrationClient);
    // This peer is owned here, from the constructor on. Clearing the pointer turns a later
    // NetworkUpdate into a no-op; the other methods that use m_Peer do not test it and must not
    // run after this.
    if (m_Peer != nullptr)
    {
        RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
        m_Peer = nullptr;
    }
    Super::BeforeDestroy();
}

// A manager set through SetNetworkManager takes precedence over the global one. The result can
// still be null, and callers have to handle that.
NetworkManager* MasterServerInterface::GetNetworkManager() const
{
    return m_Manager != nullptr ? m_Manager : GetNetworkManagerPointer();
}

// The manager's clock comes first, so timing here follows whatever time it reports; the fallback
// is the system time in seconds. All intervals in this class are differences of this value.
int64_t MasterServerInterface::Now() const
{
    const NetworkManager* manager = GetNetworkManager();
    return manager != nullptr ? manager->CalendarNow() : static_cast<int64_t>(time(nullptr));
}

// With no manager the debug level passed on is 0. The argument list is handed over as a va_list
// and must be closed with va_end before returning.
void MasterServerInterface::Log(int kind, const char* format, ...) const
{
    const NetworkManager* manager = GetNetworkManager();
    va_list arguments;
    va_start(arguments, format);
    NetworkLogAtLevelV(manager != nullptr ? manager->GetDebugLevel() : 0, static_cast<NetworkLogKind>(kind), this,
                       format, arguments);
    va_end(arguments);
}

// Text that is not accepted as an address resets the binary address to zero, the value it starts
// with, and leaves the port alone.
void MasterServerInterface::SetIPAddress(const String& address)
{
    if (!m_Address.SetBinaryAddress(address.CStr()))
        m_Address.binaryAddress = 0;
}

// An address already set is kept, so one from SetIPAddress or a redirect wins over the configured
// host name. Otherwise the looked-up result is stored in m_Address, and later calls skip the DNS
// lookup.
bool MasterServerInterface::ResolveAddress()
{
    if (m_Address.IsSet())
        return true;
    const String& host = GetNetworkServiceHosts().masterServer;
    const char* dotted = host.Empty() ? nullptr : DNSLookup(host.CStr());
    if (dotted == nullptr || !m_Address.SetBinaryAddress(dotted))
    {
        MS_LOG(kNetworkLogError, "Cannot resolve master server address, you must be connected to the internet before "
                                 "using it or set the address to something accessible to you.");
        return false;
    }
    return true;
}

// Starts the query peer if needed, with room for one connection, and begins connecting to the
// master server. A successful Connect means only that the attempt has begun; its outcome arrives
// as a packet in HandlePacket.
void MasterServerInterface::ConnectOwnPeer()
{
    ResolveAddress();
    SocketDescriptor any;
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 30, &any, 1))
        Notify(GetNetworkManager(), kOnFailedToConnectToMasterServer, kCreateSocketOrThreadFailure);
    // The query plugin has to be on the peer before a table can be queried. HandleRedirect and
    // OnGamePeerDisconnect detach it again after shutting the peer down.
    m_Peer->AttachPlugin(&m_QueryClient);
    if (m_Peer->Connect(m_Address.ToString(false).c_str(), m_Address.port, nullptr, 0))
        return;
    // A peer with no free connection slot is only logged; other causes are also reported to
    // scripts.
    if (m_Peer->NumberOfConnections() >= m_Peer->GetMaximumNumberOfPeers() && m_Peer->IsActive())
        MS_LOG(kNetworkLogError, "Internal error while connecting to master server. Too many connected peers.");
    else
    {
        MS_LOG(kNetworkLogError, "Internal error while attempting to connect to master server.");
        Notify(GetNetworkManager(), kOnFailedToConnectToMasterServer, kIncorrectParameters);
    }
}

// Uses the game's peer, not m_Peer, because the registration plugin is attached there.
void MasterServerInterface::ConnectGamePeer()
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr)
        return;
    if (!manager->GetPeer().Connect(m_Address.ToString(false).c_str(), m_Address.port, nullptr, 0))
    {
        MS_LOG(kNetworkLogError, "Internal error while attempting to connect to master server\n");
        Notify(manager, kOnFailedToConnectToMasterServer, kInternalDirectConnectFailed);
    }
    MS_LOG(kNetworkLogInfo, "Attempting to connect to master server at %s:%d", m_Address.ToString(false).c_str(),
           m_Address.port);
    // Holds back RegisterHost and the periodic update until HandlePacket sees how the attempt
    // ended.
    m_PendingRegister = true;
}

// False means that the caller must stop: a connection attempt was made instead, and HandlePacket
// calls RegisterHost again with the stored strings once it is accepted.
bool MasterServerInterface::CheckConnection()
{
    ResolveAddress();
    NetworkManager* manager = GetNetworkManager();
    if (manager != nullptr && manager->GetPeer().IsActive() && manager->GetPeer().IsConnected(m_Address))
        return true;
    ConnectGamePeer();
    return false;
}

// Builds the row from the manager's current state and returns whether it differs from the last
// one, replacing m_HostRow only then. SendHostUpdate uses the result to avoid sending unchanged
// rows.
bool MasterServerInterface::RebuildHostRow()
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr)
        return false;
    // A host that is not dedicated also plays, so it counts itself in both numbers: 3 connected
    // players and a maximum of 8 connections are announced as 4 and 9. A dedicated server
    // announces 3 and 8.
    const int self = m_DedicatedServer ? 0 : 1;
    char addresses[kLocalIPv4AddressSlots][kLocalIPv4AddressLength];
    const int count = GetLocalIPv4Addresses(addresses);
    std::string packed;
    if (count <= 0)
        MS_LOG(kNetworkLogError, "Could not retrieve internal IP address. Host registration failed.");
    for (int i = 0; i < count; ++i)
    {
        // Each address takes a full, zero-padded slot, since HandleHostList splits the cell again
        // by this fixed width. At most the width minus one is copied, which leaves a terminating
        // zero.
        char slot[kLocalIPv4AddressLength] = {};
        memcpy(slot, addresses[i], strnlen(addresses[i], sizeof(slot) - 1));
        packed.append(slot, sizeof(slot));
    }
    const bool hasPassword = !manager->GetIncomingPassword().Empty();
    std::vector<DatabaseCellUpdate> row(kHostColumnCount);
    row[kColumnNat].cell = DatabaseCell::Numeric(manager->GetUseNat() ? 1 : 0);
    row[kColumnName].cell = DatabaseCell::Text(m_GameName.CStr());
    row[kColumnPlayers].cell = DatabaseCell::Numeric(static_cast<double>(manager->GetPlayers().size()) + self);
    row[kColumnLimit].cell = DatabaseCell::Numeric(manager->GetMaxConnections() + self);
    row[kColumnPassword].cell = DatabaseCell::Numeric(hasPassword ? 1 : 0);
    row[kColumnAddresses].cell = DatabaseCell::Binary(packed);
    row[kColumnPort].cell = DatabaseCell::Numeric(manager->GetLocalPort());
    row[kColumnComment].cell = DatabaseCell::Text(m_Comment.CStr());
    for (int c = 0; c < kHostColumnCount; ++c)
        row[static_cast<size_t>(c)].columnName = kHostColumns[c];
    // A different size means that no row has been stored yet, so the first call reports a change
    // and never indexes the empty m_HostRow.
    bool changed = m_HostRow.size() != row.size();
    for (size_t c = 0; c < row.size() && !changed; ++c)
    {
        const DatabaseCell& stored = m_HostRow[c].cell;
        const DatabaseCell& current = row[c].cell;
        // Empty stored texts and address lists count as changed.
        const bool emptyCounts = c == kColumnName || c == kColumnComment || c == kColumnAddresses;
        // Because of emptyCounts, a host with an empty comment is reported as changed on every
        // call, even when nothing else differs.
        changed =
            stored.number != current.number || stored.bytes != current.bytes || (emptyCounts && stored.bytes.empty());
    }
    if (changed)
        m_HostRow = row;
    return changed;
}

// Checks the input, stores it, then sends the row if the game peer is already connected to the
// master server. If not, the stored strings are used again when the connection is accepted.
void MasterServerInterface::RegisterHost(const String& gameType, const String& gameName, const String& comment)
{
    // Repeated calls are ignored while a connection is pending and for two time units after an
    // update: after one at 100, a call at 101 is dropped (99 < 100) and one at 102 goes through.
    if (m_PendingRegister || Now() - 2 < m_LastUpdateTime)
        return;
    NetworkManager* manager = GetNetworkManager();
    if (gameType.Empty())
    {
        MS_LOG(kNetworkLogError, "Empty game type given during host registration, aborting");
        Notify(manager, kOnMasterServerEvent, kRegistrationFailedGameType);
        return;
    }
    if (gameName.Empty())
    {
        MS_LOG(kNetworkLogError, "Empty game name given during host registration, aborting");
        Notify(manager, kOnMasterServerEvent, kRegistrationFailedGameName);
        return;
    }
    // A local port of 0 is taken to mean that no server is running. This check also guarantees a
    // manager for the rest of the method.
    if (manager == nullptr || manager->GetLocalPort() == 0)
    {
        MS_LOG(kNetworkLogError, "It's not possible to register a host until it is running.");
        Notify(manager, kOnMasterServerEvent, kRegistrationFailedNoServer);
        return;
    }
    // These must be stored before CheckConnection, because HandlePacket registers from them after
    // a delayed connect.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    manager->GetPeer().AttachPlugin(&m_RegistrationClient);
    if (!CheckConnection())
        return;
    // The result is ignored on purpose of the call: an explicit registration is sent even when the
    // row has not changed.
    RebuildHostRow();
    m_LastUpdateTime = Now();
    // Sent without a row id; the master server answers with kMasterServerRowId, and HandlePacket
    // keeps that id for later updates.
    m_RegistrationClient.UpdateRow(m_GameType.CStr(), "", RUM_UPDATE_OR_ADD_ROW, false, 0, m_HostRow, m_Address);
    MS_LOG(kNetworkLogFull,
           "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, "
           "\"%s\"",
           manager->GetUseNat() ? "" : "non-", m_GameName.CStr(),
           static_cast<int>(m_HostRow[kColumnPlayers].cell.number),
           static_cast<int>(m_HostRow[kColumnLimit].cell.number),
           m_HostRow[kColumnPassword].cell.number != 0 ? "password protected" : "not password protected",
           m_Comment.CStr());
    // Lets NetworkUpdate send periodic updates and keeps it from shutting the query peer down as
    // idle.
    m_Registered = true;
}

// Sends the row again only if it changed. An unchanged row leaves m_LastUpdateTime as it was, so
// once the interval is over NetworkUpdate compares again on each call until something differs.
void MasterServerInterface::SendHostUpdate()
{
    if (!CheckConnection())
        return;
    if (!RebuildHostRow())
        return;
    m_LastUpdateTime = Now();
    // With a known id the update names the existing row; -1 means that the master server has not
    // assigned one yet.
    const bool hasRowId = m_RowId != -1;
    m_RegistrationClient.UpdateRow(m_GameType.CStr(), "", RUM_UPDATE_OR_ADD_ROW, hasRowId,
                                   static_cast<uint32_t>(m_RowId), m_HostRow, m_Address);
    if (hasRowId)
        MS_LOG(kNetworkLogInfo, "Sent host update to master server with identifier %d", m_RowId);
    else
        MS_LOG(kNetworkLogInfo, "Sent new host update to master server");
    m_Registered = true;
}

// The row must be removed before the fields below are cleared, since RemoveRow needs both the game
// type and the row id.
void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = GetNetworkManager();
    if (manager != nullptr)
    {
        RakPeerInterface& game = manager->GetPeer();
        if (game.IsConnected(m_Address))
            m_RegistrationClient.RemoveRow(m_GameType.CStr(), "", static_cast<uint32_t>(m_RowId), m_Address);
        if (manager->IsServer())
            game.DetachPlugin(&m_RegistrationClient);
    }
    m_RowId = -1;
    m_GameType.Clear();
    m_GameName.Clear();
    m_Comment.Clear();
    m_Registered = false;
}

// Queries at once if the own peer is connected, otherwise connects and lets HandlePacket repeat
// the request. The results appear later in m_HostList, announced by kHostListReceived.
void MasterServerInterface::RequestHostList(const String& gameType)
{
    // Set before any early return, so even a call dropped because a query is pending postpones the
    // idle shutdown.
    m_LastHostListRequest = Now();
    if (m_PendingQuery)
        return;
    if (gameType.Empty())
    {
        MS_LOG(kNetworkLogError, "Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    ResolveAddress();
    if (m_Peer->IsActive() && m_Peer->IsConnected(m_Address))
    {
        m_QueryClient.QueryTable(m_GameType.CStr(), "", {}, {}, m_Address);
        return;
    }
    ConnectOwnPeer();
    m_PendingQuery = true;
}

void MasterServerInterface::NetworkUpdate()
{
    if (m_Peer == nullptr)
        return;
    // A rate of zero or less turns periodic updates off. With the default of 10, an update sent at
    // 100 is followed by the next check at 111, not 110.
    if (m_UpdateRate > 0 && m_Registered && Now() - m_LastUpdateTime > m_UpdateRate && m_GameName.Length() > 1 &&
        !m_PendingRegister)
        SendHostUpdate();
    if (!m_Peer->IsActive())
        return;
    // Someone who only browses hosts needs the connection briefly; after more than 20 time units
    // without a request the peer is stopped. The next RequestHostList starts it again.
    if (!m_Registered && !m_PendingRegister && Now() - m_LastHostListRequest > 20)
    {
        m_Peer->Shutdown(50);
        return;
    }
    while (Packet* packet = m_Peer->Receive())
    {
        HandlePacket(packet);
        m_Peer->DeallocatePacket(packet);
        // Handling a packet can shut this peer down, as a redirect does, so its state is checked
        // before the next Receive.
        if (!m_Peer->IsActive())
            break;
    }
}

void MasterServerInterface::HandlePacket(Packet* packet)
{
    // The id is read from the first byte, so an empty packet has to be left out first.
    if (packet->length == 0)
        return;
    NetworkManager* manager = GetNetworkManager();
    const uint8_t id = packet->data[0];
    const std::string sender = packet->systemAddress.ToString();
    BitStream in(packet->data, packet->length);
    in.IgnoreBytes(1);
    switch (id)
    {
    case ID_CONNECTION_REQUEST_ACCEPTED:
        MS_LOG(kNetworkLogInfo, "Connected to master server at %s", sender.c_str());
        if (m_PendingRegister)
        {
            m_PendingRegister = false;
            // Copies are needed because RegisterHost takes references and assigns them to these
            // same members.
            const String type = m_GameType, name = m_GameName, comment = m_Comment;
            // Clears the throttle in RegisterHost, which would otherwise drop this call if an
            // update was sent just before.
            m_LastUpdateTime = 0;
            RegisterHost(type, name, comment);
        }
        if (m_PendingQuery)
        {
            // Cleared first, since RequestHostList returns early while a query is pending.
            m_PendingQuery = false;
            RequestHostList(String(m_GameType));
        }
        return;
    case ID_CONNECTION_ATTEMPT_FAILED:
        MS_LOG(kNetworkLogError, "Failed to connect to master server at %s", sender.c_str());
        Notify(manager, kOnFailedToConnectToMasterServer, kConnectionFailed);
        m_PendingRegister = false;
        m_Registered = false;
        return;
    case ID_ALREADY_CONNECTED:
        MS_LOG(kNetworkLogNetError, "Already connected to the master server, the server probably hasn't cleaned up "
                                    "because of an abrupt disconnection.");
        Notify(manager, kOnFailedToConnectToMasterServer, kAlreadyConnectedToServer);
        m_PendingQuery = false;
        return;
    case ID_DISCONNECTION_NOTIFICATION:
        MS_LOG(kNetworkLogInfo, "Disconnected from master server");
        Notify(manager, kOnDisconnectedFromMasterServer, kNetworkDisconnected);
        m_PendingQuery = false;
        return;
    case ID_CONNECTION_LOST:
        // A server registers again by itself: SendHostUpdate finds no connection, starts a new
        // one, and its acceptance leads back to RegisterHost. Anyone else is told about the loss
        // and has to ask again.
        if (manager != nullptr && manager->IsServer())
        {
            MS_LOG(kNetworkLogInfo, "Lost connection to master server, reconnecting and resending host info");
            m_PendingRegister = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            MS_LOG(kNetworkLogError, "Connection with master server lost");
            Notify(manager, kOnDisconnectedFromMasterServer, kNetworkLostConnection);
            m_PendingQuery = false;
        }
        return;
    case ID_CONNECTION_BANNED:
        MS_LOG(kNetworkLogError, "Temporarily banned from the master server");
        Notify(manager, kOnFailedToConnectToMasterServer, kConnectionBanned);
        return;
    case ID_DATABASE_QUERY_REPLY:
        HandleHostList(packet);
        return;
    case ID_DATABASE_UNKNOWN_TABLE:
        MS_LOG(kNetworkLogError, "Unkown game type");
        return;
    case ID_DATABASE_INCORRECT_PASSWORD:
        MS_LOG(kNetworkLogError, "Incorrect master server password");
        return;
    case kMasterServerRowId:
    {
        uint32_t rowId = 0;
        if (!in.Read(rowId))
            return;
        MS_LOG(kNetworkLogInfo, "Received identifier %u from master server", rowId);
        Notify(manager, kOnMasterServerEvent, kRegistrationSucceeded);
        // Kept for SendHostUpdate and UnregisterHost, which use it to name this host's row.
        m_RowId = static_cast<int>(rowId);
        return;
    }
    case kMasterServerRedirect:
        HandleRedirect(packet);
        return;
    case kMasterServerMessage:
    {
        uint32_t length = 0;
        // A length past the packet's end is not a message.
        if (!in.Read(length) || length == 0 || length > in.GetNumberOfUnreadBits() / 8)
            return;
        // The length was checked against the unread bytes before this allocation, so a claimed 200
        // with 10 bytes left never gets here.
        std::string message(length, '\0');
        in.Read(message.data(), length);
        MS_LOG(kNetworkLogPlain, "Message from master server: %s", message.c_str());
        return;
    }
    default:
        MS_LOG(kNetworkLogNetError, "Unknown message from master server (%s) %d", sender.c_str(), id);
        return;
    }
}

// Replaces the host list with the rows of a query reply. The old list is cleared before parsing,
// so a reply that cannot be read leaves it empty, and kHostListReceived is sent in either case.
void MasterServerInterface::HandleHostList(Packet* packet)
{
    MS_LOG(kNetworkLogInfo, "Incoming host list query response from master server.");
    BitStream in(packet->data, packet->length);
    in.IgnoreBytes(1);
    DatabaseTable table;
    m_HostList.clear();
    if (DeserializeDatabaseTable(in, table))
        for (const DatabaseTable::Row& row : table.rows)
        {
            // Host columns are shifted by four: the name is cell 4 + 1 = 5 and the port cell 4 + 6
            // = 10.
            const size_t at = kReplyFirstHostColumn;
            const DatabaseCell* name = CellAt(row, at + kColumnName);
            const DatabaseCell* addresses = CellAt(row, at + kColumnAddresses);
            const DatabaseCell* guid = CellAt(row, kReplyGuidColumn);
            // Name, addresses, port and GUID are required. A row without one of them is skipped,
            // and the rest of the list is still read.
            if (name == nullptr || name->bytes.empty() || addresses == nullptr || addresses->bytes.empty() ||
                NumberAt(row, at + kColumnPort) == 0 || guid == nullptr || guid->bytes.empty())
            {
                MS_LOG(kNetworkLogError, "Received malformed data in the host list from the master server\n");
                continue;
            }
            HostData host;
            host.useNat = NumberAt(row, at + kColumnNat);
            // The game type is taken from the last request, not from the reply row.
            host.gameType = m_GameType;
            host.gameName = String(name->bytes.c_str());
            host.connectedPlayers = NumberAt(row, at + kColumnPlayers);
            host.playerLimit = NumberAt(row, at + kColumnLimit);
            host.passwordProtected = NumberAt(row, at + kColumnPassword) != 0;
            host.guid = String(guid->bytes.c_str());
            host.port = NumberAt(row, at + kColumnPort);
            host.comment = TextAt(row, at + kColumnComment);
            const std::string& bytes = addresses->bytes;
            // Only whole slots can be split. With any other size the host is still listed, but
            // with no addresses.
            if (bytes.size() % kLocalIPv4AddressLength != 0)
                MS_LOG(kNetworkLogError, "Malformed data inside IP information packet. Size was %zu", bytes.size());
            else
                for (size_t slot = 0; slot < bytes.size(); slot += kLocalIPv4AddressLength)
                {
                    const char* text = bytes.data() + slot;
                    // Bounded by the slot width, as a slot filled to the end has no terminating
                    // zero. The first empty slot ends the list.
                    const size_t length = strnlen(text, kLocalIPv4AddressLength);
                    if (length == 0)
                        break;
                    host.IP.push_back(String(std::string(text, length).c_str()));
                }
            m_HostList.push_back(host);
        }
    Notify(GetNetworkManager(), kOnMasterServerEvent, kHostListReceived);
}

// Moves to another master server and facilitator. Both addresses are read before anything changes,
// so a packet that is too short has no effect.
void MasterServerInterface::HandleRedirect(Packet* packet)
{
    BitStream in(packet->data, packet->length);
    in.IgnoreBytes(1);
    SystemAddress master, facilitator;
    if (!in.Read(master) || !in.Read(facilitator))
        return;
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr)
        return;
    manager->SwapFacilitator(facilitator);
    // The old address is needed after m_Address is overwritten: the manager remembers it, and a
    // server closes its connection to it.
    const SystemAddress old = m_Address;
    manager->SetPreviousMasterServerAddress(old);
    m_Address = master;
    m_PendingRegister = false;
    m_Registered = false;
    if (manager->IsServer())
    {
        manager->GetPeer().CloseConnection(old, true, 0, LOW_PRIORITY);
        MS_LOG(kNetworkLogInfo, "Redirecting master server host updates to %s", master.ToString().c_str());
        MS_LOG(kNetworkLogInfo, "Changing facilitator location to %s", facilitator.ToString().c_str());
        // The game peer is not connected to the new address yet, so this starts a connection, and
        // the host is registered there when it is accepted.
        SendHostUpdate();
        return;
    }
    MS_LOG(kNetworkLogInfo, "Redirecting master server host list queries to %s", master.ToString().c_str());
    MS_LOG(kNetworkLogInfo, "Changing facilitator location to %s", facilitator.ToString().c_str());
    // The query peer has to be stopped for RequestHostList to take its connecting path, which
    // starts it again and attaches the plugin for the new address.
    m_Peer->Shutdown(200);
    m_Peer->DetachPlugin(&m_QueryClient);
    RequestHostList(String(m_GameType));
}

void MasterServerInterface::OnGamePeerDisconnect()
{
    UnregisterHost();
    m_Peer->Shutdown(200);
    m_Peer->DetachPlugin(&m_QueryClient);
}

// Puts the settings and flags back to their initial values, so that no host, address or row id
// carries over into the next run. Needs m_Peer, so it must come before BeforeDestroy.
void MasterServerInterface::NetworkOnApplicationQuit()
{
    m_Peer->Shutdown(100);
    m_HostList.clear();
    m_Address = SystemAddress(0, kDefaultMasterServerPort);
    m_GameType.Clear();
    m_GameName.Clear();
    m_Comment.Clear();
    m_PendingRegister = m_PendingQuery = m_Registered = false;
    m_DedicatedServer = false;
    m_RowId = -1;
    m_UpdateRate = 10;
}
