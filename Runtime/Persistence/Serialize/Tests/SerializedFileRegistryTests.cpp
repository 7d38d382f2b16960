/*
 * Checks how paths and local ids become instance ids and back, and how files are opened,
 * redirected, unloaded and loaded whole. The registry tests work on the global registry inside a
 * ScopedRegistry, with files held in memory; the Remapper and InstanceIDPages tests use local
 * instances. New instance ids are even and count up by two, so many expected numbers depend on the
 * exact order of the calls before them: an added or moved lookup shifts the later ids. The last
 * test repeats lookups while another thread loads a file.
 */
#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Persistence/Loading/Tests/LoadingTestSupport.h"
#include "Runtime/Persistence/Serialize/InstanceIDPages.h"
#include "Runtime/Persistence/Serialize/Remapper.h"
#include "Runtime/Persistence/Serialize/SerializedFile.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"
#include "Tools/SerializedFile/DefectiveSerializedFiles.h"

// The pair of path and local id is the key: the first pair gets 2, the second 4, and the first one
// in other letter case gets 2 again.
TEST(SerializedFileRegistryTest, InstanceIdsStartAtTwoAndPathsIgnoreLetterCase)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    EXPECT_EQ(registry.GetInstanceIDFromPathAndFileID("Assets/First.asset", 1), 2);
    EXPECT_EQ(registry.GetInstanceIDFromPathAndFileID("Assets/First.asset", 2), 4);
    EXPECT_EQ(registry.GetInstanceIDFromPathAndFileID("ASSETS/first.ASSET", 1), 2);
    EXPECT_EQ(registry.InsertPathName("assets/FIRST.asset", false),
              registry.InsertPathName("Assets/First.asset", false));
    // The spelling that was inserted first is the one kept; later spellings find its entry without
    // changing it.
    EXPECT_EQ(registry.PathIDToPathName(registry.InsertPathName("assets/first.asset", false)), "Assets/First.asset");
    // With false as second argument an unknown path is only looked up, not added, and the answer
    // is -1.
    EXPECT_EQ(registry.InsertPathName("never/seen", false), -1);

    // No file exists there: the id is stable but nothing can be loaded.
    EXPECT_FALSE(registry.IsObjectAvailable(2));
    EXPECT_EQ(registry.GetTypeOfInstanceID(2), nullptr);
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(registry.InstanceIDToSerializedObjectIdentifier(4, identifier));
    EXPECT_EQ(identifier.localIdentifierInFile, 2);
    // Id 6 has not been handed out yet. The identifier still holds the answer for id 4, so the -1
    // shows that a failed lookup resets it.
    EXPECT_FALSE(registry.InstanceIDToSerializedObjectIdentifier(6, identifier));
    EXPECT_EQ(identifier.serializedFileIndex, -1);
}

TEST(SerializedFileRegistryTest, LoadErrorMessagesFollowTheLastOpenResult)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    SerializedFileWriter writer = ThingsFile(1);
    const std::string newer =
        WriteMemoryFile("registry/newer.assets", WriteDefectiveFile(writer, SerializedFileDefect::kVersionTooNew));
    const std::string broken =
        WriteMemoryFile("registry/broken.assets", WriteDefectiveFile(writer, SerializedFileDefect::kEndiannessTwo));

    // The failed open leaves its result with the path, and the message is chosen from that result.
    EXPECT_EQ(registry.GetSerializedFile(newer.c_str()), nullptr);
    EXPECT_EQ(std::string(registry.GetLoadErrorMessage(newer.c_str()).CStr()),
              "Failed to load '" + newer +
                  "' because its serialized file version is higher than what this version of Sorvi supports.");
    // This path was not opened before, so asking for the message must itself try the open; the
    // defect has no text of its own and falls to the general one.
    EXPECT_EQ(std::string(registry.GetLoadErrorMessage(broken.c_str()).CStr()),
              "Unknown error occurred while loading '" + broken + "'.");
    // No file at the path: the path is added and its record stays closed.
    EXPECT_TRUE(registry.GetLoadErrorMessage("mem:/registry/missing.assets").Empty());
    EXPECT_NE(registry.InsertPathName("mem:/registry/missing.assets", false), -1);
}

