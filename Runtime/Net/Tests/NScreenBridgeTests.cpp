/*
 * Runs the bridge's set-up and cleanup with and without the nscreenid option, using a rebuilt
 * command line for each case. The bridge, the player-loop phase and the quit callbacks are
 * program-wide, so each test calls the cleanup to leave the next one a fresh start.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/CommandLine.h"
#include "Runtime/Net/NScreenBridge.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Shell/PlayerLoopPhases.h"

namespace
{
const TypeSystemTestRegistration s_Classes([](TypeRegistry& registry) { NScreenBridge::RegisterClass(registry); });

// The command line keeps the argument array: it lives as long as the program.
void SetArguments(std::initializer_list<const char*> arguments)
{
    // Static because the command line keeps the pointer; the vector may reallocate on refill, so
    // SetupCommandLine is called again each time.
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
    EXPECT_EQ(GetPlayerLoopPhase(kPlayerLoopRemoteScreenExchange), nullptr);
    CleanupNScreenBridge(); // nothing to clean
}

TEST(NScreenBridgeTest, TheOptionOpensTheScreenAndInstallsTheExchange)
{
    SetArguments({"-nscreenid", "42"});
    SetupNScreenBridge();
    NScreenBridge* bridge = GetNScreenBridge();
    ASSERT_NE(bridge, nullptr);
    EXPECT_NE(bridge->GetInstanceID(), 0);
    EXPECT_EQ(Object::FindByInstanceID(bridge->GetInstanceID()), bridge);
    EXPECT_EQ(bridge->GetHideFlags(), 61u);
    EXPECT_EQ(bridge->GetScreenId(), 42);
    EXPECT_TRUE(bridge->GetSharedMemoryName() == "Local\\SorviRemoteGameNScreen42");

    RunPlayerLoopPhase(kPlayerLoopRemoteScreenExchange);
    EXPECT_EQ(bridge->GetExchangeCount(), 1);

    // Quitting closes the screen; the exchange then does nothing.
    GetApplicationQuitCallbacks().Invoke();
    EXPECT_FALSE(bridge->IsOpen());
    RunPlayerLoopPhase(kPlayerLoopRemoteScreenExchange);
    EXPECT_EQ(bridge->GetExchangeCount(), 1);

    // The id is read before the cleanup destroys the bridge, since the pointer must not be used
    // afterwards.
    const int32_t id = bridge->GetInstanceID();
    CleanupNScreenBridge();
    EXPECT_EQ(GetNScreenBridge(), nullptr);
    EXPECT_EQ(Object::FindByInstanceID(id), nullptr);
    EXPECT_EQ(GetPlayerLoopPhase(kPlayerLoopRemoteScreenExchange), nullptr);
    EXPECT_EQ(GetApplicationQuitCallbacks().Count(), 0);
    // Drops the option so that a later set-up in this program does not open a screen.
    SetArguments({});
}
} // namespace
