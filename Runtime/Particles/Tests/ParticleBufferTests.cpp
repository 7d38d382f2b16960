/*
 * Checks the particle buffer, which keeps each particle property in a channel of its own, and its
 * conversion to and from whole Particle records. The fixture creates one reference-counted buffer
 * per test, and Fill gives the particles values computed from their index, so a moved or copied
 * particle can be recognised in each channel. Many channels are optional and must be enabled
 * before use, so the tests cover both their starting values and what records hold without them.
 * Removal and grouped reading are compared with simpler ways of getting the same result.
 */
#include <cstring>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "Runtime/Particles/Simulation/ParticleBuffer.h"

// Pins the byte layout of the record at compile time: moving one of these fields breaks the build
// instead of giving wrong values at run time.
static_assert(offsetof(Particle, startColor) == 96 && offsetof(Particle, remainingLifetime) == 104 &&
              offsetof(Particle, emitAccumulator) == 112);

namespace
{
// A buffer that is released at the end of the test.
class ParticleBufferTest : public ::testing::Test
{
protected:
    // The buffer is reference counted, so the fixture gives up its one reference. A test that adds
    // another must release that one itself.
    ~ParticleBufferTest() override { buffer->Release(); }

    // n particles whose channels hold their index (position x = i, size x = 10 i, ...).
    void Fill(size_t n)
    {
        buffer->Reserve(n);
        buffer->Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            const float v = float(i);
            for (int axis = 0; axis < 3; ++axis)
            {
                // The axes are a quarter apart, so a mixed-up axis shows: particle 3 has y = 3.25.
                buffer->position[axis][i] = v + axis * 0.25f;
                buffer->velocity[axis][i] = -v;
                buffer->animatedVelocity[axis][i] = 0.0f;
            }
            // Only z rotation and x size are filled, because the other axes exist only after
            // EnableRotation3D and EnableSize3D.
            buffer->rotation[2][i] = v * 0.5f;
            buffer->size[0][i] = 10.0f * v;
            buffer->color[i] = ColorRGBA32(uint8_t(i), 1, 2, 255);
            buffer->randomSeed[i] = uint32_t(1000 + i);
            // Age is a percentage and the lifetime is stored inverted: 25 and 0.5 mean a lifetime
            // of 2 with 1.5 left.
            buffer->agePercent[i] = 25.0f;
            buffer->invStartLifetime[i] = 0.5f;
        }
    }

    ParticleBuffer* buffer = ParticleBuffer::Create();
};
} // namespace

TEST_F(ParticleBufferTest, NewBufferIsEmptyWithOneReference)
{
    EXPECT_EQ(buffer->Count(), 0u);
    EXPECT_EQ(buffer->GetReferenceCount(), 1);
    EXPECT_FALSE(buffer->usesSize3D || buffer->usesRotation3D || buffer->usesLightBits);
    EXPECT_EQ(buffer->emitAccumulatorCount, 0);
    buffer->AddReference(); // a render job's
    buffer->Release();
    EXPECT_EQ(buffer->GetReferenceCount(), 1);
}

TEST_F(ParticleBufferTest, ChannelStorageIsAlignedAndCapacityNeverShrinks)
{
    Fill(5);
    // Enabled before the growth, so that an optional channel has to grow along with the ones that
    // are always there.
    buffer->EnableSize3D();
    buffer->Reserve(64);
    EXPECT_EQ(buffer->Capacity(), 64u);
    for (const float* data : {buffer->position[0].Data(), buffer->size[2].Data(), buffer->agePercent.Data()})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
    EXPECT_EQ(buffer->size[2].Capacity(), 64u);
    buffer->Reserve(8);
    EXPECT_EQ(buffer->Capacity(), 64u);
    // Growth keeps the particles.
    EXPECT_EQ(buffer->position[0][4], 4.0f);
    // The y size was copied from x when 3D size was enabled, so this is 10 · 4, kept across the
    // growth.
    EXPECT_EQ(buffer->size[1][4], 40.0f);
    // Resizing to the count it already has must not move the storage, which comparing the pointers
    // shows.
    const float* before = buffer->position[0].Data();
    buffer->Resize(5);
    EXPECT_EQ(buffer->position[0].Data(), before);
    EXPECT_EQ(buffer->Count(), 5u);
}

