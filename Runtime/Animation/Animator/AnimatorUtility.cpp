/*
 * Switches a character between a transform per skeleton node and a flat hierarchy posed by its
 * Animator. Both directions start with FindCharacter, which also turns a repeated call into a
 * no-op, and end by flipping the Animator's hierarchy flag. Optimising detaches skinned meshes
 * from their bones, hoists the nodes to the avatar root, then destroys what nothing needs.
 * Deoptimising walks the nodes in skeleton order, finds or creates their transforms, then resolves
 * the meshes' bones by name hash.
 */
#include "Runtime/Animation/Animator/AnimatorUtility.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "Runtime/Animation/Clips/AnimationBindingKeys.h"
#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Animator/AnimatorSkeletonBindings.h"
#include "Runtime/Animation/Human/Avatar.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Objects/Lifetime/BatchDelete.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Rendering/Renderers/SkinnedMeshRenderer.h"

namespace
{
struct Character
{
    Animator* animator = nullptr;
    Avatar* avatar = nullptr;
    const Skeleton* skeleton = nullptr;
    Transform* root = nullptr;
};

// The Animator, its avatar and skeleton and the avatar root, when the
// operation applies in the given mode.
bool FindCharacter(GameObject& gameObject, bool wantHierarchy, Character& out)
{
    // The fields are filled in as the checks go, so after a false return out may be half set and
    // must not be used.
    out.animator = gameObject.FindComponent<Animator>();
    if (out.animator == nullptr || out.animator->GetHasTransformHierarchy() != wantHierarchy)
        return false;
    out.avatar = out.animator->GetAvatar();
    if (out.avatar == nullptr || !out.avatar->IsValid())
        return false;
    out.skeleton = out.avatar->GetAsset()->m_AvatarSkeleton.Get();
    out.root = out.animator->GetAvatarRoot();
    return out.skeleton != nullptr && out.skeleton->m_Count > 0 && out.root != nullptr;
}

const char* NameOf(const Transform& transform)
{
    const GameObject* go = transform.GetGameObject();
    return go != nullptr ? go->GetName() : transform.GetName();
}

// Depth first, a transform before its children (inactive ones included).
void ListSubtree(Transform& transform, std::vector<Transform*>& out)
{
    out.push_back(&transform);
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        ListSubtree(*transform.GetChild(i), out);
}

// Takes at most one skinned mesh per game object, the root's own included.
std::vector<SkinnedMeshRenderer*> SkinnedMeshesUnder(Transform& root)
{
    std::vector<Transform*> all;
    ListSubtree(root, all);
    std::vector<SkinnedMeshRenderer*> out;
    for (Transform* t : all)
        if (GameObject* go = t->GetGameObject())
            if (auto* skin = go->FindComponent<SkinnedMeshRenderer>())
                out.push_back(skin);
    return out;
}

// Per axis, the local scale that yields a under a parent scaled by b: 2 under a parent of 4
// becomes 0.5. Where b is 0 the axis keeps a's value.
Vector3f DivideScale(const Vector3f& a, const Vector3f& b)
{
    const auto divide = [](float x, float y) { return y != 0.0f ? x / y : x; };
    return Vector3f(divide(a.x, b.x), divide(a.y, b.y), divide(a.z, b.z));
}

// The subtrees that stay whole: below every branch of skeleton nodes, the
// first transform that is not a node.
void CollectKept(Transform& transform, uint32_t state, const Skeleton& skeleton, std::unordered_set<Transform*>& kept)
{
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = *transform.GetChild(i);
        // The unfinished hash state is handed down, so each level extends its parent's path;
        // Crc32End closes it just for the lookup. The root's own name is not part of the path.
        const uint32_t childState = ContinuePathHash(state, NameOf(child));
        if (FindSkeletonNodeById(skeleton, Crc32End(childState)) != -1)
            CollectKept(child, childState, skeleton, kept);
        else
            kept.insert(&child);
    }
}