TEST(SerializedFileRegistryTest, ReferencesOfAFileGoThroughItsExternals)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    SerializedFileWriter writer = ThingsFile(1);
    // Externals are numbered from 1 in the order they are added, since index 0 stands for the file
    // itself: other.assets is 1 and third.assets is 2.
    writer.AddExternal("mem:/registry/other.assets");
    writer.AddExternal("mem:/registry/third.assets");
    const std::string path = WriteMemoryFile("registry/main.assets", writer);
    ASSERT_NE(registry.GetSerializedFile(path.c_str()), nullptr);
    const int32_t file = registry.InsertPathName(path.c_str(), false);

    // The external was stored in lower case and is asked for here as OTHER, so both ways must lead
    // to the same path entry.
    EXPECT_EQ(registry.LocalSerializedObjectIdentifierToInstanceID(file, 1, 5),
              registry.GetInstanceIDFromPathAndFileID("mem:/registry/OTHER.assets", 5));
    EXPECT_EQ(registry.LocalSerializedObjectIdentifierToInstanceID(file, 0, 3),
              registry.GetInstanceIDFromPathAndFileID(path.c_str(), 3));
    EXPECT_EQ(registry.LocalSerializedObjectIdentifierToInstanceID(file, 3, 1), 0); // no third external
    // Local id 0 means no object, so it gives instance id 0 even though the external exists.
    EXPECT_EQ(registry.LocalSerializedObjectIdentifierToInstanceID(file, 1, 0), 0);

    // Writing against the file: known files keep their file id, a new one
    // becomes the next external.
    registry.SetActiveWriteFile(file);
    const int32_t third = registry.GetInstanceIDFromPathAndFileID("mem:/registry/third.assets", 9);
    const int32_t fourth = registry.GetInstanceIDFromPathAndFileID("mem:/registry/fourth.assets", 4);
    const LocalSerializedObjectIdentifier a = registry.InstanceIDToLocalSerializedObjectIdentifier(third);
    const LocalSerializedObjectIdentifier b = registry.InstanceIDToLocalSerializedObjectIdentifier(fourth);
    registry.SetActiveWriteFile(-1);
    EXPECT_EQ(a.localSerializedFileIndex, 2);
    EXPECT_EQ(a.localIdentifierInFile, 9);
    EXPECT_EQ(b.localSerializedFileIndex, 3);
    // The external added during the write stays with the file: index 3, which gave 0 above, now
    // leads to fourth.assets.
    EXPECT_EQ(registry.LocalSerializedObjectIdentifierToInstanceID(file, 3, 4), fourth);
    // With no active write file there is nothing to be relative to, and the index is 0.
    EXPECT_EQ(registry.InstanceIDToLocalSerializedObjectIdentifier(fourth).localSerializedFileIndex, 0);
}

