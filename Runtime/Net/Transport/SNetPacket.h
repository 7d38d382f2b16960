#pragma once

#include <atomic>

#include <cstddef>
#include <cstdint>

#include "Runtime/Net/Transport/SNetConfig.h"

// The datagram layout: system packets, the user packet header with its
// acknowledgement block, and the two message layouts inside user packets.
// Multi-byte fields are big-endian unless a name says otherwise.

constexpr uint32_t kSNetLibraryVersionCurrent = 0x00020001; // protocol 1
constexpr uint32_t kSNetLibraryVersionOld = 0x00010001;     // protocol 0
constexpr size_t kSNetConnectRequestSize = 19;
constexpr size_t kSNetRelayConnectRequestSize = 31;
constexpr size_t kSNetDisconnectSize = 16;
constexpr size_t kSNetPingSize = 27;
constexpr size_t kSNetUserHeaderSize = 6;
constexpr uint8_t kSNetReliableGroupMarker = 255;
constexpr uint8_t kSNetCombinedMarker = 254;
constexpr int kSNetMaxFragments = 128;

enum SNetSystemType : uint8_t
{
    kSNetConnectRequest = 1,
    kSNetRelayConnectRequest = 2,
    kSNetDisconnect = 3,
    kSNetPing = 4,
    kSNetRelayConnect = 5,
    kSNetRelayDisconnect = 6,
    kSNetRelayKeepAlive = 7,
    kSNetBroadcastDiscovery = 9,
};

inline uint16_t ReadBE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline uint32_t ReadBE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}
inline uint32_t ReadLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
           p[0];
}
inline void WriteBE16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void WriteBE32(uint8_t* p, uint32_t v)
{
    WriteBE16(p, static_cast<uint16_t>(v >> 16));
    WriteBE16(p + 2, static_cast<uint16_t>(v));
}
inline void WriteLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint64_t ReadLE64(const uint8_t* p)
{
    return ReadLE32(p) | static_cast<uint64_t>(ReadLE32(p + 4)) << 32;
}

inline void WriteLE64(uint8_t* p, uint64_t v)
{
    WriteLE32(p, static_cast<uint32_t>(v));
    WriteLE32(p + 4, static_cast<uint32_t>(v >> 32));
}

// A message length: one byte below 128, else BE u16 with the top bit set.
size_t WriteSNetLength(uint8_t* out, uint16_t length);
// Bytes read (1 or 2), 0 when the data ends inside the length.
size_t ReadSNetLength(const uint8_t* data, size_t size, uint16_t* length);

// The fields types 1 to 4 share.
struct SNetRouting
{
    uint16_t packetId;
    uint16_t senderSession; // as read, BE
    uint16_t senderConnection;
    uint16_t receiverConnection;
};

void WriteSNetConnectRequest(uint8_t (&out)[kSNetConnectRequestSize], const SNetRouting& routing, int protocol,
                             uint32_t checksum);
void WriteSNetDisconnect(uint8_t (&out)[kSNetDisconnectSize], const SNetRouting& routing, uint8_t reason);
struct SNetPingFields
{
    uint32_t clock;
    uint32_t echo;
    uint32_t delay;
    uint8_t overflowPercent;
    uint8_t lossPercent;
    uint16_t receiverSession;
};
void WriteSNetPing(uint8_t (&out)[kSNetPingSize], const SNetRouting& routing, const SNetPingFields& fields);
SNetRouting ReadSNetRouting(const uint8_t* data);
// Reads a ping's own fields; false for a datagram of another size.
bool ReadSNetPing(const uint8_t* data, size_t size, SNetPingFields* fields);

// Outcome of parsing the message area of a user packet; each failure other
// than kSNetParseOk closes the connection with reason 5.
enum SNetParseResult : uint8_t
{
    kSNetParseOk = 0,
    kSNetParseMalformed,         // "... will be closed. \n"
    kSNetParseMalformedCombined, // the variant without the blank, after a 254 marker
    kSNetParseUnknownChannel,
    kSNetParseBadFragment,
};
// The console line a failure prints.
const char* SNetParseWarning(SNetParseResult result);

