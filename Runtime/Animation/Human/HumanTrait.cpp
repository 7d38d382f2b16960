/*
 * Answers questions about bones, muscles and their names by index arithmetic over shared tables.
 * The script-facing functions translate the bone number to the internal order, ask the internal
 * function or table, and translate a resulting bone back. Both hands use one set of finger tables:
 * the index is reduced to a position within a hand, and the side is added again afterwards. A
 * missing bone, muscle or degree of freedom travels through these steps as -1.
 */
#include "Runtime/Animation/Human/HumanTrait.h"

#include <cstring>
#include <string>

#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/AnimationEvaluation/HumanTables.h"

namespace HumanTrait
{
namespace
{
// The composed names, made once and read-only afterwards.
struct NameLists
{
    std::string muscles[kMuscleCount];
    std::string bones[kBoneCount];
    std::string scriptBones[kBoneCount];

    NameLists()
    {
        for (int32_t m = 0; m < kMuscleCount; ++m)
        {
            if (m < kFirstLeftHandMuscle)
                muscles[m] = ::GetMuscleName(m);
            else
            {
                // Muscle 80 gives (80 - 55) % 20 = 5, so finger 1 and its muscle 1, and "Right"
                // because 80 is not below 75.
                const int32_t h = (m - kFirstLeftHandMuscle) % kHandFingerMuscleCount;
                muscles[m] = std::string(m < kFirstRightHandMuscle ? "Left " : "Right ") + GetFingerName(h / 4) + " " +
                             GetFingerMuscleName(h % 4);
            }
        }
        for (int32_t b = 0; b < kBoneCount; ++b)
        {
            if (b < kFirstLeftHandBone)
                bones[b] = ::GetBoneName(b);
            else
            {
                // Bone 47 gives (47 - 25) % 15 = 7: with three phalanges a finger, that is finger
                // 2, phalanx 1, on the right hand.
                const int32_t h = (b - kFirstLeftHandBone) % kHandBoneCount;
                bones[b] = std::string(b < kFirstRightHandBone ? "Left " : "Right ") +
                           GetFingerName(h / kHumanPhalanxCount) + " " + GetPhalanxName(h % kHumanPhalanxCount);
            }
        }
        // Must follow the loop above, since it copies the finished names into script order.
        for (int32_t s = 0; s < kBoneCount; ++s)
            scriptBones[s] = bones[BoneFromScriptIndex(s)];
    }
};

const NameLists& Names()
{
    // Built on the first call and kept until the program ends, so the c_str pointers handed out
    // stay valid.
    static const NameLists lists;
    return lists;
}

bool IsBone(int32_t bone)
{
    return bone >= 0 && bone < kBoneCount;
}

// Expects a valid bone. DefaultLimit ensures this by returning early when no degree of freedom
// matches, which is also what an invalid muscle leads to.
const AxesBoneDescription& DefaultsOf(int32_t bone)
{
    if (bone < kFirstLeftHandBone)
        return GetBodyBoneDefaults(bone);
    return GetFingerBoneDefaults((bone - kFirstLeftHandBone) % kHandBoneCount);
}

float DefaultLimit(int32_t muscle, bool maximum)
{
    const int32_t bone = BoneFromMuscleInternal(muscle);
    const int32_t dof = DofOfMuscle(bone, muscle);
    if (dof == -1)
        return 0.0f;
    const float3& limits = maximum ? DefaultsOf(bone).upperLimits : DefaultsOf(bone).lowerLimits;
    // Reads x, y or z by position, relying on the three floats lying next to each other.
    return (&limits.x)[dof];
}
} // namespace

int32_t BoneFromScriptIndex(int32_t s)
{
    if (s < 0 || s >= kBoneCount)
        return -1;
    if (s <= 8)
        return s;
    // Script 9 is internal 10 and script 53 is internal 54; script 54 is the moved bone, internal
    // 9.
    return s == 54 ? 9 : s + 1;
}

int32_t BoneToScriptIndex(int32_t bone)
{
    if (bone < 0 || bone >= kBoneCount)
        return -1;
    if (bone <= 8)
        return bone;
    return bone == 9 ? 54 : bone - 1;
}

const char* GetMuscleName(int32_t muscle)
{
    return muscle >= 0 && muscle < kMuscleCount ? Names().muscles[muscle].c_str() : "";
}

const char* GetBoneNameInternal(int32_t bone)
{
    return IsBone(bone) ? Names().bones[bone].c_str() : "";
}

const char* GetBoneNameScript(int32_t scriptBone)
{
    return IsBone(scriptBone) ? Names().scriptBones[scriptBone].c_str() : "";
}

// Compares exactly, including case, with the internal-order names; name must not be null.
int32_t FindBoneByName(const char* name)
{
    for (int32_t b = 0; b < kBoneCount; ++b)
        if (Names().bones[b] == name)
            return b;
    return -1;
}

int32_t MuscleFromBoneInternal(int32_t bone, int32_t dof)
{
    if (!IsBone(bone))
        return -1;
    if (bone < kFirstLeftHandBone)
        return MuscleFromBodyBone(bone, dof);
    const bool left = bone < kFirstRightHandBone;
    const int32_t m = MuscleFromFingerBone((bone - kFirstLeftHandBone) % kHandBoneCount, dof);
    // Has to come before the offset is added: -1 + 55 would pass for body muscle 54.
    if (m == -1)
        return -1;
    return m + (left ? kFirstLeftHandMuscle : kFirstRightHandMuscle);
}

int32_t BoneFromMuscleInternal(int32_t muscle)
{
    if (muscle < 0 || muscle >= kMuscleCount)
        return -1;
    if (muscle < kFirstLeftHandMuscle)
        return BodyBoneFromMuscle(muscle);
    const bool left = muscle < kFirstRightHandMuscle;
    const int32_t h = FingerBoneFromMuscle((muscle - kFirstLeftHandMuscle) % kHandFingerMuscleCount);
    // As above, -1 + 25 would otherwise name body bone 24.
    if (h == -1)
        return -1;
    return h + (left ? kFirstLeftHandBone : kFirstRightHandBone);
}

int32_t DofOfMuscle(int32_t bone, int32_t muscle)
{
    // A bone lacking a degree of freedom also yields -1 below, so without this test muscle -1
    // would match it.
    if (muscle == -1)
        return -1;
    for (int32_t dof = 0; dof < 3; ++dof)
        if (MuscleFromBoneInternal(bone, dof) == muscle)
            return dof;
    return -1;
}

int32_t GetMuscleCount()
{
    return kMuscleCount;
}

int32_t GetBoneCount()
{
    return kBoneCount;
}

int32_t GetRequiredBoneCount()
{
    int32_t count = 0;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        count += IsRequiredBone(bone) ? 1 : 0;
    return count;
}

int32_t MuscleFromBone(int32_t scriptBone, int32_t dof)
{
    return MuscleFromBoneInternal(BoneFromScriptIndex(scriptBone), dof);
}

int32_t BoneFromMuscle(int32_t muscle)
{
    return BoneToScriptIndex(BoneFromMuscleInternal(muscle));
}

bool RequiredBone(int32_t scriptBone)
{
    return IsRequiredBone(BoneFromScriptIndex(scriptBone));
}

int32_t GetParentBone(int32_t scriptBone)
{
    // A bone without a parent in range comes back as -1.
    return BoneToScriptIndex(GetHumanParentBone(BoneFromScriptIndex(scriptBone)));
}

float GetMuscleDefaultMin(int32_t muscle)
{
    return DefaultLimit(muscle, false);
}

float GetMuscleDefaultMax(int32_t muscle)
{
    return DefaultLimit(muscle, true);
}

bool HasCollider(const Avatar* avatar, int32_t scriptBone)
{
    return avatar != nullptr && avatar->HasCollider(BoneFromScriptIndex(scriptBone));
}
} // namespace HumanTrait
