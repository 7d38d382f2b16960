/*
 * Builds Human and Hand records in blob memory and derives a Human's measurements from the global
 * reference pose. The bone mapping has to be in m_HumanBoneIndex before the setup functions run,
 * because they treat a bone whose node is -1 as missing. SetupHumanAxes writes the root, the
 * scale, the local reference pose and the axes of the mapped bones. SetupHumanColliders takes bone
 * lengths from those axes, so it comes after. RedistributeMissingBoneMasses touches the masses
 * alone.
 */
#include "Runtime/AnimationEvaluation/HumanSetup.h"

#include <new>

#include "Runtime/AnimationEvaluation/MuscleSpace.h"
#include "Runtime/AnimationEvaluation/Retargeting.h"

namespace
{
int32_t NodeOf(const Human& human, int32_t bone)
{
    return human.m_HumanBoneIndex[bone];
}

bool Has(const Human& human, int32_t bone)
{
    return NodeOf(human, bone) != -1;
}

// The first present bone of the list, -1 when none.
int32_t FirstPresent(const Human& human, std::initializer_list<int32_t> bones)
{
    // List order is priority: callers put the nearest bone first.
    for (int32_t bone : bones)
        if (Has(human, bone))
            return bone;
    return -1;
}

// Where a bone's axes aim. The child is a human bone number, not a skeleton node, and -1 means
// there is no bone to aim at.
struct AxesChild
{
    int32_t child;
    float factor;
};

AxesChild ChildOf(const Human& human, const SkeletonPose& global, int32_t bone)
{
    switch (bone)
    {
    case kHips:
        return {kSpine, 1.0f};
    case kLeftUpperLeg:
        return {kLeftLowerLeg, 1.0f};
    case kRightUpperLeg:
        return {kRightLowerLeg, 1.0f};
    case kLeftLowerLeg:
        return {kLeftFoot, 1.0f};
    case kRightLowerLeg:
        return {kRightFoot, 1.0f};
    case kLeftFoot:
    case kRightFoot:
        // A foot aims at no bone. Its factor is the node's height negated, so a foot at y 0.08
        // gives -0.08; this is why the global pose is needed here.
        return {-1, -global.m_X.Get()[NodeOf(human, bone)].t.y};
    case kSpine:
        // Optional bones are skipped going upwards. A spine without chest, upper chest and neck
        // still finds the head, which is a required bone.
        return {FirstPresent(human, {kChest, kUpperChest, kNeck, kHead}), 1.0f};
    case kChest:
        return {FirstPresent(human, {kUpperChest, kNeck, kHead}), 1.0f};
    case kUpperChest:
        return {FirstPresent(human, {kNeck, kHead}), 1.0f};
    case kNeck:
        return {kHead, 1.0f};
    case kHead:
        // The head has no bone above it to aim at, so it takes one below with a negative factor.
        // The fraction shrinks as the fallback gets further away: neck -1, chest -0.5, spine
        // -0.25.
        if (Has(human, kNeck))
            return {kNeck, -1.0f};
        if (Has(human, kChest))
            return {kChest, -0.5f};
        return {kSpine, -0.25f};
    case kLeftShoulder:
        return {kLeftUpperArm, 1.0f};
    case kRightShoulder:
        return {kRightUpperArm, 1.0f};
    case kLeftUpperArm:
        return {kLeftLowerArm, 1.0f};
    case kRightUpperArm:
        return {kRightLowerArm, 1.0f};
    case kLeftLowerArm:
        return {kLeftHand, 1.0f};
    case kRightLowerArm:
        return {kRightHand, 1.0f};
    case kLeftHand:
        return {kLeftLowerArm, -0.5f};
    case kRightHand:
        return {kRightLowerArm, -0.5f};
    case kLeftToes:
        return {kLeftFoot, 0.5f};
    case kRightToes:
        return {kRightFoot, 0.5f};
    default:
        // Eyes and jaw end here, with a fixed factor and no child.
        return {-1, 0.1f};
    }
}

// Hands the mass of a missing bone to its neighbour and zeroes the source, so the total is kept
// and a repeated call adds nothing. A present bone keeps its mass.
void MoveMass(Human& human, int32_t from, int32_t to)
{
    if (Has(human, from))
        return;
    human.m_HumanBoneMass[to] += human.m_HumanBoneMass[from];
    human.m_HumanBoneMass[from] = 0.0f;
}

// Size, centre and joint limits of one collider before they are copied into a HumanCollider. X has
// separate lower and upper limits, while y and z have one value each.
struct ColliderShape
{
    uint32_t type;
    float3 s, t;
    uint32_t mx, my, mz;
    float minX, maxX, maxY, maxZ;
};

float3 V(float x, float y, float z)
{
    return float3{x, y, z, 0.0f};
}

// Sizes a collider from the bone length, the hip width hw and the shoulder width sw. The bone runs
// along x, so t puts the centre halfway: an upper arm of length 0.3 gets size 0.3 by 0.075 by
// 0.075, centred at x 0.15.
ColliderShape ShapeOf(int32_t bone, float len, float hw, float sw)
{
    const float3 t = V(0.5f * len, 0.0f, 0.0f);
    const float3 s = V(len, 1.0f, 1.0f);
    switch (bone)
    {
    case kHips:
        return {1, V(len, hw, 1.5f * hw), V(0, 0, 0), 0, 0, 0, 0, 0, 0, 0};
    case kLeftUpperLeg:
    case kRightUpperLeg:
        return {4, V(len, 0.175f * len, 0.175f * len), t, 2, 2, 2, -70, 10, 45, 60};
    case kLeftLowerLeg:
    case kRightLowerLeg:
        return {4, V(len, 0.175f * len, 0.175f * len), t, 2, 1, 2, 0, 130, 0, 10};
    case kLeftFoot:
    case kRightFoot:
        return {1, V(len, 0.85f * sw, 0.4f * sw), V(0.5f * len, -0.25f * 0.85f * sw, 0), 2, 2, 2, -45, 20, 30, 50};
    case kSpine:
        return {2, V(len, 0.8f * hw, 1.2f * hw), t, 2, 2, 2, -7, 7, 7, 7};
    case kChest:
        return {1, V(len, 0.6f * sw, sw), t, 2, 2, 2, -11, 11, 11, 11};
    case kNeck:
        return {2, V(len, 0.33f * len, 0.33f * len), V(0.5f * len, 0.1f * len, 0), 2, 2, 2, -10, 10, 20, 5};
    case kHead:
        return {2, V(0.6f * sw, 0.45f * sw, 0.4f * sw), V(0.5f * len, 0.12f * sw, 0), 2, 2, 2, -5, 8, 20, 10};
    case kLeftShoulder:
    case kRightShoulder:
        return {0, V(len, 0.2f * sw, 0.1f * sw), t, 0, 0, 0, 0, 0, 0, 0};
    case kLeftUpperArm:
    case kRightUpperArm:
        return {4, V(len, 0.25f * len, 0.25f * len), t, 2, 2, 2, -100, 100, 20, 45};
    // The x limits of the two lower arms mirror each other, -130 to 0 against 0 to 130, so they
    // cannot share a case as the lower legs do.
    case kLeftLowerArm:
        return {4, V(len, 0.25f * len, 0.25f * len), t, 2, 1, 2, -130, 0, 5, 20};
    case kRightLowerArm:
        return {4, V(len, 0.25f * len, 0.25f * len), t, 2, 1, 2, 0, 130, 5, 20};
    case kLeftHand:
    case kRightHand:
        return {1, V(len, 0.2f * len, 0.5f * len), t, 2, 2, 2, -30, 30, 40, 25};
    case kLeftToes:
    case kRightToes:
        return {0, V(len, 0.2f * sw, 0.4f * sw), V(0.5f * len, -0.1f * sw, 0), 0, 0, 0, 0, 0, 0, 0};
    default:
        return {0, s, t, 0, 0, 0, 0, 0, 0, 0};
    }
}

// Gives 0 when either node is missing, and collider sizes that depend on that width then become 0
// too.
float Distance(const SkeletonPose& pose, int32_t a, int32_t b)
{
    if (a == -1 || b == -1)
        return 0.0f;
    float3 d = pose.m_X.Get()[a].t - pose.m_X.Get()[b].t;
    d.w = 0.0f;
    return Length3(d);
}
} // namespace

