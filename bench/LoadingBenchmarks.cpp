// Loading from memory:
// - a serialized file of game objects with transforms, written by our writer
//   into the memory file system and loaded whole through the serialized-file
//   registry (objects made, read and woken), against memcpy of the same
//   bytes as the bound and against protobuf parsing the same scene's records
//   into arena-allocated messages (SceneRecordsProtobuf.cpp);
// - the same file as the node of an LZ4 archive, loaded whole through the
//   archive handler, against the load of the uncompressed file;
// - an LZ4 archive written by our builder into the memory file system and
//   read back whole through the archive reader, against LZ4_decompress_safe
//   on the same compressed blocks into the same buffer.

#include <lz4.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Utilities/Compression.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Persistence/Archive/ArchiveBuilder.h"
#include "Runtime/Persistence/Archive/ArchiveFileHandler.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Persistence/Loading/ObjectLoader.h"
#include "Tools/SerializedFile/SerializedFileWriter.h"
#include "bench/BenchSupport.h"
#include "bench/LoadingScene.h"

namespace
{
// Test data is built on first use by function-local statics, whose constructors leave a message in
// an error string when a step fails; the cases check that string before timing. ReadArchive times
// either our reader or plain LZ4 over the same archive. LoadObjectFileAt loads the scene from
// whichever path it is given and removes the objects again after each load, outside the measured
// span. The archived scene wraps the bytes that Objects() wrote, so both scene loads read the same
// content.
constexpr size_t kArchiveDataSize = 8 * 1024 * 1024;
// The block size the builder writes for player archives.
constexpr uint32_t kChunkSize = 0x20000;
constexpr const char* kArchivePath = "mem:/bench/lz4.archive";

// Holds the original bytes, an open reader on the archive made from them, and that archive's
// compressed blocks cut out for the peer. An empty error means all three are ready.
struct Lz4Archive
{
    // Initialized before the constructor body runs, so Write() already finds it filled.
    std::vector<uint8_t> contents = Bench::MakeCompressibleBytes(kArchiveDataSize, 7);
    ArchiveStorageReader* reader = nullptr;
    // The compressed records as they lie in the archive, for the peer.
    std::vector<std::vector<uint8_t>> compressed;
    // Entry i belongs to compressed[i]. A raw LZ4 block does not record its decompressed size, so
    // it has to be kept beside the data.
    std::vector<uint32_t> uncompressedSizes;
    std::string error;

    Lz4Archive()
    {
        // Comes before Write(), whose path lies in the memory file system.
        GetFileSystem().AcquireMemoryHandler();
        if (!Write())
            error = "the archive builder failed";
        else if (!OpenAndSlice())
            error = "the archive reader refused the archive";
    }

    bool Write()
    {
        ArchiveBuilder builder;
        // The steps depend on each other, and && stops at the first that fails. All 8 MB go into
        // one data stream, cut at kChunkSize: 8,388,608 / 131,072 gives 64 blocks. The single node
        // covers the stream from offset 0 to its end.
        return builder.Open(kArchivePath, false) && builder.BeginBlock(false, kCompressionLz4, 1, kChunkSize) &&
               builder.AddData(contents.data(), static_cast<uint32_t>(contents.size())) &&
               builder.AddNode("data", 0, 0, contents.size()) && builder.Complete();
    }

