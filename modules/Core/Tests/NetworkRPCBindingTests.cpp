// Scripts' remote procedure calls through a network view of a running
// server: the RPC methods found by their attribute, the arguments checked
// and packed, and the local delivery unpacking them into managed values.
#include <gtest/gtest.h>

#include "Runtime/Mono/Behaviours/MonoBehaviour.h"
#include "Runtime/Mono/Tests/BehaviourTestSupport.h"
#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/NetworkView.h"
#include "Runtime/Net/Legacy/Tests/LegacyNetTestSupport.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Shell/Objects/GameObjectFactory.h"
#include "modules/Core/Tests/ScriptCaseSupport.h"

namespace
{
class NetworkRPCBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetMonoTestRuntime().manager, nullptr);
        m_Previous = GlobalManagerSlots::GetManager(kNetworkManagerSlot);
        m_Manager = Object::Produce<NetworkManager>();
        GlobalManagerSlots::SetManager(kNetworkManagerSlot, m_Manager);
        ASSERT_EQ(m_Manager->InitializeServer(2, 0, false), 0);
        m_Probe = CreateGameObject("Probe", "Transform", "NetworkView", nullptr);
        m_View = m_Probe->FindComponent<NetworkView>();
        m_View->SetViewID(NetworkViewID::Scene(1));
        ASSERT_NE(m_World.AddTo(*m_Probe, "RpcProbe"), nullptr);
        RecordedCalls().clear();
    }
    void TearDown() override
    {
        if (m_Probe != nullptr)
            DestroyGameObjectHierarchy(*m_Probe);
        m_Manager->Disconnect(0);
        GlobalManagerSlots::SetManager(kNetworkManagerSlot, m_Previous);
        DestroyObjectInstance(m_Manager);
    }

    BehaviourTestWorld m_World;
    Object* m_Previous = nullptr;
    NetworkManager* m_Manager = nullptr;
    GameObject* m_Probe = nullptr;
    NetworkView* m_View = nullptr;
};

TEST_F(NetworkRPCBindingTest, CallsToAllRunLocallyWithTheirArguments)
{
    RunScriptCase("NetworkRPCBindingCases", "CallAll", {m_View});
    EXPECT_EQ(RecordedCalls(), (std::vector<std::string>{"Count 7 seven 2", "WithInfo 3 -1", "Ints 3 6"}));
    RunScriptCase("NetworkRPCBindingCases", "ViewIdText", {m_View});
}

TEST_F(NetworkRPCBindingTest, RefusedDeclarationsAndArguments)
{
    RunScriptCase("NetworkRPCBindingCases", "WithoutAttribute", {m_View});
    RunScriptCase("NetworkRPCBindingCases", "InfoSupplied", {m_View});
    RunScriptCase("NetworkRPCBindingCases", "MismatchNamesBothTypes", {m_View});
    EXPECT_TRUE(RecordedCalls().empty());
}

// Arriving array lengths that are negative or pass the stream's end are a
// parameter mismatch before any array is made; so is a truncated string.
TEST_F(NetworkRPCBindingTest, ArrayLengthsPastTheStreamAreAMismatch)
{
    for (int32_t length : {-1, 1000})
    {
        BitStream stream;
        stream.Write(length);
        stream.Write(static_cast<int32_t>(1));
        LogCapture log;
        NetworkMessageInfo info;
        EXPECT_FALSE(GetScriptingRPCDispatch().InvokeRPCOnScripts(*m_Probe, "Ints", stream, info));
        EXPECT_EQ(log.Count("Failed to invoke arriving RPC method because the parameters didn't match the function "
                            "declaration. 'Ints' of 'RpcProbe'."),
                  1u)
            << length;
    }
    // A string whose length passes the stream decodes to nothing: a mismatch.
    BitStream stream;
    stream.Write(static_cast<int32_t>(7));
    stream.Write(static_cast<uint16_t>(4000));
    stream.Write("ab", 2);
    LogCapture log;
    NetworkMessageInfo info;
    EXPECT_FALSE(GetScriptingRPCDispatch().InvokeRPCOnScripts(*m_Probe, "Count", stream, info));
    EXPECT_EQ(log.Count("Failed to invoke arriving RPC method because the parameters didn't match the function "
                        "declaration. 'Count' of 'RpcProbe'."),
              1u);
    EXPECT_TRUE(RecordedCalls().empty());
}
} // namespace

