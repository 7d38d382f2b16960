// The per-job particle values: the scratch block, the depth or age order,
// and the per-particle stream records of custom vertex layouts.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/Rendering/ParticleGeometryJobs.h"
#include "Runtime/Particles/Simulation/ParticleBuffer.h"
#include "Runtime/Particles/Values/ParticleRandom.h"

namespace
{
// Rounds up to a multiple of four, the group size that the padding loops below fill: 5 gives 8, 8
// stays 8 and 0 stays 0.
size_t RoundUp4(size_t n)
{
    return (n + 3) & ~size_t(3);
}

// The last scratch block the thread freed, kept for its next scratch: a
// fresh block of a large renderer's size would be mapped and faulted in
// anew every frame.
struct ScratchBlockCache
{
    // Either null with 0 bytes, or a block of that many bytes which the cache owns and no scratch
    // is using. The destructor frees it when the thread ends.
    void* block = nullptr;
    size_t bytes = 0;
    ~ScratchBlockCache() { std::free(block); }
};
thread_local ScratchBlockCache t_ScratchBlockCache;

// Goes through memcpy because reading a float through a uint32_t pointer would break the aliasing
// rules. Among floats of one sign, the larger magnitude has the larger bits, which the sort keys
// below build on.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}
} // namespace

// Carves all arrays out of one block in a fixed order: colours, sizeX, then if asked for sizeY and
// sizeZ, sheet frames and sort records. The contents start undefined, since the block may have
// served an earlier scratch. The functions below test sheetFrames and sortRecords against null to
// learn whether they were asked for.
ParticleRenderScratch ParticleRenderScratch::Allocate(size_t count, bool withFrames, bool with3DSizes, bool withSorting)
{
    ParticleRenderScratch scratch;
    if (count == 0)
        return scratch;
    const size_t e = RoundUp4(count);
    // Colours and floats take 4 bytes a lane, sort records 8. For 5 particles with everything on,
    // e is 8: 4 * 8 * 5 = 160 bytes plus 64 for sorting make 224, with the sort records at offset
    // 160. As e is a multiple of four, each array starts on a 16-byte boundary.
    const size_t bytes = 4 * e * (2 + (with3DSizes ? 2 : 0) + (withFrames ? 1 : 0)) + (withSorting ? 8 * e : 0);
    // aligned_alloc asks for a size that is a multiple of the alignment.
    const size_t rounded = (bytes + 15) & ~size_t(15);
    ScratchBlockCache& cache = t_ScratchBlockCache;
    uint8_t* at = nullptr;
    if (cache.block != nullptr && cache.bytes >= rounded)
    {
        at = static_cast<uint8_t*>(cache.block);
        // Records the block's whole size, not the part needed now, so that Free() compares real
        // sizes. Emptying the cache makes a second scratch on this thread get its own block while
        // this one is in use.
        scratch.blockBytes = cache.bytes;
        cache.block = nullptr;
        cache.bytes = 0;
    }
    else
    {
        at = static_cast<uint8_t*>(std::aligned_alloc(16, rounded));
        scratch.blockBytes = rounded;
    }
    // A failed allocation yields an empty scratch, whose null arrays make the sort and fill
    // functions below return at once.
    if (at == nullptr)
        return ParticleRenderScratch();
    scratch.block = at;
    scratch.colors = reinterpret_cast<ColorRGBA32*>(at);
    at += 4 * e;
    // Without 3D sizes the three pointers name one array; FillParticleRenderScratch tells the
    // cases apart by comparing sizeY with sizeX.
    scratch.sizeX = scratch.sizeY = scratch.sizeZ = reinterpret_cast<float*>(at);
    at += 4 * e;
    if (with3DSizes)
    {
        scratch.sizeY = reinterpret_cast<float*>(at);
        scratch.sizeZ = reinterpret_cast<float*>(at + 4 * e);
        at += 8 * e;
    }
    if (withFrames)
    {
        scratch.sheetFrames = reinterpret_cast<float*>(at);
        at += 4 * e;
    }
    if (withSorting)
        scratch.sortRecords = reinterpret_cast<ParticleSortRecord*>(at);
    return scratch;
}

