/*
 * Turns a game object's transform hierarchy and a human description into an avatar's constant.
 * BuildAvatar first checks the bone mapping of a human rig, then collects the transforms into a
 * flat list, checks that list against the description, and hands it to BuildAvatarData. The list
 * is in depth-first order with parents before children, and its indices double as the node indices
 * of the avatar skeleton, which much of the code relies on. The checks report through a string
 * that is empty on success, and the avatar is not touched until they have passed. The constant is
 * assembled in temporary memory and copied into the avatar at the very end by SetAsset.
 */
#include "Runtime/Animation/Human/AvatarBuilder.h"

#include <cstring>

#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/AnimationEvaluation/HumanSetup.h"
#include "Runtime/Animation/Human/HumanTrait.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace AvatarBuilder
{
namespace
{
bool Same(const String& a, const char* b)
{
    return std::strcmp(a.CStr(), b) == 0;
}

bool Same(const String& a, const String& b)
{
    return std::strcmp(a.CStr(), b.CStr()) == 0;
}

// The first entry with the human name wins, and null means the bone is unmapped. CheckHumanBones
// has already turned away duplicate names when a human rig gets further.
const HumanBoneDescription* FindHumanBone(const HumanDescription& description, const char* humanName)
{
    for (const HumanBoneDescription& bone : description.m_Human)
        if (Same(bone.m_HumanName, humanName))
            return &bone;
    return nullptr;
}

int32_t FindEntryByName(const SkeletonTransformList& list, const char* name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (Same(list[i].m_Name, name))
            return int32_t(i);
    return -1;
}

int32_t FindEntryByTransform(const SkeletonTransformList& list, const Transform* transform)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].m_Transform == transform)
            return int32_t(i);
    return -1;
}

Transform* TopMost(Transform* transform)
{
    while (transform->GetParent() != nullptr)
        transform = transform->GetParent();
    return transform;
}

// Adds a transform before its children, so a parent has a lower index than its descendants. A
// transform that the filter rejects is left out, but its children are still visited and their
// paths still contain its name.
void Collect(Transform& transform, const String& path, const std::vector<const char*>& filter,
             SkeletonTransformList& out)
{
    bool keep = filter.empty();
    for (const char* name : filter)
        keep = keep || std::strcmp(name, transform.GetName()) == 0;
    if (keep)
        out.push_back(SkeletonTransformEntry{String(transform.GetName(), kMemAnimation), path, &transform});
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = *transform.GetChild(i);
        String childPath(kMemAnimation);
        // Paths are relative to the starting transform and leave out its name: its child is
        // "Hips", the grandchild "Hips/Spine".
        childPath = path.Empty() ? String(child.GetName(), kMemAnimation)
                                 : String(FormatString("%s/%s", path.CStr(), child.GetName()).CStr(), kMemAnimation);
        Collect(child, childPath, filter, out);
    }
}

// The transform the list holds for human bone i (internal order), or null.
Transform* GetHumanBoneTransform(const HumanDescription& description, const SkeletonTransformList& list, int32_t bone)
{
    // The lookup goes from the human bone name through the description to a transform name, and
    // from there to the first list entry of that name. Either step may fail and give null.
    const HumanBoneDescription* human = FindHumanBone(description, HumanTrait::GetBoneNameInternal(bone));
    if (human == nullptr)
        return nullptr;
    const int32_t entry = FindEntryByName(list, human->m_BoneName.CStr());
    return entry != -1 ? list[entry].m_Transform : nullptr;
}

bool IsAncestorOrSame(const Transform* ancestor, const Transform* transform)
{
    for (const Transform* t = transform; t != nullptr; t = t->GetParent())
        if (t == ancestor)
            return true;
    return false;
}

String Failure(const String& text)
{
    return String(text.CStr(), kMemAnimation);
}

const char* LastComponent(const String& path)
{
    const char* slash = std::strrchr(path.CStr(), '/');
    return slash != nullptr ? slash + 1 : path.CStr();
}

