#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Shell/BuildSettings.h"

namespace
{
std::string Text(const String& text)
{
    return std::string(text.CStr(), text.Length());
}

// Stand-ins for the early managers of other subsystems, under their names.
template <int kPersistentID> class StandInManager : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(StandInManager, GlobalGameManager)
    StandInManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
using PlayerSettingsStandIn = StandInManager<129>;
using InputManagerStandIn = StandInManager<13>;
using GraphicsSettingsStandIn = StandInManager<30>;
using QualitySettingsStandIn = StandInManager<47>;
using RunOnLoadManagerStandIn = StandInManager<300>;

void RegisterStandIns(TypeRegistry& registry)
{
    RegisterObjectClass<PlayerSettingsStandIn>(registry, {129, "PlayerSettings"});
    RegisterObjectClass<InputManagerStandIn>(registry, {13, "InputManager"});
    RegisterObjectClass<GraphicsSettingsStandIn>(registry, {30, "GraphicsSettings"});
    RegisterObjectClass<QualitySettingsStandIn>(registry, {47, "QualitySettings"});
    RegisterObjectClass<RunOnLoadManagerStandIn>(registry, {300, "RuntimeInitializeOnLoadManager"});
}
const ObjectTestClassRegistration s_Registration(&RegisterStandIns);

// Objects placed as if loaded from a file: registered under the instance id
// the serialized-file registry gives (file, local id).
class GlobalManagersTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
            GlobalManagerSlots::SetManager(slot, nullptr);
        for (Object* object : m_Placed)
            DestroyObjectInstance(object);
    }

    template <class T> T* Place(const char* path, int64_t localID)
    {
        T* object =
            Object::Produce<T>(GetSerializedFileRegistry().GetInstanceIDFromPathAndFileID(String(path), localID));
        m_Placed.push_back(object);
        return object;
    }

    // Every early manager of the file, but the one at skipSlot.
    void PlaceEarlyManagers(const char* path, int skipSlot = -1)
    {
        if (skipSlot != 0)
            Place<PlayerSettingsStandIn>(path, 1);
        if (skipSlot != 1)
            Place<InputManagerStandIn>(path, 2);
        if (skipSlot != 6)
            Place<GraphicsSettingsStandIn>(path, 7);
        if (skipSlot != 10)
            Place<BuildSettings>(path, 11);
        if (skipSlot != 11)
            Place<QualitySettingsStandIn>(path, 12);
        if (skipSlot != 19)
            Place<RunOnLoadManagerStandIn>(path, 20);
    }

    static std::string Failure(const char* className, int slot)
    {
        return std::string("Failed to load ") + className + " (internal index #" + std::to_string(slot) +
               ").\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support "
               "versions.";
    }

    std::vector<Object*> m_Placed;
};

TEST_F(GlobalManagersTest, SlotClassesAreLookedUpByName)
{
    EXPECT_EQ(GlobalManagerSlots::GetSlotType(kTagManagerSlot), TypeOf<TagManager>());
    EXPECT_EQ(GlobalManagerSlots::GetSlotType(kTimeManagerSlot), TypeOf<TimeManager>());
    EXPECT_EQ(GlobalManagerSlots::GetSlotType(kBuildSettingsSlot), TypeOf<BuildSettings>());
    EXPECT_STREQ(GlobalManagerSlots::GetSlotClassName(kNavMeshSettingsSlot), "NavMeshSettings");
    // No class of that name is registered here.
    EXPECT_EQ(GlobalManagerSlots::GetSlotType(kAudioManagerSlot), nullptr);
    EXPECT_EQ(GlobalManagerSlots::GetManager(29), nullptr);
    EXPECT_EQ(GlobalManagerSlots::GetManager(-1), nullptr);
}

TEST_F(GlobalManagersTest, EarlyManagersLoadIntoTheirSlots)
{
    PlaceEarlyManagers("complete/globalgamemanagers");
    EXPECT_EQ(Text(LoadEarlyGlobalManagers(String("complete/globalgamemanagers"))), "");
    EXPECT_TRUE(GlobalManagerSlots::GetManager(kPlayerSettingsSlot)->Is<PlayerSettingsStandIn>());
    EXPECT_TRUE(GlobalManagerSlots::GetManager(kRuntimeInitializeOnLoadManagerSlot)->Is<RunOnLoadManagerStandIn>());
    EXPECT_NE(GetBuildSettings(), nullptr);
    // Only the early slots.
    EXPECT_FALSE(GlobalManagerSlots::HasManager(kTagManagerSlot));
}

TEST_F(GlobalManagersTest, EarlyManagerFailuresNameTheExpectedClassAndSlot)
{
    // No object at local id 2 (slot 1).
    PlaceEarlyManagers("missing/globalgamemanagers", 1);
    EXPECT_EQ(Text(LoadEarlyGlobalManagers(String("missing/globalgamemanagers"))), Failure("InputManager", 1));

    // A tag manager where the build settings belong (local id 11).
    PlaceEarlyManagers("mismatch/globalgamemanagers", 10);
    TagManager* wrong = Place<TagManager>("mismatch/globalgamemanagers", 11);
    EXPECT_EQ(Text(LoadEarlyGlobalManagers(String("mismatch/globalgamemanagers"))), Failure("BuildSettings", 10));
    // The mismatching object stays in the slot; the typed getter refuses it.
    EXPECT_EQ(GlobalManagerSlots::GetManager(kBuildSettingsSlot), wrong);
    EXPECT_EQ(GetBuildSettings(), nullptr);
}

TEST_F(GlobalManagersTest, RemainingManagersNeedThePreloadDataWhateverTheMask)
{
    const char* managers = "remaining/globalgamemanagers";
    const char* assets = "remaining/globalgamemanagers.assets";
    TagManager* tags = Place<TagManager>(managers, 3);
    TimeManager* time = Place<TimeManager>(managers, 8);

    EXPECT_EQ(Text(LoadGlobalManagers(String(managers), String(assets), 0)),
              "PreloadData is missing. It should always be there.");
    EXPECT_FALSE(GlobalManagerSlots::HasManager(kTagManagerSlot));

    Place<TagManager>(assets, 1); // any object stands for the preload data here
    EXPECT_EQ(Text(LoadGlobalManagers(String(managers), String(assets), 1u << kTimeManagerSlot)), "");
    EXPECT_EQ(GetTimeManager(), time);
    EXPECT_FALSE(GlobalManagerSlots::HasManager(kTagManagerSlot));

    EXPECT_EQ(Text(LoadGlobalManagers(String(managers), String(assets), 0xffffffffu)), "");
    EXPECT_EQ(GetTagManager(), tags);
    // Slots whose class is not registered, and the scene slots, stay empty.
    EXPECT_FALSE(GlobalManagerSlots::HasManager(kAudioManagerSlot));
    EXPECT_FALSE(GlobalManagerSlots::HasManager(kRenderSettingsSlot));
}

TEST_F(GlobalManagersTest, DestroyingAManagerEmptiesItsSlot)
{
    TimeManager* time = Object::Produce<TimeManager>();
    GlobalManagerSlots::SetManager(kTimeManagerSlot, time);
    GlobalManagerSlots::SetManager(kCrashReportManagerSlot, time);
    EXPECT_EQ(GetTimeManager(), time);
    EXPECT_STREQ(time->GetName(), "TimeManager");
    DestroyObjectInstance(time);
    EXPECT_FALSE(GlobalManagerSlots::HasManager(kTimeManagerSlot));
    EXPECT_EQ(GetCrashReportManager(), nullptr);
}
} // namespace
