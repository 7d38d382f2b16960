#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/AreaRegistry.h"
#include "Runtime/Foundation/Registry/AreaRegistry.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Objects/ModuleRegistration.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

// The whole program's registration, undone and done again: what the areas
// install for each other lives in their registration functions alone, so
// unregistering leaves every seam at its null answer and every player-loop
// row empty. A module's start installs more, so the checks run in a program
// whose modules have not started (each test runs in a process of its own).
namespace
{
struct RegistryState
{
    std::vector<std::string> installedSeams;
    std::vector<std::string> filledRows;
    std::vector<PlayerLoopFunction> phases;
    std::vector<PlayerLoopFunction> hooks;
    std::vector<PlayerLoopDisplayFunction> displayHooks;
    std::vector<std::string> phaseWriters;
    std::vector<bool> coreClasses;
    // A device creator per graphics API, then the OpenGL program maker.
    std::vector<bool> deviceMakers;

    bool operator==(const RegistryState&) const = default;
};

RegistryState TakeRegistryState()
{
    RegistryState state;
    ForEachSeam(
        [&state](const SeamBase& seam)
        {
            if (seam.IsInstalled())
                state.installedSeams.push_back(std::string(seam.GetOwner()) + "." + seam.GetInterfaceName());
        });
    // A row filled on demand is written when its feature starts, not by the
    // registration.
    for (int i = 0; i < kPlayerLoopPhaseCount; ++i)
    {
        if (kPlayerLoopPhaseRows[i].need == PlayerLoopSlotNeed::kOnDemand)
            continue;
        const PlayerLoopPhase phase = static_cast<PlayerLoopPhase>(i);
        state.phases.push_back(GetPlayerLoopPhase(phase));
        if (state.phases.back() != nullptr)
            state.filledRows.push_back(std::string("phase ") + kPlayerLoopPhaseRows[i].name);
        state.phaseWriters.push_back(GetPlayerLoopPhaseWriter(phase));
    }
    for (int number = 1; number <= kPlayerLoopHookCount; ++number)
    {
        const PlayerLoopHook hook = static_cast<PlayerLoopHook>(number);
        if (GetPlayerLoopHookRow(hook).need == PlayerLoopSlotNeed::kOnDemand)
            continue;
        state.hooks.push_back(GetPlayerLoopHook(hook));
        state.displayHooks.push_back(GetPlayerLoopDisplayHook(hook));
        if (state.hooks.back() != nullptr || state.displayHooks.back() != nullptr)
            state.filledRows.push_back(std::string("hook ") + GetPlayerLoopHookRow(hook).name);
    }
    for (int i = 0; i < kCoreClassCount; ++i)
        state.coreClasses.push_back(HasCoreClassRegistration(static_cast<CoreClass>(i)));
    for (int api = 0; api < kGfxApiKindCount; ++api)
        state.deviceMakers.push_back(GetRealGfxDeviceCreator(static_cast<GraphicsApiKind>(api)) != nullptr);
    state.deviceMakers.push_back(GetGpuProgramMakers().openGL != nullptr);
    return state;
}

class AreaRegistrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (GetModuleCallbacks().initialized)
            GTEST_SKIP() << "the modules of this process have started and installed their own";
        ASSERT_TRUE(AreAllAreasRegistered());
    }
    // Whatever a check left, the program ends registered as it started.
    void TearDown() override { RegisterAllAreas(); }
};

TEST_F(AreaRegistrationTest, UnregisteringEveryAreaUndoesItsInstallsAndRegisteringAgainRedoesThem)
{
    const RegistryState registered = TakeRegistryState();
    EXPECT_EQ(CheckRequiredSeams(), 0);
    EXPECT_FALSE(registered.installedSeams.empty());
    EXPECT_FALSE(registered.filledRows.empty());
    EXPECT_TRUE(registered.deviceMakers.back()) << "the OpenGL device makes its programs";

    UnregisterAllAreas();
    EXPECT_FALSE(AreAllAreasRegistered());
    const RegistryState bare = TakeRegistryState();
    EXPECT_EQ(bare.installedSeams, std::vector<std::string>{});
    EXPECT_EQ(bare.filledRows, std::vector<std::string>{});
    EXPECT_EQ(bare.coreClasses, std::vector<bool>(kCoreClassCount, false));
    // The device creators the device setup starts with stay; the back ends' go.
    EXPECT_FALSE(bare.deviceMakers[kGfxApiOpenGLCore]);
    EXPECT_FALSE(bare.deviceMakers.back());
    for (const std::string& writer : bare.phaseWriters)
        EXPECT_EQ(writer, "");

    RegisterAllAreas();
    EXPECT_TRUE(AreAllAreasRegistered());
    EXPECT_EQ(TakeRegistryState(), registered);
    EXPECT_EQ(CheckRequiredSeams(), 0);

    // A second round ends where the first did.
    UnregisterAllAreas();
    EXPECT_EQ(TakeRegistryState(), bare);
    RegisterAllAreas();
    EXPECT_EQ(TakeRegistryState(), registered);
}