xform ToXForm(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    xform x;
    x.t = float3{position.x, position.y, position.z, 0.0f};
    x.q = float4{rotation.x, rotation.y, rotation.z, rotation.w};
    x.s = float3{scale.x, scale.y, scale.z, 0.0f};
    return x;
}

// The human bone (internal order) each entry carries, -1 for none.
struct BoneMarks
{
    std::vector<int32_t> body, left, right;
    bool hasLeft = false, hasRight = false;
};

// The three arrays run parallel to full. Body marks hold the internal bone number, while hand
// marks count from the first bone of their own hand, so they can index m_HandBoneIndex directly.
BoneMarks MarkBones(const SkeletonTransformList& full, const HumanDescription& description)
{
    BoneMarks marks;
    marks.body.assign(full.size(), -1);
    marks.left.assign(full.size(), -1);
    marks.right.assign(full.size(), -1);
    for (int32_t bone = 0; bone < HumanTrait::kBoneCount; ++bone)
    {
        const HumanBoneDescription* human = FindHumanBone(description, HumanTrait::GetBoneNameInternal(bone));
        if (human == nullptr)
            continue;
        for (size_t i = 0; i < full.size(); ++i)
        {
            if (!Same(full[i].m_Name, human->m_BoneName))
                continue;
            if (bone < kHumanBoneCount)
                marks.body[i] = bone;
            else if (bone < HumanTrait::kFirstRightHandBone)
            {
                marks.left[i] = bone - HumanTrait::kFirstLeftHandBone;
                marks.hasLeft = true;
            }
            else
            {
                marks.right[i] = bone - HumanTrait::kFirstRightHandBone;
                marks.hasRight = true;
            }
        }
    }
    return marks;
}

bool Marked(const BoneMarks& marks, size_t i)
{
    return marks.body[i] != -1 || marks.left[i] != -1 || marks.right[i] != -1;
}

void ApplyLimits(Axes& axes, const BoneLimit& limit)
{
    axes.m_Limit.m_Min = float3{limit.m_Min.x, limit.m_Min.y, limit.m_Min.z, 0.0f} * kDegreesToRadians;
    axes.m_Limit.m_Max = float3{limit.m_Max.x, limit.m_Max.y, limit.m_Max.z, 0.0f} * kDegreesToRadians;
    axes.m_Limit.m_Min.w = 0.0f;
    axes.m_Limit.m_Max.w = 0.0f;
}

void ApplyBoneLimit(Skeleton& skeleton, int32_t node, const HumanBoneDescription* human)
{
    // Only limits flagged as modified are written; otherwise the axes keep the limits they already
    // have.
    if (human == nullptr || !human->m_Limit.m_Modified || node == -1)
        return;
    const int32_t axes = skeleton.m_Node.Get()[node].m_AxesId;
    if (axes != -1)
        ApplyLimits(skeleton.m_AxesArray.Get()[axes], human->m_Limit);
}

