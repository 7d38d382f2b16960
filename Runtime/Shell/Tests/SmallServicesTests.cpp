/*
 * Checks vertex welding, property binding by path and two small helpers, each against inputs small
 * enough to follow by hand. The welding tests hand over positions and indices, which the call
 * changes in place, and compare them with the remap table it fills. The binding test goes through
 * the table in its working order: register, generate a binding from a path, bind it, then read and
 * write through the bound curve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Shell/Objects/GenericPropertyBinding.h"
#include "Runtime/Shell/System/SmallServices.h"
#include "Runtime/Shell/Objects/VertexWelding.h"

namespace
{
DynamicArray<Vector3f> Positions(std::initializer_list<Vector3f> list)
{
    DynamicArray<Vector3f> positions(kMemTempAlloc);
    for (const Vector3f& p : list)
        positions.PushBack(p);
    return positions;
}

DynamicArray<uint16_t> Indices(std::initializer_list<uint16_t> list)
{
    DynamicArray<uint16_t> indices(kMemTempAlloc);
    for (uint16_t i : list)
        indices.PushBack(i);
    return indices;
}

// Two triangles share the edge b-c, so corner 3 repeats c and corner 4 repeats b. The kept
// positions become a, b, c, d, and remap gives the new place of each old corner: 0 1 2 2 1 3. The
// indices started as 0 to 5, so after the call they equal remap.
TEST(VertexWeldingTest, SharedEdgeWeldsToFourVerticesInFirstOccurrenceOrder)
{
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
    DynamicArray<Vector3f> positions = Positions({a, b, c, c, b, d});
    DynamicArray<uint16_t> indices = Indices({0, 1, 2, 3, 4, 5});
    DynamicArray<uint16_t> remap(kMemTempAlloc);
    EXPECT_TRUE(WeldVertexPositions(positions, indices, remap));
    ASSERT_EQ(positions.Size(), 4u);
    EXPECT_EQ(positions[2].y, 1.0f);
    EXPECT_EQ(positions[3].x, 1.0f);
    EXPECT_EQ(positions[3].y, 1.0f);
    const uint16_t expected[] = {0, 1, 2, 2, 1, 3};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(indices[i], expected[i]);
        EXPECT_EQ(remap[i], expected[i]);
    }
}

TEST(VertexWeldingTest, DistinctNaNAndEmptyInputsStayUnchanged)
{
    // NaN compares unequal even to itself, so the two identical NaN positions must not weld. The
    // last position differs from the third in y, whatever its -0.0f in x.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    DynamicArray<Vector3f> positions = Positions({{nan, 0, 0}, {nan, 0, 0}, {0, 0, 0}, {-0.0f, 2, 0}});
    DynamicArray<uint16_t> indices = Indices({0, 1, 2, 3});
    DynamicArray<uint16_t> remap(kMemTempAlloc);
    EXPECT_FALSE(WeldVertexPositions(positions, indices, remap));
    EXPECT_EQ(positions.Size(), 4u);
    for (uint16_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(remap[i], i);
        EXPECT_EQ(indices[i], i);
    }
    DynamicArray<Vector3f> none(kMemTempAlloc);
    DynamicArray<uint16_t> noIndices(kMemTempAlloc);
    // remap still holds four entries from the call above; empty input has to clear it.
    EXPECT_FALSE(WeldVertexPositions(none, noIndices, remap));
    EXPECT_TRUE(none.Empty());
    EXPECT_TRUE(remap.Empty());
}

// One slot for each registration: the slot that changes shows whose accessor ran. The accessors
// ignore the object, which lets the test bind a null one.
float s_Values[16];
template <int N> float Get(Object*)
{
    return s_Values[N];
}
template <int N> void Set(Object*, float value)
{
    s_Values[N] = value;
}

TEST(GenericPropertyBindingTest, PathsBindByHashToTheirFirstRegistration)
{
    GenericPropertyBinding table;
    CurveBinding binding;
    EXPECT_FALSE(table.GenerateBinding(String("m_Color.r"), false, binding)); // empty table
    table.AddProperty("m_Color.r", TypeOf<float>(), &Get<0>, &Set<0>);
    table.AddProperty("m_Color.g", TypeOf<float>(), &Get<1>, &Set<1>);
    table.AddProperty("m_DrawHalo", TypeOf<bool>(), &Get<2>, &Set<2>);
    // A second registration of a path does not replace the first: m_Color.g still binds to index
    // 1, and slot 1 gets the value, not slot 3.
    table.AddProperty("m_Color.g", TypeOf<float>(), &Get<3>, &Set<3>);

    EXPECT_FALSE(table.GenerateBinding(String("m_Color"), false, binding));
    EXPECT_FALSE(table.GenerateBinding(String("m_Color.g"), true, binding));
    ASSERT_TRUE(table.GenerateBinding(String("m_Color.g"), false, binding));
    BoundCurve bound;
    ASSERT_EQ(table.BindValue(nullptr, binding, bound), TypeOf<float>());
    EXPECT_EQ(bound.boundPropertyIndex, 1);
    table.SetFloatValue(bound, 0.25f);
    EXPECT_EQ(s_Values[1], 0.25f);
    EXPECT_EQ(table.GetFloatValue(bound), 0.25f);

    ASSERT_TRUE(table.GenerateBinding(String("m_DrawHalo"), false, binding));
    EXPECT_EQ(table.BindValue(nullptr, binding, bound), TypeOf<bool>());
    EXPECT_EQ(bound.boundPropertyIndex, 2);
    binding.isPPtrCurve = 1;
    EXPECT_EQ(table.BindValue(nullptr, binding, bound), nullptr);
}

TEST(SmallServicesTest, RangeUpToFourAndListReads)
{
    EXPECT_TRUE(IsInRangeUpToFour(4, 4));
    EXPECT_TRUE(IsInRangeUpToFour(3, 0));
    EXPECT_FALSE(IsInRangeUpToFour(2, 3));
    EXPECT_FALSE(IsInRangeUpToFour(5, 0));

    StringList list;
    list.Items().push_back(String("a", kMemFile));
    EXPECT_STREQ(list.GetAt(0).CStr(), "a");
    EXPECT_EQ(list.GetAt(0).GetLabel(), kMemFile);
    // One item is stored, so -1 and 1 lie just outside the list on either side. The kMemString
    // label tells the empty fallback from the stored kMemFile string.
    for (int index : {-1, 1})
    {
        EXPECT_TRUE(list.GetAt(index).Empty());
        EXPECT_EQ(list.GetAt(index).GetLabel(), kMemString);
    }
}
} // namespace