bool Holds(const std::vector<std::string>& seams, const std::string& interfaceName)
{
    for (const std::string& seam : seams)
        if (seam.size() > interfaceName.size() && seam.ends_with("." + interfaceName))
            return true;
    return false;
}

// The player loop's rows are the scene level's; the seams an area implements
// are the services level's; the core level keeps the class slots.
TEST_F(AreaRegistrationTest, ALevelIsUndoneAloneAndEachInstallIsMadeAtItsLevel)
{
    const RegistryState registered = TakeRegistryState();
    UnregisterAreasAtLevel(RegistrationLevel::kScene);
    const RegistryState withoutScene = TakeRegistryState();
    EXPECT_EQ(withoutScene.filledRows, std::vector<std::string>{});
    EXPECT_EQ(withoutScene.coreClasses, registered.coreClasses);

    UnregisterAreasAtLevel(RegistrationLevel::kServices);
    const RegistryState coreOnly = TakeRegistryState();
    EXPECT_EQ(coreOnly.coreClasses, registered.coreClasses);
    for (const char* seam :
         {"RPCNameInterface", "GUITextInterface", "ParticleSystemInterface", "Physics2DScriptingInterface",
          "VehicleModuleLifetimeInterface", "SkinnedClothInterface", "WindInterface"})
    {
        EXPECT_TRUE(Holds(registered.installedSeams, seam)) << seam;
        EXPECT_FALSE(Holds(coreOnly.installedSeams, seam)) << seam;
    }

    // Phases that do nothing until their module starts are the registration's
    // rows, filled before any module has started.
    for (const char* row :
         {"phase AudioFixedUpdate", "phase AudioUpdate", "phase AudioAfterRenderingPreparation",
          "phase AnimationFixedUpdate", "phase AnimationUpdate", "phase GIUpdate", "phase VideoUpdate",
          "phase VideoRenderTextures", "phase GfxDeviceFrameMaintenance", "phase AgeTemporaryRenderTextures"})
        EXPECT_NE(std::find(registered.filledRows.begin(), registered.filledRows.end(), row),
                  registered.filledRows.end())
            << row;

    RegisterAreasAtLevel(RegistrationLevel::kServices);
    RegisterAreasAtLevel(RegistrationLevel::kScene);
    EXPECT_EQ(TakeRegistryState(), registered);
}

// The registry reaches the list above every area only through the one the
// program installed: with the null list nothing registers and no area is
// known, and the program's own list answers again once it is back.
TEST(AreaListTest, TheRegistryAsksOnlyTheInstalledList)
{
    ASSERT_EQ(&GetAreaList(), &GetProgramAreaList());
    const RegistryState registered = TakeRegistryState();
    const NullAreaList none;
    InstallAreaList(none);
    EXPECT_EQ(FindAreaOfSource("Runtime/Shell/Loop/PlayerLoop.cpp"), nullptr);
    EXPECT_FALSE(IsAreaInProgram("Shell"));
    UnregisterAreasAtLevel(RegistrationLevel::kScene);
    RegisterAreasAtLevel(RegistrationLevel::kScene);
    EXPECT_EQ(TakeRegistryState().filledRows, std::vector<std::string>{});
    InstallAreaList(GetProgramAreaList());
    RegisterAreasAtLevel(RegistrationLevel::kScene);
    EXPECT_STREQ(FindAreaOfSource("Runtime/Shell/Loop/PlayerLoop.cpp"), "Shell");
    EXPECT_EQ(TakeRegistryState(), registered);
}
} // namespace