// Keeps the larger of this block and the calling thread's cached one and frees the other: against
// a cached 4096 bytes, a block of 1024 is freed and one of 8192 takes the cache over. The scratch
// ends up empty, so a second call does nothing, and pointers copied from it earlier must not be
// used any more.
void ParticleRenderScratch::Free()
{
    ScratchBlockCache& cache = t_ScratchBlockCache;
    if (block != nullptr && blockBytes > cache.bytes)
    {
        std::free(cache.block);
        cache.block = block;
        cache.bytes = blockBytes;
    }
    else
        std::free(block);
    *this = ParticleRenderScratch();
}

// Writes one record per particle and orders the records by descending key, so the first is drawn
// first and later ones land on top. The particles themselves do not move; the record's index leads
// to them. The scratch must have been allocated with sorting and for at least buffer.Count()
// particles.
void SortParticlesByDepth(const Matrix4x4f& simulationToView, const Matrix4x4f& viewToSimulation,
                          const ParticleBuffer& buffer, int sortMode, ParticleRenderScratch& scratch)
{
    const size_t n = buffer.Count();
    ParticleSortRecord* records = scratch.sortRecords;
    if (records == nullptr || n == 0)
        return;
    // Row 2 is the view's z axis expressed in simulation space. Normalising it makes the keys
    // distances in simulation units; a zero axis is left alone to avoid dividing by zero.
    Vector3f axis(simulationToView.Get(2, 0), simulationToView.Get(2, 1), simulationToView.Get(2, 2));
    const float length = Magnitude(axis);
    if (length > 0.0f)
        axis = axis / length;
    // The view's origin in simulation space. With w, the d below equals Dot(axis, position - c):
    // for axis (0, 0, 1) and c (0, 0, 5), w is -5 and a particle at z = -5 gets d = -10.
    const Vector3f c = viewToSimulation.GetPosition();
    const float w = -Dot(axis, c);
    for (size_t i = 0; i < n; ++i)
    {
        // Age keys are not negative, so their bits rise with the value. With the oldest in front,
        // ages of 10 and 80 percent give keys 90 and 20, and the older particle comes last, on
        // top. With the youngest in front the age itself is the key and the order turns round.
        float key = 0.0f;
        if (sortMode == kParticleSortDistance)
        {
            const float d =
                axis.x * buffer.position[0][i] + axis.y * buffer.position[1][i] + axis.z * buffer.position[2][i] + w;
            // Clamping d to just below zero gives particles at or behind the view plane the
            // smallest key, so they come last. The shared negative sign matters for the unsigned
            // comparison: -10 has the bits 0xC1200000 and -3 has 0xC0400000, so the farther
            // particle has the larger key.
            key = std::min(d, -1.1920929e-7f);
        }
        else if (sortMode == kParticleSortOldestInFront)
            key = std::max(100.0f - buffer.agePercent[i], 0.0f);
        else if (sortMode == kParticleSortYoungestInFront)
            key = buffer.agePercent[i];
        // Other modes draw in buffer order: every key is equal and the sort is stable.
        records[i] = ParticleSortRecord{int32_t(i), FloatBits(key)};
    }
    std::stable_sort(records, records + n,
                     [](const ParticleSortRecord& a, const ParticleSortRecord& b) { return a.key > b.key; });
    // Repeats the last record so that a reader taking four at a time finds valid indices: with 5
    // particles, records 5 to 7 are copies of record 4.
    for (size_t i = n; i < RoundUp4(n); ++i)
        records[i] = records[n - 1];
}