// The human of a human rig; null when memory ran out.
Human* BuildHuman(const SkeletonTransformList& full, const HumanDescription& description, const Skeleton& skeleton,
                  const SkeletonPose& avatarPose, BlobAllocator& allocator)
{
    const BoneMarks marks = MarkBones(full, description);
    const size_t n = full.size();
    // Since full and skeleton share their order, this index is a node index too. It stays -1 when
    // no entry carries the hips.
    int32_t hips = -1;
    for (size_t i = 0; i < n; ++i)
        if (marks.body[i] == kHips)
            hips = int32_t(i);
    std::vector<bool> keep(n, false);
    for (size_t i = 0; i < n; ++i)
    {
        if (!Marked(marks, i))
            continue;
        // Each marked entry keeps its ancestors up to and including the hips, so an unmapped
        // transform between two bones stays and the parent chain has no gap. For an entry that is
        // not below the hips the walk runs on to the root.
        for (int32_t a = int32_t(i); a != -1; a = skeleton.m_Node.Get()[a].m_ParentId)
        {
            keep[a] = true;
            if (a == hips)
                break;
        }
    }
    // The count starts at 1 because node 0 is set aside for the parent of the hips. For Root, Hips
    // and Spine with the last two mapped, this gives 3 nodes and 2 axes.
    uint32_t humanCount = 1, axesCount = 0;
    for (size_t i = 0; i < n; ++i)
    {
        humanCount += keep[i] ? 1 : 0;
        // Axes go to nodes that carry a human bone; kept nodes in between have none.
        axesCount += keep[i] && Marked(marks, i) ? 1 : 0;
    }
    Skeleton* humanSkeleton = CreateSkeleton(humanCount, axesCount, allocator);
    if (humanSkeleton == nullptr || humanSkeleton->m_Count != humanCount || humanSkeleton->m_AxesCount != axesCount)
        return nullptr;
    const int32_t hipsParent = hips != -1 ? skeleton.m_Node.Get()[hips].m_ParentId : -1;
    humanSkeleton->m_ID.Get()[0] = hipsParent != -1 ? skeleton.m_ID.Get()[hipsParent] : 0;
    std::vector<int32_t> humanIndex(n, -1);
    // This gives the hips node 0 as their parent in the loop below.
    if (hipsParent != -1)
        humanIndex[hipsParent] = 0;
    uint32_t next = 1;
    int32_t nextAxes = 0;
    // Depth-first order means a parent has received its human index before a child reads it here.
    // With Root, Hips and Spine, the hips become node 1 with parent 0 and the spine node 2 with
    // parent 1.
    for (size_t i = 0; i < n; ++i)
    {
        if (!keep[i])
            continue;
        Node& node = humanSkeleton->m_Node.Get()[next];
        const int32_t parent = skeleton.m_Node.Get()[i].m_ParentId;
        node.m_ParentId = parent != -1 ? humanIndex[parent] : -1;
        // The condition matches the one that counted axesCount, so the ids run from 0 and stay
        // within the axes array.
        node.m_AxesId = Marked(marks, i) ? nextAxes++ : -1;
        humanSkeleton->m_ID.Get()[next] = skeleton.m_ID.Get()[i];
        humanIndex[i] = int32_t(next++);
    }

    // This pose becomes part of the human and must live in the caller's allocator. The two poses
    // below are working memory and go back to scratch before the function returns.
    SkeletonPose* poseA = CreateSkeletonPose(*humanSkeleton, allocator);
    HeapBlobAllocator scratch(kMemTempAlloc);
    SkeletonPose* poseB = CreateSkeletonPose(*humanSkeleton, scratch);
    SkeletonPose* avatarGlobal = CreateSkeletonPose(skeleton, scratch);
    Human* human = poseA != nullptr ? CreateHuman(humanSkeleton, poseA, 0, axesCount, allocator) : nullptr;
    Hand* hands[2] = {nullptr, nullptr};
    // From here a failed allocation clears ok and later steps are skipped, rather than returning
    // early, so the scratch poses are destroyed on this path too.
    bool ok = human != nullptr && poseB != nullptr && avatarGlobal != nullptr;
    if (ok && marks.hasLeft)
        ok = (hands[0] = CreateHand(allocator)) != nullptr;
    if (ok && marks.hasRight)
        ok = (hands[1] = CreateHand(allocator)) != nullptr;
    if (ok)
    {
        human->m_LeftHand.Set(hands[0]);
        human->m_RightHand.Set(hands[1]);
        human->m_HasLeftHand = hands[0] != nullptr;
        human->m_HasRightHand = hands[1] != nullptr;
        for (size_t i = 0; i < n; ++i)
        {
            // The marks are turned round: from the bone an entry carries to the node that carries
            // the bone, which is what Avatar::GetHumanBoneNodeIndex looks up.
            if (marks.body[i] != -1)
                human->m_HumanBoneIndex[marks.body[i]] = humanIndex[i];
            // A left mark implies hasLeft, so the left hand exists at this point; the same holds
            // for the right hand below.
            if (marks.left[i] != -1)
                hands[0]->m_HandBoneIndex[marks.left[i]] = humanIndex[i];
            if (marks.right[i] != -1)
                hands[1]->m_HandBoneIndex[marks.right[i]] = humanIndex[i];
        }
        human->m_ArmTwist = description.m_ArmTwist;
        human->m_ForeArmTwist = description.m_ForeArmTwist;
        human->m_UpperLegTwist = description.m_UpperLegTwist;
        human->m_LegTwist = description.m_LegTwist;
        human->m_ArmStretch = description.m_ArmStretch;
        human->m_LegStretch = description.m_LegStretch;
        human->m_FeetSpacing = description.m_FeetSpacing;
        human->m_HasTDoF = description.m_HasTranslationDoF;

        // The axis and collider setup below is given global transforms, whereas avatarPose is
        // local. Each human node then takes the global transform of the avatar node with the same
        // ID.
        LocalToGlobalPose(skeleton, avatarPose, *avatarGlobal);
        for (uint32_t h = 0; h < humanCount; ++h)
        {
            const int32_t a = FindSkeletonNodeById(skeleton, humanSkeleton->m_ID.Get()[h]);
            if (a != -1)
                poseB->m_X.Get()[h] = avatarGlobal->m_X.Get()[a];
        }
        // Node 0 stands for the parent of the hips; whatever the lookup found for it is replaced
        // by a default xform, while the other nodes keep their global transforms.
        poseB->m_X.Get()[0] = xform();

        RedistributeMissingBoneMasses(*human);
        SetupHumanAxes(*human, *poseB);
        SetupHumanColliders(*human, *poseB);
        if (hands[0] != nullptr)
            SetupHandAxes(*hands[0], *poseB, *humanSkeleton, true);
        if (hands[1] != nullptr)
            SetupHandAxes(*hands[1], *poseB, *humanSkeleton, false);

        // Runs after the axes are set up, so a limit modified in the description has the last word
        // over one set there.
        for (int32_t bone = 0; bone < HumanTrait::kBoneCount; ++bone)
        {
            const HumanBoneDescription* limit = FindHumanBone(description, HumanTrait::GetBoneNameInternal(bone));
            // A bone whose hand was not built keeps -1, which ApplyBoneLimit skips.
            int32_t node = -1;
            if (bone < kHumanBoneCount)
                node = human->m_HumanBoneIndex[bone];
            else if (bone < HumanTrait::kFirstRightHandBone)
                node = hands[0] != nullptr ? hands[0]->m_HandBoneIndex[bone - HumanTrait::kFirstLeftHandBone] : -1;
            else
                node = hands[1] != nullptr ? hands[1]->m_HandBoneIndex[bone - HumanTrait::kFirstRightHandBone] : -1;
            ApplyBoneLimit(*humanSkeleton, node, limit);
        }
    }
    DestroySkeletonPose(avatarGlobal, scratch);
    DestroySkeletonPose(poseB, scratch);
    return ok ? human : nullptr;
}

