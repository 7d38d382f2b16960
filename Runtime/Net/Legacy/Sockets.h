#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

struct addrinfo;
struct sockaddr;

// Address family numbers as scripts and the transport name them.
constexpr int kSocketFamilyIPv4 = 2;
constexpr int kSocketFamilyIPv6 = 23;

// One non-blocking datagram socket. Only an owning object closes its
// descriptor.
class DatagramSocket
{
public:
    // A new IPv4 UDP descriptor.
    DatagramSocket();
    // Around an existing descriptor, switched to non-blocking mode; a
    // descriptor that refuses it is closed (when owned) and left invalid.
    explicit DatagramSocket(int descriptor, bool owns = true);
    ~DatagramSocket();
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    int GetDescriptor() const { return m_Descriptor; }
    bool IsValid() const { return m_Descriptor >= 0; }
    void Close();

    bool SetReceiveBufferSize(int bytes);
    bool EnableBroadcast();

    // Byte count, or a negative value with errno left for the caller.
    long SendTo(const void* data, size_t length, const sockaddr* destination, unsigned destinationLength);
    long Send(const void* data, size_t length);
    long ReceiveFrom(void* buffer, size_t size, sockaddr* source, unsigned* sourceLength);

private:
    int m_Descriptor = -1;
    bool m_Owns = false;
    int m_SendFlags = 0;
    int m_ReceiveFlags = 0;
    int m_Family = kSocketFamilyIPv4;
};

// The local port of a descriptor in host order, -1 on failure.
int GetBoundPort(int descriptor);
// True when the descriptor is invalid and errno is not the tolerated one;
// then a message (when given) is logged as an error with the system's text.
bool CheckSocketError(int descriptor, int toleratedError, const char* message, const void* context = nullptr);

// A bound, non-blocking, dual-stack UDP socket for the host text (none for
// any address) and port, or -1. The family of the chosen address (AF_INET or
// AF_INET6) is reported through family.
int CreateDualModeSocket(const char* host, int port, int* family);
// Fills a socket address for a numeric host; the address length or -1.
int ResolveSocketAddress(const char* host, int port, int family, void* address, size_t size);
// "host:port", or "xxxx:xx" when the system cannot format the address.
String SocketAddressToString(const sockaddr* address, unsigned length);
// The port, -1 when the address cannot be formatted.
int SocketAddressToHostPort(const sockaddr* address, unsigned length, char* host, size_t hostSize, int* port);
// IPv4 broadcast addresses (network byte order) of the interfaces that are
// up, broadcast-capable and not loopback, ascending and unique; -1 on failure.
int GetBroadcastAddresses(uint32_t* addresses, int maximumCount);

// Dotted IPv4 text of a host name, or null. The text lives until the next
// call on any thread.
const char* DNSLookup(const char* hostName);
// The local address on the route to the public address below.
String GetLocalIP();
// The address GetLocalIP routes towards (nothing is sent to it).
void SetLocalIPProbeAddress(const char* address);
const char* GetLocalIPProbeAddress();
// Up to 10 non-loopback IPv4 addresses of this machine as dotted text.
constexpr int kLocalIPv4AddressSlots = 10;
constexpr int kLocalIPv4AddressLength = 16;
int GetLocalIPv4Addresses(char (&addresses)[kLocalIPv4AddressSlots][kLocalIPv4AddressLength]);