namespace
{
struct RenderArguments
{
    const ParticleSystemModules& modules;
    const ParticleBuffer& buffer;
    ParticleRenderScratch& scratch;
    // Three array pointers for X, Y and Z, all equal when the scratch has no 3D sizes.
    float* const* sizes;
};

// Each module's change to the copied colours, sizes and sheet frames.
void RunRender(const ColorModule& module, RenderArguments& r)
{
    module.UpdateColors(r.buffer, r.scratch.colors);
}

void RunRender(const ColorBySpeedModule& module, RenderArguments& r)
{
    module.UpdateColors(r.buffer, r.scratch.colors);
}

void RunRender(const SizeModule& module, RenderArguments& r)
{
    module.ApplyToRenderSizes(r.buffer, r.sizes);
}

void RunRender(const SizeBySpeedModule& module, RenderArguments& r)
{
    module.ApplyToRenderSizes(r.buffer, r.sizes);
}

void RunRender(const UVModule& module, RenderArguments& r)
{
    // An enabled module is passed over when the scratch was allocated without room for frames.
    if (r.scratch.sheetFrames != nullptr)
        module.ComputeFrames(r.buffer, r.scratch.sheetFrames);
}

struct RenderEntry
{
    const char* name = nullptr;
    int place = kNoStage;
    // Takes everything through one struct so that rows for different module types share a function
    // type. It stays null in a row without a place.
    void (*run)(RenderArguments&) = nullptr;
};

// Builds one table row at compile time. A place other than kNoStage requires a RunRender overload
// for the module; the lambda captures nothing and so converts to the plain function pointer.
template <class Module, int Place> constexpr RenderEntry MakeRenderEntry(const char* name)
{
    static_assert(kIsBlockModule<Module> || Place == kNoStage, "a render job holds the modules of the block");
    if constexpr (Place == kNoStage)
    {
        // True when some RunRender overload accepts the module. The assertion then stops the build
        // if an overload is added while the module's place stays kNoStage, where it would
        // otherwise never be called.
        constexpr bool hasChange = requires(const Module& m, RenderArguments& r)
        {
            RunRender(m, r);
        };
        static_assert(!hasChange, "a module with a render-time change has its row's place");
        return RenderEntry{name, Place};
    }
    else
    {
        return RenderEntry{name, Place,
                           [](RenderArguments& r)
                           {
                               const Module& module = r.modules.*ParticleModuleMember<Module>::kMember;
                               if (module.enabled)
                                   RunRender(module, r);
                           }};
    }
}

#define RENDER_ROW(Name, pass1, pass2, render, ...) MakeRenderEntry<Name, render>(#Name),
PARTICLE_STAGE_TABLE(kRenderChanges, RENDER_ROW)
#undef RENDER_ROW
} // namespace

// Copies colours and sizes and lets the enabled modules change the copies, so the simulated values
// in the buffer stay untouched. The scratch must have been allocated for at least buffer.Count()
// particles, because writes run up to the next multiple of four.
void FillParticleRenderScratch(const ParticleSystemModules& modules, const ParticleBuffer& buffer,
                               ParticleRenderScratch& scratch)
{
    const size_t n = buffer.Count();
    if (n == 0 || scratch.colors == nullptr)
        return;
    // The padding lanes repeat the last particle.
    const bool sizes3D = scratch.sizeY != scratch.sizeX;
    std::memcpy(scratch.colors, buffer.color.Data(), n * sizeof(ColorRGBA32));
    std::memcpy(scratch.sizeX, buffer.size[0].Data(), n * sizeof(float));
    // With shared pointers these copies would overwrite the X sizes.
    if (sizes3D)
    {
        std::memcpy(scratch.sizeY, buffer.size[1].Data(), n * sizeof(float));
        std::memcpy(scratch.sizeZ, buffer.size[2].Data(), n * sizeof(float));
    }
    for (size_t i = n; i < RoundUp4(n); ++i)
    {
        scratch.colors[i] = buffer.color[n - 1];
        scratch.sizeX[i] = buffer.size[0][n - 1];
        if (sizes3D)
        {
            scratch.sizeY[i] = buffer.size[1][n - 1];
            scratch.sizeZ[i] = buffer.size[2][n - 1];
        }
    }
    float* const sizes[3] = {scratch.sizeX, scratch.sizeY, scratch.sizeZ};
    RenderArguments arguments{modules, buffer, scratch, sizes};
    // Each entry works on what the entries before it left in the scratch, so the table's order is
    // part of the result.
    for (const RenderEntry& entry : kRenderChanges)
        entry.run(arguments);
    // The colours are final: the device's byte order last.
    if (GetGraphicsCaps().needsToSwizzleVertexColors)
        for (size_t i = 0; i < RoundUp4(n); ++i)
            std::swap(scratch.colors[i].r, scratch.colors[i].b);
}

