/*
 * Finds a loaded constant's curve count and checks its per-curve arrays and index table against
 * it, taking the count only after ValidateClip has accepted the clip.
 */
#include "Runtime/AnimationData/ClipMuscleConstant.h"

#include "Runtime/Foundation/Strings/StringUtility.h"

uint64_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    return clip != nullptr ? GetClipCurveCount(*clip) : 0;
}

bool ValidateClipMuscleConstant(const ClipMuscleConstant& constant, String& reason)
{
    const Clip* clip = constant.m_Clip.Get();
    if (clip != nullptr && !ValidateClip(*clip, reason))
        return false;
    const uint64_t curves = GetClipCurveCount(constant);
    // A null array counts as 0 pairs whatever its stored count, so 5 curves with no array fail; a
    // constant without a clip passes only with 0 pairs.
    const uint32_t deltas = constant.m_ValueArrayDelta.IsNull() ? 0 : constant.m_ValueArrayDeltaCount;
    if (deltas != curves)
    {
        reason = FormatString("%u start and stop values for %llu curves", deltas, (unsigned long long)curves);
        return false;
    }
    const uint32_t reference =
        constant.m_ValueArrayReferencePose.IsNull() ? 0 : constant.m_ValueArrayReferencePoseCount;
    if (reference != 0 && reference != curves)
    {
        reason = FormatString("%u reference values for %llu curves", reference, (unsigned long long)curves);
        return false;
    }
    for (size_t i = 0; i < kClipMuscleIndexCount; ++i)
    {
        const int32_t index = constant.m_IndexArray[i];
        // With 10 curves, -1 and 0 to 9 pass, while -2 and 10 fail; with no curves only -1 passes.
        if (index != -1 && (index < 0 || uint64_t(index) >= curves))
        {
            reason = FormatString("humanoid slot %zu names curve %d of %llu", i, index, (unsigned long long)curves);
            return false;
        }
    }
    return true;
}