TEST(SerializedFileRegistryTest, ExplicitStreamsOpenOnceAndKeepTheirIds)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    // The file lies 64 bytes into a larger one, as inside an archive.
    std::vector<uint8_t> container(64, 0xEE);
    const std::vector<uint8_t> file = ThingsFile(2).Write().bytes;
    container.insert(container.end(), file.begin(), file.end());
    // With 64 bytes before it and 32 after it, the file can be read only if both the offset and
    // the size passed to LoadExternalStream are respected.
    container.resize(container.size() + 32, 0xEE);
    const std::string real = WriteMemoryFile("registry/container.bin", container);

    LogCapture log;
    ASSERT_TRUE(registry.LoadExternalStream("archive:/cab/level", real.c_str(), 0, 64, int64_t(file.size())));
    // The name is already taken, so the second call is refused with a log line and the open stream
    // stays usable.
    EXPECT_FALSE(registry.LoadExternalStream("archive:/cab/level", real.c_str(), 0, 64, int64_t(file.size())));
    EXPECT_EQ(log.Count("Tryng to load a stream which is already loaded."), 1u);
    EXPECT_FALSE(registry.LoadExternalStream("archive:/cab/missing", "mem:/registry/none.bin", 0, 0, -1));
    EXPECT_TRUE(registry.IsExplicitStream("archive:/cab/level"));
    EXPECT_TRUE(registry.IsStreamLoaded("archive:/cab/level"));

    const int32_t id = registry.GetInstanceIDFromPathAndFileID("archive:/cab/level", 2);
    // The lookup by id reads the object from the stream on demand. Object n of a things file holds
    // 10 × n, so object 2 gives 20.
    LoadTestThing* thing = dynamic_cast<LoadTestThing*>(Object::FindByInstanceID(id));
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->m_Value, 20);

    // Closing the stream keeps the ids: opened again, its objects keep them.
    const int32_t other = registry.GetInstanceIDFromPathAndFileID("archive:/cab/level", 1);
    registry.UnloadStream("archive:/cab/level", false);
    EXPECT_FALSE(registry.IsStreamLoaded("archive:/cab/level"));
    EXPECT_FALSE(registry.IsExplicitStream("archive:/cab/level"));
    EXPECT_EQ(Object::FindByInstanceID(other), nullptr);
    ASSERT_TRUE(registry.LoadExternalStream("archive:/cab/level", real.c_str(), 0, 64, int64_t(file.size())));
    EXPECT_EQ(registry.GetInstanceIDFromPathAndFileID("archive:/cab/level", 2), id);
    const LoadTestThing* first = dynamic_cast<LoadTestThing*>(Object::FindByInstanceID(other));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_Value, 10);
}

TEST(SerializedFileRegistryTest, DestroyedObjectsStayOutOfTheirFileUntilTheListIsDropped)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    const std::string path = WriteMemoryFile("registry/destroyed.assets", ThingsFile(2));
    // Asking for the id does not load the object; the lookup on the next line does.
    const int32_t id = registry.GetInstanceIDFromPathAndFileID(path.c_str(), 1);
    Object* thing = Object::FindByInstanceID(id);
    ASSERT_NE(thing, nullptr);
    EXPECT_TRUE(thing->IsPersistent());
    DestroyObjectInstance(thing);

    // The pair gets a new id and is no longer in the file.
    const int32_t again = registry.GetInstanceIDFromPathAndFileID(path.c_str(), 1);
    EXPECT_NE(again, id);
    EXPECT_FALSE(registry.IsObjectAvailable(again));
    EXPECT_EQ(Object::FindByInstanceID(again), nullptr);
    DynamicArray<int64_t> ids(kMemTest);
    registry.GetAllFileIDs(path.c_str(), ids);
    // Object 1 is left out of the listing although its bytes are still in the file.
    ASSERT_EQ(ids.Size(), 1u);
    EXPECT_EQ(ids[0], 2);
    // A file with destroyed objects is not unloaded as unused.
    registry.UnloadUnusedSerializedFiles();
    EXPECT_TRUE(registry.IsStreamLoaded(path.c_str()));

    // With true the list of destroyed objects is dropped along with the stream. The id made
    // meanwhile keeps its mapping, and its lookup opens the file again and loads object 1.
    registry.UnloadStream(path.c_str(), true);
    EXPECT_TRUE(registry.IsObjectAvailable(again));
    EXPECT_NE(Object::FindByInstanceID(again), nullptr);
}

TEST(SerializedFileRegistryTest, RedirectedPathsOpenTheReplacement)
{
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    const std::string real = WriteMemoryFile("registry/real.assets", ThingsFile(1));
    registry.AddPathRedirect("Library/Redirected", real.c_str());
    // A second redirect for the same path, differing only in letter case, does not replace the
    // first: the open below still reaches the real file.
    registry.AddPathRedirect("library/REDIRECTED", "mem:/registry/ignored");
    EXPECT_NE(registry.GetSerializedFile("library/redirected"), nullptr);
    // The open file has to go first, or the last lookup would be answered by it and not by the
    // redirects.
    registry.UnloadStream("library/redirected", false);
    registry.AddPathRedirect("LIBRARY/redirected", "");
    EXPECT_EQ(registry.GetSerializedFile("library/redirected"), nullptr);
}

