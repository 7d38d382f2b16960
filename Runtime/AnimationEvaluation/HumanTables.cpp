/*
 * Holds the fixed description of the human rig: bones, hierarchy, muscles, joint defaults, mass
 * weights, translation pairs and limb goals, with bounds-checked lookups over it. Row position is
 * the key throughout, so the tables, the bone constants and the muscle numbers must change
 * together. Body muscles are found through the table, while finger muscles are computed from a
 * regular pattern of four per finger. Joint defaults are converted once, on first use, into
 * records that the getters return by reference.
 */
#include "Runtime/AnimationEvaluation/HumanTables.h"

namespace
{
// One body bone. The row's position in kBodyBones is its bone number, and parent refers to another
// row in the same way.
struct BodyBoneRow
{
    const char* name;
    int32_t parent;
    bool required;
    // Muscle number for the x, y and z axis, -1 where the axis has none. Numbers run from z to x:
    // the spine's {2, 1, 0} makes muscle 0, front-back, turn about z and muscle 2, the twist,
    // about x.
    int32_t muscle[3];
    // Apart from the hips, an axis without a muscle has both limits at 0. Left and right rows
    // differ in signs, and the arms also negate pre.
    float min[3], max[3], signs[3], pre[3], mainAxis[3];
    int32_t referenceAxis;
    // A weight, not a fraction: the column adds up to 82.5, and eyes and jaw have 0.
    float mass;
};

// Reference axis codes: 0 none, -2 -Y, 2 +Y, 3 +Z.
const BodyBoneRow kBodyBones[kHumanBoneCount] = {
    {"Hips", -1, true, {-1, -1, -1}, {-40, -40, -40}, {40, 40, 40}, {1, 1, 1}, {0, 0, 0}, {-1, 0, 0}, 0, 12},
    {"LeftUpperLeg",
     0,
     true,
     {23, 22, 21},
     {-60, -60, -90},
     {60, 60, 50},
     {1, 1, 1},
     {-0.268f, 0, 0},
     {1, 0, 0},
     0,
     10},
    {"RightUpperLeg",
     0,
     true,
     {31, 30, 29},
     {-60, -60, -90},
     {60, 60, 50},
     {-1, -1, 1},
     {-0.268f, 0, 0},
     {1, 0, 0},
     0,
     10},
    {"LeftLowerLeg", 1, true, {25, -1, 24}, {-90, 0, -80}, {90, 0, 80}, {1, 1, -1}, {0.839f, 0, 0}, {1, 0, 0}, 0, 4},
    {"RightLowerLeg", 2, true, {33, -1, 32}, {-90, 0, -80}, {90, 0, 80}, {-1, 1, -1}, {0.839f, 0, 0}, {1, 0, 0}, 0, 4},
    {"LeftFoot", 3, true, {-1, 27, 26}, {0, -30, -50}, {0, 30, 50}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, -2, 0.8f},
    {"RightFoot", 4, true, {-1, 35, 34}, {0, -30, -50}, {0, 30, 50}, {1, -1, 1}, {0, 0, 0}, {1, 0, 0}, -2, 0.8f},
    {"Spine", 0, true, {2, 1, 0}, {-40, -40, -40}, {40, 40, 40}, {1, 1, 1}, {0, 0, 0}, {-1, 0, 0}, 0, 2.5f},
    {"Chest", 7, false, {5, 4, 3}, {-40, -40, -40}, {40, 40, 40}, {1, 1, 1}, {0, 0, 0}, {-1, 0, 0}, 0, 12},
    {"UpperChest", 8, false, {8, 7, 6}, {-20, -20, -20}, {20, 20, 20}, {1, 1, 1}, {0, 0, 0}, {-1, 0, 0}, 0, 12},
    {"Neck", 9, false, {11, 10, 9}, {-40, -40, -40}, {40, 40, 40}, {1, 1, 1}, {0, 0, 0}, {-1, 0, 0}, 0, 1},
    {"Head", 10, true, {14, 13, 12}, {-40, -40, -40}, {40, 40, 40}, {1, 1, 1}, {0, 0, 0}, {-1, 0, 0}, 2, 4},
    {"LeftShoulder", 9, false, {-1, 38, 37}, {0, -15, -15}, {0, 15, 30}, {1, 1, -1}, {0, 0, 0}, {0, 0, 1}, 0, 0.5f},
    {"RightShoulder", 9, false, {-1, 47, 46}, {0, -15, -15}, {0, 15, 30}, {1, 1, 1}, {0, 0, 0}, {0, 0, 1}, 0, 0.5f},
    {"LeftUpperArm",
     12,
     true,
     {41, 40, 39},
     {-90, -100, -60},
     {90, 100, 100},
     {1, 1, -1},
     {0, 0.268f, 0.364f},
     {0, 0, 1},
     0,
     2},
    {"RightUpperArm",
     13,
     true,
     {50, 49, 48},
     {-90, -100, -60},
     {90, 100, 100},
     {-1, 1, 1},
     {0, -0.268f, -0.364f},
     {0, 0, 1},
     0,
     2},
    {"LeftLowerArm",
     14,
     true,
     {43, -1, 42},
     {-90, 0, -80},
     {90, 0, 80},
     {1, 1, -1},
     {0, 0.839f, 0},
     {0, 1, 0},
     0,
     1.5f},
    {"RightLowerArm",
     15,
     true,
     {52, -1, 51},
     {-90, 0, -80},
     {90, 0, 80},
     {-1, 1, 1},
     {0, -0.839f, 0},
     {0, 1, 0},
     0,
     1.5f},
    {"LeftHand", 16, true, {-1, 45, 44}, {0, -40, -80}, {0, 40, 80}, {1, 1, -1}, {0, 0, 0}, {0, 0, 1}, 0, 0.5f},
    {"RightHand", 17, true, {-1, 54, 53}, {0, -40, -80}, {0, 40, 80}, {1, 1, 1}, {0, 0, 0}, {0, 0, 1}, 0, 0.5f},
    {"LeftToes", 5, false, {-1, -1, 28}, {0, 0, -50}, {0, 0, 50}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, 3, 0.2f},
    {"RightToes", 6, false, {-1, -1, 36}, {0, 0, -50}, {0, 0, 50}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, 3, 0.2f},
    {"LeftEye", 11, false, {-1, 16, 15}, {0, -20, -10}, {0, 20, 15}, {1, 1, -1}, {0, 0, 0}, {1, 0, 0}, 3, 0},
    {"RightEye", 11, false, {-1, 18, 17}, {0, -20, -10}, {0, 20, 15}, {1, -1, -1}, {0, 0, 0}, {1, 0, 0}, 3, 0},
    {"Jaw", 11, false, {-1, 20, 19}, {0, -10, -10}, {0, 10, 10}, {1, 1, -1}, {0.09f, 0, 0}, {1, 0, 0}, 3, 0},
};

// One finger bone, shared by both hands. It needs no muscle column because MuscleFromFingerBone
// computes the number.
struct FingerBoneRow
{
    float min[3], max[3], signs[3], pre[3], mainAxis[3];
};

// Indexed by finger * 3 + phalanx, thumb first. Only the first row of each finger has a y range,
// which matches the single spread muscle per finger; x has no range anywhere.
const FingerBoneRow kFingerBones[kHandBoneCount] = {
    {{0, -25, -20}, {0, 25, 20}, {-1, -1, 1}, {0, 0.125f, 0.125f}, {0, 1, 0}},
    {{0, 0, -40}, {0, 0, 35}, {-1, 1, 1}, {0, -0.2f, 0}, {0, 1, 0}},
    {{0, 0, -40}, {0, 0, 35}, {-1, 1, 1}, {0, -0.2f, 0}, {0, 1, 0}},
    {{0, -20, -50}, {0, 20, 50}, {-1, -1, -1}, {0, 0.08f, 0.3f}, {0, 0, 1}},
    {{0, 0, -45}, {0, 0, 45}, {-1, 1, -1}, {0, 0, 0.33f}, {0, 0, 1}},
    {{0, 0, -45}, {0, 0, 45}, {-1, 1, -1}, {0, 0, 0.33f}, {0, 0, 1}},
    {{0, -7.5f, -50}, {0, 7.5f, 50}, {-1, -1, -1}, {0, 0.04f, 0.3f}, {0, 0, 1}},
    {{0, 0, -45}, {0, 0, 45}, {-1, 1, -1}, {0, 0, 0.33f}, {0, 0, 1}},
    {{0, 0, -45}, {0, 0, 45}, {-1, 1, -1}, {0, 0, 0.33f}, {0, 0, 1}},
    {{0, -7.5f, -50}, {0, 7.5f, 50}, {-1, 1, -1}, {0, -0.04f, 0.3f}, {0, 0, 1}},
    {{0, 0, -45}, {0, 0, 45}, {-1, 1, -1}, {0, 0, 0.33f}, {0, 0, 1}},
    {{0, 0, -45}, {0, 0, 45}, {-1, 1, -1}, {0, 0, 0.33f}, {0, 0, 1}},
    {{0, -20, -50}, {0, 20, 50}, {-1, 1, -1}, {0, -0.08f, 0.3f}, {0, 0, 1}},
    {{0, 0, -45}, {0, 0, 45}, {-1, 1, -1}, {0, 0, 0.33f}, {0, 0, 1}},
    {{0, 0, -45}, {0, 0, 45}, {-1, 1, -1}, {0, 0, 0.33f}, {0, 0, 1}},
};

// Order must agree with the muscle columns of kBodyBones: entry 24, the left knee's stretch, is
// the z muscle of LeftLowerLeg.
const char* const kMuscleNames[kHumanBodyMuscleCount] = {
    "Spine Front-Back",
    "Spine Left-Right",
    "Spine Twist Left-Right",
    "Chest Front-Back",
    "Chest Left-Right",
    "Chest Twist Left-Right",
    "UpperChest Front-Back",
    "UpperChest Left-Right",
    "UpperChest Twist Left-Right",
    "Neck Nod Down-Up",
    "Neck Tilt Left-Right",
    "Neck Turn Left-Right",
    "Head Nod Down-Up",
    "Head Tilt Left-Right",
    "Head Turn Left-Right",
    "Left Eye Down-Up",
    "Left Eye In-Out",
    "Right Eye Down-Up",
    "Right Eye In-Out",
    "Jaw Close",
    "Jaw Left-Right",
    "Left Upper Leg Front-Back",
    "Left Upper Leg In-Out",
    "Left Upper Leg Twist In-Out",
    "Left Lower Leg Stretch",
    "Left Lower Leg Twist In-Out",
    "Left Foot Up-Down",
    "Left Foot Twist In-Out",
    "Left Toes Up-Down",
    "Right Upper Leg Front-Back",
    "Right Upper Leg In-Out",
    "Right Upper Leg Twist In-Out",
    "Right Lower Leg Stretch",
    "Right Lower Leg Twist In-Out",
    "Right Foot Up-Down",
    "Right Foot Twist In-Out",
    "Right Toes Up-Down",
    "Left Shoulder Down-Up",
    "Left Shoulder Front-Back",
    "Left Arm Down-Up",
    "Left Arm Front-Back",
    "Left Arm Twist In-Out",
    "Left Forearm Stretch",
    "Left Forearm Twist In-Out",
    "Left Hand Down-Up",
    "Left Hand In-Out",
    "Right Shoulder Down-Up",
    "Right Shoulder Front-Back",
    "Right Arm Down-Up",
    "Right Arm Front-Back",
    "Right Arm Twist In-Out",
    "Right Forearm Stretch",
    "Right Forearm Twist In-Out",
    "Right Hand Down-Up",
    "Right Hand In-Out",
};

const char* const kFingerNames[kHumanFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalanxNames[kHumanPhalanxCount] = {"Proximal", "Intermediate", "Distal"};
// Indexed by muscle number modulo 4. Spread sits at 1, between the first and second stretch, and
// the finger conversions below have to step around it.
const char* const kFingerMuscleNames[4] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

// Pairs of a bone that can be translated and the bone it is measured against. The second is the
// same as the first one's parent in kBodyBones, so a change to the hierarchy has to be made here
// too.
const int32_t kTranslationBones[kHumanTranslationBoneCount][2] = {
    {kSpine, kHips},        {kChest, kSpine},        {kUpperChest, kChest},        {kNeck, kUpperChest},
    {kLeftUpperLeg, kHips}, {kRightUpperLeg, kHips}, {kLeftShoulder, kUpperChest}, {kRightShoulder, kUpperChest},
};

// Goal order is left foot, right foot, left hand, right hand. Each row names the limb's end bone,
// and its upper and lower bones.
const LimbGoalBones kLimbGoals[kHumanLimbGoalCount] = {
    {kLeftFoot, kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
    {kRightFoot, kRightUpperLeg, kRightLowerLeg, kRightFoot},
    {kLeftHand, kLeftUpperArm, kLeftLowerArm, kLeftHand},
    {kRightHand, kRightUpperArm, kRightLowerArm, kRightHand},
};

float3 Vector(const float (&v)[3])
{
    return float3{v[0], v[1], v[2], 0.0f};
}

// The table rows unpacked into the record type that the axes setup takes. Limits and signs are
// copied as written, with no change of unit.
struct DefaultRecords
{
    AxesBoneDescription body[kHumanBoneCount];
    AxesBoneDescription finger[kHandBoneCount];

    DefaultRecords()
    {
        for (int32_t i = 0; i < kHumanBoneCount; ++i)
        {
            const BodyBoneRow& row = kBodyBones[i];
            AxesBoneDescription& d = body[i];
            // With w fixed at 1 this quaternion is longer than unit length unless pre is zero.
            // Once normalised, an x of -0.268 is a turn of 2 * atan(-0.268), about -30 degrees.
            d.preRotation = float4{row.pre[0], row.pre[1], row.pre[2], 1.0f};
            d.referenceDirection = Vector(row.mainAxis);
            d.lowerLimits = Vector(row.min);
            d.upperLimits = Vector(row.max);
            d.signs = Vector(row.signs);
            d.axesType = kAxesSwingTwist;
            d.fixedAxis = row.referenceAxis;
        }
        for (int32_t i = 0; i < kHandBoneCount; ++i)
        {
            const FingerBoneRow& row = kFingerBones[i];
            AxesBoneDescription& d = finger[i];
            d.preRotation = float4{row.pre[0], row.pre[1], row.pre[2], 1.0f};
            d.referenceDirection = Vector(row.mainAxis);
            d.lowerLimits = Vector(row.min);
            d.upperLimits = Vector(row.max);
            d.signs = Vector(row.signs);
            d.axesType = kAxesSwingTwist;
            // Fingers have no reference axis column; 0 is the code for none.
            d.fixedAxis = 0;
        }
    }
};

// Built on the first call and kept until the program ends, so references handed out by the getters
// stay valid. C++ guarantees that a local static is constructed once, even when threads race to
// the first call.
const DefaultRecords& Defaults()
{
    static const DefaultRecords records;
    return records;
}
} // namespace

// Body bones only. Any other number gives an empty string rather than null, so the result can be
// used as text without a check.
const char* GetBoneName(int32_t bone)
{
    return bone >= 0 && bone < kHumanBoneCount ? kBodyBones[bone].name : "";
}

const char* GetMuscleName(int32_t muscle)
{
    return muscle >= 0 && muscle < kHumanBodyMuscleCount ? kMuscleNames[muscle] : "";
}

const char* GetFingerName(int32_t finger)
{
    return finger >= 0 && finger < kHumanFingerCount ? kFingerNames[finger] : "";
}

const char* GetPhalanxName(int32_t phalanx)
{
    return phalanx >= 0 && phalanx < kHumanPhalanxCount ? kPhalanxNames[phalanx] : "";
}

const char* GetFingerMuscleName(int32_t kind)
{
    return kind >= 0 && kind < 4 ? kFingerMuscleNames[kind] : "";
}

// Axis is 0 for x, 1 for y, 2 for z. The result -1 covers both a bad argument and an axis without
// a muscle, so callers can loop over all three axes.
int32_t MuscleFromBodyBone(int32_t bone, int32_t axis)
{
    if (bone < 0 || bone >= kHumanBoneCount || axis < 0 || axis > 2)
        return -1;
    return kBodyBones[bone].muscle[axis];
}

// Fingers stretch about z at every phalanx, spread about y at the first one, and never twist about
// x. Bone 5 with axis 2 is finger 1, phalanx 2, so kind 3 and muscle 1 * 4 + 3 = 7.
int32_t MuscleFromFingerBone(int32_t fingerBone, int32_t axis)
{
    if (fingerBone < 0 || fingerBone >= kHandBoneCount || axis < 0 || axis > 2)
        return -1;
    const int32_t finger = fingerBone / kHumanPhalanxCount;
    const int32_t phalanx = fingerBone % kHumanPhalanxCount;
    int32_t kind = -1;
    // Later phalanges add one to jump over the spread muscle: phalanx 0, 1, 2 become kind 0, 2, 3.
    if (axis == 2)
        kind = phalanx == 0 ? 0 : phalanx + 1;
    else if (axis == 1 && phalanx == 0)
        kind = 1;
    return kind == -1 ? -1 : finger * 4 + kind;
}

// Searches the table instead of keeping a reverse one. Every body muscle occurs in exactly one
// row, so a valid number always finds its bone.
int32_t BodyBoneFromMuscle(int32_t muscle)
{
    if (muscle < 0 || muscle >= kHumanBodyMuscleCount)
        return -1;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        for (int32_t axis = 0; axis < 3; ++axis)
            if (kBodyBones[bone].muscle[axis] == muscle)
                return bone;
    return -1;
}

int32_t FingerBoneFromMuscle(int32_t fingerMuscle)
{
    if (fingerMuscle < 0 || fingerMuscle >= kHandFingerMuscleCount)
        return -1;
    const int32_t kind = fingerMuscle % 4;
    // Undoes the jump over spread: kinds 0 and 1 both belong to the first phalanx, 2 and 3 to the
    // next two. Muscle 7 is kind 3, phalanx 2, and gives back bone 1 * 3 + 2 = 5.
    const int32_t phalanx = kind <= 1 ? 0 : kind - 1;
    return (fingerMuscle / 4) * kHumanPhalanxCount + phalanx;
}

bool IsRequiredBone(int32_t bone)
{
    return bone >= 0 && bone < kHumanBoneCount && kBodyBones[bone].required;
}

// Takes script bone numbers, where the left hand's 15 finger bones follow the 25 body bones and
// the right hand's come after them. The answer is the fixed hierarchy, whether or not an avatar
// has the parent: the neck always gives the upper chest, an optional bone. The hips give -1, as
// does a number out of range.
int32_t GetHumanParentBone(int32_t bone)
{
    if (bone < 0 || bone >= kHumanScriptBoneCount)
        return -1;
    if (bone < kHumanBoneCount)
        return kBodyBones[bone].parent;
    // Bone 43 is 18 past the body bones, so side 1 and finger bone 3. That is a first phalanx, so
    // its parent is the right hand; bone 44 falls through to 43.
    const int32_t side = (bone - kHumanBoneCount) / kHandBoneCount;
    const int32_t fingerBone = (bone - kHumanBoneCount) % kHandBoneCount;
    if (fingerBone % kHumanPhalanxCount == 0)
        return side == 0 ? kLeftHand : kRightHand;
    return bone - 1;
}

// An invalid number yields the record of bone 0, the hips, because a reference cannot signal
// failure. Callers that must notice a bad number have to check it first.
const AxesBoneDescription& GetBodyBoneDefaults(int32_t bone)
{
    return Defaults().body[bone >= 0 && bone < kHumanBoneCount ? bone : 0];
}

const AxesBoneDescription& GetFingerBoneDefaults(int32_t fingerBone)
{
    return Defaults().finger[fingerBone >= 0 && fingerBone < kHandBoneCount ? fingerBone : 0];
}

// Gives the raw weight from the table, with nothing moved for bones an avatar lacks.
float GetBodyBoneMassWeight(int32_t bone)
{
    return bone >= 0 && bone < kHumanBoneCount ? kBodyBones[bone].mass : 0.0f;
}

// The index counts translation entries, not bones: 4 gives the left upper leg, and
// GetTranslationReferenceBone gives the hips for the same index.
int32_t GetTranslationBone(int32_t index)
{
    return index >= 0 && index < kHumanTranslationBoneCount ? kTranslationBones[index][0] : -1;
}

int32_t GetTranslationReferenceBone(int32_t index)
{
    return index >= 0 && index < kHumanTranslationBoneCount ? kTranslationBones[index][1] : -1;
}

// An invalid goal falls back to goal 0, the left foot.
const LimbGoalBones& GetLimbGoalBones(int32_t goal)
{
    return kLimbGoals[goal >= 0 && goal < kHumanLimbGoalCount ? goal : 0];
}
