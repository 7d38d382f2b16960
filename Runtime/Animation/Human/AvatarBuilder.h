#pragma once

#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Strings/String.h"

class Avatar;
class GameObject;
class Transform;

// Degrees; only the minimum, maximum and modified flag are applied.
struct BoneLimit
{
    Vector3f m_Min{0.0f, 0.0f, 0.0f};
    Vector3f m_Max{0.0f, 0.0f, 0.0f};
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    float m_AxisLength = 0.0f;
    bool m_Modified = false;
};

// Which transform (by name) plays which human bone (by its composed name).
// (The human model's bone enumeration already holds the plain name.)
struct HumanBoneDescription
{
    String m_BoneName;
    String m_HumanName;
    BoneLimit m_Limit;
};

// The reference local transform of one rig transform.
struct SkeletonBone
{
    String m_Name;
    String m_ParentName;
    Vector3f m_Position{0.0f, 0.0f, 0.0f};
    Quaternionf m_Rotation;
    Vector3f m_Scale{1.0f, 1.0f, 1.0f};
};

struct HumanDescription
{
    std::vector<HumanBoneDescription> m_Human;
    std::vector<SkeletonBone> m_Skeleton;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    String m_RootMotionBoneName;
    Quaternionf m_RootMotionBoneRotation;
    bool m_HasTranslationDoF = false;
    bool m_SkeletonHasParents = false;
};

enum AvatarRigKind
{
    kRigGeneric = 2,
    kRigHuman = 3,
};

// One collected transform: its name, its path below the root ("" for the
// root) and the transform, in depth-first pre-order.
struct SkeletonTransformEntry
{
    String m_Name;
    String m_Path;
    Transform* m_Transform = nullptr;
};
using SkeletonTransformList = std::vector<SkeletonTransformEntry>;

namespace AvatarBuilder
{
// Builds the avatar data of the hierarchy under gameObject into avatar;
// "" on success, else the first problem found (the avatar is then left as
// it was).
String BuildAvatar(Avatar& avatar, GameObject& gameObject, const HumanDescription& description, AvatarRigKind rig,
                   bool restrictToSkeleton);

// The steps, for their callers and tests. Failures return the message
// without the builder's prefix.
String CheckHumanBones(const HumanDescription& description);
String CollectSkeleton(GameObject& gameObject, const HumanDescription& description, AvatarRigKind rig,
                       bool restrictToSkeleton, SkeletonTransformList& full);
void CollectTransforms(Transform& root, const std::vector<const char*>& filter, SkeletonTransformList& out);
void PruneUnmappedLeaves(const HumanDescription& description, SkeletonTransformList& list);
String CheckHumanHierarchy(const HumanDescription& description, const SkeletonTransformList& list);
String CheckSkeletonParents(const HumanDescription& description, const SkeletonTransformList& list);
// False when memory ran out.
bool BuildAvatarData(Avatar& avatar, const SkeletonTransformList& full, const HumanDescription& description,
                     AvatarRigKind rig);
} // namespace AvatarBuilder
