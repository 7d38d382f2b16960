#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Net/Cluster/ClusterInputManager.h"
#include "Runtime/Net/Cluster/ClusterNetwork.h"
#include "Runtime/Net/Cluster/VRPNRemote.h"
#include "Runtime/Net/Transport/Tests/SNetTestSupport.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"
#include "Runtime/Shell/Settings/BuildSettings.h"

namespace
{
const TypeSystemTestRegistration s_Classes([](TypeRegistry& registry)
                                           { ClusterInputManager::RegisterClass(registry); });

// A cluster input manager in its slot and a build with cluster rendering,
// with the devices started; everything put back afterwards.
class ClusterInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = Object::Produce<ClusterInputManager>(0, kMemBaseObject);
        m_Manager->Reset();
        m_SavedManager = GlobalManagerSlots::GetManager(kClusterInputManagerSlot);
        GlobalManagerSlots::SetManager(kClusterInputManagerSlot, m_Manager);
        m_Build = Object::Produce<BuildSettings>(0, kMemBaseObject);
        m_Build->hasClusterRendering = true;
        m_SavedBuild = GlobalManagerSlots::GetManager(kBuildSettingsSlot);
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, m_Build);
        StartClusterInput();
        GetVRPNReportSource().Clear();
    }
    void TearDown() override
    {
        CleanupClusterInput();
        GetVRPNReportSource().Clear();
        GlobalManagerSlots::SetManager(kClusterInputManagerSlot, m_SavedManager);
        GlobalManagerSlots::SetManager(kBuildSettingsSlot, m_SavedBuild);
        DestroyObjectInstance(m_Manager);
        DestroyObjectInstance(m_Build);
    }
    void Frame() { GetPlayerLoopPhase(PlayerLoopPhase::kClusterInputUpdate)(); }
    ClusterInput* Entry(const char* name) { return m_Manager->FindInput(name); }

    ClusterInputManager* m_Manager = nullptr;
    BuildSettings* m_Build = nullptr;
    Object* m_SavedManager = nullptr;
    Object* m_SavedBuild = nullptr;
};

TEST_F(ClusterInputTest, AReportShowsInTheFrameAfterItArrived)
{
    ASSERT_NE(GetPlayerLoopPhase(PlayerLoopPhase::kClusterInputUpdate), nullptr);
    ASSERT_TRUE(m_Manager->AddInput("fire", "Wand", "vrpn.local", 2, kClusterInputButton));
    ASSERT_TRUE(m_Manager->AddInput("stick", "Wand", "vrpn.local", 1, kClusterInputAxis));
    ASSERT_TRUE(m_Manager->AddInput("head", "Head", "vrpn.local", 0, kClusterInputTracker));
    Frame(); // the devices are made
    EXPECT_EQ(GetClusterInputDevices()->GetDeviceCount(), 3u);
    GetVRPNReportSource().PushButton("Wand@vrpn.local", {2, 1});
    vrpn_ANALOGCB analog = {2, {0.25, 0.75}};
    GetVRPNReportSource().PushAnalog("Wand@vrpn.local", analog);
    GetVRPNReportSource().PushTracker("Head@vrpn.local", {0, {1, 2, 3}, {0, 0, 1, 0}});
    Frame(); // entries read first, then the reports arrive
    EXPECT_FALSE(Entry("fire")->buttonValue);
    Frame();
    EXPECT_TRUE(Entry("fire")->buttonValue);
    EXPECT_EQ(Entry("stick")->axisValue, 0.75f);
    EXPECT_EQ(Entry("head")->trackerPosition.y, 2.0f);
    EXPECT_EQ(Entry("head")->trackerRotation.z, 1.0f);
    EXPECT_EQ(Entry("fire")->deviceKey, String("buttonWand"));

    GetVRPNReportSource().SetServerConnected("vrpn.local", true);
    EXPECT_TRUE(m_Manager->CheckConnectionToServer("fire"));
    EXPECT_FALSE(m_Manager->CheckConnectionToServer("nobody"));
}

