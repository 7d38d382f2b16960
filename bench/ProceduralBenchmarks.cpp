// Procedural generation: one 1024 x 1024 output of a graph blending a checker
// with value noise, computed by the procedural kit (linked assembly, pushed
// output, start, the output handed over through the completion callback),
// against a plain loop computing the same checker, noise and blend formulas
// into the same RGBA8 buffer. The kit's allocation callback hands out that
// buffer too, so both sides write the same memory.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/ProceduralMaterials/Kit/SubstanceKitPackage.h"
#include "Tools/ProceduralMaterials/SubstancePackageWriter.h"
#include "bench/BenchSupport.h"

namespace
{
// The kit's side is built once by Scene and kept; a run then costs only Compute, which pushes the
// output, starts the handle and has Fetched collect the result. Both sides write into the single
// static block behind Buffer. Before timing, GenerateOurs compares one kit output byte for byte
// with PlainLoop, so the order of the float operations in PlainLoop matters as much as the
// formulas: a change in rounding there can fail the kit's case.
constexpr int kLog2Size = 10;
constexpr int kSize = 1 << kLog2Size;
constexpr int kCheckerCells = 8;
constexpr int kNoiseCells = 16;
constexpr int kNoiseSeed = 3;
constexpr float kWeight = 0.5f;

std::vector<uint8_t>& Buffer()
{
    // 1024 x 1024 pixels of 4 bytes, so 4,194,304 bytes, made on first use.
    static std::vector<uint8_t> buffer(size_t(kSize) * kSize * 4);
    return buffer;
}

// Each request gets the start of the same block, so only one allocation can hold live data at a
// time. A request larger than the image gets null.
void* BufferAllocate(size_t size, size_t)
{
    return size <= Buffer().size() ? Buffer().data() : nullptr;
}
// The static vector keeps the memory, so the pixels are still there to compare after the kit lets
// go of them.
void BufferRelease(void*) {}
// Runs as the output-completed callback. The image description is dropped because the callers read
// the pixels straight from Buffer.
void Fetched(SubstanceKitHandle* handle, uint32_t index)
{
    SubstanceKitOutputDesc desc{};
    SubstanceKitOutputImage image{};
    if (substanceHandleGetOutputDesc(handle, index, &desc) == 0)
        substanceHandleGetOutputs(handle, kSubstanceKitFetchByUid, desc.uid, 1, &image);
}

// The kit with the graph linked and its one output created without mips.
struct KitScene
{
    KitScene()
    {
        SubstancePackageWriter writer;
        writer.Graph("blend", kLog2Size, kLog2Size);
        // Cell counts, seed and weight come from the constants PlainLoop uses, so both sides
        // change together.
        const uint32_t checker = writer.Node(kSubstanceNodeChecker, {float(kCheckerCells), 1, 1, 1, 1, 0, 0, 0, 1});
        const uint32_t noise = writer.Node(kSubstanceNodeNoise, {float(kNoiseCells), float(kNoiseSeed)});
        const uint32_t blend = writer.Node(kSubstanceNodeBlend, {kWeight}, checker, noise);
        writer.Output(1, blend, "diffuse");
        package = writer.Bytes();
        substanceContextInit(&context, nullptr, kSubstanceKitEngineVersion, 0);
        // The callbacks are set before the handle is created from this context further down.
        substanceContextSetCallback(context, kSubstanceKitCallbackMalloc, SubstanceKitCallback(&BufferAllocate));
        substanceContextSetCallback(context, kSubstanceKitCallbackFree, SubstanceKitCallback(&BufferRelease));
        substanceContextSetCallback(context, kSubstanceKitCallbackOutputCompleted, SubstanceKitCallback(&Fetched));
        substanceLinkerContextInit(&linkerContext, kSubstanceKitLinkerVersion, kSubstanceKitLinkerPlatform);
        substanceLinkerHandleInit(&linker, linkerContext);
        substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size());
        const SubstanceKitShuffle shuffle{{{1, 0, 0, 1}, {1, 1, 0, 1}, {1, 2, 0, 1}, {1, 3, 0, 1}}, 0};
        substanceLinkerHandleCreateOutputEx(linker, &output, kSubstanceKitRGBA8, 1, 2, &shuffle);
        substanceLinkerHandleSelectOutputs(linker, kSubstanceKitSelectOne, 1);
        const void* bytes = nullptr;
        size_t size = 0;
        if (substanceLinkerHandleLink(linker, &bytes, &size) == 0)
        {
            // The linked bytes are copied into a member, so the data given to the handle lives as
            // long as the scene does.
            linked.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
            // Stays false if linking or the handle's creation fails; GenerateOurs tests it before
            // it touches the handle.
            ready = substanceHandleInit(&handle, context, linked.data(), linked.size(), nullptr) == 0;
        }
    }
    // The output is pushed anew for every computation, and a failed push skips the start.
    bool Compute()
    {
        return substanceHandlePushOutputs(handle, kSubstanceKitPushCompute, &output, 1, nullptr) == 0 &&
               substanceHandleStart(handle, 0) == 0;
    }

