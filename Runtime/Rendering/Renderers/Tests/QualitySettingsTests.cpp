/*
 * Tests the table of quality levels: its defaults, clamping, per-user storage, serialization and
 * effect on textures, screen and vertical sync. The fixture points the preferences at a temporary
 * folder before it makes the settings object, then puts the environment, folder interface and
 * texture state back. Screen refreshes are seen through the request fields of the screen manager,
 * which a helper reads and clears. The last test reads a single level from version 1 data and
 * needs no fixture.
 */
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Renderers/QualitySettings.h"
#include "Runtime/Rendering/Renderers/RendererStartupObjects.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Shell/Settings/PlayerPrefs.h"
#include "Runtime/Shell/Services/PlayerServices.h"
#include "Runtime/Shell/Window/ScreenManager.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"
#include "Tools/Testing/TestApplicationFolders.h"

namespace
{
bool TestNames(String& company, String& product)
{
    company = "Sorvi Games";
    product = "Quality";
    return true;
}

// A quality manager with a per-user store of its own.
class QualitySettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/sorvi-quality-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        const char* previous = getenv("XDG_CONFIG_HOME");
        // An unset variable and an empty one both end up as an empty string below, so the flag
        // records which it was. TearDown needs it to choose between setting and unsetting.
        m_HadConfigHome = previous != nullptr;
        m_PreviousConfigHome = previous != nullptr ? previous : "";
        setenv("XDG_CONFIG_HOME", m_Folder.c_str(), 1);
        m_Folders.companyAndProductName = TestNames;
        m_PreviousFolders = ApplicationFolderSeam().Install(&m_Folders);
        // A screen manager that was there before the test belongs to someone else; TearDown
        // destroys it only if there was none.
        m_OwnsScreen = GetScreenManager() == nullptr;
        CreateScreenManager();
        // Clears a request left over from earlier, so that the first check in a test sees only its
        // own.
        TookScreenRequest();
        settings = Object::Produce<QualitySettings>();
    }
    void TearDown() override
    {
        DestroyObjectInstance(settings);
        if (m_OwnsScreen)
            DestroyScreenManager();
        // These two are static state of Texture and outlive the settings object. Tests change
        // them, for example level 0 sets the limit to 1, so they are put back for the tests that
        // follow.
        Texture::SetMasterTextureLimit(0, false);
        Texture::SetAnisotropicFilteringMode(1, true);
        ApplicationFolderSeam().Install(m_PreviousFolders);
        if (m_HadConfigHome)
            setenv("XDG_CONFIG_HOME", m_PreviousConfigHome.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        // With an error code remove_all reports a failure without throwing, so a folder that can't
        // be removed does not break the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    // The fallback of -100 can't be a level index, so a value that was never stored is not
    // mistaken for level 0.
    static int StoredLevel() { return PlayerPrefs::GetInt("SorviGraphicsQuality", -100); }
    // Whether the screen was asked for its resolution again since the last call.
    static bool TookScreenRequest()
    {
        ScreenManager& screen = *GetScreenManager();
        // A fullscreen value of -1 means that no request is pending. All four fields go back to
        // -1, so reading also consumes the request and a second call returns false.
        const bool requested = screen.requestedFullscreen != -1;
        screen.requestedWidth = screen.requestedHeight = screen.requestedFullscreen = screen.requestedRefreshRate = -1;
        return requested;
    }

    std::string m_Folder;
    std::string m_PreviousConfigHome;
    bool m_HadConfigHome = false;
    bool m_OwnsScreen = false;
    TestApplicationFolders m_Folders;
    ApplicationFolderInterface* m_PreviousFolders = nullptr;
    QualitySettings* settings = nullptr;
};

TEST_F(QualitySettingsTest, ResetGivesTheSixDefaultLevels)
{
    ASSERT_EQ(settings->GetLevelCount(), 6);
    EXPECT_EQ(settings->GetQualityLevel(), 5);
    const std::vector<String> names = settings->GetNames();
    const char* const expected[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(names[size_t(i)].CStr(), expected[i]);
    EXPECT_EQ(settings->GetLevel(3).particleRaycastBudget, 256);
    EXPECT_EQ(settings->GetLevel(5).shadowCascades, 4);
    EXPECT_FLOAT_EQ(settings->GetLevel(4).lodBias, 1.5f);
    // This getter takes no index: it reads the current level, here 5.
    EXPECT_FLOAT_EQ(settings->GetShadowDistance(), 150.0f);
}

TEST_F(QualitySettingsTest, LevelIndexIsClampedAndStoredPerUser)
{
    // The index is clamped before it is stored, so the preferences get 5 and not 99. Likewise -3
    // becomes 0 in both places.
    settings->SetQualityLevel(99, false);
    EXPECT_EQ(settings->GetQualityLevel(), 5);
    EXPECT_EQ(StoredLevel(), 5);
    settings->SetQualityLevel(-3, false);
    EXPECT_EQ(settings->GetQualityLevel(), 0);
    EXPECT_EQ(StoredLevel(), 0);
    settings->IncreaseLevel(false);
    EXPECT_EQ(settings->GetQualityLevel(), 1);
    // The level applies the texture and LOD settings at once.
    settings->SetQualityLevel(4, false);
    EXPECT_EQ(Texture::GetAnisotropicFilteringMode(), 2);
    settings->SetQualityLevel(0, false);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 1);
}

TEST_F(QualitySettingsTest, StartUpPicksTheStoredLevel)
{
    // The stored level can come from a longer table. With three levels left, the stored 9 becomes
    // the last valid index, 2, when the object is loaded.
    settings->GetLevels().Resize(3);
    ASSERT_TRUE(PlayerPrefs::SetInt("SorviGraphicsQuality", 9));
    settings->OnCreatedOrLoaded(kAwakeModeLoaded);
    EXPECT_EQ(settings->GetQualityLevel(), 2);
}

TEST_F(QualitySettingsTest, SettersClampAndCheck)
{
    struct Case
    {
        int antiAliasing, stored;
    };
    // Sample counts go down to the nearest power of two and stop at 8: 3 becomes 2, 5 becomes 4
    // and 16 becomes 8. A single sample is stored as 0.
    for (const Case& c : {Case{3, 2}, Case{16, 8}, Case{1, 0}, Case{5, 4}})
    {
        settings->SetAntiAliasing(c.antiAliasing);
        EXPECT_EQ(settings->GetCurrent().antiAliasing, c.stored) << c.antiAliasing;
    }
    // Unsupported counts go to the next lower one, so 3 blend weights become 2, as 3 cascades do
    // below.
    settings->SetBlendWeights(3);
    EXPECT_EQ(settings->GetCurrent().blendWeights, 2);
    // The bias is kept above zero, with 0.01 as the lowest value.
    settings->SetLODBias(0.0f);
    EXPECT_FLOAT_EQ(settings->GetCurrent().lodBias, 0.01f);
    settings->SetShadowCascades(3);
    EXPECT_EQ(settings->GetCurrent().shadowCascades, 2);
    settings->SetShadowDistance(-1.0f);
    EXPECT_EQ(settings->GetCurrent().shadowDistance, 0.0f);
    settings->SetAsyncUploadTimeSlice(50);
    settings->SetAsyncUploadBufferSize(1);
    EXPECT_EQ(settings->GetCurrent().asyncUploadTimeSlice, 33);
    EXPECT_EQ(settings->GetCurrent().asyncUploadBufferSize, 2);
    // Each component is clamped to the range 0 to 1 on its own.
    settings->SetShadowCascade4Split(Vector3f(-1.0f, 0.5f, 2.0f));
    EXPECT_EQ(settings->GetCurrent().shadowCascade4Split.x, 0.0f);
    EXPECT_EQ(settings->GetCurrent().shadowCascade4Split.z, 1.0f);
}

TEST_F(QualitySettingsTest, EmptyTableGetsOneGoodLevel)
{
    settings->GetLevels().Clear();
    // The current index was 5 and would point outside the new table of one level, so the check has
    // to bring it to 0 as well.
    settings->CheckConsistency();
    ASSERT_EQ(settings->GetLevelCount(), 1);
    EXPECT_STREQ(settings->GetLevel(0).name.CStr(), "Good");
    EXPECT_EQ(settings->GetQualityLevel(), 0);
}

TEST_F(QualitySettingsTest, ExpensiveChangesRefreshTheScreenOnlyWhenAsked)
{
    // Level 1 has vSyncCount 0, level 2 has 1; levels 2 and 3 agree.
    settings->SetQualityLevel(1, true);
    // Drops whatever the call above requested, so that the next check sees only the change to
    // level 2.
    TookScreenRequest();
    settings->SetQualityLevel(2, false);
    EXPECT_FALSE(TookScreenRequest());
    // Goes back to level 1, so that the next call crosses the same change of vSyncCount from 0 to
    // 1, this time with expensive changes allowed.
    settings->SetQualityLevel(1, false);
    settings->SetQualityLevel(2, true);
    EXPECT_TRUE(TookScreenRequest());
    settings->SetQualityLevel(3, true);
    EXPECT_FALSE(TookScreenRequest());
    // The direct setter has no flag for expensive changes; going from 1 to 2 asks for the refresh
    // at once.
    settings->SetVSyncCount(2);
    EXPECT_TRUE(TookScreenRequest());
}

TEST_F(QualitySettingsTest, BinaryRoundTripKeepsTheTable)
{
    settings->SetQualityLevel(2, false);
    settings->GetLevels()[1].name = "Custom";
    settings->SetStrippedMaximumLODLevel(2);
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(bytes, 0);
        settings->TransferBinaryWrite(writer);
    }
    QualitySettings* copy = Object::Produce<QualitySettings>();
    // A new object already has the six default levels. Emptying the table makes sure that the six
    // counted below come from the bytes.
    copy->GetLevels().Clear();
    {
        BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemTempAlloc);
        copy->TransferBinaryRead(reader);
    }
    EXPECT_EQ(copy->GetLevelCount(), 6);
    EXPECT_EQ(copy->GetQualityLevel(), 2);
    EXPECT_STREQ(copy->GetLevel(1).name.CStr(), "Custom");
    EXPECT_EQ(copy->GetStrippedMaximumLODLevel(), 2);
    EXPECT_EQ(copy->GetLevel(5).particleRaycastBudget, 4096);
    DestroyObjectInstance(copy);
}

