/*
 * Does arithmetic on whole human poses: reset, copy, add, subtract, scale, weighted sum, layer
 * blending and mirroring. A pose has 70 parts, one per mask bit: the root and goal transforms,
 * single muscles, two whole hands, and translations. Whole-pose operations mostly run through
 * ForEachTransform and ForEachValue, while masked ones go bit by bit through the part helpers. A
 * weighted sum needs a fixed order: ClearHumanPoseForSum, AccumulateHumanPose for each input, then
 * FinishHumanPoseSum with the total weight, since the rotations are not normalized before that.
 * Goal weights and hints take no part in the arithmetic.
 */
#include "Runtime/AnimationEvaluation/HumanPoseOps.h"

#include <algorithm>

#include "Runtime/AnimationEvaluation/HumanDescription.h"

namespace
{
const xform kIdentity;

// The root and the four goal transforms, which the arithmetic treats alike.
template <class F> void ForEachTransform(HumanPose& out, F f)
{
    // f gets the mask bit along with the output transform, so it can find the same part of its
    // inputs through TransformOf.
    f(out.m_RootX, kMaskRootBit);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
        f(out.m_GoalArray[g].m_X, kMaskFirstGoalBit + g);
}
// Takes the root bit or a goal bit; another bit would index outside the goal array.
xform& TransformOf(HumanPose& pose, uint32_t bit)
{
    return bit == kMaskRootBit ? pose.m_RootX : pose.m_GoalArray[bit - kMaskFirstGoalBit].m_X;
}
const xform& TransformOf(const HumanPose& pose, uint32_t bit)
{
    return bit == kMaskRootBit ? pose.m_RootX : pose.m_GoalArray[bit - kMaskFirstGoalBit].m_X;
}

// Per scalar of the muscles, finger muscles and translations.
template <class F> void ForEachValue(HumanPose& out, const HumanPose* a, const HumanPose* b, F f)
{
    // A null input reads as 0, which serves resets and one-input operations. Each scalar is read
    // before its own output is written, so out may also be one of the inputs.
    for (size_t i = 0; i < kHumanMuscleCount; ++i)
        out.m_DoFArray[i] = f(a ? a->m_DoFArray[i] : 0.0f, b ? b->m_DoFArray[i] : 0.0f);
    for (size_t i = 0; i < kHandMuscleCount; ++i)
    {
        out.m_LeftHandPose.m_DoFArray[i] =
            f(a ? a->m_LeftHandPose.m_DoFArray[i] : 0.0f, b ? b->m_LeftHandPose.m_DoFArray[i] : 0.0f);
        out.m_RightHandPose.m_DoFArray[i] =
            f(a ? a->m_RightHandPose.m_DoFArray[i] : 0.0f, b ? b->m_RightHandPose.m_DoFArray[i] : 0.0f);
    }
    for (size_t i = 0; i < kHumanTranslationCount; ++i)
    {
        // Walks x, y and z as consecutive floats; the vector's fourth component keeps its value.
        float* o = &out.m_TDoFArray[i].x;
        for (int k = 0; k < 3; ++k)
            o[k] = f(a ? (&a->m_TDoFArray[i].x)[k] : 0.0f, b ? (&b->m_TDoFArray[i].x)[k] : 0.0f);
    }
}

float3 Lerp3(const float3& a, const float3& b, float w)
{
    return a + (b - a) * w;
}

// Scales a turn by shrinking the vector part and keeping w. Weight 0 leaves only w, which
// normalizes to no turn, and weight 0.5 makes about 53 degrees out of 90.
float4 ScaledRotation(const float4& q, float w)
{
    return NormalizeFastGuarded(float4{q.x * w, q.y * w, q.z * w, q.w});
}

void ResetTransforms(HumanPose& pose)
{
    ForEachTransform(pose, [](xform& x, uint32_t) { x = kIdentity; });
}

void ZeroHands(HandPose& hand)
{
    for (size_t i = 0; i < kHandMuscleCount; ++i)
        hand.m_DoFArray[i] = 0.0f;
}

// The tests depend on the bit order. Goals are picked out first, so a remaining bit below the
// first goal bit is a muscle, and what is left after the two hands is a translation. The bit must
// be below 70, or the last branch indexes past the translations.
void ClearPart(HumanPose& pose, uint32_t bit)
{
    if (bit == kMaskRootBit || (bit >= kMaskFirstGoalBit && bit < kMaskFirstGoalBit + kHumanGoalCount))
        TransformOf(pose, bit) = kIdentity;
    else if (bit < kMaskFirstGoalBit)
        pose.m_DoFArray[bit - kMaskFirstMuscleBit] = 0.0f;
    else if (bit == kMaskLeftHandBit)
        ZeroHands(pose.m_LeftHandPose);
    else if (bit == kMaskRightHandBit)
        ZeroHands(pose.m_RightHandPose);
    else
        pose.m_TDoFArray[bit - kMaskFirstTranslationBit] = float3{};
}

// Splits the bits the same way as ClearPart; the two must stay in step, since CopyHumanPoseMasked
// uses one or the other for each bit.
void CopyPart(HumanPose& destination, const HumanPose& source, uint32_t bit)
{
    if (bit == kMaskRootBit || (bit >= kMaskFirstGoalBit && bit < kMaskFirstGoalBit + kHumanGoalCount))
        TransformOf(destination, bit) = TransformOf(source, bit);
    else if (bit < kMaskFirstGoalBit)
        destination.m_DoFArray[bit - kMaskFirstMuscleBit] = source.m_DoFArray[bit - kMaskFirstMuscleBit];
    else if (bit == kMaskLeftHandBit)
        CopyHandMuscles(destination.m_LeftHandPose, source.m_LeftHandPose);
    else if (bit == kMaskRightHandBit)
        CopyHandMuscles(destination.m_RightHandPose, source.m_RightHandPose);
    else
        destination.m_TDoFArray[bit - kMaskFirstTranslationBit] = source.m_TDoFArray[bit - kMaskFirstTranslationBit];
}

// Applies f (out value, in value) to every scalar of the part.
template <class F> void ForPartValues(HumanPose& out, const HumanPose& in, uint32_t bit, F f)
{
    // Transform bits match none of the branches and change nothing; the layer functions handle
    // those themselves.
    if (bit >= kMaskFirstMuscleBit && bit < kMaskFirstGoalBit)
    {
        float& v = out.m_DoFArray[bit - kMaskFirstMuscleBit];
        v = f(v, in.m_DoFArray[bit - kMaskFirstMuscleBit]);
    }
    else if (bit == kMaskLeftHandBit || bit == kMaskRightHandBit)
    {
        HandPose& o = bit == kMaskLeftHandBit ? out.m_LeftHandPose : out.m_RightHandPose;
        const HandPose& i = bit == kMaskLeftHandBit ? in.m_LeftHandPose : in.m_RightHandPose;
        for (size_t k = 0; k < kHandMuscleCount; ++k)
            o.m_DoFArray[k] = f(o.m_DoFArray[k], i.m_DoFArray[k]);
    }
    else if (bit >= kMaskFirstTranslationBit && bit < kMaskFirstTranslationBit + kHumanTranslationCount)
    {
        float* o = &out.m_TDoFArray[bit - kMaskFirstTranslationBit].x;
        const float* i = &in.m_TDoFArray[bit - kMaskFirstTranslationBit].x;
        for (int k = 0; k < 3; ++k)
            o[k] = f(o[k], i[k]);
    }
}

bool IsTransformBit(uint32_t bit)
{
    return bit == kMaskRootBit || (bit >= kMaskFirstGoalBit && bit < kMaskFirstGoalBit + kHumanGoalCount);
}

void SwapRange(StaticVector<float, kHumanMuscleCount>& muscles, size_t a, size_t b, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        std::swap(muscles[a + i], muscles[b + i]);
}

bool BoneMissing(const Human& human, int32_t bone)
{
    return human.m_HumanBoneIndex[bone] == -1;
}
} // namespace