// The chain from node 0 down to node, in skeleton order; null when memory ran out.
Skeleton* BuildRootMotionSkeleton(const Skeleton& skeleton, int32_t node, BlobAllocator& allocator)
{
    // Climbing from the node and inserting at the front leaves the topmost ancestor first and the
    // node itself last.
    std::vector<int32_t> chain;
    for (int32_t a = node; a != -1; a = skeleton.m_Node.Get()[a].m_ParentId)
        chain.insert(chain.begin(), a);
    Skeleton* motion = CreateSkeleton(uint32_t(chain.size()), 0, allocator);
    if (motion == nullptr || motion->m_Count != chain.size())
        return nullptr;
    for (size_t i = 0; i < chain.size(); ++i)
    {
        // The chain has no branches, so each node's parent is simply the one before it. Nodes 0, 1
        // and 4 of the avatar become 0, 1 and 2, with parents -1, 0 and 1.
        motion->m_Node.Get()[i].m_ParentId = int32_t(i) - 1;
        motion->m_Node.Get()[i].m_AxesId = -1;
        // The avatar's IDs are carried over so that BuildAvatarData can fill the pose of this
        // skeleton by ID.
        motion->m_ID.Get()[i] = skeleton.m_ID.Get()[chain[i]];
    }
    return motion;
}
} // namespace

