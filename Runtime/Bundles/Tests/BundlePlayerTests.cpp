#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <lz4.h>

#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/Tests/AssetBundleTestSupport.h"
#include "Runtime/WebRequest/Tests/LoopbackHttpServer.h"
#include "Tools/Bundles/BundleComposer.h"
#include "Tools/Testing/PlayerRunSupport.h"
#include "Tools/Testing/StoredObjectPatching.h"

// The player itself loads an asset bundle of its data folder: a script asks
// for it asynchronously, takes the prefab and the material out of it and
// makes a copy of the prefab.
namespace
{
namespace fs = std::filesystem;

// The props bundle's crate: a scene object and a material of its own.
#define PROPS_CRATE                                                                                                    \
    "shader \"Props/Lit\" lit\nmaterial Crate \"Props/Lit\" color 0.6 0.4 0.2 1\n"                                     \
    "bundle bundles/props.sorvi3d props prefab Crate material Crate\n"
#define PROPS_CRATE_OBJECT "object Crate position 0 -50 0 mesh Cube material Crate components MeshFilter MeshRenderer\n"

const char* const kGame = "product Props\n" PROPS_CRATE "scene Assets/Scenes/Props.sorvi\n"
                          "object Loader script BundleProbe\n" PROPS_CRATE_OBJECT;

TEST(BundlePlayerTest, AScriptLoadsABundleOfTheDataFolderAndCopiesItsPrefab)
{
    const fs::path built = TestBuildFolder();
    const fs::path scripts = built / "Player" / "BundleProbe" / "Assembly-CSharp.dll";
    ASSERT_TRUE(fs::exists(scripts));
    TemporaryFolder folder("sorvi-bundles");
    const std::string player = CopyPlayerInto(folder, "Props");
    ASSERT_FALSE(player.empty());
    const std::string data = player + "_Data";
    ASSERT_EQ(ComposeGameFor(player, kGame, scripts), "");
    ASSERT_TRUE(fs::exists(data + "/bundles/props.sorvi3d"));

    const std::string output = RunPlayerInBatchMode(player);
    EXPECT_NE(output.find("BundleProbe: bundle props gave Crate, made Crate(Clone), material Crate, names "
                          "assets/props/crate.mat assets/props/crate.prefab"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("Required seam"), std::string::npos) << output;
}

// Shader.Find finds every described shader (and the engine's), and a
// material made of one has it. A described bundle carries its prefab as
// the scene describes it, with its components and children, and its
// material with the described shader and colour; a copy of the prefab has
// the child too.
TEST(BundlePlayerTest, ShaderFindAndABundlesPrefabAndMaterialGiveTheDescribedOnes)
{
    const fs::path scripts = TestBuildFolder() / "Player" / "BundleProbe" / "Assembly-CSharp.dll";
    TemporaryFolder folder("sorvi-bundle-loot");
    const std::string player = CopyPlayerInto(folder, "Loot");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeGameFor(player, R"(
product Loot
shader "Loot/Lit" lit
shader "Loot/Effect" image-effect
material Gold "Loot/Lit" color 1 0.8 0.2 1
material Wood "Loot/Lit" color 0.5 0.3 0.1 1
bundle bundles/loot.sorvi3d loot prefab Chest material Gold
scene Assets/Scenes/Loot.sorvi
object Loader script LootProbe
object Chest position 0 0 5 mesh Cube material Wood components MeshFilter MeshRenderer BoxCollider
object Lid parent Chest position 0 0.6 5 mesh Cube material Gold components MeshFilter MeshRenderer
)",
                             scripts),
              "");
    const std::string output = RunPlayerInBatchMode(player);
    for (const char* found : {"Loot/Lit gave Loot/Lit", "Loot/Effect gave Loot/Effect",
                              "Hidden/BlitCopy gave Hidden/BlitCopy", "Loot/Missing gave null"})
        EXPECT_NE(output.find(std::string("LootProbe: Shader.Find ") + found), std::string::npos) << found << output;
    EXPECT_NE(output.find("LootProbe: new material of Loot/Lit"), std::string::npos) << output;
    EXPECT_NE(output.find("LootProbe: prefab Chest renderer True components Transform MeshFilter MeshRenderer "
                          "BoxCollider children Lid with a renderer"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("LootProbe: material Gold shader Loot/Lit color 1.00 0.80 0.20 1.00"), std::string::npos)
        << output;
    EXPECT_NE(output.find("LootProbe: made Chest(Clone) with 1 child"), std::string::npos) << output;
}

// A bundle naming a prefab no scene describes, or an undescribed material, is refused.
TEST(BundlePlayerTest, ABundleOfUndescribedThingsIsRefused)
{
    TemporaryFolder folder("sorvi-bundle-undescribed");
    const std::string player = CopyPlayerInto(folder, "Loot");
    ASSERT_FALSE(player.empty());
    const fs::path scripts = TestBuildFolder() / "Player" / "BundleProbe" / "Assembly-CSharp.dll";
    EXPECT_NE(ComposeGameFor(player,
                             "product Loot\nbundle bundles/loot.sorvi3d loot prefab Chest\n"
                             "scene Assets/Scenes/Loot.sorvi\nobject Loader script LootProbe\n",
                             scripts)
                  .find("no object 'Chest' in any scene for a prefab"),
              std::string::npos);
    EXPECT_NE(ComposeGameFor(player,
                             "product Loot\nbundle bundles/loot.sorvi3d loot material Gold\n"
                             "scene Assets/Scenes/Loot.sorvi\nobject Loader script LootProbe\n",
                             scripts)
                  .find("unknown material 'Gold'"),
              std::string::npos);
}

// The nodes of a composed bundle archive, their blocks unpacked (the
// composer's layout: a big-endian header and node table, LZ4 or stored
// blocks); empty when the archive is not of that layout.
std::vector<ComposedArchiveNode> UnpackComposedArchive(const std::vector<uint8_t>& archive)
{
    size_t at = 0;
    const auto text = [&]
    {
        std::string out;
        while (at < archive.size() && archive[at] != 0)
            out += char(archive[at++]);
        ++at;
        return out;
    };
    const auto big = [&](int bytes)
    {
        uint64_t value = 0;
        for (int i = 0; i < bytes && at < archive.size(); ++i)
            value = value << 8 | archive[at++];
        return value;
    };
    if (text() != "SorviFS")
        return {};
    big(4);
    text();
    text();
    big(8);
    big(4);
    big(4);
    big(4);
    at += 16;
    std::vector<std::pair<uint32_t, uint32_t>> blocks(size_t(big(4)));
    for (auto& [unpacked, stored] : blocks)
    {
        unpacked = uint32_t(big(4));
        stored = uint32_t(big(4));
        big(2);
    }
    std::vector<ComposedArchiveNode> nodes(size_t(big(4)));
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (ComposedArchiveNode& node : nodes)
    {
        const uint64_t offset = big(8);
        spans.push_back({offset, big(8)});
        node.flags = uint32_t(big(4));
        node.name = text();
    }
    std::vector<uint8_t> data;
    for (const auto& [unpacked, stored] : blocks)
    {
        if (at + stored > archive.size())
            return {};
        const size_t start = data.size();
        data.resize(start + unpacked);
        if (stored == unpacked)
            std::memcpy(data.data() + start, archive.data() + at, stored);
        else if (LZ4_decompress_safe(reinterpret_cast<const char*>(archive.data() + at),
                                     reinterpret_cast<char*>(data.data() + start), int(stored),
                                     int(unpacked)) != int(unpacked))
            return {};
        at += stored;
    }
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        if (spans[i].first + spans[i].second > data.size())
            return {};
        nodes[i].bytes.assign(data.begin() + ptrdiff_t(spans[i].first),
                              data.begin() + ptrdiff_t(spans[i].first + spans[i].second));
    }
    return nodes;
}