void InitHandPose(HandPose& hand)
{
    hand = HandPose();
}

void InitHumanPose(HumanPose& pose)
{
    pose = HumanPose();
}

// Unlike InitHumanPose, which replaces the whole record, this leaves the goals' weights and hints
// as they were.
void ResetHumanPose(HumanPose& pose)
{
    ResetTransforms(pose);
    ForEachValue(pose, nullptr, nullptr, [](float, float) { return 0.0f; });
}

void ClearHumanPoseForSum(HumanPose& pose)
{
    ForEachTransform(pose,
                     [](xform& x, uint32_t)
                     {
                         x.t = float3{};
                         // An all-zero quaternion is the neutral start of a sum, not a rotation.
                         // Starting from the identity would mix an extra unturned pose into the
                         // result.
                         x.q = float4{0.0f, 0.0f, 0.0f, 0.0f};
                         x.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
                     });
    ForEachValue(pose, nullptr, nullptr, [](float, float) { return 0.0f; });
}

void SetFullHumanPoseMask(HumanPoseMask& mask)
{
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = 0xFFFFFFFFu;
    // The 70 parts need 32 + 32 + 6 bits, so six bits of the last word are set.
    mask.word2 = 0x3Fu;
}

bool IsFullHumanPoseMask(const HumanPoseMask& mask)
{
    // Bits above those six are ignored, so a last word with all bits set also counts as full.
    return mask.word0 == 0xFFFFFFFFu && mask.word1 == 0xFFFFFFFFu && (mask.word2 & 0x3Fu) == 0x3Fu;
}