// Looks at the description alone, without any transforms. It returns the first problem as text, or
// an empty string when the mapping holds up.
String CheckHumanBones(const HumanDescription& description)
{
    // Hand bones are not looked at here, so a description without fingers passes.
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        if (IsRequiredBone(bone) && FindHumanBone(description, HumanTrait::GetBoneNameInternal(bone)) == nullptr)
            return Failure(FormatString("Required human bone '%s' not found", HumanTrait::GetBoneNameInternal(bone)));
    // The first later bone sharing the key of a bone k with a transform name.
    auto duplicate = [&](const String HumanBoneDescription::*key, size_t& first, size_t& later)
    {
        // Compares each bone with the ones after it by the given member and leaves both indices
        // set for the message. A bone with an empty transform name is skipped as the first of a
        // pair, so unmapped entries don't clash with each other.
        const std::vector<HumanBoneDescription>& bones = description.m_Human;
        for (first = 0; first < bones.size(); ++first)
            for (later = first + 1; later < bones.size() && !bones[first].m_BoneName.Empty(); ++later)
                if (Same(bones[later].*key, bones[first].*key))
                    return true;
        return false;
    };
    const std::vector<HumanBoneDescription>& bones = description.m_Human;
    size_t k = 0, j = 0;
    if (duplicate(&HumanBoneDescription::m_HumanName, k, j))
        return Failure(FormatString("Found duplicate human bone '%s' with transform '%s' and '%s'",
                                    bones[k].m_HumanName.CStr(), bones[j].m_BoneName.CStr(),
                                    bones[k].m_BoneName.CStr()));
    if (duplicate(&HumanBoneDescription::m_BoneName, k, j))
        return Failure(FormatString("Found duplicate transform '%s' for human bone '%s' and '%s'",
                                    bones[k].m_BoneName.CStr(), bones[j].m_HumanName.CStr(),
                                    bones[k].m_HumanName.CStr()));
    return String(kMemAnimation);
}

void CollectTransforms(Transform& root, const std::vector<const char*>& filter, SkeletonTransformList& out)
{
    // The list is emptied first, so the result never mixes with entries from an earlier call.
    out.clear();
    Collect(root, String(kMemAnimation), filter, out);
}

void PruneUnmappedLeaves(const HumanDescription& description, SkeletonTransformList& list)
{
    // Walking backwards settles children before their parent, so whole unmapped branches fall
    // away. With Tail and its child Tip both unmapped, Tip goes first, and Tail then has no listed
    // child left and goes too. Erasing at i leaves the indices still to be visited unchanged.
    for (size_t i = list.size(); i-- > 0;)
    {
        const Transform& transform = *list[i].m_Transform;
        bool keep = false;
        for (size_t c = 0; c < transform.GetChildrenCount() && !keep; ++c)
        {
            const char* childName = transform.GetChild(c)->GetName();
            // The search can start at i because children come after their parent in the list.
            for (size_t j = i; j < list.size() && !keep; ++j)
                keep = Same(list[j].m_Name, childName);
        }
        // A mapped transform stays even when it has no listed children.
        for (size_t b = 0; b < description.m_Human.size() && !keep; ++b)
            keep = Same(description.m_Human[b].m_BoneName, list[i].m_Name);
        if (!keep)
            list.erase(list.begin() + std::ptrdiff_t(i));
    }
}

