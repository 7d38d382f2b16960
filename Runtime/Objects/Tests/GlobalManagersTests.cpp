#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Devices/TimeManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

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

template <class T> void RegisterStandIn(TypeRegistry& registry, ObjectClassInfo info, int slot)
{
    info.facts.globalManagerSlot = static_cast<int8_t>(slot);
    RegisterObjectClass<T>(registry, info);
}

void RegisterStandIns(TypeRegistry& registry)
{
    RegisterStandIn<PlayerSettingsStandIn>(registry, {129, "PlayerSettings"}, kPlayerSettingsSlot);
    RegisterStandIn<InputManagerStandIn>(registry, {13, "InputManager"}, kInputManagerSlot);
    RegisterStandIn<GraphicsSettingsStandIn>(registry, {30, "GraphicsSettings"}, kGraphicsSettingsSlot);
    RegisterStandIn<QualitySettingsStandIn>(registry, {47, "QualitySettings"}, kQualitySettingsSlot);
    RegisterStandIn<RunOnLoadManagerStandIn>(registry, {300, "RuntimeInitializeOnLoadManager"},
                                             kRuntimeInitializeOnLoadManagerSlot);
}
const ObjectTestClassRegistration s_Registration(&RegisterStandIns);

// Manager files written by our serialized-file writer into memory files and
// read back by the player's loading code.
class GlobalManagersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetFileSystem().AcquireMemoryHandler();
        FreshRegistry();
    }
    // Each test sees only its own files.
    static void FreshRegistry()
    {
        DestroySerializedFileRegistry();
        CreateSerializedFileRegistry();
    }
    void TearDown() override
    {
        for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
            GlobalManagerSlots::SetManager(slot, nullptr);
        // Everything the loads brought in goes, and the files close.
        for (const std::string& path : m_Files)
        {
            std::set<int32_t> loaded;
            GetSerializedFileRegistry().GetLoadedInstanceIDsAtPath(String(path.c_str()), loaded);
            for (int32_t id : loaded)
                DestroyObjectInstance(Object::FindByInstanceID(id));
            GetSerializedFileRegistry().UnloadStream(String(path.c_str()), true);
            GetFileSystem().Delete(path.c_str(), false);
        }
        FreshRegistry();
        GetFileSystem().ReleaseMemoryHandler();
    }

    template <class T> void Add(int64_t localID)
    {
        T* object = Object::Produce<T>();
        // Build settings of a current build: older data ends the process.
        if constexpr (std::is_same_v<T, BuildSettings>)
            object->m_Version = "5.6.0b4";
        m_Writer.AddEngineObject(*object, localID);
        DestroyObjectInstance(object);
    }

    std::string Write(const std::string& name)
    {
        const std::string path = "mem:/" + name;
        EXPECT_TRUE(m_Writer.WriteToFile(path));
        m_Writer = SerializedFileWriter();
        m_Files.push_back(path);
        return path;
    }

    // Every early manager at its local id (slot + 1), but the one at skipSlot.
    std::string WriteEarlyManagers(const std::string& name, int skipSlot = -1)
    {
        if (skipSlot != 0)
            Add<PlayerSettingsStandIn>(1);
        if (skipSlot != 1)
            Add<InputManagerStandIn>(2);
        if (skipSlot != 6)
            Add<GraphicsSettingsStandIn>(7);
        if (skipSlot != 10)
            Add<BuildSettings>(11);
        if (skipSlot != 11)
            Add<QualitySettingsStandIn>(12);
        if (skipSlot != 19)
            Add<RunOnLoadManagerStandIn>(20);
        return Write(name);
    }

    static std::string Failure(const char* className, int slot)
    {
        return std::string("Failed to load ") + className + " (internal index #" + std::to_string(slot) +
               ").\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support "
               "versions.";
    }

    SerializedFileWriter m_Writer;
    std::vector<std::string> m_Files;
};

TEST_F(GlobalManagersTest, SlotClassesAreTheClassesRegisteredForThem)
{
    EXPECT_EQ(GlobalManagerSlots::GetSlotType(kTagManagerSlot), TypeOf<TagManager>());
    EXPECT_EQ(GlobalManagerSlots::GetSlotType(kTimeManagerSlot), TypeOf<TimeManager>());
    EXPECT_EQ(GlobalManagerSlots::GetSlotType(kBuildSettingsSlot), TypeOf<BuildSettings>());
    EXPECT_STREQ(GlobalManagerSlots::GetSlotClassName(kTagManagerSlot), "TagManager");
    // No class of these slots is registered here.
    EXPECT_STREQ(GlobalManagerSlots::GetSlotClassName(kNavMeshSettingsSlot), "");
    EXPECT_EQ(GlobalManagerSlots::GetSlotType(kAudioManagerSlot), nullptr);
    EXPECT_EQ(GlobalManagerSlots::GetManager(29), nullptr);
    EXPECT_EQ(GlobalManagerSlots::GetManager(-1), nullptr);
}

