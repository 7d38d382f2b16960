/*
 * Composes small archives in memory and takes them through file, stream and asynchronous loads,
 * checking both the resulting bundle and the exact error on failure. A file load first opens the
 * archive, converts it if opening asks for that, and then turns it into a bundle; a stream load is
 * fed bytes and then finishes decompression. Loaded bundles pass through the fixture's Keep, and
 * log messages are captured per scope. Mounted archives are shared state, so bundles loaded at the
 * same time need different node names.
 */
#include <gtest/gtest.h>

#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/Tests/AssetBundleTestSupport.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/Tests/LogEntryCapture.h"
#include "Runtime/Mono/Bindings/ScriptObjectOperations.h"
#include "Runtime/Persistence/Preload/PreloadQueue.h"

namespace
{
using Compression = ComposedBundleCompression;

// Adds nothing to the shared fixture; it only gives these tests their own suite name.
class AssetBundleLoadTest : public AssetBundleLoadFixture
{
};

TEST_F(AssetBundleLoadTest, ChunkedBundlesOpenInPlaceAndStreamedOnesThroughTheConverterAtAnOffset)
{
    struct Case
    {
        const char* label;
        Compression compression;
        bool converted;
    };
    // LZ4 chunks can be read where they lie, so no converted copy is made; an LZMA stream has to
    // be unpacked first.
    for (const Case& c : {Case{"lz4", Compression::kLz4Chunked, false}, Case{"lzma", Compression::kLzmaStreamed, true}})
    {
        SCOPED_TRACE(c.label);
        const std::string path = std::string("mem:/bundles/") + c.label + ".sorvi3d";
        // The archive is written at offset 1000, and the same offset goes to the operation and to
        // OpenArchive; the three must match for the header to be found.
        WriteFileBytes(path, ComposeTextBundle({}, c.compression), 1000);
        AssetBundleFileLoadOperation* operation =
            NewRefCounted<AssetBundleFileLoadOperation>(kMemFile, String(path.c_str()), 1000);
        // OpenArchive answers 1 when ConvertFile has to run next and 0 when the archive is already
        // usable in place.
        EXPECT_EQ(operation->OpenArchive(operation->GetPath(), 1000), c.converted ? 1 : 0);
        if (c.converted)
        {
            EXPECT_TRUE(operation->ConvertFile());
        }
        // Find gives the position of the match, so comparing with 0 asks whether the path starts
        // with the prefix. Only converted data lives in such a folder.
        EXPECT_EQ(operation->GetDataFolderPath().Find("mem:/CAB-props") == 0, c.converted);
        ASSERT_TRUE(operation->ConvertToAssetBundle());
        AssetBundle* bundle = Keep(operation->GetAssetBundle());
        ASSERT_NE(bundle, nullptr);
        // The bundle records a data folder only when there is converted data behind it; for an
        // in-place archive the field stays empty.
        EXPECT_EQ(bundle->m_DataFolderPath.Empty(), !c.converted);
        EXPECT_STREQ(bundle->GetAssetBundleName(), "props");
        TextAsset* rock = Asset(*bundle, "assets/text/rock.txt");
        ASSERT_NE(rock, nullptr);
        EXPECT_STREQ(rock->GetName(), "rock");
        // An operation made directly with NewRefCounted is released twice here, whereas the
        // asynchronous test, where the preload queue takes part, releases each operation once.
        operation->Release();
        operation->Release();
        UnloadAssetBundle(bundle, true);
        // Unloading must leave the source file alone, even when the bundle was read from a
        // converted copy.
        EXPECT_TRUE(IsFileCreated(String(path.c_str())));
    }
}

TEST_F(AssetBundleLoadTest, AnArchiveWithoutSerializedDataFailsWithFiveDirectAndFourConverted)
{
    // The same broken content gives a different code on each path: 5 when the archive is used in
    // place, 4 when it had to be converted.
    for (const auto& [compression, code] :
         {std::pair{Compression::kStored, 5}, std::pair{Compression::kLzmaStreamed, 4}})
    {
        const std::string path = "mem:/bundles/plain.sorvi3d";
        // The node carries flag 0 and 64 filler bytes. The CRC test below uses flag 4 for its
        // serialized-file node, so here nothing in the archive counts as serialized data.
        WriteFileBytes(path, ComposeBundleArchive({{"CAB-plain", 0, std::vector<uint8_t>(64, 7)}}, compression));
        AssetBundleFileLoadOperation* operation =
            NewRefCounted<AssetBundleFileLoadOperation>(kMemFile, String(path.c_str()), 0);
        // The converted path already fails in ConvertFile. ConvertToAssetBundle is still called
        // afterwards and must fail too without replacing the first error code.
        if (operation->OpenArchive(operation->GetPath(), 0) == 1)
        {
            EXPECT_FALSE(operation->ConvertFile());
        }
        EXPECT_FALSE(operation->ConvertToAssetBundle());
        EXPECT_EQ(operation->GetErrorCode(), code);
        operation->Release();
        operation->Release();
    }
}

TEST_F(AssetBundleLoadTest, UnsafeNodeNamesAreRefusedBeforeAnythingMounts)
{
    // The four names cover a leading parent step, a parent step hidden further inside, an absolute
    // path and a drive letter. Each is tried stored and streamed, since the two kinds of archive
    // are opened by different routes.
    for (const char* name : {"../CAB-escape", "CAB-a/../../b", "/CAB-absolute", "C:/CAB-drive"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsSafeArchiveNodeName(String(name)));
        for (Compression compression : {Compression::kStored, Compression::kLzmaStreamed})
        {
            LogEntryCapture log;
            const std::vector<uint8_t> archive = ComposeTextBundle({}, compression, name);
            EXPECT_EQ(LoadAssetBundleFromMemory(archive.data(), archive.size(), 0), nullptr);
            // Other messages may come earlier, so only the last one is compared.
            ASSERT_GE(log.Count(), 1u);
            EXPECT_EQ(log.Entries().back().message, "The 'Memory' file is not a valid AssetBundle.");
        }
    }
    // Two dots matter only as a whole path component; "..name" is an ordinary file name and stays
    // allowed.
    EXPECT_TRUE(IsSafeArchiveNodeName(String("CAB-x/sub/..name")));
}

TEST_F(AssetBundleLoadTest, MemoryLoadsCheckTheCrcOnceAndLiveUnderMemUntilUnloaded)
{
    // One serialized-file node of the bytes 0, 1, 2 ... 255; zlib.crc32 of them is 0x29058C73.
    std::vector<uint8_t> pattern(256);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint8_t(i);
    const std::vector<uint8_t> archive = ComposeBundleArchive({{"CAB-crc", 4, pattern}}, Compression::kLzmaStreamed);
    {
        LogEntryCapture log;
        AssetBundleStreamLoadOperation* operation =
            NewRefCounted<AssetBundleStreamLoadOperation>(kMemFile, String("Memory"));
        // The expected value is deliberately wrong. The message prints both sums in hexadecimal
        // without a prefix, so 0x1234 appears as 1234.
        operation->SetExpectedCRC(0x1234);
        // Feeding succeeds despite the wrong sum, because the CRC covers the whole data and can be
        // judged only once decompression finishes.
        EXPECT_TRUE(operation->Feed(archive.data(), archive.size()));
        EXPECT_FALSE(operation->FinishDecompression());
        EXPECT_EQ(operation->GetErrorCode(), kAssetBundleLoadCRCMismatch);
        EXPECT_STREQ(operation->GetErrorMessage().CStr(),
                     "CRC Mismatch. Provided 1234, calculated 29058c73 from data. Will not load AssetBundle 'Memory'");
        operation->Release();
        operation->Release();
    }

    const std::vector<uint8_t> bundleArchive = ComposeTextBundle({}, Compression::kLzmaStreamed);
    // An expected CRC of 0 lets this load go through without any sum being given.
    AssetBundle* bundle = Keep(LoadAssetBundleFromMemory(bundleArchive.data(), bundleArchive.size(), 0));
    ASSERT_NE(bundle, nullptr);
    // The path is kept in a local because the bundle is gone after UnloadAssetBundle and its field
    // can no longer be read.
    const String folder = bundle->m_DataFolderPath;
    EXPECT_EQ(folder.Find("mem:/CAB-props"), 0u);
    EXPECT_TRUE(IsFileCreated(folder + "/__data"));
    UnloadAssetBundle(bundle, true);
    // The folder itself must disappear with the bundle, not just the __data file, or memory loads
    // would pile up under mem:.
    EXPECT_FALSE(IsFileOrDirectoryCreated(folder));
}

TEST_F(AssetBundleLoadTest, AScriptMayUnloadABundlesAssetButNotTheBundle)
{
    const std::vector<uint8_t> archive = ComposeTextBundle({}, Compression::kLz4Chunked);
    AssetBundle* bundle = Keep(LoadAssetBundleFromMemory(archive.data(), archive.size(), 0));
    ASSERT_NE(bundle, nullptr);
    ASSERT_TRUE(bundle->IsPersistent());
    // The ID is used for the later lookup, so the check does not depend on the pointer still being
    // valid.
    const int32_t bundleID = bundle->GetInstanceID();
    TextAsset* rock = Asset(*bundle, "assets/text/rock.txt");
    ASSERT_NE(rock, nullptr);
    LogEntryCapture log;
    UnloadAssetFromScripts(bundle);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "UnloadAsset may only be used on individual assets and can not be used on "
                                        "GameObject's / Components or AssetBundles");
    EXPECT_EQ(Object::FindByInstanceID(bundleID), bundle);