TEST_F(ParticleBufferTest, EnablingSize3DCopiesXIntoYAndZ)
{
    Fill(6);
    buffer->EnableSize3D();
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(buffer->size[1][i], buffer->size[0][i]);
        EXPECT_EQ(buffer->size[2][i], buffer->size[0][i]);
    }
}

TEST_F(ParticleBufferTest, OptionalChannelsStartWithTheirCreationValues)
{
    Fill(3);
    buffer->EnableAxisOfRotation();
    buffer->EnableRotationalSpeed();
    buffer->EnableInitialVelocity();
    buffer->EnableCustomData(1);
    buffer->SetEmitAccumulatorCount(2);
    // The axis starts as (0, 1, 0), while speeds, velocities and accumulators start at 0.
    EXPECT_EQ(buffer->axisOfRotation[1][2], 1.0f);
    EXPECT_EQ(buffer->axisOfRotation[0][2], 0.0f);
    EXPECT_EQ(buffer->rotationalSpeed[2][2], 0.0f);
    EXPECT_EQ(buffer->initialVelocity[0][1], 0.0f);
    EXPECT_EQ(buffer->customData[1][3].Size(), 3u);
    EXPECT_EQ(buffer->emitAccumulator[1][2], 0.0f);
    // Rotation in 3D adds x and y and the speeds of all axes.
    buffer->rotationalSpeed[2][0] = 4.0f;
    buffer->EnableRotation3D();
    EXPECT_EQ(buffer->rotation[0].Size(), 3u);
    EXPECT_EQ(buffer->rotationalSpeed[0].Size(), 3u);
    EXPECT_EQ(buffer->rotation[2][1], 0.5f);
    // More accumulators than the buffer has are not made.
    buffer->SetEmitAccumulatorCount(5);
    EXPECT_EQ(buffer->emitAccumulatorCount, 2);
    // Growing zero-fills the custom data.
    buffer->customData[1][0][2] = 7.0f;
    // Growing from 3 to 8 keeps the value at index 2, and the new entry at index 7 must read as 0.
    buffer->Resize(8);
    EXPECT_EQ(buffer->customData[1][0][2], 7.0f);
    EXPECT_EQ(buffer->customData[1][0][7], 0.0f);
}

TEST_F(ParticleBufferTest, CopyKeepsTheLightBitButNotTheTriggerInsideBit)
{
    Fill(4);
    // Both sets of bits are turned on before any bit is set.
    buffer->SetUsesLightBits(true);
    buffer->SetUsesTriggerInsideBits(true);
    buffer->lightBits.Set(3, true);
    buffer->triggerInsideBits.Set(3, true);
    // The destination comes first: particle 3 overwrites particle 0.
    buffer->CopyParticle(0, 3);
    EXPECT_TRUE(buffer->lightBits.Test(0));
    EXPECT_FALSE(buffer->triggerInsideBits.Test(0));
    EXPECT_EQ(buffer->position[1][0], 3.25f);
    EXPECT_EQ(buffer->randomSeed[0], 1003u);
    EXPECT_EQ(buffer->color[0], ColorRGBA32(3, 1, 2, 255));
    // The trigger-inside bits come back cleared after being turned off.
    buffer->SetUsesTriggerInsideBits(false);
    buffer->SetUsesTriggerInsideBits(true);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(buffer->triggerInsideBits.Test(i));
}

TEST_F(ParticleBufferTest, CopyMovesTheTrailRingAndTheCustomData)
{
    // The ring size is fixed before trails are turned on and before there are particles, so each
    // particle gets three slots.
    buffer->trailStore.SetRingSize(3);
    buffer->SetUsesTrails(true);
    buffer->EnableCustomData(0);
    Fill(4);
    buffer->trailStore.Head(2) = 2;
    buffer->trailStore.Count(2) = 2;
    for (int slot = 0; slot < 3; ++slot)
        buffer->trailStore.Point(2, slot) = TrailPoint{float(slot), 0.0f, 0.0f, 1.0f};
    buffer->customData[0][2][2] = 9.0f;
    // Particle 2 is copied over particle 1. The ring must arrive slot for slot, because the copied
    // head, 2, would point at the wrong entry if the points were reordered. All three slots are
    // compared, although the count is 2.
    buffer->CopyParticle(1, 2);
    EXPECT_EQ(buffer->trailStore.Head(1), 2);
    EXPECT_EQ(buffer->trailStore.Count(1), 2);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(buffer->trailStore.Point(1, slot).x, float(slot));
    EXPECT_EQ(buffer->customData[0][2][1], 9.0f);
}

