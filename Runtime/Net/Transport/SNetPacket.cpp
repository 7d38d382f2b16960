/*
 * Encodes and decodes the packet layouts of two wire protocols, where 0 selects the old format and
 * 1 the current one, and keeps the per-connection state for packet order, loss and send rate.
 * ParseSNetMessages walks a packet's message area and hands each decoded message to a visitor,
 * using the length codec and the sub-message splitter to check bounds on the way. The two id
 * windows work on 16-bit ids that wrap, so distances are taken modulo 65536. The bandwidth bucket
 * is independent of the parsing code; its Setup must run before Charge or Adjust.
 */
#include "Runtime/Net/Transport/SNetPacket.h"

#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"

// Values below 128 take one byte; larger ones take two, big-endian, with the top bit set as the
// marker. For example 300 (0x012C) becomes 0x81 0x2C. The two-byte form holds 15 bits, so 32767 is
// the largest length it can carry, and out needs room for two bytes.
size_t WriteSNetLength(uint8_t* out, uint16_t length)
{
    if (length < 128)
    {
        out[0] = static_cast<uint8_t>(length);
        return 1;
    }
    WriteBE16(out, static_cast<uint16_t>(0x8000 | (length & 0x7FFF)));
    return 2;
}

// Returns the number of prefix bytes consumed, or 0 when the prefix is cut short, in which case
// *length is left untouched. It does not check that the announced bytes follow; callers compare
// the length with what remains.
size_t ReadSNetLength(const uint8_t* data, size_t size, uint16_t* length)
{
    if (size == 0)
        return 0;
    if (data[0] < 128)
    {
        *length = data[0];
        return 1;
    }
    if (size < 2)
        return 0;
    *length = static_cast<uint16_t>(ReadBE16(data) & 0x7FFF);
    return 2;
}

namespace
{
// Fills the 11-byte header shared by the system packets, which is why their own fields start at
// offset 11. ReadSNetRouting relies on the same offsets.
void WriteRouting(uint8_t* out, uint8_t type, const SNetRouting& routing)
{
    WriteBE16(out, 0);
    out[2] = type;
    WriteBE16(out + 3, routing.packetId);
    WriteBE16(out + 5, routing.senderSession);
    WriteBE16(out + 7, routing.senderConnection);
    WriteBE16(out + 9, routing.receiverConnection);
}

struct Range
{
    const uint8_t* data;
    size_t size;
};

class MessageParser
{
public:
    MessageParser(const uint8_t* kinds, size_t count, bool prefixWide, SNetMessageVisitor& visitor)
        : m_Kinds(kinds), m_Count(count), m_PrefixWide(prefixWide), m_Visitor(visitor)
    {
    }

    // Parses protocol 1 and calls itself once for a reliable group. With inGroup set the group
    // marker is not recognised, so that byte is read as a channel and nesting stops at one level.
    SNetParseResult ParseCurrent(const uint8_t* p, size_t size, bool inGroup, uint16_t groupId)
    {
        size_t at = 0;
        while (at < size)
        {
            const size_t left = size - at;
            if (left < 2)
                return kSNetParseMalformed;
            if (p[at] == kSNetReliableGroupMarker && !inGroup)
            {
                uint16_t length = 0;
                const size_t lengthBytes = ReadSNetLength(p + at + 1, left - 1, &length);
                // The length covers the two-byte group id plus the members, so anything under 2
                // cannot be valid. The subtraction cannot wrap because the prefix was read from
                // within left - 1 bytes.
                if (lengthBytes == 0 || length < 2 || length > left - 1 - lengthBytes)
                    return kSNetParseMalformed;
                const uint8_t* group = p + at + 1 + lengthBytes;
                const uint16_t id = ReadBE16(group);
                // When the visitor declines the group, its members are skipped without being
                // parsed or validated, and parsing resumes behind it.
                if (m_Visitor.OnReliableGroup(id))
                {
                    // A visitor that stops inside the group also yields kSNetParseOk here, so the
                    // outer loop carries on with the data after the group.
                    const SNetParseResult members = ParseCurrent(group + 2, length - 2u, true, id);
                    if (members != kSNetParseOk)
                        return members;
                }
                at += 1 + lengthBytes + length;
                continue;
            }
            bool combined = false;
            if (p[at] == kSNetCombinedMarker)
            {
                combined = true;
                ++at;
                // The marker must be followed by at least a channel byte and one length byte.
                if (size - at <= 1)
                    return kSNetParseMalformedCombined;
            }
            SNetParsedMessage message = {};
            message.channel = p[at++];
            message.combined = combined;
            message.inGroup = inGroup;
            // Group members take the id of their group; ParseBody replaces it if the channel's own
            // flags call for an id in the body.
            message.reliableId = groupId;
            message.hasReliableId = inGroup;
            // This must come before ParseBody, which indexes m_Kinds by channel without a check.
            if (message.channel >= m_Count)
                return kSNetParseUnknownChannel;
            uint16_t length = 0;
            const size_t lengthBytes = ReadSNetLength(p + at, size - at, &length);
            if (lengthBytes == 0 || length > size - at - lengthBytes)
                return kSNetParseMalformed;
            at += lengthBytes;
            const SNetParseResult body = ParseBody(p + at, length, message, 1);
            if (body != kSNetParseOk)
                return body;
            at += length;
            if (!m_Visitor.OnMessage(message))
                return kSNetParseOk;
        }
        return kSNetParseOk;
    }