    // This must be read before the unload, which destroys the asset and leaves rock dangling.
    const int32_t rockID = rock->GetInstanceID();
    UnloadAssetFromScripts(rock);
    // The count is still 1 from the refused bundle, so unloading a single asset logs nothing.
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(Object::FindByInstanceID(rockID), nullptr);
}

TEST_F(AssetBundleLoadTest, AWrongCrcOfAnInPlaceArchiveIsCaughtOnOpening)
{
    const std::string path = "mem:/bundles/crc.sorvi3d";
    WriteFileBytes(path, ComposeTextBundle({}, Compression::kStored));
    LogEntryCapture log;
    // No conversion step runs for a stored archive, so the mismatch has to be found while opening
    // it.
    EXPECT_EQ(LoadAssetBundleFromFile(String(path.c_str()), 0xDEADBEEF, 0), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    // rfind with position 0 tests for a prefix. The calculated sum is left out because it depends
    // on the composed archive's bytes.
    EXPECT_EQ(log.Entries()[0].message.rfind("CRC Mismatch. Provided deadbeef, calculated ", 0), 0u);
    EXPECT_NE(log.Entries()[0].message.find("Will not load AssetBundle 'mem:/bundles/crc.sorvi3d'"), std::string::npos);
}

TEST_F(AssetBundleLoadTest, ASecondBundleWithTheSameFilesIsRefusedAndTheFirstKeepsWorking)
{
    // Loading the same bytes twice gives two archives with identical node names, which is what the
    // second load collides on.
    const std::vector<uint8_t> archive = ComposeTextBundle({}, Compression::kLz4Chunked);
    AssetBundle* first = Keep(LoadAssetBundleFromMemory(archive.data(), archive.size(), 0));
    ASSERT_NE(first, nullptr);
    LogEntryCapture log;
    EXPECT_EQ(LoadAssetBundleFromMemory(archive.data(), archive.size(), 0), nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "The AssetBundle 'Memory' can't be loaded because another AssetBundle with "
                                        "the same files is already loaded.");
    // The asset is fetched after the refusal, which shows that cleaning up the failed load did not
    // take away the files the first bundle reads from.
    TextAsset* tree = Asset(*first, "assets/text/tree.txt");
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(tree->GetName(), "tree");
}

TEST_F(AssetBundleLoadTest, ABundleWithoutItsObjectLoadsOnlyWithoutCompatibilityChecks)
{
    BundleTexts texts;
    // The archive still holds serialized data, but no bundle object that could state its
    // compatibility.
    texts.withBundleObject = false;
    const std::string path = "mem:/bundles/bare.sorvi3d";
    WriteFileBytes(path, ComposeTextBundle(texts, Compression::kStored));
    {
        LogEntryCapture log;
        EXPECT_EQ(LoadAssetBundleFromFile(String(path.c_str()), 0, 0), nullptr);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  "The AssetBundle 'mem:/bundles/bare.sorvi3d' could not be loaded because it is not compatible with "
                  "this newer version of the Sorvi runtime. Rebuild the AssetBundle to fix this error.");
    }
    // Nothing stayed loaded: the same files load again.
    AssetBundleFileLoadOperation* operation =
        NewRefCounted<AssetBundleFileLoadOperation>(kMemFile, String(path.c_str()), 0);
    // The switch is set before the archive is opened. With the checks off, conversion succeeds and
    // yields a bundle whose container is empty.
    operation->DisableCompatibilityChecks();
    EXPECT_EQ(operation->OpenArchive(operation->GetPath(), 0), 0);
    EXPECT_TRUE(operation->ConvertToAssetBundle());
    AssetBundle* bundle = Keep(operation->GetAssetBundle());
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->m_Container.empty());
    operation->Release();
    operation->Release();
}