// Resets the listed fields only; the skeleton, pose, handle and collider pointers and their counts
// stay. It also wipes the bone mapping and masses, so it must not run after these are filled in.
void InitHuman(Human& human)
{
    const Human defaults;
    human.m_RootX = defaults.m_RootX;
    human.m_HumanBoneIndex = defaults.m_HumanBoneIndex;
    human.m_HumanBoneMass = defaults.m_HumanBoneMass;
    human.m_ColliderIndex = defaults.m_ColliderIndex;
    human.m_Scale = defaults.m_Scale;
    human.m_ArmTwist = defaults.m_ArmTwist;
    human.m_ForeArmTwist = defaults.m_ForeArmTwist;
    human.m_UpperLegTwist = defaults.m_UpperLegTwist;
    human.m_LegTwist = defaults.m_LegTwist;
    human.m_ArmStretch = defaults.m_ArmStretch;
    human.m_LegStretch = defaults.m_LegStretch;
    human.m_FeetSpacing = defaults.m_FeetSpacing;
    human.m_HasLeftHand = false;
    human.m_HasRightHand = false;
    human.m_HasTDoF = false;
}

// Makes up to three allocations and returns null as soon as one is refused. A count of 0 skips its
// array.
Human* CreateHuman(Skeleton* skeleton, SkeletonPose* referencePose, uint32_t handleCount, uint32_t colliderCount,
                   BlobAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(Human), 16);
    if (memory == nullptr)
        return nullptr;
    Human* human = new (memory) Human();
    InitHuman(*human);
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(referencePose);
    if (handleCount != 0)
    {
        void* handles = allocator.Allocate(sizeof(Handle) * handleCount, 16);
        if (handles == nullptr)
            return nullptr;
        Handle* h = static_cast<Handle*>(handles);
        // The allocator hands out raw memory, so each element is constructed in place before the
        // array is linked and counted.
        for (uint32_t i = 0; i < handleCount; ++i)
            new (h + i) Handle();
        human->m_Handles.Set(h);
        human->m_HandlesCount = handleCount;
    }
    if (colliderCount != 0)
    {
        void* colliders = allocator.Allocate(sizeof(HumanCollider) * colliderCount, 16);
        if (colliders == nullptr)
            return nullptr;
        HumanCollider* c = static_cast<HumanCollider*>(colliders);
        for (uint32_t i = 0; i < colliderCount; ++i)
            new (c + i) HumanCollider();
        human->m_ColliderArray.Set(c);
        human->m_ColliderCount = colliderCount;
    }
    return human;
}