// A composed bundle of one serialized file, unpacked: the file is written
// alone into "loose" of the folder for the stored-object tools, and packed
// again (stored) over the archive once patched.
class UnpackedBundle
{
public:
    UnpackedBundle(const TemporaryFolder& folder, const std::string& path)
        : loose(folder.Path() + "/loose"), m_Path(path)
    {
        std::ifstream in(path, std::ios::binary);
        m_Nodes = UnpackComposedArchive(
            std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        fs::remove_all(loose);
        fs::create_directories(loose);
        std::string error;
        if (m_Nodes.size() == 1 && WriteBundleArchiveFile(loose + "/" + m_Nodes[0].name, m_Nodes[0].bytes, error))
            file = loose + "/" + m_Nodes[0].name;
    }
    bool Unpacked() const { return !file.empty(); }
    bool Repack()
    {
        std::ifstream in(file, std::ios::binary);
        m_Nodes[0].bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::string error;
        return WriteBundleArchiveFile(m_Path, ComposeBundleArchive(m_Nodes, ComposedBundleCompression::kStored), error);
    }

    const std::string loose;
    std::string file; // empty when the archive is not one of one file
private:
    std::string m_Path;
    std::vector<ComposedArchiveNode> m_Nodes;
};

// A bundle a script loads during play holds a prefab whose transform is its
// own father: the hierarchy is broken where the bundle is read, with the
// message naming the transform, and the script goes on with the prefab and
// quits by itself.
TEST(BundlePlayerTest, ATransformCycleInABundleIsBrokenWithAMessage)
{
    const fs::path scripts = TestBuildFolder() / "Player" / "BundleProbe" / "Assembly-CSharp.dll";
    TemporaryFolder folder("sorvi-bundle-cycle");
    const std::string player = CopyPlayerInto(folder, "Props");
    ASSERT_FALSE(player.empty());
    const std::string data = player + "_Data";
    ASSERT_EQ(ComposeGameFor(player, kGame, scripts), "");
    // The node's serialized file alone, where the transform's bytes are
    // found and patched: its father reference (the last 8 bytes) names itself.
    UnpackedBundle unpacked(folder, data + "/bundles/props.sorvi3d");
    ASSERT_TRUE(unpacked.Unpacked());
    const std::vector<StoredObjectPlace> transforms = FindStoredObjects(unpacked.loose, 4);
    ASSERT_EQ(transforms.size(), 1u);
    ASSERT_TRUE(PatchStoredObject(transforms[0], transforms[0].size - 8, transforms[0].localID));
    ASSERT_TRUE(unpacked.Repack());

    int code = -2;
    const std::string output = RunPlayerInBatchMode(player, "", "", &code);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("Transform 'Crate' is its own ancestor in the stored hierarchy; it is detached from its "
                          "parent"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("BundleProbe: bundle props gave Crate, made Crate(Clone)"), std::string::npos) << output;
}

// A script loads a scene bundle of the data folder, is refused an asset load
// on it, and loads the bundle's scene by its short name: the scene's own
// script starts in it. The bundled scene is composed as the second build
// scene under another path, so only the bundle answers for "Arena".
TEST(BundlePlayerTest, AScriptLoadsASceneFromASceneBundle)
{
    const fs::path scripts = TestBuildFolder() / "Player" / "BundleProbe" / "Assembly-CSharp.dll";
    TemporaryFolder folder("sorvi-scene-bundles");
    const std::string player = CopyPlayerInto(folder, "Arena");
    ASSERT_FALSE(player.empty());
    ASSERT_EQ(ComposeGameFor(player,
                             "product Arena\n"
                             "scene Assets/Scenes/Start.sorvi\nobject Loader script SceneBundleProbe\n"
                             "scene Assets/Source/ArenaSource.sorvi\nobject Greeter script ArenaGreeter\n"
                             "scene-bundle bundles/arena.sorvi3d arena Assets/Scenes/Arena.sorvi\n",
                             scripts),
              "");
    ASSERT_TRUE(fs::exists(player + "_Data/bundles/arena.sorvi3d"));

    const std::string output = RunPlayerInBatchMode(player);
    EXPECT_NE(output.find("SceneBundleProbe: bundle arena streamed True, scenes Assets/Scenes/Arena.sorvi, asset "
                          "load: This method cannot be used on a streamed scene AssetBundle."),
              std::string::npos)
        << output;
    EXPECT_NE(
        output.find("ArenaGreeter: started in Arena at Assets/Scenes/Arena.sorvi, build index -1, object Greeter"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("did not start"), std::string::npos) << output;
}

// The cache lives under the data home: one of the test's own for the runs
// of its life.
class ScopedDataHome
{
public:
    explicit ScopedDataHome(const std::string& path)
    {
        if (const char* previous = getenv("XDG_DATA_HOME"))
            m_Previous = previous;
        setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    ~ScopedDataHome()
    {
        if (m_Previous.has_value())
            setenv("XDG_DATA_HOME", m_Previous->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

private:
    std::optional<std::string> m_Previous;
};

// A player in the folder (placed as the product, or at placedAs) whose
// script asks for props.sorvi3d through the cache with WWW at the URL of
// "bundle-url.txt" in its data folder; the composed archive goes to archive.
// Empty on failure.
std::string ComposeCachedBundleGame(const TemporaryFolder& folder, const std::string& product, std::string& archive,
                                    const std::string& placedAs = "")
{
    const fs::path scripts = TestBuildFolder() / "Player" / "BundleProbe" / "Assembly-CSharp.dll";
    const std::string player = CopyPlayerInto(folder, placedAs.empty() ? product : placedAs);
    if (player.empty() || ComposeGameFor(player,
                                         ("product " + product +
                                          "\n" PROPS_CRATE "scene Assets/Scenes/Props.sorvi\n"
                                          "object Loader script WWWBundleProbe\n" PROPS_CRATE_OBJECT)
                                             .c_str(),
                                         scripts) != "")
        return "";
    archive =
        (std::stringstream() << std::ifstream(player + "_Data/bundles/props.sorvi3d", std::ios::binary).rdbuf()).str();
    return archive.empty() ? "" : player;
}

// A script asks for a bundle through the cache with WWW in its first frame:
// the first run downloads it from a loopback server into the cache, the
// second opens it from the cache without a download. Each of several runs
// with a fresh cache caches it, however soon the script asks.
TEST(BundlePlayerTest, ABundleFromTheCacheOrADownloadIsDownloadedOnce)
{
    TemporaryFolder folder("sorvi-www-bundles");
    std::string archive;
    const std::string player = ComposeCachedBundleGame(folder, "CachedProps", archive);
    ASSERT_FALSE(player.empty());
    const std::string data = player + "_Data";
    LoopbackHttpServer server([&archive](const RecordedRequest&) { return HttpResponse(200, "OK", archive); });
    const std::string url = server.Url("/props.sorvi3d");
    std::ofstream(data + "/bundle-url.txt") << url;
    for (int home = 0; home < 3; ++home)
    {
        SCOPED_TRACE(home);
        const size_t before = server.Requests().size();
        std::string outputs[2];
        {
            const ScopedDataHome scoped(folder.Path() + "/home" + std::to_string(home));
            for (std::string& output : outputs)
                output = RunPlayerInBatchMode(player);
        }
        for (const std::string& output : outputs)
            EXPECT_NE(output.find("WWWBundleProbe: error none, bundle gave Crate"), std::string::npos) << output;
        EXPECT_NE(outputs[0].find("starting www download: " + url), std::string::npos) << outputs[0];
        EXPECT_NE(outputs[0].find("loading from cache: " + url), std::string::npos) << outputs[0];
        EXPECT_EQ(outputs[1].find("starting www download: " + url), std::string::npos) << outputs[1];
        EXPECT_EQ(server.Requests().size(), before + 1);
    }
}

// A player started in batch mode, its whole log read on a thread of its own.
struct StartedPlayer
{
    explicit StartedPlayer(const std::string& player)
    {
        pid = StartBatchModePlayer(player, readEnd);
        reader = std::thread(
            [this]
            {
                char buffer[4096];
                ssize_t n;
                while (readEnd >= 0 && (n = read(readEnd, buffer, sizeof(buffer))) > 0)
                    output.append(buffer, size_t(n));
            });
    }
    // Waits for the end of the run; its log.
    std::string Finish()
    {
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        pid = -1;
        reader.join();
        close(readEnd);
        readEnd = -1;
        return output;
    }
    ~StartedPlayer()
    {
        if (pid > 0)
            kill(pid, SIGKILL);
        if (reader.joinable())
            Finish();
    }
    pid_t pid = -1;
    int readEnd = -1;
    std::thread reader;
    std::string output;
};

// Two players of one game (one product, so one cache) in their own folders,
// whose scripts ask for the bundle at the given paths of the server.
struct SharedCacheGames
{
    explicit SharedCacheGames(const TemporaryFolder& folder)
    {
        for (int i = 0; i < 2; ++i)
        {
            std::filesystem::create_directories(folder.Path() + "/" + std::to_string(i));
            players[i] = ComposeCachedBundleGame(folder, "SharedProps", archive, std::to_string(i) + "/SharedProps");
        }
    }
    bool Composed() const { return !players[0].empty() && !players[1].empty(); }
    void Ask(int i, const std::string& url) const { std::ofstream(players[i] + "_Data/bundle-url.txt") << url; }

    std::string players[2];
    std::string archive;
};

fs::path CachingRootIn(const std::string& home)
{
    return fs::path(home) / "Sorvi" / "WebPlayer" / "Cache";
}

// The entries of the shared cache folder, and whether its "Temp" holds anything.
std::vector<std::string> CacheEntries(const std::string& home, bool* tempHoldsSomething)
{
    std::vector<std::string> entries;
    *tempHoldsSomething = false;
    std::error_code error;
    for (fs::directory_iterator cache(CachingRootIn(home), error), end; !error && cache != end; cache.increment(error))
    {
        if (cache->path().filename() == "Temp")
        {
            *tempHoldsSomething = !fs::is_empty(cache->path(), error);
            continue;
        }
        if (cache->is_directory())
            for (fs::directory_iterator entry(cache->path(), error); !error && entry != end; entry.increment(error))
                if (entry->is_directory())
                    entries.push_back(entry->path().filename().string());
    }
    return entries;
}

// Waits, for a bounded count of steps, until that many downloads are being
// written into the cache's temporary folders; whether they are.
bool WaitForDownloadsBeingCached(const std::string& home, int count)
{
    for (int step = 0; step < 20000; ++step)
    {
        int writing = 0;
        std::error_code error;
        for (fs::directory_iterator it(CachingRootIn(home) / "Temp", error), end; !error && it != end;
             it.increment(error))
            writing += fs::exists(it->path() / "__data");
        if (writing >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Two players sharing one cache ask for the same bundle at once (the server
// sends the rest of the bundle to neither before both are writing their
// halves into the cache): both download it, the one that commits second
// takes the entry the first put in place, both get the bundle and the cache
// keeps one entry; the next run opens it from there.
TEST(BundlePlayerTest, TwoPlayersSharingACacheBothGetTheBundleTheyAskForAtOnce)
{
    TemporaryFolder folder("sorvi-shared-cache");
    SharedCacheGames games(folder);
    ASSERT_TRUE(games.Composed());
    const std::string home = folder.Path() + "/home";
    const std::string whole = HttpResponse(200, "OK", games.archive);
    std::atomic<int> asked{0};
    std::atomic<bool> bothWriting{false};
    LoopbackHttpServer server(
        [&](const RecordedRequest&, const LoopbackHttpServer::Writer& write)
        {
            ++asked;
            write(whole.data(), whole.size() / 2);
            for (int i = 0; i < 20000 && asked.load() < 2; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (WaitForDownloadsBeingCached(home, 2))
                bothWriting = true;
            write(whole.data() + whole.size() / 2, whole.size() - whole.size() / 2);
        },
        "", "");
    for (int i = 0; i < 2; ++i)
        games.Ask(i, server.Url("/props.sorvi3d"));
    const ScopedDataHome scoped(home);
    std::string outputs[2];
    {
        StartedPlayer first(games.players[0]), second(games.players[1]);
        outputs[0] = first.Finish();
        outputs[1] = second.Finish();
    }
    EXPECT_TRUE(bothWriting.load());
    for (const std::string& output : outputs)
    {
        EXPECT_NE(output.find("WWWBundleProbe: error none, bundle gave Crate"), std::string::npos) << output;
        EXPECT_EQ(output.find("Couldn't move cache data"), std::string::npos) << output;
    }
    EXPECT_EQ(server.Requests().size(), 2u);
    bool tempHoldsSomething = true;
    EXPECT_EQ(CacheEntries(home, &tempHoldsSomething).size(), 1u);
    EXPECT_FALSE(tempHoldsSomething);
    const std::string again = RunPlayerInBatchMode(games.players[0]);
    EXPECT_NE(again.find("WWWBundleProbe: error none, bundle gave Crate"), std::string::npos) << again;
    EXPECT_EQ(again.find("starting www download"), std::string::npos) << again;
    EXPECT_EQ(server.Requests().size(), 2u);
}

// Of two players sharing a cache, one is killed while its download is half
// written into the cache: the other still gets its bundle and caches it,
// and the next run finds the cache whole, the dead player's half gone.
TEST(BundlePlayerTest, APlayerKilledDuringItsLoadLeavesTheOtherItsBundleAndTheCacheWhole)
{
    TemporaryFolder folder("sorvi-killed-cache");
    SharedCacheGames games(folder);
    ASSERT_TRUE(games.Composed());
    std::atomic<bool> halfSent{false}, killed{false};
    const std::string whole = HttpResponse(200, "OK", games.archive);
    LoopbackHttpServer server(
        [&](const RecordedRequest& r, const LoopbackHttpServer::Writer& write)
        {
            if (r.target == "/doomed/props.sorvi3d")
            {
                write(whole.data(), whole.size() / 2);
                halfSent = true;
                for (int i = 0; i < 20000 && !killed.load(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return;
            }
            for (int i = 0; i < 20000 && !killed.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            write(whole.data(), whole.size());
        },
        "", "");
    games.Ask(0, server.Url("/doomed/props.sorvi3d"));
    games.Ask(1, server.Url("/props.sorvi3d"));
    const std::string home = folder.Path() + "/home";
    const ScopedDataHome scoped(home);
    std::string survivor;
    {
        StartedPlayer doomed(games.players[0]), other(games.players[1]);
        for (int i = 0; i < 20000 && !(halfSent.load() && server.Requests().size() == 2); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(halfSent.load());
        // Once the half is being written into its cache folder, the player ends at once.
        EXPECT_TRUE(WaitForDownloadsBeingCached(home, 1));
        kill(doomed.pid, SIGKILL);
        doomed.Finish();
        killed = true;
        survivor = other.Finish();
    }
    EXPECT_NE(survivor.find("WWWBundleProbe: error none, bundle gave Crate"), std::string::npos) << survivor;
    games.Ask(0, server.Url("/props.sorvi3d"));
    const std::string next = RunPlayerInBatchMode(games.players[0]);
    EXPECT_NE(next.find("WWWBundleProbe: error none, bundle gave Crate"), std::string::npos) << next;
    EXPECT_EQ(next.find("starting www download"), std::string::npos) << next;
    bool tempHoldsSomething = true;
    EXPECT_EQ(CacheEntries(home, &tempHoldsSomething).size(), 1u);
    EXPECT_FALSE(tempHoldsSomething);
}

// A download of the bundle's name that does not load fails and leaves nothing
// in the cache: the next run's URL of the same file name is downloaded and
// gives its bundle.
TEST(BundlePlayerTest, ABundleThatFailsToLoadIsNotServedFromTheCacheToTheNextUrl)
{
    TemporaryFolder folder("sorvi-www-bad-bundles");
    std::string good;
    const std::string player = ComposeCachedBundleGame(folder, "BadProps", good);
    ASSERT_FALSE(player.empty());
    const std::string data = player + "_Data";
    const std::vector<uint8_t> bytes = ComposeBundleArchive({{"CAB-props", 4, std::vector<uint8_t>(4096, 0x5A)}},
                                                            ComposedBundleCompression::kLz4Chunked);
    const std::string bad(bytes.begin(), bytes.end());
    LoopbackHttpServer server([&](const RecordedRequest& r)
                              { return HttpResponse(200, "OK", r.target == "/bad/props.sorvi3d" ? bad : good); });
    std::string outputs[2];
    {
        const ScopedDataHome home(folder.Path() + "/home");
        for (int run = 0; run < 2; ++run)
        {
            std::ofstream(data + "/bundle-url.txt")
                << server.Url(run == 0 ? "/bad/props.sorvi3d" : "/good/props.sorvi3d");
            outputs[run] = RunPlayerInBatchMode(player);
        }
    }
    EXPECT_NE(outputs[0].find("WWWBundleProbe: error The AssetBundle"), std::string::npos) << outputs[0];
    EXPECT_NE(outputs[0].find("bundle gave nothing"), std::string::npos) << outputs[0];
    EXPECT_NE(outputs[1].find("WWWBundleProbe: error none, bundle gave Crate"), std::string::npos) << outputs[1];
    size_t goodRequests = 0;
    for (const RecordedRequest& r : server.Requests())
        goodRequests += r.target == "/good/props.sorvi3d";
    EXPECT_EQ(goodRequests, 1u);
}

// Empties the preload range of the bundle's asset of the key, as a bundle
// without preload tables has it: its stored AssetBundle object's container
// entry is patched (the key, its preload index, then its preload size).
bool EmptyPreloadRange(const TemporaryFolder& folder, const std::string& path, const std::string& key)
{
    UnpackedBundle unpacked(folder, path);
    const std::vector<StoredObjectPlace> bundles =
        unpacked.Unpacked() ? FindStoredObjects(unpacked.loose, 142) : std::vector<StoredObjectPlace>();
    if (bundles.size() != 1)
        return false;
    const std::vector<uint8_t> bytes = ReadStoredObjectBytes(bundles[0]);
    const auto found = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
    if (found == bytes.end())
        return false;
    const uint32_t preloadSize = uint32_t(((found - bytes.begin()) + key.size() + 3) & ~size_t(3)) + 4;
    return PatchStoredObject(bundles[0], preloadSize, int32_t(0)) && unpacked.Repack();
}

// Two bundles, each with a prefab whose script has value and reference
// fields, a body and a child; the first has a material asset too.
const char* const kTargetsGame = R"(
product Targets
shader "Targets/Lit" lit
material Pink "Targets/Lit" color 1 0.5 0.5 1
material Blue "Targets/Lit" color 0.2 0.4 1 1
bundle bundles/targets.sorvi3d targets prefab Target material Pink
bundle bundles/drones.sorvi3d drones prefab Drone
scene Assets/Scenes/Targets.sorvi
object Loader script BundleFieldsProbe
object Target position 0 -50 0 mesh Cube material Blue mass 2.5 script TargetHealth field hp 3 field label front field hurt Pink field marker Marker components MeshFilter MeshRenderer Rigidbody
object Marker parent Target position 0 -49 0 components BoxCollider
object Drone position 5 -50 0 mesh Sphere material Pink mass 0.5 script TargetHealth field hp 5 field label "high flyer" field hurt Blue field marker Rotor components MeshFilter MeshRenderer Rigidbody
object Rotor parent Drone position 5 -49 0 components SphereCollider
)";

// A bundle's prefab keeps what the description gives it: its script's value
// fields and its references (a material of the bundle, a child of its own),
// its body, its child and its material, on the asset a script loads (read on
// the main thread by LoadAsset, on the loading thread by LoadAssetAsync), on
// a copy of it, and on the copy after the bundle is unloaded. Without preload
// ranges the prefabs are read from their game objects, which reach their
// behaviours before anything names the behaviours' scripts.
TEST(BundlePlayerTest, ABundlesPrefabKeepsItsScriptsFieldsOnTheAssetAndItsCopies)
{
    const fs::path scripts = TestBuildFolder() / "Player" / "BundleProbe" / "Assembly-CSharp.dll";
    const std::string target =
        ": hp 3 label front hurt Pink marker Marker of its own body 2.5 children 1 material Blue";
    const std::string drone =
        ": hp 5 label high flyer hurt Blue marker Rotor of its own body 0.5 children 1 material Pink";
    for (const bool preloadRanges : {true, false})
    {
        SCOPED_TRACE(preloadRanges ? "composed preload ranges" : "no preload ranges");
        TemporaryFolder folder("sorvi-bundle-fields");
        const std::string player = CopyPlayerInto(folder, "Targets");
        ASSERT_FALSE(player.empty());
        ASSERT_EQ(ComposeGameFor(player, kTargetsGame, scripts), "");
        if (!preloadRanges)
        {
            ASSERT_TRUE(
                EmptyPreloadRange(folder, player + "_Data/bundles/targets.sorvi3d", "assets/targets/target.prefab"));
            ASSERT_TRUE(
                EmptyPreloadRange(folder, player + "_Data/bundles/drones.sorvi3d", "assets/drones/drone.prefab"));
        }
        const std::string output = RunPlayerInBatchMode(player);
        for (const std::string& line :
             {"LoadAsset asset Target" + target, "LoadAsset copy Target(Clone)" + target,
              "LoadAssetAsync asset Drone" + drone, "LoadAssetAsync copy Drone(Clone)" + drone,
              "after unload Target(Clone)" + target, "after unload Drone(Clone)" + drone})
            EXPECT_NE(output.find("BundleFieldsProbe: " + line + "\n"), std::string::npos) << line << output;
        for (const char* absent : {"Recursive Serialization", "differ from its class", "is missing!", "Required seam"})
            EXPECT_EQ(output.find(absent), std::string::npos) << absent << output;
    }
}

// A composed prefab's preload range lists, after the prefab's own objects,
// the script, meshes, materials and shader they use (the one a script field
// names too), so that a load reads the script before its behaviours; the
// material asset's range lists its shader.
class ComposedBundleTest : public AssetBundleLoadFixture
{
};

TEST_F(ComposedBundleTest, AnAssetsPreloadRangeHoldsWhatItsObjectsUse)
{
    TemporaryFolder folder("sorvi-bundle-preload");
    const std::string data = folder.Path() + "/Targets_Data";
    const fs::path scripts = TestBuildFolder() / "Player" / "BundleProbe" / "Assembly-CSharp.dll";
    ASSERT_EQ(ComposeFolder(kTargetsGame, data, {BuiltEngineAssembly(), scripts.string()}), "");
    const std::string path = data + "/bundles/targets.sorvi3d";

    // The classes of the stored objects by local id, from the bundle's file
    // unpacked beside it.
    UnpackedBundle unpacked(folder, path);
    ASSERT_TRUE(unpacked.Unpacked());
    std::map<int64_t, std::string> classes;
    for (const auto& [classID, name] : std::vector<std::pair<int32_t, const char*>>{{1, "GameObject"},
                                                                                    {21, "Material"},
                                                                                    {43, "Mesh"},
                                                                                    {48, "Shader"},
                                                                                    {114, "MonoBehaviour"},
                                                                                    {115, "MonoScript"}})
        for (const StoredObjectPlace& place : FindStoredObjects(unpacked.loose, classID))
            classes[place.localID] = name;

    AssetBundle* bundle = Keep(LoadAssetBundleFromFile(String(path.c_str()), 0, 0));
    ASSERT_NE(bundle, nullptr);
    std::map<std::string, std::string> ranges;
    for (const AssetBundleContainerEntry& entry : bundle->m_Container)
    {
        std::vector<int32_t> ids;
        bundle->AppendPreloadRange(entry.second, ids);
        std::string& range = ranges[entry.first.CStr()];
        for (int32_t id : ids)
        {
            SerializedObjectIdentifier stored;
            if (GetSerializedFileRegistry().InstanceIDToSerializedObjectIdentifier(id, stored) &&
                classes.count(stored.localIdentifierInFile) != 0)
                range += (range.empty() ? "" : " ") + classes[stored.localIdentifierInFile];
        }
    }
    EXPECT_EQ(ranges["assets/targets/target.prefab"],
              "GameObject MonoBehaviour GameObject Shader MonoScript Mesh Material Material");
    EXPECT_EQ(ranges["assets/targets/pink.mat"], "Material Shader MonoScript Mesh Material");
}

// The bundled sample, as the build composes it beside the player, does the same.
TEST(BundlePlayerTest, TheSampleGameLoadsItsBundle)
{
    const fs::path sample = TestBuildFolder() / "Player" / "SorviPlayer_Data";
    ASSERT_TRUE(fs::exists(sample / "bundles" / "props.sorvi3d")) << sample;
    TemporaryFolder folder("sorvi-bundle-sample");
    const std::string player = CopyPlayerInto(folder, "Sample");
    ASSERT_FALSE(player.empty());
    fs::copy(sample, player + "_Data", fs::copy_options::recursive);
    const std::string output = RunPlayerInBatchMode(player);
    EXPECT_NE(output.find("Sample: bundle props gave Crate"), std::string::npos) << output;
}
} // namespace