TEST(RemapperTest, FilesAndPreallocatedRanges)
{
    Remapper remapper;
    // A negative file index names no file: the result is 0 and no id is used up, so the next pair
    // still gets 2.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({-1, 5}), 0);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 5}), 2);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({2, -3}), 4);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 9}), 6);

    // A range: ids start + 2 × local id, the maps untouched for its file.
    const int32_t start = remapper.PreallocateRange(3, 10);
    EXPECT_EQ(start, 8);
    // 8 + 2 × 4 = 16. Backwards, id 28 gives (28 - 8) / 2 = 10, the highest local id of the range.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({3, 4}), 16);
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(28, identifier));
    EXPECT_EQ(identifier.serializedFileIndex, 3);
    EXPECT_EQ(identifier.localIdentifierInFile, 10);
    remapper.ClearPreallocatedRange();
    // Ids of a range are computed, not stored, so once the range is cleared they lead nowhere.
    // Their numbers stay used: the range ended at 28 and the next id is 30.
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(16, identifier));
    EXPECT_EQ(remapper.GetOrCreateInstanceID({2, 1}), 30); // after the range

    DynamicArray<int32_t> removed(kMemTest);
    remapper.RemoveAllInFile(1, removed);
    ASSERT_EQ(removed.Size(), 2u);
    EXPECT_EQ(removed[0], 2);
    EXPECT_EQ(removed[1], 6);
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(2, identifier));
    EXPECT_EQ(remapper.GetOrCreateInstanceID({2, -3}), 4);
    // Of the pairs made so far only {2, 1} with id 30 is left: file 1 was removed as a whole and
    // {2, -3} goes here.
    remapper.RemoveInstanceID(4);
    EXPECT_EQ(remapper.GetMappedCount(), 1u);
}

TEST(RemapperTest, FileRemovalListsLocalIdOrderAndChurnKeepsTheOtherIds)
{
    Remapper remapper;
    // Ids made in an order unrelated to the local ids, across 64-bit values.
    const int64_t locals[] = {900, -7, 1ll << 40, 3, -(1ll << 50), 41};
    int32_t ids[6];
    for (int i = 0; i < 6; ++i)
        ids[i] = remapper.GetOrCreateInstanceID({5, locals[i]});
    // The same local id 3 as in file 5 but in another file, so it must survive both the churn and
    // the removal of file 5. The six ids before it are 2 to 12, and this one is 14.
    const int32_t kept = remapper.GetOrCreateInstanceID({6, 3});

    // Many ids made and forgotten in turn: the survivors keep their mapping
    // both ways, and new ids still count up from the highest one.
    for (int round = 0; round < 20; ++round)
    {
        // Each round uses up 500 ids here and 100 in the loop below, and leaves none of them
        // mapped.
        for (int64_t local = 1; local <= 500; ++local)
            remapper.GetOrCreateInstanceID({7, local});
        DynamicArray<int32_t> forgotten(kMemTest);
        remapper.RemoveAllInFile(7, forgotten);
        ASSERT_EQ(forgotten.Size(), 500u);
        for (int64_t local = 501; local <= 600; ++local)
            remapper.RemoveInstanceID(remapper.GetOrCreateInstanceID({8, local}));
    }
    EXPECT_EQ(remapper.GetMappedCount(), 7u);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({6, 3}), kept);
    // 7 ids before the rounds and 20 × 600 within them make 12007, so the next one is the 12008th:
    // 2 × 12008 = 24016. Removed ids are not reused.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({9, 1}), 2 * (7 + 20 * 600 + 1));
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(ids[2], identifier));
    EXPECT_EQ(identifier.serializedFileIndex, 5);
    EXPECT_EQ(identifier.localIdentifierInFile, 1ll << 40);

    DynamicArray<int32_t> removed(kMemTest);
    remapper.RemoveAllInFile(5, removed);
    // Sorted by local id, negative ones first: -(1ll << 50), -7, 3, 41, 900, 1ll << 40. A
    // comparison cut to 32 bits would break this order.
    const int32_t expected[] = {ids[4], ids[1], ids[3], ids[5], ids[0], ids[2]};
    ASSERT_EQ(removed.Size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(removed[i], expected[i]) << i;
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(ids[0], identifier));
    EXPECT_EQ(remapper.GetMappedCount(), 2u);
}

