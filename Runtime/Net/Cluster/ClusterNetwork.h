#pragma once

// Cluster rendering in lock-step: a master ("-server") sends every frame's
// state (random generator, input, time, cluster inputs) to its slaves
// ("-client") and waits for each to acknowledge it; a slave waits for the
// state and takes it over before its frame goes on. Each node talks over a
// private transport instance of its own.

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

class SNetManager;
class TypeRegistry;

// The cluster interface slot's table (operations in slot order).
class ClusterInterface
{
public:
    virtual ~ClusterInterface() = default;
    virtual void Initialize() = 0;
    virtual void Synchronize() = 0;
    virtual bool IsMasterOfCluster() = 0;
    virtual bool IsDisconnected() = 0;
    virtual void Shutdown() = 0;
    virtual int32_t GetNodeIndex() = 0;
    virtual void SetNodeIndex(int32_t index) = 0;
};

// Splits "[anything/]ip:port" into its parts; false (logged) for text that
// does not parse. An IP part of "*" binds every local address.
bool ParseClusterAddress(const char* text, String& ip, int& port);

// The transport side of a node: its own manager and its one host.
class ClusterLink
{
public:
    virtual ~ClusterLink();
    int GetHostId() const { return m_HostId; }
    SNetManager* GetManager() const { return m_Manager.get(); }

protected:
    // Opens the host on the address; the host id stays -1 on failure.
    bool OpenHost(const char* address, int maxConnections, int packetSize, int fragmentSize);
    std::unique_ptr<SNetManager> m_Manager;
    int m_HostId = -1;
};

class ClusterMasterLink : public ClusterLink
{
public:
    ClusterMasterLink(const char* ownAddress, int slaveCount, int packetSize, int fragmentSize);
    void WaitForSubscribers(int expected);
    void SendStart();
    void Publish(const std::vector<uint8_t>& state);
    void WaitForAcknowledgements(int timeoutMs);

private:
    std::vector<int> m_Subscribers;
};

class ClusterSlaveLink : public ClusterLink
{
public:
    ClusterSlaveLink(const char* masterAddress, const char* ownAddress, int packetSize, int fragmentSize);
    void Subscribe();
    void WaitForStart();
    bool ReceiveState(std::vector<uint8_t>& state, int timeoutMs);
    void SendAcknowledgement();
    void Disconnect();
    int GetReceiveBufferSize() const { return m_ReceiveBufferSize; }

private:
    String m_MasterAddress;
    int m_ReceiveBufferSize = 64;
    int m_MasterConnection = 0;
};

class ClusterNode
{
public:
    virtual ~ClusterNode() = default;
    virtual void Synchronize() = 0;
    virtual bool IsDisconnected() = 0;
    bool IsMaster() const { return m_IsMaster; }
    int32_t GetNodeIndex() const { return m_NodeIndex; }
    void SetNodeIndex(int32_t index) { m_NodeIndex = index; }

protected:
    ClusterNode(bool master, int32_t index) : m_IsMaster(master), m_NodeIndex(index) {}
    bool m_IsMaster;
    int32_t m_NodeIndex;
};

class ClusterMasterNode : public ClusterNode
{
public:
    ClusterMasterNode(std::unique_ptr<ClusterMasterLink> link, int expected, int timeoutMs);
    void Synchronize() override;
    bool IsDisconnected() override { return false; }
    ClusterMasterLink& GetLink() { return *m_Link; }

private:
    std::unique_ptr<ClusterMasterLink> m_Link;
    int m_Expected;
    bool m_Started = false;
    int m_TimeoutMs;
};

class ClusterSlaveNode : public ClusterNode
{
public:
    ClusterSlaveNode(std::unique_ptr<ClusterSlaveLink> link, int32_t index, int timeoutMs);
    ~ClusterSlaveNode() override;
    void Synchronize() override;
    bool IsDisconnected() override { return m_Disconnected; }

private:
    std::unique_ptr<ClusterSlaveLink> m_Link;
    int m_TimeoutMs;
    bool m_Disconnected = false;
    bool m_Subscribed = false;
};

class ClusterNetwork : public ClusterInterface
{
public:
    void Initialize() override;
    void Synchronize() override;
    bool IsMasterOfCluster() override;
    bool IsDisconnected() override;
    void Shutdown() override;
    int32_t GetNodeIndex() override;
    void SetNodeIndex(int32_t index) override;
    ClusterNode* GetNode() const { return m_Node.get(); }

private:
    std::unique_ptr<ClusterNode> m_Node;
};

// The object in the cluster interface slot, or null.
ClusterNetwork* GetClusterNetwork();

// The frame state: random generator, input, time, cluster input values.
std::vector<uint8_t> WriteClusterState();
void ReadClusterState(const std::vector<uint8_t>& state);

// The module: the bindings, the start at the end of the graphics set-up
// (with hasClusterRendering), the shutdown at quit and the cleanup.
void RegisterClusterNetworkModule();
void StartClusterNetwork();
void CleanupClusterNetwork();