    // Parses protocol 0, where each message has a three-byte header: the channel, then a
    // big-endian word with a flag in the top bit and the length in the low 15. That length
    // includes the header, so the minimum of 3 keeps length - 3 from wrapping and guarantees the
    // loop advances.
    SNetParseResult ParseOld(const uint8_t* p, size_t size)
    {
        size_t at = 0;
        while (at < size)
        {
            if (size - at < 3)
                return kSNetParseMalformed;
            SNetParsedMessage message = {};
            message.channel = p[at];
            const uint16_t word = ReadBE16(p + at + 1);
            const size_t length = word & 0x7FFF;
            if (message.channel >= m_Count || length < 3 || length > size - at)
                return kSNetParseMalformed;
            // The top bit alone is not enough; the channel's kind must also match before the body
            // is treated as combined.
            message.combined = (word & 0x8000) != 0 && m_Kinds[message.channel] == 3;
            const SNetParseResult body = ParseBody(p + at + 3, length - 3, message, 0);
            if (body != kSNetParseOk)
                return body;
            at += length;
            if (!m_Visitor.OnMessage(message))
                return kSNetParseOk;
        }
        return kSNetParseOk;
    }

private:
    // Strips the optional headers in wire order, id first and then fragment or sequence fields,
    // and leaves payload pointing into the input buffer without copying. The buffer must therefore
    // outlive any use of the message.
    SNetParseResult ParseBody(const uint8_t* body, size_t size, SNetParsedMessage& message, int protocol)
    {
        // A kind outside the table falls back to row 0 instead of reading past the end.
        const uint8_t flags =
            SNetQosTable[m_Kinds[message.channel] < kSNetQosKindCount ? m_Kinds[message.channel] : 0].flags;
        size_t header = 0;
        // The old protocol puts an id in the body of every reliable channel. The current one does
        // so only for kSNetQosAllCost, as other ids come from the enclosing group.
        if (protocol == 0 ? (flags & kSNetQosReliable) != 0 : (flags & kSNetQosAllCost) != 0)
        {
            if (size < 2)
                return kSNetParseMalformed;
            message.reliableId = ReadBE16(body);
            message.hasReliableId = true;
            header = 2;
        }
        if (flags & kSNetQosFragmented)
        {
            // A combined message in protocol 1 carries only the set byte and is reported as
            // fragment 0 of 1, so it passes the same validity check as the full three-byte header.
            const size_t bytes = protocol == 1 && message.combined ? 1 : 3;
            if (size < header + bytes)
                return kSNetParseMalformed;
            message.fragmentSet = body[header];
            message.fragmentIndex = bytes == 3 ? body[header + 1] : 0;
            message.fragmentCount = bytes == 3 ? body[header + 2] : 1;
            if (!IsSNetFragmentHeaderValid(message.fragmentIndex, message.fragmentCount, 0))
                return kSNetParseBadFragment;
            header += bytes;
        }
        else if (flags & (kSNetQosSequenced | kSNetQosStateUpdate))
        {
            if (size < header + 1)
                return kSNetParseMalformed;
            message.sequence = body[header];
            header += 1;
        }
        message.payload = body + header;
        message.payloadSize = size - header;
        // The null callback makes this a pure framing check, so a combined message with broken
        // sub-message lengths is rejected before the visitor sees it.
        if (message.combined &&
            !SplitSNetSubMessages(message.payload, message.payloadSize, protocol, m_PrefixWide, nullptr, nullptr))
            return protocol == 1 ? kSNetParseMalformedCombined : kSNetParseMalformed;
        return kSNetParseOk;
    }

