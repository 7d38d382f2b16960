/*
 * Divides each body bone's mass weight by the sum of all of them, once on the first call, so
 * weights 1 and 3 would become 0.25 and 0.75.
 */
#include "Runtime/AnimationEvaluation/HumanDescription.h"

StaticVector<float, kHumanBoneCount> DefaultHumanBoneMasses()
{
    static const StaticVector<float, kHumanBoneCount> masses = []
    {
        double sum = 0.0;
        for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
            sum += double(GetBodyBoneMassWeight(bone));
        StaticVector<float, kHumanBoneCount> result;
        for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
            result.elements[bone] = float(double(GetBodyBoneMassWeight(bone)) / sum);
        return result;
    }();
    return masses;
}