String CheckSkeletonParents(const HumanDescription& description, const SkeletonTransformList& list)
{
    for (const SkeletonTransformEntry& entry : list)
    {
        const Transform* parent = entry.m_Transform->GetParent();
        // The top transform has no parent to compare.
        if (parent == nullptr)
            continue;
        const SkeletonBone* bone = nullptr;
        for (const SkeletonBone& b : description.m_Skeleton)
            if (Same(b.m_Name, entry.m_Name))
            {
                bone = &b;
                break;
            }
        if (bone == nullptr)
            return Failure(FormatString("Transform '%s' not found in HumanDescription.", entry.m_Name.CStr()));
        // An entry that records no parent name is accepted under whatever parent it has.
        if (bone->m_ParentName.Empty())
            continue;
        // The first skeleton bone stands for the root, whose game object may carry another name,
        // so a bone recorded under it passes without comparing parent names. Reading element 0 is
        // valid here because a bone was just found in the same array.
        const bool rootStandIn = Same(bone->m_ParentName, description.m_Skeleton[0].m_Name);
        if (!rootStandIn && !Same(bone->m_ParentName, parent->GetName()))
            return Failure(FormatString(
                "Parent for '%s' differs from one found in HumanDescription. '%s' was found instead of '%s'.",
                entry.m_Name.CStr(), parent->GetName(), bone->m_ParentName.CStr()));
    }
    return String(kMemAnimation);
}

// Runs from simple to structural checks and stops at the first failure: mapped transforms exist,
// the hips have a listed parent, bones sit below their required ancestors, and listed transforms
// have listed parents. Later checks rely on earlier ones having passed.
String CheckHumanHierarchy(const HumanDescription& description, const SkeletonTransformList& list)
{
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        const HumanBoneDescription* human = FindHumanBone(description, HumanTrait::GetBoneNameInternal(bone));
        if (human != nullptr && FindEntryByName(list, human->m_BoneName.CStr()) == -1)
            return Failure(FormatString("Transform '%s' for human bone '%s' not found", human->m_BoneName.CStr(),
                                        HumanTrait::GetBoneNameInternal(bone)));
    }
    if (const Transform* hips = GetHumanBoneTransform(description, list, kHips))
    {
        if (hips->GetParent() == nullptr)
            return Failure(FormatString("Hips bone '%s' must have a parent", hips->GetName()));
        // BuildHuman gives node 0 of the human skeleton to this parent, so it has to be in the
        // list.
        if (FindEntryByName(list, hips->GetParent()->GetName()) == -1)
            return Failure(FormatString("Hips bone parent '%s' must be included in the HumanDescription Skeleton",
                                        hips->GetParent()->GetName()));
    }
    for (int32_t bone = 0; bone < HumanTrait::kBoneCount; ++bone)
    {
        const Transform* transform = GetHumanBoneTransform(description, list, bone);
        // A hand bone that is unmapped or whose transform is absent is passed over here rather
        // than reported; for body bones an absent transform was already an error above.
        if (transform == nullptr)
            continue;
        // An optional parent bone may be unmapped, so the search climbs past it to the nearest
        // required one. If there is none up to the top, the bone has nothing to be checked
        // against.
        int32_t required = GetHumanParentBone(bone);
        while (required != -1 && !IsRequiredBone(required))
            required = GetHumanParentBone(required);
        if (required == -1)
            continue;
        const Transform* ancestor = GetHumanBoneTransform(description, list, required);
        if (ancestor != nullptr && !IsAncestorOrSame(ancestor, transform))
            return Failure(
                FormatString("Transform '%s' is not an ancestor of '%s'", ancestor->GetName(), transform->GetName()));
    }
    if (!list.empty())
    {
        const Transform* root = TopMost(list[0].m_Transform);
        for (const SkeletonTransformEntry& entry : list)
        {
            const Transform* parent = entry.m_Transform->GetParent();
            // The topmost transform and its direct children are exempt, so the root itself may be
            // missing from the list.
            if (entry.m_Transform == root || parent == nullptr || parent == root)
                continue;
            // A gap in the list would lose the link, because BuildAvatarData gives a node whose
            // parent is not listed the parent -1.
            if (FindEntryByTransform(list, parent) == -1)
                return Failure(
                    FormatString("Transform '%s' parent '%s' must be included in the HumanDescription Skeleton",
                                 entry.m_Name.CStr(), parent->GetName()));
        }
    }
    // Parent names are compared only when the description says that it recorded them.
    if (description.m_SkeletonHasParents)
        return CheckSkeletonParents(description, list);
    return String(kMemAnimation);
}