TEST_F(ParticleBufferTest, CompactRangeMatchesANaiveRemoval)
{
    struct Case
    {
        // Moves the keep particles that start at from down to to, and drops the rest. For {10, 5,
        // 2, 3}, particles 0 and 1 stay, 5, 6 and 7 follow, and 2 to 4, 8 and 9 are gone, leaving
        // 2 + 3 = 5.
        size_t count, from, to, keep;
    };
    // Gaps larger, equal and smaller than the kept block; from = to; everything or nothing kept.
    const Case cases[] = {{10, 5, 2, 3}, {10, 5, 2, 5},  {10, 4, 3, 6}, {12, 6, 6, 4},
                          {8, 3, 1, 5},  {10, 10, 0, 0}, {10, 7, 0, 3}, {6, 2, 1, 0}};
    for (const Case& c : cases)
    {
        // Each case needs a fresh count and capacity, so it uses a buffer of its own, released at
        // the end of the loop, and not the fixture's.
        ParticleBuffer* b = ParticleBuffer::Create();
        b->Reserve(c.count);
        b->Resize(c.count);
        b->EnableSize3D();
        b->SetUsesLightBits(true);
        for (size_t i = 0; i < c.count; ++i)
        {
            b->position[0][i] = float(i);
            // Each channel is derived from the index held in x, so one that did not move along
            // gives a mismatch below.
            b->size[2][i] = float(i) * 2.0f;
            b->randomSeed[i] = uint32_t(i);
            b->lightBits.Set(i, i % 3 == 0);
        }
        // Naive: the particles before to, then up to keep of those from from on.
        std::vector<float> expected;
        for (size_t i = 0; i < c.to; ++i)
            expected.push_back(float(i));
        std::vector<float> kept;
        for (size_t i = c.from; i < std::min(c.from + c.keep, c.count); ++i)
            kept.push_back(float(i));
        b->CompactRange(c.from, c.to, c.keep);
        ASSERT_EQ(b->Count(), c.to + c.keep);
        // Particles before to must stay in place and are compared in order. The kept block is
        // collected apart from them because its order is left open.
        std::vector<float> head, tail;
        for (size_t i = 0; i < b->Count(); ++i)
        {
            const float id = b->position[0][i];
            (i < c.to ? head : tail).push_back(id);
            if (i < c.to || i - c.to < kept.size())
            {
                // Every channel moved with the particle.
                EXPECT_EQ(b->size[2][i], id * 2.0f);
                EXPECT_EQ(b->randomSeed[i], uint32_t(id));
                EXPECT_EQ(b->lightBits.Test(i), size_t(id) % 3 == 0);
            }
        }
        EXPECT_EQ(head, expected) << c.from << " " << c.to << " " << c.keep;
        tail.resize(kept.size());
        // Sorting makes the check accept the kept particles in any order, so only which ones
        // survived matters here, not where each one landed.
        std::sort(tail.begin(), tail.end());
        EXPECT_EQ(tail, kept) << c.from << " " << c.to << " " << c.keep;
        b->Release();
    }
}

TEST_F(ParticleBufferTest, RecordsWithoutOptionalChannels)
{
    Fill(3);
    Particle p[2];
    // The arguments are the number of records and then the first particle, so p[1] is particle 2.
    buffer->ReadParticles(p, 2, 1);
    EXPECT_EQ(p[1].position.x, 2.0f);
    EXPECT_EQ(p[1].initialVelocity.x, 0.0f);
    // Records must be complete even where a channel is off: the axis becomes (0, 1, 0), the speed
    // 0, and the single size 20 is repeated in y and z.
    EXPECT_EQ(p[1].axisOfRotation.y, 1.0f);
    EXPECT_EQ(p[1].rotation.x, 0.0f);
    EXPECT_EQ(p[1].rotation.z, 1.0f);
    EXPECT_EQ(p[1].angularVelocity.z, 0.0f);
    EXPECT_EQ(p[1].startSize.y, 20.0f);
    EXPECT_EQ(p[1].startSize.z, 20.0f);
    // The lifetime is 1 / 0.5 = 2, and at an age of 25 percent 2 · 0.75 = 1.5 of it remains.
    EXPECT_EQ(p[1].startLifetime, 2.0f);
    EXPECT_EQ(p[1].remainingLifetime, 1.5f);
    EXPECT_EQ(p[1].emitAccumulator[0], 0.0f);
    EXPECT_EQ(p[1].randomSeed, 1002u);
}