// Puts the skeleton nodes directly under root. A kept transform is passed over with everything
// below it, so it stays attached to its node.
void Flatten(Transform& parent, Transform& root, const std::unordered_set<Transform*>& kept)
{
    // SetParent changes the child list being walked, so the children are copied first.
    std::vector<Transform*> children;
    for (size_t i = 0; i < parent.GetChildrenCount(); ++i)
        children.push_back(parent.GetChild(i));
    for (Transform* child : children)
    {
        if (kept.count(child) != 0)
            continue;
        if (child->GetParent() != &root)
            child->SetParent(&root, true);
        Flatten(*child, root, kept);
    }
}

// "Hips/Hand" gives "Hand"; "Hips/" and null give an empty name, which RemoveUnneededTransforms
// passes over.
std::string LastComponent(const char* path)
{
    const std::string text = path != nullptr ? path : "";
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

void RemoveUnneededTransforms(Transform& root, const std::vector<std::string>& exposed)
{
    std::vector<Transform*> all;
    ListSubtree(root, all);
    std::unordered_set<Transform*> survivors;
    for (Transform* t : all)
    {
        // The Transform counts as one component, so more than one means the object carries
        // something else.
        const GameObject* go = t->GetGameObject();
        if (go != nullptr && go->GetComponentCount() > 1)
            survivors.insert(t);
    }
    // Flatten has made the nodes direct children of the root, so a bare name is enough for Find.
    for (const std::string& name : exposed)
        if (Transform* found = name.empty() ? nullptr : root.Find(name.c_str()))
            survivors.insert(found);
    // The list has parents before children, so walking it backwards carries survival through a
    // whole chain of ancestors in one pass.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (*it != &root && survivors.count(*it) != 0 && (*it)->GetParent() != nullptr)
            survivors.insert((*it)->GetParent());
    // Children go before their parents, so no entry is read after a parent's destruction took it
    // along. Ancestors of survivors survive too, so destroying a hierarchy cannot remove a
    // survivor.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (survivors.count(*it) == 0)
            if (GameObject* go = (*it)->GetGameObject())
                DestroyGameObjectHierarchy(*go);
}

// The default local placement of every node.
const SkeletonPose* DefaultPoseOf(const AvatarConstant& avatar)
{
    const SkeletonPose* pose = avatar.m_DefaultPose.Get();
    return pose != nullptr ? pose : avatar.m_AvatarSkeletonPose.Get();
}

// A used transform is skipped but its children are still searched, so two nodes named "Hand" end
// up with two different transforms.
Transform* FindFirstUnused(Transform& transform, const char* name, const std::unordered_set<Transform*>& used)
{
    if (used.count(&transform) == 0 && std::strcmp(NameOf(transform), name) == 0)
        return &transform;
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* found = FindFirstUnused(*transform.GetChild(i), name, used))
            return found;
    return nullptr;
}

Transform* AtPath(Transform& root, const String* path)
{
    if (path == nullptr)
        return nullptr;
    return path->Empty() ? &root : root.Find(path->CStr());
}
} // namespace

void AnimatorUtility::OptimizeTransformHierarchy(GameObject& gameObject, const char* const* exposedPaths, size_t count)
{
    Character c;
    if (!FindCharacter(gameObject, true, c))
        return;
    // Done while the root bones still exist, since the placement is read from them. A mesh without
    // a root bone stays where it is.
    for (SkinnedMeshRenderer* skin : SkinnedMeshesUnder(*c.root))
    {
        Transform* placed = skin->GetTransform();
        if (Transform* rootBone = skin->GetRootBone(); rootBone != nullptr && placed != nullptr)
        {
            placed->SetPositionAndRotation(rootBone->GetPosition(), rootBone->GetRotation());
            const Transform* parent = placed->GetParent();
            placed->SetLocalScale(DivideScale(rootBone->GetLossyScale(),
                                              parent != nullptr ? parent->GetLossyScale() : Vector3f(1, 1, 1)));
        }
        skin->SetRootBone(nullptr);
        skin->SetBones(nullptr, 0);
    }
    std::unordered_set<Transform*> kept;
    // Collected before Flatten, because moving the nodes changes the paths that are hashed here.
    CollectKept(*c.root, Crc32Begin(), *c.skeleton, kept);
    Flatten(*c.root, *c.root, kept);
    c.animator->ClearInternalData();
    std::vector<std::string> exposed;
    for (size_t i = 0; exposedPaths != nullptr && i < count; ++i)
        exposed.push_back(LastComponent(exposedPaths[i]));
    RemoveUnneededTransforms(*c.root, exposed);
    c.animator->SetHasTransformHierarchy(false);
}