TEST(RemapperTest, FileTableRepeatsTheMapsAndForgetsRemovedIds)
{
    Remapper remapper;
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 5}), 2);
    // A file with ids already: its table's empty slots still ask the maps.
    ASSERT_TRUE(remapper.OpenFileTable(1, 1, 10, 10));
    EXPECT_FALSE(remapper.OpenFileTable(2, 1, 10, 10)); // one at a time
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 5}), 2);
    // The first call finds neither a slot nor a mapping and makes id 4; the second must repeat it
    // and not count on to 6.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 3}), 4);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 3}), 4);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({2, 3}), 6);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 500}), 8); // outside the table
    // Removed ids are not handed out again from the table.
    remapper.RemoveInstanceID(4);
    // The slot for local id 3 has to be emptied by the removal, or the table would go on giving
    // the forgotten id 4.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 3}), 10);
    DynamicArray<int32_t> removed(kMemTest);
    remapper.RemoveAllInFile(1, removed);
    // Local ids 3, 5 and 500 of file 1. The one outside the table is removed with the others.
    EXPECT_EQ(removed.Size(), 3u);
    // Removing the file also empties the slots of the table that is still open, so the pair gets a
    // new id and not 2.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 5}), 12);
    remapper.CloseFileTable();
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 5}), 12);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 3}), 14);

    // A file without ids: what the table makes is in the maps after it closes.
    ASSERT_TRUE(remapper.OpenFileTable(3, -2, 1, 4));
    int32_t ids[4];
    for (int64_t local = -2; local <= 1; ++local)
        ids[local + 2] = remapper.GetOrCreateInstanceID({3, local});
    EXPECT_EQ(ids[0], 16);
    EXPECT_EQ(ids[3], 22);
    remapper.RemoveInstanceID(ids[1]);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({3, -1}), 24);
    remapper.CloseFileTable();
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(ids[0], identifier));
    EXPECT_EQ(identifier.serializedFileIndex, 3);
    EXPECT_EQ(identifier.localIdentifierInFile, -2);
    // Closing the table must not bring back an id that was removed while it was open. Local id -1
    // belongs to 24 alone.
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(ids[1], identifier));
    EXPECT_EQ(remapper.GetOrCreateInstanceID({3, -1}), 24);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({3, 1}), ids[3]);
    // Sparse local ids get no table; the maps serve them all the same.
    EXPECT_FALSE(remapper.OpenFileTable(4, 0, 1ll << 40, 10));
    EXPECT_EQ(remapper.GetOrCreateInstanceID({4, 1ll << 40}), 26);
}