// Records are read sixteen and eight at a time (where the processor allows),
// then four at a time, with one at a time for the rest (29 records: one step
// of each): all give the same bytes,
// whichever optional channels the buffer keeps.
TEST_F(ParticleBufferTest, RecordsReadInGroupsMatchRecordsReadOneByOne)
{
    // The read starts at particle 1, so float loads begin four bytes past the aligned start of a
    // channel, and particle 30 lies beyond the range read.
    Fill(31);
    // Steps of 0.125 are exact in binary. The axes of a channel get different bases, so an axis
    // mixed up in only one of the two ways of reading is noticed.
    const auto distinct = [&](ParticleChannel<float>& channel, float base)
    {
        for (size_t i = 0; i < buffer->Count(); ++i)
            channel[i] = base + float(i) * 0.125f;
    };
    const auto check = [&](const char* step)
    {
        // One record more than is asked for, filled with a known byte, so that a group step
        // writing too far leaves a trace.
        Particle grouped[30];
        std::memset(static_cast<void*>(grouped), 0xCD, sizeof(grouped));
        buffer->ReadParticles(grouped, 29, 1);
        const Particle* untouched = &grouped[29];
        for (size_t b = 0; b < sizeof(Particle); ++b)
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(untouched)[b], 0xCD) << step << ": written past the records";
        for (size_t k = 0; k < 29; ++k)
        {
            Particle single;
            buffer->ReadParticle(single, 1 + k);
            // Comparing bytes is stricter than comparing floats: 0 and -0 would count as different
            // here.
            EXPECT_EQ(std::memcmp(&grouped[k], &single, sizeof(Particle)), 0) << step << ", record " << k;
        }
    };
    // Ages pass 100 percent from particle 15 on (15 · 7 = 105), so both ways of reading must also
    // agree on the remaining lifetime of particles past their end.
    for (size_t i = 0; i < buffer->Count(); ++i)
        buffer->agePercent[i] = float(i) * 7.0f;
    check("no optional channels");
    buffer->EnableRotationalSpeed();
    distinct(buffer->rotationalSpeed[2], 3.0f);
    buffer->SetEmitAccumulatorCount(1);
    distinct(buffer->emitAccumulator[0], 5.0f);
    check("z spin and one accumulator");
    buffer->EnableRotation3D();
    buffer->EnableSize3D();
    buffer->EnableAxisOfRotation();
    buffer->EnableInitialVelocity();
    buffer->SetEmitAccumulatorCount(2);
    for (int a = 0; a < 3; ++a)
    {
        distinct(buffer->rotation[a], 10.0f * float(a));
        distinct(buffer->rotationalSpeed[a], 20.0f + float(a));
        distinct(buffer->size[a], 30.0f + float(a));
        distinct(buffer->axisOfRotation[a], 40.0f + float(a));
        distinct(buffer->initialVelocity[a], 50.0f + float(a));
    }
    distinct(buffer->emitAccumulator[1], 6.0f);
    check("every channel");
}

