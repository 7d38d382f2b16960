/*
 * Checks how bundles are registered by name and by scene path, how names are turned into container
 * entries, and how those entries become loaded assets. MadeBundle builds bundles directly in
 * memory for lookup tests, while tests that need a real archive load a composed one through the
 * fixture. The manager is global, so each test has to take its bundles out again. From an entry,
 * selection splits assets into loaded ones and ones still to be read, and requests then finish on
 * the preload queue.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/AssetBundleRequest.h"
#include "Runtime/Bundles/Tests/AssetBundleTestSupport.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"

namespace
{
// A bundle object made in memory with the given container keys, each one
// text asset (all in memory) unless asked otherwise.
class MadeBundle
{
public:
    // Makes one text asset per key, each with its own slot in the preload table. For the keys
    // {"b", "a"} the entries get the ranges (0, 1) and (1, 1); sorting the container afterwards
    // moves the entries but not the table, so each range still points to its own asset.
    MadeBundle(const char* name, const std::vector<std::string>& keys, bool scenes)
    {
        bundle = Object::Produce<AssetBundle>();
        bundle->m_AssetBundleName.Assign(name, kMemString);
        bundle->m_IsStreamedSceneAssetBundle = scenes;
        for (const std::string& key : keys)
        {
            TextAsset* text = Object::Produce<TextAsset>();
            text->SetName(key.c_str());
            assets.push_back(text);
            AssetBundleContainerEntry entry;
            entry.first = String(key.c_str());
            entry.second.asset = PPtr<Object>(text);
            // Taken before the push below, so the current table size is the slot this asset is
            // about to get.
            entry.second.preloadIndex = int32_t(bundle->m_PreloadTable.size());
            entry.second.preloadSize = 1;
            bundle->m_PreloadTable.push_back(PPtr<Object>(text));
            bundle->m_Container.push_back(entry);
        }
        // Normalize must come before RebuildLookups, as the lookups describe the container in its
        // final order. Repeated keys survive it: "pair.png" given twice stays as two entries.
        bundle->m_Container.Normalize();
        bundle->RebuildLookups();
    }
    // The bundle leaves the manager before it is destroyed, so the manager keeps no pointer to a
    // dead object. Unregistering also has to cope with a bundle that was never registered or was
    // already taken out, as several tests do both. The assets go last, after the bundle that
    // points to them.
    ~MadeBundle()
    {
        GetAssetBundleManager().UnregisterAssetBundle(bundle);
        DestroyObjectInstance(bundle);
        for (Object* asset : assets)
            DestroyObjectInstance(asset);
    }
    // Owned by this object and destroyed with it; tests must not destroy it themselves.
    AssetBundle* bundle;
    // Holds the assets in the order of the keys passed in, which can differ from the sorted
    // container.
    std::vector<Object*> assets;
};

// Copies the keys out in range order, so a comparison checks the order of the matches as well as
// their number.
std::vector<std::string> Keys(AssetBundleEntryRange range)
{
    std::vector<std::string> keys;
    for (const AssetBundleContainerEntry* entry : range)
        keys.push_back(entry->first.CStr());
    return keys;
}

TEST(BundleNameTableTest, GrowsBeforeHalfFullShrinksWhenSparseAndRefusesTheReservedKeys)
{
    BundleNameTable table;
    EXPECT_EQ(table.SlotCount(), 32u);
    std::vector<AssetBundle*> values(200);
    for (size_t i = 0; i < values.size(); ++i)
    {
        // These pointers are only compared, not followed. Adding 1 keeps the first from being
        // null, and the factor 16 makes them all different.
        values[i] = reinterpret_cast<AssetBundle*>(uintptr_t(i + 1) * 16);
        table.Insert(String(("scene" + std::to_string(i)).c_str()), values[i], true);
        // With 32 slots, 15 entries give 30 and pass; a 16th would give 32, so the table has to
        // have grown by then.
        EXPECT_LT(table.Size() * 2, table.SlotCount());
    }
    EXPECT_EQ(table.Size(), 200u);
    // Keep answers the holder, replace overwrites.
    EXPECT_EQ(table.Insert(String("scene7"), values[0], true), values[7]);
    EXPECT_EQ(table.Insert(String("scene7"), values[0], false), values[0]);
    // Puts the original value back, because the lookups of odd names below expect values[7] here.
    table.Insert(String("scene7"), values[7], false);
    // "scene8" holds values[8], so naming another value must leave the entry in place.
    EXPECT_FALSE(table.Erase(String("scene8"), values[0]));
    // A null value erases by name alone, whatever the entry holds.
    for (size_t i = 0; i < values.size(); i += 2)
        EXPECT_TRUE(table.Erase(String(("scene" + std::to_string(i)).c_str()), nullptr));
    // After every second name is gone, the others must still be found; an erased slot may not cut
    // a search short.
    for (size_t i = 1; i < values.size(); i += 2)
        EXPECT_EQ(table.Find(String(("scene" + std::to_string(i)).c_str())), values[i]);
    // Measured while 100 entries remain, so the shrinking seen below comes from erasing those.
    const size_t before = table.SlotCount();
    for (size_t i = 1; i < values.size(); i += 2)
        table.Erase(String(("scene" + std::to_string(i)).c_str()), nullptr);
    EXPECT_LT(table.SlotCount(), before);
    // Both strings are reserved by the table itself, so an insert answers null and the size stays
    // 0.
    EXPECT_EQ(table.Insert(String(""), values[1], false), nullptr);
    EXPECT_EQ(table.Insert(String(BundleNameTable::kDeletedKey), values[1], false), nullptr);
    EXPECT_EQ(table.Size(), 0u);
}

TEST(AssetBundleManagerTest, TheFirstSceneBundleKeepsAPathAndScenesAreFoundByEveryForm)
{
    MadeBundle first("first", {"Assets/Levels/Forest.sorvi", "Assets/Levels/Cave.sorvi"}, true);
    MadeBundle second("second", {"Assets/Levels/Forest.sorvi"}, true);
    AssetBundleManager& manager = GetAssetBundleManager();
    manager.RegisterAssetBundle(first.bundle);
    {
        LogEntryCapture log;
        // The second bundle's only scene is already taken, so it gets one warning and no scene
        // entry, and the first bundle stays the holder.
        manager.RegisterAssetBundle(second.bundle);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Scene 'Assets/Levels/Forest.sorvi' from AssetBundle 'second' is already "
                                            "registered with another AssetBundle 'first'.");
    }
    // A scene can be asked for by bare name, by full path, and with the leading folder, the
    // extension or both left out. All forms must lead to the same stored path.
    for (const char* scene :
         {"Forest", "Assets/Levels/Forest.sorvi", "Levels/Forest.sorvi", "Assets/Levels/Forest", "Levels/Forest"})
    {
        SCOPED_TRACE(scene);
        String path;
        // FindBundleForScene is called with the manager's read lock held by the caller;
        // FindBundleByName is called without it in these tests.
        manager.GetLock().ReadLock();
        AssetBundle* found = manager.FindBundleForScene(scene, path);
        manager.GetLock().ReadUnlock();
        EXPECT_EQ(found, first.bundle);
        EXPECT_STREQ(path.CStr(), "Assets/Levels/Forest.sorvi");
    }
    // Unloading the second leaves the first one's entries; scene bundles have no name entry.
    manager.UnregisterAssetBundle(second.bundle);
    String path;
    manager.GetLock().ReadLock();
    EXPECT_EQ(manager.FindBundleForScene("Forest", path), first.bundle);
    manager.GetLock().ReadUnlock();
    EXPECT_EQ(manager.FindBundleByName("first"), nullptr);
    manager.UnregisterAssetBundle(first.bundle);
    manager.GetLock().ReadLock();
    // "Cave" belonged to the first bundle alone, so nothing may answer for it once that bundle is
    // out.
    EXPECT_EQ(manager.FindBundleForScene("Cave", path), nullptr);
    manager.GetLock().ReadUnlock();
}

TEST(AssetBundleManagerTest, AssetBundlesAreKnownByNameTheLastRegisteredWinning)
{
    MadeBundle one("shared", {"assets/a.txt"}, false);
    MadeBundle two("shared", {"assets/b.txt"}, false);
    AssetBundleManager& manager = GetAssetBundleManager();
    // Both share a name but no keys. Registering the second replaces the first under that name
    // without an error.
    manager.RegisterAssetBundle(one.bundle);
    manager.RegisterAssetBundle(two.bundle);
    EXPECT_EQ(manager.FindBundleByName("shared"), two.bundle);
    String scenePath, filePath;
    // The bundle does contain a file called "a", but it is not a scene bundle, so the scene lookup
    // must not find it.
    EXPECT_FALSE(manager.GetSceneArchivePath("a", scenePath, filePath));
    // The name entry goes by name, whichever bundle it points to.
    manager.UnregisterAssetBundle(one.bundle);
    EXPECT_EQ(manager.FindBundleByName("shared"), nullptr);
}

TEST(AssetBundleManagerTest, FindBundleContainingObjectPrefersTheHintThenTheNamedBundles)
{
    MadeBundle base("base", {"assets/base.txt"}, false);
    MadeBundle user("user", {"assets/user.txt"}, false);
    AssetBundleManager& manager = GetAssetBundleManager();
    manager.RegisterAssetBundle(base.bundle);
    const int32_t baseAsset = base.assets[0]->GetInstanceID();
    // Filled with the preload IDs of the entry that was found. It is still empty after the first,
    // failing search, or the final comparison would not match.
    std::vector<int32_t> preload;
    // The hint does not hold the asset and no names are given, so the answer is null although a
    // registered bundle does contain it. The search does not fall back to all bundles.
    EXPECT_EQ(manager.FindBundleContainingObject(baseAsset, user.bundle, {}, preload), nullptr);
    EXPECT_EQ(manager.FindBundleContainingObject(baseAsset, user.bundle, {String("base")}, preload), base.bundle);
    EXPECT_EQ(preload, std::vector<int32_t>{baseAsset});
}

class AssetBundleAssetTest : public AssetBundleLoadFixture
{
};

TEST_F(AssetBundleAssetTest, FindEntriesTakesKeysFileNamesAndNamesWithExtensionsInAnyCase)
{
    // Contains a repeated key, and two files that share the name "rock" but differ in extension.
    MadeBundle made(
        "tex",
        {"assets/tex/rock.png", "assets/tex/pair.png", "assets/tex/pair.png", "assets/b.txt", "assets/mat/rock.mat"},
        false);
    const AssetBundle& bundle = *made.bundle;
    using Strings = std::vector<std::string>;
    EXPECT_EQ(Keys(FindEntries(bundle, String("assets/tex/rock.png"))), Strings{"assets/tex/rock.png"});
    // Backslashes and upper case are brought to the stored form before the lookup.
    EXPECT_EQ(Keys(FindEntries(bundle, String("Assets\\Tex\\Rock.PNG"))), Strings{"assets/tex/rock.png"});
    // A bare name matches every file with that name; the matches come in key order, so
    // "assets/mat" precedes "assets/tex".
    EXPECT_EQ(Keys(FindEntries(bundle, String("Rock"))), (Strings{"assets/mat/rock.mat", "assets/tex/rock.png"}));
    EXPECT_EQ(Keys(FindEntries(bundle, String("rock.png"))), Strings{"assets/tex/rock.png"});
    EXPECT_EQ(Keys(FindEntries(bundle, String("ROCK.png"))), Strings{"assets/tex/rock.png"});
    // Part of a path is not enough: a query must be the whole key, the file name, or the file name
    // with its extension.
    EXPECT_TRUE(Keys(FindEntries(bundle, String("tex/rock.png"))).empty());
    EXPECT_TRUE(Keys(FindEntries(bundle, String("stone"))).empty());
    EXPECT_EQ(Keys(FindEntries(bundle, String("assets/tex/pair.png"))).size(), 2u);

    AssetBundleSelection selection;
    // The flag false asks for all matches. Both assets already exist in memory, so they go into
    // loaded and nothing is left to read.
    SelectEntries(bundle, FindEntries(bundle, String("pair")), TypeOf<TextAsset>(), false, selection);
    EXPECT_EQ(selection.entries.size(), 2u);
    EXPECT_EQ(selection.loaded.size(), 2u);
    EXPECT_TRUE(selection.toLoad.empty());
    AssetBundleSelection single;
    // With the flag true, selection stops at one entry; a null type puts no limit on the kind of
    // asset.
    SelectEntries(bundle, AllEntries(bundle), nullptr, true, single);
    EXPECT_EQ(single.entries.size(), 1u);
    AssetBundleSelection none;
    // The entries are all text assets, so filtering by an unrelated type leaves nothing.
    SelectEntries(bundle, AllEntries(bundle), TypeOf<AssetBundle>(), false, none);
    EXPECT_TRUE(none.entries.empty());
}

TEST_F(AssetBundleAssetTest, LoadedBundlesHandOutTheirAssetsSynchronouslyAndThroughRequests)
{
    const std::vector<uint8_t> archive =
        ComposeTextBundle({"props", {"crate", "barrel", "lamp"}}, ComposedBundleCompression::kLz4Chunked);
    AssetBundle* bundle = Keep(LoadAssetBundleFromMemory(archive.data(), archive.size(), 0));
    ASSERT_NE(bundle, nullptr);
    Object* main = GetMainAsset(*bundle);
    ASSERT_NE(main, nullptr);
    // The first of the composed assets is the main one, although "barrel" sorts before it in the
    // container.
    EXPECT_STREQ(main->GetName(), "crate");

    std::vector<Object*> found;
    LoadAssets(*bundle, FindEntries(*bundle, String("Barrel")), TypeOf<TextAsset>(), true, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_STREQ(found[0]->GetName(), "barrel");

    // With neither a name nor a type and the single flag off, the request covers all three assets.
    AssetBundleRequest* request = LoadAssetAsync(bundle, String(), nullptr, false);
    GetPreloadQueue().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(request->IsDone());
    std::vector<Object*> all;
    request->GetAssets(all);
    ASSERT_EQ(all.size(), 3u);
    std::vector<int32_t> held;
    // A finished request keeps holding its assets until it is released, and the IDs come back
    // sorted.
    GetAssetBundleManager().GetObjectsHeldByRequests(held);
    EXPECT_EQ(held.size(), 3u);
    EXPECT_TRUE(std::is_sorted(held.begin(), held.end()));
    request->Release();
    held.clear();
    GetAssetBundleManager().GetObjectsHeldByRequests(held);
    EXPECT_TRUE(held.empty());

    // Preload order follows the file: the ids come back by their place in it.
    std::vector<int32_t> ids;
    // The container is sorted by key, so the IDs start out as barrel, crate, lamp. The composed
    // file has crate first, which makes the two orders differ.
    for (const AssetBundleContainerEntry& entry : bundle->m_Container)
        ids.push_back(entry.second.asset.GetInstanceID());
    std::vector<int32_t> expected;
    for (const std::string name : {"crate", "barrel", "lamp"})
        for (const AssetBundleContainerEntry& entry : bundle->m_Container)
            if (entry.first == ("assets/text/" + name + ".txt").c_str())
                expected.push_back(entry.second.asset.GetInstanceID());
    // Rewrites ids in place: the same three objects, now in file order.
    GetAssetBundleManager().CollectPreloadObjects(bundle, {}, false, ids);
    EXPECT_EQ(ids, expected);
}

// Selecting an asset only asks whether it is in memory: one not read yet
// stays unread, its preload range to be read in order (scripts first), on
// this thread for a synchronous load and on the loading thread for a request.
TEST_F(AssetBundleAssetTest, SelectingAnAssetLeavesItUnreadForItsPreloadOrder)
{
    const std::vector<uint8_t> archive = ComposeTextBundle({"shelf", {"book"}}, ComposedBundleCompression::kStored);
    AssetBundle* bundle = Keep(LoadAssetBundleFromMemory(archive.data(), archive.size(), 0));
    ASSERT_NE(bundle, nullptr);
    // Asking the pointer for its ID does not load the object, which the map lookup below relies
    // on.
    const int32_t book = bundle->m_MainAsset.asset.GetInstanceID();
    AssetBundleSelection selection;
    SelectEntries(*bundle, AllEntries(*bundle), TypeOf<TextAsset>(), true, selection);
    EXPECT_EQ(selection.toLoad, std::vector<int32_t>{book});
    EXPECT_EQ(FindInstanceIDInMap(book), nullptr);

    AssetBundleRequest* request = LoadAssetAsync(bundle, String("book"), TypeOf<TextAsset>(), true);
    ASSERT_NE(request, nullptr);
    // Starting the request reads nothing yet; the object appears only while the queue is being
    // worked off.
    EXPECT_EQ(FindInstanceIDInMap(book), nullptr);
    GetPreloadQueue().WaitForAllAsyncOperationsToComplete();
    std::vector<Object*> found;
    request->GetAssets(found);
    // Releasing the request does not destroy what it loaded, so found can still be used below.
    request->Release();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->GetInstanceID(), book);
}

TEST_F(AssetBundleAssetTest, ARequestForAnUnloadedBundleWarnsAndCompletesEmpty)
{
    // An unloaded bundle object no longer holds its archive.
    MadeBundle made("props", {"assets/text/rock.txt"}, false);
    LogEntryCapture log;
    AssetBundleRequest* request = LoadAssetAsync(made.bundle, String("rock"), nullptr, true);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "AssetBundleRequest won't complete. Asset bundle props was already unloaded.");
    // Already done without waiting for the preload queue, so a caller that waits on the request is
    // not left hanging.
    EXPECT_TRUE(request->IsDone());
    std::vector<Object*> none;
    request->GetAssets(none);
    EXPECT_TRUE(none.empty());
    request->Release();
}

TEST_F(AssetBundleAssetTest, ScenesOfALoadedSceneBundleNameTheirArchiveFile)
{
    BundleTexts texts;
    texts.bundleName = "levels";
    texts.scenes = true;
    texts.assets = {"Level1"};
    // The node name is chosen here because it comes back in the file path: once as the mounted
    // archive and once as the file within it.
    const std::vector<uint8_t> archive =
        ComposeTextBundle(texts, ComposedBundleCompression::kStored, "BuildPlayer-Level1");
    AssetBundle* bundle = Keep(LoadAssetBundleFromMemory(archive.data(), archive.size(), 0));
    ASSERT_NE(bundle, nullptr);
    String scenePath, filePath;
    ASSERT_TRUE(GetAssetBundleManager().GetSceneArchivePath("Level1", scenePath, filePath));
    EXPECT_STREQ(scenePath.CStr(), "Assets/Scenes/Level1.sorvi");
    EXPECT_STREQ(filePath.CStr(), "archive:/BuildPlayer-Level1/BuildPlayer-Level1");
    EXPECT_TRUE(GetSerializedFileRegistry().IsExplicitStream(filePath));
}
TEST_F(AssetBundleAssetTest, PreloadRangesOutsideTheTableAreClippedWithOneWarningPerEntry)
{
    MadeBundle made("broken", {"assets/a.txt", "assets/b.txt"}, false);
    AssetBundle& bundle = *made.bundle;
    // The table has two entries. Start 1 with size 5 covers 1 to 5, of which only slot 1 exists;
    // start -3 with size 1 covers only -3, so nothing remains.
    bundle.m_Container[0].second.preloadIndex = 1;
    bundle.m_Container[0].second.preloadSize = 5; // runs past the table's 2 entries
    bundle.m_Container[1].second.preloadIndex = -3;
    {
        LogEntryCapture log;
        // The constructor already ran this with valid ranges. Running it again checks the changed
        // ones and warns in container order, once per entry.
        bundle.RebuildLookups();
        ASSERT_EQ(log.Count(), 2u);
        EXPECT_EQ(log.Entries()[0].message, "AssetBundle 'broken' has an invalid preload range for 'assets/a.txt'.");
        EXPECT_EQ(log.Entries()[1].message, "AssetBundle 'broken' has an invalid preload range for 'assets/b.txt'.");
    }
    std::vector<int32_t> ids;
    bundle.AppendPreloadRange(bundle.m_Container[0].second, ids);
    EXPECT_EQ(ids, std::vector<int32_t>{bundle.m_PreloadTable[1].GetInstanceID()});
    ids.clear();
    bundle.AppendPreloadRange(bundle.m_Container[1].second, ids); // wholly before the table
    EXPECT_TRUE(ids.empty());
}
} // namespace