TEST(RemapperTest, IdsOfAWholeFileInOnePassAreThoseOfOneCallEach)
{
    // Local ids with a repeat and one on each end of the table.
    const int64_t locals[] = {4, 1, 9, 4, 2, 1000, 7};
    Remapper single;
    Remapper batch;
    for (Remapper* remapper : {&single, &batch})
    {
        // Gives file 2 an id before it has a table, which the refusal at the end of the test
        // needs. It also makes both remappers count on from 2.
        remapper->GetOrCreateInstanceID({2, 8});
        ASSERT_TRUE(remapper->OpenFileTable(1, 1, 1000, 7));
    }
    int32_t expected[7];
    for (size_t i = 0; i < 7; ++i)
        expected[i] = single.GetOrCreateInstanceID({1, locals[i]});
    int32_t ids[7];
    // Must hand out ids in the order of the array: 4, 6, 8, 4 again for the repeated local id,
    // then 10, 12 and 14.
    ASSERT_TRUE(batch.GetOrCreateFileInstanceIDs(1, locals, 7, ids));
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(ids[i], expected[i]) << i;
    batch.CloseFileTable();
    for (size_t i = 0; i < 7; ++i)
    {
        SerializedObjectIdentifier identifier;
        ASSERT_TRUE(batch.InstanceIDToSerializedObjectIdentifier(ids[i], identifier));
        EXPECT_EQ(identifier.localIdentifierInFile, locals[i]);
        // With the table closed, the forward lookup has to give the same ids as the reverse one
        // just checked.
        EXPECT_EQ(batch.GetOrCreateInstanceID({1, locals[i]}), ids[i]);
    }
    EXPECT_EQ(batch.GetMappedCount(), single.GetMappedCount());
    // Equal next ids show that the repeated local id used up no number in the batch.
    EXPECT_EQ(batch.GetOrCreateInstanceID({3, 1}), single.GetOrCreateInstanceID({3, 1}));

    // Not for a file that had ids before its table, nor without a table.
    ASSERT_TRUE(batch.OpenFileTable(2, 1, 10, 10));
    // The earlier id of {2, 8} is known to the maps and not to the new table, so filling in a
    // single pass is refused; the caller has to ask for the ids one by one.
    EXPECT_FALSE(batch.GetOrCreateFileInstanceIDs(2, locals, 1, ids));
    batch.CloseFileTable();
    EXPECT_FALSE(batch.GetOrCreateFileInstanceIDs(5, locals, 1, ids));
}

TEST(RemapperTest, TableOfAFileLoadedWholeStaysItsForwardMap)
{
    Remapper remapper;
    ASSERT_TRUE(remapper.OpenFileTable(1, 10, 19, 10));
    const int64_t locals[] = {15, 10, 19};
    int32_t ids[3];
    // Local ids 15, 10 and 19 get 2, 4 and 6 by their place in the array, not by their value.
    ASSERT_TRUE(remapper.GetOrCreateFileInstanceIDs(1, locals, 3, ids));
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[2], 6);
    remapper.CloseFileTable();
    // Ids outside the table's span and of other files beside it.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 30}), 8);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, -4}), 10);
    // Local id 12 lies within the span 10 to 19 but had no id yet, so the kept table gains an
    // entry after it was closed.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 12}), 12);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({2, 12}), 14);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 15}), 2);
    EXPECT_EQ(remapper.GetMappedCount(), 7u);

    // Loading the file again: its table serves it if it spans the local ids.
    EXPECT_FALSE(remapper.OpenFileTable(1, 5, 19, 10));
    ASSERT_TRUE(remapper.OpenFileTable(1, 11, 18, 8));
    const int64_t again[] = {12, 13};
    ASSERT_TRUE(remapper.GetOrCreateFileInstanceIDs(1, again, 2, ids));
    // Local id 12 keeps the id it got between the two loads. Local id 13 is new and gets the next
    // number, 16.
    EXPECT_EQ(ids[0], 12);
    EXPECT_EQ(ids[1], 16);
    remapper.CloseFileTable();

    remapper.RemoveInstanceID(4);
    EXPECT_EQ(remapper.GetMappedCount(), 7u);
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(4, identifier));
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 10}), 18);

    // Removal in ascending local-id order across the table and the hash map.
    DynamicArray<int32_t> removed(kMemTest);
    remapper.RemoveAllInFile(1, removed);
    // In order of the local ids -4, 10, 12, 13, 15, 19 and 30. The first and the last come from
    // outside the table and must be merged around its entries; local id 10 shows its second id,
    // 18.
    const int32_t expected[] = {10, 18, 12, 16, 2, 6, 8};
    ASSERT_EQ(removed.Size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(removed[i], expected[i]) << i;
    EXPECT_EQ(remapper.GetMappedCount(), 1u);
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(2, identifier));
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 15}), 20);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({2, 12}), 14);

    // A table whose ids are all removed one by one goes: the file then has
    // none and its next table is its forward map again.
    remapper.RemoveInstanceID(20);
    ASSERT_TRUE(remapper.OpenFileTable(3, 1, 2, 2));
    const int64_t pair[] = {1, 2};
    ASSERT_TRUE(remapper.GetOrCreateFileInstanceIDs(3, pair, 2, ids));
    remapper.CloseFileTable();
    remapper.RemoveInstanceID(ids[0]);
    remapper.RemoveInstanceID(ids[1]);
    EXPECT_EQ(remapper.GetMappedCount(), 1u);
    // The span 1 to 4 is wider than the earlier table of 1 to 2 and would be refused if that one
    // were still kept.
    ASSERT_TRUE(remapper.OpenFileTable(3, 1, 4, 4));
    ASSERT_TRUE(remapper.GetOrCreateFileInstanceIDs(3, pair, 2, ids));
    // The ids 22 and 24 of the first load are gone for good, so the same local ids start at 26.
    EXPECT_EQ(ids[0], 26);
    remapper.CloseFileTable();
}

