/*
 * Checks how the connect settings and their sub-records survive serialization, take defaults for
 * data that is not stored, and behave on Reset; the last test covers the platform mask and game
 * ids of the ads record alone. The class is registered with the type system through s_Classes,
 * which Object::Produce in Settings relies on. One test writes an object to a byte buffer and
 * reads it into a second one, another feeds hand-made bytes with a type tree that describes them.
 */
#include <gtest/gtest.h>

#include "Runtime/Devices/Tests/DevicesTestSupport.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/OnlineServices/Analytics/SorviConnectSettings.h"
#include "Runtime/OnlineServices/Reports/SorviAdsManager.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
const TypeSystemTestRegistration s_Classes([](TypeRegistry& registry)
                                           { SorviConnectSettings::RegisterClass(registry); });

// A fresh settings object destroyed with the scope.
struct Settings
{
    Settings() : object(Object::Produce<SorviConnectSettings>()) {}
    ~Settings() { DestroyObjectInstance(object); }
    SorviConnectSettings* operator->() const { return object; }
    SorviConnectSettings& operator*() const { return *object; }
    // Owned by this struct and destroyed with it, so a Settings is used in place and not copied.
    SorviConnectSettings* object;
};
} // namespace

TEST(ConnectSettingsTest, ABinaryRoundTripKeepsEveryFieldAfterStringsOfAnyLength)
{
    Settings written;
    written->m_Enabled = true;
    // The texts differ in length to exercise the padding after a string: 1 and 5 characters each
    // need three more bytes to reach a multiple of four, 4 characters need none. Wrong padding on
    // one side would shift the fields that follow.
    written->m_TestEventUrl = "a";
    written->m_TestConfigUrl = "abcd";
    written->m_CrashReportingSettings.m_EventUrl = "abcde";
    written->m_CrashReportingSettings.m_Enabled = true;
    written->m_SorviPurchasingSettings.m_TestMode = true;
    written->m_SorviAnalyticsSettings.m_InitializeOnStartup = false;
    written->m_SorviAnalyticsSettings.m_TestConfigUrl = "x";
    // Four different bytes, so a swapped or shifted read gives another number.
    written->m_SorviAdsSettings.m_EnabledPlatforms = 0x12345678u;
    written->m_SorviAdsSettings.m_AndroidGameId = "game1";
    written->m_PerformanceReportingSettings.m_Enabled = true;
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        // The block ends the writer before the buffer is measured and read.
        BinaryWriteTransfer writer(bytes, 0);
        written->TransferBinaryWrite(writer);
    }
    EXPECT_EQ(bytes.Size() % 4, 0u);
    Settings read;
    BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
    read->TransferBinaryRead(reader);
    // The reader must stop exactly at the end. A field that only one side transfers would move
    // this position even if the compared values happened to agree.
    EXPECT_EQ(reader.GetPosition(), bytes.Size());
    EXPECT_TRUE(read->m_Enabled);
    EXPECT_STREQ(read->m_TestEventUrl.CStr(), "a");
    EXPECT_STREQ(read->m_TestConfigUrl.CStr(), "abcd");
    EXPECT_STREQ(read->m_CrashReportingSettings.m_EventUrl.CStr(), "abcde");
    EXPECT_TRUE(read->m_CrashReportingSettings.m_Enabled);
    EXPECT_TRUE(read->m_SorviPurchasingSettings.m_TestMode);
    EXPECT_FALSE(read->m_SorviAnalyticsSettings.m_InitializeOnStartup);
    EXPECT_STREQ(read->m_SorviAnalyticsSettings.m_TestConfigUrl.CStr(), "x");
    EXPECT_EQ(read->m_SorviAdsSettings.m_EnabledPlatforms, 0x12345678u);
    EXPECT_STREQ(read->m_SorviAdsSettings.m_AndroidGameId.CStr(), "game1");
    EXPECT_TRUE(read->m_PerformanceReportingSettings.m_Enabled);
}

TEST(ConnectSettingsTest, StoredDataWithoutTheAdsRecordKeepsItsDefaults)
{
    // The tree gives the layout and the ByteWriter below supplies the bytes, so both must list the
    // same fields in the same order with the same alignment. Here that is two bools padded to four
    // bytes, two aligned strings, then the purchasing record with its own two padded bools.
    TypeTreeBuilder tree("SorviConnectSettings");
    tree.Field("m_Enabled", "bool", 1).Field("m_TestMode", "bool", 1).Align();
    tree.String("m_TestEventUrl").String("m_TestConfigUrl").Align();
    tree.Begin("SorviPurchasingSettings", "SorviPurchasingSettings")
        .Field("m_Enabled", "bool", 1)
        .Field("m_TestMode", "bool", 1)
        .Align()
        .End();
    ByteWriter data;
    data.WriteU8(1);
    data.WriteU8(1);
    data.Align();
    data.WriteAlignedString("ev");
    data.WriteAlignedString("cfg");
    data.WriteU8(1);
    data.WriteU8(0);
    data.Align();
    Settings read;
    ReadWithTypeTree(*read, tree, data);
    EXPECT_TRUE(read->m_TestMode);
    EXPECT_STREQ(read->m_TestConfigUrl.CStr(), "cfg");
    EXPECT_TRUE(read->m_SorviPurchasingSettings.m_Enabled);
    // The tree has no entry for the ads record, so these values can only be the defaults of the
    // fresh object: all 32 platform bits set and startup initialization on.
    EXPECT_EQ(read->m_SorviAdsSettings.m_EnabledPlatforms, 0xFFFFFFFFu);
    EXPECT_TRUE(read->m_SorviAdsSettings.m_InitializeOnStartup);
}