float4 GetGoalRotationOffset(int32_t goal)
{
    switch (goal)
    {
    case 0:
    case 1:
        // Components are in x, y, z, w order. A w of 0.5 is the cosine of 60 degrees, so both foot
        // goals get a 120 degree turn.
        return float4{0.5f, -0.5f, 0.5f, 0.5f};
    case 2:
        // With w = 0 this is a half turn about the diagonal between x and z; goal 3 below is a
        // quarter turn about y.
        return float4{0.707107f, 0.0f, 0.707107f, 0.0f};
    case 3:
        return float4{0.0f, 0.707107f, 0.0f, 0.707107f};
    default:
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    }
}

void CopyHandMuscles(HandPose& destination, const HandPose& source)
{
    destination.m_DoFArray = source.m_DoFArray;
}

// musclesOnly leaves out the root and goal transforms but still copies the hands and translations.
void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool musclesOnly)
{
    if (!musclesOnly)
    {
        destination.m_RootX = source.m_RootX;
        for (size_t g = 0; g < kHumanGoalCount; ++g)
            destination.m_GoalArray[g].m_X = source.m_GoalArray[g].m_X;
    }
    destination.m_DoFArray = source.m_DoFArray;
    CopyHandMuscles(destination.m_LeftHandPose, source.m_LeftHandPose);
    CopyHandMuscles(destination.m_RightHandPose, source.m_RightHandPose);
    destination.m_TDoFArray = source.m_TDoFArray;
}

void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    if (IsFullHumanPoseMask(mask))
    {
        CopyHumanPose(destination, source, false);
        return;
    }
    // Parts outside the mask are cleared, not kept; the layer functions further down are the ones
    // that leave them alone.
    for (uint32_t bit = 0; bit < 70; ++bit)
    {
        if (mask.Test(bit))
            CopyPart(destination, source, bit);
        else
            ClearPart(destination, bit);
    }
}

void ApplyHumanPoseMask(HumanPose& pose, const HumanPoseMask& mask)
{
    for (uint32_t bit = 0; bit < 70; ++bit)
        if (!mask.Test(bit))
            ClearPart(pose, bit);
}

bool MaskHasLeftFootGoal(const HumanPoseMask& mask)
{
    return mask.Test(kMaskFirstGoalBit);
}

bool MaskHasRightFootGoal(const HumanPoseMask& mask)
{
    return mask.Test(kMaskFirstGoalBit + 1);
}

void AddHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    // Transforms are composed, not summed, so swapping a and b can change the result, while the
    // scalars do not depend on the order.
    ForEachTransform(out, [&](xform& x, uint32_t bit) { x = XFormCompose(TransformOf(a, bit), TransformOf(b, bit)); });
    ForEachValue(out, &a, &b, [](float x, float y) { return x + y; });
}

void SubtractHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    ForEachTransform(out,
                     [&](xform& x, uint32_t bit)
                     {
                         const xform& xa = TransformOf(a, bit);
                         const xform& xb = TransformOf(b, bit);
                         // The difference is expressed in b's frame: translation and rotation are
                         // both turned back by b's rotation. Scales take no part and come out as
                         // 1.
                         const float4 inverse = QuaternionConjugate(xb.q);
                         x.t = RotateVector(inverse, xa.t - xb.t);
                         x.q = NormalizeFastGuarded(QuaternionProduct(inverse, xa.q));
                         x.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
                     });
    ForEachValue(out, &a, &b, [](float x, float y) { return x - y; });
}

void ScaleHumanPose(HumanPose& out, const HumanPose& in, float weight)
{
    ForEachTransform(out,
                     [&](xform& x, uint32_t bit)
                     {
                         const xform& source = TransformOf(in, bit);
                         x.t = source.t * weight;
                         x.q = ScaledRotation(source.q, weight);
                         x.s = float3{1.0f, 1.0f, 1.0f, 1.0f};
                     });
    ForEachValue(out, &in, nullptr, [weight](float x, float) { return x * weight; });
}

void AccumulateHumanPose(HumanPose& sum, const HumanPose& in, float weight)
{
    ForEachTransform(sum,
                     [&](xform& x, uint32_t bit)
                     {
                         const xform& source = TransformOf(in, bit);
                         x.t = x.t + source.t * weight;
                         // q and -q are the same rotation but would cancel in a sum, so an input
                         // is flipped to the sum's side. Against the zero start the dot product is
                         // 0 and the first input goes in as it is.
                         const float4 q = Dot4(source.q, x.q) < 0.0f ? -source.q : source.q;
                         x.q = x.q + q * weight;
                     });
    ForEachValue(sum, &sum, &in, [weight](float s, float v) { return s + weight * v; });
}

void FinishHumanPoseSum(HumanPose& pose, float totalWeight)
{
    // Weight missing from 1 is filled with the identity: inputs of 0.3 and 0.3 leave 0.4 to add to
    // w, so the turn stays partial. A total above 1 adds nothing. Translations and scalars need no
    // such step, because missing weight already counts as 0 in them.
    const float shortfall = std::clamp(1.0f - totalWeight, 0.0f, 1.0f);
    ForEachTransform(pose,
                     [shortfall](xform& x, uint32_t) {
                         x.q = NormalizeFastGuarded(x.q + float4{0.0f, 0.0f, 0.0f, shortfall});
                     });
}

void BlendHumanPoseLayer(HumanPose& out, const HumanPose& in, float weight, const HumanPoseMask& mask)
{
    // Negated so that a NaN weight leaves out unchanged, as 0 or less does.
    if (!(weight > 0.0f))
        return;
    for (uint32_t bit = 0; bit < 70; ++bit)
    {
        if (!mask.Test(bit))
            continue;
        // Full weight takes the input exactly, and a weight above 1 cannot overshoot it.
        if (weight >= 1.0f)
        {
            CopyPart(out, in, bit);
            continue;
        }
        // Below full weight a part moves by that fraction of the difference: a muscle at 0.2
        // blended toward 0.6 at weight 0.25 becomes 0.3.
        if (IsTransformBit(bit))
        {
            xform& o = TransformOf(out, bit);
            const xform& i = TransformOf(in, bit);
            o.t = Lerp3(o.t, i.t, weight);
            o.s = Lerp3(o.s, i.s, weight);
            const float4 aligned = Dot4(i.q, o.q) < 0.0f ? -i.q : i.q;
            o.q = NormalizeFastGuarded(o.q + (aligned - o.q) * weight);
        }
        else
            ForPartValues(out, in, bit, [weight](float o, float i) { return o + (i - o) * weight; });
    }
}

