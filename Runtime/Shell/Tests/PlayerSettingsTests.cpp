/*
 * Checks player settings at each stage of their life: fresh defaults, repair of bad values, saving
 * and loading, the generated type tree, and the global queries that answer from the registered
 * object. Each test gets two new settings objects. Serialization tests fill one, write it to bytes
 * and load those bytes into the other, while tests of a single object work on the reading one
 * alone. Data with an older layout takes a different path, in which a hand-built type tree
 * describes the bytes to the reader. The global manager slot is shared by the whole process, so it
 * is emptied after every test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Objects/SerializeUtility.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Shell/Settings/PlayerSettings.h"
#include "Runtime/Shell/Tests/SettingsTestSupport.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
// Owns two separate settings objects, so a value found in m_Read after a load must have come
// through the serialized bytes and not from the object that was written.
class PlayerSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Source = Object::Produce<PlayerSettings>();
        m_Read = Object::Produce<PlayerSettings>();
    }
    void TearDown() override
    {
        // The slot has to be emptied before the objects go, because a test may have registered
        // m_Read there and the slot would otherwise keep pointing at a destroyed object. This runs
        // even for tests that never fill the slot.
        GlobalManagerSlots::SetManager(kPlayerSettingsSlot, nullptr);
        DestroyObjectInstance(m_Source);
        DestroyObjectInstance(m_Read);
    }

    void RoundTrip() { EXPECT_TRUE(BinaryRoundTrip(*m_Source, *m_Read)); }

    // Loads m_Read from bytes whose layout is given by the stored tree, not by the current class.
    // The values in data must follow the tree's fields in order and size, since the reader uses
    // the tree to find its way through them.
    void ReadThroughTree(const TypeTree& stored, const ByteWriter& data)
    {
        BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
        TypeTreeReadTransfer reader;
        reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
        reader.GetCachedReader().InitRead(cache, 0, data.Size());
        m_Read->TransferTypeTreeRead(reader);
        EXPECT_FALSE(reader.IsCorrupt());
    }

    PlayerSettings* m_Source = nullptr;
    PlayerSettings* m_Read = nullptr;
};

// Copies into a standard vector so that a whole list can be compared in one expectation and its
// elements are printed on a mismatch.
std::vector<int32_t> Values(const DynamicArray<int32_t>& values)
{
    return std::vector<int32_t>(values.begin(), values.end());
}

TEST_F(PlayerSettingsTest, NewSettingsHoldTheDefaultsAndResetKeepsTheIdentity)
{
    EXPECT_EQ(m_Read->defaultScreenWidth, 1024);
    EXPECT_EQ(m_Read->defaultScreenHeight, 768);
    EXPECT_EQ(m_Read->macFullscreenMode, 2);
    EXPECT_EQ(m_Read->displayResolutionDialog, 1);
    EXPECT_TRUE(m_Read->usePlayerLog);
    EXPECT_STREQ(m_Read->bundleIdentifier.CStr(), "com.Company.ProductName");
    // Parentheses matter here: this is six entries of value 1, whereas braces would make the two
    // entries 6 and 1.
    EXPECT_EQ(Values(m_Read->m_StackTraceTypes), std::vector<int32_t>(6, 1));
    EXPECT_EQ(m_Read->vrSettings.hololens.depthFormat, 1);

    const SplashScreenSettings& splash = m_Read->splashScreen;
    EXPECT_TRUE(splash.m_ShowSorviSplashScreen);
    EXPECT_TRUE(splash.m_ShowSorviSplashLogo);
    EXPECT_EQ(splash.GetOverlayOpacity(), 1.0f);
    EXPECT_EQ(splash.GetBackgroundLandscapeAspect(), 1.0f);
    EXPECT_EQ(splash.GetBackgroundPortraitAspect(), 1.0f);
    EXPECT_EQ(splash.m_SplashScreenBackgroundPortraitUvs.width, 1.0f);
    EXPECT_EQ(splash.m_SplashScreenBackgroundLandscapeUvs.height, 1.0f);
    // The colour channels equal 34/255, 44/255 and 54/255 as floats, and they are compared
    // exactly, so a default written with fewer digits would fail.
    EXPECT_EQ(splash.m_SplashScreenBackgroundColor.r, 0.13333334f);
    EXPECT_EQ(splash.m_SplashScreenBackgroundColor.g, 0.17254902f);
    EXPECT_EQ(splash.m_SplashScreenBackgroundColor.b, 0.21176471f);
    EXPECT_EQ(splash.m_SplashScreenBackgroundColor.a, 1.0f);

    // Reset treats fields differently. The company name and the stack trace entries already
    // present survive, with {2, 0} padded by 1s to six entries, while the screen width returns to
    // 1024 and the logo list is emptied.
    m_Read->m_StackTraceTypes.Clear();
    m_Read->m_StackTraceTypes.PushBack(2);
    m_Read->m_StackTraceTypes.PushBack(0);
    m_Read->companyName = "Company";
    m_Read->defaultScreenWidth = 5;
    m_Read->splashScreen.m_SplashScreenLogos.resize(2);
    m_Read->Reset();
    EXPECT_EQ(Values(m_Read->m_StackTraceTypes), (std::vector<int32_t>{2, 0, 1, 1, 1, 1}));
    EXPECT_STREQ(m_Read->companyName.CStr(), "Company");
    EXPECT_EQ(m_Read->defaultScreenWidth, 1024);
    EXPECT_TRUE(m_Read->splashScreen.m_SplashScreenLogos.empty());
}

TEST_F(PlayerSettingsTest, StoredMacFullscreenModeZeroBecomesOne)
{
    m_Source->macFullscreenMode = 0;
    // Starts from a value that is neither 0 nor 1, so the final 1 can't be a leftover from before
    // the read.
    m_Read->macFullscreenMode = 5;
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    {
        // The writer lives in its own block, so it is finished and destroyed before the bytes are
        // read.
        BinaryWriteTransfer writer(bytes, 0);
        m_Source->TransferBinaryWrite(writer);
    }
    // The writer stored the 0 and the object now holds 1.
    EXPECT_EQ(m_Source->macFullscreenMode, 1);
    BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
    m_Read->TransferBinaryRead(reader);
    EXPECT_EQ(m_Read->macFullscreenMode, 1);

    // The stored 0: a copy of the data with the field at 2 reads as 2.
    m_Source->macFullscreenMode = 2;
    DynamicArray<uint8_t> two(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(two, 0);
        m_Source->TransferBinaryWrite(writer);
    }
    // Equal sizes are asserted first because the loop below indexes both buffers by the same
    // position.
    ASSERT_EQ(two.Size(), bytes.Size());
    // Only the fullscreen mode changed between the two writes, and 0 and 2 differ in a single byte
    // of the integer. Exactly one differing byte, 0 against 2, therefore shows that the first
    // write stored the raw 0; had it stored the corrected 1, the byte check would fail.
    size_t differing = 0;
    for (size_t i = 0; i < bytes.Size(); ++i)
        if (bytes[i] != two[i])
        {
            EXPECT_EQ(bytes[i], 0);
            EXPECT_EQ(two[i], 2);
            ++differing;
        }
    EXPECT_EQ(differing, 1u);
}

TEST_F(PlayerSettingsTest, FieldsAndSplashLogosRoundTrip)
{
    m_Source->companyName = "Company";
    m_Source->productName = "Game";
    m_Source->productGUID.data[2] = 99;
    m_Source->runInBackground = true;
    m_Source->d3d11FullscreenMode = 0;
    m_Source->enableNewInputSystem = true;
    m_Source->cloudProjectId = "cloud";
    // One ratio is switched off and the rest are left alone, so the checks on entries 2 and 0 can
    // tell a transferred flag from a list that was cleared or set as a whole.
    m_Source->m_SupportedAspectRatios.enabled[2] = false;
    m_Source->vrSettings.daydream.useSustainedPerformanceMode = true;
    m_Source->splashScreen.m_SplashScreenOverlayOpacity = 0.4f;
    const float durations[] = {1.5f, 2.0f, 0.25f};
    for (int i = 0; i < 3; ++i)
    {
        SplashScreenLogo logo;
        // Gives the logos the distinct IDs -10, -12 and -14, so a swapped or repeated element
        // would be noticed.
        logo.logo.SetInstanceID(-10 - 2 * i);
        logo.duration = durations[i];
        m_Source->splashScreen.m_SplashScreenLogos.push_back(logo);
    }
    RoundTrip();

    EXPECT_STREQ(m_Read->companyName.CStr(), "Company");
    EXPECT_STREQ(m_Read->productName.CStr(), "Game");
    EXPECT_EQ(m_Read->productGUID.data[2], 99u);
    EXPECT_TRUE(m_Read->runInBackground);
    EXPECT_EQ(m_Read->d3d11FullscreenMode, 0);
    EXPECT_TRUE(m_Read->enableNewInputSystem);
    EXPECT_STREQ(m_Read->cloudProjectId.CStr(), "cloud");
    EXPECT_FALSE(m_Read->m_SupportedAspectRatios.enabled[2]);
    EXPECT_TRUE(m_Read->m_SupportedAspectRatios.enabled[0]);
    EXPECT_TRUE(m_Read->vrSettings.daydream.useSustainedPerformanceMode);
    // Exact float comparison is fine here, as the binary round trip carries the same bits and does
    // no arithmetic on them.
    EXPECT_EQ(m_Read->splashScreen.GetOverlayOpacity(), 0.4f);
    // Stops the test on a wrong count, since the loop below would otherwise index past the end of
    // the list.
    ASSERT_EQ(m_Read->splashScreen.m_SplashScreenLogos.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_Read->splashScreen.m_SplashScreenLogos[i].logo.GetInstanceID(), -10 - 2 * i);
        EXPECT_EQ(m_Read->splashScreen.m_SplashScreenLogos[i].duration, durations[i]);
    }
}

TEST_F(PlayerSettingsTest, NegativeOverlayOpacityReadsAsZero)
{
    // The raw field accepts the negative number; it is the getter that raises it to 0.
    m_Read->splashScreen.m_SplashScreenOverlayOpacity = -0.25f;
    EXPECT_EQ(m_Read->splashScreen.GetOverlayOpacity(), 0.0f);
}

TEST_F(PlayerSettingsTest, ConsistencyClampsColourSpaceAndRepairsStackTraceTypes)
{
    // The colour space is held to 0..1, so 5 becomes 1 and -3 becomes 0. The stack trace list is
    // brought to six entries: a short one is padded with 1s, and one of eight loses its last two.
    // Entries that stay keep their value, including the 3.
    const struct
    {
        int32_t colourSpace;
        std::vector<int32_t> stored;
        int32_t expectedSpace;
        std::vector<int32_t> expected;
    } cases[] = {
        {5, {3, 2, 0}, 1, {3, 2, 0, 1, 1, 1}},
        {-3, {0, 0, 0, 0, 0, 0, 2, 2}, 0, {0, 0, 0, 0, 0, 0}},
        {1, {}, 1, {1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases)
    {
        m_Read->m_ActiveColorSpace = c.colourSpace;
        // The same object serves all cases, so entries from the previous one must be removed
        // first.
        m_Read->m_StackTraceTypes.Clear();
        for (int32_t value : c.stored)
            m_Read->m_StackTraceTypes.PushBack(value);
        m_Read->CheckConsistency();
        EXPECT_EQ(m_Read->m_ActiveColorSpace, c.expectedSpace);
        EXPECT_EQ(Values(m_Read->m_StackTraceTypes), c.expected);
    }
}

// Older data names fields differently; the guided reader fills the current ones.
TEST_F(PlayerSettingsTest, FieldsStoredUnderOldNamesAreRead)
{
    TypeTreeBuilder tree("PlayerSettings");
    // The field order here fixes the order of the writes below: the integer first, then the
    // string.
    tree.Version(10).Field("defaultWebScreenWidth", "int", 4).String("iPhoneBundleVersion");
    const TypeTree& stored = tree.Finish();
    ByteWriter data;
    data.WriteI32(640);
    data.WriteAlignedString("2.5");
    ReadThroughTree(stored, data);
    EXPECT_EQ(m_Read->defaultScreenWidthWeb, 640);
    EXPECT_STREQ(m_Read->bundleVersion.CStr(), "2.5");
    // Fields the data lacks keep their defaults.
    EXPECT_EQ(m_Read->defaultScreenWidth, 1024);
}

TEST_F(PlayerSettingsTest, TypeTreeNamesAspectRatiosAndVRDevicesInStoredOrder)
{
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*m_Read, tree, 0);
    const TypeTreeCursor ratios = TypeTree::FindByPath(tree.Root(), "m_SupportedAspectRatios");
    ASSERT_FALSE(ratios.IsEmpty());
    std::vector<std::string> names;
    for (TypeTreeCursor child = ratios.FirstChild(); !child.IsEmpty(); child = child.NextSibling())
        names.push_back(child.FieldName());
    // The stored order is not the array order: "Others" comes last in the tree, yet its flag is
    // element 0 of the enabled array. Reordering either one alone would change which ratio a saved
    // flag belongs to.
    EXPECT_EQ(names, (std::vector<std::string>{"4:3", "5:4", "16:10", "16:9", "Others"}));

    const TypeTreeCursor vr = TypeTree::FindByPath(tree.Root(), "vrSettings");
    ASSERT_FALSE(vr.IsEmpty());
    std::vector<std::string> devices;
    for (TypeTreeCursor child = vr.FirstChild(); !child.IsEmpty(); child = child.NextSibling())
        devices.push_back(std::string(child.FieldName()) + ":" + child.TypeName());
    // Each entry is field name and type name joined by a colon. Cardboard and daydream are
    // separate fields that share the type name Google.
    EXPECT_EQ(devices, (std::vector<std::string>{"none:DeviceNone", "cardboard:Google", "daydream:Google",
                                                 "hololens:HoloLens"}));
    // A path that finds no node gives false, so a true result shows both that the node exists and
    // that it carries the align flag.
    const auto aligns = [&](const char* path)
    {
        const TypeTreeCursor node = TypeTree::FindByPath(tree.Root(), path);
        return !node.IsEmpty() && (node.GetNode().metaFlags & kTransferMetaAlignBytes) != 0;
    };
    // Alignment sits on different fields: on depthFormat for cardboard, but for daydream on the
    // sustained performance flag and not on its depthFormat.
    EXPECT_TRUE(aligns("vrSettings.cardboard.depthFormat"));
    EXPECT_TRUE(aligns("vrSettings.daydream.useSustainedPerformanceMode"));
    EXPECT_FALSE(aligns("vrSettings.daydream.depthFormat"));
    // The splash screen fields are looked up directly under the root, although in the class they
    // sit inside the splashScreen member.
    EXPECT_STREQ(TypeTree::FindByPath(tree.Root(), "m_SplashScreenLogos.Array.data").TypeName(), "SplashScreenLogo");
    EXPECT_TRUE(aligns("m_SplashScreenLogos.Array.data.duration"));
}

TEST_F(PlayerSettingsTest, AspectRatiosFollowTheNearestKnownRatioOrOthers)
{
    for (bool& enabled : m_Read->m_SupportedAspectRatios.enabled)
        enabled = false;
    m_Read->m_SupportedAspectRatios.enabled[4] = true; // 16:9
    m_Read->m_SupportedAspectRatios.enabled[0] = true; // Others
    // 1920x1080 is 16:9 and enabled. 1024x768 is 4:3, 1280x1024 is 5:4 and 1680x1050 is 16:10, all
    // known but switched off, so they don't fall back to Others. 2560x1080, about 2.37, matches no
    // known ratio and is decided by Others, as are sizes with a zero height.
    const struct
    {
        int32_t width, height;
        bool supported;
    } cases[] = {{1920, 1080, true}, {1024, 768, false}, {1280, 1024, false}, {2560, 1080, true},
                 {1280, 0, true},    {0, 0, true},       {1680, 1050, false}};
    for (const auto& c : cases)
        EXPECT_EQ(m_Read->IsSupportedAspectRatio(c.width, c.height), c.supported) << c.width << "x" << c.height;
    // With Others off, the same sizes are refused, which shows that their earlier acceptance came
    // from that flag.
    m_Read->m_SupportedAspectRatios.enabled[0] = false;
    EXPECT_FALSE(m_Read->IsSupportedAspectRatio(2560, 1080));
    EXPECT_FALSE(m_Read->IsSupportedAspectRatio(1280, 0));
}

TEST_F(PlayerSettingsTest, QueriesAnswerOnlyOnceTheSettingsAreInTheirSlot)
{
    bool usePlayerLog = true;
    String company;
    String product;
    // The logger asks through the seam the shell's registration installs.
    PlayerLogSettingInterface& logSetting = PlayerLogSettingSeam().Get();
    // Getting something other than the null implementation shows that a real one has been
    // installed; it still reports failure below while the slot is empty.
    EXPECT_NE(&logSetting, &PlayerLogSettingSeam().GetNullImplementation());
    EXPECT_FALSE(QueryPlayerLogSetting(&usePlayerLog));
    EXPECT_FALSE(logSetting.QueryPlayerLogSetting(&usePlayerLog));
    EXPECT_FALSE(QueryCompanyAndProductName(company, product));
    // The default is true and the local variable also starts as true, so reading false afterwards
    // proves that the query wrote the registered object's value.
    m_Read->usePlayerLog = false;
    m_Read->companyName = "Company";
    m_Read->productName = "Game";
    GlobalManagerSlots::SetManager(kPlayerSettingsSlot, m_Read);
    EXPECT_EQ(GetPlayerSettings(), m_Read);
    EXPECT_TRUE(QueryPlayerLogSetting(&usePlayerLog));
    EXPECT_FALSE(usePlayerLog);
    // Set back to true so that the query through the seam has to write false itself and can't pass
    // on the previous call's result.
    usePlayerLog = true;
    EXPECT_TRUE(logSetting.QueryPlayerLogSetting(&usePlayerLog));
    EXPECT_FALSE(usePlayerLog);
    EXPECT_TRUE(QueryCompanyAndProductName(company, product));
    EXPECT_STREQ(company.CStr(), "Company");
    EXPECT_STREQ(product.CStr(), "Game");
}
} // namespace
