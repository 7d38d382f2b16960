#pragma once

#include <cstdint>
#include <string>

// The address, identifier and packet records of the peer layer, and the
// message ids it reports. Addresses are IPv4 only.

// An IPv4 address (network byte order) with a port (host order). An address
// whose IPv4 part is 0 counts as not set.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    SystemAddress() = default;
    SystemAddress(uint32_t networkOrderAddress, uint16_t hostOrderPort)
        : binaryAddress(networkOrderAddress), port(hostOrderPort)
    {
    }
    // Dotted text (a host name is not resolved here); false leaves the address.
    bool SetBinaryAddress(const char* text);
    // "a.b.c.d" or "a.b.c.d:port".
    std::string ToString(bool writePort = true) const;
    bool IsSet() const { return binaryAddress != 0; }
    bool operator==(const SystemAddress& other) const
    {
        return binaryAddress == other.binaryAddress && port == other.port;
    }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
};

extern const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;

// The 64-bit identity of a peer, random per started peer.
struct RakNetGUID
{
    uint64_t g = 0xFFFFFFFFFFFFFFFFull;
    // Decimal text.
    std::string ToString() const;
    bool FromString(const char* text);
    bool operator==(const RakNetGUID& other) const { return g == other.g; }
    bool operator!=(const RakNetGUID& other) const { return g != other.g; }
};

extern const RakNetGUID UNASSIGNED_RAKNET_GUID;

// One received message. The data is owned by the packet; the peer frees it
// in DeallocatePacket.
struct Packet
{
    SystemAddress systemAddress;
    RakNetGUID guid;
    uint32_t length = 0;
    uint32_t bitSize = 0;
    uint8_t* data = nullptr;
};

enum PacketPriority
{
    SYSTEM_PRIORITY,
    HIGH_PRIORITY,
    MEDIUM_PRIORITY,
    LOW_PRIORITY,
};

enum PacketReliability
{
    UNRELIABLE,
    UNRELIABLE_SEQUENCED,
    RELIABLE,
    RELIABLE_ORDERED,
    RELIABLE_SEQUENCED,
};

// The message ids the layer reports (the first byte of a packet).
enum DefaultMessageIDTypes : uint8_t
{
    ID_PING = 1,
    ID_RPC = 11,
    ID_CONNECTION_REQUEST_ACCEPTED = 14,
    ID_CONNECTION_ATTEMPT_FAILED = 15,
    ID_ALREADY_CONNECTED = 16,
    ID_NEW_INCOMING_CONNECTION = 17,
    ID_NO_FREE_INCOMING_CONNECTIONS = 18,
    ID_DISCONNECTION_NOTIFICATION = 19,
    ID_CONNECTION_LOST = 20,
    ID_RSA_PUBLIC_KEY_MISMATCH = 21,
    ID_CONNECTION_BANNED = 22,
    ID_INVALID_PASSWORD = 23,
    ID_MODIFIED_PACKET = 26,
    ID_TIMESTAMP = 27,
    ID_PONG = 28,
    ID_NAT_TARGET_NOT_CONNECTED = 69,
    ID_NAT_TARGET_UNRESPONSIVE = 70,
    ID_NAT_CONNECTION_TO_TARGET_LOST = 71,
    ID_NAT_ALREADY_IN_PROGRESS = 72,
    ID_NAT_PUNCHTHROUGH_FAILED = 73,
    ID_NAT_PUNCHTHROUGH_SUCCEEDED = 74,
    ID_DATABASE_QUERY_REPLY = 78,
    ID_DATABASE_UNKNOWN_TABLE = 79,
    ID_DATABASE_INCORRECT_PASSWORD = 80,
    ID_NAT_TYPE_DETECTION_RESULT = 108,
};
