/*
 * Joins a password-protected peer again and again from chosen loopback addresses and checks how
 * repeated wrong passwords shut out one address for a time. The listener's clock is a plain number
 * the test moves, so the 60 seconds pass without waiting and the limit is met to the millisecond.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Net/Legacy/RakNet/RakPeerInterface.h"
#include "Runtime/Net/Legacy/Tests/LegacyNetTestSupport.h"

namespace
{
using namespace LegacyNetTest;

// A password-protected listening peer on its own clock.
struct Listener
{
    // Declared before the peer, whose clock function reads it.
    uint32_t now = 1000;
    RakPeerInterface peer{[this] { return now; }};
    Listener()
    {
        SocketDescriptor where;
        strcpy(where.hostAddress, "127.0.0.1");
        EXPECT_TRUE(peer.Startup(8, 1, &where, 1));
        peer.SetMaximumIncomingConnections(8);
        peer.SetIncomingPassword("secret", 6);
    }
    // What a new client from the address hears when it joins with the password.
    uint8_t Join(const char* from, const char* password)
    {
        // A new client for each attempt, so nothing carries over except what the listener
        // remembers about the address.
        RawPeer client(1, 0, from);
        EXPECT_TRUE(
            client.peer.Connect("127.0.0.1", peer.GetInternalID().port, password, static_cast<int>(strlen(password))));
        uint8_t outcome = 0;
        PumpUntil(
            [&]
            {
                // Both ends run on this thread, so the listener has to be served in the same loop
                // as the client. The result stays 0 if neither answer comes in time.
                while (Packet* packet = peer.Receive())
                    peer.DeallocatePacket(packet);
                client.Poll();
            },
            [&]
            {
                for (uint8_t id : {ID_CONNECTION_REQUEST_ACCEPTED, ID_INVALID_PASSWORD})
                    if (client.Find(id) >= 0)
                        outcome = id;
                return outcome != 0;
            });
        return outcome;
    }
};

TEST(PeerPasswordTest, AnAddressGivingWrongPasswordsIsRefusedForAWhile)
{
    Listener listener;
    LogCapture log;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(listener.Join("127.0.0.1", "guess"), ID_INVALID_PASSWORD);
    EXPECT_TRUE(Logged(log, "Too many wrong passwords from 127.0.0.1: its connections are refused for 60 seconds"));
    // Even the right password, from that address only.
    EXPECT_EQ(listener.Join("127.0.0.1", "secret"), ID_INVALID_PASSWORD);
    EXPECT_EQ(listener.Join("127.0.0.2", "secret"), ID_CONNECTION_REQUEST_ACCEPTED);
    // The refusal began at 1000, so 60999 is its last millisecond and 61000 the first one free.
    // The attempts made in between do not prolong it.
    listener.now += 59999;
    EXPECT_EQ(listener.Join("127.0.0.1", "secret"), ID_INVALID_PASSWORD);
    listener.now += 1;
    EXPECT_EQ(listener.Join("127.0.0.1", "secret"), ID_CONNECTION_REQUEST_ACCEPTED);
    // The count starts again: four wrong ones are not yet too many.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(listener.Join("127.0.0.1", "guess"), ID_INVALID_PASSWORD);
    EXPECT_EQ(listener.Join("127.0.0.1", "secret"), ID_CONNECTION_REQUEST_ACCEPTED);
}
} // namespace
