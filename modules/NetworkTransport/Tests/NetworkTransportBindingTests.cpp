// The transport bindings run as script cases over the process-wide
// transport, which every case leaves stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <thread>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Scripting/ManagedHandle.h"
#include "Runtime/Mono/Runtime/ManagedCall.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Net/Transport/SNetConfig.h"
#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// Runs static methods of the managed class NetworkTransportBindingCases through Mono and checks
// what comes back: a text the script composed, or a configuration object whose native record is
// read in place. Around the call the tests also look at native state, such as captured log lines
// and whether the transport is started. That transport is shared by the whole process, so the
// fixture shuts it down both before and after a test. Tests that need it configured before the
// script runs start it themselves with SNetInit.
class NetworkTransportBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no case calls into Mono
        // without a runtime.
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        SNetShutdown();
    }
    void TearDown() override { SNetShutdown(); }

    // The case's answer object (a text or a configuration object).
    static ScriptingObjectPtr Invoke(const char* name, ScriptingObjectPtr argument = nullptr)
    {
        // The parameter count is part of the lookup, so a null argument selects the method without
        // parameters; a one-parameter case cannot be handed null through here.
        ManagedCall call(
            FindScriptingMethodByName(GetScriptingType("Game.dll", "GameCode", "NetworkTransportBindingCases"), name,
                                      argument != nullptr ? 1 : 0));
        if (argument != nullptr)
            call.AddObject(argument);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        // Non-fatal because gtest's ASSERT macros work only in functions returning void, and this
        // one has a result to hand back.
        EXPECT_EQ(exception, nullptr) << name;
        return result;
    }
    static std::string Text(ScriptingObjectPtr text)
    {
        // A missing string reads as "null", so it cannot pass for the empty answer that several
        // tests expect. The characters are copied into the std::string before the temporary UTF-8
        // text is destroyed.
        return text != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(text)).CStr() : "null";
    }
    // The native record a configuration object keeps in its first field.
    template <class Record> static const Record& RecordOf(ScriptingObjectPtr object)
    {
        // The first field starts right after the object header and holds a pointer, which memcpy
        // reads without assuming alignment or type. The result refers to the native record itself,
        // not a copy, and nothing checks that Record fits the object.
        const Record* record = nullptr;
        std::memcpy(&record, reinterpret_cast<const char*>(object) + ScriptingObjectHeaderSize(), sizeof(record));
        return *record;
    }

    static std::string RunCase(const char* name)
    {
        ManagedCall call(FindScriptingMethodByName(
            GetScriptingType("Game.dll", "GameCode", "NetworkTransportBindingCases"), name, 0));
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = call.Invoke(&exception);
        EXPECT_EQ(exception, nullptr) << name;
        return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result)).CStr() : "null";
    }
};

TEST_F(NetworkTransportBindingTest, OperationsBeforeInitRaiseTheStartMessage)
{
    EXPECT_EQ(RunCase("BeforeInit"), "");
    // The refused operations must not have started the transport as a side effect.
    EXPECT_FALSE(SNetIsStarted());
}

TEST_F(NetworkTransportBindingTest, ConfigRecordsKeepTheirLimits)
{
    LogCapture log;
    EXPECT_EQ(RunCase("Configs"), "");
    // The capture has to exist before the case runs; a count of exactly one also catches a message
    // logged twice.
    EXPECT_EQ(log.Count("exceeded channel limit, maximum allowed channels is 255"), 1u);
    EXPECT_EQ(log.Count("Packet size {29} is too small, min MTU {30}"), 1u);
}

TEST_F(NetworkTransportBindingTest, ScriptsConnectTwoHostsAndExchangeAMessage)
{
    LogCapture log;
    EXPECT_EQ(RunCase("Loopback"), "");
    EXPECT_EQ(log.Count("network simulation allowed only for editor or developer build or in debug mode only"), 1u);
    // Checked before TearDown, so it is the script's own shutdown that is being tested.
    EXPECT_FALSE(SNetIsStarted());
}

// Announcements go to loopback only, as the transport's own discovery tests send them.
TEST_F(NetworkTransportBindingTest, ScriptsDiscoverAHostMulticastAndReachTheRelayAndWebSocketCalls)
{
    // Started natively so that the manager exists and has its broadcast address before the script
    // announces anything.
    SNetInit();
    sockaddr_in loopback = {};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    GetSNetManager()->SetBroadcastAddresses({loopback});
    LogCapture log;
    EXPECT_EQ(RunCase("DiscoveryMulticastAndRelay"), "");
    EXPECT_EQ(log.Count("No Multicast operation was invoked"), 1u);
    EXPECT_EQ(log.Count("Wrong ip address {no such address} or port {9}"), 1u);
}

