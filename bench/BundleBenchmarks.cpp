// Asset bundles loaded from memory: a 32 MiB bundle (a small serialized file
// and its 32 MiB resource node) in 128 KiB LZ4 chunks and as one LZMA stream,
// loaded with LoadFromMemory (converted into a memory folder, mounted, its
// file loaded, the bundle made), against plain LZ4 and LZMA decoding of the
// same blocks into one buffer.

#include <lz4.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "LzmaDec.h"
#include "Runtime/Bundles/AssetBundle.h"
#include "Runtime/Bundles/AssetBundleLoadOperation.h"
#include "Runtime/Bundles/AssetBundleUnload.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Tests/TypeSystemTestSetup.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Tools/Bundles/BundleComposer.h"
#include "bench/BenchSupport.h"

namespace
{
// Registers two cases, each timing our bundle loader against a bare decoder fed the same
// compressed blocks. Registration only stores the bodies; the archives are composed when a body
// first asks for them and are then shared by every later run. The bodies time themselves and
// report through SetIterationTime, so setup and unloading stay out of the figures. Both sides
// count uncompressed bytes, which keeps their throughput comparable.
constexpr size_t kResourceSize = 32 * 1024 * 1024;

struct BenchBundle
{
    std::vector<uint8_t> archive;
    // The compressed blocks as the composer hands them out, so that the peers can decode without
    // parsing the archive.
    std::vector<std::vector<uint8_t>> blocks;
    // Sum of both nodes' sizes: the decoders' output buffer size and the bytes counted per
    // iteration.
    size_t uncompressedSize = 0;
};

struct BenchBundles
{
    BenchBundle lz4;
    BenchBundle lzma;

    BenchBundles()
    {
        // This setup comes before anything is composed or loaded, and runs once because only the
        // static in Bundles() creates this struct.
        GetFileSystem().AcquireMemoryHandler();
        SetUpTestTypeSystem(
            [](TypeRegistry& registry)
            {
                TextAsset::RegisterClass(registry);
                AssetBundle::RegisterClass(registry);
            });
        ComposedBundleFile file;
        file.bundleName = "bench";
        const std::vector<ComposedArchiveNode> nodes = {
            {"CAB-bench", 4, ComposeAssetBundleFile(file)},
            {"CAB-bench.resS", 0, Bench::MakeCompressibleBytes(kResourceSize, 11)}};
        // Both archives come from the same nodes, so only the compression differs. The resource
        // alone fills 33554432 / 131072 = 256 chunks.
        for (auto [bundle, compression] : {std::pair{&lz4, ComposedBundleCompression::kLz4Chunked},
                                           std::pair{&lzma, ComposedBundleCompression::kLzmaStreamed}})
        {
            bundle->archive = ComposeBundleArchive(nodes, compression, 131072, &bundle->blocks);
            bundle->uncompressedSize = nodes[0].bytes.size() + nodes[1].bytes.size();
        }
    }
};

// Built on the first call. The bodies call it before their timing loops, so composing is never
// measured.
BenchBundles& Bundles()
{
    static BenchBundles bundles;
    return bundles;
}

void LoadFromMemory(benchmark::State& state, const BenchBundle& bundle)
{
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        AssetBundle* loaded = LoadAssetBundleFromMemory(bundle.archive.data(), bundle.archive.size(), 0);
        const auto end = std::chrono::steady_clock::now();
        if (loaded == nullptr)
        {
            Bench::Fail(state, "the bundle did not load");
            return;
        }
        // Unloading follows the second clock reading, so it is not timed, and it has to happen
        // before the next iteration loads the same archive again.
        UnloadAssetBundle(loaded, true);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bundle.uncompressedSize));
}

void DecodeLz4(benchmark::State& state)
{
    const BenchBundle& bundle = Bundles().lz4;
    std::vector<uint8_t> out(bundle.uncompressedSize);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        size_t at = 0;
        for (const std::vector<uint8_t>& block : bundle.blocks)
        {
            // Each block is decoded right behind the previous one, with the space left as its
            // capacity: after a first block of 131072 bytes the second starts at offset 131072. A
            // negative result means malformed input or too little space.
            const int n =
                LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()),
                                    reinterpret_cast<char*>(out.data() + at), int(block.size()), int(out.size() - at));
            if (n < 0)
            {
                Bench::Fail(state, "LZ4 refused a block");
                return;
            }
            at += size_t(n);
        }
        benchmark::DoNotOptimize(out.data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bundle.uncompressedSize));
}

void DecodeLzma(benchmark::State& state)
{
    const BenchBundle& bundle = Bundles().lzma;
    std::vector<uint8_t> out(bundle.uncompressedSize);
    // The whole stream is one block: LZMA_PROPS_SIZE bytes of decoder properties, then the
    // compressed data.
    const std::vector<uint8_t>& block = bundle.blocks.front();
    ISzAlloc alloc = {[](void*, size_t n) { return std::malloc(n); }, [](void*, void* p) { std::free(p); }};
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // LzmaDecode takes both sizes as capacities and overwrites them with the bytes written and
        // read, so they are set anew each iteration.
        SizeT outSize = out.size();
        SizeT inSize = block.size() - LZMA_PROPS_SIZE;
        ELzmaStatus status;
        const SRes result = LzmaDecode(out.data(), &outSize, block.data() + LZMA_PROPS_SIZE, &inSize, block.data(),
                                       LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &alloc);
        // LZMA_FINISH_ANY accepts output that ends anywhere, so a short result shows up only in
        // the size comparison.
        if (result != SZ_OK || outSize != out.size())
        {
            Bench::Fail(state, "LZMA refused the stream");
            return;
        }
        benchmark::DoNotOptimize(out.data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bundle.uncompressedSize));
}

// Runs during static initialisation. The lambdas delay Bundles() until a body runs. With "<= 1.3",
// a load of 13 ms against 10 ms of decoding just meets the target.
const bool s_Registered = []
{
    const char* lz4 = "load: asset bundle from memory, 32 MiB in LZ4 chunks";
    Bench::Register(
        lz4, Bench::kOurs, [](benchmark::State& state) { LoadFromMemory(state, Bundles().lz4); }, "", true);
    Bench::Register(lz4, "LZ4_decompress_safe of the blocks", DecodeLz4, "<= 1.3", true);
    const char* lzma = "load: asset bundle from memory, 32 MiB LZMA stream";
    Bench::Register(
        lzma, Bench::kOurs, [](benchmark::State& state) { LoadFromMemory(state, Bundles().lzma); }, "", true);
    Bench::Register(lzma, "LzmaDecode of the stream", DecodeLzma, "<= 1.3", true);
    return true;
}();
} // namespace
