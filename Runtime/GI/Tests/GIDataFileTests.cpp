/*
 * Writes small GI data sets into a temporary folder, removes, damages or misplaces some of the
 * files, and reads them back through the single-file readers and the data store. A reader finds
 * its file by folder, hash and solver type and reports through its result, its out pointer and the
 * log, so the tests look at these together. Where allocations are counted, a store lives in an
 * inner block and what was read directly is destroyed by hand, since the live count is expected to
 * be zero at the end. The log capture likewise has to exist before the call whose message is
 * wanted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Runtime/GI/Realtime/GIDataFiles.h"
#include "Runtime/GI/Realtime/RadiosityDataStore.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/LocalFileHandler.h"
#include "Runtime/Foundation/Files/Tests/LogCapture.h"
#include "Runtime/GI/Tests/GITestSupport.h"
#include "Tools/GI/GIDataWriter.h"
#include "Tools/Testing/TemporaryFolder.h"

namespace
{
using GITestSupport::KitAllocatorScope;

// The bytes run from 0 to 15, so in a file name each one shows up as its own position, and a
// swapped byte or nibble would be visible.
Hash128 CountingHash()
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = uint8_t(i);
    return hash;
}

// One unit square with 2 x 2 clusters and a 4 x 4 output, about the least that gives a complete
// set of files. Fields not set here stay zero through the braces.
GIDataWriter::SystemFiles SmallSystem()
{
    GIDataWriter::Quad floor{};
    const float corner[3] = {0, 0, 0}, u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
    std::memcpy(floor.corner, corner, 12);
    std::memcpy(floor.edgeU, u, 12);
    std::memcpy(floor.edgeV, v, 12);
    floor.clustersU = floor.clustersV = 2;
    floor.outputWidth = floor.outputHeight = 4;
    return GIDataWriter::BuildSystem({floor});
}

// Looks for the text anywhere within a message, so prefixes and the order of messages do not
// matter. An empty log gives false.
bool Logged(LogCapture& log, const std::string& text)
{
    for (const std::string& message : log.Messages())
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}

// Cluster map and positions files read on their own.
struct SmallFileCase
{
    const char* name;
    // Written to the file as raw 32-bit values, with the declared counts first. What follows may
    // deliberately disagree with them, and ok is the result the reader should then give.
    std::vector<int32_t> words;
    bool ok;
};
} // namespace

TEST(GIDataFiles, FileNamesAndSolverSuffixes)
{
    // The first byte of the hash also names the subfolder, here 00. An empty extension leaves out
    // the dot as well.
    EXPECT_STREQ(GetGIFileName(CountingHash(), "rsc.sse").CStr(), "00/000102030405060708090a0b0c0d0e0f.rsc.sse");
    EXPECT_STREQ(GetGIFileName(CountingHash(), "").CStr(), "00/000102030405060708090a0b0c0d0e0f");
    // Type -1 gives the same suffix as 1, which is why the readers below, called with -1, open
    // files written as rsc.sse.
    const std::pair<int, const char*> suffixes[] = {{0, "ref"}, {1, "sse"}, {-1, "sse"}, {5, "neo"}, {2, "nil"}};
    for (const auto& [type, name] : suffixes)
        EXPECT_STREQ(GetGISolverPlatformName(type), name) << type;
}

TEST(GIDataFiles, StoreLoadsAllSixFilesAndFreesEverything)
{
    KitAllocatorScope kit;
    TemporaryFolder folder("sorvi-gi");
    ASSERT_TRUE(GIDataWriter::WriteSystem(folder.Path(), CountingHash(), SmallSystem()));
    {
        RadiosityDataStore store;
        Hash128SortedSet requested;
        requested.Insert(CountingHash());
        requested.Insert(CountingHash()); // duplicates count once
        EXPECT_TRUE(store.LoadSystemData(String(folder.Path().c_str()), requested));
        RadiosityData* data = store.FindRadiosityData(CountingHash());
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->inputWorkspace && data->visibilityData && data->systemCore && data->materialData &&
                    data->rgbxTexture && data->clusterMap);
        EXPECT_EQ(data->clusterMap->width, 4);
        // A loaded system first waits among the pending ones, and CommitPending moves it to the
        // loaded ones. The data itself can be found before the commit.
        EXPECT_EQ(store.GetPendingSystems().Size(), 1u);
        store.CommitPending();
        EXPECT_EQ(store.GetLoadedSystems().Size(), 1u);
        EXPECT_EQ(store.GetPendingSystems().Size(), 0u);
        EXPECT_TRUE(data->CreateRuntimeBuffers());
        // An empty set requests nothing, so the system goes together with the runtime buffers just
        // made for it. The data pointer must not be used from here on.
        store.RemoveUnrequestedSystems(Hash128SortedSet());
        EXPECT_EQ(store.GetSystemDataCount(), 0u);
    }
    EXPECT_EQ(kit.Live(), 0);
}

TEST(GIDataFiles, MissingCoreKeepsTheOtherBlocksAndMissingTextureKeepsOnlyMaterials)
{
    KitAllocatorScope kit;
    TemporaryFolder folder("sorvi-gi");
    const String path(folder.Path().c_str());
    Hash128 hash = CountingHash();
    Hash128SortedSet requested;
    requested.Insert(hash);
    {
        ASSERT_TRUE(GIDataWriter::WriteSystem(folder.Path(), hash, SmallSystem()));
        // Only the core is taken away. The workspace, visibility and material blocks stay, while
        // the texture and the cluster map are not there although their files are.
        std::filesystem::remove(folder / GIDataWriter::FileName(hash, "rsc.sse"));
        LogCapture log;
        RadiosityDataStore store;
        EXPECT_FALSE(store.LoadSystemData(path, requested));
        RadiosityData* data = store.FindRadiosityData(hash);
        // A failed load still leaves an entry in the store, so callers have to look at the single
        // blocks and not just at whether the entry exists.
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->inputWorkspace && data->visibilityData && data->materialData);
        EXPECT_FALSE(data->systemCore || data->rgbxTexture || data->clusterMap);
        // An incomplete system is not put among the pending ones, so a commit would not make it a
        // loaded one.
        EXPECT_EQ(store.GetPendingSystems().Size(), 0u);
        EXPECT_TRUE(Logged(log, "Failed opening GI file: '00/000102030405060708090a0b0c0d0e0f.rsc.sse'.\n"));
        EXPECT_TRUE(Logged(log, "Failed loading Enlighten system data for hash: 0x000102030405060708090a0b0c0d0e0f"));
        EXPECT_FALSE(data->CreateRuntimeBuffers()); // no core: nothing is made
        EXPECT_EQ(data->albedoBuffer, nullptr);
    }
    {
        // Writes the whole set again, which brings back the core removed in the first block, so
        // that the missing texture is the only difference.
        ASSERT_TRUE(GIDataWriter::WriteSystem(folder.Path(), hash, SmallSystem()));
        std::filesystem::remove(folder / GIDataWriter::FileName(hash, "rgb"));
        RadiosityDataStore store;
        EXPECT_FALSE(store.LoadSystemData(path, requested));
        RadiosityData* data = store.FindRadiosityData(hash);
        ASSERT_NE(data, nullptr);
        // Losing the texture costs more than losing the core: the workspace, visibility and core
        // are gone although their files are present.
        EXPECT_TRUE(data->materialData);
        EXPECT_FALSE(data->inputWorkspace || data->visibilityData || data->systemCore || data->clusterMap);
    }
    EXPECT_EQ(kit.Live(), 0);
}

TEST(GIDataFiles, UnreadableFilesFailWithTheReadMessage)
{
    KitAllocatorScope kit;
    TemporaryFolder folder("sorvi-gi");
    const String path(folder.Path().c_str());
    Hash128 hash = CountingHash();
    // A valid core with one bit of its first byte flipped: the file opens and has the right
    // length, so the failure comes from reading and not from opening.
    std::vector<uint8_t> core = SmallSystem().systemCore;
    core[0] ^= 1; // wrong magic
    ASSERT_TRUE(GIDataWriter::WriteFile(folder.Path(), GIDataWriter::FileName(hash, "rsc.sse"), core));
    LogCapture log;
    Enlighten::RadSystemCore* read = nullptr;
    EXPECT_FALSE(ReadGIRadSystemCore(read, path, hash, -1, false));
    EXPECT_EQ(read, nullptr);
    EXPECT_TRUE(Logged(log, "Failed reading from: '00/000102030405060708090a0b0c0d0e0f.rsc.sse'.\n"));
    EXPECT_TRUE(ReadGIRadSystemCore(read, path, hash, -1, true)); // quiet: success with nothing read
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(kit.Live(), 0);
}

TEST(GIDataFiles, ClusterMapsAndPositionsCheckTheirCounts)
{
    KitAllocatorScope kit;
    TemporaryFolder folder("sorvi-gi");
    const String path(folder.Path().c_str());
    // Width and height come first, then one word per entry. 65536 x 65536 is 2 to the power of 32,
    // which wraps to 0 in 32 bits and would pass for an empty map. The 2 x 2 map needs four
    // entries and holds three.
    const SmallFileCase maps[] = {{"0 x 5", {0, 5}, true},
                                  {"2 x 1", {2, 1, 7, 8}, true},
                                  {"negative width", {-1, 5}, false},
                                  {"negative height", {3, -2}, false},
                                  {"product past 32 bits", {65536, 65536}, false},
                                  {"more entries than held", {2, 2, 1, 2, 3}, false},
                                  {"no height", {4}, false}};
    // One count, then four words per position. Eight words therefore serve two positions, while
    // three declared ones would need twelve.
    const SmallFileCase positions[] = {{"two of two", {2, 0, 0, 0, 0, 1, 1, 1, 1}, true},
                                       {"three declared, two held", {3, 0, 0, 0, 0, 1, 1, 1, 1}, false},
                                       {"negative count", {-1}, false},
                                       {"none", {0}, true}};
    // Each call replaces the file of the case before, as hash and extension stay the same within a
    // loop.
    auto write = [&](const char* extension, const std::vector<int32_t>& words)
    {
        std::vector<uint8_t> bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        return GIDataWriter::WriteFile(folder.Path(), GIDataWriter::FileName(CountingHash(), extension), bytes);
    };
    for (const SmallFileCase& c : maps)
    {
        ASSERT_TRUE(write("ecm", c.words));
        GIClusterMap* map = nullptr;
        EXPECT_EQ(ReadGIClusterMap(map, path, CountingHash(), -1, false), c.ok) << c.name;
        // The pointer is tested first because the refused cases include a file of one word and a
        // product past 32 bits, and neither may reach this multiplication.
        if (map && c.words[0] * c.words[1] == 0)
        {
            EXPECT_EQ(map->entries, nullptr);
        }
        if (map && c.words.size() > 2)
        {
            // The words 2, 1, 7, 8 make entry 1 the 8, which shows that the entries begin right
            // after the two sizes.
            EXPECT_EQ(map->entries[1], 8u);
        }
        // Reached for refused cases too, where the pointer is still null. Destroying within the
        // loop lets the live count end at zero.
        DestroyGIClusterMap(map);
    }
    for (const SmallFileCase& c : positions)
    {
        ASSERT_TRUE(write("pos", c.words));
        ProbeSetPositions* read = nullptr;
        EXPECT_EQ(ReadGIProbeSetPositions(read, path, CountingHash(), -1, false), c.ok) << c.name;
        if (read)
        {
            EXPECT_EQ(read->positions.Size(), size_t(c.words[0]));
        }
        DestroyProbeSetPositions(read);
    }
    EXPECT_EQ(kit.Live(), 0);
}

// Remembers the largest request it was asked for.
class LargestRequestAllocator : public Geo::AnsiAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char* name) override
    {
        // Noted before the base class is asked, so a request that cannot be met is counted as
        // well.
        largest = std::max(largest, size);
        return Geo::AnsiAllocator::Allocate(size, alignment, name);
    }
    size_t largest = 0;
};

TEST(GIDataFiles, LengthsPastTheFileAreRefusedBeforeAllocatingForThem)
{
    LargestRequestAllocator allocator;
    // The allocator is a local object, so the previous one has to be installed again before this
    // test returns.
    Geo::IGeoMemoryAllocator* previous = Geo::GetMemoryAllocator();
    Geo::SetMemoryAllocator(&allocator);
    TemporaryFolder folder("sorvi-gi");
    const String path(folder.Path().c_str());
    // Each file declares far more than it holds: a 32768 x 16384 texture,
    // a gigabyte of visibility and a 256 MB workspace block.
    const struct
    {
        const char* extension;
        // The sizes are little-endian: 00 80 00 00 is 0x8000, or 32768, and 00 00 00 40 is
        // 0x40000000, one gigabyte. Just four bytes of content follow in each file.
        std::vector<uint8_t> bytes;
    } cases[] = {{"rgb", {0x00, 0x80, 0, 0, 0x00, 0x40, 0, 0, 1, 2, 3, 4}},
                 {"vis", {0, 0, 0, 0x40, 1, 2, 3, 4}},
                 {"iws.sse", {0, 0, 0, 0, 0, 0, 0, 0x10, 1, 2, 3, 4}}};
    for (const auto& c : cases)
        ASSERT_TRUE(
            GIDataWriter::WriteFile(folder.Path(), GIDataWriter::FileName(CountingHash(), c.extension), c.bytes));
    Geo::GeoRGBXTexture* texture = nullptr;
    GIVisibilityData* visibility = nullptr;
    Enlighten::InputWorkspace* workspace = nullptr;
    // The last argument asks for quiet reading, where a failed read may still return true with a
    // null pointer. The test therefore refuses only a true result that comes with an object.
    EXPECT_FALSE(ReadGIRGBXTexture(texture, path, CountingHash(), 1, true) && texture);
    EXPECT_FALSE(ReadGIVisibilityData(visibility, path, CountingHash(), 1, true) && visibility);
    EXPECT_FALSE(ReadGIInputWorkspace(workspace, path, CountingHash(), 1, true) && workspace);
    // The smallest size declared above is 256 MB, so a limit of 1 MB leaves room for ordinary
    // small requests and still catches a buffer sized from the header.
    EXPECT_LT(allocator.largest, size_t(1) << 20);
    EXPECT_EQ(allocator.GetLiveAllocationCount(), 0);
    Geo::SetMemoryAllocator(previous);
}

TEST(GIDataFiles, ProbeSetWithShortPositionsIsFreedAgain)
{
    KitAllocatorScope kit;
    TemporaryFolder folder("sorvi-gi");
    GIDataWriter::ProbeSetFiles files = GIDataWriter::BuildProbeSet({}, {{0, 0, 1}, {1, 0, 1}});
    files.positions[0] = 3; // three declared, two held
    ASSERT_TRUE(GIDataWriter::WriteProbeSet(folder.Path(), CountingHash(), files));
    {
        RadiosityDataStore store;
        Hash128SortedSet requested;
        requested.Insert(CountingHash());
        EXPECT_FALSE(store.LoadProbeSetData(String(folder.Path().c_str()), requested));
        // Unlike a system with a missing block, a probe set that fails to load leaves no entry
        // behind.
        EXPECT_EQ(store.GetProbeSetDataCount(), 0u);
        // The corrected file goes through the same store and the same request, so an earlier
        // failure must not stop a later load.
        files.positions[0] = 2;
        ASSERT_TRUE(GIDataWriter::WriteProbeSet(folder.Path(), CountingHash(), files));
        EXPECT_TRUE(store.LoadProbeSetData(String(folder.Path().c_str()), requested));
        ASSERT_NE(store.FindProbeSetData(CountingHash()), nullptr);
        EXPECT_EQ(store.FindProbeSetData(CountingHash())->positions->positions.Size(), 2u);
    }
    EXPECT_EQ(kit.Live(), 0);
}

TEST(GIDataFiles, OverlongPathIsAnOpenFailure)
{
    LogCapture log;
    File file;
    // The joined path is too long to open. The message still names only the short part given by
    // the caller.
    String folder(std::string(1100, 'a').c_str());
    EXPECT_FALSE(OpenGIFile(file, folder, String("00/x.vis"), false));
    EXPECT_TRUE(Logged(log, "Failed opening GI file: '00/x.vis'.\n"));
}

TEST(GIDataFiles, StreamReadsAcrossPagesDirectly)
{
    TemporaryFolder folder("sorvi-gi");
    std::string bytes(10000, '\0');
    // Steps of 7 run through all 256 byte values before repeating, so a read that lands a few
    // bytes off does not match.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    std::string path = folder.Write("blob", bytes);
    File file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFileOpenRead));
    GIFileStream stream(file);
    char buffer[200];
    // The 200 bytes from 4000 on take 96 from the first page of 4096 and 104 from the second.
    stream.Seek(4000);
    EXPECT_EQ(stream.Read(buffer, 1, 200), 200u); // crosses 4096
    EXPECT_EQ(std::memcmp(buffer, bytes.data() + 4000, 200), 0);
    EXPECT_EQ(stream.Tell(), 4200u);
    EXPECT_EQ(stream.Read(buffer, 4, 2), 2u); // inside the next page
    EXPECT_EQ(std::memcmp(buffer, bytes.data() + 4200, 8), 0);
    // Ten bytes remain, enough for two of the five elements of 4 bytes. Coming up short also turns
    // IsGood() false.
    stream.Seek(9990);
    EXPECT_EQ(stream.Read(buffer, 4, 5), 2u); // short: whole elements only
    EXPECT_FALSE(stream.IsGood());
    file.Close();
}

namespace
{
// Serves "archive:/" paths from a local folder, as a mounted archive would.
class ArchiveFolderHandler : public LocalFileHandler
{
public:
    explicit ArchiveFolderHandler(std::string root) : m_Root(std::move(root)) {}
    bool HandlesPath(const char* path) override { return BeginsWith(path, "archive:/"); }
    bool IsAbsolutePath(const char* path) override { return HandlesPath(path); }
    // The path is handed back unchanged, since Open recognises its files by the prefix.
    String ToAbsolutePath(const char* path) override { return String(path); }
    bool Open(FileLocator& locator, FileOpenMode mode, uint32_t flags) override
    {
        if (!HandlesPath(locator.GetPath()))
            return false;
        // The prefix "archive:/" has 9 characters, so "archive:/scenes/GI/x" becomes
        // "<root>/scenes/GI/x". The locator then carries the local path and the base class opens
        // it like any other file.
        const std::string local = m_Root + "/" + (locator.GetPath() + 9);
        locator.SetPathRaw(local.c_str());
        return LocalFileHandler::Open(locator, mode, flags);
    }

private:
    std::string m_Root;
};
} // namespace

TEST(GIDataFiles, LightmapsTwoLevelsUpOpenOnlyInsideArchives)
{
    KitAllocatorScope kit;
    TemporaryFolder folder("sorvi-gi");
    // The files lie in <root>/Lightmaps; the scene's folder is <root>/scenes/GI.
    ASSERT_TRUE(GIDataWriter::WriteSystem(folder / "Lightmaps", CountingHash(), SmallSystem()));
    // Holds no files, so neither read below can succeed from the scene's folder itself.
    std::filesystem::create_directories(folder / "scenes/GI");
    ArchiveFolderHandler archive(folder.Path());
    ASSERT_TRUE(GetFileSystem().Mount(&archive));
    GIVisibilityData* read = nullptr;
    // Two levels above scenes/GI is the root, and the file is found in its Lightmaps folder.
    EXPECT_TRUE(ReadGIVisibilityData(read, String("archive:/scenes/GI"), CountingHash(), -1, false));
    EXPECT_NE(read, nullptr);
    DestroyGIVisibilityData(read);
    // The handler is a local object, so the file system must let go of it before the test ends.
    GetFileSystem().Unmount(&archive);
    {
        LogCapture log;
        read = nullptr;
        // The same folder given as a plain local path: the files lie just as far away, but the
        // search two levels up is not made and the open fails.
        EXPECT_FALSE(ReadGIVisibilityData(read, String((folder / "scenes/GI").c_str()), CountingHash(), -1, false));
        EXPECT_TRUE(Logged(log, "Failed opening GI file: '00/000102030405060708090a0b0c0d0e0f.vis'.\n"));
    }
    EXPECT_EQ(kit.Live(), 0);
}