void AnimatorUtility::DeoptimizeTransformHierarchy(GameObject& gameObject)
{
    Character c;
    if (!FindCharacter(gameObject, false, c))
        return;
    const AvatarStringTable& table = c.avatar->GetStringTable();
    const uint32_t* ids = c.skeleton->m_ID.Get();
    const SkeletonPose* pose = DefaultPoseOf(*c.avatar->GetAsset());
    std::vector<String> paths;
    for (uint32_t n = 0; n < c.skeleton->m_Count; ++n)
    {
        const String* path = table.Find(ids[n]);
        paths.push_back(path != nullptr ? *path : String());
    }
    std::unordered_set<Transform*> used;
    for (uint32_t n = 1; n < c.skeleton->m_Count; ++n)
    {
        const std::string path = paths[n].CStr();
        const size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // "Hips/Spine/Chest" splits into the name "Chest" and the parent path "Hips/Spine". For
        // "Hips" the parent path is empty, which AtPath resolves to the root.
        const String parentPath(slash == std::string::npos ? "" : path.substr(0, slash).c_str());
        // The root is node 0 itself: only its descendants are candidates.
        used.insert(c.root);
        Transform* node = FindFirstUnused(*c.root, name.c_str(), used);
        if (node == nullptr)
        {
            GameObject* created = CreateGameObjectWithTransform(name.c_str());
            node = created != nullptr ? created->GetTransform() : nullptr;
        }
        if (node == nullptr)
            continue;
        // The parent is looked up in the hierarchy rebuilt so far, so it has to be in place before
        // its children; a node whose parent is not found goes under the root.
        Transform* parent = AtPath(*c.root, &parentPath);
        node->SetParent(parent != nullptr ? parent : c.root, true);
        // Set after SetParent, because the pose values are relative to the new parent.
        if (pose != nullptr && n < pose->m_Count)
        {
            const xform& x = pose->m_X.Get()[n];
            node->SetLocalPosition(Vector3f(x.t.x, x.t.y, x.t.z));
            node->SetLocalRotation(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w));
            node->SetLocalScale(Vector3f(x.s.x, x.s.y, x.s.z));
        }
        used.insert(node);
    }
    const auto nodeTransform = [&](uint32_t id) -> Transform*
    {
        const int32_t node = FindSkeletonNodeById(*c.skeleton, id);
        return node >= 0 ? AtPath(*c.root, &paths[size_t(node)]) : nullptr;
    };
    for (SkinnedMeshRenderer* skin : SkinnedMeshesUnder(*c.root))
    {
        Mesh* mesh = skin->GetSharedMesh();
        if (mesh == nullptr)
            continue;
        // A hash of 0 leaves the root bone alone; a nonzero hash that matches no node clears it.
        if (const uint32_t rootId = mesh->GetRootBoneNameHash(); rootId != 0)
            if (Transform* rootBone = nodeTransform(rootId); rootBone != skin->GetRootBone())
                skin->SetRootBone(rootBone);
        std::vector<const Transform*> bones;
        // An unknown id adds a null instead of being dropped, so each bone keeps the index of its
        // hash in the mesh.
        for (uint32_t id : mesh->GetBoneNameHashes())
            bones.push_back(nodeTransform(id));
        skin->SetBones(bones.data(), bones.size());
    }
    c.animator->SetHasTransformHierarchy(true);
}