TEST_F(ParticleBufferTest, RecordsWriteBackWhatTheChannelsHold)
{
    Fill(2);
    buffer->EnableRotation3D();
    buffer->EnableRotationalSpeed();
    buffer->EnableSize3D();
    buffer->SetEmitAccumulatorCount(1);
    buffer->SetUsesTriggerInsideBits(true);
    // Set beforehand so the test can show that writing a record clears this bit.
    buffer->triggerInsideBits.Set(1, true);
    Particle p{};
    p.position = Vector3f(1, 2, 3);
    p.rotation = Vector3f(0.1f, 0.2f, 0.3f);
    p.angularVelocity = Vector3f(4, 5, 6);
    p.startSize = Vector3f(1, 2, 3);
    p.startColor = ColorRGBA32(9, 8, 7, 6);
    p.randomSeed = 77;
    p.startLifetime = 4.0f;
    p.remainingLifetime = 1.0f;
    p.emitAccumulator[0] = 0.5f;
    p.emitAccumulator[1] = 0.75f;
    buffer->WriteParticles(&p, 1, 1);
    // With 1 of 4 left the age is 100 · (1 − 1/4) = 75, and the lifetime is stored as 1/4.
    EXPECT_EQ(buffer->agePercent[1], 75.0f);
    EXPECT_EQ(buffer->invStartLifetime[1], 0.25f);
    EXPECT_FALSE(buffer->triggerInsideBits.Test(1));
    Particle back;
    buffer->ReadParticles(&back, 1, 1);
    EXPECT_EQ(back.rotation.y, 0.2f);
    EXPECT_EQ(back.angularVelocity.x, 4.0f);
    EXPECT_EQ(back.startSize.z, 3.0f);
    EXPECT_EQ(back.startColor, p.startColor);
    EXPECT_EQ(back.emitAccumulator[0], 0.5f);
    EXPECT_EQ(back.emitAccumulator[1], 0.0f); // one accumulator in use
    EXPECT_EQ(back.remainingLifetime, 1.0f);

    // A start lifetime of 0 or infinity writes age 0.
    for (const float lifetime : {0.0f, std::numeric_limits<float>::infinity()})
    {
        // These two cannot go through the usual formula. A lifetime of 0 would divide by 0, and an
        // infinite one would give 100 · (1 − 0) = 100, a particle at its end instead of a new one.
        p.startLifetime = lifetime;
        buffer->WriteParticles(&p, 1, 0);
        EXPECT_EQ(buffer->agePercent[0], 0.0f) << lifetime;
    }
}

TEST_F(ParticleBufferTest, CustomDataCopiesAtMostTheParticleCount)
{
    Fill(2);
    Vector4f values[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9}};
    EXPECT_EQ(buffer->SetCustomData(0, values, 3), 0u); // the stream is off
    buffer->EnableCustomData(0);
    // Three values are offered for two particles. The third is left out, and the return value
    // tells how many were copied.
    EXPECT_EQ(buffer->SetCustomData(0, values, 3), 2u);
    Vector4f out[3];
    EXPECT_EQ(buffer->GetCustomData(0, out, 3), 2u);
    EXPECT_EQ(out[1].z, 7.0f);
    // Each of the four components has its own channel, indexed by stream, component and particle,
    // so this is w of the first value.
    EXPECT_EQ(buffer->customData[0][3][0], 4.0f);
}

TEST_F(ParticleBufferTest, ClearEmptiesTheParticlesAndTheTriggerLists)
{
    Fill(3);
    buffer->SetUsesTriggerInsideBits(true);
    buffer->triggerInsideBits.Set(2, true);
    // The trigger list holds particle indices, so after Clear the entry 2 would refer to a
    // particle that no longer exists.
    buffer->triggerParticles[kTriggerEventEnter].PushBack(2);
    buffer->SetCollectsCollisionEvents(true);
    buffer->collisionEvents.PushBack(StoredParticleCollision{});
    buffer->Clear();
    EXPECT_EQ(buffer->Count(), 0u);
    EXPECT_TRUE(buffer->triggerParticles[kTriggerEventEnter].Empty());
    EXPECT_FALSE(buffer->triggerInsideBits.Test(2));
    buffer->SetCollectsCollisionEvents(false);
    EXPECT_TRUE(buffer->collisionEvents.Empty());
}

TEST(ParticleChannelTest, StorageNotOwnedIsCopiedWhenTheChannelGrows)
{
    float external[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    ParticleChannel<float> channel;
    // The channel works directly on the caller's array, with four elements in use and room for
    // four.
    channel.AssignExternal(external, 4, 4);
    // A request within the capacity must not allocate, so the channel still points at the caller's
    // array.
    channel.Reserve(2);
    EXPECT_EQ(channel.Data(), external);
    channel.Reserve(8);
    // Growing moves the data to a block the channel owns. The caller's array is on the stack, so
    // it must be neither freed nor changed by this.
    EXPECT_NE(channel.Data(), external);
    EXPECT_TRUE(channel.OwnsStorage());
    EXPECT_EQ(channel.Capacity(), 8u);
    EXPECT_EQ(channel[3], 4.0f);
    EXPECT_EQ(external[0], 1.0f);
}
