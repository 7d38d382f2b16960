/*
 * Wraps POSIX datagram sockets and the address lookups around them. CreateDualModeSocket hands
 * back a bare bound descriptor that the caller must close or give to an owning DatagramSocket,
 * which closes it in Close or on destruction. Failures come back as return values (false, -1, null
 * or a placeholder text), often with the reason logged. Lists obtained from the system are
 * released before a function returns, so what is needed is copied out first. The DNS result and
 * the probe address sit in static buffers without a lock, shared by all callers.
 */
#include "Runtime/Net/Legacy/Sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

namespace
{
// Reads the current flags first, so that adding O_NONBLOCK keeps the others.
bool SetNonBlocking(int descriptor)
{
    const int flags = fcntl(descriptor, F_GETFL, 0);
    return flags >= 0 && fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0;
}

void LogError(const String& text, const void* context)
{
    (void)context;
    LogMessage(text.CStr(), 0, __FILE__, __LINE__, kLogModeErrorEntry);
}

// A datagram socket of one lookup result, not inherited by child processes,
// in dual mode when it is IPv6; -1 when any of it fails.
int OpenResultSocket(const addrinfo& result)
{
    const int descriptor = socket(result.ai_family, result.ai_socktype | SOCK_CLOEXEC, result.ai_protocol);
    if (descriptor < 0)
        return -1;
    if (result.ai_family == AF_INET6)
    {
        // The system default for this option can differ between machines, so it is switched off
        // explicitly. It has to happen before bind, which is why it is done here and not by the
        // caller.
        const int off = 0;
        if (setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off)) != 0)
        {
            PrintfConsole("Cannot switch socket in dual mode");
            close(descriptor);
            return -1;
        }
    }
    return descriptor;
}

// Overwritten by each successful DNSLookup, whose returned pointer refers to this buffer.
char s_DNSResult[64];
char s_LocalIPProbe[64] = "198.51.100.1";
} // namespace

DatagramSocket::DatagramSocket()
{
    m_Descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    // Reads errno, so nothing may come between it and the socket call. A failure is logged and
    // leaves an object whose IsValid is false.
    CheckSocketError(m_Descriptor, 0, "unable to create socket");
    m_Owns = m_Descriptor >= 0;
}

