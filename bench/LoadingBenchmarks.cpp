// Loading from memory: an LZ4 archive written by our builder into the memory
// file system and read back whole through the archive reader, against
// LZ4_decompress_safe on the same compressed blocks into the same buffer.

#include <lz4.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/Compression.h"
#include "Runtime/Persistence/Archive/ArchiveBuilder.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Persistence/FileSystem/FileSystem.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr size_t kArchiveDataSize = 8 * 1024 * 1024;
// The block size the builder writes for player archives.
constexpr uint32_t kChunkSize = 0x20000;
constexpr const char* kArchivePath = "mem:/bench/lz4.archive";

struct Lz4Archive
{
    std::vector<uint8_t> contents = bench::MakeCompressibleBytes(kArchiveDataSize, 7);
    ArchiveStorageReader* reader = nullptr;
    // The compressed records as they lie in the archive, for the peer.
    std::vector<std::vector<uint8_t>> compressed;
    std::vector<uint32_t> uncompressedSizes;
    std::string error;

    Lz4Archive()
    {
        GetFileSystem().AcquireMemoryHandler();
        if (!Write())
            error = "the archive builder failed";
        else if (!OpenAndSlice())
            error = "the archive reader refused the archive";
    }

    bool Write()
    {
        ArchiveBuilder builder;
        return builder.Open(kArchivePath, false) && builder.BeginBlock(false, kCompressionLz4, 1, kChunkSize) &&
               builder.AddData(contents.data(), static_cast<uint32_t>(contents.size())) &&
               builder.AddNode("data", 0, 0, contents.size()) && builder.Complete();
    }

    bool OpenAndSlice()
    {
        reader = NewRefCounted<ArchiveStorageReader>(kMemFile);
        if (reader->OpenArchivePath(kArchivePath, 0) != kArchiveReadOk || !reader->Open())
            return false;
        File file;
        std::vector<uint8_t> bytes;
        uint64_t got = 0;
        if (!file.OpenPath(kArchivePath, kFileOpenRead))
            return false;
        bytes.resize(static_cast<size_t>(file.GetLength()));
        if (!file.Read(bytes.size(), bytes.data(), &got) || got != bytes.size())
            return false;
        uint64_t at = reader->GetHeader().GetDataOffset();
        for (const ArchiveBlock& block : reader->GetBlocks())
        {
            if (block.GetKind() != kCompressionLz4 || at + block.compressedSize > bytes.size())
                return false;
            compressed.emplace_back(bytes.begin() + at, bytes.begin() + at + block.compressedSize);
            uncompressedSizes.push_back(block.uncompressedSize);
            at += block.compressedSize;
        }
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
    for (size_t done = 0; done < archive.contents.size();)
    {
        uint64_t got = 0;
        if (!archive.reader->Read(done, kChunkSize, out + done, &got) || got == 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool DecompressBlocks(const Lz4Archive& archive, uint8_t* out)
{
    size_t done = 0;
    for (size_t i = 0; i < archive.compressed.size(); ++i)
    {
        const std::vector<uint8_t>& block = archive.compressed[i];
        const int n =
            LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(out + done),
                                static_cast<int>(block.size()), static_cast<int>(archive.uncompressedSizes[i]));
        if (n != static_cast<int>(archive.uncompressedSizes[i]))
            return false;
        done += static_cast<size_t>(n);
    }
    return done == archive.contents.size();
}

template <class Read> void ReadArchive(benchmark::State& state, Read read)
{
    Lz4Archive& archive = Archive();
    if (!archive.error.empty())
        return bench::Fail(state, archive.error);
    std::vector<uint8_t> out(archive.contents.size());
    if (!read(archive, out.data()) || out != archive.contents)
        return bench::Fail(state, "the data read back differs from the data written");
    for (auto _ : state)
    {
        read(archive, out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(archive.contents.size()));
}

const bool s_Registered = []
{
    const char* lz4 = "load: LZ4 archive, 8 MB in 128 KB blocks";
    bench::Register(lz4, bench::kOurs, [](benchmark::State& state) { ReadArchive(state, ReadThroughArchive); });
    bench::Register(
        lz4, "LZ4_decompress_safe", [](benchmark::State& state) { ReadArchive(state, DecompressBlocks); },
        "<= 1.11 (0.9 of LZ4's speed)");
    return true;
}();
} // namespace
