/*
 * Stores particles as parallel channels and converts them to and from the script's flat records.
 * One walk over the channels in use serves reserving, resizing and copying, while custom data, bit
 * sets and trails are handled beside it. The first position channel supplies the count and
 * capacity for the whole buffer, so channels switched on later are created to match it. Slots must
 * exist before records are written into them. Reading runs from the widest vector kernel available
 * down to a scalar tail, and all these paths have to produce the same record layout.
 */
#include "Runtime/Particles/Simulation/ParticleBuffer.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Particles/Simulation/ParticleRecordReader.h"
#include "Runtime/Foundation/Utilities/ProcessorFeatures.h"

// Allocation and construction are separate steps so that the block comes from the particles label.
// Release has to mirror both.
ParticleBuffer* ParticleBuffer::Create()
{
    void* memory = LabelAlloc(sizeof(ParticleBuffer), alignof(ParticleBuffer), kMemParticles, 0, __FILE__, __LINE__);
    return new (memory) ParticleBuffer();
}

void ParticleBuffer::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // Acquire-release ordering makes the other threads' earlier writes to the buffer visible
    // before it is destroyed.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The object was built with placement new, so its destructor is called by hand and the block
    // goes back under the label it was allocated with; a plain delete would match neither.
    this->~ParticleBuffer();
    LabelFree(this, kMemParticles);
}

// The visitor must be generic, because the channels hold floats, colors and unsigned integers. A
// channel added here is automatically reserved, resized and copied; one left out needs its own
// handling in each of those methods.
template <class Visit> void ParticleBuffer::ForEachChannelInUse(Visit&& visit)
{
    for (ParticleChannel<float>* group : {position, velocity, animatedVelocity})
        for (int axis = 0; axis < 3; ++axis)
            visit(group[axis]);
    if (usesInitialVelocity)
        for (ParticleChannel<float>& channel : initialVelocity)
            visit(channel);
    if (usesAxisOfRotation)
        for (ParticleChannel<float>& channel : axisOfRotation)
            visit(channel);
    // Without 3D rotation only axis 2 (z) is live, so the loop starts there. The rotational speed
    // follows the same rule.
    for (int axis = usesRotation3D ? 0 : 2; axis < 3; ++axis)
        visit(rotation[axis]);
    if (usesRotationalSpeed)
        for (int axis = usesRotation3D ? 0 : 2; axis < 3; ++axis)
            visit(rotationalSpeed[axis]);
    // A uniform size lives in size[0] alone; the other two axes join when 3D size is on.
    for (int axis = 0; axis < (usesSize3D ? 3 : 1); ++axis)
        visit(size[axis]);
    visit(color);
    visit(randomSeed);
    visit(agePercent);
    visit(invStartLifetime);
    for (int i = 0; i < emitAccumulatorCount; ++i)
        visit(emitAccumulator[i]);
}

void ParticleBuffer::Reserve(size_t n)
{
    // One channel answers for all of them. This holds because the Enable methods create their
    // channels with at least this capacity.
    if (position[0].Capacity() >= n)
        return;
    ForEachChannelInUse([n](auto& channel) { ReserveChannel(channel, n); });
    // Bit sets have no separate capacity, so their size is raised to n here and may exceed the
    // particle count.
    if (usesLightBits)
        lightBits.GrowTo(n);
    if (usesTriggerInsideBits)
        triggerInsideBits.GrowTo(n);
    if (usesTrails)
        trailStore.Resize(n, -1);
    for (int stream = 0; stream < 2; ++stream)
        if (usesCustomData[stream])
            for (ParticleChannel<float>& channel : customData[stream])
                ReserveChannel(channel, n);
}

void ParticleBuffer::Resize(size_t n)
{
    const size_t old = Count();
    if (old == n)
        return;
    // Each channel reserves for itself when n exceeds its capacity. Shrinking only lowers the
    // size, so storage and old values stay behind.
    ForEachChannelInUse([n](auto& channel) { channel.Resize(n); });
    if (usesLightBits)
        lightBits.GrowTo(n);
    if (usesTriggerInsideBits)
        triggerInsideBits.GrowTo(n);
    for (int stream = 0; stream < 2; ++stream)
        if (usesCustomData[stream])
            for (ParticleChannel<float>& channel : customData[stream])
            {
                // The old size is taken before resizing so that only the added slots are zeroed.
                // Going from 100 particles to 60 and then 80 clears custom data in slots 60 to 79,
                // while the other channels still show their former values there.
                const size_t before = channel.Size();
                channel.Resize(n);
                if (n > before)
                    channel.Fill(before, n, 0.0f);
            }
}

