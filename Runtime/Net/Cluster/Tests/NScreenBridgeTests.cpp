#include <gtest/gtest.h>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Net/Cluster/NScreenBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
const TypeSystemTestRegistration s_Classes([](TypeRegistry& registry) { NScreenBridge::RegisterClass(registry); });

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

TEST(NScreenBridgeTest, TheOptionMakesTheBridgeWhoseScreenRefusesToOpen)
{
    SetArguments({"-nscreenid", "42"});
    LogEntryCapture log;
    SetupNScreenBridge();
    NScreenBridge* bridge = GetNScreenBridge();
    ASSERT_NE(bridge, nullptr);
    EXPECT_NE(bridge->GetInstanceID(), 0);
    EXPECT_EQ(Object::FindByInstanceID(bridge->GetInstanceID()), bridge);
    EXPECT_EQ(bridge->GetHideFlags(), 61u);

    // No shared-screen exchange here: the open is refused with one error and the bridge stays closed.
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ("NScreenBridge: this player has no shared-screen exchange; screen 42 is not opened", log.Messages()[0]);
    EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
    EXPECT_FALSE(bridge->IsOpen());
    EXPECT_EQ(bridge->GetScreenId(), -1);
    EXPECT_FALSE(bridge->OpenSharedScreen(7));
    EXPECT_FALSE(bridge->IsOpen());
    EXPECT_FALSE(bridge->ExchangeFrame());

    // The phase and the quit callback are installed and harmless.
    EXPECT_NE(GetPlayerLoopPhase(PlayerLoopPhase::kScreenBridgeUpdate), nullptr);
    RunPlayerLoopPhase(PlayerLoopPhase::kScreenBridgeUpdate);
    GetApplicationQuitCallbacks().Invoke();
    EXPECT_FALSE(bridge->IsOpen());

    const int32_t id = bridge->GetInstanceID();
    CleanupNScreenBridge();
    EXPECT_EQ(GetNScreenBridge(), nullptr);
    EXPECT_EQ(Object::FindByInstanceID(id), nullptr);
    EXPECT_EQ(GetPlayerLoopPhase(PlayerLoopPhase::kScreenBridgeUpdate), nullptr);
    EXPECT_EQ(GetApplicationQuitCallbacks().Count(), 0);
    SetArguments({});
}
} // namespace
