#include <gtest/gtest.h>

#include <netinet/in.h>

#include <string>

#include "Runtime/Net/Transport/SNetLineLimiter.h"
#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Net/Transport/Tests/SNetTestSupport.h"

namespace
{
size_t Occurrences(const std::string& text, const std::string& line)
{
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
        ++count;
    return count;
}

TEST(SNetLineLimiterTest, EachLineIsPrintedOnceASecondWithTheCountOfTheRest)
{
    uint32_t now = 5000;
    SNetLineLimiter limiter([&now] { return now; });
    ConsoleText console;
    for (int i = 0; i < 1000; ++i)
        limiter.Print("Warning: bad {%d}\n", i);
    limiter.Print("Warning: other\n"); // a line of its own
    now = 5999;
    limiter.Print("Warning: bad {%d}\n", 1000);
    limiter.Flush();
    EXPECT_EQ(console.Text(), "Warning: bad {0}\nWarning: other\n");
    now = 6000;
    limiter.Flush();
    EXPECT_EQ(console.Text(), "Warning: bad {0}\nWarning: other\nLog: {1000} more in the last {1000} ms: Warning: bad "
                              "{1000}\n");
    // Held since the count was printed, then printed with the next line once the second is over.
    now = 6500;
    limiter.Print("Warning: bad {%d}\n", 1);
    now = 7000;
    limiter.Print("Warning: bad {%d}\n", 2);
    EXPECT_NE(console.Text().find("Log: {1} more in the last {1000} ms: Warning: bad {1}\nWarning: bad {2}\n"),
              std::string::npos);
}

// A flood of datagrams too short to hold a header costs a line, not a line each.
TEST(SNetLineLimiterTest, AFloodOfBadDatagramsPrintsFewLines)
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
    const uint8_t unknownConnection[8] = {0x7F, 0, 0, 0, 0, 0, 0, 0};
    ConsoleText console;
    for (int i = 0; i < 300; ++i)
    {
        manager.ReceiveDatagram(host, shortDatagram, sizeof(shortDatagram), &from, sizeof(from));
        manager.ReceiveDatagram(host, unknownConnection, sizeof(unknownConnection), &from, sizeof(from));
    }
    const std::string text = console.Text();
    const size_t shortLines =
        Occurrences(text, "Warning: Received packet has size less than Packet header, possible hack attack\n");
    const size_t unknownLines = Occurrences(text, "Warning: wrong connectionId in received user packet\n");
    EXPECT_GE(shortLines, 1u);
    EXPECT_LE(shortLines, 6u); // one a second, with its count
    EXPECT_GE(unknownLines, 1u);
    EXPECT_LE(unknownLines, 6u);
}
} // namespace