void InitHand(Hand& hand)
{
    hand = Hand();
}

Hand* CreateHand(BlobAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(Hand), 4);
    return memory != nullptr ? new (memory) Hand() : nullptr;
}

// Does nothing unless all required bones are mapped, since the measurements below depend on them.
void SetupHumanAxes(Human& human, const SkeletonPose& globalPose)
{
    if (!HasRequiredHumanBones(human))
        return;
    Skeleton& skeleton = *human.m_Skeleton.Get();
    // The root is reset first because both measuring calls receive this Human; they must not see a
    // root left from an earlier setup.
    human.m_RootX = xform();
    const float4 rotation = HumanBodyRotation(human, globalPose);
    const float3 com = HumanCenterOfMass(human, globalPose);
    human.m_RootX.t = com;
    human.m_RootX.q = rotation;
    // The scale is the height of the centre of mass: a centre at y 0.95 gives 0.95.
    human.m_Scale = com.y;

    SkeletonPose& reference = *human.m_SkeletonPose.Get();
    // The conversion rewrites the reference pose, so node 0 is saved and put back to keep its own
    // transform.
    const xform root = reference.m_X.Get()[0];
    GlobalToLocalPose(skeleton, globalPose, reference);
    reference.m_X.Get()[0] = root;

    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        if (!Has(human, bone))
            continue;
        const AxesChild c = ChildOf(human, globalPose, bone);
        const int32_t childNode = c.child != -1 ? NodeOf(human, c.child) : -1;
        // The left flag is true for right-side bones too, because the body table has separate rows
        // for each side with the signs already mirrored.
        SetupAxesFromBoneDescription(skeleton, globalPose, GetBodyBoneDefaults(bone), NodeOf(human, bone), childNode,
                                     true, c.factor);
    }
}

