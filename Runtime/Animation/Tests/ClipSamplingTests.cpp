/*
 * Tests sampling an animation clip, checking a clip for damage, mapping play time to clip time,
 * and storing the constant that wraps a clip. BuildClip makes the same small clip of 9 curves
 * inside a blob allocator, and its records live as long as that allocator. A ClipMemory is made
 * from a clip, carries the stream position from one Sample call to the next, and is destroyed with
 * the heap that made it. The storage tests write a constant, read it into a second blob and then
 * check what came back.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/AnimationData/ClipMuscleConstant.h"
#include "Runtime/AnimationEvaluation/ClipTime.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"

namespace
{
// Copies the bits with memcpy because the stream keeps floats as raw 32-bit words among integer
// words; reading the float through a uint32_t pointer would break the aliasing rules.
uint32_t FloatWord(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// The words of a stream: frames of {time, n, n keys {index, c0..c3}}.
struct StreamBuilder
{
    std::vector<uint32_t> words;
    // Appends one frame of 2 + 5n words for n keys. A key must hold five floats: the curve index,
    // then four coefficients from the cubic one down to the constant. The key {0, 0, 0, 1, 10} is
    // therefore curve 0 with slope 1 and value 10 at the frame's time.
    void Frame(float time, std::initializer_list<std::vector<float>> keys)
    {
        words.push_back(FloatWord(time));
        words.push_back(uint32_t(keys.size()));
        for (const std::vector<float>& key : keys)
        {
            // The index is stored as an integer value, unlike the coefficients, which keep their
            // float bits.
            words.push_back(uint32_t(key[0]));
            for (int c = 1; c <= 4; ++c)
                words.push_back(FloatWord(key[c]));
        }
    }
};

// 2 streamed curves (curve 0 = 10 + t until 1, then 20; curve 1 = 5 + 2t),
// 3 dense curves over 2 frames at 1 per second, 4 constants.
Clip* BuildClip(BlobAllocator& a, const std::vector<uint32_t>* words = nullptr)
{
    Clip* clip = NewRecord<Clip>(a);
    StreamBuilder stream;
    stream.Frame(0.0f, {{0, 0, 0, 1, 10}, {1, 0, 0, 2, 5}});
    stream.Frame(1.0f, {{0, 0, 0, 0, 20}});
    // No test samples a time this late, so the -1 of this key must not show up in a result.
    stream.Frame(1.0e30f, {{1, 0, 0, 0, -1}});
    // A caller's stream replaces the words but nothing else: the clip still has 2 streamed, 3
    // dense and 4 constant curves, even when the stream has keys for curve 0 alone.
    const std::vector<uint32_t>& source = words != nullptr ? *words : stream.words;
    uint32_t* data =
        NewArray(a, clip->m_StreamedClip.m_DataCount, clip->m_StreamedClip.m_Data, uint32_t(source.size()));
    std::copy(source.begin(), source.end(), data);
    clip->m_StreamedClip.curveCount = 2;
    DenseClip& dense = clip->m_DenseClip;
    dense.m_FrameCount = 2;
    dense.m_CurveCount = 3;
    dense.m_SampleRate = 1.0f;
    // The samples are stored row by row: frame 0 is {0, 10, 100} and frame 1 is {1, 20, 300}. The
    // length must equal frames times curves, 2 * 3 = 6, or ValidateClip refuses the clip.
    float* samples = NewArray(a, dense.m_SampleArrayCount, dense.m_SampleArray, 6);
    const float rows[6] = {0, 10, 100, 1, 20, 300};
    std::copy(rows, rows + 6, samples);
    float* constants = NewArray(a, clip->m_ConstantClip.m_DataCount, clip->m_ConstantClip.m_Data, 4);
    for (int i = 0; i < 4; ++i)
        constants[i] = float(7 + i);
    return clip;
}

// Evaluates the clip once and copies the values out before the output is destroyed, so the result
// does not depend on the local heap. The memory belongs to the caller and keeps its position,
// which lets a test sample forwards and backwards with the same one.
std::vector<float> Sample(const Clip& clip, ClipMemory& memory, float time)
{
    HeapBlobAllocator heap(kMemTest);
    ClipOutput* output = CreateClipOutput(clip, heap);
    EvaluateClip(clip, time, memory, *output);
    std::vector<float> values(output->m_Values, output->m_Values + output->m_Count);
    DestroyClipOutput(output, heap);
    return values;
}

// The output holds the streamed curves at 0 and 1, the dense ones at 2 to 4 and the constants at 5
// to 8.
TEST(ClipSamplingTest, StreamedDenseAndConstantPartsFillTheirRanges)
{
    ChainedBlockAllocator blob;
    const Clip* clip = BuildClip(blob);
    EXPECT_EQ(GetClipCurveCount(*clip), 9u);
    HeapBlobAllocator heap(kMemTest);
    ClipMemory* memory = CreateClipMemory(*clip, heap);
    // At 0.5 the streamed curves give 10 + 0.5 and 5 + 2 * 0.5. The dense curves lie halfway
    // between the two rows: 0 to 1 gives 0.5, 10 to 20 gives 15 and 100 to 300 gives 200.
    EXPECT_EQ(Sample(*clip, *memory, 0.5f), (std::vector<float>{10.5f, 6.0f, 0.5f, 15.0f, 200.0f, 7, 8, 9, 10}));
    // A frame's own time includes it.
    EXPECT_EQ(Sample(*clip, *memory, 1.0f)[0], 20.0f);
    // Past the last frame the dense rows clamp to the last one; before the
    // first they clamp to row 0.
    EXPECT_EQ(Sample(*clip, *memory, 5.0f)[4], 300.0f);
    // This also moves the same memory back from time 5 to a time before the first frame.
    EXPECT_EQ(Sample(*clip, *memory, -3.0f)[3], 10.0f);
    DestroyClipMemory(memory, heap);
    // Sample uses a heap of its own, so this count covers just the ClipMemory made here.
    EXPECT_EQ(heap.GetLiveCount(), 0u);
}

// Going back must restore the keys of earlier frames, so a memory that has been ahead gives the
// same values as one that has not been used.
TEST(ClipSamplingTest, SamplingBackwardsEqualsAFreshSample)
{
    ChainedBlockAllocator blob;
    const Clip* clip = BuildClip(blob);
    HeapBlobAllocator heap(kMemTest);
    ClipMemory* used = CreateClipMemory(*clip, heap);
    ClipMemory* fresh = CreateClipMemory(*clip, heap);
    // Time 1.5 lies past the frame at 1, so curve 0 is then on its key of constant 20. The sample
    // at 0.5 has to bring back the key from frame 0, or the result would stay 20.
    Sample(*clip, *used, 1.5f);
    Sample(*clip, *used, 0.5f);
    EXPECT_EQ(Sample(*clip, *used, 0.25f), Sample(*clip, *fresh, 0.25f));
    // The same time twice evaluates the cache again without moving.
    const uint32_t position = used->m_ReadPosition;
    // Curve 1 gives 5 + 2 * 0.25 = 5.5 from the cached key.
    EXPECT_EQ(Sample(*clip, *used, 0.25f)[1], 5.5f);
    EXPECT_EQ(used->m_ReadPosition, position);
    DestroyClipMemory(used, heap);
    DestroyClipMemory(fresh, heap);
}

// The used count covers the parts in output order, so the streamed and dense curves take their
// share first. Of 7 used curves, 2 are streamed and 3 are dense, which leaves 2 constants.
TEST(ClipSamplingTest, UsedCurveCountLimitsTheConstantsCopied)
{
    ChainedBlockAllocator blob;
    const Clip* clip = BuildClip(blob);
    HeapBlobAllocator heap(kMemTest);
    ClipMemory* memory = CreateClipMemory(*clip, 7, heap);
    EXPECT_EQ(memory->m_ConstantCount, 2u);
    const std::vector<float> values = Sample(*clip, *memory, 0.0f);
    EXPECT_EQ(values[5], 7.0f);
    EXPECT_EQ(values[6], 8.0f);
    // The third constant in the clip is 9, so a 0 here shows that it was not copied.
    EXPECT_EQ(values[7], 0.0f);
    DestroyClipMemory(memory, heap);
}

// With no frame left to read, sampling keeps the last keys and extends them: curve 0 is 0 + t,
// which is 100 at time 100. The stream is 2 + 5 = 7 words long, and the read position must stop
// exactly there.
TEST(ClipSamplingTest, StreamWithoutAnUnreachableLastFrameStopsAtItsEnd)
{
    StreamBuilder stream;
    stream.Frame(0.0f, {{0, 0, 0, 1, 0}});
    ChainedBlockAllocator blob;
    const Clip* clip = BuildClip(blob, &stream.words);
    HeapBlobAllocator heap(kMemTest);
    ClipMemory* memory = CreateClipMemory(*clip, heap);
    EXPECT_EQ(Sample(*clip, *memory, 100.0f)[0], 100.0f);
    EXPECT_EQ(memory->m_ReadPosition, stream.words.size());
    DestroyClipMemory(memory, heap);
}

// Each case damages a newly built clip in one way and expects the exact message. The intact clip
// is validated first, which ties a refusal to the damage and not to BuildClip.
TEST(ClipSamplingTest, ValidationRefusesDamagedData)
{
    struct Case
    {
        const char* name;
        void (*damage)(Clip&, BlobAllocator&);
        const char* reason;
    };
    const Case cases[] = {
        {"key curve index",
         [](Clip& c, BlobAllocator&)
         {
             // Words 0 and 1 are the time and key count of the first frame, so word 2 is the curve
             // index of its first key.
             c.m_StreamedClip.m_Data.Get()[2] = 9;
             // The message gives the clip's own curve count, so the changed count of 4 must appear
             // in it.
             c.m_StreamedClip.curveCount = 4;
         },
         "a streamed key has curve index 9 of 4"},
        {"frame past the data", [](Clip& c, BlobAllocator&) { c.m_StreamedClip.m_Data.Get()[1] = 1000; },
         "a streamed frame at word 0 runs past the data"},
        {"short frame header",
         [](Clip& c, BlobAllocator& a)
         {
             // A frame needs two header words, time and key count, so a stream of one word ends
             // inside its first header.
             uint32_t* one = NewArray(a, c.m_StreamedClip.m_DataCount, c.m_StreamedClip.m_Data, 1);
             one[0] = 0;
         },
         "a streamed frame at word 0 runs past the data"},
        {"sample count", [](Clip& c, BlobAllocator&) { c.m_DenseClip.m_FrameCount = 3; },
         "the dense clip holds 6 samples, not 3 frames of 3 curves"},
        {"no frames",
         [](Clip& c, BlobAllocator&)
         {
             // The sample count is cleared together with the frame count. Then 0 frames of 3
             // curves agree with 0 samples, and what is left to refuse is the missing frame
             // itself.
             c.m_DenseClip.m_FrameCount = 0;
             c.m_DenseClip.m_SampleArrayCount = 0;
         },
         "the dense clip has 0 frames for 3 curves"},
        {"negative frames", [](Clip& c, BlobAllocator&) { c.m_DenseClip.m_FrameCount = -2; },
         "the dense clip has -2 frames for 3 curves"},
    };
    ChainedBlockAllocator intact;
    String reason(kMemTest);
    EXPECT_TRUE(ValidateClip(*BuildClip(intact), reason));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChainedBlockAllocator blob;
        Clip* clip = BuildClip(blob);
        // The damage gets the clip's own allocator, so an array it replaces lies in the same blob
        // as the clip.
        c.damage(*clip, blob);
        EXPECT_FALSE(ValidateClip(*clip, reason));
        EXPECT_STREQ(reason.CStr(), c.reason);
    }
}

TEST(ClipTimeTest, LoopingNotLoopingNegativeAndReversed)
{
    struct Case
    {
        float time;
        bool loop;
        float speed;
        bool negative;
        float normalized;
        float loops;
        float clipTime;
    };
    const Case cases[] = {
        {1.25f, true, 1.0f, false, 0.25f, 1.0f, 1.5f},   {1.25f, false, 1.0f, false, 1.0f, 0.0f, 3.0f},
        {-0.25f, true, 1.0f, true, 0.75f, 0.0f, 2.5f},   {0.25f, true, -1.0f, false, 0.75f, 0.0f, 2.5f},
        {0.25f, false, -0.0f, false, 0.75f, 0.0f, 2.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        // No case expects -1, so an output that the function leaves unwritten fails the checks
        // below.
        float normalized = -1.0f, loops = -1.0f;
        EXPECT_FLOAT_EQ(ComputeClipTime(c.time, 1.0f, 3.0f, 0.0f, c.loop, c.speed, normalized, loops, c.negative),
                        c.clipTime);
        EXPECT_FLOAT_EQ(normalized, c.normalized);
        EXPECT_EQ(loops, c.loops);
    }
}

// The stored form of an older constant: one flag for looping.
struct VersionOneConstant
{
    bool m_LoopBlend = true;
    float m_StopTime = 2.0f;
    // Returns the name of the current type, so the old layout stands in for a stored
    // ClipMuscleConstant.
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    // Sets no version, and the test below relies on the stored record then having version 1. Align
    // pads the data after the one-byte flag.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StopTime, "m_StopTime");
        transfer.Transfer(m_LoopBlend, "m_LoopBlend");
        transfer.Align();
    }
};

TEST(ClipMuscleConstantTest, NewConstantDefaults)
{
    const ClipMuscleConstant constant;
    EXPECT_EQ(constant.m_StopTime, 1.0f);
    EXPECT_EQ(constant.m_StartTime, 0.0f);
    EXPECT_TRUE(constant.m_StartAtOrigin);
    EXPECT_TRUE(constant.m_KeepOriginalPositionY);
    EXPECT_FALSE(constant.m_LoopTime);
    EXPECT_TRUE(constant.m_Clip.IsNull());
    // The value -1 marks a slot that names no curve. Validation accepts it but refuses other
    // negative values such as -2.
    for (size_t i = 0; i < kClipMuscleIndexCount; ++i)
        EXPECT_EQ(constant.m_IndexArray[i], -1) << i;
    // The four transforms start as identity: rotation w 1, scale 1 and translation 0.
    for (const xform* x :
         {&constant.m_StartX, &constant.m_StopX, &constant.m_LeftFootStartX, &constant.m_RightFootStartX})
    {
        EXPECT_EQ(x->q.w, 1.0f);
        EXPECT_EQ(x->s.x, 1.0f);
        EXPECT_EQ(x->t.x, 0.0f);
    }
}

// Version 1 had one flag for both meanings, so reading it must copy m_LoopBlend into m_LoopTime.
// From version 2 on the flags are stored apart, and the same copy would turn on looping that the
// data does not ask for.
TEST_F(BlobReadTest, VersionOneLoopBlendAlsoSetsLoopTime)
{
    HeapBlobAllocator heap(kMemTest);
    VersionOneConstant old;
    StoredRecord stored = StoreRecord(old, heap);
    ASSERT_EQ(stored.tree.Root().GetNode().version, 1);
    ChainedBlockAllocator blob;
    ClipMuscleConstant* constant = NewRecord<ClipMuscleConstant>(blob);
    ASSERT_TRUE(ReadTypeTree(stored, *constant, blob));
    EXPECT_TRUE(constant->m_LoopTime);
    EXPECT_EQ(constant->m_StopTime, 2.0f);

    // Current data keeps the two flags apart.
    ClipMuscleConstant current;
    current.m_LoopBlend = true;
    ChainedBlockAllocator writeBlob;
    const StoredRecord currentForm = StoreRecord(current, writeBlob);
    EXPECT_EQ(currentForm.tree.Root().GetNode().version, 2);
    ChainedBlockAllocator readBlob;
    ClipMuscleConstant* read = NewRecord<ClipMuscleConstant>(readBlob);
    ASSERT_TRUE(ReadTypeTree(currentForm, *read, readBlob));
    EXPECT_TRUE(read->m_LoopBlend);
    EXPECT_FALSE(read->m_LoopTime);
}

// Wraps the clip of BuildClip with matching tables. There are 9 start and stop pairs because the
// clip has 9 curves, and slot 13 names curve 8, the last valid one. Changing one count or index by
// a single step can therefore make the constant invalid.
ClipMuscleConstant* BuildConstant(ChainedBlockAllocator& blob)
{
    ClipMuscleConstant* constant = NewRecord<ClipMuscleConstant>(blob);
    constant->m_Clip.Set(BuildClip(blob));
    ValueDelta* deltas = NewArray(blob, constant->m_ValueArrayDeltaCount, constant->m_ValueArrayDelta, 9);
    deltas[8] = {1.0f, 2.0f};
    constant->m_IndexArray[13] = 8;
    constant->m_StopTime = 3.0f;
    return constant;
}

TEST(ClipMuscleConstantTest, BinaryRoundTripAndTheLoadChecks)
{
    ChainedBlockAllocator blob;
    ClipMuscleConstant* constant = BuildConstant(blob);
    String reason(kMemTest);
    ASSERT_TRUE(ValidateClipMuscleConstant(*constant, reason)) << reason.CStr();
    // Slot 13 is the one slot set, and it counts as a root curve but not as a motion curve.
    EXPECT_TRUE(ClipHasRootCurves(*constant));
    EXPECT_FALSE(ClipHasMotionCurves(*constant));

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        const StoredRecord stored = StoreRecord(*constant, blob, bigEndian);
        ChainedBlockAllocator readBlob;
        ClipMuscleConstant* read = NewRecord<ClipMuscleConstant>(readBlob);
        // The reader must be told the same byte order that the record was stored with.
        ASSERT_TRUE(ReadBinary(stored.bytes, *read, readBlob, bigEndian));
        ASSERT_TRUE(ValidateClipMuscleConstant(*read, reason)) << reason.CStr();
        EXPECT_EQ(read->m_StopTime, 3.0f);
        EXPECT_EQ(read->m_IndexArray[13], 8);
        EXPECT_EQ(read->m_ValueArrayDelta.Get()[8].m_Stop, 2.0f);
        HeapBlobAllocator heap(kMemTest);
        ClipMemory* memory = CreateClipMemory(*read->m_Clip.Get(), heap);
        EXPECT_EQ(Sample(*read->m_Clip.Get(), *memory, 0.5f)[0], 10.5f);
        DestroyClipMemory(memory, heap);
    }

    // A stored constant whose clip is empty still reads into one.
    ClipMuscleConstant empty;
    // Storing a null clip writes an empty one, since the binary form has no mark for a missing
    // record. Reading it back therefore gives a clip and a binding that are not null, with 0
    // curves.
    ChainedBlockAllocator emptyBlob;
    const std::vector<uint8_t> bytes = WriteBytes(empty, emptyBlob);
    ChainedBlockAllocator readBlob;
    ClipMuscleConstant* read = NewRecord<ClipMuscleConstant>(readBlob);
    ASSERT_TRUE(ReadBinary(bytes, *read, readBlob));
    ASSERT_FALSE(read->m_Clip.IsNull());
    EXPECT_FALSE(read->m_Clip.Get()->m_Binding.IsNull());
    EXPECT_EQ(GetClipCurveCount(*read), 0u);

    struct Case
    {
        void (*damage)(ClipMuscleConstant&, BlobAllocator&);
        const char* reason;
    };
    // With 9 curves the valid indices are 0 to 8, so 9 is the first one refused. Having no
    // reference values is accepted, as the intact constant shows, but 3 for 9 curves is not. The
    // last case shows that the check goes on into the clip and passes its message up.
    const Case cases[] = {
        {[](ClipMuscleConstant& c, BlobAllocator&) { c.m_ValueArrayDeltaCount = 8; },
         "8 start and stop values for 9 curves"},
        {[](ClipMuscleConstant& c, BlobAllocator& a)
         { NewArray(a, c.m_ValueArrayReferencePoseCount, c.m_ValueArrayReferencePose, 3); },
         "3 reference values for 9 curves"},
        {[](ClipMuscleConstant& c, BlobAllocator&) { c.m_IndexArray[160] = 9; },
         "humanoid slot 160 names curve 9 of 9"},
        {[](ClipMuscleConstant& c, BlobAllocator&) { c.m_IndexArray[3] = -2; }, "humanoid slot 3 names curve -2 of 9"},
        {[](ClipMuscleConstant& c, BlobAllocator&) { c.m_Clip.Get()->m_DenseClip.m_FrameCount = 0; },
         "the dense clip has 0 frames for 3 curves"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reason);
        ChainedBlockAllocator damagedBlob;
        ClipMuscleConstant* damaged = BuildConstant(damagedBlob);
        c.damage(*damaged, damagedBlob);
        EXPECT_FALSE(ValidateClipMuscleConstant(*damaged, reason));
        EXPECT_STREQ(reason.CStr(), c.reason);
    }
}
} // namespace