TEST_F(ClusterInputTest, SlotsOutsideTheRecordReadDefaultsAndReportsOutsideAreIgnored)
{
    m_Manager->AddInput("far", "Wand", "vrpn.local", 40, kClusterInputButton);
    m_Manager->AddInput("below", "Wand", "vrpn.local", -1, kClusterInputAxis);
    m_Manager->AddInput("lost", "Head", "vrpn.local", 32, kClusterInputTracker);
    m_Manager->AddInput("none", "Wand", "", 0, kClusterInputAxis);
    Frame();
    GetVRPNReportSource().PushButton("Wand@vrpn.local", {32, 1});
    GetVRPNReportSource().PushButton("Wand@vrpn.local", {-5, 1});
    GetVRPNReportSource().PushTracker("Head@vrpn.local", {-1, {1, 1, 1}, {1, 0, 0, 0}});
    vrpn_ANALOGCB many = {200, {}};
    for (int i = 0; i < 128; ++i)
        many.channel[i] = i;
    GetVRPNReportSource().PushAnalog("Wand@vrpn.local", many);
    Frame();
    Frame();
    EXPECT_FALSE(Entry("far")->buttonValue);
    EXPECT_EQ(Entry("below")->axisValue, 0.0f);
    EXPECT_EQ(Entry("lost")->trackerRotation.w, 1.0f);
    EXPECT_EQ(Entry("none")->axisValue, 0.0f);
    // Only the first 32 channels are kept; channel 31 holds 31.
    m_Manager->EditInput("below", "Wand", "vrpn.local", 31, kClusterInputAxis);
    Frame();
    EXPECT_EQ(Entry("below")->axisValue, 31.0f);
    EXPECT_EQ(GetClusterInputDevices()->GetDeviceCount(), 3u); // the empty server made none
}

TEST_F(ClusterInputTest, AddAndEditRefuseWithTheirLines)
{
    ClusterInput serialized;
    serialized.m_Name = "saved";
    m_Manager->GetInputs().push_back(serialized);
    ConsoleText console;
    EXPECT_FALSE(m_Manager->AddInput("saved", "d", "s", 0, 0));
    EXPECT_TRUE(m_Manager->AddInput("mine", "d", "s", 0, kClusterInputCustom));
    EXPECT_FALSE(m_Manager->AddInput("mine", "d", "s", 0, 0));
    EXPECT_FALSE(m_Manager->EditInput("saved", "d", "s", 0, 0));
    EXPECT_FALSE(m_Manager->EditInput("other", "d", "s", 0, 0));
    const std::string text = console.Text();
    for (const char* line :
         {"Cluster Input : Cannot add input saved. It existed in serialized Cluster Input. Check Project Settings > "
          "Cluster Input.\n",
          "Cluster Input : Cannot add input mine. It was added before. Use EditInput if you like to edit added "
          "input.\n",
          "Cluster Input : Cannot Edit input saved. It existed in serialized Cluster Input. Edit at Project Settings > "
          "Cluster Input.\n",
          "Cluster Input : Cannot find input other. Use AddInput if you like to add a new input entry.\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // A custom entry keeps what is set through the update.
    Entry("mine")->axisValue = 4.5f;
    Frame();
    EXPECT_EQ(Entry("mine")->axisValue, 4.5f);
}

TEST_F(ClusterInputTest, ValuesTravelAs33ByteRecordsInListOrder)
{
    ClusterInput serialized;
    serialized.m_Name = "a";
    serialized.buttonValue = true;
    serialized.axisValue = 1.5f;
    m_Manager->GetInputs().push_back(serialized);
    m_Manager->AddInput("b", "", "", 0, kClusterInputCustom);
    Entry("b")->trackerRotation = Quaternionf(0.5f, 0.0f, 0.0f, 0.5f);
    std::vector<uint8_t> bytes;
    m_Manager->WriteClusterValues(bytes);
    ASSERT_EQ(bytes.size(), 66u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 1, bytes.begin() + 5)), (std::vector<uint8_t>{0, 0, 0xC0, 0x3F}));
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 33 + 17, bytes.begin() + 33 + 21)),
              (std::vector<uint8_t>{0, 0, 0, 0x3F}));
    Entry("a")->buttonValue = false;
    Entry("b")->trackerRotation = Quaternionf();
    size_t offset = 0;
    ASSERT_TRUE(m_Manager->ReadClusterValues(bytes.data(), bytes.size(), offset));
    EXPECT_EQ(offset, 66u);
    EXPECT_TRUE(Entry("a")->buttonValue);
    EXPECT_EQ(Entry("b")->trackerRotation.x, 0.5f);
    offset = 40;
    EXPECT_FALSE(m_Manager->ReadClusterValues(bytes.data(), bytes.size(), offset));
}