    std::vector<uint8_t> package, linked;
    SubstanceKitContext* context = nullptr;
    SubstanceKitLinkerContext* linkerContext = nullptr;
    SubstanceKitLinkerHandle* linker = nullptr;
    SubstanceKitHandle* handle = nullptr;
    uint32_t output = 0;
    bool ready = false;
};

uint32_t Lattice(uint32_t x, uint32_t y, uint32_t seed)
{
    // Unsigned products wrap around, which the hash relies on; signed integers would make the
    // overflow undefined.
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // Keeps the upper 24 bits, which a float holds exactly, so LatticeValue is at least 0 and
    // always below 1.
    return h >> 8;
}

float LatticeValue(uint32_t x, uint32_t y)
{
    return float(Lattice(x, y, kNoiseSeed)) * (1.0f / 16777216.0f);
}

// Clamps and rounds to nearest: 0.5 gives 128, values above 1 give 255, and negative values or NaN
// give 0.
uint8_t ToByte(float value)
{
    return value > 0.0f ? uint8_t(std::min(value, 1.0f) * 255.0f + 0.5f) : 0;
}

// Every pixel from the formulas: checker cell, smoothed value noise, blend.
void PlainLoop(uint8_t* out)
{
    for (int y = 0; y < kSize; ++y)
    {
        // A checker cell is 128 pixels wide: row 127 is still in cell 0 and row 128 starts cell 1.
        const int cy = y * kCheckerCells / kSize;
        const float v = (float(y) + 0.5f) * float(kNoiseCells) / float(kSize);
        // The neighbour of cell 15 is cell 0, so the noise tiles without a seam.
        const uint32_t y0 = uint32_t(v) % kNoiseCells, y1 = (y0 + 1) % kNoiseCells;
        float fy = v - std::floor(v);
        // Smooths the fraction so the slope is zero at the cell borders: 0.25 becomes 0.15625 and
        // 0.5 stays 0.5.
        fy = fy * fy * (3.0f - 2.0f * fy);
        for (int x = 0; x < kSize; ++x)
        {
            const int cx = x * kCheckerCells / kSize;
            const float checker = ((cx + cy) & 1) == 0 ? 1.0f : 0.0f;
            const float u = (float(x) + 0.5f) * float(kNoiseCells) / float(kSize);
            const uint32_t x0 = uint32_t(u) % kNoiseCells, x1 = (x0 + 1) % kNoiseCells;
            float fx = u - std::floor(u);
            fx = fx * fx * (3.0f - 2.0f * fx);
            const float a = LatticeValue(x0, y0), b = LatticeValue(x1, y0);
            const float c = LatticeValue(x0, y1), d = LatticeValue(x1, y1);
            const float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
            const float noise = top + (bottom - top) * fy;
            // With the weight of 0.5, a white cell over noise 0.5 gives 0.75, stored as 191.
            const uint8_t value = ToByte(checker + (noise - checker) * kWeight);
            uint8_t* pixel = out + (size_t(y) * kSize + x) * 4;
            pixel[0] = value;
            pixel[1] = value;
            pixel[2] = value;
            pixel[3] = 255;
        }
    }
}

KitScene& Scene()
{
    // Never deleted, so no destructor runs at exit.
    static KitScene* scene = new KitScene();
    return *scene;
}

void GenerateOurs(benchmark::State& state)
{
    KitScene& scene = Scene();
    std::vector<uint8_t> expected(Buffer().size());
    PlainLoop(expected.data());
    // Clears what the other case may have left, so old pixels cannot pass the comparison.
    std::fill(Buffer().begin(), Buffer().end(), uint8_t(0));
    if (!scene.ready || !scene.Compute() || std::memcmp(Buffer().data(), expected.data(), expected.size()) != 0)
        return Bench::Fail(state, "the kit's output differs from the formulas");
    for (auto _ : state)
    {
        scene.Compute();
        // Makes the compiler treat the written pixels as read, so the work cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
}

void GeneratePlain(benchmark::State& state)
{
    for (auto _ : state)
    {
        PlainLoop(Buffer().data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
}

const bool s_Registered = []
{
    const char* name = "procedural: 1024 x 1024 checker and noise output";
    Bench::Register(name, Bench::kOurs, GenerateOurs);
    Bench::Register(name, "plain formula loop", GeneratePlain, "<= 1.3");
    return true;
}();
} // namespace
