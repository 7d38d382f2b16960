/*
 * Tests the spin lock's read guard, the locked sorted set, the creation of registered textures and
 * the weighted spherical-harmonics sum. The lock tests set and read the lock word directly: a
 * positive value counts readers, kWriter marks a writer and 0 means free. The texture tests rely
 * on the static registration object, which is handed the function that registers the texture
 * classes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/GI/Enlighten/SharedRoutines.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
void RegisterTextureClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry,
                               {{"Texture", &Texture::RegisterClass}, {"Texture2D", &Texture2D::RegisterClass}});
}
const TypeSystemTestRegistration s_Registration(&RegisterTextureClasses);

TEST(SpinReadGuardTest, AddsOneReaderWhileHeldAndGivesItBack)
{
    // Starting from 3 as well as 0 shows that the guard adds to the count instead of setting it: 3
    // becomes 4 inside the scope and 3 again after it.
    for (int32_t readers : {0, 3})
    {
        std::atomic<int32_t> word{readers};
        {
            SpinReadGuard guard(&word);
            EXPECT_EQ(word.load(), readers + 1);
        }
        EXPECT_EQ(word.load(), readers);
    }
}

TEST(LockedSortedIntSetTest, FindsSignedMembersAndLeavesTheWordAsItWas)
{
    // Ascending order with a negative and a duplicate. A search comparing as unsigned would take
    // -5 for a value above 9 and miss it.
    const int32_t values[] = {-5, 2, 2, 9};
    LockedSortedIntSet set;
    set.begin = values;
    set.end = values + 4;
    set.lock.word = 2; // two other readers
    for (int32_t present : {-5, 2, 9})
        EXPECT_TRUE(set.Contains(present)) << present;
    // One value below the first, one in the gap between 2 and 9, one above the last.
    for (int32_t absent : {-6, 3, 10})
        EXPECT_FALSE(set.Contains(absent)) << absent;
    EXPECT_EQ(set.lock.word.load(), 2);

    // Neither begin nor end is set, so the defaults alone must answer false.
    LockedSortedIntSet empty;
    EXPECT_FALSE(empty.Contains(0));
}

TEST(SpinReadGuardConcurrencyTest, ReaderWaitsForTheWriterToStoreZero)
{
    // The word starts out held by a writer, so the reader cannot get past its guard until the
    // store of 0 below.
    std::atomic<int32_t> word{ReadWriteSpinLock::kWriter};
    std::atomic<bool> taken{false};
    int32_t guarded = 0; // written by the writer, read by the reader under the word
    std::thread reader(
        [&]
        {
            SpinReadGuard guard(&word);
            EXPECT_EQ(guarded, 7);
            // The writer's mark is gone and this is the only reader, so the count is exactly 1.
            EXPECT_EQ(word.load(), 1);
            taken.store(true);
        });
    // Gives the reader time to reach the guard. If it starts later than that, the next check still
    // passes; it just proves less.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(taken.load());
    // A plain int, so it must be written before the release store. The other order would let the
    // reader race with this write.
    guarded = 7;
    word.store(0, std::memory_order_release);
    reader.join();
    EXPECT_TRUE(taken.load());
    EXPECT_EQ(word.load(), 0);
}

TEST(SpinReadGuardConcurrencyTest, WriterExcludesManyReaders)
{
    std::atomic<int32_t> word{0};
    // Not atomic on purpose: only the lock word keeps the writer and the readers apart.
    int32_t counter = 0;
    std::atomic<bool> stop{false};
    std::thread writer(
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                // A failed exchange puts the value it saw into expected. Without the reset, the
                // next try could replace a reader count such as 2 with the writer's mark.
                int32_t expected = 0;
                while (!word.compare_exchange_weak(expected, ReadWriteSpinLock::kWriter, std::memory_order_acquire))
                    expected = 0;
                // The counter is odd between the two increments, so a reader overlapping the
                // writer can see an odd value.
                ++counter;
                ++counter;
                word.store(0, std::memory_order_release);
            }
            stop.store(true);
        });
    std::thread readers[3];
    for (std::thread& t : readers)
        t = std::thread(
            [&]
            {
                while (!stop.load())
                {
                    // Held for one pass only, so that the count can fall to 0 and let the writer
                    // in.
                    SpinReadGuard guard(&word);
                    EXPECT_EQ(counter % 2, 0);
                }
            });
    writer.join();
    for (std::thread& t : readers)
        t.join();
    // 2000 rounds of two increments each.
    EXPECT_EQ(counter, 4000);
    EXPECT_EQ(word.load(), 0);
}

// Records what the object knew of itself when reset and awoken.
class RecordingTexture : public Texture2D
{
public:
    RecordingTexture(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode) {}
    void Reset() override
    {
        // The lookup runs inside Reset, so it finds the object only if its ID was registered
        // before this call.
        resetID = GetInstanceID();
        resetFound = Object::FindByInstanceID(resetID) == this;
        // awakeMode stays at -1 until OnCreatedOrLoaded stores a mode, so a negative value means
        // the object is not yet awake.
        resetBeforeAwake = awakeMode < 0;
        Texture2D::Reset();
    }
    void OnCreatedOrLoaded(AwakeMode mode) override
    {
        awakeMode = mode;
        Texture2D::OnCreatedOrLoaded(mode);
    }
    int32_t resetID = 0;
    bool resetFound = false;
    bool resetBeforeAwake = false;
    int32_t awakeMode = -1;
};

TEST(NewTexture2DTest, RegistersBeforeResetAndAwakesWithTheMode)
{
    RecordingTexture* recording = NewRegisteredObject<RecordingTexture>(4, kMemBaseObject);
    EXPECT_NE(recording->resetID, 0);
    EXPECT_TRUE(recording->resetFound);
    EXPECT_TRUE(recording->resetBeforeAwake);
    EXPECT_EQ(recording->awakeMode, 4);
    DestroyObjectInstance(recording);

    Texture2D* texture = NewTexture2D(4, kMemBaseObject);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Object::FindByInstanceID(texture->GetInstanceID()), texture);
    EXPECT_EQ(texture->GetDataWidth(), 0);
    DestroyObjectInstance(texture);
}

TEST(AddWeightedBasisTest, AddsEachChannelsWeightTimesTheBasis)
{
    // Nine basis values, then three of padding. The padding is not zero, so adding it by mistake
    // would show as an error of 9 in the red-only case.
    alignas(16) const float basis[12] = {0.5f, -1.0f, 2.0f, 0.25f, 3.0f, -0.5f, 1.5f, 4.0f, -2.0f, 9.0f, 9.0f, 9.0f};
    alignas(16) const float zero[12] = {};
    // Each channel's weight fills four floats in a row: red, then green, then blue.
    alignas(16) const float redOnly[12] = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    alignas(16) const float mixed[12] = {2, 2, 2, 2, 0.5f, 0.5f, 0.5f, 0.5f, -1, -1, -1, -1};

    // Distinct starting values tell adding apart from overwriting.
    SphericalHarmonicsL2 start;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        start.sh[i] = float(i) * 0.1f;

    // Zero weights must leave the values exactly equal, so the red-only call below still begins
    // from start.
    SphericalHarmonicsL2 sh = start;
    AddWeightedBasis(sh, basis, zero);
    EXPECT_EQ(sh, start);

    AddWeightedBasis(sh, basis, redOnly);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_FLOAT_EQ(sh.sh[i], start.sh[i] + (i < 9 ? basis[i] : 0.0f)) << i;

    sh = start;
    AddWeightedBasis(sh, basis, mixed);
    // For red's coefficient 1 this expects 0.1 + 2 * -1 = -1.9.
    const float weights[3] = {2.0f, 0.5f, -1.0f};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 9; ++k)
            EXPECT_FLOAT_EQ(sh.GetCoefficient(c, k), start.GetCoefficient(c, k) + weights[c] * basis[k]);
}
} // namespace
