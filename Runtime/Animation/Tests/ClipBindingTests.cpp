/*
 * Covers the identity, order and stored forms of curve bindings, the statistics computed from
 * them, and the lookup between curve names, their CRC32 values and indices. Bindings are built
 * with a small helper, then compared, hashed, sorted, counted or sent through the transfer
 * functions. The name tables are shared state for the whole process: lookups build them when
 * needed, and FreeGenericCurveNames drops them, so the name tests free and rebuild them on
 * purpose.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/AnimationData/ClipMuscleConstant.h"
#include "Runtime/AnimationData/GenericBinding.h"
#include "Runtime/AnimationEvaluation/GenericCurveNames.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"

namespace
{
// Path comes after attribute here, the reverse of the stored order, so check the argument
// positions when adding cases. The script reference keeps its default value.
GenericBinding Binding(int32_t typeID, uint32_t attribute, uint32_t path = 0, uint8_t pptr = 0, uint8_t custom = 0)
{
    GenericBinding b;
    b.typeID = typeID;
    b.attribute = attribute;
    b.path = path;
    b.isPPtrCurve = pptr;
    b.customType = custom;
    return b;
}

// The stored form of a version-1 binding: the class itself.
struct VersionOneBinding
{
    uint32_t path = 7;
    uint32_t attribute = 1;
    PPtr<Object> script;
    int32_t classID = 4;
    // Sharing the current type string makes the reader treat this record as an older
    // GenericBinding. Transfer sets no version, whereas the current form's root node carries
    // version 2.
    static const char* GetTypeString() { return "GenericBinding"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.TransferWithTypeString(script, "script", "PPtr<Object>");
        // The class is a plain integer in memory but is stored under the type name "Type*", so the
        // tree describes it the way the reader expects for this form.
        transfer.TransferWithTypeString(classID, "classID", "Type*");
    }
};

TEST_F(BlobReadTest, VersionOneBindingsReadTheirClassAsTypeId)
{
    HeapBlobAllocator heap(kMemTest);
    // The value -1 checks that the sign survives the read.
    for (int32_t classID : {4, -1})
    {
        SCOPED_TRACE(classID);
        VersionOneBinding old;
        old.classID = classID;
        // The odd starting type ID makes a field that was never filled in show up as 123.
        GenericBinding read = Binding(123, 0);
        ASSERT_TRUE(ReadTypeTree(StoreRecord(old, heap), read, heap));
        EXPECT_EQ(read.typeID, classID);
        EXPECT_EQ(read.path, 7u);
    }
    // The current form round-trips, aligned after the two bytes.
    GenericBinding binding = Binding(95, 140, 9, 0, 8);
    const StoredRecord stored = StoreRecord(binding, heap);
    // 28 bytes: path and attribute take 4 each, the script reference 12, the type ID 4, and the
    // two single-byte fields are padded to 4.
    EXPECT_EQ(stored.bytes.size(), 4u + 4 + 12 + 4 + 4);
    EXPECT_EQ(stored.tree.Root().GetNode().version, 2);
    GenericBinding read;
    ASSERT_TRUE(ReadBinary(stored.bytes, read, heap));
    EXPECT_TRUE(GenericBindingEquals(read, binding));
    EXPECT_EQ(read.customType, 8);
}

TEST(GenericBindingTest, RotationsOfOneTransformAreOneBinding)
{
    const GenericBinding quaternion = Binding(4, kBindTransformRotation, 5, 0, 1);
    const GenericBinding euler = Binding(4, kBindTransformEuler, 5, 0, 2);
    EXPECT_TRUE(GenericBindingEquals(quaternion, euler));
    EXPECT_EQ(GenericBindingHash(quaternion), GenericBindingHash(euler));
    // Both rotations hash with attribute 2: 2 * 65537 is 131074, and XOR with path 5 gives 131079.
    // Bindings that compare equal must hash alike, or a hashed container would hold both.
    EXPECT_EQ(GenericBindingHash(quaternion), 5u ^ (2u * 65537u));
    // For positions the custom type does separate two bindings; the exception is for rotations
    // alone.
    EXPECT_FALSE(GenericBindingEquals(Binding(4, 1, 5, 0, 1), Binding(4, 1, 5, 0, 2)));
    EXPECT_FALSE(GenericBindingEquals(quaternion, Binding(4, kBindTransformScale, 5)));

    // Positions, then both rotation kinds together, then scales; by path within.
    std::vector<GenericBinding> bindings = {Binding(4, 3, 1), Binding(4, 4, 2), Binding(114, 0, 0),
                                            Binding(4, 2, 1), Binding(4, 1, 9), Binding(4, 1, 3)};
    // The order is not numeric by attribute: 4 (Euler) sorts with 2 (quaternion) and ahead of 3
    // (scale). The binding of class 114 goes last despite its attribute and path of 0.
    std::sort(bindings.begin(), bindings.end(), GenericBindingLess);
    std::vector<std::pair<uint32_t, uint32_t>> order;
    for (const GenericBinding& b : bindings)
        order.push_back({b.attribute, b.path});
    EXPECT_EQ(order, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}, {1, 9}, {2, 1}, {4, 2}, {3, 1}, {0, 0}}));
    // Among other targets: class, then object-reference curves after float ones.
    EXPECT_TRUE(GenericBindingLess(Binding(95, 0, 5), Binding(114, 0, 1)));
    // The object-reference flag outranks attribute and path: the left side has 9 for both and
    // still comes first.
    EXPECT_TRUE(GenericBindingLess(Binding(114, 9, 9, 0), Binding(114, 0, 0, 1)));
}

TEST(ClipStatsTest, BindingsCountByKind)
{
    ChainedBlockAllocator blob;
    ClipMuscleConstant* constant = NewRecord<ClipMuscleConstant>(blob);
    Clip* clip = NewRecord<Clip>(blob);
    constant->m_Clip.Set(clip);
    clip->m_StreamedClip.curveCount = 6;
    clip->m_DenseClip.m_CurveCount = 3;
    AnimationClipBindingConstant bindings;
    // Seven bindings fill only six counts (2 positions, 1 quaternion, 1 muscle, 1 generic, 1
    // object reference), so one of them is in no kind and adds no curves.
    for (const GenericBinding& b : {Binding(4, 1), Binding(4, 1, 0, 1), Binding(4, 2), Binding(4, 5),
                                    Binding(95, 50, 0, 0, 8), Binding(95, 3), Binding(212, 0, 0, 1)})
        bindings.genericBindings.PushBack(b);
    const ClipStats stats = ComputeClipStats(constant, 640, bindings);
    EXPECT_EQ(stats.size, 640u);
    EXPECT_EQ(stats.position, 2u); // the object-reference flag on a transform binding counts as position
    EXPECT_EQ(stats.quaternion, 1u);
    EXPECT_EQ(stats.euler + stats.scale, 0u);
    EXPECT_EQ(stats.muscle, 1u);
    EXPECT_EQ(stats.generic, 1u);
    EXPECT_EQ(stats.pptr, 1u);
    // A position is worth 3 curves, a quaternion 4, and each muscle, generic or object-reference
    // binding 1: 6 + 4 + 3 = 13.
    EXPECT_EQ(stats.totalCurves, 3u + 3 + 4 + 3);
    EXPECT_EQ(stats.streamCurves, 6u);
    EXPECT_EQ(stats.denseCurves, 3u);
    // With a size of 0 the bindings are not counted, although the same list was counted above.
    EXPECT_EQ(ComputeClipStats(constant, 0, bindings).position, 0u);

    // Percentages are shares of the 13 total curves: 3 / 13 is 23.1% and 6 / 13 is 46.2%.
    EXPECT_STREQ(FormatClipStatsText(1, stats).CStr(),
                 "Clip Count: 1\nCurves Pos: 2 Quat: 1 Euler: 0 Scale: 0 Muscles: 1 Generic: 1 PPtr: 1\n"
                 "Curves Count: 13 Constant: 0 (0.0%) Dense: 3 (23.1%) Stream: 6 (46.2%)\n");
    // A total of 0 must print 0.0% and not the result of a division by zero.
    EXPECT_STREQ(FormatClipStatsText(0, ClipStats()).CStr(),
                 "Clip Count: 0\nCurves Pos: 0 Quat: 0 Euler: 0 Scale: 0 Muscles: 0 Generic: 0 PPtr: 0\n"
                 "Curves Count: 0 Constant: 0 (0.0%) Dense: 0 (0.0%) Stream: 0 (0.0%)\n");
}

TEST(GenericCurveNamesTest, IndicesAndIds)
{
    struct Case
    {
        const char* name;
        int32_t index;
    };
    // Cases sit at group edges: motion 0-6, root 7-13, four goals of seven from 14 to 41, body
    // muscles 42-96, twenty finger muscles per hand from 97 to 136, then eight triples up to 160.
    // An index of -1 means the name is not a curve.
    const Case cases[] = {{"MotionT.x", 0},
                          {"RootQ.w", 13},
                          {"LeftFootT.x", 14},
                          {"RightFootT.x", 21},
                          {"RightHandQ.w", 41},
                          {"Spine Front-Back", 42},
                          {"Right Hand In-Out", 96},
                          {"LeftHand.Thumb.1 Stretched", 97},
                          {"RightHand.Little.3 Stretched", 136},
                          {"SpineTDOF.x", 137},
                          {"RightShoulderTDOF.z", 160},
                          {"GravityWeight", -1},
                          {"RootQ.v", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindGenericCurveIndex(ComputeCRC32OfString(c.name)), c.index);
        if (c.index >= 0)
        {
            EXPECT_STREQ(GetGenericCurveName(c.index), c.name);
        }
    }
    // Every index is found again through its own name.
    for (int32_t i = 0; i < kGenericCurveNameCount; ++i)
        EXPECT_EQ(FindGenericCurveIndex(ComputeCRC32OfString(GetGenericCurveName(i))), i) << GetGenericCurveName(i);
    // GravityWeight has an ID but no curve index, as the -1 above shows. Asking twice checks that
    // a repeated call gives the same value.
    EXPECT_EQ(GetGravityWeightId(), 0x7D7FBE84u);
    EXPECT_EQ(GetGravityWeightId(), 0x7D7FBE84u);
    FreeGenericCurveNames();
    // The lookup has to rebuild the tables that were just freed.
    EXPECT_EQ(FindGenericCurveIndex(ComputeCRC32OfString("RootQ.w")), 13);
}

TEST(GenericCurveNamesTest, BuildingTheTablesAgainKeepsTheFirstTables)
{
    FreeGenericCurveNames();
    BuildGenericCurveNameTables();
    const char* first = GetGenericCurveName(13);
    BuildGenericCurveNameTables();
    // This compares addresses, not text, so it fails if the second build replaces the string. The
    // text itself is compared next.
    EXPECT_EQ(GetGenericCurveName(13), first) << "a second build makes no new names";
    EXPECT_STREQ(first, "RootQ.w");
    // One past the last index gives an empty string, not null.
    EXPECT_STREQ(GetGenericCurveName(kGenericCurveNameCount), "");
    // The pointer in first belongs to the tables and must not be read after this.
    FreeGenericCurveNames();
}
} // namespace