// The player's frame limiter, its OpenGL swap interval and its mode switches
// read the current level's count through the rendering seam.
TEST_F(QualitySettingsTest, ThePlayerReadsTheCurrentLevelsVSyncCount)
{
    // The fixture's object exists but is not in the manager slot yet, and the seam looks only
    // there.
    EXPECT_EQ(PlayerRenderingSeam()->GetVSyncCount(), 0) << "no quality settings: no vertical sync";
    settings->Reset();
    settings->GetLevels()[0].vSyncCount = 2;
    settings->SetQualityLevel(0, false);
    GlobalManagerSlots::SetManager(kQualitySettingsSlot, settings);
    EXPECT_EQ(PlayerRenderingSeam()->GetVSyncCount(), 2);
    settings->SetQualityLevel(5, false);
    EXPECT_EQ(PlayerRenderingSeam()->GetVSyncCount(), 1);
    // The slot holds a plain pointer, so it is emptied before TearDown destroys the object.
    GlobalManagerSlots::SetManager(kQualitySettingsSlot, nullptr);
}

TEST(QualitySettingTest, VersionOneSyncToVBLBecomesOneVSync)
{
    TypeTreeBuilder tree("QualitySetting");
    // The old format stored vertical sync as a flag, where the level now has a count. The bytes
    // below follow the order of these fields.
    tree.Version(1).String("name").Field("pixelLightCount", "int", 4).Field("syncToVBL", "bool", 1);
    ByteWriter data;
    data.WriteAlignedString("Old");
    data.WriteI32(3);
    data.WriteU8(1);
    const TypeTree& stored = tree.Finish();
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    QualitySetting level;
    // The level's fields are read between BeginTransfer and EndTransfer, and a zero result means
    // that there is nothing to read.
    ASSERT_NE(reader.BeginTransfer("Base", "QualitySetting", nullptr, true), 0);
    level.Transfer(reader);
    reader.EndTransfer();
    EXPECT_STREQ(level.name.CStr(), "Old");
    EXPECT_EQ(level.pixelLightCount, 3);
    EXPECT_EQ(level.vSyncCount, 1);
    // Fields the old data lacks keep the defaults of a new level.
    EXPECT_FLOAT_EQ(level.lodBias, 0.3f);
    EXPECT_EQ(level.particleRaycastBudget, 4);
}
} // namespace
