/*
 * Checks what unloading a bundle does to its mounted archive, its loaded objects and its data
 * folder. The fixture composes a small archive in the memory file system, mounts it and registers
 * a bundle object that points at the storage. Tests then reach the archived assets through the
 * serialized file registry, by path and local id, and let UnloadAssetBundle take everything apart.
 * Registry, bundle manager and file system are shared by the whole process, so the fixture renews
 * the registry around each test and holds one use of the memory handler meanwhile.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleManager.h"
#include "Runtime/Shell/Caching/CachingManager.h"
#include "Runtime/Bundles/AssetBundleUnload.h"
#include "Runtime/Persistence/Archive/ArchiveRedirectHandler.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Persistence/Archive/ArchiveBuilder.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"

namespace
{
void RegisterBundleTestClasses(TypeRegistry& registry)
{
    TextAsset::RegisterClass(registry);
    AssetBundle::RegisterClass(registry);
}
const TypeSystemTestRegistration s_Registration(&RegisterBundleTestClasses);

// Answers for files, folders and paths inside a mounted archive alike; the tests below ask about
// all three.
bool Exists(const std::string& path)
{
    FileLocator locator(path.c_str());
    return locator.Exists();
}

// A bundle archive in a memory file: one serialized file "CAB-<name>" of two
// text assets (local ids 1 and 2) and a resource node, mounted and held by
// a registered bundle object.
class AssetBundleUnloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetFileSystem().AcquireMemoryHandler();
        FreshRegistry();
    }
    void TearDown() override
    {
        // The registry is replaced first, while the memory file system that held its files is
        // still acquired.
        FreshRegistry();
        GetFileSystem().ReleaseMemoryHandler();
    }
    // Each test sees only its own files.
    static void FreshRegistry()
    {
        DestroySerializedFileRegistry();
        CreateSerializedFileRegistry();
    }

    // Builds, mounts and registers in one go, so a second call with the same name needs the first
    // bundle unloaded before it: both would use the same archive path and mount prefix.
    AssetBundle* LoadBundle(const std::string& name)
    {
        SerializedFileWriter writer;
        for (int64_t localID : {1, 2})
        {
            TextAsset* text = Object::Produce<TextAsset>();
            text->SetName((name + std::to_string(localID)).c_str());
            writer.AddEngineObject(*text, localID);
            // Destroyed before Write runs, so the writer must have taken the object's data in
            // AddEngineObject. It also leaves no instance behind that a later lookup could mistake
            // for a loaded asset.
            DestroyObjectInstance(text);
        }
        const std::vector<uint8_t> file = writer.Write().bytes;
        const std::string archive = "mem:/bundles/" + name + ".sorvi3d";
        ArchiveBuilder builder;
        EXPECT_TRUE(builder.Open(archive.c_str(), false));
        EXPECT_TRUE(builder.BeginBlock(false, 0, 0, 0x20000));
        EXPECT_TRUE(builder.AddData(file.data(), static_cast<uint32_t>(file.size())));
        EXPECT_TRUE(builder.AddData("resource", 8));
        // Nodes are ranges of the data added above: the serialized file starts at 0 and the eight
        // bytes of "resource" follow it. For a file of 500 bytes the second node covers 500 to
        // 508.
        EXPECT_TRUE(builder.AddNode(("CAB-" + name).c_str(), kArchiveNodeSerializedFile, 0, file.size()));
        EXPECT_TRUE(builder.AddNode(("CAB-" + name + ".resS").c_str(), 0, file.size(), 8));
        EXPECT_TRUE(builder.Complete());

        ArchiveStorageReader* storage = NewRefCounted<ArchiveStorageReader>(kMemFile);
        EXPECT_EQ(storage->OpenArchivePath(archive.c_str(), 0), 0);
        // The order matters: the nodes are there only once the archive is open, and the prefix has
        // to be set before mounting. It comes from the first node, so the serialized file must be
        // added first; "CAB-keep" gives "CAB-keep/".
        storage->SetMountPrefix(GetArchiveMountPrefix(storage->GetNodes().front().path).CStr());
        EXPECT_TRUE(GetArchiveRedirectHandler().MountArchive(storage));
        AssetBundle* bundle = Object::Produce<AssetBundle>();
        // This pointer is how the unload finds the archive. A bundle without it takes the error
        // path that AnUnloadedBundleIsOnlyUnregisteredAndReported covers.
        bundle->m_ArchiveStorage = storage;
        GetAssetBundleManager().RegisterAssetBundle(bundle);
        return bundle;
    }

    static String FilePath(const std::string& name)
    {
        // Mount prefix plus node name, hence the doubled part: "keep" becomes
        // "archive:/CAB-keep/CAB-keep".
        return String(("archive:/CAB-" + name + "/CAB-" + name).c_str());
    }
    // LoadBundle destroyed its source objects, so what comes back here was read from the archive.
    // Only local ids 1 and 2 exist in it.
    static TextAsset* Asset(const std::string& name, int64_t localID)
    {
        const int32_t id = GetSerializedFileRegistry().GetInstanceIDFromPathAndFileID(FilePath(name), localID);
        return ObjectCast<TextAsset>(Object::FindByInstanceID(id));
    }
};

TEST(AssetBundleTest, ArchiveMountPrefixComesFromTheFirstNodeName)
{
    // A recognised name loses its folder and its extension and gains a slash; other names give an
    // empty prefix. The last case shows that the match is case-sensitive.
    const std::pair<const char*, const char*> cases[] = {
        {"CAB-1f2e", "CAB-1f2e/"},
        {"CustomAssetBundle-77", "CustomAssetBundle-77/"},
        {"BuildPlayer-Level1.sharedAssets", "BuildPlayer-Level1/"},
        {"BuildPlayer-Scenes/BuildPlayer-Level2.sharedAssets", "BuildPlayer-Level2/"},
        {"sharedassets0.assets", ""},
        {"cab-lower", ""},
    };
    for (const auto& [name, prefix] : cases)
        EXPECT_STREQ(GetArchiveMountPrefix(String(name)).CStr(), prefix) << name;
}

TEST_F(AssetBundleUnloadTest, KeptObjectsStayUsableAndReloadingMakesFreshCopies)
{
    AssetBundle* bundle = LoadBundle("keep");
    const int32_t bundleID = bundle->GetInstanceID();
    TextAsset* first = Asset("keep", 1);
    ASSERT_NE(first, nullptr);
    const int32_t firstID = first->GetInstanceID();
    EXPECT_TRUE(first->IsPersistent());

    UnloadAssetBundle(bundle, false);
    EXPECT_EQ(Object::FindByInstanceID(bundleID), nullptr);
    EXPECT_FALSE(GetAssetBundleManager().IsRegistered(bundle));
    // The archive is unmounted even though its objects were kept.
    EXPECT_FALSE(Exists(FilePath("keep").CStr()));
    // Still loaded, no longer tied to the file.
    EXPECT_EQ(Object::FindByInstanceID(firstID), first);
    EXPECT_STREQ(first->GetName(), "keep1");
    EXPECT_FALSE(first->IsPersistent());

    AssetBundle* again = LoadBundle("keep");
    TextAsset* fresh = Asset("keep", 1);
    ASSERT_NE(fresh, nullptr);
    // Path and local id are the same as before, yet the kept object is not handed out again: the
    // first unload cut its tie to the file.
    EXPECT_NE(fresh, first);
    EXPECT_STREQ(fresh->GetName(), "keep1");
    UnloadAssetBundle(again, true);
    // The second unload took only the fresh copy. The detached one belongs to no bundle any more,
    // so the test has to destroy it.
    DestroyObjectInstance(first);
}

TEST_F(AssetBundleUnloadTest, UnloadingEverythingDestroysTheLoadedObjects)
{
    AssetBundle* bundle = LoadBundle("all");
    // Ids are noted instead of pointers, because the objects are gone after the unload and only a
    // lookup by id can still be asked.
    const int32_t firstID = Asset("all", 1)->GetInstanceID();
    const int32_t secondID = Asset("all", 2)->GetInstanceID();
    UnloadAssetBundle(bundle, true);
    EXPECT_EQ(Object::FindByInstanceID(firstID), nullptr);
    EXPECT_EQ(Object::FindByInstanceID(secondID), nullptr);
    std::set<int32_t> loaded;
    GetSerializedFileRegistry().GetLoadedInstanceIDsAtPath(FilePath("all"), loaded);
    EXPECT_TRUE(loaded.empty());
}

TEST_F(AssetBundleUnloadTest, AnUnloadedBundleIsOnlyUnregisteredAndReported)
{
    AssetBundle* bundle = Object::Produce<AssetBundle>();
    GetAssetBundleManager().RegisterAssetBundle(bundle);
    // Capturing starts after the registration, so the single entry counted below comes from the
    // unload.
    LogEntryCapture log;
    UnloadAssetBundle(bundle, true);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Resource file has already been unloaded.");
    EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
    EXPECT_FALSE(GetAssetBundleManager().IsRegistered(bundle));
    // The object itself survives this path, unlike a bundle with an archive, and is therefore
    // destroyed by the test.
    EXPECT_EQ(Object::FindByInstanceID(bundle->GetInstanceID()), bundle);
    DestroyObjectInstance(bundle);
}

TEST_F(AssetBundleUnloadTest, AMemoryFolderGoesWithItsBundleAndACacheEntryStays)
{
    for (bool cached : {false, true})
    {
        SCOPED_TRACE(cached ? "cached" : "memory");
        const std::string path = std::string("mem:/data/") + (cached ? "cached" : "memory");
        ASSERT_TRUE(CreateDirectoryRecursive(String(path.c_str())));
        ASSERT_TRUE(CreateFileIfMissing((path + "/__data").c_str()));
        AssetBundle* bundle = LoadBundle(cached ? "c" : "m");
        bundle->m_DataFolderPath = String(path.c_str());
        bundle->m_DataFolderIsCached = cached;
        bundle->m_DataFolderIsTemporary = !cached;
        // Each branch takes the hold that goes with its kind of folder: a use mark for a cache
        // entry, one more handler use for a memory folder. The test gives neither back itself.
        if (cached)
            GetCachingManager().MarkEntryInUse(bundle->m_DataFolderPath);
        else
            GetFileSystem().AcquireMemoryHandler(); // the memory folder's user
        UnloadAssetBundle(bundle, true);
        EXPECT_EQ(Exists(path), cached);
        EXPECT_EQ(Exists(path + "/__data"), cached);
        // Telling only in the cached round, where the unload must have cleared the mark; the
        // memory path was never marked.
        EXPECT_FALSE(GetCachingManager().IsEntryInUse(String(path.c_str())));
    }
}

TEST_F(AssetBundleUnloadTest, APathTheLoaderWasGivenOutlivesItsBundle)
{
    // A user's bundle file and a folder holding one: neither was made by a loader.
    ASSERT_TRUE(CreateDirectoryRecursive(String("mem:/user/folder")));
    ASSERT_TRUE(CreateFileIfMissing("mem:/user/folder/game.bundle"));
    ASSERT_TRUE(CreateFileIfMissing("mem:/user/level.bundle"));
    const std::pair<const char*, const char*> cases[] = {{"mem:/user/level.bundle", "file"},
                                                         {"mem:/user/folder", "folder"}};
    for (const auto& [path, name] : cases)
    {
        SCOPED_TRACE(name);
        AssetBundle* bundle = LoadBundle(name);
        // Only the path is set, and the cached and temporary flags keep their defaults. A path
        // alone must not be enough for the unload to delete what lies there.
        bundle->m_DataFolderPath = String(path);
        UnloadAssetBundle(bundle, true);
        EXPECT_TRUE(Exists(path));
    }
    // The folder's content counts too, not just the folder.
    EXPECT_TRUE(Exists("mem:/user/folder/game.bundle"));
    DeletePath("mem:/user", true);
}
} // namespace