void ParticleBuffer::Clear()
{
    // Capacity is kept, so refilling up to the former count needs no channel allocation.
    Resize(0);
    for (DynamicArray<int32_t>& list : triggerParticles)
        list.Clear();
    // Resizing to 0 never shrinks the bits, so they are cleared explicitly; otherwise new
    // particles would inherit the state of old ones.
    triggerInsideBits.ClearAll();
}

// Existing particles get the y axis, the same default the readers report while the channel is off.
// Calling this again resets the axes of all current particles.
void ParticleBuffer::EnableAxisOfRotation()
{
    usesAxisOfRotation = true;
    const float axis[3] = {0.0f, 1.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
        axisOfRotation[i].Create(Capacity(), Count(), axis[i]);
}

void ParticleBuffer::EnableRotationalSpeed()
{
    usesRotationalSpeed = true;
    // Only z is created while rotation is 2D; EnableRotation3D supplies the other axes if it is
    // called later.
    for (int axis = usesRotation3D ? 0 : 2; axis < 3; ++axis)
        rotationalSpeed[axis].Create(Capacity(), Count(), 0.0f);
}

void ParticleBuffer::EnableRotation3D()
{
    usesRotation3D = true;
    // Rotation about z already exists and keeps its values. The x and y channels may be left over
    // from an earlier 3D phase with an outdated size, so they are created anew at zero.
    rotation[0].Create(Capacity(), Count(), 0.0f);
    rotation[1].Create(Capacity(), Count(), 0.0f);
    if (usesRotationalSpeed)
        for (ParticleChannel<float>& channel : rotationalSpeed)
            channel.Create(Capacity(), Count(), 0.0f);
}

void ParticleBuffer::EnableSize3D()
{
    usesSize3D = true;
    const size_t count = Count();
    for (int axis = 1; axis < 3; ++axis)
    {
        size[axis].Create(Capacity(), count, 0.0f);
        // The uniform size is copied into y and z, so particles look the same after the switch: a
        // size of 2 becomes (2, 2, 2).
        for (size_t i = 0; i < count; ++i)
            size[axis][i] = size[0][i];
    }
}

void ParticleBuffer::EnableInitialVelocity()
{
    usesInitialVelocity = true;
    for (ParticleChannel<float>& channel : initialVelocity)
        channel.Create(Capacity(), Count(), 0.0f);
}

void ParticleBuffer::EnableCustomData(int stream)
{
    // An index outside the two streams is ignored. Enabling a stream that is already on zeroes its
    // data again.
    if (stream < 0 || stream > 1)
        return;
    usesCustomData[stream] = true;
    for (ParticleChannel<float>& channel : customData[stream])
        channel.Create(Capacity(), Count(), 0.0f);
}

void ParticleBuffer::SetEmitAccumulatorCount(int count)
{
    // At most the two accumulators the buffer has.
    count = std::clamp(count, 0, kMaxEmitAccumulators);
    // Only newly added accumulators are created. Lowering the count leaves the channel in place
    // but out of use, so going from 2 to 1 and back to 2 restarts the second one at zero.
    for (int i = emitAccumulatorCount; i < count; ++i)
        emitAccumulator[i].Create(Capacity(), Count(), 0.0f);
    emitAccumulatorCount = count;
}

void ParticleBuffer::SetUsesTriggerInsideBits(bool on)
{
    if (usesTriggerInsideBits == on)
        return;
    usesTriggerInsideBits = on;
    if (on)
    {
        // The bits start cleared, so no particle counts as inside a trigger until something sets
        // its bit. Switching off frees the storage.
        triggerInsideBits.Resize(Count());
        triggerInsideBits.ClearAll();
    }
    else
        triggerInsideBits.FreeStorage();
}

void ParticleBuffer::SetCollectsCollisionEvents(bool on)
{
    if (collectsCollisionEvents == on)
        return;
    collectsCollisionEvents = on;
    if (!on)
        collisionEvents.Clear();
}

void ParticleBuffer::SetUsesLightBits(bool on)
{
    usesLightBits = on;
    // The bits are sized to the capacity rather than the count, in step with Reserve. Switching
    // off only drops the flag.
    if (on)
        lightBits.GrowTo(std::max(Capacity(), Count()));
}

void ParticleBuffer::SetUsesTrails(bool on)
{
    usesTrails = on;
    // Taking the larger of the two counts keeps the trail store from shrinking when its particle
    // count already exceeds the capacity.
    if (on)
        trailStore.Resize(std::max(Capacity(), trailStore.GetParticleCount()), -1);
}

// Neither index is checked, so both slots must lie within the storage of every channel in use.
void ParticleBuffer::CopyParticle(size_t dst, size_t src)
{
    ForEachChannelInUse([dst, src](auto& channel) { channel[dst] = channel[src]; });
    if (usesLightBits)
        lightBits.Set(dst, lightBits.Test(src));
    if (usesTrails)
        trailStore.CopyParticle(dst, src);
    for (int stream = 0; stream < 2; ++stream)
        if (usesCustomData[stream])
            for (ParticleChannel<float>& channel : customData[stream])
                channel[dst] = channel[src];
}

// Fills the gap from the tail of the kept block, which costs at most as many copies as the gap is
// wide. With from 5, to 2 and keep 10, the block is 5 to 14; particles 12 to 14 move into slots 2
// to 4, and the count becomes 12.
void ParticleBuffer::CompactRange(size_t from, size_t to, size_t keep)
{
    if (from > to)
    {
        // When fewer particles are kept than the gap holds, all of them move and their order
        // survives. With from 5, to 2 and keep 2, particles 5 and 6 land in slots 2 and 3.
        const size_t moved = std::min(from - to, keep);
        const size_t count = Count();
        const size_t start = std::min(from - moved + keep, count);
        // The bound on count stops the copy at the last live particle. Copying comes before the
        // resize, while the source slots still belong to the buffer.
        for (size_t i = 0; i < moved && start + i < count; ++i)
            CopyParticle(to + i, start + i);
    }
    Resize(to + keep);
}

namespace
{
// Fields f..f+3 of four records from the four rows of those fields (each row
// one field of the four particles).
inline void StoreFourFields(__m128 a, __m128 b, __m128 c, __m128 d, float* const (&record)[4], int f)
{
    // After the transpose a holds four consecutive fields of the first record, b those of the
    // second, and so on. The stores are unaligned because records are 120 bytes apart, which is
    // not a multiple of 16.
    _MM_TRANSPOSE4_PS(a, b, c, d);
    _mm_storeu_ps(record[0] + f, a);
    _mm_storeu_ps(record[1] + f, b);
    _mm_storeu_ps(record[2] + f, c);
    _mm_storeu_ps(record[3] + f, d);
}
} // namespace

// The defaults for channels not in use must match the fixed rows in ReadParticles, since one call
// there can fill some records by vector and the last ones through this method.
void ParticleBuffer::ReadParticle(Particle& p, size_t i) const
{
    p.position = Vector3f(position[0][i], position[1][i], position[2][i]);
    p.velocity = Vector3f(velocity[0][i], velocity[1][i], velocity[2][i]);
    p.animatedVelocity = Vector3f(animatedVelocity[0][i], animatedVelocity[1][i], animatedVelocity[2][i]);
    p.initialVelocity = usesInitialVelocity
                            ? Vector3f(initialVelocity[0][i], initialVelocity[1][i], initialVelocity[2][i])
                            : Vector3f(0.0f, 0.0f, 0.0f);
    p.axisOfRotation = usesAxisOfRotation ? Vector3f(axisOfRotation[0][i], axisOfRotation[1][i], axisOfRotation[2][i])
                                          : Vector3f(0.0f, 1.0f, 0.0f);
    p.rotation = usesRotation3D ? Vector3f(rotation[0][i], rotation[1][i], rotation[2][i])
                                : Vector3f(0.0f, 0.0f, rotation[2][i]);
    p.angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    if (usesRotationalSpeed)
        p.angularVelocity = usesRotation3D
                                ? Vector3f(rotationalSpeed[0][i], rotationalSpeed[1][i], rotationalSpeed[2][i])
                                : Vector3f(0.0f, 0.0f, rotationalSpeed[2][i]);
    p.startSize =
        usesSize3D ? Vector3f(size[0][i], size[1][i], size[2][i]) : Vector3f(size[0][i], size[0][i], size[0][i]);
    p.startColor = color[i];
    p.randomSeed = randomSeed[i];
    // Age is a percentage of the lifetime. With agePercent 25 and invStartLifetime 0.2, the start
    // lifetime is 5 and the remaining lifetime is 0.75 / 0.2 = 3.75.
    p.remainingLifetime = (1.0f - agePercent[i] * 0.01f) / invStartLifetime[i];
    p.startLifetime = 1.0f / invStartLifetime[i];
    for (int j = 0; j < kMaxEmitAccumulators; ++j)
        p.emitAccumulator[j] = j < emitAccumulatorCount ? emitAccumulator[j][i] : 0.0f;
}

bool ParticleKernelsHaveAVX()
{
#if defined(__x86_64__) || defined(__i386__)
    return DetectedProcessorFeatures().avx;
#else
    return false;
#endif
}

bool ParticleKernelsHaveAVX512()
{
#if defined(__x86_64__)
    return DetectedProcessorFeatures().avx512f;
#else
    return false;
#endif
}

// Eight particles a step where the processor has AVX, then four: each
// field's values are one row, and the rows are transposed into the records;
// the last records one at a time. A field the buffer does not keep reads its
// fixed value from a row that does not advance.
void ParticleBuffer::ReadParticles(Particle* records, size_t n, size_t first) const
{
    // The kernels step through the records as plain floats, so padding or an added field would
    // shift every later record.
    static_assert(sizeof(Particle) == kParticleRecordFields * sizeof(float));
    // A fixed row is read sixteen lanes at a time.
    alignas(64) static const float kZeros[16] = {};
    alignas(64) static const float kOnes[16] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                                1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    ParticleRecordRows rows;
    const float** sources = rows.sources;
    size_t* masks = rows.masks;
    const auto kept = [&](int row, const void* data)
    {
        // Adding first here lets the kernels count from record 0 whatever particle the read begins
        // at.
        sources[row] = static_cast<const float*>(data) + first;
        masks[row] = ~size_t(0);
    };
    const auto fixed = [&](int row, const float* value)
    {
        sources[row] = value;
        // A zero mask turns every index into 0, so each step rereads the same constants and the
        // kernels need no branch for channels not in use.
        masks[row] = 0;
    };
    for (int a = 0; a < 3; ++a)
    {
        kept(a, position[a].Data());
        kept(3 + a, velocity[a].Data());
        kept(6 + a, animatedVelocity[a].Data());
        usesInitialVelocity ? kept(9 + a, initialVelocity[a].Data()) : fixed(9 + a, kZeros);
        usesAxisOfRotation ? kept(12 + a, axisOfRotation[a].Data()) : fixed(12 + a, a == 1 ? kOnes : kZeros);
        usesRotation3D || a == 2 ? kept(15 + a, rotation[a].Data()) : fixed(15 + a, kZeros);
        usesRotationalSpeed && (usesRotation3D || a == 2) ? kept(18 + a, rotationalSpeed[a].Data())
                                                          : fixed(18 + a, kZeros);
        // With a uniform size all three rows point at size[0], which repeats the value in x, y and
        // z.
        kept(21 + a, size[usesSize3D ? a : 0].Data());
    }
    // Colors and seeds travel as float rows, but they are only loaded, shuffled and stored, so
    // their bits arrive unchanged.
    kept(24, color.Data());
    kept(25, randomSeed.Data());
    kept(26, agePercent.Data());
    kept(27, invStartLifetime.Data());
    for (int j = 0; j < kMaxEmitAccumulators; ++j)
        j < emitAccumulatorCount ? kept(28 + j, emitAccumulator[j].Data()) : fixed(28 + j, kZeros);

    float* const floats = reinterpret_cast<float*>(records);
    // Each kernel continues where the previous one stopped. With AVX but no AVX-512 and n = 15,
    // AVX writes records 0 to 7, the four-wide loop 8 to 11 and the scalar loop 12 to 14.
    size_t k = ParticleKernelsHaveAVX512() ? ReadParticleRecordsAVX512(rows, floats, 0, n) : 0;
    k = ParticleKernelsHaveAVX() ? ReadParticleRecordsAVX(rows, floats, k, n) : k;
    const __m128 one = _mm_set1_ps(1.0f), percent = _mm_set1_ps(0.01f);
    for (; k + 4 <= n; k += 4)
    {
        // Loads are unaligned because first can be any index, which breaks the channels' 16-byte
        // alignment.
        const auto row = [&](int r) { return _mm_loadu_ps(sources[r] + (k & masks[r])); };
        float* const record[4] = {reinterpret_cast<float*>(records + k), reinterpret_cast<float*>(records + k + 1),
                                  reinterpret_cast<float*>(records + k + 2), reinterpret_cast<float*>(records + k + 3)};
        // The first 24 fields are the eight vectors of the record, taken four fields at a time
        // without regard to vector borders.
        for (int f = 0; f < 24; f += 4)
            StoreFourFields(row(f), row(f + 1), row(f + 2), row(f + 3), record, f);
        // Age and lifetime become the remaining and the start lifetime.
        const __m128 inverse = row(27);
        // The same arithmetic as in ReadParticle, so a particle's lifetimes do not depend on which
        // loop reaches it.
        const __m128 remaining = _mm_div_ps(_mm_sub_ps(one, _mm_mul_ps(row(26), percent)), inverse);
        StoreFourFields(row(24), row(25), remaining, _mm_div_ps(one, inverse), record, 24);
        const __m128 e0 = row(28), e1 = row(29);
        // Only two fields remain, so the rows are interleaved into pairs: low holds both
        // accumulators of records 0 and 1, high those of 2 and 3. Each store writes 8 bytes,
        // because a full vector would run past the end of the record.
        const __m128 low = _mm_unpacklo_ps(e0, e1), high = _mm_unpackhi_ps(e0, e1);
        _mm_storel_pi(reinterpret_cast<__m64*>(record[0] + 28), low);
        _mm_storeh_pi(reinterpret_cast<__m64*>(record[1] + 28), low);
        _mm_storel_pi(reinterpret_cast<__m64*>(record[2] + 28), high);
        _mm_storeh_pi(reinterpret_cast<__m64*>(record[3] + 28), high);
    }
    for (; k < n; ++k)
        ReadParticle(records[k], first + k);
}

// Overwrites existing slots and does not change the count, so the buffer must already cover first
// + n. Fields whose channel is off are dropped, and later reads return the defaults for them.
void ParticleBuffer::WriteParticles(const Particle* records, size_t n, size_t first)
{
    const auto store = [](ParticleChannel<float>* channels, const Vector3f& v, size_t i, int fromAxis)
    {
        for (int axis = fromAxis; axis < 3; ++axis)
            channels[axis][i] = v[axis];
    };
    for (size_t k = 0; k < n; ++k)
    {
        const size_t i = first + k;
        const Particle& p = records[k];
        store(position, p.position, i, 0);
        store(velocity, p.velocity, i, 0);
        store(animatedVelocity, p.animatedVelocity, i, 0);
        store(rotation, p.rotation, i, usesRotation3D ? 0 : 2);
        if (usesRotationalSpeed)
            store(rotationalSpeed, p.angularVelocity, i, usesRotation3D ? 0 : 2);
        if (usesAxisOfRotation)
            store(axisOfRotation, p.axisOfRotation, i, 0);
        if (usesInitialVelocity)
            store(initialVelocity, p.initialVelocity, i, 0);
        // With a uniform size only x is stored; the record's y and z are ignored.
        size[0][i] = p.startSize.x;
        if (usesSize3D)
            store(size, p.startSize, i, 1);
        color[i] = p.startColor;
        randomSeed[i] = p.randomSeed;
        const float lifetime = p.startLifetime;
        // These two lifetimes would make the age formula divide 0 by 0 or infinity by infinity and
        // store NaN, so the age is set to 0 instead.
        const bool timeless = lifetime == 0.0f || lifetime == std::numeric_limits<float>::infinity();
        // With a lifetime of 5 and 3.75 remaining, the age is 1.25 / 5 * 100 = 25.
        agePercent[i] = timeless ? 0.0f : (lifetime - p.remainingLifetime) / lifetime * 100.0f;
        // The special lifetimes survive the reciprocal: infinity is stored as 0 and reads back as
        // infinity, and 0 is stored as infinity and reads back as 0.
        invStartLifetime[i] = 1.0f / lifetime;
        for (int j = 0; j < emitAccumulatorCount; ++j)
            emitAccumulator[j][i] = p.emitAccumulator[j];
        // The record carries no trigger state, so the slot must not keep the bit of the particle
        // it held before.
        if (usesTriggerInsideBits)
            triggerInsideBits.Set(i, false);
    }
}

// Returns how many values were written, limited by both the particle count and the caller's array:
// 60 particles and room for 100 give 60. A stream that is invalid or off returns 0 and leaves the
// array untouched.
size_t ParticleBuffer::GetCustomData(int stream, Vector4f* values, size_t count) const
{
    if (stream < 0 || stream > 1 || !usesCustomData[stream])
        return 0;
    const size_t n = std::min(Count(), count);
    for (size_t i = 0; i < n; ++i)
        values[i] = Vector4f(customData[stream][0][i], customData[stream][1][i], customData[stream][2][i],
                             customData[stream][3][i]);
    return n;
}

size_t ParticleBuffer::SetCustomData(int stream, const Vector4f* values, size_t count)
{
    if (stream < 0 || stream > 1 || !usesCustomData[stream])
        return 0;
    // Surplus values are ignored, and particles beyond the given values keep their data.
    const size_t n = std::min(Count(), count);
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c)
            customData[stream][c][i] = values[i][c];
    return n;
}
