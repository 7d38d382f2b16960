/*
 * Checks analytics events by their result codes and exact JSON text, and the device bit sets by
 * exact numbers. The fixture tests send through a handler and then read what the service holds
 * back, with a controlled clock that makes the time stamps predictable. The payload tests need
 * neither handler nor service: they call the serializers, the language lookup and the bit
 * functions directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsEvents.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsHandler.h"
#include "Runtime/OnlineServices/Analytics/AnalyticsSessionService.h"
#include "Runtime/OnlineServices/Analytics/DeviceCapabilityBits.h"
#include "Runtime/OnlineServices/Analytics/Tests/AnalyticsTestSupport.h"

namespace
{
// A handler over a service that has not started: its events wait in the
// pending list, where the test reads them.
class CustomEventTest : public ::testing::Test
{
protected:
    CustomEventTest() : clock(1700000000000), handler(new AnalyticsHandler(service)) {}
    // The body runs before the members are destroyed, so the handler gives up its reference while
    // the service it was built on still exists.
    ~CustomEventTest() override { handler->Release(); }
    std::vector<std::string> Events()
    {
        std::vector<std::string> texts;
        for (const String& text : service.GetPendingTexts())
            texts.push_back(text.CStr());
        return texts;
    }
    // Declared ahead of the service, so the test preferences and the clock are in place when it is
    // constructed and outlast it.
    ScopedAnalyticsPreferences preferences;
    ScopedAnalyticsClock clock;
    AnalyticsSessionService service;
    AnalyticsHandler* handler;
};
} // namespace

TEST_F(CustomEventTest, LimitsOfItemsAndSizeAreCheckedInOrder)
{
    CustomEventData eleven(String("many"));
    // Adding an eleventh item succeeds; the number of items is judged when the event is sent.
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(eleven.AddInt32(String(std::to_string(i).c_str()), i));
    EXPECT_EQ(handler->SendCustomEvent(eleven), kAnalyticsResultTooManyItems);
    CustomEventData large(String("large"));
    large.AddString(String("k"), String(std::string(500, 'x').c_str()));
    // One key character plus 500 value characters. The event name does not count towards the size.
    EXPECT_EQ(large.GetSize(), 501u);
    EXPECT_EQ(handler->SendCustomEvent(large), kAnalyticsResultSizeLimitReached);
    // Both refused events must leave no trace in the pending list.
    EXPECT_TRUE(Events().empty());
    CustomEventData fine(String("fine"));
    EXPECT_TRUE(fine.AddInt32(String("a"), 1));
    // A second value for the same key is refused and the first one stays, as "a":1 in the text
    // below shows.
    EXPECT_FALSE(fine.AddInt32(String("a"), 2));
    EXPECT_TRUE(fine.AddBool(String("b"), true));
    EXPECT_TRUE(fine.AddDouble(String("c"), 0.5));
    // Each item counts its one-character key plus its value: 4 bytes for the int, 1 for the bool
    // and 8 for the double, 16 in all. The refused duplicate adds nothing.
    EXPECT_EQ(fine.GetSize(), 5u + 2u + 9u);
    EXPECT_EQ(handler->SendCustomEvent(fine), kAnalyticsResultOk);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0], "{\"type\":\"custom\",\"ts\":1700000000000,\"name\":\"fine\",\"custom_params\":{\"a\":1,"
                           "\"b\":true,\"c\":0.5}}");
}

TEST_F(CustomEventTest, TheHourlyWindowRefusesThe101stAndRestartsAfterTheHour)
{
    // The clock stands still here, so all 100 events fall on the first millisecond of the window.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(handler->SendCustomEventName(String("e")), kAnalyticsResultOk) << i;
    // One millisecond short of the hour of 3600000 ms the window still holds; the later step of 1
    // reaches the hour exactly and opens a new one.
    clock.Advance(3599999);
    EXPECT_EQ(handler->SendCustomEventName(String("e")), kAnalyticsResultTooManyRequests);
    // A refused event does not raise the count.
    EXPECT_EQ(service.GetPersistentState().custom_event_count, 100u);
    clock.Advance(1);
    EXPECT_EQ(handler->SendCustomEventName(String("e")), kAnalyticsResultOk);
    // The event that opens the new window is already counted in it, and the window starts at that
    // event's own time.
    EXPECT_EQ(service.GetPersistentState().custom_event_count, 1u);
    EXPECT_EQ(service.GetPersistentState().custom_event_time, uint64_t(clock.Now().load()));
    // 100 events from the first window and one from the second; the refused one was never queued.
    EXPECT_EQ(Events().size(), 101u);
}

TEST_F(CustomEventTest, UserInformationAndTransactions)
{
    // A number without a known gender is not an error: 7 is sent as "U", while 1 becomes "F".
    EXPECT_EQ(handler->SetUserGender(7), kAnalyticsResultOk);
    EXPECT_EQ(handler->SetUserGender(1), kAnalyticsResultOk);
    EXPECT_EQ(handler->SetUserBirthYear(1990), kAnalyticsResultOk);
    // An empty currency and, in the next call, an empty product are each enough for a refusal.
    // Neither call queues an event, which is why three are expected below.
    EXPECT_EQ(handler->Transaction(String("sword"), 1.5, String()), kAnalyticsResultInvalidData);
    EXPECT_EQ(handler->Transaction(String(), 1.5, String("EUR")), kAnalyticsResultInvalidData);
    const std::vector<std::string> events = Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "{\"type\":\"userInfo\",\"ts\":1700000000000,\"sex\":\"U\"}");
    EXPECT_EQ(events[1], "{\"type\":\"userInfo\",\"ts\":1700000000000,\"sex\":\"F\"}");
    EXPECT_EQ(events[2], "{\"type\":\"userInfo\",\"ts\":1700000000000,\"birth_year\":1990}");
    EXPECT_EQ(handler->InternalTransaction(String("sword"), 2.0, String("EUR"), String("r"), String(), true),
              kAnalyticsResultOk);
    const std::string transaction = Events().back();
    // The transaction id differs from run to run, so the text is compared up to that member, where
    // a find result of 0 means a matching start, and then again after it.
    EXPECT_EQ(transaction.find("{\"type\":\"transaction\",\"ts\":1700000000000,\"productid\":\"sword\",\"amount\":2.0,"
                               "\"currency\":\"EUR\",\"transactionid\":"),
              0u)
        << transaction;
    // The empty argument after the receipt "r" adds no member: the receipt object closes right
    // after its data.
    EXPECT_NE(transaction.find("\"iap_service\":true,\"receipt\":{\"data\":\"r\"}}"), std::string::npos) << transaction;
}

TEST_F(CustomEventTest, TheAnalyticsSectionCanSwitchTheHandlerOff)
{
    // The section names just one of the limits, so the hourly limit must keep its default of 100.
    service.DispatchConfiguration(
        String("{\"analytics\":{\"enabled\":false,\"events\":{\"custom_event\":{\"max_num_of_items\":2}}}}"));
    EXPECT_EQ(handler->GetConfig().max_num_of_items, 2u);
    EXPECT_EQ(handler->GetConfig().max_event_per_hour, 100u);
    EXPECT_EQ(handler->SendCustomEventName(String("e")), kAnalyticsResultAnalyticsDisabled);
    EXPECT_EQ(handler->SetUserId(String("me")), kAnalyticsResultAnalyticsDisabled);
    // Both strings are empty, which would be invalid data on an enabled handler. The expected code
    // shows that the switch is tested first.
    EXPECT_EQ(handler->Transaction(String(), 1, String()), kAnalyticsResultAnalyticsDisabled);
    // Flushing answers differently from the send calls: the service was never started, and that is
    // reported ahead of the switch.
    EXPECT_EQ(handler->FlushEvents(), kAnalyticsResultNotInitialized);
    EXPECT_TRUE(Events().empty());
}

TEST(AnalyticsPayloadTest, HeaderAndLifecycleEventsWriteTheirMembersInOrder)
{
    AnalyticsHeader header;
    header.appid = "proj";
    header.userid = "u";
    header.sessionid = 42;
    header.platform = GetPlatformName();
    header.platformid = 2;
    header.sdk_ver = "u5.6.0b4";
    header.deviceid = "dev";
    EXPECT_STREQ(SerializeHeader(header).CStr(), "{\"appid\":\"proj\",\"userid\":\"u\",\"sessionid\":42,\"platform\":"
                                                 "\"WindowsPlayer\",\"platformid\":2,\"sdk_ver\":\"u5.6.0b4\","
                                                 "\"deviceid\":\"dev\"}");
    AppVersionEvent update("appUpdate");
    update.sorvi_ver = "5.6.0b4";
    update.SetTimeStamp(5);
    String text;
    // The same string serves both events. The second comparison matches the whole text, so
    // WriteEnvelope has to replace earlier content and not append to it.
    WriteEnvelope(update, text, 0, "analytics");
    EXPECT_STREQ(text.CStr(), "{\"type\":\"appUpdate\",\"ts\":5,\"sorvi_ver\":\"5.6.0b4\"}");
    // No time stamp is set on this event, so "ts" is written as 0. The negative offset, one hour
    // in milliseconds, must keep its sign.
    AppRunningEvent running;
    running.duration = 3;
    running.local_time_offset = -3600000;
    WriteEnvelope(running, text, 0, "analytics");
    EXPECT_STREQ(text.CStr(), "{\"type\":\"appRunning\",\"ts\":0,\"duration\":3,\"local_time_offset\":-3600000}");
}

TEST(AnalyticsPayloadTest, LanguageCodesFollowTheEngineNumbers)
{
    // The numbers 40, 42 and -1 have no code and must give an empty string.
    const std::pair<int, const char*> cases[] = {{0, "af"},  {10, "en"}, {15, "de"}, {26, "no"},
                                                 {39, "vi"}, {40, ""},   {42, ""},   {-1, ""}};
    for (const auto& [number, code] : cases)
        EXPECT_STREQ(GetLanguageCodeOfLanguage(number).CStr(), code) << number;
}

// Each reported format or capability lands on its own bit and nothing else
// moves: a fresh record has the fixed bits only.
TEST(AnalyticsPayloadTest, GraphicsBitsFollowTheirFormatAndCapabilityTables)
{
    GraphicsCaps caps;
    EXPECT_EQ(GetGfxTextureFormatBits(caps), 1u);
    EXPECT_EQ(GetGfxRenderTextureFormatBits(caps), 1u);
    EXPECT_EQ(GetGfxFlagBits(caps, false), 1u | (1u << 14));
    caps.supportsTextureFormat[12] = true; // bit 1
    caps.supportsTextureFormat[18] = true; // bit 9
    caps.supportsTextureFormat[13] = true; // not reported
    EXPECT_EQ(GetGfxTextureFormatBits(caps), 1u | (1u << 1) | (1u << 9));
    caps.supportsRenderTextureFormat[3] = true;  // bit 2
    caps.supportsRenderTextureFormat[13] = true; // bit 7
    EXPECT_EQ(GetGfxRenderTextureFormatBits(caps), 1u | (1u << 2) | (1u << 7));
    // Level 1 must not set bit 1, which stands for level 2 alone; the one change from the fixed
    // bits is bit 15, from the threaded client.
    caps.npotRenderTextureSupport = 1;
    EXPECT_EQ(GetGfxFlagBits(caps, true), 1u | (1u << 14) | (1u << 15));
    caps.npotRenderTextureSupport = 2;
    caps.hasRenderToTexture = true; // bit 2
    caps.hasAnisoFilter = true;     // bit 13
    EXPECT_EQ(GetGfxFlagBits(caps, false), 1u | (1u << 1) | (1u << 2) | (1u << 13) | (1u << 14));
    EXPECT_EQ(GetSensorBits(false), 0u);
    EXPECT_EQ(GetSensorBits(true), 1u << 4);
}

// The processor flags from the CPUID registers: AVX, AVX2 and AVX-512 count
// only with their register state enabled by the system.
TEST(AnalyticsPayloadTest, ProcessorBitsReadTheCpuidRegisters)
{
    constexpr uint32_t kSse3 = 1u << 0, kSsse3 = 1u << 9, kFma = 1u << 12, kSse41 = 1u << 19, kSse42 = 1u << 20,
                       kOsxsave = 1u << 27, kAvx = 1u << 28, kF16c = 1u << 29;
    constexpr uint32_t kSse2 = 1u << 26, kAvx2 = 1u << 5, kAvx512f = 1u << 16;
    // The XCR0 values step through the state tests: 0x1 lacks bits 1 and 2, 0x7 has them and
    // admits AVX and AVX2, and 0xE7 adds bits 5 to 7, which AVX-512 needs as well.
    struct Case
    {
        uint32_t ecx, edx, ebx7;
        uint64_t xcr0;
        uint32_t expected;
    } cases[] = {
        {0, 0, 0, 0, 1u << 6},
        {kSse3 | kSsse3 | kSse41 | kSse42, kSse2, 0, 0,
         (1u << 6) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 12) | (1u << 13)},
        {kF16c | kFma, 0, 0, 0, (1u << 6) | (1u << 16) | (1u << 17)},
        // AVX and AVX2 without the system's support, then with it.
        {kAvx | kOsxsave, 0, kAvx2 | kAvx512f, 0x1, 1u << 6},
        {kAvx | kOsxsave, 0, kAvx2 | kAvx512f, 0x7, (1u << 6) | (1u << 10) | (1u << 14)},
        {kAvx | kOsxsave, 0, kAvx2 | kAvx512f, 0xE7, (1u << 6) | (1u << 10) | (1u << 14) | (1u << 15)},
        // XCR0 without OSXSAVE is not believed.
        {kAvx, 0, kAvx2, 0xE7, 1u << 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcessorFeatureBits(c.ecx, c.edx, c.ebx7, c.xcr0), c.expected) << std::hex << c.ecx << " " << c.xcr0;
    // This machine: bit 6 and, on x86-64, SSE2 at least.
    const uint32_t here = GetProcessorFlagBits(GraphicsCaps());
    // Masked, because the other bits depend on the processor that runs the test.
    EXPECT_EQ(here & (1u << 6), 1u << 6);
#if defined(__x86_64__)
    EXPECT_EQ(here & (1u << 7), 1u << 7);
#endif
    GraphicsCaps caps;
    caps.supportsCubemapArrayTextures = true;
    caps.copyTextureSupport = 3;
    // The mask 3 << 24 covers bits 24 and 25. The copy support of 3 counts merely as non-zero and
    // sets bit 25 alone.
    EXPECT_EQ(GetProcessorFlagBits(caps) & (3u << 24), 3u << 24);
}
