/*
 * Feeds one host a burst of two kinds of unusable datagram and counts the warnings in the captured
 * console text, so that each kind must be reported at least once but not once per datagram.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>

#include <string>

#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Net/Transport/Tests/SNetTestSupport.h"

namespace
{
size_t Occurrences(const std::string& text, const std::string& line)
{
    size_t count = 0;
    // Resumes after the whole match, so matches never overlap; an empty line would never advance
    // and loop forever.
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
        ++count;
    return count;
}

// A flood of datagrams too short to hold a header costs a line, not a line each.
TEST(SNetStrangerLinesTest, AFloodOfBadDatagramsPrintsFewLines)
{
    SNetManager manager{SNetGlobalConfig()};
    SNetConnectionConfig config;
    config.AddChannel(0);
    const int host = manager.AddHost(SNetHostTopology(config, 2), "127.0.0.1", 0);
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    from.sin_port = htons(9);
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const uint8_t shortDatagram[4] = {0, 0, 1, 0};
    // Long enough to pass the size check, so it reaches the connection lookup instead.
    const uint8_t unknownConnection[8] = {0x7F, 0, 0, 0, 0, 0, 0, 0};
    ConsoleText console;
    for (int i = 0; i < 300; ++i)
    {
        // Called directly, so no socket delivery can lose or delay a datagram.
        manager.ReceiveDatagram(host, shortDatagram, sizeof(shortDatagram), &from, sizeof(from));
        manager.ReceiveDatagram(host, unknownConnection, sizeof(unknownConnection), &from, sizeof(from));
    }
    const std::string text = console.Text();
    // The trailing newline is part of the match, so a warning with text appended is not counted.
    const size_t shortLines =
        Occurrences(text, "Warning: Received packet has size less than Packet header, possible hack attack\n");
    const size_t unknownLines = Occurrences(text, "Warning: wrong connectionId in received user packet\n");
    EXPECT_GE(shortLines, 1u);
    EXPECT_LE(shortLines, 6u); // one a second, with its count
    EXPECT_GE(unknownLines, 1u);
    EXPECT_LE(unknownLines, 6u);
}
} // namespace
