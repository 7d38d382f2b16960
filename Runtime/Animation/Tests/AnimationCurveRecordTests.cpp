/*
 * The tests pin down how animation curves and their packed forms look as bytes, and how they are
 * read back. Most build a curve, store it through the blob test helpers and compare the bytes with
 * a hand-written sequence or the re-read curve with the first. Reading is tried both directly from
 * bytes and guided by the type tree, since the second can cope with a missing field. The packed
 * vector tests skip the storing step: they set bits and counts by hand, then check the decoded
 * numbers and which inconsistent counts are refused.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/AnimationData/AnimationCurves.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Tools/SerializedFile/ByteWriter.h"

namespace
{
// The stored form of a curve written before rotation orders existed.
struct OldFloatCurveLayout
{
    DynamicArray<Keyframe> keys{kMemTest};
    int32_t pre = 0;
    int32_t post = 1;

    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(keys, "m_Curve");
        transfer.Transfer(pre, "m_PreInfinity");
        transfer.Transfer(post, "m_PostInfinity");
    }
};

// Gives every value its own number, so swapped keys or components are noticed: key 2, component 1
// gets 1.5 + 21 = 22.5. Slopes differ by component and by direction. All of these fractions are
// exact in binary, so they can be compared bit for bit.
template <class T> void FillKeys(AnimationCurveTpl<T>& curve, int count)
{
    DynamicArray<KeyframeTpl<T>> keys(kMemTest);
    keys.Resize(count);
    for (int k = 0; k < count; ++k)
    {
        keys[k].time = float(k);
        for (int c = 0; c < CurveValueTraits<T>::kComponents; ++c)
        {
            CurveValueTraits<T>::At(keys[k].value, c) = 1.5f + float(k * 10 + c);
            CurveValueTraits<T>::At(keys[k].inSlope, c) = -0.25f * float(c + 1);
            CurveValueTraits<T>::At(keys[k].outSlope, c) = 0.75f * float(c + 1);
        }
    }
    curve.AssignKeys(keys.begin(), keys.end());
}

template <class T> void ExpectSameKeys(const AnimationCurveTpl<T>& a, const AnimationCurveTpl<T>& b)
{
    ASSERT_EQ(a.GetKeyCount(), b.GetKeyCount());
    // Compares raw memory, which is stricter than comparing floats and works only while the key
    // types have no padding; the static_assert on their sizes guards that. The count check above
    // returns early, so memcmp cannot run past the shorter array.
    EXPECT_EQ(std::memcmp(a.GetKeys().Data(), b.GetKeys().Data(), a.GetKeys().Size() * sizeof(KeyframeTpl<T>)), 0);
}

template <class T> void CheckKeySize(size_t bytesPerKey)
{
    HeapBlobAllocator heap(kMemTest);
    AnimationCurveTpl<T> curve(kMemTest);
    FillKeys(curve, 2);
    // Differs from the default 4, so a reader that leaves the field alone is caught.
    curve.SetRotationOrder(1);
    const StoredRecord stored = StoreRecord(curve, heap);
    // A count of 4 bytes, two keys, then three integers of 4 bytes for both infinities and the
    // rotation order. For float keys that is 4 + 32 + 12 = 48.
    EXPECT_EQ(stored.bytes.size(), 4 + 2 * bytesPerKey + 12);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        // The byte order must match between storing and both reads, so the big-endian pass stores
        // the curve anew while the other reuses the record measured above.
        const StoredRecord form = bigEndian ? StoreRecord(curve, heap, true) : stored;
        AnimationCurveTpl<T> binary(kMemTest), guided(kMemTest);
        EXPECT_TRUE(ReadBinary(form.bytes, binary, heap, bigEndian));
        EXPECT_TRUE(ReadTypeTree(form, guided, heap, bigEndian));
        ExpectSameKeys(binary, curve);
        ExpectSameKeys(guided, curve);
        EXPECT_EQ(binary.GetRotationOrder(), 1);
        EXPECT_EQ(guided.GetRotationOrder(), 1);
    }
}

TEST(AnimationCurveRecordTest, KeysOfTheThreeValueTypesAreTheirFloatsOnDisk)
{
    // One time plus value, in slope and out slope: 1 + 3 x 1 floats are 16 bytes, 1 + 3 x 3 are 40
    // and 1 + 3 x 4 are 52.
    static_assert(sizeof(Keyframe) == 16 && sizeof(KeyframeVec3) == 40 && sizeof(KeyframeQuat) == 52);
    CheckKeySize<float>(16);
    CheckKeySize<Vector3f>(40);
    CheckKeySize<Quaternionf>(52);
}

TEST(AnimationCurveRecordTest, EmptyCurveIsCountAndThreeIntegers)
{
    HeapBlobAllocator heap(kMemTest);
    AnimationCurve curve(kMemTest);
    ByteWriter expected;
    // No keys, then the defaults: 2 for each infinity and 4 for the rotation order.
    expected.WriteI32(0);
    expected.WriteI32(2);
    expected.WriteI32(2);
    expected.WriteI32(4);
    EXPECT_EQ(WriteBytes(curve, heap), expected.Bytes());

    // The type tree names the version-2 layout with flags 1 on every field.
    const StoredRecord stored = StoreRecord(curve, heap);
    EXPECT_EQ(stored.tree.Root().GetNode().version, 2);
    EXPECT_EQ(TypeTree::FindByPath(stored.tree.Root(), "m_RotationOrder").GetNode().metaFlags & 1u, 1u);
    EXPECT_EQ(TypeTree::FindByPath(stored.tree.Root(), "m_Curve.Array.data").GetNode().version, 2);
}

TEST_F(BlobReadTest, CurveStoredWithoutRotationOrderKeepsOrderFour)
{
    HeapBlobAllocator heap(kMemTest);
    OldFloatCurveLayout old;
    old.keys.Resize(1);
    old.keys[0].time = 0.5f;
    old.keys[0].value = 3.0f;
    const StoredRecord stored = StoreRecord(old, heap);
    AnimationCurve curve(kMemTest);
    // Only the guided read is used: a direct read has no field names and could not tell that the
    // last integer is absent. The order then keeps the value the curve was constructed with.
    ASSERT_TRUE(ReadTypeTree(stored, curve, heap));
    EXPECT_EQ(curve.GetRotationOrder(), 4);
    EXPECT_EQ(curve.GetStoredPostInfinity(), 1);
    ASSERT_EQ(curve.GetKeyCount(), 1);
    EXPECT_EQ(curve.GetKey(0).value, 3.0f);
    EXPECT_EQ(curve.Evaluate(0.5f), 3.0f);
}

TEST_F(BlobReadTest, FloatCurveClassIdsSurviveWhetherRegisteredOrNot)
{
    HeapBlobAllocator heap(kMemTest);
    struct Case
    {
        int32_t storedId;
        const TypeDescriptor* expected;
    };
    // These are no class, a registered class and an id that nothing is registered for. The last
    // must not turn into null, or its number would be lost on the next save.
    const Case cases[] = {{-1, nullptr}, {4, TypeOf<Transform>()}, {9999, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.storedId);
        FloatCurve written;
        written.path = "Hips/Spine";
        written.attribute = "m_LocalPosition.x";
        written.classID = ResolveCurveTargetType(c.storedId);
        FillKeys(written.curve, 3);
        const StoredRecord stored = StoreRecord(written, heap);
        for (int guided = 0; guided < 2; ++guided)
        {
            FloatCurve read;
            ASSERT_TRUE(guided ? ReadTypeTree(stored, read, heap) : ReadBinary(stored.bytes, read, heap));
            EXPECT_STREQ(read.path.CStr(), "Hips/Spine");
            EXPECT_STREQ(read.attribute.CStr(), "m_LocalPosition.x");
            ExpectSameKeys(read.curve, written.curve);
            if (c.storedId == -1)
                EXPECT_EQ(read.classID, nullptr);
            else
            {
                ASSERT_NE(read.classID, nullptr);
                EXPECT_EQ(read.classID->persistentId, c.storedId);
                if (c.expected != nullptr)
                    EXPECT_EQ(read.classID, c.expected);
                else
                    EXPECT_STREQ(read.classID->className, "[UNREGISTERED]");
                // Written back, the same id is stored.
                EXPECT_EQ(StoreRecord(read, heap).bytes, stored.bytes);
            }
        }
    }
}

TEST(AnimationCurveRecordTest, ObjectReferenceKeyIsTimeThenPersistentPointer)
{
    HeapBlobAllocator heap(kMemTest);
    PPtrCurve curve;
    curve.attribute = "m_Sprite";
    curve.curve.Resize(1);
    curve.curve[0].time = 2.0f;
    ByteWriter expected;
    // The order is one key of time and pointer, attribute, path, class id and a final pointer. An
    // empty pointer takes 12 bytes, a 32-bit and a 64-bit zero, and a null class is stored as -1.
    expected.WriteI32(1);
    expected.WriteFloat(2.0f);
    expected.WriteI32(0);
    expected.WriteI64(0);
    expected.WriteAlignedString("m_Sprite");
    expected.WriteAlignedString("");
    expected.WriteI32(-1);
    expected.WriteI32(0);
    expected.WriteI64(0);
    EXPECT_EQ(WriteBytes(curve, heap), expected.Bytes());
    const StoredRecord stored = StoreRecord(curve, heap);
    EXPECT_STREQ(TypeTree::FindByPath(stored.tree.Root(), "curve.Array.data.value").TypeName(), "PPtr<Object>");
    EXPECT_STREQ(TypeTree::FindByPath(stored.tree.Root(), "classID").TypeName(), "Type*");
}

TEST(PackedBitVectorTest, FloatAndQuaternionDecoding)
{
    PackedFloatVector floats;
    floats.m_NumItems = 2;
    floats.m_BitSize = 8;
    floats.m_Start = -1.0f;
    floats.m_Range = 2.0f;
    floats.m_Data.PushBack(255);
    floats.m_Data.PushBack(0);
    float decoded[2] = {};
    // Each 8-bit item maps to start + item / 255 x range, so 255 gives -1 + 2 = 1 and 0 gives -1.
    // With -1 as the last argument both items are decoded.
    floats.UnpackFloats(decoded, 1, 4, 0, -1);
    EXPECT_EQ(decoded[0], 1.0f);
    EXPECT_EQ(decoded[1], -1.0f);

    // Header 3 omits w: x in 9 bits, y and z in 10. Header 0 omits x: y in 9.
    struct Case
    {
        uint32_t header;
        uint32_t fields[3];
        int bits[3];
        int components[3];
    };
    const Case cases[] = {{3, {0, 1023, 0}, {9, 10, 10}, {0, 1, 2}}, {0, {511, 0, 1023}, {9, 10, 10}, {1, 2, 3}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.header);
        PackedQuatVector quats;
        quats.m_NumItems = 1;
        quats.m_Data.Resize(4);
        // Cleared first so that the buffer holds nothing but the bits written below.
        std::memset(quats.m_Data.Data(), 0, 4);
        uint64_t position = 0;
        WritePackedBits(quats.m_Data.Data(), position, 3, c.header);
        // The position is advanced by hand after each write. The header's 3 bits and fields of 9,
        // 10 and 10 add up to 32, exactly the 4 bytes of one rotation.
        position += 3;
        for (int i = 0; i < 3; ++i)
        {
            WritePackedBits(quats.m_Data.Data(), position, c.bits[i], c.fields[i]);
            position += c.bits[i];
        }
        ASSERT_EQ(position, 32u);
        float q[4] = {};
        quats.UnpackRotations(q);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(q[c.components[i]], float(c.fields[i]) / (float((1u << c.bits[i]) - 1) * 0.5f) - 1.0f);
    }
}

TEST(PackedBitVectorTest, CompressedCurveTimesAndTheLoadChecks)
{
    QuaternionCurve source;
    CompressedAnimationCurve compressed;
    // Times are stored as steps from the key before, in hundredths of a second. Adding them up
    // gives 0, 100 and 150, that is 0, 1 and 1.5 seconds.
    const uint32_t deltas[3] = {0, 100, 50};
    compressed.m_Times.PackInts(deltas, 3);
    const float identity[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    compressed.m_Values.PackRotations(identity, 3);
    // Twelve slopes for three keys, four to a key.
    const float slopes[12] = {};
    compressed.m_Slopes.PackFloats(slopes, 1, 4, 12, 6, false);
    ASSERT_TRUE(compressed.IsConsistent());
    QuaternionCurve out;
    ASSERT_TRUE(compressed.DecompressTo(out));
    ASSERT_EQ(out.curve.GetKeyCount(), 3);
    EXPECT_EQ(out.curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(out.curve.GetKey(1).time, 1.0f);
    EXPECT_EQ(out.curve.GetKey(2).time, 1.5f);

    // Each fault alone makes the curve refused.
    {
        // Every case starts from a fresh copy of the consistent curve, so faults do not add up. A
        // width of 33 bits is more than a 32-bit item can hold.
        CompressedAnimationCurve wide = compressed;
        wide.m_Times.m_BitSize = 33;
        EXPECT_FALSE(wide.IsConsistent());
    }
    {
        CompressedAnimationCurve shortData = compressed;
        shortData.m_Times.m_NumItems = 300; // 300 × 7 bits need more bytes than stored
        EXPECT_FALSE(shortData.IsConsistent());
    }
    {
        // The exception among these cases: a surplus byte is accepted, because the check asks for
        // enough data and not for an exact size.
        CompressedAnimationCurve extraBytes = compressed;
        extraBytes.m_Times.m_Data.PushBack(0);
        EXPECT_TRUE(extraBytes.IsConsistent());
    }
    {
        CompressedAnimationCurve counts = compressed;
        // Three key times but two rotations.
        counts.m_Values.m_NumItems = 2;
        EXPECT_FALSE(counts.IsConsistent());
    }
    {
        CompressedAnimationCurve quatBytes = compressed;
        // Three rotations of 32 bits need 12 bytes, so 11 fall one short although the item counts
        // still agree.
        quatBytes.m_Values.m_Data.Resize(11);
        EXPECT_FALSE(quatBytes.IsConsistent());
    }
    {
        CompressedAnimationCurve slopeCount = compressed;
        // Thirteen is not a whole number of slopes for three keys.
        slopeCount.m_Slopes.m_NumItems = 13;
        EXPECT_FALSE(slopeCount.IsConsistent());
    }
}
} // namespace
