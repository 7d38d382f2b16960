/*
 * Checks that build settings survive a binary write and read, that data of engine versions before
 * 5 is refused, and that scenes, hashes and plug-in names are then handled as stored. The fixture
 * makes two objects for each test: m_Source is filled and written, m_Read receives the result. A
 * refusal ends the process, so ExitRecorder diverts that end into s_ExitCode, which is read
 * together with the captured log. Two tests build their bytes by hand instead of writing m_Source,
 * to feed the reader an unknown class id and a layout without a version.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/Foundation/Utilities/GlobalCallbacks.h"
#include "Runtime/Foundation/Utilities/Tests/TerminateCapture.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Objects/PluginPreload.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Shell/Settings/BuildSettings.h"
#include "Runtime/Shell/Tests/SettingsTestSupport.h"
#include "Tools/SerializedFile/ByteWriter.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
// Kept outside the recorder because the redirect takes a plain function pointer, which can carry
// no object. The value -1 means that no exit was asked for.
int s_ExitCode = -1;
void RecordExit(int exitCode)
{
    s_ExitCode = exitCode;
}

// Replaces the process end with a record of the exit code.
class ExitRecorder
{
public:
    // Starts from -1 again, so a code recorded in an earlier test or loop round cannot be taken
    // for a new one.
    ExitRecorder() { s_ExitCode = -1; }
    int ExitCode() const { return s_ExitCode; }

private:
    // With the process end replaced, control comes back to the reading code and then to the test,
    // which is why the tests can also check what was left unread.
    ScopedTerminateRedirect m_Exit{&RecordExit};
};

class BuildSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both objects belong to the fixture as raw pointers and are given back through
        // DestroyObjectInstance in TearDown.
        m_Source = Object::Produce<BuildSettings>();
        m_Read = Object::Produce<BuildSettings>();
    }
    void TearDown() override
    {
        DestroyObjectInstance(m_Source);
        DestroyObjectInstance(m_Read);
    }

    // True when the whole written data was read.
    bool RoundTrip() { return BinaryRoundTrip(*m_Source, *m_Read); }

    BuildSettings* m_Source = nullptr;
    BuildSettings* m_Read = nullptr;
};

TEST_F(BuildSettingsTest, OldEngineVersionsEndTheProcessWithExitCode1)
{
    // The limit lies at major version 5: "5.0.0a1", an alpha of the first accepted version,
    // already passes, while "4.7.2f1" does not.
    const struct
    {
        const char* version;
        bool refused;
    } cases[] = {{"4.7.2f1", true}, {"1.6.0", true}, {"5.0.0a1", false}, {"5.6.0b4", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        m_Source->m_Version = c.version;
        // m_Source lives through all rounds, so its list grows by one entry each time, to 3 in the
        // first accepted round and 4 in the next. The size is therefore compared with m_Source and
        // not with a fixed number. m_Read is emptied so that a size of 0 or more can only come
        // from this round.
        m_Source->m_GraphicsAPIs.PushBack(2);
        m_Read->m_GraphicsAPIs.Clear();
        // Recorder and log are made inside the loop, so each version is judged by its own exit
        // code and message count.
        ExitRecorder exit;
        LogCapture log;
        // Refused data is read no further than the version.
        EXPECT_EQ(RoundTrip(), !c.refused);
        EXPECT_EQ(exit.ExitCode(), c.refused ? 1 : -1);
        EXPECT_EQ(log.Count("Incompatible build settings."), c.refused ? 1u : 0u);
        // Nothing after the version is taken from refused data.
        EXPECT_EQ(m_Read->m_GraphicsAPIs.Size(), c.refused ? 0u : m_Source->m_GraphicsAPIs.Size());
    }
}

TEST_F(BuildSettingsTest, FieldsRoundTripAndClassHashesAreSortedByType)
{
    const TypeDescriptor* buildSettings = TypeOf<BuildSettings>();
    const TypeDescriptor* object = TypeOf<Object>();
    m_Source->m_Version = "5.6.0b4";
    m_Source->m_AuthToken = "token";
    m_Source->scenes.push_back(String("Assets/A.sorvi"));
    m_Source->preloadedPlugins.push_back(String("native"));
    m_Source->buildTags.push_back(String("tag"));
    // The first and the last word of the GUID get different values, so words that were swapped or
    // dropped would show.
    m_Source->buildGUID.data[0] = 0x11223344;
    m_Source->buildGUID.data[3] = 7;
    m_Source->hasSoftShadows = false;
    m_Source->hasClusterRendering = true;
    // Written in an order the reader must sort; the null type is written as -1.
    m_Source->runtimeClassHashes = {{buildSettings, Hash128(1, 2)}, {object, Hash128(3, 4)}, {nullptr, Hash128(5, 6)}};
    // Both keys begin with 1 and differ only in the second part. A lookup that compared the first
    // part alone could not tell them apart, nor report Hash128(1, 1) as missing.
    m_Source->scriptHashes = {{Hash128(1, 0), Hash128(10, 10)}, {Hash128(1, 5), Hash128(20, 20)}};
    m_Source->m_GraphicsAPIs.PushBack(2);
    m_Source->m_GraphicsAPIs.PushBack(17);
    EXPECT_TRUE(RoundTrip());

    // An assertion that stops the test, because the next line indexes the list.
    ASSERT_EQ(m_Read->scenes.size(), 1u);
    EXPECT_STREQ(m_Read->scenes[0].CStr(), "Assets/A.sorvi");
    EXPECT_STREQ(m_Read->preloadedPlugins[0].CStr(), "native");
    EXPECT_STREQ(m_Read->buildTags[0].CStr(), "tag");
    EXPECT_STREQ(m_Read->m_AuthToken.CStr(), "token");
    EXPECT_EQ(m_Read->buildGUID.data[0], 0x11223344u);
    EXPECT_EQ(m_Read->buildGUID.data[3], 7u);
    EXPECT_FALSE(m_Read->hasSoftShadows);
    EXPECT_TRUE(m_Read->hasClusterRendering);
    // This test does not set the flag, so it shows that a starting value also survives the trip.
    EXPECT_TRUE(m_Read->isDebugBuild);
    ASSERT_EQ(m_Read->m_GraphicsAPIs.Size(), 2u);
    EXPECT_EQ(m_Read->m_GraphicsAPIs[1], 17);

    ASSERT_EQ(m_Read->runtimeClassHashes.size(), 3u);
    // The order is that of the descriptor addresses, which can differ between builds and runs, so
    // neighbours are compared instead of fixed positions. Strictly less also rules out a type
    // stored twice.
    for (size_t i = 1; i < 3; ++i)
        EXPECT_LT(reinterpret_cast<uintptr_t>(m_Read->runtimeClassHashes[i - 1].first),
                  reinterpret_cast<uintptr_t>(m_Read->runtimeClassHashes[i].first));
    EXPECT_EQ(m_Read->GetRuntimeClassHash(buildSettings), Hash128(1, 2));
    EXPECT_EQ(m_Read->GetRuntimeClassHash(object), Hash128(3, 4));
    EXPECT_EQ(m_Read->GetRuntimeClassHash(nullptr), Hash128(5, 6));
    // A type without an entry gives the default hash and not an error.
    EXPECT_EQ(m_Read->GetRuntimeClassHash(TypeOf<NamedObject>()), Hash128());
    EXPECT_EQ(m_Read->GetScriptHash(Hash128(1, 5)), Hash128(20, 20));
    EXPECT_EQ(m_Read->GetScriptHash(Hash128(1, 0)), Hash128(10, 10));
    EXPECT_EQ(m_Read->GetScriptHash(Hash128(1, 1)), Hash128());
}

// A stored class id no class has, as a persistent id or a runtime index,
// names no class.
TEST_F(BuildSettingsTest, UnknownStoredClassIdsBecomeNullTypes)
{
    // The fields must be written in exactly the order the reader takes them, since binary data
    // carries no names.
    ByteWriter data;
    for (int i = 0; i < 4; ++i)
        data.WriteI32(0); // the four string lists
    for (int i = 0; i < 4; ++i)
        data.WriteU32(0); // GUID
    // Sixteen single bytes keep the stream on a multiple of four for the string length that
    // follows.
    for (int i = 0; i < 16; ++i)
        data.WriteU8(1);
    // An accepted version is needed here, as reading would otherwise stop before the class hashes.
    data.WriteAlignedString("5.6.0b4");
    data.WriteAlignedString("");
    // One entry follows: its class id, then the hash bytes 0 to 15. Finding 15 in the last byte
    // shows that the hash is kept whole although its type became null.
    data.WriteI32(1);
    data.WriteI32(0x7fff0000);
    for (int i = 0; i < 16; ++i)
        data.WriteU8(static_cast<uint8_t>(i));
    data.WriteI32(0);
    data.WriteI32(0);
    BinaryReadTransfer reader(data.Bytes().data(), data.Size(), 0, kMemBaseObject);
    m_Read->TransferBinaryRead(reader);
    ASSERT_EQ(m_Read->runtimeClassHashes.size(), 1u);
    EXPECT_EQ(m_Read->runtimeClassHashes[0].first, nullptr);
    EXPECT_EQ(m_Read->runtimeClassHashes[0].second.bytes[15], 15);
}

TEST_F(BuildSettingsTest, TypeTreeDataWithoutVersionIsRefusedLikeOldData)
{
    // The stored layout knows only the scenes array, so the reader finds no version to take.
    TypeTreeBuilder tree("BuildSettings");
    tree.Version(2).BeginArray("scenes").String("data").End();
    ByteWriter data;
    // The bytes follow the tree: an element count of 1, then the single string.
    data.WriteI32(1);
    data.WriteAlignedString("Assets/A.sorvi");
    const TypeTree& stored = tree.Finish();

    ExitRecorder exit;
    LogCapture log;
    BlockArrayCacheReader cache(data.Bytes().data(), data.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, data.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, data.Size());
    // Without a stored version m_Version ends up as "1.6.0", which is below 5 and so leads to the
    // same exit and message as old data.
    m_Read->TransferTypeTreeRead(reader);
    EXPECT_EQ(exit.ExitCode(), 1);
    EXPECT_EQ(log.Count("Incompatible build settings."), 1u);
    EXPECT_STREQ(m_Read->m_Version.CStr(), "1.6.0");
}

TEST_F(BuildSettingsTest, ScenesAreFoundByPathOrNameAndGetLevelFiles)
{
    m_Read->scenes.push_back(String("Assets/Other/Intro.sorvi"));
    m_Read->scenes.push_back(String("Assets/Scenes/Main.sorvi"));
    m_Read->scenes.push_back(String("Levels/Extra.sorvi"));
    // Case is ignored, and a scene matches by its full path, by its path without a leading
    // "Assets/" and without extension, or by its bare file name. Half-shortened forms do not
    // match: "Assets/Scenes/Main" keeps the folder but lacks the extension, and "Main.sorvi" keeps
    // the extension but lacks the folders.
    const struct
    {
        const char* name;
        int index;
    } cases[] = {{"Scenes/Main", 1},  {"main", 1},     {"ASSETS/SCENES/MAIN.SORVI", 1},
                 {"Levels/Extra", 2}, {"extra", 2},    {"Assets/Scenes/Main", -1},
                 {"Main.sorvi", -1},  {"Nothing", -1}, {"Other/Intro", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(m_Read->GetSceneIndex(c.name), c.index) << c.name;

    // Loading derives one level name from each scene's index, so three scenes give "level0" to
    // "level2".
    m_Read->OnCreatedOrLoaded(kAwakeModeLoaded);
    ASSERT_EQ(m_Read->levels.size(), 3u);
    EXPECT_STREQ(m_Read->levels[0].CStr(), "level0");
    EXPECT_STREQ(m_Read->levels[2].CStr(), "level2");
}

// The settings hand their plug-in list to the loader once the early managers
// are loaded; without settings in their slot nothing is loaded.
TEST_F(BuildSettingsTest, PreloadedPluginsLoadOnceTheEarlyManagersAreLoaded)
{
    // Compared with the count at the start and not with 0, since plug-ins may already be loaded in
    // this process.
    const int before = GetNativePluginCount();
    PreloadNativePlugins();
    EXPECT_EQ(GetNativePluginCount(), before);

    // Both names contain a folder part, one leading out of the Plugins folder and one below it, so
    // both are refused and no library is needed for the test.
    m_Source->preloadedPlugins = {String("../outside"), String("Plugins/nested")};
    GlobalManagerSlots::SetManager(kBuildSettingsSlot, m_Source);
    LogCapture log;
    // Preloading is not called directly here, so the messages show that it is registered with this
    // callback.
    GetGlobalCallbacks().earlyGlobalManagersLoaded.Invoke();
    // The slot must be emptied before TearDown destroys m_Source, or it would keep a dangling
    // pointer.
    GlobalManagerSlots::SetManager(kBuildSettingsSlot, nullptr);
    EXPECT_EQ(log.Count("Refusing to preload the native plug-in '../outside': only file names inside the Plugins "
                        "folder are taken."),
              1u);
    EXPECT_EQ(log.Count("Refusing to preload the native plug-in 'Plugins/nested': only file names inside the "
                        "Plugins folder are taken."),
              1u);
    EXPECT_EQ(GetNativePluginCount(), before);
}

TEST(BuildSettingsPathTest, ScenePathsGainTheAssetsFolderAndExtension)
{
    // Only what is missing is added. The last case shows that an existing folder and extension are
    // recognised in any case and keep their spelling.
    const std::pair<const char*, const char*> cases[] = {{"Main", "Assets/Main.sorvi"},
                                                         {"Levels/Main", "Assets/Levels/Main.sorvi"},
                                                         {"Assets/Main.sorvi", "Assets/Main.sorvi"},
                                                         {"assets/Main.SORVI", "assets/Main.SORVI"}};
    for (const auto& [name, path] : cases)
        EXPECT_STREQ(BuildSettings::GetScenePathFromName(name).CStr(), path) << name;
}
} // namespace