TEST_F(GlobalManagersTest, EarlyManagersLoadIntoTheirSlots)
{
    const String path(WriteEarlyManagers("complete/globalgamemanagers").c_str());
    EXPECT_EQ(Text(LoadEarlyGlobalManagers(path)), "");
    EXPECT_TRUE(GlobalManagerSlots::GetManager(kPlayerSettingsSlot)->Is<PlayerSettingsStandIn>());
    EXPECT_TRUE(GlobalManagerSlots::GetManager(kRuntimeInitializeOnLoadManagerSlot)->Is<RunOnLoadManagerStandIn>());
    ASSERT_NE(GetBuildSettings(), nullptr);
    EXPECT_EQ(GetBuildSettings()->GetInstanceID(),
              GetSerializedFileRegistry().GetInstanceIDFromPathAndFileID(path, 11));
    // Only the early slots.
    EXPECT_FALSE(GlobalManagerSlots::HasManager(kTagManagerSlot));
}

TEST_F(GlobalManagersTest, EarlyManagerFailuresNameTheExpectedClassAndSlot)
{
    // No object at local id 2 (slot 1).
    const std::string missing = WriteEarlyManagers("missing/globalgamemanagers", 1);
    EXPECT_EQ(Text(LoadEarlyGlobalManagers(String(missing.c_str()))), Failure("InputManager", 1));

    // A tag manager where the build settings belong (local id 11).
    Add<TagManager>(11);
    const std::string mismatch = WriteEarlyManagers("mismatch/globalgamemanagers", 10);
    EXPECT_EQ(Text(LoadEarlyGlobalManagers(String(mismatch.c_str()))), Failure("BuildSettings", 10));
    // The mismatching object stays in the slot; the typed getter refuses it.
    EXPECT_TRUE(GlobalManagerSlots::GetManager(kBuildSettingsSlot)->Is<TagManager>());
    EXPECT_EQ(GetBuildSettings(), nullptr);

    // No file at all.
    EXPECT_EQ(Text(LoadEarlyGlobalManagers(String("mem:/nowhere/globalgamemanagers"))), Failure("PlayerSettings", 0));
}

// One manager entry whose bytes reach past the file's data makes the whole
// file unreadable: the report names that manager, whichever slot found
// nothing first; an entry that is no manager's leaves the first slot named.
TEST_F(GlobalManagersTest, AFileRefusedForOneManagerEntryNamesThatManager)
{
    struct Case
    {
        int64_t brokenLocalID;
        const char* className;
        int slot;
    };
    for (const Case& c : {Case{2, "InputManager", 1}, Case{3, "TagManager", 2}, Case{12, "QualitySettings", 11},
                          Case{100, "PlayerSettings", 0}})
    {
        SCOPED_TRACE(c.className);
        TagManager* tags = Object::Produce<TagManager>();
        m_Writer.AddEngineObject(*tags, c.brokenLocalID).byteSizeOverride = 1u << 20;
        DestroyObjectInstance(tags);
        // The broken entry takes the place of the early manager it stands for.
        const int skipped = c.brokenLocalID == c.slot + 1 ? c.slot : -1;
        const std::string path =
            WriteEarlyManagers("broken" + std::to_string(c.brokenLocalID) + "/globalgamemanagers", skipped);
        EXPECT_EQ(Text(LoadEarlyGlobalManagers(String(path.c_str()))), Failure(c.className, c.slot));
    }
}

TEST_F(GlobalManagersTest, RemainingManagersNeedThePreloadDataWhateverTheMask)
{
    Add<TagManager>(3);
    Add<TimeManager>(8);
    const String managers(Write("remaining/globalgamemanagers").c_str());

    EXPECT_EQ(Text(LoadGlobalManagers(managers, String("mem:/remaining/none.assets"), 0)),
              "PreloadData is missing. It should always be there. The file 'mem:/remaining/none.assets' was not "
              "found.");
    EXPECT_FALSE(GlobalManagerSlots::HasManager(kTagManagerSlot));

    // The object at local id 1 stands for the preload data.
    Add<TextAsset>(1);
    Add<TextAsset>(2);
    const String assets(Write("remaining/globalgamemanagers.assets").c_str());
    EXPECT_EQ(Text(LoadGlobalManagers(managers, assets, 1u << kTimeManagerSlot)), "");
    EXPECT_NE(GetTimeManager(), nullptr);
    EXPECT_FALSE(GlobalManagerSlots::HasManager(kTagManagerSlot));
    // The assets file was loaded completely.
    std::set<int32_t> loaded;
    GetSerializedFileRegistry().GetLoadedInstanceIDsAtPath(assets, loaded);
    EXPECT_EQ(loaded.size(), 2u);

    EXPECT_EQ(Text(LoadGlobalManagers(managers, assets, 0xffffffffu)), "");
    EXPECT_NE(GetTagManager(), nullptr);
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