// Both hands use the same finger defaults, so isLeft is what tells the sides apart here.
void SetupHandAxes(const Hand& hand, const SkeletonPose& globalPose, Skeleton& skeleton, bool isLeft)
{
    for (int32_t finger = 0; finger < kHumanFingerCount; ++finger)
        for (int32_t phalanx = 0; phalanx < kHumanPhalanxCount; ++phalanx)
        {
            const int32_t bone = finger * kHumanPhalanxCount + phalanx;
            const int32_t node = hand.m_HandBoneIndex[bone];
            if (node == -1)
                continue;
            // The bound keeps the search within one finger; without it the thumb's last phalanx,
            // bone 2, would take the index finger's first, bone 3, as its child.
            const int32_t next = phalanx + 1 < kHumanPhalanxCount ? hand.m_HandBoneIndex[bone + 1] : -1;
            const int32_t previous = phalanx > 0 ? hand.m_HandBoneIndex[bone - 1] : -1;
            int32_t child = -1;
            float factor = 1.0f;
            if (next != -1)
                child = next;
            else if (previous != -1)
            {
                // A fingertip has no next bone, so it aims back at the previous one with a
                // negative factor. With neither neighbour mapped, the child stays -1 and the
                // factor 1.
                child = previous;
                factor = -0.75f;
            }
            SetupAxesFromBoneDescription(skeleton, globalPose, GetFingerBoneDefaults(bone), node, child, isLeft,
                                         factor);
        }
}

// Order matters: masses cascade down the trunk, so the upper chest must collect from neck and
// shoulders before it passes its own on. With weights neck 1, shoulders 0.5 each and upper chest
// 12, all missing, the chest gains 14, and if it is missing too, the spine receives everything.
void RedistributeMissingBoneMasses(Human& human)
{
    MoveMass(human, kNeck, kUpperChest);
    MoveMass(human, kLeftShoulder, kUpperChest);
    MoveMass(human, kRightShoulder, kUpperChest);
    MoveMass(human, kUpperChest, kChest);
    MoveMass(human, kChest, kSpine);
    MoveMass(human, kLeftToes, kLeftFoot);
    MoveMass(human, kRightToes, kRightFoot);
}

void SetupHumanColliders(Human& human, const SkeletonPose& globalPose)
{
    const float hw = Distance(globalPose, NodeOf(human, kLeftUpperLeg), NodeOf(human, kRightUpperLeg));
    const float sw = Distance(globalPose, NodeOf(human, kLeftUpperArm), NodeOf(human, kRightUpperArm));
    uint32_t next = 0;
    HumanCollider* colliders = human.m_ColliderArray.Get();
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        // Bones past the array's capacity get no collider, and their m_ColliderIndex entry is left
        // as it was.
        if (!Has(human, bone) || next >= human.m_ColliderCount)
            continue;
        const ColliderShape shape = ShapeOf(bone, GetHumanBoneAxes(human, bone).m_Length, hw, sw);
        HumanCollider& c = colliders[next];
        c.m_X = xform();
        c.m_X.t = shape.t;
        c.m_X.s = shape.s;
        c.m_Type = shape.type;
        c.m_XMotionType = shape.mx;
        c.m_YMotionType = shape.my;
        c.m_ZMotionType = shape.mz;
        c.m_MinLimitX = shape.minX;
        c.m_MaxLimitX = shape.maxX;
        c.m_MaxLimitY = shape.maxY;
        c.m_MaxLimitZ = shape.maxZ;
        // Colliders are packed without gaps, so the bone number is not the slot. If bones 0 to 7
        // are present and 8 is missing, bone 9 takes slot 8.
        human.m_ColliderIndex[bone] = int32_t(next++);
    }
}