namespace
{
// A script observed by the view packs its state through the script BitStream.
TEST_F(NetworkRPCBindingTest, ObservedScriptsPackAndUnpackTheirState)
{
    MonoBehaviour* script = m_World.AddTo(*m_Probe, "StateProbe");
    ASSERT_NE(script, nullptr);
    m_View->SetObserved(script);
    m_View->SetStateSynchronization(2);
    BitStream stream;
    ASSERT_TRUE(m_View->PackState(stream, nullptr, {}, kNetMsgStateUpdate));
    // Byte 27, the 64-bit time, the message id, the view id's 16 bits, then the state.
    const size_t header = (1 + 8 + 1 + 2) * 8;
    ASSERT_EQ(stream.GetNumberOfBitsUsed(), header + 32 + 16 + 5 * 8);
    stream.SetReadOffset(header);
    NetworkMessageInfo info;
    info.networkView = m_View->GetViewID();
    m_View->UnpackState(stream, info, kNetMsgStateUpdate);
    EXPECT_EQ(RecordedCalls(), std::vector<std::string>{"State 41 state SceneID: 1 Level Prefix: 0"});
}
} // namespace

namespace
{
// A listed test peer sends calls whose parameters cannot be real: each ends
// with the mismatch and runs nothing.
TEST_F(NetworkRPCBindingTest, CraftedCallsOfATestPeerEndWithTheMismatch)
{
    using namespace LegacyNetTest;
    RawPeer raw;
    ASSERT_TRUE(raw.peer.Connect("127.0.0.1", static_cast<unsigned short>(m_Manager->GetLocalPort()), nullptr, 0));
    auto pump = [&]
    {
        m_Manager->NetworkUpdate();
        raw.Poll();
    };
    ASSERT_TRUE(PumpUntil(pump, [&] { return raw.Find(ID_CONNECTION_REQUEST_ACCEPTED) >= 0; }));
    BitStream join;
    join.Write(static_cast<uint8_t>(kNetMsgJoinRequest));
    join.Write(static_cast<int32_t>(1));
    raw.Send(join, raw.senders[0]);
    ASSERT_TRUE(PumpUntil(pump, [&] { return raw.Find(kNetMsgWelcome) >= 0; }));

    struct Crafted
    {
        const char* method;
        std::function<void(BitStream&)> parameters;
    };
    const Crafted cases[] = {
        {"Ints", [](BitStream& out) { out.Write(static_cast<int32_t>(-1)); }},
        {"Ints",
         [](BitStream& out)
         {
             out.Write(static_cast<int32_t>(1 << 20));
             out.Write(static_cast<int32_t>(5));
         }},
        {"Count",
         [](BitStream& out)
         {
             out.Write(static_cast<int32_t>(7));
             out.Write(static_cast<uint16_t>(4000));
             out.Write("ab", 2);
         }},
    };
    for (const Crafted& crafted : cases)
    {
        BitStream payload;
        NetworkViewID::Scene(1).Write(payload);
        const uint8_t mode = kRPCServer;
        payload.WriteBits(&mode, kRPCModeBits);
        crafted.parameters(payload);
        BitStream call;
        RakPeerInterface::WriteRPCMessage(call, crafted.method, &payload, nullptr);
        LogCapture log;
        raw.Send(call, raw.senders[0]);
        const std::string mismatch = std::string("Failed to invoke arriving RPC method because the parameters didn't "
                                                 "match the function declaration. '") +
                                     crafted.method + "' of 'RpcProbe'.";
        EXPECT_TRUE(PumpUntil(pump, [&] { return log.Count(mismatch) > 0; })) << crafted.method;
    }
    EXPECT_TRUE(RecordedCalls().empty());
}
} // namespace

namespace
{
// The peer that instantiates hears OnNetworkInstantiate with sender -1 and
// the unassigned view id; the copy's view already carries its new id.
TEST_F(NetworkRPCBindingTest, InstantiationTellsTheCopysScripts)
{
    const GUID guid = {{1, 2, 3, 4}};
    m_Manager->AddPrefab(guid, m_Probe);
    Object* clone = m_Manager->Instantiate(*m_Probe, Vector3f(0, 1, 0), Quaternionf::Identity(), 0);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(RecordedCalls(), std::vector<std::string>{"Instantiated -1 AllocatedID: 0 AllocatedID: 1"});
    EXPECT_EQ(m_Manager->GetRPCBuffer().size(), 1u);
    DestroyGameObjectHierarchy(*static_cast<GameObject*>(clone));
}
} // namespace