    const uint8_t* m_Kinds;
    size_t m_Count;
    bool m_PrefixWide;
    SNetMessageVisitor& m_Visitor;
};
} // namespace

void WriteSNetConnectRequest(uint8_t (&out)[kSNetConnectRequestSize], const SNetRouting& routing, int protocol,
                             uint32_t checksum)
{
    WriteRouting(out, kSNetConnectRequest, routing);
    // The byte orders are mirrored between protocols: the version is little-endian and the
    // checksum big-endian in protocol 1, and the reverse in the old one.
    if (protocol == 1)
    {
        WriteLE32(out + 11, kSNetLibraryVersionCurrent);
        WriteBE32(out + 15, checksum);
    }
    else
    {
        WriteBE32(out + 11, kSNetLibraryVersionOld);
        WriteLE32(out + 15, checksum);
    }
}

void WriteSNetDisconnect(uint8_t (&out)[kSNetDisconnectSize], const SNetRouting& routing, uint8_t reason)
{
    WriteRouting(out, kSNetDisconnect, routing);
    WriteLE32(out + 11, kSNetLibraryVersionCurrent);
    out[15] = reason;
}

void WriteSNetPing(uint8_t (&out)[kSNetPingSize], const SNetRouting& routing, const SNetPingFields& fields)
{
    WriteRouting(out, kSNetPing, routing);
    WriteBE32(out + 11, fields.clock);
    WriteBE32(out + 15, fields.echo);
    WriteBE32(out + 19, fields.delay);
    out[23] = fields.overflowPercent;
    out[24] = fields.lossPercent;
    // The receiver's session bytes in reverse order.
    out[25] = static_cast<uint8_t>(fields.receiverSession);
    out[26] = static_cast<uint8_t>(fields.receiverSession >> 8);
}

// Performs no size check, so the caller must supply at least 11 bytes.
SNetRouting ReadSNetRouting(const uint8_t* data)
{
    return {ReadBE16(data + 3), ReadBE16(data + 5), ReadBE16(data + 7), ReadBE16(data + 9)};
}

// Requires the exact packet size and leaves fields unchanged on failure. The session is rebuilt
// low byte first, matching WriteSNetPing.
bool ReadSNetPing(const uint8_t* data, size_t size, SNetPingFields* fields)
{
    if (size != kSNetPingSize)
        return false;
    fields->clock = ReadBE32(data + 11);
    fields->echo = ReadBE32(data + 15);
    fields->delay = ReadBE32(data + 19);
    fields->overflowPercent = data[23];
    fields->lossPercent = data[24];
    fields->receiverSession = static_cast<uint16_t>(data[26] << 8 | data[25]);
    return true;
}

const char* SNetParseWarning(SNetParseResult result)
{
    switch (result)
    {
    case kSNetParseOk:
        return "";
    case kSNetParseMalformedCombined:
        return "Warning: this packet is not well formed. Possible hack attack, connection will be closed.\n";
    case kSNetParseUnknownChannel:
        return "Warning: Received packet contains message for non-existing channel. Possible hack attack, connection "
               "will be closed.\n";
    case kSNetParseMalformed:
    case kSNetParseBadFragment:
        break;
    }
    return "Warning: this packet is not well formed. Possible hack attack, connection will be closed. \n";
}

