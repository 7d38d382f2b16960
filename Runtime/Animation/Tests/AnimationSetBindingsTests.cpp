/*
 * Checks how the bindings of several clips are merged into one set, with a record per clip that
 * says at which curve each binding's values begin. Clips are built in memory: their first curves
 * vary and the rest take constant values. The tests look at the order of the merged bindings, at
 * which of them stay constant, and at how many values each clip must evaluate. The fixture owns
 * the clip data, which the sources refer to by pointer, and destroys the finished sets through the
 * heap that made them.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Clips/AnimationSetBindings.h"
#include "Runtime/AnimationData/ClipMuscleConstant.h"
#include "Runtime/AnimationEvaluation/GenericCurveNames.h"
#include "Runtime/Animation/Tests/BlobTestSupport.h"

namespace
{
// Describes a transform curve unless another type is given.
GenericBinding Binding(uint32_t path, uint32_t attribute, int32_t typeID = kTransformPersistentTypeId,
                       uint8_t customType = 0)
{
    GenericBinding b;
    b.path = path;
    b.attribute = attribute;
    b.typeID = typeID;
    b.customType = customType;
    return b;
}

// Clips made in memory: their bindings, how many of their curves vary, and
// the values of the constant ones that follow.
class AnimationSetBindingsTest : public ::testing::Test
{
protected:
    AnimationSetClipSource Clip(const std::vector<GenericBinding>& bindings, uint32_t varyingCurves,
                                const std::vector<float>& constants)
    {
        ClipMuscleConstant* muscle = NewRecord<ClipMuscleConstant>(m_Blob);
        ::Clip* clip = NewRecord<::Clip>(m_Blob);
        muscle->m_Clip.Set(clip);
        // Curves are numbered through both parts: with 4 varying curves and 3 constants, the
        // constants are curves 4 to 6.
        clip->m_StreamedClip.curveCount = varyingCurves;
        if (!constants.empty())
        {
            float* data = NewArray(m_Blob, clip->m_ConstantClip.m_DataCount, clip->m_ConstantClip.m_Data,
                                   uint32_t(constants.size()));
            std::copy(constants.begin(), constants.end(), data);
        }
        // Held by pointer because the source keeps the raw address: the vector may move its
        // elements as it grows, but the objects stay where they are.
        m_Bindings.push_back(std::make_unique<AnimationClipBindingConstant>());
        for (const GenericBinding& b : bindings)
            m_Bindings.back()->genericBindings.PushBack(b);
        AnimationSetClipSource source;
        source.muscle = muscle;
        source.muscleSize = 64;
        source.bindings = m_Bindings.back().get();
        return source;
    }

    // Does not register the result; each test adds it to m_Built so that TearDown can destroy it.
    AnimationSetBindings* Build(const std::vector<AnimationSetClipSource>& sources)
    {
        return CreateAnimationSetBindings(sources.data(), uint32_t(sources.size()), m_Heap);
    }

    void TearDown() override
    {
        // Runs while m_Heap still exists, which the tables need to be freed.
        for (AnimationSetBindings* b : m_Built)
            DestroyBindingTable(b, m_Heap);
    }

    ChainedBlockAllocator m_Blob;
    HeapBlobAllocator m_Heap{kMemTest};
    std::vector<std::unique_ptr<AnimationClipBindingConstant>> m_Bindings;
    std::vector<AnimationSetBindings*> m_Built;
};

TEST_F(AnimationSetBindingsTest, SharedConstantsStayConstantAndFollowTheVaryingBindings)
{
    // A varying rotation of path 9, then a constant position of path 1.
    const std::vector<GenericBinding> bindings = {Binding(9, kBindTransformRotation),
                                                  Binding(1, kBindTransformPosition)};
    // The rotation takes curves 0 to 3, which vary, and the position curves 4 to 6, which are
    // constant and equal in both clips. It can therefore stay constant for the whole set.
    AnimationSetBindings* same = Build({Clip(bindings, 4, {1, 2, 3}), Clip(bindings, 4, {1, 2, 3})});
    m_Built.push_back(same);
    ASSERT_NE(same, nullptr);
    ASSERT_EQ(same->transformBindingsCount, 2u);
    EXPECT_EQ(same->transformBindings[0].path, 9u);
    EXPECT_EQ(same->transformBindings[1].path, 1u);
    EXPECT_EQ(same->transformBindingsNonConstantCount, 1u);
    ASSERT_EQ(same->constantCurveValueCount, 3u);
    EXPECT_EQ(same->constantCurveValues[2], 3.0f);
    EXPECT_EQ(same->animationSet->gravityWeightIndex, -1);
    EXPECT_EQ(same->animationSet->objectReferenceStride, 4);
    // The record still names curve 4 as the position's start, but only the rotation's 4 values
    // need evaluating.
    const AnimationSetClip& first = same->animationSet->clips[0];
    EXPECT_EQ(first.record.rotations.At(0), 0);
    EXPECT_EQ(first.record.positions.At(0), 4);
    EXPECT_EQ(first.evaluatedValueCount, 4u);

    // One differing constant, 4 against 3, makes the whole position count as varying, so each clip
    // evaluates 4 + 3 = 7 values.
    AnimationSetBindings* differ = Build({Clip(bindings, 4, {1, 2, 3}), Clip(bindings, 4, {1, 2, 4})});
    m_Built.push_back(differ);
    EXPECT_EQ(differ->transformBindingsNonConstantCount, 2u);
    EXPECT_EQ(differ->constantCurveValueCount, 0u);
    // Varying, so the position comes first again.
    EXPECT_EQ(differ->transformBindings[0].attribute, uint32_t(kBindTransformPosition));
    EXPECT_EQ(differ->animationSet->clips[1].evaluatedValueCount, 7u);
}

TEST_F(AnimationSetBindingsTest, EulerAndQuaternionCurvesShareOneRotation)
{
    GenericBinding euler = Binding(5, kBindTransformEuler, kTransformPersistentTypeId, 14);
    // In the first clip the scale occupies curves 0 to 2 and the Euler angles 3 to 5; in the
    // second the quaternion starts at 0. The third source is left empty on purpose.
    AnimationSetBindings* set = Build({Clip({Binding(2, kBindTransformScale), euler}, 6, {}),
                                       Clip({Binding(5, kBindTransformRotation)}, 4, {}), AnimationSetClipSource()});
    m_Built.push_back(set);
    ASSERT_EQ(set->transformBindingsCount, 2u);
    const AnimationSetClipRecord& a = set->animationSet->clips[0].record;
    const AnimationSetClipRecord& b = set->animationSet->clips[1].record;
    // Both clips describe the rotation of path 5, so they share one binding. Each record fills the
    // column for its own form and marks the other with -1. The Euler binding's custom type 14
    // comes out as rotation order 4.
    EXPECT_EQ(a.rotations.At(0), -1);
    EXPECT_EQ(a.eulers.At(0), 3);
    EXPECT_EQ(a.rotationOrders.At(0), 4);
    EXPECT_EQ(a.scales.At(0), 0);
    EXPECT_EQ(b.rotations.At(0), 0);
    EXPECT_EQ(b.eulers.At(0), -1);
    EXPECT_EQ(b.scales.At(0), -1);
    // The missing clip keeps an empty record.
    const AnimationSetClip& none = set->animationSet->clips[2];
    EXPECT_EQ(none.record.positions.entries, nullptr);
    EXPECT_EQ(none.evaluatedValueCount, 0u);
    // Rotation values come before scale values in the layout.
    const ValueArrayConstant& layout = *set->animationSet->layout;
    // The entry's id is the binding's path, so path 5 stands before path 2 here: the kind of value
    // decides the order first.
    ASSERT_EQ(layout.m_Count, 2u);
    EXPECT_EQ(layout.m_ValueArray.Get()[0].m_Type, uint32_t(kQuaternionValueType));
    EXPECT_EQ(layout.m_ValueArray.Get()[0].m_ID, 5u);
    EXPECT_EQ(layout.m_ValueArray.Get()[1].m_Type, uint32_t(kScaleValueType));
}

TEST_F(AnimationSetBindingsTest, FloatsObjectReferencesAndParameterCurves)
{
    GenericBinding gravity = Binding(0, GetGravityWeightId(), kAnimatorPersistentTypeId);
    GenericBinding parameter = Binding(0, 77, kAnimatorPersistentTypeId, 8);
    GenericBinding sprite = Binding(3, 0x51, 212);
    sprite.isPPtrCurve = 1;
    GenericBinding light = Binding(3, 0x60, 108);
    AnimationSetClipSource clip = Clip({light, parameter, sprite, gravity}, 4, {});
    // Points one muscle slot at curve 11, beyond the clip's 4 curves. The record itself was made
    // writable in the blob; only the source's pointer is const.
    const_cast<ClipMuscleConstant*>(clip.muscle)->m_IndexArray[8] = 11;
    // Each binding takes one curve in the order given: light 0, parameter 1, sprite 2, gravity 3.
    // The parameter curve uses up its number but yields no binding, which leaves two generic ones
    // and one object reference.
    AnimationSetBindings* set = Build({clip});
    m_Built.push_back(set);
    ASSERT_EQ(set->genericBindingsCount, 2u);
    // By class id: the Animator (95) before the light (108).
    EXPECT_EQ(set->genericBindings[0].attribute, GetGravityWeightId());
    EXPECT_EQ(set->genericBindings[1].attribute, 0x60u);
    ASSERT_EQ(set->objectReferenceBindingsCount, 1u);
    // This is the position among the sorted bindings, not the curve number, which is 3 and stands
    // in the clip's record.
    EXPECT_EQ(set->animationSet->gravityWeightIndex, 0);
    EXPECT_TRUE(set->animationSet->hasRootOrMotion);
    const AnimationSetClip& record = set->animationSet->clips[0];
    EXPECT_EQ(record.record.floats.At(0), 3);
    EXPECT_EQ(record.record.floats.At(1), 0);
    EXPECT_EQ(record.record.objectReferences.At(0), 2);
    // The muscle index array reaches further than the curves.
    EXPECT_EQ(record.evaluatedValueCount, 12u);
    const ValueArrayConstant& layout = *set->animationSet->layout;
    ASSERT_EQ(layout.m_Count, 3u);
    // Object references follow the generic values as integers, identified by their attribute.
    // Their index counts within the value type, so the first one starts at 0.
    EXPECT_EQ(layout.m_ValueArray.Get()[2].m_Type, uint32_t(kIntValueType));
    EXPECT_EQ(layout.m_ValueArray.Get()[2].m_ID, 0x51u);
    EXPECT_EQ(layout.m_ValueArray.Get()[2].m_Index, 0u);
}
} // namespace
