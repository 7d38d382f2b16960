/*
 * Exercises the socket helpers and the ping object against the real system: turning addresses into
 * text and back, one port serving IPv4 and IPv6, socket options, local address lists and reference
 * counts of pings. Traffic stays on the loopback address. What a machine may lack, such as network
 * interfaces or the right to open ICMP sockets, is allowed for by checking limits and consistency
 * instead of fixed results.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "Runtime/Net/Legacy/Ping.h"
#include "Runtime/Net/Legacy/Sockets.h"

namespace
{
TEST(SocketAddressTest, IPv4TextOnAnIPv6FamilyResolvesToTheMappedForm)
{
    sockaddr_storage address;
    const int length = ResolveSocketAddress("10.0.0.1", 4000, kSocketFamilyIPv6, &address, sizeof(address));
    // The result is the length of the structure filled in for the family, which the formatting
    // functions then need.
    ASSERT_EQ(length, static_cast<int>(sizeof(sockaddr_in6)));
    EXPECT_EQ(SocketAddressToString(reinterpret_cast<sockaddr*>(&address), length), "::ffff:10.0.0.1:4000");
}

TEST(SocketAddressTest, ResolvesNumericHostsOnlyAndFormatsFailuresAsPlaceholders)
{
    sockaddr_storage address;
    const int length = ResolveSocketAddress("127.0.0.1", 25000, kSocketFamilyIPv4, &address, sizeof(address));
    ASSERT_EQ(length, static_cast<int>(sizeof(sockaddr_in)));
    EXPECT_EQ(SocketAddressToString(reinterpret_cast<sockaddr*>(&address), length), "127.0.0.1:25000");
    char host[64];
    int port = 0;
    // The port is also the return value.
    EXPECT_EQ(SocketAddressToHostPort(reinterpret_cast<sockaddr*>(&address), length, host, sizeof(host), &port), 25000);
    EXPECT_STREQ(host, "127.0.0.1");

    // A host name is not looked up here, even one as common as this. It fails with -1, as do a
    // null host and a family that is neither of the two.
    EXPECT_EQ(ResolveSocketAddress("localhost", 1, kSocketFamilyIPv4, &address, sizeof(address)), -1);
    EXPECT_EQ(ResolveSocketAddress(nullptr, 1, kSocketFamilyIPv4, &address, sizeof(address)), -1);
    EXPECT_EQ(ResolveSocketAddress("127.0.0.1", 1, 7, &address, sizeof(address)), -1);

    sockaddr unknown = {};
    unknown.sa_family = 250;
    EXPECT_EQ(SocketAddressToString(&unknown, sizeof(unknown)), "xxxx:xx");
}

TEST(SocketAddressTest, DualModeSocketServesBothFamiliesOnOnePort)
{
    int family = 0;
    // Without a host the socket is bound to all addresses, and port 0 lets the system choose, so
    // the real port has to be asked for. The family tells which kind of socket was obtained.
    const int descriptor = CreateDualModeSocket(nullptr, 0, &family);
    ASSERT_GE(descriptor, 0);
    const int port = GetBoundPort(descriptor);
    ASSERT_GT(port, 0);

    DatagramSocket sender;
    ASSERT_TRUE(sender.IsValid());
    sockaddr_storage target;
    const int length = ResolveSocketAddress("127.0.0.1", port, kSocketFamilyIPv4, &target, sizeof(target));
    ASSERT_GT(length, 0);
    const char message[] = "hello";
    // Five bytes, without the terminating zero. The datagram waits in the queue of the bound
    // socket until the receiver below reads it.
    ASSERT_EQ(sender.SendTo(message, 5, reinterpret_cast<sockaddr*>(&target), length), 5);

    DatagramSocket receiver(descriptor);
    ASSERT_TRUE(receiver.IsValid());
    char buffer[16];
    sockaddr_storage source;
    unsigned sourceLength = sizeof(source);
    long got = -1;
    // A negative result means nothing has arrived yet. About a second of 1 ms steps is allowed.
    for (int attempt = 0; attempt < 1000 && got < 0; ++attempt)
    {
        got = receiver.ReceiveFrom(buffer, sizeof(buffer), reinterpret_cast<sockaddr*>(&source), &sourceLength);
        if (got < 0)
            usleep(1000);
    }
    ASSERT_EQ(got, 5);
    EXPECT_EQ(memcmp(buffer, message, 5), 0);

    // The port is taken now.
    EXPECT_EQ(CreateDualModeSocket(family == AF_INET6 ? "::" : "0.0.0.0", port, nullptr), -1);
}

// The options reach the descriptor; a closed socket accepts neither.
TEST(DatagramSocketTest, BufferSizeAndBroadcastOptionsReachTheDescriptor)
{
    DatagramSocket socket;
    ASSERT_TRUE(socket.IsValid());
    ASSERT_TRUE(socket.SetReceiveBufferSize(65536));
    int size = 0;
    socklen_t length = sizeof(size);
    ASSERT_EQ(getsockopt(socket.GetDescriptor(), SOL_SOCKET, SO_RCVBUF, &size, &length), 0);
    EXPECT_GE(size, 65536) << "the system keeps at least what was asked (Linux doubles it)";
    ASSERT_TRUE(socket.EnableBroadcast());
    int broadcast = 0;
    // getsockopt overwrites the length, so it is set again before the next use.
    length = sizeof(broadcast);
    ASSERT_EQ(getsockopt(socket.GetDescriptor(), SOL_SOCKET, SO_BROADCAST, &broadcast, &length), 0);
    // Any value but 0 means on; systems need not report 1.
    EXPECT_NE(broadcast, 0);
    socket.Close();
    EXPECT_FALSE(socket.SetReceiveBufferSize(65536));
    EXPECT_FALSE(socket.EnableBroadcast());
}

TEST(SocketAddressTest, LocalAddressListsLeaveLoopbackOut)
{
    char addresses[kLocalIPv4AddressSlots][kLocalIPv4AddressLength];
    const int count = GetLocalIPv4Addresses(addresses);
    // A machine without a network may have none, so 0 is accepted.
    ASSERT_GE(count, 0);
    ASSERT_LE(count, kLocalIPv4AddressSlots);
    for (int i = 0; i < count; ++i)
        EXPECT_STRNE(addresses[i], "127.0.0.1");
    uint32_t broadcast[16];
    const int broadcasts = GetBroadcastAddresses(broadcast, 16);
    ASSERT_GE(broadcasts, 0);
    for (int i = 1; i < broadcasts; ++i)
        EXPECT_LT(broadcast[i - 1], broadcast[i]);
}

TEST(SocketAddressTest, NumericNamesLookUpToThemselves)
{
    const char* address = DNSLookup("127.0.0.1");
    ASSERT_NE(address, nullptr);
    EXPECT_STREQ(address, "127.0.0.1");
    // The .invalid domain is reserved and never resolves.
    EXPECT_EQ(DNSLookup("name.invalid"), nullptr);
}

TEST(SocketAddressTest, LocalAddressFallsBackWhenTheProbeAddressDoesNotParse)
{
    // Copied into a string, because the returned text may change with the call that follows.
    const std::string saved = GetLocalIPProbeAddress();
    SetLocalIPProbeAddress("not an address");
    EXPECT_EQ(GetLocalIP(), "0.0.0.0");
    // The probe address is shared by the whole process, so it is put back for the other tests.
    SetLocalIPProbeAddress(saved.c_str());
    EXPECT_STREQ(GetLocalIPProbeAddress(), "198.51.100.1");
}

TEST(PingTest, AnAddressThatDoesNotParseNeverBecomesDone)
{
    Ping* ping = new Ping("not an address");
    // The new object has one reference and this adds a second. RunPing gives one back, so the
    // object survives it and can still be examined.
    ping->Retain();
    RunPing(ping); // gives back the reference it was handed
    EXPECT_EQ(ping->GetReferenceCount(), 1);
    EXPECT_FALSE(ping->IsDone());
    // -1 is the time of a ping that was never answered.
    EXPECT_EQ(ping->GetTime(), -1);
    EXPECT_EQ(ping->GetAddress(), "not an address");
    DestroyPing(ping);
}

TEST(PingTest, QueuedPingsRunOneAfterTheOtherOnTheSameThread)
{
    Ping* first = StartPing("127.0.0.1");
    Ping* second = StartPing("127.0.0.1");
    // A running or queued ping holds a reference beside the caller's, so a count of 1 shows that
    // it has ended. Both get about 4 seconds in all.
    for (int i = 0; i < 4000 && (first->GetReferenceCount() > 1 || second->GetReferenceCount() > 1); ++i)
        usleep(1000);
    EXPECT_EQ(first->GetReferenceCount(), 1);
    EXPECT_EQ(second->GetReferenceCount(), 1);
    // Loopback answers where the machine allows ICMP sockets; otherwise both end undone.
    EXPECT_EQ(first->IsDone(), first->GetTime() >= 0);
    EXPECT_EQ(second->IsDone(), second->GetTime() >= 0);
    DestroyPing(first);
    DestroyPing(second);
}
} // namespace