void AddHumanPoseLayer(HumanPose& out, const HumanPose& in, float weight, const HumanPoseMask& mask)
{
    // There is no upper cap on the weight here: 2 adds a muscle value twice.
    if (!(weight > 0.0f))
        return;
    for (uint32_t bit = 0; bit < 70; ++bit)
    {
        if (!mask.Test(bit))
            continue;
        if (IsTransformBit(bit))
        {
            xform& o = TransformOf(out, bit);
            const xform& i = TransformOf(in, bit);
            // The offset is turned by out's rotation from before this layer, so the translation
            // must be updated before o.q. Out's scale stretches the offset but is not changed
            // itself.
            o.t = o.t + RotateVector(o.q, o.s * (i.t * weight));
            o.q = QuaternionProduct(o.q, ScaledRotation(i.q, weight));
        }
        else
            ForPartValues(out, in, bit, [weight](float o, float i) { return o + weight * i; });
    }
}

void MirrorHumanPose(HumanPose& pose)
{
    static const float kSpineHead[21] = {1, -1, -1, 1, -1, 0, -1, -1, 0, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (size_t i = 0; i < 21; ++i)
        pose.m_DoFArray[i] *= kSpineHead[i];
    // Left and right muscles trade places with their signs kept: 21 to 28 with 29 to 36, then 37
    // to 45 with 46 to 54.
    SwapRange(pose.m_DoFArray, 21, 29, 8);
    SwapRange(pose.m_DoFArray, 37, 46, 9);

    // Only the transforms trade places; the goals' weights and hints stay at their index.
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    const float3 mirrorT{-1.0f, 1.0f, 1.0f, 1.0f};
    // Reflects across the plane x = 0: a position changes the sign of x, a rotation the signs of y
    // and z.
    const float4 mirrorQ{1.0f, -1.0f, -1.0f, 1.0f};
    for (size_t g = 0; g < kHumanGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        x.t = x.t * mirrorT;
        // A quaternion with w = 0 is a half turn, here about y for goals 0 and 1 and about z for 2
        // and 3. The swap above stays within these pairs, so the index still picks the right axis.
        const float4 turn = g < 2 ? float4{0.0f, 1.0f, 0.0f, 0.0f} : float4{0.0f, 0.0f, 1.0f, 0.0f};
        x.q = NormalizeFastGuarded(QuaternionProduct(x.q * mirrorQ, turn));
    }
    pose.m_RootX.t = pose.m_RootX.t * mirrorT;
    pose.m_RootX.q = pose.m_RootX.q * mirrorQ;

    std::swap(pose.m_LeftHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray);
    for (size_t i = 0; i < kHumanTranslationCount; ++i)
        pose.m_TDoFArray[i].x = -pose.m_TDoFArray[i].x;
    // After the sign change on x, entries 4 to 7 also trade sides in pairs; 0 to 3 stay at their
    // index.
    std::swap(pose.m_TDoFArray[4], pose.m_TDoFArray[5]);
    std::swap(pose.m_TDoFArray[6], pose.m_TDoFArray[7]);
}

void FoldMissingBoneMuscles(const Human& human, HumanPose& pose)
{
    // Adds a share of one muscle to another and zeroes the source, so a second call has nothing
    // left to move. The sum is not clamped.
    auto move = [&pose](int32_t from, int32_t to, float factor)
    {
        pose.m_DoFArray[to] += factor * pose.m_DoFArray[from];
        pose.m_DoFArray[from] = 0.0f;
    };
    if (BoneMissing(human, kNeck))
        for (int32_t k = 0; k < 3; ++k)
            move(9 + k, 12 + k, 1.0f);
    // Goes before the chest so that values pass on when both bones are missing: 0.4 on muscle 6
    // adds 0.2 to muscle 3, which the next step moves on to muscle 0.
    if (BoneMissing(human, kUpperChest))
        for (int32_t k = 0; k < 3; ++k)
            move(6 + k, 3 + k, 0.5f);
    if (BoneMissing(human, kChest))
        for (int32_t k = 0; k < 3; ++k)
            move(3 + k, 0 + k, 1.0f);
    if (BoneMissing(human, kLeftShoulder))
    {
        // A shoulder muscle passes on only a small part: 1.0 on muscle 37 adds 0.15 to muscle 39.
        // The right side uses the same factors nine muscles further on.
        move(37, 39, 0.15f);
        move(38, 40, 0.28125f);
    }
    if (BoneMissing(human, kRightShoulder))
    {
        move(46, 48, 0.15f);
        move(47, 49, 0.28125f);
    }
}