    bool OpenAndSlice()
    {
        reader = NewRefCounted<ArchiveStorageReader>(kMemFile);
        if (reader->OpenArchivePath(kArchivePath, 0) != kArchiveReadOk || !reader->Open())
            return false;
        // The archive is read a second time as a plain file, because the peer needs the blocks
        // still compressed.
        File file;
        std::vector<uint8_t> bytes;
        uint64_t got = 0;
        if (!file.OpenPath(kArchivePath, kFileOpenRead))
            return false;
        bytes.resize(static_cast<size_t>(file.GetLength()));
        // A short read counts as a failure too, since the slicing below relies on having the
        // complete file.
        if (!file.Read(bytes.size(), bytes.data(), &got) || got != bytes.size())
            return false;
        // Blocks lie back to back from the data offset, so each one starts where the previous one
        // ended. With an offset of 64 and compressed sizes of 100 and 80, they start at 64 and
        // 164.
        uint64_t at = reader->GetHeader().GetDataOffset();
        for (const ArchiveBlock& block : reader->GetBlocks())
        {
            // A block of another kind could not be given to LZ4_decompress_safe, and the range
            // check keeps the copy below within the bytes read.
            if (block.GetKind() != kCompressionLz4 || at + block.compressedSize > bytes.size())
                return false;
            compressed.emplace_back(bytes.begin() + at, bytes.begin() + at + block.compressedSize);
            uncompressedSizes.push_back(block.uncompressedSize);
            at += block.compressedSize;
        }
        // With no blocks the peer would have nothing to decompress, so that is a failure as well.
        return !compressed.empty();
    }
};

Lz4Archive& Archive()
{
    static Lz4Archive archive;
    return archive;
}

// The whole data stream, one block-sized read at a time.
bool ReadThroughArchive(Lz4Archive& archive, uint8_t* out)
{
    // Advances by what was actually delivered, so a short read is continued from where it stopped.
    // A read of zero bytes ends the loop as a failure instead of repeating forever. With full
    // reads, 64 requests end exactly at the end of the output.
    for (size_t done = 0; done < archive.contents.size();)
    {
        uint64_t got = 0;
        if (!archive.reader->Read(done, kChunkSize, out + done, &got) || got == 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// Takes the same arguments as ReadThroughArchive, so that ReadArchive can run either one.
bool DecompressBlocks(const Lz4Archive& archive, uint8_t* out)
{
    size_t done = 0;
    for (size_t i = 0; i < archive.compressed.size(); ++i)
    {
        const std::vector<uint8_t>& block = archive.compressed[i];
        // The capacity passed is this block's own decompressed size, so the output cannot run into
        // the next block's place.
        const int n =
            LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(out + done),
                                static_cast<int>(block.size()), static_cast<int>(archive.uncompressedSizes[i]));
        // LZ4 returns a negative number for malformed input, so this one comparison catches both
        // errors and short output.
        if (n != static_cast<int>(archive.uncompressedSizes[i]))
            return false;
        done += static_cast<size_t>(n);
    }
    // The blocks together must give the full original length.
    return done == archive.contents.size();
}

template <class Read> void ReadArchive(benchmark::State& state, Read read)
{
    Lz4Archive& archive = Archive();
    if (!archive.error.empty())
        return Bench::Fail(state, archive.error);
    std::vector<uint8_t> out(archive.contents.size());
    // One untimed pass compares the output with the original bytes. The timed passes below ignore
    // the result, so this is where a wrong read is noticed.
    if (!read(archive, out.data()) || out != archive.contents)
        return Bench::Fail(state, "the data read back differs from the data written");
    for (auto _ : state)
    {
        // ClobberMemory makes the compiler treat the output as read, so the writes cannot be
        // removed.
        read(archive, out.data());
        benchmark::ClobberMemory();
    }
    // Counts decompressed bytes for both sides, which keeps their throughput comparable.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(archive.contents.size()));
}

// ---------------------------------------------------------------------------
// A serialized file of game objects with transforms

constexpr size_t kGameObjectCount = 50000;
constexpr const char* kObjectFilePath = "mem:/bench/objects.assets";

// Builds the scene once, keeps its serialized bytes for the copy and archive cases, and writes
// them to kObjectFilePath for the loader.
struct ObjectFile
{
    std::vector<uint8_t> bytes;
    size_t objectCount = 0;
    std::string error;

    ObjectFile()
    {
        GetFileSystem().AcquireMemoryHandler();
        // The classes must be registered before Write() creates game objects and transforms.
        SetUpTestTypeSystem(
            [](TypeRegistry& registry)
            {
                TextAsset::RegisterClass(registry);
                GameManager::RegisterClass(registry);
                Component::RegisterClass(registry);
                GameObject::RegisterClass(registry);
                Transform::RegisterClass(registry);
            });
        if (!Write())
            error = "the serialized file could not be written";
    }

    // Game objects in groups of ten: one root with nine children, so that
    // the transforms carry parent and child pointers as scenes' do.
    bool Write()
    {
        // The list of component names ends with a null pointer.
        static const char* const kTransformOnly[] = {"Transform", nullptr};
        std::vector<Object*> objects;
        objects.reserve(kGameObjectCount * 2);
        Transform* root = nullptr;
        for (size_t i = 0; i < kGameObjectCount; ++i)
        {
            const std::string name = "Object " + std::to_string(i);
            GameObject* gameObject = CreateEngineGameObject(name.c_str(), kTransformOnly);
            if (!gameObject || !gameObject->GetTransform())
                return false;
            Transform* transform = gameObject->GetTransform();
            transform->SetLocalPosition(Vector3f(float(i % 100), float(i / 100), 0.0f));
            if (i % 10 == 0)
                root = transform;
            else
                transform->SetParent(root, false);
            // The order matters: game objects land on even indices and their transforms on the odd
            // ones after them, which the destroy loop below relies on.
            objects.push_back(gameObject);
            objects.push_back(transform);
        }
        SerializedFileWriter writer;
        // Every object gets its file id, from 1 to 100,000, before any is added, because a root
        // points to children that come later in the list.
        for (size_t i = 0; i < objects.size(); ++i)
            writer.MapInstanceID(objects[i]->GetInstanceID(), static_cast<int64_t>(i + 1));
        // The ids must follow the same i + 1 rule as the mapping above, or pointers between
        // objects would name the wrong ones.
        for (size_t i = 0; i < objects.size(); ++i)
            writer.AddEngineObject(*objects[i], static_cast<int64_t>(i + 1));
        bytes = writer.Write().bytes;
        objectCount = objects.size();
        // Ten game objects with their transforms take 20 entries, so indices 0, 20, 40 and so on
        // are the roots. Entry 20 is game object 10, for example. Destroying a root's hierarchy
        // takes its nine children along, and the pointers in the list must not be used afterwards.
        for (size_t i = 0; i < objects.size(); i += 20)
            DestroyObjectHierarchy(*static_cast<GameObject*>(objects[i]));
        return WriteWholeFile(bytes.data(), bytes.size(), String(kObjectFilePath));
    }
};

ObjectFile& Objects()
{
    static ObjectFile file;
    return file;
}

// Destroys what a load made and starts a fresh registry, so that the next
// load opens the file again.
bool UnloadObjects(const DynamicArray<int32_t>& ids)
{
    // Each id is looked up again because a child may already have gone with its root. Transforms
    // fail the cast and are skipped, as they go with their game objects.
    for (int32_t id : ids)
        if (Object* object = FindInstanceIDInMap(id))
            if (GameObject* gameObject = ObjectCast<GameObject>(object))
                DestroyObjectHierarchy(*gameObject);
    // A second pass, after all the destroying, confirms that no id of the load still finds an
    // object.
    bool allGone = true;
    for (int32_t id : ids)
        allGone = allGone && FindInstanceIDInMap(id) == nullptr;
    DestroySerializedFileRegistry();
    CreateSerializedFileRegistry();
    return allGone;
}

// The whole-file load of the scene at the path (the memory file itself, or
// its copy inside an archive).
void LoadObjectFileAt(benchmark::State& state, const char* pathText)
{
    // Called even when the path leads into the archive: it also registers the types and knows how
    // many objects to expect.
    ObjectFile& file = Objects();
    if (!file.error.empty())
        return Bench::Fail(state, file.error);
    const String path(pathText);
    for (auto _ : state)
    {
        // The measured span covers the load and the creation of its containers. The checks and the
        // unloading come after end and are not counted.
        const auto start = std::chrono::steady_clock::now();
        LoadProgress progress;
        DynamicArray<int64_t> pathIDs(kMemDefault);
        DynamicArray<int32_t> ids(kMemDefault);
        const int result = GetObjectLoader().LoadFileCompletely(path, pathIDs, ids, -1, false, progress);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // A result of 0 alone is not enough: all 100,000 objects, a game object and a transform
        // for each of the 50,000, must be reported.
        if (result != 0 || ids.Size() != file.objectCount)
            return Bench::Fail(state, "the registry did not load every object of the file");
        // Objects left behind would make the next iteration start from a different state, so the
        // case stops here.
        if (!UnloadObjects(ids))
            return Bench::Fail(state, "objects of the load outlived their game objects");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(file.objectCount));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.bytes.size()));
}

void LoadObjectFile(benchmark::State& state)
{
    LoadObjectFileAt(state, kObjectFilePath);
}

// The same scene file as the one node of an LZ4 archive (the builder's
// 128 KB blocks), mounted through an archive handler: what decompression adds
// to the load.
constexpr const char* kObjectArchivePath = "mem:/bench/objects.archive";
// The handler's prefix followed by the node's name in the archive; the three strings have to be
// changed together.
constexpr const char* kArchivedObjectFilePath = "benchscene:/objects.assets";

// Packs the scene bytes into an archive and mounts it. The file system is given the handler's
// address, so this object must stay alive until the unmount registered at the end.
struct ArchivedObjectFile
{
    ArchiveFileHandler handler{"benchscene:/"};
    std::string error;