// Fills full with the transforms that will become the skeleton and returns the first failure, or
// an empty string.
String CollectSkeleton(GameObject& gameObject, const HumanDescription& description, AvatarRigKind rig,
                       bool restrictToSkeleton, SkeletonTransformList& full)
{
    Transform* root = gameObject.GetTransform();
    if (root == nullptr)
        return Failure(FormatString("Game object '%s' has no Transform.", gameObject.GetName()));
    if (root->GetParent() != nullptr)
        return Failure(FormatString("Transform '%s' must be the top most parent, found '%s'.", root->GetName(),
                                    TopMost(root)->GetName()));
    // The root motion bone is looked for among all transforms, regardless of the restriction
    // applied below.
    SkeletonTransformList all;
    CollectTransforms(*root, {}, all);
    if (rig == kRigGeneric && !description.m_RootMotionBoneName.Empty() &&
        FindEntryByName(all, description.m_RootMotionBoneName.CStr()) == -1)
        return Failure(
            FormatString("Cannot find root motion transform '%s'.", description.m_RootMotionBoneName.CStr()));
    // The filter borrows the name pointers of the description, which must stay unchanged while the
    // transforms are collected.
    std::vector<const char*> filter;
    if (restrictToSkeleton)
        for (const SkeletonBone& bone : description.m_Skeleton)
            filter.push_back(bone.m_Name.CStr());
    // An empty filter keeps everything, so a restriction to a description without skeleton bones
    // restricts nothing.
    CollectTransforms(*root, filter, full);
    if (rig != kRigHuman)
        return String(kMemAnimation);
    // The checks see a pruned copy, so that unmapped leaves, such as props or end bones, can't
    // fail them. The full list still goes on to the build.
    SkeletonTransformList validation = full;
    PruneUnmappedLeaves(description, validation);
    return CheckHumanHierarchy(description, validation);
}

