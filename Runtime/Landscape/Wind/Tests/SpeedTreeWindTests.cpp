/*
 * Checks the stored form of the wind asset and the behaviour of the wind model over time. The
 * storage tests fill a wind with a recognizable pattern, write it, and compare what comes back bit
 * for bit, through native, byte-swapped and type-tree reads. The model tests need no asset: they
 * set a few parameters on a bare SpeedTreeWind, step it with Advance at chosen times and read the
 * current values and shader vectors. Since Advance measures from the last time it was given, the
 * order of the calls within a test matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Runtime/Foundation/Serialize/BinaryReadTransfer.h"
#include "Runtime/Foundation/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Foundation/Serialize/MemoryCaches.h"
#include "Runtime/Foundation/Serialize/TypeTree.h"
#include "Runtime/Foundation/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Foundation/Serialize/TypeTreeReadTransfer.h"
#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Objects/CoreClassRegistration.h"
#include "Runtime/Rendering/Tests/TypeSystemTestEnvironment.h"
#include "Tools/SerializedFile/TypeTreeBuilder.h"

namespace
{
// Lists the base class ahead of the asset class derived from it.
void RegisterWindAssetClasses(TypeRegistry& registry)
{
    RegisterMissingTestClasses(registry, {{"NamedObject", &NamedObject::RegisterClass},
                                          {"SpeedTreeWindAsset", &SpeedTreeWindAsset::RegisterClass}});
}
// Constructed during static initialization, so the function is handed over before gtest runs a
// test that produces an asset.
const TypeSystemTestRegistration s_Registration(&RegisterWindAssetClasses);

// Plain numbers rather than sizeof expressions, so they do not follow a change to the structs: 337
// floats x 4 + 28 options = 1376.
constexpr size_t kStoredWindBytes = 1376;
// 333 parameters, 3 anchor components and the branch length.
constexpr size_t kStoredWindFloats = 337;

// Every stored float a distinct value (including the ones nothing reads) and
// every other option set.
void FillPattern(SpeedTreeWind& wind)
{
    // Treats the start of the wind as one float array. This holds because m_sParams is the first
    // member and the header asserts that the options begin right after 337 floats.
    float* floats = reinterpret_cast<float*>(&wind);
    // The values run from 0.5 to 420.5 in steps of 1.25. All are exact in a float, so bitwise
    // comparison is fair, and a field read from a neighbour's place shows up.
    for (size_t i = 0; i < kStoredWindFloats; ++i)
        floats[i] = 0.5f + static_cast<float>(i) * 1.25f;
    // Alternating values make a shift by one option visible.
    for (int i = 0; i < kWindOptionCount; ++i)
        wind.m_abOptions[i] = (i % 2) == 1;
}

// The wind is not const because the same Transfer member also serves reading.
DynamicArray<uint8_t> WriteWind(SpeedTreeWind& wind)
{
    DynamicArray<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(bytes, 0);
    writer.Transfer(wind, "m_Wind");
    writer.Complete();
    return bytes;
}

TEST(SpeedTreeWindAssetTest, StoredFormIs1376BytesAndRoundTripsBitForBitAlsoByteSwapped)
{
    SpeedTreeWind source;
    FillPattern(source);
    DynamicArray<uint8_t> bytes = WriteWind(source);
    ASSERT_EQ(bytes.Size(), kStoredWindBytes);
    EXPECT_EQ(memcmp(bytes.Data(), &source, kStoredWindBytes), 0); // no padding: the memory layout itself

    SpeedTreeWind native;
    {
        BinaryReadTransfer reader(bytes.Data(), bytes.Size(), 0, kMemBaseObject);
        reader.Transfer(native, "m_Wind");
        // The read must also consume the stored bytes to the end, which comparing the values alone
        // would not show.
        EXPECT_EQ(reader.GetPosition(), kStoredWindBytes);
    }
    // Compares the stored part only; the runtime members behind it are not in the bytes.
    EXPECT_EQ(memcmp(&native, &source, kStoredWindBytes), 0);

    // A big-endian file: every float reversed, the option bytes as they are.
    DynamicArray<uint8_t> swapped = bytes;
    for (size_t i = 0; i < kStoredWindFloats; ++i)
        std::reverse(swapped.Data() + 4 * i, swapped.Data() + 4 * i + 4);
    SpeedTreeWind fromSwapped;
    {
        SwappedBinaryReadTransfer reader(swapped.Data(), swapped.Size(), 0, kMemBaseObject);
        reader.Transfer(fromSwapped, "m_Wind");
    }
    EXPECT_EQ(memcmp(&fromSwapped, &source, kStoredWindBytes), 0);
}

// Builds the tree from a whole asset, so the paths start at the field "m_Wind" and go on by stored
// field names, not C++ member names: m_BranchLevel2 is found as "BranchLevel2".
TEST(SpeedTreeWindAssetTest, TypeTreeNamesEveryCurveEntryAndTheOptions)
{
    SpeedTreeWindAsset* asset = Object::Produce<SpeedTreeWindAsset>();
    TypeTree tree;
    {
        TypeTreeBuildTransfer builder(tree, 0);
        asset->TransferTypeTreeBuild(builder);
    }
    const TypeTreeCursor wind = TypeTree::FindByPath(tree.Root(), "m_Wind");
    ASSERT_FALSE(wind.IsEmpty());
    EXPECT_STREQ(wind.TypeName(), "SpeedTreeWind");
    // The wind has a fixed size in the tree because its curves are single fields, with no
    // variable-length array among them.
    EXPECT_EQ(wind.GetNode().byteSize, static_cast<int32_t>(kStoredWindBytes));
    const struct
    {
        const char* path;
        const char* type;
    } expected[] = {
        {"m_Wind.m_sParams.Oscillation3_9", "float"},
        {"m_Wind.m_sParams.m_afGlobalDistance_0", "float"},
        {"m_Wind.m_sParams.BranchLevel2", "SBranchWindLevel"},
        {"m_Wind.m_sParams.BranchLevel1.m_afWhip_9", "float"},
        {"m_Wind.m_sParams.LeafGroup1.m_afTumbleDirectionAdherence_4", "float"},
        {"m_Wind.m_sParams.LeafGroup2", "SWindGroup"},
        {"m_Wind.m_sParams.m_fGustFallScalar", "float"},
        {"m_Wind.BranchWindAnchor2", "float"},
        {"m_Wind.BRANCH_DIRECTIONAL_2", "bool"},
        {"m_Wind.ROLLING", "bool"},
    };
    for (const auto& row : expected)
    {
        const TypeTreeCursor node = TypeTree::FindByPath(tree.Root(), row.path);
        // The ASSERT leaves the test before an empty cursor is asked for its type name.
        ASSERT_FALSE(node.IsEmpty()) << row.path;
        EXPECT_STREQ(node.TypeName(), row.type) << row.path;
    }
    // SParams is a type name, not a field name, so it must not appear as an extra level in the
    // path.
    EXPECT_EQ(TypeTree::FindByPath(tree.Root(), "m_Wind.m_sParams.SParams").IsEmpty(), true);
    DestroyObjectInstance(asset);
}

// Copies a built tree into a hand-made one, leaving out one named subtree.
void CopyWithout(TypeTreeBuilder& out, const TypeTreeCursor& node, const char* skipped)
{
    for (TypeTreeCursor child = node.FirstChild(); !child.IsEmpty(); child = child.NextSibling())
    {
        // Compares names at each depth of the recursion, so a field of this name is dropped with
        // its whole subtree wherever it occurs.
        if (strcmp(child.FieldName(), skipped) == 0)
            continue;
        // Strings are handled before the child count is looked at, so the recursion does not enter
        // them.
        if (strcmp(child.TypeName(), "string") == 0)
            out.String(child.FieldName());
        else if (child.ChildCount() == 0)
            out.Field(child.FieldName(), child.TypeName(), child.GetNode().byteSize);
        else
        {
            out.Begin(child.FieldName(), child.TypeName());
            // Only the children of the given node are copied; the node itself comes from Begin
            // here, or from the TypeTreeBuilder constructor for the root.
            CopyWithout(out, child, skipped);
            out.End();
        }
    }
}

// A patterned asset's built tree and stored bytes.
struct StoredWindAsset
{
    // Owned by this struct and destroyed with it, so pointers taken from source must not outlive
    // the StoredWindAsset.
    SpeedTreeWindAsset* source = Object::Produce<SpeedTreeWindAsset>();
    TypeTree tree;
    DynamicArray<uint8_t> bytes{kMemTempAlloc};
    StoredWindAsset()
    {
        FillPattern(source->GetWind());
        TypeTreeBuildTransfer builder(tree, 0);
        source->TransferTypeTreeBuild(builder);
        // Tree and bytes come from the same asset, so they describe the same fields in the same
        // order; a test that cuts one must cut the other to match.
        BinaryWriteTransfer writer(bytes, 0);
        source->TransferBinaryWrite(writer);
    }
    ~StoredWindAsset() { DestroyObjectInstance(source); }
};

// A new asset read from the bytes through a stored tree.
SpeedTreeWindAsset* ReadThroughTree(const TypeTree& stored, const DynamicArray<uint8_t>& bytes)
{
    // Starts with the default values, which stay wherever the stored tree has no matching field.
    // The caller must destroy the returned asset.
    SpeedTreeWindAsset* loaded = Object::Produce<SpeedTreeWindAsset>();
    BlockArrayCacheReader cache(bytes.Data(), bytes.Size());
    TypeTreeReadTransfer reader;
    reader.SetupReadTypeTree(stored.Root(), 0, bytes.Size(), 0, kMemBaseObject);
    reader.GetCachedReader().InitRead(cache, 0, bytes.Size());
    loaded->TransferTypeTreeRead(reader);
    EXPECT_FALSE(reader.IsCorrupt());
    return loaded;
}

TEST(SpeedTreeWindAssetTest, StoredTreeWithoutTheSecondLeafGroupKeepsItsDefaults)
{
    StoredWindAsset stored;
    SpeedTreeWindAsset* source = stored.source;
    TypeTreeBuilder old("SpeedTreeWindAsset");
    CopyWithout(old, stored.tree.Root(), "LeafGroup2");
    // The empty name takes 4 bytes; the second leaf group's 224 bytes go.
    DynamicArray<uint8_t> bytes = stored.bytes;
    // The offset in SParams is also the offset in the stored wind, because the parameters come
    // first and have no padding: 4 + 248 floats x 4 = 996.
    const size_t groupAt = 4 + offsetof(SParams, m_LeafGroup2);
    bytes.Erase(groupAt, sizeof(SWindGroup));
    SpeedTreeWindAsset* loaded = ReadThroughTree(old.Finish(), bytes);

    const SWindGroup& group = loaded->GetWind().m_sParams.m_LeafGroup2;
    // These values can only be the defaults: in the pattern, this group starts at 0.5 + 248 x 1.25
    // = 310.5.
    EXPECT_EQ(group.m_fTwitchSharpness, 20.0f);
    EXPECT_EQ(group.m_fLeewardScalar, 1.0f);
    EXPECT_EQ(group.m_fRollSpeed, 0.3f);
    EXPECT_EQ(group.m_afRippleDistance[3], 0.0f);
    // Everything around it came from the file.
    EXPECT_EQ(memcmp(&loaded->GetWind().m_sParams.m_LeafGroup1, &source->GetWind().m_sParams.m_LeafGroup1,
                     sizeof(SWindGroup)),
              0);
    // This value and the options lie behind the removed group, so they match only if reading went
    // on at the right byte after the gap.
    EXPECT_EQ(loaded->GetWind().m_sParams.m_fGustFallScalar, source->GetWind().m_sParams.m_fGustFallScalar);
    EXPECT_EQ(memcmp(loaded->GetWind().m_abOptions, source->GetWind().m_abOptions, kWindOptionCount), 0);
    DestroyObjectInstance(loaded);
}

// Strength s falls at position 9 * s of the curve. With entries 0, 10, ... 90, strength 0.5 is
// position 4.5, halfway between 40 and 50. A negative strength reads as 0.
TEST(SpeedTreeWindTest, CurvesReadByStrengthBetweenTheirEntries)
{
    float curve[kWindCurveSize];
    for (int i = 0; i < kWindCurveSize; ++i)
        curve[i] = static_cast<float>(i * 10);
    EXPECT_EQ(SpeedTreeWind::CurveAt(curve, 0.0f), 0.0f);
    EXPECT_EQ(SpeedTreeWind::CurveAt(curve, 1.0f), 90.0f);
    EXPECT_NEAR(SpeedTreeWind::CurveAt(curve, 0.5f), 45.0f, 1e-4f);
    EXPECT_EQ(SpeedTreeWind::CurveAt(curve, -0.5f), 0.0f);
}

// A wind with oscillation rate r on every row at every strength.
SpeedTreeWind WindWithRate(float rate)
{
    SpeedTreeWind wind;
    for (auto& row : wind.m_sParams.m_afOscillation)
        std::fill(row, row + kWindCurveSize, rate);
    return wind;
}

TEST(SpeedTreeWindTest, FirstAdvanceHasNoElapsedTimeAndLaterOnesGrowThePhases)
{
    SpeedTreeWind wind = WindWithRate(2.0f);
    // There is no earlier time to measure from, so the phases stay 0 instead of jumping by 10 s of
    // motion.
    wind.Advance(true, 10.0);
    EXPECT_EQ(wind.GetOscillationPhases()[0], 0.0f);
    EXPECT_EQ(wind.GetLastTime(), 10.0);
    wind.Advance(true, 10.5);
    // 0.5 s at rate 2 gives a delta of 1, which is added to a phase of 0.
    EXPECT_EQ(wind.GetOscillationDeltas()[4], 1.0f);
    EXPECT_EQ(wind.GetOscillationPhases()[9], 1.0f);
    // The phases appear in their components.
    EXPECT_EQ(wind.GetShaderVector(kWindVectorGlobal).x, 1.0f);
    EXPECT_EQ(wind.GetShaderVector(kWindVectorLeaf2Twitch).z, 1.0f);

    // A calm advance writes the calm vectors and leaves phases and deltas.
    wind.Advance(false, 20.0);
    EXPECT_EQ(wind.GetOscillationPhases()[9], 1.0f);
    EXPECT_EQ(wind.GetOscillationDeltas()[4], 1.0f);
    const Vector4f global = wind.GetShaderVector(kWindVectorGlobal);
    EXPECT_EQ(global.x, 0.0f);
    EXPECT_EQ(global.z, 1.0f);
    EXPECT_EQ(global.w, 1.0f);
    EXPECT_EQ(wind.GetShaderVector(kWindVectorVector).x, 1.0f);
    EXPECT_EQ(wind.GetShaderVector(kWindVectorFrondRipple).w, 1.0f);
    EXPECT_EQ(wind.GetShaderVector(kWindVectorLeaf1Ripple).z, 1.0f);
    wind.Advance(true, 21.0); // continues from the kept phases
    // 1 + 1 s x 2 = 3. The calm advance also moved the last time to 20; measured from 10.5 the
    // phase would have grown by 21.
    EXPECT_EQ(wind.GetOscillationPhases()[9], 3.0f);
}

TEST(SpeedTreeWindTest, OppositeDirectionsKeepTheStartUntilTheMidpointThenSwitch)
{
    SpeedTreeWind wind;
    wind.m_sParams.m_fDirectionResponse = 2.0f; // opposite: the whole response, 2 s
    // Sets the last time to 0, so the change requested next runs from 0 to 2 s with its midpoint
    // at 1.
    wind.Advance(true, 0.0);
    wind.SetDirectionAndStrength(Vector4f(-1, 0, 0, 0));
    wind.Advance(true, 0.9);
    // Shortly before the midpoint the direction is still the full start vector, not a shortened
    // blend.
    EXPECT_EQ(wind.GetCurrentDirection(), Vector3f(1, 0, 0));
    wind.Advance(true, 1.0); // the midpoint itself: the blend passes through zero
    EXPECT_EQ(wind.GetCurrentDirection(), Vector3f(0, 0, 0));
    wind.Advance(true, 1.1);
    EXPECT_EQ(wind.GetCurrentDirection(), Vector3f(-1, 0, 0));
    EXPECT_EQ(wind.GetShaderVector(kWindVectorVector).x, -1.0f);
}

// Covers a change that arrives on time, with a 4 s response giving half the strength at 2 s and
// exactly the target at 4 s, and one whose response of 0 leaves the strength at its start value.
TEST(SpeedTreeWindTest, StrengthEasesOverItsResponseAndAZeroResponseNeverArrives)
{
    SpeedTreeWind wind;
    wind.m_sParams.m_fStrengthResponse = 4.0f;
    wind.Advance(true, 0.0);
    wind.SetDirectionAndStrength(Vector4f(1, 0, 0, 1)); // change 1: the whole response
    wind.Advance(true, 2.0);
    EXPECT_FLOAT_EQ(wind.GetCurrentStrength(), 0.5f);
    wind.Advance(true, 4.0);
    EXPECT_EQ(wind.GetCurrentStrength(), 1.0f);
    EXPECT_EQ(wind.GetShaderVector(kWindVectorVector).w, 1.0f);

    SpeedTreeWind stuck;
    stuck.m_sParams.m_fStrengthResponse = 0.0f;
    stuck.Advance(true, 0.0);
    stuck.SetDirectionAndStrength(Vector4f(1, 0, 0, 0.7f));
    stuck.Advance(true, 5.0);
    EXPECT_EQ(stuck.GetCurrentStrength(), 0.0f);
}

TEST(SpeedTreeWindTest, VectorsFollowTheParametersAtTheEffectiveStrength)
{
    // With the strength at its default 0, curves are read at entry 0, which is why only the [0]
    // entries are set below.
    SpeedTreeWind wind = WindWithRate(0.0f);
    SParams& p = wind.m_sParams;
    p.m_fGlobalHeight = 0.0f;
    p.m_afGlobalDistance[0] = 3.0f;
    p.m_BranchLevel1.m_afDirectionAdherence[0] = 2.0f;
    p.m_BranchLevel2.m_afDirectionAdherence[0] = 5.0f;
    wind.m_fMaxBranchLevel1Length = 4.0f;
    // Only level 1 gets the option: its adherence becomes 2 x 4 = 8, while level 2 keeps its plain
    // 5.
    wind.m_abOptions[kWindOption_BRANCH_DIRECTIONAL_1] = true;
    wind.m_afBranchWindAnchor[1] = 3.0f;
    p.m_afOscillation[8][0] = 2.0f; // leaf group 2 twitches, group 1 does not
    wind.Advance(true, 0.0);

    const Vector4f global = wind.GetShaderVector(kWindVectorGlobal);
    EXPECT_EQ(global.y, 3.0f);
    EXPECT_EQ(global.z, 1.0f); // height 0 gives 1
    // The w component is the height exponent, here its default of 2.
    EXPECT_EQ(global.w, 2.0f);
    const Vector4f adherences = wind.GetShaderVector(kWindVectorBranchAdherences);
    EXPECT_EQ(adherences.y, 8.0f); // scaled by the length: the option is set
    EXPECT_EQ(adherences.z, 5.0f);
    // A rate of 0 must give 0 here, although the value for group 2 below uses the reciprocal of
    // its rate.
    EXPECT_EQ(wind.GetShaderVector(kWindVectorLeaf1Twitch).y, 0.0f);
    EXPECT_EQ(wind.GetShaderVector(kWindVectorLeaf2Twitch).y, 100.0f); // 1/2 x 20 x 10
    // Anchor: direction (1, 0, 0) at length 4, plus (0, 3, 0): distance 5.
    const Vector4f anchor = wind.GetShaderVector(kWindVectorBranchAnchor);
    EXPECT_FLOAT_EQ(anchor.w, 5.0f);
    // The sum (4, 3, 0) is divided by its length 5, giving 0.8 and 0.6, and the length itself is
    // kept in w.
    EXPECT_FLOAT_EQ(anchor.x, 0.8f);
    EXPECT_FLOAT_EQ(anchor.y, 0.6f);
}
} // namespace