// Send on the WebSocket host succeeds: it has no datagram queue to flush.
TEST_F(NetworkTransportBindingTest, SendOnTheWebSocketHostSucceedsWithoutAnError)
{
    SNetInit();
    SNetConnectionConfig config;
    for (int channel = 0; channel < 3; ++channel) // the script sends on channel 2
        config.AddChannel(0);
    // Port 0 lets the system pick a free port, which GetHostPort reports to the connecting side
    // below.
    ASSERT_EQ(GetSNetManager()->AddWsHost(SNetHostTopology(config, 2), "127.0.0.1", 0), kSNetWebSocketHostId);
    // A second manager, separate from the process-wide one, plays the remote end. Both can use the
    // same WebSocket host id because each manager has its own hosts.
    SNetManager peer{SNetGlobalConfig()};
    ASSERT_EQ(peer.AddWsHost(SNetHostTopology(config, 2), "127.0.0.1", 0), kSNetWebSocketHostId);
    uint8_t error = 0;
    ASSERT_GT(
        peer.Connect(kSNetWebSocketHostId, "127.0.0.1", GetSNetManager()->GetHostPort(kSNetWebSocketHostId), 0, &error),
        0);
    LogCapture log;
    EXPECT_EQ(RunCase("WebSocketSend"), "");
    EXPECT_EQ(log.Count("host id out of bound id {65534} max id should be greater 0 and less than {16}"), 0u);
    uint8_t buffer[16];
    int host = 0, connection = 0, channel = 0, size = 0;
    SNetEventType type = EventNothing;
    // Polls with a limit, so a lost message fails the assertion below instead of hanging. Only
    // empty rounds sleep, giving roughly four seconds at least; other events, such as a
    // connection, are passed over.
    for (int round = 0; round < 4000 && type != EventData; ++round)
    {
        type = peer.Receive(&host, &connection, &channel, buffer, sizeof(buffer), &size, &error);
        if (type == EventNothing)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(type, EventData);
    EXPECT_EQ(channel, 2);
    EXPECT_EQ(std::string(buffer, buffer + size), std::string("\x04\x05\x06"));
}

TEST_F(NetworkTransportBindingTest, ANewConnectionConfigHoldsTheDefaults)
{
    const SNetConnectionConfig& config = RecordOf<SNetConnectionConfig>(Invoke("NewConfig"));
    EXPECT_EQ(config.PacketSize, 1500);
    EXPECT_EQ(config.FragmentSize, 500);
    EXPECT_EQ(config.AckDelay, 33u);
    EXPECT_EQ(config.InitialBandwidth, 150000u);
    EXPECT_EQ(config.BandwidthPeakFactor, 2.0f);
    EXPECT_TRUE(config.Channels.empty());
}

TEST_F(NetworkTransportBindingTest, ChannelsAndPacketSizesRefuseWhatTheRecordCannotHold)
{
    ScriptingObjectPtr managed = Invoke("LongAcksConfig");
    // The configuration is used again after another script call, so a strong handle keeps the
    // collector from taking it in between.
    ManagedHandle keep;
    keep.AcquireStrong(managed);
    LogCapture log;
    EXPECT_EQ(Text(Invoke("Channels", managed)), "IndexOutOfRangeException PacketSize is too small\n"
                                                 "kinds 0 3 4\n"
                                                 "IndexOutOfRangeException requested channel greater than channel "
                                                 "size\n");
    EXPECT_EQ(log.Count("Packet size {29} is too small, min MTU {30}"), 1u);
    const SNetConnectionConfig& config = RecordOf<SNetConnectionConfig>(managed);
    // Still the default: the refused size of 29 was not stored.
    EXPECT_EQ(config.PacketSize, 1500);
    EXPECT_EQ(config.AckWindowKind, 2u); // reliable channels with long acks
    keep.Release();
}

// The transport's copy keeps the default bandwidth when it has no update time-out to divide by.
TEST_F(NetworkTransportBindingTest, ATopologyOfZeroBandwidthAndNoUpdateTimeOutKeepsTheDefaultBandwidth)
{
    const SNetHostTopology& topology = RecordOf<SNetHostTopology>(Invoke("ZeroBandwidthTopology"));
    EXPECT_EQ(topology.DefaultConfig.InitialBandwidth, 150000u);
    EXPECT_EQ(topology.DefaultConnectionCount, 4);
}

TEST_F(NetworkTransportBindingTest, ADisposedConfigurationIsGone)
{
    EXPECT_EQ(RunCase("Disposed"), "NullReferenceException GetRef\n"
                                   "NullReferenceException GetRef\n"
                                   "NullReferenceException GetRef\n");
}

// The statistics the transport does not keep answer 0 even without it.
TEST_F(NetworkTransportBindingTest, SceneIdsFollowTheLargestAddedAndUnkeptFiguresAreZero)
{
    EXPECT_EQ(RunCase("SceneIds"), "6 6 7 0\n"
                                   "zero 0 0 0 ''\n");
}

TEST_F(NetworkTransportBindingTest, BufferSizesOutsideTheArrayAreRefusedAndStatisticsNeedTheTransport)
{
    // Size 5 is one past the 4-byte array, and negative sizes are refused as well. The transport
    // is stopped throughout, so these refusals do not depend on it; only the later call raises the
    // start message.
    EXPECT_EQ(RunCase("ShortBuffers"),
              "ArgumentOutOfRangeException size 5 is outside the buffer's 4 bytes\n"
              "ArgumentOutOfRangeException size -1 is outside the buffer's 4 bytes\n"
              "ArgumentOutOfRangeException size 5 is outside the buffer's 4 bytes\n"
              "ArgumentOutOfRangeException size -2 is outside the buffer's 4 bytes\n"
              "ArgumentOutOfRangeException size 5 is outside the buffer's 4 bytes\n"
              "ArgumentOutOfRangeException size -1 is outside the buffer's 4 bytes\n"
              "ArgumentOutOfRangeException size 5 is outside the buffer's 4 bytes\n"
              "NullReferenceException Before using the library you should call Init() and do not forget to call "
              "Shutdown() afterwards\n"
              "started False\n");
}
} // namespace
