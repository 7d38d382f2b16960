#pragma once

#include <cstdint>
#include <vector>

// The transport's configuration records, identifiers, error codes and
// channel kinds, shared by the manager, the wire format and the bindings.

constexpr int kSNetHostTableSize = 16;
constexpr uint16_t kSNetWebSocketHostId = 0xFFFE;
constexpr uint16_t kSNetMinPacketSize = 30;
constexpr int kSNetMaxChannels = 254;
constexpr int kSNetMaxSpecialConfigs = 65535;
constexpr uint32_t kSNetMaxMessageSize = 65527;
constexpr uint8_t kSNetQosKindCount = 11;

enum SNetError : uint8_t
{
    ErrNone = 0,
    ErrHost = 1,
    ErrConnection = 2,
    ErrChannel = 3,
    ErrNoResources = 4,
    ErrBadMessage = 5,
    ErrTimeout = 6,
    ErrMessageTooLong = 7,
    ErrWrongOperation = 8,
    ErrVersionMismatch = 9,
    ErrConfigMismatch = 10,
};

enum SNetEventType : uint8_t
{
    EventData = 0,
    EventConnect = 1,
    EventDisconnect = 2,
    EventNothing = 3,
    EventBroadcast = 4,
};

// Flag bits of a channel kind.
enum SNetQosFlags : uint8_t
{
    kSNetQosReliable = 1,
    kSNetQosFragmented = 2,
    kSNetQosStateUpdate = 4,
    kSNetQosSequenced = 8,
    kSNetQosAllCost = 16,
};

struct SNetQosEntry
{
    uint8_t flags;
    // Per-message header bytes of the old wire protocol.
    uint8_t headerSize;
};

// The 11 channel kinds, indexed by kind.
extern const SNetQosEntry SNetQosTable[kSNetQosKindCount];
// The entry of a kind; a kind above 10 logs and counts as kind 0.
const SNetQosEntry& GetSNetQos(uint8_t kind);

using SNetHostCallback = void (*)(int hostId);
using SNetConnectionCallback = void (*)(int hostId, int connectionId);

struct SNetGlobalConfig
{
    uint32_t ThreadAwakeTimeout = 10;
    uint8_t ReactorModel = 0;
    uint16_t ReactorMaximumReceivedMessages = 1024;
    uint16_t ReactorMaximumSentMessages = 1024;
    uint16_t MaxPacketSize = 2000;
    uint16_t MaxHosts = 16;
    uint8_t ThreadPoolSize = 1;
    uint32_t MinTimerTimeout = 1;
    uint32_t MaxTimerTimeout = 12000;
    uint32_t MinNetSimulatorTimeout = 1;
    uint32_t MaxNetSimulatorTimeout = 12000;
    SNetHostCallback OnEventAvailable = nullptr;
    SNetConnectionCallback OnConnectionSendable = nullptr;
};

struct SNetConnectionConfig
{
    uint16_t PacketSize = 1500;
    uint16_t FragmentSize = 500;
    uint32_t ResendTimeout = 1200;
    uint32_t DisconnectTimeout = 2000;
    uint32_t ConnectTimeout = 2000;
    uint32_t PingTimeout = 500;
    uint32_t ReducedPingTimeout = 100;
    uint32_t RelayConnectInterval = 5000;
    uint32_t RelayPingInterval = 5000;
    uint32_t AllCostTimeout = 20;
    uint32_t AckWindowKind = 0;
    uint8_t IsAcksLong = 0;
    uint8_t UsePlatformSpecificProtocols = 0;
    uint8_t NetworkDropThreshold = 5;
    uint8_t OverflowDropThreshold = 5;
    uint8_t MaxConnectionAttempt = 10;
    uint32_t AckDelay = 33;
    uint32_t SendDelay = 10;
    uint32_t MinUpdateTimeout = 10;
    uint16_t MaxCombinedReliableMessageSize = 100;
    uint16_t MaxCombinedReliableMessageCount = 10;
    uint16_t MaxSentMessageQueueSize = 1024;
    uint32_t InitialBandwidth = 150000;
    float BandwidthPeakFactor = 2.0f;
    uint16_t WebSocketReceiveBufferMaxSize = 0;
    uint32_t UdpSocketReceiveBufferMaxSize = 0;
    std::vector<uint8_t> Channels;

    // The new channel's id; 0 without adding once 254 channels exist.
    uint8_t AddChannel(uint8_t kind);
    // The kind of a channel, 0 for an id out of range.
    uint8_t GetChannel(uint8_t channelId) const;
    void InitIsAcksLong(bool isAcksLong);
    // False for a size below kSNetMinPacketSize.
    bool InitPacketSize(uint16_t packetSize);

    // CRC-32 over the fields both ends must agree on.
    uint32_t ComputeChecksum() const;
    // The rate an InitialBandwidth of 0 stands for.
    uint32_t EffectiveInitialBandwidth() const;
    // A copy as a topology or special list keeps it: bandwidth resolved.
    SNetConnectionConfig Resolved() const;
};

// The network conditions a simulated connection would have; only stored,
// the transport has no simulator.
struct SNetSimulatorConfig
{
    int32_t OutMinDelay = 0;
    int32_t OutAvgDelay = 0;
    int32_t InMinDelay = 0;
    int32_t InAvgDelay = 0;
    float PacketLossPercentage = 0.0f;
};

struct SNetHostTopology
{
    explicit SNetHostTopology(const SNetConnectionConfig& defaultConfig, uint16_t defaultConnectionCount)
        : DefaultConnectionCount(defaultConnectionCount), DefaultConfig(defaultConfig.Resolved())
    {
    }

    uint16_t DefaultConnectionCount;
    uint16_t ReceivedPoolSize = 1024;
    uint16_t SentMessagePoolSize = 1024;
    float MessagePoolSizeGrowthFactor = 0.75f;
    SNetConnectionConfig DefaultConfig;
    std::vector<SNetConnectionConfig> SpecialConnectionConfigs;

    // The new count; at the limit nothing is added.
    int AddSpecialConnectionConfig(const SNetConnectionConfig& config);
    // Special configs, then the default ones, then the unused slot 0.
    int TotalConnections() const
    {
        return DefaultConnectionCount + static_cast<int>(SpecialConnectionConfigs.size()) + 1;
    }
    // The config of a connection id (1..n special, the rest default).
    const SNetConnectionConfig& ConfigOf(int connectionId) const;
};
