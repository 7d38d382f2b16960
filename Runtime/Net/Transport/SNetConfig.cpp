/*
 * Validates and stores connection settings, and derives from them the checksum, the effective
 * bandwidth and the config for a connection id. Both AddChannel and InitIsAcksLong can set the ack
 * window, since reliable channels may come before or after the switch to long acks. A topology
 * stores resolved copies, so later edits to the caller's config do not reach it.
 */
#include "Runtime/Net/Transport/SNetConfig.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/CRC32.h"

// Row order is the channel kind, so rows cannot be moved. The first number sums flag bits: the
// last row's 11 is reliable 1, fragmented 2 and sequenced 8.
const SNetQosEntry SNetQosTable[kSNetQosKindCount] = {
    {0, 3},  // unreliable
    {2, 6},  // unreliable, fragmented
    {8, 4},  // unreliable, sequenced
    {1, 5},  // reliable
    {3, 8},  // reliable, fragmented
    {9, 6},  // reliable, sequenced
    {4, 4},  // state update
    {5, 6},  // reliable state update
    {17, 5}, // all-cost
    {10, 6}, // unreliable, fragmented, sequenced
    {11, 8}, // reliable, fragmented, sequenced
};

namespace
{
void LogTransportError(const String& text)
{
    LogMessage(text.CStr(), 0, __FILE__, __LINE__, kLogModeErrorEntry);
}

// Feeds the low bytes highest first, so the checksum does not depend on the host's byte order:
// 1500 in two bytes gives 0x05, 0xDC.
void AppendBigEndian(uint32_t& crc, uint32_t value, int bytes)
{
    uint8_t data[4];
    for (int i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
    crc = Crc32Update(crc, data, static_cast<size_t>(bytes));
}
} // namespace

const SNetQosEntry& GetSNetQos(uint8_t kind)
{
    if (kind >= kSNetQosKindCount)
    {
        PrintfConsole("Error: wrong qos type: {%d} Unreliable will use instead", kind);
        return SNetQosTable[0];
    }
    return SNetQosTable[kind];
}

uint8_t SNetConnectionConfig::AddChannel(uint8_t kind)
{
    // With at most 254 channels the ids run from 0 to 253 and fit the returned byte.
    if (Channels.size() >= kSNetMaxChannels)
    {
        LogTransportError("exceeded channel limit, maximum allowed channels is 255");
        return 0;
    }
    Channels.push_back(kind);
    if (GetSNetQos(kind).flags & kSNetQosReliable)
        AckWindowKind = IsAcksLong ? 2 : 1;
    return static_cast<uint8_t>(Channels.size() - 1);
}

uint8_t SNetConnectionConfig::GetChannel(uint8_t channelId) const
{
    if (channelId >= Channels.size())
    {
        LogTransportError(FormatString("Channel num out of range max channel {%d} requested channel {%d}",
                                       static_cast<int>(Channels.size()) - 1, channelId));
        return 0;
    }
    return Channels[channelId];
}

void SNetConnectionConfig::InitIsAcksLong(bool isAcksLong)
{
    IsAcksLong = isAcksLong ? 1 : 0;
    if (!isAcksLong)
        return;
    // Reliable channels added earlier chose the short window, so it is raised to 2 here;
    // AddChannel handles those added later.
    for (uint8_t kind : Channels)
        if (GetSNetQos(kind).flags & kSNetQosReliable)
            AckWindowKind = 2;
}

bool SNetConnectionConfig::InitPacketSize(uint16_t packetSize)
{
    if (packetSize < kSNetMinPacketSize)
    {
        LogTransportError(FormatString("Packet size {%d} is too small, min MTU {%d}", packetSize, kSNetMinPacketSize));
        return false;
    }
    PacketSize = packetSize;
    return true;
}

// Field order and widths shape the result: a change here makes ends built before and after it
// disagree on equal settings.
uint32_t SNetConnectionConfig::ComputeChecksum() const
{
    uint32_t crc = Crc32Begin();
    if (!Channels.empty())
        crc = Crc32Update(crc, Channels.data(), Channels.size());
    AppendBigEndian(crc, PacketSize, 2);
    AppendBigEndian(crc, FragmentSize, 2);
    for (uint32_t value : {ResendTimeout, DisconnectTimeout, ConnectTimeout, PingTimeout, ReducedPingTimeout,
                           RelayConnectInterval, RelayPingInterval, AllCostTimeout})
        AppendBigEndian(crc, value, 4);
    const uint8_t tail[3] = {static_cast<uint8_t>(AckWindowKind), IsAcksLong, UsePlatformSpecificProtocols};
    crc = Crc32Update(crc, tail, sizeof(tail));
    return Crc32End(crc);
}

uint32_t SNetConnectionConfig::EffectiveInitialBandwidth() const
{
    if (InitialBandwidth != 0)
        return InitialBandwidth;
    // Without an update time-out there is nothing to divide by: the default rate.
    if (MinUpdateTimeout == 0)
        return SNetConnectionConfig().InitialBandwidth;
    // One packet every MinUpdateTimeout milliseconds, as bytes per second: 1500 * 1000 / 10 is
    // 150000.
    return static_cast<uint32_t>(static_cast<uint64_t>(PacketSize) * 1000 / MinUpdateTimeout);
}

SNetConnectionConfig SNetConnectionConfig::Resolved() const
{
    SNetConnectionConfig copy = *this;
    copy.InitialBandwidth = EffectiveInitialBandwidth();
    return copy;
}

// The returned count is also the connection id that ConfigOf maps to the new entry: the first add
// returns 1, stored at index 0.
int SNetHostTopology::AddSpecialConnectionConfig(const SNetConnectionConfig& config)
{
    if (SpecialConnectionConfigs.size() >= kSNetMaxSpecialConfigs)
    {
        LogTransportError("exceeded special config limit, maximum allowed channels is 65535");
        return static_cast<int>(SpecialConnectionConfigs.size());
    }
    SpecialConnectionConfigs.push_back(config.Resolved());
    return static_cast<int>(SpecialConnectionConfigs.size());
}

const SNetConnectionConfig& SNetHostTopology::ConfigOf(int connectionId) const
{
    // With two special configs, ids 1 and 2 pick entries 0 and 1, while 0 and 3 get the default.
    if (connectionId >= 1 && connectionId <= static_cast<int>(SpecialConnectionConfigs.size()))
        return SpecialConnectionConfigs[static_cast<size_t>(connectionId - 1)];
    return DefaultConfig;
}