// One item the parser found.
struct SNetParsedMessage
{
    uint8_t channel;
    bool combined;       // a payload of length-prefixed sub-messages
    bool inGroup;        // a member of a reliable group (protocol 1)
    uint16_t reliableId; // group id, all-cost id or protocol-0 reliable id
    bool hasReliableId;
    uint8_t sequence; // sequenced and state-update kinds
    uint8_t fragmentSet, fragmentIndex, fragmentCount;
    const uint8_t* payload;
    size_t payloadSize;
};

// Receives the items in order. A reliable group's id is offered first: false
// skips the group (an old id). Messages return false to stop parsing.
class SNetMessageVisitor
{
public:
    virtual bool OnReliableGroup(uint16_t id) = 0;
    virtual bool OnMessage(const SNetParsedMessage& message) = 0;

protected:
    ~SNetMessageVisitor() = default;
};

// Parses a message area with the connection's channel kinds. protocol 1 is
// the current layout, 0 the old one; combinedPrefixWide is the old layout's
// sub-message prefix width (MaxCombinedReliableMessageSize of 256 or more).
SNetParseResult ParseSNetMessages(const uint8_t* data, size_t size, const uint8_t* channelKinds, size_t channelCount,
                                  int protocol, bool combinedPrefixWide, SNetMessageVisitor& visitor);
// Splits a combined payload into sub-messages; false when a length runs past
// the payload.
using SNetSubMessageCallback = bool (*)(void* context, const uint8_t* data, size_t size);
bool SplitSNetSubMessages(const uint8_t* payload, size_t size, int protocol, bool prefixWide,
                          SNetSubMessageCallback callback, void* context);

// Checks a fragment header against the set it joins (count 0 when the set is
// new): false for a count of 0 or above 128, an index not below the count, or
// a count that differs from the set's.
bool IsSNetFragmentHeaderValid(uint8_t index, uint8_t count, uint8_t setCount);

// The 512-packet duplicate window of every user packet and ping. Only ids
// that fit it count: newer than the newest by 1..512, or among the 512
// before it and not yet seen. Anything else is outside: a sender that is
// not the peer, whose packet is dropped without touching the window.
struct SNetPacketIdWindow
{
    enum Result : uint8_t
    {
        kAccepted,
        kDuplicate,
        kOutside,
    };
    // lost counts missing ids this packet revealed. Before the first id
    // every id is accepted.
    Result Accept(uint16_t packetId, int* lost);
    // What Accept would answer, nothing recorded.
    Result Check(uint16_t packetId) const;
    void Reset();

    uint16_t newest = 0;
    bool started = false;
    uint64_t bits[8] = {};
};

// Packets for a connection that fit neither its peer's session nor its
// packets, past which the connection no longer closes when a packet asks it
// to: it closes only once its peer has been silent for DisconnectTimeout.
// A peer sends none (a late packet of an earlier session now and then); a
// sender guessing the session sends thousands.
constexpr uint32_t kSNetMisfitBudget = 64;

// The reliable receive window of 32 or 64 ids.
struct SNetReliableWindow
{
    enum Result : uint8_t
    {
        kAccepted,
        kDuplicate,
        kOldNotAcknowledged, // "not all old messages was acknowledged"
        kTooYoung,
        kTooOld,
    };
    Result Accept(uint16_t id);
    void Reset(int windowBits);

    int window = 32;
    uint16_t newest = 0;
    uint64_t mask = ~0ull;
};

// The token bucket that paces a connection's sends.
struct SNetBandwidthBucket
{
    // Sets rate, maximum and burst from a rate and factor; full bucket.
    void Setup(uint32_t rate, float peakFactor, uint32_t now, bool warn);
    // 0 when charged, else the ms to wait (nothing charged).
    uint32_t Charge(uint32_t bytes, uint32_t now);
    // The ping's adjustment from the peer's overflow percentage.
    void Adjust(uint8_t overflowPercent, uint8_t threshold);

    uint32_t maximumRate = 0;
    // Read by the statistics calls while the connection's worker adjusts it.
    std::atomic<uint32_t> allowedRate{0};
    double burst = 0;
    double tokens = 0;
    uint32_t lastRefill = 0;
};
