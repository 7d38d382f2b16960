/*
 * Checks how the navigation project settings look up areas, read stored data, survive a binary
 * round trip and manage agent types, and how a scene's navigation settings are found.
 * StoredProjectSettings imitates what a saved object contains. The fixture writes it out with a
 * type tree built from the same object and reads both into a fresh NavMeshProjectSettings. The
 * other tests work on settings straight from Make. The fixture destroys what Make returned after
 * each test, while the scene test destroys its own two objects.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Objects/GlobalManagers.h"

// The navigation classes are registered for this program by NavigationModuleTests.
namespace
{
// A stored project settings object of some older or partial layout.
struct StoredProjectSettings
{
    TransferVector<NavMeshAreaData> areas;
    // The two flags decide which fields exist in the stored layout at all. A field that is
    // switched off is missing from the type tree as well as the bytes, which is different from
    // storing an empty list.
    bool hasAreas = true;
    TransferVector<NavMeshBuildSettings> m_Settings;
    bool hasSettings = false;

    static const char* GetTypeString() { return "NavMeshProjectSettings"; }
    // Runs once to build the type tree and once to write the bytes, so both passes see the same
    // fields in the same order. The flags must not change between the two passes, or the tree
    // would describe other bytes.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        if (hasAreas)
            transfer.Transfer(areas, "areas");
        if (hasSettings)
            transfer.Transfer(m_Settings, "m_Settings");
    }
};

class NavMeshProjectSettingsTest : public ::testing::Test
{
protected:
    // The fixture keeps ownership: a test must not destroy the returned settings, since TearDown
    // does so.
    NavMeshProjectSettings* Make()
    {
        m_Objects.push_back(Object::Produce<NavMeshProjectSettings>());
        return m_Objects.back();
    }
    void TearDown() override
    {
        for (NavMeshProjectSettings* settings : m_Objects)
            DestroyObjectInstance(settings);
    }

    // Reads the stored object guided by its own layout. The type tree comes first, then the bytes,
    // and the reader gets both, so it can match fields by name and leave absent ones to the
    // settings' own handling.
    NavMeshProjectSettings* ReadGuided(StoredProjectSettings& stored)
    {
        TypeTree tree(kMemTest);
        TypeTreeBuildTransfer build(tree, 0);
        build.Transfer(stored, "Base");
        DynamicArray<uint8_t> bytes(kMemTest);
        BinaryWriteTransfer write(bytes, 0);
        write.Transfer(stored, "Base");
        EXPECT_TRUE(write.Complete());
        NavMeshProjectSettings* settings = Make();
        BlockArrayCacheReader cache(bytes.Data(), bytes.Size());
        TypeTreeReadTransfer read;
        read.SetupReadTypeTree(tree.Root(), 0, bytes.Size(), 0, kMemTest);
        read.GetCachedReader().InitRead(cache, 0, bytes.Size());
        settings->TransferTypeTreeRead(read);
        EXPECT_FALSE(read.IsCorrupt());
        return settings;
    }

    std::vector<NavMeshProjectSettings*> m_Objects;
};

TEST_F(NavMeshProjectSettingsTest, FreshSettingsNameTheirAreasExactly)
{
    NavMeshProjectSettings* settings = Make();
    LogCapture log;
    const struct
    {
        const char* name;
        int32_t area;
    } cases[] = {{"Walkable", 0}, {"Not Walkable", 1}, {"Jump", 2}, {"Default", 0}, {"walkable", -1}};
    // The lookup is case-sensitive, so "walkable" gives -1. The old name "Default" still finds
    // area 0 but costs one log message.
    for (const auto& c : cases)
        EXPECT_EQ(settings->GetAreaFromName(String(c.name)), c.area) << c.name;
    EXPECT_EQ(log.Count("The area name 'Default' is obsolete, please use 'Walkable' instead."), 1u);
    EXPECT_EQ(settings->GetAreaCost(2), 2.0f);
    EXPECT_EQ(settings->GetAreaCost(31), 1.0f);

    // Areas run from 0 to 31, so 32 is the first index out of range. The setter and the getter
    // each log the error once, which makes two, and the getter then answers 0.
    settings->SetAreaCost(32, 5.0f);
    EXPECT_EQ(settings->GetAreaCost(40), 0.0f);
    EXPECT_EQ(log.Count("Index out of bounds"), 2u);
}

TEST_F(NavMeshProjectSettingsTest, StoredDataIsNormalisedOnReading)
{
    // Area 0 under its old name, and no agent types stored.
    StoredProjectSettings old;
    old.areas.resize(32);
    old.areas[0].name = "Default";
    old.areas[5].name = "Water";
    old.areas[5].cost = 3.0f;
    NavMeshProjectSettings* read = ReadGuided(old);
    EXPECT_STREQ(read->GetArea(0).name.CStr(), "Walkable");
    EXPECT_EQ(read->GetAreaFromName(String("Water")), 5);
    EXPECT_EQ(read->GetAreaCost(5), 3.0f);
    // With no agent types stored, reading still leaves one entry, the default of id 0 with a climb
    // of 0.75.
    ASSERT_EQ(read->GetSettingsCount(), 1);
    EXPECT_EQ(read->GetSettingsByIndex(0)->agentTypeID, 0);
    EXPECT_EQ(read->GetSettingsByIndex(0)->agentClimb, 0.75f);
    EXPECT_STREQ(read->GetSettingsNameFromID(0)->CStr(), "Humanoid");

    // An only agent type of id 7 gets the default one inserted before it.
    StoredProjectSettings seven;
    // Leaves the areas out of the layout and stores a single agent type instead.
    seven.hasAreas = false;
    seven.hasSettings = true;
    seven.m_Settings.resize(1);
    seven.m_Settings[0].agentTypeID = 7;
    read = ReadGuided(seven);
    ASSERT_EQ(read->GetSettingsCount(), 2);
    EXPECT_EQ(read->GetSettingsByIndex(0)->agentTypeID, 0);
    EXPECT_EQ(read->GetSettingsByIndex(0)->agentClimb, 0.75f);
    EXPECT_EQ(read->GetSettingsByIndex(1)->agentTypeID, 7);
    EXPECT_STREQ(read->GetArea(2).name.CStr(), "Jump"); // no stored areas: the defaults stay
}

TEST_F(NavMeshProjectSettingsTest, BinaryRoundTripKeepsAgentTypesAndAreas)
{
    NavMeshProjectSettings* settings = Make();
    // Held by value, so the comparisons below do not depend on the list inside the settings.
    const NavMeshBuildSettings created = settings->CreateSettings();
    settings->SetAreaCost(3, 4.5f);
    DynamicArray<uint8_t> bytes(kMemTest);
    BinaryWriteTransfer write(bytes, 0);
    settings->TransferBinaryWrite(write);
    ASSERT_TRUE(write.Complete());
    NavMeshProjectSettings* read = Make();
    BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemTest);
    read->TransferBinaryRead(reader);
    // The reader must stop exactly at the end; bytes left over would mean that reading and writing
    // disagree on the layout.
    EXPECT_EQ(reader.GetPosition(), bytes.Size());
    ASSERT_EQ(read->GetSettingsCount(), 2);
    EXPECT_EQ(read->GetSettingsByIndex(1)->agentTypeID, created.agentTypeID);
    EXPECT_STREQ(read->GetSettingsNameFromID(created.agentTypeID)->CStr(), "New Agent");
    EXPECT_EQ(read->GetAreaCost(3), 4.5f);
    // The id generator carries on where it stood.
    EXPECT_EQ(read->NewAgentTypeID(), settings->NewAgentTypeID());
}

TEST_F(NavMeshProjectSettingsTest, AgentTypesAreCreatedNamedAndRemoved)
{
    NavMeshProjectSettings* settings = Make();
    std::vector<int32_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(settings->CreateSettings().agentTypeID);
    // The first id follows the generator's start value by one step.
    EXPECT_EQ(uint32_t(ids[0]), 0xCB1AB31Fu * 1664525u + 1013904223u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    const char* const names[] = {"New Agent", "New Agent 1", "New Agent 2"};
    for (int i = 0; i < 3; ++i)
    {
        // Id 0 belongs to the default agent type, so a generated id must never be 0.
        EXPECT_NE(ids[i], 0);
        EXPECT_STREQ(settings->GetSettingsNameFromID(ids[i])->CStr(), names[i]);
        EXPECT_EQ(settings->GetSettingsByID(ids[i])->agentClimb, 0.4f);
    }

    LogCapture log;
    // Removing the default type logs an error, while an unknown id is ignored silently. One
    // message in total and a count of four, the default plus three created, show that neither call
    // removed anything.
    settings->RemoveSettings(0);
    settings->RemoveSettings(12345);
    EXPECT_EQ(log.Count("Default Agent type cannot be removed"), 1u);
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(settings->GetSettingsCount(), 4);
    // Removing the middle type closes the gap: the list was 0, ids[0], ids[1], ids[2], so ids[2]
    // moves from index 3 to index 2 and keeps its name.
    settings->RemoveSettings(ids[1]);
    ASSERT_EQ(settings->GetSettingsCount(), 3);
    EXPECT_EQ(settings->GetSettingsByIndex(2)->agentTypeID, ids[2]);
    EXPECT_STREQ(settings->GetSettingsNameFromID(ids[2])->CStr(), "New Agent 2");
    EXPECT_EQ(settings->GetSettingsByIndex(-1), nullptr);
    EXPECT_EQ(settings->GetSettingsByIndex(3), nullptr);
    EXPECT_EQ(settings->GetSettingsByID(ids[1]), nullptr);
}

TEST_F(NavMeshProjectSettingsTest, SceneSettingsAreFoundAmongTheSceneObjects)
{
    NavMeshSettings* scene = Object::Produce<NavMeshSettings>();
    NavMeshData* data = Object::Produce<NavMeshData>();
    scene->SetNavMeshData(data);
    EXPECT_TRUE(scene->IsDataAvailable());
    // An entry without an object and one of another class come before the settings, so the search
    // has to pass over both. With a count of 2 it ends before the settings and finds nothing.
    const SceneObjectEntry entries[] = {{0, 0, 0}, {0, data->GetInstanceID(), 0}, {0, scene->GetInstanceID(), 0}};
    EXPECT_EQ(FindSceneNavMeshSettings(entries, 3), scene);
    EXPECT_EQ(FindSceneNavMeshSettings(entries, 2), nullptr);

    GlobalManagerSlots::SetManager(kNavMeshSettingsSlot, scene);
    EXPECT_EQ(GetNavMeshSettings(), scene);
    // Destroying the settings is enough to make the getter return null; the test does not clear
    // the slot itself.
    DestroyObjectInstance(scene);
    EXPECT_EQ(GetNavMeshSettings(), nullptr);
    DestroyObjectInstance(data);
}
} // namespace