// Ownership is taken only of a valid descriptor. A negative one gives an invalid object without a
// log entry.
DatagramSocket::DatagramSocket(int descriptor, bool owns) : m_Descriptor(descriptor), m_Owns(owns && descriptor >= 0)
{
    if (m_Descriptor < 0)
        return;
    // sockaddr_storage is large enough for either family; if the query fails, the family stays at
    // its IPv4 default.
    sockaddr_storage local = {};
    socklen_t length = sizeof(local);
    if (getsockname(m_Descriptor, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        m_Family = local.ss_family == AF_INET6 ? kSocketFamilyIPv6 : kSocketFamilyIPv4;
    if (!SetNonBlocking(m_Descriptor))
    {
        LogError("failed to set blocking mode", nullptr);
        if (m_Owns)
            close(m_Descriptor);
        // Both fields are reset so that the destructor does not close the same number again, which
        // by then could belong to another file.
        m_Owns = false;
        m_Descriptor = -1;
        PrintfConsole("Error: cannot set socket in non block mode\n");
    }
}

DatagramSocket::~DatagramSocket()
{
    Close();
}

// May be called repeatedly: the descriptor is forgotten after the first call. A descriptor that is
// not owned stays open for its real owner.
void DatagramSocket::Close()
{
    if (m_Owns && m_Descriptor >= 0)
        close(m_Descriptor);
    m_Descriptor = -1;
    m_Owns = false;
}

bool DatagramSocket::SetReceiveBufferSize(int bytes)
{
    return setsockopt(m_Descriptor, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes)) == 0;
}

bool DatagramSocket::EnableBroadcast()
{
    const int on = 1;
    return setsockopt(m_Descriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0;
}

long DatagramSocket::SendTo(const void* data, size_t length, const sockaddr* destination, unsigned destinationLength)
{
    // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE that could
    // end the process.
    const ssize_t sent = sendto(m_Descriptor, data, length, m_SendFlags | MSG_NOSIGNAL, destination, destinationLength);
    // A successful call leaves the old errno in place, so it is cleared here. A caller that looks
    // only at errno then sees 0 after success.
    if (sent >= 0)
        errno = 0;
    return sent;
}

long DatagramSocket::Send(const void* data, size_t length)
{
    // Has no destination argument, so the descriptor must already be connected to a peer.
    const ssize_t sent = send(m_Descriptor, data, length, m_SendFlags | MSG_NOSIGNAL);
    if (sent >= 0)
        errno = 0;
    return sent;
}

long DatagramSocket::ReceiveFrom(void* buffer, size_t size, sockaddr* source, unsigned* sourceLength)
{
    // On entry sourceLength holds the room in source, on success the size of the sender's address.
    // On failure it is left unchanged.
    socklen_t length = sourceLength != nullptr ? *sourceLength : 0;
    const ssize_t got = recvfrom(m_Descriptor, buffer, size, m_ReceiveFlags, source, source ? &length : nullptr);
    // 0 counts as success: a datagram may be empty.
    if (got >= 0)
    {
        errno = 0;
        if (sourceLength != nullptr)
            *sourceLength = length;
    }
    return got;
}

int GetBoundPort(int descriptor)
{
    sockaddr_storage local = {};
    socklen_t length = sizeof(local);
    if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return -1;
    // ntohs turns the network order port into host order. A socket that has not been bound yet
    // reports 0.
    if (local.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
    if (local.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
    return -1;
}

bool CheckSocketError(int descriptor, int toleratedError, const char* message, const void* context)
{
    if (descriptor >= 0)
    {
        errno = 0;
        return false;
    }
    // Saved at once, because formatting and logging below may change errno. For the same reason
    // the caller must invoke this directly after the call that failed.
    const int error = errno;
    if (error == toleratedError)
        return false;
    if (message != nullptr)
        LogError(FormatString("Socket: %s, error: %s(%d)", message, strerror(error), error), context);
    return true;
}

int CreateDualModeSocket(const char* host, int port, int* family)
{
    char service[16];
    snprintf(service, sizeof(service), "%d", port);
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    // With a null host, AI_PASSIVE makes the lookup return the wildcard address, so the socket
    // receives on all interfaces.
    hints.ai_flags = AI_PASSIVE;
    addrinfo* results = nullptr;
    const int lookup = getaddrinfo(host, service, &hints, &results);
    if (lookup != 0)
    {
        // getaddrinfo reports its own error codes, hence gai_strerror and not strerror.
        PrintfConsole("getaddrinfo: %s\n", gai_strerror(lookup));
        return -1;
    }
    int descriptor = -1;
    const addrinfo* chosen = nullptr;
    // Dual-stack IPv6 first, so one socket serves both families.
    for (const addrinfo* result = results; result != nullptr && descriptor < 0; result = result->ai_next)
        if (result->ai_family == AF_INET6 && (descriptor = OpenResultSocket(*result)) >= 0)
            chosen = result;
    // Runs only when no IPv6 result could be opened, for example on a machine without IPv6, and
    // then takes the first result that works.
    for (const addrinfo* result = results; result != nullptr && descriptor < 0; result = result->ai_next)
        if ((descriptor = OpenResultSocket(*result)) >= 0)
            chosen = result;
    if (descriptor < 0)
    {
        PrintfConsole("Error: cannot bind socket\n");
        freeaddrinfo(results);
        return -1;
    }
    // chosen points into the results list, so the list may be freed only after bind and after the
    // family has been read. A failed bind ends the attempt; the remaining results are not tried.
    if (bind(descriptor, chosen->ai_addr, chosen->ai_addrlen) != 0 || !SetNonBlocking(descriptor))
    {
        PrintfConsole("Socket: bind failed, error: Only one usage of each socket address (protocol/network "
                      "address/port) is normally permitted.\n");
        close(descriptor);
        freeaddrinfo(results);
        return -1;
    }
    // This is the system's number: AF_INET6 is 10 on Linux, while kSocketFamilyIPv6 is 23, so it
    // must be translated before it is passed to ResolveSocketAddress.
    if (family != nullptr)
        *family = chosen->ai_family;
    freeaddrinfo(results);
    return descriptor;
}

int ResolveSocketAddress(const char* host, int port, int family, void* address, size_t size)
{
    if (host == nullptr)
        return -1;
    if (family != kSocketFamilyIPv4 && family != kSocketFamilyIPv6)
    {
        PrintfConsole("invalid address {%s} or port {%d}\n", host, port);
        return -1;
    }
    char service[16];
    snprintf(service, sizeof(service), "%d", port);
    addrinfo hints = {};
    hints.ai_family = family == kSocketFamilyIPv4 ? AF_INET : AF_INET6;
    hints.ai_socktype = SOCK_DGRAM;
    // Only numeric text is accepted, so this never waits for a DNS server. Host names go through
    // DNSLookup first.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* results = nullptr;
    int lookup = getaddrinfo(host, service, &hints, &results);
    if (lookup != 0 && family == kSocketFamilyIPv6)
    {
        char mapped[64];
        snprintf(mapped, sizeof(mapped), "::FFFF:%s", host);
        lookup = getaddrinfo(mapped, service, &hints, &results);
    }
    if (lookup != 0)
    {
        PrintfConsole("getaddrinfo: %s\n", gai_strerror(lookup));
        return -1;
    }
    int length = -1;
    // An address that does not fit gives -1 and leaves the caller's buffer untouched. One that
    // fits is copied over a cleared buffer, so no old bytes remain behind it.
    if (results->ai_addrlen <= size)
    {
        memset(address, 0, size);
        memcpy(address, results->ai_addr, results->ai_addrlen);
        length = static_cast<int>(results->ai_addrlen);
    }
    freeaddrinfo(results);
    return length;
}

int SocketAddressToHostPort(const sockaddr* address, unsigned length, char* host, size_t hostSize, int* port)
{
    char service[NI_MAXSERV];
    // The numeric flags avoid a reverse DNS lookup and guarantee digits for the atoi below.
    const int result = getnameinfo(address, length, host, static_cast<socklen_t>(hostSize), service, sizeof(service),
                                   NI_NUMERICHOST | NI_NUMERICSERV);
    if (result != 0)
    {
        PrintfConsole("getnameinfo: %s\n", gai_strerror(result));
        if (port != nullptr)
            *port = -1;
        return -1;
    }
    const int value = atoi(service);
    if (port != nullptr)
        *port = value;
    return value;
}

String SocketAddressToString(const sockaddr* address, unsigned length)
{
    char host[NI_MAXHOST];
    int port = -1;
    if (SocketAddressToHostPort(address, length, host, sizeof(host), &port) < 0)
        return "xxxx:xx";
    return FormatString("%s:%d", host, port);
}

int GetBroadcastAddresses(uint32_t* addresses, int maximumCount)
{
    DatagramSocket probe;
    if (!probe.IsValid())
        return -1;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return -1;
    // Two interfaces on the same subnet give the same broadcast address; the set keeps one of
    // them.
    std::set<uint32_t> unique;
    int seen = 0;
    for (const ifaddrs* entry = interfaces; entry != nullptr && seen < maximumCount; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        ++seen;
        const unsigned flags = entry->ifa_flags;
        if ((flags & IFF_UP) == 0 || (flags & IFF_BROADCAST) == 0 || (flags & IFF_LOOPBACK) != 0)
            continue;
        const uint32_t host = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        const uint32_t mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
        unique.insert(host | ~mask);
    }
    freeifaddrs(interfaces);
    int count = 0;
    for (uint32_t address : unique)
        if (count < maximumCount)
            addresses[count++] = address;
    return count;
}

const char* DNSLookup(const char* hostName)
{
    addrinfo hints = {};
    // Restricting the lookup to IPv4 is what makes the sockaddr_in cast below valid. Only the
    // first address found is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* results = nullptr;
    // The resolver follows CNAME chains itself.
    const int lookup = getaddrinfo(hostName, nullptr, &hints, &results);
    if (lookup != 0 || results == nullptr)
    {
        PrintfConsole("DNSLookup: Error looking up %s (%d)\n", hostName, lookup);
        return nullptr;
    }
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr, s_DNSResult,
              sizeof(s_DNSResult));
    freeaddrinfo(results);
    return s_DNSResult;
}

void SetLocalIPProbeAddress(const char* address)
{
    // Text beyond 63 characters is cut. The address is not checked here; GetLocalIP finds out when
    // it parses it.
    snprintf(s_LocalIPProbe, sizeof(s_LocalIPProbe), "%s", address);
}

const char* GetLocalIPProbeAddress()
{
    return s_LocalIPProbe;
}

// Connecting a UDP socket sends nothing, it only makes the system pick a route and with it a local
// address, which getsockname then reads. Without such a route the result is 0.0.0.0.
String GetLocalIP()
{
    const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (descriptor < 0)
    {
        PrintfConsole("GetLocalIP: Error setting socket, %d", errno);
        return "0.0.0.0";
    }
    String result = "0.0.0.0";
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(80);
    sockaddr_in local = {};
    socklen_t length = sizeof(local);
    if (inet_pton(AF_INET, s_LocalIPProbe, &target.sin_addr) != 1 ||
        connect(descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0)
        PrintfConsole("GetLocalIP: Error during connect, %d\n", errno);
    else if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        PrintfConsole("GetLocalIP: Error using getsockname, %d\n", errno);
    else
    {
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text));
        result = text;
    }
    close(descriptor);
    return result;
}

int GetLocalIPv4Addresses(char (&addresses)[kLocalIPv4AddressSlots][kLocalIPv4AddressLength])
{
    // The parameter is a reference to the whole array, so sizeof covers all 10 slots of 16 bytes.
    // Unused slots therefore read as empty texts.
    memset(addresses, 0, sizeof(addresses));
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
    {
        PrintfConsole("GetIpAddrTable failed with error %d\n", errno);
        PrintfConsole("Error: %s", strerror(errno));
        return 0;
    }
    int kept = 0;
    for (const ifaddrs* entry = interfaces; entry != nullptr && kept < kLocalIPv4AddressSlots; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, addresses[kept],
                  kLocalIPv4AddressLength);
        if (strcmp(addresses[kept], "127.0.0.1") != 0)
            ++kept;
        else
            memset(addresses[kept], 0, kLocalIPv4AddressLength);
    }
    freeifaddrs(interfaces);
    return kept;
}