TEST(InstanceIDPagesTest, IdsMapBothWaysAndEmptyPagesGo)
{
    InstanceIDPages pages(kMemTest);
    // Only positive even ids with a file index that is not negative are accepted: 0, -2 and 3 fail
    // by the id, the last call by the file index.
    EXPECT_FALSE(pages.Insert(0, {1, 1}));
    EXPECT_FALSE(pages.Insert(-2, {1, 1}));
    EXPECT_FALSE(pages.Insert(3, {1, 1}));
    EXPECT_FALSE(pages.Insert(2, {-1, 0}));
    // Ids on several pages, one far out.
    const int32_t ids[] = {2, 2046, 2048, 4096, 1 << 30};
    for (int32_t id : ids)
        ASSERT_TRUE(pages.Insert(id, {id % 7, -static_cast<int64_t>(id)})) << id;
    EXPECT_TRUE(pages.Insert(2, {5, 6})); // replaces
    // Replacing the entry of id 2 changes its value, not the count.
    EXPECT_EQ(pages.Size(), 5u);
    ASSERT_NE(pages.Find(2), nullptr);
    EXPECT_EQ(pages.Find(2)->serializedFileIndex, 5);
    EXPECT_EQ(pages.Find(1 << 30)->localIdentifierInFile, -(1ll << 30));
    // Lookups that must end in null and not outside the storage: an even id with no entry, an odd
    // id, a negative one and one beyond the highest inserted.
    EXPECT_EQ(pages.Find(4), nullptr);
    EXPECT_EQ(pages.Find(3), nullptr);
    EXPECT_EQ(pages.Find(-4), nullptr);
    EXPECT_EQ(pages.Find((1 << 30) + 4096), nullptr);
    for (int32_t id : ids)
        EXPECT_TRUE(pages.Erase(id)) << id;
    // A second removal of the same id reports false and must leave the count at 0 instead of
    // taking it below.
    EXPECT_FALSE(pages.Erase(2));
    EXPECT_EQ(pages.Size(), 0u);
    EXPECT_EQ(pages.Find(2048), nullptr);
    // Inserting where the entries were all removed must work as it did the first time.
    EXPECT_TRUE(pages.Insert(2048, {1, 1}));
    EXPECT_EQ(pages.Find(2048)->localIdentifierInFile, 1);
}

