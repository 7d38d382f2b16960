// CPU block decoding of 4 MB of blocks: BC1 against libsquish's DXT1
// decoder, BC7 against a plain copy of its decoded size (no BC7 decoder is
// packaged here, so the copy is the bound).
//
// libsquish splits an image over OpenMP threads, one per core. Our decoder
// runs on the calling thread, so the peer is held to one thread too: with
// its whole team, its time followed how many cores the rest of the machine
// left free (5x apart within one run on a busy machine), and its team was
// started inside a case pinned to one core.

#include <omp.h>
#include <squish.h>

#include <cstring>
#include <vector>

#include "Runtime/Rendering/Image/DXTCompression.h"
#include "Runtime/Rendering/Image/ImageDecompression.h"
#include "bench/BenchSupport.h"

namespace
{
constexpr size_t kBlockBytes = 4 * 1024 * 1024;
constexpr int kBC1Width = 4096, kBC1Height = 2048; // 8 bytes per 16 pixels
constexpr int kBC7Width = 2048, kBC7Height = 2048; // 16 bytes per 16 pixels

// BC1 blocks of a real-looking picture: noise compressed by our DXT compressor.
const std::vector<uint8_t>& BC1Blocks()
{
    static const std::vector<uint8_t> blocks = []
    {
        std::vector<uint8_t> pixels(size_t(kBC1Width) * 4 * 4);
        Bench::Random random(33);
        std::vector<uint8_t> out(kBlockBytes);
        // One strip of block rows, compressed once and repeated.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t((i / 4 % kBC1Width) / 16 + (random.Next() >> 60));
        std::vector<uint8_t> strip(size_t(kBC1Width) / 4 * 8);
        CompressImageDXT(kBC1Width, 4, pixels.data(), strip.data(), false, false);
        for (size_t offset = 0; offset < out.size(); offset += strip.size())
            memcpy(out.data() + offset, strip.data(), strip.size());
        return out;
    }();
    return blocks;
}

// BC7 blocks of every mode, with random contents.
const std::vector<uint8_t>& BC7Blocks()
{
    static const std::vector<uint8_t> blocks = []
    {
        std::vector<uint8_t> b(kBlockBytes);
        Bench::Random random(77);
        for (uint8_t& byte : b)
            byte = uint8_t(random.Next() >> 56);
        for (size_t i = 0; i < b.size(); i += 16)
        {
            const int mode = int(i / 16 % 8);
            b[i] = uint8_t(((b[i] << (mode + 1)) | (1 << mode)) & 0xFF);
        }
        return b;
    }();
    return blocks;
}

template <class Decode> void DecodeLoop(benchmark::State& state, size_t outputBytes, Decode decode)
{
    std::vector<uint8_t> output(outputBytes);
    for (auto _ : state)
    {
        decode(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBlockBytes));
}

const bool s_Registered = []
{
    const size_t bc1Output = size_t(kBC1Width) * kBC1Height * 4;
    const char* bc1 = "image: decode BC1, 4 MB of blocks";
    Bench::Register(bc1, Bench::kOurs,
                    [=](benchmark::State& state)
                    {
                        DecodeLoop(state, bc1Output,
                                   [](uint8_t* out)
                                   {
                                       DecompressNativeTextureFormat(kTexFormatDXT1, kTexFormatRGBA32, kBC1Width,
                                                                     kBC1Height, BC1Blocks().data(), kBC1Width,
                                                                     kBC1Height, out);
                                   });
                    });
    Bench::Register(
        bc1, "libsquish, 1 thread",
        [=](benchmark::State& state)
        {
            omp_set_num_threads(1);
            DecodeLoop(state, bc1Output,
                       [](uint8_t* out)
                       { squish::DecompressImage(out, kBC1Width, kBC1Height, BC1Blocks().data(), squish::kDxt1); });
        });

    const size_t bc7Output = size_t(kBC7Width) * kBC7Height * 4;
    const char* bc7 = "image: decode BC7, 4 MB of blocks";
    Bench::Register(bc7, Bench::kOurs,
                    [=](benchmark::State& state)
                    {
                        DecodeLoop(state, bc7Output,
                                   [](uint8_t* out)
                                   {
                                       DecompressNativeTextureFormat(kTexFormatBC7, kTexFormatRGBA32, kBC7Width,
                                                                     kBC7Height, BC7Blocks().data(), kBC7Width,
                                                                     kBC7Height, out);
                                   });
                    });
    Bench::Register(bc7, "memcpy of the output size",
                    [=](benchmark::State& state)
                    {
                        static std::vector<uint8_t> source(bc7Output, 1);
                        DecodeLoop(state, bc7Output, [=](uint8_t* out) { memcpy(out, source.data(), bc7Output); });
                    });
    return true;
}();
} // namespace
