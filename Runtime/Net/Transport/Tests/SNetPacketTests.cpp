#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Net/Transport/SNetConfig.h"
#include "Runtime/Net/Transport/SNetPacket.h"

namespace
{
SNetConnectionConfig OneUnreliableChannel(uint32_t connectTimeout)
{
    SNetConnectionConfig config;
    config.ConnectTimeout = connectTimeout;
    config.AddChannel(0);
    return config;
}

TEST(SNetConfigTest, ChecksumCoversTheAgreedFieldsBigEndian)
{
    EXPECT_EQ(OneUnreliableChannel(50).ComputeChecksum(), 0x30BF5E3Eu);
    EXPECT_EQ(OneUnreliableChannel(2000).ComputeChecksum(), 0xB2679F3Cu);
    SNetConnectionConfig other = OneUnreliableChannel(50);
    other.UsePlatformSpecificProtocols = 1;
    EXPECT_NE(other.ComputeChecksum(), 0x30BF5E3Eu);
}

TEST(SNetConfigTest, ChannelsStopAt254AndReliableKindsChooseTheAckWindow)
{
    SNetConnectionConfig config;
    EXPECT_EQ(config.AddChannel(0), 0);
    EXPECT_EQ(config.AckWindowKind, 0u);
    EXPECT_EQ(config.AddChannel(3), 1);
    EXPECT_EQ(config.AckWindowKind, 1u);
    config.InitIsAcksLong(true);
    EXPECT_EQ(config.AckWindowKind, 2u);
    while (config.Channels.size() < kSNetMaxChannels)
        config.AddChannel(0);
    EXPECT_EQ(config.AddChannel(0), 0); // the 255th
    EXPECT_EQ(config.Channels.size(), 254u);
    EXPECT_EQ(config.GetChannel(1), 3);
    EXPECT_EQ(config.GetChannel(254), 0);
    EXPECT_EQ(GetSNetQos(11).flags, 0);
}

TEST(SNetConfigTest, PacketSizeAndBandwidthLimits)
{
    SNetConnectionConfig config;
    EXPECT_FALSE(config.InitPacketSize(29));
    EXPECT_EQ(config.PacketSize, 1500);
    EXPECT_TRUE(config.InitPacketSize(30));
    config.PacketSize = 1500;
    config.InitialBandwidth = 0;
    config.MinUpdateTimeout = 10;
    EXPECT_EQ(config.EffectiveInitialBandwidth(), 150000u);
    SNetHostTopology topology(config, 4);
    EXPECT_EQ(topology.DefaultConfig.InitialBandwidth, 150000u);
    EXPECT_EQ(topology.AddSpecialConnectionConfig(config), 1);
    EXPECT_EQ(topology.TotalConnections(), 6);
}

TEST(SNetConfigTest, ZeroBandwidthFollowsTheUpdateTimeOutOrKeepsTheDefault)
{
    SNetConnectionConfig config;
    config.InitialBandwidth = 0;
    config.PacketSize = 1400;
    config.MinUpdateTimeout = 3;
    EXPECT_EQ(config.Resolved().InitialBandwidth, 466666u); // 1400 * 1000 / 3, rounded down
    config.MinUpdateTimeout = 0;
    EXPECT_EQ(config.Resolved().InitialBandwidth, 150000u);
    SNetHostTopology topology(config, 2);
    EXPECT_EQ(topology.DefaultConfig.InitialBandwidth, 150000u);
    topology.AddSpecialConnectionConfig(config);
    EXPECT_EQ(topology.SpecialConnectionConfigs[0].InitialBandwidth, 150000u);
}

TEST(SNetPacketTest, LengthsTakeOneByteBelow128)
{
    uint8_t out[2];
    ASSERT_EQ(WriteSNetLength(out, 127), 1u);
    EXPECT_EQ(out[0], 0x7F);
    ASSERT_EQ(WriteSNetLength(out, 128), 2u);
    EXPECT_EQ(out[0], 0x80);
    EXPECT_EQ(out[1], 0x80);
    uint16_t length = 0;
    EXPECT_EQ(ReadSNetLength(out, 2, &length), 2u);
    EXPECT_EQ(length, 128);
    EXPECT_EQ(ReadSNetLength(out, 1, &length), 0u);
}

TEST(SNetPacketTest, ConnectRequestLayout)
{
    uint8_t request[kSNetConnectRequestSize];
    WriteSNetConnectRequest(request, {7, 0x1235, 3, 0}, 1, 0x30BF5E3E);
    const std::vector<uint8_t> bytes(request, request + sizeof(request));
    const std::vector<uint8_t> expected = {0, 0, 1, 0, 7, 0x12, 0x35, 0, 3, 0, 0, 1, 0, 2, 0, 0x30, 0xBF, 0x5E, 0x3E};
    EXPECT_EQ(bytes, expected);
    WriteSNetConnectRequest(request, {7, 0x1235, 3, 0}, 0, 0x30BF5E3E);
    EXPECT_EQ(ReadBE32(request + 11), kSNetLibraryVersionOld);
    EXPECT_EQ(ReadLE32(request + 15), 0x30BF5E3Eu);
}

TEST(SNetPacketTest, PingCarriesTheReceiversSessionReversed)
{
    uint8_t ping[kSNetPingSize];
    WriteSNetPing(ping, {9, 0x0101, 2, 5}, {1000, 900, 4, 1, 2, 0xABCD});
    EXPECT_EQ(ping[25], 0xCD);
    EXPECT_EQ(ping[26], 0xAB);
    SNetPingFields fields;
    ASSERT_TRUE(ReadSNetPing(ping, sizeof(ping), &fields));
    EXPECT_EQ(fields.receiverSession, 0xABCD);
    EXPECT_EQ(fields.echo, 900u);
    EXPECT_FALSE(ReadSNetPing(ping, 26, &fields));
    EXPECT_FALSE(ReadSNetPing(ping, 28, &fields));
    EXPECT_EQ(ReadSNetRouting(ping).receiverConnection, 5);
}

struct Collected final : SNetMessageVisitor
{
    bool acceptGroups = true;
    std::vector<uint16_t> groups;
    std::vector<SNetParsedMessage> messages;
    bool OnReliableGroup(uint16_t id) override
    {
        groups.push_back(id);
        return acceptGroups;
    }
    bool OnMessage(const SNetParsedMessage& message) override
    {
        messages.push_back(message);
        return true;
    }
};

TEST(SNetPacketTest, CurrentLayoutParsesGroupsCombinedItemsAndFragments)
{
    const uint8_t kinds[] = {0, 3, 1, 8, 2};
    // channel 0 combined {"ab","c"}; group id 5 holding channel 1 "xy"; fragment 1 of 3 on channel 2;
    // all-cost id 9 on channel 3; sequence 4 on channel 4.
    const std::vector<uint8_t> area = {254, 0, 5,   2, 'a', 'b', 1,   'c', 2, 4, 1, 1, 3, 'z', 3,  3,
                                       0,   9, 'q', 4, 2,   4,   'w', 255, 6, 0, 5, 1, 2, 'x', 'y'};
    Collected seen;
    ASSERT_EQ(ParseSNetMessages(area.data(), area.size(), kinds, 5, 1, false, seen), kSNetParseOk);
    ASSERT_EQ(seen.messages.size(), 5u);
    EXPECT_TRUE(seen.messages[0].combined);
    EXPECT_EQ(seen.messages[1].fragmentIndex, 1);
    EXPECT_EQ(seen.messages[1].fragmentCount, 3);
    EXPECT_EQ(seen.messages[2].reliableId, 9);
    EXPECT_EQ(seen.messages[3].sequence, 4);
    EXPECT_TRUE(seen.messages[4].inGroup);
    EXPECT_EQ(seen.messages[4].reliableId, 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(seen.messages[4].payload), seen.messages[4].payloadSize), "xy");