// Works in temporary memory and returns false when an allocation fails. The avatar keeps its old
// constant unless the failure happens in SetAsset itself.
bool BuildAvatarData(Avatar& avatar, const SkeletonTransformList& full, const HumanDescription& description,
                     AvatarRigKind rig)
{
    ChainedBlockAllocator allocator(ChainedBlockAllocator::kDefaultBlockSize, kMemTempAlloc);
    const uint32_t n = uint32_t(full.size());
    AvatarStringTable table;
    Skeleton* skeleton = CreateSkeleton(n, 0, allocator);
    if (skeleton == nullptr || skeleton->m_Count != n)
        return false;
    for (uint32_t i = 0; i < n; ++i)
    {
        const Transform* parent = full[i].m_Transform->GetParent();
        // A parent that is absent or was filtered out gives -1, which makes the node a root.
        skeleton->m_Node.Get()[i].m_ParentId = parent != nullptr ? FindEntryByTransform(full, parent) : -1;
        skeleton->m_Node.Get()[i].m_AxesId = -1;
        // A node's ID is the CRC32 of its whole path, so equal names in different branches get
        // different inputs; the table leads back from the ID to the path.
        const uint32_t id = ComputeCRC32OfString(full[i].m_Path.CStr());
        skeleton->m_ID.Get()[i] = id;
        table.Insert(id, full[i].m_Path.CStr());
    }
    uint32_t* nameIds = n != 0 ? static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * n, 4)) : nullptr;
    if (n != 0 && nameIds == nullptr)
        return false;
    // These hashes cover the last path component alone: "Hips/Spine" is hashed as "Spine".
    for (uint32_t i = 0; i < n; ++i)
        nameIds[i] = ComputeCRC32OfString(LastComponent(full[i].m_Path));

    SkeletonPose* defaultPose = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPose* avatarPose = CreateSkeletonPose(*skeleton, allocator);
    if (defaultPose == nullptr || avatarPose == nullptr || defaultPose->m_Count != n || avatarPose->m_Count != n)
        return false;
    for (uint32_t i = 0; i < n; ++i)
    {
        const Transform& t = *full[i].m_Transform;
        // The default pose takes the local values that the transforms have at the time of the
        // build.
        defaultPose->m_X.Get()[i] = ToXForm(t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale());
    }
    // The avatar pose starts as the default pose, so nodes the description does not mention keep
    // their current transforms.
    CopySkeletonPose(*defaultPose, *avatarPose);
    for (size_t b = 0; b < description.m_Skeleton.size() && n != 0; ++b)
    {
        const SkeletonBone& bone = description.m_Skeleton[b];
        int32_t node = b == 0 ? 0 : -1;
        for (uint32_t i = 1; i < n && node == -1; ++i)
            if (Same(full[i].m_Name, bone.m_Name))
                node = int32_t(i);
        if (node != -1)
            avatarPose->m_X.Get()[node] = ToXForm(bone.m_Position, bone.m_Rotation, bone.m_Scale);
    }

    Human* human = nullptr;
    Skeleton* rootMotionSkeleton = nullptr;
    SkeletonPose* rootMotionPose = nullptr;
    int32_t rootMotionIndex = -1;
    xform rootMotionX;
    if (rig == kRigHuman)
    {
        // The hierarchy was checked before this, so null can be passed on as a lack of memory.
        human = BuildHuman(full, description, *skeleton, *avatarPose, allocator);
        if (human == nullptr)
            return false;
    }
    else if (!description.m_RootMotionBoneName.Empty())
    {
        // A name that is not in the list leaves the index at -1, and the avatar is built without
        // root motion; Avatar::HasRootMotion then returns false.
        rootMotionIndex = FindEntryByName(full, description.m_RootMotionBoneName.CStr());
        if (rootMotionIndex != -1)
        {
            const Quaternionf& r = description.m_RootMotionBoneRotation;
            rootMotionX.q = float4{r.x, r.y, r.z, r.w};
            rootMotionSkeleton = BuildRootMotionSkeleton(*skeleton, rootMotionIndex, allocator);
            rootMotionPose =
                rootMotionSkeleton != nullptr ? CreateSkeletonPose(*rootMotionSkeleton, allocator) : nullptr;
            if (rootMotionPose == nullptr)
                return false;
            // The chain skeleton numbers its nodes differently from the avatar skeleton, so the
            // transforms are matched by ID and not by index.
            CopySkeletonPoseByIds(*skeleton, *avatarPose, *rootMotionSkeleton, *rootMotionPose);
        }
    }
    AvatarConstant* constant = CreateAvatarConstant(skeleton, avatarPose, defaultPose, human, rootMotionSkeleton,
                                                    rootMotionIndex, rootMotionX, allocator);
    if (constant == nullptr)
        return false;
    // Null here when no root motion bone was found or the rig is human.
    constant->m_RootMotionSkeletonPose.Set(rootMotionPose);
    constant->m_SkeletonNameIDCount = n;
    constant->m_SkeletonNameIDArray.Set(nameIds);
    // The constant and its parts die with the local allocator, so the avatar must take the copy
    // that SetAsset makes.
    return avatar.SetAsset(*constant, table);
}

String BuildAvatar(Avatar& avatar, GameObject& gameObject, const HumanDescription& description, AvatarRigKind rig,
                   bool restrictToSkeleton)
{
    String failure(kMemAnimation);
    // The mapping check needs no transforms, so it runs before the hierarchy is walked.
    if (rig == kRigHuman)
        failure = CheckHumanBones(description);
    SkeletonTransformList full;
    if (failure.Empty())
        failure = CollectSkeleton(gameObject, description, rig, restrictToSkeleton, full);
    // Each failure gets the game object's name in front, which the checks themselves leave out.
    if (!failure.Empty())
        return Failure(FormatString("AvatarBuilder '%s': %s", gameObject.GetName(), failure.CStr()));
    // Everything that can be wrong with the input has been reported by now, so false is reported
    // as a lack of memory.
    if (!BuildAvatarData(avatar, full, description, rig))
        return Failure(FormatString("AvatarBuilder '%s': %s", gameObject.GetName(), "Out of memory."));
    return String(kMemAnimation);
}
} // namespace AvatarBuilder