SNetParseResult ParseSNetMessages(const uint8_t* data, size_t size, const uint8_t* channelKinds, size_t channelCount,
                                  int protocol, bool combinedPrefixWide, SNetMessageVisitor& visitor)
{
    MessageParser parser(channelKinds, channelCount, combinedPrefixWide, visitor);
    return protocol == 0 ? parser.ParseOld(data, size) : parser.ParseCurrent(data, size, false, 0);
}

// Returns false as soon as a prefix or sub-message overruns the payload, though earlier pieces may
// already have reached the callback. A callback that returns false ends the walk with true,
// leaving the rest unchecked. An empty payload is valid.
bool SplitSNetSubMessages(const uint8_t* payload, size_t size, int protocol, bool prefixWide,
                          SNetSubMessageCallback callback, void* context)
{
    size_t at = 0;
    while (at < size)
    {
        uint16_t length = 0;
        size_t prefix = 0;
        if (protocol == 1)
            prefix = ReadSNetLength(payload + at, size - at, &length);
        else if (!prefixWide)
        {
            length = payload[at];
            prefix = 1;
        }
        else if (size - at >= 2)
        {
            length = ReadBE16(payload + at);
            prefix = 2;
        }
        // Testing prefix for 0 first covers a truncated prefix and keeps the subtraction from
        // wrapping.
        if (prefix == 0 || length > size - at - prefix)
            return false;
        if (callback != nullptr && !callback(context, payload + at + prefix, length))
            return true;
        at += prefix + length;
    }
    return true;
}

// A setCount of 0 means no count is known yet for the set; otherwise each fragment must repeat the
// same count. Index 2 with count 3 passes, while index 3 with count 3 fails.
bool IsSNetFragmentHeaderValid(uint8_t index, uint8_t count, uint8_t setCount)
{
    if (count == 0 || count > kSNetMaxFragments || index >= count)
        return false;
    return setCount == 0 || setCount == count;
}

void SNetPacketIdWindow::Reset()
{
    newest = 0;
    started = false;
    memset(bits, 0, sizeof(bits));
}

SNetPacketIdWindow::Result SNetPacketIdWindow::Check(uint16_t packetId) const
{
    if (!started)
        return kAccepted;
    // Unsigned wrap makes this work across the id rollover: with newest 65535 and packetId 2,
    // ahead is 3. Values of 0x8000 and above are treated as behind.
    const uint16_t ahead = static_cast<uint16_t>(packetId - newest);
    if (ahead != 0 && ahead < 0x8000)
        return ahead <= 512 ? kAccepted : kOutside;
    const uint16_t behind = static_cast<uint16_t>(newest - packetId);
    if (behind >= 512)
        return kOutside;
    // Bit n stands for the id newest - n, so the newest id itself is bit 0 and repeats as a
    // duplicate.
    return (bits[behind / 64] >> (behind % 64) & 1) != 0 ? kDuplicate : kAccepted;
}

// Records an id that Check accepts and reports through lost how many ids left the window without
// arriving. A late id only sets its bit, which keeps it from being counted later.
SNetPacketIdWindow::Result SNetPacketIdWindow::Accept(uint16_t packetId, int* lost)
{
    *lost = 0;
    if (!started)
    {
        // Ids before the first one count as received: they never belonged
        // to this connection and must not be reported lost.
        started = true;
        newest = packetId;
        memset(bits, 0xFF, sizeof(bits));
        return kAccepted;
    }
    const Result result = Check(packetId);
    if (result != kAccepted)
        return result;
    const uint16_t ahead = static_cast<uint16_t>(packetId - newest);
    if (ahead != 0 && ahead < 0x8000)
    {
        // The oldest `ahead` positions leave the window; their unset bits were lost.
        for (int k = 512 - ahead; k < 512; ++k)
            if ((bits[k / 64] >> (k % 64) & 1) == 0)
                ++*lost;
        // Shifts the 512-bit array in steps of at most 63, because shifting a 64-bit word by 64 is
        // undefined. An ahead of 100 runs as 63 and then 37. Words go from high to low so each
        // takes its carry from a neighbour not yet shifted.
        for (int shift = ahead; shift > 0;)
        {
            const int step = shift >= 64 ? 63 : shift;
            for (int w = 7; w >= 0; --w)
                bits[w] = bits[w] << step | (w > 0 ? bits[w - 1] >> (64 - step) : 0);
            shift -= step;
        }
        bits[0] |= 1;
        newest = packetId;
        return kAccepted;
    }
    const uint16_t behind = static_cast<uint16_t>(newest - packetId);
    bits[behind / 64] |= 1ull << (behind % 64);
    return kAccepted;
}