    Collected old;
    old.acceptGroups = false;
    const std::vector<uint8_t> oldGroup = {255, 6, 0, 5, 1, 2, 'x', 'y'};
    ASSERT_EQ(ParseSNetMessages(oldGroup.data(), oldGroup.size(), kinds, 5, 1, false, old), kSNetParseOk);
    EXPECT_TRUE(old.messages.empty());
}

TEST(SNetPacketTest, MalformedAreasAreRefusedWithTheirWarning)
{
    const uint8_t kinds[] = {0, 1};
    struct Case
    {
        std::vector<uint8_t> area;
        int protocol;
        SNetParseResult result;
    };
    const Case cases[] = {
        {{0}, 1, kSNetParseMalformed},                         // one byte left
        {{0, 0x85}, 1, kSNetParseMalformed},                   // two-byte length cut
        {{0, 5, 'a'}, 1, kSNetParseMalformed},                 // length past the data
        {{254, 0}, 1, kSNetParseMalformedCombined},            // one byte after the marker
        {{7, 0}, 1, kSNetParseUnknownChannel},                 // no channel 7
        {{254, 0, 2, 5, 'a'}, 1, kSNetParseMalformedCombined}, // sub-message past its message
        {{1, 4, 1, 0, 0, 'a'}, 1, kSNetParseBadFragment},      // count 0
        {{1, 4, 1, 3, 3, 'a'}, 1, kSNetParseBadFragment},      // index not below count
        {{1, 4, 1, 0, 129, 'a'}, 1, kSNetParseBadFragment},    // count above 128
        {{255, 1, 0}, 1, kSNetParseMalformed},                 // group shorter than its id
        {{0, 0}, 0, kSNetParseMalformed},                      // old layout: fewer than 3
        {{0, 0, 2}, 0, kSNetParseMalformed},                   // old layout: length below its header
        {{5, 0, 3}, 0, kSNetParseMalformed},                   // old layout: no such channel
    };
    for (const Case& c : cases)
    {
        Collected seen;
        EXPECT_EQ(ParseSNetMessages(c.area.data(), c.area.size(), kinds, 2, c.protocol, false, seen), c.result)
            << "case of " << c.area.size() << " bytes, first " << int(c.area[0]);
    }
    EXPECT_STREQ(SNetParseWarning(kSNetParseBadFragment),
                 "Warning: this packet is not well formed. Possible hack attack, connection will be closed. \n");
}