namespace
{
// Hands the callback a pointer to one stream inside each particle's record. Records lie stride
// bytes apart, and place already includes the stream's offset.
template <class Value> void WriteForAll(uint8_t* place, size_t stride, size_t n, Value value)
{
    for (size_t i = 0; i < n; ++i)
        value(reinterpret_cast<float*>(place + i * stride), i);
}
} // namespace

// Lays the listed streams out one after another in a record per particle and fills those that need
// only per-particle values. UV, centre and corner index streams are not written but handed out
// through slots. With a null base nothing is written, and slots only report which kinds up to
// colour are listed.
void WriteParticleVertexStreams(const uint8_t* streams, uint8_t* base, size_t stride, bool rotation3D,
                                const ParticleGeometryJobData& record, const ParticleRenderScratch& scratch,
                                const ParticleBuffer& buffer, ParticleStreamSlots& slots)
{
    slots = ParticleStreamSlots();
    const size_t n = buffer.Count();
    size_t offset = 0;
    // Only its address is used, as a non-null mark for a listed stream when there is no record
    // memory.
    static uint8_t s_Presence;
    for (int e = 0; e < kMaxVertexStreamKinds; ++e)
    {
        const int k = streams[e];
        if (k == kVertexStreamEnd)
            break;
        if (k > kVertexStreamEnd)
        {
            ErrorString(FormatString("Unexpected Particle System vertex stream (%d)", k));
            continue;
        }
        uint8_t* place = base + offset;
        // Advances before any known kind is skipped, so a stream that is only handed out still
        // keeps its room in the record.
        offset += size_t(GetVertexStreamRecordBytes(k));
        if (k <= kVertexStreamColor)
        {
            slots.slot[k] = base != nullptr ? base : &s_Presence;
            continue;
        }
        if (base == nullptr)
            continue;
        if ((k >= kVertexStreamUV0 && k <= kVertexStreamUV3) || k == kVertexStreamCenter ||
            k == kVertexStreamCornerIndex)
        {
            slots.slot[k] = place;
            continue;
        }
        // Scales the stored frame by the frame count: 0.35 with 16 frames is 5.6, so the frame
        // stream gets 5.6 and the blend stream its fraction, 0.6. Without sheet frames both are 0.
        auto frame = [&](size_t i) {
            return scratch.sheetFrames != nullptr ? float(double(scratch.sheetFrames[i]) * record.sheetFrameCount)
                                                  : 0.0f;
        };
        auto velocity = [&](size_t i, int a) { return buffer.velocity[a][i] + buffer.animatedVelocity[a][i]; };
        switch (k)
        {
        case kVertexStreamSheetBlend:
            WriteForAll(place, stride, n, [&](float* o, size_t i) { o[0] = frame(i) - std::trunc(frame(i)); });
            break;
        case kVertexStreamSheetFrame:
            WriteForAll(place, stride, n, [&](float* o, size_t i) { o[0] = frame(i); });
            break;
        case kVertexStreamSize1:
        case kVertexStreamSize2:
        case kVertexStreamSize3:
            WriteForAll(place, stride, n,
                        [&](float* o, size_t i)
                        {
                            const float s[3] = {scratch.sizeX[i], scratch.sizeY[i], scratch.sizeZ[i]};
                            // Counts on the three size kinds being consecutive: kVertexStreamSize2
                            // is one past the first, so two floats, 8 bytes, are copied.
                            std::memcpy(o, s, size_t(k - kVertexStreamSize1 + 1) * 4);
                        });
            break;
        case kVertexStreamRotation1:
            WriteForAll(place, stride, n, [&](float* o, size_t i) { o[0] = buffer.rotation[2][i]; });
            break;
        case kVertexStreamRotation3:
            WriteForAll(place, stride, n,
                        [&](float* o, size_t i)
                        {
                            // Zeros are written rather than skipped so that no leftover memory
                            // shows up in the record.
                            o[0] = rotation3D ? buffer.rotation[0][i] : 0.0f;
                            o[1] = rotation3D ? buffer.rotation[1][i] : 0.0f;
                            o[2] = buffer.rotation[2][i];
                        });
            break;
        case kVertexStreamSpin1:
            WriteForAll(place, stride, n,
                        [&](float* o, size_t i)
                        { o[0] = buffer.usesRotationalSpeed ? buffer.rotationalSpeed[2][i] : 0.0f; });
            break;
        case kVertexStreamSpin3:
            WriteForAll(place, stride, n,
                        [&](float* o, size_t i)
                        {
                            const bool on = buffer.usesRotationalSpeed;
                            o[0] = on && rotation3D ? buffer.rotationalSpeed[0][i] : 0.0f;
                            o[1] = on && rotation3D ? buffer.rotationalSpeed[1][i] : 0.0f;
                            o[2] = on ? buffer.rotationalSpeed[2][i] : 0.0f;
                        });
            break;
        case kVertexStreamVelocity:
            // The place also goes into the slot, so the caller can reach the values written here.
            slots.slot[k] = place;
            WriteForAll(place, stride, n,
                        [&](float* o, size_t i)
                        { o[0] = velocity(i, 0), o[1] = velocity(i, 1), o[2] = velocity(i, 2); });
            break;
        case kVertexStreamSpeed:
            slots.slot[k] = place;
            WriteForAll(place, stride, n,
                        [&](float* o, size_t i)
                        {
                            const Vector3f v(velocity(i, 0), velocity(i, 1), velocity(i, 2));
                            o[0] = std::sqrt(Dot(v, v));
                        });
            break;
        case kVertexStreamAge:
            WriteForAll(place, stride, n,
                        [&](float* o, size_t i) { o[0] = float(double(buffer.agePercent[i]) * 0.01); });
            break;
        case kVertexStreamInverseLifetime:
            WriteForAll(place, stride, n, [&](float* o, size_t i) { o[0] = buffer.invStartLifetime[i]; });
            break;
        default:
            if (k >= kVertexStreamFixedRandom1 && k <= kVertexStreamChangingRandom4)
            {
                const bool changing = k >= kVertexStreamChangingRandom1;
                // Counts on the fixed and changing kinds forming one run of eight: the third
                // changing kind is 6 past the first fixed one, and 6 % 4 + 1 gives 3 values.
                const int count = (k - kVertexStreamFixedRandom1) % 4 + 1;
                WriteForAll(place, stride, n,
                            [&](float* o, size_t i)
                            {
                                // Value j depends on the particle's seed and offsetBase + j. Fixed
                                // kinds therefore repeat the same numbers every frame, while
                                // changing kinds move with age: 12.5 percent adds 1250000 to the
                                // base.
                                uint32_t offsetBase = 0x3FB09A55u;
                                if (changing)
                                    offsetBase += uint32_t(int32_t(double(buffer.agePercent[i]) * 100000.0));
                                for (int j = 0; j < count; ++j)
                                    o[j] = ParticleRandom01(buffer.randomSeed[i], offsetBase + uint32_t(j));
                            });
            }
            else
            {
                // Kinds not handled above are taken as custom data. The second kind of the B group
                // is 5 past the first of A, and 5 % 4 + 1 gives 2 values. A data stream the buffer
                // does not use is written as zeros.
                const int stream = k >= kVertexStreamCustomB1 ? 1 : 0;
                const int count = (k - kVertexStreamCustomA1) % 4 + 1;
                WriteForAll(place, stride, n,
                            [&](float* o, size_t i)
                            {
                                for (int j = 0; j < count; ++j)
                                    o[j] = buffer.usesCustomData[stream] ? buffer.customData[stream][j][i] : 0.0f;
                            });
            }
            break;
        }
    }
}