TEST_F(AssetBundleLoadTest, SetErrorKeepsTheFirstErrorAndCancelledLoadsNeverLog)
{
    AssetBundleStreamLoadOperation* operation =
        NewRefCounted<AssetBundleStreamLoadOperation>(kMemFile, String("Memory"));
    // Setting the "none" code is not an error and must not finish the operation.
    operation->SetError(kAssetBundleLoadNone);
    EXPECT_FALSE(operation->IsDone());
    operation->SetError(kAssetBundleLoadCancelled);
    // The later error changes neither the code nor the message, so the operation reports what
    // stopped it first.
    operation->SetError(kAssetBundleLoadInternal, "later");
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetErrorCode(), kAssetBundleLoadCancelled);
    EXPECT_STREQ(operation->GetErrorMessage().CStr(), "Cancelled loading AssetBundle 'Memory'.");
    LogEntryCapture log;
    // Cancelling is a requested outcome, so this stays silent even though the operation holds an
    // error code and a message.
    operation->LogErrorIfFailed();
    EXPECT_EQ(log.Count(), 0u);
    // Once an error is set, further data is turned away.
    EXPECT_FALSE(operation->Feed("x", 1));
    operation->Release();
    operation->Release();
}

TEST_F(AssetBundleLoadTest, AsynchronousLoadsEndOnThePreloadQueue)
{
    const std::string path = "mem:/bundles/async.sorvi3d";
    WriteFileBytes(path, ComposeTextBundle({}, Compression::kLzmaStreamed), 1000);
    AssetBundleFileLoadOperation* operation = LoadAssetBundleFromFileAsync(String(path.c_str()), 0, 1000);
    ASSERT_NE(operation, nullptr);
    // The call returns before the load is done; the bundle is asked for only after the queue has
    // run dry.
    GetPreloadQueue().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(operation->IsDone());
    AssetBundle* bundle = Keep(operation->GetAssetBundle());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    operation->Release();

    // The first bundle is still loaded at this point, so this archive needs its own node name;
    // with the default one it would be refused as having the same files.
    const std::vector<uint8_t> archive = ComposeTextBundle({"other", {"stone"}}, Compression::kLz4Chunked, "CAB-other");
    AssetBundleStreamLoadOperation* memory = LoadAssetBundleFromMemoryAsync(archive.data(), archive.size(), 0);
    GetPreloadQueue().WaitForAllAsyncOperationsToComplete();
    AssetBundle* other = Keep(memory->GetAssetBundle());
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(other->GetAssetBundleName(), "other");
    memory->Release();
}
} // namespace
