#include <gtest/gtest.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Devices/GUIEventQueue.h"
#include "Runtime/Devices/InputManager.h"
#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Net/Cluster/NScreenBridge.h"
#include "Runtime/Net/Cluster/NScreenSharedMem.h"
#include "Runtime/Objects/GlobalManagers.h"

#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
const TypeSystemTestRegistration s_Classes([](TypeRegistry& registry) { NScreenBridge::RegisterClass(registry); });

// A screen id of this process's own: tests run side by side in processes of
// their own, and the block's name follows the id.
int32_t ProcessScreenId(int32_t which)
{
    return 10000 + static_cast<int32_t>(getpid() % 100000) * 4 + which;
}

std::string BlockName(int32_t id)
{
    return "/SorviRemoteGameNScreen" + std::to_string(id);
}

// The command line keeps the argument array: it lives as long as the program.
void SetArguments(std::initializer_list<const char*> arguments)
{
    static std::vector<const char*> argv;
    argv.assign({"player"});
    argv.insert(argv.end(), arguments);
    SetupCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(NScreenBridgeTest, WithoutTheOptionNoBridgeIsMade)
{
    SetArguments({"-batchmode"});
    SetupNScreenBridge();
    EXPECT_EQ(GetNScreenBridge(), nullptr);
    EXPECT_EQ(GetPlayerLoopPhase(PlayerLoopPhase::kScreenBridgeUpdate), nullptr);
    CleanupNScreenBridge(); // nothing to clean
}

TEST(NScreenBridgeTest, TheOptionMakesTheBridgeAndOpensItsBlock)
{
    const int32_t id = ProcessScreenId(0);
    const std::string idText = std::to_string(id);
    SetArguments({"-nscreenid", idText.c_str()});
    SetupNScreenBridge();
    NScreenBridge* bridge = GetNScreenBridge();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(Object::FindByInstanceID(bridge->GetInstanceID()), bridge);
    EXPECT_EQ(bridge->GetHideFlags(), 61u);
    EXPECT_TRUE(bridge->IsOpen());
    EXPECT_EQ(bridge->GetScreenId(), id);
    ASSERT_NE(bridge->GetSharedMem(), nullptr);
    EXPECT_EQ(bridge->GetSharedMem()->GetName(), String(BlockName(id).c_str()));
    EXPECT_NE(GetPlayerLoopPhase(PlayerLoopPhase::kScreenBridgeUpdate), nullptr);
    GetApplicationQuitCallbacks().Invoke();
    EXPECT_FALSE(bridge->IsOpen());
    EXPECT_FALSE(bridge->ExchangeFrame());

    const int32_t instance = bridge->GetInstanceID();
    CleanupNScreenBridge();
    EXPECT_EQ(GetNScreenBridge(), nullptr);
    EXPECT_EQ(Object::FindByInstanceID(instance), nullptr);
    EXPECT_EQ(GetPlayerLoopPhase(PlayerLoopPhase::kScreenBridgeUpdate), nullptr);
    EXPECT_EQ(GetApplicationQuitCallbacks().Count(), 0);
    shm_unlink(BlockName(id).c_str());
    SetArguments({});
}

// The host's side of a block, and a bridge on it with an input manager.
class NScreenExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Host.Open());
        m_Bridge = Object::Produce<NScreenBridge>(0, kMemBaseObject);
        ASSERT_TRUE(m_Bridge->OpenSharedScreen(m_Id));
    }
    void TearDown() override
    {
        DestroyObjectInstance(m_Bridge);
        GetGUIEventManager().Clear();
        m_Host.Close();
        shm_unlink(BlockName(m_Id).c_str());
    }
    void Key(int i, int32_t code, int32_t kind)
    {
        m_Host.WriteWord(NScreenLayout::kKeyCodes + 4 * i, code);
        m_Host.WriteWord(NScreenLayout::kKeyKinds + 4 * i, kind);
    }
    const int32_t m_Id = ProcessScreenId(1);
    NScreenSharedMem m_Host{m_Id, true};
    ManagerInSlot<InputManager> m_Input{kInputManagerSlot};
    NScreenBridge* m_Bridge = nullptr;
};