TEST(ConnectSettingsTest, ResetClearsTheSwitchesAndKeepsTheUrls)
{
    Settings settings;
    // The switches are first moved away from the values Reset should give them, otherwise the
    // checks below would pass even if Reset did nothing.
    settings->m_Enabled = settings->m_TestMode = true;
    settings->m_TestEventUrl = "e";
    settings->m_CrashReportingSettings.m_EventUrl = "crash";
    settings->m_CrashReportingSettings.m_Enabled = true;
    settings->m_SorviAnalyticsSettings.m_TestEventUrl = "a";
    settings->m_SorviAnalyticsSettings.m_InitializeOnStartup = false;
    settings->m_SorviAdsSettings.SetGameId(SorviAdsSettings::kIosPlatform, "ios");
    // Clears bit 3, which makes the mask 0xFFFFFFF7; the full mask after Reset shows that the bit
    // came back.
    settings->m_SorviAdsSettings.SetPlatformEnabled(3, false);
    settings->Reset();
    EXPECT_FALSE(settings->m_Enabled);
    EXPECT_FALSE(settings->m_TestMode);
    EXPECT_STREQ(settings->m_TestEventUrl.CStr(), "e");
    EXPECT_STREQ(settings->m_CrashReportingSettings.m_EventUrl.CStr(), "crash");
    EXPECT_FALSE(settings->m_CrashReportingSettings.m_Enabled);
    EXPECT_STREQ(settings->m_SorviAnalyticsSettings.m_TestEventUrl.CStr(), "a");
    EXPECT_TRUE(settings->m_SorviAnalyticsSettings.m_InitializeOnStartup);
    // Game ids do not follow the rule for URLs: Reset empties them.
    EXPECT_TRUE(settings->m_SorviAdsSettings.GetGameId(SorviAdsSettings::kIosPlatform).Empty());
    EXPECT_EQ(settings->m_SorviAdsSettings.m_EnabledPlatforms, 0xFFFFFFFFu);
    // The sub-records point back to the settings object that holds them, and Reset must leave that
    // link in place.
    for (ConnectSubSettings* record : settings->m_SubSettings)
        EXPECT_EQ(record->GetOwner(), settings.object);
}

TEST(AdsSettingsTest, PlatformBitsWrapAndUnsupportedGameIdsLog)
{
    SorviAdsSettings ads;
    EXPECT_TRUE(ads.IsPlatformEnabled(8));
    // The platform number wraps at 32, so 40 addresses the same bit as 8. Clearing it turns
    // 0xFFFFFFFF into 0xFFFFFEFF, which is ~0x100, and leaves platform 9 alone.
    ads.SetPlatformEnabled(40, false);
    EXPECT_FALSE(ads.IsPlatformEnabled(8));
    EXPECT_TRUE(ads.IsPlatformEnabled(9));
    EXPECT_EQ(ads.m_EnabledPlatforms, ~0x100u);
    ads.SetPlatformEnabled(8, true);
    EXPECT_TRUE(ads.IsPlatformEnabled(40));

    ads.SetGameId(SorviAdsSettings::kAndroidPlatform, "droid");
    // Both supported platforms are also queried while the capture is active, so a count of two
    // shows that just the calls for platform 2 log.
    LogEntryCapture log;
    EXPECT_TRUE(ads.GetGameId(2).Empty());
    // An unsupported platform is refused without touching the stored ids: the Android id stays
    // "droid" and the iOS id stays empty.
    ads.SetGameId(2, "other");
    EXPECT_STREQ(ads.GetGameId(SorviAdsSettings::kAndroidPlatform).CStr(), "droid");
    EXPECT_TRUE(ads.GetGameId(SorviAdsSettings::kIosPlatform).Empty());
    // Stops the test on a wrong count, because the next lines index the first two entries.
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Error: Trying to get gameId on unsupported platform");
    EXPECT_EQ(log.Entries()[1].message, "Error: Trying to set gameId on unsupported platform");
}