TEST(SerializedFileRegistryTest, WholeFileLoadLeavesEveryObjectReadyAndCallbacksSeeThemReady)
{
    for (const bool withCallback : {false, true})
    {
        SCOPED_TRACE(withCallback ? "with callback" : "without callback");
        ScopedRegistry scope;
        ObjectLoader& loader = GetObjectLoader();
        const std::string path = WriteMemoryFile("registry/things.assets", ThingsFile(4));
        // The callback captures nothing, so it counts in static variables. They outlive a pass of
        // the loop and are therefore set to 0 again at its start.
        static int notReady = 0;
        static int called = 0;
        notReady = 0;
        called = 0;
        LoadProgress progress;
        if (withCallback)
            progress.callbacks.emplace_back(
                [](Object* object, void*)
                {
                    ++called;
                    // When the callback runs, the loader must already give this very object as
                    // ready under its id.
                    if (GetObjectLoader().GetReadyPendingObject(object->GetInstanceID()) != object)
                        ++notReady;
                },
                nullptr);
        DynamicArray<int64_t> pathIDs(kMemTest);
        DynamicArray<int32_t> ids(kMemTest);
        ASSERT_EQ(loader.LoadFileCompletely(path.c_str(), pathIDs, ids, -1, false, progress), 0);
        ASSERT_EQ(ids.Size(), 4u);
        // One call for each of the four objects in the pass with a callback, none in the other.
        EXPECT_EQ(called, withCallback ? 4 : 0);
        EXPECT_EQ(notReady, 0);
        // Checked before the integration below, while the objects are still pending.
        for (int32_t id : ids)
            EXPECT_NE(loader.GetReadyPendingObject(id), nullptr) << id;
        loader.IntegratePendingObjects();
    }
}

// A whole-file load on a second thread resolves its references inside its
// own hold of the load lock while the main thread turns references of another
// file into ids and opens that file: the main thread's answers never change,
// the two files' ids never meet, and the loaded file is whole.
TEST(SerializedFileRegistryConcurrencyTest, ReferenceLookupsOfAnotherThreadDuringAWholeFileLoad)
{
    // Declared before the background load, so it is destroyed after it: locals are destroyed in
    // reverse order, and the thread works on this registry.
    ScopedRegistry scope;
    SerializedFileRegistry& registry = GetSerializedFileRegistry();
    const std::string chainPath = WriteMemoryFile("concurrency/lookups-chain.assets", ChainFile());
    constexpr int kOtherCount = 40;
    const std::string otherPath = WriteMemoryFile("concurrency/lookups-other.assets", ThingsFile(kOtherCount));
    const int32_t other = registry.InsertPathName(otherPath.c_str(), true);
    ASSERT_GE(other, 0);
    BackgroundWholeFileLoad load(registry, chainPath);
    // One element more than there are objects, since local ids start at 1 and index 0 stays
    // unused.
    std::vector<int32_t> otherIDs(kOtherCount + 1, 0);
    SerializedFile* otherFile = nullptr;
    // At least two passes, even if the load is over at once: the first records the answers, the
    // second compares with them.
    for (int pass = 0; !load.Done() || pass < 2; ++pass)
        for (int i = 1; i <= kOtherCount; ++i)
        {
            const int32_t id = registry.LocalSerializedObjectIdentifierToInstanceID(other, 0, i);
            ASSERT_NE(id, 0);
            if (otherIDs[i] == 0)
                otherIDs[i] = id;
            ASSERT_EQ(id, otherIDs[i]) << i;
            SerializedFile* file = registry.GetSerializedFile(otherPath.c_str());
            ASSERT_NE(file, nullptr);
            if (otherFile == nullptr)
                otherFile = file;
            ASSERT_EQ(file, otherFile);
        }
    // The results in load are read only after Finish has returned, when the other thread no longer
    // writes them.
    ASSERT_EQ(load.Finish(), 0);
    GetObjectLoader().IntegrateAllPendingObjects();
    ExpectChainIntegrated(load.pathIDs, load.ids);
    const std::set<int32_t> chainIDs(load.ids.begin(), load.ids.end());
    for (int i = 1; i <= kOtherCount; ++i)
    {
        // Asking by path must give the ids that were obtained through the file index during the
        // load.
        EXPECT_EQ(registry.GetInstanceIDFromPathAndFileID(otherPath.c_str(), i), otherIDs[i]) << i;
        EXPECT_EQ(chainIDs.count(otherIDs[i]), 0u) << i;
    }
}
