#pragma once

#include <cstdint>
#include <memory>

#include "Runtime/Net/Legacy/RakNet/Plugins.h"
#include "Runtime/Net/Legacy/RakNet/RakNetTypes.h"

class NetworkManager;
class RakPeerInterface;

// Tells whether this machine can host: a public address test on the game
// peer's port, or a NAT type test, against a connection tester service over
// a peer of its own. Status values are the script's ("ConnectionTesterStatus").
class ConnectionTester
{
public:
    enum TestState
    {
        kIdle = 0,
        kNatTest = 1,
        kPublicTest = 2,
    };

    ConnectionTester(NetworkManager& manager, const SystemAddress& address);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // A new address: status -1, idle, the own peer shut down.
    void SetAddress(const SystemAddress& address);
    int Test(bool natForced);
    int Update();
    // A new incoming connection from the tester on the game peer.
    void ReportPublicSuccess();
    int GetStatus() const { return m_Status; }
    RakPeerInterface& GetPeer() { return *m_Peer; }

private:
    void StartTest();
    void Finish(int status);
    bool ConnectToTester(const char* refusal);

    NetworkManager& m_Manager;
    int m_Status = -1;
    int m_State = kIdle;
    RakPeerInterface* m_Peer = nullptr;
    NatTypeDetectionClient m_NatTypeDetection;
    SystemAddress m_Address;
    int64_t m_StartTime = 0;
};