    ArchivedObjectFile()
    {
        ObjectFile& file = Objects();
        ArchiveBuilder builder;
        // Each step is tried only if those before it succeeded, so the archive is complete before
        // it is mounted, and the unmount is registered only after both mounts worked.
        if (!file.error.empty())
            error = file.error;
        else if (!builder.Open(kObjectArchivePath, false) ||
                 !builder.BeginBlock(false, kCompressionLz4, 1, kChunkSize) ||
                 !builder.AddData(file.bytes.data(), static_cast<uint32_t>(file.bytes.size())) ||
                 !builder.AddNode("objects.assets", 0, 0, file.bytes.size()) || !builder.Complete())
            error = "the archive builder failed";
        else if (!GetFileSystem().Mount(&handler) || !handler.MountArchive(kObjectArchivePath))
            error = "the scene archive could not be mounted";
        else
            Bench::AtEnd([this] { GetFileSystem().Unmount(&handler); });
    }
};

void LoadArchivedObjectFile(benchmark::State& state)
{
    // Built when this case first runs, before the timed loop, so packing and mounting are not
    // measured.
    static ArchivedObjectFile archived;
    if (!archived.error.empty())
        return Bench::Fail(state, archived.error);
    LoadObjectFileAt(state, kArchivedObjectFilePath);
}

void CopyObjectFile(benchmark::State& state)
{
    ObjectFile& file = Objects();
    if (!file.error.empty())
        return Bench::Fail(state, file.error);
    // Allocated once outside the loop, so that only the copy is timed.
    std::vector<uint8_t> copy(file.bytes.size());
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        memcpy(copy.data(), file.bytes.data(), file.bytes.size());
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // The same object and byte counts as the load reports, so the rates of the two can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(file.objectCount));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.bytes.size()));
}

// Only functions are handed over here; no archive or scene is built until a case runs.
const bool s_Registered = []
{
    const char* objects = Bench::kSceneLoadCase;
    // The final true goes with the cases that report their own time through SetIterationTime. The
    // archive reads below leave it out and are timed by the loop itself.
    Bench::Register(objects, Bench::kOurs, LoadObjectFile, "", true);
    Bench::Register(objects, "memcpy (bound)", CopyObjectFile, "", true);

    const char* archived = "load: serialized file in LZ4 archive, 100,000 objects";
    Bench::Register(archived, Bench::kOurs, LoadArchivedObjectFile, "", true);
    // Both sides run LoadObjectFileAt and differ only in the path, so the gap between them is the
    // cost of going through the archive.
    Bench::Register(archived, "same file uncompressed", LoadObjectFile, "", true);

    const char* lz4 = "load: LZ4 archive, 8 MB in 128 KB blocks";
    Bench::Register(lz4, Bench::kOurs, [](benchmark::State& state) { ReadArchive(state, ReadThroughArchive); });
    Bench::Register(
        lz4, "LZ4_decompress_safe", [](benchmark::State& state) { ReadArchive(state, DecompressBlocks); },
        "<= 1.11 (0.9 of LZ4's speed)");
    return true;
}();
} // namespace