TEST_F(ClusterInputTest, OnlyTheSerializedEntriesAreStoredWithAlignedStrings)
{
    ClusterInput serialized;
    serialized.m_Name = "ab";
    serialized.m_DeviceName = "dev";
    serialized.m_Index = 5;
    serialized.m_Type = kClusterInputTracker;
    serialized.axisValue = 3.0f;
    m_Manager->GetInputs().push_back(serialized);
    m_Manager->AddInput("added", "", "", 0, 0);
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        m_Manager->TransferBinaryWrite(writer);
    }
    const std::vector<uint8_t> expected = {1,   0,   0,   0, 2, 0, 0, 0, 'a', 'b', 0, 0, 3, 0, 0, 0,
                                           'd', 'e', 'v', 0, 0, 0, 0, 0, 5,   0,   0, 0, 2, 0, 0, 0};
    ASSERT_GE(bytes.Size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.Data() + bytes.Size() - expected.size(), bytes.Data() + bytes.Size()),
              expected);
    ClusterInputManager* read = Object::Produce<ClusterInputManager>(0, kMemBaseObject);
    BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemTempAlloc);
    read->TransferBinaryRead(reader);
    ASSERT_EQ(read->GetInputs().size(), 1u);
    EXPECT_EQ(read->GetInputs()[0].m_DeviceName, String("dev"));
    EXPECT_EQ(read->GetInputs()[0].m_Type, kClusterInputTracker);
    EXPECT_EQ(read->GetInputs()[0].axisValue, 0.0f); // loaded entries start from defaults
    EXPECT_TRUE(read->GetInputs()[0].keyStale);
    EXPECT_TRUE(read->GetAddedInputs().empty());
    DestroyObjectInstance(read);
}

TEST(ClusterLinkTest, AMasterAddressOver127CharactersIsRefused)
{
    LogEntryCapture log;
    const std::string longAddress = std::string(120, '1') + ".2.3.4:5";
    ClusterSlaveLink link(longAddress.c_str(), "127.0.0.1:0", 3500, 3000);
    EXPECT_GE(link.GetHostId(), 0);
    const std::vector<std::string> messages = log.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Invalid IP format"), messages.end());
    link.Subscribe(); // no address kept: nothing to connect to
    EXPECT_EQ(link.GetReceiveBufferSize(), 64);
}

TEST(ClusterInputModuleTest, WithoutClusterRenderingNothingStarts)
{
    BuildSettings* build = Object::Produce<BuildSettings>(0, kMemBaseObject);
    Object* saved = GlobalManagerSlots::GetManager(kBuildSettingsSlot);
    GlobalManagerSlots::SetManager(kBuildSettingsSlot, build);
    StartClusterInput();
    EXPECT_EQ(GetClusterInputDevices(), nullptr);
    EXPECT_EQ(GetPlayerLoopPhase(PlayerLoopPhase::kClusterInputUpdate), nullptr);
    GlobalManagerSlots::SetManager(kBuildSettingsSlot, saved);
    DestroyObjectInstance(build);
}

TEST(ClusterAddressTest, PartsAreCheckedAndBounded)
{
    struct Case
    {
        const char* text;
        bool parses;
        const char* ip;
        int port;
    };
    const Case cases[] = {
        {"127.0.0.1:7000", true, "127.0.0.1", 7000},
        {"udp://10.0.0.2:*", true, "10.0.0.2", 0},
        {"*:12", true, "*", 12},
        {"a/b/1.2.3.4:5", true, "1.2.3.4", 5},
        {"127.0.0.1", false, "", 0},
        {"127.0.0.1:8a", false, "", 0},
        {"1234567890.123456:1", false, "", 0},
        {"1.2.3.4:12345678", false, "", 0},
        {"host:80", false, "", 0},
    };
    for (const Case& c : cases)
    {
        String ip;
        int port = -1;
        EXPECT_EQ(ParseClusterAddress(c.text, ip, port), c.parses) << c.text;
        if (c.parses)
        {
            EXPECT_EQ(ip, String(c.ip)) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}
} // namespace