TEST_F(NScreenExchangeTest, KeyEventsOfKnownKindsChangeKeysAndTheCountIsCleared)
{
    const int32_t codes[] = {97, 98, 99, 100, 101};
    const int32_t kinds[] = {4, 5, 4, 7, 5};
    for (int i = 0; i < 5; ++i)
        Key(i, codes[i], kinds[i]);
    m_Input->SetKeyState(98, true);
    m_Input->SetKeyState(101, true);
    m_Input->ClearFrameInput();
    m_Host.WriteWord(NScreenLayout::kKeyEventCount, 5);
    m_Host.WriteWord(NScreenLayout::kMouseButtonEvent, 2);
    ASSERT_TRUE(m_Bridge->ExchangeFrame());
    EXPECT_TRUE(m_Input->GetKeyDown(97));
    EXPECT_TRUE(m_Input->GetKeyUp(98));
    EXPECT_TRUE(m_Input->GetKeyDown(99));
    EXPECT_FALSE(m_Input->GetKey(100));
    EXPECT_TRUE(m_Input->GetKeyUp(101));
    EXPECT_EQ(m_Host.ReadWord(NScreenLayout::kKeyEventCount), 0);

    // A count above 32 reads the 32 entries and no further.
    for (int i = 0; i < 32; ++i)
        Key(i, 200 + i, 4);
    m_Host.WriteWord(NScreenLayout::kKeyEventCount, 1000);
    ASSERT_TRUE(m_Bridge->ExchangeFrame());
    EXPECT_TRUE(m_Input->GetKey(231));
    EXPECT_EQ(m_Host.ReadWord(NScreenLayout::kKeyEventCount), 0);
}

TEST_F(NScreenExchangeTest, MouseMovesButtonsRepeatAndAResetAnswersWithNoEvent)
{
    m_Host.WriteWord(NScreenLayout::kMouseX, 100);
    m_Host.WriteWord(NScreenLayout::kMouseY, 50);
    m_Host.WriteWord(NScreenLayout::kMouseButton, 1);
    m_Host.WriteWord(NScreenLayout::kMouseButtonEvent, 0);
    m_Bridge->ExchangeFrame();
    m_Bridge->ExchangeFrame();
    EXPECT_EQ(m_Input->mousePosition[0], 100.0f);
    EXPECT_EQ(m_Input->mousePosition[1], 50.0f);
    EXPECT_EQ(m_Input->mouseDelta[0], 0.0f); // the same place two frames running
    EXPECT_EQ(m_Input->mouseDelta[1], 0.0f);
    EXPECT_TRUE(m_Input->GetKey(324));
    m_Host.WriteWord(NScreenLayout::kMouseX, 90);
    m_Bridge->ExchangeFrame();
    EXPECT_EQ(m_Input->mouseDelta[0], -10.0f);

    m_Host.WriteWord(NScreenLayout::kKeyEventCount, 3);
    m_Host.WriteWord(NScreenLayout::kResetRequest, 1);
    m_Bridge->ExchangeFrame();
    EXPECT_FALSE(m_Input->GetKey(324));
    EXPECT_EQ(m_Host.ReadWord(NScreenLayout::kMouseButtonEvent), 2);
    EXPECT_EQ(m_Host.ReadWord(NScreenLayout::kKeyEventCount), 0);
    EXPECT_EQ(m_Host.ReadWord(NScreenLayout::kResetRequest), 0);
}

TEST_F(NScreenExchangeTest, TheHostsMouseReachesTheGUIQueue)
{
    GUIEventQueue& queue = GetGUIEventManager();
    queue.Clear();
    struct Step
    {
        int32_t x, buttonEvent;
        std::vector<int> types; // what the exchange queues, in order
    };
    const Step steps[] = {
        {30, 2, {kGUIEventMouseMove}},                 // a move alone
        {30, 0, {kGUIEventMouseDown}},                 // a press without moving
        {40, 0, {kGUIEventMouseDrag}},                 // moving with the button held
        {40, 1, {kGUIEventMouseUp, kGUIEventMouseUp}}, // the release and the far record
        {40, 1, {}},                                   // a repeated release and no move: nothing
    };
    m_Host.WriteWord(NScreenLayout::kMouseY, 20);
    m_Host.WriteWord(NScreenLayout::kMouseButton, 0);
    for (const Step& step : steps)
    {
        m_Host.WriteWord(NScreenLayout::kMouseX, step.x);
        m_Host.WriteWord(NScreenLayout::kMouseButtonEvent, step.buttonEvent);
        ASSERT_TRUE(m_Bridge->ExchangeFrame());
        ASSERT_EQ(queue.Size(), step.types.size()) << "x " << step.x << " event " << step.buttonEvent;
        for (size_t i = 0; i < step.types.size(); ++i)
            EXPECT_EQ(queue.At(i).type, step.types[i]);
        if (!step.types.empty())
        {
            EXPECT_EQ(queue.At(0).button, 0);
            EXPECT_EQ(queue.At(0).position[0], static_cast<float>(step.x));
        }
        queue.Clear();
        m_Input->ClearFrameInput();
    }
}
} // namespace