TEST(SNetPacketTest, FragmentSetsKeepTheirCount)
{
    EXPECT_TRUE(IsSNetFragmentHeaderValid(0, 4, 0));
    EXPECT_TRUE(IsSNetFragmentHeaderValid(3, 4, 4));
    EXPECT_FALSE(IsSNetFragmentHeaderValid(1, 5, 4));
    EXPECT_TRUE(IsSNetFragmentHeaderValid(127, 128, 0));
}

TEST(SNetWindowTest, PacketIdsCountLossesAndRefuseRepeats)
{
    SNetPacketIdWindow window;
    int lost = 0;
    EXPECT_EQ(window.Accept(65530, &lost), SNetPacketIdWindow::kAccepted);
    EXPECT_EQ(window.Accept(2, &lost), SNetPacketIdWindow::kAccepted); // wraps
    EXPECT_EQ(lost, 0);                                                // ids before the first are not lost
    EXPECT_EQ(window.Accept(65535, &lost), SNetPacketIdWindow::kAccepted);
    EXPECT_EQ(window.Accept(65535, &lost), SNetPacketIdWindow::kDuplicate);
    // Ids the peer cannot have sent next are outside and leave the window as it was.
    const uint16_t newest = window.newest;
    for (uint16_t outside : {uint16_t(2 + 513), uint16_t(2 - 512), uint16_t(2 + 30000)})
    {
        EXPECT_EQ(window.Check(outside), SNetPacketIdWindow::kOutside) << outside;
        EXPECT_EQ(window.Accept(outside, &lost), SNetPacketIdWindow::kOutside) << outside;
        EXPECT_EQ(window.newest, newest);
    }
    EXPECT_EQ(window.Check(65535), SNetPacketIdWindow::kDuplicate);
    EXPECT_EQ(window.Check(65533), SNetPacketIdWindow::kAccepted); // never seen, inside
    // Moving 512 ahead pushes the whole window out: the six ids between 65530 and 2 that never came are lost.
    EXPECT_EQ(window.Accept(2 + 512, &lost), SNetPacketIdWindow::kAccepted);
    EXPECT_EQ(lost, 6);
}

TEST(SNetWindowTest, ReliableIdsMoveTheWindowOnlyWhenTheOldOnesArrived)
{
    SNetReliableWindow window;
    window.Reset(32);
    EXPECT_EQ(window.Accept(33), SNetReliableWindow::kTooYoung);
    EXPECT_EQ(window.Accept(32), SNetReliableWindow::kAccepted); // every older id counts as arrived after a reset
    EXPECT_EQ(window.Accept(34), SNetReliableWindow::kOldNotAcknowledged);
    for (uint16_t id = 1; id < 32; ++id)
        EXPECT_EQ(window.Accept(id), SNetReliableWindow::kAccepted) << id;
    EXPECT_EQ(window.Accept(0), SNetReliableWindow::kTooOld);
    EXPECT_EQ(window.Accept(20), SNetReliableWindow::kDuplicate);
    EXPECT_EQ(window.Accept(34), SNetReliableWindow::kAccepted);
}

TEST(SNetBandwidthTest, BucketChargesRefillsAndAdjusts)
{
    SNetBandwidthBucket bucket;
    bucket.Setup(1000, 2.0f, 0, true);
    EXPECT_EQ(bucket.Charge(2000, 0), 0u);
    EXPECT_GT(bucket.Charge(100, 0), 0u);
    EXPECT_EQ(bucket.Charge(100, 100), 0u); // 100 ms refilled 100 bytes
    bucket.Adjust(0, 5);
    EXPECT_EQ(bucket.allowedRate, 1000u); // capped at the maximum
    bucket.Adjust(50, 5);
    EXPECT_EQ(bucket.allowedRate, 875u);
    bucket.Setup(1u << 30, 1.0f, 0, false);
    EXPECT_EQ(bucket.maximumRate, 0xFFFFFFFu);
}
} // namespace
