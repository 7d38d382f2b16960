#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Net/Legacy/RakNet/Plugins.h"
#include "Runtime/Net/Legacy/RakNet/RakNetTypes.h"
#include "Runtime/Objects/GameManager.h"

class NetworkManager;
class RakPeerInterface;
class TypeRegistry;

constexpr int kDefaultMasterServerPort = 23466;

// One host of a host list.
struct HostData
{
    int useNat = 0;
    String gameType;
    String gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<String> IP;
    int port = 0;
    bool passwordProtected = false;
    String comment;
    String guid;
};

// "MasterServerEvent" values.
enum MasterServerEvent
{
    kRegistrationFailedGameType = 0,
    kRegistrationFailedGameName = 1,
    kRegistrationFailedNoServer = 2,
    kRegistrationSucceeded = 3,
    kHostListReceived = 4,
};

// The master server's own messages.
enum MasterServerMessageId : uint8_t
{
    kMasterServerRowId = 200,
    kMasterServerRedirect = 201,
    kMasterServerMessage = 202,
};

// The client of the master server: registers this host through the game
// peer and asks for host lists through a peer of its own. Main thread only.
class MasterServerInterface : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)

public:
    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode);
    static void RegisterClass(TypeRegistry& registry);
    void BeforeDestroy() override;

    void RegisterHost(const String& gameType, const String& gameName, const String& comment);
    void UnregisterHost();
    void RequestHostList(const String& gameType);
    const std::vector<HostData>& PollHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }

    // Packets from the master server, of either peer.
    void HandlePacket(Packet* packet);
    void NetworkUpdate();
    void NetworkOnApplicationQuit();
    // The game peer's Disconnect: withdraws the host, stops the own peer.
    void OnGamePeerDisconnect();

    const SystemAddress& GetAddress() const { return m_Address; }
    String GetIPAddress() const { return String(m_Address.ToString(false).c_str()); }
    void SetIPAddress(const String& address);
    int GetPort() const { return m_Address.port; }
    void SetPort(int port) { m_Address.port = static_cast<uint16_t>(port); }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int rate) { m_UpdateRate = rate; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    bool IsRegistered() const { return m_Registered; }
    int GetRowId() const { return m_RowId; }

    // Tests and embedders: the game's manager (null: the one in slot 13).
    void SetNetworkManager(NetworkManager* manager) { m_Manager = manager; }
    NetworkManager* GetNetworkManager() const;

private:
    bool ResolveAddress();
    void ConnectOwnPeer();
    void ConnectGamePeer();
    bool CheckConnection();
    bool RebuildHostRow();
    void SendHostUpdate();
    void HandleHostList(Packet* packet);
    void HandleRedirect(Packet* packet);
    void Log(int kind, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    int64_t Now() const;

    RakPeerInterface* m_Peer = nullptr;
    LightweightDatabaseClient m_QueryClient;
    LightweightDatabaseClient m_RegistrationClient;
    bool m_PendingRegister = false;
    bool m_PendingQuery = false;
    String m_GameType, m_GameName, m_Comment;
    std::vector<HostData> m_HostList;
    int m_RowId = -1;
    bool m_Registered = false;
    int64_t m_LastUpdateTime = 0;
    SystemAddress m_Address{0, kDefaultMasterServerPort};
    int m_UpdateRate = 10;
    bool m_DedicatedServer = false;
    int64_t m_LastHostListRequest = 0;
    std::vector<DatabaseCellUpdate> m_HostRow;
    NetworkManager* m_Manager = nullptr;
};