// The all-ones mask counts ids before the start as received, so they do not block the first
// slides. Id 0 is also marked, which makes 1 the first id accepted in sequence. windowBits may not
// exceed 64, the width of the mask.
void SNetReliableWindow::Reset(int windowBits)
{
    window = windowBits;
    newest = 0;
    mask = ~0ull;
}

// Unlike the packet window, this one refuses to slide past an id that has not arrived. Rejected
// ids leave the state unchanged, so the same id can be offered again. With window 32 and newest
// 100, id 103 needs ids 69 to 71 to be present.
SNetReliableWindow::Result SNetReliableWindow::Accept(uint16_t id)
{
    const uint64_t full = window == 64 ? ~0ull : (1ull << window) - 1;
    const uint16_t ahead = static_cast<uint16_t>(id - newest);
    if (ahead != 0 && ahead < 0x8000)
    {
        if (ahead > window)
            return kTooYoung;
        // The top `ahead` bits leave the window: each must have arrived.
        const uint64_t leaving = ahead == window ? full : full & ~((1ull << (window - ahead)) - 1);
        if ((mask & leaving) != leaving)
            return kOldNotAcknowledged;
        // A full-width slide is handled apart since it could mean shifting by 64.
        mask = ahead == window ? 0 : (mask << ahead) & full;
        mask |= 1;
        newest = id;
        return kAccepted;
    }
    const uint16_t behind = static_cast<uint16_t>(newest - id);
    if (behind >= window)
        return kTooOld;
    const uint64_t bit = 1ull << behind;
    if (mask & bit)
        return kDuplicate;
    mask |= bit;
    return kAccepted;
}

// Starts with a full bucket, so a burst can go out at once. A peakFactor below 1 is raised to 1,
// and warn controls only the log message, not the clamp.
void SNetBandwidthBucket::Setup(uint32_t rate, float peakFactor, uint32_t now, bool warn)
{
    const double factor = peakFactor < 1.0f ? 1.0 : peakFactor;
    if (rate / factor >= static_cast<double>(1u << 28))
    {
        if (warn)
            LogMessage(("initial bandwidth is to high {" + std::to_string(rate) +
                        "} and will be set to 0xFFFFFFF bytes per sec")
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeWarningEntry);
        rate = 0xFFFFFFF;
    }
    maximumRate = allowedRate = rate;
    burst = rate * factor;
    tokens = burst;
    lastRefill = now;
}

// Returns 0 when the bytes were charged, otherwise the wait in milliseconds with no tokens taken.
// At 1000 bytes per second with 200 tokens, a request for 500 returns 301; the extra 1 makes up
// for truncation. A rate of 0 returns UINT32_MAX and avoids the division.
uint32_t SNetBandwidthBucket::Charge(uint32_t bytes, uint32_t now)
{
    const uint32_t elapsed = now - lastRefill;
    tokens += static_cast<double>(elapsed) * allowedRate / 1000.0;
    if (tokens > burst)
        tokens = burst;
    lastRefill = now;
    if (tokens < bytes)
        return allowedRate == 0 ? UINT32_MAX : static_cast<uint32_t>((bytes - tokens) * 1000.0 / allowedRate) + 1;
    tokens -= bytes;
    return 0;
}

void SNetBandwidthBucket::Adjust(uint8_t overflowPercent, uint8_t threshold)
{
    uint64_t rate = allowedRate;
    if (overflowPercent < threshold)
    {
        const uint64_t grown = rate * 9 / 8;
        // Integer division hides growth for rates below 8, such as 7 * 9 / 8 = 7, so those double
        // instead. The result is still capped at maximumRate.
        rate = grown == rate ? rate * 2 : grown;
    }
    else
        rate = rate * 7 / 8;
    allowedRate = static_cast<uint32_t>(rate > maximumRate ? maximumRate : rate);
}
